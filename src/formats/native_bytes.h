#pragma once
// Big-endian field access and in-place reversal for the records the native file writer and
// reader build themselves. Every access is bounded by the record size.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace native_bytes {

inline void reverse(unsigned char* p, long size, long offset, int width) {
    if (!p || offset < 0 || offset + width > size) return;
    for (int i = 0, j = width - 1; i < j; ++i, --j) std::swap(p[offset + i], p[offset + j]);
}
inline void rev16(unsigned char* p, long size, std::initializer_list<long> offsets) {
    for (long o : offsets) reverse(p, size, o, 2);
}
inline void rev32(unsigned char* p, long size, std::initializer_list<long> offsets) {
    for (long o : offsets) reverse(p, size, o, 4);
}
inline void rev64(unsigned char* p, long size, std::initializer_list<long> offsets) {
    for (long o : offsets) reverse(p, size, o, 8);
}

inline void put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
inline void put32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
inline int16_t get16(const unsigned char* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }
inline uint32_t get32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Host-order field access of records kept in host order in memory.
template <class T>
inline void store(std::vector<unsigned char>& r, size_t offset, T value) {
    if (offset + sizeof(T) <= r.size()) std::memcpy(&r[offset], &value, sizeof(T));
}
template <class T>
inline T load(const std::vector<unsigned char>& r, size_t offset) {
    T value{};
    if (offset + sizeof(T) <= r.size()) std::memcpy(&value, &r[offset], sizeof(T));
    return value;
}

// A counted string of at most `max` bytes, cut at a character boundary of UTF-8 text.
inline std::vector<unsigned char> counted(const std::string& text, size_t max) {
    size_t n = std::min(text.size(), max);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::vector<unsigned char> out(n + 1);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out.data() + 1, text.data(), n);
    return out;
}
inline std::string from_counted(const unsigned char* p, size_t room) {
    if (!p || room == 0) return {};
    const size_t n = std::min<size_t>(p[0], room - 1);
    return std::string(reinterpret_cast<const char*>(p + 1), n);
}
// Text up to its terminating zero (or the end of the data).
inline std::string from_utf8z(const unsigned char* p, size_t size) {
    size_t n = 0;
    while (n < size && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace native_bytes
