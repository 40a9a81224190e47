#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "formats/riff_codec.h"
#include "formats/native_host.h"
#include "formats/riff_default_dictionary.h"
#include "host/endian_flipper.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Rle(const Bytes& d) {
    Bytes out(2 * d.size() + 16);
    out.resize(size_t(rlescan(d.data(), int32_t(d.size()), out.data())));
    return out;
}

}  // namespace

TEST(RiffCodec, WorkedExampleOfOneMaskLine) {
    CMemoryDataStream sink;
    RIFF_IO_Block* block = ro_open(&sink, 1, 6, kRiffMask, 0, false, 0);
    ASSERT_NE(block, nullptr);
    const Bytes line = {5, 5, 5, 5, 5, 7};
    int32_t counts[256] = {};
    ro_compute(block, line.data(), counts);
    EXPECT_EQ(counts[0], 4);
    EXPECT_EQ(counts[2], 1);
    EXPECT_EQ(counts[5], 1);

    const int root = h_build(counts);
    h_bitassign(root);
    const int entries = huff_dict(root);
    ASSERT_EQ(entries, 3);
    CMemoryDataStream dict;
    write_dictionary(&dict, dictionary, entries);
    EXPECT_EQ(Bytes(dict.bytes().begin(), dict.bytes().end()),
              (Bytes{0x00, 0x04, 0x80, 0x00, 0x80, 0x05, 0x00, 0x08, 0x80, 0x01, 0x80, 0x02}));
    riff_take_codes(block);
    EXPECT_EQ(block->code_length[0], 1);
    EXPECT_EQ(block->codes[5], 0u);
    EXPECT_EQ(block->code_length[5], 2);
    EXPECT_EQ(block->codes[1], 2u);
    EXPECT_EQ(block->codes[2], 3u);

    const Bytes d = {5, 0, 0, 0, 0, 2};
    EXPECT_EQ(Rle(d), (Bytes{0x02, 0x05, 0x00, 0x0A, 0x01, 0x03, 0x00, 0x00, 0x00, 0x02}));
    Bytes huff(64);
    huff.resize(size_t(huffscan(block, d.data(), 6, huff.data())));
    EXPECT_EQ(huff, (Bytes{0x00, 0x05, 0x00, 0x06, 0xF6, 0x00}));

    // The writer picks the Huffman record (6 bytes against run-length 10 and raw 10).
    ro_chunk(block, kRiffMask, 0);
    const int32_t before = sink.tellg();
    ro_scan(block, line.data());
    EXPECT_EQ(Bytes(sink.bytes().begin() + before, sink.bytes().end()), huff);
    ro_close(block, false);
}

