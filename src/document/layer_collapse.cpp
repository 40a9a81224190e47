// Collapsing a group of layers into one raster layer, and the member compositor it shares with
// the layer-mask cache of non-raster items.
#include "document/layer_collapse.h"

#include <new>
#include <string>
#include <vector>

#include "document/combine_setup.h"
#include "document/composite_host.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/layer_transparency.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "host/door_ledger.h"
#include "morvane/depth.h"
#include "raster/rip.h"

int16_t collapse_object = 0;
int16_t collapse_n_objects = 0;

namespace {

LayerCollapseHost gCollapseHost;
bool gCommitLayersDontAsk = false;

// Over clear pixels every method but dissolve copies the source.
constexpr int16_t kCollapseDissolveMethod = 9;

cruiser* collapse_item_of(queue* q) { return static_cast<cruiser*>(base_cruiser::FromQueue(q)); }

bool dont_ask() {
    return gCollapseHost.commit_layers_dont_ask ? gCollapseHost.commit_layers_dont_ask() : gCommitLayersDontAsk;
}

void set_dont_ask(bool on) {
    if (gCollapseHost.set_commit_layers_dont_ask)
        gCollapseHost.set_commit_layers_dont_ask(on);
    else
        gCommitLayersDontAsk = on;
}

// The objects a shape brings: its fill, and its stroke when it has a width.
int shape_objects(shape* s) {
    if (s->point_count < 2) return 0;
    int n = (s->flags & CRUISER_SHAPE_FILL) ? 1 : 0;
    if ((s->flags & CRUISER_SHAPE_STROKE) && s->stroke_width() > 0) ++n;
    return n;
}

int text_objects(const CollapseTextParts& t) {
    if (t.empty) return 0;
    return (t.text_opacity > 0 ? 1 : 0) + (t.shadow_on && t.shadow_opacity > 0 ? 1 : 0);
}

int item_objects(cruiser* item) {
    switch (item->kind) {
        case kItemRaster: case kItemPlugin: case kItemWatercolor: case kItemLiquidInk: return 1;
        case kItemShape: return shape_objects(static_cast<shape*>(item));
        case kItemText: return text_objects(gCollapseHost.text_parts(static_cast<text_cruiser*>(item)));
        default: return 0;
    }
}

bool holds_watercolour(cruiser_group* container) {
    for (queue* q = container->children.next; q != &container->children; q = q->next) {
        cruiser* child = collapse_item_of(q);
        if (child->kind == kItemWatercolor) return true;
        auto* inner = dynamic_cast<cruiser_group*>(child);
        if (inner && child->is_container() && holds_watercolour(inner)) return true;
    }
    return false;
}

void count_object(bool show_progress) {
    ++collapse_object;
    if (collapse_n_objects > 0 && show_progress)
        GetLayerHost().wk_fraction(static_cast<int32_t>((static_cast<int64_t>(collapse_object) << 16) / collapse_n_objects));
}

// One source's rows composited into the target over the source's bounds.
struct CollapseSource {
    picture* pixels;          // where the colour comes from
    ::layer_mask* mask;       // applied to each row when set (document coordinates)
    uint16_t opacity;
    bool use_alpha, invert_alpha;
    bool use_combine;         // the source's combine procedure, or plain over
    bool with_wet_and_depth;  // a layer's own wet paint and impasto depth
};

void composite_source(const CollapseSource& s, picture* target, bool show_progress) {
    picture* p = s.pixels;
    const Rect b = p->bounds;
    const int w = b.right - b.left;
    if (w <= 0 || b.bottom <= b.top || !p->pd.valid() || !target->pd.valid()) return;
    uint32_t* buffer = new (std::nothrow) uint32_t[3 * static_cast<size_t>(w)];
    std::vector<uint8_t> mask_values;
    if (buffer && s.mask) {
        try {
            mask_values.resize(static_cast<size_t>(w));
        } catch (const std::bad_alloc&) {
            delete[] buffer;
            buffer = nullptr;
        }
    }
    if (!buffer) return;  // skipped, the collapse goes on
    uint32_t *src = buffer, *dst = buffer + w, *depth = buffer + 2 * w;
    const CompositeHost& host = GetCompositeHost();
    const bool copy_onto_clear = p->composite_method != kCollapseDissolveMethod;
    if (s.use_combine) float_combine_setup(p, true, false);
    const bool wet = s.with_wet_and_depth && host.has_wet(p, WetKind::Wet, WetTest::UnlessDry);
    const bool add_depth = s.with_wet_and_depth && p->dd.valid() && target->dd.valid() &&
                           p->kind != kItemWatercolor && p->kind != kItemLiquidInk;
    std::vector<uint32_t> wet_row(wet ? static_cast<size_t>(w) : 0), target_depth(add_depth ? static_cast<size_t>(w) : 0);
    const short n = static_cast<short>(w);
    for (int y = b.top; y < b.bottom; ++y) {
        const short sr = static_cast<short>(y - p->origin_v), sc = static_cast<short>(b.left - p->origin_h);
        const short tr = static_cast<short>(y - target->origin_v), tc = static_cast<short>(b.left - target->origin_h);
        p->pd->pb_get_extended(sr, sc, n, src);
        if (wet) {
            host.read_wet_row(p, WetKind::Wet, sr, sc, w, wet_row.data());
            host.apply_wet(p, p->is_document ? WetApply::Document : WetApply::Layer, src, wet_row.data(), w,
                           host.wet_fringe());
        }
        if (s.mask) {
            s.mask->get_row(y, b.left, w, mask_values.data());
            apply_layer_mask_row(src, mask_values.data(), w);
        }
        target->pd->pb_get(tr, tc, n, dst);
        RIP_instance()->SetCombineCoordinates(tc, tr);
        collapse_scan(src, dst, n, s.use_alpha, s.invert_alpha, s.opacity, s.use_combine, copy_onto_clear);
        target->pd->pb_put(tr, tc, n, dst);
        if (add_depth) {
            p->dd->pb_get(sr, sc, n, depth);
            target->dd->pb_get(tr, tc, n, target_depth.data());
            Morvane::depth_composite_add(target_depth.data(), depth, src, kCollapseDepthStrength, w);
            target->dd->pb_put(tr, tc, n, target_depth.data());
        }
    }
    delete[] buffer;
    count_object(show_progress);
}

::layer_mask* enabled_mask(cruiser* item, bool apply_masks) {
    if (!apply_masks || !item->layer_mask) return nullptr;
    return GetCompositeHost().layer_mask_enabled(item->layer_mask) ? item->layer_mask : nullptr;
}

void collapse_raster(cruiser* item, picture* target, bool apply_masks, bool show_progress) {
    auto* p = static_cast<picture*>(item);
    ::layer_mask* mask = enabled_mask(item, apply_masks);
    // A liquid-ink layer shows through its rendered cache when it wears a mask.
    if (mask && item->kind == kItemLiquidInk && item->mask_cache) p = item->mask_cache;
    composite_source({p, mask, p->opacity, p->item_protect != 0, p->item_inverted != 0, true, true}, target,
                     show_progress);
}

// A rasterised part of a shape or text: plain over with its own opacity and item masking.
void collapse_part(layer* part, ::layer_mask* mask, picture* target, bool show_progress) {
    if (!part) return;
    composite_source({part, mask, part->opacity, part->item_protect != 0, part->item_inverted != 0, false, false},
                     target, show_progress);
    dispose_picture_scrap(part);
}

void collapse_shape(shape* s, picture* target, bool apply_masks, bool show_progress) {
    if (shape_objects(s) == 0) return;
    canvas* doc = canvas::main_buffer;
    GetLayerHost().inval_shape_with_wings(s);
    GetLayerHost().inval_floating_selection(doc, s, nullptr);
    layer *fill = nullptr, *stroke = nullptr;
    if (!GetCompositeHost().rasterize_shape(s, &fill, &stroke)) {
        GetDocumentHost().stop_alert(kCollapseMemoryAlert);
        return;
    }
    ::layer_mask* mask = enabled_mask(s, apply_masks);
    collapse_part(fill, mask, target, show_progress);
    collapse_part(stroke, mask, target, show_progress);
}

void collapse_text(text_cruiser* t, picture* target, bool apply_masks, bool show_progress) {
    const CollapseTextParts parts = gCollapseHost.text_parts(t);
    if (text_objects(parts) == 0) return;
    GetLayerHost().inval_floating_selection(canvas::main_buffer, t, nullptr);
    layer *body = nullptr, *shadow = nullptr;
    if (!gCollapseHost.memory_prep() || !GetCompositeHost().rasterize_text(t, &body, &shadow)) {
        GetDocumentHost().stop_alert(kCollapseMemoryAlert);
        return;
    }
    ::layer_mask* mask = enabled_mask(t, apply_masks);
    layer* first = parts.shadow_first ? shadow : body;
    layer* second = parts.shadow_first ? body : shadow;
    collapse_part(first, mask, target, show_progress);
    collapse_part(second, mask, target, show_progress);
}

// Gives a freshly made picture the place and settings of the group it stands for.
void set_up_collapsed_picture(canvas* doc, layer* p, const cruiser_group* group) {
    p->origin_h = static_cast<int16_t>(group->bounds.left - p->content_h);
    p->origin_v = static_cast<int16_t>(group->bounds.top - p->content_v);
    p->bounds = group->bounds;
    p->mask_present = 1;
    p->item_protect = 1;
    if (doc && doc->dd.valid() && GetLayerHost().create_impasto_db(p)) p->depth_method = 1;
}

void take_group_fields(layer* p, const cruiser_group* group) {
    p->selected = group->selected;
    p->name = group->name;
    p->level = group->level;
    p->open = group->open;
    p->feather = 0;
    if (!emptyqueue(&p->friskets)) GetDocumentHost().free_frisket_queue(&p->friskets);
    initqueue(&p->friskets);
    p->item_inverted = 0;
    p->item_protect = 1;
    p->mask_present = 1;
    p->marquee_rect = p->bounds;
}

layer* make_collapsed_picture(canvas* doc, const cruiser_group* group) {
    return make_floating_picture(doc, group->bounds, 0xFF000000u, false, 50, 50, true);
}

}  // namespace

