// The file type table, the reader and writer lookups and the host door of the foreign formats.
#include "formats/foreign_contract.h"

#include <fstream>
#include <vector>

#include "document/document_host.h"
#include "document/items.h"
#include "document/masks.h"
#include "formats/bmp_file.h"
#include "formats/gif_file.h"
#include "formats/jpeg_file.h"
#include "formats/native_file_types.h"
#include "formats/pcx_file.h"
#include "formats/png_file.h"
#include "formats/psd_file.h"
#include "formats/tga_file.h"
#include "formats/tiff_file.h"
#include "host/door_ledger.h"
#include "raster/picture_database.h"

namespace {

constexpr ForeignFileType kTypes[] = {
#define TESSARY_FOREIGN_ROW(code, name, type, ext, feature, r, w) {code, #name, type, ext, feature},
    TESSARY_FOREIGN_FILE_TYPES(TESSARY_FOREIGN_ROW)
#undef TESSARY_FOREIGN_ROW
};

// A channel from the top bytes of the pixels inside the selection rectangle; 0 outside it.
void default_alpha_from_selection(canvas* doc) {
    const int w = doc->width, h = doc->height;
    auto* m = new (std::nothrow) user_mask();
    if (!m) return;
    picture_database::new_database(m->db, doc, static_cast<short>((w + 3) / 4), static_cast<short>(h), 0,
                                   tile_data_pixels, true, 0.0, 0.0);
    if (!m->db.valid()) {
        delete m;
        return;
    }
    m->name = "Alpha 1";
    std::vector<unsigned> row(static_cast<size_t>(w));
    std::vector<unsigned char> bytes(static_cast<size_t>(w));
    const Rect s = doc->selection_rect;
    for (int y = 0; y < h; ++y) {
        doc->pd->pb_get(static_cast<short>(y), 0, static_cast<short>(w), row.data());
        for (int x = 0; x < w; ++x) {
            const bool inside = y >= s.top && y < s.bottom && x >= s.left && x < s.right;
            bytes[size_t(x)] = inside ? static_cast<unsigned char>(row[size_t(x)] >> 24) : 0;
        }
        m->db->pb_put_mask_packed(static_cast<short>(y), 0, static_cast<short>(w), bytes.data());
    }
    if (!doc->channels.prev) initqueue(&doc->channels);
    insqueue(doc->channels.prev, m);
}

uint32_t default_paper() { return 0x00FFFFFF; }

// CMYK without a profile: each ink takes its share of the light the paper gives back, black
// from every colour.
void ink_on_paper(const uint32_t* cmyk, uint32_t* rgb, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t w = cmyk[i], light = 255 - (w & 0xFF);
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) out |= ((255 - ((w >> (24 - 8 * c)) & 0xFF)) * light / 255) << (16 - 8 * c);
        rgb[i] = out;
    }
}

// The grid spacings when no grid module keeps them.
float g_grid[2] = {0.0f, 0.0f};

// Without a shape module, paths read from a file join the document's selection paths.
void default_paths_to_document(queue* paths, canvas* doc) {
    if (!doc->friskets.next) initqueue(&doc->friskets);
    while (!emptyqueue(paths)) {
        queue* f = paths->next;
        remqueue(f);
        insqueue(doc->friskets.prev, f);
    }
}

ForeignHost& host_storage() {
    static ForeignHost host;
    return host;
}

ForeignHost with_defaults(ForeignHost h) {
    if (!h.stop_alert)
        h.stop_alert = [](short n) {
            if (auto f = GetDocumentHost().stop_alert) f(n);
        };
    if (!h.message) h.message = [](const char*, const char*, const std::string&) {};
    if (!h.wk_start) h.wk_start = [](const std::wstring&) {};
    if (!h.wk_fraction) h.wk_fraction = [](int32_t, bool) { return false; };
    if (!h.wk_done) h.wk_done = [] {};
    if (!h.create_alpha_from_selection) h.create_alpha_from_selection = default_alpha_from_selection;
    if (!h.paper_color) h.paper_color = default_paper;
    if (!h.loading_profile)
        h.loading_profile = [](canvas*, canvas*, const uint8_t*, size_t, const std::string&, bool, bool, bool* convert) {
            *convert = false;
            return true;
        };
    if (!h.convert_to_profile) h.convert_to_profile = [](canvas*, canvas*) {};
    if (!h.cmyk_prepare) h.cmyk_prepare = [](canvas*, const uint8_t*, size_t, bool, bool) { return true; };
    if (!h.cmyk_to_rgb) h.cmyk_to_rgb = ink_on_paper;
    if (!h.embedded_profile) h.embedded_profile = [](canvas*, std::vector<uint8_t>&) { return false; };
    if (!h.create_layer_hide_canvas) h.create_layer_hide_canvas = [](canvas*) -> picture* { return nullptr; };
    if (!h.document_hidden) h.document_hidden = [](canvas* doc) { return doc && doc->hidden(); };
    if (!h.caution_alert) h.caution_alert = [](short, short, short) -> short { return 1; };
    if (!h.text_shadow_in_front) h.text_shadow_in_front = [](text_cruiser*) { return false; };
    if (!h.document_guides) h.document_guides = [](canvas*, std::vector<int32_t>&, std::vector<int32_t>&) { return false; };
    if (!h.add_guide) h.add_guide = [](canvas*, int32_t, bool) {};
    if (!h.show_guides) h.show_guides = [](canvas*) {};
    if (!h.grid_spacing)
        h.grid_spacing = [](float* horizontal, float* vertical) { *horizontal = g_grid[0], *vertical = g_grid[1]; };
    if (!h.set_grid_spacing) h.set_grid_spacing = [](float horizontal, float vertical) { g_grid[0] = horizontal, g_grid[1] = vertical; };
    if (!h.ask_convert_paths) h.ask_convert_paths = []() -> short { return 1; };
    if (!h.convert_paths_to_shapes) h.convert_paths_to_shapes = default_paths_to_document;
    return h;
}

