#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "formats/riff_codec.h"
#include "formats/riff_container.h"
#include "formats/riff_default_dictionary.h"

namespace {

using Bytes = std::vector<unsigned char>;

RIFF_Header Header(int32_t version, int16_t h, int16_t w, uint16_t flags, int16_t format, int32_t table = 0) {
    RIFF_Header r{};
    r.version = version;
    r.height = h;
    r.width = w;
    r.flags = flags;
    r.format = format;
    r.map_size = 256;
    r.chunk_table_offset = table;
    return r;
}

struct Written {
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<Bytes> mask;
};

// A block of two chunks (pixels at 0, a mask at 3 through the table) and two resources.
Written WriteBlock(CMemoryDataStream& out, short h, short w, bool uncompressed, uint32_t seed) {
    Written data;
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        std::vector<uint32_t> row(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x)
            row[size_t(x)] = (x * 7 + y) % 256 * 0x010101u + (random() % 5) + (y % 3 == 0 ? 0x80000000u : 0);
        data.pixels.push_back(row);
        Bytes m(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) m[size_t(x)] = static_cast<unsigned char>(x < w / 2 ? 255 : random());
        data.mask.push_back(m);
    }
    const short entries = 5;
    RIFF_IO_Block* b = ro_open(&out, h, w, kRiffPixels, entries, uncompressed, -1);
    EXPECT_NE(b, nullptr);
    b->header.version = kRiffVersionTable;
    b->header.height = h;
    b->header.width = w;
    b->header.flags = kRiffNoLevelMap | kRiffItemBlock | (uncompressed ? kRiffUncompressed : 0);
    b->header.format = kRiffPixels;
    b->header.map_size = 256;
    ro_write_header(b);
    out.seek(b->base + kRiffHeaderSize, IDataStream::kBegin);
    int dictCount = 0;
    if (!uncompressed) {
        int32_t counts[256] = {};
        for (auto& row : data.pixels) ro_compute(b, row.data(), counts);
        const int root = h_build(counts);
        h_bitassign(root);
        dictCount = huff_dict(root);
        write_dictionary(&out, dictionary, dictCount);
        riff_take_codes(b);
    }
    b->header.dict_count = static_cast<int16_t>(dictCount);
    b->header.chunk_table_offset = kRiffHeaderSize + 4 * dictCount;
    const Bytes room(size_t(entries) * kRiffChunkEntrySize, 0);
    out.write(room.data(), int32_t(room.size()));
    ro_chunk(b, kRiffPixels, 0);
    for (auto& row : data.pixels) ro_scan(b, row.data());
    ro_chunk(b, kRiffMask, 3);
    for (auto& row : data.mask) ro_scan(b, row.data());
    unsigned char odd[3] = {1, 2, 3};
    uint32_t colour = 0x00112233;
    const unsigned char name[] = "\x05Paper";
    ro_AddResource(b, odd, 3, RiffType("ODDS"), 4, nullptr);
    ro_AddResource(b, &colour, 4, RiffType("PCOL"), 0, name);
    ro_AddResource(b, odd, 3, RiffType("ODDS"), 4, nullptr);  // same type and id: never found
    EXPECT_EQ(colour, 0x00112233u) << "the caller's data stays in host order";
    ro_EndResources(b);
    ro_close(b, false);
    return data;
}

void ExpectBlockReads(CMemoryDataStream& in, int base, const Written& data) {
    RIFF_IO_Block* b = ri_open(&in, 256, base);
    ASSERT_NE(b, nullptr);
    const int h = b->height, w = b->width;
    ASSERT_TRUE(ri_chunk(b, 0));
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        ASSERT_EQ(ri_scan(b, reinterpret_cast<unsigned char*>(row.data())), kScanDone) << y;
        ASSERT_EQ(row, data.pixels[size_t(y)]) << y;
    }
    EXPECT_EQ(ri_scan(b, nullptr), kScanNoLine);
    EXPECT_FALSE(ri_chunk(b, 1));
    EXPECT_FALSE(ri_chunk(b, 4));
    ASSERT_TRUE(ri_chunk(b, 3));
    EXPECT_EQ(b->format, kRiffMask);
    Bytes m(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        ASSERT_EQ(ri_scan(b, m.data()), kScanDone);
        ASSERT_EQ(m, data.mask[size_t(y)]);
    }
    unsigned char name[256] = {};
    Handle colour = ri_GetResource(b, RiffType("PCOL"), 0, name);
    ASSERT_NE(colour, nullptr);
    uint32_t value;
    std::memcpy(&value, *colour, 4);
    EXPECT_EQ(value, 0x00112233u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name) + 1, name[0]), "Paper");
    DisposeHandle(colour);
    int32_t pos = 0;
    Handle odd = ri_GetResource(b, RiffType("ODDS"), 4, nullptr, &pos);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(GetHandleSize(odd), 3);
    EXPECT_EQ((pos - base) % 2, 0);
    DisposeHandle(odd);
    EXPECT_EQ(ri_GetResource(b, RiffType("ODDS"), 5), nullptr);
    ri_close(b);
}

}  // namespace

