#pragma once
// Unicode character data generated into unicode_tables.cpp: canonical decompositions,
// canonical combining classes and full case mappings, each sorted by code point.
#include <cstddef>
#include <cstdint>

namespace kvunicode {

struct Mapping {
    char32_t cp;
    uint16_t offset;  // into the table's pool
    uint8_t length;
};

struct MappingTable {
    Mapping const* rows;
    size_t count;
    char32_t const* pool;
};

struct ClassRange {
    char32_t first;
    char32_t last;
    uint8_t ccc;
};

struct ClassTable {
    ClassRange const* rows;
    size_t count;
};

extern const MappingTable kDecompositions;  // full canonical decomposition, Hangul excluded
extern const MappingTable kCaseFold;        // full case folding
extern const MappingTable kUpper;           // full upper-case mapping
extern const MappingTable kLower;           // full lower-case mapping
extern const ClassTable kCombiningClasses;  // non-zero classes only

}  // namespace kvunicode
