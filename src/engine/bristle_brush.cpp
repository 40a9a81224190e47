// The bristle brush: the pattern, the bristle set built from it, the per-stroke line renderers
// and the painting of a stroke point in phases (see bristle_brush.h).
#include "engine/bristle_brush.h"

#include "bristle_common.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "core/fixed_point.h"
#include "core/random.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/clone_mapping.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "engine/tile_walker.h"
#include "host/door_ledger.h"

using namespace bristle_detail;

namespace {

LiquidInkBristleDoor g_liquid_ink_door;
BristlePatternSource g_pattern_source = nullptr;
std::vector<unsigned char> g_pattern_cache;  // the resource's bytes, read once per registration

constexpr int kBytesPerBristle = 132;
constexpr float kMaxBristles = 10000.0f;
constexpr double kPi = 3.14159265358979323846;
constexpr int kStopAlertMemory = 11;

uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

CPixel current_color() { return glbTessary.cur_color_rgb ? *glbTessary.cur_color_rgb : 0; }

std::vector<unsigned char> pattern_bytes() {
  if (g_pattern_source) return g_pattern_source();
  if (!g_pattern_cache.empty()) return g_pattern_cache;
  return point_set_bytes();
}

}  // namespace

void SetLiquidInkBristleDoor(const LiquidInkBristleDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLiquidInkBristleDoor");
    g_liquid_ink_door = door;
}
const LiquidInkBristleDoor& liquid_ink_bristle_door() { return g_liquid_ink_door; }
void SetBristlePatternSource(BristlePatternSource source) { g_pattern_source = source; }

CBristleBrush::CBristleBrush(CBrushType t, CBrushGlobals* g)
    : CBrush(t, g), fThreadCount(std::max(1, omp_get_max_threads())) {}

CBristleBrush* CBristleBrush::Create(CBrushType type, CBrushGlobals* globals) {
  auto* brush = new (std::nothrow) CBristleBrush(type, globals);
  if (!brush) return nullptr;
  if (!brush->Init()) {
    delete brush;
    return nullptr;
  }
  return brush;
}

CBristleBrush::~CBristleBrush() {
  destroy_lines();
  free_bristles();
  delete[] fSpeckle.points;
}

void CBristleBrush::free_bristles() {
  delete[] fSpeckle.bristles;
  delete[] fSpeckle.vectors;
  fSpeckle.bristles = nullptr;
  fSpeckle.vectors = nullptr;
  fSpeckle.bristle_count = 0;
}

void CBristleBrush::destroy_lines() {
  if (fLines)
    for (int t = 0; t < fThreadCount; ++t) delete fLines[t];
  if (fUpdateRects)
    for (int t = 0; t < fThreadCount; ++t) delete fUpdateRects[t];
  delete[] fLines;
  delete[] fUpdateRects;
  fLines = nullptr;
  fUpdateRects = nullptr;
}

// The pattern: a big-endian signed 16-bit count, then per point three unsigned 32-bit values,
// x and y in the unit cell and the squared size, each a fraction of 2^32.
bool CBristleBrush::Init() {
  delete[] fSpeckle.points;
  free_bristles();
  fSpeckle = TSpeckleDef{};
  const std::vector<unsigned char> bytes = pattern_bytes();
  if (bytes.size() < 2) return false;
  const int count = static_cast<int16_t>((bytes[0] << 8) | bytes[1]);
  if (count <= 0 || bytes.size() < 2 + 12u * static_cast<unsigned>(count)) return false;
  auto* points = new (std::nothrow) BristlePatternPoint[count];
  if (!points) return false;
  constexpr float kScale = 2.3283064e-10f;  // 2^-32
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) {
    const unsigned char* rec = bytes.data() + 2 + 12 * i;
    points[i].x = static_cast<float>(be32(rec)) * kScale;
    points[i].y = static_cast<float>(be32(rec + 4)) * kScale;
    points[i].unused[0] = points[i].unused[1] = 0.0f;
    sum += static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(be32(rec + 8)) * kScale)));
  }
  fSpeckle.points = points;
  fSpeckle.point_count = static_cast<int16_t>(count);
  fSpeckle.mean_point_size = sum / static_cast<float>(count);
  fSpeckle.sqrt_point_count = std::sqrt(static_cast<float>(count));
  return true;
}

