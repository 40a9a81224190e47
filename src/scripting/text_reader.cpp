#include "scripting/text_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/fixed_point.h"
#include "core/queue.h"
#include "host/memory.h"
#include "platform/date_time.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/text_tokenizer.h"
#include "script_dates.h"

int16_t err_code = 0;
int16_t err_stopped = 0;
bool err_abort = false;
int32_t lnumber = 0;
std::istream* parm = nullptr;

namespace {

constexpr double kDegreesPerRadianFixed = 3754925.0;
constexpr unsigned short kProgressFull = 65535;
constexpr short kAlertScriptText = 111;
constexpr short kAlertTextIndex = 129;

struct keyword_entry {
    queue link;
    int16_t hash;
    int16_t opcode;
    char text[1];  // NUL-terminated, allocated to its length
};

queue* buckets = nullptr;

bool at_eol(const char* p) { return *p == '\r' || *p == 0; }

bool is_identifier_start(char c) { return TokenSet::instance()[static_cast<unsigned char>(c)] == kClassIdent; }

// The expected name (skipped when null or empty), with codes 17 and 18.
bool read_name(char** q, const char* name) {
    if (!name || !*name) return true;
    skwhit(q);
    char found[kIdentifierBuffer];
    if (at_eol(*q) || !getid(q, found, false)) {
        bad_kw(name);
        return false;
    }
    if (std::strcmp(found, name) != 0) {
        wrong_kw(name, found);
        return false;
    }
    skwhit(q);
    return true;
}

template <typename T, typename Reader>
bool read_value(char** q, const char* name, T* value, Reader reader) {
    if (!read_name(q, name)) return false;
    skwhit(q);
    if (at_eol(*q)) return script_error(kErrValueMissing);
    if (!reader(q, value)) return script_error(kErrNotANumber);
    skwhit(q);
    return true;
}

template <typename T>
T clamp_if(T value, T min, T max) {
    if (max < min) return value;
    return value < min ? min : (value > max ? max : value);
}

// Nearest 16.16 value, halves upward. Truncating value * 65536 + 0.5 would pull every negative
// number a step toward zero, so -3 printed by the recorder would read back as -2.99998. A number
// 16.16 cannot hold is refused rather than wrapped or clamped behind the writer's back.
bool to_fixed(double value, int* out) {
    int32_t fixed = 0;
    if (!checked_fixed(value, Rounding::kHalfUp, &fixed)) return script_error(kErrNumberOutOfRange);
    *out = fixed;
    return true;
}

void release_entries() {
    if (!buckets) return;
    for (int i = 0; i < kScriptinBuckets; ++i) {
        while (!emptyqueue(&buckets[i])) {
            queue* e = buckets[i].next;
            remqueue(e);
            DisposePtr(reinterpret_cast<Ptr>(e));
        }
    }
}

bool add_entry(const char* keyword, int16_t opcode) {
    const size_t length = std::strlen(keyword);
    auto* e = reinterpret_cast<keyword_entry*>(NewPtrClear(static_cast<Size>(sizeof(keyword_entry) + length + 25)));
    if (!e) return false;
    std::memcpy(e->text, keyword, length + 1);
    e->hash = scriptin_hash_function(keyword);
    e->opcode = opcode;
    insqueue(buckets[e->hash % kScriptinBuckets].prev, &e->link);
    return true;
}

// The keyword and opcode of a registered text: "[n]name" gives n, "(..." is not readable.
bool entry_keyword(const char* text, int index, std::string* keyword, int16_t* opcode) {
    if (text[0] == '(') return false;
    if (text[0] == '[') {
        const char* close = std::strchr(text, ']');
        if (!close) return false;
        *opcode = static_cast<int16_t>(std::atoi(text + 1));
        *keyword = close + 1;
        return true;
    }
    *opcode = static_cast<int16_t>(index);
    *keyword = text;
    return true;
}

void report_line_error(int16_t code, short message) {
    err_code = code;
    err_stopped = code;
    TKVStringUTF8 text;
    GetIndexString(text, kScriptErrorTextList, message);
    ParamText(text.GetUTF8(), std::to_string(lnumber), kParamUnset, kParamUnset);
    stop_alert(kAlertScriptText, kAlertTextIndex, TKVStringUTF8(""), 0);
}

void progress(std::istream& in, double scale) {
    const ScriptingHost& host = scripting_host();
    const std::streamoff at = in.tellg();
    double f = at >= 0 ? static_cast<double>(at) * scale : kProgressFull;
    if (f > kProgressFull) f = kProgressFull;
    if (host.wk_fraction(static_cast<unsigned short>(f), true)) err_abort = true;
}

enum class LineResult { kGoOn, kFail };

LineResult parse_line(session_channel* channel, char* line) {
    char* cursor = line;
    skwhit(&cursor);
    if (at_eol(cursor)) return LineResult::kGoOn;
    char keyword[kIdentifierBuffer];
    if (!getid(&cursor, keyword, false)) {
        report_line_error(kErrNoKeyword, 1);
        return LineResult::kFail;
    }
    short opcode = 0;
    if (lookup_opcode(keyword, &opcode)) {
        const kw_table_entry* entry = (opcode >= 0 && opcode < n_kw_table) ? &kw_table[opcode] : nullptr;
        if (!entry || !entry->proc ||
            !entry->proc(kScriptParse, channel, nullptr, &cursor, (entry->flags & KW_ALTERNATE) != 0)) {
            err_stopped = err_code;
            err_code = 0;
            return LineResult::kFail;
        }
        return LineResult::kGoOn;
    }
    const SimpleParameterDoor& simple = simple_parameters();
    if (simple.is_simple_param_by_keyword && simple.is_simple_param_by_keyword(keyword)) {
        if (simple.parse) simple.parse(keyword, channel, &cursor);
        return LineResult::kGoOn;
    }
    report_line_error(kErrUnknownKeyword, 2);
    return LineResult::kFail;
}

bool import_stream(session_channel* channel, std::istream& in) {
    if (!init_scriptin_hash_table()) return false;
    init_scriptin_stream(in);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    const double scale = size > 0 ? kProgressFull / static_cast<double>(size) : 0.0;
    const ScriptingHost& host = scripting_host();
    TKVStringUTF8 title;
    GetIndexString(title, 1, 242);
    host.wk_start(title.GetUTF8());
    lnumber = 0;
    err_abort = false;
    err_code = 0;
    err_stopped = 0;
    bool result = false;
    char line[kScriptLineBuffer];
    for (;;) {
        // A value refused inside a handler that carried on leaves its code for the message.
        if (err_abort) {
            err_stopped = err_code;
            err_code = 0;
            break;
        }
        ++lnumber;
        const bool good = getline_scriptin(in, line, kScriptLineBuffer);
        if (line[0]) {
            progress(in, scale);
            if (err_abort) break;
            if (parse_line(channel, line) == LineResult::kFail || err_abort) break;
        }
        if (!good) {
            result = true;
            break;
        }
    }
    // However the import stopped, the code that stopped it stays for the message.
    if (err_abort && err_code != 0) err_stopped = err_code;
    host.wk_done();
    term_scriptin_hash_table();
    term_scriptin_stream();
    return result;
}

}  // namespace