TEST(RiffCodec, RunLengthTokens) {
    struct Case {
        const char* what;
        Bytes d;
        Bytes expected;
    };
    const Bytes zeros600(600, 0);
    const Case cases[] = {
        {"one byte", {9}, {0x02, 0x09, 0x00, 0x04}},
        {"two bytes", {9, 1}, {0x02, 0x09, 0x00, 0x08, 0x00, 0x00, 0x01, 0x00}},
        {"four bytes: literal of three", {9, 1, 2, 3}, {0x02, 0x09, 0x00, 0x0A, 0x00, 0x02, 0x01, 0x02, 0x03, 0x00}},
        {"literal then run", {1, 2, 3, 4, 5, 7, 7, 7, 7},
         {0x02, 0x01, 0x00, 0x0E, 0x00, 0x03, 0x02, 0x03, 0x04, 0x05, 0x01, 0x03, 0x07, 0x00}},
        {"run of three stays literal", {0, 7, 7, 7, 1, 2},
         {0x02, 0x00, 0x00, 0x0C, 0x00, 0x04, 0x07, 0x07, 0x07, 0x01, 0x02, 0x00}},
    };
    for (const Case& c : cases) EXPECT_EQ(Rle(c.d), c.expected) << c.what;
    // 599 equal bytes after D[0]: repeat tokens of 256, 256 and 87.
    Bytes got = Rle(zeros600);
    EXPECT_EQ(got, (Bytes{0x02, 0x00, 0x00, 0x0E, 0x01, 0xFF, 0x00, 0x01, 0xFF, 0x00, 0x01, 0x56, 0x00, 0x00}));
    // A literal longer than 256 bytes splits into tokens of 256 and the rest.
    Bytes ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<unsigned char>(i);
    got = Rle(ramp);
    ASSERT_EQ(got.size(), size_t(4 + 2 + 256 + 2 + 43 + 1));
    EXPECT_EQ(got[4], 0);
    EXPECT_EQ(got[5], 255);
    EXPECT_EQ(got[4 + 2 + 256], 0);
    EXPECT_EQ(got[4 + 2 + 256 + 1], 42);
    // Every record decodes back to its line.
    for (const Bytes& d : {zeros600, ramp, Bytes{9}, Bytes{1, 2, 3, 4, 5, 7, 7, 7, 7}}) {
        const Bytes rec = Rle(d);
        Bytes back(d.size(), 0xAA);
        back[0] = d[0];
        EXPECT_TRUE(unrlescan(rec.data(), int32_t(rec.size()), back.data(), int32_t(d.size())));
        EXPECT_EQ(back, d);
    }
    // Runs past the line end, unknown token kinds and short fills are refused.
    Bytes past = {0x02, 0x00, 0x00, 0x08, 0x01, 0x09, 0x00, 0x00};
    Bytes out(5);
    EXPECT_FALSE(unrlescan(past.data(), 8, out.data(), 5));
    Bytes kind = {0x02, 0x00, 0x00, 0x08, 0x03, 0x00, 0x00, 0x00};
    EXPECT_FALSE(unrlescan(kind.data(), 8, out.data(), 2));
    Bytes shortFill = {0x02, 0x00, 0x00, 0x08, 0x01, 0x01, 0x07, 0x00};
    EXPECT_FALSE(unrlescan(shortFill.data(), 8, out.data(), 5));
    EXPECT_TRUE(run_at(Bytes{3, 3, 3, 3}.data(), 4));
    EXPECT_FALSE(run_at(Bytes{3, 3, 3, 3}.data(), 3));
}

TEST(RiffCodec, SkewedCountsKeepCodesWithin31Bits) {
    // Fibonacci counts build the deepest possible tree.
    int32_t counts[256] = {};
    int64_t a = 1, b = 1;
    for (int s = 0; s < 45; ++s) {
        counts[s] = static_cast<int32_t>(std::min<int64_t>(a, INT32_MAX));
        const int64_t c = a + b;
        a = b, b = c;
    }
    const int root = h_build(counts);
    h_bitassign(root);
    int coded = 0, uncoded = 0;
    for (int s = 0; s < 45; ++s) {
        const int length = h_tree[s].flags & kNodeNoCode ? 0 : h_tree[s].flags & kNodeLengthMask;
        EXPECT_LE(length, kMaxCodeLength);
        (length ? coded : uncoded)++;
    }
    EXPECT_GT(uncoded, 0);
    EXPECT_GT(coded, 25);
    const int entries = huff_dict(root);
    EXPECT_EQ(entries, 44);
}

TEST(RiffCodec, EqualCountsMergeInIndexOrder) {
    int32_t counts[256] = {};
    counts[10] = counts[20] = counts[30] = counts[40] = 5;
    counts[0] = counts[1] = 5;
    const int root = h_build(counts);
    h_bitassign(root);
    // Leaves 0 and 1 merge first, then 10 and 20, then 30 and 40.
    EXPECT_EQ(h_tree[256].zero, 0);
    EXPECT_EQ(h_tree[256].one, 1);
    EXPECT_EQ(h_tree[257].zero, 10);
    EXPECT_EQ(h_tree[257].one, 20);
    EXPECT_EQ(h_tree[258].zero, 30);
    EXPECT_EQ(h_tree[258].one, 40);
}

