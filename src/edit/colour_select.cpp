#include "edit/colour_select.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/color_math.h"
#include "document/channels.h"
#include "document/document_host.h"
#include "document/draw_mode.h"
#include "document/items.h"
#include "document/load_selection.h"
#include "document/picture_bounds.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "edit/preview_buffers.h"
#include "host/door_ledger.h"
#include "raster/picture_database.h"
#include "scripting/recording.h"
#include "scripting/tokens.h"
#include "view/doc_event.h"

using Vimbo::Tessary::Effects::ColourSelectArguments;
using Vimbo::Tessary::Effects::ColourSelectDialog;
using Vimbo::Tessary::Effects::ColourSelectSemiModalDialog;
using Vimbo::Tessary::Effects::SemiModalDialog;
namespace DB = Vimbo::Tessary::DataBinding;

ColourSelectArguments scriptParams;

namespace {

ColourSelectHost g_host;
constexpr int32_t kUnit = 65536;
constexpr int kComponentMax = 4095;
constexpr int kHueMask = 4095, kHueHalf = 2047;
constexpr short kNoMemoryAlert = 11;
constexpr short kNewChannelUndoAlert = 249;
constexpr short kNewChannelUndoKind = 33;
constexpr short kNewChannelUndoCode = kUndoNewChannel;
constexpr int kTopShift = 24;
constexpr uint32_t kLow24 = 0x00FFFFFFu;
constexpr int kPixelBusyCursor = 4, kNormalCursor = -1;
constexpr float kMaxRange = 1.0f, kMaxFeather = 2.0f;
// The whole length of token 109: header, six floats, the colour and the inverted flag.
constexpr int32_t kColourMaskTokenLength = kTokenHeaderBytes + 6 * 4 + 4 + 2;

std::wstring titleString;

int32_t to16(float v) { return static_cast<int32_t>(static_cast<double>(v) * kUnit + 0.5); }

uint32_t document_pixel(canvas* doc, int16_t column, int16_t row) {
    if (!doc || !doc->pd.valid() || column < 0 || row < 0 || column >= doc->width || row >= doc->height) return 0;
    return doc->pd->GetPixel(row, column) & kLow24;
}

// One component's table: full weight within the core, the cubic ramp out to the outer edge.
void fill_table(int32_t* table, int picked, short centre, short half, bool circular) {
    const int outer = centre + half, core = centre - half;
    for (int i = 0; i < kSccTableSize; ++i) {
        const int d = circular ? ((i - picked + kHueHalf) & kHueMask) - kHueHalf : i - picked;
        const int a = std::abs(d);
        if (a > outer) {
            table[i] = 0;
        } else if (a < core) {
            table[i] = kUnit;
        } else if (half <= 0) {
            // A band without a ramp: its edge is inside.
            table[i] = kUnit;
        } else {
            const int32_t w = static_cast<int32_t>((int64_t{a - core} * kUnit) / (2 * half));
            table[i] = feather_function(w);
        }
    }
}

Rect cut_to(const Rect& r, const Rect& limit) {
    return Rect{std::max(r.top, limit.top), std::max(r.left, limit.left), std::min(r.bottom, limit.bottom),
                std::min(r.right, limit.right)};
}
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }
Rect united(const Rect& a, const Rect& b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

bool is_layer(const picture* p) { return p && !p->is_document; }
Rect whole(const picture* p) { return Rect{0, 0, p->height, p->width}; }

// Big-endian words of the token's payload, through the recording channel.
void put_colour_token(short argument, const ColourSelectArguments& a) {
    const token_header h{kTokenColourMask, argument, kColourMaskTokenLength};
    token_put(reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
    const float floats[6] = {a.h_range, a.h_feather, a.s_range, a.s_feather, a.v_range, a.v_feather};
    token_put(reinterpret_cast<const char*>(floats), sizeof floats, kPayloadLongs);
    token_put(reinterpret_cast<const char*>(&a.colour), 4, kPayloadLongs);
    const int16_t inv = a.inverted ? 1 : 0;
    token_put(reinterpret_cast<const char*>(&inv), 2, kPayloadShorts);
}

}  // namespace

void SetColourSelectHost(const ColourSelectHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetColourSelectHost");
    g_host = host;
}
const ColourSelectHost& GetColourSelectHost() { return g_host; }

// ---- Tables ----

bool alloc_scc_tables(SccTables& t) {
    t.hue.reset(new (std::nothrow) int32_t[kSccTableSize]);
    t.sat.reset(new (std::nothrow) int32_t[kSccTableSize]);
    t.val.reset(new (std::nothrow) int32_t[kSccTableSize]);
    if (t) return true;
    dispose_scc_tables(t);
    return false;
}

void dispose_scc_tables(SccTables& t) {
    t.hue.reset();
    t.sat.reset();
    t.val.reset();
}

int32_t feather_function(int32_t w) {
    const int64_t w2 = int64_t{w} * w / kUnit;
    return static_cast<int32_t>(2 * (int64_t{w} * w2 / kUnit) - 3 * w2 + kUnit);
}

void scc_band(int32_t feather, int32_t range, short* centre, short* half) {
    *centre = static_cast<short>(static_cast<uint32_t>(feather) * kComponentMax / kUnit);
    const auto spread = static_cast<int64_t>(std::trunc(static_cast<double>(feather) * range / kUnit));
    *half = static_cast<short>((spread * kComponentMax) >> 16);
}

void calc_scc_tables(SccTables& t, unsigned colour, short h_centre, short h_half, short s_centre, short s_half,
                     short v_centre, short v_half) {
    if (!t) return;
    short hsl[3];
    rgb2hsv2(colour, hsl);
    fill_table(t.hue.get(), hsl[0], h_centre, h_half, true);
    fill_table(t.sat.get(), hsl[1], s_centre, s_half, false);
    fill_table(t.val.get(), hsl[2], v_centre, v_half, false);
}

uint8_t scc_mask_byte(const SccTables& t, uint32_t pixel, bool inverted) {
    short hsl[3];
    rgb2hsv2(pixel, hsl);
    const int64_t hs = int64_t{t.hue[hsl[0]]} * t.sat[hsl[1]] / kUnit;
    const int64_t m = hs * t.val[hsl[2]] / kUnit;
    const int64_t v = inverted ? std::min<int64_t>(m, 65535) : std::min<int64_t>(kUnit - m, 65535);
    return static_cast<uint8_t>(v >> 8);
}

namespace Vimbo::Tessary::Effects {

// ---- Preview controller ----

MiniPreviewController::MiniPreviewController(const std::string& name, IMiniPreviewDrawingDelegate* delegate)
    : mName(name), mDelegate(delegate) {}

void MiniPreviewController::onMouseDown(int32_t x, int32_t y) { mLastH = x, mLastV = y; }

void MiniPreviewController::onDrag(int32_t x, int32_t y) {
    GetDocumentHost().set_cursor(kColourPanCursor);
    // The preview buffers scroll (and keep the shown part inside the area) when a preview is
    // live; the offsets follow them.
    if (prev_pix_buf_get_front_buf_base()) {
        prev_mouse_down_pix_buf(Point{static_cast<int16_t>(mLastV), static_cast<int16_t>(mLastH)},
                                Point{static_cast<int16_t>(y), static_cast<int16_t>(x)});
        offset_h = preview_xoff, offset_v = preview_yoff;
    } else {
        offset_h -= x - mLastH;
        offset_v -= y - mLastV;
    }
    mLastH = x, mLastV = y;
    if (mDelegate) mDelegate->redrawPreview(false);
}

void MiniPreviewController::onMouseUp() {
    if (mDelegate) mDelegate->redrawPreview(false);
}

// ---- The dialog ----

ColourSelectDialog::ColourSelectDialog(bool select, bool from_script) : colour_select(select), scripted(from_script) {
    using FloatSource = DB::ResettableDataSource<float>;
    const ColourSelectArguments defaults;
    mHRange = std::make_unique<FloatSource>(kColourSelectHRange, defaults.h_range, true);
    mHFeather = std::make_unique<FloatSource>(kColourSelectHFeather, defaults.h_feather, true);
    mSRange = std::make_unique<FloatSource>(kColourSelectSRange, defaults.s_range, true);
    mSFeather = std::make_unique<FloatSource>(kColourSelectSFeather, defaults.s_feather, true);
    mVRange = std::make_unique<FloatSource>(kColourSelectVRange, defaults.v_range, true);
    mVFeather = std::make_unique<FloatSource>(kColourSelectVFeather, defaults.v_feather, true);
    mInverted = std::make_unique<DB::ResettableDataSource<bool>>(kColourSelectInverted, defaults.inverted, true);
    mPreviewController = std::make_unique<MiniPreviewController>("colour-select", this);
    mTitle = std::make_unique<DB::DataSource<std::wstring>>(kColourSelectTitle, titleString);
    if (scripted) {
        args = scriptParams;
        inverted = args.inverted;
        h_range16 = to16(args.h_range), s_range16 = to16(args.s_range), v_range16 = to16(args.v_range);
        h_feather16 = to16(args.h_feather), s_feather16 = to16(args.s_feather), v_feather16 = to16(args.v_feather);
    }
}

ColourSelectDialog::~ColourSelectDialog() {
    mListeners.clear();
    if (mPreviewOpen) prev_term_pix_buf();
}

void ColourSelectDialog::bind_sources() {
    mListeners.bind<ColourSelectDialog>(mHRange.get(), this, &ColourSelectDialog::on_h_range_slider_changed, false);
    mListeners.bind<ColourSelectDialog>(mHFeather.get(), this, &ColourSelectDialog::on_h_feather_slider_changed, false);
    mListeners.bind<ColourSelectDialog>(mSRange.get(), this, &ColourSelectDialog::on_s_range_slider_changed, false);
    mListeners.bind<ColourSelectDialog>(mSFeather.get(), this, &ColourSelectDialog::on_s_feather_slider_changed, false);
    mListeners.bind<ColourSelectDialog>(mVRange.get(), this, &ColourSelectDialog::on_v_range_slider_changed, false);
    mListeners.bind<ColourSelectDialog>(mVFeather.get(), this, &ColourSelectDialog::on_v_feather_slider_changed, false);
    mListeners.bind<ColourSelectDialog>(mInverted.get(), this, &ColourSelectDialog::on_inv_check_box_changed, false);
    copy_values();
}

void ColourSelectDialog::copy_values() {
    args.h_range = mHRange->getValue(), args.h_feather = mHFeather->getValue();
    args.s_range = mSRange->getValue(), args.s_feather = mSFeather->getValue();
    args.v_range = mVRange->getValue(), args.v_feather = mVFeather->getValue();
    args.inverted = mInverted->getValue();
}

bool ColourSelectDialog::values_in_range() const {
    auto range = [](float v) { return v >= 0.0f && v <= kMaxRange; };
    auto feather = [](float v) { return v >= 0.0f && v <= kMaxFeather; };
    return range(args.h_range) && range(args.s_range) && range(args.v_range) && feather(args.h_feather) &&
           feather(args.s_feather) && feather(args.v_feather);
}

void ColourSelectDialog::rebuild_tables() {
    if (!scripted) {
        h_range16 = to16(args.h_range), s_range16 = to16(args.s_range), v_range16 = to16(args.v_range);
        h_feather16 = to16(args.h_feather), s_feather16 = to16(args.s_feather), v_feather16 = to16(args.v_feather);
        inverted = args.inverted;
    }
    short hc, hh, sc, sh, vc, vh;
    scc_band(h_feather16, h_range16, &hc, &hh);
    scc_band(s_feather16, s_range16, &sc, &sh);
    scc_band(v_feather16, v_range16, &vc, &vh);
    calc_scc_tables(tables, static_cast<unsigned>(args.colour), hc, hh, sc, sh, vc, vh);
}

void ColourSelectDialog::after_change() {
    if (!values_in_range() || !tables) return;
    rebuild_tables();
    GetDocumentHost().set_cursor(kNormalCursor);
    redrawPreview(false);
}

void ColourSelectDialog::take_colour(uint32_t rgb) {
    args.colour = static_cast<int32_t>(rgb & kLow24);
    after_change();
}

void ColourSelectDialog::on_h_range_slider_changed(const DB::IDataSource*) { args.h_range = mHRange->getValue(), after_change(); }
void ColourSelectDialog::on_h_feather_slider_changed(const DB::IDataSource*) { args.h_feather = mHFeather->getValue(), after_change(); }
void ColourSelectDialog::on_s_range_slider_changed(const DB::IDataSource*) { args.s_range = mSRange->getValue(), after_change(); }
void ColourSelectDialog::on_s_feather_slider_changed(const DB::IDataSource*) { args.s_feather = mSFeather->getValue(), after_change(); }
void ColourSelectDialog::on_v_range_slider_changed(const DB::IDataSource*) { args.v_range = mVRange->getValue(), after_change(); }
void ColourSelectDialog::on_v_feather_slider_changed(const DB::IDataSource*) { args.v_feather = mVFeather->getValue(), after_change(); }
void ColourSelectDialog::on_inv_check_box_changed(const DB::IDataSource*) { args.inverted = mInverted->getValue(), after_change(); }

void ColourSelectDialog::on_reset() {
    // The window's reset: every resettable source back to its default, quietly for this dialog.
    mListeners.clear();
    for (DB::IDataSourceResettable* s : {static_cast<DB::IDataSourceResettable*>(mHRange.get()),
                                         static_cast<DB::IDataSourceResettable*>(mHFeather.get()),
                                         static_cast<DB::IDataSourceResettable*>(mSRange.get()),
                                         static_cast<DB::IDataSourceResettable*>(mSFeather.get()),
                                         static_cast<DB::IDataSourceResettable*>(mVRange.get()),
                                         static_cast<DB::IDataSourceResettable*>(mVFeather.get()),
                                         static_cast<DB::IDataSourceResettable*>(mInverted.get())})
        s->reset();
    bind_sources();
    after_change();
}

bool ColourSelectDialog::init_data() {
    doc = canvas::main_buffer;
    if (!doc || !doc->pd.valid()) return false;
    do_selection_none(doc);
    bool on_item = false;
    is_selection_effect(doc, nullptr, &on_item, nullptr, nullptr, false);
    cruiser* item = on_item ? doc->selected_cruiser : nullptr;
    if (item) {
        if (item->kind == kItemGroup) return false;
        if (item->kind != kItemRaster && !g_host.commit_to_floater(item, !scripted)) return false;
        target = doc->floating_picture();
        if (!target || !target->pd.valid()) return false;
        Rect placed = cut_to(target->bounds, whole(doc));
        doc_area = placed;
        offset_rect(&placed, static_cast<short>(-target->origin_h), static_cast<short>(-target->origin_v));
        target_area = placed;
    } else {
        target = doc;
        doc_area = target_area = whole(doc);
    }
    if (!colour_select) {
        new_channel = new_user_mask(doc, doc, std::string());
        if (!new_channel) return false;
        std::string name = new_channel->name;
        new_entry = new_mask(doc, doc, kMaskEntryChannel, name, new_channel);
        if (!new_entry) {
            delete_user_mask(doc, new_channel);
            new_channel = nullptr;
            return false;
        }
        select_mask(doc, new_entry, true);
        set_mask_visibility(doc, new_entry, true);
        GetUndoHost().update_void_dispatcher(kChannelListCategory, false);
    }
    if (!alloc_scc_tables(tables)) {
        if (scripted) GetDocumentHost().stop_alert(kNoMemoryAlert);
        return false;
    }
    if (!scripted) args.colour = static_cast<int32_t>(g_host.current_colour() & kLow24);
    return true;
}

void ColourSelectDialog::redrawPreview(bool no_tint) {
    if (!tables || !target || empty(target_area)) return;
    const int w = std::min(kColourPreviewBox, target_area.right - target_area.left);
    const int h = std::min(kColourPreviewBox, target_area.bottom - target_area.top);
    if (!mPreviewOpen) {
        // The back buffer is filled with the composited document and shown as processed: the
        // tinted rows written into it below are what the front buffer shows.
        const Rect box{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
        if (!prev_init_pix_buf(target, &target_area, &box, false, true, false)) return;
        mPreviewOpen = true;
        mPreviewController->offset_h = preview_xoff, mPreviewController->offset_v = preview_yoff;
    }
    uint32_t* back = prev_write_start_pix_buf();
    picture* shownPicture = nullptr;
    Rect shown{0, 0, 0, 0};
    preview_clip_rect(&shownPicture, &shown, false);
    if (!back || !shownPicture) return;
    const int rows = shown.bottom - shown.top;
    if (!empty(shown)) selcm_rect(target, &shown, false, true, no_tint);
    prev_write_end_pix_buf(back + static_cast<size_t>(rows) * preview_jj, static_cast<short>(rows));
    // Opaque, red and blue exchanged for the interface's images.
    const uint32_t* front = prev_pix_buf_get_front_buf_base();
    preview_width = w, preview_height = h;
    preview.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < preview.size(); ++i) {
        const uint32_t c = front[i];
        preview[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    g_host.preview_changed();
}

bool ColourSelectDialog::selcm_rect(picture* p, Rect* area, bool to_selection, bool to_preview, bool no_tint) {
    const int w = area->right - area->left, h = area->bottom - area->top;
    if (w <= 0 || h <= 0 || !p || !p->pd.valid()) return true;
    std::vector<unsigned> row, out;
    try {
        row.resize(static_cast<size_t>(w));
        out.resize(static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
        GetDocumentHost().stop_alert(kNoMemoryAlert);
        return false;
    }
    const bool layer = is_layer(p);
    const int dh = layer ? p->origin_h : 0, dv = layer ? p->origin_v : 0;
    const DocumentHost& dhost = GetDocumentHost();
    for (int y = 0; y < h; ++y) {
        const short py = static_cast<short>(area->top + y);
        p->pd->pb_get(py, area->left, static_cast<short>(w), row.data());
        for (int i = 0; i < w; ++i) {
            unsigned m = scc_mask_byte(tables, row[i] & kLow24, inverted);
            if (layer) m = std::max(m, row[i] >> kTopShift);
            out[i] = m << kTopShift;
        }
        if (to_preview) {
            // Into the preview's back buffer, opaque.
            uint32_t* dst = prevPixTwo ? prevPixTwo->pixels + static_cast<size_t>(y) * preview_jj : nullptr;
            for (int i = 0; i < w && dst; ++i) {
                uint32_t c = row[i] & kLow24;
                if (!no_tint)
                    c = mix_colors(c, frisket_color, static_cast<unsigned short>(65535 - 257 * (out[i] >> kTopShift))) & kLow24;
                dst[i] = c;
            }
            continue;
        }
        const short dy = static_cast<short>(py + dv), dx = static_cast<short>(area->left + dh);
        if (to_selection) {
            doc->pd->pb_get(dy, dx, static_cast<short>(w), row.data());
            for (int i = 0; i < w; ++i) row[i] = (row[i] & kLow24) | out[i];
            doc->pd->pb_put(dy, dx, static_cast<short>(w), row.data());
        } else if (new_entry && new_entry->type >= kMaskEntryChannel && new_entry->mask) {
            put_mask_span(static_cast<user_mask*>(new_entry->mask), dy, dx, static_cast<short>(w), out.data(), 3);
        }
        if (dhost.wk_fraction(static_cast<float>(y + 1) / static_cast<float>(h), !scripted)) return false;
    }
    return true;
}

void ColourSelectDialog::rec_colour_mask() { put_colour_token(colour_select ? 0 : 1, args); }

bool ColourSelectDialog::do_change() {
    if (!doc || !target || !tables) return false;
    if (colour_select) {
        // The old selection may reach beyond a layer's area: its bounds are saved too.
        Rect saved = united(cut_to(selection_bounds(doc), whole(doc)), doc_area);
        save_selection_undo(doc, &saved, kColourSelectUndoCode);
        clear_selection(doc);
        external_set_pencil(2);
    } else {
        do_selection_none(doc);
    }
    Rect area = target_area;
    const bool written = selcm_rect(target, &area, colour_select, false, false);
    if (written && !colour_select) {
        if (!init_other_undo(doc, kNewChannelUndoKind, kNewChannelUndoCode, false)) {
            GetDocumentHost().stop_alert(kNewChannelUndoAlert);
            abandon();
            done_with_undo();
            dispose_scc_tables(tables);
            return false;
        }
        if (undo_stack_entry* e = newest_undo_entry(doc)) e->channel_anchor = new_channel;
        new_channel = nullptr, new_entry = nullptr;  // the undo record owns it now
    }
    if (!written) {
        // Cancelled or out of memory: the selection step is taken back; a new channel goes.
        done_with_undo();
        if (colour_select) undo(true);
        else abandon();
        dispose_scc_tables(tables);
        return false;
    }
    if (colour_select) {
        selection_active(doc) = 1;
        dirty_selection(&doc_area);
    } else {
        inval_picture_rect(doc, &doc_area);
    }
    doc->changed = true;
    rec_colour_mask();
    done_with_undo();
    dispose_scc_tables(tables);
    return true;
}

void ColourSelectDialog::abandon() {
    if (doc && new_entry) {
        delete_mask(doc, new_entry);
        delete_user_mask(doc, new_channel);
        select_mask(doc, get_nth_mask(doc, 0), true);
        GetUndoHost().update_void_dispatcher(kChannelListCategory, false);
    }
    new_entry = nullptr, new_channel = nullptr;
    dispose_scc_tables(tables);
    if (doc) inval_picture_rect(doc, nullptr);
}

// ---- The semi-modal dialogs ----

namespace {
SemiModalDialog* g_open_dialog = nullptr;
}

SemiModalDialog::~SemiModalDialog() {
    if (g_open_dialog == this) g_open_dialog = nullptr;
}

SemiModalDialog* SemiModalDialog::current() { return g_open_dialog; }

bool SemiModalDialog::open() {
    if (!g_host.open_window(mLayout)) return false;
    mOpen = true;
    g_open_dialog = this;
    return true;
}

void SemiModalDialog::close() {
    if (mOpen) g_host.close_window();
    mOpen = false;
    if (g_open_dialog == this) g_open_dialog = nullptr;
}

void SemiModalDialog::onOK() {
    close();
    delete this;
}

void SemiModalDialog::onCancel() {
    close();
    delete this;
}

template <class Dialog>
ColourSelectSemiModalDialog<Dialog>::ColourSelectSemiModalDialog(bool colour_select)
    : SemiModalDialog(kColourSelectLayout), mDialog(colour_select, false) {}

template <class Dialog>
ColourSelectSemiModalDialog<Dialog>::~ColourSelectSemiModalDialog() = default;

template <class Dialog>
bool ColourSelectSemiModalDialog<Dialog>::open() {
    if (!SemiModalDialog::open()) return false;
    mDialog.bind_sources();
    if (!mDialog.init_data()) return false;
    if (mDialog.values_in_range()) {
        mDialog.rebuild_tables();
        mDialog.redrawPreview(false);
    }
    return true;
}

template <class Dialog>
void ColourSelectSemiModalDialog<Dialog>::onOK() {
    mDialog.do_change();
    SemiModalDialog::onOK();
}

template <class Dialog>
void ColourSelectSemiModalDialog<Dialog>::onCancel() {
    mDialog.abandon();
    SemiModalDialog::onCancel();
}

template <class Dialog>
void ColourSelectSemiModalDialog<Dialog>::onColorSelectChanged() {
    mDialog.take_colour(g_host.current_colour());
}

template <class Dialog>
void ColourSelectSemiModalDialog<Dialog>::onSemiModalMouseDown(const Document::DocEvent& event) {
    GetDocumentHost().set_cursor(kColourPickCursor);
    canvas* doc = mDialog.doc;
    if (!doc) return;
    const auto column = static_cast<int16_t>(event.picture_point.x), row = static_cast<int16_t>(event.picture_point.y);
    const uint32_t rgb = (g_host.composited_pixel ? g_host.composited_pixel(doc, column, row) : document_pixel(doc, column, row)) & kLow24;
    g_host.set_current_colour(rgb);
    mDialog.take_colour(rgb);
}

template <class Dialog>
void ColourSelectSemiModalDialog<Dialog>::onSemiModalMouseUp(const Document::DocEvent& event) {
    SemiModalDialog::onSemiModalMouseUp(event);
}

template <class Dialog>
void ColourSelectSemiModalDialog<Dialog>::onSemiModalMouseMove(const Document::DocEvent&) {
    GetDocumentHost().set_cursor(kColourPickCursor);
}

template class ColourSelectSemiModalDialog<ColourSelectDialog>;

}  // namespace Vimbo::Tessary::Effects

// ---- The entry point ----

namespace {
constexpr const char* kTitleKeys[2] = {"TitleNewFromColourRange", "TitleColourSelect"};
}

void show_colour_select(bool scripted, bool colour_select) {
    if (scripted) {
        ColourSelectDialog d(colour_select, true);
        if (!d.init_data()) {
            d.abandon();
            return;
        }
        d.rebuild_tables();
        d.do_change();
        return;
    }
    titleString.clear();
    g_host.dialog_string(kTitleKeys[colour_select ? 1 : 0], titleString);
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    bool on_item = false;
    is_selection_effect(doc, nullptr, &on_item, nullptr, nullptr, false);
    if (cruiser* item = on_item ? doc->selected_cruiser : nullptr) {
        if (item->kind == kItemGroup) return;
        if (item->kind != kItemRaster && !g_host.commit_to_floater(item, true)) return;
    }
    auto* dialog = new (std::nothrow) ColourSelectSemiModalDialog<ColourSelectDialog>(colour_select);
    if (dialog && !dialog->open()) dialog->onCancel();
}
