// The pen set build: every radius, angle and squeeze step of the current variant, filled on the
// worker threads along the dimension with the most steps, and the picking of a built dab.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "core/fixed_point.h"
#include "engine/brush_definition.h"
#include "engine/brush_records.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "host/resource.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace {

constexpr int kUnit = 65536;
unsigned char water_table[kWaterTableSize];

BrushDefinition& def() { return *glbTessary.bdef; }
int div16(double a, double b) { return trunc_to_int(a / b * 65536.0); }
int mul16(double a, double b) { return trunc_to_int(a * b / 65536.0); }

bool water_edges(const BrushDefinition& d) { return d.pen_type >= 41 && d.pen_type <= 45 && d.stroke_type != 3; }

void drop_pen_set() {
  dispose_brush();
}

void mark_unbuilt() {
  glbTessary.built_bdef->min_radius_fraction = 0.0f;
  glbTessary.built_bdef->radius = 0.0f;
}

void stop_alert(short n) {
  if (glbFunc.stop_alert) glbFunc.stop_alert(n);
}

struct BuildContext {
  PenSetSteps steps;
  unsigned char** captured = nullptr;
  bool progress = false;
  double increment = 0.0;
  std::atomic<double> fraction{0.0};
  std::atomic<bool> cancelled{false};
};

void fill_pen(BuildContext& b, int s, int a, int k) {
  const PenSetSteps& st = b.steps;
  int sx = 0, sy = 0, angle = 0, inverse[4], forward[4];
  do_squeeze_step(static_cast<short>(s), st.rmin, st.max_x, st.max_y, st.below_one, st.step_x, st.step_y, st.squeezed,
                  sx, sy);
  do_angular_step(static_cast<short>(a), round_fixed(def().thinness), st.angle_step, st.squeezed, sx, sy, angle, inverse,
                  forward);
  do_radial_step(b.captured, static_cast<short>(s), static_cast<short>(a), static_cast<short>(k), st.rmin,
                 st.below_one, st.ratio_log, water_table, st.squeezed, sx, sy, angle, inverse, forward);
}

// After every radius step of one squeeze and angle pair.
void pair_done(BuildContext& b) {
  if (!b.progress) return;
  double f = b.fraction.load();
  while (!b.fraction.compare_exchange_weak(f, f + b.increment)) {
  }
  if (omp_get_thread_num() != 0 || !glbFunc.wk_fraction) return;
  if (glbTessary.main_rsrcid && *glbTessary.main_rsrcid > 0) UseResFile(*glbTessary.main_rsrcid);
  if (glbFunc.wk_fraction(static_cast<float>(b.fraction.load()), true)) b.cancelled = true;
}

void fill_radii(BuildContext& b, int s, int a) {
  for (int k = 0; k < b.steps.n_rad; ++k) fill_pen(b, s, a, k);
  pair_done(b);
}

void fill_angles(BuildContext& b, int s) {
  for (int a = 0; a < b.steps.n_ang; ++a) {
    if (b.cancelled) return;
    fill_radii(b, s, a);
  }
}

// Spreads the work along the dimension with the most steps, one iteration at a time.
void fill_all_pens(BuildContext& b) {
  const int R = b.steps.n_rad, A = b.steps.n_ang, S = b.steps.n_sq;
  if (S > A && S > R) {
#pragma omp parallel for schedule(dynamic, 1)
    for (int s = 0; s < S; ++s) {
      if (!b.cancelled) fill_angles(b, s);
    }
  } else if (A > S && A > R) {
    for (int s = 0; s < S && !b.cancelled; ++s) {
#pragma omp parallel for schedule(dynamic, 1)
      for (int a = 0; a < A; ++a) {
        if (!b.cancelled) fill_radii(b, s, a);
      }
    }
  } else if (R > S && R > A) {
    for (int s = 0; s < S && !b.cancelled; ++s) {
      for (int a = 0; a < A && !b.cancelled; ++a) {
#pragma omp parallel for schedule(dynamic, 1)
        for (int k = 0; k < R; ++k) fill_pen(b, s, a, k);
        pair_done(b);
      }
    }
  } else {
    for (int s = 0; s < S && !b.cancelled; ++s) fill_angles(b, s);
  }
}

// Allocates every pen; false (with the set dropped) when one cannot be made.
bool allocate_all_pens(const PenSetSteps& st) {
  aa_pen** vec = *glbTessary.pen_vector;
  for (int s = 0; s < st.n_sq; ++s) {
    int sx = 0, sy = 0;
    do_squeeze_step(static_cast<short>(s), st.rmin, st.max_x, st.max_y, st.below_one, st.step_x, st.step_y,
                    st.squeezed, sx, sy);
    for (int a = 0; a < st.n_ang; ++a) {
      for (int k = 0; k < st.n_rad; ++k) {
        const int r = pen_step_radius(st, k);
        int size = 0;
        aa_pen* pen = allocate_aa_pen(r, sx, sy, pen_subsamples(def().dab_type, st, r, sx, sy), size);
        if (!pen) return false;
        vec[(st.n_ang * s + a) * st.n_rad + k] = pen;
      }
    }
  }
  return true;
}

