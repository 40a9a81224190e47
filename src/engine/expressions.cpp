#include "engine/expressions.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "core/color_math.h"
#include "core/fixed_point.h"
#include "core/random.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/brush_object.h"
#include "engine/clone_mapping.h"
#include "engine/host_tables.h"
#include "engine/random_data.h"
#include "host/fixed_math.h"

int32_t last_velocity = 0x10000;
SmoothJitterHelper smoothJitterHelper;

namespace {

constexpr int32_t kOne = 0x10000;
constexpr int64_t kPi16 = 205888;
constexpr int64_t kTwoPi16 = 411776;
constexpr float kThreshold = 0.005f;

const BrushDefinition& definition() { return *glbTessary.bdef; }

int32_t to_fixed(float v) { return saturating_round(v * 65536.0f + 0.5f, Rounding::kTowardZero); }

// Jitter, smoothness and minimum of each controller, and its smooth-jitter triple.
struct ControllerSettings {
  float BrushDefinition::*jitter;
  float BrushDefinition::*smoothness;
  float BrushDefinition::*minimum;
  int triple;
};

ControllerSettings settings_of(int controller) {
  using D = BrushDefinition;
  switch (controller) {
    case kControlSize: return {&D::radius_jitter, &D::radius_jitter_scale, nullptr, 0};
    case kControlAngle: return {&D::angle_jitter, &D::angle_jitter_scale, nullptr, 1};
    case kControlFeatureSize:
      return {&D::feature_size_jitter, &D::feature_size_jitter_scale, &D::min_feature_size_fraction, 2};
    case kControlFlow: return {&D::flow_jitter, &D::flow_jitter_scale, nullptr, 3};
    case kControlOpacity: return {&D::opacity_jitter, &D::opacity_jitter_scale, &D::min_opacity_fraction, 4};
    case kControlGrain: return {&D::grain_jitter, &D::grain_jitter_scale, &D::min_grain_fraction, 5};
    case kControlColor: return {&D::graduation_jitter, &D::graduation_jitter_scale, nullptr, 6};
    case kControlDepth: return {&D::depth_jitter, &D::depth_jitter_scale, &D::min_depth_fraction, 7};
    case kControlBleed: return {nullptr, nullptr, &D::min_bleed_fraction, -1};
    case kControlResaturation: return {nullptr, nullptr, &D::min_resat_fraction, -1};
    default: return {nullptr, nullptr, nullptr, -1};
  }
}

// The view rotation as a 16.16 fraction of a turn.
int32_t rotation_turns() {
  int32_t r = document_view_rotation();
  return saturating_round(r / 65536.0 / (2 * M_PI) * 65536.0, Rounding::kHalfAway);
}

int32_t wrap_fraction(int32_t v) {
  if (v > kOne) v -= v - kOne > kOne ? 2 * kOne : kOne;
  if (v < 0) v += -v > kOne ? 2 * kOne : kOne;
  return v;
}

int32_t velocity_value(const BrushTrackingState* state) {
  const BrushDefinition& d = definition();
  int64_t scale, power;
  if (d.use_brush_tracking) {
    scale = to_fixed(d.brush_tracking_vscale);
    power = to_fixed(d.brush_tracking_vpower);
  } else {
    scale = *glbTessary.vscale;
    power = *glbTessary.vpower;
  }
  int64_t B = to_fixed(d.velocity_bias);
  int64_t denom = scale * B / 65536;
  // A zero scale or bias reads as the fastest stroke rather than a division by zero.
  int64_t m = denom == 0 ? kOne : static_cast<int64_t>(static_cast<double>(state ? state->speed : 0) / denom * 65536.0);
  m = std::clamp<int64_t>(m, 0, kOne);
  int32_t v = kOne - FixedPower(static_cast<int32_t>(m), static_cast<int32_t>(power));
  v = std::clamp(v, last_velocity - 0x400, last_velocity + 0x400);
  last_velocity = v;
  return v;
}

int32_t angle_value(const BrushTrackingState* state, float direction, BrushAngleTreatment treatment) {
  int32_t dx = state ? state->dir_x : 0, dy = state ? state->dir_y : 0;
  int64_t v;
  if (treatment == kTreatScalar) {
    int64_t s = std::lround(std::sin(direction) * 65536.0), c = std::lround(std::cos(direction) * 65536.0);
    int64_t k = dy * s / 65536 + dx * c / 65536;
    v = k * k / 65536;
  } else if (treatment >= kTreatHalfTurn && treatment <= kTreatDabAngle) {
    int64_t a = FixATan2(dx, dy);
    int64_t span = treatment == kTreatHalfTurn ? kPi16 : kTwoPi16;
    v = kOne - a * 65536 / span;
  } else {
    return kOne;
  }
  return wrap_fraction(static_cast<int32_t>(std::clamp<int64_t>(v, -3 * kOne, 3 * kOne)));
}

int32_t clone_value(const BrushTrackingState* state) {
  picture* source = *glbTessary.clone_source;
  if (!source || !state || !state->point) return kOne;
  int x = state->point->x >> 16, y = state->point->y >> 16;
  picture* target = *glbTessary.main_drawing_picture;
  canvas* doc = *glbTessary.main_drawing_buffer;
  if (target && target != static_cast<picture*>(doc)) x += target->origin_h, y += target->origin_v;
  Point p{static_cast<int16_t>(y), static_cast<int16_t>(x)};
  map_clone_point(&p, &p);
  uint32_t c = source->is_document
                   ? glbFunc.load_averaged_pixel_composited(static_cast<canvas*>(source), p.h, p.v, *glbTessary.cur_radius)
                   : glbFunc.load_averaged_pixel(source, p.h, p.v, *glbTessary.cur_radius);
  int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  return (30 * r + 59 * g + 11 * b + 50) / 100 * 257;
}

int32_t stylus_value(int animator, float direction, BrushAngleTreatment treatment, BrushTrackingState* state,
                     int controller) {
  const BrushSavePnt* p = state ? state->point : nullptr;
  switch (animator) {
    case kAnimatorVelocity: return velocity_value(state);
    case kAnimatorAngle: return angle_value(state, direction, treatment);
    case kAnimatorPressure: return p ? p->pressure : kOne;
    case kAnimatorWheel: return p ? p->wheel : kOne;
    case kAnimatorTilt: return p ? p->tilt : kOne;
    case kAnimatorBearing:
    case kAnimatorRotation: {
      int32_t v = p ? (animator == kAnimatorBearing ? p->bearing : p->rotation) : 0;
      if (treatment == kTreatDabAngle) v -= rotation_turns();
      if (treatment == kTreatHalfTurn) v *= 2;
      v &= 0xFFFF;
      if (controller == kControlSize) v = saturating_fixed(1.0 - std::sin(v / 65536.0 * M_PI), Rounding::kHalfAway);
      return v;
    }
    case kAnimatorClone: return clone_value(state);
    case kAnimatorRandom: return FixRand();
    default: {
      int32_t r = treatment == kTreatDabAngle ? rotation_turns() : 0;
      return kOne - r;
    }
  }
}

int32_t lift_by_minimum(int32_t value, float minimum) {
  if (minimum <= kThreshold) return value;
  return value + static_cast<int32_t>(static_cast<int64_t>(kOne - value) * to_fixed(minimum) / 65536);
}

}  // namespace

