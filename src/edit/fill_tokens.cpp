// Fill in scripts: "edit_fill" (352), recorded by the Fill effect and played through it, and
// the older "fill", "fill_3" and "opac_fill_3", which still play through the classic worker.
#include <cstdio>
#include <cstring>

#include "edit/fill_operation.h"
#include "edit/paint_bucket_options.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kFillTokenFlags = TOKEN_NEEDS_DOCUMENT;
constexpr int32_t kShortFillLength = kTokenHeaderBytes + 2;
constexpr int32_t kOpacityFillLength = kTokenHeaderBytes + 2 + kSaneBytes;
constexpr int32_t kEditFillLength = kTokenHeaderBytes + 2 + 4 + 4;
// Script editor labels.
constexpr short kLabelFillSource = 99;
constexpr short kLabelOpacity = 108;
constexpr short kLabelSourceSlider = 472;
constexpr short kLabelAmount = 459;
constexpr short kLabelColour = 1;
constexpr short kFillSourceButtons = 4;

// The payload of any fill token, in host order.
struct FillPayload {
    int16_t source = 0;
    double opacity = 1.0;  // token 145
    float amount = 1.0f;   // token 352
    uint32_t colour = 0;   // token 352
};

void put(session_channel* channel, const void* data, short n, short type) {
    if (channel) token_put_inner(channel, static_cast<const char*>(data), n, type);
    else token_put(static_cast<const char*>(data), n, type);
}

int32_t length_of(short token) {
    switch (token) {
    case kTokenOpacityFill3: return kOpacityFillLength;
    case kTokenEditFill: return kEditFillLength;
    default: return kShortFillLength;
    }
}

// Header and payload, into a session being built or (null) every recording session.
void write_token(session_channel* channel, short token, const FillPayload& p) {
    token_header h{token, 0, length_of(token)};
    put(channel, &h, kTokenHeaderBytes, kPayloadHeader);
    put(channel, &p.source, 2, kPayloadShorts);
    if (token == kTokenOpacityFill3) put(channel, &p.opacity, sizeof(double), kPayloadExtended);
    if (token == kTokenEditFill) {
        put(channel, &p.amount, 4, kPayloadLongs);
        put(channel, &p.colour, 4, kPayloadLongs);
    }
}

bool get(session_channel* channel, void* out, short n, short type) {
    return session_get_bytes(channel, static_cast<char*>(out), n, type) == kReadOk;
}

// Token 48 carries its source only at its full length; a shorter one means the colour.
bool read_payload(session_channel* channel, const token_header* h, short token, FillPayload& p) {
    if (token == kTokenFill && (!h || h->length != kShortFillLength)) return true;
    if (!get(channel, &p.source, 2, kPayloadShorts)) return false;
    if (token == kTokenOpacityFill3) return get(channel, &p.opacity, sizeof(double), kPayloadExtended);
    if (token == kTokenEditFill) return get(channel, &p.amount, 4, kPayloadLongs) && get(channel, &p.colour, 4, kPayloadLongs);
    return true;
}

bool parse(session_channel* channel, char** text, short token) {
    FillPayload p;
    switch (token) {
    case kTokenFill:
        if (kw_optional(text, "with") && !kw_short(text, nullptr, &p.source, 0, 20)) return false;
        break;
    case kTokenFill3:
        if (!kw_short(text, "with", &p.source, 0, 255)) return false;
        break;
    case kTokenOpacityFill3:
        if (!kw_short(text, "with", &p.source, 0, 255) || !kw_double(text, "opacity", &p.opacity, 0.0, 1.0)) return false;
        break;
    default: {
        short red = 0, green = 0, blue = 0;
        if (!kw_short(text, "apreture_type", &p.source, 0, 4) || !kw_float(text, "amount", &p.amount, 0.0f, 1.0f) ||
            !kw_short(text, "red1", &red, 0, 255) || !kw_short(text, "green1", &green, 0, 255) ||
            !kw_short(text, "blue1", &blue, 0, 255))
            return false;
        p.colour = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
        break;
    }
    }
    if (!assure_eol(text)) return false;
    write_token(channel, token, p);
    return true;
}

