#pragma once
// Small helpers of the classic core: zero-terminated and length-prefixed strings, 16-bit
// decimal text, a 16-bit rotate and rectangle translation. None allocates; none fails.
// Lengths are 16-bit; case folding touches only ASCII letters. The float rounding helpers
// (truefloor, trueceiling, trueround and their 32-bit forms) and fsqrtrecip live in
// core/fixed_point.h beside their double-precision twins.
#include <cstdint>

#include "core/qd_point.h"
#include "core/rect.h"

// Copies source with its terminating zero; returns the address of the zero written.
char* cpystr(char* destination, const char* source);
// True when the first length bytes are equal (always for length <= 0).
bool cmpbuf(const char* a, const char* b, short length);
void upper(char* text, short length);
void lower(char* text, short length);
// Index of the first byte equal to c, or the text's length.
int scnstr(const char* text, char c);
// A leading '-' negates; every digit after it is appended and every other byte skipped.
short texttoint(const char* text);
// Decimal form of value and a terminating zero; returns the address of that zero.
char* inttotext(char* destination, short value);
// Rotates the 16 bits left by count modulo 16.
unsigned short rotate(unsigned short value, short count);

// Length-byte strings. The source of ConvertCToPascalString holds at most 255 characters
// (longer ones are cut at 255).
unsigned char* ConvertCToPascalString(const char* source, unsigned char* destination);
char* ConvertPascalToCString(const unsigned char* source, char* destination);
// A hook for debugging output; does nothing.
void DebugCStr(const char* text);
// Moves the rectangle by offset (16-bit wrap-around).
void TranslateRect(Rect& rect, const Point& offset);
// The double-click interval in ticks.
int32_t GetDoubleTime();
