// The script handler of colour range selection (token 109): "colour_select" replaces the
// selection, "colour_mask" makes a new channel. The printed vocabulary ("color_select hf ...")
// reads back as well as the parsed one ("colour_select hueR ...").
#include <cctype>
#include <cstdio>
#include <cstring>

#include "edit/colour_select.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

using Vimbo::Tessary::Effects::ColourSelectArguments;

namespace {

constexpr short kNeedsDocument = TOKEN_NEEDS_DOCUMENT;
constexpr int32_t kPayloadBytes = 6 * 4 + 4 + 2;
// Rows of the script editor: the six values, the colour, the inverted flag.
constexpr short kFirstValueRow = 214, kColourRow = 220, kInvertedRow = 221;
constexpr float kRangeMax = 1.0f, kFeatherMax = 2.0f, kFirstStep = 0.01f;

// The six values in payload order: range then feather, for hue, saturation and lightness.
struct Payload {
    float values[6] = {1.0f, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f};
    int32_t colour = 0;
    int16_t inverted = 0;
};

void put(session_channel* channel, const void* data, short n, short type) {
    token_put_inner(channel, static_cast<const char*>(data), n, type);
}

void write_payload(session_channel* channel, short argument, const Payload& p) {
    const token_header h{kTokenColourMask, argument, kTokenHeaderBytes + kPayloadBytes};
    put(channel, &h, kTokenHeaderBytes, kPayloadHeader);
    put(channel, p.values, sizeof p.values, kPayloadLongs);
    put(channel, &p.colour, 4, kPayloadLongs);
    put(channel, &p.inverted, 2, kPayloadShorts);
}

bool read_payload(session_channel* channel, Payload* p) {
    return session_get_bytes(channel, reinterpret_cast<char*>(p->values), sizeof p->values, kPayloadLongs) == kReadOk &&
           session_get_bytes(channel, reinterpret_cast<char*>(&p->colour), 4, kPayloadLongs) == kReadOk &&
           session_get_bytes(channel, reinterpret_cast<char*>(&p->inverted), 2, kPayloadShorts) == kReadOk;
}

// Which words name the values: the parsed vocabulary and the printed one.
struct Vocabulary {
    const char* values[6];
    const char* red;
    const char* green;
    const char* blue;
    const char* invert;
};
constexpr Vocabulary kParsed{{"hueR", "hueF", "satR", "satF", "valR", "valF"}, "redCol", "greenCol", "blueCol", "invert"};
constexpr Vocabulary kPrinted{{"hf", "he", "sf", "se", "vf", "ve"}, "red", "green", "blue", "inv"};

bool starts_printed(char* const* text) {
    const char* q = *text;
    while (*q == ' ' || *q == '\t') ++q;
    return q[0] == 'h' && q[1] == 'f' && std::isspace(static_cast<unsigned char>(q[2]));
}

bool parse(session_channel* channel, char** text, bool mask) {
    const Vocabulary& v = starts_printed(text) ? kPrinted : kParsed;
    Payload p;
    for (int i = 0; i < 6; ++i)
        if (!kw_float(text, v.values[i], &p.values[i], 0.0f, i % 2 ? kFeatherMax : kRangeMax)) return false;
    int red, green, blue, invert;
    if (!kw_int(text, v.red, &red, 0, 255) || !kw_int(text, v.green, &green, 0, 255) || !kw_int(text, v.blue, &blue, 0, 255) ||
        !kw_int(text, v.invert, &invert, 0, 255) || !assure_eol(text))
        return false;
    p.colour = red << 16 | green << 8 | blue;
    p.inverted = static_cast<int16_t>(invert);
    write_payload(channel, mask ? 1 : 0, p);
    return true;
}

void print(const Payload& p, bool mask) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s hf %10.5f he %10.5f sf %10.5f se %10.5f vf %10.5f ve %10.5f red %d green %d blue %d inv %d\n",
                  mask ? "color_mask" : "color_select", p.values[0], p.values[1], p.values[2], p.values[3], p.values[4],
                  p.values[5], (p.colour >> 16) & 0xFF, (p.colour >> 8) & 0xFF, p.colour & 0xFF, p.inverted);
    script_output(line);
}

void play(const Payload& p, bool mask) {
    ColourSelectArguments& a = scriptParams;
    a.h_range = p.values[0], a.h_feather = p.values[1];
    a.s_range = p.values[2], a.s_feather = p.values[3];
    a.v_range = p.values[4], a.v_feather = p.values[5];
    a.colour = p.colour;
    a.inverted = p.inverted != 0;
    show_colour_select(true, !mask);
}

void list_rows(session_channel* channel) {
    const int at = get_session_offset(channel);
    for (short i = 0; i < 6; ++i)
        add_sl_slider_float(static_cast<short>(kFirstValueRow + i), at + 4 * i, 0.0f, i % 2 ? kFeatherMax : kRangeMax,
                            i == 0 ? kFirstStep : 0.0f, 0);
    add_sl_Pixel(kColourRow, at + 24);
    add_sl_check_box(kInvertedRow, at + 28);
}

}  // namespace

bool proc_colour_mask_cs(short mode, session_channel* channel, token_header* header, char** text, bool alternate) {
    const bool mask = header ? header->arg == 1 : alternate;
    Payload p;
    switch (mode) {
        case kScriptRegister:
            register_keyword_alternate("colour_select", proc_colour_mask_cs, false);
            register_keyword_alternate("colour_mask", proc_colour_mask_cs, true);
            register_keyword_alternate("color_select", proc_colour_mask_cs, false);
            register_keyword_alternate("color_mask", proc_colour_mask_cs, true);
            register_token(kTokenColourMask, proc_colour_mask_cs, kNeedsDocument);
            return true;
        case kScriptParse: return parse(channel, text, alternate);
        case kScriptPrint:
            if (!read_payload(channel, &p)) return false;
            print(p, mask);
            return true;
        case kScriptPlay:
            if (!read_payload(channel, &p)) return false;
            play(p, mask);
            return true;
        case kScriptList:
            list_rows(channel);
            return read_payload(channel, &p);
        default: return true;
    }
}
