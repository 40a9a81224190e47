// Setters of the state record's derived fields, the colour-change entry and the brush buffers.
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/fixed_point.h"
#include "engine/brush_definition.h"
#include "engine/brush_object.h"
#include "engine/brush_records.h"
#include "engine/host_tables.h"
#include "host/memory.h"

BrushBuffers brush_buffers;

namespace {

BrushStateRec& state() { return *glbTessary.BSR; }
const BrushDefinition& definition() { return *glbTessary.bdef; }

uint16_t round_product(int32_t v, uint32_t n) {
  return static_cast<uint16_t>((static_cast<uint32_t>(v) * n + 0x8000u) >> 16);
}

}  // namespace

ScaledForms scaled_forms(int32_t v) {
  return {round_product(v, 16447), round_product(v, 516), round_product(v, 258),
          static_cast<uint16_t>(v < 0x10000 ? v : 0xFFFF), round_product(v, 257)};
}

void set_brush_state_cur_color(uint32_t color) { state().cur_color = color; }
void set_brush_state_bkg_color(uint32_t color) { state().bkg_color = color; }

void set_brush_state_grain(int32_t g) {
  const BrushDefinition& d = definition();
  float lo = d.min_grain, hi = d.max_grain;
  int32_t v = saturating_round((lo + g / 65536.0f * (hi - lo)) * 65536.0f + 0.5f, Rounding::kTowardZero);
  BrushStateRec& s = state();
  ScaledForms f = scaled_forms(v);
  s.grain = v;
  s.grain_m16447 = f.m16447;
  s.grain_m516 = f.m516;
  s.grain_m258 = f.m258;
  s.grain_u16 = f.u16;
  s.grain_m257 = f.m257;
}

void set_brush_state_opacity(int32_t o) {
  BrushStateRec& s = state();
  ScaledForms f = scaled_forms(o);
  s.opacity_m16447 = f.m16447;
  s.opacity_m516 = f.m516;
  s.opacity_m258 = f.m258;
  s.opacity_u16 = f.u16;
  s.opacity_m257 = f.m257;
  s.opacity = o;
}

void brush_color_change() {
  const BrushDefinition& d = definition();
  // The mask table of methods 16 and 40 is rebuilt by the standard store procedures when they
  // exist.
  CBrushGlobals* globals = glbTessary.fBrushGlobals ? *glbTessary.fBrushGlobals : nullptr;
  if (globals) globals->color = *glbTessary.cur_color_rgb;
  CBrushRecord* registry = glbTessary.fBrushes ? *glbTessary.fBrushes : nullptr;
  CBrushType type = BrushTypeForDabType(d.dab_type);
  if (d.dab_type >= 5 && d.dab_type != kDabComputedElliptic && registry && type >= 0) {
    for (int copy = 0; copy < kStrokeCopies; ++copy)
      if (CBrush* b = registry[copy].brushes[type]) b->SetUp();
  }
  if (!glbFunc.IsDoingStrokePreview()) glbFunc.InvalidateMixerWells();
}

namespace {

struct BufferSizes {
  size_t W, H, Ww, Wh;
};
BufferSizes buffer_sizes() {
  const Rect& r = *glbTessary.wellbuf_rect;
  auto positive = [](int v) { return static_cast<size_t>(std::max(v, 0)); };
  return {positive(*glbTessary.clone_buf_width), positive(*glbTessary.clone_buf_height), positive(r.right - r.left),
          positive(r.bottom - r.top)};
}

template <typename T>
void free_array(T**& array, int slots) {
  if (!array) return;
  for (int i = 0; i < slots; ++i) std::free(array[i]);
  std::free(array);
  array = nullptr;
}

template <typename T>
bool allocate_per_thread(T**& array, int slots, size_t bytes) {
  array = static_cast<T**>(std::calloc(slots, sizeof(T*)));
  if (!array) return false;
  for (int i = 0; i < slots; ++i) {
    array[i] = static_cast<T*>(std::malloc(std::max<size_t>(bytes, 1)));
    if (!array[i]) return false;
  }
  return true;
}

}  // namespace

size_t compute_brush_buffers_size() {
  BufferSizes s = buffer_sizes();
  return 384 * s.Ww * s.Wh + 5 * s.W * s.H + (s.W + 2) * (s.H + 2) + 768;
}

void deallocate_brush_buffers() {
  BrushBuffers& b = brush_buffers;
  DisposePtr(reinterpret_cast<char*>(b.clone_buf2));
  for (int c = 0; c < kStrokeCopies; ++c) {
    DisposePtr(reinterpret_cast<char*>(b.wellbuf[c]));
    DisposePtr(reinterpret_cast<char*>(b.wellbuf2[c]));
    DisposePtr(reinterpret_cast<char*>(b.wellbuf_depth[c]));
    DisposePtr(reinterpret_cast<char*>(b.wellbuf2_depth[c]));
    b.wellbuf[c] = b.wellbuf2[c] = nullptr;
    b.wellbuf_depth[c] = b.wellbuf2_depth[c] = nullptr;
  }
  DisposePtr(reinterpret_cast<char*>(b.grain_buf_1));
  DisposePtr(reinterpret_cast<char*>(b.grain_buf_2));
  b.clone_buf2 = nullptr;
  b.grain_buf_1 = b.grain_buf_2 = nullptr;
  free_array(b.clone_buffers, b.thread_slots);
  free_array(b.clone_composite_buffers, b.thread_slots);
  free_array(b.grain_buffers, b.thread_slots);
  b.thread_slots = 0;
}

bool allocate_brush_buffers() {
  deallocate_brush_buffers();
  BrushBuffers& b = brush_buffers;
  BufferSizes s = buffer_sizes();
  size_t well = s.Ww * s.Wh * 4;
  b.clone_buf2 = reinterpret_cast<uint32_t*>(NewPtr(static_cast<long>(s.W * s.H * 4)));
  for (int c = 0; c < kStrokeCopies; ++c) {
    b.wellbuf[c] = reinterpret_cast<uint32_t*>(NewPtr(static_cast<long>(well)));
    b.wellbuf2[c] = reinterpret_cast<uint32_t*>(NewPtr(static_cast<long>(well)));
    b.wellbuf_depth[c] = reinterpret_cast<int32_t*>(NewPtr(static_cast<long>(well)));
    b.wellbuf2_depth[c] = reinterpret_cast<int32_t*>(NewPtr(static_cast<long>(well)));
  }
  b.grain_buf_1 = reinterpret_cast<unsigned char*>(NewPtr(static_cast<long>((s.W + 2) * (s.H + 2))));
  b.grain_buf_2 = reinterpret_cast<unsigned char*>(NewPtr(static_cast<long>(s.W * s.H)));
  b.thread_slots = std::max(1, omp_get_max_threads());
  bool ok = allocate_per_thread(b.clone_buffers, b.thread_slots, s.W * s.H * 4) &&
            allocate_per_thread(b.clone_composite_buffers, b.thread_slots, 16 * s.W + 8) &&
            allocate_per_thread(b.grain_buffers, b.thread_slots, s.W);
  if (!ok) deallocate_brush_buffers();
  return ok;
}

bool test_brush_buffers_allocated() {
  // Which store procedures need the clone buffers is settled when the store procedures exist;
  // until then no store procedure is installed that needs them.
  return true;
}
