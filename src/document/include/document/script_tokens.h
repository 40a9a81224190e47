#pragma once
// Recording and reading the script tokens of the layer commands through the script doors:
// headers and values are handed over in native order with their type, and the recording side
// writes them big-endian.
#include <cstdint>
#include <string>

struct session_channel;

// The short parameter change: token 6 with the parameter number as its argument and one s16.
inline constexpr short kShortParameterChangeToken = 6;

// Types of a typed block.
enum : short { kTokenRaw = 0, kTokenShort = 1, kTokenLong = 3, kTokenHeader = 6 };

struct token_header_fields {
    int16_t token;
    int16_t argument;
    int32_t length;  // the whole token, header included
};

// Records a token with no payload, one s16 or one s32 value (null channel: every recording
// session; otherwise that session).
void record_token(session_channel* channel, short token, short argument);
void record_token_short(session_channel* channel, short token, short argument, int16_t value);
void record_token_long(session_channel* channel, short token, short argument, int32_t value);
// A token of `count` 32-bit values.
void record_token_longs(session_channel* channel, short token, short argument, const int32_t* values, int count);
// A token of `count` s16 values followed by raw bytes; `payload` is their total length.
void record_token_values(session_channel* channel, short token, short argument, const int16_t* values, int count,
                         const std::string& raw, int32_t payload);

// The text form's readers. Each skips blanks first; false when the text does not hold one.
// A keyword must be followed by a blank or the line end.
bool read_keyword(char** text, const char* keyword);
// A decimal number, clamped to [min, max], in 16.16 rounded to nearest.
bool read_fixed(char** text, double min, double max, int32_t* out);
// A whole number within [min, max]; out of range is refused (no clamping).
bool read_long_in(char** text, long min, long max, long* out);
// Only blanks up to the line end.
bool at_line_end(char** text);
