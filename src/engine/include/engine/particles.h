#pragma once
// The physics under the particle brushes, free of any painting: particle records, the two
// fixed-size containers of the flow and orbit brushes, the weight profiles that shape a band of
// particles, and a small Verlet engine of particles joined by springs for the spring brush.
// Single-precision floats in picture pixels (x to the right, y downward). A step allocates
// nothing; only adding particles or springs does.
//
// The particle arrays are handed as they are to the brush ghost, so the records stay plain
// (no virtual functions, no owned memory).
#include <cstdint>
#include <vector>

class CBrushGlobals;

struct ParticlePos {
  float x = 0.0f, y = 0.0f;
};
struct ParticleVel {
  float x = 0.0f, y = 0.0f;
};
struct ParticleAcc {
  float value = 0.0f;
};
struct ParticleWeight {
  float value = 1.0f;
  // The weight of a dab profile ("profile" codes 1 to 7) at t, clamped to 0..1; 1 for any other
  // code.
  static float GetWeightFromProfile(int profile, float t);
};
struct ParticleDamping {
  float value = 0.99f;
};
struct ParticleAge {
  uint32_t value = 0;
};

struct Particle {
  ParticlePos m_prevPos;  // before the last step
  ParticlePos m_pos;
  ParticleWeight m_weight;
  ParticleVel m_vel;
  ParticleDamping m_damping;
};

// A short-lived particle of the flow brush: its age in steps and the opacity of its next trail
// segment.
struct FlowParticle : Particle {
  ParticleAge m_age;
  float m_opacity = 0.0f;

  void Update(unsigned age, float x, float y, float vx, float vy, float weight, float damping, float opacity);
};

// A particle of the orbit brush's band, pulled toward the stylus.
struct OrbitParticle : Particle {
  ParticlePos m_orbitVel;
  ParticleAcc m_acc;

  void Update(float x, float y, float vx, float vy);
};

// A mass of the spring body. m_vel is a constant force added at every step; the velocity is
// implicit in m_pos - m_prevPos.
struct SpringParticle : Particle {
  SpringParticle(float x, float y, float fx, float fy, float damping, float weight);
  // One Verlet step with the particle's damping; Stabilize uses 0.9.
  void Update();
  void Stabilize();
  // Pins the particle with both points, which also sets its implicit velocity.
  void SetPosition(float px, float py, float x, float y);
  // Adds (dx, dy) to the implicit velocity of the next step.
  void AddVelocity(float dx, float dy);

 private:
  void step(float damping);
};

class Particles {
 public:
  unsigned m_count = 0;

  explicit Particles(unsigned count) : m_count(count) {}
  virtual ~Particles() = default;
  virtual Particle* Get() = 0;
};

// The flow brush's pool: particles 0 to m_active - 1 have been emitted this stroke.
class FlowParticles : public Particles {
 public:
  FlowParticle* m_array;
  unsigned m_active = 0;

  explicit FlowParticles(unsigned count);
  ~FlowParticles() override;
  FlowParticles(const FlowParticles&) = delete;
  FlowParticles& operator=(const FlowParticles&) = delete;

  // Forgets the emitted particles; the records keep their last positions.
  void Reset() { m_active = 0; }
  FlowParticle* Get() override { return m_array; }
  // Emits into slot `index` (its old position becomes the previous one) and counts it.
  void Emit(unsigned index, float x, float y, float vx, float vy, float weight, float damping);
};

// The orbit brush's band; every particle is live.
class OrbitParticles : public Particles {
 public:
  OrbitParticle* m_array;

  OrbitParticles(unsigned count, float baseAcc, float accStep, float weight, float weightJitter, float damping,
                 float dampingJitter, int profile, CBrushGlobals* globals);
  ~OrbitParticles() override;
  OrbitParticles(const OrbitParticles&) = delete;
  OrbitParticles& operator=(const OrbitParticles&) = delete;

  // Gives every particle its acceleration factor (the first the largest), its profile-shaped
  // jittered weight and its jittered damping; positions are left alone.
  void Init(float baseAcc, float accStep, float weight, float weightJitter, float damping, float dampingJitter,
            int profile, CBrushGlobals* globals);
  void SetInitialPos(float x, float y);
  OrbitParticle* Get() override { return m_array; }
};

// A spring between two particles it does not own. Limited springs (those given a maximum) stiffen
// sharply outside their length limits.
class Spring {
 public:
  SpringParticle* m_a;
  SpringParticle* m_b;
  ParticlePos m_delta;  // m_b - m_a at the last update
  float m_baseStiffness;
  float m_stiffness;  // applied when not limited; the last limit-adjusted stiffness otherwise
  float m_scaledStiffness;
  float m_length;
  float m_baseRestLength;
  float m_restLength;
  float m_minLength = -3.4028235e38f;
  float m_maxLength = 3.4028235e38f;
  bool m_limited = false;

  // Rest length: the ends' present distance.
  Spring(SpringParticle* a, SpringParticle* b, float stiffness);
  Spring(SpringParticle* a, SpringParticle* b, float stiffness, float rest);
  Spring(SpringParticle* a, SpringParticle* b, float stiffness, float rest, float max);
  Spring(SpringParticle* a, SpringParticle* b, float stiffness, float rest, float max, float min);

  void Init(SpringParticle* a, SpringParticle* b);
  void UpdateStiffness(float factor) { m_scaledStiffness = m_baseStiffness * factor; }
  void UpdateRestLength(float factor) { m_restLength = m_baseRestLength * factor; }
  // One relaxation pass: each end moves by the stiffness times the excess length toward the
  // other. Stabilize uses a stiffness of 0.1 and no limits.
  void Update();
  void Stabilize();

 private:
  void correct(float k);
};

// Which of the physics' two spring lists a spring joins: the first is the one drawn by the
// ghost and covered by the tile preload; both take part in every step.
enum class SpringList { First, Second };

class VerletPhysics {
 public:
  std::vector<SpringParticle*> m_particles;
  std::vector<Spring*> m_springs;
  std::vector<Spring*> m_secondarySprings;

  static constexpr int kStabilizeRounds = 50;

  VerletPhysics() = default;
  ~VerletPhysics();
  VerletPhysics(const VerletPhysics&) = delete;
  VerletPhysics& operator=(const VerletPhysics&) = delete;

  SpringParticle* AddParticle(float x, float y, float fx, float fy, float damping, float weight);
  Spring* AddSpring(SpringParticle* a, SpringParticle* b, float stiffness, SpringList list);
  Spring* AddSpring(SpringParticle* a, SpringParticle* b, float stiffness, float rest, SpringList list);
  Spring* AddSpring(SpringParticle* a, SpringParticle* b, float stiffness, float rest, float max, SpringList list);
  Spring* AddSpring(SpringParticle* a, SpringParticle* b, float stiffness, float rest, float max, float min,
                    SpringList list);

  void UpdateParticles();
  void UpdateSprings();
  void Update();
  void StabilizeParticles();
  void StabilizeSprings();
  // Exactly kStabilizeRounds rounds, converged or not.
  void Stabilize();
  void UpdateSpringsStiffness(float factor);
  void UpdateSpringLengths(float factor);

 private:
  Spring* add(Spring* s, SpringList list);
  template <class F>
  void each_spring(F f);
};
