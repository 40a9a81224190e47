#include "scripting/header_tokens.h"

#include <cstring>
#include <string>

#include "core/fixed_point.h"
#include "core/random.h"
#include "core/rect.h"
#include "host/fixed_math.h"
#include "platform/date_time.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/script_list.h"
#include "scripting/scripting_host.h"
#include "scripting/text_reader.h"
#include "scripting/text_tokenizer.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr int kDateBytes = 14;
constexpr int kLine = 256;

bool read(session_channel* ch, void* dst, short n, short type) {
    return session_get_bytes(ch, static_cast<char*>(dst), n, type) == kReadOk;
}

void write_token(session_channel* ch, int16_t token, const void* payload, short n, short type) {
    token_header h{token, 0, static_cast<int32_t>(8 + n)};
    token_put_inner(ch, reinterpret_cast<char*>(&h), 8, kPayloadHeader);
    if (n > 0) token_put_inner(ch, static_cast<const char*>(payload), n, type);
}

// Writes a token again into every recording, as a record writer would.
void rerecord(int16_t token, const void* payload, short n, short type) {
    token_header h{token, 0, static_cast<int32_t>(8 + n)};
    token_put(reinterpret_cast<char*>(&h), 8, kPayloadHeader);
    if (n > 0) token_put(static_cast<const char*>(payload), n, type);
}

void print(const char* format, const char* text) {
    char line[kLine];
    const int n = std::snprintf(line, sizeof line, format, text);
    if (n >= kLine) line[kLine - 2] = '\n';
    script_output(line);
}

void print_number(const char* format, long long a, long long b = 0) {
    char line[kLine];
    std::snprintf(line, sizeof line, format, a, b);
    script_output(line);
}

void register_self(const char* keyword, int16_t token, short flags, script_proc self) {
    register_keyword(keyword, self);
    register_token(token, self, flags);
}

playback_state* state_of(char** text) { return reinterpret_cast<playback_state*>(text); }

// ---- Dates (tokens 11 and 12) ----

