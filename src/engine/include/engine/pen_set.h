#pragma once
// The pen set of a classic brush: every dab the stroke can ask for, built once per variant.
// One aa_pen per radius, angle and squeeze step holds its dab in B x B sub-pixel shifts; each
// dab bitmap is one movable block, a pen_header followed by height x width coverage bytes.
// The dab shapes (circular with its profiles and water-colour edge, elliptic Gaussian, static
// bristle) write the coverage bytes of bitmaps allocated here.
#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "platform/alert_numbers.h"
#include "engine/brush_definition.h"
#include "host/memory.h"

struct BrushDefinition;

struct pen_header {
  int16_t height = 0;
  int16_t width = 0;
  int16_t org_v = 0;  // row of the dab centre, counted from the top row
  int16_t org_h = 0;  // column of the dab centre, counted from the left column
};
inline constexpr int kPenHeaderBytes = 8;
static_assert(sizeof(pen_header) == kPenHeaderBytes);

inline constexpr int kMaxSubsamples = 8;

struct aa_pen {
  int32_t radius = 0;           // 16.16, after squeezing
  int32_t backwards[4] = {};    // forward shape matrix of the angle step
  int16_t profile = 0;
  int16_t subsamples = 1;       // B: shifts per axis, 1, 2, 4 or 8
  Handle dabs[kMaxSubsamples * kMaxSubsamples] = {};
};

// The header and the coverage bytes of a dab bitmap.
inline pen_header* dab_header(Handle dab) { return reinterpret_cast<pen_header*>(*dab); }
inline unsigned char* dab_bytes(Handle dab) { return reinterpret_cast<unsigned char*>(*dab) + kPenHeaderBytes; }

// True for the dab types the pen set build makes bitmaps for (the dab types are BrushDabType).
bool dab_type_has_pens(int32_t dab_type);

// Edge profiles.
enum PenProfile : int32_t {
  kProfileCusp = 1,
  kProfileCubic = 2,
  kProfileLinear = 3,
  kProfileRounded = 4,
  kProfileWaterColor = 5,
  kProfileTrapezoid = 6,
  kProfilePencil = 7,
};

// Alert numbers of the build.
using Vimbo::Tessary::Utility::kAlertNoMemory;
inline constexpr short kAlertNoCapturedDab = 292;
// The most pens a set may hold.
inline constexpr int kMaxPens = 32767;

// ---- Allocation and measuring ----
aa_pen* allocate_aa_pen(int r, int sx, int sy, short B, int& size);
void dispose_aa_pen(aa_pen* pen);
// Step counts, largest bitmap and union rectangle of the current definition's pen set, and
// the bytes it will take; allocates nothing. max_width, max_height and bounds are only raised.
uint64_t compute_brush_size(short& n_rad, short& n_ang, short& n_sq, short& max_width, short& max_height,
                            Rect& bounds);
// Frees the whole pen set and sets pen_vector to null.
void dispose_brush();
void get_brush_fpu_size(short& height, short& width, int scale);

// ---- The bristle point set ----
struct SpecklePoint {
  double x = 0.0, y = 0.0;  // 0 to 1 within the repeating unit cell
};
extern SpecklePoint* pointbuf;
extern short npoints;
extern double avgmindist;
extern double s_scale;
inline constexpr uint32_t kPointSetType = ('P' << 24) | ('S' << 16) | ('T' << 8) | '2';
inline constexpr int16_t kPointSetId = 1;
// The resource file that carries the point set when the host has none of its own open.
inline constexpr const char* kBrushEngineResourceName = "BrushEngine.rsrc";
// The point set resource's bytes from the host's application resource file, or else from the
// program's brush engine resource file; empty when neither has it.
std::vector<unsigned char> point_set_bytes();
// Loads the point set from the host's application resource file, or else from the program's
// brush engine resource file in the resource folder.
bool install_speckle_fpu();
// Reads a point set resource's bytes (big-endian count and records); false when damaged.
bool load_speckle_points(const unsigned char* bytes, long size);

// ---- Dab shapes ----
// The shared distance and profile tables: created by the first circular pen, then kept.
extern Handle standard_dab;
inline constexpr int kDistanceSide = 129;
inline constexpr int kProfileEntries = 4097;
inline constexpr int kStandardDabBytes = kDistanceSide * kDistanceSide * 2 + 4 * kProfileEntries;
bool make_standard_dab();
inline constexpr int kWaterTableSize = 512;
unsigned char water_profile(double t);
// The water table of a small radius R (pixels); equal to water_profile's for R >= 5.
void small_radius_water_table(double R, unsigned char* table);

void compute_circular_pen_dab(unsigned char** out, unsigned char** captured_image, int r, int angle, int sx,
                              int sy, int shift_x, int shift_y, unsigned char* water_table, int, int inverse[4],
                              int forward[4], bool squeezed);
void compute_psstyle_dab(unsigned char** out, int r, int angle);
// The static bristle dab of radius r, size ratio rho (16.16) and shift (0 to 65,535) into a
// bitmap allocated for it.
void compute_static_bristle_dab(Handle dab, int r, int rho, int shift_x, int shift_y);
// Bilinear sample of the captured dab image (penpic_nrows x penpic_ncols bytes) at a 16.16 position.
unsigned char penpic_get_tmap(const unsigned char* image, int x, int y);

// ---- The build ----
// Everything the build and the measuring derive from the definition before any pen exists.
struct PenSetSteps {
  short n_rad = 1, n_ang = 1, n_sq = 1;
  int rmin = 0;              // 16.16
  bool below_one = false;    // Rmin under one pixel: radii run from 1 pixel
  int ratio_log = 0;         // FixLog of the radius step ratio
  int angle_step = 0;        // 16.16 radians
  bool squeezed = false;
  int max_x = 0, max_y = 0;  // 16.16 squeeze limits of step 0
  int step_x = 0, step_y = 0;
  bool refused = false;      // step counts beyond what a pen set can hold
};
PenSetSteps pen_set_steps(const BrushDefinition& d);
int pen_step_radius(const PenSetSteps& steps, int k);
short pen_subsamples(int32_t dab_type, const PenSetSteps& steps, int r, int sx, int sy);

void do_squeeze_step(short s, int rmin, int max_x, int max_y, bool below_one, int step_x, int step_y,
                     bool squeezed, int& sx, int& sy);
void do_angular_step(short a, int thinness, int angle_step, bool squeezed, int sx, int sy, int& angle,
                     int inverse[4], int forward[4]);
void do_radial_step(unsigned char** captured_image, short s, short a, short k, int rmin, bool below_one,
                    int radius_step, unsigned char* water_table, bool squeezed, int sx, int sy, int angle,
                    int inverse[4], int forward[4]);

// 0 built or nothing to build, 1 cancelled, 11 out of memory (alert shown).
short build_brush(unsigned char** captured_image, const wchar_t* title);

// ---- Picking ----
// The pen of radius step k, angle step a and squeeze step s (null without a set).
aa_pen* pen_at(int k, int a, int s);
// The sub-pixel dab of a pen for a 16.16 position, and the pixel its centre goes to.
struct PickedDab {
  Handle dab = nullptr;
  int column = 0;
  int row = 0;
};
PickedDab pick_dab(const aa_pen* pen, int32_t x, int32_t y);
