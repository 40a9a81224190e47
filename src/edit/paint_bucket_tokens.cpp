// The paint bucket's option tokens: 266 (the current form, recorded with every fill) and the
// older 51 and 116, in the five modes of the script handlers.
#include <cstdio>

#include "edit/paint_bucket.h"
#include "edit/paint_bucket_options.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kOptionTokenFlags = TOKEN_STATE | TOKEN_CONTINUE_STEP;  // 0x101
constexpr int kMaxValues = 5;

// One token's form: keyword, the names of its values with their ranges, and the editor rows.
struct TokenForm {
    short token;
    const char* keyword;
    int count;
    const char* names[kMaxValues];
    short min[kMaxValues];
    short max[kMaxValues];
};

constexpr TokenForm kForms[] = {
    {kTokenBucketOptions, "paint_bucket_options", 3, {"what", "with", "direction"}, {0, 0, 0}, {20, 20, 8}},
    {kTokenBucketOptions3, "paint_bucket_options_3", 2, {"layer", "with"}, {0, 0}, {255, 255}},
    {kTokenBucketOptions5,
     "paint_bucket_options_5",
     5,
     {"layer", "with", "tolerance", "feather", "antialias"},
     {0, 0, 0, 0, 0},
     {255, 255, 255, 255, 1}},
};

const TokenForm& formOf(short token) {
    for (const TokenForm& f : kForms)
        if (f.token == token) return f;
    return kForms[0];
}

