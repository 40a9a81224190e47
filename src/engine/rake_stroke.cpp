// Rake strokes: the bristles of each stroke copy, their contact with the paper, their trails of
// classic dabs and the paint each bristle carries.
#include "engine/rake_stroke.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/color_math.h"
#include "core/fixed_point.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/clone_mapping.h"
#include "engine/dab_store.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/paint_well.h"
#include "engine/pen_set.h"
#include "engine/pixel_well.h"
#include "engine/stroke.h"
#include "host/memory.h"
#include "raster/raster_color.h"

RakeCopies rake_copies;

namespace {

constexpr double kFract = 1073741824.0;     // 2^30, one in 2.30 fixed point
constexpr int32_t kFirstDabVelocity = 0xA0000;  // 10.0 pixels per tick
constexpr int kSoftenEdgeBit = 5;

const BrushDefinition& rake_def() { return *glbTessary.bdef; }
BrushStateRec& rake_state() { return *glbTessary.BSR; }
picture* rake_picture() { return glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr; }
canvas* rake_document() { return glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr; }
picture* rake_clone_source() { return glbTessary.clone_source ? *glbTessary.clone_source : nullptr; }
int32_t rake_fix(float f) { return trunc_to_int(static_cast<double>(f) * 65536.0 + 0.5); }
bool rake_valid_copy(int copy) { return copy >= 0 && copy < kStrokeCopies && rake_copies.bristles[copy]; }
int rake_bristle_count() { return std::clamp<int>(rake_def().njitter, 0, kMaxRakeBristles); }
bool rake_digital_wet_method() { return rake_def().pen_type >= 41 && rake_def().pen_type <= 45; }
// Painting a layer rather than the document itself.
bool rake_on_layer() {
  picture* p = rake_picture();
  return p && p != static_cast<picture*>(rake_document());
}

// The rake unit: "bristle-scale" times the radius, 16.16 pixels.
int32_t rake_unit() { return rake_fix(rake_def().bristle_scale * rake_def().radius); }

int32_t wrap_half_turn(int32_t a) {
  if (a < -kRakeHalfTurn) a += kRakeFullTurn;
  if (a > kRakeHalfTurn) a -= kRakeFullTurn;
  return a;
}

// Both playback flags: recorded positions are moved by the playback origin.
bool offset_applies(const StrokeParams& params) { return params.playback && params.replaying; }

Point rounded_pixel(const BrushSavePnt& p, int32_t add_x = 0, int32_t add_y = 0) {
  return Point{static_cast<int16_t>((p.y + add_y + 0x8000) >> 16), static_cast<int16_t>((p.x + add_x + 0x8000) >> 16)};
}

// A document position for reading the clone source: the layer origin added when a layer is
// painted, then mapped to the source.
Point clone_position(Point p) {
  if (rake_on_layer() && glbFunc.GetOrgX) {
    p.h = static_cast<int16_t>(p.h + glbFunc.GetOrgX(rake_picture()));
    p.v = static_cast<int16_t>(p.v + glbFunc.GetOrgY(rake_picture()));
  }
  Point out = p;
  map_clone_point(&p, &out);
  return out;
}

// The clone source's composited pixel under a bristle point; false without a clone source.
bool clone_pixel(const BrushSavePnt& at, uint32_t& out) {
  picture* source = rake_clone_source();
  if (!source) return false;
  const Point p = clone_position(rounded_pixel(at));
  if (source->is_document) {
    if (!glbFunc.load_pixel_composited) return false;
    out = glbFunc.load_pixel_composited(static_cast<canvas*>(source), p.h, p.v);
  } else {
    if (!glbFunc.load_pixel) return false;
    out = glbFunc.load_pixel(source, p.h, p.v);
  }
  return true;
}

// The paint under a pixel of the picture painted, as a bristle takes it up: the wet layer of a
// wet brush, the digital-wet paint of those methods (nothing there is clear white), the pixels
// otherwise; a clear pixel of a layer reads as the paper; mixed with the current colour by the
// resaturation.
uint32_t layer_sample(Point p) {
  const BrushDefinition& d = rake_def();
  picture* pic = rake_picture();
  const int layer = d.wet ? kLayerWD : rake_digital_wet_method() ? kLayerFD : kLayerPD;
  uint32_t f = pic && glbFunc.load_pixel_layer ? glbFunc.load_pixel_layer(pic, layer, p.h, p.v) : 0;
  if (rake_digital_wet_method() && f == 0) f = 0xFFFFFFFFu;
  if (rake_on_layer() && (f >> 24) == 255) f = rake_state().paper_color;
  if (d.resat != 0.0f) f = mix_colors_float(f, rake_state().cur_color, d.resat);
  return f;
}

// The host's printable-colour check applied to one colour word.
uint32_t rake_printable(uint32_t color) {
  if (!glbFunc.printable_color_check) return color;
  BrushStateRec& s = rake_state();
  const uint32_t saved = s.cur_color;
  s.cur_color = color;
  glbFunc.printable_color_check(&s);
  const uint32_t out = s.cur_color;
  s.cur_color = saved;
  return out;
}

// The paint the bristles start with, and its hue-saturation-value form.
struct RakePaint {
  uint32_t rgb = 0;
  uint32_t hsv = 0;
  bool from_clone = false;
};

RakePaint first_point_paint(const BrushSavePnt& point, const StrokeParams& params, int32_t unit) {
  const BrushDefinition& d = rake_def();
  const int32_t ox = offset_applies(params) ? params.origin_x : 0, oy = offset_applies(params) ? params.origin_y : 0;
  RakePaint paint;
  if (picture* source = rake_clone_source(); d.clone_sample && source) {
    const Point p = clone_position(rounded_pixel(point, ox, oy));
    paint.rgb = glbFunc.load_averaged_pixel ? glbFunc.load_averaged_pixel(source, p.h, p.v, unit) : 0;
    paint.hsv = RIP_rgb2hsv(paint.rgb);
    paint.from_clone = true;
  } else if (d.resat == 1.0f) {
    paint.rgb = rake_state().cur_color;
    paint.hsv = *glbTessary.cur_color_hsv;
  } else {
    paint.rgb = layer_sample(rounded_pixel(point, ox, oy));
    paint.hsv = RIP_rgb2hsv(paint.rgb);
  }
  return paint;
}

// The host colour words and the brush state's paint, grain and opacity, put back on leaving.
class RakeColourGuard {
 public:
  RakeColourGuard()
      : state_(rake_state()), saved_(rake_state()), hsv_(*glbTessary.cur_color_hsv), rgb_(*glbTessary.cur_color_rgb) {}
  ~RakeColourGuard() {
    state_.cur_color = saved_.cur_color;
    state_.grain = saved_.grain;
    state_.grain_m16447 = saved_.grain_m16447;
    state_.grain_m516 = saved_.grain_m516;
    state_.grain_m258 = saved_.grain_m258;
    state_.grain_u16 = saved_.grain_u16;
    state_.grain_m257 = saved_.grain_m257;
    state_.opacity = saved_.opacity;
    state_.opacity_m16447 = saved_.opacity_m16447;
    state_.opacity_m516 = saved_.opacity_m516;
    state_.opacity_m258 = saved_.opacity_m258;
    state_.opacity_u16 = saved_.opacity_u16;
    state_.opacity_m257 = saved_.opacity_m257;
    *glbTessary.cur_color_hsv = hsv_;
    *glbTessary.cur_color_rgb = rgb_;
  }
  RakeColourGuard(const RakeColourGuard&) = delete;
  RakeColourGuard& operator=(const RakeColourGuard&) = delete;

