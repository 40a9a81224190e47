#include "app/brush_engine_host.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "app/app_defaults.h"
#include "app/prefs.h"
#include "app/progress.h"
#include "brushes/brush_controls_door.h"
#include "brushes/clone_points.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "document/canvas_transforms.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/picture_bounds.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "engine/default_host.h"
#include "scripting/scripting_host.h"
#include "view/view_host.h"

bool Vimbo::Tessary::JitterUI::m_bUseJitter = false;

namespace {

// Bytes of the preference record the engine reads in place.
constexpr std::size_t kPrefsPickUpUnderlyingColour = 70;
constexpr int kArrowCursorId = -1, kWaitCursorId = 4;

BrushEngineServices g_services;

undo_stack_entry* newest_of(queue* q) {
    if (!q || emptyqueue(q)) return nullptr;
    base_undo_stack_entry* e = base_undo_stack_entry::FromQueue(q->next);
    return e->is_group ? nullptr : static_cast<undo_stack_entry*>(e);
}

// ---- The shell's own operations ----

void touch_canvas() {
    if (canvas::main_buffer) canvas::main_buffer->changed = true;
}
void arrow_cursor() { GetDocumentHost().set_cursor(kArrowCursorId); }
void wait_cursor() { GetDocumentHost().set_cursor(kWaitCursorId); }
void inval_rect(canvas* doc, Rect* r) { inval_picture_rect(doc, r); }
void to_global(canvas* doc, Point* p) { convert_to_global(doc, p); }
int methods_category() { return brush_controls::methods_category(); }
bool progress_fraction(float fraction, bool check) { return wk_fraction(fraction, check); }
void progress_start(const char* title) {
    const std::string text = title ? title : "";
    wk_start(std::wstring(text.begin(), text.end()));
}
void progress_done() { wk_done(); }
void engine_stop_alert(short number) { stop_alert(number); }
void engine_error(const char* text) { error(text); }
// The view redraws the document's whole picture.
void draw_now(canvas* doc, Rect*) { Vimbo::Tessary::Document::GetViewHost().draw_picture(doc); }
float max_brush_radius() { return Vimbo::Tessary::ApplicationDefaults::ValueForMaxBrushRadius(); }

// ---- Services of later subsystems, off until installed ----

const BrushEngineServices& s() { return g_services; }
void flow_particles(unsigned count, const FlowParticle* particles) {
    if (s().flow_particles_ghost) s().flow_particles_ghost(count, particles);
}
void orbit_particles(unsigned count, const OrbitParticle* particles) {
    if (s().orbit_particles_ghost) s().orbit_particles_ghost(count, particles);
}
void spring_particles(SpringParticle* const* particles, unsigned count, Spring* const* springs, unsigned spring_count) {
    if (s().spring_particles_ghost) s().spring_particles_ghost(particles, count, springs, spring_count);
}
void record_dry() {
    if (s().rec_dry) s().rec_dry();
}
void clone_dest_point(Point p) { add_clone_dest_cp(p); }
void update_ramp() {
    if (s().test_update_ramp) s().test_update_ramp();
}
bool reuse_dab() { return s().try_reuse_dab_from_current_variant && s().try_reuse_dab_from_current_variant(); }
// Without paper the grain is flat (full value), so it takes nothing away.
void paper_grain(int16_t row, int16_t column, int16_t count, unsigned char* out) {
    if (s().paper_grain) s().paper_grain(row, column, count, out);
    else if (out && count > 0) std::memset(out, 255, static_cast<std::size_t>(count));
}
void flow_map_grain(int16_t row, int16_t column, int16_t count, unsigned char* out) {
    if (s().flow_map_grain) s().flow_map_grain(row, column, count, out);
    else if (out && count > 0) std::memset(out, 128, static_cast<std::size_t>(count));
}
bool directional_grain() { return s().directional_grain && s().directional_grain(); }
void printable_color(BrushStateRec* state) {
    if (s().printable_color_check) s().printable_color_check(state);
}
int draw_style() { return s().draw_style_brush_value ? s().draw_style_brush_value() : 0; }
void invalidate_wells() {
    if (s().invalidate_mixer_wells) s().invalidate_mixer_wells();
}
bool get_wells(uint32_t* wells, bool* reversed) { return s().get_mixer_brush_wells && s().get_mixer_brush_wells(wells, reversed); }
void copy_wells(const uint32_t* wells, bool reversed) {
    if (s().copy_to_mixer_brush_wells) s().copy_to_mixer_brush_wells(wells, reversed);
}
void copy_wells_2d(const uint32_t* wells, int rows, int columns) {
    if (s().copy_to_2d_mixer_brush_wells) s().copy_to_2d_mixer_brush_wells(wells, rows, columns);
}
bool charge_well() { return s().charge_well_from_mixer && s().charge_well_from_mixer(); }
uint32_t well_color(float u, float v) { return s().mixer_well_color ? s().mixer_well_color(u, v) : 0; }
float mapped_tilt(float tilt) { return s().mapped_tilt ? s().mapped_tilt(tilt) : tilt; }
float* row_val1(int thread) { return s().liquid_ink_row_val1 ? s().liquid_ink_row_val1(thread) : nullptr; }
float* row_val2(int thread) { return s().liquid_ink_row_val2 ? s().liquid_ink_row_val2(thread) : nullptr; }
float* scan_buf(int thread) { return s().liquid_ink_scan_buf ? s().liquid_ink_scan_buf(thread) : nullptr; }
int row_size() { return s().liquid_ink_row_size ? s().liquid_ink_row_size() : 0; }
float* soften_buf(int thread) { return s().liquid_ink_soften_buf ? s().liquid_ink_soften_buf(thread) : nullptr; }
int soften_size() { return s().liquid_ink_soften_buf_size ? s().liquid_ink_soften_buf_size() : 0; }
bool random_color(uint32_t* color, int32_t fraction) { return s().random_set_color && s().random_set_color(color, fraction); }
bool stroke_preview() { return s().doing_stroke_preview && s().doing_stroke_preview(); }

}  // namespace

