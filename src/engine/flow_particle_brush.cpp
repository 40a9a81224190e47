// The flow particle brush: particles emitted a few per stroke point around the stylus drift
// along a field of global and local noise, wind and the flow map, each drawing a thin trail
// that follows the dab profile over its life of kMaxAge drawn steps; a particle past its life
// is emitted again at the stylus.
#include <cmath>
#include <new>

#include "bristle_common.h"
#include "engine/brush_definition.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/particle_brush.h"
#include "particle_common.h"

using bristle_detail::def;
using particle_detail::kControlParticle;
using particle_detail::kOffThreshold;
using particle_detail::point_x;
using particle_detail::point_y;

namespace {

constexpr float kFlowMinNoise = 0.005f;
constexpr float kFlowMinTotal = 0.01f;
constexpr unsigned kFlowEmitDivisor = 16;
// End-point jitter of a trail: up to an eighth of a pixel either way.
constexpr float kFlowEndJitter = 0.25f;

}  // namespace

CBrush* FlowParticlesBrush::Create(CBrushType type, CBrushGlobals* globals) {
  return new (std::nothrow) FlowParticlesBrush(type, globals);
}

FlowParticlesBrush::~FlowParticlesBrush() { delete m_particles; }

void FlowParticlesBrush::SetUp() {
  ParticlesBrush::SetUp();
  m_maxAge = kMaxAge;
  m_emitPerStep = m_particleCount <= kFlowEmitDivisor ? 1 : m_particleCount / kFlowEmitDivisor;
  m_stepLength = static_cast<float>(std::sqrt(static_cast<double>(def().radius)) * 5.0);
  if (m_particles && m_particles->m_count != m_particleCount) {
    delete m_particles;
    m_particles = nullptr;
  }
  if (m_particles)
    m_particles->Reset();
  else
    m_particles = new FlowParticles(m_particleCount);
}

void FlowParticlesBrush::SetUpStroke(picture* p, canvas* c, mask_entry* m) {
  ParticlesBrush::SetUpStroke(p, c, m);
  if (def().particle_flow_randomize_chaos) ++m_strokeSeed;
  if (m_particles) m_particles->Reset();
}

void FlowParticlesBrush::EndStroke(CRect& rect) {
  ParticlesBrush::EndStroke(rect);
  if (glbFunc.SetFlowParticlesGhost) glbFunc.SetFlowParticlesGhost(0, nullptr);
}

void FlowParticlesBrush::GetInitialPos(float x, float y, float& px, float& py, float& dirX, float& dirY,
                                       BrushTrackingState* state, float radius) {
  const BrushDefinition& d = def();
  const float u1 = uniform();
  const float j = d.particle_emission_jitter *
                  particle_fraction(d.particle_emission_jitter_animator, d.particle_emission_jitter_invert != 0, state);
  const float distance = radius * u1 * j;
  const float a = static_cast<float>(uniform() * particle_detail::kTwoPi);
  dirX = std::cos(a);
  dirY = std::sin(a);
  px = x + dirX * distance;
  py = y + dirY * distance;
}

void FlowParticlesBrush::GetParticleData(float x, float y, float& px, float& py, float& vx, float& vy, float& weight,
                                         float& damping, BrushTrackingState* state, float radius) {
  const BrushDefinition& d = def();
  float cx, sy;
  GetInitialPos(x, y, px, py, cx, sy, state, radius);
  vx = uniform() * cx;
  vy = uniform() * sy;
  const float d0 = 1.0f - 0.99f * d.particle_damping;
  damping = d0 - uniform() * d.particle_damping_jitter * d0;
  weight = d.particle_weight - uniform() * d.particle_weight * d.particle_weight_jitter;
}

void FlowParticlesBrush::GetFlowData(float x, float y, float vx, float vy, float& fx, float& fy, unsigned age,
                                     unsigned index, BrushTrackingState* state, float& gradient, float& value) {
  const BrushDefinition& d = def();
  const float Gn = std::max(kFlowMinNoise, d.particle_global_noise);
  const float Ln = std::max(kFlowMinNoise, d.particle_local_noise);
  const float T = std::max(kFlowMinTotal, d.particle_wind_strength + d.particle_flowmap + Gn + Ln);
  float g1, g2, l1, l2;
  GetNoise(x, y, g1, g2, m_strokeSeed, m_globalNoiseScale,
           Gn * particle_fraction(d.particle_global_noise_animator, d.particle_global_noise_invert != 0, state));
  const int k = m_localSeed;
  GetNoise(x + k, y + k, l1, l2, k + static_cast<int>(index), m_localNoiseScale,
           Ln * particle_fraction(d.particle_local_noise_animator, d.particle_local_noise_invert != 0, state));
  float mx = 0.0f, my = 0.0f;
  gradient = 0.0f;
  value = 1.0f;
  if (d.particle_flowmap > kOffThreshold || d.particle_emission_lum_sketch > kOffThreshold ||
      d.particle_emission_grad_sketch > kOffThreshold) {
    GetFlowmapData(x, y, kFlowmapStep, mx, my, value);
    gradient = static_cast<float>(std::sqrt(static_cast<double>(mx) * mx + static_cast<double>(my) * my));
  }
  const float W = d.particle_wind_strength *
                  particle_fraction(d.particle_wind_strength_animator, d.particle_wind_strength_invert != 0, state);
  if (d.particle_wind_direction_animator != kAnimatorNone) animated_wind(state, kTreatScalar, m_windX, m_windY);
  const float F = d.particle_flowmap * d.particle_flowmap;
  fx = (l1 + g1 + mx * F + m_windX * W) / T;
  fy = (l2 + g2 + my * F + m_windY * W) / T;
  if (age != 0) {
    // Weak settings let the old direction persist.
    const float m = std::min(1.0f, T);
    const float q = m * m * m * m;
    fx = vx * (1.0f - q) + fx * q;
    fy = vy * (1.0f - q) + fy * q;
  }
}

