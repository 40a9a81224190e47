// Every layer control follows the current layer: one refresh after anything changes the layer
// tree, the current layer or the selected items; deselection, re-deriving the current layer from
// the selection, the older layer list's rows, and the layer indicators option.
#include <algorithm>

#include "document/channels.h"
#include "document/composite_methods.h"
#include "document/current_layer.h"
#include "document/document_host.h"
#include "document/draw_mode.h"
#include "document/items.h"
#include "document/layer_controls.h"
#include "document/layer_host.h"
#include "document/layer_methods.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/selection_host.h"
#include "document/undo_host.h"
#include "host/door_ledger.h"
#include "platform/string_table.h"

bool display_item_marquee = false;

bool document_host_default::display_item_marquee() { return ::display_item_marquee; }

namespace {

LayerStateHost gHost;

constexpr int kFullOpacity = 0xFFFF;
// Image masking as a 1-based mode.
constexpr int16_t kMaskingOff = 1, kMaskingOn = 2, kMaskingInverted = 3;

Vimbo::Tessary::DataBinding::DataSource<bool>& layer_selected_source() {
    static Vimbo::Tessary::DataBinding::DataSource<bool> source("layer-selected", false);
    return source;
}

bool is_raster_kind(const cruiser* item) {
    return item->kind == kItemRaster || item->kind == kItemWatercolor || item->kind == kItemLiquidInk;
}

void push_long(short category, int value) { gHost.update_long_dispatcher(category, value); }

void take_composite_methods(const picture* p) {
    if (SetAlgorithm(p->composite_method)) push_long(kCompositeMethodCategory, p->composite_method);
    if (SetDepthAlgorithm(p->depth_method)) push_long(kDepthMethodCategory, p->depth_method);
}

void no_composite_methods() {
    SetAlgorithm(0);
    push_long(kCompositeMethodCategory, 0);
    SetDepthAlgorithm(0);
    push_long(kDepthMethodCategory, 0);
}

void masking_off() {
    local_image_protect = local_image_inverted = false;
    local_image_mode = kMaskingOff;
    local_item_protect = local_item_inverted = false;
}

void take_image_masking(const picture* p) {
    local_image_protect = p->image_protect != 0;
    local_image_inverted = p->image_inverted != 0;
    local_image_mode = !local_image_protect ? kMaskingOff : local_image_inverted ? kMaskingInverted : kMaskingOn;
}

// The item-masking value of a layer (0 off, 1 inverted, 2 on) and the globals that carry it.
int take_item_masking(const cruiser* item) {
    const auto* p = dynamic_cast<const picture*>(item);
    if (!p || item->kind == kItemGroup || item->kind == kItemShape || item->kind == kItemText) return 0;
    local_item_protect = p->item_protect != 0;
    local_item_inverted = p->item_inverted != 0;
    const int value = !local_item_protect ? 0 : local_item_inverted ? 1 : 2;
    local_item_mode = static_cast<int16_t>(value + 1);
    return value;
}

void take_opacity(int opacity) {
    set_floater_opacity(opacity);
    GetLayerHost().update_fixed_dispatcher(kLayerOpacityCategory, static_cast<int>(floater_opacity), false);
}

void take_feather(int feather) {
    old_feather = floater_feather;
    set_floater_feather(feather);
}

void shape_or_group_step(int line_width) {
    set_shape_linewidth(line_width);
    take_feather(0);
    masking_off();
}

// Steps 6: the controls with no current layer.
void reset_without_layer(bool rebuild_list) {
    SetAlgorithm(0);
    SetDepthAlgorithm(0);
    set_floater_opacity(kFullOpacity);
    set_shape_linewidth(0);
    old_feather = 0;
    set_floater_feather(0);
    local_image_protect = local_image_inverted = false;
    local_image_mode = kMaskingOff;
    local_item_protect = local_item_inverted = false;
    push_long(kItemMaskingCategory, 0);
    push_long(kCompositeMethodCategory, 0);
    push_long(kDepthMethodCategory, 0);
    GetLayerHost().update_fixed_dispatcher(kLayerOpacityCategory, static_cast<int>(floater_opacity), false);
    if (rebuild_list) redo_flo_list();
    gHost.refresh_brush_caution();
    gHost.update_shape_bar(nullptr);
}

// Step 7: the controls from the current layer, by kind.
void take_layer(cruiser* item) {
    auto* p = dynamic_cast<picture*>(item);
    // An item of a pixel kind without pixels (one being built) has nothing to show.
    if (!p && (is_raster_kind(item) || item->kind == kItemPlugin)) return masking_off();
    switch (item->kind) {
        case kItemRaster:
        case kItemWatercolor:
        case kItemLiquidInk:
            take_composite_methods(p);
            if (p->opacity != static_cast<int>(floater_opacity)) take_opacity(p->opacity);
            take_feather(p->feather);
            take_image_masking(p);
            take_item_masking(item);
            if (item->kind != kItemRaster) gHost.enable_category(kPreserveTransparencyCategory, false);
            break;
        case kItemGroup:
            no_composite_methods();
            take_opacity(kFullOpacity);
            shape_or_group_step(0);
            break;
        case kItemShape: {
            auto* s = static_cast<shape*>(item);
            const int method = cruiser_fill_method(item->flags);
            SetCompositeMethod(static_cast<short>(method));
            SetAlgorithm(static_cast<short>(method));
            push_long(kCompositeMethodCategory, method);
            SetDepthAlgorithm(0);
            push_long(kDepthMethodCategory, 0);
            take_opacity(s->fill_opacity);
            shape_or_group_step(s->stroke_width());
            break;
        }
        case kItemPlugin:
            take_opacity(p->opacity);
            take_composite_methods(p);
            take_feather(p->feather);
            take_image_masking(p);
            break;
        case kItemText: gHost.update_text_state(item); break;
        default: break;
    }
}

cruiser* top_most_selected(canvas* doc) {
    sel_number = 0;
    sel_virgin = true;
    sel_first_pic = nullptr;
    flo_list_traverse_init();
    flo_list_traverse(doc, [](cruiser_group*, cruiser* item, short, short, int*) -> short {
        if (item->selected && !sel_first_pic) sel_first_pic = item;
        return sel_first_pic ? 0 : 1;
    }, 1, nullptr);
    flo_list_traverse_init();
    return sel_first_pic;
}

bool enters(const cruiser* item) { return !item->selected && item->is_container() && (item->kind != kItemGroup || item->open); }

void clear_selected_below(picture* pic) {
    CruiserIterator it(&pic->children, true, true);
    while (cruiser* c = it.next_item()) c->selected = 0;
}

}  // namespace