void SetLayerCollapseHost(const LayerCollapseHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLayerCollapseHost");
    gCollapseHost = host;
}
const LayerCollapseHost& GetLayerCollapseHost() { return gCollapseHost; }

void collapse_scan(uint32_t* source, uint32_t* destination, short count, bool use_alpha, bool invert_alpha,
                   uint16_t opacity, bool use_combine, bool copy_onto_clear) {
    CombineProc proc = nullptr;  // fetched at the first pixel that needs it
    for (int i = 0; i < count; ++i) {
        const uint32_t s = source[i];
        uint32_t& d = destination[i];
        const uint32_t t = s >> 24;
        const uint32_t a = !use_alpha ? 255u : invert_alpha ? t : 255u - t;
        const uint32_t h = (a * opacity + 0x8000u) >> 16;
        if (h == 0) continue;
        if (!use_combine) {
            d = merge_alpha_pixel(d, s, opacity, use_alpha, invert_alpha);
        } else if ((d >> 24) == 255 && copy_onto_clear) {
            d = (255u - h) << 24 | (s & 0x00FFFFFFu);
        } else if (proc || (proc = RIP_instance()->GetFloatCombineProc())) {
            unsigned one_source = s, one_destination = d;
            proc(&one_destination, &one_source, 1);
            d = one_destination;
        }
    }
}

