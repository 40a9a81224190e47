#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/resource.h"

namespace fs = std::filesystem;

namespace {
struct TempFile {
    fs::path path;
    explicit TempFile(const char* name) { path = fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid())); }
    ~TempFile() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};
constexpr ResType kText = 0x54455854;  // 'TEXT'
constexpr ResType kPict = 0x50494354;  // 'PICT'
}  // namespace

TEST(ResourceFile, WritesAndReadsBackTheLayout) {
    TempFile f("tessary_rsrc_rt");
    std::vector<ResourceRecord> in = {
        {kText, 128, "Hello", {'h', 'i'}, 0}, {kPict, -1, "", {}, 0}, {kText, 129, "", {1, 2, 3}, 0}};
    ASSERT_EQ(WriteResourceFile(f.path.c_str(), in), 0);
    std::vector<ResourceRecord> out;
    ASSERT_EQ(ReadResourceFile(f.path.c_str(), out), 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].name, "Hello");
    EXPECT_EQ(out[1].id, 129);  // grouped by type, types in first-seen order
    EXPECT_EQ(out[2].type, kPict);
    EXPECT_EQ(out[2].id, -1);

    const ResFileRef ref = OpenResourceFileAtPath(f.path.c_str(), fsRdWrPerm);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(Count1Types(), 2);
    ResType t = 0;
    Get1IndType(&t, 2);
    EXPECT_EQ(t, kPict);
    EXPECT_EQ(Count1Resources(kText), 2);
    Handle h = Get1IndResource(kText, 1);
    ASSERT_NE(h, nullptr);
    int16_t id = 0;
    ResType type = 0;
    unsigned char name[256] = {};
    GetResInfo(h, &id, &type, name);
    EXPECT_EQ(id, 128);
    EXPECT_EQ(type, kText);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Hello");
    EXPECT_EQ(Get1IndResource(kText, 3), nullptr);
    EXPECT_EQ(ResError(), resNotFound);

    RemoveResource(h);
    EXPECT_EQ(ResError(), 0);
    DisposeHandle(h);
    CloseResFile(ref);
    EXPECT_EQ(CurResFile(), 0);
    ASSERT_EQ(ReadResourceFile(f.path.c_str(), out), 0);
    EXPECT_EQ(out.size(), 2u);  // the removal was written back
}

