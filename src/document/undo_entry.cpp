#include "document/undo_entry.h"

#include <cstring>

#include "document/document_host.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/undo_host.h"
#include "host/memory.h"
#include "host/ticks.h"
#include "raster/rip.h"

base_undo_stack_entry* undo_plugin_limit = nullptr;
base_undo_stack_entry* redo_plugin_limit = nullptr;
int32_t undo_errors_in_operation = 0;
Rect undo_redraw{0, 0, 0, 0};
bool do_pf_rerender = false;
int16_t max_undo_vector = 5;
Rect rubberlast{0, 0, 0, 0};

namespace {

void empty_record_queue(queue& q) {
    if (q.prev == nullptr) return;  // never initialised: nothing was queued
    while (!emptyqueue(&q)) {
        queue* r = q.next;
        remqueue(r);
        delete static_cast<undo_record*>(r);
    }
    q.next = q.prev = nullptr;
}

void empty_rect(Rect& r) { r.left = r.bottom = r.right = r.top; }

// The tile-saving state of the engine when the entry opens (codes 72 and 185 never wait).
bool pending_for(short code) {
    if (code == 72 || code == 185) return false;
    return RIP_instance()->GetTileManager()->GetTempFileOpen();
}

void init_queues(undo_stack_entry* e) {
    for (queue* q : {&e->detached_items, &e->item_moves, &e->picture_swaps, &e->mosaic_records, &e->mosaic_swaps,
                     &e->records, &e->attribute_swaps, &e->string_records})
        initqueue(q);
}

}  // namespace

picture_data_swap::~picture_data_swap() {
    dispose_handle(pd);
    dispose_handle(dd);
    dispose_handle(fd);
    dispose_handle(wd);
    dispose_handle(aux_pd);
    const DocumentHost& host = GetDocumentHost();
    if (digital_wet) host.delete_digital_wet(digital_wet);
    digital_wet = nullptr;
    if (!emptyqueue(&paths))
        host.free_frisket_queue(&paths);
    // Channels and mask-list entries a document-size exchange left with the record.
    while (!emptyqueue(&channels)) {
        queue* q = channels.next;
        remqueue(q);
        auto* m = static_cast<user_mask*>(q);
        dispose_handle(m->db);
        delete m;
    }
    while (!emptyqueue(&mask_list)) {
        queue* q = mask_list.next;
        remqueue(q);
        delete static_cast<mask_entry*>(q);
    }
}

void dispose_picture_data_swaps(picture_data_swap* record) { delete record; }

bool undo_frame_has_ud(undo_stack_entry* e) { return e && is_tile_kind(e->kind); }
bool undo_frame_has_allocated_saved_picture(undo_stack_entry* e) { return e && is_detached_item_kind(e->kind); }

undo_stack_entry::undo_stack_entry() : base_undo_stack_entry(0) {
    saved_paths = {nullptr, nullptr};
    for (queue* q : {&detached_items, &item_moves, &picture_swaps, &records, &attribute_swaps, &string_records,
                     &mosaic_records, &mosaic_swaps})
        *q = {nullptr, nullptr};
    saved_bounds = saved_selection_rect = saved_path_rect = Rect{0, 0, 0, 0};
    floater = neighbour = nullptr;
    saved_int = 0;
    predecessor_link = nullptr;
    item_current = nullptr;
    clean();
}

void undo_stack_entry::clean() {
    time_stamp = 0;
    layer_entry = tiles_only = false;
    saved_item_flags[0] = saved_item_flags[1] = 0;
    mask_target = initialising = false;
    for (bool& f : saved_aux_flags) f = false;
    has_wet_water = has_wet_pigment = has_wet_oil = false;
    oil_layer = nullptr;
    const DocumentHost& host = GetDocumentHost();
    new_oil_layer = host.is_new_oil_layer();
    pending_cleanup = false;
    kind = op_code = 0;
    attached_handle = nullptr;
    canvas = nullptr;
    picture = nullptr;
    std::memset(saved_extent, 0, sizeof saved_extent);
    std::memset(saved_origin, 0, sizeof saved_origin);
    dispose_handle(undo_tiles);
    for (auto& h : saved_aux) dispose_handle(h);
    for (auto& h : wet_water) dispose_handle(h);
    for (auto& h : wet_pigment) dispose_handle(h);
    for (auto& h : wet_oil) dispose_handle(h);
    mask = channel_anchor = detached_channel = nullptr;
    std::memset(saved_rubber_rect, 0, sizeof saved_rubber_rect);
    saved_paths = {nullptr, nullptr};
    empty_rect(saved_bounds);
    empty_rect(saved_selection_rect);
    empty_rect(saved_path_rect);
    for (queue* q : {&detached_items, &item_moves, &picture_swaps, &records, &attribute_swaps, &string_records})
        *q = {nullptr, nullptr};
    saved_name.clear();
    saved_note.clear();
    saved_value_1 = saved_value_2 = saved_value_3 = 0;
    saved_resolution = 0.0f;
    mosaic_records = mosaic_swaps = {nullptr, nullptr};
    saved_mask_parameters = mask_parameters_to_save{};
    parameters_channel = nullptr;
    saved_mask_flag = 0;
    detached_layer_mask = parameters_layer_mask = nullptr;
    dispose_handle(saved_pixels);
}

