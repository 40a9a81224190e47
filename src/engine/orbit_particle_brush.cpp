// The orbit particle brush: a fixed band of particles pulled toward the moving stylus like
// weights on springs. Each particle's orbit velocity is drawn toward the stylus, damped, pushed
// by wind, noise and the flow map and integrated with a small time step, twice per stroke
// point; every sub-step draws each particle's trail segment.
#include <cmath>
#include <new>

#include "bristle_common.h"
#include "engine/brush_definition.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/particle_brush.h"
#include "particle_common.h"

using bristle_detail::def;
using particle_detail::kOffThreshold;
using particle_detail::point_x;
using particle_detail::point_y;

namespace {

constexpr float kOrbitDecay = 0.99f;
constexpr float kOrbitReach = 4.0f;     // noise and wind act over this many radii
constexpr float kOrbitFlowPush = 8.0f;  // the flow map pushes over this many radii

float orbit_damping() { return 1.0f - 0.99f * def().particle_damping; }

}  // namespace

CBrush* OrbitParticlesBrush::Create(CBrushType type, CBrushGlobals* globals) {
  return new (std::nothrow) OrbitParticlesBrush(type, globals);
}

OrbitParticlesBrush::~OrbitParticlesBrush() { delete m_particles; }

void OrbitParticlesBrush::SetUp() {
  ParticlesBrush::SetUp();
  const BrushDefinition& d = def();
  m_baseAcc = d.particle_orbit_velocity * 16.0f + 1.0f;
  const float a = d.particle_orbit_acceleration + 0.01f;
  m_accStep = a * a * 8.0f;
  m_timeStep = (d.particle_orbit_gravity + 0.01f) / 65536.0f;
  const float damping = orbit_damping();
  if (m_particles && m_particles->m_count == m_particleCount) {
    m_particles->Init(m_baseAcc, m_accStep, d.particle_weight, d.particle_weight_jitter, damping,
                      d.particle_damping_jitter, d.profile, globals);
    return;
  }
  delete m_particles;
  m_particles = new OrbitParticles(m_particleCount, m_baseAcc, m_accStep, d.particle_weight, d.particle_weight_jitter,
                                   damping, d.particle_damping_jitter, d.profile, globals);
}

void OrbitParticlesBrush::SetUpStroke(picture* p, canvas* c, mask_entry* m) {
  ParticlesBrush::SetUpStroke(p, c, m);
  ++m_strokeSeed;
}

void OrbitParticlesBrush::EndStroke(CRect& rect) {
  ParticlesBrush::EndStroke(rect);
  if (glbFunc.SetOrbitParticlesGhost) glbFunc.SetOrbitParticlesGhost(0, nullptr);
}

void OrbitParticlesBrush::UpdateParticles(BrushTrackingState* cur, float forceX, float forceY, float targetX,
                                          float targetY, float noiseReach) {
  const BrushDefinition& d = def();
  const float l = d.particle_local_noise *
                  particle_fraction(d.particle_local_noise_animator, d.particle_local_noise_invert != 0, cur);
  const float dt =
      m_timeStep * particle_fraction(d.particle_orbit_gravity_animator, d.particle_orbit_gravity_invert != 0, cur);
  const int k = m_localSeed;
  OrbitParticle* particles = m_particles->m_array;
  for (unsigned i = 0; i < m_particles->m_count; ++i) {
    OrbitParticle& p = particles[i];
    float lx, ly;
    GetNoise(p.m_pos.x + k, p.m_pos.y + k, lx, ly, k + static_cast<int>(i), m_localNoiseScale, l);
    const float dmp = p.m_damping.value, acc = p.m_acc.value;
    const float vx = kOrbitDecay * (p.m_orbitVel.x + ((targetX - p.m_pos.x - noiseReach * lx) * dmp + forceX) * acc);
    const float vy = kOrbitDecay * (p.m_orbitVel.y + ((targetY - p.m_pos.y - noiseReach * ly) * dmp + forceY) * acc);
    p.Update(p.m_pos.x + dt * vx, p.m_pos.y + dt * vy, vx, vy);
  }
}

void OrbitParticlesBrush::PreloadTiles() {
  cover_steps(m_particles->m_array, m_particles->m_count);
  preload();
}