// The deformable-bristle option is not built yet: the brush paints as if it were off.
void CBristleBrush::SetUp() { DoSetUp(); }

void CBristleBrush::DoSetUp() {
  if (!fSpeckle.points || fSpeckle.point_count <= 0) return;
  const BrushDefinition& d = def();
  CRandom* generator = globals->random;
  const int32_t saved_generator = generator->state;
  const int32_t saved_seed = seed;

  const float N = fSpeckle.point_count;
  const float s = feature_size() / fSpeckle.mean_point_size;  // pixels per pattern cell
  float h = d.radius / s;
  float h2 = h * h;
  float q = 1.0f / d.radius;
  if (static_cast<int>(h2 * static_cast<float>(kPi) * N + 0.5f) > static_cast<int>(kMaxBristles)) {
    h2 = kMaxBristles / (static_cast<float>(kPi) * N);
    h = std::sqrt(h2);
    q = 1.0f / (s * h);
  }
  const int16_t c = static_cast<int16_t>(std::ceil(h - 0.5f));

  // Visits the kept pattern points in grid order with their offset and falloff.
  auto each_point = [&](auto visit) {
    for (int j = -c; j <= c; ++j)
      for (int i = -c; i <= c; ++i)
        for (int k = 0; k < fSpeckle.point_count; ++k) {
          const float dx = static_cast<float>(i) - 0.5f + fSpeckle.points[k].x;
          const float dy = static_cast<float>(j) - 0.5f + fSpeckle.points[k].y;
          const float d2 = dx * dx + dy * dy;
          if (!(d2 < h2)) continue;
          const float t = std::min(1.0f, 5.0f * (1.0f - std::sqrt(d2 / h2)));
          if (t > 0.0f && !visit(dx, dy, d2, t)) return;
        }
  };
  int count = 0;
  each_point([&](float, float, float, float) { ++count;
    return true; });
  count = std::max(count, 1);

  free_bristles();
  glbFunc.RIP_memory_prep(static_cast<uint64_t>(count) * kBytesPerBristle);
  fSpeckle.bristles = new (std::nothrow) TBristlePoint[count]();
  fSpeckle.vectors = new (std::nothrow) TVectorizationState[count]();
  if (!fSpeckle.bristles || !fSpeckle.vectors) {
    free_bristles();
    generator->SetSeed(saved_generator);
    seed = saved_seed;
    return;
  }
  fSpeckle.bristle_count = count;

  const CPixel colour = current_color();
  auto fill = [&](TBristlePoint& b, float dx, float dy, float d2, float t) {
    b.offset_x = dx * s;
    b.offset_y = dy * s;
    if (is_spray()) b.offset_x *= q, b.offset_y *= q;
    const bool centre = dx == 0.0f && dy == 0.0f;
    b.disc_x = h > 0.000001f && !centre ? dx / h : 0.0f;
    b.disc_y = h > 0.000001f && !centre ? dy / h : 0.0f;
    b.radial = h2 > 0.0f ? std::sqrt(d2 / h2) : 0.0f;
    b.load = std::max(0.0f, t - 0.5f * brush_random(globals));
    b.base_color = b.color = GetRandomRGBColor(colour, nullptr);
    const float B = d.bristle_random_volume, S = d.bristle_random_size;
    b.volume_factor = static_cast<float>(1.0 - B + B * urand());
    b.size_factor = static_cast<float>(std::max(static_cast<double>(0.1f), 1.0 - S + S * urand()));
    b.deformable_opacity = 1.0f;
  };
  int filled = 0;
  each_point([&](float dx, float dy, float d2, float t) {
    fill(fSpeckle.bristles[filled++], dx, dy, d2, t);
    return filled < count;
  });
  if (filled == 0) fill(fSpeckle.bristles[0], 0.0f, 0.0f, 0.0f, 1.0f);

  generator->SetSeed(saved_generator);
  seed = saved_seed;
}

