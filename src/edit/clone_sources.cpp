// Embedded clone source images of a document: embedding (scaled down to fit), choosing the
// current one by name and copying it centred into the clone-source picture, renaming, removing,
// and switching between the image and the current pattern.
#include "edit/clone_sources.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "edit/clone_commands.h"
#include "formats/native_file_types.h"
#include "host/door_ledger.h"

namespace {

CloneSourceHost gCloneSourceHost;

constexpr uint32_t kClearPixel = 0xFF000000u;
constexpr short kCloneMemoryAlert = 11;
constexpr const char* kLargePreviewFeature = "LargeCloneSourcePreview";
constexpr const char* kAutoPaintingPresetsFeature = "AutoPaintingPresets";
constexpr int16_t kNativeSaveType = 1;

int cs_width(const picture* p) { return p->bounds.right - p->bounds.left; }
int cs_height(const picture* p) { return p->bounds.bottom - p->bounds.top; }

void cs_set_clone_to_pattern() {
    if (gCloneSourceHost.set_clone_to_pattern) {
        gCloneSourceHost.set_clone_to_pattern();
        return;
    }
    if (picture* pattern = GetDocumentHost().current_library_pattern()) clone_source = pattern;
}

// A picture of the document's size filled with its paper colour, named after the current image.
picture* cs_make_source_picture(canvas* doc) {
    canvas* p = make_picture(static_cast<int16_t>(cs_height(doc)), static_cast<int16_t>(cs_width(doc)),
                             doc->clone_prefs.current_source_name, static_cast<uint32_t>(doc->paper_colour), true, true);
    if (p) p->paper_colour = doc->paper_colour;
    return p;
}

// The clone-source picture goes (it is no longer the clone source) and the images forget it.
void cs_drop_source_picture(canvas* doc, picture* replacement) {
    picture* old = doc->source_picture;
    doc->source_picture = replacement;
    for (CloneSourceImage* image : doc->source_images) image->pixels.owner = replacement;
    if (!old) return;
    if (clone_source == old) clone_source = nullptr;
    dispose_picture(old);
}

// The copy of `source`'s pixels into `image`: whole rows at the same size, else each image pixel
// the average of the source pixels it covers.
void cs_copy_pixels(picture* source, CloneSourceImage* image) {
    const int sw = cs_width(source), sh = cs_height(source), w = image->width, h = image->height;
    std::vector<uint32_t> in(static_cast<size_t>(sw)), out(static_cast<size_t>(w));
    const auto column = static_cast<short>(source->bounds.left - source->origin_h);
    if (sw == w && sh == h) {
        for (int y = 0; y < h; ++y) {
            source->pd->pb_get(static_cast<short>(source->bounds.top + y - source->origin_v), column, static_cast<short>(sw), in.data());
            image->pixels->pb_put(static_cast<short>(y), 0, static_cast<short>(w), in.data());
        }
        return;
    }
    std::vector<uint64_t> sums(static_cast<size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        const int y0 = static_cast<int>(int64_t(y) * sh / h), y1 = std::max(y0 + 1, static_cast<int>(int64_t(y + 1) * sh / h));
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = y0; sy < y1; ++sy) {
            source->pd->pb_get(static_cast<short>(source->bounds.top + sy - source->origin_v), column, static_cast<short>(sw), in.data());
            for (int x = 0; x < w; ++x) {
                const int x0 = static_cast<int>(int64_t(x) * sw / w), x1 = std::max(x0 + 1, static_cast<int>(int64_t(x + 1) * sw / w));
                for (int sx = x0; sx < x1; ++sx)
                    for (int b = 0; b < 4; ++b) sums[size_t(x) * 4 + size_t(b)] += (in[size_t(sx)] >> (8 * b)) & 0xFF;
            }
        }
        for (int x = 0; x < w; ++x) {
            const int x0 = static_cast<int>(int64_t(x) * sw / w), x1 = std::max(x0 + 1, static_cast<int>(int64_t(x + 1) * sw / w));
            const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            uint32_t v = 0;
            for (int b = 0; b < 4; ++b) v |= uint32_t((sums[size_t(x) * 4 + size_t(b)] + n / 2) / n) << (8 * b);
            out[size_t(x)] = v;
        }
        image->pixels->pb_put(static_cast<short>(y), 0, static_cast<short>(w), out.data());
    }
}

