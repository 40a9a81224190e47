#include "tools/event_entry.h"

#include "document/items.h"
#include "host/event_record.h"
#include "tools/cursor.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"

using namespace Vimbo::Tessary;
using Document::DocEvent;
using Document::EditArea;
using Tools::CTool;
using Tools::CToolSelector;
using Tools::GetToolsHost;
using Tools::kImageAreaInset;

namespace Vimbo::Tessary::Tools {
DataBinding::DataSource<int> g_PaintingFocusCount("painting-focus-count", 0);
}

namespace {

constexpr int kEscapeChar = 27;
constexpr int kPeriodChar = '.';
constexpr int kF4Char = 16;
constexpr int kF4KeyCode = 118;
constexpr uint32_t kOptionAlone = Document::kDocOption;

int32_t gLastMouse[2] = {0, 0};

CTool* tool() { return CToolSelector::g_Tool.current(); }
bool busy() { return tool() && tool()->m_bActionActive; }

// Stores and answers the replacement for the event: kept while the tool is busy.
[[gnu::hot]] uint8_t decideReplacement(const DocEvent& event) {
    CTool* t = tool();
    if (t->m_bActionActive) return t->m_nReplacementTool;
    t->m_nReplacementTool = CTool::CheckSystemWideReplacement(event);
    if (t->m_nReplacementTool == Tools::kNoReplacement) t->m_nReplacementTool = t->CheckToolReplacement(event) & 0xFF;
    return t->m_nReplacementTool;
}

[[gnu::hot]] bool rulersShown(const DocEvent& event) { return GetToolsHost().rulers_shown(event.GetCanvas()); }

// The window's bounds without the scroll bars (unless full screen) and the rulers (when shown).
[[gnu::hot]] Rect imageArea(const DocEvent& event, bool adjust) {
    Document::DocWindow* window = event.getWindow();
    const auto b = window->getBounds();
    Rect r{static_cast<int16_t>(b.y), static_cast<int16_t>(b.x), static_cast<int16_t>(b.y + b.height),
           static_cast<int16_t>(b.x + b.width)};
    if (!adjust || !window->isFullScreenMode()) {
        r.bottom = static_cast<int16_t>(r.bottom - kImageAreaInset);
        r.right = static_cast<int16_t>(r.right - kImageAreaInset);
    }
    if (adjust && rulersShown(event)) {
        r.top = static_cast<int16_t>(r.top + kImageAreaInset);
        r.left = static_cast<int16_t>(r.left + kImageAreaInset);
    }
    return r;
}

// The cursor over the current edit area of the key window.
[[gnu::hot]] void trackCurrentArea(const DocEvent& event, EditArea* area) {
    const Rect r = imageArea(event, true);
    const int x = event.window_point.x, y = event.window_point.y;
    if (!(r.left < x && x < r.right && r.top < y && y < r.bottom)) {
        CCursor::set_cursor(kArrowCursor);
        tool()->EraseGhost(area, true);
        return;
    }
    int p[2];
    event.PictureFixed(p);  // the conversion made with the event's picture point
    if (p[0] != gLastMouse[0] || p[1] != gLastMouse[1]) {
        gLastMouse[0] = p[0];
        gLastMouse[1] = p[1];
        const int px = static_cast<int>((int64_t{p[0]} + 32768) >> 16), py = static_cast<int>((int64_t{p[1]} + 32768) >> 16);
        const Tools::ToolsHost& host = GetToolsHost();
        host.info_mouse_point(px, py);
        host.navigator_xy(py, px);
        host.update_void_dispatcher(Tools::kInfoUpdateCategory, false);
    }
    if (decideReplacement(event)) tool()->OnReplacementTrackCursor(event);
    else tool()->OnTrackCursor(event);
}

// A background window under the pointer: the dropper cursor where colour can be sampled.
[[gnu::noinline]] void trackBackgroundArea(const DocEvent& event) {
    const Rect r = imageArea(event, false);
    const int x = event.window_point.x, y = event.window_point.y;
    const bool inside = r.left <= x && x < r.right && r.top <= y && y < r.bottom;
    const short id = CToolSelector::g_Tool.currentId();
    const bool optionAlone = (event.modifiers & Document::kDocModifierMask) == kOptionAlone;
    const bool samples = id == Tools::kToolDropperId ||
                         ((id == Tools::kToolBrushId || id == Tools::kToolPaintBucketId) && optionAlone);
    CCursor::set_cursor(inside && samples ? kDropperCursor : kArrowCursor);
}

}  // namespace

void ResetLastMousePoint() { gLastMouse[0] = gLastMouse[1] = 0; }

void EDI__mouse_down_event(const DocEvent& event) {
    if (!tool() || busy() || !event.getWindow()) return;
    Tools::g_PaintingFocusCount = Tools::g_PaintingFocusCount.getValue() + 1;
    const Rect r = imageArea(event, true);
    const int x = event.window_point.x, y = event.window_point.y;
    if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) {
        if (decideReplacement(event)) tool()->OnReplacementMouseDown(event);
        else tool()->OnMouseDown(event);
    } else if (rulersShown(event) && x < r.right && y < r.bottom) {
        GetToolsHost().ruler_hit(event);
        GetToolsHost().menu_update();
    }
}

[[gnu::hot]] void EDI__null_event(const DocEvent& event) {
    if (!tool()) return;
    if (tool()->m_nReplacementTool) tool()->OnReplacementMouseMove(event);
    else tool()->OnMouseMove(event);
    const Tools::ToolsHost& host = GetToolsHost();
    if (host.droppering()) host.dropper_move(event, host.use_multi_color_loading());
    else if (host.frisket_adjusting()) host.frisket_adjust_move(event);
}

