#include "tools/ruler_hit.h"

#include <cstdlib>

#include "document/items.h"
#include "tools/cursor.h"
#include "tools/replacement_host.h"
#include "tools/tool.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/edit_area.h"
#include "view/rulers.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Tools {

namespace {

constexpr int kRulerDoubleClickSlop = 3;
constexpr int kMarkerHalfWidth = 6;
constexpr int kMarkerFirstRow = 14; // rows from the band's inner edge: 14 ... 3
constexpr int kMarkerLastRow = 3;

RulerDialogs& rulerDialogs() {
    static RulerDialogs dialogs;
    return dialogs;
}

struct RulerClick {
    uint32_t when = 0;
    int x = 0, y = 0;
    bool seen = false;
};
RulerClick gLastRulerClick;

bool rulerDoubleClick(const DocEvent& event) {
    const int x = event.window_point.x, y = event.window_point.y;
    const bool twice = gLastRulerClick.seen &&
                       event.when < gLastRulerClick.when + GetReplacementHost().double_click_ticks() &&
                       std::abs(x - gLastRulerClick.x) < kRulerDoubleClickSlop &&
                       std::abs(y - gLastRulerClick.y) < kRulerDoubleClickSlop;
    gLastRulerClick = RulerClick{event.when, x, y, true};
    return twice;
}

// The replacement drag takes over when the current tool is free.
void rulerReplacement(const DocEvent& event, uint8_t code, void* guide) {
    CTool* tool = CToolSelector::g_Tool.current();
    if (!tool || tool->m_bActionActive) return;
    CTool::m_pToolSpecificPointer = guide;
    tool->m_nReplacementTool = code;
    tool->OnReplacementMouseDown(event);
}

// The window coordinate of a guide along the ruler.
int guideWindowCoordinate(const EditArea& area, const one_guide_rec* guide, bool vertical) {
    int at[2] = {vertical ? guide->position : 0, vertical ? 0 : guide->position};
    Point w{0, 0};
    area.picture_fixed_to_window_point(at, &w);
    return vertical ? w.h : w.v;
}

// A press in a ruler band: the marker of an unlocked guide is grabbed, a double click on a marker
// opens its options, anywhere else a new guide comes out.
void guideBandHit(const DocEvent& event, EditArea& area, bool vertical, int bandInner, bool twice) {
    canvas& doc = area.GetCanvas();
    guide_settings_rec* g = guide_settings_of(&doc);
    if (!g) return;
    if (guides_in_order(&doc, true).empty() && guides_in_order(&doc, false).empty())
        g->guidesShown = true;
    else if (!g->guidesShown)
        return;
    const int along = vertical ? event.window_point.x : event.window_point.y;
    const int across = vertical ? event.window_point.y : event.window_point.x;
    one_guide_rec* taken = nullptr;
    for (one_guide_rec* guide : guides_in_order(&doc, vertical)) {
        const int at = guideWindowCoordinate(area, guide, vertical);
        if (std::abs(along - at) > kMarkerHalfWidth || across < bandInner - kMarkerFirstRow ||
            across > bandInner - kMarkerLastRow)
            continue;
        if (twice) {
            rulerDialogs().guide_options(guide, vertical);
            area.invalidateOverlay(true);
            return;
        }
        if (!guide->locked) {
            taken = guide;
            break;
        }
    }
    if (!taken) {
        const int picture = vertical ? event.picture_point.x : event.picture_point.y;
        taken = add_guide_direct(&doc, picture * 65536, vertical);
        if (!taken) return;
        move_guide(area, taken, vertical, static_cast<short>(event.window_point.x),
                   static_cast<short>(event.window_point.y));
    }
    CCursor::set_cursor(vertical ? kRulerGuideCursorVertical : kRulerGuideCursorHorizontal);
    rulerReplacement(event, vertical ? kReplacementVerticalGuide : kReplacementHorizontalGuide, taken);
}

} // namespace

void SetRulerDialogs(const RulerDialogs& dialogs) {
    rulerDialogs() = dialogs;
}

void ResetRulerClicks() {
    gLastRulerClick = RulerClick{};
}

void ruler_hit(const DocEvent& event) {
    EditArea* area = event.GetArea();
    if (!area) return;
    ruler_settings_rec* r = ruler_settings_of(&area->GetCanvas());
    if (!r || !r->shown) return;
    const auto b = area->getBounds();
    const int x = event.window_point.x, y = event.window_point.y;
    const bool inTop = x >= kRulerBand && x < b.width && y >= 0 && y < kRulerBand;
    const bool inLeft = x >= 0 && x < kRulerBand && y >= kRulerBand && y < b.height;
    const bool twice = rulerDoubleClick(event);
    if ((inTop || inLeft) && (event.modifiers & Document::kDocOption)) {
        rulerDialogs().ruler_options();
        area->invalidateOverlay(true);
        return;
    }
    if (inTop) return guideBandHit(event, *area, true, kRulerBand, twice);
    if (inLeft) return guideBandHit(event, *area, false, kRulerBand, twice);
    if (x < 0 || y < 0 || x >= kRulerBand || y >= kRulerBand) return;
    if (twice) {
        r->originX = r->originY = 0;
        area->invalidateOverlay(true);
        return;
    }
    CCursor::set_cursor(kRulerOriginCursor);
    rulerReplacement(event, kReplacementRulerOrigin, nullptr);
}

void InstallRulersIntoTools() {
    const auto shown = [](canvas* doc) {
        const ruler_settings_rec* r = ruler_settings_of(doc);
        return r && r->shown;
    };
    ToolsHost tools = GetToolsHost();
    tools.rulers_shown = shown;
    tools.ruler_hit = ruler_hit;
    SetToolsHost(tools);
    Document::ViewHost view = Document::GetViewHost();
    view.rulers_shown = shown;
    Document::SetViewHost(view);
    ReplacementHost h = GetReplacementHost();
    h.guide_window_rect = [](EditArea* area, void* guide, bool vertical, ::Rect* out) {
        return area && get_guide_windowrect(*area, static_cast<one_guide_rec*>(guide), vertical, out, true);
    };
    h.move_guide = [](EditArea* area, void* guide, Point window, bool vertical) {
        if (area) move_guide(*area, static_cast<one_guide_rec*>(guide), vertical, window.h, window.v);
    };
    h.guide_position = [](void* guide) { return guide ? static_cast<one_guide_rec*>(guide)->position : 0; };
    h.delete_guide = [](canvas*, void* guide) { delete_guide(static_cast<one_guide_rec*>(guide)); };
    h.readd_guide = [](canvas*, void* guide, bool vertical) {
        readd_guide(static_cast<one_guide_rec*>(guide), vertical);
    };
    h.set_new_ruler_origin = [](EditArea* area, Point window) {
        if (area) set_new_ruler_origin(*area, window);
    };
    h.ruler_origin_window_point = [](EditArea* area, Point* out) {
        const ruler_settings_rec* r = area ? ruler_settings_of(&area->GetCanvas()) : nullptr;
        if (!r || !out) return false;
        int origin[2] = {r->originX, r->originY};
        area->picture_fixed_to_window_point(origin, out);
        return true;
    };
    SetReplacementHost(h);
}

} // namespace Vimbo::Tessary::Tools
