// Script handlers of the reference-layer tokens: free transform (184), commit (185), set
// transform (183), the shapes' duplicate transform (228) and place (179), in the five modes.
#include <cmath>
#include <cstdio>
#include <string>

#include "document/items.h"
#include "document/layer_host.h"
#include "document/reference_commands.h"
#include "document/reference_layers.h"
#include "document/undo.h"
#include "document/undo_records.h"
#include "edit/reference_tokens.h"
#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

ReferenceTokenHost gReferenceTokenHost;

constexpr short kReferenceTokenFlags = 2;
constexpr double kOne = 65536.0;
constexpr int32_t kPiFixed = 205888;  // pi in 16.16, rounded up
constexpr int kTransformValues = 12, kFixedPayloadBytes = 52;
constexpr short kLabelHOffset = 172, kLabelVOffset = 173, kLabelHScale = 372, kLabelVScale = 373,
                kLabelSlant = 371, kLabelAngle = 264;
constexpr int32_t kScaleMin = 655, kScaleMax = 655360;

const char* const kTransformKeys[kTransformValues] = {
    "source_x",     "source_y",     "forwards_xx",  "forwards_xy",  "forwards_yx", "forwards_yy",
    "backwards_xx", "backwards_xy", "backwards_yx", "backwards_yy", "dest_x",      "dest_y"};

canvas* main_doc() { return canvas::main_buffer; }
cruiser* current_item() { return canvas::main_buffer ? canvas::main_buffer->selected_cruiser : nullptr; }

bool get_short(session_channel* c, int16_t* v) {
    return session_get_bytes(c, reinterpret_cast<char*>(v), 2, kPayloadShorts) == kReadOk;
}
bool get_long(session_channel* c, int32_t* v) {
    return session_get_bytes(c, reinterpret_cast<char*>(v), 4, kPayloadLongs) == kReadOk;
}
bool get_double(session_channel* c, double* v) {
    return session_get_bytes(c, reinterpret_cast<char*>(v), 8, kPayloadExtended) == kReadOk;
}

struct TransformToken {
    int16_t flag = 0, word = 0;  // retain mask, then interpolation (183) or pyramid (179)
    ref_trans t{};
    std::string path;  // 179 only, as stored
};

bool get_transform(session_channel* c, TransformToken& out) {
    if (!get_short(c, &out.flag) || !get_short(c, &out.word)) return false;
    int32_t* v = &out.t.source_x;
    for (int i = 0; i < kTransformValues; ++i)
        if (!get_long(c, &v[i])) return false;
    return true;
}

bool get_path(session_channel* c, const token_header* header, std::string& out) {
    const int32_t bytes = header ? header->length - 8 - kFixedPayloadBytes : 0;
    if (bytes <= 0) return bytes == 0;
    std::string raw(static_cast<size_t>(bytes), '\0');
    if (session_get_bytes(c, raw.data(), static_cast<short>(bytes), kPayloadRaw) != kReadOk) return false;
    const size_t length = static_cast<unsigned char>(raw[0]);
    out = raw.substr(1, length);
    return true;
}

// The four 16.16 values of one line, from key `first` on.
bool parse_fixed_values(char** text, ref_trans& t, int first) {
    int32_t* v = &t.source_x;
    for (int i = first; i < first + 4; ++i)
        if (!kw_fixed(text, kTransformKeys[i], &v[i], 1, 0)) return false;
    return assure_eol(text);
}

// The second and third lines of a transform token.
bool parse_continuations(char** text, ref_trans& t, const char* second, const char* third) {
    char line[kScriptLineBuffer];
    char* p = nullptr;
    if (!continuation_line(&p, line, second) || !parse_fixed_values(&p, t, 4)) return false;
    char line3[kScriptLineBuffer];
    char* q = nullptr;
    return continuation_line(&q, line3, third) && parse_fixed_values(&q, t, 8);
}

void print_transform_lines(const std::string& first_line, const ref_trans& t, const char* second, const char* third) {
    const int32_t* v = &t.source_x;
    auto f = [&](int i) { return v[i] / kOne; };
    char line[kScriptLineBuffer * 2];
    std::snprintf(line, sizeof line, "%s source_x %8.5f source_y %8.5f forwards_xx %8.5f forwards_xy %8.5f\n",
                  first_line.c_str(), f(0), f(1), f(2), f(3));
    script_output(line);
    std::snprintf(line, sizeof line, "%s forwards_yx %8.5f forwards_yy %8.5f backwards_xx %8.5f backwards_xy %8.5f\n",
                  second, f(4), f(5), f(6), f(7));
    script_output(line);
    std::snprintf(line, sizeof line, "%s backwards_yx %8.5f backwards_yy %8.5f dest_x %8.5f dest_y %8.5f\n", third,
                  f(8), f(9), f(10), f(11));
    script_output(line);
}

