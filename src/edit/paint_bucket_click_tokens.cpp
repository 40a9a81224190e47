// The paint bucket's click tokens: 117 (a click through the tool), 52 (a fill at a point with
// exact colour matching), 88 (the limit rectangle), 75 (a colour range, read and kept only),
// 14 (a rectangle filled with a colour) and the cel threshold slider, parameter 50.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/items.h"
#include "document/picture_bounds.h"
#include "document/pixel_write.h"
#include "document/row_buffer.h"
#include "document/seed_fill.h"
#include "edit/paint_bucket.h"
#include "edit/paint_bucket_options.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"
#include "view/doc_event.h"

namespace {

constexpr short kNeedsDocument = TOKEN_NEEDS_DOCUMENT;
constexpr short kCoordinateLimit = 32767;
constexpr int kHueTableBytes = 256;
constexpr short kRangeValues = 6;

void put(session_channel* channel, short token, short arg, const int16_t* values, short count) {
    token_header h{token, arg, static_cast<int32_t>(kTokenHeaderBytes + 2 * count)};
    if (channel) {
        token_put_inner(channel, reinterpret_cast<char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put_inner(channel, reinterpret_cast<const char*>(values), static_cast<short>(2 * count), kPayloadShorts);
    } else {
        token_put(reinterpret_cast<char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put(reinterpret_cast<const char*>(values), static_cast<short>(2 * count), kPayloadShorts);
    }
}

bool read_shorts(session_channel* channel, int16_t* values, short count) {
    return session_get_bytes(channel, reinterpret_cast<char*>(values), static_cast<short>(2 * count), kPayloadShorts) == kReadOk;
}

void print_line(const char* format, const int16_t* v) {
    char line[200];
    std::snprintf(line, sizeof line, format, v[0], v[1], v[2], v[3]);
    script_output(line);
}

// Reads named shorts from script text; false at the first that fails.
bool parse_shorts(char** text, const char* const* names, int16_t* values, short count, short min, short max) {
    for (short i = 0; i < count; ++i)
        if (!kw_short(text, names[i], &values[i], min, max)) return false;
    return true;
}

void map_point(int16_t* x, int16_t* y) {
    if (!global_pbs || !global_pbs->mapped) return;
    Point p{*y, *x};
    xform_pnt(global_pbs, &p);
    *x = p.h;
    *y = p.v;
}

// ---- 117 and 52 ----

bool play_click3(int16_t x, int16_t y) {
    map_point(&x, &y);
    canvas* doc = canvas::main_buffer;
    using Vimbo::Tessary::Document::DocEvent;
    using Vimbo::Tessary::Document::DocPoint;
    DocEvent event(doc ? doc->window : nullptr);
    if (!doc || !event.IsValid()) return false;
    event.window_point = DocPoint{x, y};
    event.from_script = true;
    BucketClick click{event.GetCanvas(), Point{y, x}, Point{y, x}, true};
    const auto tool = GetPaintBucketHost().tool_mouse_down;
    if (tool && tool(click)) return true;
    bucket_click_down(click);
    return true;
}

bool play_click(int16_t x, int16_t y) {
    map_point(&x, &y);
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->pd.valid()) return false;
    pb_buffer = doc;
    picture* layer = doc->floating_picture();
    pb_picture = layer && layer->pd.valid() ? layer : doc;
    if (!rt_limit_yet) rt_limit = Rect{0, 0, pb_picture->height, pb_picture->width};
    fill_tolerance = fill_feather = fill_antialias = 0;
    recompute_fill_total_tolerance();
    // A layer is searched as a click searches it: by transparency from a transparent seed, or a
    // fill of its empty part would keep that part transparent and show nothing.
    if (!pb_picture->is_document && pb_picture->width > 0 && pb_picture->height > 0)
        choose_layer_search(std::clamp<int16_t>(x, 0, static_cast<int16_t>(pb_picture->width - 1)),
                            std::clamp<int16_t>(y, 0, static_cast<int16_t>(pb_picture->height - 1)));
    fillmain(x, y, false);
    rec_bucket_click(kTokenBucketClick, x, y);
    return true;
}

bool click_token(short token, short mode, session_channel* channel, char** text, script_proc self) {
    const char* keyword = token == kTokenBucketClick ? "paint_bucket_click" : "paint_bucket_click_3";
    static const char* const kNames[] = {"x", "y"};
    int16_t v[4] = {};
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, kNeedsDocument);
            return true;
        case kScriptParse:
            if (!parse_shorts(text, kNames, v, 2, -kCoordinateLimit, kCoordinateLimit) || !assure_eol(text)) return false;
            put(channel, token, 0, v, 2);
            return true;
        case kScriptPrint:
            if (!read_shorts(channel, v, 2)) return false;
            print_line(token == kTokenBucketClick ? "paint_bucket_click x %d y %d\n" : "paint_bucket_click_3 x %d y %d\n", v);
            return true;
        case kScriptPlay:
            if (!read_shorts(channel, v, 2)) return false;
            return token == kTokenBucketClick ? play_click(v[0], v[1]) : play_click3(v[0], v[1]);
        case kScriptList: {
            const int at = get_session_offset(channel);
            add_sl_short(275, at, -kCoordinateLimit, kCoordinateLimit);
            add_sl_short(276, at + 2, -kCoordinateLimit, kCoordinateLimit);
            return read_shorts(channel, v, 2);
        }
        default: return true;
    }
}