// ---- Register ----

bool script_error(int16_t code) {
    err_code = code;
    err_abort = true;
    return false;
}

short bad_kw(const char* expected) {
    ParamText(kParamUnset, kParamUnset, std::string(expected).substr(0, 255), kParamUnset);
    script_error(kErrKeywordMissing);
    return kErrKeywordMissing;
}

short wrong_kw(const char* expected, const char* found) {
    ParamText(kParamUnset, kParamUnset, std::string(expected).substr(0, 255), std::string(found).substr(0, 255));
    script_error(kErrWrongKeyword);
    return kErrWrongKeyword;
}

// ---- Keyword table ----

int16_t scriptin_hash_function(const char* keyword) {
    uint16_t h = 0;
    for (const char* p = keyword; *p; ++p) {
        h = static_cast<uint16_t>((h << 3) | (h >> 13));
        h = static_cast<uint16_t>(h + static_cast<signed char>(*p));
    }
    return static_cast<int16_t>(h & 0x7FFF);
}

bool init_scriptin_hash_table() {
    term_scriptin_hash_table();
    buckets = reinterpret_cast<queue*>(NewPtrClear(sizeof(queue) * kScriptinBuckets));
    if (!buckets) return false;
    for (int i = 0; i < kScriptinBuckets; ++i) initqueue(&buckets[i]);
    for (int i = 0; i < n_kw_table; ++i) {
        const char* text = kw_table[i].getKeyword();
        if (!*text) break;
        std::string keyword;
        int16_t opcode;
        if (!entry_keyword(text, i, &keyword, &opcode)) continue;
        if (!add_entry(keyword.c_str(), opcode)) {
            term_scriptin_hash_table();
            return false;
        }
    }
    return true;
}

void term_scriptin_hash_table() {
    release_entries();
    DisposePtr(reinterpret_cast<Ptr>(buckets));
    buckets = nullptr;
}

