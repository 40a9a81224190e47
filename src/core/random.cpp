#include "core/random.h"

#include "host/ticks.h"

namespace {

constexpr int32_t kModulus = 2147483647;
constexpr int32_t kQuotient = 127773;   // modulus / multiplier
constexpr int32_t kRemainder = 2836;    // modulus % multiplier
constexpr float kTwoToMinus31 = 1.0f / 2147483648.0f;

bool engine_seeded = false;
bool classic_seeded = false;

void seed_engine_if_needed() {
  if (engine_seeded) return;
  const int32_t ticks = TickCount();
  eng_seed = ticks <= 0 ? kDefaultRandomSeed : ticks;
  randfactor = kTwoToMinus31;
  engine_seeded = true;
}

void seed_classic_if_needed() {
  if (classic_seeded) return;
  const int32_t ticks = TickCount();
  // Only an exact zero is replaced here, unlike the other two sources.
  seed = ticks == 0 ? kDefaultRandomSeed : ticks;
  classic_seeded = true;
}

}  // namespace

int32_t eng_seed = 0;
float randfactor = 0.0f;
int32_t seed = 0;

int32_t park_miller_step(int32_t s) {
  // |lo| < 127,773 and |hi| <= 16,807 keep every term inside 32 bits; the 64-bit form just
  // makes that evident.
  const int32_t hi = s / kQuotient;
  const int32_t lo = s - hi * kQuotient;
  const int64_t t = int64_t{16807} * lo - int64_t{kRemainder} * hi;
  return static_cast<int32_t>(t > 0 ? t : t + kModulus);
}

IRandomInitializer::~IRandomInitializer() = default;

CRandom::CRandom() : state(0), table_index(0), factor(kTwoToMinus31), table{} {
  const int32_t ticks = TickCount();
  fill_table(ticks <= 0 ? kDefaultRandomSeed : ticks);
}

CRandom::~CRandom() = default;

void CRandom::fill_table(int32_t s) {
  for (int i = 0; i < kTableSize; ++i) {
    s = park_miller_step(s);
    const float unit = static_cast<float>(s) * factor;
    table[i] = static_cast<float>(static_cast<double>(unit) * 0.6666667 - 0.3333333);
  }
  table_index = 0;
  state = s;
}

void CRandom::Reset(int new_seed) { fill_table(new_seed); }

int CRandom::Random() {
  state = park_miller_step(state);
  return state;
}

void CRandom::SetSeed(int new_seed) { state = new_seed <= 0 ? kDefaultRandomSeed : new_seed; }

double urand() {
  seed_engine_if_needed();
  eng_seed = park_miller_step(eng_seed);
  const float v = static_cast<float>(eng_seed) * randfactor;
  return static_cast<double>(v);
}

void eng_rnd() {
  seed_engine_if_needed();
  eng_seed = park_miller_step(eng_seed);
}

uint16_t FixRand() {
  seed_classic_if_needed();
  seed = park_miller_step(seed);
  return static_cast<uint16_t>(seed >> 15);
}

void rnd() {
  seed_classic_if_needed();
  seed = park_miller_step(seed);
}

int start_rnd() {
  seed_classic_if_needed();
  return seed;
}

namespace random_testing {
void forget_seeding() {
  engine_seeded = false;
  classic_seeded = false;
}
}  // namespace random_testing

void fill_airrand_table(int32_t* table, int count, bool full) {
  for (int i = 0; i < count; ++i) {
    if (full) {
      table[i] = FixRand();
      continue;
    }
    int r;
    do {
      r = FixRand() & 0x7FFF;
    } while (r > 21845);
    table[i] = r + 5461;
  }
}
