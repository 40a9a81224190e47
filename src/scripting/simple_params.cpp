#include "scripting/simple_params.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/scripting_host.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

// The row labels of the script list: indexed string list 23 at the parameter's number.
constexpr short kLabelList = 23;
constexpr double kFixedOne = 65536.0;

// Owns the objects between registration and termination.
std::map<int, std::unique_ptr<SimpleParam>>& params() {
    static std::map<int, std::unique_ptr<SimpleParam>> table;
    return table;
}
std::map<std::string, int>& keywords() {
    static std::map<std::string, int> table;
    return table;
}

const SimpleParamRow* g_rows = nullptr;
std::size_t g_row_count = 0;

std::string label_of(int number) {
    TKVStringUTF8 text;
    GetIndexString(text, kLabelList, static_cast<short>(number));
    return text.GetUTF8();
}

bool read_long(session_channel* channel, int32_t& value) {
    return session_get_bytes(channel, reinterpret_cast<char*>(&value), 4, kPayloadLongs) == kReadOk;
}
bool read_short(session_channel* channel, int16_t& value) {
    return session_get_bytes(channel, reinterpret_cast<char*>(&value), 2, kPayloadShorts) == kReadOk;
}

// A setting whose owner is not part of the program yet: said plainly, and the script stops.
bool unavailable(const std::string& keyword) {
    const std::string text = "The script sets \"" + keyword + "\", which this version cannot change yet.";
    error(text.c_str());
    return false;
}

int fixed_bound(float value) { return static_cast<int>(static_cast<double>(value) * kFixedOne + 0.5); }

// ---- The registry's door ----

bool door_is_simple(short number) { return GetSimpleParam(number) != nullptr; }
bool door_is_simple_keyword(const char* keyword) { return IsSimpleParamByKeyword(keyword); }
bool door_playback(short number, session_channel* channel, void* state, token_header* header) {
    SimpleParam* p = GetSimpleParam(number);
    return p && p->Playback(channel, static_cast<char**>(state), header);
}
bool door_generate(short number, session_channel* channel, token_header* header) {
    SimpleParam* p = GetSimpleParam(number);
    return p && p->Generate(channel, header);
}
bool door_list(short number, session_channel* channel, token_header* header) {
    SimpleParam* p = GetSimpleParam(number);
    return p && p->ListGenerate(channel, header);
}
void door_parse(const char* keyword, session_channel* channel, char** cursor) {
    if (SimpleParam* p = GetSimpleParamByKeyword(keyword)) p->Parse(channel, cursor);
}
void door_register_all() {
    for (std::size_t i = 0; i < g_row_count; ++i) {
        const SimpleParamRow& r = g_rows[i];
        switch (r.kind) {
        case SimpleParamKind::Float:
            RegisterSimpleParam(new SimpleFloatParam(r.number, r.keyword, r.min, r.max, r.set_float));
            break;
        case SimpleParamKind::Short:
            RegisterSimpleParam(new SimpleShortParam(r.number, r.keyword, static_cast<short>(r.min),
                                                     static_cast<short>(r.max), r.set_short));
            break;
        case SimpleParamKind::Bool:
            RegisterSimpleParam(new SimpleBoolParam(r.number, r.keyword, r.set_bool));
            break;
        }
    }
}

}  // namespace

// ---- Floats: token 5, 16.16 ----

void SimpleFloatParam::Parse(session_channel* channel, char** text) {
    input_long_parameter(channel, *text, static_cast<short>(number), kSliderDecimal);
}
bool SimpleFloatParam::Generate(session_channel* channel, token_header*) {
    int32_t value = 0;
    if (!read_long(channel, value)) return false;
    output_slider_change(keyword.c_str(), value, kSliderDecimal);
    return true;
}
bool SimpleFloatParam::Playback(session_channel* channel, char**, token_header*) {
    int32_t value = 0;
    if (!read_long(channel, value)) return false;
    if (!setter) return unavailable(keyword);
    setter(static_cast<float>(value / kFixedOne));
    return true;
}
bool SimpleFloatParam::ListGenerate(session_channel* channel, token_header*) {
    add_sl_slider_fixed(label_of(number), get_session_offset(channel), fixed_bound(min), fixed_bound(max), 65536, 6);
    int32_t value = 0;
    return read_long(channel, value);
}

// ---- Shorts: token 6 ----

void SimpleShortParam::Parse(session_channel* channel, char** text) {
    input_short_parameter(channel, *text, static_cast<short>(number));
}
bool SimpleShortParam::Generate(session_channel* channel, token_header*) {
    int16_t value = 0;
    if (!read_short(channel, value)) return false;
    output_popup(keyword.c_str(), value);
    return true;
}
bool SimpleShortParam::Playback(session_channel* channel, char**, token_header*) {
    int16_t value = 0;
    if (!read_short(channel, value)) return false;
    if (!setter) return unavailable(keyword);
    setter(value);
    return true;
}
bool SimpleShortParam::ListGenerate(session_channel* channel, token_header*) {
    add_sl_short(label_of(number), get_session_offset(channel), min, max);
    int16_t value = 0;
    return read_short(channel, value);
}

// ---- Check boxes: token 6, 0 or 1 ----

void SimpleBoolParam::Parse(session_channel* channel, char** text) {
    input_checkbox(channel, *text, static_cast<short>(number));
}
bool SimpleBoolParam::Generate(session_channel* channel, token_header*) {
    int16_t value = 0;
    if (!read_short(channel, value)) return false;
    output_check_box(keyword.c_str(), value);
    return true;
}
bool SimpleBoolParam::Playback(session_channel* channel, char**, token_header*) {
    int16_t value = 0;
    if (!read_short(channel, value)) return false;
    if (!setter) return unavailable(keyword);
    setter(value != 0);
    return true;
}
bool SimpleBoolParam::ListGenerate(session_channel* channel, token_header*) {
    add_sl_check_box(label_of(number), get_session_offset(channel));
    int16_t value = 0;
    return read_short(channel, value);
}

// ---- Registry ----

void RegisterSimpleParam(SimpleParam* param) {
    if (!param) return;
    std::unique_ptr<SimpleParam>& slot = params()[param->number];
    if (slot.get() != param) slot.reset(param);
    keywords()[param->keyword] = param->number;
}

SimpleParam* GetSimpleParam(int number) {
    const auto found = params().find(number);
    return found == params().end() ? nullptr : found->second.get();
}

SimpleParam* GetSimpleParamByKeyword(const char* keyword) {
    if (!keyword) return nullptr;
    const auto found = keywords().find(keyword);
    return found == keywords().end() ? nullptr : GetSimpleParam(found->second);
}

bool IsSimpleParamByKeyword(const char* keyword) { return GetSimpleParamByKeyword(keyword) != nullptr; }

void TerminateSimpleParams() { params().clear(); }

void InstallSimpleParams(const SimpleParamRow* rows, std::size_t count) {
    g_rows = rows;
    g_row_count = rows ? count : 0;
    SimpleParameterDoor door;
    door.is_simple_param = door_is_simple;
    door.is_simple_param_by_keyword = door_is_simple_keyword;
    door.playback = door_playback;
    door.generate = door_generate;
    door.list_generate = door_list;
    door.parse = door_parse;
    door.register_all = door_register_all;
    door.terminate_all = TerminateSimpleParams;
    SetSimpleParameterDoor(door);
}
