#include "edit/clone_commands.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

#include "core/rect.h"
#include "document/flatten.h"
#include "document/items.h"
#include "document/picture_bounds.h"
#include "document/picture_factory.h"
#include "host/door_ledger.h"
#include "host/memory.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "raster/picture_database.h"
#include "raster/tile_manager.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

CloneCommandHost g_clone_host;

constexpr short kAlertCloneNoMemory = 11, kAlertCannotMakeClone = 73;
constexpr short kProgressTitleList = 1, kProgressTitleEntry = 23;
constexpr uint32_t kOpaqueTop = 0xFF000000u;
constexpr int32_t kCloneFixedOne = 65536;
constexpr const char* kCloneSourcePanel = "Panel|CloneSource";
constexpr int kQuickCloneLength = 16;
constexpr short kListFileName = 93, kListClear = 507, kListTracing = 508, kListSwitch = 509, kListColour = 15;
// Names of embedded clone source images.
constexpr int kNumberedSuffix = 4; // a blank and three digits
constexpr int kLastNumber = 999;
constexpr size_t kMaxImageName = 64, kNameHead = 31, kNameTail = 30;

const CloneCommandHost& host() {
    return g_clone_host;
}

void clone_alert(short number) {
    if (host().stop_alert) host().stop_alert(number);
}

uint8_t options() {
    return host().clone_options ? host().clone_options() : kDefaultCloneOptions;
}

void make_clone_source(canvas* source) {
    if (host().make_clone_source)
        host().make_clone_source(source);
    else
        clone_source = source;
}

void clone_movie_off() {
    if (host().clear_clone_movie) host().clear_clone_movie();
}

bool tracing_paper_on() {
    return host().is_tracing_paper_on && host().is_tracing_paper_on();
}
void toggle_tracing_paper() {
    if (host().toggle_tracing_paper) host().toggle_tracing_paper();
}

// The copy document with the source's size, path, paper colour and document settings.
canvas* new_copy_document(canvas* source) {
    const std::string path = source->folder_path + source->file_name;
    canvas* copy = make_picture(source->height, source->width, path,
                                static_cast<uint32_t>(source->paper_colour), false, false);
    if (!copy) return nullptr;
    copy->paper_colour = source->paper_colour;
    copy->resolution = source->resolution;
    copy->resolution_units = source->resolution_units;
    copy->width_units = source->width_units;
    copy->height_units = source->height_units;
    copy->header_word_a = source->header_word_a; // the map code; the format code stays that of a new document
    copy->zoom = source->zoom;
    if (host().copy_profile_settings) host().copy_profile_settings(source, copy);
    return copy;
}

// Composites the source into the copy block by block, every pixel made opaque.
void copy_pixels(canvas* source, canvas* copy, uint32_t* buffer, int side) {
    TKVStringUTF8 title;
    GetIndexString(title, kProgressTitleList, kProgressTitleEntry);
    if (host().progress_start) host().progress_start(title);
    composite_start();
    const int rows = copy->height;
    for_each_clone_block(
        rows, copy->width, side,
        [&](const Rect& r) {
            const int h = r.bottom - r.top, w = r.right - r.left;
            if (!pb_get_composited_bitmap(source, buffer, h, w, r))
                std::fill(buffer, buffer + size_t(h) * w, kOpaqueTop);
            for (int i = 0; i < h * w; ++i)
                buffer[i] |= kOpaqueTop;
            for (int y = 0; y < h; ++y)
                copy->pd->pb_put(static_cast<short>(r.top + y), r.left, static_cast<short>(w),
                                 reinterpret_cast<unsigned*>(buffer + size_t(y) * w));
        },
        [&](int rows_done) {
            if (host().progress_fraction)
                host().progress_fraction(
                    static_cast<int32_t>(int64_t{rows_done} * kCloneFixedOne / std::max(rows, 1)));
        });
    gray_border(copy);
    if (host().progress_done) host().progress_done();
}

// Without the document's own embedding, the clone document is made its own source here and
// cleared to its paper colour when asked.
void embed_from_self(canvas* copy, bool clear) {
    if (host().embed_from_self) {
        host().embed_from_self(copy, true, clear);
        return;
    }
    clone_source = copy;
    if (!clear) return;
    std::basic_string<unsigned> row(static_cast<size_t>(copy->width),
                                    static_cast<unsigned>(copy->paper_colour));
    for (int y = 0; y < copy->height; ++y)
        copy->pd->pb_put(static_cast<short>(y), 0, copy->width, row.data());
}

