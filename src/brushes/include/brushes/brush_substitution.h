#pragma once
// The one brush substitution of the program: a tool's own brush definition is swapped into
// the current brush for the length of a stroke and swapped out again at its end, and the
// engine's built dab set of whichever brush is not current waits here, so the user's brush
// is put back exactly as it was, without a rebuild.
#include <cstdint>

#include "core/rect.h"

struct BrushDefinition;
struct aa_pen;

class BrushSubstitutionService {
 public:
  // The single object, created on first use; creating it also makes the engine's substitution
  // questions (getCurrentBrush and its kin) answer from it.
  static BrushSubstitutionService& instance();
  // Frees the main brush and the object; the engine's questions fall back to the current brush.
  static void finalize();
  static BrushSubstitutionService* sInstance;

  // False blocks every switch (a tool that keeps its substitute current for as long as it is
  // in use); true after construction.
  void substitutionAllowed(bool allowed) { allowed_ = allowed; }
  bool hasSubstitution() const { return substitution_ != nullptr; }
  bool isSubstituting() const { return substituting_; }
  // Where the substitute's settings are now: the current brush while it is switched in, else
  // the installed definition (null when none).
  BrushDefinition* getSubstitution();
  // The installed substitute while it is not switched in, else the current brush.
  BrushDefinition* getCurrentBrush();
  // Where the user's brush is now: the kept main brush while substituting, else the current brush.
  BrushDefinition* getMainBrush();

  // Installs `definition` (owned by the caller, who keeps it alive while installed) as the
  // substitute; null removes it. An active substitute is replaced by the new one in place.
  void setSubstitution(BrushDefinition* definition);
  // Makes the substitute current; nothing without one, when already active, or not allowed.
  void switchToSubstitution();
  // Makes the user's brush current again; nothing unless active and allowed.
  void switchToMain();
  // Returns to the user's brush and forgets the substitute.
  void stopSubstitution();

  // The engine-state exchange on its own: StoreMainPen takes the engine's built dab set aside
  // and clears it in the engine; SwitchPenToMain frees the engine's current one and puts the
  // kept one back, answering whether one was kept.
  void StoreMainPen();
  bool SwitchPenToMain();

 private:
  BrushSubstitutionService() = default;
  ~BrushSubstitutionService();
  void swap_in();
  void swap_out();
  void push_radius_log(const BrushDefinition& definition);

  BrushDefinition* substitution_ = nullptr;  // the installing tool's
  BrushDefinition* main_brush_ = nullptr;    // ours, made with the first substitute
  bool substituting_ = false;
  bool allowed_ = true;
  aa_pen** saved_pens_ = nullptr;
  int16_t saved_nvector_ = 0, saved_rad_steps_ = 0, saved_ang_steps_ = 0, saved_squeeze_steps_ = 0;
  int16_t saved_clone_buf_height_ = 0, saved_clone_buf_width_ = 0;
  Rect saved_wellbuf_rect_{0, 0, 0, 0};
};

// The stroke start and end points' switches (the brush tool, played strokes, the clone clicks,
// the spooler's mouse up); each creates the object when it is missing.
void switch_to_substitute_brush();
void switch_to_main_brush();
