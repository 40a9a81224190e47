#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/brush_definition.h"
#include "engine/expressions.h"
#include "engine/particle_brush.h"
#include "engine/random_data.h"
#include "stroke_test_fixture.h"

namespace {

// What the brushes hand to the host: changed rectangles and the ghost's particles.
struct HostLog {
  CRect reported;
  unsigned flow_count = 99, orbit_count = 99, spring_count = 99;
  const void* flow = nullptr;
  const void* orbit = nullptr;
  const void* springs = nullptr;
};
HostLog g_log;

void log_update(Rect* r, short count, bool) {
  for (short i = 0; i < count; ++i) g_log.reported.Add(CRect(r[i].top, r[i].left, r[i].bottom, r[i].right));
}
void log_flow(unsigned n, const FlowParticle* p) {
  g_log.flow_count = n;
  g_log.flow = p;
}
void log_orbit(unsigned n, const OrbitParticle* p) {
  g_log.orbit_count = n;
  g_log.orbit = p;
}
void log_spring(SpringParticle* const* p, unsigned n, Spring* const*, unsigned) {
  g_log.spring_count = n;
  g_log.springs = p;
}
// A flow map that brightens downward: two levels per row.
void downward_flow_map(int16_t row, int16_t, int16_t count, unsigned char* out) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(std::clamp(row * 2, 0, 255));
}

constexpr unsigned kParticleWhite = 0x00FFFFFF;

// The particle brushes painting through the engine's stroke entries into a white document.
class ParticleBrushTest : public StrokeTest {
 protected:
  CBrushGlobals globals;
  CBrushGlobals* saved_globals = nullptr;
  TessaryGlobalFunctions saved_functions;
  std::unique_ptr<CBrush> brush;

  void SetUp() override {
    StrokeTest::SetUp();
    saved_functions = glbFunc;
    omp_set_num_threads(4);
    globals.Init();
    saved_globals = host.fBrushGlobals;
    host.fBrushGlobals = &globals;
    host.cur_color_rgb = 0;  // black on white: every touched pixel turns grey
    host.gMulticoreEnabled = true;
    BrushDefinition& d = host.bdef;
    d.radius = 10.0f;
    d.boost = 1.0f;
    d.grain = 0.0f;
    d.color_variability_type = 1;
    d.profile = kProfileLinear;
    d.particle_count = 0.1f;
    d.particle_weight = 1.0f;
    d.particle_damping = 0.1f;
    d.particle_global_noise = d.particle_local_noise = 0.1f;
    d.particle_global_noise_scale = d.particle_local_noise_scale = 0.5f;
    d.particle_orbit_velocity = d.particle_orbit_acceleration = d.particle_orbit_gravity = 0.5f;
    d.particle_emission_jitter = 1.0f;
    d.particle_spring_stiffness = 0.5f;
    d.particle_spring_min_length = 0.25f;
    d.particle_spring_path_opacity = d.particle_spring_link_opacity = 1.0f;
    d.particle_spring_geometry = 2;
    for (int8_t BrushDefinition::*a :
         {&BrushDefinition::particle_wind_strength_animator, &BrushDefinition::particle_wind_direction_animator,
          &BrushDefinition::particle_global_noise_animator, &BrushDefinition::particle_local_noise_animator,
          &BrushDefinition::particle_spring_stiffness_animator, &BrushDefinition::particle_orbit_gravity_animator,
          &BrushDefinition::particle_emission_jitter_animator})
      d.*a = kAnimatorNone;
    glbFunc.output_point_update = log_update;
    glbFunc.SetFlowParticlesGhost = log_flow;
    glbFunc.SetOrbitParticlesGhost = log_orbit;
    glbFunc.SetSpringParticlesGhost = log_spring;
    g_log = HostLog{};
    g_log.reported.Nullify();
  }
  void TearDown() override {
    brush.reset();
    globals.current[0] = nullptr;
    delete globals.random;
    host.fBrushGlobals = saved_globals;
    glbFunc = saved_functions;
    omp_set_num_threads(omp_get_num_procs());
    StrokeTest::TearDown();
  }

