#pragma once
// Rows of the script list: one per token and one per editable value, handed one at a time to the
// row procedure of the listing pass, and the builders every handler's list mode calls.
#include <cstdint>
#include <string>

#include "platform/kv_string.h"

// The kinds of row, in their stored numbering.
#define SCRIPT_LIST_KINDS(X) \
    X(SL_COMMAND, 0)         \
    X(SL_CHAR_CHECK_BOX, 1)  \
    X(SL_CHECK_BOX, 2)       \
    X(SL_RADIO_BUTTONS, 3)   \
    X(SL_SHORT, 4)           \
    X(SL_SLIDER_FIXED, 5)    \
    X(SL_SLIDER_DOUBLE, 6)   \
    X(SL_SLIDER_SHORT, 7)    \
    X(SL_SLIDER_FLOAT, 8)    \
    X(SL_FIXED, 9)           \
    X(SL_LONG, 10)           \
    X(SL_FRACT, 11)          \
    X(SL_FLOAT, 12)          \
    X(SL_DOUBLE, 13)         \
    X(SL_PIXEL, 14)          \
    X(SL_PASCAL_STRING, 15)  \
    X(SL_WORD_STRING, 16)    \
    X(SL_PARAMETER, 17)      \
    X(SL_STRING_BLOCK, 19)

enum ScriptListKind : int16_t {
#define SL_KIND(name, value) name = value,
    SCRIPT_LIST_KINDS(SL_KIND)
#undef SL_KIND
};

enum ScriptListRowFlags : uint16_t { ROW_EXPANDED = 0x0001, ROW_SELECTED = 0x0002 };

struct script_list_element {
    TKVStringUTF8 label;
    int32_t offset = 0;
    int32_t size = 0;
    uint16_t flags = 0;
    int16_t kind = 0;
    int16_t level = 0;
    int16_t key = 0;
    int16_t extra = 0;
    int32_t min_fixed = 0;
    int32_t max_fixed = 0;
    double min_real = 0.0;
    double max_real = 0.0;

    void reset();
};

using sl_row_proc = int16_t (*)(script_list_element* row, int16_t index);

inline constexpr int kDisplayLevels = 64;
extern sl_row_proc sl_elt_proc;
extern int16_t sl_index;
extern int16_t script_group_level;
extern unsigned char display_element[kDisplayLevels];

void add_sl_char_check_box(short key, int offset);
void add_sl_check_box(short key, int offset);
void add_sl_check_box(const std::string& key, int offset);
void add_sl_radio_buttons(short key, int offset, short count);
void add_sl_short(short key, int offset, short min, short max);
void add_sl_short(const std::string& key, int offset, short min, short max);
void add_sl_slider_fixed(short key, int offset, int min, int max, int spare, short trailing);
void add_sl_slider_fixed(const std::string& key, int offset, int min, int max, int spare, short trailing);
void add_sl_slider_double(short key, int offset, double min, double max, double spare, short trailing);
void add_sl_slider_float(short key, int offset, float min, float max, float spare, short trailing);
void add_sl_slider_ushort(short key, int offset, unsigned short min, unsigned short max, unsigned short spare,
                          short trailing);
void add_sl_slider_short(short key, int offset, short min, short max, short trailing);
void add_sl_Fixed(short key, int offset, int min, int max);
void add_sl_long(short key, int offset, int min, int max);
void add_sl_Fract(short key, int offset, int min, int max);
void add_sl_float(short key, int offset, float min, float max);
void add_sl_double(short key, int offset, double min, double max);
void add_sl_Pixel(short key, int offset);
void add_sl_pascal_string(short key, int offset, short capacity);
void add_sl_pascal_string(const std::string& key, int offset, short capacity);
void add_sl_word_string(short key, int offset, short capacity);
void add_sl_string_block(short key, int offset, short capacity);
void add_sl_parameter(short number, int offset, bool is_long, bool expanded, bool selected);
void add_sl_command(short token, int offset, int size, bool alternate, bool expanded, bool selected);