struct HostInit {
    HostInit() { host_storage() = with_defaults(ForeignHost{}); }
} host_init;

// Adapters from the table's one signature to each format's own.
canvas* read_bmp(std::istream& in, const std::string& path, const ForeignReadFlags& f) {
    return open_BMP(in, path, f.revert, f.clear_top_byte);
}
canvas* read_pcx(std::istream& in, const std::string& path, const ForeignReadFlags& f) {
    return open_PCX(in, path, f.revert, f.clear_top_byte);
}
canvas* read_tga(std::istream& in, const std::string& path, const ForeignReadFlags& f) {
    return open_Targa(in, path, f.revert, f.clear_top_byte);
}
canvas* read_jpeg(std::istream&, const std::string& path, const ForeignReadFlags& f) {
    return open_JPEG(path, f.revert, f.clear_top_byte, f.placing, f.interactive);
}
canvas* read_png(std::istream& in, const std::string& path, const ForeignReadFlags& f) {
    return open_PNG(in, path, f.revert, f.clear_top_byte, f.placing, f.interactive);
}
canvas* read_psd(std::istream& in, const std::string& path, const ForeignReadFlags& f) {
    return open_PhotoShop(in, path, f.revert, f.psd_flag, f.clear_top_byte, f.placing, f.interactive);
}
canvas* read_gif(std::istream& in, const std::string& path, const ForeignReadFlags& f) {
    return open_GIF(in, path, f.revert, f.clear_top_byte);
}
canvas* read_tiff(std::istream& in, const std::string& path, const ForeignReadFlags& f) {
    return open_TIFF(in, path, f.revert, f.clear_top_byte, f.placing, f.interactive);
}
int16_t write_tiff(canvas* d, const ForeignWriteFlags& f) {
    return create_TIFF(d, f.save_alpha, f.resources, f.interactive);
}
int16_t write_psd(canvas* d, const ForeignWriteFlags& f) { return create_PhotoShop(d, f.save_mask, f.interactive); }
int16_t write_png(canvas* d, const ForeignWriteFlags& f) { return create_PNG(d, f.save_alpha, f.resources); }
int16_t write_jpeg(canvas* d, const ForeignWriteFlags& f) {
    return create_JPEG(d, f.resources && f.interactive, f.file_name);
}
int16_t write_gif(canvas* d, const ForeignWriteFlags& f) {
    return create_GIF(d, f.resources && f.interactive, f.file_name);
}
int16_t write_bmp(canvas* d, const ForeignWriteFlags& f) { return create_Bitmap(d, f.resources); }
int16_t write_pcx(canvas* d, const ForeignWriteFlags& f) { return save_PCX(d, f.resources); }
int16_t write_tga(canvas* d, const ForeignWriteFlags& f) {
    return create_Targa(d, f.save_alpha, f.resources, f.file_name);
}

}  // namespace

const ForeignFileType* foreign_file_type(int16_t code) {
    for (const auto& t : kTypes)
        if (t.code == code) return &t;
    return nullptr;
}

uint32_t four_char_code(const char* type) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(type[i]);
    return v;
}

ForeignReader foreign_reader(int16_t code) {
    switch (code) {
        case kFileCodeTIFF: return read_tiff;
        case kFileCodePNG: return read_png;
        case kFileCodeJPEG: return read_jpeg;
        case kFileCodePhotoShop: return read_psd;
        case kFileCodeBMP: return read_bmp;
        case kFileCodePCX: return read_pcx;
        case kFileCodeTarga: return read_tga;
        case kFileCodeGIF: return read_gif;
        default: return nullptr;
    }
}

ForeignWriter foreign_writer(int16_t code) {
    switch (code) {
        case kFileCodeTIFF: return write_tiff;
        case kFileCodePNG: return write_png;
        case kFileCodeJPEG: return write_jpeg;
        case kFileCodePhotoShop: return write_psd;
        case kFileCodeBMP: return write_bmp;
        case kFileCodePCX: return write_pcx;
        case kFileCodeTarga: return write_tga;
        case kFileCodeGIF: return write_gif;
        default: return nullptr;
    }
}

namespace {

// A reader of the Open path: the file at the path the native file code has opened, read through
// the reader of its code with the flags of the call.
template <int16_t Code>
canvas* read_for_open(IDataStream*, const std::string& path, const ForeignReaderArgs& args) {
    std::ifstream in(path, std::ios::binary);
    ForeignReadFlags flags;
    flags.revert = args.revert;
    flags.clear_top_byte = args.drop_selection;
    flags.placing = args.into_current;
    flags.interactive = args.interactive;
    flags.psd_flag = args.reuse_path_answer;
    return foreign_reader(Code)(in, path, flags);
}

}  // namespace

void install_foreign_readers() {
#define TESSARY_INSTALL_READER(code, name, type, ext, feature, r, w) \
    if (r) SetForeignReader(code, read_for_open<code>);
    TESSARY_FOREIGN_FILE_TYPES(TESSARY_INSTALL_READER)
#undef TESSARY_INSTALL_READER
}

bool targa_can_save_alpha(canvas* doc) {
    if (!doc || !doc->channels.prev || emptyqueue(&doc->channels)) return false;
    queue* first = doc->channels.next;
    if (first->next != &doc->channels) return false;
    return static_cast<user_mask*>(first)->db.valid();
}

void SetForeignHost(const ForeignHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetForeignHost");
    host_storage() = with_defaults(host);
}
const ForeignHost& GetForeignHost() { return host_storage(); }
