// The bristle-blend brush: wet bristles that deposit, pick up and mix paint along a stroke.
#include "engine/bristle_blend_brush.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "bristle_common.h"
#include "core/color_math.h"
#include "core/fixed_point.h"
#include "document/items.h"
#include "document/masks.h"
#include "engine/digital_oil.h"
#include "raster/picture_database.h"
#include "oil_noise.h"

namespace {

constexpr CBrushType kBlendBristleTypes[] = {19, 20};
constexpr double kNoiseCellsPerUnit = 262144.0;  // lattice coordinate of a footprint unit (16.16)
constexpr double kFlowProbe = 0.01;              // half-width of the clump field's difference
constexpr int kDirtyGrid = 100;                  // cells per side of the grid handed to the mixer
constexpr float kEmptyLoad = 0.000001f;

int32_t blend_noise_coordinate(double value, int seed) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>((value + 1.0) * kNoiseCellsPerUnit + 0.5)) +
                              static_cast<uint32_t>(seed));
}

float blend_random(CBrushGlobals* g) { return bristle_detail::brush_random(g); }

}  // namespace

CBrush* CBristleBlendBrush::Create(CBrushType type, CBrushGlobals* globals) {
  auto* brush = new (std::nothrow) CBristleBlendBrush(type, globals);
  if (!brush) return nullptr;
  if (!brush->Init()) {
    delete brush;
    return nullptr;
  }
  return brush;
}

// The bristle brush's set-up, then each bristle's capacity is the paint it was laid out with.
void CBristleBlendBrush::DoSetUp() {
  CBristleBrush::DoSetUp();
  for (int i = 0; i < fSpeckle.bristle_count; ++i) fSpeckle.bristles[i].capacity = fSpeckle.bristles[i].load;
}

void CBristleBlendBrush::take_oil_parameters() {
  const BrushDefinition& d = bristle_detail::def();
  dirtyMode = d.oil_dirty_mode != 0;
  initialLoad = 3.0f * d.oil_load;
  viscosityRate = 0.01f * d.oil_viscosity;
  blendAmount = 0.2f * d.oil_blend;
  wetnessRate = 0.1f * d.oil_wetness;
  trailOffRate = static_cast<float>(0.1 * std::pow(1.0 - d.oil_trailoff, 5) + 0.0005);
}

// Channels and masks are sampled up to the mask database's tile extent; all else up to the
// painted picture's size.
void CBristleBlendBrush::measure_mask() {
  mask_width_ = picture_ ? picture_->width : 0;
  mask_height_ = picture_ ? picture_->height : 0;
  if (IPictureDatabase* db = mask && mask->type == 4 ? oil_mask_database(mask) : nullptr) {
    mask_width_ = db->tiles_across * 960;
    mask_height_ = db->tiles_down * 240;
  }
}

BrushSavePnt CBristleBlendBrush::bristle_point(const BrushTrackingState* current, float x, float y) const {
  BrushSavePnt p = current && current->point ? *current->point : BrushSavePnt{};
  p.x = line_fixed(x);
  p.y = line_fixed(y);
  return p;
}

void CBristleBlendBrush::PaintFirstPoint(BrushTrackingState*, BrushTrackingState* current) {
  if (!complete()) return;
  const BrushDefinition& d = bristle_detail::def();
  take_oil_parameters();
  noiseSeed += 1000000;
  measure_mask();
  const bool from_mixer = glbFunc.ChargeWellFromMixer && glbFunc.ChargeWellFromMixer();
  const bool clone = d.clone_sample != 0;
  for (int i = 0; i < fSpeckle.bristle_count; ++i) {
    TBristlePoint& b = fSpeckle.bristles[i];
    BrushSavePnt p = bristle_point(current, b.x, b.y);
    b.variation = 0.9f * blend_random(globals) + 0.1f;
    const float load = initialLoad + (blend_random(globals) - 0.5f) * d.oil_bristling * initialLoad;
    if (from_mixer) {
      const CPixel c = glbFunc.MixerWellColor(b.disc_x, b.disc_y);
      b.base_color = b.color = c & 0x00FFFFFFu;
      b.load = static_cast<float>(c >> 24) / 255.0f * b.capacity * load;
    } else {
      b.load = load * b.capacity;
    }
    const CPixel s = SampleCanvasPaint(&p, clone, mask_width_, mask_height_);
    if (clone) b.well_color = b.base_color = b.color = GetRandomRGBColor(s, current);
    else b.well_color = s;
    if (cbrush_do_depth && glbFunc.pb_get_tmap_dd) b.depth = glbFunc.pb_get_tmap_dd(picture_, p.x, p.y);
    b.joint = 0;
    b.prev_x = b.x;
    b.prev_y = b.y;
  }
}

