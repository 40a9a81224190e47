// The TIFF strip decoders.
#include "formats/tiff_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tiff_codec {

// ---- LZW ----

namespace {

constexpr int kLzwClear = 256, kLzwEnd = 257, kLzwFirstFree = 258, kLzwCodes = 4096;
// Decoding stops short of the buffer's end by this much: a strip that runs on past its rows
// without its end code is damaged.
constexpr size_t kLzwMinRoom = 1000;

struct LzwEntry {
    uint16_t prefix = 0;  // the code of the string without its last byte
    uint8_t last = 0;
    uint8_t first = 0;
    uint16_t length = 0;  // 0: not defined
};

class LzwCodes {
public:
    LzwCodes(const uint8_t* in, size_t size) : in_(in), bits_(uint64_t(size) * 8) {}
    // The next code at `width` bits; -1 when the strip has no more whole code.
    int read(int width) {
        if (at_ + uint64_t(width) > bits_) return -1;
        int code = 0;
        for (int i = 0; i < width; ++i, ++at_) code = code << 1 | ((in_[at_ >> 3] >> (7 - (at_ & 7))) & 1);
        return code;
    }

private:
    const uint8_t* in_;
    uint64_t bits_;
    uint64_t at_ = 0;
};

int lzw_width(int next) { return next >= 2047 ? 12 : next >= 1023 ? 11 : next >= 511 ? 10 : 9; }

}  // namespace

bool LZW_uncompress(const uint8_t* in, size_t in_size, uint8_t* out, size_t room, size_t* produced) {
    static_assert(kLzwCodes <= 65536);
    std::array<LzwEntry, kLzwCodes> table{};
    for (int c = 0; c < 256; ++c) table[size_t(c)] = {0, uint8_t(c), uint8_t(c), 1};
    auto reset = [&] {
        for (int c = 256; c < kLzwCodes; ++c) table[size_t(c)].length = 0;
    };
    LzwCodes codes(in, in_size);
    size_t done = 0;
    int next = kLzwFirstFree, prev = -1;
    bool ok = false;
    for (;;) {
        if (room - std::min(room, done) <= kLzwMinRoom) break;
        const int code = codes.read(lzw_width(next));
        if (code < 0) break;
        if (code == kLzwEnd) {
            ok = true;
            break;
        }
        if (code == kLzwClear) {
            reset();
            next = kLzwFirstFree, prev = -1;
            continue;
        }
        // A code must be defined, or be the next one with a string before it to build on.
        if (code > next || (code >= kLzwFirstFree && prev < 0) || (code < next && code >= 256 && !table[size_t(code)].length))
            break;
        const bool known = code < next;
        const size_t length = known ? table[size_t(code)].length : size_t(table[size_t(prev)].length) + 1;
        if (length > room - done) break;
        // The string is written from its end back along the prefixes.
        uint8_t* p = out + done + length - 1;
        int c = known ? code : prev;
        if (!known) *p-- = table[size_t(prev)].first;
        while (p >= out + done) {
            *p-- = table[size_t(c)].last;
            c = table[size_t(c)].prefix;
        }
        if (prev >= 0 && next < kLzwCodes) {
            table[size_t(next)] = {uint16_t(prev), out[done], table[size_t(prev)].first,
                                   uint16_t(table[size_t(prev)].length + 1)};
            ++next;
        }
        done += length;
        prev = code;
    }
    if (produced) *produced = done;
    return ok;
}

// ---- the bit stream ----

int StripStream::nextbit() {
    if (pos_ >= size_) {
        ended_ = true;
        return 0;
    }
    const int b = (data_[pos_] >> bit_) & 1;
    if (--bit_ < 0) bit_ = 7, ++pos_;
    return b;
}

void StripStream::align() {
    if (bit_ != 7) bit_ = 7, ++pos_;
}

// ---- fax rows ----

