#pragma once
// The image hose: a nozzle picture divided into a grid of equal items addressed by up to three
// ranks. Each dab chooses an item, centres it on the dab and composites it into the picture
// painted into, or writes its luminance into the channel or layer mask being edited.
#include <cstdint>

#include "core/rect.h"

class picture;
class IPictureDatabase;

// One loaded nozzle; the host fills it from its nozzle state and owns what it points to.
struct StructuredCloneParams {
  short cols = 0;         // items per row of the nozzle picture
  short item_width = 0;   // L
  short item_height = 0;  // K
  short rank_1_items = 0, rank_2_items = 0, rank_3_items = 0;
  short index_rank = 1;  // ranks in use: 1 to 3
  uint8_t grid = 0;      // items placed on a grid of their size
  short* buffer_width = nullptr;
  unsigned** buf = nullptr;
  unsigned** buf_2 = nullptr;
  unsigned** buf_3 = nullptr;
  short* last_rank1 = nullptr;  // sequential counters; 0 when a nozzle is loaded
  short* last_rank2 = nullptr;
  short* last_rank3 = nullptr;
  picture* source = nullptr;  // the nozzle picture; none when no nozzle is loaded
};

// A rank value that takes the rank's sequential counter instead of a fraction.
inline constexpr int32_t kSequentialRank = INT32_MIN;

// One image-hose dab as the stroke pipeline hands it over.
struct ih_data {
  int rank1 = 0, rank2 = 0, rank3 = 0;  // 16.16 fractions in [0, 1), or kSequentialRank
  int angle = 0;                        // low 16 bits: a fraction of a full turn
  int scale = 0x10000;                  // 16.16, 1.0 = item size
  Rect* extent = nullptr;
  StructuredCloneParams* params = nullptr;
};

// The item of a dab from its rank values; advances the sequential counters when asked.
int image_hose_item(StructuredCloneParams& params, int rank1, int rank2, int rank3, bool advance);

// Stores one item for the dab centred on position (16.16). True when something was stored;
// `changed` then holds the changed rectangle of the target. Rotated or scaled items are
// resampled through the clip rotation.
bool structured_clone_store(picture* target, int* position, int rank1, int rank2, int rank3, int angle, int scale,
                            Rect* changed, bool advance, StructuredCloneParams& params);
// Composites count item pixels onto row y of the target from column x.
void output_image_hose_span(picture* target, unsigned* pixels, int x, int y, int count, bool to_mask, bool grain,
                            bool opacity);
// Makes every tile under r resident and, unless suppressed, copies it into the open undo entry.
void save_rt_for_undo(IPictureDatabase* db, const Rect* r, bool no_undo, bool mask);
