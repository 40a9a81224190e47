// The particle brush base: the particle count, noise, wind and flow-map sampling, the colour
// pipeline of the brush and of each particle, the drawing pass, and the registration of the
// three particle brushes.
#include "engine/particle_brush.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "bristle_common.h"
#include "core/random.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/random_data.h"
#include "engine/tile_walker.h"
#include "particle_common.h"

using bristle_detail::def;
using particle_detail::kControlParticle;
using particle_detail::kOffThreshold;
using particle_detail::point_x;
using particle_detail::point_y;
using particle_detail::rect_empty;

namespace {

constexpr int kParticleBandRows = 8;  // compositing is shared among threads in bands of this height
// A pass of fewer lines than this is over in well under a millisecond: starting threads for it
// costs more than it saves.
constexpr size_t kParticleParallelLines = 256;
constexpr float kParticleMinRectSide = 3.0f;
// End-point jitter moves a line by up to an eighth of a pixel: one pixel more of preloaded
// tiles covers it.
constexpr int kParticleJitterMargin = 1;
constexpr float kWhiteNoiseScale = 0.99f;

// Behaviour bits that invert the classic controllers.
constexpr int kSizeInvertBit = 3;
constexpr int kOpacityInvertBit = 8;
constexpr int kGrainInvertBit = 9;

int particle_thread_slot(int count) { return thread_slot(count); }

// A position in 16.16, rounded to nearest through double precision and kept in range.
int32_t particle_fixed(float v) {
  const double f = static_cast<double>(v) * 65536.0 + 0.5;
  return static_cast<int32_t>(std::clamp(f, -2147483648.0, 2147483647.0));
}
float through_fixed(float v) { return static_cast<float>(particle_fixed(v) / 65536.0); }

// A stroke point moved to a particle's position: every other value is the stroke point's.
struct ParticlePoint {
  BrushSavePnt point{};
  BrushTrackingState state{};
  ParticlePoint(BrushTrackingState* from, float x, float y) {
    if (from && from->point) point = *from->point;
    if (from) state = *from;
    point.x = particle_fixed(x);
    point.y = particle_fixed(y);
    state.point = &point;
  }
  ParticlePoint(const ParticlePoint&) = delete;
  ParticlePoint& operator=(const ParticlePoint&) = delete;
};

CPixel current_rgb() { return glbTessary.cur_color_rgb ? *glbTessary.cur_color_rgb : 0; }
CPixel current_hsv() { return glbTessary.cur_color_hsv ? *glbTessary.cur_color_hsv : 0; }
bool clone_source_present() { return glbTessary.clone_source && *glbTessary.clone_source; }

float classic_fraction(int animator, int invert_bit, float direction, BrushController controller,
                       BrushTrackingState* state) {
  const bool invert = ((def().behavior_flags >> invert_bit) & 1) != 0;
  return get_animation_fraction(animator, invert, direction, kTreatScalar, state, controller) / 65536.0f;
}

}  // namespace

ParticlesBrush::ParticlesBrush(CBrushType type, CBrushGlobals* globals)
    : CBrush(type, globals), m_threadCount(std::max(1, omp_get_max_threads())) {
  m_preloadArea.Nullify();
}

ParticlesBrush::~ParticlesBrush() { free_stroke(); }

void ParticlesBrush::free_stroke() {
  if (m_lines)
    for (int t = 0; t < m_threadCount; ++t) delete m_lines[t];
  if (m_updateRects)
    for (int t = 0; t < m_threadCount; ++t) delete m_updateRects[t];
  delete[] m_lines;
  delete[] m_updateRects;
  delete m_line;
  delete[] m_particleColors;
  m_lines = nullptr;
  m_updateRects = nullptr;
  m_line = nullptr;
  m_particleColors = nullptr;
}