TEST(RiffCodec, DefaultDictionaryResourceIsCurrent) {
    const std::string path = std::string(TESSARY_RESOURCE_DIR) + "/" + kNativeFileResourceName;
    if (const char* regen = std::getenv("TESSARY_REGENERATE_RESOURCES"); regen && *regen) {
        ASSERT_TRUE(riff_write_default_dictionary_resource(path));
    }
    setenv("TESSARY_RESOURCE_DIR", TESSARY_RESOURCE_DIR, 1);
    riff_reset_default_dictionary();
    const std::vector<dictent> loaded = riff_default_dictionary();
    const std::vector<dictent> built = riff_build_default_dictionary();
    ASSERT_FALSE(built.empty());
    ASSERT_EQ(loaded.size(), built.size()) << "regenerate " << path << " with TESSARY_REGENERATE_RESOURCES=1";
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(loaded[i].branch[0], built[i].branch[0]) << i;
        EXPECT_EQ(loaded[i].branch[1], built[i].branch[1]) << i;
    }
    // Every symbol can be reached: the dictionary codes any line.
    EXPECT_EQ(built.size(), 255u);
}

TEST(RiffCodec, StartUpInstallsTheFlippers) {
    CoreEndianRemoveAllFlippers();
    EXPECT_EQ(CoreEndianGetFlipper(kCoreEndianResourceManagerDomain, RiffType("PCOL"), nullptr), nullptr);
    EXPECT_TRUE(native_file_startup());
    EXPECT_NE(CoreEndianGetFlipper(kCoreEndianResourceManagerDomain, RiffType("PCOL"), nullptr), nullptr);
    EXPECT_NE(CoreEndianGetFlipper(kCoreEndianResourceManagerDomain, RiffType("CSNM"), nullptr), nullptr);
    CoreEndianRemoveAllFlippers();
}

// Huffman lines decode back to what was coded, whatever the code lengths: pairs of short codes,
// codes longer than one table look-up, lines of one to a few symbols (tails shorter than a
// whole-word refill) and long ones. A record cut short fails instead of inventing symbols.
TEST(RiffCodec, HuffmanLinesDecodeAcrossCodeLengths) {
    struct Case {
        const char* name;
        int symbols;   // how many distinct values
        bool skewed;   // Fibonacci-like counts: codes up to about 25 bits
        int32_t length;
    };
    const Case cases[] = {
        {"two values, one symbol", 2, false, 2},        {"two values, short line", 2, false, 9},
        {"grain of five, odd line", 5, false, 1001},    {"all values, long line", 256, false, 16000},
        {"skewed, short line", 30, true, 13},           {"skewed, long line", 30, true, 4099},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t counts[256] = {};
        std::vector<int> weights(size_t(c.symbols), 1);
        if (c.skewed)
            for (int s = 0, a = 1, b = 1; s < c.symbols; ++s, b = a + b, a = b - a) weights[size_t(s)] = a;
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        Bytes d(size_t(c.length));
        for (auto& v : d) v = static_cast<unsigned char>(pick(rng) * 7 % 256);
        // Every value once where the line has room, so the rare long codes are in it too.
        for (int s = 0; s < c.symbols && s + 1 < c.length; ++s) d[size_t(s) + 1] = static_cast<unsigned char>(s * 7 % 256);
        for (int s = 0; s < c.symbols; ++s) counts[s * 7 % 256] = std::max(1, weights[size_t(s)]);

        CMemoryDataStream sink;
        RIFF_IO_Block* block = ro_open(&sink, 1, static_cast<short>(c.length), kRiffMask, 0, false, 0);
        ASSERT_NE(block, nullptr);
        const int root = h_build(counts);
        h_bitassign(root);
        const int entries = huff_dict(root);
        riff_take_codes(block);
        ASSERT_TRUE(riff_load_dictionary(block, dictionary, entries));

        Bytes record(size_t(c.length) * 4 + 16);
        const int32_t coded = huffscan(block, d.data(), c.length, record.data());
        ASSERT_GT(coded, 0);
        Bytes back(d.size(), 0xEE);
        back[0] = d[0];
        ASSERT_TRUE(unhuffscan(block, record.data(), coded, back.data(), c.length));
        EXPECT_EQ(back, d);

        // Three quarters of the body: the bits run out before the line is full.
        const int32_t body = coded - 4;
        if (body >= 8) {
            EXPECT_FALSE(unhuffscan(block, record.data(), 4 + body * 3 / 4, back.data(), c.length));
        }
        ro_close(block, false);
    }
}