// The size and memory tests; false when the set would not fit (alert 11 shown).
bool pen_set_fits(const PenSetSteps& st) {
  short n_rad = 0, n_ang = 0, n_sq = 0, max_w = 0, max_h = 0;
  Rect bounds{0, 0, 0, 0};
  const uint64_t set_bytes = compute_brush_size(n_rad, n_ang, n_sq, max_w, max_h, bounds);
  *glbTessary.clone_buf_height = max_h;
  *glbTessary.clone_buf_width = max_w;
  *glbTessary.wellbuf_rect = bounds;
  const uint64_t need = set_bytes + compute_brush_buffers_size();
  if (st.refused) return false;
  if (rip) {
    if (rip->GetTotalMemForApp() * 8 / 10 < need) return false;
    if (!rip->GetTileManager()->memory_prep(need)) return false;
  }
  return true;
}

}  // namespace

void do_angular_step(short a, int thinness, int angle_step, bool squeezed, int sx, int sy, int& angle,
                     int inverse[4], int forward[4]) {
  angle = trunc_to_int(static_cast<double>(a) * angle_step) + round_fixed(def().base_angle);
  const int c = FracCos(angle) >> 14, s = FracSin(angle) >> 14;
  if (squeezed) {
    const int fx = sx ? sx : kUnit, fy = sy ? sy : kUnit;
    inverse[0] = div16(c, fx);
    inverse[1] = div16(-s, fx);
    inverse[2] = div16(s, fy);
    inverse[3] = div16(c, fy);
    forward[0] = mul16(c, sx);
    forward[1] = mul16(s, sx);
    forward[2] = mul16(-s, sy);
    forward[3] = mul16(c, sy);
    return;
  }
  const int t = thinness ? thinness : kUnit;
  inverse[0] = c;
  inverse[1] = -s;
  inverse[2] = div16(s, t);
  inverse[3] = div16(c, t);
  forward[0] = c;
  forward[1] = mul16(s, thinness);
  forward[2] = -s;
  forward[3] = mul16(c, thinness);
}

void do_radial_step(unsigned char** captured_image, short s, short a, short k, int rmin, bool below_one,
                    int radius_step, unsigned char* table, bool squeezed, int sx, int sy, int angle, int inverse[4],
                    int forward[4]) {
  PenSetSteps st;
  st.rmin = rmin;
  st.below_one = below_one;
  st.ratio_log = radius_step;
  st.squeezed = squeezed;
  st.n_rad = *glbTessary.n_rad_steps;
  const BrushDefinition& d = def();
  aa_pen* pen = pen_at(k, a, s);
  if (!pen) return;
  const int r = pen_step_radius(st, k);
  const int least = std::min(sx, sy);
  pen->radius = least == kUnit ? r : mul16(r, least);
  pen->profile = static_cast<int16_t>(d.profile);
  if (*glbTessary.n_ang_steps > 1) std::memcpy(pen->backwards, forward, sizeof(pen->backwards));
  const short B = pen_subsamples(d.dab_type, st, r, sx, sy);
  pen->subsamples = B;
  const int rho = d.dab_type == kDabStaticBristle ? div16(r, round_fixed(d.radius)) : 0;
  unsigned char own_table[kWaterTableSize];
  unsigned char* edges = table;
  const bool own_water = ((d.pen_type == 41 || (d.pen_type >= 43 && d.pen_type <= 45)) && d.stroke_type != 3) ||
                         (d.profile == kProfileWaterColor && r < 334233);
  if (own_water) {
    small_radius_water_table(r / 65536.0, own_table);
    edges = own_table;
  }
  const int step = ZFixRatio(1, B);
  for (int fy = 0; fy < B; ++fy) {
    for (int fx = 0; fx < B; ++fx) {
      Handle dab = pen->dabs[fy * B + fx];
      if (!dab) continue;
      unsigned char* bytes = dab_bytes(dab);
      switch (d.dab_type) {
        case kDabCircular:
        case kDabCaptured:
        case kDabEraser:
          compute_circular_pen_dab(&bytes, captured_image, r, angle, sx, sy, fx * step, fy * step, edges, 0, inverse,
                                   forward, squeezed);
          break;
        case kDabStaticBristle: compute_static_bristle_dab(dab, r, rho, fx * step, fy * step); break;
        case kDabComputedElliptic: compute_psstyle_dab(&bytes, r, angle); break;
        default: break;
      }
    }
  }
}

