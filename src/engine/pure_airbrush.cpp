#include "engine/pure_airbrush.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/fixed_point.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/undo_entry.h"
#include "engine/brush_definition.h"
#include "engine/clone_mapping.h"
#include "engine/host_tables.h"
#include "engine/tile_walker.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

bool cbrush_do_color = true;
bool cbrush_do_depth = false;

namespace {

constexpr int kPressureAnimator = 4;
constexpr uint32_t kSizeInvertFlag = 1u << 3;
constexpr uint16_t kTileBusy = 4;
// Brush sources and profiles of the definition.
enum : int { kSourceColor = 0, kSourceGradient = 1, kSourceGradientRepeat = 2, kSourcePattern = 3,
             kSourcePatternWithMask = 4, kSourcePatternOpacity = 5 };
enum : int { kProfileCusp = 1, kProfileCubic = 2, kProfileLinear = 3, kProfileRounded = 4,
             kProfileWaterColor = 5, kProfileTrapezoid = 6 };

const BrushDefinition& definition() { return *glbTessary.bdef; }

// What the tile walk hands to the tile procedure.
struct DabRecord {
    CPureAirbrush* brush;
    CPoint3D nozzle;
    CVector3D axis;
    float spread;
    float opacity;
};

// 16.16 of a canvas position, truncated; values past the 32-bit range stop at its top.
int32_t to_fixed_truncated(float v) {
    const double scaled = static_cast<double>(v) * 65536.0;
    return scaled >= 2147483648.0 ? INT32_MAX : static_cast<int32_t>(scaled);
}

bool save_for_undo_flag() {
    const bool undo = glbTessary.main_drawing_undo && *glbTessary.main_drawing_undo;
    canvas* doc = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
    return undo && !(doc && doc->undo_suspended);
}

// A view of a 240 x 240 tile of 32-bit pixels, top row first.
TKVPixelBucket tile_bucket(void* data, int width, int height, int bytes_per_pixel) {
    TKVPixelBucket b{};
    b.baseAddress = static_cast<char*>(data);
    b.width = width;
    b.height = height;
    b.bytesPerPixel = bytes_per_pixel;
    b.depth = b.storedDepth = static_cast<uint32_t>(8 * bytes_per_pixel);
    b.pixelRowBytes = b.rowBytes = b.rowStep = width * bytes_per_pixel;
    b.topDown = 1;
    b.valid = 1;
    return b;
}

}  // namespace

float airbrush_profile_weight(int profile, float t) {
    switch (profile) {
        case kProfileCusp: return t * t;
        case kProfileCubic: return (3.0f - 2.0f * t) * t * t;
        case kProfileLinear: return t;
        case kProfileRounded: return 1.0f - (1.0f - t) * (1.0f - t);
        case kProfileWaterColor: return (1.0f - t) * (1.0f - t);
        case kProfileTrapezoid: return 1.0f;
        default: return 0.0f;
    }
}

CPixel airbrush_clone_colour(float x, float y) {
    picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
    if (!source) return 0;
    int in[2] = {to_fixed_truncated(x), to_fixed_truncated(y)};
    canvas* buffer = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
    picture* drawing = glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr;
    if (static_cast<picture*>(buffer) != drawing && glbFunc.GetOrgX && glbFunc.GetOrgY) {
        in[0] += glbFunc.GetOrgX(nullptr) * 65536;
        in[1] += glbFunc.GetOrgY(nullptr) * 65536;
    }
    int out[2];
    map_clone_fixed(in, out);
    return source->is_document ? glbFunc.pb_get_tmap_composited(static_cast<canvas*>(source), out[0], out[1])
                               : glbFunc.pb_get_tmap(source, out[0], out[1]);
}

CBrush* CPureAirbrush::Create(CBrushType type, CBrushGlobals* globals) {
    return new (std::nothrow) CPureAirbrush(type, globals);
}

void RegisterPureAirbrush() { RegisterBrushFactory(kPureAirbrushType, &CPureAirbrush::Create); }

void CPureAirbrush::SetUpStroke(picture* p, canvas* c, mask_entry* m) {
    picture_ = p;
    canvas_ = c;
    mask = m;
}

void CPureAirbrush::EndStroke(CRect& changed) { changed.Nullify(); }

CPixel CPureAirbrush::GetColor() { return globals ? globals->color : 0; }

