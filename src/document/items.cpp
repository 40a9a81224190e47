#include "document/items.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "core/mip.h"
#include "document/channels.h"
#include "document/document_host.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "document/picture_factory.h"
#include "document/undo_host.h"
#include "document/masks.h"
#include "host/memory.h"

picture* main_drawing_picture = nullptr;
picture* clone_source = nullptr;
canvas* main_drawing_buffer = nullptr;
canvas* canvas::main_buffer = nullptr;

cruiser* cruiser::active_cruiser = nullptr;

cruiser::cruiser() { uid_text = std::to_string(reinterpret_cast<uintptr_t>(this)); }

cruiser::~cruiser() {
    if (flags & CRUISER_CLONE_SOURCE) {
        canvas* doc = canvas::main_buffer;
        GetLayerHost().clone_source_item_destroyed(doc != nullptr && !doc->source_images.empty());
    }
    if (mask_cache) DestroyLMCache();
    dispose_layer_mask(this);
    if (active_cruiser == this) active_cruiser = nullptr;
}

void cruiser::Dispose() { delete this; }

bool cruiser::is_container() const {
    if (kind == kItemGroup) return true;
    if (kind != kItemRaster) return false;
    auto* g = dynamic_cast<const cruiser_group*>(this);
    return g && !emptyqueue(const_cast<queue*>(&g->children));
}

void cruiser::DestroyLMCache() {
    if (!mask_cache) return;
    mask_cache->layer_mask = nullptr;  // lent while compositing, never owned
    picture* cache = mask_cache;
    mask_cache = nullptr;
    dispose_picture(cache);
    mask_cache_dirty = 1;
}

cruiser* cruiser::CreateLMCache() {
    DestroyLMCache();
    if (kind == kItemRaster) return this;
    canvas* doc = canvas::main_buffer;
    layer* cache = make_floating_picture(doc, bounds, 0xFF000000u, false, 50, 50, true);
    if (!cache) return nullptr;
    cache->bounds = bounds;
    cache->origin_h = bounds.left;
    cache->origin_v = bounds.top;
    cache->bordered = 1;
    cache->item_protect = 1;
    if (doc && doc->dd.valid() && GetLayerHost().create_impasto_db(cache)) cache->depth_method = 1;
    const uint8_t shown = mask_display;
    mask_display = 0;
    const bool rendered = GetLayerHost().collapse_proc(this, cache);
    mask_display = shown;
    if (!rendered) {
        dispose_picture(cache);
        return nullptr;
    }
    if (kind == kItemShape) cache->composite_method = static_cast<int16_t>(cruiser_stroke_method(flags));
    cache->selected = selected;
    cache->name = name;
    cache->level = level;
    cache->open = open;
    cache->note.clear();
    cache->opacity = 0xFFFF;
    cache->feather = 0;
    if (!emptyqueue(&cache->friskets)) GetDocumentHost().free_frisket_queue(&cache->friskets);
    initqueue(&cache->friskets);
    cache->item_inverted = 0;
    cache->item_protect = 1;
    cache->marquee_rect = cache->bounds;
    mask_cache_dirty = 0;
    mask_cache = cache;
    return cache;
}

void dispose_cruiser(cruiser* item) {
    if (item) item->Dispose();
}