CPixel CBristleBlendBrush::SampleCanvasPaint(const BrushSavePnt* point, bool fromClone, int maskWidth,
                                             int maskHeight) {
  if (!picture_ || !point) return 0;
  const int x = point->x >> 16, y = point->y >> 16;
  if (x < 0 || y < 0 || x >= picture_->width || y >= picture_->height) return 0;
  canvas* doc = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
  const bool layer_target = picture_ != static_cast<picture*>(doc);
  if (fromClone) {
    picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
    if (!source) return 0xFF000000u;
    int cx = x, cy = y;
    if (layer_target) {
      cx += picture_->origin_h;
      cy += picture_->origin_v;
    }
    const CPixel c = source->is_document ? glbFunc.pb_get_tmap_composited(static_cast<canvas*>(source), cx << 16, cy << 16)
                                         : glbFunc.pb_get_tmap(source, cx << 16, cy << 16);
    return c | 0xFF000000u;
  }
  if (glbTessary.BSR->pick_up_color && doc) {
    // The layer's own pixel over what lies below it, as the compositor shows it.
    const int sx = x + picture_->origin_h, sy = y + picture_->origin_v;
    uint32_t below = 0;
    if (sx >= 0 && sy >= 0 && sx < doc->width && sy < doc->height && glbFunc.pb_get_tmap_composited_below_floater) {
      const bool inside = sx < picture_->width && sy < picture_->height;
      below = glbFunc.pb_get_tmap_composited_below_floater(doc, picture_, (inside ? sx : x) << 16,
                                                           (inside ? sy : y) << 16);
    }
    uint32_t over = 0;
    if (picture_->pd.valid()) picture_->pd->pb_get(static_cast<short>(y), static_cast<short>(x), 1, &over);
    if (glbFunc.pixel_combine) glbFunc.pixel_combine(static_cast<layer*>(picture_), &below, &over, false);
    return below | 0xFF000000u;
  }
  if (mask && mask->type >= 2 && mask->type <= 4) {
    uint32_t m = 0;
    IPictureDatabase* db = oil_mask_database(mask);
    if (db && x < maskWidth && y < maskHeight) {
      db->pb_get_mask(static_cast<short>(y), static_cast<short>(x), 1, &m, 3, false);
      m >>= 24;
    }
    return 0xFF000000u | m * 0x010101u;
  }
  uint32_t own = 0;
  if (picture_->pd.valid()) picture_->pd->pb_get(static_cast<short>(y), static_cast<short>(x), 1, &own);
  if (layer_target) return (own & 0x00FFFFFFu) | (255u - (own >> 24)) << 24;
  return own | 0xFF000000u;
}

void CBristleBlendBrush::InterpolateBrushTrackingState(const BrushTrackingState* from, const BrushTrackingState* to,
                                                       BrushTrackingState* out, double t) {
  auto mix = [t](double a, double b) { return b * t + a * (1.0 - t); };
  out->speed = static_cast<int32_t>(mix(from->speed, to->speed));
  out->dir_x = static_cast<int32_t>(mix(from->dir_x, to->dir_x));
  out->dir_y = static_cast<int32_t>(mix(from->dir_y, to->dir_y));
  if (!out->point || !from->point || !to->point) return;
  const BrushSavePnt &a = *from->point, &b = *to->point;
  BrushSavePnt& o = *out->point;
  o.x = static_cast<int32_t>(mix(a.x, b.x));
  o.y = static_cast<int32_t>(mix(a.y, b.y));
  o.time = static_cast<uint32_t>(mix(a.time, b.time));
  o.pressure = static_cast<int32_t>(mix(a.pressure, b.pressure));
  o.tilt = static_cast<int32_t>(mix(a.tilt, b.tilt));
  o.bearing = static_cast<int32_t>(mix(a.bearing, b.bearing));
  o.wheel = static_cast<int32_t>(mix(a.wheel, b.wheel));
  o.rotation = static_cast<int32_t>(mix(a.rotation, b.rotation));
}

