// Placing an image as a reference layer: the image's transparency chosen and its layers flattened
// into its own pixels, the layer made from it as the source of a new reference layer on top of
// the main document, one undo step and the place token; and the playback of that token.
#include "edit/reference_place.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/queue.h"
#include "document/document_host.h"
#include "document/flatten.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/masks.h"
#include "document/reference_commands.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "formats/native_document.h"
#include "formats/native_file_types.h"
#include "formats/read_file.h"
#include "scripting/playback.h"

namespace {

constexpr uint32_t kPlacedFill = 0xFF000000u;  // transparent
constexpr uint8_t kOpaque = 0;
constexpr short kAlphaByte = 3;
constexpr uint16_t kFullOpacity = 0xFFFF;

// Where the placed pixels get their transparency.
struct PlaceAlpha {
    bool from_channel = false;  // the image's first channel
    layer* own = nullptr;       // the image's single raster layer, detached and used as it is
};

bool place_has_channels(picture* p) { return p->channels.next && p->channels.next != &p->channels; }

bool place_has_layers(canvas* image) { return image->children.next && image->children.next != &image->children; }

PlaceAlpha place_choose_alpha(canvas* image, bool retain_alpha) {
    PlaceAlpha a;
    if (!retain_alpha) return a;
    if (place_has_channels(image)) {
        a.from_channel = true;
        return a;
    }
    queue* first = image->children.next;
    if (!place_has_layers(image) || first->next != &image->children || !image->hidden()) return a;
    auto* l = dynamic_cast<layer*>(static_cast<cruiser*>(base_cruiser::FromQueue(first)));
    if (!l || l->kind != kItemRaster) return a;
    remqueue(first);
    image->set_selected_cruiser(nullptr);
    a.own = l;
    return a;
}

// Every row of the image (merged with its layers when `flatten`) written back into its own pixels
// with the first channel's values, or opaque, as transparency. False (alert shown) when no row
// buffer could be had.
bool place_fix_rows(canvas* image, bool flatten, user_mask* channel) {
    const Rect b = image->bounds;
    const int w = b.right - b.left;
    if (w <= 0 || !image->pd.valid()) return true;
    std::vector<uint32_t> row;
    try {
        row.resize(static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
        GetDocumentHost().stop_alert(kPlaceMemoryAlert);
        return false;
    }
    if (flatten) composite_start();
    const short column = static_cast<short>(b.left - image->origin_h);
    for (int y = b.top; y < b.bottom; ++y) {
        const short r = static_cast<short>(y - image->origin_v);
        if (flatten) {
            for (int x = 0; x < w; x += kCompositeSpanMax)
                pb_get_composited(image, y, b.left + x, std::min(kCompositeSpanMax, w - x), row.data() + x);
        } else {
            image->pd->pb_get(r, column, static_cast<short>(w), row.data());
        }
        if (channel && channel->db.valid())
            channel->db->pb_get_mask(static_cast<short>(y), static_cast<short>(b.left), static_cast<short>(w), row.data(),
                                     kAlphaByte, false);
        else
            set_buffer_alpha(row.data(), kOpaque, w);
        image->pd->pb_put(r, column, static_cast<short>(w), row.data());
    }
    return true;
}

// The image's own pixels made the one thing to place: layers and depth merged in and removed.
bool place_flatten(canvas* image, const PlaceAlpha& alpha) {
    user_mask* channel = alpha.from_channel ? static_cast<user_mask*>(image->channels.next) : nullptr;
    if (alpha.own) return true;  // the detached layer is placed; the image is not used
    const bool flatten = place_has_layers(image) || image->dd.valid();
    if (!place_fix_rows(image, flatten, channel)) return false;
    if (!flatten) return true;
    while (place_has_layers(image)) {
        queue* q = image->children.next;
        remqueue(q);
        dispose_cruiser(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
    }
    image->set_selected_cruiser(nullptr);
    if (image->dd.valid()) image->dd.dispose();
    return true;
}

// The first `max` characters of a UTF-8 text.
std::string place_cut_name(const std::string& name, size_t max) {
    size_t chars = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        if (chars++ == max) return name.substr(0, i);
    }
    return name;
}

void place_fail(canvas* image, picture* source) {
    GetDocumentHost().stop_alert(kPlaceMemoryAlert);
    if (source) source->Dispose();
    dispose_read_document(image);
}

// The new layer's attributes, its undo step and its place as the current layer.
void place_insert(canvas* doc, layer* reference) {
    insqueue(doc->children.prev, static_cast<queue*>(reference));
    const bool opened = init_operations_undo(kUndoPlaceCode, doc);
    if (opened) add_undo_insert(reference, nullptr, doc);
    reference->composite_method = 0;
    reference->depth_method = 0;
    reference->opacity = kFullOpacity;
    reference->paths_changed = 0;
    reference->feather = 0;
    GetUndoHost().set_floating_picture(doc, reference, true, true);
    doc->current_item_protect = 1;
    doc->current_item_inverted = 0;
    GetLayerHost().inval_floating_selection(doc, reference, nullptr);
    if (opened) done_with_undo();
}

}  // namespace

bool do_place(const ref_trans* t, canvas* image, bool retain_alpha, const TKVStringUTF8& path) {
    if (!image) return false;
    canvas* doc = canvas::main_buffer;
    if (!doc || !t || doc == image) {
        if (doc != image) dispose_read_document(image);
        return false;
    }
    const PlaceAlpha alpha = place_choose_alpha(image, retain_alpha);
    if (!place_flatten(image, alpha)) {
        place_fail(image, alpha.own);
        return false;
    }
    if (image->pd.valid()) image->pd->background = kPlacedFill;
    image->is_document = 1;
    if (doc->selected_cruiser) GetSelectionHost().deselect_floater(doc, false);
    picture* source = alpha.own ? alpha.own : create_layer_from_canvas(image);
    if (!source) {
        place_fail(image, nullptr);
        return false;
    }
    layer* reference = create_reference(source, t, alpha.from_channel);
    if (!reference) {
        place_fail(image, source);
        return false;
    }
    // The reference holds the source from here.
    source->Dispose();
    reference->name = place_cut_name(image->name, kPlacedNameMax);
    dispose_read_document(image);
    reference->item_protect = 1;
    place_insert(doc, reference);
    const ref_trans placed = get_ref_transform(reference);
    rec_place(pathname_to_script_encoded_path(path).GetUTF8(), &placed, alpha.from_channel);
    GetReferenceCommandHost().select_tool(kLayerAdjusterTool);
    const UndoHost& undo_host = GetUndoHost();
    undo_host.mask_list_reset();
    undo_host.flo_reset(true);
    undo_host.menu_update();
    return true;
}

void reference_token_place_file(const std::string& path, const ref_trans& t, bool retain_mask) {
    TKVStringUTF8 file(path);
    unsigned int type = 0;
    if (!get_cfs_type(file, &type, true)) return;
    canvas* image = read_file(file, false, false, false, false, true, true, true, true);
    if (!image || image == kFilePicked) return;
    do_place(&t, image, retain_mask, file);
}