undo_stack_entry::~undo_stack_entry() {
    // A mask still worn by a live layer is the layer's (a layer-mask entry notes the mask it
    // opened on), so only a mask the layer no longer wears goes with the entry.
    const bool floater_live = floater && !is_detached_item_kind(kind) && kind != 12;
    const layer_mask* worn = floater_live ? floater->layer_mask : nullptr;
    if (undo_plugin_limit == this) undo_plugin_limit = nullptr;
    if (redo_plugin_limit == this) redo_plugin_limit = nullptr;
    layer_entry = tiles_only = false;
    if (picture) {
        if (is_tile_kind(kind)) dispose_handle(undo_tiles);
        for (int i = 0; i < 4; ++i)
            if (saved_aux_flags[i]) dispose_handle(saved_aux[i]);
        if (has_wet_water)
            for (auto& h : wet_water) dispose_handle(h);
        if (has_wet_pigment)
            for (auto& h : wet_pigment) dispose_handle(h);
        if (has_wet_oil)
            for (auto& h : wet_oil) dispose_handle(h);
    }
    if (is_detached_item_kind(kind) && floater) dispose_cruiser(floater);
    // An ungrouped group is out of the tree (and empty) while the entry is of kind 12.
    if (kind == 12 && floater) dispose_cruiser(floater);
    floater = nullptr;
    if (kind == 34 && detached_channel) delete detached_channel;
    detached_channel = nullptr;
    if (saved_paths.prev) {
        const DocumentHost& host = GetDocumentHost();
        if (!emptyqueue(&saved_paths)) host.free_frisket_queue(&saved_paths);
        saved_paths = {nullptr, nullptr};
    }
    empty_record_queue(item_moves);
    if (detached_items.prev) {
        while (!emptyqueue(&detached_items)) {
            queue* q = detached_items.next;
            remqueue(q);
            dispose_cruiser(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
        }
    }
    empty_record_queue(picture_swaps);
    empty_record_queue(mosaic_records);
    empty_record_queue(mosaic_swaps);
    empty_record_queue(records);
    empty_record_queue(attribute_swaps);
    empty_record_queue(string_records);
    if (attached_handle) DisposeHandle(attached_handle);
    attached_handle = nullptr;
    saved_selection_rect = Rect{0, 0, 0, 0};
    canvas = nullptr;
    picture = nullptr;
    if (detached_layer_mask && detached_layer_mask != worn) delete detached_layer_mask;
    detached_layer_mask = nullptr;
    if (kind == 40) dispose_handle(saved_pixels);
    update_save_undo_redo_state();
    // The remaining handles drop their references as members; a database they still hold (one
    // whose flag was not set, or a target that went away) goes with its last reference.
}

bool undo_stack_entry::init_stack_entry(canvas_ptr doc, queue* q, bool mask_tgt, short code, void* entry) {
    kind = 1;
    op_code = code;
    time_stamp = TickCount();
    insqueue(q, this);
    init_queues(this);
    int width = doc->width, height = doc->height;
    mask = nullptr;
    if (mask_tgt) {
        auto* me = static_cast<mask_entry*>(entry ? entry : doc->current_mask);
        if (me && me->type == kMaskEntryLayerMask && me->mask) {
            auto* lm = static_cast<layer_mask*>(me->mask);
            Rect r = lm->GetFullRect();
            width = (doc->width - r.left + 3) / 4;
            height = doc->height - r.top;
            mask = lm;
        } else if (me && me->type == kMaskEntryChannel && me->mask) {
            mask = static_cast<user_mask*>(me->mask);
            width = (doc->width + 3) / 4;
        }
    }
    initialising = true;
    dispose_handle(undo_tiles);
    picture_database::new_database(undo_tiles, doc, static_cast<short>(width), static_cast<short>(height), doc->pd);
    picture_database* aux[4] = {&doc->wd, &doc->dd, &doc->fd, &doc->td};
    for (int i = 0; i < 4; ++i) {
        saved_aux_flags[i] = false;
        if (mask_tgt) continue;
        if (aux[i]->valid() && (i != 3 || mask == nullptr)) {
            saved_aux_flags[i] = true;
            picture_database::new_database(saved_aux[i], doc, static_cast<short>(width), static_cast<short>(height),
                                           *aux[i]);
        }
    }
    initialising = false;
    pending_cleanup = pending_for(code);
    canvas = doc;
    picture = doc;
    saved_bounds = doc->bounds;
    mask_target = mask_tgt;
    layer_entry = tiles_only = false;
    floater = neighbour = nullptr;
    attached_handle = nullptr;
    update_save_undo_redo_state();
    return true;
}

bool undo_stack_entry::init_floating_stack_entry(canvas_ptr doc, queue* q, picture_ptr item, bool mask_tgt,
                                                 short code, void* entry, bool wet) {
    kind = 1;
    op_code = code;
    time_stamp = TickCount();
    insqueue(q, this);
    init_queues(this);
    int width = item->width, height = item->height;
    mask = nullptr;
    if (mask_tgt) {
        auto* me = static_cast<mask_entry*>(entry ? entry : doc->current_mask);
        if (me && me->mask &&
            (me->type == kMaskEntryLayerMask || (me->type == kMaskEntryLayerChannel && me->owner == item))) {
            mask = static_cast<user_mask*>(me->mask);
            width = (item->width + 3) / 4;
        }
    }
    initialising = true;
    picture_database::new_database(undo_tiles, doc, static_cast<short>(width), static_cast<short>(height), item->pd);
    picture_database* aux[4] = {&item->wd, &item->dd, &item->fd, &item->td};
    for (int i = 0; i < 4; ++i) {
        saved_aux_flags[i] = false;
        if (mask_tgt) continue;
        if (aux[i]->valid() && (i != 3 || mask == nullptr)) {
            saved_aux_flags[i] = true;
            picture_database::new_database(saved_aux[i], doc, static_cast<short>(width), static_cast<short>(height),
                                           *aux[i]);
        }
    }
    has_wet_water = has_wet_pigment = has_wet_oil = false;
    // A wet stroke also keeps copies of the wet simulation's tiles (made by its module).
    if (wet) GetUndoHost().wet_entry_copies(this);
    initialising = false;
    pending_cleanup = pending_for(code);
    picture = item;
    canvas = doc;
    saved_extent[0] = item->height;
    saved_extent[1] = item->width;
    saved_extent[2] = item->content_h;
    saved_extent[3] = item->content_v;
    saved_origin[0] = item->origin_h;
    saved_origin[1] = item->origin_v;
    saved_bounds = item->bounds;
    mask_target = mask_tgt;
    layer_entry = true;
    tiles_only = false;
    floater = neighbour = nullptr;
    attached_handle = nullptr;
    update_save_undo_redo_state();
    return true;
}

bool undo_stack_entry::init_other_stack_entry(canvas_ptr doc, queue* q, short k, short code, bool with_fd) {
    kind = k;
    op_code = code;
    time_stamp = TickCount();
    insqueue(q, this);
    init_queues(this);
    if (is_tile_kind(k)) {
        initialising = true;
        picture_database::new_database(undo_tiles, doc, doc->width, doc->height, doc->pd);
        initialising = false;
    }
    pending_cleanup = pending_for(code);
    saved_aux_flags[0] = saved_aux_flags[1] = saved_aux_flags[3] = false;
    canvas = doc;
    picture = doc;
    saved_bounds = doc->bounds;
    layer_entry = tiles_only = false;
    saved_item_flags[0] = doc->current_item_protect;
    saved_item_flags[1] = doc->current_item_inverted;
    mask_target = false;
    floater = neighbour = nullptr;
    attached_handle = nullptr;
    detached_layer_mask = parameters_layer_mask = nullptr;
    saved_aux_flags[2] = false;
    if (with_fd && doc->digital_wet && doc->fd.valid()) {
        saved_aux_flags[2] = true;
        picture_database::new_database(saved_aux[2], doc, doc->width, doc->height, doc->fd);
    }
    update_save_undo_redo_state();
    return true;
}

group_undo_stack_entry::group_undo_stack_entry(short k) : base_undo_stack_entry(1), kind(k) { initqueue(&children); }

group_undo_stack_entry::~group_undo_stack_entry() {
    while (!emptyqueue(&children)) {
        queue* q = children.next;
        remqueue(q);
        delete base_undo_stack_entry::FromQueue(q);
    }
}