namespace {

// A radius that is not a number or negative counts as 0 (nothing can be built); one beyond the
// configured largest brush is held there.
void limit_radius(BrushDefinition& d) {
  if (!(d.radius >= 0.0f)) d.radius = 0.0f;
  const float largest = glbFunc.ValueForMaxBrushRadius ? glbFunc.ValueForMaxBrushRadius() : 0.0f;
  if (largest > 0.0f && d.radius > largest) d.radius = largest;
}

}  // namespace

short build_brush(unsigned char** captured_image, const wchar_t* title) {
  BrushDefinition& d = def();
  if (d.dab_type == kDabCaptured && !(captured_image && *captured_image)) {
    if (glbFunc.try_reuse_dab_from_current_variant) glbFunc.try_reuse_dab_from_current_variant();
    stop_alert(kAlertNoCapturedDab);
    d.dab_type = kDabCircular;
    captured_image = nullptr;
  }
  if (!dab_type_has_pens(d.dab_type) || d.stroke_type == 3) {
    *glbTessary.built_bdef = d;
    return 0;
  }
  limit_radius(d);
  BuildContext b;
  b.steps = pen_set_steps(d);
  b.captured = captured_image;
  if (!pen_set_fits(b.steps)) {
    stop_alert(kAlertNoMemory);
    return kAlertNoMemory;
  }
  const bool with_title = title != nullptr;
  if (with_title && glbFunc.set_wait_cursor) glbFunc.set_wait_cursor();
  drop_pen_set();
  const PenSetSteps& st = b.steps;
  const int count = st.n_rad * st.n_ang * st.n_sq;
  aa_pen** vec = new (std::nothrow) aa_pen*[count]();
  if (!vec) {
    mark_unbuilt();
    stop_alert(kAlertNoMemory);
    return kAlertNoMemory;
  }
  *glbTessary.pen_vector = vec;
  *glbTessary.nvector = static_cast<int16_t>(count);
  *glbTessary.n_rad_steps = st.n_rad;
  *glbTessary.n_ang_steps = st.n_ang;
  *glbTessary.n_squeeze_steps = st.n_sq;
  if (water_edges(d) || d.profile == kProfileWaterColor)
    for (int i = 0; i < kWaterTableSize; ++i) water_table[i] = water_profile(i / 16.0);
  const ResFileRef saved_file = CurResFile();
  b.progress = with_title;
  if (with_title) {
    if (glbFunc.wk_start) glbFunc.wk_start(nullptr);
    b.increment = 1.0 / (st.n_ang * st.n_sq);
  }
  auto close_progress = [&] {
    if (with_title) {
      if (glbFunc.wk_done) glbFunc.wk_done();
      if (glbFunc.set_arrow_cursor) glbFunc.set_arrow_cursor();
    }
    if (saved_file > 0) UseResFile(saved_file);
  };
  if (!allocate_all_pens(st)) {
    drop_pen_set();
    mark_unbuilt();
    stop_alert(kAlertNoMemory);
    close_progress();
    return kAlertNoMemory;
  }
  fill_all_pens(b);
  close_progress();
  if (b.cancelled) {
    drop_pen_set();
    mark_unbuilt();
    return 1;
  }
  if (!allocate_brush_buffers()) {
    drop_pen_set();
    mark_unbuilt();
    stop_alert(kAlertNoMemory);
    return kAlertNoMemory;
  }
  *glbTessary.built_bdef = d;
  return 0;
}

aa_pen* pen_at(int k, int a, int s) {
  aa_pen** vec = *glbTessary.pen_vector;
  if (!vec) return nullptr;
  const int n_rad = *glbTessary.n_rad_steps, n_ang = *glbTessary.n_ang_steps, n_sq = *glbTessary.n_squeeze_steps;
  k = std::clamp(k, 0, n_rad - 1);
  a = std::clamp(a, 0, n_ang - 1);
  s = std::clamp(s, 0, n_sq - 1);
  const int index = (n_ang * s + a) * n_rad + k;
  return index < *glbTessary.nvector ? vec[index] : nullptr;
}

PickedDab pick_dab(const aa_pen* pen, int32_t x, int32_t y) {
  PickedDab p;
  if (!pen) return p;
  const int B = std::clamp<int>(pen->subsamples, 1, kMaxSubsamples);
  const int P = saturating_round(static_cast<double>(x) * B / 65536.0, Rounding::kHalfUp);
  const int Q = saturating_round(static_cast<double>(y) * B / 65536.0, Rounding::kHalfUp);
  const int fx = ((P % B) + B) % B, fy = ((Q % B) + B) % B;
  p.dab = pen->dabs[fx + B * fy];
  p.column = (P - fx) / B;
  p.row = (Q - fy) / B;
  return p;
}
