#include "brushes/temporary_stroke_layer.h"

#include <algorithm>

#include "brushes/live_stroke.h"
#include "core/queue.h"
#include "document/channels.h"
#include "document/combine_setup.h"
#include "document/current_layer.h"
#include "document/draw_mode.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "brushes/current_brush.h"
#include "raster/picture_database.h"
#include "raster/rip.h"
#include "raster/tile.h"

CTemporalBuddy mTemporalBuddy;

namespace {

constexpr short kPaintOperation = 1;
constexpr uint8_t kFirstPaintedMask = 1, kLastPaintedMask = 4;
constexpr double kFullOpacity = 65535.0;

bool paints_mask(const canvas* doc) {
  const mask_entry* m = doc ? doc->current_mask : nullptr;
  return m && m->type >= kFirstPaintedMask && m->type <= kLastPaintedMask;
}

// The target's area in document coordinates (the document's own for the document).
Rect area_of(canvas* doc, picture* target) {
  if (target == doc) return Rect{0, 0, doc->height, doc->width};
  return Rect{target->origin_v, target->origin_h, static_cast<int16_t>(target->origin_v + target->height),
              static_cast<int16_t>(target->origin_h + target->width)};
}

layer* make_buddy(canvas* doc, picture* target) {
  NewLayerOptions o;
  o.above_current = true;
  o.select = o.with_undo = o.name_it = o.busy_cursor = o.invalidate = o.record = false;
  o.clear = true;  // exactly the target's area, so pixels and tiles coincide
  o.margin_h = o.margin_v = 0;
  const Rect r = area_of(doc, target);
  layer* l = create_floater(doc, r.left, r.top, r.right - r.left, r.bottom - r.top, o);
  if (!l) return nullptr;
  l->setPrivate();
  l->flags |= CRUISER_IS_BUDDY;
  l->composite_method = bdef.merge_mode;
  l->depth_method = 0;
  const double opacity = std::clamp(static_cast<double>(bdef.stroke_opacity), 0.0, 1.0) * kFullOpacity;
  l->opacity = static_cast<uint16_t>(opacity);
  return l;
}

// The stroke's pixel entry, taken out of the history; it only tells which tiles were painted.
// An entry of any other picture is an earlier step of the user's and stays.
undo_stack_entry* take_stroke_entry(canvas* doc, const picture* buddy) {
  queue* q = doc->get_undo_stack();
  if (emptyqueue(q)) return nullptr;
  base_undo_stack_entry* e = base_undo_stack_entry::FromQueue(q->next);
  if (e->is_group) return nullptr;
  auto* entry = static_cast<undo_stack_entry*>(e);
  if (entry->picture != buddy || !entry->undo_tiles.valid()) return nullptr;
  remqueue(entry);
  return entry;
}

bool painted_during_stroke(undo_stack_entry* old, int row, int col) {
  IPictureDatabase* saved = old ? old->undo_tiles.get() : nullptr;
  if (!saved || col >= saved->tiles_across || row >= saved->tiles_down) return false;
  return (saved->slot(col, row)->flags & kSlotSavedForUndo) != 0;
}

}  // namespace

void CTemporalBuddy::restore_flags() {
  dont_flo_reset = mSavedDontFloReset;
  dont_mask_list_reset = mSavedDontMaskListReset;
}

void CTemporalBuddy::make_target_current() {
  mTarget->flags &= ~CRUISER_HAS_BUDDY;
  set_floating_picture(mDocument, mTarget == mDocument ? nullptr : mTarget, true, true);
}

void CTemporalBuddy::dispose_buddy() {
  if (mBuddy) {
    remqueue(static_cast<queue*>(mBuddy));
    dispose_picture(mBuddy);
  }
  mBuddy = nullptr;
  mTarget = nullptr;
  mDocument = nullptr;
}

void CTemporalBuddy::ResetBuddy() {
  if (!mBuddy) return;
  restore_flags();
  if (mDocument && mTarget) {
    // The unfinished stroke's entry would outlive the layer it saved.
    if (undo_stack_entry* e = take_stroke_entry(mDocument, mBuddy)) dispose_undo_stack_entry(e);
    make_target_current();
    set_drawing_buffer();
  }
  dispose_buddy();
}

void CTemporalBuddy::InitBuddy() {
  ResetBuddy();
  canvas* doc = canvas::main_buffer;
  // A painted mask takes the stroke directly.
  if (!bdef.use_stroke_attributes || !doc || paints_mask(doc)) return;
  picture* target = dynamic_cast<picture*>(doc->selected_cruiser);
  if (!target) target = doc;
  // A locked layer is refused by the target choice; no temporary layer may paint it instead.
  if (target->flags & CRUISER_LOCKED) return;
  layer* buddy = make_buddy(doc, target);
  if (!buddy) return;
  mDocument = doc;
  mTarget = target;
  mBuddy = buddy;
  target->flags |= CRUISER_HAS_BUDDY;
  mSavedDontFloReset = dont_flo_reset;
  mSavedDontMaskListReset = dont_mask_list_reset;
  dont_flo_reset = 1;
  dont_mask_list_reset = true;
  set_floating_picture(doc, buddy, true, true);
}