  // A fresh brush of the dab type, set up from a seeded generator and made current.
  template <class T = CBrush>
  T* make(int dab_type) {
    host.bdef.dab_type = dab_type;
    globals.random->SetSeed(4242);
    brush.reset(BrushTypeForDabType(dab_type) == kFlowParticlesType
                    ? FlowParticlesBrush::Create(kFlowParticlesType, &globals)
                : BrushTypeForDabType(dab_type) == kOrbitParticlesType
                    ? OrbitParticlesBrush::Create(kOrbitParticlesType, &globals)
                    : SpringParticlesBrush::Create(kSpringParticlesType, &globals));
    brush->SetUp();
    globals.current[0] = brush.get();
    return static_cast<T*>(brush.get());
  }
  static std::vector<std::pair<double, double>> path() {
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i <= 24; ++i) p.emplace_back(300.0 + 4.0 * i, 300.0 + 1.5 * i);
    return p;
  }
  // Strokes the path with a fresh brush from a white document; the document's pixels.
  std::vector<uint32_t> paint(int dab_type, int threads = 0) {
    return paint_on_threads(std::vector<uint32_t>(static_cast<size_t>(W) * H, kParticleWhite), threads, [&] {
      make(dab_type);
      stroke(path());
    });
  }
};

struct PaintCase {
  const char* name;
  int dab_type;
  int geometry;
  float count;  // "particle-count"
  int reach;    // how far beyond the path a trail may go
};

// Every brush paints grey trails of the black colour near the path, reports every pixel it
// changes, and paints the same pixels from the same seed whatever the number of threads.
TEST_F(ParticleBrushTest, BrushesPaintNearThePathAndReportWhatTheyChange) {
  const PaintCase cases[] = {
      // Flow: emitted within a radius, then up to 16 steps of sqrt(radius) x 5 pixels.
      {"flow", 29, 0, 0.1f, 10 + 16 * 16},
      // A pool of 308: passes of several hundred trails, composited on several threads.
      {"flow, 308 particles", 29, 0, 0.6f, 10 + 16 * 16},
      // Orbit: the band is heavy (a tiny time step against large accelerations); at full
      // velocity, acceleration and gravity it gets going within the short path.
      {"orbit", 28, 0, 0.1f, 60},
      // Spring: the body trails the pinned particle within its longest spring (4 radii).
      {"spring nucleus", 30, 0, 0.1f, 40},
      {"spring chain", 30, 1, 0.1f, 40},
      {"spring geometric", 30, 2, 0.1f, 40},
  };
  for (const PaintCase& c : cases) {
    host.bdef.particle_spring_geometry = static_cast<int16_t>(c.geometry);
    host.bdef.particle_count = c.count;
    host.bdef.particle_orbit_velocity = host.bdef.particle_orbit_acceleration = host.bdef.particle_orbit_gravity = 1.0f;
    g_log.reported.Nullify();
    const std::vector<uint32_t> pixels = paint(c.dab_type);
    int changed = 0, outside_report = 0, outside_reach = 0, coloured = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * W + x] & 0x00FFFFFF;
        if (p == kParticleWhite) continue;
        ++changed;
        const int r = p >> 16, g = (p >> 8) & 255, b = p & 255;
        if (r != g || g != b) ++coloured;
        const CRect& rep = g_log.reported;
        if (x < rep.left || x >= rep.right || y < rep.top || y >= rep.bottom) ++outside_report;
        if (x < 300 - c.reach || x > 396 + c.reach || y < 300 - c.reach || y > 336 + c.reach) ++outside_reach;
      }
    EXPECT_GT(changed, 40) << c.name;
    EXPECT_EQ(coloured, 0) << c.name;
    EXPECT_EQ(outside_report, 0) << c.name;
    EXPECT_EQ(outside_reach, 0) << c.name;
    EXPECT_EQ(paint(c.dab_type, 1), pixels) << c.name << ": one thread";
  }
}