bool date_token(short mode, session_channel* ch, token_header*, char** text, int16_t token, const char* keyword,
                script_proc self) {
    int16_t f[7] = {};
    switch (mode) {
    case kScriptRegister: register_self(keyword, token, TOKEN_STATE | TOKEN_CONTINUE_STEP, self); return true;
    case kScriptParse: {
        DateTimeRec r;
        if (!string2DTR(text, &r) || !assure_eol(text)) return false;
        int16_t v[7] = {r.year, r.month, r.day, r.hour, r.minute, r.second, r.dayOfWeek};
        write_token(ch, token, v, kDateBytes, kPayloadShorts);
        return true;
    }
    case kScriptPrint: {
        if (!read(ch, f, kDateBytes, kPayloadShorts)) return false;
        DateTimeRec r{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
        unsigned char s[256];
        DTR2string(&r, s);
        std::string line = std::string(keyword) + " %s\n";
        print(line.c_str(), std::string(reinterpret_cast<char*>(s + 1), s[0]).c_str());
        return true;
    }
    case kScriptPlay: return read(ch, f, kDateBytes, kPayloadShorts);
    case kScriptList: {
        static const struct {
            short key, min, max;
        } rows[7] = {{237, 1904, 2040}, {238, 1, 12}, {239, 1, 31}, {240, 0, 23},
                     {241, 0, 59},      {242, 0, 59}, {243, 1, 7}};
        for (const auto& row : rows) {
            add_sl_short(row.key, get_session_offset(ch), row.min, row.max);
            if (!read(ch, nullptr, 2, kPayloadRaw)) return false;
        }
        return true;
    }
    default: return true;
    }
}

// ---- Length-prefixed strings (tokens 13, 47 and 81) ----

bool parse_pstring(session_channel* ch, char** text, int16_t token) {
    unsigned char s[256] = {};
    if (!input_qstring(text, s) || !assure_eol(text)) return false;
    const short size = static_cast<short>((s[0] + 2) & ~1);
    write_token(ch, token, s, size, kPayloadRaw);
    return true;
}

bool read_pstring(session_channel* ch, token_header* h, std::string* out) {
    unsigned char s[kPStringBuffer + 2] = {};
    if (session_get_pstring(ch, h, s) != kReadOk) return false;
    const int payload = h->length - kTokenHeaderBytes;
    // The length byte may not claim more than the token holds.
    if (payload < 1 || s[0] + 1 > payload) {
        error_scripting(kScriptErrorDamagedToken);
        return false;
    }
    out->assign(reinterpret_cast<char*>(s + 1), s[0]);
    return true;
}

// ---- The nested script of token 47 ----

bool start_nested(session_channel* ch, playback_state* state, const std::string& name) {
    if (playback_depth() >= kMaxNestedScripts) {
        stop_alert(kAlertTooDeep);
        return false;
    }
    if (ch->kind != kChannelLibrary) return true;
    const ScriptingHost& host = scripting_host();
    unsigned char pname[256];
    pname[0] = static_cast<unsigned char>(name.size() > 255 ? 255 : name.size());
    std::memcpy(pname + 1, name.data(), pname[0]);
    const short number = host.lookup_named_script(ch, pname);
    if (number < 0) return true;
    playback_init(number, state->mode);
    return true;
}

// ---- Reference rectangle (token 54) ----

void map_reference(playback_state* state, const Rect& r) {
    void* document = scripting_current_document();
    bool marquee = false;
    if (!scripting_is_selection(document, &marquee) || !marquee) {
        state->mapped = 0;
        return;
    }
    Rect s{};
    scripting_host().selection_rect(document, &s);
    state->mapped = 1;
    state->ref_origin_x = static_cast<int32_t>(static_cast<uint32_t>(r.left) << 16);
    state->ref_origin_y = static_cast<int32_t>(static_cast<uint32_t>(r.top) << 16);
    state->scale_x = FixRatio(static_cast<short>(s.right - s.left), static_cast<short>(r.right - r.left));
    state->scale_y = FixRatio(static_cast<short>(s.bottom - s.top), static_cast<short>(r.bottom - r.top));
    state->target_origin_x = static_cast<int32_t>(static_cast<uint32_t>(s.left) << 16);
    state->target_origin_y = static_cast<int32_t>(static_cast<uint32_t>(s.top) << 16);
}

// ---- Random seeds (token 105) ----

void reseed(int32_t core, const int32_t* brush) {
    start_rnd();  // marks the generator as going, so it continues from the seed below
    seed = core;
    if (brush) scripting_host().set_new_brush_seed(*brush);
}

int32_t brush_seed() { return scripting_host().get_new_brush_seed(); }

}  // namespace

bool pascal_string_token(short mode, session_channel* ch, token_header* h, char** text, int16_t token,
                         const char* keyword, short flags, short list_key, script_proc self, std::string* played) {
    std::string s;
    switch (mode) {
    case kScriptRegister: register_self(keyword, token, flags, self); return true;
    case kScriptParse: return parse_pstring(ch, text, token);
    case kScriptPrint: {
        if (!read_pstring(ch, h, &s)) return false;
        print((std::string(keyword) + " \"%s\"\n").c_str(), s.c_str());
        return true;
    }
    case kScriptPlay:
        if (!read_pstring(ch, h, &s)) return false;
        if (played) *played = s;
        return true;
    case kScriptList:
        add_sl_pascal_string(list_key, get_session_offset(ch), static_cast<short>(h->length - kTokenHeaderBytes));
        return read(ch, nullptr, static_cast<short>(h->length - kTokenHeaderBytes), kPayloadRaw);
    default: return true;
    }
}

bool proc_start_time(short mode, session_channel* ch, token_header* h, char** text, bool) {
    return date_token(mode, ch, h, text, kTokenStartTime, "start_time", proc_start_time);
}

bool proc_end_time(short mode, session_channel* ch, token_header* h, char** text, bool) {
    return date_token(mode, ch, h, text, kTokenEndTime, "end_time", proc_end_time);
}

bool proc_artist_name(short mode, session_channel* ch, token_header* h, char** text, bool) {
    return pascal_string_token(mode, ch, h, text, kTokenArtistName, "artist_name", TOKEN_STATE | TOKEN_CONTINUE_STEP, 244,
                        proc_artist_name);
}

bool proc_instruction_string(short mode, session_channel* ch, token_header* h, char** text, bool) {
    return pascal_string_token(mode, ch, h, text, kTokenInstruction, "instruction_string", TOKEN_STATE, 247,
                        proc_instruction_string);
}