TEST(RiffContainer, BlocksRoundTripCompressedAndUncompressed) {
    for (bool uncompressed : {false, true}) {
        for (short w : {short(1), short(3), short(250)}) {
            CMemoryDataStream s;
            const Written data = WriteBlock(s, 9, w, uncompressed, uint32_t(w));
            ExpectBlockReads(s, 0, data);
        }
    }
}

TEST(RiffContainer, SecondBlockAtItsOwnBase) {
    CMemoryDataStream s;
    const unsigned char junk[7] = {9, 9, 9, 9, 9, 9, 9};
    s.write(junk, 7);
    const Written data = WriteBlock(s, 4, 17, false, 3);
    ExpectBlockReads(s, 7, data);
}

TEST(RiffContainer, TablesOfThreeEntriesHideChunksAboveTwo) {
    CMemoryDataStream s;
    RIFF_IO_Block* b = ro_open(&s, 2, 2, kRiffPixels, 3, true, 0);
    ASSERT_NE(b, nullptr);
    b->header = Header(kRiffVersionTable, 2, 2, kRiffNoLevelMap | kRiffUncompressed, kRiffPixels, 64);
    ro_write_header(b);
    s.seek(64, IDataStream::kBegin);
    const Bytes room(24, 0);
    s.write(room.data(), 24);
    const uint32_t px[2] = {1, 2};
    ro_chunk(b, kRiffPixels, 0);
    ro_scan(b, px);
    ro_scan(b, px);
    ro_close(b, false);
    RIFF_IO_Block* r = ri_open(&s, 256, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(ri_chunk(r, 0));
    EXPECT_FALSE(ri_chunk(r, 3));
    ri_close(r);
    // An old version hides the table even when it is there.
    s.bytes()[1] = 0x00;
    s.bytes()[2] = 0x0F;
    s.bytes()[3] = 0xFF;
    r = ri_open(&s, 256, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(ri_chunk(r, 3));
    ri_close(r);
}

TEST(RiffContainer, EmptyBlocksHaveOnlyResources) {
    CMemoryDataStream s;
    RIFF_IO_Block* b = ro_open(&s, 0, 0, kRiffPixels, 0, false, 0);
    ASSERT_NE(b, nullptr);
    b->header.version = kRiffVersionNoTable;
    ro_write_header(b);
    s.seek(64, IDataStream::kBegin);
    int16_t level = 2;
    ro_AddResource(b, &level, 2, RiffType("TXGL"), 0, nullptr);
    ro_EndResources(b);
    ro_close(b, false);
    RIFF_IO_Block* r = ri_open(&s, 256, 0);
    ASSERT_NE(r, nullptr);
    for (short i = 0; i < 6; ++i) EXPECT_FALSE(ri_chunk(r, i));
    Handle h = ri_GetResource(r, RiffType("TXGL"), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ((*h)[0], 0x02);  // not a listed type: stored as given
    DisposeHandle(h);
    ri_close(r);
}

TEST(RiffContainer, LevelMapRescalesGreyValues) {
    // A grey chunk of map size 256 read at 16 levels: values are scaled by 15 / 255.
    CMemoryDataStream s;
    RIFF_IO_Block* b = ro_open(&s, 1, 4, kRiffGrey, 0, true, 0);
    ASSERT_NE(b, nullptr);
    b->header = Header(kRiffVersionNoTable, 1, 4, kRiffNoLevelMap | kRiffUncompressed, kRiffGrey);
    ro_write_header(b);
    s.seek(64, IDataStream::kBegin);
    ro_chunk(b, kRiffGrey, 0);
    const unsigned char row[4] = {0, 17, 128, 255};
    ro_scan(b, row);
    ro_close(b, false);
    riff_set_default_dictionary({dictent{{int16_t(0x8000), int16_t(0x8001)}}});
    for (short levels : {short(256), short(16)}) {
        RIFF_IO_Block* r = ri_open(&s, levels, 0);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(ri_chunk(r, 0));
        uint32_t px[4];
        ASSERT_EQ(ri_scan(r, reinterpret_cast<unsigned char*>(px)), kScanDone);
        const unsigned expect255[4] = {255, 238, 127, 0};
        for (int i = 0; i < 4; ++i) {
            const unsigned v = levels == 256 ? expect255[i] : 15 * expect255[i] / 255;
            EXPECT_EQ(px[i], 0xFF000000u | v * 0x010101u) << levels << " " << i;
        }
        ri_close(r);
    }
    riff_reset_default_dictionary();
}
