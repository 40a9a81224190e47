#include "document/reference_drags.h"

#include <cmath>
#include <cstdlib>

#include "core/fixed_point.h"
#include "document/items.h"
#include "document/layer_handles.h"
#include "document/layer_host.h"
#include "document/reference_layers.h"
#include "document/undo.h"
#include "document/undo_records.h"
#include "host/door_ledger.h"

namespace {

ReferenceDragHost gDragHost;

constexpr double kOne = 65536.0, kFract = 1073741824.0;
constexpr short kSkewRotateCursor = 217;

// What every drag keeps between its calls (one drag at a time, main thread).
struct DragState {
    canvas* doc = nullptr;
    layer* item = nullptr;
    ref_trans TR{};
    int32_t start[2] = {0, 0};
    Point last{0, 0};
    bool any_move = false;
    short code = 0;
    // Scale: source bounds, anchor, axes, Shift; skew: the handle.
    Rect S{0, 0, 0, 0};
    int32_t anchor[2] = {0, 0};
    bool x_apply = false, y_apply = false, shift_case = false;
    short handle = 0;
} g;

picture* source_of(layer* l) {
    return l && l->reference_kind == kReferenceLayer ? dynamic_cast<picture*>(l->reference_source) : nullptr;
}

// The current layer when it is a reference layer with a source.
layer* drag_target() {
    canvas* doc = canvas::main_buffer;
    auto* l = doc ? dynamic_cast<layer*>(doc->selected_cruiser) : nullptr;
    return source_of(l) ? l : nullptr;
}

bool arm(short code) {
    g = DragState{};
    g.item = drag_target();
    if (!g.item) return false;
    g.doc = canvas::main_buffer;
    g.TR = get_ref_transform(g.item);
    g.code = code;
    return true;
}

// A move to a new window point of the armed drag; false when it is to be ignored.
bool fresh_move(const DragEvent& e) {
    if (!g.item || (e.window.h == g.last.h && e.window.v == g.last.v)) return false;
    g.last = e.window;
    return true;
}

void first_move() {
    if (g.any_move) return;
    init_operations_undo(g.code, g.doc);
    add_ref_trans_swap(g.item);
    g.any_move = true;
}

void finish(bool protect) {
    if (!g.item || !g.any_move) {
        g = DragState{};
        return;
    }
    layer* l = g.item;
    const ref_trans t = get_ref_transform(l);
    rec_set_transform(&t, ref_retain_mask(l) != 0, ref_interpolation(l));
    GetLayerHost().inval_floating_selection(g.doc, l, nullptr);
    if (protect) l->item_protect = 1;
    redo_reference(l);
    GetLayerHost().inval_floating_selection(g.doc, l, nullptr);
    done_with_undo();
    g = DragState{};
}

// Keeps the previous move's transform when the new one is singular.
void store_if_regular(ref_trans t) {
    if (!ref_trans_inverse(&t)) return;
    set_ref_transform(g.item, t);
}

int32_t half(int32_t a, int32_t b) { return ((a + b) << 16) >> 1; }

bool scale_setup(short handle) {
    const Rect& S = g.S;
    struct Anchor {
        int32_t x, y;
        bool xs, ys;
        short cursor;
    };
    const Anchor table[kHandleCount] = {
        {S.right << 16, S.top << 16, true, true, 120},   {S.right << 16, half(S.top, S.bottom), true, false, 118},
        {S.right << 16, S.bottom << 16, true, true, 117}, {half(S.left, S.right), S.bottom << 16, false, true, 119},
        {S.left << 16, S.bottom << 16, true, true, 116},  {S.left << 16, half(S.top, S.bottom), true, false, 118},
        {S.left << 16, S.top << 16, true, true, 121},     {half(S.left, S.right), S.top << 16, false, true, 119},
    };
    if (handle < 0 || handle >= kHandleCount) return false;
    const Anchor& a = table[handle];
    g.anchor[0] = a.x;
    g.anchor[1] = a.y;
    g.x_apply = a.xs;
    g.y_apply = a.ys;
    gDragHost.set_cursor(a.cursor);
    return true;
}

int32_t factor(int32_t p, int32_t anchor, int32_t start) {
    return static_cast<int32_t>(std::trunc(static_cast<double>(p - anchor) / (start - anchor) * kOne));
}

void scale_move(const DragEvent& e) {
    int32_t P[2] = {e.document[0], e.document[1]};
    gDragHost.snap_to_guides(P);
    instance_to_reference(&g.TR, P);
    if (P[0] == g.anchor[0] && P[1] == g.anchor[1]) return;
    if (g.start[0] == g.anchor[0] && g.start[1] == g.anchor[1]) return;
    // An axis that does not scale keeps a factor of 1; a scaling axis with no distance is ignored.
    if ((g.x_apply && g.start[0] == g.anchor[0]) || (g.y_apply && g.start[1] == g.anchor[1])) return;
    int32_t fx = g.x_apply ? factor(P[0], g.anchor[0], g.start[0]) : 65536;
    int32_t fy = g.y_apply ? factor(P[1], g.anchor[1], g.start[1]) : 65536;
    if (g.x_apply && g.y_apply && g.shift_case) {
        if (g.S.bottom - g.S.top < g.S.right - g.S.left)
            fy = fy < 0 ? -std::abs(fx) : std::abs(fx);
        else
            fx = fx < 0 ? -std::abs(fy) : std::abs(fy);
    }
    if (fx == 0 || fy == 0) return;
    first_move();
    ref_trans t = g.TR;
    int32_t D[2] = {g.TR.source_x, g.TR.source_y};
    auto scaled = [](int32_t f, int32_t d, int32_t a) { return a + static_cast<int32_t>(std::trunc(static_cast<double>(f) * (d - a) / kOne)); };
    if (g.x_apply) D[0] = scaled(fx, D[0], g.anchor[0]);
    if (g.y_apply) D[1] = scaled(fy, D[1], g.anchor[1]);
    reference_to_instance(&g.TR, D);
    t.dest_x = D[0];
    t.dest_y = D[1];
    auto times = [](int32_t v, int32_t f) { return static_cast<int32_t>(std::trunc(static_cast<double>(v) * f / kOne)); };
    if (g.x_apply) {
        t.forwards_xx = times(g.TR.forwards_xx, fx);
        t.forwards_yx = times(g.TR.forwards_yx, fx);
    }
    if (g.y_apply) {
        t.forwards_xy = times(g.TR.forwards_xy, fy);
        t.forwards_yy = times(g.TR.forwards_yy, fy);
    }
    store_if_regular(t);
}

void skew_move(const DragEvent& e) {
    int32_t P[2] = {e.document[0], e.document[1]};
    gDragHost.snap_to_guides(P);
    first_move();
    const int32_t V[2] = {P[0] - g.start[0], P[1] - g.start[1]};
    const int columns = g.S.right - g.S.left, rows = g.S.bottom - g.S.top;
    ref_trans t = g.TR;
    const bool across = g.handle == kHandleLeft || g.handle == kHandleRight;
    const int n = across ? columns : rows;
    if (n <= 0) return;
    const int32_t v[2] = {V[0] / n, V[1] / n};
    switch (g.handle) {
        case kHandleLeft:
            t.dest_x += V[0], t.dest_y += V[1], t.forwards_xx -= v[0], t.forwards_yx -= v[1];
            break;
        case kHandleTop:
            t.dest_x += V[0], t.dest_y += V[1], t.forwards_xy -= v[0], t.forwards_yy -= v[1];
            break;
        case kHandleRight: t.forwards_xx += v[0], t.forwards_yx += v[1]; break;
        case kHandleBottom: t.forwards_xy += v[0], t.forwards_yy += v[1]; break;
        default: return;
    }
    store_if_regular(t);
}

void rotate_move(const DragEvent& e) {
    const int32_t* P = e.document;
    if (P[0] == g.anchor[0] && P[1] == g.anchor[1]) return;
    first_move();
    const int32_t angle = FixATan2(P[0] - g.anchor[0], P[1] - g.anchor[1]) -
                          FixATan2(g.start[0] - g.anchor[0], g.start[1] - g.anchor[1]);
    const double c = FracCos(angle), s = FracSin(angle);
    auto f = [](double a, double b) { return static_cast<int32_t>(std::trunc(a * b / kFract)); };
    ref_trans t = g.TR;
    const double dx = g.TR.dest_x - g.anchor[0], dy = g.TR.dest_y - g.anchor[1];
    t.dest_x = g.anchor[0] + f(c, dx) + f(-s, dy);
    t.dest_y = f(s, dx) + g.anchor[1] + f(c, dy);
    t.forwards_xx = f(g.TR.forwards_xx, c) + f(g.TR.forwards_yx, -s);
    t.forwards_yx = f(g.TR.forwards_xx, s) + f(g.TR.forwards_yx, c);
    t.forwards_xy = f(g.TR.forwards_xy, c) + f(g.TR.forwards_yy, -s);
    t.forwards_yy = f(g.TR.forwards_xy, s) + f(g.TR.forwards_yy, c);
    store_if_regular(t);
}

}  // namespace