void putToken(session_channel* channel, const TokenForm& f, int16_t* values) {
    token_header h{f.token, 0, static_cast<int32_t>(kTokenHeaderBytes + 2 * f.count)};
    if (channel) {
        token_put_inner(channel, reinterpret_cast<char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put_inner(channel, reinterpret_cast<char*>(values), static_cast<short>(2 * f.count), kPayloadShorts);
    } else {
        token_put(reinterpret_cast<char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put(reinterpret_cast<char*>(values), static_cast<short>(2 * f.count), kPayloadShorts);
    }
}

bool parse(session_channel* channel, char** text, const TokenForm& f) {
    int16_t values[kMaxValues] = {};
    for (int i = 0; i < f.count; ++i)
        if (!kw_short(text, f.names[i], &values[i], f.min[i], f.max[i])) return false;
    if (!assure_eol(text)) return false;
    putToken(channel, f, values);
    return true;
}

bool readValues(session_channel* channel, const TokenForm& f, int16_t* values) {
    return session_get_bytes(channel, reinterpret_cast<char*>(values), static_cast<short>(2 * f.count),
                             kPayloadShorts) == kReadOk;
}

void print(const TokenForm& f, const int16_t* values) {
    char line[200];
    int n = std::snprintf(line, sizeof line, "%s", f.keyword);
    for (int i = 0; i < f.count; ++i) n += std::snprintf(line + n, sizeof line - size_t(n), " %s %d", f.names[i], values[i]);
    std::snprintf(line + n, sizeof line - size_t(n), "\n");
    script_output(line);
}

// The editor's rows: radio buttons labelled by indexed strings, and short fields.
void list(session_channel* channel, short token) {
    const int at = get_session_offset(channel);
    switch (token) {
    case kTokenBucketOptions:
        add_sl_radio_buttons(284, at, 5);
        add_sl_radio_buttons(271, at + 2, 4);
        add_sl_radio_buttons(289, at + 4, 8);
        break;
    case kTokenBucketOptions3:
        add_sl_radio_buttons(268, at, 3);
        add_sl_radio_buttons(271, at + 2, 4);
        break;
    default:
        add_sl_radio_buttons(268, at, 3);
        add_sl_radio_buttons(271, at + 2, 4);
        add_sl_short(407, at + 4, 0, 255);
        add_sl_short(408, at + 6, 0, 255);
        add_sl_short(409, at + 8, 0, 1);
        break;
    }
}

void pushLong(short category, int32_t value, bool flag) {
    if (GetBucketHost().update_long) GetBucketHost().update_long(category, value, flag);
}

// The fill source from a token: anything but 0 and 1 becomes 0, and the property bar shows it.
bool applyFillWith(short value) {
    if (value == FillWith::gValue) return false;
    FillWith::external_set_fill_with(value == 0 || value == 1 ? value : 0);
    return true;
}

void play266(const int16_t* v) {
    layer_to_fill = v[0];
    applyFillWith(v[1]);
    fill_tolerance = v[2];
    fill_feather = v[3];
    fill_antialias = v[4];
    slider_fill_feather = fill_feather * kFixedOne;
    recompute_fill_total_tolerance();
    pushLong(kCategoryBucketFeather, slider_fill_feather, false);
    slider_fill_tolerance = fill_tolerance * kFixedOne;
    recompute_fill_total_tolerance();
    pushLong(kCategoryBucketTolerance, slider_fill_tolerance, false);
    rt_limit_yet = false;
    int16_t again[5] = {layer_to_fill, FillWith::gValue, fill_tolerance, fill_feather, fill_antialias};
    putToken(nullptr, formOf(kTokenBucketOptions5), again);
}

void play116(const int16_t* v) {
    layer_to_fill = v[0];
    applyFillWith(v[1]);
    if (FillWith::gValue == 1) FillWith::external_set_fill_with(0);
    rt_limit_yet = false;
    // The parts without their sum: the next fill recomputes it.
    fill_tolerance = fill_feather = fill_antialias = 0;
    int16_t again[2] = {layer_to_fill, FillWith::gValue};
    putToken(nullptr, formOf(kTokenBucketOptions3), again);
}

// Directions 0 to 7 as gradient angles, 16.16 radians (90, 135, 180, 225, 270, 315, 0, 45 degrees).
constexpr int32_t kDirectionAngles[8] = {102944, 154416, 205888, 257360, 308832, 360304, 0, 51472};

void play51(const int16_t* v) {
    struct Pair {
        int16_t option, state;
    };
    constexpr Pair kWhat[5] = {{0, 2}, {0, 4}, {0, 1}, {0, 0}, {1, 3}};
    const Pair what = v[0] >= 0 && v[0] < 5 ? kWhat[v[0]] : Pair{0, 0};
    const short source = v[1] == 2 ? 2 : v[1] == 3 ? 1 : 0;
    const BucketHost& host = GetBucketHost();
    if (what.state != what_to_fill) {
        what_to_fill = what.state;
        pushLong(kCategoryWhatToFill, what_to_fill, true);
        if (host.set_tool) host.set_tool(kToolPaintBucket);
    }
    if (applyFillWith(source)) {
        pushLong(kCategoryFillWith, FillWith::gValue, true);
        if (host.update_void) host.update_void(kCategoryFillPreview, true);
    }
    if (what.option != layer_to_fill) {
        layer_to_fill = what.option;
        pushLong(kCategoryWhatToFill, layer_to_fill, true);
        if (host.set_tool) host.set_tool(kToolPaintBucket);
    }
    if (v[2] >= 0 && v[2] < 8) {
        if (host.set_gradient_angle) host.set_gradient_angle(kDirectionAngles[v[2]]);
        rt_limit_yet = false;
    }
    int16_t again[3] = {v[0], v[1], v[2]};
    putToken(nullptr, formOf(kTokenBucketOptions), again);
}

bool handle(short token, short mode, session_channel* channel, token_header* header, char** text, script_proc self) {
    const TokenForm& f = formOf(token);
    int16_t values[kMaxValues] = {};
    switch (mode) {
    case kScriptRegister:
        register_keyword(f.keyword, self);
        register_token(f.token, self, kOptionTokenFlags);
        return true;
    case kScriptParse: return parse(channel, text, f);
    case kScriptPrint:
        if (!readValues(channel, f, values)) return false;
        print(f, values);
        return true;
    case kScriptPlay:
        if (!readValues(channel, f, values)) return false;
        if (token == kTokenBucketOptions5) play266(values);
        else if (token == kTokenBucketOptions3) play116(values);
        else play51(values);
        return true;
    case kScriptList:
        list(channel, token);
        return readValues(channel, f, values);
    default: (void)header; return true;
    }
}

}  // namespace

bool proc_paintbucket_option(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenBucketOptions, mode, channel, header, text, proc_paintbucket_option);
}

bool proc_tessary3_paintbucket_options(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenBucketOptions3, mode, channel, header, text, proc_tessary3_paintbucket_options);
}

bool proc_tessary5_paintbucket_options(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenBucketOptions5, mode, channel, header, text, proc_tessary5_paintbucket_options);
}

void rec_paint_bucket_options() {
    int16_t values[5] = {layer_to_fill, FillWith::gValue, fill_tolerance, fill_feather, fill_antialias};
    putToken(nullptr, formOf(kTokenBucketOptions5), values);
}

void InstallPaintBucketScriptHandlers() {
    install_script_handler(ScriptHandlerSlot::proc_paintbucket_option, proc_paintbucket_option);
    install_script_handler(ScriptHandlerSlot::proc_tessary3_paintbucket_options, proc_tessary3_paintbucket_options);
    install_script_handler(ScriptHandlerSlot::proc_tessary5_paintbucket_options, proc_tessary5_paintbucket_options);
    InstallPaintBucketClickHandlers();
}