void CBristleBlendBrush::PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current, BlendMode mode,
                                        CRect& dirty) {
  if (!complete() || !fLines || !fUpdateRects || !previous || !current) return;
  CStrokeData a{}, b{};
  ConvertTrackingState(previous, &a);
  ConvertTrackingState(current, &b);
  const double m = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
  dirty.Nullify();
  if (m > bristle_detail::def().radius * stepSpacing) PaintSegment(previous, current, m, mode, dirty);
  else paint_step(previous, current, mode, dirty);
}

void CBristleBlendBrush::PaintSegment(BrushTrackingState* previous, BrushTrackingState* current, double length,
                                      BlendMode mode, CRect& dirty) {
  if (!complete() || !fLines || !fUpdateRects || !previous || !current || length <= 0) return;
  const double count = length / (bristle_detail::def().radius * stepSpacing) + 0.5;
  if (!(count < 2147483647.0)) return;
  const int n = static_cast<int>(count) + 1;
  BrushSavePnt start_point = previous->point ? *previous->point : BrushSavePnt{};
  BrushTrackingState start = *previous;
  start.point = &start_point;
  for (int i = 1; i <= n; ++i) {
    const double t = i * (length / n) / length;
    BrushSavePnt step_point{};
    BrushTrackingState step{};
    step.point = &step_point;
    InterpolateBrushTrackingState(previous, current, &step, t);
    ComputeBristles(&start, &step, false);
    CRect step_dirty;
    step_dirty.Nullify();
    paint_step(&start, &step, mode, step_dirty);
    if (!bristle_detail::empty_rect(step_dirty)) dirty.Add(step_dirty);
    start_point = step_point;
    start = step;
    start.point = &start_point;
  }
}

uint32_t CBristleBlendBrush::FlowNoise(int32_t x, int32_t y) {
  return oil_noise::lattice_noise_2d(x, y, [](uint32_t X) {
    return (1103501489u - 709807431u * X) * (214013u * X - 1640531527u);
  });
}

// The clump field pulls a bristle along the slope of the flow noise around its footprint place.
void CBristleBlendBrush::clump(TBristlePoint& b, const BrushTrackingState* current, float radius) const {
  const float c = bristle_detail::def().oil_clumpiness;
  if (!(c > 0.0f) || radius <= 0.0f) return;
  CStrokeData at{};
  ConvertTrackingState(const_cast<BrushTrackingState*>(current), &at);
  const double bx = (at.x - b.x) / radius, by = (at.y - b.y) / radius;
  auto N = [this](double u, double v) {
    return FlowNoise(blend_noise_coordinate(u, noiseSeed), blend_noise_coordinate(v, noiseSeed)) / 65535.0;
  };
  const double gx = N(bx + kFlowProbe, by) - N(bx - kFlowProbe, by);
  const double gy = N(bx, by + kFlowProbe) - N(bx, by - kFlowProbe);
  b.x += static_cast<float>(std::min(kFlowProbe, gx) * (c + 0.25) * radius);
  b.y += static_cast<float>(std::min(kFlowProbe, gy) * (c + 0.25) * radius);
}

