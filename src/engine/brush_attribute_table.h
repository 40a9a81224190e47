#pragma once
// The one table of the variant file's attributes, shared by the dictionary (lookup, set_attribute,
// validation defaults) and the writer (order and format of every line).
#include <cstdint>

#include "engine/brush_definition.h"

namespace brush_attributes {

inline constexpr int kGroupCount = 14;           // the thirteen written elements and "tessary-quenlo"
inline constexpr int kWrittenGroupCount = 13;
inline constexpr int kAttributeNumbers = 250;    // set_attribute's cases 0..249
inline constexpr int16_t kIgnoredAttribute = 185;
inline constexpr int16_t kBrushHashAttribute = 133;
inline constexpr int16_t kStopAttribute = -1;
inline constexpr int16_t kMulticoreAttribute = 181;

// What validation does when the file lacks the attribute.
enum class Absent : uint8_t { Required, Default, Computed, Nothing };

using ReadFn = bool (*)(BrushDefinition& d, const char* text);
// Returns the text (inside `buffer` or a constant).
using WriteFn = const char* (*)(const BrushDefinition& d, const char* format, char* buffer);
using StoreFn = void (*)(BrushDefinition& d, double value);

struct Spec {
  int16_t group;
  const char* name;
  int16_t number;
  ReadFn read;     // null for the attributes that carry nothing
  WriteFn write;   // null for the attributes never written
  StoreFn store;   // null where there is no field
  const char* format;
  Absent absent;
  double default_value;
};

extern const char* const kGroupNames[kGroupCount];
extern const char kRootName[];
// Every attribute in writing order, group by group; then the read-only ones.
const Spec* specs(int& count);
// The attribute of a number 0..249 (null for 133 and 185).
const Spec* spec_of_number(int number);

}  // namespace brush_attributes
