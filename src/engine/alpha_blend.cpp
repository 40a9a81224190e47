// The alpha-blend procedure: the current colour laid over the pixel in single precision with
// the "over" rule for unblended colours. The strength is the opacity times a grain weight times
// the coverage, the coverage jittered by up to 6.25 % from the noise table.
#include "vector_common.h"

using namespace vp;

namespace {

constexpr float k16 = 1.5259e-5f;         // 16-bit and 16.16 settings to fractions
constexpr float k255 = 0.0039215684f;     // bytes to fractions (just below 1 / 255)
constexpr float kJitter = 0.125f;
constexpr int kNoiseSize = 65536;

// Each thread's noise cursor, kept from call to call.
thread_local int noise_cursor = 0;

int to_byte(float v) { return std::clamp(static_cast<int>(v * 255.0f + 0.5f), 0, 255); }

}  // namespace

void alpha_blend(float a, float CR, float CG, float CB, float& E, float& R, float& G, float& B) {
  if (a > 0 && E > 0) {
    const float J = E - E * a;
    const float En = (E + a) - E * a;
    const float inv = 1.0f / En;
    R = (R * J + a * CR) * inv;
    G = (G * J + a * CG) * inv;
    B = (B * J + a * CB) * inv;
    E = En;
  } else if (a > 0) {
    R = CR, G = CG, B = CB;
    E = a;
  } else if (E <= 0) {
    R = G = B = 0.0f;
    E = 0.0f;
  }
}

void pen_alpha_blend(VectorBrushMessage* m, BrushStateRec* st) {
  int cursor = noise_cursor;
  cursor = ((cursor + 3) & ~3) % kNoiseSize;
  if ((m->mode & 15) != MASK_NONE || m->count <= 0) {
    noise_cursor = cursor;
    return;
  }
  const float grain = static_cast<float>(st->grain) * k16;
  const float o = static_cast<float>(st->opacity_u16) * k16;
  const uint32_t paint = st->cur_color;
  const float CR = red(paint) * k255, CG = green(paint) * k255, CB = blue(paint) * k255;
  const float q = grain * k255, u = 1.0f - grain;
  const bool aware = st->alter_transparency != 0;
  for (int i = 0; i < m->count; ++i) {
    const uint32_t c = m->coverage[i];
    if (c == 0) continue;
    const float r = g_rand[cursor];
    cursor = (cursor + 1) % kNoiseSize;
    const float cf = static_cast<float>(c) * k255;
    const float a = ((static_cast<float>(m->grain[i]) * q + u) * o) * (cf + (kJitter * cf) * r);
    const uint32_t P = m->dst[i];
    float R = red(P) * k255, G = green(P) * k255, B = blue(P) * k255;
    if (aware) {
      float E = 1.0f - static_cast<float>(top(P)) * k255;
      alpha_blend(a, CR, CG, CB, E, R, G, B);
      m->dst[i] = pack(to_byte(1.0f - E), to_byte(R), to_byte(G), to_byte(B));
    } else {
      if (a > 0) {
        R += (CR - R) * a;
        G += (CG - G) * a;
        B += (CB - B) * a;
      }
      m->dst[i] = pack(top(P), to_byte(R), to_byte(G), to_byte(B));
    }
  }
  noise_cursor = cursor;
}
