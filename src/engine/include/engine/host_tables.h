#pragma once
// The brush engine's only door to the application: two tables the host fills at start-up and
// hands to BEInit, which keeps private copies. Every later access of the engine to host state
// goes through a slot of the context copy, every call into the host through a slot of the
// function copy. The slot order is the interface; each table is one list expanded below.
#include <cstdint>
#include <type_traits>

#include "core/brush_state.h"
#include "core/qd_point.h"
#include "core/rect.h"

class picture;
class canvas;
class cruiser;
class layer;
class IRIP;
class undo_stack_entry;
struct mask_entry;
struct aa_pen;
struct BrushDefinition;
struct BrushTrackingState;
class CBrushGlobals;
struct CBrushRecord;
// The particle brushes' records, handed to the brush ghost (count 0 and null clear it).
struct FlowParticle;
struct OrbitParticle;
struct SpringParticle;
class Spring;

// Colour variability hook: op 2 asks whether variability is active, 1 whether it works on
// hue, saturation and value, 3 modifies value[0] in place.
using ColorModifyProc = bool (*)(int op, BrushTrackingState* state, uint32_t* value);
// The store procedure of the current brush method: lays a dab with its centre pixel at
// `position` (dab_point is the 16.16 document position) into the picture.
using StoreProc = void (*)(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
using HostNotifyProc = void (*)();

// X(slot, name, type of the host global's address)
#define TESSARY_CONTEXT_SLOTS(X)                                     \
  X(0, unset_0, void*)                                               \
  X(1, unset_1, void*)                                               \
  X(2, clone_src, double*)                                           \
  X(3, clone_dest, double*)                                          \
  X(4, clone_awaiting, int16_t*)                                     \
  X(5, clone_delta_h, int16_t*)                                      \
  X(6, clone_delta_v, int16_t*)                                      \
  X(7, clone_org_h, int16_t*)                                        \
  X(8, clone_org_v, int16_t*)                                        \
  X(9, clone_dest_h, int16_t*)                                       \
  X(10, clone_dest_v, int16_t*)                                      \
  X(11, master_clone_delta_h, int16_t*)                              \
  X(12, master_clone_delta_v, int16_t*)                              \
  X(13, clone_cnt, int16_t*)                                         \
  X(14, clone_max, int16_t*)                                         \
  X(15, clone_following, bool*)                                      \
  X(16, grain_x_offset, int16_t*)                                    \
  X(17, grain_y_offset, int16_t*)                                    \
  X(18, sGrainCols, int16_t*)                                        \
  X(19, sGrainRows, int16_t*)                                        \
  X(20, sGrainTiledCols, int16_t*)                                   \
  X(21, sGrainRowOrg, int16_t*)                                      \
  X(22, sGrainColOrg, int16_t*)                                      \
  X(23, sGrainMin, int16_t*)                                         \
  X(24, sGrainMax, int16_t*)                                         \
  X(25, sGrainMedian, int16_t*)                                      \
  X(26, penpic_nrows, int16_t*)                                      \
  X(27, penpic_ncols, int16_t*)                                      \
  X(28, n_rad_steps, int16_t*)                                       \
  X(29, n_ang_steps, int16_t*)                                       \
  X(30, n_squeeze_steps, int16_t*)                                   \
  X(31, clone_buf_height, int16_t*)                                  \
  X(32, clone_buf_width, int16_t*)                                   \
  X(33, wellbuf_rect, Rect*)                                         \
  X(34, cur_color_hsv, uint32_t*)                                    \
  X(35, cur_color_rgb, uint32_t*)                                    \
  X(36, bkg_color_rgb, uint32_t*)                                    \
  X(37, nvector, int16_t*)                                           \
  X(38, draw_extents_timestamp, uint32_t*)                           \
  X(39, unset_39, void*)                                             \
  X(40, main_rsrcid, int16_t*)                                       \
  X(41, application_rsrcid, int16_t*)                                \
  X(42, preserve_transparency, uint8_t*)                             \
  X(43, pick_up_underlying_color, uint8_t*)                          \
  X(44, cur_radius, int32_t*)                                        \
  X(45, last_dab_color, uint32_t*)                                   \
  X(46, stroke_direc, int32_t*)                                      \
  X(47, sample_ramp, uint32_t**)                                     \
  X(48, standard_colormodifyproc, ColorModifyProc*)                  \
  X(49, colormodifyproc, ColorModifyProc*)                           \
  X(50, onColorVarialityChanged, HostNotifyProc)                     \
  X(51, storeproc, StoreProc*)                                       \
  X(52, fBrushGlobals, CBrushGlobals**)                              \
  X(53, pen_vector, aa_pen***)                                       \
  X(54, sGrainBody, unsigned char**)                                 \
  X(55, fBrushes, CBrushRecord**)                                    \
  X(56, clone_source, picture**)                                     \
  X(57, main_drawing_picture, picture**)                             \
  X(58, main_drawing_buffer, canvas**)                               \
  X(59, main_buffer, canvas**)                                       \
  X(60, main_drawing_mask, mask_entry**)                             \
  X(61, main_drawing_undo, bool*)                                    \
  X(62, BSR, BrushStateRec*)                                         \
  X(63, bdef, BrushDefinition*)                                      \
  X(64, built_bdef, BrushDefinition*)                                \
  X(65, replaying_stroke, bool*)                                     \
  X(66, vpower, int32_t*)                                            \
  X(67, vscale, int32_t*)                                            \
  X(68, gMulticoreEnabled, bool*)

struct FixRect;
struct Point;

// X(slot, name, function type)
#define TESSARY_FUNCTION_SLOTS(X)                                                                 \
  X(0, zubTouchCanvas, void())                                                                    \
  X(1, zubTouchRect, void(Rect*))                                                                 \
  X(2, zubGetPictureSize, void(picture*, int16_t* rows, int16_t* columns))                        \
  X(3, zubGetPicturePixel, uint32_t(picture*, int layer, int16_t column, int16_t row))            \
  X(4, zubGetPicturePixelInterp, uint32_t(picture*, int32_t x, int32_t y))                        \
  X(5, zubGetPictureRow, void(picture*, int16_t row, int16_t column, int16_t count, uint32_t*))   \
  X(6, zubPutPictureRow, void(picture*, int16_t row, int16_t column, int16_t count, uint32_t*))   \
  X(7, fc_max_mask_flat, void(unsigned*, unsigned*, short))                                       \
  X(8, fc_max_mask_norm, void(unsigned*, unsigned*, short))                                       \
  X(9, fc_max_mask_inv, void(unsigned*, unsigned*, short))                                        \
  X(10, fc_opacity_mask_flat, void(unsigned*, unsigned*, short))                                  \
  X(11, fc_opacity_mask_norm, void(unsigned*, unsigned*, short))                                  \
  X(12, fc_opacity_mask_inv, void(unsigned*, unsigned*, short))                                   \
  X(13, load_pixel_layer, uint32_t(picture*, int layer, int16_t column, int16_t row))             \
  X(14, load_pixel, uint32_t(picture*, int16_t column, int16_t row))                              \
  X(15, load_averaged_pixel, uint32_t(picture*, int16_t column, int16_t row, int32_t radius))     \
  X(16, load_averaged_pixel_depth, uint32_t(picture*, int16_t column, int16_t row, int32_t))      \
  X(17, load_averaged_pixel_composited, uint32_t(canvas*, int16_t column, int16_t row, int32_t))  \
  X(18, load_pixel_mask, uint32_t(picture*, int16_t column, int16_t row))                         \
  X(19, load_pixel_composited, uint32_t(canvas*, int16_t column, int16_t row))                    \
  X(20, load_pixel_composited_below_floater, uint32_t(canvas*, cruiser*, int16_t, int16_t))       \
  X(21, load_median_dye_pixel, uint32_t(picture*, int layer, int16_t, int16_t, int32_t radius))   \
  X(22, pixel_combine, void(layer*, uint32_t* destination, uint32_t* source, bool))               \
  X(23, save_pixel_layer, void(picture*, int layer, int16_t column, int16_t row, uint32_t))       \
  X(24, pb_get_tmap, uint32_t(picture*, int32_t x, int32_t y))                                    \
  X(25, pb_get_tmap_alpha, uint32_t(picture*, int32_t x, int32_t y))                              \
  X(26, pb_get_tmap_composited, uint32_t(canvas*, int32_t x, int32_t y))                          \
  X(27, pb_get_tmap_composited_below_floater, uint32_t(canvas*, cruiser*, int32_t, int32_t))      \
  X(28, pb_get_tmap_dd, uint32_t(picture*, int32_t x, int32_t y))                                 \
  X(29, pb_get_cubic_tmap_alpha, uint32_t(picture*, int32_t x, int32_t y))                        \
  X(30, pb_get_composited_below_floater, void(canvas*, cruiser*, int16_t row, int16_t column,     \
                                              int16_t count, uint32_t*))                          \
  X(31, pb_get_tmap_neighborhood, void(picture*, int layer, int32_t x, int32_t y, uint32_t* top,  \
                                       uint32_t* bottom, uint16_t* wx, uint16_t* wy, FixRect*,    \
                                       int shift))                                                \
  X(32, pb_get_composited, void(canvas*, int16_t row, int16_t column, int16_t count, uint32_t*))  \
  X(33, GetOrgX, int(picture*))                                                                   \
  X(34, GetOrgY, int(picture*))                                                                   \
  X(35, set_arrow_cursor, void())                                                                 \
  X(36, set_wait_cursor, void())                                                                  \
  X(37, SetFlowParticlesGhost, void(unsigned count, const FlowParticle*))                         \
  X(38, SetOrbitParticlesGhost, void(unsigned count, const OrbitParticle*))                       \
  X(39, SetSpringParticlesGhost, void(SpringParticle* const* particles, unsigned count,            \
                                      Spring* const* springs, unsigned spring_count))             \
  X(40, inval_picture_rect, void(canvas*, Rect*))                                                 \
  X(41, convert_to_global, void(canvas*, Point*))                                                 \
  X(42, save_for_undo, bool(canvas*, Rect*, short code))                                          \
  X(43, save_floating_for_undo, bool(canvas*, Rect*, short code))                                 \
  X(44, done_with_undo, void())                                                                   \
  X(45, rec_dry, void())                                                                          \
  X(46, add_clone_dest_cp, void(Point))                                                           \
  X(47, composite_start, void())                                                                  \
  X(48, set_drawing_buffer, bool())                                                               \
  X(49, test_update_ramp, void())                                                                 \
  X(50, get_methods_category, int())                                                              \
  X(51, interpolate_neighborhood, uint32_t(uint32_t* top, uint32_t* bottom, uint16_t, uint16_t))  \
  X(52, wk_fraction, bool(float fraction, bool can_cancel))                                       \
  X(53, wk_start, void(const char* title))                                                        \
  X(54, wk_done, void())                                                                          \
  X(55, try_reuse_dab_from_current_variant, bool())                                               \
  X(56, float_combine_setup, void(layer*))                                                        \
  X(57, start_undo_stroke_start, void())                                                          \
  X(58, stop_alert, void(short number))                                                           \
  X(59, Paper_GetGrain, void(int16_t row, int16_t column, int16_t count, unsigned char*))         \
  X(60, FlowMap_GetGrain, void(int16_t row, int16_t column, int16_t count, unsigned char*))       \
  X(61, Paper_GetDirectionalGrain, bool())                                                        \
  X(62, touch_tile, int(IPictureDatabase*, short column, short row, bool save,                    \
                        IPictureDatabase* undo))                                                  \
  X(63, error, void(const char* text))                                                            \
  X(64, draw_picture, void(canvas*, Rect*))                                                       \
  X(65, printable_color_check, void(BrushStateRec*))                                              \
  X(66, get_draw_style_brush_value, int())                                                        \
  X(67, InvalidateMixerWells, void())                                                             \
  X(68, GetMixerBrushWells, bool(uint32_t* wells, bool* reversed))                                \
  X(69, CopyToMixerBrushWells, void(const uint32_t* wells, bool reversed))                        \
  X(70, CopyTo2DMixerBrushWells, void(const uint32_t* wells, int rows, int columns))              \
  X(71, ChargeWellFromMixer, bool())                                                              \
  X(72, MixerWellColor, uint32_t(float u, float v))                                               \
  X(73, RIP_memory_prep, bool(uint64_t bytes))                                                    \
  X(74, finish_batch_draw, void())                                                                \
  X(75, output_point_update, void(Rect*, short count, bool force))                                \
  X(76, GetMappedTiltHelper, float(float tilt))                                                   \
  X(77, ValueForMaxBrushRadius, float())                                                          \
  X(78, liquid_ink_getRowVal1, float*(int thread))                                                \
  X(79, liquid_ink_getRowVal2, float*(int thread))                                                \
  X(80, liquid_ink_getScanBuf, float*(int thread))                                                \
  X(81, liquid_ink_getRowSize, int())                                                             \
  X(82, liquid_ink_getSoftenBuf, float*(int thread))                                              \
  X(83, liquid_ink_getSoftenBufSize, int())                                                       \
  X(84, get_latest_undo, undo_stack_entry*(canvas*))                                              \
  X(85, get_latest_redo, undo_stack_entry*(canvas*))                                              \
  X(86, ColorSetLibrary_getRandomColor, bool(uint32_t* color, int32_t fraction))                  \
  X(87, IsDoingStrokePreview, bool())                                                             \
  X(88, UseJitter, bool())

class IPictureDatabase;

struct TessaryGlobalContext {
#define TESSARY_CONTEXT_MEMBER(slot, name, type) type name;
  TESSARY_CONTEXT_SLOTS(TESSARY_CONTEXT_MEMBER)
#undef TESSARY_CONTEXT_MEMBER
};
static_assert(sizeof(TessaryGlobalContext) == 69 * sizeof(void*));

struct TessaryGlobalFunctions {
#define TESSARY_FUNCTION_MEMBER(slot, name, type) std::add_pointer_t<type> name;
  TESSARY_FUNCTION_SLOTS(TESSARY_FUNCTION_MEMBER)
#undef TESSARY_FUNCTION_MEMBER
};
static_assert(sizeof(TessaryGlobalFunctions) == 89 * sizeof(void*));

// The engine's copies, filled by BEInit and never written afterwards.
extern TessaryGlobalContext glbTessary;
extern TessaryGlobalFunctions glbFunc;
// The raster-engine facade given to BrushEngine_brush_init.
extern IRIP* rip;

// Copies both tables and returns the state record of context slot 62 (also kept in pBSR).
BrushStateRec* BEInit(TessaryGlobalContext& context, TessaryGlobalFunctions& functions);
// The engine's one-time initialisation after BEInit; false when a step could not be done.
bool BrushEngine_brush_init(IRIP& facade);
// Frees the per-thread store contexts.
void BrushEngine_brush_terminate();

// Storage for every host global a context slot points at, for hosts (tests, benchmarks,
// tools) that have no globals of their own. The shell fills the tables from its own.
struct DefaultHostGlobals;
DefaultHostGlobals& default_host_globals();
// Fills both tables: context slots point into default_host_globals() (0, 1 and 39 are left
// as they are); function slots call the document's services where they exist (touch_tile,
// the undo savers, picture access through the picture databases) and otherwise do the least
// their caller needs (nothing, zero, false, "not cancelled").
void FillDefaultHostTables(TessaryGlobalContext& context, TessaryGlobalFunctions& functions);