unsigned ParticlesBrush::GetParticleCount() {
  const BrushDefinition& d = def();
  // Outside input: a count setting outside 0..1 is taken at the nearest end.
  const float c = std::clamp(d.particle_count, 0.0f, 1.0f);
  switch (d.dab_type) {
    case 28: return static_cast<unsigned>(c * 255.0f + 1.0f);
    case 29: return static_cast<unsigned>(c * 512.0f + 1.0f);
    case 30:
      switch (d.particle_spring_geometry) {
        case 0: return static_cast<unsigned>(c * 63.0f + 1.0f);
        case 1: return static_cast<unsigned>(c * 61.0f + 3.0f);
        case 2: return static_cast<unsigned>(c * 60.0f + 4.0f);
        default: return 1;
      }
    default: return 1;
  }
}

float ParticlesBrush::GetNoiseScale(float s) {
  if (s < 0.005f) return 1.0f;
  if (s >= 0.263f) return (1.0f - s) * 100.0f * 0.0001f + 0.00025f;
  return static_cast<float>(std::pow(1.0 - static_cast<double>(s), 16.0));
}

float ParticlesBrush::uniform() { return bristle_detail::brush_random(globals); }

void ParticlesBrush::GetNoise(float x, float y, float& nx, float& ny, int seed, float scale, float amount) {
  if (amount <= kOffThreshold) {
    nx = ny = 0.0f;
    return;
  }
  using Vimbo::Tessary::BrushEngine::PerlinNoise;
  if (scale > kWhiteNoiseScale) {
    const float r1 = uniform();
    const float r2 = uniform();
    nx = 2.0f * (r1 - 0.5f);
    ny = 2.0f * (r2 - 0.5f);
  } else {
    nx = PerlinNoise::Noise(x * scale, y * scale, static_cast<float>(seed));
    ny = PerlinNoise::Noise(x * scale, y * scale, static_cast<float>(seed + 1));
  }
  nx *= amount;
  ny *= amount;
}

void ParticlesBrush::SetupWind() {
  const BrushDefinition& d = def();
  const double S = d.particle_wind_strength, D = d.particle_wind_direction;
  m_windX = static_cast<float>(S * std::cos(D));
  m_windY = static_cast<float>(-S * std::sin(D));
}

void ParticlesBrush::animated_wind(BrushTrackingState* state, int treatment, float& wx, float& wy) {
  const BrushDefinition& d = def();
  const int32_t f = get_animation_fraction(d.particle_wind_direction_animator, d.particle_wind_direction_invert != 0,
                                           0.0f, static_cast<BrushAngleTreatment>(treatment), state, kControlParticle);
  const double A = d.particle_wind_direction + f * particle_detail::kTwoPi / 65536.0;
  const double S = d.particle_wind_strength;
  wx = static_cast<float>(-S * std::cos(A));
  wy = static_cast<float>(S * std::sin(A));
}

void ParticlesBrush::GetFlowmapData(float x, float y, int step, float& gx, float& gy, float& value) {
  const int16_t r = static_cast<int16_t>(static_cast<int>(y + 0.5f));
  const int16_t c = static_cast<int16_t>(static_cast<int>(x + 0.5f));
  auto sample = [](int row, int col) {
    unsigned char b = 0;  // no flow map: flat
    if (glbFunc.FlowMap_GetGrain) glbFunc.FlowMap_GetGrain(static_cast<int16_t>(row), static_cast<int16_t>(col), 1, &b);
    return static_cast<float>(b);
  };
  const float below = sample(r + step, c);
  value = below / 255.0f;
  gy = (sample(r - step, c) - below) / 255.0f;
  gx = (sample(r, c - step) - sample(r, c + step)) / 255.0f;
}

CAntiAliasedLine* ParticlesBrush::GetLine() { return m_lines ? m_lines[particle_thread_slot(m_threadCount)] : nullptr; }

CRect* ParticlesBrush::GetUpdateRect() {
  return m_updateRects ? m_updateRects[particle_thread_slot(m_threadCount)] : nullptr;
}

