#include "app/file_doors.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/alerts.h"
#include "app/app_defaults.h"
#include "app/document_commands.h"
#include "app/document_windows.h"
#include "app/features.h"
#include "app/handed_over_files.h"
#include "app/progress.h"
#include "app/quorvel_bridge.h"
#include "binding/data_source_registry.h"
#include "brushes/brush_controls_door.h"
#include "document/channels.h"
#include "document/draw_mode.h"
#include "document/flatten.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/picture_bounds.h"
#include "edit/clone_sources.h"
#include "edit/portfolio_save.h"
#include "engine/liquid_ink.h"
#include "formats/foreign_contract.h"
#include "formats/gif_file.h"
#include "formats/native_document.h"
#include "formats/native_file_types.h"
#include "formats/native_grid_records.h"
#include "formats/native_host.h"
#include "formats/read_file.h"
#include "formats/save_dialog.h"
#include "formats/save_flow.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "scripting/scripting_host.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/rulers.h"
#include "view/view_host.h"
#include "wet/lbm_watercolor.h"
#include "host/door_ledger.h"

namespace {

using Vimbo::Tessary::Document::DocWindow;
using Vimbo::Tessary::Document::EditArea;

constexpr uint32_t kGuideSetting = kGuideRecordTag;  // 'GUID'
constexpr uint32_t kRulerSetting = kRulerRecordTag;  // 'RULR'
constexpr uint32_t kFileDoorsColourBits = 0xFFFFFFu;

std::wstring tableText(const std::string& category, const std::string& key, bool& found) {
    return Vimbo::Tessary::Utility::String::Table::instance()->getString(
        static_cast<std::wstring>(TKVStringUTF8(category)), static_cast<std::wstring>(TKVStringUTF8(key)), found);
}

constexpr char kFileErrors[] = "Error Messages";

// A file message of the string tables with the file's name in its place; the key itself when
// the table lacks it, so the user still learns which file failed and why.
std::string messageText(const char* category, const char* key, const std::string& fileName) {
    bool found = false;
    std::string text = TKVStringUTF8(tableText(category ? category : "", key ? key : "", found)).GetUTF8();
    if (!found || text.empty()) text = std::string(key ? key : "") + (fileName.empty() ? "" : ": \"{1}\"");
    for (std::size_t at; (at = text.find("{1}")) != std::string::npos;) text.replace(at, 3, fileName);
    return text;
}

// A file that could not be opened or created goes to the framework's file error, naming the
// file; `path` may be a full path or only the name.
void fileError(const char* key, const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    AppAlerts::FileError(static_cast<std::wstring>(TKVStringUTF8(messageText(kFileErrors, key, name))), path);
}

void fileMessage(const char* category, const char* key, const std::string& fileName) {
    if (category && std::strcmp(category, kFileErrors) == 0) return fileError(key, fileName);
    error(messageText(category, key, fileName).c_str());
}

// ---- Liquid-ink parameters: the layer's own settings as the native file keeps them ----

// Threshold, amount, the 44-byte shading record, the stored flag and one zero byte, in host order
// (the container puts each field in file order).
constexpr std::size_t kLiquidInkRecordSize = 54;
// Files of the previous generation end the record after the stored flag.
constexpr std::size_t kLiquidInkOldRecordSize = 53;
constexpr std::size_t kLiquidInkShadingAt = 8, kLiquidInkFlagAt = 52;
static_assert(kLiquidInkShadingAt + sizeof(photvecent) == kLiquidInkFlagAt);

bool packLiquidInk(layer* item, NativeBytes& out) {
    auto* ink = dynamic_cast<liquid_ink_layer*>(item);
    if (!ink) return false;
    const liquid_ink_parameters& p = ink->parameters;
    out.assign(kLiquidInkRecordSize, 0);
    std::memcpy(out.data(), &p.threshold, sizeof p.threshold);
    std::memcpy(out.data() + 4, &p.amount, sizeof p.amount);
    std::memcpy(out.data() + kLiquidInkShadingAt, &p.shading_params, sizeof p.shading_params);
    out[kLiquidInkFlagAt] = p.stored_flag;
    return true;
}

void unpackLiquidInk(layer* item, const NativeBytes& record) {
    auto* ink = dynamic_cast<liquid_ink_layer*>(item);
    if (!ink || (record.size() != kLiquidInkRecordSize && record.size() != kLiquidInkOldRecordSize)) return;
    liquid_ink_parameters& p = ink->parameters;
    std::memcpy(&p.threshold, record.data(), sizeof p.threshold);
    std::memcpy(&p.amount, record.data() + 4, sizeof p.amount);
    std::memcpy(&p.shading_params, record.data() + kLiquidInkShadingAt, sizeof p.shading_params);
    p.stored_flag = record[kLiquidInkFlagAt];
}

// ---- Guides, rulers, grids and clone preferences: the document's records as the native file keeps them ----

bool packDocumentSetting(canvas* doc, uint32_t type, NativeBytes& out);
void unpackDocumentSetting(canvas* doc, uint32_t type, const NativeBytes& record);
bool (*gOtherPackSetting)(canvas*, uint32_t, NativeBytes&) = nullptr;
void (*gOtherUnpackSetting)(canvas*, uint32_t, const NativeBytes&) = nullptr;

bool packDocumentSetting(canvas* doc, uint32_t type, NativeBytes& out) {
    if (is_canvas_setting(type)) return pack_canvas_setting(doc, type, out);
    if (type == kGuideSetting) out = pack_guides(doc);
    else if (type == kRulerSetting) out = pack_ruler_guide_prefs(doc);
    else return gOtherPackSetting && gOtherPackSetting(doc, type, out);
    // A document without guides writes no guide block at all.
    return !out.empty();
}

void unpackDocumentSetting(canvas* doc, uint32_t type, const NativeBytes& record) {
    if (is_canvas_setting(type)) unpack_canvas_setting(doc, type, record);
    else if (type == kGuideSetting) unpack_guides(doc, record.data(), record.size());
    else if (type == kRulerSetting) unpack_ruler_guide_prefs(doc, record.data(), record.size());
    else if (gOtherUnpackSetting) gOtherUnpackSetting(doc, type, record);
}

bool foreignGuides(canvas* doc, std::vector<int32_t>& vertical, std::vector<int32_t>& horizontal) {
    if (!guide_settings_of(doc)) return false;
    vertical.clear();
    horizontal.clear();
    for (const one_guide_rec* g : guides_in_order(doc, true)) vertical.push_back(g->position);
    for (const one_guide_rec* g : guides_in_order(doc, false)) horizontal.push_back(g->position);
    return true;
}

// ---- The preview a native file carries: the merged picture, at most `maxSide` on its longer side ----

// One output row of the box average: the sums of the source pixels falling in each column.
struct PreviewRow {
    std::vector<uint64_t> sums;  // red, green, blue per output column
    std::vector<uint32_t> counts;
    void clear() {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
    }
    void emit(uint32_t* out) const {
        for (std::size_t x = 0; x < counts.size(); ++x) {
            const uint64_t n = counts[x] ? counts[x] : 1;
            const auto channel = [&](int c) { return static_cast<uint32_t>((sums[3 * x + c] + n / 2) / n); };
            out[x] = channel(0) << 16 | channel(1) << 8 | channel(2);
        }
    }
};

bool documentPreview(canvas* doc, int maxSide, int* width, int* height, std::vector<uint32_t>& pixels) {
    if (!doc || doc->width < 1 || doc->height < 1 || maxSide < 1) return false;
    const int64_t sourceW = doc->width, sourceH = doc->height;
    const int64_t longer = std::max(sourceW, sourceH);
    const int w = longer <= maxSide ? int(sourceW) : std::max(1, int((sourceW * maxSide + longer / 2) / longer));
    const int h = longer <= maxSide ? int(sourceH) : std::max(1, int((sourceH * maxSide + longer / 2) / longer));
    std::vector<uint32_t> row(static_cast<std::size_t>(sourceW));
    std::vector<int> column(static_cast<std::size_t>(sourceW));
    for (int64_t x = 0; x < sourceW; ++x) column[std::size_t(x)] = int(x * w / sourceW);
    PreviewRow acc{std::vector<uint64_t>(std::size_t(w) * 3), std::vector<uint32_t>(std::size_t(w))};
    pixels.assign(std::size_t(w) * std::size_t(h), 0);
    int target = 0;
    for (int64_t y = 0; y < sourceH; ++y) {
        const int t = int(y * h / sourceH);
        if (t != target) {
            acc.emit(&pixels[std::size_t(target) * std::size_t(w)]);
            acc.clear();
            target = t;
        }
        for (int64_t at = 0; at < sourceW; at += kCompositeSpanMax) {
            const int count = int(std::min<int64_t>(kCompositeSpanMax, sourceW - at));
            if (!pb_get_composited(doc, int(y), int(at), count, &row[std::size_t(at)])) return false;
        }
        for (int64_t x = 0; x < sourceW; ++x) {
            const uint32_t p = row[std::size_t(x)];
            const std::size_t c = std::size_t(column[std::size_t(x)]);
            acc.sums[3 * c] += p >> 16 & 0xFF;
            acc.sums[3 * c + 1] += p >> 8 & 0xFF;
            acc.sums[3 * c + 2] += p & 0xFF;
            ++acc.counts[c];
        }
    }
    acc.emit(&pixels[std::size_t(target) * std::size_t(w)]);
    *width = w;
    *height = h;
    return true;
}

// ---- Embedded clone-source images: their names and pixels as the native file keeps them ----

std::vector<NativeCloneSource> cloneSources(canvas* doc) {
    std::vector<NativeCloneSource> out;
    if (!doc) return out;
    for (CloneSourceImage* image : doc->source_images) {
        if (!image || !image->pixels.valid() || image->width < 1 || image->height < 1) continue;
        NativeCloneSource copy;
        copy.name = image->name.GetUTF8();
        copy.rows = image->height;
        copy.columns = image->width;
        copy.pixels.resize(std::size_t(image->height) * std::size_t(image->width));
        for (int y = 0; y < image->height; ++y)
            image->pixels->pb_get(static_cast<short>(y), 0, image->width, &copy.pixels[std::size_t(y) * std::size_t(image->width)]);
        out.push_back(std::move(copy));
    }
    return out;
}

void addCloneSource(canvas* doc, NativeCloneSource&& source) {
    if (!doc || source.rows < 1 || source.columns < 1 ||
        source.pixels.size() != std::size_t(source.rows) * std::size_t(source.columns))
        return;
    auto* image = new (std::nothrow) CloneSourceImage(doc, source.rows, source.columns, TKVStringUTF8(source.name));
    if (!image || !image->pixels.valid()) {
        // The engine could not hold it: the document opens without this image, and says so.
        delete image;
        stop_alert(kAlertNoMemory);
        return;
    }
    for (int y = 0; y < source.rows; ++y)
        image->pixels->pb_put(static_cast<short>(y), 0, source.columns, &source.pixels[std::size_t(y) * std::size_t(source.columns)]);
    doc->source_images.push_back(image);
}

void installNativeAndForeign() {
    NativeFileHost native = GetNativeFileHost();
    if (native.pack_setting != packDocumentSetting) gOtherPackSetting = native.pack_setting;
    if (native.unpack_setting != unpackDocumentSetting) gOtherUnpackSetting = native.unpack_setting;
    native.pack_setting = packDocumentSetting;
    native.unpack_setting = unpackDocumentSetting;
    native.show_file_error = fileError;
    native.feature_enabled = [](const char* name) { return name && Vimbo::Tessary::Feature::Enabled(name); };
    native.caution_alert = [](short list, short index) { caution_alert(list, index, TKVStringUTF8(), kCautionOneButton); };
    native.pack_liquid_ink = packLiquidInk;
    native.unpack_liquid_ink = unpackLiquidInk;
    native.current_paper_color = [] { return new_picture_paper_color() & kFileDoorsColourBits; };
    native.document_preview = documentPreview;
    native.clone_sources = cloneSources;
    native.add_clone_source = addCloneSource;
    // Long reads and writes show the program's progress meter, which also carries the cancel.
    native.progress_begin = [](short title) {
        std::wstring text;
        GetIndexString(text, 1, title);
        wk_start(text);
    };
    native.progress_update = [](int32_t value) { return !wk_fraction(static_cast<int>(value), true); };
    native.progress_end = [] { wk_done(); };
    SetNativeFileHost(native);

    ForeignHost foreign = GetForeignHost();
    foreign.message = fileMessage;
    foreign.caution_alert = [](short list, short index, short type) { return caution_alert(list, index, TKVStringUTF8(), type); };
    foreign.wk_start = [](const std::wstring& title) { wk_start(title); };
    foreign.wk_fraction = [](int32_t fraction, bool testCancel) { return wk_fraction(static_cast<int>(fraction), testCancel); };
    foreign.wk_done = [] { wk_done(); };
    foreign.paper_color = [] { return new_picture_paper_color() & kFileDoorsColourBits; };
    foreign.document_guides = foreignGuides;
    foreign.add_guide = [](canvas* doc, int32_t position, bool vertical) {
        if (guide_settings_of(doc)) add_guide_direct(doc, position, vertical);
    };
    foreign.show_guides = [](canvas* doc) {
        if (guide_settings_rec* g = guide_settings_of(doc)) g->guidesShown = true;
    };
    SetForeignHost(foreign);
}

// ---- Saving ----

void installSaving() {
    SaveFlowHost flow = GetSaveFlowHost();
    // The wet phase ends before the file is written, so the file holds the paint as it dried;
    // its lattice databases stay for painting on.
    flow.finish_wet_layer = [] {
        if (LBM_Watercolor* engine = LBM_Watercolor::instance()) engine->Finalize(true, false);
    };
    SetSaveFlowHost(flow);

    SaveDialogHost dialog;
    dialog.text = [](const std::string& key) {
        const std::size_t bar = key.find('|');
        if (bar == std::string::npos) return TKVStringUTF8(key);
        bool found = false;
        const std::wstring text = tableText(key.substr(0, bar), key.substr(bar + 1), found);
        return found ? TKVStringUTF8(text) : TKVStringUTF8(key);
    };
    SetSaveDialogHost(dialog);

    FileTypeWindowHost types = GetFileTypeWindowHost();
    types.default_file_format = [] {
        const std::string* format = Vimbo::Tessary::ApplicationDefaults::Instance()->Find("file-format");
        return format ? *format : std::string();
    };
    // The window's file is the desktop's to show: it installs that part itself.
    SetFileTypeWindowHost(types);

    GifHost gif;
    // No colour set is reachable from here: the writer then builds its table from the picture.
    gif.color_set = [](std::vector<uint32_t>&) { return false; };
    gif.background_color = [] { return new_picture_paper_color() & kFileDoorsColourBits; };
    SetGifHost(gif);
}

// ---- The image portfolio: no library in this edition ----

void installPortfolio() {
    PortfolioHost portfolio;
    portfolio.has_item = [](const TKVStringUTF8&) { return false; };
    portfolio.store_layer = [](const TKVStringUTF8&, cruiser*) {
        error("The image portfolio is not available: the layer stays in the document.");
        return false;
    };
    portfolio.show_message = [](const std::wstring& text, int kind) -> int {
        using namespace Vimbo::Tessary::Framework;
        if (QuorvelBridge::sInstance) return Quorvel<IMessageBox>().show(text, kind);
        error(TKVStringUTF8(text).GetUTF8());
        return 1;
    };
    SetPortfolioHost(portfolio);
}

// ---- Opening and reverting ----

// What showed the old document's state: its paths, the Windows list, the brush previews, the
// channel and layer lists, the picture itself and the menus.
void refreshAfterRevert(canvas* doc) {
    if (!doc) return;
    const Vimbo::Tessary::Document::ViewHost& view = Vimbo::Tessary::Document::GetViewHost();
    if (canvas::main_buffer == doc) frisket_new_file();
    view.redo_windows_menu();
    if (const BrushControlsDoor& brush = brush_controls_door(); brush.invalidate_dab_preview) brush.invalidate_dab_preview(true);
    EditArea::invalidateBrushGhost();
    mask_list_reset();
    flo_reset(true);
    const Rect whole{0, 0, doc->height, doc->width};
    inval_picture_rect(doc, &whole);
    view.menu_update();
}

void installReading() {
    ReadFileHost reading = GetReadFileHost();
    reading.bring_to_front = [](canvas* doc) {
        if (DocWindow* window = doc ? doc->getWindow() : nullptr) window->BringWindowToFront();
        make_buffer_active(doc);
    };
    reading.replace_document = replace_reverted_document;
    // A document shown in a window closes through it, with its save prompt.
    reading.close_document = [](canvas* doc) {
        if (DocWindow* window = doc ? doc->getWindow() : nullptr) return window->CloseFile(true);
        remove_open_document(doc);
        if (canvas::main_buffer == doc) canvas::main_buffer = open_documents().empty() ? nullptr : open_documents().back();
        dispose_read_document(doc);
        return true;
    };
    reading.after_revert = refreshAfterRevert;
    SetReadFileHost(reading);

    // A document's window frame, as its frame text keeps it for the recent list and for the window
    // of a reverted document, which opens where the old one was.
    LayerHost layers = GetLayerHost();
    layers.window_content_frame = [](DocWindow* window, Rect* out) {
        if (!window || !out) return false;
        const auto f = window->getFrame();
        *out = Rect{static_cast<int16_t>(f.y), static_cast<int16_t>(f.x), static_cast<int16_t>(f.y + f.height),
                    static_cast<int16_t>(f.x + f.width)};
        return f.width > 0 && f.height > 0;
    };
    SetLayerHost(layers);

    // Files handed over by the system and files picked for Place report as every other open does.
    HandedOverHost handed = GetHandedOverHost();
    handed.show_file_error = [](const char* key, const TKVStringUTF8& path) { fileError(key, path.GetUTF8()); };
    SetHandedOverHost(handed);
    DocumentCommandHost commands = GetDocumentCommandHost();
    commands.file_error = fileError;
    SetDocumentCommandHost(commands);
}

void moveTo(canvas* doc, std::ptrdiff_t index) {
    std::vector<canvas*>& list = open_documents();
    const auto at = std::find(list.begin(), list.end(), doc);
    if (at == list.end() || index < 0 || index >= static_cast<std::ptrdiff_t>(list.size())) return;
    list.erase(at);
    list.insert(list.begin() + index, doc);
}

}  // namespace

