#include "document/selection_drag.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "document/document_host.h"
#include "document/frisket.h"
#include "document/frisket_render.h"
#include "document/items.h"
#include "document/marquee.h"
#include "document/row_buffer.h"
#include "document/script_tokens.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "host/fixed_math.h"
#include "selection_rects.h"

Point select_anchor{0, 0};

namespace {

using selection_rects::united;

constexpr int kCursorAdd = 156, kCursorSubtract = 157, kCursorPlain = 2;
constexpr int kClickWindowPixels = 4;
constexpr uint32_t kNotSelectedWord = 0xFF000000u, kSelectedWord = 0x00000000u;
constexpr short kModeReplace = 0, kModeAdd = 1, kModeSubtract = 2, kModeIntersect = 3;
constexpr int kOvalSteps = 256;
constexpr int32_t kTwoPi = 411775;  // 2 pi in 16.16
constexpr int kTokenPayload = 12;

SelectionDrag g_rect_drag, g_oval_drag;

Rect pixel_rect(Point p) { return Rect{p.v, p.h, static_cast<int16_t>(p.v + 1), static_cast<int16_t>(p.h + 1)}; }
Point clamped(canvas* doc, int v, int h) {
    return Point{static_cast<int16_t>(std::clamp(v, 0, doc->height - 1)), static_cast<int16_t>(std::clamp(h, 0, doc->width - 1))};
}

void cursor_for(short style) {
    GetDocumentHost().set_cursor(style == kModeAdd ? kCursorAdd : style == kModeSubtract ? kCursorSubtract : kCursorPlain);
}

// A key released arms it; pressed again after that, it constrains.
void track_key(bool down, uint8_t& up, uint8_t& after) {
    if (!down) {
        up = 1;
        after = 0;
    } else if (up) {
        up = 0;
        after = 1;
    }
}

void mouse_down(const SelectionDragEvent& e, canvas* doc, short tool_style, SelectionDrag& d) {
    d.sel = is_selection(doc);
    select_anchor = clamped(doc, e.where.v, e.where.h);
    d.anchorRect = d.preview = pixel_rect(select_anchor);
    d.old_selrect = doc->selection_rect;
    const uint16_t mods = e.flags & kModMask;
    d.shiftAfter = d.optionAfter = 0;
    d.shiftUp = d.optionUp = 1;
    if (mods == kModShift) {
        d.style = kModeAdd;
        d.shiftUp = 0;
    } else if (mods == kModOption) {
        d.style = kModeSubtract;
        d.optionUp = 0;
    } else {
        d.style = tool_style;
    }
    if (cruiser* item = doc->selected_cruiser; item && item->kind == kItemRaster) {
        auto* group = dynamic_cast<cruiser_group*>(item);
        cruiser* floater = group && !emptyqueue(&group->children) ? static_cast<cruiser*>(base_cruiser::FromQueue(group->children.prev)) : item;
        if (auto* p = dynamic_cast<picture*>(floater)) GetDocumentHost().drop_floater_on_layer(doc, p, false);
    }
    cursor_for(d.style);
}

void drag_step(const SelectionDragEvent& e, canvas* doc, SelectionDrag& d) {
    cursor_for(d.style);
    track_key(e.flags & kModShift, d.shiftUp, d.shiftAfter);
    track_key(e.flags & kModOption, d.optionUp, d.optionAfter);
    int v = e.where.v, h = e.where.h;
    if (d.shiftAfter) {
        const int dist = std::max(std::abs(h - select_anchor.h), std::abs(v - select_anchor.v));
        h = select_anchor.h + (h >= select_anchor.h ? dist : -dist);
        v = select_anchor.v + (v >= select_anchor.v ? dist : -dist);
    }
    const Point pt = clamped(doc, v, h);
    const Point opposite = d.optionAfter ? clamped(doc, 2 * select_anchor.v - pt.v, 2 * select_anchor.h - pt.h) : select_anchor;
    d.anchorRect = pixel_rect(opposite);
    d.preview = united(d.anchorRect, pixel_rect(pt));
    doc->selection_rect = d.preview;
    doc->_picture_rect_to_window_rect(&doc->selection_rect, &doc->selection_window_rect);
    uint8_t& rect_flag = rect_selection(doc);
    const uint8_t kept = rect_flag;
    rect_flag = 1;
    GetSelectionHost().update_selection_rect_info(doc->selection_rect, true);
    rect_flag = kept;
}

// Writes one rectangle of mask values, combining by mode (the rectangle is clamped).
void put_rect_mask(canvas* doc, const Rect& r, uint32_t word) {
    const Rect c{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min<int16_t>(r.bottom, doc->height),
                 std::min<int16_t>(r.right, doc->width)};
    const int w = c.right - c.left;
    if (w <= 0 || c.bottom <= c.top) return;
    host_row<unsigned> row(static_cast<size_t>(w));
    if (!row) return;
    std::fill(row.get(), row.get() + w, word);
    for (int y = c.top; y < c.bottom; ++y) doc->pd->pb_put_alpha(static_cast<short>(y), c.left, static_cast<short>(w), row.get());
}

// The steps every new selection shape shares before its pixels are written.
void begin_selection(canvas* doc, bool undo) {
    if (undo) save_frisket_only_undo(doc, kTokenRectangleSelection);
    if (GetSelectionHost().has_edit_area(doc)) set_marquee_state(doc, false);
    if (is_selection(doc)) do_selection_none(doc);
}

void finish_selection(canvas* doc, const Rect& r, short mode, bool oval) {
    dirty_selection(nullptr);
    external_set_pencil(2);
    if (mode == kModeReplace && !oval) {
        doc->selection_rect = r;
        rect_selection(doc) = 1;
    } else {
        rect_selection(doc) = 0;
    }
    const int16_t values[6] = {r.top, r.left, r.bottom, r.right, static_cast<int16_t>(selection_antialiased ? 1 : 0), mode};
    if (!oval) record_token_values(nullptr, kTokenRectangleSelection, 0, values, 6, std::string(), kTokenPayload);
    GetUndoHost().menu_update();
}

// The oval inscribed in `r` as a closed path in 16.16 picture pixels.
frisket* oval_path(const Rect& r) {
    auto* f = new (std::nothrow) frisket();
    if (!f) return nullptr;
    const int64_t cx = (int64_t{r.left} + r.right) << 15, cy = (int64_t{r.top} + r.bottom) << 15;
    const int64_t rx = (int64_t{r.right} - r.left) << 15, ry = (int64_t{r.bottom} - r.top) << 15;
    try {
        f->points.reserve(kOvalSteps + 1);
        for (int i = 0; i < kOvalSteps; ++i) {
            const Fixed a = static_cast<Fixed>(int64_t{kTwoPi} * i / kOvalSteps);
            const int64_t c = FracCos(a), s = FracSin(a);  // 2.30
            f->points.push_back({static_cast<int32_t>(cx + ((rx * c) >> 30)), static_cast<int32_t>(cy + ((ry * s) >> 30))});
        }
        f->points.push_back(f->points.front());
    } catch (const std::bad_alloc&) {
        delete f;
        return nullptr;
    }
    f->point_count = kOvalSteps;
    f->flags = kFrisketRendered;
    f->bounds[0] = r.left << 16, f->bounds[1] = r.top << 16, f->bounds[2] = r.right << 16, f->bounds[3] = r.bottom << 16;
    return f;
}

bool click_only(canvas* doc) {
    const Rect& r = doc->selection_rect;
    Point a{r.top, r.left}, b{r.bottom, r.right}, wa{}, wb{};
    doc->_picture_point_to_window_point(&a, &wa);
    doc->_picture_point_to_window_point(&b, &wb);
    const int limit = std::max<int>(kClickWindowPixels, (doc->zoom + 0x8000) >> 16);
    return std::abs(wb.h - wa.h) <= limit && std::abs(wb.v - wa.v) <= limit;
}

void finish_drag(canvas* doc, const Rect& old, bool had_selection, short style, bool oval) {
    if (click_only(doc)) {
        doc->selection_rect = old;
        if (had_selection) do_selection_none(doc);
        return;
    }
    const Rect r = doc->selection_rect;
    if (oval)
        make_oval_selection(doc, &r, style, true);
    else
        make_rect_selection(doc, &r, style, true);
}

}  // namespace

