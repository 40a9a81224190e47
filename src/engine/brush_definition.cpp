#include "engine/brush_definition.h"

#include <cmath>
#include <cstddef>

namespace {

using namespace brush_definition_types;

bool differs(float a, float b) { return std::fabs(a - b) > 0.00001f; }
template <typename T>
bool differs(const T& a, const T& b) {
  return a != b;
}
template <int N>
bool differs(const CountedString<N>& a, const CountedString<N>& b) {
  if (a.bytes[0] != b.bytes[0]) return true;
  return std::memcmp(a.bytes + 1, b.bytes + 1, a.length()) != 0;
}
bool differs(const Block44& a, const Block44& b) { return std::memcmp(a.bytes, b.bytes, 44) != 0; }

constexpr bool compared_Cmp = true;
constexpr bool compared_Skip = false;

}  // namespace

bool BrushDefinition::operator!=(const BrushDefinition& other) const {
#define BD_COMPARE(kind, member, attribute, element, cmp) \
  if (compared_##cmp && differs(member, other.member)) return true;
  BRUSH_DEFINITION_FIELDS(BD_COMPARE)
#undef BD_COMPARE
  return false;
}

void BrushDefinition::set_variant_name(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > sizeof(variant_name.bytes) - 1) n = sizeof(variant_name.bytes) - 1;
  variant_name.bytes[0] = static_cast<unsigned char>(n);
  if (n) std::memcpy(variant_name.bytes + 1, text, n);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const BrushDefinitionFieldInfo kBrushDefinitionFields[] = {
#define BD_INFO(kind, member, attribute, element, cmp) \
  {#member, attribute, element, offsetof(BrushDefinition, member), sizeof(BrushDefinition::member)},
    BRUSH_DEFINITION_FIELDS(BD_INFO)
#undef BD_INFO
};
#pragma GCC diagnostic pop
const int kBrushDefinitionFieldCount =
    static_cast<int>(sizeof(kBrushDefinitionFields) / sizeof(kBrushDefinitionFields[0]));
