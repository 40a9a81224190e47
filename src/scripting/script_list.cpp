#include "scripting/script_list.h"

#include "core/fixed_point.h"
#include "platform/indexed_string.h"
#include "platform/string_table.h"

sl_row_proc sl_elt_proc = nullptr;
int16_t sl_index = 0;
int16_t script_group_level = 0;
unsigned char display_element[kDisplayLevels] = {};

namespace {

constexpr short kValueCaptions = 24;
constexpr short kCommandCaptions = 22;
constexpr short kAlternateCaptions = 26;
constexpr short kParameterCaptions = 23;

TKVStringUTF8 indexed_label(short list, short key) {
    TKVStringUTF8 label;
    GetIndexString(label, list, key);
    return label;
}

TKVStringUTF8 optional_label(short list, short key) {
    if (!IndexStringExists(list, key)) return TKVStringUTF8();
    return indexed_label(list, key);
}

TKVStringUTF8 string_key_label(const std::string& key) {
    const size_t bar = key.find('|');
    if (bar == std::string::npos) return TKVStringUTF8(key);
    return TKVStringUTF8(Vimbo::Tessary::Utility::String::Table::instance()->getString(key));
}

int32_t fixed_bound(double bound) { return saturating_fixed(bound, Rounding::kHalfUpTowardZero); }

// Shows the row when its level is displayed, counting it whether or not a procedure takes it.
void emit(script_list_element& row) {
    row.level = script_group_level;
    const int level = script_group_level;
    if (level < 0 || level >= kDisplayLevels || !display_element[level]) return;
    if (sl_elt_proc) sl_elt_proc(&row, sl_index);
    ++sl_index;
}

void emit_value(TKVStringUTF8 label, int offset, int size, int16_t kind, int16_t key = 0, int16_t extra = 0) {
    script_list_element row;
    row.label = std::move(label);
    row.offset = offset;
    row.size = size;
    row.kind = kind;
    row.key = key;
    row.extra = extra;
    emit(row);
}

void emit_range(TKVStringUTF8 label, int offset, int size, int16_t kind, int32_t min, int32_t max, int16_t key = 0,
                int16_t extra = 0, double min_real = 0.0, double max_real = 0.0) {
    script_list_element row;
    row.label = std::move(label);
    row.offset = offset;
    row.size = size;
    row.kind = kind;
    row.key = key;
    row.extra = extra;
    row.min_fixed = min;
    row.max_fixed = max;
    row.min_real = min_real;
    row.max_real = max_real;
    emit(row);
}

}  // namespace

void script_list_element::reset() { *this = script_list_element(); }

void add_sl_char_check_box(short key, int offset) { emit_value(indexed_label(kValueCaptions, key), offset, 1, SL_CHAR_CHECK_BOX); }
void add_sl_check_box(short key, int offset) { emit_value(indexed_label(kValueCaptions, key), offset, 2, SL_CHECK_BOX); }
void add_sl_check_box(const std::string& key, int offset) { emit_value(string_key_label(key), offset, 2, SL_CHECK_BOX); }

void add_sl_radio_buttons(short key, int offset, short count) {
    emit_value(indexed_label(kValueCaptions, key), offset, 2, SL_RADIO_BUTTONS, key, count);
}

void add_sl_short(short key, int offset, short min, short max) {
    emit_value(indexed_label(kValueCaptions, key), offset, 2, SL_SHORT, min, max);
}
void add_sl_short(const std::string& key, int offset, short min, short max) {
    emit_value(string_key_label(key), offset, 2, SL_SHORT, min, max);
}

void add_sl_slider_fixed(short key, int offset, int min, int max, int, short) {
    emit_range(indexed_label(kValueCaptions, key), offset, 4, SL_SLIDER_FIXED, min, max);
}
void add_sl_slider_fixed(const std::string& key, int offset, int min, int max, int, short) {
    emit_range(string_key_label(key), offset, 4, SL_SLIDER_FIXED, min, max);
}