int collapsed_group_rect(cruiser_group* group) {
    if (!group) return 0;
    int count = 0;
    bool any = false;
    Rect covered{0, 0, 0, 0};
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        cruiser* child = collapse_item_of(q);
        auto* inner = dynamic_cast<cruiser_group*>(child);
        if (inner && child->is_container()) count += collapsed_group_rect(inner);
        if (!any)
            covered = child->bounds;
        else
            merge_rect(&child->bounds, &covered);
        any = true;
        count += item_objects(child);
    }
    if (group->kind == kItemGroup && any) {
        group->bounds = covered;
        group->origin_h = covered.left;
        group->origin_v = covered.top;
    }
    return count;
}

void collapse_proc(cruiser* item, picture* target, bool apply_masks, bool show_progress) {
    if (!item || !target) return;
    switch (item->kind) {
        case kItemGroup: {
            auto* group = static_cast<cruiser_group*>(item);
            for (queue* q = group->children.next; q != &group->children; q = q->next)
                collapse_proc(collapse_item_of(q), target, apply_masks, true);
            compute_group_rect(group);
            canvas* doc = canvas::main_buffer;
            if (doc && doc->selected_cruiser == item) GetLayerHost().inval_floating_selection(doc, item, nullptr);
            return;
        }
        case kItemRaster: case kItemPlugin: case kItemWatercolor: case kItemLiquidInk:
            collapse_raster(item, target, apply_masks, show_progress);
            return;
        case kItemShape: collapse_shape(static_cast<shape*>(item), target, apply_masks, show_progress); return;
        case kItemText: collapse_text(static_cast<text_cruiser*>(item), target, apply_masks, show_progress); return;
        default: return;
    }
}