float CBristleBrush::SetUpFeature(float reference_radius, float radius) {
  const BrushDefinition& d = def();
  if (radius <= 0.000001f || saturating_round(radius - reference_radius, Rounding::kTowardZero) == 0 || fSpeckle.point_count <= 0)
    return d.feature_size;
  const float K = fSpeckle.bristle_count * radius / reference_radius;
  const double per_point = (std::max(1.0f, K) - 0.5) / kPi / fSpeckle.point_count;
  return static_cast<float>(std::min(100.0, fSpeckle.mean_point_size * radius / std::sqrt(per_point)));
}

void CBristleBrush::SetUpStroke(picture* p, canvas* c, mask_entry* m) {
  picture_ = p;
  canvas_ = c;
  mask = m;
  destroy_lines();
  // A line and an update rectangle per thread of the team this stroke's steps will make.
  fThreadCount = std::max(1, omp_get_max_threads());
  fWidestTeam = 1;
  fLines = new CAntiAliasedLine*[fThreadCount];
  fUpdateRects = new CRect*[fThreadCount];
  for (int t = 0; t < fThreadCount; ++t) {
    fLines[t] = new CAntiAliasedLine();
    fLines[t]->fPicture = p;
    fLines[t]->fCanvas = c;
    fLines[t]->fMaskEntry = m;
    fLines[t]->fBounds = CRect(0, 0, p ? p->height : 0, p ? p->width : 0);
    fUpdateRects[t] = new CRect();
    fUpdateRects[t]->Nullify();
  }
  fLiquidInk = is_liquid_ink() && p && p->kind == kItemLiquidInk ? reinterpret_cast<liquid_ink_layer*>(p) : nullptr;
  if (!fSpeckle.bristles || !fSpeckle.vectors) glbFunc.stop_alert(kStopAlertMemory);
  set_brush_state_opacity(saturating_round(def().opacity * 65536.0f + 0.5f, Rounding::kTowardZero));
}

void CBristleBrush::PaintVector(BrushTrackingState* previous, BrushTrackingState* current, bool first,
                                BlendMode mode, bool flip) {
  if (!fSpeckle.bristles || !fSpeckle.vectors) return;
  CRect changed;
  changed.Nullify();
  ComputeBristles(previous, current, flip);
  if (first) PaintFirstPoint(previous, current);
  else PaintNextPoint(previous, current, mode, changed);
  CBrush::Update(changed, false);
}

void CBristleBrush::ComputeBristles(BrushTrackingState*, BrushTrackingState* current, bool) {
  if (!fSpeckle.bristles) return;
  const BrushDefinition& d = def();
  CStrokeData at{};
  ConvertTrackingState(current, &at);
  const bool turns = d.angle_animator != kAnimatorNone || d.angle_jitter > 0.0f;
  double theta = turns ? kPi + 2.0 * kPi * fraction(kAngle, current) : 0.0;
  const int32_t rotation = document_view_rotation();
  if (rotation != 0) theta -= rotation / 65536.0;
  const bool mirrored = d.angle_animator == kAnimatorNone && theta == 0.0 && d.angle_jitter <= 0.0f;
  const float c = static_cast<float>(std::cos(theta)), n = static_cast<float>(-std::sin(theta));
  const float v = size_fraction(current);
  for (int i = 0; i < fSpeckle.bristle_count; ++i) {
    TBristlePoint& b = fSpeckle.bristles[i];
    const float xs = is_flat() ? b.offset_x * d.min_radius_fraction : b.offset_x * v;
    const float ys = b.offset_y * v;
    const float X = mirrored ? -xs : c * xs + n * ys;
    const float Y = mirrored ? ys : n * xs - c * ys;
    b.x = at.x + X;
    b.y = at.y + Y;
  }
}