void OrbitParticlesBrush::PaintVector(BrushTrackingState* prev, BrushTrackingState* cur, bool first, BlendMode, bool) {
  if (!m_particles || !m_line || !m_particleColors || !cur || !cur->point) return;
  const BrushDefinition& d = def();
  const float x = point_x(cur), y = point_y(cur);
  OrbitParticle* particles = m_particles->m_array;
  if (first) {
    m_particles->SetInitialPos(x, y);
    InitColors(cur, m_color);
    for (unsigned i = 0; i < m_particles->m_count; ++i)
      InitParticleColors(cur, particles[i].m_pos.x, particles[i].m_pos.y, m_particleColors[i]);
    if (glbFunc.SetOrbitParticlesGhost) glbFunc.SetOrbitParticlesGhost(m_particles->m_count, m_particles->m_array);
    return;
  }
  const float opacity = d.opacity * opacity_fraction(prev);
  const float r = size_factor(cur) * d.radius;
  PreprocessColors(prev, cur, m_line, m_color, opacity);
  float gx, gy;
  GetNoise(x, y, gx, gy, m_strokeSeed, m_globalNoiseScale,
           d.particle_global_noise *
               particle_fraction(d.particle_global_noise_animator, d.particle_global_noise_invert != 0, cur));
  const float noiseX = kOrbitReach * r * gx, noiseY = kOrbitReach * r * gy;
  const float w = particle_fraction(d.particle_wind_strength_animator, d.particle_wind_strength_invert != 0, cur);
  if (d.particle_wind_direction_animator != kAnimatorNone) animated_wind(cur, kTreatDabAngle, m_windX, m_windY);
  float flowX = 0.0f, flowY = 0.0f;
  const float F = d.particle_flowmap;
  if (F > kOffThreshold) {
    float fx, fy, value;
    GetFlowmapData(x, y, kFlowmapStep, fx, fy, value);
    flowX = kOrbitFlowPush * fx * r * F;
    flowY = kOrbitFlowPush * fy * r * F;
  }
  const float forceX = m_windX * w * kOrbitReach * r + noiseX + flowX;
  const float forceY = m_windY * w * kOrbitReach * r + noiseY + flowY;
  const float g = grain_strength(cur);
  CRect rect;
  rect.Nullify();
  for (int sub = 0; sub < kSubSteps; ++sub) {
    begin_pass();
    UpdateParticles(cur, forceX, forceY, x + noiseX, y + noiseY, kOrbitReach * r);
    PreloadTiles();
    PaintVector_Parallel(prev, cur, opacity, g);
    const CRect drawn = composite();
    if (!particle_detail::rect_empty(drawn)) rect.Add(drawn);
    for (unsigned i = 0; i < m_particles->m_count; ++i)
      PostprocessParticleColors(cur, particles[i].m_pos.x, particles[i].m_pos.y, m_particleColors[i]);
    end_pass();
  }
  PostprocessColors(cur, m_color);
  CBrush::Update(rect, false);
}

// The pass's sequential part: every particle's last sub-step becomes a trail segment with its
// colours; composite() then draws them.
void OrbitParticlesBrush::PaintVector_Parallel(BrushTrackingState* prev, BrushTrackingState* cur, float opacity,
                                               float grain) {
  OrbitParticle* particles = m_particles->m_array;
  for (unsigned i = 0; i < m_particles->m_count; ++i) {
    const OrbitParticle& p = particles[i];
    const float c = p.m_weight.value * opacity;
    ParticleSegment& s = m_segments[add_segment(p.m_prevPos.x, p.m_prevPos.y, p.m_pos.x, p.m_pos.y, i)];
    s.o0 = grain_factor(grain, p.m_prevPos.x, p.m_prevPos.y) * c;
    s.o1 = c * grain_factor(grain, p.m_pos.x, p.m_pos.y);
    PreprocessParticleColors(prev, cur, m_line, p.m_prevPos.x, p.m_prevPos.y, p.m_pos.x, p.m_pos.y, m_particleColors[i],
                             opacity);
    const ParticleColor& drawn = drawn_colors(m_particleColors[i]);
    s.c0 = drawn.start;
    s.c1 = drawn.end;
  }
}
