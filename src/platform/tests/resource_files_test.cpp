#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/memory.h"
#include "host/resource.h"
#include "platform/kv_string.h"
#include "platform/pascal_strings.h"
#include "platform/resource_files.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kText = 0x54455854;  // 'TEXT'
constexpr unsigned kData = 0x44415441;  // 'DATA'

struct Folder {
    fs::path path;
    Folder() {
        path = fs::temp_directory_path() / ("tessary_rsrc_helpers_" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const char* name) const { return (path / name).string(); }
};

std::vector<unsigned char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
uint32_t be32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
uint16_t be16(const std::vector<unsigned char>& b, size_t at) { return uint16_t(b.at(at) << 8 | b.at(at + 1)); }
void put32(std::vector<unsigned char>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void put16(std::vector<unsigned char>& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// A resource file assembled byte by byte from the published layout: header, data section, map
// (header copy, reserved words, attributes, type list offset, name list offset), type list,
// reference list, name list. One 'TEXT' resource numbered 200, named "Greeting", holding "hello".
std::vector<unsigned char> handBuiltFile() {
    std::vector<unsigned char> data;
    put32(data, 5);
    for (char c : std::string("hello")) data.push_back(uint8_t(c));
    std::vector<unsigned char> map(16, 0);  // the header copy, filled below
    put32(map, 0);                          // next map handle
    put16(map, 0);                          // file reference
    put16(map, 0);                          // attributes
    put16(map, 28);                         // type list offset
    put16(map, 28 + 2 + 8 + 12);            // name list offset
    put16(map, 0);                          // one type, less one
    put32(map, kText);
    put16(map, 0);           // one resource, less one
    put16(map, 2 + 8);       // its reference list, from the type list
    put16(map, 200);         // id
    put16(map, 0);           // name offset in the name list
    map.push_back(0);        // attributes
    map.push_back(0), map.push_back(0), map.push_back(0);  // data offset
    put32(map, 0);           // handle
    map.push_back(8);
    for (char c : std::string("Greeting")) map.push_back(uint8_t(c));
    std::vector<unsigned char> file;
    put32(file, 16);
    put32(file, uint32_t(16 + data.size()));
    put32(file, uint32_t(data.size()));
    put32(file, uint32_t(map.size()));
    std::copy(file.begin(), file.end(), map.begin());
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), map.begin(), map.end());
    return file;
}

unsigned char* pstr(std::string& buffer, const char* text) {
    buffer.assign(1, char(std::strlen(text)));
    buffer += text;
    return reinterpret_cast<unsigned char*>(buffer.data());
}

}  // namespace

// A file we did not write opens, reads by name and number, and keeps the caller's current file.
TEST(ResourceHelpers, HandBuiltFileReadsByNameAndNumber) {
    Folder dir;
    const std::string path = dir.file("hand.rsrc");
    writeBytes(path, handBuiltFile());
    const ResFileRef before = CurResFile();
    const short ref = open_resource_file_fork(TKVStringUTF8(path), false);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(CurResFile(), before);

    std::string name;
    char out[6] = {};
    EXPECT_TRUE(read_resource(ref, 5, out, kText, pstr(name, "Greeting")));
    EXPECT_STREQ(out, "hello");
    unsigned char got[256] = {};
    char again[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_TRUE(read_resource(ref, 8, again, kText, 200, got));  // longer than the resource: zeros after
    EXPECT_EQ(std::string(again, 8), std::string("hello\0\0\0", 8));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got + 1), got[0]), "Greeting");
    // Missing names and numbers, and no file, answer false with the caller's file current.
    EXPECT_FALSE(read_resource(ref, 5, out, kText, pstr(name, "Missing")));
    EXPECT_FALSE(read_resource(ref, 5, out, kText, 201, nullptr));
    EXPECT_FALSE(read_resource(-1, 5, out, kText, 200, nullptr));
    EXPECT_EQ(CurResFile(), before);
    CloseResFile(ref);
}

