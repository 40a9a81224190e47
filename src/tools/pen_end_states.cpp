#include "tools/pen_end_states.h"

#include "brushes/spooler.h"
#include "host/door_ledger.h"
#include "platform/tablet.h"
#include "tools/brush_tool.h"
#include "tools/draw_point_processor.h"
#include "tools/tool_selector.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"

namespace Vimbo::Tessary::Tools {

end_state pen_end_states[kMaxEndStates];
int n_end_states = 0;
end_state* current_end_state = nullptr;
Point where_down{0, 0};
bool do_down_on_state_chage = false;

namespace {

PenStateHost g_host;

constexpr uint8_t kEntering = 1, kLeaving = 2;
constexpr uint8_t kIgnoredPointerFirst = 3, kIgnoredPointerLast = 4;
constexpr int kEraserDefaultIndex = 5;

int default_index(uint8_t kind) {
    switch (kind) {
    case 2: return 5;
    case 5: return 3;
    case 6: return 7;
    default: return 1;
    }
}

end_state* find_state(uint8_t kind, uint64_t serial) {
    for (int i = 0; i < n_end_states; ++i)
        if (pen_end_states[i].kind == kind && pen_end_states[i].serial == serial) return &pen_end_states[i];
    return nullptr;
}

// A new end state for the pointer, or null when the table is full.
end_state* new_state(const Utility::KV::TKVTabletEventData& data, bool& apply) {
    if (n_end_states >= kMaxEndStates) return nullptr;
    end_state* s = &pen_end_states[n_end_states++];
    *s = end_state{};
    s->proximity = data.proximityTransition;
    s->kind = data.cursorKind;
    s->serial = data.toolID;
    s->foreground = g_host.foreground ? g_host.foreground() : 0;
    s->background = g_host.background ? g_host.background() : 0;
    const int index = default_index(data.cursorKind);
    apply = true;
    if (index == kEraserDefaultIndex) {
        s->tool_id = kEraserToolId;
        return s;
    }
    s->tool_id = kToolBrushId;
    std::string library, category, variant;
    if (g_host.brush_keys) g_host.brush_keys(library, category, variant);
    s->library = library;
    if (g_host.default_variant) g_host.default_variant(index, s->category, s->variant);
    if (s->category.empty()) {
        save_end_state(s);
        apply = false;
    }
    return s;
}

}  // namespace

void SetPenStateHost(const PenStateHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetPenStateHost");
    g_host = host;
}

void reset_end_states() {
    n_end_states = 0;
    current_end_state = nullptr;
    do_down_on_state_chage = false;
}

void save_end_state(end_state* state) {
    if (!state) return;
    state->tool_id = CToolSelector::g_Tool.currentId();
    state->subtool = g_host.subtool ? g_host.subtool() : 0;
    state->foreground = g_host.foreground ? g_host.foreground() : 0;
    state->background = g_host.background ? g_host.background() : 0;
    if (g_host.brush_keys) g_host.brush_keys(state->library, state->category, state->variant);
}

void set_end_state(end_state* state) {
    if (!state) return;
    if (g_host.set_colors) g_host.set_colors(state->foreground, state->background);
    set_tool(state->tool_id);
    if (g_host.set_subtool) g_host.set_subtool(state->subtool);
    if (state->tool_id == kToolBrushId && g_host.address_variant)
        g_host.address_variant(state->library, state->category, state->variant);
    after_state_change();
}

void before_state_change() {
    const DocEvent event(static_cast<Document::DocWindow*>(nullptr));
    if (!brush_tracking || !event.IsValid()) return;
    const BrushSavePnt& newest = fifo[(fifoptr + kStrokeRingSize - 1) % kStrokeRingSize];
    where_down = Point{static_cast<int16_t>((int64_t{newest.y} + 32768) >> 16),
                       static_cast<int16_t>((int64_t{newest.x} + 32768) >> 16)};
    DrawPointProcessor::Instance().DrawRemaining();
    if (CTool* tool = CToolSelector::g_Tool.current()) tool->OnMouseUp(event);
    do_down_on_state_chage = true;
}

void after_state_change() {
    if (!do_down_on_state_chage) return;
    do_down_on_state_chage = false;
    EditArea* area = EditArea::GetCurrent();
    if (!area || !area->getWindow()) return;
    const DocEvent event(area->getWindow(), Document::DocPoint{where_down.h, where_down.v}, true, 0);
    if (!event.IsValid()) return;
    g_bContinueDrag = true;
    if (CTool* tool = CToolSelector::g_Tool.current()) tool->OnMouseDown(event);
    g_bContinueDrag = false;
}

void process_KVTablet_event(Utility::KV::TKVTabletEventData& data) {
    if (data.proximityTransition == kLeaving) {
        Document::MultiTouchUI::Instance().setPenInProximity(false);
        if (g_host.pen_near) g_host.pen_near(false);
        if (current_end_state) save_end_state(current_end_state);
        return;
    }
    if (data.proximityTransition != kEntering) return;
    Document::MultiTouchUI::Instance().setPenInProximity(true);
    if (g_host.pen_near) g_host.pen_near(true);
    CSpooler::getInstance()->tableCalc(false, pscale, ppower);
    if (data.cursorKind >= kIgnoredPointerFirst && data.cursorKind <= kIgnoredPointerLast) return;
    if (current_end_state && current_end_state->kind == data.cursorKind && current_end_state->serial == data.toolID)
        return;
    if (EditArea* area = EditArea::GetCurrent()) {
        if (CTool* tool = CToolSelector::g_Tool.current()) tool->EraseGhost(area, true);
    }
    before_state_change();
    save_end_state(current_end_state);
    if (g_host.update_brush_cache) g_host.update_brush_cache(false);
    if (end_state* found = find_state(data.cursorKind, data.toolID)) {
        current_end_state = found;
        set_end_state(found);
        return;
    }
    bool apply = false;
    end_state* made = new_state(data, apply);
    if (!made) {
        after_state_change();
        return;
    }
    current_end_state = made;
    if (apply) set_end_state(made);
    else after_state_change();
}

}  // namespace Vimbo::Tessary::Tools
