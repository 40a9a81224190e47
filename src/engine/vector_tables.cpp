// Tables and helpers shared by the span procedures.
#include <mutex>

#include "core/random.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/host_tables.h"
#include "engine/random_data.h"
#include "vector_common.h"

int32_t mRecipArrayData[256][256];
float g_rand[65536];

bool g_BrushEngine_MMX = false;
bool g_BrushEngine_SSE = true;

namespace {

void build_recip_table() {
  for (int x = 0; x < 256; ++x) mRecipArrayData[0][x] = mRecipArrayData[255][x] = x;
  for (int m = 1; m <= 254; ++m) {
    int f = 8355840 / (255 - m);
    for (int x = 0; x < 256; ++x) mRecipArrayData[m][x] = ((x - m) * f + 16384) >> 15;
  }
}

void build_g_rand() {
  start_rnd();
  for (int i = 0; i < 65536; ++i) {
    rnd();
    g_rand[i] = static_cast<float>(0.5 - seed / 2147483647.0);
  }
}

}  // namespace

void InitVectorProcTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    build_g_rand();
    build_recip_table();
    InitEngineRandomTables();
  });
}

void SelectBrushEngineProcessorOptions(bool mmx, bool sse2) {
  g_BrushEngine_MMX = mmx;
  g_BrushEngine_SSE = sse2;
}

VectorProc XLatVectorProc(VectorProc proc) {
  if (!g_BrushEngine_SSE) return proc;
  if (proc == pen_opacity) return pen_opacity_SSE;
  if (proc == clone_pen_opacity) return clone_pen_opacity_SSE;
  if (proc == grain_pen_opacity) return grain_pen_opacity_SSE;
  if (proc == grain_clone_opacity) return grain_clone_opacity_SSE;
  if (proc == grain_bandpass_opacity) return grain_bandpass_opacity_SSE;
  if (proc == grain_clone_bandpass_opacity) return grain_clone_bandpass_opacity_SSE;
  return proc;
}

bool trans_mask_load(uint32_t pixel, int s8, int& T, int& R, int& G, int& B) {
  if (s8 == 0) return false;
  T = vp::top(pixel);
  R = vp::red(pixel);
  G = vp::green(pixel);
  B = vp::blue(pixel);
  if (T != 0) {
    R = vp::flatten_channel(R, T);
    G = vp::flatten_channel(G, T);
    B = vp::flatten_channel(B, T);
  }
  T = vp::new_transparency(T, s8);
  return true;
}

void trans_mask_store(uint32_t* out, int T, int R, int G, int B) {
  if (T == 0 || T == 255) {
    *out = vp::pack(T, R, G, B);
    return;
  }
  int m = std::min({R, G, B, T});
  int f = 8355840 / (255 - m);
  auto un = [&](int ch) { return ((ch - m) * f + 16384) >> 15; };
  *out = vp::pack(m, un(R), un(G), un(B));
}

void pen_opacity_sse2_no_noise(const int C_red[4], const int C_green[4], const int C_blue[4], int red[4],
                               int green[4], int blue[4], const int k[4]) {
  __m128i P = _mm_setr_epi32(vp::pack(0, red[0], green[0], blue[0]), vp::pack(0, red[1], green[1], blue[1]),
                             vp::pack(0, red[2], green[2], blue[2]), vp::pack(0, red[3], green[3], blue[3]));
  __m128i C = _mm_setr_epi32(vp::pack(0, C_red[0], C_green[0], C_blue[0]), vp::pack(0, C_red[1], C_green[1], C_blue[1]),
                             vp::pack(0, C_red[2], C_green[2], C_blue[2]), vp::pack(0, C_red[3], C_green[3], C_blue[3]));
  __m128i K = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
  alignas(16) uint32_t out[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(out),
                  vp::cover4_sse2(P, C, K, _mm_set1_epi32(16384), _mm_setzero_si128(), _mm_setzero_si128()));
  for (int i = 0; i < 4; ++i) {
    red[i] = vp::red(out[i]);
    green[i] = vp::green(out[i]);
    blue[i] = vp::blue(out[i]);
  }
}

namespace vp {

bool painting_on_canvas() {
  if (!glbTessary.main_drawing_picture || !glbTessary.main_drawing_buffer) return false;
  picture* target = *glbTessary.main_drawing_picture;
  canvas* document = *glbTessary.main_drawing_buffer;
  return target != nullptr && target == static_cast<picture*>(document);
}

uint8_t current_clone_flags() { return glbTessary.bdef ? glbTessary.bdef->clone_flags : 0; }

}  // namespace vp

void vector_nop(VectorBrushMessage*, BrushStateRec*) {}