void play_set_transform(const TransformToken& k) {
    ref_trans t = k.t;
    if (cruiser* item = current_item()) {
        // The recorded source point is replaced by the layer's own pixel origin.
        t.source_x = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(item->origin_h)) << 16);
        t.source_y = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(item->origin_v)) << 16);
        auto* l = dynamic_cast<layer*>(item);
        if (l && l->kind == kItemRaster && l->pd.valid() && l->reference_kind == kReferenceLayer) {
            apply_ref_transform(main_doc(), l, t, k.flag != 0, k.word);
        }
    } else {
        return;
    }
    rec_set_transform(&k.t, k.flag != 0, k.word);
}

// Degrees to a 16.16 angle in radians, rounded as the shapes' dialog does.
int32_t fixed_angle(double degrees) {
    const double half_turns = std::trunc(degrees / 180.0 * kOne + 0.5);
    return static_cast<int32_t>(std::trunc(half_turns * kPiFixed / kOne));
}

struct DuplicateToken {
    double offsets[2] = {0, 0};
    int32_t scales[2] = {0, 0};
    double slant = 0, angle = 0;
};

bool get_duplicate(session_channel* c, DuplicateToken& d) {
    return get_double(c, &d.offsets[0]) && get_double(c, &d.offsets[1]) && get_long(c, &d.scales[0]) &&
           get_long(c, &d.scales[1]) && get_double(c, &d.slant) && get_double(c, &d.angle);
}

void play_duplicate(const DuplicateToken& d) {
    dup_transform.dest_x = static_cast<int32_t>(std::trunc(d.offsets[0] * kOne + 0.5));
    dup_transform.dest_y = static_cast<int32_t>(std::trunc(d.offsets[1] * kOne + 0.5));
    const standard_xform s{d.scales[0], d.scales[1], fixed_angle(d.angle), fixed_angle(d.slant)};
    standard_xform_to_transform(&s, &dup_transform);
    rec_set_duplicate_transform(d.offsets[0], d.offsets[1], d.scales[0], d.scales[1], d.slant, d.angle);
}

bool bare_reference_token(short mode, script_proc self, short token, const char* keyword, void (*play)(),
                          session_channel* channel, char** text) {
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, kReferenceTokenFlags);
            return true;
        case kScriptParse: {
            if (!assure_eol(text)) return false;
            const token_header h{token, 0, kTokenHeaderBytes};
            token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
            return true;
        }
        case kScriptPrint: {
            const std::string line = std::string(keyword) + "\n";
            script_output(line.c_str());
            return true;
        }
        case kScriptPlay: play(); return true;
        default: return true;
    }
}

}  // namespace

void reference_token_free_transform(canvas* doc) { floater_to_reference(doc); }
void reference_token_commit(canvas* doc, cruiser* item) { reference_to_floater(doc, dynamic_cast<layer*>(item)); }

void SetReferenceTokenHost(const ReferenceTokenHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetReferenceTokenHost");
    gReferenceTokenHost = host;
}
const ReferenceTokenHost& GetReferenceTokenHost() { return gReferenceTokenHost; }

bool proc_free_transform(short mode, session_channel* channel, token_header*, char** text, bool) {
    return bare_reference_token(
        mode, proc_free_transform, kTokenFreeTransform, "free_transform",
        [] { gReferenceTokenHost.free_transform(main_doc()); }, channel, text);
}

bool proc_commit_transform(short mode, session_channel* channel, token_header*, char** text, bool) {
    return bare_reference_token(
        mode, proc_commit_transform, kTokenCommitTransform, "commit_transform",
        [] { gReferenceTokenHost.commit_transform(main_doc(), current_item()); }, channel, text);
}

bool proc_set_transform(short mode, session_channel* channel, token_header*, char** text, bool) {
    TransformToken k;
    switch (mode) {
        case kScriptRegister:
            register_keyword("set_transform", proc_set_transform);
            register_token(kTokenSetTransform, proc_set_transform, kReferenceTokenFlags);
            return true;
        case kScriptParse: {
            short retain = 0, interpolation = 0;
            if (!kw_short(text, "retain_mask", &retain, 0, 1) || !kw_short(text, "interpolation", &interpolation, 1, 0) ||
                !kw_fixed(text, "source_x", &k.t.source_x, 1, 0) || !kw_fixed(text, "source_y", &k.t.source_y, 1, 0) ||
                !kw_fixed(text, "forwards_xx", &k.t.forwards_xx, 1, 0) ||
                !kw_fixed(text, "forwards_xy", &k.t.forwards_xy, 1, 0) || !assure_eol(text) ||
                !parse_continuations(text, k.t, "settransform2", "settransform3"))
                return false;
            put_set_transform(channel, &k.t, retain, interpolation);
            return true;
        }
        case kScriptPrint: {
            if (!get_transform(channel, k)) return false;
            const std::string first =
                "set_transform retain_mask " + std::to_string(k.flag) + " interpolation " + std::to_string(k.word);
            print_transform_lines(first, k.t, "settransform2", "settransform3");
            return true;
        }
        case kScriptPlay:
            if (!get_transform(channel, k)) return false;
            play_set_transform(k);
            return true;
        case kScriptList: return get_transform(channel, k);
        default: return true;
    }
}

