// The spring particle brush: at the first point of a stroke a small mass-spring body is built
// round the stylus ("Nucleus": a hub with spokes; "Chain": a closed loop; "Geometric": a hub,
// spokes and a braced rim), its first particle is pinned to the stylus and the rest follow
// through Verlet physics, pushed by wind, noise and the flow map. Every particle draws its
// path, and neighbours are joined by link lines, so the stroke shows the trails and the
// changing shape of the body.
#include <algorithm>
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

enum SpringGeometry : int { kNucleus = 0, kChain = 1, kGeometric = 2 };

constexpr float kSpringWindShare = 0.2f;  // the share of the wind each particle feels
constexpr float kSpringMinLengthFactor = 0.01f;

bool spring_radius_varies() {
  const BrushDefinition& d = def();
  return d.radius_animator != kAnimatorNone || d.radius_jitter > kOffThreshold;
}

}  // namespace

CBrush* SpringParticlesBrush::Create(CBrushType type, CBrushGlobals* globals) {
  return new (std::nothrow) SpringParticlesBrush(type, globals);
}

SpringParticlesBrush::~SpringParticlesBrush() { delete m_particles; }

void SpringParticlesBrush::SetUp() { ParticlesBrush::SetUp(); }

void SpringParticlesBrush::SetUpStroke(picture* p, canvas* c, mask_entry* m) {
  ParticlesBrush::SetUpStroke(p, c, m);
  ++m_strokeSeed;
}

void SpringParticlesBrush::EndStroke(CRect& rect) {
  ParticlesBrush::EndStroke(rect);
  if (glbFunc.SetSpringParticlesGhost) glbFunc.SetSpringParticlesGhost(nullptr, 0, nullptr, 0);
}

SpringParticle* SpringParticlesBrush::AddParticle(float x, float y) {
  const BrushDefinition& d = def();
  const float d0 = 1.0f - d.particle_damping;
  const float damping = d0 - uniform() * d.particle_damping_jitter * d0;
  const float weight = d.particle_weight - uniform() * d.particle_weight_jitter * d.particle_weight;
  return m_particles->AddParticle(x, y, kSpringWindShare * m_windX, kSpringWindShare * m_windY, damping, weight);
}

float SpringParticlesBrush::jittered_stiffness() {
  const BrushDefinition& d = def();
  const float E = 0.099f * d.particle_spring_stiffness * d.particle_spring_stiffness;
  return 0.001f + E - uniform() * d.particle_spring_stiffness_jitter * E;
}

Spring* SpringParticlesBrush::AddSpring(SpringParticle* a, SpringParticle* b, float rest, float max, SpringList list) {
  const float k = jittered_stiffness();
  const float L = rest - uniform() * def().particle_spring_length_jitter * rest;
  return m_particles->AddSpring(a, b, k, L, max, list);
}

Spring* SpringParticlesBrush::AddSpring(SpringParticle* a, SpringParticle* b, float rest, float max, float min,
                                        float scale, SpringList list) {
  const float k = jittered_stiffness() * scale;
  const float L = rest - uniform() * def().particle_spring_length_jitter * rest;
  return m_particles->AddSpring(a, b, k, L, max, min, list);
}

float SpringParticlesBrush::length_factor(BrushTrackingState* state) const {
  const float m = def().min_radius_fraction;
  return m + std::max(kSpringMinLengthFactor, radius_fraction(state)) * (1.0f - m);
}

void SpringParticlesBrush::build_nucleus(float x, float y, BrushTrackingState* state) {
  const BrushDefinition& d = def();
  const float R = d.radius * d.particle_spring_min_length, M = 4.0f * d.radius;
  const float q = spring_radius_varies() ? size_factor(state) : 1.0f;
  SpringParticle* hub = m_particles->m_particles[0];
  for (unsigned i = 1; i < m_particleCount; ++i) {
    const double angle = uniform() * particle_detail::kTwoPi;
    SpringParticle* p =
        AddParticle(static_cast<float>(x + std::cos(angle) * q * R), static_cast<float>(y + std::sin(angle) * q * R));
    AddSpring(hub, p, R, M, SpringList::First);
  }
}

void SpringParticlesBrush::build_chain(float x, float y) {
  const unsigned n = m_particleCount;
  if (n <= 1) return;
  const float r = def().radius;
  const float h = static_cast<float>(n / 2);
  const float M = 2.0f * r / h, L = def().particle_spring_min_length * r / h;
  std::vector<SpringParticle*>& ps = m_particles->m_particles;
  for (unsigned i = 1; i < n; ++i) {
    AddParticle(x, y);
    AddSpring(ps[i - 1], ps[i], L, M, SpringList::First);
  }
  if (n > 2) AddSpring(ps[0], ps[n - 1], L, M, SpringList::First);
}