Vimbo::Tessary::DataBinding::DataSource<bool>& sLayerSelected = layer_selected_source();

void SetLayerStateHost(const LayerStateHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLayerStateHost");
    gHost = host;
}
const LayerStateHost& GetLayerStateHost() { return gHost; }

void flo_reset(bool rebuild_list) {
    gHost.update_underpainting_controls();
    gHost.update_auto_painting_ui();
    if (dont_flo_reset) return;
    canvas* doc = canvas::main_buffer;
    cruiser* item = doc ? doc->selected_cruiser : nullptr;
    const bool enable = item && item->kind != kItemText && GetLayerHost().current_tool_number() != kTransformTool;
    for (short category : std::initializer_list<short>{kPreserveTransparencyCategory, kPickUpColourCategory, kDepthMethodCategory,
                                                       kCompositeMethodCategory,
                           kLayerOpacityCategory})
        gHost.enable_category(category, enable);
    sLayerSelected.setValue(item != nullptr, nullptr);
    if (!item) return reset_without_layer(rebuild_list);
    GetLayerHost().update_bool_dispatcher(kLayerLockCategory, (item->flags & CRUISER_LOCKED) != 0, false);
    take_layer(item);
    gHost.update_shape_bar(item);
    const int masking = take_item_masking(item);
    push_long(kItemMaskingCategory, masking);
    if (rebuild_list)
        redo_flo_list();
    else
        GetLayerHost().update_layer_corner_info(false);
    gHost.refresh_brush_caution();
}

