#include "scripting/text_writer.h"

#include <cstring>
#include <string>

#include "core/fixed_point.h"
#include "platform/date_time.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/tokens.h"
#include "script_dates.h"

FILE* ochan = nullptr;

namespace {

constexpr int kLineBuffer = 256;
constexpr double kDegreesPerRadianFixed = 3754925.0;
constexpr double kProgressFull = 65535.0;

// Longer lines would not read back (the reader takes 255 characters a line): they are cut there,
// keeping the line end.
void write_line(const char* format, const char* name, long long value) {
    char line[kLineBuffer];
    const int n = std::snprintf(line, sizeof line, format, name, value);
    if (n >= kLineBuffer) line[kLineBuffer - 2] = '\n';
    script_output(line);
}

bool printable(const DispatchTarget& target, const token_header& header) {
    if (is_parameter_change(header.token)) return target.param >= 0 && target.param < kParamCount;
    return true;
}

// One token: false ends the export.
bool print_token(session_channel* ch, token_header* header, ExportEnd* end) {
    const DispatchTarget target = dispatch_target(*header);
    const int expected_end = get_session_offset(ch) + header->length - kTokenHeaderBytes;
    const int32_t left = session_bytes_left(ch);
    if (left >= 0 && header->length - kTokenHeaderBytes > left) {
        *end = ExportEnd::kDamaged;
        return false;
    }
    bool ok;
    if (!printable(target, *header)) ok = false;
    else if (target.simple) ok = simple_parameters().generate && simple_parameters().generate(target.param, ch, header);
    else ok = target.proc && target.proc(kScriptPrint, ch, header, nullptr, false);
    if (!ok) {
        *end = ExportEnd::kUnprintable;
        return false;
    }
    if (get_session_offset(ch) != expected_end) {
        *end = ExportEnd::kDamaged;
        return false;
    }
    return true;
}

ExportEnd export_channel(session_channel* ch, double size, FILE* out, bool blank_line_at_end) {
    ochan = out;
    const double scale = size > 0 ? kProgressFull / size : 0.0;
    const ScriptingHost& host = scripting_host();
    TKVStringUTF8 title;
    GetIndexString(title, 1, 241);
    host.wk_start(title.GetUTF8());
    ExportEnd end = ExportEnd::kSessionEnd;
    for (;;) {
        token_header header;
        const short r = session_get_bytes(ch, reinterpret_cast<char*>(&header), 8, kPayloadHeader);
        if (r != kReadOk) {
            const bool cut = r == kReadBad || session_bytes_left(ch) > 0;
            if (cut) end = ExportEnd::kDamaged;
            break;
        }
        const double f = get_session_offset(ch) * scale;
        host.wk_fraction(static_cast<unsigned short>(f > kProgressFull ? kProgressFull : f), true);
        if (!print_token(ch, &header, &end)) break;
    }
    if (end == ExportEnd::kDamaged) error_scripting(kScriptErrorDamagedToken);
    if (blank_line_at_end) script_output("\n");
    session_term(ch);
    session_free(ch);
    host.wk_done();
    return end;
}

}  // namespace

int script_output(const char* line) {
    if (!ochan) return EOF;
    return std::fputs(line, ochan);
}

void output_slider_change(const char* name, int value, SliderParameterType type) {
    switch (type) {
    case kSliderPercent: {
        const int64_t scaled = (static_cast<int64_t>(value) * 100 + 32768) >> 16;
        write_line("%s %lld percent\n", name, static_cast<int16_t>(scaled));
        return;
    }
    case kSliderDegrees: {
        const int32_t t = saturating_round(value * kDegreesPerRadianFixed / 65536.0, Rounding::kTowardZero);
        write_line("%s %lld degrees\n", name, (static_cast<int64_t>(t) + 32768) >> 16);
        return;
    }
    case kSliderDecimal: {
        char line[kLineBuffer];
        const int n = std::snprintf(line, sizeof line, "%s %10.5f\n", name, value / 65536.0);
        if (n >= kLineBuffer) line[kLineBuffer - 2] = '\n';
        script_output(line);
        return;
    }
    case kSliderInteger: write_line("%s %lld\n", name, (static_cast<int64_t>(value) + 32768) >> 16); return;
    }
}

void output_check_box(const char* name, short value) {
    char line[kLineBuffer];
    std::snprintf(line, sizeof line, value ? "%s checked\n" : "%s unchecked\n", name);
    script_output(line);
}

void output_popup(const char* name, short value) { write_line("%s %lld\n", name, value); }

void output_string(const char* name, const char* text) {
    char line[kLineBuffer];
    const int n = std::snprintf(line, sizeof line, "%s %s\n", name, text);
    if (n >= kLineBuffer) line[kLineBuffer - 2] = '\n';
    script_output(line);
}

void DTR2string(const DateTimeRec* time, unsigned char* out) {
    std::string text = "date " + format_script_date(*time) + " time " + format_script_time(*time);
    if (text.size() > 255) text.resize(255);
    out[0] = static_cast<unsigned char>(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

void session_to_text_file(short script_number, short open_mode, FILE* out, bool blank_line_at_end) {
    unsigned char name[256] = {};
    session_channel* ch = session_init(session_storage_type, script_number, open_mode, name);
    if (!ch) return;
    export_channel(ch, 0.0, out, blank_line_at_end);
}

ExportEnd session_to_text_file(const unsigned char* data, unsigned long length, FILE* out, bool blank_line_at_end) {
    session_channel* ch = session_init(kChannelMemory, data, length);
    if (!ch) return ExportEnd::kNotOpened;
    return export_channel(ch, static_cast<double>(length), out, blank_line_at_end);
}