bool proc_playback(short mode, session_channel* ch, token_header* h, char** text, bool) {
    std::string name;
    if (!pascal_string_token(mode, ch, h, text, kTokenPlaybackSession, "playback_session", TOKEN_STATE | TOKEN_LIBRARY_ITEM,
                      245, proc_playback, &name))
        return false;
    if (mode != kScriptPlay) return true;
    return start_nested(ch, state_of(text), name);
}

bool proc_playback_reference(short mode, session_channel* ch, token_header*, char** text, bool) {
    int16_t v[4] = {};  // top, left, bottom, right
    static const char* const names[4] = {"top", "left", "bottom", "right"};
    switch (mode) {
    case kScriptRegister:
        register_self("playback_reference_rectangle", kTokenReferenceRect, TOKEN_NEEDS_DOCUMENT | TOKEN_CONTINUE_STEP,
                      proc_playback_reference);
        return true;
    case kScriptParse:
        for (int i = 0; i < 4; ++i)
            if (!kw_short(text, names[i], &v[i], -32767, 32767)) return false;
        if (!assure_eol(text)) return false;
        write_token(ch, kTokenReferenceRect, v, 8, kPayloadShorts);
        return true;
    case kScriptPrint: {
        if (!read(ch, v, 8, kPayloadShorts)) return false;
        char line[kLine];
        std::snprintf(line, sizeof line, "playback_reference_rectangle top %d left %d bottom %d right %d\n", v[0], v[1],
                      v[2], v[3]);
        script_output(line);
        return true;
    }
    case kScriptPlay: {
        if (!read(ch, v, 8, kPayloadShorts)) return false;
        map_reference(state_of(text), Rect{v[0], v[1], v[2], v[3]});
        rerecord(kTokenReferenceRect, v, 8, kPayloadShorts);
        return true;
    }
    case kScriptList: {
        static const short keys[4] = {82, 83, 84, 85};
        for (short key : keys) {
            add_sl_short(key, get_session_offset(ch), 1, 0);
            if (!read(ch, nullptr, 2, kPayloadRaw)) return false;
        }
        return true;
    }
    default: return true;
    }
}

bool proc_view_rot_angle(short mode, session_channel* ch, token_header*, char** text, bool) {
    int32_t angle = 0;
    switch (mode) {
    case kScriptRegister: register_self("view_rot_angle", kTokenViewRotAngle, TOKEN_NEEDS_DOCUMENT, proc_view_rot_angle); return true;
    case kScriptParse: {
        // The writer quotes the angle in radians; a bare whole number is the raw 16.16 value.
        skwhit(text);
        if (**text == '"') {
            ++*text;
            double radians;
            if (!getdouble(text, &radians) || **text != '"') return script_error(kErrNotANumber);
            ++*text;
            // Past the 16.16 range the angle saturates (an angle of more than 32,767 radians
            // turns the view as far as any other).
            angle = saturating_fixed(radians, Rounding::kHalfAway);
        } else if (!kw_long(text, nullptr, &angle, 1, 0)) {
            return false;
        }
        if (!assure_eol(text)) return false;
        write_token(ch, kTokenViewRotAngle, &angle, 4, kPayloadLongs3);
        return true;
    }
    case kScriptPrint: {
        if (!read(ch, &angle, 4, kPayloadLongs3)) return false;
        char line[kLine];
        std::snprintf(line, sizeof line, "view_rot_angle \"%f\"\n", angle / 65536.0);
        script_output(line);
        return true;
    }
    case kScriptPlay: return read(ch, &angle, 4, kPayloadLongs3);
    case kScriptList:
        add_sl_slider_fixed(248, get_session_offset(ch), 0, 411776, 1143, 5);
        return read(ch, nullptr, 4, kPayloadRaw);
    default: return true;
    }
}

