// The layer indicators option in scripts: short parameter 65 "show_selection_marquee", a check
// box in the text form and the script editor.
#include "document/layer_selection.h"
#include "edit/selection_channel_dialog.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kLabelShowIndicators = 118;

bool read_switch(session_channel* channel, int16_t* value) {
    return session_get_bytes(channel, reinterpret_cast<char*>(value), 2, kPayloadShorts) == kReadOk;
}

}  // namespace

bool proc_show_selection_marquee(short mode, session_channel* channel, token_header*, char** text, bool) {
    int16_t value = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("show_selection_marquee", proc_show_selection_marquee);
            register_parameter_number(kShowSelectionMarqueeParameter, proc_show_selection_marquee, false);
            return true;
        case kScriptParse:
            input_checkbox(channel, *text, kShowSelectionMarqueeParameter);
            return !err_abort;
        case kScriptPrint:
            if (!read_switch(channel, &value)) return false;
            output_check_box("show_selection_marquee", value);
            return true;
        case kScriptPlay:
            if (!read_switch(channel, &value)) return false;
            display_marquee_changeproc(0, value != 0);
            return true;
        case kScriptList:
            add_sl_check_box(kLabelShowIndicators, get_session_offset(channel));
            return read_switch(channel, &value);
        default: return true;
    }
}

void InstallLayerStateScriptHandlers() {
    install_script_handler(ScriptHandlerSlot::proc_show_selection_marquee, proc_show_selection_marquee);
    LayerStateHost host = GetLayerStateHost();
    host.rec_short_parameter = [](short parameter, int16_t value) { rec_short_parameter_change(parameter, value); };
    SetLayerStateHost(host);
}
