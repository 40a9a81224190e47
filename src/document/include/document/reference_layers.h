#pragma once
// Reference layers: raster layers whose pixels are rendered from another picture (the source)
// through an affine transform, re-rendered from the untouched source at every change. The
// transform maps reference space (the source's document frame) to instance space (the
// document); all values are 16.16.
#include <cstdint>
#include <string>

#include "core/rect.h"
#include "document/items.h"

struct session_channel;

struct ref_trans {
    int32_t source_x, source_y;
    int32_t forwards_xx, forwards_xy, forwards_yx, forwards_yy;
    int32_t backwards_xx, backwards_xy, backwards_yx, backwards_yy;
    int32_t dest_x, dest_y;
};
static_assert(sizeof(ref_trans) == 12 * sizeof(int32_t));

// The user's view of the linear part: scales (1.0 = 100 %), angle and slant in radians.
struct standard_xform {
    int32_t h_scale, v_scale, angle, slant;
};

// Reference kinds and interpolations of a layer.
inline constexpr uint8_t kReferenceNone = 0, kReferenceLayer = 1;
inline constexpr int16_t kReferenceNearest = 0, kReferenceBilinear = 1;

// The layer's reference fields under their own names.
ref_trans get_ref_transform(const layer* l);
void set_ref_transform(layer* l, const ref_trans& t);
inline int16_t& ref_interpolation(layer* l) { return l->reference_words[0]; }
inline int16_t& ref_retain_mask(layer* l) { return l->reference_words[1]; }

// The identity transform of a layer at (left, top).
ref_trans identity_ref_trans(int32_t left, int32_t top);
// Recomputes the backward matrix from the forward one; false (nothing changed) when singular.
bool ref_trans_inverse(ref_trans* t);

void reference_to_instance(const ref_trans* t, int32_t point[2]);
void instance_to_reference(const ref_trans* t, int32_t point[2]);
// The hull {min x, min y, max x, max y} of an integer rectangle's four corners mapped forwards.
void ref_extents(const Rect* r, const ref_trans* t, int32_t out[4]);
// That hull floored and ceiled to whole pixels; false when it leaves the 16-bit range.
bool ref_hull(const Rect* r, const ref_trans* t, Rect* out);

void standard_xform_to_transform(const standard_xform* s, ref_trans* t);
void transform_to_standard_xform(const ref_trans* t, standard_xform* s);

// ---- Script tokens of reference layers ----
inline constexpr short kTokenPlace = 179, kTokenSetTransform = 183, kTokenFreeTransform = 184,
                       kTokenCommitTransform = 185, kTokenSetDuplicateTransform = 228;
// The shapes' duplicate transform, which token 228 sets.
extern ref_trans dup_transform;

void rec_free_transform();
void rec_commit_transform();
// Token 183: the source point written as 0, the other ten values from the transform.
void rec_set_transform(const ref_trans* t, bool retain_mask, short interpolation);
void rec_set_duplicate_transform(double h_offset, double v_offset, int32_t h_scale, int32_t v_scale, double slant,
                                 double angle);
// Token 179 with the script-encoded path (`encoded`), pyramid 0 and all twelve values.
void rec_place(const std::string& encoded, const ref_trans* t, bool retain_mask);
// The same tokens into one session while script text is read.
void put_set_transform(session_channel* channel, const ref_trans* t, short retain_mask, short interpolation);
void put_set_duplicate_transform(session_channel* channel, const double offsets[2], const int32_t scales[2],
                                 double slant, double angle);
void put_place(session_channel* channel, const std::string& encoded, const ref_trans* t, short retain_mask,
               short pyramid);

// A new reference layer of `source` through `t` (not linked into any list); null when the layer
// cannot be made.
layer* create_reference(picture* source, const ref_trans* t, bool retain);
// Renders the layer's pixels (and depth) from its source inside its bounds.
void render_reference(layer* l);
// After a change of the transform: new bounds and databases, rendered, paths rebuilt.
void redo_reference(layer* l);
