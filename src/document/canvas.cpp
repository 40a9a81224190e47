#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "document/current_layer.h"
#include "document/display_state.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/marquee.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"

canvas::canvas(bool with_colour_management) : changed(this) {
    is_document = 1;
    initqueue(&undo_queue);
    initqueue(&redo_queue);
    initqueue(&mosaic_tiles);
    initqueue(&mosaic_attributes);
    initqueue(&mask_list);
    initqueue(&edge_queue_1);
    initqueue(&edge_queue_2);
    initqueue(&edge_queue_3);
    // The view was never set: the transforms come out all zero.
    transforms.Init(picture_centre, window_centre, zoom, view_rotation);
    const LayerHost& host = GetLayerHost();
    autopaint_settings = host.make_autopaint_settings();
    file_type = host.make_file_type();
    if (with_colour_management) cm_document = host.create_cm_document();
    undo_queue_in_use = &undo_queue;
    redo_queue_in_use = &redo_queue;
}

namespace {

// Takes every node off a queue, from the tail (oldest) or the head (newest), and hands it on.
template <class F>
void drain(queue* q, bool oldest_first, F&& dispose) {
    while (!emptyqueue(q)) {
        queue* node = oldest_first ? q->prev : q->next;
        remqueue(node);
        dispose(node);
    }
}

}  // namespace

canvas::~canvas() {
    // The outline's records go back to their blocks, then this canvas's blocks go.
    invalidate_marquee(nullptr, &marquee_edges(this));
    cleanup_edges(this);
    const LayerHost& host = GetLayerHost();
    if (autopaint_settings) host.free_autopaint_settings(autopaint_settings);
    autopaint_settings = nullptr;
    if (main_drawing_buffer == this) main_drawing_buffer = nullptr;
    if (meta_undo) {
        // A compound operation still open when the document goes: its group goes with it.
        delete meta_undo->group;
        meta_undo->group = nullptr;
        delete meta_undo;
        meta_undo = nullptr;
    }
    undo_queue_in_use = &undo_queue;
    redo_queue_in_use = &redo_queue;
    if (is_document) {
        for (CloneSourceImage* image : source_images) host.destroy_clone_source_image(image);
        source_images.clear();
        if (source_picture) dispose_picture(source_picture);
        source_picture = nullptr;
        if (impasto_emap) host.delete_emap(impasto_emap);
        impasto_emap = nullptr;
        destroy_ghost_info(this);
        host.destroy_wand_info(this);
        host.destroy_crop_info(this);
        // Entries reach into the document's databases; they go before the pictures.
        dispose_undo_redo();
        drain(&mosaic_tiles, false, host.free_mosaic_tile);
        drain(&mosaic_attributes, false, host.free_mosaic_attributes);
        host.cleanup_edges(this);
        if (thumbnails) host.delete_thumbnails(thumbnails);
        if (selection_backup) host.delete_selection_backup(selection_backup);
        if (file_type) host.delete_file_type(file_type);
        thumbnails = nullptr;
        selection_backup = nullptr;
        file_type = nullptr;
        if (paper) host.delete_paper(paper);
        paper = nullptr;
    }
    if (cm_document) host.delete_cm_document(cm_document);
    cm_document = nullptr;
    if (guides) host.free_platform_block(guides);
    if (ruler_settings) host.free_platform_block(ruler_settings);
    guides = ruler_settings = nullptr;
    window = nullptr;
    if (reference_owner) reference_owner->clone_reference = nullptr;
    if (clone_reference) clone_reference->reference_owner = nullptr;
    release_mask_params(this);  // while this is still a document: the mask list goes too
    if (main_buffer == this) main_buffer = nullptr;
    if (cruiser::active_cruiser == this) cruiser::active_cruiser = nullptr;
}

void canvas::Dispose() {
    const bool notify = main_buffer == this && GetEditArea() != nullptr;
    // The panel clears its rows before the release, while the document is still alive.
    GetLayerHost().layers_clear(this, notify);
    picture::Dispose();
}

picture* canvas::floating_picture() const {
    cruiser* c = selected_cruiser;
    if (!c || c->kind == kItemGroup || c->kind == kItemShape || c->kind == kItemText) return nullptr;
    return dynamic_cast<picture*>(c);
}

void canvas::set_selected_cruiser(cruiser* item) {
    selected_cruiser = item;
    selected_cruiser_type = get_cruiser_type(item);
}

// ---- File names and paths ----

