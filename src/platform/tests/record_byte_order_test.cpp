#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/endian_flipper.h"
#include "host/resource.h"
#include "platform/record_byte_order.h"

namespace {

uint32_t Type(const char* s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

std::vector<unsigned char> RandomBytes(std::mt19937& random, size_t n) {
    std::vector<unsigned char> v(n);
    for (auto& b : v) b = static_cast<unsigned char>(random());
    return v;
}

void PutBE16(std::vector<unsigned char>& v, size_t at, int value) {
    v[at] = static_cast<unsigned char>(value >> 8);
    v[at + 1] = static_cast<unsigned char>(value);
}

int16_t Host16(const std::vector<unsigned char>& v, size_t at) {
    int16_t x;
    std::memcpy(&x, &v[at], 2);
    return x;
}

}  // namespace

TEST(RecordByteOrder, ListHas107TypesWithSespTwice) {
    EXPECT_EQ(gl_AppResType[0], Type("nrct"));
    EXPECT_EQ(gl_AppResType[15], Type("FHUF"));
    EXPECT_EQ(gl_AppResType[41], Type("SESP"));
    EXPECT_EQ(gl_AppResType[49], Type("SESP"));
    EXPECT_EQ(gl_AppResType[92], Type("BMP "));
    EXPECT_EQ(gl_AppResType[106], Type("CSNM"));
    EXPECT_EQ(gl_AppResType[107], 0u);
    EXPECT_EQ(AppResTypeIndex(Type("SESP")), 41);
    EXPECT_EQ(AppResTypeIndex(Type("WRAP")), -1);
}

// Every listed type, at sizes that exercise short, odd and full records: to file order and back
// restores the record by index and by type, and no byte past the size is touched.
TEST(RecordByteOrder, EveryTypeRestoresItsRecordWhenRunTwice) {
    std::mt19937 random(30);
    const long sizes[] = {0, 1, 2, 3, 7, 12, 24, 34, 53, 54, 66, 104, 350, 544, 708, 1500, 4400};
    for (int index = 0; index < kAppResTypeCount; ++index) {
        for (long size : sizes) {
            for (int round = 0; round < 3; ++round) {
                std::vector<unsigned char> original = RandomBytes(random, size + 8);
                std::vector<unsigned char> work = original;
                ByteSwapper(kSwapHostToFile, static_cast<unsigned short>(index), size, work.data());
                ASSERT_TRUE(std::equal(original.begin() + size, original.end(), work.begin() + size))
                    << "index " << index << " size " << size << " wrote past the record";
                ByteSwapper(kSwapFileToHost, static_cast<unsigned short>(index), size, work.data());
                ASSERT_EQ(work, original) << "index " << index << " size " << size;
                ByteSwapper(kSwapHostToFile, gl_AppResType[index], size, work.data());
                ByteSwapper(kSwapFileToHost, gl_AppResType[index], size, work.data());
                ASSERT_EQ(work, original) << "type index " << index << " size " << size;
            }
        }
    }
}

TEST(RecordByteOrder, StrokePointsFollowTheSize) {
    struct Case {
        int points;
        int pointBytes;
        bool countBigEndian;
    };
    for (Case c : {Case{3, 32, false}, Case{3, 28, false}, Case{5, 32, true}, Case{2, 28, true}}) {
        const size_t size = 2 + size_t(c.points) * c.pointBytes;
        std::vector<unsigned char> rec(size);
        if (c.countBigEndian) PutBE16(rec, 0, c.points);
        else std::memcpy(&rec[0], &c.points, 2);
        for (size_t i = 2; i + 4 <= size; i += 4) {
            const uint32_t v = 0x01020304u + uint32_t(i);
            std::memcpy(&rec[i], &v, 4);
        }
        std::vector<unsigned char> out = rec;
        ByteSwapper(kSwapFileToHost, Type("STRK"), long(size), out.data());
        EXPECT_EQ(out[0], rec[1]);
        for (size_t i = 2; i + 4 <= size; i += 4) {
            uint32_t v;
            std::memcpy(&v, &out[i], 4);
            EXPECT_EQ(v, __builtin_bswap32(0x01020304u + uint32_t(i))) << i;
        }
    }
    // A size that fits neither point form converts only the count.
    std::vector<unsigned char> odd = {0, 2, 1, 2, 3, 4, 5};
    ByteSwapper(kSwapFileToHost, Type("STRK"), long(odd.size()), odd.data());
    EXPECT_EQ(odd, (std::vector<unsigned char>{2, 0, 1, 2, 3, 4, 5}));
}

TEST(RecordByteOrder, PaletteLocationsConvertWhatFits) {
    std::mt19937 random(1);
    // Shorter than the head: unchanged.
    std::vector<unsigned char> tiny = RandomBytes(random, 33), copy = tiny;
    ByteSwapper(kSwapFileToHost, Type("PLOC"), 33, tiny.data());
    EXPECT_EQ(tiny, copy);
    // Two entries announced, room for one: only the head converts.
    std::vector<unsigned char> rec = RandomBytes(random, 34 + 492);
    PutBE16(rec, 2, 2);
    copy = rec;
    ByteSwapper(kSwapFileToHost, Type("PLOC"), long(rec.size()), rec.data());
    EXPECT_EQ(Host16(rec, 2), 2);
    EXPECT_TRUE(std::equal(rec.begin() + 34, rec.end(), copy.begin() + 34));
    // One entry announced and present: its fields convert too.
    rec = RandomBytes(random, 34 + 492);
    PutBE16(rec, 2, 1);
    copy = rec;
    ByteSwapper(kSwapFileToHost, Type("PLOC"), long(rec.size()), rec.data());
    EXPECT_EQ(rec[34 + 490], copy[34 + 491]);
    EXPECT_EQ(rec[34 + 18], copy[34 + 21]);
}

TEST(RecordByteOrder, GuidesConvertOnlyTheFirstEntryOfAnOddList) {
    for (int entries : {1, 2, 3}) {
        std::vector<unsigned char> rec(size_t(entries) * 12);
        for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<unsigned char>(i + 1);
        std::vector<unsigned char> out = rec;
        ByteSwapper(kSwapHostToFile, Type("GUID"), long(rec.size()), out.data());
        if (entries % 2 == 0) {
            EXPECT_EQ(out, rec);
        } else {
            EXPECT_EQ(out[2], rec[5]);
            EXPECT_EQ(out[6], rec[9]);
            EXPECT_TRUE(std::equal(out.begin() + 10, out.end(), rec.begin() + 10));
            EXPECT_EQ(out[0], rec[0]);
        }
    }
}

TEST(RecordByteOrder, LayerPropertiesKeepTheReferenceTranslationInHostOrder) {
    std::vector<unsigned char> rec(544);
    for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<unsigned char>(i * 7 + 3);
    for (short direction : {kSwapHostToFile, kSwapFileToHost}) {
        std::vector<unsigned char> out = rec;
        ByteSwapper(direction, Type("IPAR"), long(out.size()), out.data());
        EXPECT_TRUE(std::equal(out.begin() + 288, out.begin() + 296, rec.begin() + 288));
        EXPECT_TRUE(std::equal(out.begin() + 32, out.begin() + 288, rec.begin() + 32));  // the name
        EXPECT_EQ(out[8], rec[8]);
        EXPECT_EQ(out[12], rec[13]);
        EXPECT_EQ(out[336], rec[339]);
        EXPECT_EQ(out[346], rec[347]);
        EXPECT_EQ(out[0], rec[3]);
    }
}

TEST(RecordByteOrder, PixelRecordsChooseTheirValueWidth) {
    // A 2 x 3 rectangle: six values of 4, 2 or 1 bytes.
    for (int width : {4, 2, 1}) {
        std::vector<unsigned char> rec(8 + 6 * size_t(width));
        PutBE16(rec, 4, 2);
        PutBE16(rec, 6, 3);
        for (size_t i = 8; i < rec.size(); ++i) rec[i] = static_cast<unsigned char>(i);
        std::vector<unsigned char> out = rec;
        ByteSwapper(kSwapFileToHost, Type("FSPI"), long(rec.size()), out.data());
        EXPECT_EQ(Host16(out, 4), 2);
        EXPECT_EQ(out[8], rec[8 + (width - 1)]) << width;
    }
}

TEST(RecordByteOrder, ResourceReaderConvertsThroughInstalledFlippers) {
    char name[] = "/tmp/tessary-flip-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    ResourceRecord rec;
    rec.type = Type("PCOL");
    rec.id = 0;
    rec.data = {0x00, 0x11, 0x22, 0x33};
    ASSERT_EQ(WriteResourceFile(name, {rec}), 0);

    CoreEndianRemoveAllFlippers();
    InstallFlippers();
    ResFileRef ref = OpenResourceFileAtPath(name, fsRdPerm);
    ASSERT_GT(ref, 0);
    Handle h = Get1Resource(Type("PCOL"), 0);
    ASSERT_NE(h, nullptr);
    uint32_t value;
    std::memcpy(&value, *h, 4);
    EXPECT_EQ(value, 0x00112233u);
    CloseResFile(ref);
    CoreEndianRemoveAllFlippers();
    std::remove(name);
}
