// The image hose's store: item choice by ranks, placement (free or on the item grid), the undo
// copies, and the two compositing rules, colour onto pixels and luminance into a mask. Items at
// their own size and upright are copied row by row; rotated or scaled ones are resampled by the
// clip rotation. All on the main thread; the row buffers are kept between dabs.
#include "engine/image_hose.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/color_math.h"
#include "core/fixed_point.h"
#include "core/mip.h"
#include "document/items.h"
#include "document/masks.h"
#include "engine/brush_definition.h"
#include "engine/clip_rotation.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"
#include "engine/vector_procs.h"
#include "raster/picture_database.h"
#include "raster/rip.h"

namespace {

constexpr short kAlertItemOutside = 388;
constexpr int kMaskTileColumns = 960;
constexpr int kAnimatorNone = 1;

// Row buffers of the store and of the spans: nozzle row, target row, selection row.
std::vector<unsigned> g_source_row, g_target_row, g_selection_row;

unsigned* grown(std::vector<unsigned>& v, int n) {
  if (static_cast<int>(v.size()) < n) v.resize(n);
  return v.data();
}

BrushStateRec& state() { return *glbTessary.BSR; }
const BrushDefinition& def() { return *glbTessary.bdef; }

// The mask being edited: a channel or a layer mask of the current document.
IPictureDatabase* mask_target() {
  canvas* doc = glbTessary.main_buffer ? *glbTessary.main_buffer : nullptr;
  mask_entry* m = doc ? doc->current_mask : nullptr;
  if (!m || m->type < 2 || m->type > 4 || !m->mask) return nullptr;
  auto* channel = static_cast<user_mask*>(m->mask);
  return channel->db.valid() ? channel->db.get() : nullptr;
}

IPictureDatabase* colour_database(picture* target) { return target && target->pd.valid() ? target->pd.get() : nullptr; }

struct Flags {
  bool grain = false, opacity = false;
};

Flags variation_flags() {
  const BrushDefinition& d = def();
  const BrushStateRec& s = state();
  Flags f;
  f.opacity = d.opacity_animator != kAnimatorNone || s.opacity_u16 != 0xFFFF || d.opacity_jitter > 0;
  f.grain = d.grain_animator != kAnimatorNone || s.grain_u16 != 0xFFFF || d.grain_jitter > 0;
  return f;
}

int channel(unsigned p, int shift) { return static_cast<int>((p >> shift) & 255); }

// The colour rule: the span S over the target pixels D of row y from column x.
void colour_rule(picture* target, unsigned* S, int x, int y, int n, Flags flags) {
  IPictureDatabase* db = colour_database(target);
  if (!db) return;
  BrushStateRec& s = state();
  if (flags.grain)
    for (int i = 0; i < n; ++i)
      S[i] = (S[i] & 0xFF000000u) | (mix_colors(s.bkg_color, S[i], s.grain_u16) & 0x00FFFFFFu);
  unsigned* D = grown(g_target_row, n);
  db->pb_get(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), D);
  unsigned* M = nullptr;
  if (s.use_mask) {
    M = grown(g_selection_row, n);
    selection_row(target, y, x, n, M);
  }
  const int O = s.opacity_m257, mode = s.drawing_mode;
  auto mask_factor = [&](int i) {
    const int m = M ? static_cast<int>(M[i] >> 24) : 255;
    return mode == 3 ? 255 - m : m;
  };
  if (s.alter_transparency) {
    for (int i = 0; i < n; ++i) {
      const int st = static_cast<int>(S[i] >> 24);
      int w15, c;
      if (mode == 2 || mode == 3) {
        const int w = O * mask_factor(i) * (255 - st) + 256;
        w15 = w >> 9;
        c = w >> 16;
      } else {
        const int w = O * (255 - st);
        w15 = w >> 1;
        c = w >> 8;
      }
      int T, R, G, B;
      if (w15 == 0 || !trans_mask_load(D[i], c, T, R, G, B)) continue;
      R += ((channel(S[i], 16) - R) * w15) >> 15;
      G += ((channel(S[i], 8) - G) * w15) >> 15;
      B += ((channel(S[i], 0) - B) * w15) >> 15;
      uint32_t out;
      trans_mask_store(&out, T, R, G, B);
      D[i] = out;
    }
  } else if (s.use_mask && (mode == 2 || mode == 3)) {
    for (int i = 0; i < n; ++i) {
      const int w15 = (O * mask_factor(i) * (255 - static_cast<int>(S[i] >> 24)) + 256) >> 9;
      if (w15 == 0) continue;
      unsigned out = D[i] & 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int C = channel(D[i], shift);
        out |= static_cast<unsigned>(C + (((channel(S[i], shift) - C) * w15) >> 15)) << shift;
      }
      D[i] = out;
    }
  } else {
    using Span = void (*)(unsigned*, unsigned*, short);
    const Span kOpacity[] = {glbFunc.fc_opacity_mask_flat, glbFunc.fc_opacity_mask_norm, glbFunc.fc_opacity_mask_inv};
    const Span kMax[] = {glbFunc.fc_max_mask_flat, glbFunc.fc_max_mask_norm, glbFunc.fc_max_mask_inv};
    const int limit = target->frisket_obey ? (target->frisket_outside ? 2 : 1) : 0;
    if (Span combine = (flags.opacity ? kOpacity : kMax)[limit]) combine(D, S, static_cast<short>(n));
  }
  db->pb_put(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), D);
}