void canvas::setPathPOSIX(const std::string& folder) {
    folder_path = folder;
    if (folder_path.size() < 2) {
        folder_path.clear();
        return;
    }
    if (folder_path.back() != '/') folder_path += '/';
}

void canvas::setFullPathPOSIX(const std::string& path) {
    const auto slash = path.find_last_of('/');
    setPathPOSIX(slash == std::string::npos ? std::string() : path.substr(0, slash));
    file_name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- Window ----

std::string canvas::getWindowFrameString() const {
    Rect frame{0, 0, 0, 0};
    if (!window || !GetLayerHost().window_content_frame(window, &frame)) return "0,0,0,0";
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", frame.left, frame.top, frame.right, frame.bottom);
    return text;
}

namespace {

// One decimal integer in the manner of "%d" (leading blanks, an optional sign, digits), read
// with a checked conversion: a value beyond 32 bits keeps its low 32 bits, as the 16-bit
// truncation that follows only looks at those; false when no digit follows.
bool read_int(const char*& at, int32_t& out) {
    while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f' || *at == '\v') ++at;
    const char* p = at;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    uint32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10u + static_cast<uint32_t>(*p - '0');
    if (negative) v = 0u - v;
    out = static_cast<int32_t>(v);
    at = p;
    return true;
}

}  // namespace

Rect canvas::decodeWindowFrameString(const std::string& text) const {
    int32_t v[4];
    const char* at = text.c_str();
    for (int i = 0; i < 4; ++i) {
        // "%d %d %d %d": blanks between the numbers, nothing else.
        if (!read_int(at, v[i])) return Rect{0, 0, 0, 0};
    }
    auto low16 = [](int32_t x) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(x) & 0xFFFFu)); };
    return Rect{low16(v[1]), low16(v[0]), low16(v[3]), low16(v[2])};
}

EditArea* canvas::GetEditArea() const { return window ? GetLayerHost().window_edit_area(window) : nullptr; }

void canvas::UpdateWindowTitle() {
    if (EditArea* area = GetEditArea()) GetLayerHost().edit_area_update_title(area);
}

void canvas::Invalidate(const Rect& r) {
    if (EditArea* area = GetEditArea())
        GetLayerHost().edit_area_invalidate_rect(area, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void canvas::Invalidate() {
    if (EditArea* area = GetEditArea()) GetLayerHost().edit_area_invalidate(area);
}

canvas* canvas::duplicate() { return GetLayerHost().duplicate_document(this); }

void canvas::setPaperFrom(const Paper& from) {
    const LayerHost& host = GetLayerHost();
    paper = host.assign_paper(paper, from);
    paper_id = host.paper_unique_id(from);
}

void canvas::setFlowMapFrom(const FlowMap& map) { flow_map_id = GetLayerHost().flow_map_unique_id(map); }

IPictureDatabase* qt_get_main_pd() {
    canvas* doc = canvas::main_buffer;
    return doc && doc->pd.valid() ? doc->pd.get() : nullptr;
}

void qt_set_frame_stack(multiframe_file* stack) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    doc->frame_stack = stack;
    doc->is_movie = true;
    GetLayerHost().start_frame_stack(stack, doc);
}

// ---- Selected-layer list ----

namespace {
cruiser* child_of(queue* q) { return static_cast<cruiser*>(base_cruiser::FromQueue(q)); }
bool group_like(const cruiser* c) { return c->kind == kItemGroup || c->is_container(); }
}  // namespace

void canvas::SelectAllInsideGroup(cruiser_group* group) {
    if (!group || !group->children.next) return;
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        cruiser* c = child_of(q);
        if (c->kind == kItemGroup)
            SelectAllInsideGroup(static_cast<cruiser_group*>(c));
        else if (!c->is_container())
            selected_layers.push_back(c);
    }
}

void canvas::LookInsideGroup(cruiser_group* group) {
    if (!group || !group->children.next) return;
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        cruiser* c = child_of(q);
        if (!c->selected) {
            if (group_like(c)) LookInsideGroup(static_cast<cruiser_group*>(c));
        } else if (group_like(c)) {
            SelectAllInsideGroup(static_cast<cruiser_group*>(c));
        } else {
            selected_layers.push_back(c);
        }
    }
}

void canvas::AddToLayerList(cruiser* item) {
    if (!item) return;
    if (group_like(item))
        SelectAllInsideGroup(static_cast<cruiser_group*>(item));
    else
        selected_layers.push_back(item);
}

std::vector<cruiser*>& canvas::GetSelectedLayers() {
    selected_layers.clear();
    LookInsideGroup(this);
    return selected_layers;
}
