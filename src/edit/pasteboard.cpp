// The system clipboard exchange: promises out, pictures and text in.
#include "edit/pasteboard.h"

#include <algorithm>

#include "document/document_host.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/row_buffer.h"
#include "edit/clipboard.h"
#include "edit/paint_bucket.h"
#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "raster/picture_database.h"

namespace {

constexpr uint32_t kTransparentBlack = 0xFF000000u;
constexpr int16_t kMaxSide = 32767;
constexpr char kDefaultPastedName[] = "Pasted Picture";

IPasteboard* gBoard = nullptr;
PasteboardHost gHost;

void alert(short number) { GetDocumentHost().stop_alert(number); }
void set_cursor(int cursor) { GetDocumentHost().set_cursor(cursor); }

// Another client changed the clipboard: the private clipboard is out of date.
void synchronise() {
    if (!gBoard) return;
    if (gBoard->synchronize() == kPasteboardModified) {
        get_scrap_holder()->clear();
        private_scrap_write = false;
    }
}

// A raster pixel (transparency on top, red highest) to the buffer's RGBA word (red in the low
// byte, alpha on top), and back.
uint32_t to_rgba(uint32_t p) {
    const uint32_t alpha = 255 - (p >> 24);
    return alpha << 24 | (p & 0xFF) << 16 | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

// An RGBA word premultiplied by its alpha, back to straight colour with its transparency on top.
uint32_t from_premultiplied(uint32_t w) {
    const uint32_t a = w >> 24;
    if (a == 0) return kTransparentBlack;
    auto un = [a](uint32_t b) { return std::min<uint32_t>((b * 255) / a, 255); };
    const uint32_t r = un(w & 0xFF), g = un((w >> 8) & 0xFF), b = un((w >> 16) & 0xFF);
    return (255 - a) << 24 | r << 16 | g << 8 | b;
}

bool encode(const std::string& flavour, const std::vector<uint32_t>& rgba, int w, int h, std::vector<uint8_t>& out) {
    if (gHost.encode) return gHost.encode(flavour, rgba, w, h, out);
    if (flavour == kUTTypeTIFF) return encode_tiff_lzw(rgba, w, h, out);
    if (flavour == kUTTypePDF) return encode_pdf(rgba, w, h, out);
    return false;
}

bool decode(const std::string& flavour, const std::vector<uint8_t>& data, std::vector<uint32_t>& rgba, int& w, int& h) {
    if (gHost.decode) return gHost.decode(flavour, data, rgba, w, h);
    if (flavour == kUTTypeTIFF) return decode_tiff(data, rgba, w, h);
    return false;
}

// The private picture as RGBA rows; false when it cannot be rendered.
bool render_item(layer* item, std::vector<uint32_t>& rgba) {
    const int w = item->width, h = item->height;
    host_row<uint32_t> row(static_cast<size_t>(w));
    if (!row || !item->pd.valid()) return false;
    try {
        rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < h; ++y) {
        item->pd->pb_get(static_cast<short>(y), 0, static_cast<short>(w), row.get());
        uint32_t* out = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) out[x] = to_rgba(row[x]);
    }
    return true;
}

// Picture data of the clipboard as a private picture; false (with the private clipboard left
// empty) when it cannot be read.
void take_in_picture(const std::string& flavour, const std::vector<uint8_t>& data) {
    std::vector<uint32_t> rgba;
    int w = 0, h = 0;
    set_cursor(kCursorBusy);
    if (!decode(flavour, data, rgba, w, h)) {
        get_scrap_holder()->clear();
        set_cursor(kCursorNormal);
        alert(kAlertCannotReadPicture);
        return;
    }
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || static_cast<int64_t>(w) * h > kMaxPastedPixels ||
        rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) {
        set_cursor(kCursorNormal);
        return;
    }
    get_scrap_holder()->clear();
    layer* p = make_picture_scrap(static_cast<int16_t>(h), static_cast<int16_t>(w), kTransparentBlack, true);
    host_row<uint32_t> row(static_cast<size_t>(w));
    if (!p || !row) {
        if (p) dispose_picture(p);
        set_cursor(kCursorNormal);
        return;
    }
    for (int y = 0; y < h; ++y) {
        const uint32_t* in = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) row[x] = from_premultiplied(in[x]);
        p->pd->pb_put(static_cast<short>(y), 0, static_cast<short>(w), row.get());
    }
    private_scrap_write = false;
    p->item_protect = 1;
    p->item_inverted = 0;
    p->opacity = 0xFFFF;
    p->composite_method = 0;
    p->depth_method = 0;
    p->origin_h = p->origin_v = 0;
    p->bounds = Rect{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
    p->name = gHost.pasted_name ? gHost.pasted_name() : kDefaultPastedName;
    get_scrap_holder()->item = p;
    set_cursor(kCursorNormal);
}

// The UTF-8 text of the last item offering it.
bool find_text(std::vector<uint8_t>& text) {
    if (!gBoard) return false;
    synchronise();
    bool found = false;
    const int count = gBoard->item_count();
    for (int item = 1; item <= count; ++item) {
        for (const std::string& f : gBoard->flavors(item)) {
            if (f != kUTTypeUTF8PlainText) continue;
            std::vector<uint8_t> data;
            if (gBoard->copy_flavor_data(item, f, data)) {
                text = std::move(data);
                found = true;
                break;
            }
        }
    }
    return found;
}

}  // namespace