void CPureAirbrush::PaintVector(BrushTrackingState* from, BrushTrackingState* to, bool first, BlendMode /*mode*/,
                                bool alternate) {
    CStrokeData previous{}, current{};
    ConvertTrackingState(from, &previous);
    ConvertTrackingState(to, &current);
    CRect dirty;
    dirty.Nullify();
    if (first || !from) return;
    const BrushDefinition& d = definition();
    const float a = current.tilt, b = current.bearing;
    CVector3D axis{-std::cos(b) * std::sin(a), std::sin(b) * std::sin(a), -std::cos(a)};
    if (alternate) {
        axis.x = -axis.x;
        axis.y = -axis.y;
    }
    CPoint3D nozzle{previous.x, previous.y, d.radius};
    const float p = previous.pressure;
    if (d.radius_animator == kPressureAnimator) {
        const float m = d.min_radius_fraction;
        const float f = (d.behavior_flags & kSizeInvertFlag) ? 1.0f - p : p;
        nozzle.z = d.radius * (m + (1.0f - m) * f);
    }
    float opacity = d.opacity;
    if (d.opacity_animator == kPressureAnimator) opacity *= p;
    picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
    if (d.clone_sample && source) {
        fDabColor = airbrush_clone_colour(nozzle.x, nozzle.y);
    } else {
        fDabColor = glbTessary.cur_color_rgb ? *glbTessary.cur_color_rgb : 0;
    }
    // The colour and depth passes each report their own area; the dab's is their union.
    CRect pass;
    if (cbrush_do_color) {
        PictureRenderDab(picture_, nozzle, axis, d.spread, opacity, pass, false);
        dirty.Add(pass);
    }
    if (cbrush_do_depth) {
        PictureRenderDab(picture_, nozzle, axis, d.spread, opacity, pass, true);
        dirty.Add(pass);
    }
    Update(dirty, false);
}

void CPureAirbrush::PictureRenderDab(picture* p, CPoint3D& nozzle, CVector3D& axis, float spread, float opacity,
                                     CRect& dirty, bool depth) {
    dirty.Nullify();
    if (!p) return;
    mask_entry* m = glbTessary.main_drawing_mask ? *glbTessary.main_drawing_mask : nullptr;
    const short kind = depth ? kContextDepth : (m && m->type >= 1 && m->type <= 4 ? kContextMask : kContextColor);
    CPoint3D at = nozzle;
    short alias = 0;
    do {
        CRect r;
        if (!RenderDabRect(at, axis, spread, opacity, r) || r.right < r.left || r.bottom < r.top) continue;
        dirty.Add(r);
        Rect classic{static_cast<int16_t>(r.top), static_cast<int16_t>(r.left), static_cast<int16_t>(r.bottom),
                     static_cast<int16_t>(r.right)};
        BrushStateRec state{};
        DabRecord record{this, at, axis, spread, opacity};
        contextinfo context;
        context.pic = p;
        context.type = kind;
        context.rect = &classic;
        context.state = &state;
        context.data = &record;
        context.flag = depth ? 1 : 0;
        for_all_tiles_touching_rect(&context, &CPureAirbrush::RenderDabTileProc);
    } while (NextWrapAroundAlias(alias, at.x, at.y, canvas_));
}

bool CPureAirbrush::ComputeConeIntersectionBounds(CPoint3D& P, float spread, CVector3D& V, float& x_min, float& y_min,
                                                  float& x_max, float& y_max) {
    const float c2 = std::cos(spread) * std::cos(spread);
    const float W = -(P.x * V.x + P.y * V.y + P.z * V.z);
    const float A = V.x * V.x - c2, B = 2.0f * V.x * V.y, C = V.y * V.y - c2;
    const float D = 2.0f * (c2 * P.x + V.x * W), E = 2.0f * (c2 * P.y + V.y * W);
    const float F = W * W - c2 * (P.x * P.x + P.y * P.y + P.z * P.z);
    const float delta = B * B - 4.0f * A * C;
    if (!(delta < 0.0f)) return false;  // a parabola or hyperbola: no bounded dab
    const float M = 2.0f * B * D - 4.0f * A * E;
    const float Q = M * M - 4.0f * delta * (D * D - 4.0f * A * F);
    if (!(Q > 0.0f)) return false;
    const float sq = static_cast<float>(std::sqrt(static_cast<double>(Q)));
    const float y0 = (-M - sq) / (2.0f * delta), y1 = (sq - M) / (2.0f * delta);
    const float N = 2.0f * B * E - 4.0f * C * D;
    const float R = N * N - 4.0f * delta * (E * E - 4.0f * C * F);
    if (!(R > 0.0f)) return false;
    const float sr = static_cast<float>(std::sqrt(static_cast<double>(R)));
    const float x0 = (-N - sr) / (2.0f * delta), x1 = (sr - N) / (2.0f * delta);
    x_min = std::min(x0, x1);
    x_max = std::max(x0, x1);
    y_min = std::min(y0, y1);
    y_max = std::max(y0, y1);
    return true;
}

