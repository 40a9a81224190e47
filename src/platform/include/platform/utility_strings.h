#pragma once
// Small helpers of the classic core: length-prefixed strings (a length byte and at most 255
// bytes), zero-terminated string edits, number and percent texts, integer bounds (left, top,
// right, bottom, both edges inside), 16-bit fills, two rounding rules and a concentrated random
// draw. Nothing here reports an error; every operation works on buffers the caller owns.
#include <cstdint>
#include <string>

#include "host/memory.h"

// The platform's 16-bit colour record.
#ifndef TESSARY_RGBCOLOR_DEFINED
#define TESSARY_RGBCOLOR_DEFINED
struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
#endif

struct slider;
class TKVStringUTF8;

// ---- length-prefixed strings ----
unsigned char* pstrcpy(unsigned char* dst, const unsigned char* src);
void safe_pstrcpy(unsigned char* dst, unsigned char* src);
void p32strcpy(unsigned char* dst, unsigned char* src);
void safe_p32strcpy(unsigned char* dst, unsigned char* src);
void p31strcpy(unsigned char* dst, unsigned char* src);
void p63strcpy(unsigned char* dst, unsigned char* src);
void pstrcat(unsigned char* dst, const unsigned char* src);
void safe_pstrcat(unsigned char* dst, unsigned char* src);
bool pcomp(const unsigned char* a, const unsigned char* b);

// ---- zero-terminated strings ----
char* strtac(char* dst, char* src);
char* strntac(char* dst, char* src, short n);
char* remove_blanks(char* s);
char* strip_leading_blanks(char* s);
char* remove_trailing_zeros(char* s);
char* copyCstr(char* dst, char* src);

// ---- number texts ----
// The first byte of the UTF-8 form of the current locale's decimal separator, read once; "."
// when the locale gives none.
char get_decimal_point();
void fix_decimal(char* s);
void fix_decimal(wchar_t* s);
void percent_to_pstring(short v, unsigned char* out, bool percent);
void percent_to_pstring_trimmed(short v, unsigned char* out, bool percent);
void float_percent_to_cstring_trimmed(float v, char* out, bool percent);

// ---- names ----
// Window titles, the recent-documents menu and iterative save shorten names to this length.
inline constexpr unsigned long kShortFileNameLength = 25;
// A name longer than `maxLength` characters (and `maxLength` over 3) keeps its first and last
// characters around "...", `maxLength` characters in all, the extra one at the front.
void shortenFileName(TKVStringUTF8& name, unsigned long maxLength);

namespace Vimbo::Tessary::Utility {
// The decimal separator of a locale ("de_DE", "en_US"), or of the current one for null; "." when
// the locale cannot be read or gives none. The number texts above use the current locale's.
std::wstring DecimalSeparatorOf(const char* localeId);
}  // namespace Vimbo::Tessary::Utility

// ---- numbers, colour and fills ----
short iround(float x);
int drnd(double x);
int ConcFixRand();
void make_RGBColor(RGBColor* c, unsigned int value);
extern int32_t MacOsVersion;
extern unsigned char systemX;
void GetMacOSVersion();
void fillshort(void* dst, unsigned short count, short value);
void longfillshort(void* dst, int count, short value);

// ---- bounds ----
void null_bounds(int* b);
void add_point_to_bounds(int* p, int* b);
void add_bounds_to_bounds(int* a, int* b);
void intersect_bounds(int* a, int* b);
bool bounds_within_bounds(int* a, int* b);
bool bounds_outside_bounds(int* a, int* b);
bool point_within_bounds(int* p, int* b);

// ---- other ----
Handle pack_buffer_to_pich_rsrc(unsigned int* values, short count, short size);
void PutDoubleIText(char** item, double value);
void PutDoubleITextPrec(char** item, double value, short precision);
void PutFloatIText(char** item, float value);
void PutShortIText(char** item, short value);
void PutLongIText(char** item, int value);
void draw_slider(slider* s);
bool limit_length(unsigned char* text, short length);
