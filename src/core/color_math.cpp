#include "core/color_math.h"

#include <cstdint>

#include "core/brush_state.h"
#include "core/fixed_point.h"
#include "core/mix_channel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

BrushStateRec* pBSR = nullptr;

namespace {

inline int chan(unsigned p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// Packs three colour bytes (each kept to 8 bits) and a transparency byte.
inline unsigned pack(int t, int r, int g, int b) {
  return (static_cast<unsigned>(t & 0xFF) << 24) | (static_cast<unsigned>(r & 0xFF) << 16) |
         (static_cast<unsigned>(g & 0xFF) << 8) | static_cast<unsigned>(b & 0xFF);
}

inline int limit255(int v) { return v > 255 ? 255 : v; }
inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }


// The 15-bit weight of a float mix. Weights that round to 1.0 and negative weights would
// otherwise wrap through the 16-bit reading into a reversed mix; they take the nearest end.
int float_weight(float f) {
  if (f >= 1.0f) return 32767;
  if (f < 0.0f) return 0;
  const uint32_t u = static_cast<uint32_t>(trunc_to_int(f * 65536.0 + 0.5));
  if (u >= 65535u) return 32767;
  return static_cast<int16_t>(static_cast<uint16_t>(u >> 1));
}

const short* no_absorption() { return nullptr; }
const unsigned char* no_density() { return nullptr; }
ColorMixTableProvider table_provider{&no_absorption, &no_density};

// Sorts the three colour bytes into minimum and maximum the way all hue forms do.
struct Extremes {
  int r, g, b, mn, mx;
};
inline Extremes extremes(unsigned p) {
  Extremes e{chan(p, 16), chan(p, 8), chan(p, 0), 0, 0};
  if (e.r > e.g) {
    e.mx = e.r;
    e.mn = e.g;
  } else {
    e.mx = e.g;
    e.mn = e.r;
  }
  if (e.b < e.mn)
    e.mn = e.b;
  else if (e.b >= e.mx)
    e.mx = e.b;
  return e;
}

#if defined(__SSE2__)
// Four pixels at once: per 16-bit channel, (y - x) * g + 16,383 by one multiply-add against
// the pair (g, 16,383), shifted right by 15 and added to x. The transparency byte ends 0.
inline __m128i mix4(__m128i x8, __m128i y8, __m128i weight_pair) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i xl = _mm_unpacklo_epi8(x8, zero), xh = _mm_unpackhi_epi8(x8, zero);
  const __m128i dl = _mm_sub_epi16(_mm_unpacklo_epi8(y8, zero), xl);
  const __m128i dh = _mm_sub_epi16(_mm_unpackhi_epi8(y8, zero), xh);
  auto half = [&](__m128i d) {
    const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(d, ones), weight_pair), 15);
    const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(d, ones), weight_pair), 15);
    return _mm_packs_epi32(lo, hi);
  };
  const __m128i rl = _mm_add_epi16(xl, half(dl));
  const __m128i rh = _mm_add_epi16(xh, half(dh));
  return _mm_and_si128(_mm_packus_epi16(rl, rh), _mm_set1_epi32(0x00FFFFFF));
}
#endif

}  // namespace

unsigned mix_colors(unsigned a, unsigned b, unsigned short w) { return mix_rgb(a, b, w >> 1); }

unsigned mix_colors_mask(unsigned a, unsigned b, unsigned short w) {
  const int g = w >> 1;
  return pack(mix_channel(chan(a, 24), chan(b, 24), g), mix_channel(chan(a, 16), chan(b, 16), g),
              mix_channel(chan(a, 8), chan(b, 8), g), mix_channel(chan(a, 0), chan(b, 0), g));
}

unsigned mix_colors_float(unsigned a, unsigned b, float f) { return mix_rgb(a, b, float_weight(f)); }

