#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "quillet/riff_header.h"

namespace {

RIFF_Header SampleHeader() {
    RIFF_Header h{};
    h.version = 0x22000;
    h.height = 300;
    h.width = 0x0102;
    h.flags = 0x0002;
    h.format = 7;
    h.map_size = 256;
    h.chunk_offset[0] = 0x01020304;
    h.chunk_table_offset = 320;
    h.resolution_int = 72;
    h.resolution_frac = 0x8000;
    h.dict_count = 3;
    h.top = -2;
    h.left = 5;
    h.aux_value = 1.8f;
    h.wet_rect[2] = 0x0A0B;
    h.resource_offset = 0x11223344;
    h.next_block_offset = 0x55667788;
    h.attr_word = -1;
    return h;
}

}  // namespace

TEST(RiffHeader, StoredBytesAreBigEndianFieldByField) {
    unsigned char bytes[kRiffHeaderSize];
    riffHeaderToBytes(SampleHeader(), bytes);
    const std::vector<unsigned char> expected = {
        0x00, 0x02, 0x20, 0x00,  // version
        0x01, 0x2C, 0x01, 0x02,  // rows 300, columns 258
        0x00, 0x02, 0x00, 0x07, 0x01, 0x00,  // flags, format, map size
        0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0, 0, 0, 0,  // chunk offsets
        0x00, 0x00, 0x01, 0x40,  // chunk table at 320
        0x00, 0x48, 0x80, 0x00,  // 72.5 pixels per inch
        0x00, 0x03, 0xFF, 0xFE, 0x00, 0x05,  // dictionary entries, top, left
        0x3F, 0xE6, 0x66, 0x66,  // 1.8
        0, 0, 0, 0, 0x0A, 0x0B, 0, 0,  // wet rectangle
        0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(expected.size(), size_t(kRiffHeaderSize));
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + kRiffHeaderSize), expected);

    RIFF_Header back{};
    riffHeaderFromBytes(bytes, &back);
    RIFF_Header sample = SampleHeader();
    EXPECT_EQ(std::memcmp(&back, &sample, kRiffHeaderSize), 0);
    EXPECT_DOUBLE_EQ(getPictureResolution(&back), 72.5);
}

TEST(RiffHeader, SwappingTwiceRestoresAnyHeader) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        unsigned char raw[kRiffHeaderSize];
        for (unsigned char& b : raw) b = static_cast<unsigned char>(random());
        RIFF_Header h;
        std::memcpy(&h, raw, kRiffHeaderSize);
        riffByteSwapHeader(&h);
        riffByteSwapHeader(&h);
        EXPECT_EQ(std::memcmp(&h, raw, kRiffHeaderSize), 0);
    }
}

TEST(RiffHeader, OpenFileAndSizeQuery) {
    char name[] = "/tmp/tessary-quillet-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(riffOpenFile(name), nullptr);  // empty: no header
    int16_t rows = 0, columns = 0;
    EXPECT_FALSE(read_RIFF_size(name, &rows, &columns));
    {
        CRiffDataStream out(name, CRiffDataStream::kCreate);
        unsigned char bytes[kRiffHeaderSize];
        riffHeaderToBytes(SampleHeader(), bytes);
        out.write(bytes, kRiffHeaderSize);
        EXPECT_TRUE(out.flush(true));
    }
    EXPECT_TRUE(read_RIFF_size(name, &rows, &columns));
    EXPECT_EQ(rows, 300);
    EXPECT_EQ(columns, 258);
    IDataStream* in = riffOpenFile(name);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->tellg(), 0);
    in->release();
    std::remove(name);
    EXPECT_EQ(riffOpenFile(name), nullptr);
}

TEST(RiffHeader, MemoryStreamReadsWritesAndFailsShortReads) {
    CMemoryDataStream s;
    s.write("abcdef", 6);
    s.seek(2, IDataStream::kBegin);
    char got[8] = {};
    EXPECT_EQ(s.read(got, 3), 3);
    EXPECT_EQ(std::string(got), "cde");
    EXPECT_FALSE(s.fail());
    EXPECT_EQ(s.read(got, 4), 1);
    EXPECT_TRUE(s.fail());
    s.clear();
    s.seek(0, IDataStream::kEnd);
    EXPECT_EQ(s.tellg(), 6);
    s.seek(-7, IDataStream::kCurrent);
    EXPECT_TRUE(s.fail());
}