// ---- 88 ----

bool limit_token(short mode, session_channel* channel, char** text) {
    static const char* const kNames[] = {"top", "left", "bottom", "right"};
    int16_t v[4] = {};
    switch (mode) {
        case kScriptRegister:
            register_keyword("paint_bucket_limit_rect", proc_limit_rect);
            register_token(kTokenBucketLimit, proc_limit_rect, kNeedsDocument);
            return true;
        case kScriptParse:
            if (!parse_shorts(text, kNames, v, 4, -kCoordinateLimit, kCoordinateLimit) || !assure_eol(text)) return false;
            put(channel, kTokenBucketLimit, 0, v, 4);
            return true;
        case kScriptPrint:
            if (!read_shorts(channel, v, 4)) return false;
            print_line("paint_bucket_limit_rect top %d left %d bottom %d right %d\n", v);
            return true;
        case kScriptPlay: {
            if (!read_shorts(channel, v, 4)) return false;
            rt_limit = Rect{v[0], v[1], v[2], v[3]};
            if (global_pbs && global_pbs->mapped) {
                map_point(&rt_limit.left, &rt_limit.top);
                map_point(&rt_limit.right, &rt_limit.bottom);
            }
            rec_bucket_limit(rt_limit);
            rt_limit_yet = true;
            return true;
        }
        case kScriptList: {
            const int at = get_session_offset(channel);
            for (short i = 0; i < 4; ++i) add_sl_short(static_cast<short>(82 + i), at + 2 * i, -kCoordinateLimit, kCoordinateLimit);
            return read_shorts(channel, v, 4);
        }
        default: return true;
    }
}

// ---- 75 ----

// Token lengths are even: the byte after the hue table pads the record.
struct ColourRange {
    int16_t values[kRangeValues] = {};  // hue, saturation and value, each min then max
    uint8_t wraps = 0;
    uint8_t hues[kHueTableBytes] = {};
    uint8_t pad = 0;
};
constexpr short kColourRangeBytes = 2 * kRangeValues + 1 + kHueTableBytes + 1;