TEST_F(ParticleBrushTest, ParticleCountsFollowDabTypeAndGeometry) {
  struct Case {
    int dab_type, geometry;
    float setting;
    unsigned count;
  };
  const Case cases[] = {
      {28, 0, 0.0f, 1},   {29, 0, 0.0f, 1},   {30, 0, 0.0f, 1},   {30, 1, 0.0f, 3},  {30, 2, 0.0f, 4},
      {28, 0, 1.0f, 256}, {29, 0, 1.0f, 513}, {30, 0, 1.0f, 64},  {30, 1, 1.0f, 64}, {30, 2, 1.0f, 64},
      {30, 3, 1.0f, 1},   {5, 0, 1.0f, 1},    {29, 0, 0.5f, 257}, {29, 0, -4.0f, 1}, {29, 0, 7.0f, 513},
  };
  for (const Case& c : cases) {
    host.bdef.dab_type = c.dab_type;
    host.bdef.particle_spring_geometry = static_cast<int16_t>(c.geometry);
    host.bdef.particle_count = c.setting;
    EXPECT_EQ(ParticlesBrush::GetParticleCount(), c.count) << c.dab_type << "/" << c.geometry << " at " << c.setting;
  }
}

// Noise: white below a scale setting of 0.005, Perlin otherwise; nothing (and no random
// draw) for amounts of 0.001 or less.
TEST_F(ParticleBrushTest, NoiseScalesAndSamples) {
  EXPECT_EQ(ParticlesBrush::GetNoiseScale(0.0f), 1.0f);
  EXPECT_EQ(ParticlesBrush::GetNoiseScale(0.004f), 1.0f);
  EXPECT_NEAR(ParticlesBrush::GetNoiseScale(0.2f), std::pow(0.8, 16), 1e-7);
  EXPECT_NEAR(ParticlesBrush::GetNoiseScale(0.5f), 0.00525f, 1e-7f);
  EXPECT_NEAR(ParticlesBrush::GetNoiseScale(1.0f), 0.00025f, 1e-9f);

  auto* b = make<ParticlesBrush>(29);
  float nx = 5, ny = 5;
  const int32_t before = globals.random->state;
  b->GetNoise(10, 20, nx, ny, 3, 1.0f, 0.001f);
  EXPECT_EQ(nx, 0.0f);
  EXPECT_EQ(ny, 0.0f);
  EXPECT_EQ(globals.random->state, before);
  b->GetNoise(10, 20, nx, ny, 3, 1.0f, 0.5f);  // white: two draws
  EXPECT_NE(globals.random->state, before);
  EXPECT_LE(std::fabs(nx), 0.5f);
  EXPECT_LE(std::fabs(ny), 0.5f);
  const int32_t after = globals.random->state;
  b->GetNoise(10, 20, nx, ny, 3, 0.01f, 0.5f);  // smooth: no draw, the seed is the third axis
  EXPECT_EQ(globals.random->state, after);
  using Vimbo::Tessary::BrushEngine::PerlinNoise;
  EXPECT_FLOAT_EQ(nx, PerlinNoise::Noise(0.1f, 0.2f, 3.0f) * 0.5f);
  EXPECT_FLOAT_EQ(ny, PerlinNoise::Noise(0.1f, 0.2f, 4.0f) * 0.5f);

  host.bdef.particle_wind_strength = 2.0f;
  host.bdef.particle_wind_direction = static_cast<float>(M_PI / 2);
  b->SetupWind();
  EXPECT_NEAR(b->m_windX, 0.0f, 1e-6f);
  EXPECT_NEAR(b->m_windY, -2.0f, 1e-6f);  // y grows downward: the wind blows up the page
}

// The flow map's gradient points from bright toward dark; the value is the sample `step`
// rows below.
TEST_F(ParticleBrushTest, FlowMapSampling) {
  glbFunc.FlowMap_GetGrain = downward_flow_map;
  float gx, gy, value;
  ParticlesBrush::GetFlowmapData(49.6f, 39.5f, 10, gx, gy, value);
  EXPECT_FLOAT_EQ(value, 100 / 255.0f);  // row 40 + 10
  EXPECT_FLOAT_EQ(gy, -40 / 255.0f);
  EXPECT_FLOAT_EQ(gx, 0.0f);
}