void mix_colors_float_SSE2(unsigned* dst, const unsigned* src, float f, int count) {
  const int g = float_weight(f);
  int i = 0;
#if defined(__SSE2__)
  const __m128i weight_pair = _mm_set1_epi32(static_cast<int>((16383u << 16) | static_cast<unsigned>(g)));
  for (; i + 4 <= count; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), mix4(x, y, weight_pair));
  }
#endif
  for (; i < count; ++i) dst[i] = mix_rgb(dst[i], src[i], g);
}

void mix_colors_float_const_SSE2(unsigned* dst, unsigned c, float f, int count) {
  const int g = float_weight(f);
  int i = 0;
#if defined(__SSE2__)
  const __m128i weight_pair = _mm_set1_epi32(static_cast<int>((16383u << 16) | static_cast<unsigned>(g)));
  const __m128i y = _mm_set1_epi32(static_cast<int>(c));
  for (; i + 4 <= count; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), mix4(x, y, weight_pair));
  }
#endif
  for (; i < count; ++i) dst[i] = mix_rgb(dst[i], c, g);
}

unsigned remove_color(unsigned a, unsigned b, unsigned short w) {
  const int g = w >> 1;
  auto away = [g](int x, int y) { return clamp255(x - (((y - x) * g) >> 15)); };
  return pack(0, away(chan(a, 16), chan(b, 16)), away(chan(a, 8), chan(b, 8)),
              away(chan(a, 0), chan(b, 0)));
}

unsigned colormix1(unsigned a, unsigned b, unsigned short w) {
  const short* abs = pBSR->absorptionTable;
  const unsigned char* den = pBSR->densityTable;
  auto mix = [&](int x, int y) { return den[abs[x] + ((abs[y] * static_cast<int>(w)) >> 16)]; };
  return pack(0, mix(chan(a, 16), chan(b, 16)), mix(chan(a, 8), chan(b, 8)),
              mix(chan(a, 0), chan(b, 0)));
}

unsigned colormix3(unsigned a, unsigned b, unsigned short w) {
  const short* abs = pBSR->absorptionTable;
  const unsigned char* den = pBSR->densityTable;
  auto mix = [&](int x, int y) { return den[abs[x] + ((abs[y] * static_cast<int>(w)) >> 13)]; };
  return pack(0, mix(chan(a, 16), chan(b, 16)), mix(chan(a, 8), chan(b, 8)),
              mix(chan(a, 0), chan(b, 0)));
}

void SetColorMixTableProvider(const ColorMixTableProvider& provider) {
  table_provider.absorption = provider.absorption ? provider.absorption : &no_absorption;
  table_provider.density = provider.density ? provider.density : &no_density;
}

bool load_colormix_tables() {
  // The brush engine's state must exist; without it there is nowhere to keep the tables.
  if (pBSR == nullptr) return false;
  pBSR->absorptionTable = table_provider.absorption();
  pBSR->densityTable = table_provider.density();
  return pBSR->absorptionTable != nullptr && pBSR->densityTable != nullptr;
}

unsigned TransMix(unsigned p, unsigned q, int w) {
  // Weights outside 0 to 65,536 mean nothing; kept inside, the products below cannot overflow
  // and the white removal cannot divide by zero.
  if (w < 0) w = 0;
  if (w > 65536) w = 65536;
  const int w8 = (w - (w >> 8)) >> 8;
  const int t = chan(q, 24);
  if (t == 255) return (p & 0x00FFFFFFu) | (static_cast<unsigned>((255 - w8) & 0xFF) << 24);

  const int o = 255 - t;
  const int keep = 255 - w8;
  int alpha = t == 0 ? 0 : keep - ((keep * o * 257 + 32768) >> 16);

  auto over_white = [o](int y) { return 255 - (((255 - y) * o * 257 + 32768) >> 16); };
  auto mix = [w](int x, int y) { return y + (((x - y) * w + 32768) >> 16); };
  int r = mix(chan(p, 16), over_white(chan(q, 16)));
  int g = mix(chan(p, 8), over_white(chan(q, 8)));
  int b = mix(chan(p, 0), over_white(chan(q, 0)));

  if (alpha != 0 && alpha != 255) {
    // Take back out the white that the partial transparency stands for.
    int c = r < g ? r : g;
    if (b < c) c = b;
    if (alpha < c) c = alpha;
    const int scale = 8355840 / (255 - c);
    r = ((r - c) * scale + 16384) >> 15;
    g = ((g - c) * scale + 16384) >> 15;
    b = ((b - c) * scale + 16384) >> 15;
    alpha = c;
  }
  if ((p & 0x00FFFFFFu) == (q & 0x00FFFFFFu))
    return (q & 0x00FFFFFFu) | (static_cast<unsigned>(alpha & 0xFF) << 24);
  return pack(alpha, r, g, b);
}

