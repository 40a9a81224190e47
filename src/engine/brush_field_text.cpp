// Readers and writers of the text of single brush definition fields: numbers, colours, flags,
// four-character codes, data blocks, strings, the enumerations and the flag sets.
#include <cstdio>
#include <cstring>

#include "engine/brush_definition.h"
#include "platform/kv_string.h"

namespace {

using namespace brush_text;

constexpr int kBoolError = 5;
constexpr int kHexBadDigit = 41, kHexTrailing = 42;
constexpr int kCodeShort = 43, kCodeLong = 44;
constexpr int kColorError = 49;
constexpr int kShortRange = 52, kShortSyntax = 53;
constexpr int kMaxNameLength = 63;
constexpr char kPluginPrefix[] = "Plugin-";
constexpr int kPluginPrefixLength = 7;
constexpr int kMaxPluginNumber = 100;
// Plug-in reading errors sit after the unknown-name error: digit, range, unknown.
constexpr int kPluginDigitOffset = -2, kPluginRangeOffset = -1;
constexpr int kEmptyDabType = 24;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '-';
}
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kFirstPrintable = 32, kLastPrintable = 126;

// Reads "Plugin-" digits after the prefix; the field takes the number plus the offset.
template <typename T>
bool read_plugin(BrushDefinition& d, T& field, const char* digits, const EnumTable& table) {
  long number = 0;
  for (const char* p = digits; *p; ++p) {
    if (!is_digit(*p)) {
      field = static_cast<T>(number);
      d.error(table.unknown_error + kPluginDigitOffset);
      return false;
    }
    number = number * 10 + (*p - '0');
    if (number > kMaxPluginNumber) {
      field = static_cast<T>(number);
      d.error(table.unknown_error + kPluginRangeOffset);
      return false;
    }
  }
  field = static_cast<T>(number + table.plugin_offset);
  return true;
}

template <typename T>
bool read_enum(BrushDefinition& d, T& field, const char* text, const EnumTable& table) {
  for (int v = table.first; v <= table.last; ++v) {
    if (std::strcmp(text, table.names[v - table.first]) == 0) {
      field = static_cast<T>(v);
      return true;
    }
  }
  field = static_cast<T>(table.last + 1);
  if (&table == &k_dab_type_table && text[0] == '\0') {
    field = static_cast<T>(kEmptyDabType);
    return true;
  }
  if (table.fallback == EnumFallback::Plugin && std::strncmp(text, kPluginPrefix, kPluginPrefixLength) == 0)
    return read_plugin(d, field, text + kPluginPrefixLength, table);
  d.error(table.unknown_error);
  return false;
}

uint32_t lookup_flag(const FlagTable& table, const char* name) {
  for (int bit = 0; bit < table.width; ++bit)
    for (int i = 0; i < table.count; ++i)
      if (table.names[i].bit == bit && std::strcmp(table.names[i].name, name) == 0) return 1u << bit;
  return 0;
}

template <typename T>
bool read_flags(BrushDefinition& d, T& field, const char* text, const FlagTable& table) {
  field = 0;
  const char* cursor = text;
  char name[kMaxNameLength + 1];
  while (BrushDefinition::getid(cursor, name)) {
    const uint32_t bit = lookup_flag(table, name);
    if (bit)
      field = static_cast<T>(field | bit);
    else
      d.error(table.unknown_error);
    if (*cursor != '|') break;
    ++cursor;
  }
  if (*cursor == '\0') return true;
  d.error(table.syntax_error);
  return false;
}

}  // namespace

bool BrushDefinition::string_to_short(int16_t& field, const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (!is_digit(*p)) return error(kShortSyntax), false;
  long value = 0;
  bool too_large = false;
  for (; *p; ++p) {
    if (!is_digit(*p)) return error(kShortSyntax), false;
    if (!too_large) value = value * 10 + (*p - '0');
    too_large = too_large || value > 32768;
  }
  if (negative) value = -value;
  if (too_large || value > 32767 || value < -32768) return error(kShortRange), false;
  field = static_cast<int16_t>(value);
  return true;
}

bool BrushDefinition::string_to_float(float& field, const char* text, bool degrees) {
  int outcome = kFloatRead;
  if (!read_float(field, text, outcome)) return error(outcome), false;
  if (degrees) field *= 0.017453292f;
  return true;
}

bool BrushDefinition::string_to_bool(uint8_t& field, const char* text) {
  if (std::strcmp(text, "True") == 0) return field = 1, true;
  if (std::strcmp(text, "False") == 0) return field = 0, true;
  field = field != 0;
  return error(kBoolError), false;
}

bool BrushDefinition::string_to_bool(bool& field, const char* text) {
  if (std::strcmp(text, "True") == 0) return field = true, true;
  if (std::strcmp(text, "False") == 0) return field = false, true;
  return error(kBoolError), false;
}

