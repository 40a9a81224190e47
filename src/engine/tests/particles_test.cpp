#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "core/random.h"
#include "engine/brush_object.h"
#include "engine/particles.h"
#include "engine/pen_set.h"

namespace {

struct ProfileCase {
  int profile;
  float t;
  float weight;
};

// Weights of the band profiles, with t clamped to 0..1 and unknown codes flat.
TEST(ParticleWeightTest, ProfilesGiveTheirWeights) {
  const ProfileCase cases[] = {
      {kProfileCusp, 0.5f, 0.25f},        {kProfileCubic, 0.5f, 0.5f},        {kProfileCubic, 0.25f, 0.84375f},
      {kProfileLinear, 0.25f, 0.75f},     {kProfilePencil, 0.25f, 0.75f},     {kProfileRounded, 0.5f, 0.75f},
      {kProfileTrapezoid, 0.5f, 1.0f},    {kProfileTrapezoid, 0.9f, 0.5f},    {kProfileTrapezoid, 1.0f, 0.0f},
      {kProfileLinear, -1.0f, 1.0f},      {kProfileLinear, 2.0f, 0.0f},       {kProfileCusp, -3.0f, 1.0f},
      {0, 0.7f, 1.0f},                    {8, 0.7f, 1.0f},                    {13, 0.2f, 1.0f},
      {-1, 0.2f, 1.0f},
      // The watercolour band: rising to u = 0.12, flat to 0.18, falling to 0 at 0.3.
      {kProfileWaterColor, 1.0f, 0.0f},   {kProfileWaterColor, 0.94f, 0.25f}, {kProfileWaterColor, 0.88f, 1.0f},
      {kProfileWaterColor, 0.85f, 1.0f},  {kProfileWaterColor, 0.76f, 0.25f}, {kProfileWaterColor, 0.7f, 0.0f},
      {kProfileWaterColor, 0.1f, 0.0f},   {kProfileWaterColor, -2.0f, 0.0f},
  };
  for (const ProfileCase& c : cases)
    EXPECT_NEAR(ParticleWeight::GetWeightFromProfile(c.profile, c.t), c.weight, 2e-6f)
        << "profile " << c.profile << " at " << c.t;
  // u exactly at the band's edges (1 - t is exact for t in 0.5..1).
  EXPECT_EQ(ParticleWeight::GetWeightFromProfile(kProfileWaterColor, 0.88f), 1.0f);
  EXPECT_EQ(ParticleWeight::GetWeightFromProfile(kProfileWaterColor, 0.7f), 0.0f);
}

// A Verlet particle: position + (position - previous) x damping + force, per step; Stabilize
// damps by 0.9; pinning sets both points; AddVelocity feeds the next step.
TEST(SpringParticleTest, StepsFollowTheVerletRule) {
  SpringParticle p(10.0f, 0.0f, 0.0f, 1.0f, 0.5f, 2.0f);
  EXPECT_EQ(p.m_prevPos.x, 10.0f);  // at rest
  EXPECT_EQ(p.m_weight.value, 2.0f);
  struct Step {
    void (*act)(SpringParticle&);
    float x, y, px, py;
  };
  const Step steps[] = {
      {[](SpringParticle& q) { q.Update(); }, 10.0f, 1.0f, 10.0f, 0.0f},
      {[](SpringParticle& q) { q.Update(); }, 10.0f, 2.5f, 10.0f, 1.0f},
      {[](SpringParticle& q) { q.SetPosition(8.0f, 2.5f, 10.0f, 2.5f); }, 10.0f, 2.5f, 8.0f, 2.5f},
      {[](SpringParticle& q) { q.Update(); }, 11.0f, 3.5f, 10.0f, 2.5f},
      {[](SpringParticle& q) { q.Stabilize(); }, 11.9f, 5.4f, 11.0f, 3.5f},
      {[](SpringParticle& q) { q.AddVelocity(1.0f, -2.0f); }, 11.9f, 5.4f, 10.0f, 5.5f},
      {[](SpringParticle& q) { q.Update(); }, 12.85f, 6.35f, 11.9f, 5.4f},
  };
  int n = 0;
  for (const Step& s : steps) {
    s.act(p);
    EXPECT_NEAR(p.m_pos.x, s.x, 1e-5f) << "step " << n;
    EXPECT_NEAR(p.m_pos.y, s.y, 1e-5f) << "step " << n;
    EXPECT_NEAR(p.m_prevPos.x, s.px, 1e-5f) << "step " << n;
    EXPECT_NEAR(p.m_prevPos.y, s.py, 1e-5f) << "step " << n;
    ++n;
  }
}

struct SpringCase {
  const char* name;
  float bx;         // a starts at 0, b at (bx, 0)
  float stiffness;  // base stiffness
  float rest, max, min;
  float factor;     // stiffness factor applied before the update
  float moved;      // how far a moves toward b
  float applied;    // m_stiffness afterwards
};

// One relaxation pass moves each end by k x the excess length; limited springs stiffen by the
// fourth power of the overshoot, capped at 0.1, and only they feel the stiffness factor.
TEST(SpringTest, RelaxationFollowsTheLimits) {
  const SpringCase cases[] = {
      {"unlimited", 10.0f, 0.1f, 8.0f, 0.0f, 0.0f, 1.0f, 0.2f, 0.1f},
      {"unlimited ignores the factor", 10.0f, 0.1f, 8.0f, 0.0f, 0.0f, 5.0f, 0.2f, 0.1f},
      {"within limits", 10.0f, 0.05f, 8.0f, 20.0f, 1.0f, 1.0f, 0.1f, 0.05f},
      {"within limits, scaled", 10.0f, 0.05f, 8.0f, 20.0f, 1.0f, 0.5f, 0.05f, 0.025f},
      {"twice the maximum", 10.0f, 0.001f, 5.0f, 5.0f, 0.0f, 1.0f, 0.08f, 0.016f},
      {"far past the maximum: capped", 10.0f, 0.01f, 5.0f, 5.0f, 0.0f, 1.0f, 0.5f, 0.1f},
      {"below the minimum pushes apart", 2.0f, 0.001f, 4.0f, 100.0f, 4.0f, 1.0f, -0.032f, 0.016f},
  };
  for (const SpringCase& c : cases) {
    SpringParticle a(0, 0, 0, 0, 1, 1), b(c.bx, 0, 0, 0, 1, 1);
    std::unique_ptr<Spring> s(c.max > 0.0f ? (c.min > 0.0f ? new Spring(&a, &b, c.stiffness, c.rest, c.max, c.min)
                                                           : new Spring(&a, &b, c.stiffness, c.rest, c.max))
                                           : new Spring(&a, &b, c.stiffness, c.rest));
    s->UpdateStiffness(c.factor);
    s->Update();
    EXPECT_NEAR(a.m_pos.x, c.moved, 1e-5f) << c.name;
    EXPECT_NEAR(b.m_pos.x, c.bx - c.moved, 1e-5f) << c.name;
    EXPECT_NEAR(s->m_stiffness, c.applied, 1e-6f) << c.name;
    EXPECT_EQ(s->m_length, c.bx) << c.name;
    EXPECT_EQ(a.m_prevPos.x, 0.0f) << c.name;  // the correction feeds the next Verlet step
  }
}

TEST(SpringTest, ConstructionAndDegenerateSprings) {
  SpringParticle a(1, 1, 0, 0, 1, 1), b(4, 5, 0, 0, 1, 1);
  Spring natural(&a, &b, 0.2f);
  EXPECT_FALSE(natural.m_limited);
  EXPECT_EQ(natural.m_restLength, 5.0f);
  EXPECT_EQ(natural.m_minLength, -FLT_MAX);
  EXPECT_EQ(natural.m_maxLength, FLT_MAX);
  EXPECT_EQ(natural.m_delta.x, 3.0f);
  EXPECT_EQ(natural.m_delta.y, 4.0f);
  Spring capped(&a, &b, 0.2f, 3.0f, 9.0f);
  EXPECT_TRUE(capped.m_limited);
  EXPECT_EQ(capped.m_minLength, -FLT_MAX);
  Spring both(&a, &b, 0.2f, 3.0f, 9.0f, 2.0f);
  EXPECT_EQ(both.m_minLength, 2.0f);
  both.UpdateRestLength(0.5f);
  EXPECT_EQ(both.m_restLength, 1.5f);
  EXPECT_EQ(both.m_baseRestLength, 3.0f);

  // Coincident ends exert no force (no division by zero), limited or not, and in Stabilize.
  SpringParticle c(7, 7, 0, 0, 1, 1), d(7, 7, 0, 0, 1, 1);
  for (Spring s : {Spring(&c, &d, 0.1f, 4.0f), Spring(&c, &d, 0.1f, 4.0f, 8.0f, 2.0f)}) {
    s.Update();
    s.Stabilize();
    EXPECT_EQ(c.m_pos.x, 7.0f);
    EXPECT_EQ(d.m_pos.y, 7.0f);
    EXPECT_EQ(s.m_length, 0.0f);
  }
}

// Both spring lists take part in every step and every factor; Stabilize runs exactly 50
// rounds whether or not the body has settled.
TEST(VerletPhysicsTest, StepsAndLists) {
  VerletPhysics physics;
  SpringParticle* a = physics.AddParticle(0, 0, 0, 0, 1.0f, 1.0f);
  SpringParticle* b = physics.AddParticle(10, 0, 0, 0, 1.0f, 1.0f);
  SpringParticle* c = physics.AddParticle(0, 10, 0, 0, 1.0f, 1.0f);
  SpringParticle* d = physics.AddParticle(20, 10, 0, 0, 1.0f, 1.0f);
  Spring* first = physics.AddSpring(a, b, 0.1f, 8.0f, SpringList::First);
  Spring* second = physics.AddSpring(a, c, 0.1f, 8.0f, 20.0f, SpringList::Second);
  Spring* third = physics.AddSpring(c, d, 0.1f, SpringList::Second);  // rest: their distance
  ASSERT_EQ(physics.m_springs, std::vector<Spring*>{first});
  ASSERT_EQ(physics.m_secondarySprings, (std::vector<Spring*>{second, third}));
  physics.UpdateSpringLengths(0.5f);
  EXPECT_EQ(first->m_restLength, 4.0f);
  EXPECT_EQ(second->m_restLength, 4.0f);
  EXPECT_EQ(third->m_restLength, 10.0f);
  physics.UpdateSpringsStiffness(0.5f);
  EXPECT_EQ(second->m_scaledStiffness, 0.05f);
  EXPECT_EQ(first->m_scaledStiffness, 0.05f);
  physics.Update();  // nothing moves (at rest, no force); both lists pull
  EXPECT_NEAR(b->m_pos.x, 10.0f - 0.6f, 1e-5f);
  EXPECT_GT(a->m_pos.y, 0.0f);
  EXPECT_GT(c->m_pos.x, 0.0f);

  // One free particle moving one pixel per step: after n rounds of Stabilize it has gone
  // sum 0.9^k for k = 1..n further.
  VerletPhysics lone;
  SpringParticle* p = lone.AddParticle(1, 0, 0, 0, 1.0f, 1.0f);
  p->SetPosition(0, 0, 1, 0);
  lone.Stabilize();
  auto travelled = [](int rounds) { return 1.0 + 0.9 * (1.0 - std::pow(0.9, rounds)) / 0.1; };
  EXPECT_NEAR(p->m_pos.x, travelled(VerletPhysics::kStabilizeRounds), 1e-4);
  EXPECT_GT(std::fabs(p->m_pos.x - travelled(49)), 1e-3);
  EXPECT_GT(std::fabs(p->m_pos.x - travelled(51)), 1e-3);
}

TEST(FlowParticlesTest, ResetKeepsPositionsForTheNextEmission) {
  FlowParticles pool(3);
  EXPECT_EQ(pool.m_active, 0u);
  EXPECT_EQ(pool.Get(), pool.m_array);
  pool.Emit(0, 5, 6, 1, 2, 0.5f, 0.8f);
  pool.Emit(1, 7, 8, 0, 0, 1, 1);
  EXPECT_EQ(pool.m_active, 2u);
  FlowParticle& p = pool.m_array[0];
  p.Update(4, 9, 9, 0, 0, 0.5f, 0.8f, 0.3f);
  pool.Reset();
  EXPECT_EQ(pool.m_active, 0u);
  EXPECT_EQ(p.m_pos.x, 9.0f);  // kept
  pool.Emit(0, 1, 1, 0, 0, 1, 1);
  EXPECT_EQ(p.m_prevPos.x, 9.0f);
  EXPECT_EQ(p.m_prevPos.y, 9.0f);
  EXPECT_EQ(p.m_age.value, 0u);
  EXPECT_EQ(p.m_opacity, 0.0f);
  EXPECT_EQ(pool.m_active, 1u);
}

// The band: the first particle has the largest acceleration; the profile shapes a triangle
// that peaks in the middle (a ramp for "Pencil"); jitter draws from the brush generator.
TEST(OrbitParticlesTest, BandAssignment) {
  CBrushGlobals globals;
  globals.Init();
  globals.random->SetSeed(99);
  OrbitParticles band(4, 1.0f, 2.0f, 0.8f, 0.0f, 0.9f, 0.0f, kProfileLinear, &globals);
  const float acc[] = {7, 5, 3, 1}, weight[] = {0.2f, 0.6f, 0.6f, 0.2f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(band.m_array[i].m_acc.value, acc[i]);
    EXPECT_NEAR(band.m_array[i].m_weight.value, weight[i], 1e-6f);
    EXPECT_NEAR(band.m_array[i].m_damping.value, 0.9f, 1e-7f);
  }
  // One particle sits at the peak of the triangle (profile position 0): factor 1, except 0.5 for
  // "Pencil" (a ramp) and 0 for "WaterColor" (whose band is empty at its centre).
  for (int profile = 0; profile <= 13; ++profile) {
    OrbitParticles one(1, 1.0f, 2.0f, 1.0f, 0.0f, 0.9f, 0.0f, profile, &globals);
    const float expected = profile == kProfilePencil ? 0.5f : profile == kProfileWaterColor ? 0.0f : 1.0f;
    EXPECT_NEAR(one.m_array[0].m_weight.value, expected, 1e-6f) << profile;
  }
  // Jitter: the same seed gives the same band; weights and damping stay within their spread.
  auto jittered = [&](int seed) {
    globals.random->SetSeed(seed);
    OrbitParticles b(8, 1.0f, 0.5f, 1.0f, 0.5f, 0.8f, 0.25f, 0, &globals);
    std::vector<float> v;
    for (unsigned i = 0; i < b.m_count; ++i) {
      EXPECT_GE(b.m_array[i].m_weight.value, 0.5f);
      EXPECT_LE(b.m_array[i].m_weight.value, 1.0f);
      EXPECT_GE(b.m_array[i].m_damping.value, 0.6f);
      EXPECT_LE(b.m_array[i].m_damping.value, 0.8f);
      v.push_back(b.m_array[i].m_weight.value);
      v.push_back(b.m_array[i].m_damping.value);
    }
    return v;
  };
  EXPECT_EQ(jittered(5), jittered(5));
  EXPECT_NE(jittered(5), jittered(6));
  // Init re-assigns without touching positions.
  band.SetInitialPos(3, 4);
  EXPECT_EQ(band.m_array[2].m_orbitVel.x, 3.0f);
  band.Init(2.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0, &globals);
  EXPECT_EQ(band.m_array[2].m_pos.y, 4.0f);
  EXPECT_EQ(band.m_array[0].m_acc.value, 2.0f);
  delete globals.random;
}

}  // namespace
