#pragma once
// Small helpers shared by the platform tests.

#include <cstdint>
#include <cstring>
#include <string>

#include "host/memory.h"
#include "platform/kv_string.h"

namespace platform_test {

// A four-character code as the big-endian number the settings tables store.
constexpr uint32_t FourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// A fresh handle holding a copy of the bytes.
inline Handle MakeHandle(const std::string& bytes) {
    Handle h = NewHandle(static_cast<Size>(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

inline std::string Utf8(TKVStringUTF8 const& s) { return s.GetUTF8(); }

inline TKVStringUTF8 U(const char* utf8) {
    TKVStringUTF8 s;
    s.FromUTF8(utf8);
    return s;
}
inline TKVStringUTF8 U(const std::string& s) { return U(s.c_str()); }

}  // namespace platform_test