// Steps shared by choosing, embedding, removing and loading: the picture rebuilt from the image.
bool cs_make_current(canvas* doc) {
    if (!clone_source || !doc->source_picture) return false;
    doc->source_picture_stale = true;
    UpdateEmbeddedCloneSource(doc);
    gCloneSourceHost.set_palette_switch(kEnableDeleteSourceSource, true);
    if (doc->clone_reference) gCloneSourceHost.reload_reference(doc);
    gCloneSourceHost.inval_all_buffers();
    return true;
}

// No current image: the pattern is the clone source again.
void cs_fall_back_to_pattern(canvas* doc) {
    cs_drop_source_picture(doc, nullptr);
    gCloneSourceHost.update_autopaint_panel();
    clone_source = nullptr;
    if (doc->clone_prefs.use_source_image) gCloneSourceHost.set_image_source_ui(false);
    doc->clone_prefs.use_source_image = 0;
    cs_set_clone_to_pattern();
    gCloneSourceHost.enable_image_source_ui(false);
    gCloneSourceHost.set_palette_switch(kEnableDeleteSourceSource, false);
    gCloneSourceHost.reload_palette();
    gCloneSourceHost.inval_all_buffers();
}

// The image centred on the document: the rows and columns both have, from the middle of the larger.
void cs_copy_centred(canvas* doc, CloneSourceImage* image) {
    picture* p = doc->source_picture;
    const int H = cs_height(doc), W = cs_width(doc), h = image->height, w = image->width;
    const int dst_row = h < H ? (H - h) / 2 : 0, dst_col = w < W ? (W - w) / 2 : 0;
    const int src_row = h > H ? (h - H) / 2 : 0, src_col = w > W ? (w - W) / 2 : 0;
    const int rows = std::min(h, H), cols = std::min(w, W);
    std::vector<uint32_t> row(static_cast<size_t>(std::max(W, cols)), static_cast<uint32_t>(doc->paper_colour));
    for (int y = 0; y < H; ++y) p->pd->pb_put(static_cast<short>(y), 0, static_cast<short>(W), row.data());
    for (int y = 0; y < rows; ++y) {
        image->pixels->pb_get(static_cast<short>(src_row + y), static_cast<short>(src_col), static_cast<short>(cols), row.data());
        p->pd->pb_put(static_cast<short>(dst_row + y), static_cast<short>(dst_col), static_cast<short>(cols), row.data());
    }
}

void cs_palette_after_embedding() {
    gCloneSourceHost.update_autopaint_panel();
    gCloneSourceHost.reload_palette();
    gCloneSourceHost.enable_image_source_ui(true);
    gCloneSourceHost.set_image_source_ui(true);
}

}  // namespace

void SetCloneSourceHost(const CloneSourceHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetCloneSourceHost");
    gCloneSourceHost = host;
}
const CloneSourceHost& GetCloneSourceHost() { return gCloneSourceHost; }

CloneSourceImage::CloneSourceImage(canvas* o, int16_t h, int16_t w, const TKVStringUTF8& n) : name(n), height(h), width(w) {
    if (!o) return;
    owner = o;
    SetupCloneSourcing(o);
    picture_database::new_database(pixels, o->source_picture, w, h, kClearPixel, tile_data_pixels, false, 0.0, 0.0);
}

CloneSourceImage::~CloneSourceImage() {
    if (pixels.valid()) pixels.dispose();
    pixels.release();
    if (icon) gCloneSourceHost.delete_image_buffer(icon);
    if (preview) gCloneSourceHost.delete_image_buffer(preview);
}

void SetupCloneSourcing(canvas* doc) {
    if (!doc) return;
    if (!doc->source_picture) {
        doc->source_picture = cs_make_source_picture(doc);
        if (doc->source_picture) doc->source_picture->flags |= CRUISER_CLONE_SOURCE;
    }
    if (!clone_source) clone_source = doc->source_picture;
}

CloneSourceImage* CloneSourceImageFind(canvas* doc, const TKVStringUTF8& name) {
    if (!doc) return nullptr;
    const std::string wanted = name.GetUTF8();
    for (CloneSourceImage* image : doc->source_images)
        if (image->name.GetUTF8() == wanted) return image;
    return nullptr;
}

CloneSourceImage* CloneSourceImageFind(canvas* doc) {
    return doc ? CloneSourceImageFind(doc, TKVStringUTF8(doc->clone_prefs.current_source_name)) : nullptr;
}

void CloneSourceImageRemove(canvas* doc, const TKVStringUTF8& name) {
    CloneSourceImage* image = CloneSourceImageFind(doc, name);
    if (!image) return;
    doc->source_images.erase(std::find(doc->source_images.begin(), doc->source_images.end(), image));
    delete image;
}

