#pragma once
// The clip rotation of the image hose: a rotated or scaled item is placed by two affine
// transforms (nozzle to target and back), its rotated rectangle is scanned row by row in the
// target, every pixel is sampled from the nozzle (or its mip pyramid) at the inverse-mapped
// position, and each row goes to output_image_hose_span. One instance serves every dab, on the
// main thread.
#include <cstdint>

#include "core/rect.h"

class picture;
struct StructuredCloneParams;

// A point (x, y) in 16.16 maps to (a x + c y + e, b x + d y + f), each product truncated after
// the division by 65,536; a, b, c, d are 16.16 factors, e and f 16.16 offsets.
struct Affine {
  int32_t a = 0x10000, c = 0, e = 0, b = 0, d = 0x10000, f = 0;
  int32_t unused[2] = {0, 0};

  void TransformPoint(int32_t* out, const int32_t* in) const;
};

struct Afro {
  int32_t src_x = 0, src_y = 0;  // item centre in the nozzle picture (or its cell), 16.16
  int32_t dst_x = 0, dst_y = 0;  // item centre in the target, 16.16
  int32_t scale_x = 0x10000, scale_y = 0x10000;
  int32_t angle = 0;  // low 16 bits: a fraction of a full turn
  Affine to_source, to_target;
  // The corners of the item in the target (x, y in 16.16), named by position.
  int32_t top[2] = {}, right[2] = {}, bottom[2] = {}, left[2] = {};

  // Stores the placement (a scale at or below 256 becomes 256), computes both transforms and the
  // corners, and gives the bounding rectangle of the corners in whole pixels.
  Rect Prepare(const Rect* item, int dst_x, int dst_y, int src_x, int src_y, int scale, int angle);
  void SetDabcd(const Rect* item);
  void ComputeAffineMatrices();
  // Scans the rotated rectangle prepared for this dab and composites it span by span.
  void RotatePictureClip(picture* target, picture* nozzle, const Rect* item, int dst_x, int dst_y, int src_x,
                         int src_y, int scale, int angle, bool to_mask, bool grain, bool opacity, int item_number,
                         StructuredCloneParams& params);
};

extern Afro g_afro;