// What add_resource writes reads back through the published layout, decoded here by hand.
TEST(ResourceHelpers, AddedResourcesFollowThePublishedLayout) {
    Folder dir;
    const std::string path = dir.file("added.rsrc");
    ASSERT_EQ(WriteResourceFile(path.c_str(), {}), 0);  // an empty resource file
    const ResFileRef before = CurResFile();
    const short ref = open_resource_file_fork(TKVStringUTF8(path), true);
    ASSERT_GT(ref, 0);

    short id = -1;
    std::string name;
    char payload[] = {1, 2, 3, 4};
    ASSERT_TRUE(add_resource(ref, 4, payload, kData, id, pstr(name, "Four"), false));
    EXPECT_EQ(id, 128);  // the number it chose
    short second = -5;
    std::string secondName;
    ASSERT_TRUE(add_resource(ref, 1, payload, kData, second, pstr(secondName, "One"), false));
    EXPECT_EQ(second, 129);

    // Onto an existing number: refused without replace, the file and current file untouched.
    char other[] = {9, 9};
    short taken = 128;
    EXPECT_FALSE(add_resource(ref, 2, other, kData, taken, nullptr, false));
    EXPECT_EQ(CurResFile(), before);
    char check[4] = {};
    ASSERT_TRUE(read_resource(ref, 4, check, kData, 128, nullptr));
    EXPECT_EQ(std::memcmp(check, payload, 4), 0);
    // With replace, the handle form: the caller's handle is taken over.
    char** handle = reinterpret_cast<char**>(NewHandle(2));
    std::memcpy(*handle, other, 2);
    ASSERT_TRUE(add_resource(ref, handle, kData, taken, nullptr, true));
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(count_resources(ref, kData), 2);
    EXPECT_EQ(CurResFile(), before);
    CloseResFile(ref);

    // Decode: header, map, type list, reference list, name list, data.
    const std::vector<unsigned char> b = bytesOf(path);
    const uint32_t dataOff = be32(b, 0), mapOff = be32(b, 4);
    const size_t typeList = mapOff + be16(b, mapOff + 24), nameList = mapOff + be16(b, mapOff + 26);
    ASSERT_EQ(be16(b, typeList), 0);  // one type
    EXPECT_EQ(be32(b, typeList + 2), kData);
    ASSERT_EQ(be16(b, typeList + 6), 1);  // two resources
    const size_t refs = typeList + be16(b, typeList + 8);
    std::vector<std::pair<int, std::vector<unsigned char>>> seen;
    for (int i = 0; i < 2; ++i) {
        const size_t e = refs + size_t(i) * 12;
        const uint32_t at = dataOff + (be32(b, e + 4) & 0xFFFFFF);
        const uint32_t len = be32(b, at);
        seen.push_back({int16_t(be16(b, e)), std::vector<unsigned char>(b.begin() + at + 4, b.begin() + at + 4 + len)});
        if (seen.back().first == 128) {
            EXPECT_EQ(be16(b, e + 2), 0xFFFF);  // the replacement has no name
        } else {
            const size_t n = nameList + be16(b, e + 2);
            EXPECT_EQ(std::string(b.begin() + n + 1, b.begin() + n + 1 + b.at(n)), "One");
        }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen[0], (std::pair<int, std::vector<unsigned char>>{128, {9, 9}}));
    EXPECT_EQ(seen[1], (std::pair<int, std::vector<unsigned char>>{129, {1}}));
}

// Damaged maps and missing files open as -1 with the current file unchanged; counting walks the
// chain from the given file to the ones opened before it.
TEST(ResourceHelpers, DamagedFilesFailAndCountingWalksTheChain) {
    Folder dir;
    const std::string good = dir.file("good.rsrc");
    writeBytes(good, handBuiltFile());
    const short first = open_resource_file_fork(TKVStringUTF8(good), false);
    ASSERT_GT(first, 0);
    UseResFile(first);

    std::vector<unsigned char> damaged = handBuiltFile();
    damaged[4 + 3] = 0xF0;  // the map offset points past the end
    std::vector<unsigned char> truncated = handBuiltFile();
    truncated.resize(truncated.size() - 4);
    std::vector<unsigned char> badTypeCount = handBuiltFile();
    badTypeCount[16 + 9 + 28] = 0x40;  // 16,385 types in a map of a few bytes
    for (const auto& bytes : {damaged, truncated, badTypeCount, std::vector<unsigned char>(10, 0)}) {
        const std::string path = dir.file("bad.rsrc");
        writeBytes(path, bytes);
        EXPECT_EQ(open_resource_file_fork(TKVStringUTF8(path), false), -1);
        EXPECT_EQ(open_resource_file(TKVStringUTF8(path), 1, true, false), -1);
        EXPECT_EQ(CurResFile(), first);
    }
    EXPECT_EQ(open_resource_file_fork(TKVStringUTF8(dir.file("none.rsrc")), false), -1);
    EXPECT_EQ(open_resource_file_fork(TKVStringUTF8(dir.path.string()), false), -1);  // a folder

    const std::string copy = dir.file("copy.rsrc");
    writeBytes(copy, handBuiltFile());
    const short second = open_resource_file(TKVStringUTF8(copy), 1, true, false);
    ASSERT_GT(second, first);
    EXPECT_EQ(open_resource_file_fork(TKVStringUTF8(copy), false), second);  // already open
    EXPECT_EQ(count_resources(second, kText), 2);
    EXPECT_EQ(count_resources(first, kText), 1);
    EXPECT_EQ(count_resources(-1, kText), 0);
    EXPECT_EQ(CurResFile(), first);
    CloseResFile(second);
    CloseResFile(first);
}