void animation_start() { last_velocity = kOne; }

int32_t get_animation_fraction(int animator, bool invert, float direction, BrushAngleTreatment treatment,
                               BrushTrackingState* state, BrushController controller) {
  int32_t value = std::clamp(stylus_value(animator, direction, treatment, state, controller), 0, kOne);
  if (invert) value = kOne - value;
  if (!glbFunc.UseJitter()) return value;
  const BrushDefinition& d = definition();
  ControllerSettings s = settings_of(controller);
  float J = s.jitter ? d.*s.jitter : 0.0f;
  float minimum = s.minimum ? d.*s.minimum : 0.0f;
  int64_t A = 0;
  if (J > kThreshold) {
    float S = d.*s.smoothness;
    A = S > kThreshold ? smoothJitterHelper.GetSmoothJitter(state, S, controller)
                       : jitterRandomHelper->Get(omp_get_thread_num());
  }
  int64_t Jf = to_fixed(J);
  switch (controller) {
    case kControlSize: case kControlFeatureSize: case kControlFlow: case kControlOpacity: case kControlGrain:
    case kControlDepth:
      if (J > kThreshold) value -= static_cast<int32_t>(value * (A * Jf / 65536) / 65536);
      if (controller != kControlSize && controller != kControlFlow) value = lift_by_minimum(value, minimum);
      break;
    case kControlAngle:
      if (J > kThreshold) value += static_cast<int32_t>((2 * A - kOne) * Jf / 65536);
      if (value > kOne) value -= kOne;
      if (value < 0) value += kOne;
      break;
    case kControlColor:
      if (J > kThreshold) value += static_cast<int32_t>((2 * A - kOne) * Jf / 65536);
      value = std::abs(value);
      if (value > kOne) value = 2 * kOne - value;
      break;
    case kControlBleed: case kControlResaturation:
      value = lift_by_minimum(value, minimum);
      break;
    default:
      break;
  }
  return value;
}

