#include "document/current_layer.h"

#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_controls.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "document/undo_host.h"

int GetCruiserType(cruiser* item) {
    if (!item) return 0;
    if (item->is_document) return 7;
    if (auto* l = dynamic_cast<layer*>(item); l && l->reference_kind != 0) return 8;
    if (item->kind == kItemGroup) return 1;
    if (item->level != 1) {
        cruiser_group* parent = containing_group_of(item);
        if (parent && parent->kind == kItemRaster && !parent->is_document) return 9;
    }
    return item->kind;
}

int get_cruiser_type(cruiser* item) {
    return GetDocumentHost().get_cruiser_type(item);
}

namespace {

void notify(canvas* doc, cruiser* item) { GetLayerHost().notify_selection_changed(doc, item, item->selected != 0); }

bool tool_accepts() {
    return GetDocumentHost().accept_state_change(841);
}

// A floating selection current when another layer becomes current drops into its layer first.
void drop_current_floating_selection(canvas* doc, cruiser* current) {
    if (get_cruiser_type(current) != 9) return;
    auto* p = dynamic_cast<picture*>(current);
    if (!p) return;
    if (GetDocumentHost().drop_floater_on_layer(doc, p, false)) GetLayerHost().remove_from_layer_view(current);
}

}  // namespace

void set_floating_picture(canvas* doc, cruiser* item, bool deselect_others, bool finish_watercolour) {
    if (!doc || !tool_accepts()) return;
    const LayerHost& host = GetLayerHost();
    cruiser* current = doc->selected_cruiser;
    if (item != current && finish_watercolour) {
        GetUndoHost().wet_finalize();
        current = doc->selected_cruiser;
    }
    bool unchanged = item == current;
    if (!unchanged && doc->undo_redo_depth == 0 && !host.playback_suspend_broadcasting() && current) {
        drop_current_floating_selection(doc, current);
        current = doc->selected_cruiser;
        unchanged = item == current;
    }
    if (!unchanged) {
        if (deselect_others) {
            doc->set_selected_cruiser(item);
            if (current) {
                current->selected = 0;
                notify(doc, current);
            }
        } else if (!current || !current->selected) {
            doc->set_selected_cruiser(item);
        }
        doc->changed = true;
        if (item) {
            item->selected = 1;
            notify(doc, item);
            doc->selected = 0;
            notify(doc, doc);
        } else {
            doc->selected = 1;
            notify(doc, doc);
            doc->current_item_protect = 0;
            doc->current_item_inverted = 0;
        }
    }
    if (doc == canvas::main_buffer) cruiser::active_cruiser = item ? item : doc;
    host.text_bar_update();
}

void set_active_cruiser(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    cruiser* previous = doc->selected_cruiser;
    doc->set_selected_cruiser(item == doc ? nullptr : item);
    cruiser::active_cruiser = item;
    if (previous) notify(doc, previous);
    if (item) notify(doc, item);
}

void reset_active_cruiser() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    cruiser::active_cruiser = doc->selected_cruiser ? doc->selected_cruiser : doc;
}

void redo_flo_list() {
    const LayerHost& host = GetLayerHost();
    host.init_flo_list();
    GetUndoHost().update_void_dispatcher(191, false);
    host.update_layer_corner_info(false);
    host.set_align_to_path_enabled(host.can_align_to_path());
}

// ---- Cursor over the document ----

bool cmd_key_was_down = false;
int16_t direct_selection_subtool_index = 0;

namespace {

// Tool numbers and their cursors while the command key is up.
enum : int16_t {
    kToolLasso = 6,
    kToolShapePen = 11,
    kToolQuickCurve = 12,
    kToolShapeA = 13,
    kToolShapeB = 14,
    kToolText = 15,
    kToolDirectSelection = 16,
    kToolScissors = 17,
    kToolAddPoint = 18,
    kToolRemovePoint = 19,
    kToolCornerPoint = 20,
};
constexpr int kNormalCursor = -1;
constexpr int kDirectSelectionCursor = 144;
constexpr int kTextCursor = 98;
constexpr int kCrossCursor = 2;

struct ToolCursor {
    int16_t tool;
    int cursor;
};
constexpr ToolCursor kToolCursors[] = {
    {kToolLasso, 212},        {kToolShapeA, kCrossCursor}, {kToolShapeB, kCrossCursor},
    {kToolAddPoint, kCrossCursor}, {kToolDirectSelection, kDirectSelectionCursor},
    {kToolScissors, 145},     {kToolCornerPoint, 147},
};

int cursor_without_command(int16_t tool, const floater_cursor_event& event) {
    const LayerHost& host = GetLayerHost();
    if (tool == kToolShapePen || tool == kToolQuickCurve) return host.set_shapes_cursor(event.platform_event);
    if (tool == kToolText) {
        canvas* doc = canvas::main_buffer;
        cruiser* current = doc ? doc->selected_cruiser : nullptr;
        if (current && current->kind == kItemText &&
            host.point_inside_text_box(static_cast<text_cruiser*>(current), event.point))
            return kTextCursor;
        return kCrossCursor;
    }
    for (const ToolCursor& tc : kToolCursors)
        if (tc.tool == tool) return tc.cursor;
    return kNormalCursor;
}

// The top-most selected item of the main document (panel order).
cruiser* topmost_selected() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return nullptr;
    CruiserIterator it(&doc->children, true, false);
    while (cruiser* c = it.prev_item())
        if (c->selected) return c;
    return nullptr;
}

}  // namespace

void set_floater_cursor_and_palettes(const floater_cursor_event& event) {
    const LayerHost& host = GetLayerHost();
    const int16_t tool = host.current_tool_number();
    const bool command = (event.modifiers & kCommandKeyModifier) != 0;
    const auto set_cursor = GetDocumentHost().set_cursor;
    if (command && cmd_key_was_down && tool != kToolScissors && tool != kToolAddPoint && tool != kToolRemovePoint)
        return;
    if (!command) {
        set_cursor(cursor_without_command(tool, event));
        return;
    }
    if (tool == kToolShapePen) host.set_shapes_cursor(event.platform_event);
    const int cursor = direct_selection_subtool_index == 0 ? kDirectSelectionCursor : kNormalCursor;
    set_cursor(cursor);
    if (cruiser* top = topmost_selected(); top && top->kind == kItemShape) {
        auto* s = static_cast<shape*>(top);
        set_shape_linewidth(s->stroke_width());
        set_floater_opacity(s->fill_opacity);
        host.update_bool_dispatcher(kFillCategory, (top->flags & CRUISER_SHAPE_FILL) != 0, false);
    }
    cmd_key_was_down = true;
    set_cursor(cursor);
}
