#pragma once
// The engine's shared random tables and gradient noise. BERandomData is a table of 191 values
// that every worker thread reads through a cursor of its own, so no generator runs inside a
// pixel loop; entries 191 to 193 repeat entries 0 to 2 so four values can be read from any
// position. The raster engine keeps its own table (RIP::RRandomData) filled the same way.
#include <cstdint>

#include "core/random.h"

// A reader over one table for one thread during one span.
struct BERandomDataQuick {
  const int32_t* table = nullptr;
  const int32_t* last = nullptr;  // entry 190
  const int32_t* cursor = nullptr;

  int32_t Get() {
    int32_t v = *cursor;
    cursor = cursor == last ? table : cursor + 1;
    return v;
  }
  // The four values at the cursor (through the guard copies near the end); moves four on.
  void Get_XMM(int32_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = cursor[i];
    long pos = (cursor - table) + 4;
    long cycle = (last - table) + 1;
    if (pos >= cycle) pos -= cycle;
    cursor = table + pos;
  }
};

class BERandomData : public IRandomInitializer {
 public:
  static constexpr int kRegular = 191;
  static constexpr int kEntries = 194;

  int32_t* airrand = nullptr;
  int32_t** cursors = nullptr;
  int32_t* airrand_end = nullptr;
  bool full = false;
  int n_cursors = 0;

  explicit BERandomData(bool full);
  ~BERandomData() override;
  BERandomData(const BERandomData&) = delete;
  BERandomData& operator=(const BERandomData&) = delete;

  // Builds the table on an object that holds none.
  void buildAirrand();
  // Puts every thread's cursor back where the table started it.
  void RewindCursors();
  // Seeds the classic generator with seed and builds the table again.
  void Reset(int seed) override;

  // Reads the entry at thread's cursor and moves it on (from entry 190 back to 0).
  int32_t Get(int thread);
  void init_airrand_quick(int thread, BERandomDataQuick& quick) const;
  void end_airrand_quick(int thread, const BERandomDataQuick& quick);

 private:
  void release();
  int slot(int thread) const { return thread >= 0 && thread < n_cursors ? thread : 0; }
};

// The three instances that live for the whole run: restricted range (dither noise of the pen
// cover), full range, and the full-range table of the smooth jitter. Built by
// InitEngineRandomTables, which the engine's start-up calls.
extern BERandomData* beRandomHelper;
extern BERandomData* beRandomHelperFull;
extern BERandomData* jitterRandomHelper;
void InitEngineRandomTables();

namespace Vimbo::Tessary::BrushEngine {

struct Noise {
  static const int32_t (&Permutations)[512];
  static const int32_t (&PermutationsMod16)[512];
  static const int32_t Gradients[16][3];
};

class PerlinNoise {
 public:
  static float Noise(float x, float y);
  static float Noise(float x, float y, float z);
  static float Noise(int octaves, float persistence, float x, float y);
  static float Noise(int octaves, float persistence, float x, float y, float z);
};

class SimplexNoise {
 public:
  static float F2;
  static float G2;
  static constexpr float F3 = 1.0f / 3.0f;
  static constexpr float G3 = 1.0f / 6.0f;
  static float Noise(float x, float y);
  static float Noise(float x, float y, float z);
  static float Noise(int octaves, float persistence, float x, float y);
  static float Noise(int octaves, float persistence, float x, float y, float z);
};

}  // namespace Vimbo::Tessary::BrushEngine