int handleSelection(const SelectionDragEvent& e, short tool_style, int phase, SelectionDrag& d, SelectionFinisher finish) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return 1;
    if (phase == 0) {
        mouse_down(e, doc, tool_style, d);
        return 1;
    }
    drag_step(e, doc, d);
    if (phase == 2 && finish) finish(e, doc, d.old_selrect, d.sel, d.style);
    return 1;
}

int sel_down(const SelectionDragEvent& e, short style, int phase) { return handleSelection(e, style, phase, g_rect_drag, SelRectFinisher); }
int sel_oval_down(const SelectionDragEvent& e, short style, int phase) {
    return handleSelection(e, style, phase, g_oval_drag, SelOvalFinisher);
}

void SelRectFinisher(const SelectionDragEvent&, canvas* doc, const Rect& old, bool had, short style) {
    if (doc) finish_drag(doc, old, had, style, false);
}
void SelOvalFinisher(const SelectionDragEvent&, canvas* doc, const Rect& old, bool had, short style) {
    if (doc) finish_drag(doc, old, had, style, true);
}

int make_rect_selection(canvas* doc, const Rect* rect, short mode, bool undo) {
    if (!doc || !rect || !doc->pd.valid() || mode < kModeReplace || mode > kModeIntersect) return 0;
    const Rect r = *rect;
    begin_selection(doc, undo);
    const Rect all{0, 0, doc->height, doc->width};
    switch (mode) {
        case kModeReplace:
            clear_selection(doc);
            put_rect_mask(doc, all, kNotSelectedWord);
            put_rect_mask(doc, r, kSelectedWord);
            break;
        case kModeAdd: put_rect_mask(doc, r, kSelectedWord); break;
        case kModeSubtract: put_rect_mask(doc, r, kNotSelectedWord); break;
        default:
            put_rect_mask(doc, Rect{all.top, all.left, r.top, all.right}, kNotSelectedWord);
            put_rect_mask(doc, Rect{r.bottom, all.left, all.bottom, all.right}, kNotSelectedWord);
            put_rect_mask(doc, Rect{r.top, all.left, r.bottom, r.left}, kNotSelectedWord);
            put_rect_mask(doc, Rect{r.top, r.right, r.bottom, all.right}, kNotSelectedWord);
            break;
    }
    finish_selection(doc, r, mode, false);
    return 1;
}