void EDI__mouse_up_event(const DocEvent& event) {
    if (!tool()) return;
    const bool wasBusy = tool()->m_bActionActive;
    const bool replaced = tool()->m_nReplacementTool != Tools::kNoReplacement;
    if (replaced) tool()->OnReplacementMouseUp(event);
    else tool()->OnMouseUp(event);
    const Tools::ToolsHost& host = GetToolsHost();
    if (wasBusy && !replaced) host.add_recent_brush();
    if (host.droppering()) host.dropper_up(event, host.use_multi_color_loading());
    else if (host.frisket_adjusting()) host.frisket_adjust_end(event.GetArea());
    tool()->StopAction();
    CToolSelector::g_Tool.ValidateTool();
}

void EDI__track_cursor(const DocEvent& event) {
    if (!tool() || !event.getWindow()) return;
    EditArea* area = event.GetArea();
    if (area && area == EditArea::GetCurrent()) {
        if (event.getWindow()->isActive()) trackCurrentArea(event, area);
    } else {
        trackBackgroundArea(event);
    }
}

[[gnu::hot]] void EDI__key_window_move(const DocEvent& event) {
    if (!tool() || !event.getWindow()) return;
    EditArea* area = event.GetArea();
    if (area && area == EditArea::GetCurrent()) trackCurrentArea(event, area);
    else trackBackgroundArea(event);
    EDI__null_event(event);
}

void handleKeyDownEvent(EventRecord& record, const unsigned short& extra) {
    const Tools::ToolsHost& host = GetToolsHost();
    if (!tool()) return;
    const DocEvent event(static_cast<Document::DocWindow*>(nullptr));
    const int keyCode = (record.message >> 8) & 0xFF;
    const int character = record.message & 0xFF;
    if (event.IsValid()) {
        if (host.semi_modal_open() && host.semi_modal_key_down(event, keyCode)) return;
        if (record.what == kKeyDownEvent) {
            if (decideReplacement(event)) tool()->OnReplacementKeyDown(event);
            else tool()->OnKeyDown(event);
        }
    }
    if (host.droppering() || host.frisket_adjusting() || busy()) return;
    if (host.full_playback()) {
        if ((character == kPeriodChar && (record.modifiers & kCmdKeyBit)) || character == kEscapeChar) host.script_stop();
        return;
    }
    if ((record.modifiers & kCmdKeyBit) || (character == kF4Char && keyCode == kF4KeyCode)) host.update_private_scrap();
    if (host.feature("Chromeless-Mode")) return;
    Tools::KeyEvent key;
    key.modifiers = record.modifiers;
    key.message = record.message;
    key.isAutoKey = record.what == kAutoKeyEvent;
    host.edit_key(key, extra);
}

void handleKeyUpEvent(EventRecord& record) {
    if (!tool()) return;
    const DocEvent event(static_cast<Document::DocWindow*>(nullptr));
    if (!event.IsValid()) return;
    const Tools::ToolsHost& host = GetToolsHost();
    if (host.semi_modal_open() && host.semi_modal_key_up(event, (record.message >> 8) & 0xFF)) return;
    if (decideReplacement(event)) tool()->OnReplacementKeyUp(event);
    else tool()->OnKeyUp(event);
}

bool edit_null_active() { return GetToolsHost().droppering() || GetToolsHost().frisket_adjusting() || busy(); }

[[gnu::hot]] bool IsSpaceDown() {
    if (CToolSelector::g_Tool.currentId() == Tools::kToolTextId) return false;
    return GetToolsHost().key_is_down(Tools::kSpaceBarKeyCode);
}

bool is_text_editing_active() {
    EditArea* area = EditArea::GetCurrent();
    if (!area) return false;
    canvas* document = &area->GetCanvas();
    const Tools::ToolsHost& host = GetToolsHost();
    return host.text_layer_selected(document) && CToolSelector::g_Tool.currentId() == Tools::kToolTextId &&
           !host.menu_tracking();
}

void clip_image_area(const EditArea& area, Rect* out) {
    *out = *area.view_rect;
    if (GetToolsHost().rulers_shown(&area.GetCanvas())) {
        out->top = static_cast<int16_t>(out->top + kImageAreaInset);
        out->left = static_cast<int16_t>(out->left + kImageAreaInset);
    }
}

short point_near_rect(EditArea& area, Point point, Rect& rect, short tolerance) {
    using namespace Tools;
    if (rect.left == rect.right || rect.top == rect.bottom) return kNearNone;
    int p[2];
    area.window_point_to_picture_fixed(&point, p);
    const int64_t px = p[0], py = p[1];
    const int64_t d = int64_t{tolerance} * area.one_pixel();
    const int64_t L = int64_t{rect.left} << 16, T = int64_t{rect.top} << 16;
    const int64_t R = int64_t{rect.right} << 16, B = int64_t{rect.bottom} << 16;
    if (px < L - d || px >= R + d || py < T - d || py >= B + d) return kNearNone;
    if (L + d <= px && px < R - d && T + d <= py && py < B - d) return kNearInside;
    const bool nearLeft = px < L + d, nearRight = px >= R - d, nearTop = py < T + d, nearBottom = py >= B - d;
    if (nearLeft) return nearTop ? kNearTopLeft : nearBottom ? kNearBottomLeft : kNearLeft;
    if (nearRight) return nearTop ? kNearTopRight : nearBottom ? kNearBottomRight : kNearRight;
    return nearTop ? kNearTop : kNearBottom;
}