unsigned rgb2hsv(unsigned p) {
  const Extremes e = extremes(p);
  const int sum = e.mn + e.mx;
  const int diff = e.mx - e.mn;
  const int lightness = (sum + 1) >> 1;
  int hue = 0, saturation = 0;
  if (diff != 0) {
    const int den = lightness > 128 ? 511 - sum : sum;
    saturation = diff * 256 / den;
    if (saturation > 255) saturation = 255;
    int n;
    if (e.r == e.mx)
      n = 256 * (e.g - e.b) + 512 * diff;
    else if (e.g == e.mx)
      n = 256 * (e.b - e.r) + 1024 * diff;
    else
      n = 256 * (e.r - e.g);
    hue = n / (6 * diff);
  }
  return pack(hue, saturation, lightness, chan(p, 24));
}

unsigned hsv2rgb(unsigned h) {
  const int hue = chan(h, 24), s = chan(h, 16), l = chan(h, 8);
  int m2 = l <= 128 ? ((s + 256) * l) >> 8 : s + l - ((s * l) >> 8);
  int m1 = 2 * l - m2;
  const int diff = m2 - m1;
  m2 = limit255(m2);
  m1 = limit255(m1);
  const int t = hue * 6 * diff / 255;
  int r, g, b;
  if (hue <= 42) {
    r = limit255(m1 + t), g = m1, b = m2;
  } else if (hue <= 84) {
    r = m2, g = m1, b = limit255(m1 - t + 2 * diff);
  } else if (hue <= 127) {
    r = m2, g = m1 + (((hue - 85) * 6 * diff) >> 8), b = m1;
  } else if (hue <= 170) {
    r = limit255(m1 - t + 4 * diff), g = m2, b = m1;
  } else if (hue <= 212) {
    r = m1, g = m2, b = limit255(t - 4 * diff + m1);
  } else {
    r = m1, g = limit255(6 * diff - t + m1), b = m2;
  }
  return pack(chan(h, 0), r, g, b);
}

void rgb2hsv2(unsigned p, short* out) {
  const Extremes e = extremes(p);
  const int sum = e.mn + e.mx;
  const int diff = e.mx - e.mn;
  const int lightness = (4095 * sum + 255) / 510;
  int hue = 0, saturation = 0;
  if (diff != 0) {
    const int den = sum > 255 ? 510 - sum : sum;
    saturation = diff * 4096 / den;
    if (saturation > 4095) saturation = 4095;
    if (e.r == e.mx)
      hue = 4096 * (e.g - e.b) / (6 * diff) + 1365;
    else if (e.g == e.mx)
      hue = 4096 * (e.b - e.r) / (6 * diff) - 1365;
    else
      hue = 4096 * (e.r - e.g) / (6 * diff);
    hue &= 0xFFF;
  }
  out[0] = static_cast<short>(hue);
  out[1] = static_cast<short>(saturation);
  out[2] = static_cast<short>(lightness);
}

