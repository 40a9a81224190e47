#pragma once
// A typed block of event data: the descriptor type (a four-character code) and the
// bytes it owns.
#include <cstdint>
#include <vector>

struct AEDesc {
    uint32_t descriptorType = 0;  // 'null' when empty
    std::vector<unsigned char> data;
};

constexpr uint32_t typeNull = 0x6E756C6C;         // 'null'
constexpr uint32_t typeUnicodeText = 0x75747874;  // 'utxt'