void EmbedCloneSourceFromCanvas(canvas* doc, canvas* source) {
    if (!doc || !source || cs_width(source) <= 0 || cs_height(source) <= 0 || !source->pd.valid()) return;
    const int sw = cs_width(source), sh = cs_height(source);
    float scale = 1.0f;
    if (source != doc)
        scale = std::min(1.0f, std::min(static_cast<float>(cs_width(doc)) / sw, static_cast<float>(cs_height(doc)) / sh));
    const int w = scale < 1 ? std::max(1, static_cast<int>(sw * scale)) : sw;
    const int h = scale < 1 ? std::max(1, static_cast<int>(sh * scale)) : sh;
    TKVStringUTF8 name;
    create_clone_filename(doc, TKVStringUTF8(source->file_name), name);
    auto* image = new (std::nothrow) CloneSourceImage(doc, static_cast<int16_t>(h), static_cast<int16_t>(w), name);
    if (!image || !image->pixels.valid()) {
        // Nothing embedded: the engine could not make the pixels.
        delete image;
        GetDocumentHost().stop_alert(kCloneMemoryAlert);
        return;
    }
    doc->clone_prefs.current_source_name = name.GetUTF8();
    doc->clone_prefs.use_source_image = 1;
    cs_copy_pixels(source, image);
    doc->source_images.push_back(image);
    cs_make_current(doc);
    doc->changed = true;
    cs_palette_after_embedding();
}

void EmbedCloneSourceFromSelf(canvas* doc, bool as_new_document, bool clear) {
    if (!doc) return;
    undo_stack_entry* checkpoint = get_undo_checkpoint();
    gCloneSourceHost.ready_document(doc, true);
    EmbedCloneSourceFromCanvas(doc, doc);
    if (clear && doc->pd.valid()) {
        const int w = cs_width(doc);
        std::vector<uint32_t> paper(static_cast<size_t>(w), static_cast<uint32_t>(doc->paper_colour));
        for (int y = doc->bounds.top; y < doc->bounds.bottom; ++y)
            doc->pd->pb_put(static_cast<short>(y - doc->origin_v), static_cast<short>(doc->bounds.left - doc->origin_h),
                            static_cast<short>(w), paper.data());
    }
    if (as_new_document) {
        const std::string untitled = gCloneSourceHost.untitled_name();
        if (!untitled.empty()) doc->file_name = doc->temp_file_name = untitled;
        if (doc->file_type) doc->file_type->SetFileType(kNativeSaveType);
        gCloneSourceHost.retitle(doc);
    }
    gCloneSourceHost.set_palette_switch(kEnableTracingPaperSource, true);
    if (gCloneSourceHost.tracing_paper_on()) gCloneSourceHost.set_palette_switch(kTracingPaperOnSource, true);
    revert_to_undo_checkpoint(checkpoint);
}

bool SetCurrentCloneSource(canvas* doc) { return doc && cs_make_current(doc); }

void UpdateEmbeddedCloneSource(canvas* doc) {
    if (!doc || !doc->source_picture) return;
    CloneSourceImage* image = CloneSourceImageFind(doc);
    if (!image) {
        cs_fall_back_to_pattern(doc);
        return;
    }
    if (cs_width(doc->source_picture) != cs_width(doc) || cs_height(doc->source_picture) != cs_height(doc)) {
        picture* fresh = cs_make_source_picture(doc);
        if (!fresh) return;
        cs_drop_source_picture(doc, fresh);
    }
    cs_copy_centred(doc, image);
    if (!image->icon) image->icon = gCloneSourceHost.make_icon(doc->source_picture);
    if (!image->preview && gCloneSourceHost.feature(kLargePreviewFeature))
        image->preview = gCloneSourceHost.make_preview(doc->source_picture);
    gCloneSourceHost.reset_clone_points();
    doc->source_picture_stale = false;
    clone_source = doc->source_picture;
}

bool RenameCurrentCloneSource(canvas* doc, const TKVStringUTF8& new_name) {
    if (!doc || CloneSourceImageFind(doc, new_name)) return false;
    CloneSourceImage* image = CloneSourceImageFind(doc);
    if (!image) return false;
    image->name = new_name;
    doc->clone_prefs.current_source_name = new_name.GetUTF8();
    if (doc->clone_reference) gCloneSourceHost.rename_reference(doc, new_name);
    doc->changed = true;
    return true;
}

