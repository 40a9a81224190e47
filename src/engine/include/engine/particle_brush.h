#pragma once
// The particle brushes: brush objects that paint the trails of simulated particles as thin
// anti-aliased lines instead of dabs. ParticlesBrush holds what the three share: the particle
// count, the line renderers, the colour pipeline of the brush and of every particle (pick-up,
// colour variability, clone colour, paint well), noise, wind and flow-map sampling, and the
// drawing pass. FlowParticlesBrush emits short-lived particles that drift along a noise and
// flow field; OrbitParticlesBrush pulls a band of particles round the stylus; and
// SpringParticlesBrush drags a small mass-spring body behind it.
//
// A drawing pass runs in phases so that any number of threads lays exactly the same pixels:
// particle motion, every random draw, the pick-up from the picture as it was before the pass
// and the colour mixing on the calling thread; then the segments are composited by bands of
// rows shared among threads, each band drawing every segment that crosses it in particle
// order, so no two threads write the same pixel.
#include <cstdint>
#include <vector>

#include "engine/aa_line.h"
#include "engine/brush_object.h"
#include "engine/particles.h"

// The colours of one particle (or of the brush): mixed colours at the start and the end of the
// next segment, the colour before mixing, the colour picked up and the paint well.
struct ParticleColor {
  CPixel start = 0, end = 0, base = 0, pickup = 0, well = 0;
};

// One line of a drawing pass.
struct ParticleSegment {
  float x0, y0, o0;
  CPixel c0;
  float x1, y1, o1;
  CPixel c1;
  CRect rect;      // what the line may touch; empty lines are skipped
  unsigned owner;  // the particle drawing it
};

// The brush types of the three particle brushes.
inline constexpr CBrushType kOrbitParticlesType = 22;
inline constexpr CBrushType kFlowParticlesType = 23;
inline constexpr CBrushType kSpringParticlesType = 24;

class ParticlesBrush : public CBrush {
 public:
  int m_threadCount;
  CAntiAliasedLine** m_lines = nullptr;  // one per thread, during a stroke
  CRect** m_updateRects = nullptr;
  CAntiAliasedLine* m_line = nullptr;  // the calling thread's, for pick-up and preloading
  ParticleColor m_color;
  ParticleColor* m_particleColors = nullptr;  // one per particle, during a stroke
  float m_globalNoiseScale = 1.0f;
  float m_localNoiseScale = 1.0f;
  int m_strokeSeed = 0;
  int m_localSeed = 65536;
  float m_windX = 0.0f, m_windY = 0.0f;
  uint8_t m_blendMode = kBlendMix;
  unsigned m_particleCount = 1;

  ParticlesBrush(CBrushType type, CBrushGlobals* globals);
  ~ParticlesBrush() override;
  ParticlesBrush(const ParticlesBrush&) = delete;
  ParticlesBrush& operator=(const ParticlesBrush&) = delete;

  void SetUp() override;
  void SetUpStroke(picture* p, canvas* c, mask_entry* m) override;
  void EndStroke(CRect& rect) override;
  CPixel GetColor() override;
  void SetColor(CPixel) override {}

  // The particle count of the current variant for its dab type (and spring geometry).
  static unsigned GetParticleCount();
  // The noise frequency of a scale setting; above 0.99 means white noise.
  static float GetNoiseScale(float setting);
  // Noise offsets at a point times `amount`; zeros (and no random draw) for amounts <= 0.001.
  void GetNoise(float x, float y, float& nx, float& ny, int seed, float scale, float amount);
  void SetupWind();
  // The flow map around a point: the gradient from bright toward dark over `step` samples and
  // the sample `step` rows below.
  static void GetFlowmapData(float x, float y, int step, float& gx, float& gy, float& value);
  CAntiAliasedLine* GetLine();
  CRect* GetUpdateRect();
  // The pixels a segment may touch, widened to at least 3 by 3 pixels and clipped to the picture.
  void GetParticleRect(float x0, float y0, float x1, float y1, CRect& rect);

  void InitColors(BrushTrackingState* state, ParticleColor& color);
  void InitParticleColors(BrushTrackingState* state, float x, float y, ParticleColor& color);
  void PreprocessColors(BrushTrackingState* prev, BrushTrackingState* cur, CAntiAliasedLine* line, ParticleColor& color,
                        float opacity);
  void PostprocessColors(BrushTrackingState* cur, ParticleColor& color);
  void PreprocessParticleColors(BrushTrackingState* prev, BrushTrackingState* cur, CAntiAliasedLine* line, float x0,
                                float y0, float x1, float y1, ParticleColor& color, float opacity);
  void PostprocessParticleColors(BrushTrackingState* state, float x, float y, ParticleColor& color);
  CPixel GetParticleColor(BrushTrackingState* state);

 protected:
  // Fraction (0 to 1) of a particle setting's controller, and of the classic ones.
  static float particle_fraction(int8_t animator, bool invert, BrushTrackingState* state);
  static float opacity_fraction(BrushTrackingState* state);
  static float radius_fraction(BrushTrackingState* state);
  // "min-radius-fraction" + f (1 - "min-radius-fraction") for the radius controller's f.
  static float size_factor(BrushTrackingState* state);
  // The paper grain strength of a point and the opacity factor of the grain at a position.
  static float grain_strength(BrushTrackingState* state);
  static float grain_factor(float strength, float x, float y);
  // The paper grain byte under a position (255 without paper).
  static float paper_grain(float x, float y);
  // The wind vector from the animated direction at a point; `treatment` is the angle
  // treatment of the direction controller.
  void animated_wind(BrushTrackingState* state, int treatment, float& wx, float& wy);
  // The colour of a segment's start and end: the particle's, or the brush's own when the clone
  // source gives the colour.
  const ParticleColor& drawn_colors(const ParticleColor& particle) const;
  // A random value from the shared generator, 0 to 1.
  float uniform();