bool CTemporalBuddy::MergeTiles(int row, int col, IPictureDatabase* destination, IPictureDatabase* source,
                                Rect& changed, bool save_for_undo, bool copy) {
  if (!destination || !source || !mBuddy) return false;
  if (row >= destination->tiles_down || col >= destination->tiles_across) return false;
  const auto c = static_cast<short>(col), r = static_cast<short>(row);
  if (save_for_undo && touch_tile(destination, c, r, true, nullptr) != 0) return false;
  ITile* to = destination->load_tile(c, r, true, false, false);
  ITile* from = source->load_tile(c, r, true, false, false);
  if (!to || !from) return false;
  const CombineProc proc = RIP_instance()->GetFloatCombineProc();
  for (int y = 0; y < kTileSide; ++y) {
    uint32_t* d = to->data + static_cast<size_t>(y) * kTileSide;
    uint32_t* s = from->data + static_cast<size_t>(y) * kTileSide;
    if (copy) std::copy(s, s + kTileSide, d);
    else if (proc) proc(d, s, static_cast<short>(kTileSide));
  }
  const Rect tile{static_cast<int16_t>(row * kTileSide), static_cast<int16_t>(col * kTileSide),
                  static_cast<int16_t>(std::min<int>((row + 1) * kTileSide, mBuddy->height)),
                  static_cast<int16_t>(std::min<int>((col + 1) * kTileSide, mBuddy->width))};
  const bool was_empty = changed.bottom <= changed.top || changed.right <= changed.left;
  changed = was_empty ? tile
                      : Rect{std::min(changed.top, tile.top), std::min(changed.left, tile.left),
                             std::max(changed.bottom, tile.bottom), std::max(changed.right, tile.right)};
  return true;
}

// A layer grows over what was merged into it; the document keeps its bounds.
void CTemporalBuddy::grow_target_bounds(const Rect& changed, int merged) {
  if (mTarget == mDocument || merged == 0) return;
  const auto dv = mBuddy->origin_v, dh = mBuddy->origin_h;
  Rect moved{static_cast<int16_t>(changed.top + dv), static_cast<int16_t>(changed.left + dh),
             static_cast<int16_t>(changed.bottom + dv), static_cast<int16_t>(changed.right + dh)};
  Rect& b = mTarget->bounds;
  if (b.bottom > b.top && b.right > b.left)
    moved = Rect{std::min(b.top, moved.top), std::min(b.left, moved.left), std::max(b.bottom, moved.bottom),
                 std::max(b.right, moved.right)};
  b = moved;
  GetLayerHost().thumbnails_dirty(mDocument->thumbnails, mTarget);
}

// The common start of both merges: the suppression flags come back, and without a document or
// target the temporary layer goes unmerged.
bool CTemporalBuddy::ready_to_merge() {
  if (!mBuddy) return false;
  restore_flags();
  if (mDocument && mTarget) return true;
  dispose_buddy();
  return false;
}

void CTemporalBuddy::FinalizeBuddy() {
  if (!ready_to_merge()) return;
  undo_stack_entry* old = take_stroke_entry(mDocument, mBuddy);
  make_target_current();
  set_drawing_buffer();
  if (!old) {  // nothing was painted: no step for the history
    dispose_buddy();
    return;
  }
  start_undo_for_painting(kPaintOperation);
  float_combine_setup(mBuddy, mTarget != mDocument, false);
  IPictureDatabase* to = mTarget->pd.get();
  IPictureDatabase* from = mBuddy->pd.get();
  Rect changed{0, 0, 0, 0};
  int merged = 0;
  for (int r = 0; from && r < from->tiles_down; ++r)
    for (int c = 0; c < from->tiles_across; ++c)
      if (painted_during_stroke(old, r, c) && MergeTiles(r, c, to, from, changed, true, false)) ++merged;
  grow_target_bounds(changed, merged);
  done_with_undo();
  dispose_undo_stack_entry(old);
  dispose_buddy();
}

void CTemporalBuddy::FinalizeBuddyNoUndo() {
  if (!ready_to_merge()) return;
  make_target_current();
  set_drawing_buffer();
  float_combine_setup(mBuddy, mTarget != mDocument, false);
  IPictureDatabase* to = mTarget->pd.get();
  IPictureDatabase* from = mBuddy->pd.get();
  Rect changed{0, 0, 0, 0};
  int merged = 0;
  if (from) {
    const int c0 = std::max(0, global_extents.left / kTileSide);
    const int c1 = std::min(global_extents.right / kTileSide, from->tiles_across - 1);
    const int r0 = std::max(0, global_extents.top / kTileSide);
    const int r1 = std::min(global_extents.bottom / kTileSide, from->tiles_down - 1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        if (MergeTiles(r, c, to, from, changed, false, false)) ++merged;
  }
  grow_target_bounds(changed, merged);
  dispose_buddy();
}