void flo_deselect(canvas* doc) {
    gHost.delete_empty_text_floater(doc);
    deselect_all_floating_selections(doc);
    mask_list_reset();
    flo_reset(false);
}

void flo_accomodate(canvas* doc) {
    if (doc) accomodate_floating_selection(doc);
}

void selection_host_default::flo_accomodate(canvas* doc) { ::flo_accomodate(doc); }

bool dai_group(cruiser_group* group) {
    bool changed = false;
    for (queue* q = group->children.next; q && q != &group->children; q = q->next) {
        auto* c = static_cast<cruiser*>(q);
        if (c->selected) {
            c->selected = 0;
            changed = true;
        } else if (enters(c)) {
            changed = dai_group(static_cast<cruiser_group*>(c)) || changed;
        }
    }
    return changed;
}

void deselect_all_items() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    bool changed = false;
    if (doc->selected_cruiser) {
        GetSelectionHost().deselect_floater(doc, false);
        changed = true;
    }
    changed = dai_group(doc) || changed;
    if (changed) {
        mask_list_reset();
        flo_reset(true);
    }
    GetLayerHost().notify_selection_changed(doc, nullptr, false);
}

void clear_all_selected(picture* pic) {
    if (pic) clear_selected_below(pic);
}

void redo_floating_picture_from_selection() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    // The top-most selected item of the panel walk. The count itself needs no edit area, so a
    // document without a window (a script, a test) keeps its selection's current layer too.
    cruiser* first = top_most_selected(doc);
    if (first) {
        set_floating_picture(doc, first, true, true);
        accomodate_floating_selection(doc);
    } else {
        set_floating_picture(doc, nullptr, true, true);
    }
    mask_list_reset();
    flo_reset(true);
    GetUndoHost().menu_update();
}

void do_floater_inval(cruiser* item) { GetLayerHost().inval_floating_selection(canvas::main_buffer, item, nullptr); }

short number_of_floating_pictures(picture* pic) {
    flo_list_traverse_init();
    if (!pic) return 0;
    short count = 0;
    for (queue* q = pic->children.prev; q && q != &pic->children; q = q->prev) {
        auto* c = static_cast<cruiser*>(q);
        c->level = 1;
        ++count;
        if (c->is_container() && (c->kind != kItemGroup || c->open)) {
            flt_index = 0;
            flo_list_traverse(static_cast<cruiser_group*>(c), nullptr, 2, nullptr);
            count = static_cast<short>(count + flt_index);
            if (flt_aborted) {
                flt_outermost_pic = static_cast<cruiser_group*>(c);
                return count;
            }
        }
    }
    return count;
}

void init_flo_list() {
    const int visible = gnFloListHeight / (gHost.floater_thumbnail_size() + kLayerListRowPadding);
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    const int rows = number_of_floating_pictures(doc) + 1;
    short& top = doc->name_counters[kLayerListTopCounter];
    if (rows >= visible + top || top <= 0) return;
    const short new_top = static_cast<short>(std::max(0, rows - visible));
    if (new_top == top) return;
    top = new_top;
    GetUndoHost().update_void_dispatcher(kLayerListCategory, false);
}

namespace {
void apply_indicators(bool on) {
    display_item_marquee = on;
    canvas* doc = canvas::main_buffer;
    if (doc && doc->selected_cruiser) for_all_selected_floaters(do_floater_inval);
    gHost.rec_short_parameter(kShowSelectionMarqueeParameter, on ? 1 : 0);
    GetLayerHost().update_bool_dispatcher(kLayerIndicatorsCategory, on, false);
    GetSelectionHost().update_menu_category(kLayerIndicatorsMenuCategory, on ? 1 : 0);
}
}  // namespace

void toggle_display_item_marquee() { apply_indicators(!display_item_marquee); }

void display_marquee_changeproc(short, bool on) { apply_indicators(on); }

void reset_show_hide_flt_marquee(std::wstring& caption) {
    caption = Vimbo::Tessary::Utility::String::Table::instance()->getString(
        L"General", display_item_marquee ? L"Hide Layer Indicators" : L"Show Layer Indicators");
}