float SmoothJitterHelper::GetSmoothScale(float S) {
  if (S < kThreshold) return 1.0f;
  if (S >= 0.2581f) return 0.01f * (1.0f - S) + 0.001f;
  return std::pow(1.0f - S, 16.0f);
}

float SmoothJitterHelper::GetColorVariabilitySmoothScale(float S) { return GetSmoothScale(S); }

float SmoothJitterHelper::frequency_of(Triple& t, float S) {
  if (std::fabs(S - t.last_smoothness) >= 1e-5f) {
    t.frequency = GetSmoothScale(S);
    t.last_smoothness = S;
  }
  return t.frequency;
}

int32_t SmoothJitterHelper::GetSmoothJitter(BrushTrackingState* state, float S, BrushController controller) {
  int index = settings_of(controller).triple;
  float f = 0.0f, g = 0.0f;
  if (index >= 0) {
    Triple& t = triples[index];
    f = frequency_of(t, S);
    g = t.phase;
    t.phase += f;
  }
  float x = state && state->point ? state->point->x / 65536.0f : 0.0f;
  float y = state && state->point ? state->point->y / 65536.0f : 0.0f;
  float n = 0.5f + Vimbo::Tessary::BrushEngine::PerlinNoise::Noise(x * f, y * f, g);
  n = std::clamp(n, 0.0f, 1.0f);
  return saturating_round(n * 65536.0f, Rounding::kHalfAway);
}

float SmoothJitterHelper::GetColorVariabilitySmoothJitter(float x, float y) {
  Triple& t = triples[8];
  float S = definition().color_variability_jitter_scale;
  float f = frequency_of(t, S);
  float n = Vimbo::Tessary::BrushEngine::PerlinNoise::Noise(x * f, y * f, t.phase);
  t.phase += 1e-5f + (1.0f - S) * 1e-4f;
  return n;
}

void SmoothJitterHelper::Reset(int v) {
  for (Triple& t : triples) t.phase = static_cast<float>(v);
}

void SmoothJitterHelper::Advance(float step) {
  for (Triple& t : triples) t.phase += step;
}

namespace {

bool any_colour_jitter() {
  const BrushDefinition& d = definition();
  return d.h_jitter > 0 || d.s_jitter > 0 || d.v_jitter > 0;
}

bool smooth_colour() { return definition().color_variability_jitter_scale > kThreshold; }

float smooth_noise(BrushTrackingState* state) {
  float x = state && state->point ? state->point->x / 65536.0f : 0.0f;
  float y = state && state->point ? state->point->y / 65536.0f : 0.0f;
  return smoothJitterHelper.GetColorVariabilitySmoothJitter(x, y);
}

int reflect255(int c) {
  c = std::abs(c);
  return c > 255 ? 510 - c : c;
}

// Saturation and value (and each RGB channel): a reflected smooth step or a clamped random one.
int jitter_level(int c, float jitter, BrushTrackingState* state) {
  if (smooth_colour()) return std::clamp(reflect255(c + static_cast<int>(smooth_noise(state) * 510 * jitter + 0.5f)), 0, 255);
  int64_t r = FixRand();
  int64_t offset = (2 * r - kOne) * to_fixed(jitter) / 65536;
  int64_t l = std::clamp<int64_t>(FixRatio(static_cast<short>(c), 255) + offset, 0, kOne);
  return saturating_round(l * 255.0 / 65536.0, Rounding::kHalfAway);
}

int jitter_hue(int hue, float jitter, BrushTrackingState* state) {
  if (smooth_colour()) {
    int h = (hue + static_cast<int>(std::lround(smooth_noise(state) * 510 * jitter))) % 256;
    return h < 0 ? h + 256 : h;
  }
  int64_t r = FixRand();
  int64_t offset = (2 * r - kOne) * to_fixed(jitter) / 65536;
  int64_t h = FixRatio(static_cast<short>(hue), 255) + offset;
  while (h > kOne) h -= kOne;
  while (h < 0) h += kOne;
  int out = saturating_round(h * 256.0 / 65536.0, Rounding::kHalfAway);
  return out >= 256 ? 0 : out;
}

}  // namespace

