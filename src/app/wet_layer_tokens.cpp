// Script token 307, "create_new_water_color_layer": a new watercolour layer above the current
// one's stack, recorded again when played.
#include "app/document_doors.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"
#include "wet/water_color_layer.h"

namespace {

constexpr const char* kKeyword = "create_new_water_color_layer";

bool proc_create_new_water_color_layer(short mode, session_channel* channel, token_header*, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword(kKeyword, proc_create_new_water_color_layer);
            register_token(kNewWatercolorLayerCode, proc_create_new_water_color_layer, TOKEN_NEEDS_DOCUMENT);
            return true;
        case kScriptParse: {
            if (!assure_eol(text)) return false;
            const token_header h{kNewWatercolorLayerCode, 0, kTokenHeaderBytes};
            token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
            return true;
        }
        case kScriptPrint:
            script_output((std::string(kKeyword) + "\n").c_str());
            return true;
        case kScriptPlay:
            // A layer that cannot be made has told the user why; the script goes on.
            do_new_water_color_layer(false, false);
            return true;
        default: return true;
    }
}

}  // namespace

void install_wet_layer_tokens() {
    install_script_handler(ScriptHandlerSlot::proc_create_new_water_color_layer, proc_create_new_water_color_layer);
}