namespace {

struct FaxCode {
    int16_t run;
    const char* bits;
};

constexpr FaxCode kWhiteCodes[] = {
    {0, "00110101"},    {1, "000111"},      {2, "0111"},        {3, "1000"},        {4, "1011"},
    {5, "1100"},        {6, "1110"},        {7, "1111"},        {8, "10011"},       {9, "10100"},
    {10, "00111"},      {11, "01000"},      {12, "001000"},     {13, "000011"},     {14, "110100"},
    {15, "110101"},     {16, "101010"},     {17, "101011"},     {18, "0100111"},    {19, "0001100"},
    {20, "0001000"},    {21, "0010111"},    {22, "0000011"},    {23, "0000100"},    {24, "0101000"},
    {25, "0101011"},    {26, "0010011"},    {27, "0100100"},    {28, "0011000"},    {29, "00000010"},
    {30, "00000011"},   {31, "00011010"},   {32, "00011011"},   {33, "00010010"},   {34, "00010011"},
    {35, "00010100"},   {36, "00010101"},   {37, "00010110"},   {38, "00010111"},   {39, "00101000"},
    {40, "00101001"},   {41, "00101010"},   {42, "00101011"},   {43, "00101100"},   {44, "00101101"},
    {45, "00000100"},   {46, "00000101"},   {47, "00001010"},   {48, "00001011"},   {49, "01010010"},
    {50, "01010011"},   {51, "01010100"},   {52, "01010101"},   {53, "00100100"},   {54, "00100101"},
    {55, "01011000"},   {56, "01011001"},   {57, "01011010"},   {58, "01011011"},   {59, "01001010"},
    {60, "01001011"},   {61, "00110010"},   {62, "00110011"},   {63, "00110100"},   {64, "11011"},
    {128, "10010"},     {192, "010111"},    {256, "0110111"},   {320, "00110110"},  {384, "00110111"},
    {448, "01100100"},  {512, "01100101"},  {576, "01101000"},  {640, "01100111"},  {704, "011001100"},
    {768, "011001101"}, {832, "011010010"}, {896, "011010011"}, {960, "011010100"}, {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"}, {1344, "011011010"},
    {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"}, {1600, "010011010"}, {1664, "011000"},
    {1728, "010011011"},
};

constexpr FaxCode kBlackCodes[] = {
    {0, "0000110111"},     {1, "010"},            {2, "11"},             {3, "10"},
    {4, "011"},            {5, "0011"},           {6, "0010"},           {7, "00011"},
    {8, "000101"},         {9, "000100"},         {10, "0000100"},       {11, "0000101"},
    {12, "0000111"},       {13, "00000100"},      {14, "00000111"},      {15, "000011000"},
    {16, "0000010111"},    {17, "0000011000"},    {18, "0000001000"},    {19, "00001100111"},
    {20, "00001101000"},   {21, "00001101100"},   {22, "00000110111"},   {23, "00000101000"},
    {24, "00000010111"},   {25, "00000011000"},   {26, "000011001010"},  {27, "000011001011"},
    {28, "000011001100"},  {29, "000011001101"},  {30, "000001101000"},  {31, "000001101001"},
    {32, "000001101010"},  {33, "000001101011"},  {34, "000011010010"},  {35, "000011010011"},
    {36, "000011010100"},  {37, "000011010101"},  {38, "000011010110"},  {39, "000011010111"},
    {40, "000001101100"},  {41, "000001101101"},  {42, "000011011010"},  {43, "000011011011"},
    {44, "000001010100"},  {45, "000001010101"},  {46, "000001010110"},  {47, "000001010111"},
    {48, "000001100100"},  {49, "000001100101"},  {50, "000001010010"},  {51, "000001010011"},
    {52, "000000100100"},  {53, "000000110111"},  {54, "000000111000"},  {55, "000000100111"},
    {56, "000000101000"},  {57, "000001011000"},  {58, "000001011001"},  {59, "000000101011"},
    {60, "000000101100"},  {61, "000001011010"},  {62, "000001100110"},  {63, "000001100111"},
    {64, "0000001111"},    {128, "000011001000"}, {192, "000011001001"}, {256, "000001011011"},
    {320, "000000110011"}, {384, "000000110100"}, {448, "000000110101"}, {512, "0000001101100"},
    {576, "0000001101101"}, {640, "0000001001010"}, {704, "0000001001011"}, {768, "0000001001100"},
    {832, "0000001001101"}, {896, "0000001110010"}, {960, "0000001110011"}, {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"}, {1280, "0000001010010"},
    {1344, "0000001010011"}, {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
};

// The make-up codes above 1,728, the same for both colours.
constexpr FaxCode kWideMakeUp[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

constexpr int kFaxLongestCode = 13;
constexpr int kFaxEndOfLine = 1, kFaxEndOfLineBits = 12;

// A code of `len` bits with value `v` is found at (1 << len) | v; -1 marks no code.
using FaxIndex = std::array<int16_t, size_t(2) << kFaxLongestCode>;

template <size_t N>
FaxIndex fax_index(const FaxCode (&codes)[N]) {
    FaxIndex index;
    index.fill(-1);
    auto add = [&](const FaxCode& c) {
        int v = 0, len = 0;
        for (const char* b = c.bits; *b; ++b, ++len) v = v << 1 | (*b - '0');
        index[size_t(1 << len | v)] = c.run;
    };
    for (const auto& c : codes) add(c);
    for (const auto& c : kWideMakeUp) add(c);
    return index;
}

int fax_run(StripStream& s, const FaxIndex& index) {
    constexpr int kLastMakeUpBelow = 64;
    int sum = 0, v = 0, len = 0;
    while (!s.ended()) {
        v = v << 1 | s.nextbit();
        ++len;
        if (len == kFaxEndOfLineBits && v == kFaxEndOfLine) {
            v = len = 0;
            continue;
        }
        if (len > kFaxLongestCode) return sum;
        const int run = index[size_t(1 << len | v)];
        if (run < 0) continue;
        sum += run;
        if (run < kLastMakeUpBelow) return sum;
        v = len = 0;
    }
    return sum;
}

}  // namespace

int get_white_run(StripStream& s) {
    static const FaxIndex index = fax_index(kWhiteCodes);
    return fax_run(s, index);
}

int get_black_run(StripStream& s) {
    static const FaxIndex index = fax_index(kBlackCodes);
    return fax_run(s, index);
}

void next_CCITT_scan(StripStream& s, uint8_t* scan, size_t bytes, uint32_t width) {
    s.align();
    std::memset(scan, 0, bytes);
    width = std::min<uint32_t>(width, uint32_t(bytes * 8));
    uint32_t n = 0;
    while (n < width && !s.ended()) {
        n += std::min<uint32_t>(uint32_t(get_white_run(s)), width - n);
        if (n >= width) break;
        const uint32_t black = std::min<uint32_t>(uint32_t(get_black_run(s)), width - n);
        for (uint32_t i = n; i < n + black; ++i) scan[i >> 3] |= uint8_t(0x80 >> (i & 7));
        n += black;
    }
}

// ---- PackBits ----

bool next_packbits_scan(StripStream& s, uint8_t* scan, size_t bytes) {
    constexpr int kNoOperation = -128;
    size_t done = 0;
    while (done < bytes) {
        if (s.left() < 1) return false;
        const int n = static_cast<int8_t>(*s.cursor());
        s.consume(1);
        if (n == kNoOperation) continue;
        if (n >= 0) {
            const size_t run = size_t(n) + 1;
            if (s.left() < run) return false;
            std::memcpy(scan + done, s.cursor(), std::min(run, bytes - done));
            s.consume(run);
            done += std::min(run, bytes - done);
        } else {
            if (s.left() < 1) return false;
            const size_t run = std::min(size_t(1 - n), bytes - done);
            std::memset(scan + done, *s.cursor(), run);
            s.consume(1);
            done += run;
        }
    }
    return true;
}

// ---- ThunderScan ----

bool next_tscan_scan(StripStream& s, uint8_t* scan, uint32_t pixels) {
    static constexpr int kDelta2[4] = {0, 1, 0, -1};
    static constexpr int kDelta3[8] = {0, 1, 2, 3, 0, -3, -2, -1};
    constexpr int kNoPixel2 = 2, kNoPixel3 = 4;
    std::memset(scan, 0, (size_t(pixels) + 1) / 2);
    uint32_t n = 0;
    int last = 0;
    auto put = [&](int v) {
        last = v & 0x0F;
        if (n < pixels) scan[n >> 1] |= uint8_t(n & 1 ? last : last << 4);
        ++n;
    };
    while (n < pixels) {
        if (s.left() < 1) return false;
        const int code = *s.cursor();
        s.consume(1);
        switch (code >> 6) {
            case 0:
                for (int i = 0; i < (code & 0x3F); ++i) put(last);
                break;
            case 1:
                for (int shift : {4, 2, 0})
                    if (const int k = (code >> shift) & 3; k != kNoPixel2) put(last + kDelta2[k]);
                break;
            case 2:
                for (int shift : {3, 0})
                    if (const int k = (code >> shift) & 7; k != kNoPixel3) put(last + kDelta3[k]);
                break;
            default: put(code & 0x0F); break;
        }
    }
    return true;
}

}  // namespace tiff_codec
