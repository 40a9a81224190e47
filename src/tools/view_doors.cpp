#include "tools/view_doors.h"

#include "tools/dropper_tool.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Tools {

void InstallToolsIntoView() {
    Document::ViewHost host = Document::GetViewHost();
    host.current_tool_id = [] { return static_cast<int>(CToolSelector::g_Tool.currentId()); };
    host.tool_action_active = [] {
        const CTool* tool = CToolSelector::g_Tool.current();
        return tool && tool->m_bActionActive != 0;
    };
    host.multi_color_loading = [] { return GetToolsHost().use_multi_color_loading(); };
    host.dropper_pick = [](const Document::DocEvent& event, bool multiColour) {
        CDropperTool::dropper_down(event, multiColour, true);
    };
    host.draw_tool_overlay = [](Neutral::QNDrawingContext& ctx, Document::EditArea* area) {
        CToolSelector::g_Tool.DrawOverlay(ctx, area);
    };
    host.skip_animating_selection = [] { return g_bSkipAnimatingSelection; };
    Document::SetViewHost(host);
}

}  // namespace Vimbo::Tessary::Tools