bool collapsable_group_2(cruiser_group* group) { return group && !holds_watercolour(group); }

bool collapsable_group(cruiser_group* group) {
    canvas* doc = canvas::main_buffer;
    // The document must have a current item (a group counts, unlike for is_floating).
    if (!doc || !doc->is_document || doc->kind != kItemRaster || !doc->selected_cruiser) return false;
    cruiser* item = group ? group : doc->selected_cruiser;
    if (!item || item->kind != kItemGroup) return false;
    return collapsable_group_2(static_cast<cruiser_group*>(item));
}

bool group_needs_commit(cruiser* item) {
    if (!item) return false;
    if (item->kind == kItemGroup) {
        auto* group = static_cast<cruiser_group*>(item);
        for (queue* q = group->children.next; q != &group->children; q = q->next)
            if (group_needs_commit(collapse_item_of(q))) return true;
        return false;
    }
    if (item->kind == kItemRaster) {
        auto* l = dynamic_cast<layer*>(item);
        return l && l->reference_kind > 0 && l->floater_flag;
    }
    return true;
}

bool commit_all_dialog(cruiser* item) {
    if (dont_ask() || !item) return true;
    bool check = dont_ask();
    if (gCollapseHost.commit_layers_dialog(&check) != 1) return false;
    set_dont_ask(check);
    return true;
}

bool collapse_group(cruiser_group* group, short composite_method, short depth_method, bool keep_methods,
                    uint16_t opacity, bool full_opacity) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !group || !collapsable_group(group)) return false;
    const int objects = collapsed_group_rect(group);
    layer* p = make_collapsed_picture(doc, group);
    if (!p) {
        GetDocumentHost().stop_alert(kCollapseMemoryAlert);
        return false;
    }
    set_up_collapsed_picture(doc, p, group);
    const LayerHost& host = GetLayerHost();
    collapse_object = 0;
    collapse_n_objects = static_cast<int16_t>(objects > 32767 ? 32767 : objects);
    std::string title;
    host.index_string(1, kCollapseProgressTitle, title);
    host.wk_start(title);
    gCollapseHost.block_abort(true);
    collapse_proc(group, p, true, true);
    gCollapseHost.block_abort(false);
    host.wk_done();

    queue* before = group->prev;
    add_undo_insert(p, nullptr, doc);
    add_undo_delete(group, nullptr);
    insqueue(before, static_cast<queue*>(p));
    take_group_fields(p, group);
    if (p->name.empty()) {
        std::string name_template;
        if (host.index_string(1, kCollapseNameTemplate, name_template))
            set_cruiser_name_to_highest_number(doc, name_template, p->name);
    }
    p->opacity = full_opacity ? 0xFFFF : opacity;
    if (!keep_methods) {
        p->composite_method = composite_method;
        p->depth_method = depth_method;
    }
    host.remove_from_layer_view(group);
    const UndoHost& undo_host = GetUndoHost();
    undo_host.set_floating_picture(doc, p, true, true);
    undo_host.mask_list_reset();
    undo_host.flo_reset(true);
    undo_host.menu_update();
    host.inval_floating_selection(doc, p, nullptr);
    return true;
}

picture* collapse_group_2(cruiser_group* group) {
    if (!group || group->kind != kItemGroup) return nullptr;
    canvas* doc = canvas::main_buffer;
    collapsed_group_rect(group);
    undo_stack_entry* newest = doc ? newest_undo_entry(doc) : nullptr;
    if (newest) newest->initialising = true;
    layer* p = make_collapsed_picture(doc, group);
    if (newest) newest->initialising = false;
    if (!p) return nullptr;
    set_up_collapsed_picture(doc, p, group);
    collapse_object = 0;
    collapse_n_objects = -1;
    collapse_proc(group, p, true, true);
    take_group_fields(p, group);
    p->opacity = 0xFFFF;
    if (p->selected && doc && doc->selected_cruiser == group) GetUndoHost().set_floating_picture(doc, p, true, true);
    return p;
}

bool collapse_into_mask_cache(cruiser* item, picture* into) {
    if (!item || !into) return false;
    collapse_object = 0;
    collapse_n_objects = -1;
    collapse_proc(item, into, false, false);
    return true;
}

bool collapse_group_to_layer(canvas*, cruiser_group* group) { return collapse_group(group, 0, 0, true, 0xFFFF, true); }