TEST_F(ParticleBrushTest, SegmentRectanglesAreAtLeastThreePixelsAndClipped) {
  auto* b = make<ParticlesBrush>(29);
  b->SetUpStroke(doc, doc, nullptr);
  CRect r;
  b->GetParticleRect(100.2f, 100.2f, 100.2f, 100.2f, r);  // a segment of no length
  EXPECT_LE(r.left, 100);
  EXPECT_GE(r.right, 101);
  EXPECT_GE(r.right - r.left, 3);
  EXPECT_GE(r.bottom - r.top, 3);
  b->GetParticleRect(0.5f, 0.5f, 0.5f, 0.5f, r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  b->GetParticleRect(-50, -50, -40, -45, r);
  EXPECT_TRUE(r.left >= r.right || r.top >= r.bottom);
  b->EndStroke(r);
  EXPECT_TRUE(r.left > r.right);  // always empty
}

// Painting a flow brush point by point: emission fills the pool in index order, a few
// particles per point, and every live particle takes the point's opacity when sketching is off.
TEST_F(ParticleBrushTest, FlowEmissionAndOpacity) {
  struct Case {
    float setting;
    unsigned pool, per_point;
  };
  for (const Case& c : {Case{15.0f / 512, 16, 1}, Case{1.0f, 513, 32}}) {
    host.bdef.particle_count = c.setting;
    host.bdef.opacity = 0.6f;
    auto* b = make<FlowParticlesBrush>(29);
    ASSERT_EQ(b->m_particles->m_count, c.pool);
    EXPECT_EQ(b->m_emitPerStep, c.per_point);
    b->SetUpStroke(doc, doc, nullptr);
    std::vector<BrushSavePnt> pts(20);
    std::vector<BrushTrackingState> st(20);
    for (int i = 0; i < 20; ++i) {
      pts[i].x = fix(200 + 3 * i);
      pts[i].y = fix(200);
      pts[i].pressure = 0x10000;
      st[i].point = &pts[i];
      b->PaintVector(i ? &st[i - 1] : nullptr, &st[i], i == 0, kBlendMix, false);
      EXPECT_EQ(b->m_particles->m_active, std::min(c.pool, (i + 1) * c.per_point)) << "point " << i;
      if (i == 0) {
        EXPECT_EQ(g_log.flow_count, c.pool);  // the ghost shows the pool
        EXPECT_EQ(g_log.flow, b->m_particles->m_array);
      }
    }
    for (unsigned i = 0; i < b->m_particles->m_active; ++i) {
      const FlowParticle& p = b->m_particles->m_array[i];
      if (p.m_age.value > 0) {
        EXPECT_FLOAT_EQ(p.m_opacity, 0.6f);
      }
    }
    CRect r;
    b->EndStroke(r);
    EXPECT_EQ(g_log.flow_count, 0u);
    EXPECT_EQ(g_log.flow, nullptr);
  }
}

// The field direction: a new particle follows the field alone; an older one keeps its old
// direction when the settings are weak (all zero: the total is 0.01 and q = 0.01^4).
TEST_F(ParticleBrushTest, FlowDirectionField) {
  auto* b = make<FlowParticlesBrush>(29);
  BrushDefinition& d = host.bdef;
  d.particle_global_noise = d.particle_local_noise = 0.0f;
  float fx0, fy0, fx1, fy1, gradient, value;
  b->GetFlowData(150, 160, 0, 0, fx0, fy0, 0, 3, nullptr, gradient, value);
  b->GetFlowData(150, 160, 100, -100, fx1, fy1, 0, 3, nullptr, gradient, value);
  EXPECT_EQ(fx0, fx1);
  EXPECT_EQ(fy0, fy1);
  EXPECT_LE(std::fabs(fx0), 1.0f);  // two noises of at most 0.005 over 0.01
  EXPECT_EQ(gradient, 0.0f);
  EXPECT_EQ(value, 1.0f);
  b->GetFlowData(150, 160, 100, -100, fx1, fy1, 1, 3, nullptr, gradient, value);
  EXPECT_NEAR(fx1, 100.0f, 1e-3f);
  EXPECT_NEAR(fy1, -100.0f, 1e-3f);
  // A strong flow map setting steers down its gradient.
  glbFunc.FlowMap_GetGrain = downward_flow_map;
  d.particle_flowmap = 1.0f;
  b->GetFlowData(150, 40, 0, 0, fx1, fy1, 0, 3, nullptr, gradient, value);
  EXPECT_LT(fy1, -0.05f);  // toward the darker rows above
  EXPECT_NEAR(gradient, 40 / 255.0f, 1e-6f);
}

// The spring bodies: which springs join which particles, in which list, with which limits.
TEST_F(ParticleBrushTest, SpringBodies) {
  BrushDefinition& d = host.bdef;
  d.particle_count = 0.0f;
  auto ends = [](const std::vector<Spring*>& springs, const std::vector<SpringParticle*>& ps) {
    std::vector<std::pair<int, int>> out;
    for (const Spring* s : springs) {
      const auto a = std::find(ps.begin(), ps.end(), s->m_a) - ps.begin();
      const auto b = std::find(ps.begin(), ps.end(), s->m_b) - ps.begin();
      out.emplace_back(static_cast<int>(a), static_cast<int>(b));
    }
    return out;
  };
  using Pairs = std::vector<std::pair<int, int>>;

  d.particle_spring_geometry = 1;  // chain of 3, all on the stylus, closed into a loop
  auto* chain = make<SpringParticlesBrush>(30);
  chain->InitPhysics(100, 80, nullptr);
  const VerletPhysics& c = *chain->m_particles;
  ASSERT_EQ(c.m_particles.size(), 3u);
  EXPECT_EQ(ends(c.m_springs, c.m_particles), (Pairs{{0, 1}, {1, 2}, {0, 2}}));
  for (const Spring* s : c.m_springs) EXPECT_FLOAT_EQ(s->m_maxLength, 2 * d.radius);
  for (const SpringParticle* p : c.m_particles) EXPECT_EQ(p->m_pos.x, 100.0f);

  d.particle_spring_geometry = 2;  // geometric of 4: spokes, rim and its closing chord
  auto* geo = make<SpringParticlesBrush>(30);
  geo->InitPhysics(100, 80, nullptr);
  const VerletPhysics& g = *geo->m_particles;
  EXPECT_EQ(ends(g.m_springs, g.m_particles), (Pairs{{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}}));
  EXPECT_TRUE(g.m_secondarySprings.empty());
  const Spring& chord = *g.m_springs[2];
  EXPECT_FLOAT_EQ(chord.m_maxLength, 4 * chord.m_length);
  EXPECT_FLOAT_EQ(chord.m_minLength, chord.m_length / 4);
  EXPECT_FLOAT_EQ(g.m_springs[0]->m_maxLength, 2 * d.radius * d.particle_spring_min_length);

  d.particle_count = 1.5f / 60;  // five: the inner chords 1-3 and 2-4 brace without being drawn
  auto* five = make<SpringParticlesBrush>(30);
  five->InitPhysics(100, 80, nullptr);
  const VerletPhysics& f = *five->m_particles;
  EXPECT_EQ(ends(f.m_secondarySprings, f.m_particles), (Pairs{{1, 3}, {2, 4}}));
  EXPECT_EQ(f.m_springs.size(), 8u);

  d.particle_count = 0.0f;
  d.particle_spring_geometry = 0;  // a nucleus of one particle has no springs
  auto* one = make<SpringParticlesBrush>(30);
  one->InitPhysics(100, 80, nullptr);
  EXPECT_EQ(one->m_particles->m_particles.size(), 1u);
  EXPECT_TRUE(one->m_particles->m_springs.empty());
}

// The ghost: the spring body is handed over at the second point, the orbit band at the first;
// both are cleared at the stroke's end.
TEST_F(ParticleBrushTest, GhostsFollowTheStroke) {
  make(30);
  BrushSavePnt p{};
  p.pressure = 0x10000;
  p.x = fix(100);
  p.y = fix(100);
  BrushEngine_brush_first_point(&p, params, nozzle, false, 0, nullptr, 0.0, nullptr);
  EXPECT_EQ(g_log.spring_count, 99u);
  p.x = fix(120);
  BrushEngine_brush_next_point(&p, params, nozzle, false, 0, nullptr, 0.0, nullptr);
  EXPECT_EQ(g_log.spring_count, 10u);
  BrushEngine_brush_draw_end(0);
  EXPECT_EQ(g_log.spring_count, 0u);
  EXPECT_EQ(g_log.springs, nullptr);

  make(28);
  p.x = fix(100);
  BrushEngine_brush_first_point(&p, params, nozzle, false, 0, nullptr, 0.0, nullptr);
  EXPECT_EQ(g_log.orbit_count, 26u);
  BrushEngine_brush_draw_end(0);
  EXPECT_EQ(g_log.orbit_count, 0u);
}

// Seeds per stroke: the local noise moves on by 256 every stroke; the global noise moves with
// every stroke of the orbit and spring brushes, and of the flow brush only with
// "particle-flow-randomize-chaos".
TEST_F(ParticleBrushTest, NoiseSeedsPerStroke) {
  struct Case {
    int dab_type;
    uint8_t chaos;
    int stroke_seed_step;
  };
  for (const Case& c : {Case{29, 0, 0}, Case{29, 1, 1}, Case{28, 0, 1}, Case{30, 0, 1}}) {
    host.bdef.particle_flow_randomize_chaos = c.chaos;
    auto* b = make<ParticlesBrush>(c.dab_type);
    EXPECT_EQ(b->m_localSeed, 65536);
    EXPECT_EQ(b->m_strokeSeed, 0);
    for (int stroke = 1; stroke <= 2; ++stroke) {
      b->SetUpStroke(doc, doc, nullptr);
      CRect r;
      b->EndStroke(r);
      EXPECT_EQ(b->m_localSeed, 65536 + 256 * stroke) << c.dab_type;
      EXPECT_EQ(b->m_strokeSeed, c.stroke_seed_step * stroke) << c.dab_type << " chaos " << int(c.chaos);
    }
  }
}

// Wind: the static vector points along the direction (y downward); an animated direction adds
// the controller's fraction of a turn and points the other way. Spring particles feel a fifth.
TEST_F(ParticleBrushTest, SpringParticlesFeelTheWind) {
  BrushDefinition& d = host.bdef;
  d.particle_count = 0.0f;
  d.particle_spring_geometry = 1;  // three particles
  d.particle_global_noise = d.particle_local_noise = 0.0f;
  d.particle_wind_strength = 1.0f;
  d.particle_wind_direction = 0.0f;
  BrushSavePnt p{};
  p.x = fix(50);
  p.y = fix(50);
  p.pressure = 0x4000;  // a quarter turn
  BrushTrackingState at{&p, 0, 0, 0};
  auto* still = make<SpringParticlesBrush>(30);
  still->InitPhysics(50, 50, &at);
  for (const SpringParticle* q : still->m_particles->m_particles) {
    EXPECT_NEAR(q->m_vel.x, 0.2f, 1e-6f);
    EXPECT_NEAR(q->m_vel.y, 0.0f, 1e-6f);
  }
  d.particle_wind_direction_animator = kAnimatorPressure;
  auto* turning = make<SpringParticlesBrush>(30);
  turning->InitPhysics(50, 50, &at);
  const auto& ps = turning->m_particles->m_particles;
  EXPECT_NEAR(ps[0]->m_vel.x, 0.2f, 1e-6f);  // the pinned particle keeps its built force
  for (size_t i = 1; i < ps.size(); ++i) {
    EXPECT_NEAR(ps[i]->m_vel.x, 0.0f, 1e-6f);
    EXPECT_NEAR(ps[i]->m_vel.y, 0.2f, 1e-6f);
  }
}

// Paper grain scales the trails: at full grain strength a paper of zeros lets nothing through.
TEST_F(ParticleBrushTest, FullGrainOnBlankPaperPaintsNothing) {
  glbFunc.Paper_GetGrain = [](int16_t, int16_t, int16_t count, unsigned char* out) {
    for (int i = 0; i < count; ++i) out[i] = 0;
  };
  host.bdef.grain = 1.0f;
  host.bdef.particle_spring_link_opacity = 0.0f;  // links take the grain at one end only
  for (int dab_type : {28, 29, 30}) {
    const std::vector<uint32_t> pixels = paint(dab_type);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kParticleWhite), static_cast<long>(pixels.size())) << dab_type;
  }
}

