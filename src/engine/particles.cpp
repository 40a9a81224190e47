// Particle records, the flow and orbit containers, the band weight profiles and the Verlet
// spring physics of the particle brushes.
#include "engine/particles.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"
#include "engine/brush_object.h"
#include "engine/pen_set.h"

namespace {

// The band edges of the watercolour profile, as single-precision sums leave them (one unit in
// the last place below the nearest floats of 0.18, 0.3 and 0.2).
constexpr float kWaterEdge = 0.12f;
constexpr float kWaterFlatEnd = 0.17999999f;
constexpr float kWaterFadeEnd = 0.29999998f;
constexpr float kTrapezoidStart = 0.8f;
constexpr float kTrapezoidFall = 0.19999999f;

constexpr float kStabilizeDamping = 0.9f;
constexpr float kStabilizeStiffness = 0.1f;
constexpr float kLimitedStiffnessCap = 0.1f;

float band_uniform(CBrushGlobals* g) { return static_cast<float>(g->random->Random()) * g->random->factor; }

}  // namespace

float ParticleWeight::GetWeightFromProfile(int profile, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1.0f - t;
  switch (profile) {
    case kProfileCusp: return u * u;
    case kProfileCubic: return 1.0f + (2.0f * t - 3.0f) * t * t;
    case kProfileLinear:
    case kProfilePencil: return u;
    case kProfileRounded: return 1.0f - t * t;
    case kProfileWaterColor: {
      if (u < kWaterEdge) {
        const float v = u / kWaterEdge;
        return v * v;
      }
      if (u < kWaterFlatEnd) return 1.0f;
      if (u < kWaterFadeEnd) {
        const float v = (kWaterFadeEnd - u) / kWaterEdge;
        return v * v;
      }
      return 0.0f;
    }
    case kProfileTrapezoid: return t < kTrapezoidStart ? 1.0f : 1.0f - (t - kTrapezoidStart) / kTrapezoidFall;
    default: return 1.0f;
  }
}

void FlowParticle::Update(unsigned age, float x, float y, float vx, float vy, float weight, float damping,
                          float opacity) {
  m_prevPos = m_pos;
  m_pos = {x, y};
  m_vel = {vx, vy};
  m_weight.value = weight;
  m_damping.value = damping;
  m_opacity = opacity;
  m_age.value = age;
}

void OrbitParticle::Update(float x, float y, float vx, float vy) {
  m_prevPos = m_pos;
  m_pos = {x, y};
  m_orbitVel = {vx, vy};
}

SpringParticle::SpringParticle(float x, float y, float fx, float fy, float damping, float weight) {
  m_prevPos = m_pos = {x, y};
  m_vel = {fx, fy};
  m_damping.value = damping;
  m_weight.value = weight;
}

void SpringParticle::step(float damping) {
  const ParticlePos old = m_pos;
  m_pos.x = old.x + (old.x - m_prevPos.x) * damping + m_vel.x;
  m_pos.y = old.y + (old.y - m_prevPos.y) * damping + m_vel.y;
  m_prevPos = old;
}

void SpringParticle::Update() { step(m_damping.value); }
void SpringParticle::Stabilize() { step(kStabilizeDamping); }

void SpringParticle::SetPosition(float px, float py, float x, float y) {
  m_prevPos = {px, py};
  m_pos = {x, y};
}

void SpringParticle::AddVelocity(float dx, float dy) {
  m_prevPos.x -= dx;
  m_prevPos.y -= dy;
}

FlowParticles::FlowParticles(unsigned count) : Particles(count), m_array(new FlowParticle[count]) {}
FlowParticles::~FlowParticles() { delete[] m_array; }

void FlowParticles::Emit(unsigned index, float x, float y, float vx, float vy, float weight, float damping) {
  m_array[index].Update(0, x, y, vx, vy, weight, damping, 0.0f);
  ++m_active;
}

OrbitParticles::OrbitParticles(unsigned count, float baseAcc, float accStep, float weight, float weightJitter,
                               float damping, float dampingJitter, int profile, CBrushGlobals* globals)
    : Particles(count), m_array(new OrbitParticle[count]) {
  Init(baseAcc, accStep, weight, weightJitter, damping, dampingJitter, profile, globals);
}
OrbitParticles::~OrbitParticles() { delete[] m_array; }

void OrbitParticles::Init(float baseAcc, float accStep, float weight, float weightJitter, float damping,
                          float dampingJitter, int profile, CBrushGlobals* globals) {
  const unsigned n = m_count;
  for (unsigned i = 0; i < n; ++i) {
    OrbitParticle& p = m_array[i];
    p.m_acc.value = static_cast<float>(n - 1 - i) * accStep + baseAcc;
    // A triangle over the band that peaks in its middle (a ramp for the pencil profile).
    const float spread = profile == kProfilePencil ? 1.0f : 2.0f;
    const float u = spread * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    const float s = u > 1.0f ? 2.0f - u : u;
    const float shape = ParticleWeight::GetWeightFromProfile(profile, 1.0f - s);
    const float r1 = band_uniform(globals);
    p.m_weight.value = shape * (weight - r1 * weightJitter * weight);
    const float r2 = band_uniform(globals);
    p.m_damping.value = damping - r2 * dampingJitter * damping;
  }
}

