#pragma once
// The interactive side of selection paths, without the window: hot spots on the selected paths'
// bounds, picking the path under a point (nearest outline, else inside), the rubber band,
// which operation a press starts, and the commits of moving the selection mask and of moving,
// rotating, skewing and scaling the selected paths. Points are 16.16 picture pixels; a window
// pixel's size in the picture (`one_pixel`) comes from the caller's view. Main thread only.
#include <cstdint>

#include "core/door.h"
#include "core/rect.h"

struct queue;
struct frisket;
class canvas;

// What the path operations need of later modules. Every door has a default (core/door.h).
struct FrisketPickHost {
    // Records the document's paths (token 26) and a whole-pixel move of the mask (token 291).
    void (*rec_frisket_selection)(bool create_undo) = kDoNothing;
    void (*rec_translate_selection)(int16_t dx, int16_t dy) = kDoNothing;
    // The hot spots were shown or hidden: their window area wants redrawing.
    void (*hotspots_changed)(canvas* doc) = kDoNothing;
    // The selection readout shows a rectangle (whole picture pixels).
    void (*show_selection_rect)(const Rect& r) = kDoNothing;
    // The path adjuster is the current tool (its hot spots are on show).
    bool (*path_adjuster_active)() = kDoNothing;
};
void SetFrisketPickHost(const FrisketPickHost& host);
const FrisketPickHost& GetFrisketPickHost();

// ---- Hot spots ----
int GetFrisketHotSpotOffset();
int GetFrisketHotSpotSize();
extern bool frisket_hotspots_shown;
// Hot spot 0..7 of a bounds (x-min, y-min, x-max, y-max).
void frisket_hotspot_point(const int32_t* bounds, int which, int32_t* out);
bool pt_in_hotspot(int32_t one_pixel, const int32_t* pt, const int32_t* spot);
bool rt_frisket_hotspots_queue(int32_t one_pixel, const int32_t* pt, queue* list, short* which, bool all);
bool rt_frisket_hotspots(canvas* doc, int32_t one_pixel, const int32_t* pt, short* which);
void set_frisket_hotspot_display(canvas* doc, bool show);

// ---- Picking ----
extern int32_t paf_loc[2];
extern frisket *paf_f, *paf_topf;
extern int32_t paf_mindist;
extern double paf_dmindist;
extern int32_t paf_left, paf_top, paf_right, paf_bottom;
extern int32_t* paf_pmindist;
extern frisket** paf_ptop_frisket;
extern frisket** paf_pfrisket;
extern short* paf_ppoint_no;
extern int32_t* paf_pedge_fraction;
extern int32_t rpf_pt[2];
extern frisket* rpf_frisket;

void paf_segment_proc(int* a, int* b, short j);
// The nearest outline to `pt` closer than *mindist (updated); results through the pointers.
void pick_a_frisket(int* pt, int* mindist, frisket* top, frisket* f, frisket** top_out, frisket** f_out, short* point_no,
                    int* edge_fraction);
int16_t rpf_proc(frisket* f, int16_t index, int16_t level);
// The first path (not an open group) containing the point; its selected flag in *selected.
frisket* rt_pick_frisket(canvas* doc, const int32_t* pt, bool* selected);
// The top-level path whose outline is within `tolerance` of the point, else the inside search.
frisket* frisket_under_point(canvas* doc, const int32_t* pt, int32_t tolerance, bool* selected);
void pickstart(canvas* doc, bool extend);
void pick_friskets_within_open_groups(int* rect, frisket* f);

// ---- Which operation a press starts ----
inline constexpr uint32_t kPickCommand = 0x100, kPickShift = 0x200, kPickOption = 0x800;
enum FrisketPressOperation : int {
    kPressNothing = 0,
    kPressMoveMask = 3,
    kPressMove = 4,
    kPressSkew = 5,
    kPressRotate = 6,
    kPressScale = 7,
    kPressDragSelect = 8,
    kPressSelectionToPath = 9,
    kPressPickThenMove = 10,
    kPressDuplicate = 11,
    kPressPickDuplicate = 12,
};
int frisket_pointer_down_selecttool(canvas* doc, const int32_t* pt, uint32_t modifiers, int32_t one_pixel, bool with_hotspots,
                                    int* cursor);

// ---- Commits ----
// Moves the selection mask by whole pixels; false (nothing done) when it would leave the picture.
bool sel_trans(canvas* doc, int16_t dx, int16_t dy);
// The rubber band's release: paths whose bounds touch the 16.16 rectangle are selected.
void frisket_dragsel_commit(canvas* doc, const int32_t* band, bool extend);
// Pick then move: the path under the point is selected; answers whether the move should start.
bool frisket_pick_then_trans(canvas* doc, const int32_t* pt, int32_t one_pixel, bool extend);
void frisket_trans_commit(canvas* doc, int32_t dx, int32_t dy);
// The rotation of `press` to `current` about `anchor` into rot_matrix; false for the identity.
bool frisket_rotation(const int32_t* anchor, const int32_t* press, const int32_t* current);
void frisket_rot_commit(canvas* doc);
// Skew by side hot spot 1, 3, 5 or 7: the anchor (opposite side's middle) and cursor.
int frisket_skew_anchor(short which, const int32_t* bounds, int32_t* anchor);
void frisket_skew_factors(const int32_t* anchor, const int32_t* press, const int32_t* current);
void frisket_skew_commit(canvas* doc);
// Scale by hot spot 0..7: the opposite hot spot; factors with the axis rules, centre and shift.
void frisket_scale_anchor(short which, const int32_t* bounds, int32_t* anchor);
void frisket_scale_factors(short which, const int32_t* anchor, const int32_t* press, const int32_t* current, bool proportional,
                           int32_t* fx, int32_t* fy);
void frisket_scale_commit(canvas* doc, const int32_t* anchor, int32_t fx, int32_t fy);

using frisket_point_xform = void (*)(int32_t* point);
using frisket_path_proc = void (*)(frisket* f);
extern int32_t my_bounds[4], std_bounds[4];
extern int32_t std_p1[2], std_p2[2], std_p3[2], std_p4[2];
extern frisket_point_xform std_xform;
extern frisket_path_proc std_proc;
extern bool std_do_orient;
void compute_std_rect(frisket_point_xform xform, frisket_path_proc proc, bool orient);
void xform_std_rect();
void std_terminate(canvas* doc);

// Points of the ellipse inscribed in a picture rectangle, as whole picture pixels (16-bit
// pairs, y first).
void generate_oval_points(int32_t one_pixel, const Rect* r, int count, int16_t* out);