bool jitter_hsvcolor(int op, BrushTrackingState* state, uint32_t* color) {
  if (op == 1) return true;
  if (op == 2) return any_colour_jitter();
  if (op != 3 || !any_colour_jitter()) return false;
  const BrushDefinition& d = definition();
  uint32_t c = *color;
  int h = jitter_hue(c >> 24, d.h_jitter, state);
  int s = jitter_level((c >> 16) & 255, d.s_jitter, state);
  int v = jitter_level((c >> 8) & 255, d.v_jitter, state);
  *color = static_cast<uint32_t>(h) << 24 | static_cast<uint32_t>(s) << 16 | static_cast<uint32_t>(v) << 8;
  return true;
}

bool jitter_rgbcolor(int op, BrushTrackingState* state, uint32_t* color) {
  if (op == 1) return false;
  if (op == 2) return any_colour_jitter();
  if (op != 3 || !any_colour_jitter()) return false;
  const BrushDefinition& d = definition();
  uint32_t c = *color;
  int r = jitter_level((c >> 16) & 255, d.h_jitter, state);
  int g = jitter_level((c >> 8) & 255, d.s_jitter, state);
  int b = jitter_level(c & 255, d.v_jitter, state);
  *color = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
  return true;
}

bool jitter_gradient(int op, BrushTrackingState* state, uint32_t* color) {
  if (op == 1) return false;
  if (op == 2) return true;
  if (op != 3) return false;
  float t = smooth_colour() ? (1.0f + smooth_noise(state)) * 0.5f : FixRand() / 65536.0f;
  *color = GradientLookup(t);
  return true;
}

bool jitter_color_set(int op, BrushTrackingState* state, uint32_t* color) {
  if (op == 1) return false;
  if (op == 2) return true;
  if (op != 3) return false;
  int32_t t = smooth_colour() ? saturating_round((1.0f + smooth_noise(state)) * 0.5f * 65536.0f, Rounding::kHalfAway)
                              : FixRand();
  return glbFunc.ColorSetLibrary_getRandomColor(color, t);
}

bool gradation_color(int op, BrushTrackingState* state, uint32_t* color) {
  const BrushDefinition& d = definition();
  bool active = (d.graduation_animator > kAnimatorNone && d.graduation_animator <= kAnimatorSequential) ||
                d.graduation_jitter > 0;
  if (op == 1) return false;
  if (op == 2) return active;
  if (op != 3 || !state) return false;
  int32_t f = get_animation_fraction(d.graduation_animator, (d.behavior_flags & (1u << 10)) != 0, d.direction_color,
                                     kTreatScalar, state, kControlColor);
  uint32_t bg = *glbTessary.bkg_color_rgb, fg = *color;
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    int b = (bg >> shift) & 255, c = (fg >> shift) & 255;
    int v = std::clamp(b + saturating_round((c - b) * static_cast<double>(f) / 65536.0, Rounding::kHalfAway), 0, 255);
    out |= static_cast<uint32_t>(v) << shift;
  }
  *color = out;
  return true;
}

void jitter_location(int* position, BrushTrackingState* state) {
  const BrushDefinition& d = definition();
  if (!(d.jitter > 0)) return;
  int64_t r1 = FixRand(), r2 = FixRand();
  int32_t u = static_cast<int32_t>(r1 * kTwoPi16 / 65536);
  int64_t f = get_animation_fraction(d.jitter_animator, (d.behavior_flags & (1u << 7)) != 0, d.direction_jitter,
                                     kTreatScalar, state, kControlJitter);
  int64_t w = r2 * to_fixed(d.jitter) / 65536;
  w = w * *glbTessary.cur_radius / 65536;
  w = w * f / 65536;
  position[0] += static_cast<int>((FracCos(u) >> 14) * w / 65536);
  position[1] += static_cast<int>((FracSin(u) >> 14) * w / 65536);
}