void SetPasteboard(IPasteboard* board) { gBoard = board; }
IPasteboard* GetPasteboard() { return gBoard; }
void SetPasteboardHost(const PasteboardHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetPasteboardHost");
    gHost = host;
}
const PasteboardHost& GetPasteboardHost() { return gHost; }

void finalize_copy() {
    synchronise();
    const int status = gBoard ? gBoard->clear() : kPasteboardNone;
    if (static_cast<int16_t>(status) == kPasteboardBusy) alert(kAlertPasteboardBusy);
    if (gBoard && dynamic_cast<layer*>(get_scrap_holder()->item)) gBoard->promise({kUTTypePDF, kUTTypeTIFF});
    private_scrap_write = true;
    update_cut_copy_paste_state();
}

int MyPromiseKeeperCallback(IPasteboard* board, int item, const std::string& flavour) {
    cruiser* held = get_scrap_holder()->item;
    auto* picture_item = dynamic_cast<layer*>(held);
    const bool suitable = held && (held->kind == kItemPlugin || held->kind == kItemRaster || held->kind == kItemWatercolor ||
                                   held->kind == kItemLiquidInk);
    if (!picture_item || !suitable || !board) {
        private_scrap_write = false;
        return kBadPasteboardIndexErr;
    }
    set_cursor(kCursorBusy);
    std::vector<uint32_t> rgba;
    if (!render_item(picture_item, rgba)) {
        alert(kAlertCannotRender);
        private_scrap_write = false;
        set_cursor(kCursorNormal);
        return kBadPasteboardIndexErr;
    }
    int result = kBadPasteboardFlavorErr;
    std::vector<uint8_t> data;
    if ((flavour == kUTTypePDF || flavour == kUTTypeTIFF) &&
        encode(flavour, rgba, picture_item->width, picture_item->height, data) && !data.empty())
        result = board->put_flavor(item, flavour, data);
    private_scrap_write = false;
    set_cursor(kCursorNormal);
    if (result != kPasteboardOk) alert(kAlertCannotRender);
    return result;
}

void update_private_scrap() {
    MAC_read_mac_scrap();
    update_cut_copy_paste_state();
}

std::vector<uint8_t> MAC_get_clipboard_data(const std::string& flavour) {
    std::vector<uint8_t> data;
    if (!gBoard) return data;
    const int count = gBoard->item_count();
    for (int item = 1; item <= count; ++item) {
        if (gBoard->flavors(item).empty()) continue;
        if (gBoard->copy_flavor_data(item, flavour, data) && !data.empty()) return data;
        data.clear();
    }
    return data;
}

void MAC_read_mac_scrap() {
    if (!gBoard) return;
    synchronise();
    if (private_scrap_write) return;
    std::string flavour = kUTTypePDF;
    std::vector<uint8_t> data = MAC_get_clipboard_data(flavour);
    // A PDF that cannot be read falls back to the TIFF of the same copy.
    std::vector<uint32_t> probe;
    int w = 0, h = 0;
    if (data.empty() || (!gHost.decode && !decode(flavour, data, probe, w, h))) {
        flavour = kUTTypeTIFF;
        data = MAC_get_clipboard_data(flavour);
    }
    get_scrap_holder()->clear();
    if (data.empty()) return;
    take_in_picture(flavour, data);
}

long read_text_scrap_size() {
    if (gHost.text_feature_off && gHost.text_feature_off()) return 0;
    std::vector<uint8_t> text;
    return find_text(text) ? static_cast<long>(text.size()) : 0;
}

bool read_text_scrap(TKVStringUTF8& out) {
    std::vector<uint8_t> text;
    if (!find_text(text) || text.empty()) return false;
    const std::string bytes(text.begin(), text.end());
    out.FromUTF8(bytes.c_str());
    return true;
}

void write_text_scrap(TKVStringUTF8 const& text) {
    if (!gBoard) return;
    synchronise();
    gBoard->clear();
    const std::string bytes = text.GetUTF8();
    gBoard->put_flavor(kPromisedItem, kUTTypeUTF8PlainText, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void finalize_mac_scrap() {
    if (!gBoard) return;
    gBoard->resolve_promises();
    gBoard->clear();
}

void clip_boxes(int* sx, int* sy, int* w, int* h, int* dx, int* dy, int sw, int sh, int dw, int dh) {
    auto clip = [](int* s, int* d, int* n, int source_size, int dest_size) {
        if (*d < 0) {
            *s -= *d;
            *n += *d;
            *d = 0;
        }
        if (*d + *n > dest_size) *n = dest_size - *d;
        if (*s < 0) {
            *d -= *s;
            *n += *s;
            *s = 0;
        }
        if (*s + *n > source_size) *n = source_size - *s;
    };
    clip(sx, dx, w, sw, dw);
    clip(sy, dy, h, sh, dh);
    *w = std::max(*w, 0);
    *h = std::max(*h, 0);
}