bool CPureAirbrush::RenderDabRect(CPoint3D& nozzle, CVector3D& axis, float spread, float /*opacity*/, CRect& r) {
    float x0, y0, x1, y1;
    if (!ComputeConeIntersectionBounds(nozzle, spread, axis, x0, y0, x1, y1)) return false;
    r.left = trueceiling(x0);
    r.top = trueceiling(y0);
    r.right = trueceiling(x1);
    r.bottom = trueceiling(y1);
    return r.right > r.left && r.bottom > r.top;
}

void CPureAirbrush::RenderDabTileProc(contextinfo* c, tileinfo* tile) {
    auto* record = static_cast<DabRecord*>(c->data);
    CPureAirbrush* brush = record->brush;
    picture* p = c->pic;
    const bool save = save_for_undo_flag();
    TKVPixelBucket bucket;
    CPicture picture_view;
    CMask8 mask_view;
    brush->fTargetPicture = nullptr;
    brush->fTargetMask = nullptr;
    brush->fTargetMaskInTopByte = false;
    if (c->type == kContextDepth) {
        ITile* colour = tile->databases[0] ? tile->databases[0]->load_tile(tile->col, tile->row, false, false, false) : nullptr;
        if (!colour) return;
        undo_stack_entry* entry = glbFunc.get_latest_undo ? glbFunc.get_latest_undo(brush->canvas_) : nullptr;
        IPictureDatabase* undo_depth = entry ? entry->saved_aux[1].get() : nullptr;
        colour->flags |= kTileBusy;
        const int failed = glbFunc.touch_tile(p->dd.get(), tile->col, tile->row, save, undo_depth);
        colour->flags &= static_cast<uint16_t>(~kTileBusy);
        if (failed || !tile->tiles[2]) return;
        bucket = tile_bucket(tile->tiles[2]->data, kTileSide, kTileSide, 4);
        picture_view = CPicture(&bucket);
        brush->fTargetPicture = &picture_view;
    } else if (c->type == kContextMask && c->state && c->state->mask_param == 1) {
        if (glbFunc.touch_tile(tile->databases[0], tile->col, tile->row, save, nullptr) || !tile->tiles[0]) return;
        bucket = tile_bucket(tile->tiles[0]->data, tile->width, std::abs(tile->height), 1);
        mask_view = CMask8(&bucket);
        brush->fTargetMask = &mask_view;
    } else {
        if (glbFunc.touch_tile(tile->databases[0], tile->col, tile->row, save, nullptr) || !tile->tiles[0]) return;
        bucket = tile_bucket(tile->tiles[0]->data, kTileSide, kTileSide, 4);
        picture_view = CPicture(&bucket);
        brush->fTargetPicture = &picture_view;
        brush->fTargetMaskInTopByte = c->type == kContextMask;
    }
    CPoint3D nozzle{record->nozzle.x - tile->left, record->nozzle.y - tile->top, record->nozzle.z};
    picture* sample = nullptr;
    short sx = 0, sy = 0;
    if (p != static_cast<picture*>(brush->canvas_) || c->type == kContextDepth || c->type == kContextMask) {
        sample = brush->canvas_;
        sx = static_cast<short>(tile->left + p->origin_h);
        sy = static_cast<short>(tile->top + p->origin_v);
    }
    CRect done;
    brush->RenderDab(nozzle, record->axis, record->spread, record->opacity, done, sx, sy, sample, c->flag != 0);
    brush->fTargetPicture = nullptr;
    brush->fTargetMask = nullptr;
}

