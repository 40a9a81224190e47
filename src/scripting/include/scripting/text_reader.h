#pragma once
// The script text reader: imports a script text file line by line into a token stream, through
// the keyword table and the handlers in parse mode, and the toolkit those handlers read with.
#include <cstdint>
#include <iosfwd>
#include <string>

struct session_channel;
struct DateTimeRec;
class TKVStringUTF8;

enum SliderParameterType : short {
    kSliderPercent = 1,
    kSliderDegrees = 2,
    kSliderDecimal = 3,
    kSliderInteger = 4,
};

// The error register.
extern int16_t err_code;
// The code of the error that ended the last import (0: none or cancelled). err_code itself is
// cleared on the way out of a handler's failure; this keeps what the user is to be told.
extern int16_t err_stopped;
extern bool err_abort;
extern int32_t lnumber;
extern std::istream* parm;

inline constexpr int kScriptLineBuffer = 256;
inline constexpr short kScriptinBuckets = 47;

// Error codes of the reader; the text of each is the entry of the same number in message list
// kScriptErrorTextList.
inline constexpr short kScriptErrorTextList = 10;
enum ScriptTextError : int16_t {
    kErrNoKeyword = 1,
    kErrUnknownKeyword = 2,
    kErrValueMissing = 6,
    kErrNotANumber = 7,
    kErrStringMissing = 8,
    kErrBadQuotes = 9,
    kErrTextAfterArguments = 12,
    kErrNegativePercent = 13,
    kErrNotCheckbox = 14,
    kErrKeywordMissing = 17,
    kErrWrongKeyword = 18,
    kErrFileEnded = 19,
    kErrWrongContinuation = 20,
    kErrNoImport = 23,
    kErrNumberOutOfRange = 24,  // beyond what the value's 16.16 or 16-bit form holds
};

bool text_file_to_session(session_channel* channel, const TKVStringUTF8& path);
// The same import from text already in memory (script text pasted or fuzzed).
bool text_to_session(session_channel* channel, const std::string& text);
bool getline_scriptin(std::istream& in, char* buffer, short size);
void init_scriptin_stream(std::istream& in);
void term_scriptin_stream();
bool init_scriptin_hash_table();
void term_scriptin_hash_table();
bool lookup_opcode(const char* keyword, short* opcode);
int16_t scriptin_hash_function(const char* keyword);

short bad_kw(const char* expected);
short wrong_kw(const char* expected, const char* found);
// Sets the register (code and abort) and returns false.
bool script_error(int16_t code);

bool kw_short(char** q, const char* name, short* out, short min, short max);
bool kw_int(char** q, const char* name, int* out, int min, int max);
bool kw_long(char** q, const char* name, int* out, int min, int max);
bool kw_fixed(char** q, const char* name, int* out, double min, double max);
bool kw_double(char** q, const char* name, double* out, double min, double max);
bool kw_float(char** q, const char* name, float* out, float min, float max);
bool kw_next(char** q, const char* name);
bool kw_optional(char** q, const char* name);
bool assure_eol(char** q);
bool input_qstring(char** q, TKVStringUTF8& out);
bool input_qstring(char** q, unsigned char* out);
void input_long_parameter(session_channel* c, char* text, short number, SliderParameterType type);
void input_short_parameter(session_channel* c, char* text, short number);
void input_checkbox(session_channel* c, char* text, short number);
bool string2DTR(char** q, DateTimeRec* out);
bool continuation_line(char** q, char* buffer, const char* name);