void apply_quick_clone_options(const QuickCloneOptions& o, canvas* target) {
    if (o.tracing_paper && !tracing_paper_on()) toggle_tracing_paper();
    if (o.switch_brush) {
        if (host().set_tool) host().set_tool(kClonerToolId);
    } else if (o.clone_color && host().clone_sample_on && !host().clone_sample_on() &&
               host().toggle_use_clone_color) {
        host().toggle_use_clone_color();
    }
    if (o.close_source && host().close_window) host().close_window(target);
}

void write_quick_clone(session_channel* channel, const int16_t values[4]) {
    token_header h{kTokenQuickClone, 0, kQuickCloneLength};
    if (channel) {
        token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put_inner(channel, reinterpret_cast<const char*>(values), 8, kPayloadShorts);
    } else {
        token_put(reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put(reinterpret_cast<const char*>(values), 8, kPayloadShorts);
    }
}

// The current options as token 336 (written only while a recording runs).
void record_quick_clone() {
    const uint8_t o = options();
    const int16_t values[4] = {
        int16_t((o & kCloneOptionClear) != 0), int16_t((o & kCloneOptionTracingPaper) != 0),
        int16_t((o & kCloneOptionSwitchBrush) != 0), int16_t((o & kCloneOptionCloneColour) != 0)};
    write_quick_clone(nullptr, values);
}

void record_opened_file(canvas* opened) {
    if (!opened) return;
    unsigned char name[256] = {};
    if (!TKVStringUTF8(opened->file_name.empty() ? opened->name : opened->file_name).ToPPtr(name)) return;
    rec_pascal_string(kTokenCloneOpen, name);
}

bool numbered_suffix(const std::wstring& base, int& number) {
    if (base.size() <= kNumberedSuffix) return false;
    const std::wstring tail = base.substr(base.size() - kNumberedSuffix);
    if (tail[0] != L' ' || !std::iswdigit(tail[1]) || !std::iswdigit(tail[2]) || !std::iswdigit(tail[3]))
        return false;
    number = (tail[1] - L'0') * 100 + (tail[2] - L'0') * 10 + (tail[3] - L'0');
    return number >= 1;
}

bool image_exists(canvas* owner, const std::wstring& name) {
    return host().clone_source_image_exists && host().clone_source_image_exists(owner, TKVStringUTF8(name));
}

} // namespace

void SetCloneCommandHost(const CloneCommandHost& h) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetCloneCommandHost");
    g_clone_host = h;
}
const CloneCommandHost& GetCloneCommandHost() {
    return g_clone_host;
}

void for_each_clone_block(int rows, int columns, int side, const std::function<void(const Rect&)>& block,
                          const std::function<void(int rows_done)>& band_done) {
    if (side <= 0) return;
    for (int top = 0; top < rows; top += side) {
        const int bottom = std::min(rows, top + side);
        for (int left = 0; left < columns; left += side)
            block(Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                       static_cast<int16_t>(std::min(columns, left + side))});
        if (band_done) band_done(top);
    }
}

uint32_t* clone_block_buffer(int& side) {
    for (side = kCloneBlockSide; side > 0; side /= 2) {
        const size_t bytes = size_t(side) * side * sizeof(uint32_t);
        ITileManager::instance()->memory_prep(bytes);
        if (Ptr p = NewPtr(static_cast<Size>(bytes))) return reinterpret_cast<uint32_t*>(p);
    }
    side = 0;
    return nullptr;
}

