#pragma once
// The tool selector: holds the one current tool, makes tools by id, postpones a switch that
// arrives while the tool is busy, and forwards overlay drawing. StateManager is the scoped guard
// every state-changing operation wraps around its work so the current tool can end first.
#include <cstdint>
#include <memory>

#include "tools/tool.h"

namespace Vimbo::Tessary::Tools {

// State-change code of document changes that are not commands.
inline constexpr unsigned kDocumentStateChange = 841;

// Makes the tool of one id; the selector sets the id afterwards.
using ToolFactory = CTool* (*)(short id);
// Installs the class of a tool id (ids outside 1..37 are ignored). An id without one gets a
// plain CTool, so a current tool always exists.
void RegisterToolFactory(short id, ToolFactory factory);

class CToolSelector {
public:
    CToolSelector();
    ~CToolSelector();
    CToolSelector(const CToolSelector&) = delete;
    CToolSelector& operator=(const CToolSelector&) = delete;

    static CToolSelector g_Tool;

    // A new tool of the id, or null outside 1..37.
    static CTool* CreateTool(short id);
    // Switches to the id; an id that makes no tool keeps the current one. The current id (-1
    // without a tool).
    short SetNewTool(short id);
    bool QueryEndTool();
    void SwitchToNextTool();
    void DelayToolSwitch(short id) { m_nDelayedTool = id; }
    short DelayedTool() const { return m_nDelayedTool; }
    bool ValidateTool();
    void DrawOverlay(EditArea* area);
    void DrawOverlay(QNDrawingContext& context, EditArea* area);
    CTool* current() const { return m_pTool.get(); }
    short currentId() const { return m_pTool ? m_pTool->m_nToolId : -1; }

    class StateManager {
    public:
        StateManager() { ++sInstanceCount; }
        ~StateManager() { --sInstanceCount; }
        StateManager(const StateManager&) = delete;
        StateManager& operator=(const StateManager&) = delete;
        bool ResetIsNeeded() const;
        bool AcceptStateChange(unsigned stateChange);

        static int64_t sInstanceCount;

    private:
        bool m_bAsked = false;
        bool m_bAccept = true;
    };

    std::unique_ptr<CTool> m_pTool;
    short m_nDelayedTool = 0;
};

// Changes the current tool: postponed while the tool is busy; refused when it may not end.
void set_tool(short id);

}  // namespace Vimbo::Tessary::Tools