void ParticlesBrush::GetParticleRect(float x0, float y0, float x1, float y1, CRect& rect) {
  rect.Nullify();
  CAntiAliasedLine* line = GetLine();
  if (!line) return;
  float left = std::min(x0, x1), right = std::max(x0, x1);
  float top = std::min(y0, y1), bottom = std::max(y0, y1);
  if (right - left < kParticleMinRectSide) {
    const float grow = kParticleMinRectSide - (right - left);
    left -= grow;
    right += grow;
  }
  if (bottom - top < kParticleMinRectSide) {
    const float grow = kParticleMinRectSide - (bottom - top);
    top -= grow;
    bottom += grow;
  }
  line->LineToRect(left, top, right, bottom, rect);
}

void ParticlesBrush::SetUp() {
  const BrushDefinition& d = def();
  m_particleCount = GetParticleCount();
  m_globalNoiseScale = GetNoiseScale(d.particle_global_noise_scale);
  m_localNoiseScale = GetNoiseScale(d.particle_local_noise_scale);
  SetupWind();
  m_strokeSeed = 0;
  m_localSeed = 65536;
  m_blendMode = d.particle_use_glow ? kBlendBuildUp : kBlendMix;
}

void ParticlesBrush::allocate_colors(unsigned count) {
  delete[] m_particleColors;
  m_particleColors = new ParticleColor[std::max(1u, count)];
}

void ParticlesBrush::SetUpStroke(picture* p, canvas* c, mask_entry* m) {
  picture_ = p;
  canvas_ = c;
  mask = m;
  free_stroke();
  const CRect bounds(0, 0, p ? p->height : 0, p ? p->width : 0);
  auto make_line = [&] {
    auto* line = new CAntiAliasedLine();
    line->fPicture = p;
    line->fCanvas = c;
    line->fMaskEntry = m;
    line->fBounds = bounds;
    return line;
  };
  m_line = make_line();
  m_lines = new CAntiAliasedLine*[m_threadCount];
  m_updateRects = new CRect*[m_threadCount];
  for (int t = 0; t < m_threadCount; ++t) {
    m_lines[t] = make_line();
    m_updateRects[t] = new CRect();
    m_updateRects[t]->Nullify();
  }
  allocate_colors(m_particleCount);
  m_localSeed += 256;
}

void ParticlesBrush::EndStroke(CRect& rect) {
  rect.Nullify();
  end_pass();
  free_stroke();
}

CPixel ParticlesBrush::GetColor() { return globals ? globals->color : 0; }

float ParticlesBrush::particle_fraction(int8_t animator, bool invert, BrushTrackingState* state) {
  return get_animation_fraction(animator, invert, 0.0f, kTreatScalar, state, kControlParticle) / 65536.0f;
}

float ParticlesBrush::opacity_fraction(BrushTrackingState* state) {
  const BrushDefinition& d = def();
  return classic_fraction(d.opacity_animator, kOpacityInvertBit, d.direction_opacity, kControlOpacity, state);
}

float ParticlesBrush::radius_fraction(BrushTrackingState* state) {
  const BrushDefinition& d = def();
  return classic_fraction(d.radius_animator, kSizeInvertBit, d.direction_size, kControlSize, state);
}

float ParticlesBrush::size_factor(BrushTrackingState* state) {
  const float m = def().min_radius_fraction;
  return m + radius_fraction(state) * (1.0f - m);
}

float ParticlesBrush::grain_strength(BrushTrackingState* state) {
  const BrushDefinition& d = def();
  float g = d.grain;
  if (d.grain_animator != kAnimatorNone || d.grain_jitter > 0.0f)
    g *= classic_fraction(d.grain_animator, kGrainInvertBit, d.direction_grain, kControlGrain, state);
  return g;
}

float ParticlesBrush::grain_factor(float g, float x, float y) {
  if (g <= kOffThreshold) return 1.0f;
  return paper_grain(x, y) * g / 255.0f + (1.0f - g);
}

float ParticlesBrush::paper_grain(float x, float y) {
  unsigned char G = 255;  // no paper: no grain
  if (glbFunc.Paper_GetGrain)
    glbFunc.Paper_GetGrain(static_cast<int16_t>(static_cast<int>(y)), static_cast<int16_t>(static_cast<int>(x)), 1, &G);
  return G;
}