// One orbit sub-step: the velocity is pulled toward the target by damping x acceleration, pushed
// by the force, decays by 0.99, and moves the particle by (gravity + 0.01) / 65536 of itself.
TEST_F(ParticleBrushTest, OrbitSubStep) {
  BrushDefinition& d = host.bdef;
  d.particle_count = 0.0f;  // one particle: acceleration = "particle-orbit-velocity" x 16 + 1
  d.particle_local_noise = 0.0f;
  struct Case {
    float gravity, vx, target_x, force_x;
    float new_vx, new_x;
  };
  const float damping = 1.0f - 0.99f * d.particle_damping, acc = 0.5f * 16 + 1;
  const Case cases[] = {
      {0.0f, 65536.0f, 10.0f, 0.0f, 0.99f * 65536.0f, 10.0f + 0.0099f},
      {1.0f, 65536.0f, 10.0f, 0.0f, 0.99f * 65536.0f, 10.0f + 0.9999f},
      {1.0f, 0.0f, 20.0f, 0.0f, 0.99f * 10.0f * damping * acc, 10.0012372f},
      {1.0f, 0.0f, 10.0f, 3.0f, 0.99f * 3.0f * acc, 10.000412f},
  };
  for (const Case& c : cases) {
    d.particle_orbit_gravity = c.gravity;
    auto* b = make<OrbitParticlesBrush>(28);
    ASSERT_EQ(b->m_particles->m_count, 1u);
    OrbitParticle& p = b->m_particles->m_array[0];
    p.m_pos = {10.0f, 20.0f};
    p.m_orbitVel = {c.vx, 0.0f};
    b->UpdateParticles(nullptr, c.force_x, 0.0f, c.target_x, 20.0f, 40.0f);
    EXPECT_NEAR(p.m_orbitVel.x, c.new_vx, std::fabs(c.new_vx) * 1e-6f) << c.gravity << " " << c.vx;
    EXPECT_NEAR(p.m_pos.x, c.new_x, 1e-5f) << c.gravity << " " << c.vx;
    EXPECT_EQ(p.m_prevPos.x, 10.0f);
    EXPECT_EQ(p.m_pos.y, 20.0f);
  }
}