 private:
  BrushStateRec& state_;
  const BrushStateRec saved_;
  const uint32_t hsv_, rgb_;
};

int32_t rake_expression(int8_t animator, int invert_bit, float direction, BrushTrackingState* ts, BrushController c) {
  return get_animation_fraction(animator, ((rake_def().behavior_flags >> invert_bit) & 1) != 0, direction,
                                kTreatScalar, ts, c);
}

// One dab at a bristle point with the given base grain and opacity (16.16, below 1.0).
void lay_bristle_dab(int copy, bristle_point* q, StrokeParams& params, int velocity, int dx, int dy,
                     int32_t base_grain, int32_t base_opacity) {
  const BrushDefinition& d = rake_def();
  BrushStateRec& s = rake_state();
  BrushTrackingState ts{&q->pnt, velocity, dx, dy};
  aa_pen* pen = evaluate_pen(copy, &ts);
  if (!pen) return;
  q->size = pen->radius;
  if (!(params.replaying && !params.playback)) {
    const int32_t ox = offset_applies(params) ? params.origin_x : 0, oy = offset_applies(params) ? params.origin_y : 0;
    q->pnt.x += ox, q->pnt.y += oy;
    // Only an active colour expression replaces the bristle's paint: an inactive one would
    // paint every bristle in the plain current colour, losing picked-up and varied paint.
    if (gradation_color(2, &ts, nullptr) && gradation_color(3, &ts, glbTessary.cur_color_rgb))
      set_brush_state_cur_color(*glbTessary.cur_color_rgb);
    q->pnt.x -= ox, q->pnt.y -= oy;
    if (glbFunc.printable_color_check) glbFunc.printable_color_check(&s);
  }
  const int32_t g = rake_expression(d.grain_animator, 9, d.direction_grain, &ts, kControlGrain);
  set_brush_state_grain(std::min(0x10000, trunc_to_int(static_cast<double>(g) * base_grain / 65536.0)));
  const int32_t o = rake_expression(d.opacity_animator, 8, d.direction_opacity, &ts, kControlOpacity);
  set_brush_state_opacity(std::min(0x10000, trunc_to_int(static_cast<double>(o) * base_opacity / 65536.0)));
  const int32_t z = rake_expression(d.depth_animator, 16, d.direction_depth, &ts, kControlDepth);
  s.depth = trunc_to_int(static_cast<double>(z) * rake_fix(d.depth) / 65536.0);
  s.depth_8_8 = static_cast<uint16_t>(s.depth >> 8);
  int position[2] = {q->pnt.x, q->pnt.y};
  Point pixel{};
  pen_header** dab = nullptr;
  aa_brush_coerce(position, pen, &pixel, &dab);
  if (!dab) return;
  pen_header* header = dab_header(reinterpret_cast<Handle>(dab));
  const bool pixel_well = use_pixel_well(), depth_well = use_pixel_well_depth();
  if (pixel_well) pixel_well_preproc(copy, pixel, header);
  else well_preproc(pixel, q->size, q->well, d.resat, &ts);
  if (depth_well) pixel_well_depth_preproc(copy, pixel, header);
  store_with_wrap(dab, position, pixel, static_cast<short>(rake_bristle_count()));
  if (pixel_well) pixel_well_postproc(copy, pixel, header);
  else q->well = well_postproc(&ts);
  if (depth_well) pixel_well_depth_postproc(copy, pixel, header);
}

// A 16.16 value in 0..65535, as a dab's base grain or opacity.
int32_t base_word(int32_t v) { return std::clamp(v, 0, 0xFFFF); }

}  // namespace