const ParticleColor& ParticlesBrush::drawn_colors(const ParticleColor& particle) const {
  return def().clone_sample && clone_source_present() ? m_color : particle;
}

// ---- Colours ----

void ParticlesBrush::InitColors(BrushTrackingState* state, ParticleColor& color) {
  const bool clone = def().clone_sample && clone_source_present();
  const CPixel b = GetRandomRGBColor(current_rgb(), state);
  color = ParticleColor{b, b, b, b, b};
  BrushSavePnt point = state && state->point ? *state->point : BrushSavePnt{};
  const CPixel w = WellStrokeInitialize(&point, b, clone, false);
  if (clone)
    color.well = color.base = GetRandomRGBColor(w, state);
  else
    color.well = w;
  color.end = color.well;
}

void ParticlesBrush::InitParticleColors(BrushTrackingState* state, float x, float y, ParticleColor& color) {
  ParticlePoint at(state, x, y);
  InitColors(&at.state, color);
}

void ParticlesBrush::pick_up(CAntiAliasedLine* line, float x0, float y0, float x1, float y1, float opacity,
                             ParticleColor& color, BrushTrackingState* at) {
  bool found = false;
  if (line) {
    line->fPrevSegment = nullptr;
    line->fSampleOut = &color.pickup;
    CRect r;
    found = line->PictureLineTo(x0, y0, opacity, 0, x1, y1, opacity, 0, r, kBlendNone, false, true, false);
    line->fSampleOut = nullptr;
  }
  if (found) return;
  const float x = point_x(at), y = point_y(at);
  const int32_t fx = at && at->point ? at->point->x : 0, fy = at && at->point ? at->point->y : 0;
  const CPixel sample = glbFunc.pb_get_cubic_tmap_alpha(picture_, fx, fy);
  color.pickup = bristle_detail::shown_pickup(sample, x, y, picture_, canvas_);
}

void ParticlesBrush::mix(BrushTrackingState* at, ParticleColor& color) {
  const BrushDefinition& d = def();
  CPixel sample;
  if (bristle_detail::clone_color(point_x(at), point_y(at), sample))
    color.base = GetRandomRGBColor(sample, at);
  else if (d.color_variability_type == 0)
    color.base = GetRandomHSVColor(current_hsv(), at);
  else
    color.base = GetRandomRGBColor(current_rgb(), at);
  color.end = WellPreprocess(color.base, color.well, d.resat, at);
}

void ParticlesBrush::PreprocessColors(BrushTrackingState* prev, BrushTrackingState* cur, CAntiAliasedLine* line,
                                      ParticleColor& color, float opacity) {
  pick_up(line, point_x(prev), point_y(prev), point_x(cur), point_y(cur), opacity, color, cur);
  color.start = color.end;
  mix(cur, color);
}

void ParticlesBrush::PostprocessColors(BrushTrackingState* cur, ParticleColor& color) {
  color.well = WellPostprocess(color.end, color.pickup, cur);
}

void ParticlesBrush::PreprocessParticleColors(BrushTrackingState*, BrushTrackingState* cur, CAntiAliasedLine* line,
                                              float x0, float y0, float x1, float y1, ParticleColor& color,
                                              float opacity) {
  ParticlePoint at(cur, x1, y1);
  pick_up(line, through_fixed(x0), through_fixed(y0), through_fixed(x1), through_fixed(y1), opacity, color, &at.state);
  color.start = color.end;
  mix(&at.state, color);
}

void ParticlesBrush::PostprocessParticleColors(BrushTrackingState* state, float x, float y, ParticleColor& color) {
  ParticlePoint at(state, x, y);
  PostprocessColors(&at.state, color);
}

CPixel ParticlesBrush::GetParticleColor(BrushTrackingState* state) {
  ParticleColor scratch = m_color;
  mix(state, scratch);
  return scratch.base;
}

// ---- The drawing pass ----

