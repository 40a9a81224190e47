#include "platform/date_time.h"

#include <cstring>
#include <ctime>
#include <string>

namespace Vimbo::Tessary::Utility::DateTime {
namespace {

constexpr int64_t kUnixTo1904 = 2082844800;

const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

void SetPString(unsigned char* text, std::string const& s) {
    size_t n = s.size() > 255 ? 255 : s.size();
    text[0] = static_cast<unsigned char>(n);
    std::memcpy(text + 1, s.data(), n);
}

bool LocalTime(int seconds, std::tm& out) {
    std::time_t t = static_cast<std::time_t>(static_cast<int64_t>(static_cast<uint32_t>(seconds)) - kUnixTo1904);
    return localtime_r(&t, &out) != nullptr;
}

}  // namespace

void GetDateTime(unsigned* seconds) {
    if (!seconds) return;
    int64_t now = static_cast<int64_t>(std::time(nullptr)) + kUnixTo1904;
    *seconds = (now < 0 || now > 0xFFFFFFFFll) ? 0u : static_cast<unsigned>(now);
}

void GetTime(DateTimeRec* record) {
    if (!record) return;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (!localtime_r(&now, &tm)) return;
    record->year = static_cast<int16_t>(tm.tm_year + 1900);
    record->month = static_cast<int16_t>(tm.tm_mon + 1);
    record->day = static_cast<int16_t>(tm.tm_mday);
    record->hour = static_cast<int16_t>(tm.tm_hour);
    record->minute = static_cast<int16_t>(tm.tm_min);
    record->second = static_cast<int16_t>(tm.tm_sec);
    record->dayOfWeek = static_cast<int16_t>(tm.tm_wday + 1);
}

void DateToSeconds(DateTimeRec const* record, unsigned* seconds) {
    if (!record || !seconds) return;
    std::tm tm{};
    tm.tm_year = record->year - 1900;
    tm.tm_mon = record->month - 1;
    tm.tm_mday = record->day;
    tm.tm_hour = record->hour;
    tm.tm_min = record->minute;
    tm.tm_sec = record->second;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    int64_t s = static_cast<int64_t>(t) + kUnixTo1904;
    *seconds = (t == static_cast<std::time_t>(-1) || s < 0 || s > 0xFFFFFFFFll) ? 0u : static_cast<unsigned>(s);
}

void DateString(int seconds, signed char form, unsigned char* text, char**) {
    if (!text) return;
    text[0] = 0;
    std::tm tm{};
    if (!LocalTime(seconds, tm)) return;
    std::string s;
    int year = tm.tm_year + 1900;
    if (form == 0) {
        s = std::to_string(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_mday) + "/" +
            (year % 100 < 10 ? "0" : "") + std::to_string(((year % 100) + 100) % 100);
    } else if (form == 1) {
        s = std::string(kDays[tm.tm_wday]) + ", " + kMonths[tm.tm_mon] + " " + std::to_string(tm.tm_mday) + ", " +
            std::to_string(year);
    } else {
        s = std::string(kDays[tm.tm_wday], 3) + ", " + std::string(kMonths[tm.tm_mon], 3) + " " +
            std::to_string(tm.tm_mday) + ", " + std::to_string(year);
    }
    SetPString(text, s);
}

void TimeString(int seconds, unsigned char withSeconds, unsigned char* text, char**) {
    if (!text) return;
    text[0] = 0;
    std::tm tm{};
    if (!LocalTime(seconds, tm)) return;
    int h = tm.tm_hour % 12;
    if (h == 0) h = 12;
    char buf[32];
    if (withSeconds) {
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h, tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
    } else {
        std::snprintf(buf, sizeof buf, "%d:%02d %s", h, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
    }
    SetPString(text, buf);
}

}  // namespace Vimbo::Tessary::Utility::DateTime

namespace Vimbo::Tessary::Utility::rle {

bool UnpackBits(char const** source, char const* sourceEnd, char** destination, short count) {
    char const* s = *source;
    char* d = *destination;
    int remaining = count;
    bool ok = true;
    while (remaining > 0) {
        if (sourceEnd && s >= sourceEnd) {
            ok = false;
            break;
        }
        int n = static_cast<signed char>(*s++);
        if (n == -128) continue;
        if (n >= 0) {
            int run = n + 1;
            if (run > remaining) run = remaining;
            if (sourceEnd && run > sourceEnd - s) {
                run = static_cast<int>(sourceEnd - s);
                ok = false;
            }
            std::memcpy(d, s, static_cast<size_t>(run));
            d += run;
            s += run;
            remaining -= run;
            if (!ok) break;
        } else {
            if (sourceEnd && s >= sourceEnd) {
                ok = false;
                break;
            }
            int run = 1 - n;
            if (run > remaining) run = remaining;
            std::memset(d, *s++, static_cast<size_t>(run));
            d += run;
            remaining -= run;
        }
    }
    *source = s;
    *destination = d;
    return ok;
}

void UnpackBits(char** source, char** destination, short count) {
    char const* s = *source;
    UnpackBits(&s, nullptr, destination, count);
    *source = const_cast<char*>(s);
}

}  // namespace Vimbo::Tessary::Utility::rle

namespace pstring {

unsigned char* pstrcpy(unsigned char* destination, unsigned char* source) {
    std::memmove(destination, source, static_cast<size_t>(source[0]) + 1);
    return destination;
}

void pstrcat(unsigned char* destination, unsigned char* source) {
    size_t have = destination[0];
    size_t add = source[0];
    if (have + add > 255) add = 255 - have;
    std::memmove(destination + 1 + have, source + 1, add);
    destination[0] = static_cast<unsigned char>(have + add);
}

bool pcomp(unsigned char* a, unsigned char* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

}  // namespace pstring
