#pragma once
// Fills of consecutive 32-bit words with one value: the fast path under every flat fill of tiles,
// masks, spans and tables. The three forms differ only in the type of their count; a destination
// that is 4-byte aligned takes aligned 16-byte stores, any other is filled word by word.
//
// Defined here so that short fills are inlined at the call site: a call costs as much as a
// 16-word fill.
#include <cstdint>
#include <cstring>

namespace word_fill_detail {

// Both may alias any type: callers fill pixel words, fixed-point and float tables and records alike,
// and the fills are inlined into their loops.
typedef uint32_t Word __attribute__((__may_alias__));
typedef uint32_t Wide __attribute__((__vector_size__(16), __may_alias__));

// Word by word; memcpy keeps stores to addresses that are not 4-byte aligned well defined.
inline void StoreSingles(unsigned char* d, uint64_t count, uint32_t value) {
    for (uint64_t i = 0; i < count; ++i)
        std::memcpy(d + 4 * i, &value, 4);
}

inline void FillWords(void* destination, uint64_t count, uint32_t value) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto m = static_cast<unsigned>(reinterpret_cast<uintptr_t>(d) & 15u);
    const uint64_t h = m == 0 ? 0 : (16 - m) / 4;
    if (count < 4 || (m & 3u) || count < h + 4) {
        StoreSingles(d, count, value);
        return;
    }
    auto* w = reinterpret_cast<Word*>(d);
    for (uint64_t i = 0; i < h; ++i)
        w[i] = value;
    const uint64_t groups = (count - h) / 4;
    auto* v = reinterpret_cast<Wide*>(w + h); // 16-byte aligned by construction
    const Wide wide = {value, value, value, value};
    uint64_t g = 0;
    // Four stores per turn keep the loop overhead off the store port.
    for (; g + 4 <= groups; g += 4) {
        v[g] = wide;
        v[g + 1] = wide;
        v[g + 2] = wide;
        v[g + 3] = wide;
    }
    for (; g < groups; ++g)
        v[g] = wide;
    for (uint64_t i = h + 4 * groups; i < count; ++i)
        w[i] = value;
}

} // namespace word_fill_detail

// Nothing is written when count is 0.
inline void filllong(void* destination, unsigned long count, int value) {
    if (count == 0) return;
    word_fill_detail::FillWords(destination, count, static_cast<uint32_t>(value));
}

// Nothing is written when count <= 0.
inline void longfilllong(void* destination, int count, int value) {
    if (count <= 0) return;
    word_fill_detail::FillWords(destination, static_cast<uint64_t>(count), static_cast<uint32_t>(value));
}

// Nothing is written when count is 0; at most 65,535 words.
inline void eng_filllong(void* destination, unsigned short count, int value) {
    if (count == 0) return;
    word_fill_detail::FillWords(destination, count, static_cast<uint32_t>(value));
}