cruiser_group::~cruiser_group() {
    // The group owns its members.
    while (!emptyqueue(&children)) {
        queue* q = children.next;
        remqueue(q);
        dispose_cruiser(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
    }
}

cruiser_group* make_empty_cruiser_group() {
    const DocumentHost& host = GetDocumentHost();
    host.set_cursor(4);
    auto* g = new (std::nothrow) cruiser_group();
    if (g) g->kind = kItemGroup;
    host.set_cursor(-1);
    return g;
}

bool at_top_level(cruiser_group* group, cruiser* item) {
    if (!group || !item || !group->children.next) return false;
    for (queue* q = group->children.next; q != &group->children; q = q->next)
        if (base_cruiser::FromQueue(q) == item) return true;
    return false;
}

void compute_item_rect(cruiser* item, Rect* out) {
    if (!item) return;
    if (item->kind == kItemShape) {
        GetUndoHost().shape_bounds(static_cast<shape*>(item));
    } else if (item->kind == kItemGroup && !item->is_document) {
        compute_group_rect(static_cast<cruiser_group*>(item));
    }
    if (out) *out = item->bounds;
}

bool cruiser_has_transparency(cruiser* item) {
    if (!item) return false;
    if (item->hidden()) return true;
    switch (item->kind) {
        case kItemGroup: return false;
        case kItemShape: {
            auto* s = static_cast<shape*>(item);
            const int method = cruiser_fill_method(item->flags);
            return ((item->flags & CRUISER_SHAPE_FILL) && s->fill_opacity < 0xFFFF) ||
                   ((item->flags & CRUISER_SHAPE_STROKE) && s->stroke_opacity < 0xFFFF) || (method != 0 && method != 8);
        }
        case kItemText: return GetLayerHost().text_has_transparency(static_cast<text_cruiser*>(item));
        default: {
            auto* p = dynamic_cast<picture*>(item);
            if (!p) return false;
            return p->item_protect || p->image_protect || p->opacity != 0xFFFF || p->composite_method != 0 ||
                   p->mask_display;
        }
    }
}

void dispose_layer_mask(cruiser* item) {
    if (!item || !item->layer_mask) return;
    ::layer_mask* m = item->layer_mask;
    item->layer_mask = nullptr;
    dispose_handle(m->db);
    delete m;
}

picture::picture() {
    initqueue(&friskets);
    initqueue(&channels);
}

picture::~picture() {
    const DocumentHost& host = GetDocumentHost();
    if (main_drawing_picture == this) main_drawing_picture = nullptr;
    if (clone_source == this) {
        clone_source = nullptr;
        // A pattern taken from the library takes over as the clone source.
        if (picture* pattern = host.current_library_pattern()) clone_source = pattern;
    }
    delete mip;  // its pyramid is a scrap picture, disposed with it
    mip = nullptr;
    // The databases go even when other handles share their records; those then see none.
    for (picture_database* h : {&wd, &fd, &td, &dd, &pd})
        if (h->valid()) dispose_handle(*h);
    release_mask_params(this);
    if (!emptyqueue(&friskets)) host.free_frisket_queue(&friskets);
    if (digital_wet) {
        host.delete_digital_wet(digital_wet);
        digital_wet = nullptr;
    }
}

void release_mask_params(picture* p) {
    if (p) GetDocumentHost().dispose_mask_params(p);
}

void document_host_default::dispose_mask_params(picture* p) { ::dispose_mask_params(p); }

void picture::Dispose() {
    if (use_count > 1) {
        --use_count;
        return;
    }
    delete this;
}

picture_database* picture::database_of(int type) {
    switch (type) {
        case kLayerPD: return &pd;
        case kLayerWD: return &wd;
        case kLayerFD: return &fd;
        case kLayerDD: return &dd;
        default: return nullptr;
    }
}

bool picture::dump_to_text_file(const char* path, const char* title, bool append, bool flag) {
    if (!path) return false;
    std::FILE* f = std::fopen(path, append ? "a" : "w");
    if (!f) return false;
    std::fprintf(f, "%s\n", title ? title : "");
    const std::pair<const char*, picture_database*> order[] = {
        {"pd", &pd}, {"fd", &fd}, {"wd", &wd}, {"dd", &dd}, {"td", &td}};
    for (auto& [tag, h] : order) {
        if (!h->valid()) continue;
        std::string text = (*h)->GetDataAsText(width, height, flag);
        std::fprintf(f, "%s\n%s\n", tag, text.c_str());
    }
    std::fclose(f);
    return true;
}

layer::~layer() {
    if (bordered && reference_kind == 1 && reference_source) {
        cruiser* src = reference_source;
        reference_source = nullptr;
        src->Dispose();
    }
}

shape::~shape() {
    for (layer** raster : {&fill_raster, &stroke_raster}) {
        if (*raster) dispose_cruiser(*raster);
        *raster = nullptr;
    }
    if (control_points) {
        DisposeHandle(control_points);
        control_points = nullptr;
    }
    while (!emptyqueue(&members)) {
        queue* q = members.next;
        remqueue(q);
        delete static_cast<cruiser*>(base_cruiser::FromQueue(q));
    }
}

text_cruiser::~text_cruiser() {
    // The text object belongs to the text layers, which install its deletion with it; until
    // then no text layer owns one.
    text = nullptr;
}

cruiser_plugin::~cruiser_plugin() {
    if (auxiliary) {
        cruiser* a = auxiliary;
        auxiliary = nullptr;
        a->Dispose();
    }
    if (data_1) DisposeHandle(data_1);
    if (data_2) DisposeHandle(data_2);
    data_1 = data_2 = nullptr;
    kind = kItemRaster;
}

int picture_init() { return 1; }