// A later spring point draws the body as the last step left it, then steps the physics and
// pins particle 0 to the stylus with both points; the first point only builds the body.
TEST_F(ParticleBrushTest, SpringPointPinsTheFirstParticle) {
  auto* b = make<SpringParticlesBrush>(30);
  b->SetUpStroke(doc, doc, nullptr);
  BrushSavePnt p0{}, p1{};
  p0.pressure = p1.pressure = 0x10000;
  p0.x = fix(100);
  p0.y = p1.y = fix(90);
  p1.x = fix(112);
  BrushTrackingState s0{&p0, 0, 0, 0}, s1{&p1, 0, 0, 0};
  const std::vector<uint32_t> before = all_pixels();
  b->PaintVector(nullptr, &s0, true, kBlendMix, false);
  EXPECT_EQ(all_pixels(), before);
  ASSERT_EQ(b->m_particles->m_particles.size(), 10u);
  const SpringParticle& pin = *b->m_particles->m_particles[0];
  EXPECT_EQ(pin.m_pos.x, 100.0f);
  b->PaintVector(&s0, &s1, false, kBlendMix, false);
  EXPECT_EQ(pin.m_prevPos.x, 100.0f);
  EXPECT_EQ(pin.m_pos.x, 112.0f);
  EXPECT_EQ(pin.m_pos.y, 90.0f);
  EXPECT_NE(all_pixels(), before);  // the rim's links, drawn where the body was built
  CRect r;
  b->EndStroke(r);
}

// With "clone-sample" on but no clone source the colours come from the current colour.
TEST_F(ParticleBrushTest, CloneSampleWithoutSourceUsesTheCurrentColour) {
  for (int dab_type : {28, 29, 30}) {
    host.bdef.clone_sample = 0;
    const std::vector<uint32_t> plain = paint(dab_type);
    host.bdef.clone_sample = 1;
    EXPECT_EQ(paint(dab_type), plain) << dab_type;
  }
}

}  // namespace
