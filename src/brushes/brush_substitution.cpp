#include "brushes/brush_substitution.h"

#include "brushes/brush_controls_door.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "core/fixed_point.h"
#include "engine/brush_records.h"
#include "engine/brush_variant_xml.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"

BrushSubstitutionService* BrushSubstitutionService::sInstance = nullptr;

namespace {

// The size controls show the maximum-radius log under this category.
constexpr short kMaxRadiusLogCategory = 80;

void copy_brush(BrushDefinition& to, const BrushDefinition* from) {
  if (from && &to != from) to = *from;
}

// Builds the current brush for painting: its globals and, when its shape differs from the
// engine's built one, its dab set.
void build_current_variant() {
  update_brush_globals();
  if (pdef_modified()) build_current_dab();
}

BrushSubstitutionService& service() { return BrushSubstitutionService::instance(); }

void install_engine_answers() {
  BrushSubstitution::Door door;
  door.hasSubstitution = [] { return service().hasSubstitution(); };
  door.getSubstitution = [] { return service().getSubstitution(); };
  door.getCurrentBrush = [] { return service().getCurrentBrush(); };
  door.getMainBrush = [] { return service().getMainBrush(); };
  BrushSubstitution::SetDoor(door);
}

}  // namespace

BrushSubstitutionService& BrushSubstitutionService::instance() {
  if (!sInstance) {
    sInstance = new BrushSubstitutionService();
    install_engine_answers();
  }
  return *sInstance;
}

void BrushSubstitutionService::finalize() {
  delete sInstance;
  sInstance = nullptr;
  BrushSubstitution::SetDoor({});
}

BrushSubstitutionService::~BrushSubstitutionService() {
  delete main_brush_;
  // Ended while a substitute was current: the kept dab set is ours to free.
  if (!saved_pens_) return;
  TessaryGlobalContext& g = glbTessary;
  aa_pen** const current = *g.pen_vector;
  const int16_t current_count = *g.nvector;
  *g.pen_vector = saved_pens_;
  *g.nvector = saved_nvector_;
  dispose_brush();
  *g.pen_vector = current;
  *g.nvector = current_count;
}

BrushDefinition* BrushSubstitutionService::getSubstitution() { return substituting_ ? &bdef : substitution_; }

BrushDefinition* BrushSubstitutionService::getCurrentBrush() {
  return substitution_ && !substituting_ ? substitution_ : &bdef;
}

BrushDefinition* BrushSubstitutionService::getMainBrush() {
  return substituting_ && main_brush_ ? main_brush_ : &bdef;
}

void BrushSubstitutionService::StoreMainPen() {
  TessaryGlobalContext& g = glbTessary;
  saved_pens_ = *g.pen_vector;
  saved_nvector_ = *g.nvector;
  saved_rad_steps_ = *g.n_rad_steps;
  saved_ang_steps_ = *g.n_ang_steps;
  saved_squeeze_steps_ = *g.n_squeeze_steps;
  saved_clone_buf_height_ = *g.clone_buf_height;
  saved_clone_buf_width_ = *g.clone_buf_width;
  saved_wellbuf_rect_ = *g.wellbuf_rect;
  // Cleared so the next build makes a new set instead of freeing the kept one; the clone
  // buffer sizes and the well rectangle stay valid for the buffers already allocated.
  *g.pen_vector = nullptr;
  *g.nvector = 0;
  *g.n_rad_steps = 0;
  *g.n_ang_steps = 0;
  *g.n_squeeze_steps = 0;
}

bool BrushSubstitutionService::SwitchPenToMain() {
  TessaryGlobalContext& g = glbTessary;
  if (*g.pen_vector) dispose_brush();
  const bool had_saved = saved_pens_ != nullptr;
  *g.pen_vector = saved_pens_;
  *g.nvector = saved_nvector_;
  *g.n_rad_steps = saved_rad_steps_;
  *g.n_ang_steps = saved_ang_steps_;
  *g.n_squeeze_steps = saved_squeeze_steps_;
  *g.clone_buf_height = saved_clone_buf_height_;
  *g.clone_buf_width = saved_clone_buf_width_;
  *g.wellbuf_rect = saved_wellbuf_rect_;
  saved_pens_ = nullptr;
  saved_nvector_ = saved_rad_steps_ = saved_ang_steps_ = saved_squeeze_steps_ = 0;
  return had_saved;
}

// Keeps the user's edits with the user's brush, puts the substitute in, and builds it.
void BrushSubstitutionService::swap_in() {
  if (main_brush_) copy_brush(*main_brush_, &bdef);
  copy_brush(bdef, substitution_);
  StoreMainPen();
  built_bdef.radius = 0.0f;  // forces the substitute's own build
  substituting_ = true;
  build_current_variant();
}

// Keeps the edits made while substituting with the substitute and puts the user's brush back
// with its own built dab set.
void BrushSubstitutionService::swap_out() {
  if (substitution_) copy_brush(*substitution_, &bdef);
  copy_brush(bdef, main_brush_);
  SwitchPenToMain();
  substituting_ = false;
  built_bdef = bdef;
  build_current_variant();
  allocate_brush_buffers();
}

void BrushSubstitutionService::switchToSubstitution() {
  if (substituting_ || !substitution_ || !allowed_) return;
  swap_in();
}

void BrushSubstitutionService::switchToMain() {
  if (!substituting_ || !allowed_) return;
  swap_out();
}

void BrushSubstitutionService::push_radius_log(const BrushDefinition& definition) {
  const int32_t value = FixLog(round_fixed(definition.radius));
  brush_controls::push_fixed(kMaxRadiusLogCategory, value, true);
}

void BrushSubstitutionService::setSubstitution(BrushDefinition* definition) {
  brush_controls::invalidate_ghost();
  const bool was_active = substituting_;
  if (was_active && allowed_) swap_out();
  const bool switched_out = was_active && !substituting_;
  substitution_ = definition;
  if (!definition) return;
  if (!main_brush_) main_brush_ = new BrushDefinition();
  if (switched_out) swap_in();
  push_radius_log(*definition);
}

void BrushSubstitutionService::stopSubstitution() {
  if (substituting_ && allowed_) swap_out();
  substitution_ = nullptr;
  brush_controls::invalidate_ghost();
  pdw_max_radius_log = FixLog(round_fixed(bdef.radius));
  brush_controls::push_fixed(kMaxRadiusLogCategory, pdw_max_radius_log, true);
}

void switch_to_substitute_brush() { BrushSubstitutionService::instance().switchToSubstitution(); }

void switch_to_main_brush() { BrushSubstitutionService::instance().switchToMain(); }