void SpringParticlesBrush::build_geometric(float x, float y) {
  const unsigned n = m_particleCount;
  if (n <= 1) return;
  const BrushDefinition& d = def();
  const float R = d.radius * d.particle_spring_min_length, M = 2.0f * R;
  const float step = static_cast<float>(particle_detail::kTwoPi) / static_cast<float>(n - 1);
  const float scale = 1.0f / static_cast<float>(n);
  std::vector<SpringParticle*>& ps = m_particles->m_particles;
  float theta = 0.0f;
  for (unsigned i = 1; i < n; ++i, theta += step) {
    AddParticle(static_cast<float>(x + R * std::cos(static_cast<double>(theta))),
                static_cast<float>(y + R * std::sin(static_cast<double>(theta))));
    AddSpring(ps[0], ps[i], R, M, SpringList::First);
    for (unsigned j = 1; j < i; ++j) {
      const float dist = std::hypot(ps[i]->m_pos.x - ps[j]->m_pos.x, ps[i]->m_pos.y - ps[j]->m_pos.y);
      // The rim ring and its closing chord are drawn; the inner bracing is not.
      const bool rim = j == i - 1 || (j == 1 && i == n - 1);
      AddSpring(ps[j], ps[i], dist, 4.0f * dist, dist / 4.0f, scale, rim ? SpringList::First : SpringList::Second);
    }
  }
}

void SpringParticlesBrush::InitPhysics(float x, float y, BrushTrackingState* state) {
  const BrushDefinition& d = def();
  delete m_particles;
  m_particles = new VerletPhysics();
  AddParticle(x, y);
  switch (d.particle_spring_geometry) {
    case kNucleus: build_nucleus(x, y, state); break;
    case kChain: build_chain(x, y); break;
    case kGeometric: build_geometric(x, y); break;
    default: break;
  }
  UpdateParticles(x, y, state);
  UpdateSprings(state);
  if (spring_radius_varies()) m_particles->Stabilize();
  m_ghostPending = true;
}

void SpringParticlesBrush::UpdateSprings(BrushTrackingState* state) {
  const BrushDefinition& d = def();
  if (d.particle_spring_stiffness_animator != kAnimatorNone)
    m_particles->UpdateSpringsStiffness(
        particle_fraction(d.particle_spring_stiffness_animator, d.particle_spring_stiffness_invert != 0, state));
  if (spring_radius_varies()) m_particles->UpdateSpringLengths(length_factor(state));
}

void SpringParticlesBrush::UpdateParticles(float x, float y, BrushTrackingState* state) {
  const BrushDefinition& d = def();
  float a = d.particle_global_noise, b = d.particle_local_noise;
  float wx = m_windX, wy = m_windY;
  bool set = false;
  if (state) {
    a *= particle_fraction(d.particle_global_noise_animator, d.particle_global_noise_invert != 0, state);
    b *= particle_fraction(d.particle_local_noise_animator, d.particle_local_noise_invert != 0, state);
    if (d.particle_wind_direction_animator != kAnimatorNone) {
      animated_wind(state, kTreatScalar, wx, wy);
      set = true;
    }
    if (d.particle_wind_strength_animator != kAnimatorNone) {
      const float f = particle_fraction(d.particle_wind_strength_animator, d.particle_wind_strength_invert != 0, state);
      wx *= f;
      wy *= f;
      set = true;
    }
  }
  float ix, iy;
  GetNoise(x, y, ix, iy, m_strokeSeed, m_globalNoiseScale, a);
  std::vector<SpringParticle*>& ps = m_particles->m_particles;
  if (ps.size() < 2) return;
  wx *= kSpringWindShare;
  wy *= kSpringWindShare;
  const int k = m_localSeed;
  const float F = d.particle_flowmap;
  // The impulse is a running sum along the particle order.
  for (size_t i = 1; i < ps.size(); ++i) {
    SpringParticle& p = *ps[i];
    float lx, ly;
    GetNoise(p.m_pos.x + k, p.m_pos.y + k, lx, ly, k + static_cast<int>(i), m_localNoiseScale, b);
    ix += lx;
    iy += ly;
    if (F > kOffThreshold) {
      float fx, fy, value;
      GetFlowmapData(p.m_pos.x, p.m_pos.y, kFlowmapStep, fx, fy, value);
      ix += fx * F;
      iy += fy * F;
    }
    p.AddVelocity(ix, iy);
    if (set) p.m_vel = {wx, wy};
  }
}

void SpringParticlesBrush::PreloadTiles() {
  for (const SpringParticle* p : m_particles->m_particles)
    cover(p->m_prevPos.x, p->m_prevPos.y, p->m_pos.x, p->m_pos.y);
  for (const Spring* s : m_particles->m_springs)
    cover(s->m_a->m_pos.x, s->m_a->m_pos.y, s->m_b->m_pos.x, s->m_b->m_pos.y);
  preload();
}

