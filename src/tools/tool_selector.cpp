#include "tools/tool_selector.h"

#include <array>

#include "document/items.h"
#include "tools/brush_tool.h"
#include "tools/tools_host.h"
#include "view/edit_area.h"

namespace Vimbo::Tessary::Tools {

int64_t CToolSelector::StateManager::sInstanceCount = 0;

namespace {

std::array<ToolFactory, kLastToolId + 1>& factories() {
    static std::array<ToolFactory, kLastToolId + 1> table{};
    return table;
}

}  // namespace

void RegisterToolFactory(short id, ToolFactory factory) {
    if (IsToolId(id)) factories()[static_cast<size_t>(id)] = factory;
}

// Built before main, holding the brush tool.
CToolSelector CToolSelector::g_Tool;

CToolSelector::CToolSelector() : m_pTool(CreateTool(kToolBrushId)) {}

CToolSelector::~CToolSelector() { m_pTool.reset(); }

CTool* CToolSelector::CreateTool(short id) {
    if (!IsToolId(id)) return nullptr;
    const ToolFactory make = factories()[static_cast<size_t>(id)];
    // The brush tool is built in; any other id without a class is a plain tool.
    CTool* tool = make ? make(id) : id == kToolBrushId ? MakeBrushTool(id) : new CTool;
    if (tool) tool->m_nToolId = id;
    return tool;
}

short CToolSelector::SetNewTool(short id) {
    const ToolsHost& host = GetToolsHost();
    if (m_pTool && m_pTool->m_nToolId == id) {
        host.refresh_underpainting();
        return currentId();
    }
    // An id that makes no tool (0, negative, beyond the table) leaves the current tool in place.
    std::unique_ptr<CTool> next(CreateTool(id));
    if (!next) {
        host.refresh_underpainting();
        return currentId();
    }
    short previous = 0;
    if (m_pTool) {
        previous = m_pTool->m_nToolId;
        m_pTool->EndTool(id);
        m_pTool.reset();
    }
    m_pTool = std::move(next);
    m_pTool->BeginTool(previous);
    if (EditArea* area = EditArea::GetCurrent()) area->UpdateCursor();
    host.refresh_underpainting();
    return currentId();
}

bool CToolSelector::QueryEndTool() { return m_pTool && m_pTool->QueryEndTool(); }

void CToolSelector::SwitchToNextTool() {
    if (m_pTool && m_pTool->SwitchToNextTool()) set_tool(m_pTool->GetNextTool());
}

bool CToolSelector::ValidateTool() {
    const short delayed = m_nDelayedTool;
    m_nDelayedTool = 0;
    if (IsToolId(delayed)) set_tool(delayed);
    return false;
}

void CToolSelector::DrawOverlay(EditArea* area) {
    if (m_pTool) m_pTool->DrawOverlay(area);
}

void CToolSelector::DrawOverlay(QNDrawingContext& context, EditArea* area) {
    if (!m_pTool) return;
    const bool otherDocument = area && &area->GetCanvas() != canvas::main_buffer;
    if (otherDocument && !m_pTool->ToolSupportsMultipleDocumentOverlay()) m_pTool->CTool::DrawOverlay(context, area);
    else m_pTool->DrawOverlay(context, area);
}

bool CToolSelector::StateManager::ResetIsNeeded() const {
    CTool* tool = g_Tool.current();
    return tool && tool->ResetIsNeeded();
}

bool CToolSelector::StateManager::AcceptStateChange(unsigned stateChange) {
    CTool* tool = g_Tool.current();
    if (!tool || sInstanceCount != 1 || m_bAsked || !tool->RequiresReset(stateChange)) return m_bAccept;
    m_bAccept = tool->QueryEndTool();
    m_bAsked = true;
    if (!m_bAccept) return false;
    if (tool->SwitchToNextTool()) set_tool(tool->GetNextTool());
    return m_bAccept;
}

void set_tool(short id) {
    CToolSelector& selector = CToolSelector::g_Tool;
    CTool* tool = selector.current();
    if (tool && tool->m_bActionActive) {
        selector.DelayToolSwitch(id);
        return;
    }
    if (tool && tool->m_nToolId != id && !selector.QueryEndTool()) return;
    selector.SetNewTool(id);
}

}  // namespace Vimbo::Tessary::Tools
