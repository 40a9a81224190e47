#pragma once
// A typed block of event data: the descriptor type (a four-character code) and the bytes it
// owns, or for the type 'list' its items.
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t typeNull = 0x6E756C6C;         // 'null'
constexpr uint32_t typeUnicodeText = 0x75747874;  // 'utxt'

struct AEDesc {
    uint32_t descriptorType = typeNull;
    std::vector<unsigned char> data;
    std::vector<AEDesc> items;

    static AEDesc Text(const std::string& text);      // 'TEXT'
    static AEDesc FileRef(const std::string& path);   // 'fsrf': the file's full path
    static AEDesc List(const std::vector<AEDesc>& items);
    static AEDesc Bool(bool value);                   // 'bool': one byte, 0 or 1
};
