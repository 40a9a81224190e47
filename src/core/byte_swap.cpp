#include "core/byte_swap.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Works on raw bytes so that any alignment and any type is fine.
inline void reverse2(void* p) {
  auto* b = static_cast<unsigned char*>(p);
  const unsigned char t = b[0];
  b[0] = b[1];
  b[1] = t;
}

inline void reverse4(void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

inline void reverse8(void* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

void reverse_n(unsigned char* b, int size) {
  for (int i = 0, j = size - 1; i < j; ++i, --j) {
    const unsigned char t = b[i];
    b[i] = b[j];
    b[j] = t;
  }
}

void swap_units4(void* data, unsigned long bytes) {
  auto* b = static_cast<unsigned char*>(data);
  const unsigned long n = bytes / 4;
  for (unsigned long i = 0; i < n; ++i) reverse4(b + 4 * i);
}

}  // namespace

void QVX_ByteSwapWORD(unsigned short* p) { reverse2(p); }
void QVX_ByteSwapINT(int* p) { reverse4(p); }
void QVX_ByteSwapLONG(long* p) { reverse4(p); }
void QVX_ByteSwapFLOAT(float* p) { reverse4(p); }
void QVX_ByteSwapDOUBLE(double* p) { reverse8(p); }
void QVX_ByteSwap881(double881* p) { reverse_n(p->bytes, 12); }

void QVX_ByteSwapRect(Rect* r) {
  reverse2(&r->top);
  reverse2(&r->left);
  reverse2(&r->bottom);
  reverse2(&r->right);
}

void QVX_GetByteSwapRect(const unsigned char* s, Rect* d) {
  auto be16 = [](const unsigned char* q) {
    return static_cast<int16_t>(static_cast<uint16_t>((q[0] << 8) | q[1]));
  };
  d->top = be16(s);
  d->left = be16(s + 2);
  d->bottom = be16(s + 4);
  d->right = be16(s + 6);
}

void QVX_ByteSwapWORDS(unsigned short* data, unsigned long bytes) {
  auto* b = reinterpret_cast<unsigned char*>(data);
  const unsigned long n = bytes / 2;
  unsigned long i = 0;
#if defined(__SSE2__)
  // Sixteen units per step, two 16-byte vectors, each lane's bytes exchanged by shifts.
  auto swap8 = [](__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); };
  for (; i + 16 <= n; i += 16) {
    auto* q = reinterpret_cast<__m128i*>(b + 2 * i);
    _mm_storeu_si128(q, swap8(_mm_loadu_si128(q)));
    _mm_storeu_si128(q + 1, swap8(_mm_loadu_si128(q + 1)));
  }
#endif
  for (; i < n; ++i) {
    uint16_t v;
    std::memcpy(&v, b + 2 * i, 2);
    v = __builtin_bswap16(v);
    std::memcpy(b + 2 * i, &v, 2);
  }
}

void QVX_ByteSwapINTS(int* data, unsigned long bytes) { swap_units4(data, bytes); }
void QVX_ByteSwapLONGS(long* data, unsigned long bytes) { swap_units4(data, bytes); }

void short_swap(unsigned short* p) { reverse2(p); }
void short_swap(short* p) { reverse2(p); }
void int_swap(int* p) { reverse4(p); }
void long_swap(int* p) { reverse4(p); }
void swap_float(float* p) { reverse4(p); }
void double_swap(double* p) { reverse8(p); }

void Swap(int size, char* p) {
  if (size < 2) return;
  if (size == 2) return reverse2(p);
  if (size == 4) return reverse4(p);
  reverse_n(reinterpret_cast<unsigned char*>(p), size);
}