bool BrushDefinition::string_to_color(uint32_t& field, const char* text) {
  field = 0;
  const char* p = text;
  if (*p++ != '(') return error(kColorError), false;
  uint32_t value = 0;
  for (int component = 0; component < 3; ++component) {
    if (!is_digit(*p)) return error(kColorError), false;
    int c = 0;
    while (is_digit(*p)) {
      c = c * 10 + (*p++ - '0');
      if (c > 255) return error(kColorError), false;
    }
    value = (value << 8) | static_cast<uint32_t>(c);
    if (*p++ != (component < 2 ? ',' : ')')) return error(kColorError), false;
  }
  if (*p != '\0') return error(kColorError), false;
  field = value;
  return true;
}

char* BrushDefinition::format_color(uint32_t value, char* buffer) {
  std::snprintf(buffer, kBrushTextBufferSize, "(%u,%u,%u)", (value >> 16) & 0xFFu, (value >> 8) & 0xFFu,
                value & 0xFFu);
  return buffer;
}

bool BrushDefinition::string_to_res_type(uint32_t& field, const char* text) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < kFirstPrintable || c > kLastPrintable) return error(kCodeShort), false;
    value |= static_cast<uint32_t>(c) << (24 - 8 * i);
    field = value;
  }
  if (text[4] != '\0') return error(kCodeLong), false;
  return true;
}

// Bytes outside the printable range are written as blanks. Quotes and backslashes are written
// as they are; the file writer escapes them the XML way, so every code reads back.
char* BrushDefinition::format_res_type(uint32_t value, char* buffer) {
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(value >> (24 - 8 * i));
    buffer[i] = (c < kFirstPrintable || c > kLastPrintable) ? ' ' : static_cast<char>(c);
  }
  buffer[4] = '\0';
  return buffer;
}

bool BrushDefinition::string_to_hex_data(unsigned char* block, uint16_t count, const char* text) {
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    const int high = hex_value(p[0]);
    if (high < 0) return error(kHexBadDigit), false;
    const int low = hex_value(p[1]);
    if (low < 0) return error(kHexBadDigit), false;
    block[i] = static_cast<unsigned char>(high << 4 | low);
    p += 2;
  }
  if (*p != '\0') return error(kHexTrailing), false;
  return true;
}

char* BrushDefinition::format_hex_data(const unsigned char* block, uint16_t count, char* buffer) {
  for (int i = 0; i < count; ++i) {
    buffer[2 * i] = kHexDigits[block[i] >> 4];
    buffer[2 * i + 1] = kHexDigits[block[i] & 0xF];
  }
  buffer[2 * count] = '\0';
  return buffer;
}

char* BrushDefinition::format_pascal_string(const unsigned char* counted, char* buffer) {
  return ::format_pascal_string(counted, buffer);
}

bool BrushDefinition::string_to_wstring(std::wstring& field, const char* text) {
  field = utf8_to_w(text);
  return true;
}

char* BrushDefinition::format_wide_string(const std::wstring& text, char* buffer) {
  const std::string utf8 = w_to_utf8(text);
  const std::size_t n = utf8.size() < kBrushTextBufferSize - 1 ? utf8.size() : kBrushTextBufferSize - 1;
  std::memcpy(buffer, utf8.data(), n);
  buffer[n] = '\0';
  return buffer;
}

#define BD_ENUM_DEFINE(name, type, first, last, error, fallback, offset)            \
  bool BrushDefinition::string_to_##name(type& field, const char* text) {           \
    return read_enum(*this, field, text, k_##name##_table);                          \
  }                                                                                   \
  char* BrushDefinition::format_##name(type value, char* buffer) {                  \
    return write_enum(k_##name##_table, static_cast<long>(value), buffer);           \
  }
BRUSH_TEXT_ENUMERATIONS(BD_ENUM_DEFINE)
#undef BD_ENUM_DEFINE

#define BD_FLAGS_DEFINE(name, type, unknown, syntax)                      \
  bool BrushDefinition::string_to_##name(type& field, const char* text) { \
    return read_flags(*this, field, text, k_##name##_table);               \
  }                                                                         \
  char* BrushDefinition::format_##name(type value, char* buffer) {        \
    return write_flags(k_##name##_table, static_cast<uint32_t>(value), buffer); \
  }
BRUSH_TEXT_FLAG_SETS(BD_FLAGS_DEFINE)
#undef BD_FLAGS_DEFINE

char* BrushDefinition::format_legacy_plugin_pen_type(int16_t value, char* buffer) {
  std::snprintf(buffer, kBrushTextBufferSize, "Plugin-%d", value - 100);
  return buffer;
}

bool BrushDefinition::getid(const char*& cursor, char* name) {
  if (!is_name_char(*cursor)) return false;
  int n = 0;
  for (; is_name_char(*cursor); ++cursor)
    if (n < kMaxNameLength) name[n++] = *cursor;
  name[n] = '\0';
  return true;
}

void BrushDefinition::test_append_mask(char* buffer, uint32_t value, uint32_t mask, const char* name) {
  if (!(value & mask)) return;
  if (buffer[0]) std::strcat(buffer, "|");
  std::strcat(buffer, name);
}