void SetReferenceDragHost(const ReferenceDragHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetReferenceDragHost");
    gDragHost = host;
}
const ReferenceDragHost& GetReferenceDragHost() { return gDragHost; }

void floater_adjust_down(const DragEvent& e, DragPhase phase, short handle) {
    switch (phase) {
        case DragPhase::kDown: {
            if (!arm(kUndoScaleDragCode)) return;
            g.S = source_of(g.item)->bounds;
            g.start[0] = e.document[0];
            g.start[1] = e.document[1];
            instance_to_reference(&g.TR, g.start);
            g.shift_case = e.shift;
            g.last = e.window;
            if (!scale_setup(handle)) g = DragState{};
            return;
        }
        case DragPhase::kMove:
            if (fresh_move(e)) scale_move(e);
            return;
        case DragPhase::kUp: finish(false); return;
    }
}

void floater_skew_down(const DragEvent& e, DragPhase phase, short handle) {
    switch (phase) {
        case DragPhase::kDown:
            if (!arm(kUndoSkewDragCode)) return;
            g.S = source_of(g.item)->bounds;
            g.start[0] = e.document[0];
            g.start[1] = e.document[1];
            g.handle = handle;
            g.last = e.window;
            gDragHost.set_cursor(kSkewRotateCursor);
            return;
        case DragPhase::kMove:
            if (fresh_move(e)) skew_move(e);
            return;
        case DragPhase::kUp: finish(true); return;
    }
}

void floater_rot_down(const DragEvent& e, DragPhase phase) {
    switch (phase) {
        case DragPhase::kDown: {
            if (!arm(kUndoRotateDragCode)) return;
            const Rect b = g.item->bounds;
            g.anchor[0] = half(b.left, b.right);
            g.anchor[1] = half(b.top, b.bottom);
            g.start[0] = e.document[0];
            g.start[1] = e.document[1];
            g.last = e.window;
            gDragHost.set_cursor(kSkewRotateCursor);
            return;
        }
        case DragPhase::kMove:
            if (fresh_move(e)) rotate_move(e);
            return;
        case DragPhase::kUp: finish(true); return;
    }
}
