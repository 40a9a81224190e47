#pragma once
// Classic date and time helpers (seconds since 1 January 1904, calendar records, display
// texts as length-prefixed strings), PackBits decoding and length-prefixed string helpers.
#include <cstdint>

struct DateTimeRec {
    int16_t year = 0;
    int16_t month = 0;      // 1-12
    int16_t day = 0;        // 1-31
    int16_t hour = 0;       // 0-23
    int16_t minute = 0;
    int16_t second = 0;
    int16_t dayOfWeek = 0;  // 1 Sunday ... 7 Saturday
};

namespace Vimbo::Tessary::Utility::DateTime {

void GetDateTime(unsigned* seconds);
void GetTime(DateTimeRec* record);
void DateToSeconds(DateTimeRec const* record, unsigned* seconds);
// form 0 short ("M/d/yy"), 1 long ("EEEE, MMMM d, yyyy"), else abbreviated ("EEE, MMM d, yyyy").
void DateString(int seconds, signed char form, unsigned char* text, char** unused);
void TimeString(int seconds, unsigned char withSeconds, unsigned char* text, char** unused);

}  // namespace Vimbo::Tessary::Utility::DateTime

namespace Vimbo::Tessary::Utility::rle {

// Decodes PackBits data until `count` bytes are written, advancing both pointers. The
// source must hold enough packed data: file readers use the bounded form below.
void UnpackBits(char** source, char** destination, short count);
// The same, never reading at or past `sourceEnd`; false (pointers advanced as far as the
// data allowed) when the packed data ends before `count` bytes are written.
bool UnpackBits(char const** source, char const* sourceEnd, char** destination, short count);

}  // namespace Vimbo::Tessary::Utility::rle

namespace pstring {

unsigned char* pstrcpy(unsigned char* destination, unsigned char* source);
// Appends; the result is cut at 255 bytes.
void pstrcat(unsigned char* destination, unsigned char* source);
bool pcomp(unsigned char* a, unsigned char* b);

}  // namespace pstring