bool parse_range(session_channel* channel, char** text) {
    ColourRange r;
    if (!kw_next(text, "hue") || !kw_short(text, "min", &r.values[0], 0, 255) || !kw_short(text, "max", &r.values[1], 0, 255))
        return false;
    r.wraps = kw_optional(text, "wraps") ? 1 : 0;
    if (!kw_next(text, "saturation") || !kw_short(text, "min", &r.values[2], 0, 255) ||
        !kw_short(text, "max", &r.values[3], 0, 255) || !kw_next(text, "value") ||
        !kw_short(text, "min", &r.values[4], 0, 255) || !kw_short(text, "max", &r.values[5], 0, 255) || !assure_eol(text))
        return false;
    for (int h = 0; h < kHueTableBytes; ++h) {
        const bool in = h >= r.values[0] && h <= r.values[1];
        const bool outside = h < r.values[0] || h >= r.values[1];
        r.hues[h] = (r.wraps ? outside : in) ? 1 : 0;
    }
    token_header h{kTokenSeedFillData, 0, kTokenHeaderBytes + kColourRangeBytes};
    token_put_inner(channel, reinterpret_cast<char*>(&h), kTokenHeaderBytes, kPayloadHeader);
    token_put_inner(channel, reinterpret_cast<char*>(r.values), 2 * kRangeValues, kPayloadShorts);
    token_put_inner(channel, reinterpret_cast<char*>(&r.wraps), 1 + kHueTableBytes + 1, kPayloadRaw);
    return true;
}

bool read_range(session_channel* channel, ColourRange* r) {
    return read_shorts(channel, r->values, kRangeValues) &&
           session_get_bytes(channel, reinterpret_cast<char*>(&r->wraps), 1 + kHueTableBytes + 1, kPayloadRaw) == kReadOk;
}

bool range_token(short mode, session_channel* channel, char** text) {
    ColourRange r;
    switch (mode) {
        case kScriptRegister:
            register_keyword("seed_fill_data", proc_seed_fill_data);
            register_token(kTokenSeedFillData, proc_seed_fill_data, kNeedsDocument);
            return true;
        case kScriptParse: return parse_range(channel, text);
        case kScriptPrint: {
            if (!read_range(channel, &r)) return false;
            char line[200];
            std::snprintf(line, sizeof line, "seed_fill_data hue min %d max %d%s saturation min %d max %d value min %d max %d\n",
                          r.values[0], r.values[1], r.wraps ? " wraps" : "", r.values[2], r.values[3], r.values[4], r.values[5]);
            script_output(line);
            return true;
        }
        case kScriptList: {
            const int at = get_session_offset(channel);
            for (short i = 0; i < kRangeValues; ++i) add_sl_short(static_cast<short>(277 + i), at + 2 * i, 0, 255);
            add_sl_check_box(283, at + 2 * kRangeValues);
            return read_range(channel, &r);
        }
        case kScriptPlay: return read_range(channel, &r);  // the range is not applied
        default: return true;
    }
}

// ---- 14 (no text form) ----

// The colour into a rectangle of the document, weighted by its selection bytes.
void fill_rect_through_selection(canvas* doc, Rect r, uint32_t colour) {
    r.top = std::max<int16_t>(r.top, 0);
    r.left = std::max<int16_t>(r.left, 0);
    r.bottom = std::min(r.bottom, doc->height);
    r.right = std::min(r.right, doc->width);
    const int w = r.right - r.left;
    if (w <= 0 || r.bottom <= r.top || !doc->pd.valid()) return;
    host_row<unsigned> row(static_cast<size_t>(w));
    if (!row) return;
    for (int y = r.top; y < r.bottom; ++y) {
        std::fill(row.get(), row.get() + w, colour & 0x00FFFFFFu);
        pic_put_obey_frisket(doc, static_cast<short>(y), r.left, static_cast<short>(w), row.get(), nullptr);
    }
}