// Lag, jitter and clumping move each bristle; then its strengths and the colour it lays, mixed
// from its source toward the canvas it last met. On the calling thread: every random draw is
// made here, in bristle order, so the result does not depend on the thread count.
void CBristleBlendBrush::move_and_mix(BrushTrackingState* previous, BrushTrackingState* current) {
  using namespace bristle_detail;
  const BrushDefinition& d = def();
  const int n = fSpeckle.bristle_count;
  steps_.resize(static_cast<size_t>(n));
  pickup_random_.resize(static_cast<size_t>(n));
  const bool segmented = glbFunc.get_draw_style_brush_value && glbFunc.get_draw_style_brush_value() != 0;
  const float damping = d.damping == 1.0f ? 0.99f : d.damping;
  const float r = d.radius, q = d.oil_bristling;
  const float jitter = d.jitter > 0.0f ? d.jitter * fraction(kJitter, current) * size_fraction(current) * r : 0.0f;
  const float f0 = fraction(kOpacity, previous), f1 = fraction(kOpacity, current);
  for (int i = 0; i < n; ++i) {
    TBristlePoint& b = fSpeckle.bristles[i];
    Step& s = steps_[static_cast<size_t>(i)];
    if (!segmented) {
      b.x += damping * (b.prev_x - b.x);
      b.y += damping * (b.prev_y - b.y);
    }
    if (d.jitter > 0.0f) {
      b.x += (blend_random(globals) - 0.5f) * jitter;
      b.y += (blend_random(globals) - 0.5f) * jitter;
    }
    clump(b, current, r);
    const float s0 = d.opacity * std::min(1.0f, b.load);
    s.opacity0 = s0 * f0;
    s.opacity1 = s0 * f1;
    CPixel source = b.color, sample;
    if (clone_color(b.x, b.y, sample)) source = GetRandomRGBColor(sample, current);
    s.color0 = b.color;
    const float amount = ((b.variation * (1.0f - q) - 0.5f + q * blend_random(globals)) * 0.25f * blendAmount +
                          blendAmount) *
                         static_cast<float>(b.well_color >> 24) / 255.0f;
    if (amount > 0.0f) b.color = mix_colors_float(source, b.well_color, amount) & 0x00FFFFFFu;
    s.color1 = b.color;
    s.depth0 = b.depth;
    s.depth1 = 0x8000;
    pickup_random_[static_cast<size_t>(i)] = blend_random(globals);
  }
}

// The depth each bristle's line meets, from the picture as it was before the step (reads only).
void CBristleBlendBrush::probe_depth() {
  const int n = fSpeckle.bristle_count;
#pragma omp for schedule(static)
  for (int i = 0; i < n; ++i) {
    CAntiAliasedLine* line = GetLine();
    const TBristlePoint& b = fSpeckle.bristles[i];
    Step& s = steps_[static_cast<size_t>(i)];
    line->fPrevSegment = nullptr;
    line->fSampleOut = &s.depth1;
    CRect r;
    line->PictureLineTo(b.prev_x, b.prev_y, s.opacity0, 0, b.x, b.y, s.opacity1, 0, r, kBlendNone, true, true, false);
    line->fSampleOut = nullptr;
  }
}

// Each bristle meets the canvas where it now lies: a wetter canvas loads it, a drier one takes
// its paint. Each thread reads the canvas and writes only its own bristles.
void CBristleBlendBrush::pick_up(BrushTrackingState* current) {
  const BrushDefinition& d = bristle_detail::def();
  const int n = fSpeckle.bristle_count;
  const bool clone = d.clone_sample != 0, depth = cbrush_do_depth != 0;
  const float q = d.oil_bristling;
#pragma omp for schedule(static)
  for (int i = 0; i < n; ++i) {
    TBristlePoint& b = fSpeckle.bristles[i];
    const BrushSavePnt p = bristle_point(current, b.x, b.y);
    const CPixel s = SampleCanvasPaint(&p, clone, mask_width_, mask_height_);
    const float a = static_cast<float>(s >> 24) / 255.0f;
    const float load = std::min(1.0f, b.load);
    const float ratio = b.capacity > 0.0f ? load / b.capacity : 1.0f;
    const float w = b.variation * q + (1.0f - q) * pickup_random_[static_cast<size_t>(i)];
    if (a > ratio && b.capacity * a > load) {
      if (load < kEmptyLoad) b.color = s;
      b.load = std::min(b.capacity * a, b.load + wetnessRate * b.capacity * a * w);
    } else if (a < 1.0f && load > 0.0f && ratio > a) {
      const float k = a > 0.1f ? 1.0f / a : 10.0f;
      const float rate = ratio < 0.25f ? trailOffRate : viscosityRate;
      b.load = std::max(0.0f, b.load - k * rate * w);
    }
    b.well_color = s;
    if (depth) b.depth = steps_[static_cast<size_t>(i)].depth1;
  }
}