int make_oval_selection(canvas* doc, const Rect* rect, short mode, bool undo) {
    if (!doc || !rect || !doc->pd.valid() || mode < kModeReplace || mode > kModeSubtract) return 0;
    frisket* oval = oval_path(*rect);
    if (!oval) return 0;
    if (mode == kModeSubtract) oval->flags |= kFrisketInverted;
    begin_selection(doc, undo);
    if (mode == kModeReplace) {
        clear_selection(doc);
        put_rect_mask(doc, Rect{0, 0, doc->height, doc->width}, kNotSelectedWord);
    }
    Rect written{};
    render_frisket(doc, oval, false, &written);
    delete oval;
    finish_selection(doc, *rect, mode, true);
    return 1;
}

void scissor(picture* p, Point* pt, short size) {
    if (!p || !pt) return;
    pt->h = static_cast<int16_t>(std::clamp<int>(pt->h, 0, std::max(0, p->width - size)));
    pt->v = static_cast<int16_t>(std::clamp<int>(pt->v, 0, std::max(0, p->height - size)));
}

void sel_window(canvas* doc) {
    const SelectionHost& sh = GetSelectionHost();
    Rect window{0, 0, 0, 0};
    if (!doc || doc->view_angle != 0 || !sh.has_edit_area(doc) || !sh.visible_window_rect(doc, &window)) return;
    Point top_left{window.top, window.left}, bottom_right{window.bottom, window.right}, a{0, 0}, b{0, 0};
    doc->_window_point_to_picture_point(&top_left, &a);
    doc->_window_point_to_picture_point(&bottom_right, &b);
    const Rect r{std::max<int16_t>(std::min(a.v, b.v), 0), std::max<int16_t>(std::min(a.h, b.h), 0),
                 std::min<int16_t>(std::max(a.v, b.v), doc->height), std::min<int16_t>(std::max(a.h, b.h), doc->width)};
    if (r.bottom <= r.top || r.right <= r.left) return;
    make_rect_selection(doc, &r, kModeReplace, true);
    doc->_picture_rect_to_window_rect(&doc->selection_rect, &doc->selection_window_rect);
    sh.update_selection_rect_info(doc->selection_rect, true);
    last_marquee_ticks = 0;
}