bool init_bristles() {
  for (bristle*& b : rake_copies.bristles) {
    if (b) continue;
    b = reinterpret_cast<bristle*>(NewPtrClear(static_cast<Size>(sizeof(bristle) * kMaxRakeBristles)));
    if (!b) return false;
  }
  rake_first_point = new_brush_first_point;
  rake_next_point = new_brush_next_point;
  return true;
}

void make_bristles(int copy) {
  if (!rake_valid_copy(copy)) return;
  const int n = rake_bristle_count();
  queue* ring = &rake_copies.bristle_ring[copy];
  initqueue(ring);
  for (int i = 0; i < n; ++i) {
    bristle& b = rake_copies.bristles[copy][i];
    const int64_t part = static_cast<int64_t>(static_cast<double>(i) / n * kFract);
    const int64_t a = part * kRakeFullTurn / static_cast<int64_t>(kFract);
    b.angle = static_cast<float>(std::clamp<int64_t>(a, 0, kRakeFullTurn - 1));
    insqueue(ring->prev, &b.links);
  }
}

void new_brush_first_point(int copy, BrushSavePnt* point, StrokeParams& params) {
  if (!rake_valid_copy(copy) || !point) return;
  const BrushDefinition& d = rake_def();
  const bool variable = jitter_hsvcolor(2, nullptr, nullptr);
  rake_copies.last_dir[copy] = rake_copies.cur_dir[copy] = 0;
  if (copy == 0 && !params.stroking_selections && glbFunc.start_undo_stroke_start) glbFunc.start_undo_stroke_start();
  int32_t unit = rake_unit();
  if (d.pressure_radius) unit = trunc_to_int(static_cast<double>(unit) * point->pressure / 65536.0);
  make_bristles(copy);
  const RakePaint paint = first_point_paint(*point, params, unit);
  for (int i = 0; i < rake_bristle_count(); ++i) {
    bristle& b = rake_copies.bristles[copy][i];
    b.run = 0;
    b.carry_valid = 0;
    b.carry = 0.0f;
    b.cur = bristle_point{*point, 0, unit, 0, 0, 0, 0};
    b.color = paint.rgb;
    if (variable) {
      uint32_t c = paint.hsv;
      if (jitter_hsvcolor(3, nullptr, &c)) {
        b.color = RIP_hsv2rgb(c);
        if (!paint.from_clone) b.color = rake_printable(b.color);
      }
    }
    b.cur.well = b.color;
    b.prev = b.cur;
  }
  std::memcpy(backwards, pdef_backwards, sizeof(backwards));
  rake_copies.br_last[copy] = *point;
}

