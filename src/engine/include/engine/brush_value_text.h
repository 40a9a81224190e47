#pragma once
// Text forms of brush values: the float, flag and string formatters that the variant files, the
// size controls and the presets print with, the float reader, and the name tables of every
// enumeration and flag set of the brush variant record. The tables are the vocabulary the rest
// of the program uses when it names a dab type, a method or a flag.
#include <cstddef>
#include <cstdint>
#include <string>

// Every formatter writes into a buffer of at least this size (the longest flag text is 401).
inline constexpr std::size_t kBrushTextBufferSize = 1024;
// A counted string's text needs 256 bytes.
inline constexpr std::size_t kCountedTextBufferSize = 256;

// Prints `value` with the printf `format`, then drops the leading blanks (the returned pointer
// skips them) and, when the text has a decimal point, the trailing zeros while one digit stays
// after the point.
char* format_float(float value, const char* format, char* buffer);
// "True" or "False".
char* format_bool(bool value, char* buffer);
// The text of a counted string (length byte first); null gives the empty text.
char* format_pascal_string(const unsigned char* counted, char* buffer);
// The UTF-8 form of a wide text.
std::string format_wstring(const std::wstring& text);
// Reads a whole text as a number: optional leading "-", digits, at most one ".", an optional
// exponent ("e" or "E", an optional "-", at most 35). "1e-2" is 0.01 and "1e2" is 100. False
// on anything else; `value` then holds the digits read before the fault.
bool string_to_float(float& value, const char* text);

namespace brush_text {

// Outcome of the float reader: 0 read, 50 exponent above 35, 51 syntax.
inline constexpr int kFloatRead = 0;
inline constexpr int kFloatExponentTooLarge = 50;
inline constexpr int kFloatSyntax = 51;
// The float reader behind both string_to_float forms; `error` receives the outcome.
bool read_float(float& value, const char* text, int& error);

// How an enumeration writes a value that has no name.
enum class EnumFallback : uint8_t { Empty, FirstName, Plugin };

// X(name, field type, first value, last value, unknown-name error, fallback, plug-in offset)
#define BRUSH_TEXT_ENUMERATIONS(X)                                      \
  X(dab_type, int32_t, 0, 30, 17, Empty, 0)                             \
  X(stroke_type, int16_t, 0, 3, 23, Plugin, 10)                         \
  X(pen_type, int16_t, 1, 46, 26, Plugin, 100)                          \
  X(brush_source, int16_t, 0, 5, 20, Empty, 0)                          \
  X(liquid_ink_type, int16_t, 1, 9, 27, FirstName, 0)                   \
  X(profile, int32_t, 1, 13, 32, Empty, 0)                              \
  X(z_drawing_type, int16_t, 0, 5, 33, Empty, 0)                        \
  X(color_variability_type, int16_t, 0, 3, 36, Empty, 0)                \
  X(animator, int8_t, 1, 11, 37, FirstName, 0)                          \
  X(clone_type, uint8_t, 0, 8, 38, Empty, 0)                            \
  X(spring_geometry, int16_t, 0, 2, 3, Empty, 0)

// X(name, field type, unknown-name error, syntax error)
#define BRUSH_TEXT_FLAG_SETS(X)                    \
  X(dab_flags, uint32_t, 18, 19)                   \
  X(behavior_flags, uint32_t, 28, 29)              \
  X(pen_control_flags, uint32_t, 30, 31)           \
  X(clone_flags, uint8_t, 39, 40)                  \
  X(z_drawing_mask, uint16_t, 34, 35)              \
  X(brush_control_flags, uint32_t, 45, 46)         \
  X(brush_control_flags2, uint32_t, 47, 48)

// The name of one value of an enumeration, or null when it has none.
struct EnumTable {
  const char* const* names;  // names[v - first]
  int first, last;
  int unknown_error;
  EnumFallback fallback;
  int plugin_offset;
  const char* plugin_prefix() const { return "Plugin-"; }
};
// One named bit of a flag set.
struct FlagName {
  int bit;
  const char* name;
};
// A flag set: its named bits in writing order.
struct FlagTable {
  const FlagName* names;
  int count;
  int width;  // bits read
  int unknown_error, syntax_error;
};

#define BRUSH_TEXT_DECLARE_ENUM(name, type, first, last, error, fallback, offset) \
  extern const EnumTable k_##name##_table;
BRUSH_TEXT_ENUMERATIONS(BRUSH_TEXT_DECLARE_ENUM)
#undef BRUSH_TEXT_DECLARE_ENUM
#define BRUSH_TEXT_DECLARE_FLAGS(name, type, unknown, syntax) extern const FlagTable k_##name##_table;
BRUSH_TEXT_FLAG_SETS(BRUSH_TEXT_DECLARE_FLAGS)
#undef BRUSH_TEXT_DECLARE_FLAGS

// The writers behind every enumeration and flag set.
char* write_enum(const EnumTable& table, long value, char* buffer);
char* write_flags(const FlagTable& table, uint32_t value, char* buffer);

}  // namespace brush_text