unsigned hsv2rgb2(const short* in) {
  // 64-bit intermediates: triples outside the 12-bit ranges would overflow 32 bits.
  const int64_t hue = in[0], s = in[1], l = in[2];
  int64_t m2 = l <= 2048 ? ((s + 4096) * l) >> 12 : s + l - ((s * l) >> 12);
  int64_t m1 = 2 * l - m2;
  const int64_t diff = m2 - m1;
  if (m2 > 4095) m2 = 4095;
  if (m1 > 4095) m1 = 4095;
  const int64_t k = 6 * diff;
  int64_t r, g, b;
  if (hue < 683) {
    r = m1 + ((hue * k) >> 12), g = m1, b = m2;
  } else if (hue < 2048) {
    r = m2;
    if (hue < 1365)
      g = m1, b = m1 + (((1365 - hue) * k) >> 12);
    else
      g = m1 + (((hue - 1365) * k) >> 12), b = m1;
  } else if (hue < 2731) {
    r = m1 + (((2731 - hue) * k) >> 12), g = m2, b = m1;
  } else {
    r = m1;
    if (hue < 3413)
      g = m2, b = m1 + (((hue - 2731) * k) >> 12);
    else
      g = m1 + (((4095 - hue) * k) >> 12), b = m2;
  }
  // Inputs outside the 12-bit ranges are kept from spilling into the neighbouring bytes.
  auto to_byte = [](int64_t v) { return static_cast<int>((v < 0 ? 0 : (v > 4095 ? 4095 : v)) >> 4); };
  return pack(0, to_byte(r), to_byte(g), to_byte(b));
}

unsigned rgb2hsb(unsigned p) {
  const Extremes e = extremes(p);
  const int diff = e.mx - e.mn;
  int hue = 0, saturation = 0;
  if (diff != 0) {
    saturation = diff * 255 / e.mx;
    if (saturation != 0) {
      if (e.r == e.mx)
        hue = 256 * (e.g - e.b) / (6 * diff) + 85;
      else if (e.g == e.mx)
        hue = 256 * (e.b - e.r) / (6 * diff) - 85;
      else
        hue = 256 * (e.r - e.g) / (6 * diff);
    }
  }
  return pack(hue, saturation, e.mx, chan(p, 24));
}

unsigned hsb2rgb(unsigned h) {
  const int hue = chan(h, 24), s = chan(h, 16), v = chan(h, 8);
  const int c = s * v / 255;
  const int m = v - c;
  const int k = 6 * c;
  int r, g, b;
  if (hue <= 42) {
    r = m + ((hue * k) >> 8), g = m, b = v;
  } else if (hue <= 84) {
    r = v, g = m, b = m + (((85 - hue) * k) >> 8);
  } else if (hue <= 127) {
    r = v, g = m + (((hue - 85) * k) >> 8), b = m;
  } else if (hue <= 170) {
    r = m + (((170 - hue) * k) >> 8), g = v, b = m;
  } else if (hue <= 212) {
    r = m, g = v, b = m + (((hue - 171) * k) >> 8);
  } else {
    r = m, g = m + (((255 - hue) * k) >> 8), b = v;
  }
  return pack(chan(h, 0), r, g, b);
}

unsigned rgb2gray(unsigned p) {
  const double v = (chan(p, 16) * 0.299 + chan(p, 8) * 0.587) + chan(p, 0) * 0.114;
  const int g = static_cast<int>(v) & 0xFF;
  return pack(0, g, g, g);
}

TColorRGB::TColorRGB(unsigned p)
    : red(static_cast<float>(chan(p, 16)) / 255.0f),
      green(static_cast<float>(chan(p, 8)) / 255.0f),
      blue(static_cast<float>(chan(p, 0)) / 255.0f) {}

unsigned TColorRGB::ConvertToPixel() const {
  auto byte = [](float v) {
    const float scaled = v * 255.0f;
    return clamp255(trunc_to_int(scaled));
  };
  return pack(0, byte(red), byte(green), byte(blue));
}