namespace {

// The rake's contact for a step: w maps an angle off the rake's direction onto a quarter turn
// at the edge of contact (2.30), v is the lateral unit; no contact when the angle is 0.
struct RakeContact {
  double w = 0;
  int32_t v = 0;
  bool any = false;
};

RakeContact rake_contact(int32_t pressure) {
  const BrushDefinition& d = rake_def();
  const int32_t C = rake_fix(d.contact_angle), u = rake_unit();
  RakeContact k;
  const int32_t angle = d.pressure_radius ? C : trunc_to_int(static_cast<double>(C) * pressure / 65536.0);
  k.v = d.pressure_radius ? trunc_to_int(static_cast<double>(u) * pressure / 65536.0) : u;
  if (angle <= 0) return k;
  k.w = std::trunc(static_cast<double>(kRakeQuarterTurn) / angle * kFract);
  k.any = true;
  return k;
}

// Turns the rake by "turn" times the stroke's change of direction e.
void turn_rake(int copy, int32_t e) {
  const float turn = rake_def().turn;
  if (turn == 0.0f) return;
  const int32_t m = rake_copies.last_dir[copy];
  rake_copies.last_dir[copy] = e;
  if (e < m - kRakeHalfTurn) e += kRakeFullTurn;
  else if (e > m + kRakeHalfTurn) e -= kRakeFullTurn;
  const double by = static_cast<double>(rake_fix(turn)) / 65536.0 * (e - m);
  rake_copies.cur_dir[copy] = wrap_half_turn(rake_copies.cur_dir[copy] + trunc_to_int(by));
}

// Moves one bristle to the new stroke point p and lays its trail.
void move_bristle(int copy, bristle& b, const BrushSavePnt& p, int32_t e, int32_t step, const RakeContact& k,
                  StrokeParams& params) {
  const BrushDefinition& d = rake_def();
  float E = std::trunc(b.angle - static_cast<float>(rake_copies.cur_dir[copy]));
  if (E < -kRakeHalfTurn) E += kRakeFullTurn;
  if (E > kRakeHalfTurn) E -= kRakeFullTurn;
  double F = k.any ? std::trunc(E * k.w / kFract) : 0.0;
  const bool touch = k.any && F >= -kRakeQuarterTurn && F <= kRakeQuarterTurn;
  bristle_point& now = b.cur;
  now.contact = touch ? 1 : 0;
  now.size = 0x10000;
  now.grain = now.opacity = 0;
  if (touch) {
    now.grain = rake_fix(d.grain);
    now.opacity = rake_fix(d.opacity);
    if ((d.behavior_flags >> kSoftenEdgeBit) & 1u) {
      const double c = FracCos(static_cast<int32_t>(F));
      now.grain = trunc_to_int(now.grain * c / kFract);
      now.opacity = trunc_to_int(now.opacity * c / kFract);
    }
  }
  if (!b.prev.contact) b.prev.grain = b.prev.opacity = 0;
  if (!d.pressure_radius && k.any) F = std::trunc(F / k.w * kFract);
  const double N = std::trunc(F * k.v / 65536.0);
  now.pnt.x = p.x - trunc_to_int(FracSin(e) * N / kFract);
  now.pnt.y = p.y + trunc_to_int(N * FracCos(e) / kFract);
  const double moved = std::hypot(static_cast<double>(now.pnt.x) - b.prev.pnt.x, static_cast<double>(now.pnt.y) - b.prev.pnt.y);
  if (moved > 2.0 * step) now.contact = 0, now.grain = now.opacity = 0;
  now.pnt.time = p.time;
  now.pnt.pressure = p.pressure;
  now.pnt.tilt = p.tilt;
  now.pnt.bearing = p.bearing;
  now.pnt.wheel = p.wheel;
  now.pnt.rotation = p.rotation;
  if (now.contact || b.prev.contact) {
    if (!b.run) {
      std::swap(b.cur, b.prev);
      bristle_first_point(copy, &b, params);
      std::swap(b.cur, b.prev);
    }
    bristle_next_point(copy, &b, params);
    b.run = 1;
  } else {
    b.run = 0;
  }
  b.prev = b.cur;
}

}  // namespace