bool lookup_opcode(const char* keyword, short* opcode) {
    if (!buckets) return false;
    const int16_t hash = scriptin_hash_function(keyword);
    queue* head = &buckets[hash % kScriptinBuckets];
    for (queue* q = head->next; q != head; q = q->next) {
        auto* e = reinterpret_cast<keyword_entry*>(q);
        if (e->hash == hash && std::strcmp(e->text, keyword) == 0) {
            *opcode = e->opcode;
            return true;
        }
    }
    return false;
}

// ---- Lines ----

bool getline_scriptin(std::istream& in, char* buffer, short size) {
    int stored = 0;
    while (in.good() && stored < size - 1) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) break;
        if (c == '\r' || c == '\n') {
            buffer[stored++] = '\r';
            if (c == '\r' && in.peek() == '\n') in.get();
            break;
        }
        buffer[stored++] = static_cast<char>(c);
    }
    buffer[stored] = 0;
    // Look ahead so that a file ending with a line end is seen as ended after its last line.
    if (in.good()) in.peek();
    return in.good();
}

void init_scriptin_stream(std::istream& in) { parm = &in; }
void term_scriptin_stream() { parm = nullptr; }

bool text_file_to_session(session_channel* channel, const TKVStringUTF8& path) {
    std::ifstream in(path.GetUTF8(), std::ios::binary);
    if (!in.is_open()) return false;
    return import_stream(channel, in);
}

bool text_to_session(session_channel* channel, const std::string& text) {
    std::istringstream in(text, std::ios::binary);
    return import_stream(channel, in);
}

// ---- Toolkit ----

bool kw_short(char** q, const char* name, short* out, short min, short max) {
    short v;
    if (!read_value(q, name, &v, [](char** c, short* o) { return getshort(c, o); })) return false;
    *out = clamp_if(v, min, max);
    return true;
}

bool kw_int(char** q, const char* name, int* out, int min, int max) {
    int v;
    if (!read_value(q, name, &v, [](char** c, int* o) { return getint(c, o); })) return false;
    *out = clamp_if(v, min, max);
    return true;
}

bool kw_long(char** q, const char* name, int* out, int min, int max) { return kw_int(q, name, out, min, max); }

bool kw_fixed(char** q, const char* name, int* out, double min, double max) {
    double v;
    if (!read_value(q, name, &v, [](char** c, double* o) { return getdouble(c, o); })) return false;
    int value = 0;
    if (!to_fixed(v, &value)) return false;
    if (min > max) {
        *out = value;
        return true;
    }
    *out = clamp_if(value, saturating_fixed(min, Rounding::kHalfUp), saturating_fixed(max, Rounding::kHalfUp));
    return true;
}

bool kw_double(char** q, const char* name, double* out, double min, double max) {
    double v;
    if (!read_value(q, name, &v, [](char** c, double* o) { return getdouble(c, o); })) return false;
    *out = min > max ? v : clamp_if(v, min, max);
    return true;
}

bool kw_float(char** q, const char* name, float* out, float min, float max) {
    float v;
    if (!read_value(q, name, &v, [](char** c, float* o) { return getfloat(c, o); })) return false;
    *out = min > max ? v : clamp_if(v, min, max);
    return true;
}

bool kw_next(char** q, const char* name) {
    skwhit(q);
    char found[kIdentifierBuffer];
    if (at_eol(*q) || !getid(q, found, false)) return bad_kw(name), false;
    if (std::strcmp(found, name) != 0) return wrong_kw(name, found), false;
    skwhit(q);
    return true;
}

bool kw_optional(char** q, const char* name) {
    skwhit(q);
    if (at_eol(*q)) return false;
    if (!is_identifier_start(**q)) return bad_kw(name), false;
    char* before = *q;
    char found[kIdentifierBuffer];
    getid(q, found, false);
    if (std::strcmp(found, name) != 0) {
        *q = before;
        return false;
    }
    skwhit(q);
    return true;
}

bool assure_eol(char** q) {
    skwhit(q);
    if (!at_eol(*q)) return script_error(kErrTextAfterArguments);
    return true;
}

bool input_qstring(char** q, TKVStringUTF8& out) {
    skwhit(q);
    if (at_eol(*q)) return script_error(kErrStringMissing);
    if (!getqstring(q, out)) return script_error(kErrBadQuotes);
    skwhit(q);
    return true;
}

