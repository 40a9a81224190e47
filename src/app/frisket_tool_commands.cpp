#include "app/frisket_tool_commands.h"

#include "document/frisket_list.h"
#include "document/frisket_pick.h"
#include "document/frisket_transform.h"
#include "document/items.h"
#include "document/selection.h"
#include "tools/replacement_host.h"
#include "tools/tool.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/edit_area.h"

namespace {

using Vimbo::Tessary::Document::DocEvent;
using Vimbo::Tessary::Tools::CTool;
using Vimbo::Tessary::Tools::FrisketOperation;
namespace Tools = Vimbo::Tessary::Tools;

constexpr int32_t kOne = 0x10000;

// One drag at a time: its press, the hot spot pressed and the anchors.
struct Drag {
    int32_t press[2] = {0, 0};
    short which = 0;
    int32_t anchor[2] = {0, 0}, centre[2] = {0, 0};
    bool shift_ignore = false, command_ignore = false;
} g_drag;

void fixed_point(const DocEvent& e, int32_t* out) {
    out[0] = e.picture_point.x * kOne;
    out[1] = e.picture_point.y * kOne;
}
int32_t one_pixel(const DocEvent& e) {
    auto* area = e.GetArea();
    return area ? area->one_pixel() : kOne;
}

void press(FrisketOperation op, const DocEvent& e, canvas* doc) {
    fixed_point(e, g_drag.press);
    const uint32_t m = e.modifiers;
    if (op != FrisketOperation::SelectionTransform && op != FrisketOperation::DragSelect) {
        set_frisket_hotspot_display(doc, false);
        Tools::g_bSkipAnimatingSelection = true;
    }
    int32_t b[4];
    set_bounds(b);
    g_drag.centre[0] = b[0] + (b[2] - b[0]) / 2, g_drag.centre[1] = b[1] + (b[3] - b[1]) / 2;
    switch (op) {
        case FrisketOperation::Rotate: g_drag.anchor[0] = g_drag.centre[0], g_drag.anchor[1] = g_drag.centre[1]; break;
        case FrisketOperation::Skew:
            rt_frisket_hotspots(doc, one_pixel(e), g_drag.press, &g_drag.which);
            frisket_skew_anchor(g_drag.which, b, g_drag.anchor);
            break;
        case FrisketOperation::Adjust:
            g_drag.shift_ignore = m & kPickShift;
            g_drag.command_ignore = m & kPickCommand;
            rt_frisket_hotspots(doc, one_pixel(e), g_drag.press, &g_drag.which);
            frisket_scale_anchor(g_drag.which, b, g_drag.anchor);
            break;
        case FrisketOperation::DragSelect: pickstart(doc, m & kPickShift); break;
        default: break;
    }
}

void release(FrisketOperation op, const DocEvent& e, canvas* doc) {
    int32_t p[2];
    fixed_point(e, p);
    const uint32_t m = e.modifiers;
    switch (op) {
        case FrisketOperation::SelectionTransform:
            sel_trans(doc, static_cast<int16_t>((p[0] - g_drag.press[0]) >> 16), static_cast<int16_t>((p[1] - g_drag.press[1]) >> 16));
            return;
        case FrisketOperation::Move: frisket_trans_commit(doc, p[0] - g_drag.press[0], p[1] - g_drag.press[1]); break;
        case FrisketOperation::Rotate:
            if (frisket_rotation(g_drag.anchor, g_drag.press, p)) frisket_rot_commit(doc);
            break;
        case FrisketOperation::Skew:
            frisket_skew_factors(g_drag.anchor, g_drag.press, p);
            frisket_skew_commit(doc);
            break;
        case FrisketOperation::Adjust: {
            const bool about_centre = (m & kPickCommand) && !g_drag.command_ignore;
            const int32_t* anchor = about_centre ? g_drag.centre : g_drag.anchor;
            int32_t fx = kOne, fy = kOne;
            frisket_scale_factors(g_drag.which, anchor, g_drag.press, p, (m & kPickShift) && !g_drag.shift_ignore, &fx, &fy);
            frisket_scale_commit(doc, anchor, fx, fy);
            break;
        }
        case FrisketOperation::DragSelect: {
            const int32_t band[4] = {g_drag.press[0], g_drag.press[1], p[0], p[1]};
            frisket_dragsel_commit(doc, band, m & kPickShift);
            return;
        }
    }
    update_rt_corner_info(false);
    if (selection_active(doc)) set_frisket_hotspot_display(doc, true);
    Tools::g_bSkipAnimatingSelection = false;
}

void frisket_operation(FrisketOperation op, const DocEvent& e, int phase, CTool*) {
    canvas* doc = e.GetCanvas();
    if (!doc) return;
    if (phase == Tools::kPhaseDown) press(op, e, doc);
    else if (phase == Tools::kPhaseUp) release(op, e, doc);
    else if (phase == Tools::kPhaseModifiers) {
        // A modifier held at the press counts again once it has been let go.
        if (!(e.modifiers & kPickShift)) g_drag.shift_ignore = false;
        if (!(e.modifiers & kPickCommand)) g_drag.command_ignore = false;
    }
}

void pick_then_trans(const DocEvent& e, CTool* tool) {
    canvas* doc = e.GetCanvas();
    if (!doc) return;
    int32_t p[2];
    fixed_point(e, p);
    if (frisket_pick_then_trans(doc, p, one_pixel(e), e.modifiers & kPickShift) && tool)
        tool->ReplaceToolDuringMouseDown(e, Tools::kReplacementPathMove);
}

}  // namespace

void install_frisket_tool_commands() {
    Tools::ReplacementHost r = Tools::GetReplacementHost();
    r.frisket_operation = frisket_operation;
    r.frisket_pick_then_trans = pick_then_trans;
    r.frisket_sel_to_path = [](const DocEvent& e, CTool* tool) {
        canvas* doc = e.GetCanvas();
        if (!doc) return;
        do_selection_to_path(doc);
        update_rt_corner_info(false);
        DocEvent plain = e;
        plain.modifiers &= ~kPickShift;
        pick_then_trans(plain, tool);
    };
    Tools::SetReplacementHost(r);
    Tools::ToolsHost t = Tools::GetToolsHost();
    t.path_hot_spot = [](const DocEvent& e) {
        short which = 0;
        int32_t p[2];
        fixed_point(e, p);
        return rt_frisket_hotspots(e.GetCanvas(), one_pixel(e), p, &which) ? int{which} : Tools::kNoHotSpot;
    };
    Tools::SetToolsHost(t);
}