void new_brush_next_point(int copy, BrushSavePnt* point, StrokeParams& params) {
  if (!rake_valid_copy(copy) || !point) return;
  const BrushSavePnt& last = rake_copies.br_last[copy];
  const int64_t lx = int64_t{last.x} - point->x, ly = int64_t{last.y} - point->y;
  const auto step = static_cast<int32_t>(std::min(std::hypot(static_cast<double>(lx), static_cast<double>(ly)), 2147483647.0));
  const int32_t e = params.direction ? *params.direction
                                     : ((lx || ly) ? FixATan2(static_cast<int32_t>(-lx), static_cast<int32_t>(-ly)) : 0);
  turn_rake(copy, e);
  const RakeContact contact = rake_contact(point->pressure);
  for (int i = 0; i < rake_bristle_count(); ++i)
    move_bristle(copy, rake_copies.bristles[copy][i], *point, e, step, contact, params);
  rake_copies.br_last[copy] = *point;
}

void bristle_first_point(int copy, bristle* b, StrokeParams& params) {
  if (!rake_valid_copy(copy) || !b) return;
  const BrushDefinition& d = rake_def();
  {
    RakeColourGuard guard;
    BrushStateRec& s = rake_state();
    s.cur_color = b->color;
    bristle_point& q = b->cur;
    bool lay = true;
    if (d.clone_sample) lay = clone_pixel(q.pnt, q.well);
    else if (d.resat == 1.0f) q.well = s.cur_color;
    else q.well = layer_sample(rounded_pixel(q.pnt));
    if (lay) {
      s.cur_color = q.well;
      lay_bristle_dab(copy, &q, params, kFirstDabVelocity, 0, 0, base_word(s.grain), base_word(s.opacity));
    }
  }
  b->carry_valid = 0;
  b->carry = 0.0f;
}