int luminance(unsigned p) { return (30 * channel(p, 16) + 59 * channel(p, 8) + 11 * channel(p, 0) + 50) / 100; }

// The mask rule: the span's luminance into the mask being edited.
void mask_rule(IPictureDatabase* mask, unsigned* S, int x, int y, int n, Flags flags) {
  const BrushStateRec& s = state();
  const int Lb = luminance(s.bkg_color);
  unsigned* K = grown(g_target_row, n);
  mask->pb_get_mask(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), K, 3, false);
  const int combine_opacity = IRIP::GetFloatCombineOpacity();
  for (int i = 0; i < n; ++i) {
    int L = luminance(S[i]);
    if (flags.grain) L = Lb + (((s.grain_u16 >> 1) * (L - Lb) + 16384) >> 15);
    const int st = static_cast<int>(S[i] >> 24);
    int k = static_cast<int>(K[i] >> 24);
    if (flags.opacity) {
      const int c = (combine_opacity * (255 - st)) >> 16;
      const int w = ((c * 257) >> 1) & 32767;
      k += (w * (L - k) + 16384) >> 15;
    } else if (st == 0) {
      k = L;
    } else {
      const int w = ((255 - st) * 257) >> 1;
      k += (w * (L - k) + 16384) >> 15;
    }
    K[i] = (K[i] & 0x00FFFFFFu) | static_cast<unsigned>(std::clamp(k, 0, 255)) << 24;
  }
  mask->pb_put_mask(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), K, 3, false);
}

bool no_undo() {
  canvas* doc = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
  return doc && doc->undo_suspended;
}

IPictureDatabase* undo_database(picture* target, IPictureDatabase* mask) { return mask ? mask : colour_database(target); }

// Snaps a 16.16 coordinate so the item centres fall on multiples of the scaled item size.
int32_t grid_centre(int32_t v, int size, int scale) {
  const double W = static_cast<double>(size) * scale / 65536.0;
  if (W <= 0) return v;
  return saturating_round(65536.0 * W * std::floor((v / 65536.0 + W / 2) / W), Rounding::kHalfUpTowardZero);
}

// A rotated or scaled item, resampled through the clip rotation.
bool rotated_store(picture* target, picture* nozzle, Rect cell, const int* position, int item, int angle, int scale,
                   Rect* changed, StructuredCloneParams& p) {
  const int L = p.item_width, K = p.item_height;
  int32_t sx = cell.left * 65536 + L * 32768 + 32768, sy = cell.top * 65536 + K * 32768 + 32768;
  if (nozzle->mip && nozzle->mip->levels > 1) {
    cell = Rect{0, 0, static_cast<int16_t>(K), static_cast<int16_t>(L)};
    sx = L * 32768 + 32768;
    sy = K * 32768 + 32768;
  }
  int32_t x = position[0], y = position[1];
  if (p.grid && scale > 1) {
    x = grid_centre(x, L, scale);
    y = grid_centre(y, K, scale);
  }
  const Rect bounds = g_afro.Prepare(&cell, x, y, sx, sy, scale, angle);
  if (bounds.bottom <= 0 || bounds.right <= 0 || bounds.top >= target->height || bounds.left >= target->width)
    return false;
  const Rect clipped{std::max<int16_t>(bounds.top, 0), std::max<int16_t>(bounds.left, 0),
                     std::min<int16_t>(bounds.bottom, target->height), std::min<int16_t>(bounds.right, target->width)};
  IPictureDatabase* mask = mask_target();
  save_rt_for_undo(undo_database(target, mask), &clipped, no_undo(), mask != nullptr);
  const Flags flags = variation_flags();
  g_afro.RotatePictureClip(target, nozzle, &cell, x, y, sx, sy, scale, angle, mask != nullptr, flags.grain,
                           flags.opacity, item, p);
  *changed = clipped;
  glbFunc.zubTouchCanvas();
  return true;
}

}  // namespace

