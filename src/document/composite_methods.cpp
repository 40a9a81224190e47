#include "document/composite_methods.h"

#include <cstring>

#include "core/queue.h"
#include "document/composite_host.h"
#include "document/items.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/undo_host.h"

int16_t algorithm = 0;
int16_t composite_method = 0;
int16_t depth_algorithm = 0;
cruiser* find_layer_result = nullptr;

namespace {

#define KEY_ENTRY(code, key) key,
constexpr const char* kLayerKeys[] = {LAYER_COMBINE_CODES(KEY_ENTRY)};
constexpr const char* kDepthKeys[] = {DEPTH_COMBINE_CODES(KEY_ENTRY)};
#undef KEY_ENTRY
static_assert(sizeof(kLayerKeys) / sizeof(kLayerKeys[0]) == kLayerCombineCount);
static_assert(sizeof(kDepthKeys) / sizeof(kDepthKeys[0]) == kDepthCombineCount);

template <int N>
int16_t code_of(const char* const (&keys)[N], const char* key) {
    if (!key) return -1;
    for (int i = 0; i < N; ++i)
        if (keys[i] && std::strcmp(keys[i], key) == 0) return static_cast<int16_t>(i);
    return -1;
}

}  // namespace

const char* layer_combine_key(int code) { return code >= 0 && code < kLayerCombineCount ? kLayerKeys[code] : nullptr; }
const char* depth_combine_key(int code) { return code >= 0 && code < kDepthCombineCount ? kDepthKeys[code] : nullptr; }
int16_t layer_combine_code(const char* key) { return code_of(kLayerKeys, key); }
int16_t depth_combine_code(const char* key) { return code_of(kDepthKeys, key); }

int16_t SetCompositeMethod(short method) {
    composite_method = method;
    return 1;
}
int16_t GetCompositeMethod() { return composite_method; }

// Codes below 0 are refused as well as those past the table: no list has a row for them.
int16_t SetAlgorithm(short method) {
    if (method < 0 || method >= kLayerCombineCount) return 0;
    algorithm = method;
    GetCompositeHost().select_merge_mode(method);
    return 1;
}
int16_t GetAlgorithm() { return algorithm; }

int16_t SetDepthAlgorithm(short method) {
    if (method < 0 || method >= kDepthCombineCount) return 0;
    depth_algorithm = method;
    GetCompositeHost().select_depth_mode(method);
    return 1;
}
int16_t GetDepthAlgorithm() { return depth_algorithm; }

bool undo_host_default::set_algorithm(short method) { return SetAlgorithm(method) != 0; }
bool undo_host_default::set_depth_algorithm(short method) { return SetDepthAlgorithm(method) != 0; }

mask_entry* get_floater_layer_mask(canvas* document) {
    if (!document) return nullptr;
    for (queue* q = document->mask_list.next; q && q != &document->mask_list; q = q->next) {
        auto* e = static_cast<mask_entry*>(q);
        if (e->type == kMaskEntryLayerMask) return e;
    }
    return nullptr;
}

namespace {

short accept(cruiser* item) {
    find_layer_result = item;
    return 0;
}
short fl_water_color_proc(cruiser_group*, cruiser* item, short, short, int*) {
    return item->kind == kItemWatercolor ? accept(item) : 1;
}
short fl_liquid_ink_proc(cruiser_group*, cruiser* item, short, short, int*) {
    return item->kind == kItemLiquidInk ? accept(item) : 1;
}
short fl_picture_proc(cruiser_group*, cruiser* item, short, short, int*) {
    return item->kind == kItemRaster ? accept(item) : 1;
}
// A shape near the point, or else the first of its sub-paths that is.
short fl_path_proc(cruiser_group*, cruiser* item, short, short, int* point) {
    if (item->kind != kItemShape) return 1;
    auto* s = static_cast<shape*>(item);
    if (!point) return accept(item);
    const CompositeHost& host = GetCompositeHost();
    if (host.shape_in_distance(s, point)) return accept(item);
    for (queue* q = s->members.next; q && q != &s->members; q = q->next) {
        auto* sub = dynamic_cast<shape*>(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
        if (sub && host.shape_in_distance(sub, point)) return accept(sub);
    }
    return 1;
}

}  // namespace

cruiser* find_layer(canvas* document, short kind, int* point) {
    find_layer_result = nullptr;
    flo_list_traverse_init();
    flo_list_proc proc = nullptr;
    switch (kind) {
        case kItemWatercolor: proc = fl_water_color_proc; break;
        case kItemLiquidInk: proc = fl_liquid_ink_proc; break;
        case kItemShape: proc = fl_path_proc; break;
        case kItemRaster: proc = fl_picture_proc; break;
        default: return nullptr;
    }
    if (!document) return nullptr;
    flo_list_traverse(document, proc, 1, point);
    return find_layer_result;
}