bool rectangle_token(short mode, session_channel* channel, token_header* header) {
    struct Payload {
        uint32_t colour;
        int16_t rect[4];
    } p{};
    switch (mode) {
        case kScriptRegister: register_token(kTokenRectangleFill, proc_rectangle_fill, kNeedsDocument); return true;
        case kScriptPrint:
        case kScriptList:
        case kScriptPlay: {
            if (session_get_bytes(channel, reinterpret_cast<char*>(&p.colour), 4, kPayloadLongs3) != kReadOk ||
                !read_shorts(channel, p.rect, 4))
                return false;
            if (mode != kScriptPlay) return true;
            canvas* doc = canvas::main_buffer;
            if (!doc) return false;
            Rect r{p.rect[0], p.rect[1], p.rect[2], p.rect[3]};
            if (global_pbs && global_pbs->mapped) xform_Rect(global_pbs, &r);
            if (header && header->arg != 0) fill_rect_through_selection(doc, r, p.colour);
            else fill_picture_rect(doc, r, p.colour, false, true);
            inval_picture_rect(doc, &r);
            return true;
        }
        default: return true;
    }
}

// ---- parameter 50 ----

bool threshold_token(short mode, session_channel* channel, char** text) {
    int32_t value = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("mask_threshold_slider", proc_threshold_slider);
            register_parameter_number(kParamMaskThreshold, proc_threshold_slider, true);
            return true;
        case kScriptParse: input_long_parameter(channel, *text, kParamMaskThreshold, kSliderDecimal); return true;
        case kScriptPrint:
            if (session_get_bytes(channel, reinterpret_cast<char*>(&value), 4, kPayloadLongs3) != kReadOk) return false;
            output_slider_change("mask_threshold_slider", value, kSliderDecimal);
            return true;
        case kScriptPlay:
            if (session_get_bytes(channel, reinterpret_cast<char*>(&value), 4, kPayloadLongs3) != kReadOk) return false;
            mask_threshold = value;
            match_luminance_min = static_cast<int16_t>(value / 257);
            return true;
        case kScriptList:
            add_sl_slider_fixed(297, get_session_offset(channel), 0, kFixedOne, 0, 0);
            return session_get_bytes(channel, reinterpret_cast<char*>(&value), 4, kPayloadLongs3) == kReadOk;
        default: return true;
    }
}

}  // namespace

void rec_bucket_click(short token, int16_t x, int16_t y) {
    const int16_t v[2] = {x, y};
    put(nullptr, token, 0, v, 2);
}

void rec_bucket_limit(const Rect& r) {
    const int16_t v[4] = {r.top, r.left, r.bottom, r.right};
    put(nullptr, kTokenBucketLimit, 0, v, 4);
}

bool proc_tessary3_paintbucket_down(short mode, session_channel* channel, token_header*, char** text, bool) {
    return click_token(kTokenBucketClick3, mode, channel, text, proc_tessary3_paintbucket_down);
}
bool proc_paintbucket_down(short mode, session_channel* channel, token_header*, char** text, bool) {
    return click_token(kTokenBucketClick, mode, channel, text, proc_paintbucket_down);
}
bool proc_limit_rect(short mode, session_channel* channel, token_header*, char** text, bool) {
    return limit_token(mode, channel, text);
}
bool proc_seed_fill_data(short mode, session_channel* channel, token_header*, char** text, bool) {
    return range_token(mode, channel, text);
}
bool proc_rectangle_fill(short mode, session_channel* channel, token_header* header, char**, bool) {
    return rectangle_token(mode, channel, header);
}
bool proc_threshold_slider(short mode, session_channel* channel, token_header*, char** text, bool) {
    return threshold_token(mode, channel, text);
}

void InstallPaintBucketClickHandlers() {
    install_script_handler(ScriptHandlerSlot::proc_tessary3_paintbucket_down, proc_tessary3_paintbucket_down);
    install_script_handler(ScriptHandlerSlot::proc_paintbucket_down, proc_paintbucket_down);
    install_script_handler(ScriptHandlerSlot::proc_limit_rect, proc_limit_rect);
    install_script_handler(ScriptHandlerSlot::proc_seed_fill_data, proc_seed_fill_data);
    install_script_handler(ScriptHandlerSlot::proc_rectangle_fill, proc_rectangle_fill);
    install_script_handler(ScriptHandlerSlot::proc_threshold_slider, proc_threshold_slider);
}
