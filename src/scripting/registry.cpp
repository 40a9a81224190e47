#include "scripting/registry.h"

#include <cstring>

#include "host/door_ledger.h"
#include "host/memory.h"
#include "scripting/header_tokens.h"
#include "scripting/recording.h"
#include "scripting/scripting_host.h"
#include "scripting/tokens.h"

to_table_entry* to_table = nullptr;
pn_table_entry* pn_table = nullptr;
kw_table_entry* kw_table = nullptr;
int16_t n_kw_table = 0;

std::vector<std::string> kw_table_entry::script_keywords_table;

namespace {

const char* const kSlotNames[] = {
#define SCRIPT_HANDLER(name) #name,
#include "scripting/registration_order.def"
#undef SCRIPT_HANDLER
};

// The handlers this module owns fill their slots from the start.
script_proc* slots() {
    static script_proc table[kScriptHandlerSlots] = {};
    static bool filled = false;
    if (!filled) {
        filled = true;
        install_header_token_handlers(table);
    }
    return table;
}

SimpleParameterDoor g_simple;

// Numbers no handler may take: retired tokens of the stored format.
constexpr short kReservedTokens[] = {64,  82,  83,  84,  85,  131, 137, 138, 147, 151, 152, 155, 180,
                                     181, 182, 186, 190, 211, 212, 215, 216, 231, 232, 234, 235, 239,
                                     240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252,
                                     262, 264, 280, 281, 283, 300, 340, 341, 342, 343, 344, 345};
constexpr short kReservedParams[] = {5, 6, 40};

bool token_in_range(short number) { return static_cast<uint16_t>(number) < kTokenCount; }
bool param_in_range(short number) { return static_cast<uint16_t>(number) < kParamCount; }

bool keyword_room() {
    if (n_kw_table >= kKeywordLimit) {
        stop_alert(kAlertKeywordTableFull);
        return false;
    }
    return true;
}

void append_keyword(const char* keyword, script_proc proc, uint16_t flags) {
    kw_table_entry& e = kw_table[n_kw_table++];
    e.proc = proc;
    e.flags = flags;
    e.setKeyword(keyword);
}

template <typename T>
T* fresh_table(int count) {
    return reinterpret_cast<T*>(NewPtrClear(static_cast<Size>(sizeof(T)) * count));
}

}  // namespace

const char* kw_table_entry::getKeyword() const {
    if (keyword_index < script_keywords_table.size()) return script_keywords_table[keyword_index].c_str();
    return "";
}

void kw_table_entry::setKeyword(const char* keyword) {
    keyword_index = script_keywords_table.size();
    script_keywords_table.emplace_back(keyword ? keyword : "");
}

void register_token(short number, script_proc proc, short flags) {
    if (!token_in_range(number)) {
        stop_alert(kAlertTokenOutOfRange);
        return;
    }
    to_table_entry& e = to_table[number];
    if (e.proc || (e.flags & TOKEN_RESERVED)) {
        stop_alert(kAlertTokenTaken);
        return;
    }
    e.proc = proc;
    e.flags = static_cast<uint16_t>(flags);
}

void register_token_flags(short number, short extra_flags) {
    if (!token_in_range(number)) {
        stop_alert(kAlertTokenOutOfRange);
        return;
    }
    to_table[number].extra_flags |= static_cast<uint16_t>(extra_flags);
}

void register_parameter_number(short number, script_proc proc, bool long_value) {
    if (!param_in_range(number)) {
        stop_alert(kAlertParamOutOfRange);
        return;
    }
    pn_table_entry& e = pn_table[number];
    if (e.proc || e.flags) {
        stop_alert(kAlertParamTaken);
        return;
    }
    e.proc = proc;
    e.flags = static_cast<uint16_t>((long_value ? PARAM_LONG : 0) | (proc ? 0 : PARAM_RESERVED));
}

void register_keyword(const char* keyword, script_proc proc) {
    if (!keyword_room()) return;
    append_keyword(keyword, proc, 0);
}

void register_keyword_alternate(const char* keyword, script_proc proc, bool alternate) {
    if (!keyword_room()) return;
    for (int i = 0; i < n_kw_table; ++i) {
        if (std::strcmp(kw_table[i].getKeyword(), keyword) == 0) {
            stop_alert(kAlertKeywordTaken);
            return;
        }
    }
    append_keyword(keyword, proc, alternate ? KW_ALTERNATE : 0);
}

void install_script_handler(ScriptHandlerSlot slot, script_proc proc) {
    const int i = static_cast<int>(slot);
    if (i >= 0 && i < kScriptHandlerSlots) slots()[i] = proc;
}

script_proc installed_script_handler(ScriptHandlerSlot slot) {
    const int i = static_cast<int>(slot);
    return (i >= 0 && i < kScriptHandlerSlots) ? slots()[i] : nullptr;
}

const char* script_handler_name(ScriptHandlerSlot slot) {
    const int i = static_cast<int>(slot);
    return (i >= 0 && i < kScriptHandlerSlots) ? kSlotNames[i] : "";
}

void SetSimpleParameterDoor(const SimpleParameterDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetSimpleParameterDoor");
    g_simple = door;
}
const SimpleParameterDoor& simple_parameters() { return g_simple; }
bool IsSimpleParam(short number) { return g_simple.is_simple_param && g_simple.is_simple_param(number); }

bool initialize_scripts() {
    // The tables of an earlier run are not used again: give them back.
    DisposePtr(reinterpret_cast<Ptr>(to_table));
    DisposePtr(reinterpret_cast<Ptr>(pn_table));
    DisposePtr(reinterpret_cast<Ptr>(kw_table));
    to_table = nullptr;
    pn_table = nullptr;
    kw_table = nullptr;
    n_kw_table = 0;
    if (!(to_table = fresh_table<to_table_entry>(kTokenCount))) return false;
    if (!(pn_table = fresh_table<pn_table_entry>(kParamCount))) return false;
    if (!(kw_table = fresh_table<kw_table_entry>(kKeywordLimit))) return false;
    initqueue(&session_channels);
    session_channels_ready = true;
    broadcasting_suspended = false;
    n_kw_table = 0;
    register_token(kTokenLongParam, nullptr, TOKEN_RESERVED | TOKEN_STATE);
    register_token(kTokenShortParam, nullptr, TOKEN_RESERVED | TOKEN_STATE);
    for (short n : kReservedTokens) register_token(n, nullptr, TOKEN_RESERVED);
    for (short n : kReservedParams) register_parameter_number(n, nullptr, false);
    for (int i = 0; i < kScriptHandlerSlots; ++i) {
        if (script_proc proc = slots()[i]) proc(kScriptRegister, nullptr, nullptr, nullptr, false);
    }
    if (g_simple.register_all) g_simple.register_all();
    return true;
}

bool is_parameter_change(int16_t token) {
    return token == kTokenLongParam || token == kTokenShortParam || token == kTokenTextParam;
}

DispatchTarget dispatch_target(const token_header& header) {
    DispatchTarget target;
    if (!to_table || !pn_table) return target;
    if (is_parameter_change(header.token)) {
        const short number = static_cast<short>(header.arg & ~kArgMarks);
        target.param = number;
        if (IsSimpleParam(number)) {
            target.simple = true;
            return target;
        }
        if (!param_in_range(number)) return target;
        const pn_table_entry& e = pn_table[number];
        const bool is_long = (e.flags & PARAM_LONG) != 0;
        if (is_long != (header.token == kTokenLongParam)) return target;
        target.proc = e.proc;
        return target;
    }
    if (!token_in_range(header.token)) return target;
    target.proc = to_table[header.token].proc;
    return target;
}