bool proc_start_rnd(short mode, session_channel* ch, token_header* h, char** text, bool) {
    int32_t v[2] = {};
    switch (mode) {
    case kScriptRegister: register_self("start_random", kTokenStartRandom, TOKEN_STATE | TOKEN_CONTINUE_STEP, proc_start_rnd); return true;
    case kScriptParse: {
        if (!kw_long(text, nullptr, &v[0], 1, 0)) return false;
        const bool one = assure_eol(text);
        if (!one) {
            err_abort = false;
            err_code = 0;
            if (!kw_long(text, nullptr, &v[1], 1, 0) || !assure_eol(text)) return false;
        }
        reseed(v[0], one ? nullptr : &v[1]);
        int32_t payload[2] = {seed, brush_seed()};
        write_token(ch, kTokenStartRandom, payload, 8, kPayloadLongs3);
        return true;
    }
    case kScriptPrint: {
        const bool both = h->length == 16;
        if (!read(ch, v, both ? 8 : 4, kPayloadLongs3)) return false;
        if (both) print_number("start_random %lld %lld\n", v[0], v[1]);
        else print_number("start_random %lld\n", v[0]);
        return true;
    }
    case kScriptPlay: {
        const bool both = h->length == 16;
        if (!read(ch, v, both ? 8 : 4, kPayloadLongs3)) return false;
        reseed(v[0], both ? &v[1] : nullptr);
        int32_t payload[2] = {seed, brush_seed()};
        rerecord(kTokenStartRandom, payload, 8, kPayloadLongs3);
        return true;
    }
    case kScriptList: {
        const int values = h->length == 16 ? 2 : 1;
        for (int i = 0; i < values; ++i) {
            add_sl_long(246, get_session_offset(ch), 1, 0);
            if (!read(ch, nullptr, 4, kPayloadRaw)) return false;
        }
        return true;
    }
    default: return true;
    }
}

bool proc_is_tessary_3(short mode, session_channel* ch, token_header*, char** text, bool) {
    switch (mode) {
    case kScriptRegister: register_self("is_tessary_3", kTokenIsTessary3, TOKEN_STATE | TOKEN_CONTINUE_STEP, proc_is_tessary_3); return true;
    case kScriptParse: write_token(ch, kTokenIsTessary3, nullptr, 0, kPayloadRaw); return true;
    case kScriptPrint: script_output("is_tessary_3\n"); return true;
    case kScriptPlay:
        state_of(text)->newer_script = 1;
        rerecord(kTokenIsTessary3, nullptr, 0, kPayloadRaw);
        return true;
    default: return true;
    }
}

bool proc_script_version_number(short mode, session_channel* ch, token_header*, char** text, bool) {
    int16_t version = 0;
    const short newest = static_cast<short>(GetScriptVersionNumber());
    switch (mode) {
    case kScriptRegister:
        register_self("script_version_number", kTokenScriptVersion, TOKEN_STATE | TOKEN_CONTINUE_STEP,
                      proc_script_version_number);
        return true;
    case kScriptParse:
        if (!kw_short(text, "version", &version, 1, newest) || !assure_eol(text)) return false;
        write_token(ch, kTokenScriptVersion, &version, 2, kPayloadShorts);
        return true;
    case kScriptPrint:
        if (!read(ch, &version, 2, kPayloadShorts)) return false;
        print_number("script_version_number version %lld\n", version);
        return true;
    case kScriptPlay: {
        if (!read(ch, &version, 2, kPayloadShorts)) return false;
        playback_state* state = state_of(text);
        state->script_version = version;
        state->newer_script = 1;
        rerecord(kTokenScriptVersion, &version, 2, kPayloadShorts);
        if (version >= 6) scripting_host().assure_brush_file();
        return true;
    }
    case kScriptList:
        add_sl_short(446, get_session_offset(ch), 1, newest);
        return read(ch, nullptr, 2, kPayloadRaw);
    default: return true;
    }
}

void install_header_token_handlers(script_proc* slots) {
    const struct {
        ScriptHandlerSlot slot;
        script_proc proc;
    } own[] = {
        {ScriptHandlerSlot::proc_start_time, proc_start_time},
        {ScriptHandlerSlot::proc_end_time, proc_end_time},
        {ScriptHandlerSlot::proc_artist_name, proc_artist_name},
        {ScriptHandlerSlot::proc_playback_reference, proc_playback_reference},
        {ScriptHandlerSlot::proc_playback, proc_playback},
        {ScriptHandlerSlot::proc_start_rnd, proc_start_rnd},
        {ScriptHandlerSlot::proc_is_tessary_3, proc_is_tessary_3},
        {ScriptHandlerSlot::proc_instruction_string, proc_instruction_string},
        {ScriptHandlerSlot::proc_view_rot_angle, proc_view_rot_angle},
        {ScriptHandlerSlot::proc_script_version_number, proc_script_version_number},
    };
    for (const auto& o : own) slots[static_cast<int>(o.slot)] = o.proc;
}