// One step no longer than the step spacing, in phases (see the header).
void CBristleBlendBrush::paint_step(BrushTrackingState* previous, BrushTrackingState* current, BlendMode mode,
                                    CRect& dirty) {
  for (int t = 0; t < fThreadCount; ++t) fUpdateRects[t]->Nullify();
  move_and_mix(previous, current);
  const bool depth = cbrush_do_depth != 0;
  if (depth) {
    // One depth amount for every bristle of the step, set before the threads start.
    BrushStateRec& st = *glbTessary.BSR;
    const int32_t base = saturating_round(bristle_detail::def().depth * 65536.0f + 0.5f, Rounding::kTowardZero);
    st.depth = saturating_round(base / 65536.0 * (bristle_detail::fraction(bristle_detail::kDepth, current) * 65536.0), Rounding::kTowardZero);
    st.depth_8_8 = static_cast<uint16_t>(st.depth >> 8);
  }
  CAntiAliasedLine* line = GetLine();
  // Measuring and the segments' end run on the calling thread; the rest is shared only when the
  // segments give each thread enough to do.
  measure_segments();
  unite_segments();
  line->PreloadTiles(band_area_, depth);
  int bands = 0;
  const int team = threads_for_segments();
  fWidestTeam = std::max(fWidestTeam, team);
#pragma omp parallel num_threads(team)
  {
    if (depth) probe_depth();
#pragma omp master
    bands = plan_bands();
#pragma omp barrier
    composite_bands(mode, bands);
    pick_up(current);
  }
  finish_segments(bands > 0);
  for (int t = 0; t < fThreadCount; ++t)
    if (!bristle_detail::empty_rect(*fUpdateRects[t])) dirty.Add(*fUpdateRects[t]);
  line->UnlockTiles();
}

int CBristleBlendBrush::nearest_bristle(double u, double v) const {
  int best = 0;
  double best_d = 10.0;
  for (int i = 0; i < fSpeckle.bristle_count; ++i) {
    const TBristlePoint& b = fSpeckle.bristles[i];
    const double du = b.disc_x - u, dv = b.disc_y - v, dd = du * du + dv * dv;
    if (dd < best_d) {
      best_d = dd;
      best = i;
    }
  }
  return best;
}

CPixel CBristleBlendBrush::GetBrushColor(double x, double y) const {
  if (!complete() || fSpeckle.bristle_count <= 0) return 0;
  return fSpeckle.bristles[nearest_bristle((x - 0.5) * 2.0, (y - 0.5) * 2.0)].color;
}

double CBristleBlendBrush::GetClumpNoise(double x, double y, double) const {
  const auto X = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>((x + 1.0) * kNoiseCellsPerUnit + 0.5)) +
                                      static_cast<uint32_t>(noiseSeed));
  const auto Y = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(0.5 + (1.0 + y) * kNoiseCellsPerUnit)) +
                                      static_cast<uint32_t>(noiseSeed));
  return oil_noise::SNoise(0, X, Y) / 65535.0;
}

void CBristleBlendBrush::EndStroke(CRect& dirty) {
  const bool previewing = glbFunc.IsDoingStrokePreview && glbFunc.IsDoingStrokePreview();
  if (dirtyMode && !previewing && glbFunc.CopyTo2DMixerBrushWells) {
    // The bristles' colours, laid out across the footprint, go back to the mixer.
    std::vector<uint32_t> grid(static_cast<size_t>(kDirtyGrid) * kDirtyGrid, 0u);
    if (complete() && fSpeckle.bristle_count > 0)
      for (int i = 0; i < kDirtyGrid; ++i)
        for (int j = 0; j < kDirtyGrid; ++j)
          grid[static_cast<size_t>(i * kDirtyGrid + j)] =
              fSpeckle.bristles[nearest_bristle((i / double(kDirtyGrid) - 0.5) * 2.0, (j / double(kDirtyGrid) - 0.5) * 2.0)]
                  .color;
    glbFunc.CopyTo2DMixerBrushWells(grid.data(), kDirtyGrid, kDirtyGrid);
  }
  CBristleBrush::EndStroke(dirty);
}

// A pattern that cannot be read is reported once, by the bristle brush's own registration.
void RegisterBristleBlendBrushes() {
  for (CBrushType t : kBlendBristleTypes) RegisterBrushFactory(t, &CBristleBlendBrush::Create);
}
