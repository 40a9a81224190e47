// Script handlers of the three layer option switches (short parameters 126, 127 and 129):
// check-box text form, playback through the switches' change procedures and the script editor's
// check boxes. Playback records the parameter once more with the value as read.
#include "document/layer_options.h"
#include "document/script_tokens.h"
#include "edit/layer_tokens.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

struct OptionSwitch {
    short parameter;
    const char* keyword;
    short label;  // string list 24
    void (*play)(bool on);
};

void play_auto_select(bool on) { auto_select_layer_changeproc(0, on); }
// The recording of the preserve switch restores pick-up right after it when it was on.
void play_preserve(bool on) {
    pick_up_underlying_color_changeproc(0, false);
    preserve_transparency_changeproc(0, on);
}
void play_pick_up(bool on) { pick_up_underlying_color_changeproc(0, on); }

constexpr OptionSwitch kAutoSelect{kAutoSelectLayerParameter, "auto_select_layer", 438, play_auto_select};
constexpr OptionSwitch kPreserve{kPreserveTransparencyParameter, "preserve_transparency", 439, play_preserve};
constexpr OptionSwitch kPickUp{kPickUpColourParameter, "pick_up_underlying_color", 483, play_pick_up};

bool read_option(session_channel* channel, int16_t* value) {
    return session_get_bytes(channel, reinterpret_cast<char*>(value), 2, kPayloadShorts) == kReadOk;
}

bool option_switch(const OptionSwitch& o, script_proc self, short mode, session_channel* channel, char** text) {
    int16_t value = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(o.keyword, self);
            register_parameter_number(o.parameter, self, false);
            return true;
        case kScriptParse:
            input_checkbox(channel, *text, o.parameter);
            return !err_abort;
        case kScriptPrint:
            if (!read_option(channel, &value)) return false;
            output_check_box(o.keyword, value);
            return true;
        case kScriptPlay:
            if (!read_option(channel, &value)) return false;
            o.play(value != 0);
            record_token_short(nullptr, kShortParameterChangeToken, o.parameter, value);
            return true;
        case kScriptList:
            add_sl_check_box(o.label, get_session_offset(channel));
            return read_option(channel, &value);
        default: return true;
    }
}

}  // namespace

bool proc_auto_select_layer(short mode, session_channel* channel, token_header*, char** text, bool) {
    return option_switch(kAutoSelect, proc_auto_select_layer, mode, channel, text);
}

bool proc_preserve_transparency(short mode, session_channel* channel, token_header*, char** text, bool) {
    return option_switch(kPreserve, proc_preserve_transparency, mode, channel, text);
}

bool proc_pick_up_underlying_color(short mode, session_channel* channel, token_header*, char** text, bool) {
    return option_switch(kPickUp, proc_pick_up_underlying_color, mode, channel, text);
}