TEST(ResourceHelpers, StringListGrowsByAThousandBytes) {
    unsigned char** handle = nullptr;
    short used = 0, capacity = 0, count = 0;
    unsigned char* cursor = nullptr;
    std::string text(200, 'a');
    std::vector<unsigned char> p(1, 200);
    p.insert(p.end(), text.begin(), text.end());
    // Four strings of 201 bytes fill 806; the fifth (806 + 201 + 3 > 1000) grows the block.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(build_str_pound_rsrc_handle(&handle, &used, &capacity, &count, &cursor, p.data()), 2 + 201 * i);
    EXPECT_EQ(capacity, 1000);
    EXPECT_EQ(build_str_pound_rsrc_handle(&handle, &used, &capacity, &count, &cursor, p.data()), 2 + 201 * 5);
    EXPECT_EQ(capacity, 2000);
    EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(handle)), 2000);
    EXPECT_EQ(count, 5);
    short stored = 0;
    std::memcpy(&stored, *handle, 2);
    EXPECT_EQ(stored, 5);
    EXPECT_EQ(cursor, *handle + used);
    EXPECT_EQ((*handle)[2 + 201 * 4], 200);
    DisposeHandle(reinterpret_cast<Handle>(handle));
}

TEST(ResourceHelpers, PascalNamesCompareSignedBytes) {
    // "b", "\xC0", "ab", "a", "" at offsets 0, 2, 4, 7, 9.
    const unsigned char block[] = {1, 'b', 1, 0xC0, 2, 'a', 'b', 1, 'a', 0};
    Handle h = NewHandle(sizeof block);
    std::memcpy(*h, block, sizeof block);
    pascal_gtr_name_array = reinterpret_cast<unsigned char**>(h);
    struct Case {
        short a, b;
        bool after;
    } cases[] = {
        {0, 2, true},    // 'b' after 0xC0: bytes are signed
        {2, 0, false},
        {4, 7, true},    // the longer of a prefix pair sorts after
        {7, 4, false},
        {9, 7, false},   // an empty string never sorts after
        {7, 9, true},
        {0, 0, false},
        {0, 500, false}, // outside the block
    };
    for (Case c : cases) EXPECT_EQ(pascal_gtr(&c.a, &c.b), c.after) << c.a << " vs " << c.b;
    pascal_gtr_name_array = nullptr;
    DisposeHandle(h);
}

TEST(StringEncodings, PascalStringsAreMacRoman) {
    const unsigned char cafe[] = {5, 'c', 'a', 'f', 0x8E, 0xA9};  // "café©"
    EXPECT_EQ(p2string(cafe), "caf\xC3\xA9\xC2\xA9");
    EXPECT_EQ(p2wstring(cafe), L"caf\u00E9\u00A9");
    EXPECT_EQ(p2string(nullptr), "");
    unsigned char out[256];
    w2pstrcpy(out, L"caf\u00E9\u00A9");
    EXPECT_EQ(std::vector<unsigned char>(out, out + 6), std::vector<unsigned char>(cafe, cafe + 6));
    // Too long, or without a Mac Roman form: an empty string, never a cut one.
    w2pstrcpy(out, std::wstring(256, L'x').c_str());
    EXPECT_EQ(out[0], 0);
    w2pstrcpy(out, L"\u4E00");
    EXPECT_EQ(out[0], 0);

    unsigned char buffer[32] = {2, 0x8E, 0x8E};
    EXPECT_FALSE(StringEncoding::toUTF8(buffer, 3));  // four bytes of UTF-8 do not fit in three
    EXPECT_EQ(buffer[0], 2);
    EXPECT_TRUE(StringEncoding::toUTF8(buffer, 31));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]), "\xC3\xA9\xC3\xA9");
    EXPECT_TRUE(StringEncoding::toMacRoman(buffer, 31));
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 3), (std::vector<unsigned char>{2, 0x8E, 0x8E}));

    std::string text = "\xE2\x80\xA6 ok";  // an ellipsis
    EXPECT_TRUE(StringEncoding::toMacRoman(&text));
    EXPECT_EQ(text, "\xC9 ok");
    EXPECT_TRUE(StringEncoding::toUTF8(&text));
    EXPECT_EQ(text, "\xE2\x80\xA6 ok");
    for (std::string bad : {std::string("\xFF\xFE"), std::string("\xE4\xB8\x80"), std::string(1024, 'a')}) {
        const std::string kept = bad;
        EXPECT_FALSE(StringEncoding::toMacRoman(&bad));  // not UTF-8, no Mac Roman form, too long
        EXPECT_EQ(bad, kept);
    }
    std::string wide(600, '\x8E');  // 1,200 bytes of UTF-8 pass the buffer
    EXPECT_FALSE(StringEncoding::toUTF8(&wide));
    EXPECT_EQ(wide.size(), 600u);
}

TEST(StringEncodings, TypographicCharactersFoldToPlainText) {
    std::string text = "\xA9 2026\r\xD2Paint\xD3\xAA\xA8\xC9";
    CMacRomanHelper::getMacRomanExpanded(text);
    EXPECT_EQ(text, "(C) 2026\n\"Paint\"(TM)(R)...");
    EXPECT_EQ(CMacRomanHelper::sMacRomanMap.size(), 7u);
}
