#include "core/byte_swap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> iota_bytes(size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i + 1);
  return v;
}

TEST(ByteSwap, SingleValues) {
  unsigned short w = 0x1234;
  QVX_ByteSwapWORD(&w);
  EXPECT_EQ(w, 0x3412);
  short s = 0x0180;
  short_swap(&s);
  EXPECT_EQ(s, static_cast<short>(0x8001));
  int i = 0x01020304;
  QVX_ByteSwapINT(&i);
  EXPECT_EQ(i, 0x04030201);
  int_swap(&i);
  long_swap(&i);
  EXPECT_EQ(i, 0x04030201);

  float f = 1.5f;
  swap_float(&f);
  QVX_ByteSwapFLOAT(&f);
  EXPECT_EQ(f, 1.5f);
  double d = 0;
  const unsigned char be_one[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  std::memcpy(&d, be_one, 8);
  QVX_ByteSwapDOUBLE(&d);
  EXPECT_EQ(d, 1.0);
  double_swap(&d);
  EXPECT_EQ(0, std::memcmp(&d, be_one, 8));
}

TEST(ByteSwap, LongTouchesOnlyFourBytes) {
  long l;
  auto bytes = iota_bytes(sizeof l);
  std::memcpy(&l, bytes.data(), sizeof l);
  QVX_ByteSwapLONG(&l);
  unsigned char out[sizeof(long)];
  std::memcpy(out, &l, sizeof l);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[3], 1);
  for (size_t k = 4; k < sizeof l; ++k) EXPECT_EQ(out[k], bytes[k]);
}

TEST(ByteSwap, ExtendedAndArbitrarySizes) {
  double881 x;
  auto bytes = iota_bytes(12);
  std::memcpy(x.bytes, bytes.data(), 12);
  QVX_ByteSwap881(&x);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(x.bytes[k], 12 - k);
  QVX_ByteSwap881(&x);
  EXPECT_EQ(0, std::memcmp(x.bytes, bytes.data(), 12));

  struct Case { int size; std::vector<unsigned char> expected; };
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5}}, {1, {1, 2, 3, 4, 5}}, {2, {2, 1, 3, 4, 5}},
      {3, {3, 2, 1, 4, 5}}, {4, {4, 3, 2, 1, 5}}, {5, {5, 4, 3, 2, 1}}, {-3, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    auto b = iota_bytes(5);
    Swap(c.size, reinterpret_cast<char*>(b.data()));
    EXPECT_EQ(b, c.expected) << c.size;
  }
}

TEST(ByteSwap, Rects) {
  const unsigned char src[8] = {0, 1, 0, 2, 0, 3, 0, 4};
  Rect r;
  QVX_GetByteSwapRect(src, &r);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 3);
  EXPECT_EQ(r.right, 4);
  const unsigned char neg[8] = {0xFF, 0xFE, 0x80, 0x00, 0x7F, 0xFF, 0x01, 0x00};
  QVX_GetByteSwapRect(neg, &r);
  EXPECT_EQ(r.top, -2);
  EXPECT_EQ(r.left, -32768);
  EXPECT_EQ(r.bottom, 32767);
  EXPECT_EQ(r.right, 256);
  QVX_ByteSwapRect(&r);
  EXPECT_EQ(r.top, static_cast<short>(0xFEFF));
  EXPECT_EQ(r.right, 1);
}

TEST(ByteSwap, ArraysSwapWholeUnitsOnly) {
  // 4-byte units: a length of 7 swaps one unit, below 4 nothing.
  for (unsigned long len : {0ul, 3ul, 7ul, 8ul}) {
    auto b = iota_bytes(12);
    QVX_ByteSwapINTS(reinterpret_cast<int*>(b.data()), len);
    auto e = iota_bytes(12);
    for (unsigned long u = 0; u < len / 4; ++u) std::reverse(e.begin() + 4 * u, e.begin() + 4 * u + 4);
    EXPECT_EQ(b, e) << len;
    b = iota_bytes(12);
    QVX_ByteSwapLONGS(reinterpret_cast<long*>(b.data()), len);
    EXPECT_EQ(b, e) << len;
  }
  // Big-endian 1 and 2 become native 1 and 2.
  unsigned char be[8] = {0, 0, 0, 1, 0, 0, 0, 2};
  QVX_ByteSwapLONGS(reinterpret_cast<long*>(be), 8);
  int32_t v[2];
  std::memcpy(v, be, 8);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);

  // 2-byte units through the vector path and the tail, against single swaps; odd lengths
  // leave the last byte; a misaligned start is fine.
  for (unsigned long len : {0ul, 1ul, 40ul, 41ul, 64ul, 70ul, 201ul}) {
    std::vector<unsigned char> b = iota_bytes(len + 3), e = b;
    QVX_ByteSwapWORDS(reinterpret_cast<unsigned short*>(b.data() + 1), len);
    for (unsigned long u = 0; u < len / 2; ++u) std::swap(e[1 + 2 * u], e[2 + 2 * u]);
    EXPECT_EQ(b, e) << len;
  }
}

}  // namespace