bool input_qstring(char** q, unsigned char* out) {
    TKVStringUTF8 text;
    const bool ok = input_qstring(q, text);
    std::string bytes = text.GetUTF8();
    if (bytes.size() > 255) bytes.resize(255);
    out[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(out + 1, bytes.data(), bytes.size());
    return ok;
}

namespace {

bool read_unit(char** q, const char* unit) {
    skwhit(q);
    char found[kIdentifierBuffer];
    if (at_eol(*q) || !getid(q, found, false)) return bad_kw(unit), false;
    if (std::strcmp(found, unit) != 0) return wrong_kw(unit, found), false;
    return true;
}

bool slider_value(char** q, SliderParameterType type, int* value) {
    skwhit(q);
    if (at_eol(*q)) return script_error(kErrValueMissing);
    short s;
    double d;
    int i;
    switch (type) {
    case kSliderPercent:
        if (!getshort(q, &s)) return script_error(kErrNotANumber);
        if (s < 0) return script_error(kErrNegativePercent);
        *value = saturating_fixed(s / 100.0, Rounding::kHalfUpTowardZero);
        return read_unit(q, "percent");
    case kSliderDegrees:
        if (!getshort(q, &s)) return script_error(kErrNotANumber);
        *value = static_cast<int>(s * 65536 / kDegreesPerRadianFixed * 65536.0);
        return read_unit(q, "degrees");
    case kSliderDecimal:
        if (!getdouble(q, &d)) return script_error(kErrNotANumber);
        return to_fixed(d, value);
    case kSliderInteger:
        if (!getlong(q, &i)) return script_error(kErrNotANumber);
        if (i < INT16_MIN || i > INT16_MAX) return script_error(kErrNumberOutOfRange);
        *value = static_cast<int>(static_cast<uint32_t>(i) << 16);
        return true;
    }
    return script_error(kErrNotANumber);
}

}  // namespace

void input_long_parameter(session_channel* c, char* text, short number, SliderParameterType type) {
    char* q = text;
    int value = 0;
    if (!slider_value(&q, type, &value)) return;
    if (!assure_eol(&q)) return;
    rec_long_parameter_change_direct(c, number, value);
}

void input_short_parameter(session_channel* c, char* text, short number) {
    char* q = text;
    skwhit(&q);
    short value;
    if (!getshort(&q, &value)) return (void)script_error(kErrNotANumber);
    if (!assure_eol(&q)) return;
    rec_short_parameter_change_direct(c, number, value);
}

void input_checkbox(session_channel* c, char* text, short number) {
    char* q = text;
    skwhit(&q);
    char word[kIdentifierBuffer];
    short value;
    if (!getid(&q, word, false)) return (void)script_error(kErrNotCheckbox);
    if (std::strcmp(word, "checked") == 0) value = 1;
    else if (std::strcmp(word, "unchecked") == 0) value = 0;
    else return (void)script_error(kErrNotCheckbox);
    if (!assure_eol(&q)) return;
    rec_short_parameter_change_direct(c, number, value);
}

bool string2DTR(char** q, DateTimeRec* out) {
    if (!kw_next(q, "date")) return false;
    Vimbo::Tessary::Utility::DateTime::GetTime(out);
    int used = 0;
    if (parse_script_date(*q, out, &used)) {
        *q += used;
        skwhit(q);
        char* before = *q;
        char word[kIdentifierBuffer];
        if (getid(q, word, false) && std::strcmp(word, "time") == 0) {
            skwhit(q);
            DateTimeRec time = *out;
            if (parse_script_time(*q, &time, &used)) {
                out->hour = time.hour;
                out->minute = time.minute;
                out->second = time.second;
                *q += used;
            }
        } else {
            *q = before;
            ParamText(kParamUnset, kParamUnset, kParamUnset, kParamUnset);
            err_code = 0;
            err_abort = false;
        }
    }
    skip_through_eol(q);
    return true;
}

bool continuation_line(char** q, char* buffer, const char* name) {
    if (!parm) return script_error(kErrNoImport);
    ++lnumber;
    getline_scriptin(*parm, buffer, kScriptLineBuffer);
    // Only a line that is not there ends the file too early; a last line without a line end,
    // or followed by nothing more, is a line like any other.
    if (buffer[0] == 0) return script_error(kErrFileEnded);
    char* p = buffer;
    skwhit(&p);
    char found[kIdentifierBuffer];
    if (at_eol(p) || !getid(&p, found, false)) return script_error(kErrNoKeyword);
    skwhit(&p);
    if (std::strcmp(found, name) != 0) {
        ParamText(kParamUnset, kParamUnset, std::string(name).substr(0, 255), std::string(found).substr(0, 255));
        return script_error(kErrWrongContinuation);
    }
    *q = p;
    return true;
}