canvas* clone_copy(canvas* source_in, canvas* target_in, bool clear, bool* made) {
    if (made) *made = false;
    canvas* target = target_in ? target_in : canvas::main_buffer;
    if (!target) return nullptr;
    if (host().disable_point_to_point_cloning) host().disable_point_to_point_cloning();
    canvas* source = source_in ? source_in : canvas::main_buffer;
    if (!source) return nullptr;
    make_clone_source(source);
    canvas* copy = new_copy_document(source);
    if (!copy) {
        clone_alert(kAlertCannotMakeClone);
        return nullptr;
    }
    int side = 0;
    uint32_t* buffer = clone_block_buffer(side);
    if (!buffer) {
        clone_alert(kAlertCloneNoMemory);
        dispose_picture(copy);
        return nullptr;
    }
    copy_pixels(source, copy, buffer, side);
    DisposePtr(reinterpret_cast<Ptr>(buffer));
    if (made) *made = true;
    if (source_in) {
        if (host().embed_clone_source) host().embed_clone_source(target, copy);
        dispose_picture(copy);
        return nullptr;
    }
    if (host().make_edit_window) host().make_edit_window(copy);
    embed_from_self(copy, clear);
    if (host().update_source_palette) host().update_source_palette(copy);
    return copy;
}

canvas* quick_clone(const QuickCloneOptions& o, canvas* source, canvas* target) {
    canvas* was_current = target ? target : canvas::main_buffer;
    const bool clear = o.apply_options && (options() & kCloneOptionClear);
    bool made = false;
    canvas* copy = clone_copy(source, target, clear, &made);
    if (!source && o.apply_options && copy) apply_quick_clone_options(o, was_current);
    if (o.record && made) record_quick_clone();
    return copy;
}

void CloneUsingCanvas(canvas* source, canvas* target) {
    clone_copy(source, target, false);
}

void create_clone_filename(canvas* owner, const TKVStringUTF8& name, TKVStringUTF8& result) {
    TKVStringUTF8 stripped = name;
    stripped.RemoveExtension();
    std::wstring base = stripped;
    std::wstring chosen = base;
    if (image_exists(owner, base)) {
        int n = 1;
        if (numbered_suffix(base, n))
            base.resize(base.size() - kNumberedSuffix);
        else
            n = 1;
        chosen = base;
        for (int m = n + 1; m <= kLastNumber; ++m) {
            wchar_t suffix[8];
            std::swprintf(suffix, 8, L" %03d", m);
            if (!image_exists(owner, base + suffix)) {
                chosen = base + suffix;
                break;
            }
        }
    }
    if (chosen.size() > kMaxImageName)
        chosen = chosen.substr(0, kNameHead) + L"..." + chosen.substr(chosen.size() - kNameTail);
    result = TKVStringUTF8(chosen);
}

void CMDClone(bool option_key) {
    if (option_key) {
        CMDCloneOpen();
        return;
    }
    // Nothing is recorded when no clone was made (no document, no memory).
    if (quick_clone(QuickCloneOptions{}, nullptr, nullptr)) rec_token(kTokenClone);
}

void CMDQuickClone() {
    const uint8_t o = options();
    QuickCloneOptions q;
    q.tracing_paper = o & kCloneOptionTracingPaper;
    q.switch_brush = o & kCloneOptionSwitchBrush;
    q.clone_color = o & kCloneOptionCloneColour;
    q.close_source = o & kCloneOptionCloseSource;
    q.record = q.apply_options = true;
    if (!quick_clone(q, nullptr, nullptr)) return; // no document or no copy: nothing else changes
    const bool showing = host().panel_showing && host().panel_showing(kCloneSourcePanel);
    if ((options() & kCloneOptionSourcePanel) && !showing && host().toggle_panel)
        host().toggle_panel(kCloneSourcePanel);
}

void clone_source_open(const TKVStringUTF8* file) {
    make_clone_source(canvas::main_buffer);
    clone_movie_off();
    if (tracing_paper_on()) toggle_tracing_paper();
    canvas* opened = host().open_file ? host().open_file(file) : nullptr;
    record_opened_file(opened);
}

void CMDCloneOpen() {
    clone_source_open(nullptr);
}

void CMDAutoPaintingQuickClone() {
    if (!canvas::main_buffer) return;
    const uint8_t o = options();
    canvas* was_current = canvas::main_buffer;
    if (!clone_copy(nullptr, nullptr, (options() & kCloneOptionClear) != 0)) return;
    QuickCloneOptions q;
    q.tracing_paper = o & kCloneOptionTracingPaper;
    q.switch_brush = o & kCloneOptionSwitchBrush;
    q.clone_color = o & kCloneOptionCloneColour;
    apply_quick_clone_options(q, was_current);
    record_quick_clone();
}