void FlowParticlesBrush::UpdateParticles(BrushTrackingState* cur, float opacity) {
  const BrushDefinition& d = def();
  const float G2 = d.particle_emission_grad_sketch * d.particle_emission_grad_sketch;
  const float L = d.particle_emission_lum_sketch;
  FlowParticle* particles = m_particles->m_array;
  for (unsigned i = 0; i < m_particles->m_active; ++i) {
    FlowParticle& p = particles[i];
    if (p.m_age.value > m_maxAge) continue;
    float fx, fy, gradient, value;
    GetFlowData(p.m_pos.x, p.m_pos.y, p.m_vel.x, p.m_vel.y, fx, fy, p.m_age.value, i, cur, gradient, value);
    const float o = opacity * (1.0f - G2 + gradient * G2) * (1.0f - L + (1.0f - value) * L);
    const float step = m_stepLength * p.m_damping.value;
    p.Update(p.m_age.value + 1, p.m_pos.x + fx * step, p.m_pos.y + fy * step, fx, fy, p.m_weight.value,
             p.m_damping.value, o);
  }
}

void FlowParticlesBrush::PreloadTiles() {
  cover_steps(m_particles->m_array, m_particles->m_active);
  preload();
}

void FlowParticlesBrush::PaintVector(BrushTrackingState* prev, BrushTrackingState* cur, bool first, BlendMode, bool) {
  if (!m_particles || !m_line || !m_particleColors || !cur || !cur->point) return;
  const BrushDefinition& d = def();
  const float x = point_x(cur), y = point_y(cur);
  float radius = d.radius;
  if (first) {
    m_pointOpacity = d.opacity * opacity_fraction(cur);
    InitColors(cur, m_color);
    PreprocessColors(cur, cur, m_line, m_color, m_pointOpacity);
    if (glbFunc.SetFlowParticlesGhost) glbFunc.SetFlowParticlesGhost(m_particles->m_count, m_particles->m_array);
  } else {
    m_pointOpacity = d.opacity * opacity_fraction(prev);
    PreprocessColors(prev, cur, m_line, m_color, m_pointOpacity);
    radius = size_factor(cur) * d.radius;
  }
  for (unsigned k = 0; k < m_emitPerStep && m_particles->m_active < m_particles->m_count; ++k) {
    float px, py, vx, vy, weight, damping;
    GetParticleData(x, y, px, py, vx, vy, weight, damping, cur, radius);
    const unsigned index = m_particles->m_active;
    m_particles->Emit(index, px, py, vx, vy, weight, damping);
    InitParticleColors(cur, px, py, m_particleColors[index]);
  }
  begin_pass();
  UpdateParticles(cur, m_pointOpacity);
  PreloadTiles();
  PaintVector_Parallel(prev, cur, first, x, y, radius);
  CRect rect = composite();
  const FlowParticle* particles = m_particles->m_array;
  for (const ParticleSegment& s : m_segments) {
    const FlowParticle& p = particles[s.owner];
    PostprocessParticleColors(cur, p.m_pos.x, p.m_pos.y, m_particleColors[s.owner]);
  }
  end_pass();
  PostprocessColors(cur, m_color);
  CBrush::Update(rect, false);
}

// The pass's sequential part: particles past their life are emitted again at the stylus and
// draw nothing; every other particle's last step becomes a trail segment with its colours.
// composite() then draws the segments.
void FlowParticlesBrush::PaintVector_Parallel(BrushTrackingState* prev, BrushTrackingState* cur, bool first, float x,
                                              float y, float radius) {
  const BrushDefinition& d = def();
  const float g = grain_strength(cur);
  FlowParticle* particles = m_particles->m_array;
  for (unsigned i = 0; i < m_particles->m_active; ++i) {
    FlowParticle& p = particles[i];
    if (p.m_age.value > m_maxAge) {
      float px, py, vx, vy, weight, damping;
      GetParticleData(x, y, px, py, vx, vy, weight, damping, cur, radius);
      p.Update(0, px, py, vx, vy, weight, damping, 0.0f);
      InitParticleColors(cur, px, py, m_particleColors[i]);
      continue;
    }
    const float w = ParticleWeight::GetWeightFromProfile(d.profile, static_cast<float>(p.m_age.value) / m_maxAge);
    const float c = p.m_weight.value * w * p.m_opacity;
    float x0 = p.m_prevPos.x, y0 = p.m_prevPos.y, x1 = p.m_pos.x, y1 = p.m_pos.y;
    for (float* v : {&x0, &x1, &y0, &y1}) *v += (uniform() - 0.5f) * kFlowEndJitter;
    ParticleSegment& s = m_segments[add_segment(x0, y0, x1, y1, i)];
    s.o0 = grain_factor(g, p.m_prevPos.x, p.m_prevPos.y) * c;
    s.o1 = c * grain_factor(g, p.m_pos.x, p.m_pos.y);
    PreprocessParticleColors(first ? cur : prev, cur, m_line, p.m_prevPos.x, p.m_prevPos.y, p.m_pos.x, p.m_pos.y,
                             m_particleColors[i], p.m_opacity);
    const ParticleColor& drawn = drawn_colors(m_particleColors[i]);
    s.c0 = drawn.start;
    s.c1 = drawn.end;
  }
}
