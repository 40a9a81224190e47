// Token 104: "generate_selection" (Auto Select) and "generate_mask" (New From), each with the
// source and an optional "inverted".
#include <cstdio>

#include "document/items.h"
#include "edit/auto_mask.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr int32_t kGenerateTokenLength = kTokenHeaderBytes + 4;
constexpr short kGenerateMaskArgument = 1;
constexpr short kLabelGenerateSource = 563;
constexpr short kLabelGenerateInverted = 103;

struct GeneratePayload {
    int16_t source = kGfLuminance;
    int16_t inverted = 0;
};

bool read_generate(session_channel* channel, GeneratePayload& p) {
    return session_get_bytes(channel, reinterpret_cast<char*>(&p.source), 2, kPayloadShorts) == kReadOk &&
           session_get_bytes(channel, reinterpret_cast<char*>(&p.inverted), 2, kPayloadShorts) == kReadOk;
}

}  // namespace

bool proc_generate_mask(short mode, session_channel* channel, token_header* header, char** text, bool alternate) {
    const short argument = header ? header->arg : 0;
    GeneratePayload p;
    switch (mode) {
    case kScriptRegister:
        register_keyword_alternate("generate_selection", proc_generate_mask, false);
        register_keyword_alternate("generate_mask", proc_generate_mask, true);
        register_token(kTokenGenerateMask, proc_generate_mask, TOKEN_NEEDS_DOCUMENT);
        return true;
    case kScriptParse: {
        if (!kw_short(text, nullptr, &p.source, kGfFirstSource, kGfLastSource)) return false;
        p.inverted = kw_optional(text, "inverted") ? 1 : 0;
        if (!assure_eol(text)) return false;
        token_header h{kTokenGenerateMask, static_cast<int16_t>(alternate ? kGenerateMaskArgument : 0), kGenerateTokenLength};
        token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put_inner(channel, reinterpret_cast<const char*>(&p.source), 2, kPayloadShorts);
        token_put_inner(channel, reinterpret_cast<const char*>(&p.inverted), 2, kPayloadShorts);
        return true;
    }
    case kScriptPrint: {
        if (!read_generate(channel, p)) return false;
        char line[64];
        std::snprintf(line, sizeof line, "%s %d%s\n", (argument & 1) ? "generate_mask" : "generate_selection", p.source,
                      p.inverted ? " inverted" : "");
        script_output(line);
        return true;
    }
    case kScriptPlay:
        if (!read_generate(channel, p)) return false;
        if (!canvas::main_buffer) return true;
        gf_using = p.source;
        gf_inverted = p.inverted ? 1 : 0;
        if (argument & 1) do_generate_mask(GenerateFrom::Script);
        else do_generate_selection(GenerateFrom::Script);
        return true;
    case kScriptList: {
        const int at = get_session_offset(channel);
        add_sl_short(kLabelGenerateSource, at, kGfFirstSource, kGfLastSource);
        add_sl_check_box(kLabelGenerateInverted, at + 2);
        return read_generate(channel, p);
    }
    default: return true;
    }
}

void InstallAutoMaskScriptHandlers() { install_script_handler(ScriptHandlerSlot::proc_generate_mask, proc_generate_mask); }