// ---- Script handlers ----

bool proc_clone(short mode, session_channel* channel, token_header*, char** text, bool) {
    switch (mode) {
    case kScriptRegister:
        register_keyword("clone", proc_clone);
        register_token(kTokenClone, proc_clone, TOKEN_NEEDS_DOCUMENT);
        register_token_flags(kTokenClone, TOKEN_CHANGES_DOCUMENT);
        return true;
    case kScriptParse:
        if (!assure_eol(text)) return false;
        rec_token_direct(channel, kTokenClone);
        return true;
    case kScriptPrint:
        script_output("clone\n");
        return true;
    case kScriptPlay:
        if (quick_clone(QuickCloneOptions{}, nullptr, nullptr)) rec_token(kTokenClone);
        return true;
    default:
        return true;
    }
}

bool proc_clone_open(short mode, session_channel* channel, token_header* header, char** text, bool) {
    unsigned char name[256] = {};
    switch (mode) {
    case kScriptRegister:
        register_keyword("clone_open", proc_clone_open);
        register_token(kTokenCloneOpen, proc_clone_open, TOKEN_NEEDS_DOCUMENT | TOKEN_LIBRARY_ITEM);
        register_token_flags(kTokenCloneOpen, TOKEN_CHANGES_DOCUMENT);
        return true;
    case kScriptParse:
        if (!input_qstring(text, name) || !assure_eol(text)) return false;
        rec_pascal_string_direct(channel, kTokenCloneOpen, name);
        return true;
    case kScriptList:
        add_sl_pascal_string(kListFileName, get_session_offset(channel), 256);
        [[fallthrough]];
    case kScriptPrint:
    case kScriptPlay:
        break;
    default:
        return true;
    }
    if (!header || session_get_pstring(channel, header, name) != kReadOk) return false;
    if (mode == kScriptPrint) {
        const std::string line =
            "clone_open \"" + std::string(reinterpret_cast<char*>(name + 1), name[0]) + "\"\n";
        script_output(line.c_str());
    } else if (mode == kScriptPlay) {
        TKVStringUTF8 path;
        const TKVStringUTF8 file(name);
        if (host().script_local_file && host().script_local_file(file, path))
            clone_source_open(&path);
        else
            clone_source_open(&file);
    }
    return true;
}

bool proc_quick_clone(short mode, session_channel* channel, token_header*, char** text, bool) {
    static const char* const kKeys[4] = {"clear_image", "tracing_paper", "switch_brush", "clone_color"};
    int16_t values[4] = {0, 0, 0, 0};
    switch (mode) {
    case kScriptRegister:
        register_keyword("quick_clone", proc_quick_clone);
        register_token(kTokenQuickClone, proc_quick_clone, TOKEN_NEEDS_DOCUMENT);
        register_token_flags(kTokenQuickClone, TOKEN_CHANGES_DOCUMENT);
        return true;
    case kScriptParse:
        // Read without a range: a value other than 0 or 1 is refused, not clamped.
        for (int i = 0; i < 4; ++i)
            if (!kw_short(text, kKeys[i], &values[i], 1, 0) || values[i] < 0 || values[i] > 1) return false;
        if (!assure_eol(text)) return false;
        write_quick_clone(channel, values);
        return true;
    case kScriptList: {
        const int at = get_session_offset(channel);
        const short labels[4] = {kListClear, kListTracing, kListSwitch, kListColour};
        for (int i = 0; i < 4; ++i)
            add_sl_short(labels[i], at + 2 * i, 0, 1);
        break;
    }
    case kScriptPrint:
    case kScriptPlay:
        break;
    default:
        return true;
    }
    if (session_get_bytes(channel, reinterpret_cast<char*>(values), sizeof values, kPayloadShorts) != kReadOk)
        return false;
    if (mode == kScriptPrint) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "quick_clone clear_image %d tracing_paper %d switch_brush %d clone_color %d\n",
                      values[0], values[1], values[2], values[3]);
        script_output(line);
    } else if (mode == kScriptPlay && canvas::main_buffer) {
        clone_copy(nullptr, nullptr, false); // a plain clone: the recorded options are not applied
    }
    return true;
}