  // The drawing pass (see the file comment): segments are added, then the tiles under them and
  // under the particles' rectangles preloaded, the colours filled in, and the whole composited.
  std::vector<ParticleSegment> m_segments;
  void begin_pass();
  // Adds a particle's segment (colours and opacities to be filled in later); returns its index.
  size_t add_segment(float x0, float y0, float x1, float y1, unsigned owner);
  // Adds a particle's step to the preloaded area; cover_steps adds those of an array.
  void cover(float x0, float y0, float x1, float y1);
  template <class P>
  void cover_steps(const P* particles, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
      cover(particles[i].m_prevPos.x, particles[i].m_prevPos.y, particles[i].m_pos.x, particles[i].m_pos.y);
  }
  void preload();
  // Composites the segments and returns what they touched; the tiles are unlocked afterwards.
  CRect composite();
  void end_pass();
  void free_stroke();
  void allocate_colors(unsigned count);

 private:
  CRect m_preloadArea;
  bool m_preloaded = false;
  int threads_for_pass() const;
  void composite_bands(int bands, const CRect& area);
  void pick_up(CAntiAliasedLine* line, float x0, float y0, float x1, float y1, float opacity, ParticleColor& color,
               BrushTrackingState* at);
  void mix(BrushTrackingState* at, ParticleColor& color);
};

class FlowParticlesBrush : public ParticlesBrush {
 public:
  static constexpr unsigned kMaxAge = 16;
  static constexpr int kFlowmapStep = 10;

  unsigned m_maxAge = kMaxAge;
  unsigned m_emitPerStep = 1;
  float m_stepLength = 0.0f;
  FlowParticles* m_particles = nullptr;

  static CBrush* Create(CBrushType type, CBrushGlobals* globals);
  ~FlowParticlesBrush() override;

  void SetUp() override;
  void SetUpStroke(picture* p, canvas* c, mask_entry* m) override;
  void PaintVector(BrushTrackingState* prev, BrushTrackingState* cur, bool first, BlendMode mode, bool last) override;
  void EndStroke(CRect& rect) override;
  virtual void PaintVector_Parallel(BrushTrackingState* prev, BrushTrackingState* cur, bool first, float x, float y,
                                    float radius);

  void GetFlowData(float x, float y, float vx, float vy, float& fx, float& fy, unsigned age, unsigned index,
                   BrushTrackingState* state, float& gradient, float& value);
  void UpdateParticles(BrushTrackingState* cur, float opacity);
  void GetParticleData(float x, float y, float& px, float& py, float& vx, float& vy, float& weight, float& damping,
                       BrushTrackingState* state, float radius);
  void GetInitialPos(float x, float y, float& px, float& py, float& dirX, float& dirY, BrushTrackingState* state,
                     float radius);
  void PreloadTiles();

 protected:
  using ParticlesBrush::ParticlesBrush;

 private:
  float m_pointOpacity = 0.0f;
};

class OrbitParticlesBrush : public ParticlesBrush {
 public:
  static constexpr int kSubSteps = 2;
  static constexpr int kFlowmapStep = 10;

  float m_timeStep = 0.0f;
  float m_baseAcc = 0.0f;
  float m_accStep = 0.0f;
  OrbitParticles* m_particles = nullptr;

  static CBrush* Create(CBrushType type, CBrushGlobals* globals);
  ~OrbitParticlesBrush() override;

  void SetUp() override;
  void SetUpStroke(picture* p, canvas* c, mask_entry* m) override;
  void PaintVector(BrushTrackingState* prev, BrushTrackingState* cur, bool first, BlendMode mode, bool last) override;
  void EndStroke(CRect& rect) override;
  virtual void PaintVector_Parallel(BrushTrackingState* prev, BrushTrackingState* cur, float opacity, float grain);

  void UpdateParticles(BrushTrackingState* cur, float forceX, float forceY, float targetX, float targetY,
                       float noiseReach);
  void PreloadTiles();

 protected:
  using ParticlesBrush::ParticlesBrush;
};

class SpringParticlesBrush : public ParticlesBrush {
 public:
  static constexpr int kFlowmapStep = 5;

  bool m_ghostPending = false;
  VerletPhysics* m_particles = nullptr;

  static CBrush* Create(CBrushType type, CBrushGlobals* globals);
  ~SpringParticlesBrush() override;

  void SetUp() override;
  void SetUpStroke(picture* p, canvas* c, mask_entry* m) override;
  void PaintVector(BrushTrackingState* prev, BrushTrackingState* cur, bool first, BlendMode mode, bool last) override;
  void EndStroke(CRect& rect) override;

  void InitPhysics(float x, float y, BrushTrackingState* state);
  SpringParticle* AddParticle(float x, float y);
  Spring* AddSpring(SpringParticle* a, SpringParticle* b, float rest, float max, SpringList list);
  Spring* AddSpring(SpringParticle* a, SpringParticle* b, float rest, float max, float min, float scale,
                    SpringList list);
  void UpdateParticles(float x, float y, BrushTrackingState* state);
  void UpdateSprings(BrushTrackingState* state);
  CRect RenderParticles(float opacity, BrushTrackingState* prev, BrushTrackingState* cur, BlendMode mode);
  void PreloadTiles();

 protected:
  using ParticlesBrush::ParticlesBrush;

 private:
  float jittered_stiffness();
  float length_factor(BrushTrackingState* state) const;
  void build_nucleus(float x, float y, BrushTrackingState* state);
  void build_chain(float x, float y);
  void build_geometric(float x, float y);
  void add_paths_and_links(float opacity, float grain);
};

// Registers the three particle brushes for their brush types.
void RegisterParticleBrushes();
