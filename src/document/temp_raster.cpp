#include "document/temp_raster.h"

#include <vector>

#include "document/composite_host.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_tree.h"
#include "document/picture_factory.h"
#include "platform/alert_numbers.h"

namespace {

using Vimbo::Tessary::Utility::kAlertNoMemory;

void dispose_copies(shape* s) {
    for (layer** raster : {&s->fill_raster, &s->stroke_raster}) {
        if (*raster) dispose_cruiser(*raster);
        *raster = nullptr;
    }
}

bool paints(const shape* s) {
    const bool fill = s->flags & CRUISER_SHAPE_FILL;
    const bool stroke = (s->flags & CRUISER_SHAPE_STROKE) && s->values[0] > 0;
    return (fill || stroke) && s->point_count != 1;
}

enum class Which : bool { All, Needed };

int rasterize_shapes(picture* p, Which which, bool include_hidden) {
    if (!p) return 0;
    const CompositeHost& host = GetCompositeHost();
    int made = 0;
    bool failed = false;
    CruiserIterator it(&p->children, false, true);
    while (cruiser* item = it.next_item()) {
        item->level = static_cast<int16_t>(it.item_depth + 1);
        if (item->kind != kItemShape) continue;
        auto* s = static_cast<shape*>(item);
        resume_mem_with_mainbuf();
        const bool eligible = which == Which::All ? (!s->hidden() || include_hidden)
                                                  : (s->flags & CRUISER_TEMP_RASTER) && !s->hidden();
        if (!eligible || !paints(s)) continue;
        dispose_copies(s);  // copies from an earlier call are replaced, never leaked
        layer *fill = nullptr, *stroke = nullptr;
        if (host.rasterize_shape(s, &fill, &stroke)) {
            s->fill_raster = fill;
            s->stroke_raster = stroke;
            ++made;
        } else {
            failed = true;
        }
        if (which == Which::All) s->flags |= CRUISER_TEMP_RASTER;
    }
    if (failed) GetDocumentHost().stop_alert(kAlertNoMemory);
    return made;
}

bool rects_meet(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether an item met while scanning above `target` covers part of it; groups are entered.
bool covers(cruiser* above, const Rect& target) {
    if (auto* g = dynamic_cast<cruiser_group*>(above); g && (above->kind == kItemGroup || !emptyqueue(&g->children))) {
        for (queue* q = g->children.next; q != &g->children; q = q->next)
            if (covers(static_cast<cruiser*>(base_cruiser::FromQueue(q)), target)) return true;
        if (above->kind == kItemGroup) return false;
    }
    if (!rects_meet(above->bounds, target)) return false;
    return above->kind == kItemRaster ||
           ((above->kind == kItemShape || above->kind == kItemText) && (above->flags & CRUISER_TEMP_RASTER));
}

struct Marking {
    bool dispose = false;
    int unmarked = 0;
    std::vector<std::pair<queue*, queue*>> path;  // (list head, node) of every enclosing level
};

bool overlapped(const Marking& m, cruiser* item) {
    for (size_t level = m.path.size(); level-- > 0;) {
        auto [head, node] = m.path[level];
        for (queue* q = node->next; q != head; q = q->next)
            if (covers(static_cast<cruiser*>(base_cruiser::FromQueue(q)), item->bounds)) return true;
    }
    return false;
}

bool marked(Marking& m, cruiser* item) {
    const CompositeHost& host = GetCompositeHost();
    switch (item->kind) {
        case kItemGroup:
        case kItemPlugin:
        case kItemWatercolor:
        case kItemLiquidInk: return false;
        case kItemRaster: {
            auto* l = static_cast<picture*>(item);
            return !(l->opacity == 0xFFFF && l->composite_method == 0 && l->feather == 0 && host.has_rendered_path_mask(l));
        }
        default: break;
    }
    if (item->kind != kItemShape && item->kind != kItemText) return false;
    if (item->hidden()) return false;
    if (item->kind == kItemShape && m.dispose) dispose_copies(static_cast<shape*>(item));
    if (overlapped(m, item) || cruiser_has_transparency(item)) return true;
    return item->kind == kItemText && host.text_needs_pixels(static_cast<text_cruiser*>(item));
}

// Top-most first, each container before its members.
void mark_list(Marking& m, queue* head) {
    for (queue* q = head->prev; q != head; q = q->prev) {
        auto* item = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        m.path.emplace_back(head, q);
        if (marked(m, item))
            item->flags |= CRUISER_TEMP_RASTER;
        else
            ++m.unmarked;
        if (auto* g = dynamic_cast<cruiser_group*>(item)) mark_list(m, &g->children);
        m.path.pop_back();
    }
}

void clear_marks(queue* head) {
    for (queue* q = head->next; q != head; q = q->next) {
        auto* item = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        item->flags &= ~CRUISER_TEMP_RASTER;
        if (auto* g = dynamic_cast<cruiser_group*>(item)) clear_marks(&g->children);
    }
}

void dispose_all_copies(queue* head) {
    for (queue* q = head->next; q != head; q = q->next) {
        auto* item = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        if (item->kind == kItemShape) dispose_copies(static_cast<shape*>(item));
        if (auto* g = dynamic_cast<cruiser_group*>(item)) dispose_all_copies(&g->children);
    }
}

}  // namespace

int rasterize_all_shapes_temporary(picture* p, bool include_hidden) {
    return rasterize_shapes(p, Which::All, include_hidden);
}

int rasterize_needed_shapes_temporary(picture* p) { return rasterize_shapes(p, Which::Needed, false); }

int mark_cruisers_needing_rasterization(picture* p, bool dispose) {
    if (!p) return 0;
    clear_marks(&p->children);
    Marking m;
    m.dispose = dispose;
    mark_list(m, &p->children);
    return m.unmarked;
}

void release_all_shapes_temporary(picture* p) {
    if (!p) return;
    dispose_all_copies(&p->children);
    mark_cruisers_needing_rasterization(p, true);
}