void OrbitParticles::SetInitialPos(float x, float y) {
  for (unsigned i = 0; i < m_count; ++i) {
    OrbitParticle& p = m_array[i];
    p.m_prevPos = p.m_pos = p.m_orbitVel = {x, y};
  }
}

Spring::Spring(SpringParticle* a, SpringParticle* b, float stiffness)
    : Spring(a, b, stiffness, std::hypot(b->m_pos.x - a->m_pos.x, b->m_pos.y - a->m_pos.y)) {}

Spring::Spring(SpringParticle* a, SpringParticle* b, float stiffness, float rest)
    : m_baseStiffness(stiffness),
      m_stiffness(stiffness),
      m_scaledStiffness(stiffness),
      m_baseRestLength(rest),
      m_restLength(rest) {
  Init(a, b);
}

Spring::Spring(SpringParticle* a, SpringParticle* b, float stiffness, float rest, float max)
    : Spring(a, b, stiffness, rest) {
  m_maxLength = max;
  m_limited = true;
}

Spring::Spring(SpringParticle* a, SpringParticle* b, float stiffness, float rest, float max, float min)
    : Spring(a, b, stiffness, rest, max) {
  m_minLength = min;
}

void Spring::Init(SpringParticle* a, SpringParticle* b) {
  m_a = a;
  m_b = b;
  m_delta = {b->m_pos.x - a->m_pos.x, b->m_pos.y - a->m_pos.y};
  m_length = std::sqrt(m_delta.x * m_delta.x + m_delta.y * m_delta.y);
}

void Spring::correct(float k) {
  const float f = (m_length - m_restLength) / m_length * k;
  m_a->m_pos.x += f * m_delta.x;
  m_a->m_pos.y += f * m_delta.y;
  m_b->m_pos.x -= f * m_delta.x;
  m_b->m_pos.y -= f * m_delta.y;
}

void Spring::Update() {
  Init(m_a, m_b);
  const float d = m_length;
  if (!(d > 0.0f)) return;  // coincident ends exert no force
  float k = m_stiffness;
  if (m_limited) {
    if (d > m_maxLength) {
      const float q = d / m_maxLength;
      k = std::min(kLimitedStiffnessCap, q * q * q * q * m_scaledStiffness);
    } else if (d < m_minLength) {
      const float q = m_minLength / d;
      k = std::min(kLimitedStiffnessCap, q * q * q * q * m_scaledStiffness);
    } else {
      k = m_scaledStiffness;
    }
    m_stiffness = k;
  }
  correct(k);
}

void Spring::Stabilize() {
  Init(m_a, m_b);
  if (m_length > 0.0f) correct(kStabilizeStiffness);
}

VerletPhysics::~VerletPhysics() {
  for (SpringParticle* p : m_particles) delete p;
  for (Spring* s : m_springs) delete s;
  for (Spring* s : m_secondarySprings) delete s;
}

template <class F>
void VerletPhysics::each_spring(F f) {
  for (Spring* s : m_springs) f(*s);
  for (Spring* s : m_secondarySprings) f(*s);
}

SpringParticle* VerletPhysics::AddParticle(float x, float y, float fx, float fy, float damping, float weight) {
  m_particles.push_back(new SpringParticle(x, y, fx, fy, damping, weight));
  return m_particles.back();
}

Spring* VerletPhysics::add(Spring* s, SpringList list) {
  (list == SpringList::First ? m_springs : m_secondarySprings).push_back(s);
  return s;
}

Spring* VerletPhysics::AddSpring(SpringParticle* a, SpringParticle* b, float stiffness, SpringList list) {
  return add(new Spring(a, b, stiffness), list);
}
Spring* VerletPhysics::AddSpring(SpringParticle* a, SpringParticle* b, float stiffness, float rest, SpringList list) {
  return add(new Spring(a, b, stiffness, rest), list);
}
Spring* VerletPhysics::AddSpring(SpringParticle* a, SpringParticle* b, float stiffness, float rest, float max,
                                 SpringList list) {
  return add(new Spring(a, b, stiffness, rest, max), list);
}
Spring* VerletPhysics::AddSpring(SpringParticle* a, SpringParticle* b, float stiffness, float rest, float max,
                                 float min, SpringList list) {
  return add(new Spring(a, b, stiffness, rest, max, min), list);
}

void VerletPhysics::UpdateParticles() {
  for (SpringParticle* p : m_particles) p->Update();
}
void VerletPhysics::UpdateSprings() {
  each_spring([](Spring& s) { s.Update(); });
}
void VerletPhysics::Update() {
  UpdateParticles();
  UpdateSprings();
}
void VerletPhysics::StabilizeParticles() {
  for (SpringParticle* p : m_particles) p->Stabilize();
}
void VerletPhysics::StabilizeSprings() {
  each_spring([](Spring& s) { s.Stabilize(); });
}
void VerletPhysics::Stabilize() {
  for (int round = 0; round < kStabilizeRounds; ++round) {
    StabilizeParticles();
    StabilizeSprings();
  }
}
void VerletPhysics::UpdateSpringsStiffness(float factor) {
  each_spring([factor](Spring& s) { s.UpdateStiffness(factor); });
}
void VerletPhysics::UpdateSpringLengths(float factor) {
  each_spring([factor](Spring& s) { s.UpdateRestLength(factor); });
}
