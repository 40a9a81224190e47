#include "core/word_fill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kGuard = 0xEE;
constexpr int kValue = 0x11223344;

enum class Form { Fill, LongFill, EngFill };

void Run(Form form, void* d, long count) {
    switch (form) {
    case Form::Fill:
        filllong(d, static_cast<unsigned long>(count), kValue);
        break;
    case Form::LongFill:
        longfilllong(d, static_cast<int>(count), kValue);
        break;
    case Form::EngFill:
        eng_filllong(d, static_cast<unsigned short>(count), kValue);
        break;
    }
}

// Fills `count` words at `offset` bytes past a 16-byte boundary and checks that exactly those
// words hold the value and every byte around them is untouched.
void CheckFill(Form form, unsigned offset, long count) {
    alignas(16) static unsigned char buffer[16 * 64];
    std::memset(buffer, kGuard, sizeof buffer);
    unsigned char* d = buffer + 16 + offset;
    Run(form, d, count);
    for (long i = 0; i < count; ++i) {
        int32_t word;
        std::memcpy(&word, d + 4 * i, 4);
        ASSERT_EQ(word, kValue) << "offset " << offset << " count " << count << " word " << i;
    }
    for (unsigned char* p = buffer; p < d; ++p)
        ASSERT_EQ(*p, kGuard) << offset << "/" << count;
    for (unsigned char* p = d + 4 * count; p < buffer + sizeof buffer; ++p)
        ASSERT_EQ(*p, kGuard) << "written past the end at offset " << offset << " count " << count;
}

TEST(WordFill, EveryAlignmentAndSmallCountWritesExactlyTheWords) {
    // Covers counts below 4, the lead-in to a 16-byte boundary, groups and tails, and
    // destinations that are not 4-byte aligned (offsets 1, 2, 3, 5...).
    for (Form form : {Form::Fill, Form::LongFill, Form::EngFill})
        for (unsigned offset = 0; offset < 16; ++offset)
            for (long count = 0; count <= 40; ++count)
                CheckFill(form, offset, count);
}

TEST(WordFill, NonPositiveCountsWriteNothing) {
    CheckFill(Form::LongFill, 0, 0);
    unsigned char bytes[16];
    std::memset(bytes, kGuard, sizeof bytes);
    longfilllong(bytes, -1, kValue);
    longfilllong(bytes, INT32_MIN, kValue);
    for (unsigned char b : bytes)
        EXPECT_EQ(b, kGuard);
}

TEST(WordFill, LargeCounts) {
    std::vector<int32_t> words(65536 + 8, 0);
    eng_filllong(words.data() + 1, 65535, -1);
    EXPECT_EQ(words[0], 0);
    for (int i = 1; i <= 65535; ++i)
        ASSERT_EQ(words[i], -1) << i;
    EXPECT_EQ(words[65536], 0);

    std::vector<int32_t> big(1 << 20, 0);
    filllong(big.data(), big.size() - 3, kValue);
    for (size_t i = 0; i < big.size() - 3; ++i)
        ASSERT_EQ(big[i], kValue) << i;
    EXPECT_EQ(big[big.size() - 3], 0);
    longfilllong(big.data(), static_cast<int>(big.size()), 7);
    for (int32_t w : big)
        ASSERT_EQ(w, 7);
}

} // namespace