// X(slot, engine slot name, the shell's operation): the slots the shell fills itself. The others
// are the document's and the brush module's operations (FillDefaultHostTables, the stroke host).
#define SHELL_HOST_FUNCTIONS(X)                                                                    \
  X(0, zubTouchCanvas, touch_canvas) X(35, set_arrow_cursor, arrow_cursor)                         \
  X(36, set_wait_cursor, wait_cursor) X(37, SetFlowParticlesGhost, flow_particles)                 \
  X(38, SetOrbitParticlesGhost, orbit_particles) X(39, SetSpringParticlesGhost, spring_particles)  \
  X(40, inval_picture_rect, inval_rect) X(41, convert_to_global, to_global)                        \
  X(45, rec_dry, record_dry) X(46, add_clone_dest_cp, clone_dest_point)                            \
  X(49, test_update_ramp, update_ramp) X(50, get_methods_category, methods_category)               \
  X(52, wk_fraction, progress_fraction) X(53, wk_start, progress_start) X(54, wk_done, progress_done) \
  X(55, try_reuse_dab_from_current_variant, reuse_dab) X(58, stop_alert, engine_stop_alert)        \
  X(59, Paper_GetGrain, paper_grain) X(60, FlowMap_GetGrain, flow_map_grain)                       \
  X(61, Paper_GetDirectionalGrain, directional_grain) X(63, error, engine_error)                   \
  X(64, draw_picture, draw_now) X(65, printable_color_check, printable_color)                      \
  X(66, get_draw_style_brush_value, draw_style) X(67, InvalidateMixerWells, invalidate_wells)      \
  X(68, GetMixerBrushWells, get_wells) X(69, CopyToMixerBrushWells, copy_wells)                    \
  X(70, CopyTo2DMixerBrushWells, copy_wells_2d) X(71, ChargeWellFromMixer, charge_well)            \
  X(72, MixerWellColor, well_color) X(76, GetMappedTiltHelper, mapped_tilt)                        \
  X(77, ValueForMaxBrushRadius, max_brush_radius) X(78, liquid_ink_getRowVal1, row_val1)          \
  X(79, liquid_ink_getRowVal2, row_val2) X(80, liquid_ink_getScanBuf, scan_buf)                    \
  X(81, liquid_ink_getRowSize, row_size) X(82, liquid_ink_getSoftenBuf, soften_buf)               \
  X(83, liquid_ink_getSoftenBufSize, soften_size) X(84, get_latest_undo, get_latest_undo)          \
  X(85, get_latest_redo, get_latest_redo) X(86, ColorSetLibrary_getRandomColor, random_color)      \
  X(87, IsDoingStrokePreview, stroke_preview) X(88, UseJitter, Vimbo::Tessary::JitterUI::UseJitter)

// The engine finds each operation by position: the slot numbers above are its contract.
#define CHECK_SLOT(slot, name, function) \
  static_assert(offsetof(TessaryGlobalFunctions, name) == (slot) * sizeof(void*), #name);
SHELL_HOST_FUNCTIONS(CHECK_SLOT)
#undef CHECK_SLOT

undo_stack_entry* get_latest_undo(canvas* doc) { return doc ? newest_of(doc->get_undo_stack()) : nullptr; }
undo_stack_entry* get_latest_redo(canvas* doc) { return doc ? newest_of(doc->get_redo_stack()) : nullptr; }

void SetBrushEngineServices(const BrushEngineServices& services) { g_services = services; }
const BrushEngineServices& GetBrushEngineServices() { return g_services; }

void FillBrushEngineHostTables(TessaryGlobalContext& context, TessaryGlobalFunctions& functions) {
    FillDefaultHostTables(context, functions);
    attach_current_brush(context);
    attach_stroke_host(context, functions);
    attach_clone_host(context);
    context.preserve_transparency = &prefs[kPrefsPreserveTransparency];
    context.pick_up_underlying_color = &prefs[kPrefsPickUpUnderlyingColour];
    context.main_buffer = &canvas::main_buffer;
#define FILL_SLOT(slot, name, function) functions.name = &function;
    SHELL_HOST_FUNCTIONS(FILL_SLOT)
#undef FILL_SLOT
}

void InitBrushEngine() {
    TessaryGlobalContext context{};
    TessaryGlobalFunctions functions{};
    FillBrushEngineHostTables(context, functions);
    BEInit(context, functions);
}