void constrain_rect(const Point* anchor, const Point* point, Rect* out, const Rect* bounds, short, double ratio,
                    bool centred) {
    if (!anchor || !point || !out || !bounds) return;
    const int dx = point->h - anchor->h, dy = point->v - anchor->v;
    const bool rightward = dx >= 0, downward = dy >= 0;
    // Room on each side of the anchor; a centred rectangle grows both ways, so the nearer side
    // limits it.
    const int room_right = std::max(0, bounds->right - anchor->h), room_left = std::max(0, anchor->h - bounds->left);
    const int room_down = std::max(0, bounds->bottom - anchor->v), room_up = std::max(0, anchor->v - bounds->top);
    int ax = std::min(std::abs(dx), centred ? std::min(room_left, room_right) : rightward ? room_right : room_left);
    int ay = std::min(std::abs(dy), centred ? std::min(room_up, room_down) : downward ? room_down : room_up);
    if (ratio > 0.0) {
        if (ay == 0 || static_cast<double>(ax) / ay > ratio)
            ax = static_cast<int>(ay * ratio);
        else
            ay = static_cast<int>(ax / ratio);
    }
    const int left = rightward ? anchor->h : anchor->h - ax, right = rightward ? anchor->h + ax : anchor->h;
    const int top = downward ? anchor->v : anchor->v - ay, bottom = downward ? anchor->v + ay : anchor->v;
    *out = Rect{static_cast<int16_t>(centred ? anchor->v - ay : top), static_cast<int16_t>(centred ? anchor->h - ax : left),
                static_cast<int16_t>(centred ? anchor->v + ay : bottom), static_cast<int16_t>(centred ? anchor->h + ax : right)};
}

int screen_pixel_picture_width(const canvas* doc) {
    constexpr int32_t kUnit = 0x10000;
    if (!doc || doc->zoom <= 0 || doc->zoom >= kUnit) return 1;
    const int64_t inverse = (int64_t{kUnit} << 16) / doc->zoom;  // 1 / zoom in 16.16
    return static_cast<int>((inverse + 0x8000) >> 16);
}

void remove_marquee(canvas* doc) {
    constexpr int kMargin = 2;
    const SelectionHost& sh = GetSelectionHost();
    if (!doc || !sh.has_edit_area(doc)) return;
    const Rect& w = doc->selection_window_rect;
    sh.invalidate_window_rect(doc, Rect{static_cast<int16_t>(w.top - kMargin), static_cast<int16_t>(w.left - kMargin),
                                        static_cast<int16_t>(w.bottom + kMargin), static_cast<int16_t>(w.right + kMargin)});
}