namespace {

// Changes per pixel of length along a bristle segment (16.16).
struct BristleRates {
  int32_t x, y, pressure, tilt, bearing, rotation, wheel, grain, opacity, size, velocity;
};

int32_t rake_per_pixel(int64_t diff, int32_t length) {
  return trunc_to_int(static_cast<double>(diff) / length * 65536.0);
}

// The short way round for bearing and rotation: a's value is moved by a whole turn.
int32_t rake_turn_per_pixel(int32_t b, int32_t& a, int32_t length) {
  if (b - a > 0x8000) a += 0x10000;
  else if (a - b > 0x8000) a -= 0x10000;
  return rake_per_pixel(int64_t{b} - a, length);
}

BristleRates segment_rates(bristle_point& A, bristle_point& B, int32_t S) {
  BristleRates r{};
  r.x = rake_per_pixel(int64_t{B.pnt.x} - A.pnt.x, S);
  r.y = rake_per_pixel(int64_t{B.pnt.y} - A.pnt.y, S);
  r.pressure = rake_per_pixel(int64_t{B.pnt.pressure} - A.pnt.pressure, S);
  r.tilt = rake_per_pixel(int64_t{B.pnt.tilt} - A.pnt.tilt, S);
  r.wheel = rake_per_pixel(int64_t{B.pnt.wheel} - A.pnt.wheel, S);
  r.grain = rake_per_pixel(int64_t{B.grain} - A.grain, S);
  r.opacity = rake_per_pixel(int64_t{B.opacity} - A.opacity, S);
  r.size = rake_per_pixel(int64_t{B.size} - A.size, S);
  r.bearing = rake_turn_per_pixel(B.pnt.bearing, A.pnt.bearing, S);
  r.rotation = rake_turn_per_pixel(B.pnt.rotation, A.pnt.rotation, S);
  // Two points with one time stamp keep the previous speed.
  const int64_t ticks = int64_t{B.pnt.time} - A.pnt.time;
  B.velocity = ticks > 0 ? trunc_to_int(static_cast<double>(S) / (ticks * 65536.0) * 65536.0) : A.velocity;
  r.velocity = rake_per_pixel(int64_t{B.velocity} - A.velocity, S);
  return r;
}

void rake_advance_point(bristle_point& A, const BristleRates& r, float carry) {
  const double t = carry / 65536.0;
  auto by = [t](int32_t& v, int32_t rate) { v += trunc_to_int(rate * t); };
  by(A.pnt.x, r.x);
  by(A.pnt.y, r.y);
  by(A.pnt.pressure, r.pressure);
  by(A.pnt.tilt, r.tilt);
  by(A.pnt.bearing, r.bearing);
  by(A.pnt.rotation, r.rotation);
  by(A.pnt.wheel, r.wheel);
  by(A.opacity, r.opacity);
  by(A.size, r.size);
  by(A.grain, r.grain);
  A.velocity += r.velocity;
}

// The advance factor of the current dab shape along the unit direction (dx, dy).
double rake_stretch(int32_t dx, int32_t dy) {
  const int32_t bx = trunc_to_int((static_cast<double>(backwards[0]) * dx + static_cast<double>(backwards[2]) * dy) / 65536.0);
  const int32_t by = trunc_to_int((static_cast<double>(backwards[1]) * dx + static_cast<double>(backwards[3]) * dy) / 65536.0);
  const int32_t D = FixedVectorLength(bx, by);
  return trunc_to_int(D / 65536.0 * rake_fix(rake_def().advance)) / 65536.0;
}

int32_t rake_spacing(int32_t size, double ab) {
  return std::max(rake_fix(rake_def().min_advance), trunc_to_int(size * ab));
}

}  // namespace

void bristle_next_point(int copy, bristle* b, StrokeParams& params) {
  if (!rake_valid_copy(copy) || !b) return;
  const BrushDefinition& d = rake_def();
  RakeColourGuard guard;
  BrushStateRec& s = rake_state();
  bristle_point& A = b->prev;
  bristle_point& B = b->cur;
  int32_t S = FixedVectorLength(B.pnt.x - A.pnt.x, B.pnt.y - A.pnt.y);
  if (S <= 0) return;
  if (d.clone_sample) {
    if (!clone_pixel(B.pnt, B.well)) return;
    s.cur_color = B.well;
  }
  const BristleRates r = segment_rates(A, B, S);
  double ab = rake_stretch(r.x, r.y);
  int32_t T = rake_spacing(A.size, ab);
  if (!b->carry_valid) {
    b->carry = static_cast<float>(T);
    b->carry_valid = 1;
  }
  while (static_cast<float>(S) >= b->carry) {
    rake_advance_point(A, r, b->carry);
    if (!d.clone_sample) s.cur_color = b->color;
    lay_bristle_dab(copy, &A, params, A.velocity, r.x, r.y, base_word(A.grain), base_word(A.opacity));
    const bool angles = *glbTessary.n_ang_steps > 1, sizes = *glbTessary.n_rad_steps > 1;
    if (angles) ab = rake_stretch(r.x, r.y);
    if (angles || sizes) T = rake_spacing(A.size, ab);
    S = trunc_to_int(S - b->carry);
    b->carry = static_cast<float>(T);
    if (T <= 0) break;  // a spacing of nothing would never leave the segment
  }
  b->carry -= static_cast<float>(S);
  B.well = A.well;
}

void output_bristle_point(int copy, bristle_point* point, StrokeParams& params, int velocity, int dx, int dy) {
  if (!point || copy < 0 || copy >= kStrokeCopies) return;
  RakeColourGuard guard;
  const BrushStateRec& s = rake_state();
  lay_bristle_dab(copy, point, params, velocity, dx, dy, base_word(s.grain), base_word(s.opacity));
}

bristle* GetBristles() { return rake_copies.bristles[0]; }
int32_t GetCurrentDirection() { return rake_copies.cur_dir[0]; }
