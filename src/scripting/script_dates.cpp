#include "script_dates.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/date_time.h"

namespace {

std::unique_ptr<icu::SimpleDateFormat> formatter(const char* pattern, bool lenient) {
    UErrorCode status = U_ZERO_ERROR;
    auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern, -1, US_INV), icu::Locale("en_US"),
                                                     status);
    if (U_FAILURE(status)) return nullptr;
    f->setLenient(lenient);
    f->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString("UTC", -1, US_INV)));
    return f;
}

std::unique_ptr<icu::Calendar> utc_calendar() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> c(new icu::GregorianCalendar(
        icu::TimeZone::createTimeZone(icu::UnicodeString("UTC", -1, US_INV)), icu::Locale("en_US"), status));
    if (U_FAILURE(status)) return nullptr;
    return c;
}

// Parses with a pattern; the calendar receives the result.
bool parse_with(const char* pattern, const char* text, icu::Calendar& calendar, int* used) {
    auto f = formatter(pattern, true);
    if (!f) return false;
    const icu::UnicodeString input(text, -1, US_INV);
    icu::ParsePosition position(0);
    const UDate date = f->parse(input, position);
    if (position.getIndex() == 0 || position.getErrorIndex() >= 0) return false;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(date, status);
    if (U_FAILURE(status)) return false;
    *used = position.getIndex();
    return true;
}

std::string format_with(const char* pattern, const DateTimeRec& t) {
    auto f = formatter(pattern, false);
    auto calendar = utc_calendar();
    if (!f || !calendar) return std::string();
    calendar->clear();
    calendar->set(t.year, t.month - 1, t.day, t.hour, t.minute, t.second);
    UErrorCode status = U_ZERO_ERROR;
    const UDate date = calendar->getTime(status);
    if (U_FAILURE(status)) return std::string();
    icu::UnicodeString out;
    f->format(date, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace

bool parse_script_date(const char* text, DateTimeRec* out, int* used) {
    auto calendar = utc_calendar();
    if (!calendar || !parse_with("E, MMM dd, yyyy", text, *calendar, used)) return false;
    UErrorCode status = U_ZERO_ERROR;
    out->year = static_cast<int16_t>(calendar->get(UCAL_YEAR, status));
    out->month = static_cast<int16_t>(calendar->get(UCAL_MONTH, status) + 1);
    out->day = static_cast<int16_t>(calendar->get(UCAL_DATE, status));
    out->dayOfWeek = static_cast<int16_t>(calendar->get(UCAL_DAY_OF_WEEK, status));
    out->hour = out->minute = out->second = 0;
    return U_SUCCESS(status);
}

bool parse_script_time(const char* text, DateTimeRec* out, int* used) {
    auto calendar = utc_calendar();
    if (!calendar || !parse_with("h:mm a", text, *calendar, used)) return false;
    UErrorCode status = U_ZERO_ERROR;
    out->hour = static_cast<int16_t>(calendar->get(UCAL_HOUR_OF_DAY, status));
    out->minute = static_cast<int16_t>(calendar->get(UCAL_MINUTE, status));
    out->second = static_cast<int16_t>(calendar->get(UCAL_SECOND, status));
    return U_SUCCESS(status);
}

std::string format_script_date(const DateTimeRec& time) { return format_with("EEEE, MMMM d, yyyy", time); }
std::string format_script_time(const DateTimeRec& time) { return format_with("h:mm a", time); }
