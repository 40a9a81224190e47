#include "app/view_commands.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/app_defaults.h"
#include "document/display_state.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/multi_touch.h"
#include "view/optimized_display.h"
#include "view/rulers.h"
#include "view/view_host.h"
#include "view/view_modes.h"

namespace {

constexpr int32_t kViewMaskLength = kTokenHeaderBytes + 2;
// Script-list labels of the two values.
constexpr short kViewMaskListLabel = 106;
constexpr short kDelayListLabel = 98;
constexpr uint32_t kTicksPerSecond = 60;

void sleepTicks(uint32_t ticks) { std::this_thread::sleep_for(std::chrono::milliseconds(ticks * 1000 / kTicksPerSecond)); }
void (*gWait)(uint32_t) = sleepTicks;

bool readShort(session_channel* channel, int16_t& value) {
    return session_get_bytes(channel, reinterpret_cast<char*>(&value), 2, kPayloadShorts) == kReadOk;
}

// Modes 1, 2 and 4 of a one-value token or parameter; mode 3 answers the value in `played`.
bool printValue(session_channel* channel, const char* format, int16_t& value) {
    if (!readShort(channel, value)) return false;
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    script_output(line);
    return true;
}

}  // namespace

bool proc_view_mask(short mode, session_channel* channel, token_header*, char** text, bool) {
    int16_t value = 0;
    switch (mode) {
    case kScriptRegister:
        register_keyword("view_mask", proc_view_mask);
        register_token(kTokenViewMask, proc_view_mask, TOKEN_NEEDS_DOCUMENT);
        return true;
    case kScriptParse: {
        short on = 0;
        if (!kw_short(text, "is_on", &on, 0, 1) || !assure_eol(text)) return false;
        token_header h{kTokenViewMask, 0, kViewMaskLength};
        token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        value = on;
        token_put_inner(channel, reinterpret_cast<const char*>(&value), 2, kPayloadShorts);
        return true;
    }
    case kScriptPrint:
        return printValue(channel, "view_mask is_on %d\n", value);
    case kScriptPlay:
        return readShort(channel, value);
    case kScriptList:
        add_sl_check_box(kViewMaskListLabel, get_session_offset(channel));
        return readShort(channel, value);
    default:
        return true;
    }
}

bool proc_delay(short mode, session_channel* channel, token_header*, char** text, bool) {
    int16_t seconds = 0;
    switch (mode) {
    case kScriptRegister:
        register_keyword("delay", proc_delay);
        register_parameter_number(kDelayParameter, proc_delay, false);
        return true;
    case kScriptParse:
        input_short_parameter(channel, *text, kDelayParameter);
        return true;
    case kScriptPrint:
        return printValue(channel, "delay %d\n", seconds);
    case kScriptPlay:
        if (!readShort(channel, seconds)) return false;
        if (seconds > 0) gWait(static_cast<uint32_t>(seconds) * kTicksPerSecond);
        rec_delay(seconds);
        return true;
    case kScriptList:
        add_sl_short(kDelayListLabel, get_session_offset(channel), 0, 32767);
        return readShort(channel, seconds);
    default:
        return true;
    }
}

void rec_delay(short seconds) { rec_short_parameter_change(kDelayParameter, seconds); }

void SetDelayWaiter(void (*wait)(uint32_t)) { gWait = wait ? wait : sleepTicks; }

void install_view_commands() {
    install_script_handler(ScriptHandlerSlot::proc_view_mask, proc_view_mask);
    install_script_handler(ScriptHandlerSlot::proc_delay, proc_delay);
    namespace D = Vimbo::Tessary::Document;
    namespace T = Vimbo::Tessary::Tools;
    D::ViewModesHost modes = D::GetViewModesHost();
    modes.set_tool = [](int id) { T::set_tool(static_cast<short>(id)); };
    D::SetViewModesHost(modes);
    // Activity in the view and the tools switches to the fast display.
    D::ViewHost view = D::GetViewHost();
    view.use_optimized_display = [](bool lock) { D::COptimizedDisplayHelper::instance().UseOptimizedDisplay(lock); };
    view.high_quality_display = [] { return sHighQualityDisplay.getValue(); };
    D::SetViewHost(view);
    T::ToolsHost tools = T::GetToolsHost();
    tools.use_optimized_display = [](bool lock) { D::COptimizedDisplayHelper::instance().UseOptimizedDisplay(lock); };
    tools.optimized_display_locked = [] { return D::COptimizedDisplayHelper::instance().isLocked(); };
    tools.unlock_optimized_display = [] { D::COptimizedDisplayHelper::instance().UnlockOptimizedDisplay(); };
    T::SetToolsHost(tools);
    // The gesture settings start from the application defaults.
    D::TouchDefaults touch;
    using Vimbo::Tessary::ApplicationDefaults;
    touch.bool_value = [](const char* key, bool fallback) { return ApplicationDefaults::ValueForKey<bool>(key, fallback); };
    touch.float_value = [](const char* key, float fallback) {
        return ApplicationDefaults::ValueForKey<float>(key, fallback);
    };
    D::SetTouchDefaults(touch);
    // New documents carry ruler and guide settings.
    InstallRulersAndGuides();
}
