#include "document/script_tokens.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "document/layer_host.h"

namespace {

void put(session_channel* channel, const void* data, short length, short type) {
    const LayerHost& h = GetLayerHost();
    if (channel)
        h.token_put_inner(channel, data, length, type);
    else
        h.token_put(data, length, type);
}

void put_header(session_channel* channel, short token, short argument, int32_t payload) {
    const token_header_fields header{token, argument, static_cast<int32_t>(8 + payload)};
    put(channel, &header, 8, kTokenHeader);
}

bool blank(char c) { return c == ' ' || c == '\t'; }
void skip_blanks(char** text) {
    while (**text && blank(**text)) ++*text;
}
bool ends_word(char c) { return c == 0 || blank(c) || c == '\n' || c == '\r'; }

// The longest decimal number a line holds; a longer run of digits is refused.
constexpr size_t kMaxNumberText = 64;

}  // namespace

void record_token(session_channel* channel, short token, short argument) { put_header(channel, token, argument, 0); }

void record_token_short(session_channel* channel, short token, short argument, int16_t value) {
    put_header(channel, token, argument, 2);
    put(channel, &value, 2, kTokenShort);
}

void record_token_long(session_channel* channel, short token, short argument, int32_t value) {
    put_header(channel, token, argument, 4);
    put(channel, &value, 4, kTokenLong);
}

void record_token_longs(session_channel* channel, short token, short argument, const int32_t* values, int count) {
    put_header(channel, token, argument, 4 * count);
    for (int i = 0; i < count; ++i) put(channel, &values[i], 4, kTokenLong);
}

void record_token_values(session_channel* channel, short token, short argument, const int16_t* values, int count,
                         const std::string& raw, int32_t payload) {
    put_header(channel, token, argument, payload);
    for (int i = 0; i < count; ++i) put(channel, &values[i], 2, kTokenShort);
    if (!raw.empty()) put(channel, raw.data(), static_cast<short>(raw.size()), kTokenRaw);
}

bool read_keyword(char** text, const char* keyword) {
    if (!text || !*text) return false;
    skip_blanks(text);
    const size_t n = std::strlen(keyword);
    if (std::strncmp(*text, keyword, n) != 0 || !ends_word((*text)[n])) return false;
    *text += n;
    return true;
}

namespace {
// Copies the number's text (sign, digits, one point) so the conversion sees nothing beyond it.
bool number_text(char** text, char* out, bool allow_point) {
    skip_blanks(text);
    const char* p = *text;
    size_t n = 0;
    if (*p == '+' || *p == '-') out[n++] = *p++;
    bool digits = false, point = false;
    while ((*p >= '0' && *p <= '9') || (allow_point && *p == '.' && !point)) {
        if (*p == '.') point = true; else digits = true;
        if (n + 1 >= kMaxNumberText) return false;
        out[n++] = *p++;
    }
    if (!digits || !ends_word(*p)) return false;
    out[n] = 0;
    *text = const_cast<char*>(p);
    return true;
}
}  // namespace

bool read_fixed(char** text, double min, double max, int32_t* out) {
    if (!text || !*text) return false;
    char buffer[kMaxNumberText];
    char* at = *text;
    if (!number_text(&at, buffer, true)) return false;
    double v = std::strtod(buffer, nullptr);
    if (v < min) v = min;
    if (v > max) v = max;
    *out = static_cast<int32_t>(std::lround(v * 65536.0));
    *text = at;
    return true;
}

bool read_long_in(char** text, long min, long max, long* out) {
    if (!text || !*text) return false;
    char buffer[kMaxNumberText];
    char* at = *text;
    if (!number_text(&at, buffer, false)) return false;
    errno = 0;
    const long v = std::strtol(buffer, nullptr, 10);
    if (errno == ERANGE || v < min || v > max) return false;
    *out = v;
    *text = at;
    return true;
}

bool at_line_end(char** text) {
    if (!text || !*text) return true;
    skip_blanks(text);
    return **text == 0 || **text == '\n' || **text == '\r';
}
