#pragma once
// Strokes painted as a whole: a brush that uses stroke attributes paints each stroke into a
// private, transparent layer over its target, and only at the stroke's end is that layer
// combined once into the target with the brush's merge mode and stroke opacity. The dabs of one
// stroke therefore build up against each other, never against the target's pixels.
#include "core/rect.h"

class canvas;
class picture;
class layer;
class IPictureDatabase;

class CTemporalBuddy {
 public:
  // Discards a leftover temporary layer without merging it, then makes a new one (and makes it
  // the current layer) when the current brush uses stroke attributes and a document is open.
  void InitBuddy();
  // Merges the temporary layer into its target as one undo step, then removes it.
  void FinalizeBuddy();
  // The same without undo, over the tiles of the stroke's global extents (generated strokes).
  void FinalizeBuddyNoUndo();
  // Removes an active temporary layer without merging it.
  void ResetBuddy();
  bool IsBuddyActive() const { return mBuddy != nullptr; }
  // Combines one tile of `source` into `destination` (copies it when `copy`), uniting the tile's
  // rectangle into `changed`; false when either tile is missing.
  bool MergeTiles(int row, int col, IPictureDatabase* destination, IPictureDatabase* source, Rect& changed,
                  bool save_for_undo, bool copy);

  layer* buddy() const { return mBuddy; }
  picture* target() const { return mTarget; }

 private:
  void restore_flags();
  bool ready_to_merge();
  void make_target_current();
  void dispose_buddy();
  void grow_target_bounds(const Rect& changed, int merged);

  layer* mBuddy = nullptr;
  picture* mTarget = nullptr;
  canvas* mDocument = nullptr;
  bool mSavedDontFloReset = false;
  bool mSavedDontMaskListReset = false;
};

// The one temporary-layer manager of the program.
extern CTemporalBuddy mTemporalBuddy;