bool proc_set_duplicate_transform(short mode, session_channel* channel, token_header*, char** text, bool) {
    DuplicateToken d;
    switch (mode) {
        case kScriptRegister:
            register_keyword("set_duplicate_transform", proc_set_duplicate_transform);
            register_token(kTokenSetDuplicateTransform, proc_set_duplicate_transform, kReferenceTokenFlags);
            return true;
        case kScriptParse:
            if (!kw_double(text, "h_offset", &d.offsets[0], 1, 0) || !kw_double(text, "v_offset", &d.offsets[1], 1, 0) ||
                !kw_fixed(text, "h_scale", &d.scales[0], 0.01, 10) || !kw_fixed(text, "v_scale", &d.scales[1], 0.01, 10) ||
                !kw_double(text, "slant", &d.slant, -90, 90) || !kw_double(text, "angle", &d.angle, -360, 360) ||
                !assure_eol(text))
                return false;
            put_set_duplicate_transform(channel, d.offsets, d.scales, d.slant, d.angle);
            return true;
        case kScriptPrint: {
            if (!get_duplicate(channel, d)) return false;
            char line[kScriptLineBuffer];
            std::snprintf(line, sizeof line,
                          "set_duplicate_transform h_offset %4.2f v_offset %4.2f h_scale %8.3f v_scale %8.3f slant "
                          "%4.2f angle %4.2f\n",
                          d.offsets[0], d.offsets[1], d.scales[0] / kOne, d.scales[1] / kOne, d.slant, d.angle);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!get_duplicate(channel, d)) return false;
            play_duplicate(d);
            return true;
        case kScriptList: {
            const int at = get_session_offset(channel);
            constexpr int kDoubleBytes = 12;
            add_sl_double(kLabelHOffset, at, 1.0, 0.0);
            add_sl_double(kLabelVOffset, at + kDoubleBytes, 1.0, 0.0);
            add_sl_Fixed(kLabelHScale, at + 2 * kDoubleBytes, kScaleMin, kScaleMax);
            add_sl_Fixed(kLabelVScale, at + 2 * kDoubleBytes + 4, kScaleMin, kScaleMax);
            add_sl_double(kLabelSlant, at + 2 * kDoubleBytes + 8, 1.0, 0.0);
            add_sl_double(kLabelAngle, at + 3 * kDoubleBytes + 8, 1.0, 0.0);
            return get_duplicate(channel, d);
        }
        default: return true;
    }
}

bool proc_place(short mode, session_channel* channel, token_header* header, char** text, bool) {
    TransformToken k;
    switch (mode) {
        case kScriptRegister:
            register_keyword("place", proc_place);
            register_token(kTokenPlace, proc_place, kReferenceTokenFlags);
            return true;
        case kScriptParse: {
            TKVStringUTF8 path;
            short retain = 0, pyramid = 0;
            if (!input_qstring(text, path) || !kw_short(text, "retain_mask", &retain, 0, 1) ||
                !kw_short(text, "pyramid", &pyramid, 1, 0) || !kw_fixed(text, "source_x", &k.t.source_x, 1, 0) ||
                !kw_fixed(text, "source_y", &k.t.source_y, 1, 0) ||
                !kw_fixed(text, "forwards_xx", &k.t.forwards_xx, 1, 0) ||
                !kw_fixed(text, "forwards_xy", &k.t.forwards_xy, 1, 0) || !assure_eol(text) ||
                !parse_continuations(text, k.t, "place2", "place3"))
                return false;
            put_place(channel, path.GetUTF8(), &k.t, retain, pyramid);
            return true;
        }
        case kScriptPrint: {
            if (!get_transform(channel, k) || !get_path(channel, header, k.path)) return false;
            const std::string first = "place \"" + k.path + "\" retain_mask " + std::to_string(k.flag) + " pyramid " +
                                      std::to_string(k.word);
            print_transform_lines(first, k.t, "place2", "place3");
            return true;
        }
        case kScriptPlay: {
            if (!get_transform(channel, k) || !get_path(channel, header, k.path)) return false;
            const TKVStringUTF8 path = script_encoded_path_to_pathname(TKVStringUTF8(k.path));
            gReferenceTokenHost.place_file(path.GetUTF8(), k.t, k.flag != 0);
            return true;
        }
        case kScriptList:
            return get_transform(channel, k) && get_path(channel, header, k.path);
        default: return true;
    }
}