void ParticlesBrush::begin_pass() {
  m_segments.clear();
  m_preloadArea.Nullify();
  if (m_updateRects)
    for (int t = 0; t < m_threadCount; ++t) m_updateRects[t]->Nullify();
}

size_t ParticlesBrush::add_segment(float x0, float y0, float x1, float y1, unsigned owner) {
  ParticleSegment s{x0, y0, 0.0f, 0, x1, y1, 0.0f, 0, CRect{}, owner};
  if (m_line)
    m_line->LineToRect(x0, y0, x1, y1, s.rect);
  else
    s.rect.Nullify();
  m_segments.push_back(s);
  return m_segments.size() - 1;
}

void ParticlesBrush::cover(float x0, float y0, float x1, float y1) {
  CRect r;
  GetParticleRect(x0, y0, x1, y1, r);
  if (!rect_empty(r)) m_preloadArea.Add(r);
}

void ParticlesBrush::preload() {
  end_pass();
  if (!m_line || rect_empty(m_preloadArea)) return;
  CRect area = m_preloadArea;
  area.Inset(-kParticleJitterMargin, -kParticleJitterMargin);
  area.Intersect(m_line->fBounds);
  if (rect_empty(area)) return;
  m_line->PreloadTiles(area, cbrush_do_depth != 0);
  m_preloaded = true;
}

void ParticlesBrush::end_pass() {
  if (m_preloaded && m_line) m_line->UnlockTiles();
  m_preloaded = false;
}

int ParticlesBrush::threads_for_pass() const {
  const bool multicore = glbTessary.gMulticoreEnabled && *glbTessary.gMulticoreEnabled;
  const bool worth_it = m_segments.size() >= kParticleParallelLines;
  return def().use_multicore && multicore && worth_it ? m_threadCount : 1;
}

CRect ParticlesBrush::composite() {
  CRect area;
  area.Nullify();
  for (const ParticleSegment& s : m_segments)
    if (!rect_empty(s.rect)) area.Add(s.rect);
  if (rect_empty(area) || !m_lines) return area;
  // A pattern document repeats lines beyond the picture, outside any band: one band then.
  const bool repeats = canvas_ && canvas_->is_pattern;
  const int bands = repeats ? 1 : (area.bottom - area.top + kParticleBandRows - 1) / kParticleBandRows;
  composite_bands(bands, area);
  CRect result;
  result.Nullify();
  for (int t = 0; t < m_threadCount; ++t)
    if (!rect_empty(*m_updateRects[t])) result.Add(*m_updateRects[t]);
  return result;
}

void ParticlesBrush::composite_bands(int bands, const CRect& area) {
  const bool repeats = bands == 1 && canvas_ && canvas_->is_pattern;
  const BlendMode mode = static_cast<BlendMode>(m_blendMode);
  const int threads = threads_for_pass();
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (threads > 1)
  for (int k = 0; k < bands; ++k) {
    CAntiAliasedLine* line = GetLine();
    CRect* changed = GetUpdateRect();
    const int top = area.top + k * kParticleBandRows, bottom = top + kParticleBandRows;
    line->fBandTop = repeats ? INT32_MIN : top;
    line->fBandBottom = repeats ? INT32_MAX : bottom;
    line->fPrevSegment = nullptr;
    for (const ParticleSegment& s : m_segments) {
      if (rect_empty(s.rect) || (!repeats && (s.rect.bottom <= top || s.rect.top >= bottom))) continue;
      CRect r;
      line->PictureLineTo(s.x0, s.y0, s.o0, s.c0, s.x1, s.y1, s.o1, s.c1, r, mode, false, true, false);
      if (!rect_empty(r)) changed->Add(r);
    }
    line->fBandTop = INT32_MIN;
    line->fBandBottom = INT32_MAX;
  }
}

// ---- Registration ----

void RegisterParticleBrushes() {
  RegisterBrushFactory(kOrbitParticlesType, &OrbitParticlesBrush::Create);
  RegisterBrushFactory(kFlowParticlesType, &FlowParticlesBrush::Create);
  RegisterBrushFactory(kSpringParticlesType, &SpringParticlesBrush::Create);
}
