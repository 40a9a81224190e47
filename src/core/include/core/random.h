#pragma once
// Park-Miller minimal standard random sources (multiplier 16,807, modulus 2^31 - 1) computed
// with Schrage's method, so a sequence is fully determined by its seed. Three independent
// states: one per CRandom object, the engine state (urand, eng_rnd) and the classic state
// (FixRand, rnd, start_rnd). The process-wide states are plain globals without locks.
#include <cstdint>

// Seed used whenever the tick count gives nothing usable, and by callers that want a
// repeatable classic sequence.
inline constexpr int32_t kDefaultRandomSeed = 19088743;

// One Park-Miller step of any 32-bit state (Schrage's method): 1 to 2,147,483,647.
int32_t park_miller_step(int32_t s);

class IRandomInitializer {
 public:
  virtual ~IRandomInitializer();
  virtual void Reset(int seed) = 0;
};

class CRandom : public IRandomInitializer {
 public:
  static constexpr int kTableSize = 191;

  // Seeds from the tick count (19,088,743 when it is 0 or less) and fills the table.
  CRandom();
  ~CRandom() override;

  // Refills the table starting from seed as given (no substitution for seeds <= 0).
  void Reset(int seed) override;

  // Steps the state once and returns it.
  int Random();

  // state = seed, or 19,088,743 when seed <= 0. The table is left alone.
  void SetSeed(int seed);

  int32_t state;
  int16_t table_index;
  float factor;  // 2^-31
  float table[kTableSize];  // values in about (-1/3, 1/3)

 private:
  void fill_table(int32_t s);
};

// Engine state, shared by the brush engine and the dissolve compositing mode (which steps it
// through eng_rnd and reads eng_seed directly).
extern int32_t eng_seed;
extern float randfactor;  // 2^-31 once seeded

// Steps the engine state and returns (float)eng_seed * randfactor widened: a value in (0, 1].
double urand();
// Steps the engine state.
void eng_rnd();

// Classic state. Callers read `seed` after rnd(), save and restore it around repeatable work,
// or set it to 19,088,743 to start a repeatable sequence.
extern int32_t seed;

// Steps the classic state and returns bits 15 to 30 of it: a 16.16 fraction 0 to 65,535.
uint16_t FixRand();
// Steps the classic state.
void rnd();
// Seeds the classic state if it never was, and returns it without stepping.
int start_rnd();

namespace random_testing {
// Forgets that the engine and classic states were seeded, so the next use seeds them again
// from the tick count. For tests only.
void forget_seeding();
}  // namespace random_testing

// The airbrush random tables of the raster engine and the brush engine: fills `count` entries
// from the classic state, each a raw FixRand value (full) or a value 5,461 to 27,306 drawn
// uniformly (one sixth to five sixths of 32,768).
void fill_airrand_table(int32_t* table, int count, bool full);
// Where thread t's cursor starts in a table of `count` entries read by `threads` threads.
inline int airrand_cursor_start(int thread, int threads, int count) {
  return thread * (count / (threads < 1 ? 1 : threads));
}