TEST(ResourceFile, DamagedFilesAreRefused) {
    TempFile f("tessary_rsrc_bad");
    ASSERT_EQ(WriteResourceFile(f.path.c_str(), {{kText, 1, "name", std::vector<unsigned char>(40, 7), 0}}), 0);
    std::string good;
    {
        std::ifstream in(f.path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every truncation, and a few single-byte corruptions of the header and map, must be refused
    // or read without touching bytes outside the file.
    for (size_t n = 0; n < good.size(); n += 3) {
        { std::ofstream(f.path, std::ios::binary | std::ios::trunc).write(good.data(), static_cast<std::streamsize>(n)); }
        std::vector<ResourceRecord> out;
        EXPECT_NE(ReadResourceFile(f.path.c_str(), out), 0) << n;
        EXPECT_EQ(OpenResourceFileAtPath(f.path.c_str(), fsRdPerm), -1);
    }
    for (size_t at : {size_t(1), size_t(5), size_t(10), good.size() - 20, good.size() - 9, good.size() - 3}) {
        std::string bad = good;
        bad[at] = static_cast<char>(0xFF);
        { std::ofstream(f.path, std::ios::binary | std::ios::trunc).write(bad.data(), static_cast<std::streamsize>(bad.size())); }
        std::vector<ResourceRecord> out;
        (void)ReadResourceFile(f.path.c_str(), out);
    }
    EXPECT_EQ(OpenResourceFileAtPath("/nonexistent/file.rsrc", fsRdPerm), -1);
    EXPECT_EQ(ResError(), fnfErr);
}

namespace {
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
uint32_t Be32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
           uint32_t(uint8_t(s[at + 3]));
}
}  // namespace

TEST(ResourceFile, MapsThatShareDataOrRepeatATypeAreRefused) {
    // A map is only a list of offsets: entries pointing at one data block, or a type listed twice,
    // would let a small file claim any number of copies of its bytes.
    TempFile f("tessary_rsrc_share");
    ASSERT_EQ(WriteResourceFile(f.path.c_str(), {{kText, 1, "", std::vector<unsigned char>(1000, 1), 0},
                                                 {kText, 2, "", std::vector<unsigned char>(1000, 2), 0},
                                                 {kPict, 3, "", {3}, 0}}),
              0);
    const std::string good = ReadBytes(f.path);
    const size_t map = Be32(good, 4);
    const size_t typeList = map + 28;  // the writer's layout: type list right after the map header
    std::vector<ResourceRecord> out;
    ASSERT_EQ(ReadResourceFile(f.path.c_str(), out), 0);
    ASSERT_EQ(out.size(), 3u);

    // Every entry points at the first 1000-byte block: more bytes than the data section holds.
    std::string shared = good;
    for (size_t ref : {typeList + 2 + 2 * 8 + 12, typeList + 2 + 2 * 8 + 24})
        shared[ref + 5] = shared[ref + 6] = shared[ref + 7] = 0;
    WriteBytes(f.path, shared);
    EXPECT_EQ(ReadResourceFile(f.path.c_str(), out), mapReadErr);

    std::string twice = good;  // 'PICT' renamed 'TEXT'
    for (int i = 0; i < 4; ++i) twice[typeList + 2 + 8 + i] = good[typeList + 2 + i];
    WriteBytes(f.path, twice);
    EXPECT_EQ(ReadResourceFile(f.path.c_str(), out), mapReadErr);
    EXPECT_EQ(OpenResourceFileAtPath(f.path.c_str(), fsRdPerm), -1);
}

namespace {
// A map as a damaged or foreign file may hold it, beyond what the writer makes: `types` types of
// `perType` resources each, no names, every data block empty. With many types, each type's single
// reference is read from the bytes of the first type entry (offsets are 16-bit, so a long type
// list leaves no room for separate lists); type codes end in FFFF so those bytes read as no name.
std::string CraftedFile(uint32_t types, uint32_t perType) {
    const bool shared = types > 1;
    std::string map(28, '\0');
    auto put16 = [&](uint32_t v) { map += char(v >> 8), map += char(v); };
    auto put32 = [&](uint32_t v) { put16(v >> 16), put16(v & 0xFFFF); };
    map[24] = 0, map[25] = 28, map[26] = char(0xFF), map[27] = char(0xFF);
    put16(types - 1);
    for (uint32_t t = 0; t < types; ++t) {
        put32((t << 16) | 0xFFFF);
        put16(perType - 1);
        put16(shared ? 2 : 2 + 8 * types);
    }
    for (uint32_t r = 0; !shared && r < perType; ++r) {
        put16(r), put16(0xFFFF);
        map += '\0', map += char((4 * r) >> 16);
        put16((4 * r) & 0xFFFF);
        put32(0);
    }
    const uint32_t dataLen = 4 * types * perType + 8;
    std::string file(16 + dataLen, '\0');
    const uint32_t header[4] = {16, 16 + dataLen, dataLen, uint32_t(map.size())};
    for (int i = 0; i < 16; ++i) file[size_t(i)] = char(header[i / 4] >> (24 - 8 * (i % 4)));
    return file + map;
}
}  // namespace

// Lookups are indexed: a file listing tens of thousands of types or resources is walked in time
// linear in its size (a damaged 400 KB file used to take hours), and the 16-bit counts stop at
// 32767 instead of wrapping.
TEST(ResourceFile, FilesWithTensOfThousandsOfEntriesWalkWhole) {
    TempFile f("tessary_rsrc_many");
    WriteBytes(f.path, CraftedFile(32767, 1));
    ResFileRef ref = OpenResourceFileAtPath(f.path.c_str(), fsRdPerm);
    ASSERT_GT(ref, 0);
    ASSERT_EQ(Count1Types(), 32767);
    int walked = 0;
    for (int t = 1; t <= Count1Types(); ++t) {
        ResType type = 0;
        Get1IndType(&type, int16_t(t));
        ASSERT_EQ(type, (uint32_t(t - 1) << 16) | 0xFFFF);
        ASSERT_EQ(Count1Resources(type), 1);
        Handle h = Get1IndResource(type, 1);
        ResType readType = 0;
        GetResInfo(h, nullptr, &readType, nullptr);
        ASSERT_EQ(readType, type);
        ++walked;
    }
    EXPECT_EQ(walked, 32767);
    CloseResFile(ref);

    WriteBytes(f.path, CraftedFile(32768, 1));  // the most a type count can announce
    ref = OpenResourceFileAtPath(f.path.c_str(), fsRdPerm);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(Count1Types(), 32767);
    CloseResFile(ref);

    WriteBytes(f.path, CraftedFile(1, 40000));
    ref = OpenResourceFileAtPath(f.path.c_str(), fsRdPerm);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(Count1Resources(0xFFFF), 32767);
    Handle last = Get1IndResource(0xFFFF, 32767);
    int16_t id = 0;
    GetResInfo(last, &id, nullptr, nullptr);
    EXPECT_EQ(id, 32766);
    EXPECT_NE(Get1Resource(0xFFFF, int16_t(39999 - 65536)), nullptr);  // ids past 32767 wrap to negative
    CloseResFile(ref);
}