void SpringParticlesBrush::PaintVector(BrushTrackingState* prev, BrushTrackingState* cur, bool first, BlendMode, bool) {
  if (!m_line || !m_particleColors || !cur || !cur->point) return;
  const BrushDefinition& d = def();
  const float x = point_x(cur), y = point_y(cur);
  if (first) {
    InitColors(cur, m_color);
    InitPhysics(x, y, cur);
    const std::vector<SpringParticle*>& ps = m_particles->m_particles;
    for (size_t i = 0; i < ps.size(); ++i) InitParticleColors(cur, ps[i]->m_pos.x, ps[i]->m_pos.y, m_particleColors[i]);
    return;
  }
  if (!m_particles || m_particles->m_particles.empty()) return;
  const float opacity = d.opacity * opacity_fraction(prev);
  PreprocessColors(prev, cur, m_line, m_color, opacity);
  CRect rect = RenderParticles(opacity, prev, cur, static_cast<BlendMode>(m_blendMode));
  PostprocessColors(cur, m_color);
  UpdateParticles(x, y, cur);
  UpdateSprings(cur);
  m_particles->Update();
  m_particles->m_particles[0]->SetPosition(point_x(prev), point_y(prev), x, y);
  if (m_ghostPending && glbFunc.SetSpringParticlesGhost) {
    m_ghostPending = false;
    glbFunc.SetSpringParticlesGhost(
        m_particles->m_particles.data(), static_cast<unsigned>(m_particles->m_particles.size()),
        m_particles->m_springs.data(), static_cast<unsigned>(m_particles->m_springs.size()));
  }
  CBrush::Update(rect, false);
}

CRect SpringParticlesBrush::RenderParticles(float opacity, BrushTrackingState* prev, BrushTrackingState* cur,
                                            BlendMode mode) {
  const std::vector<SpringParticle*>& ps = m_particles->m_particles;
  begin_pass();
  PreloadTiles();
  for (size_t i = 0; i < ps.size(); ++i)
    PreprocessParticleColors(prev, cur, m_line, ps[i]->m_prevPos.x, ps[i]->m_prevPos.y, ps[i]->m_pos.x, ps[i]->m_pos.y,
                             m_particleColors[i], opacity);
  const uint8_t saved = m_blendMode;
  m_blendMode = static_cast<uint8_t>(mode);
  add_paths_and_links(opacity, grain_strength(cur));
  CRect rect = composite();
  m_blendMode = saved;
  for (size_t i = 0; i < ps.size(); ++i)
    PostprocessParticleColors(cur, ps[i]->m_pos.x, ps[i]->m_pos.y, m_particleColors[i]);
  end_pass();
  return rect;
}

// Each particle's path segment and the link from its neighbour in the ring over the indices
// start to n - 1 (the hub of "Geometric" takes no part).
void SpringParticlesBrush::add_paths_and_links(float o, float g) {
  const BrushDefinition& d = def();
  const std::vector<SpringParticle*>& ps = m_particles->m_particles;
  const unsigned n = static_cast<unsigned>(ps.size());
  const unsigned start = d.particle_spring_geometry == kGeometric ? 1 : 0;
  const float P = d.particle_spring_path_opacity, K = d.particle_spring_link_opacity;
  const bool clone = &drawn_colors(m_particleColors[0]) == &m_color;
  for (unsigned i = start; i < n; ++i) {
    const SpringParticle& p = *ps[i];
    const float w = p.m_weight.value;
    const float v = grain_factor(g, p.m_pos.x, p.m_pos.y);
    const ParticleColor& own = drawn_colors(m_particleColors[i]);
    ParticleSegment& path = m_segments[add_segment(p.m_prevPos.x, p.m_prevPos.y, p.m_pos.x, p.m_pos.y, i)];
    path.o0 = grain_factor(g, p.m_prevPos.x, p.m_prevPos.y) * w * o * P;
    path.o1 = P * w * v * o;
    path.c0 = own.start;
    path.c1 = own.end;
    if (n <= 1) continue;
    const unsigned ni = i > start ? i - 1 : n - 1;
    const SpringParticle& N = *ps[ni];
    // The grain at the neighbour's end applies whatever the grain strength.
    const float Gn = paper_grain(N.m_pos.x, N.m_pos.y);
    ParticleSegment& link = m_segments[add_segment(N.m_pos.x, N.m_pos.y, p.m_pos.x, p.m_pos.y, i)];
    link.o0 = (Gn * g / 255.0f + (1.0f - g)) * N.m_weight.value * o * K;
    link.o1 = w * v * o * K;
    link.c0 = clone ? m_color.end : m_particleColors[ni].end;
    link.c1 = clone ? m_color.end : m_particleColors[i].end;
  }
}