void CBristleBrush::PaintFirstPoint(BrushTrackingState*, BrushTrackingState* current) {
  const BrushDefinition& d = def();
  const float v = size_fraction(current);
  const bool from_mixer = glbFunc.ChargeWellFromMixer();
  for (int i = 0; i < fSpeckle.bristle_count; ++i) {
    TBristlePoint& b = fSpeckle.bristles[i];
    BrushSavePnt p = current && current->point ? *current->point : BrushSavePnt{};
    p.x = line_fixed(b.x);
    p.y = line_fixed(b.y);
    if (is_liquid_ink()) {
      TVectorizationState& vs = fSpeckle.vectors[i];
      vs = TVectorizationState{b.x, b.y, p.pressure / 65536.0f, p.tilt / 65536.0f, p.bearing / 65536.0f,
                               p.wheel / 65536.0f, b.size_factor * d.radius * d.advance * v};
    } else {
      if (from_mixer) {
        const CPixel m = glbFunc.MixerWellColor(b.disc_x, b.disc_y);
        b.base_color = m & 0x00FFFFFFu;
        b.load = b.load * static_cast<float>(m >> 24) / 255.0f;
      }
      CPixel w = WellStrokeInitialize(&p, b.base_color, d.clone_sample != 0, false);
      if (d.clone_sample) {
        w = GetRandomRGBColor(w, current);
        b.base_color = w;
      }
      b.well_color = w;
      b.color = w;
      if (cbrush_do_depth) b.depth = glbFunc.pb_get_tmap_dd(picture_, p.x, p.y);
      b.joint = 0;
    }
    b.prev_x = b.x;
    b.prev_y = b.y;
  }
}

// The steps' regions cap their team at fThreadCount, so each thread has a line of its own.
CAntiAliasedLine* CBristleBrush::GetLine() { return fLines ? fLines[thread_slot(fThreadCount)] : nullptr; }

CRect* CBristleBrush::GetUpdateRect() { return fUpdateRects ? fUpdateRects[thread_slot(fThreadCount)] : nullptr; }

int CBristleBrush::threads_for_step() const {
  const bool multicore = glbTessary.gMulticoreEnabled && *glbTessary.gMulticoreEnabled;
  return def().use_multicore && multicore ? fThreadCount : 1;
}

int CBristleBrush::threads_for_segments() const {
  const int most = threads_for_step();
  if (most <= 1) return 1;
  // The pixels the segments cover, a measure of the step's sampling and compositing: a team is
  // worth waking only when each of its threads gets well over a millisecond of it.
  double covered = 0.0;
  for (const Step& s : steps_)
    if (!bristle_detail::empty_rect(s.rect))
      covered += static_cast<double>(s.rect.right - s.rect.left) * (s.rect.bottom - s.rect.top);
  const double teams = covered / kCoveredPerThread;
  return teams < 2.0 ? 1 : static_cast<int>(std::min<double>(most, teams));
}

void CBristleBrush::PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current, BlendMode mode,
                                   CRect& changed) {
  if (!fLines || !fUpdateRects) return;
  move_bristles(previous, current);
  CAntiAliasedLine* line = GetLine();
  for (int t = 0; t < fThreadCount; ++t) fUpdateRects[t]->Nullify();
  const bool liquid = is_liquid_ink();
  // The cheap phases run on the calling thread (the wells can draw random numbers); only the
  // pick-up sampling and the compositing are shared, in one parallel region per point with two
  // waits inside it, and only when the segments give each thread enough to do.
  measure_segments();
  unite_segments();
  line->PreloadTiles(band_area_, cbrush_do_depth != 0);
  int bands = 0;
  if (!liquid) {
    const int team = threads_for_segments();
    fWidestTeam = std::max(fWidestTeam, team);
#pragma omp parallel num_threads(team)
    {
      sample_bristles(current);
#pragma omp master
      {
        mix_wells(current);
        bands = plan_bands();
      }
#pragma omp barrier
      composite_bands(mode, bands);
    }
    finish_segments(bands > 0);
  } else {
    paint_liquid_ink(current);
    finish_segments(false);
  }
  for (int t = 0; t < fThreadCount; ++t)
    if (!empty_rect(*fUpdateRects[t])) changed.Add(*fUpdateRects[t]);
  line->UnlockTiles();
}

namespace {

constexpr CBrushType kBristleTypes[] = {0, 1, 9, 10, 14, 15};
std::atomic<bool> g_reported{false};

CBrush* make_bristle_brush(CBrushType type, CBrushGlobals* globals) {
  CBristleBrush* brush = CBristleBrush::Create(type, globals);
  if (!brush && !g_reported.exchange(true))
    glbFunc.error("The bristle pattern could not be read: the bristle brushes will paint nothing.");
  return brush;
}

}  // namespace

void RegisterBristleBrushes() {
  g_pattern_cache = point_set_bytes();
  g_reported = false;
  for (CBrushType t : kBristleTypes) RegisterBrushFactory(t, make_bristle_brush);
}