void print(short token, const FillPayload& p) {
    char line[200];
    switch (token) {
    case kTokenFill: std::snprintf(line, sizeof line, "fill with %d\n", p.source); break;
    case kTokenFill3: std::snprintf(line, sizeof line, "fill_3 with %d\n", p.source); break;
    case kTokenOpacityFill3: std::snprintf(line, sizeof line, "opac_fill_3 with %d opacity %8.5f\n", p.source, p.opacity); break;
    default:
        std::snprintf(line, sizeof line, "edit_fill apreture_type %d amount %10.5f red1 %u green1 %u blue1 %u\n", p.source,
                      static_cast<double>(p.amount), (p.colour >> 16) & 255u, (p.colour >> 8) & 255u, p.colour & 255u);
        break;
    }
    script_output(line);
}

void list(session_channel* channel, const token_header* h, short token) {
    const int at = get_session_offset(channel);
    if (token == kTokenEditFill) {
        add_sl_slider_short(kLabelSourceSlider, at, 0, 4, 0);
        add_sl_slider_float(kLabelAmount, at + 2, 0.0099f, 1.0f, 0.01f, 3);
        add_sl_Pixel(kLabelColour, at + 6);
        return;
    }
    if (token != kTokenFill || (h && h->length == kShortFillLength)) add_sl_radio_buttons(kLabelFillSource, at, kFillSourceButtons);
    if (token == kTokenOpacityFill3) add_sl_slider_double(kLabelOpacity, at + 2, 0.0, 1.0, 1.0 / 256, 3);
}

void play(short token, const FillPayload& p) {
    if (token == kTokenEditFill) {
        FillEffectArguments args;
        args.fill_source = p.source;
        args.amount = p.amount;
        args.fill_colour = p.colour;
        EffectsManager::scriptEffect("Fill", args, kTokenEditFill);
        return;
    }
    FillWith::external_set_fill_with(p.source);
    if (token == kTokenFill3) fill_opacity = 1.0;
    if (token == kTokenOpacityFill3) fill_opacity = p.opacity;
    do_fill(-1, false, true);
}

const char* keyword_of(short token) {
    switch (token) {
    case kTokenFill: return "fill";
    case kTokenFill3: return "fill_3";
    case kTokenOpacityFill3: return "opac_fill_3";
    default: return "edit_fill";
    }
}

bool handle(short token, short mode, session_channel* channel, token_header* header, char** text, script_proc self) {
    FillPayload p;
    switch (mode) {
    case kScriptRegister:
        register_keyword(keyword_of(token), self);
        register_token(token, self, kFillTokenFlags);
        return true;
    case kScriptParse: return parse(channel, text, token);
    case kScriptPrint:
        if (!read_payload(channel, header, token, p)) return false;
        print(token, p);
        return true;
    case kScriptPlay:
        if (!read_payload(channel, header, token, p)) return false;
        play(token, p);
        return true;
    case kScriptList:
        list(channel, header, token);
        return read_payload(channel, header, token, p);
    default: return true;
    }
}

}  // namespace

bool proc_fill(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenFill, mode, channel, header, text, proc_fill);
}
bool proc_tessary3_fill(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenFill3, mode, channel, header, text, proc_tessary3_fill);
}
bool proc_p3_fill_with_opacity(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenOpacityFill3, mode, channel, header, text, proc_p3_fill_with_opacity);
}
bool proc_edit_fill(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenEditFill, mode, channel, header, text, proc_edit_fill);
}

void rec_fill(const FillEffectArguments& args) {
    FillPayload p;
    p.source = args.fill_source;
    p.amount = args.amount;
    p.colour = args.fill_colour;
    write_token(nullptr, kTokenEditFill, p);
}

void InstallFillScriptHandlers() {
    install_script_handler(ScriptHandlerSlot::proc_fill, proc_fill);
    install_script_handler(ScriptHandlerSlot::proc_tessary3_fill, proc_tessary3_fill);
    install_script_handler(ScriptHandlerSlot::proc_p3_fill_with_opacity, proc_p3_fill_with_opacity);
    install_script_handler(ScriptHandlerSlot::proc_edit_fill, proc_edit_fill);
}
