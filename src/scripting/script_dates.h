#pragma once
// Dates of the script text form through ICU, with the en_US patterns: written as
// "EEEE, MMMM d, yyyy" and "h:mm a", read leniently as "E, MMM dd, yyyy" and "h:mm a".
// The fields are taken as they stand (no time zone shift).
#include <string>

struct DateTimeRec;

// Parses a date at the start of text: year, month, day and day of the week; characters used.
bool parse_script_date(const char* text, DateTimeRec* out, int* used);
// Parses a time at the start of text: hour, minute, second; characters used.
bool parse_script_time(const char* text, DateTimeRec* out, int* used);
std::string format_script_date(const DateTimeRec& time);
std::string format_script_time(const DateTimeRec& time);