namespace {

// The colour of one pixel of the dab by the brush source; `d` the pixel's offset from the
// nozzle times r (a unit vector), T1 and T2 the texture axes.
CPixel source_colour(int source, CPixel dab, float S, const float d[3], const CVector3D& T1, const CVector3D& T2) {
    const float along1 = 0.5f + S * (d[0] * T1.x + d[1] * T1.y + d[2] * T1.z);
    const float along2 = 0.5f + S * (d[0] * T2.x + d[1] * T2.y + d[2] * T2.z);
    switch (source) {
        case kSourceGradient: return GradientLookup(along1);
        case kSourceGradientRepeat: return GradientLookup(along2);
        case kSourcePattern:
        case kSourcePatternWithMask: return PatternLookup(along2, along1);
        default: return dab;
    }
}

}  // namespace

void CPureAirbrush::RenderDab(CPoint3D& P, CVector3D& V, float spread, float opacity, CRect& done, short sample_x,
                              short sample_y, picture* sample, bool depth) {
    done.Nullify();
    CRect r;
    if (!RenderDabRect(P, V, spread, opacity, r)) return;
    const int width = fTargetMask ? fTargetMask->width : (fTargetPicture ? fTargetPicture->width : 0);
    const int height = fTargetMask ? fTargetMask->height : (fTargetPicture ? fTargetPicture->height : 0);
    const CRect target(0, 0, height, width);
    if (r.Outside(target)) return;
    r.Intersect(target);
    // Texture axes across the dab.
    CVector3D T1{1.0f, 0.0f, 0.0f}, T2{0.0f, 1.0f, 0.0f};
    const float horizontal = std::sqrt(V.x * V.x + V.y * V.y);
    if (horizontal > 0.0f) {
        T1 = CVector3D{-V.y / horizontal, V.x / horizontal, 0.0f};
        T2 = CVector3D{V.y * T1.z - V.z * T1.y, V.z * T1.x - V.x * T1.z, V.x * T1.y - V.y * T1.x};
    }
    const BrushDefinition& def = definition();
    const float S = std::sin(spread), cos_spread = std::cos(spread);
    const int source = def.brush_source, profile = def.profile;
    const int mask_mode = glbTessary.BSR ? glbTessary.BSR->drawing_mode : 1;
    const bool limit = sample && mask_mode != 1;
    for (int j = r.top; j < r.bottom; ++j) {
        auto* row = fTargetPicture ? reinterpret_cast<CPixel*>(fTargetPicture->baseAddress + j * fTargetPicture->rowStep) : nullptr;
        auto* bytes = fTargetMask ? reinterpret_cast<unsigned char*>(fTargetMask->baseAddress + j * fTargetMask->rowStep) : nullptr;
        for (int i = r.left; i < r.right; ++i) {
            const float D[3] = {static_cast<float>(i) - P.x, static_cast<float>(j) - P.y, -P.z};
            const float len2 = D[0] * D[0] + D[1] * D[1] + D[2] * D[2];
            if (!(len2 > 0.0f)) continue;
            const float inv = 1.0f / std::sqrt(len2);
            const float cosine = (D[0] * V.x + D[1] * V.y + D[2] * V.z) * inv;
            if (cosine <= cos_spread) continue;
            const float unit[3] = {D[0] * inv, D[1] * inv, D[2] * inv};
            const CPixel colour = source_colour(source, fDabColor, S, unit, T1, T2);
            const float t = (cosine - cos_spread) / (1.0f - cos_spread);
            float w = airbrush_profile_weight(profile, t) * opacity;
            if (source == kSourcePatternWithMask) w *= static_cast<float>(255 - (colour >> 24)) * 0.00392157f;
            int c = static_cast<int>(std::nearbyint(w * 65536.0f));
            if (limit) {
                int m = static_cast<int>(glbFunc.load_pixel(sample, static_cast<int16_t>(sample_x + i),
                                                            static_cast<int16_t>(sample_y + j)) >> 24);
                if (mask_mode == 3) m = 255 - m;
                c *= m;
                c = (c + (c >> 8)) >> 8;
            }
            if (bytes) {
                bytes[i] = NewBrushMaskMix(static_cast<unsigned char>(colour), bytes[i], c);
            } else if (fTargetMaskInTopByte) {
                const unsigned char top = NewBrushMaskMix(static_cast<unsigned char>(colour), static_cast<unsigned char>(row[i] >> 24), c);
                row[i] = (row[i] & 0x00FFFFFFu) | static_cast<CPixel>(top) << 24;
            } else {
                row[i] = NewBrushMix(colour, row[i], c, depth, kBlendMix);
            }
        }
    }
    done = r;
}