int image_hose_item(StructuredCloneParams& p, int rank1, int rank2, int rank3, bool advance) {
  auto value = [&](int v, short items, short* counter) {
    if (v != kSequentialRank) return static_cast<int>((static_cast<uint32_t>(v) * static_cast<uint32_t>(items)) >> 16);
    if (!counter) return 0;
    if (advance && ++*counter == items) *counter = 0;
    return static_cast<int>(*counter);
  };
  const int r1 = value(rank1, p.rank_1_items, p.last_rank1);
  if (p.index_rank <= 1) return r1;
  const int r2 = value(rank2, p.rank_2_items, p.last_rank2);
  if (p.index_rank == 2) return r1 + p.rank_1_items * r2;
  const int r3 = value(rank3, p.rank_3_items, p.last_rank3);
  return r1 + p.rank_1_items * (r2 + p.rank_2_items * r3);
}

void save_rt_for_undo(IPictureDatabase* db, const Rect* r, bool suppressed, bool mask) {
  if (!db || !glbFunc.touch_tile) return;
  const int T = mask ? kMaskTileColumns : kTileSide;
  const bool save = glbTessary.main_drawing_undo && *glbTessary.main_drawing_undo && !suppressed;
  for (int row = r->top / kTileSide; row <= (r->bottom - 1) / kTileSide; ++row)
    for (int column = r->left / T; column <= (r->right - 1) / T; ++column)
      glbFunc.touch_tile(db, static_cast<short>(column), static_cast<short>(row), save, nullptr);
}

void output_image_hose_span(picture* target, unsigned* pixels, int x, int y, int count, bool to_mask, bool grain,
                            bool opacity) {
  if (!target || y < 0 || y >= target->height) return;
  if (x < 0) {
    pixels -= x;
    count += x;
    x = 0;
  }
  count = std::min(count, target->width - x);
  if (count <= 0) return;
  const Flags flags{grain, opacity};
  if (to_mask) {
    if (IPictureDatabase* mask = mask_target()) mask_rule(mask, pixels, x, y, count, flags);
    return;
  }
  colour_rule(target, pixels, x, y, count, flags);
}

bool structured_clone_store(picture* target, int* position, int rank1, int rank2, int rank3, int angle, int scale,
                            Rect* changed, bool advance, StructuredCloneParams& p) {
  picture* nozzle = p.source;
  if (!nozzle || !target || p.cols <= 0 || p.item_width <= 0 || p.item_height <= 0) return false;
  IPictureDatabase* mask = mask_target();
  const Flags flags = variation_flags();
  if (flags.opacity && rip) rip->SetFloatCombineOpacity(state().opacity_u16);
  const int item = image_hose_item(p, rank1, rank2, rank3, advance);
  const int L = p.item_width, K = p.item_height;
  const int cx = (position[0] + 32768) >> 16, cy = (position[1] + 32768) >> 16;
  int left = cx - L / 2, top = cy - K / 2;
  if (p.grid) {
    left = (cx / L) * L;
    top = (cy / K) * K;
  }
  const int item_top = K * (item / p.cols), item_left = L * (item % p.cols);
  if (item < 0 || item_top + K > nozzle->height || item_left + L > nozzle->width) {
    if (glbFunc.stop_alert) glbFunc.stop_alert(kAlertItemOutside);
    return false;
  }
  if (scale != 0x10000 || (angle & 0xFFFF) != 0) {
    const Rect cell{static_cast<int16_t>(item_top), static_cast<int16_t>(item_left),
                    static_cast<int16_t>(item_top + K), static_cast<int16_t>(item_left + L)};
    return rotated_store(target, nozzle, cell, position, item, angle, scale, changed, p);
  }
  int right = left + L, bottom = top + K;
  if (bottom <= 0 || right <= 0 || top >= target->height || left >= target->width) return false;
  const int skip_top = std::max(0, -top), skip_left = std::max(0, -left);
  top += skip_top;
  left += skip_left;
  bottom = std::min<int>(bottom, target->height);
  right = std::min<int>(right, target->width);
  const Rect clipped{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                     static_cast<int16_t>(right)};
  save_rt_for_undo(undo_database(target, mask), &clipped, no_undo(), mask != nullptr);
  const int n = right - left;
  unsigned* row = grown(g_source_row, n);
  for (int y = top; y < bottom; ++y) {
    glbFunc.zubGetPictureRow(nozzle, static_cast<int16_t>(item_top + skip_top + (y - top)),
                             static_cast<int16_t>(item_left + skip_left), static_cast<int16_t>(n), row);
    if (mask) mask_rule(mask, row, left, y, n, flags);
    else colour_rule(target, row, left, y, n, flags);
  }
  *changed = clipped;
  glbFunc.zubTouchCanvas();
  return true;
}