void add_sl_slider_double(short key, int offset, double min, double max, double, short trailing) {
    emit_range(indexed_label(kValueCaptions, key), offset, 12, SL_SLIDER_DOUBLE, fixed_bound(min), fixed_bound(max),
               key, trailing, min, max);
}

void add_sl_slider_float(short key, int offset, float min, float max, float, short trailing) {
    emit_range(indexed_label(kValueCaptions, key), offset, 4, SL_SLIDER_FLOAT, fixed_bound(min), fixed_bound(max), key,
               trailing, min, max);
}

void add_sl_slider_ushort(short key, int offset, unsigned short min, unsigned short max, unsigned short, short trailing) {
    emit_range(indexed_label(kValueCaptions, key), offset, 2, SL_SLIDER_SHORT, min, max, key, trailing);
}

void add_sl_slider_short(short key, int offset, short min, short max, short trailing) {
    emit_range(indexed_label(kValueCaptions, key), offset, 2, SL_SLIDER_SHORT,
               static_cast<int32_t>(static_cast<uint32_t>(min) << 16), static_cast<int32_t>(static_cast<uint32_t>(max) << 16),
               key, trailing);
}

void add_sl_Fixed(short key, int offset, int min, int max) { emit_range(indexed_label(kValueCaptions, key), offset, 4, SL_FIXED, min, max); }
void add_sl_long(short key, int offset, int min, int max) { emit_range(indexed_label(kValueCaptions, key), offset, 4, SL_LONG, min, max); }
void add_sl_Fract(short key, int offset, int min, int max) { emit_range(indexed_label(kValueCaptions, key), offset, 4, SL_FRACT, min, max); }

void add_sl_float(short key, int offset, float min, float max) {
    emit_range(indexed_label(kValueCaptions, key), offset, 4, SL_FLOAT, 0, 0, 0, 0, min, max);
}
void add_sl_double(short key, int offset, double min, double max) {
    emit_range(indexed_label(kValueCaptions, key), offset, 12, SL_DOUBLE, 0, 0, 0, 0, min, max);
}

void add_sl_Pixel(short key, int offset) { emit_value(indexed_label(kValueCaptions, key), offset, 4, SL_PIXEL, key); }

void add_sl_pascal_string(short key, int offset, short capacity) {
    emit_value(indexed_label(kValueCaptions, key), offset, capacity, SL_PASCAL_STRING);
}
void add_sl_pascal_string(const std::string& key, int offset, short capacity) {
    emit_value(string_key_label(key), offset, capacity, SL_PASCAL_STRING);
}
void add_sl_word_string(short key, int offset, short capacity) {
    emit_value(indexed_label(kValueCaptions, key), offset, capacity, SL_WORD_STRING);
}
void add_sl_string_block(short key, int offset, short capacity) {
    emit_value(indexed_label(kValueCaptions, key), offset, capacity, SL_STRING_BLOCK);
}

void add_sl_parameter(short number, int offset, bool is_long, bool expanded, bool selected) {
    script_list_element row;
    row.label = optional_label(kParameterCaptions, number);
    row.offset = offset;
    row.size = is_long ? 12 : 10;
    row.kind = SL_PARAMETER;
    row.flags = static_cast<uint16_t>((expanded ? ROW_EXPANDED : 0) | (selected ? ROW_SELECTED : 0));
    emit(row);
}

void add_sl_command(short token, int offset, int size, bool alternate, bool expanded, bool selected) {
    script_list_element row;
    row.label = optional_label(alternate ? kAlternateCaptions : kCommandCaptions, token);
    row.offset = offset;
    row.size = size;
    row.kind = SL_COMMAND;
    row.flags = static_cast<uint16_t>((expanded ? ROW_EXPANDED : 0) | (selected ? ROW_SELECTED : 0));
    emit(row);
}