void RemoveCurrentCloneSource(canvas* doc, bool ask) {
    CloneSourceImage* image = CloneSourceImageFind(doc);
    if (!image) return;
    if (ask && !gCloneSourceHost.feature(kAutoPaintingPresetsFeature) && gCloneSourceHost.ask_delete() == 0) return;
    const TKVStringUTF8 name = image->name;
    CloneSourceImageRemove(doc, name);
    if (!ask) return;
    if (!doc->source_images.empty()) {
        doc->clone_prefs.current_source_name = doc->source_images.front()->name.GetUTF8();
        cs_make_current(doc);
    } else {
        if (doc->clone_reference) gCloneSourceHost.close_reference(doc);
        doc->clone_prefs.current_source_name.clear();
        cs_drop_source_picture(doc, nullptr);
        SwitchCloneSource(doc, false);
    }
    gCloneSourceHost.reload_palette();
    doc->changed = true;
}

void SwitchCloneSource(canvas* doc, bool to_image) {
    if (!doc) return;
    gCloneSourceHost.update_autopaint_panel();
    if (to_image && doc->source_picture) {
        clone_source = doc->source_picture;
        gCloneSourceHost.enable_image_source_ui(true);
        gCloneSourceHost.set_image_source_ui(true);
        gCloneSourceHost.set_palette_switch(kEnableTracingPaperSource, true);
        gCloneSourceHost.set_palette_switch(kEnableDeleteSourceSource, true);
        doc->clone_prefs.use_source_image = 1;
        gCloneSourceHost.reset_clone_points();
    } else if (to_image) {
        if (clone_source || !GetDocumentHost().current_library_pattern()) return;
        cs_set_clone_to_pattern();
        gCloneSourceHost.enable_image_source_ui(false);
        doc->clone_prefs.use_source_image = 0;
        return;
    } else {
        clone_source = nullptr;
        if (doc->clone_prefs.use_source_image) gCloneSourceHost.set_image_source_ui(false);
        doc->clone_prefs.use_source_image = 0;
        cs_set_clone_to_pattern();
        gCloneSourceHost.enable_image_source_ui(doc->source_picture != nullptr);
        gCloneSourceHost.set_palette_switch(kEnableDeleteSourceSource, doc->source_picture != nullptr);
    }
    gCloneSourceHost.reload_palette();
    gCloneSourceHost.inval_all_buffers();
}

void LoadCloneSourceList(canvas* doc) {
    if (!doc) return;
    SetupCloneSourcing(doc);
    const std::string remembered = doc->clone_prefs.current_source_name;
    for (size_t i = 0; i < doc->source_images.size(); ++i) {
        CloneSourceImage* image = doc->source_images[i];
        if (image->icon) continue;
        doc->clone_prefs.current_source_name = image->name.GetUTF8();
        cs_make_current(doc);
    }
    doc->clone_prefs.current_source_name = remembered;
    cs_make_current(doc);
}

void DisposeCloneSourceList(canvas* doc) {
    if (!doc) return;
    for (CloneSourceImage* image : doc->source_images) delete image;
    doc->source_images.clear();
}

void install_clone_sources() {
    LayerHost layers = GetLayerHost();
    layers.destroy_clone_source_image = [](CloneSourceImage* image) { delete image; };
    layers.clone_reference_modified_warning = [](canvas* doc) { CloneSourceReferenceModifiedWarningDialog(doc); };
    SetLayerHost(layers);
    CloneSourceHost sources = GetCloneSourceHost();
    sources.reload_reference = CloneSourceReferenceLoad;
    sources.close_reference = CloneReferenceClose;
    sources.rename_reference = [](canvas* owner, const TKVStringUTF8& name) {
        owner->clone_reference->file_name = name.GetUTF8();
        GetCloneReferenceHost().retitle(owner->clone_reference);
    };
    SetCloneSourceHost(sources);
    CloneCommandHost clone = GetCloneCommandHost();
    clone.embed_clone_source = [](canvas* target, canvas* copy) { EmbedCloneSourceFromCanvas(target, copy); };
    clone.clone_source_image_exists = [](canvas* owner, const TKVStringUTF8& name) {
        return CloneSourceImageFind(owner, name) != nullptr;
    };
    clone.embed_from_self = [](canvas* doc, bool rename, bool clear) { EmbedCloneSourceFromSelf(doc, rename, clear); };
    SetCloneCommandHost(clone);
}
