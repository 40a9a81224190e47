#pragma once
// Small records of the classic file-system interfaces that our file code keeps.
#include <cstdint>

// A file name as counted UTF-16 units (at most 255).
struct HFSUniStr255 {
    uint16_t length = 0;
    uint16_t unicode[255] = {};
};

// A four-character code: the first character is the most significant byte.
using OSType = uint32_t;

constexpr OSType MakeOSType(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(d));
}