void replace_reverted_document(canvas* old_doc, canvas* fresh) {
    if (!old_doc || !fresh) return;
    std::vector<canvas*>& list = open_documents();
    const auto found = std::find(list.begin(), list.end(), old_doc);
    const std::ptrdiff_t index = found == list.end() ? -1 : found - list.begin();
    const bool wasMain = canvas::main_buffer == old_doc;
    DocWindow* window = old_doc->getWindow();
    if (!window || !window->GetEditArea()) {
        // Nothing shows the old document: it only hands over its place.
        if (found != list.end()) *found = fresh;
        if (wasMain) canvas::main_buffer = fresh;
        dispose_read_document(old_doc);
        return;
    }
    // An edit area is bound to its document for life, so the reverted document gets an area and
    // window of its own in the old window's frame before the old window (and with it the old
    // document) goes; nothing is left pointing at freed memory.
    TKVStringUTF8 frame(old_doc->getWindowFrameString());
    const bool shown = make_edit_window(fresh, &frame, wasMain);
    if (wasMain && canvas::main_buffer == old_doc) goto_buffer(shown ? fresh : nullptr);
    window->Dispose();
    if (!shown) {
        add_open_document(fresh);
        if (wasMain) goto_buffer(fresh);
    }
    moveTo(fresh, index);
}

void install_file_doors() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("install_file_doors");
    installNativeAndForeign();
    installSaving();
    installPortfolio();
    installReading();
}
