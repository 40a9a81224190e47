// The marks of the particle airbrushes: a soft disc or a single pixel, composited tile by tile
// into colour tiles, selection-type masks (top bytes), 8-bit channels, impasto depth and the
// dye and water of a watercolour layer.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/mask8.h"
#include "document/items.h"
#include "document/masks.h"
#include "engine/aa_line.h"
#include "engine/host_tables.h"
#include "engine/spatter_brush.h"
#include "engine/tile_walker.h"
#include "raster/tile.h"
#include "tile_access.h"

namespace {

// What the tile walk hands to the mark's tile procedure.
struct SpatterSpeckRecord {
    CSpatterBrush* brush;
    float x, y;
    CPixel colour;
    float diameter;
    float opacity;
    short falloff;
};
struct SpatterPixelRecord {
    CSpatterBrush* brush;
    float x, y;
    CPixel colour;
    float opacity;
};

// 16.16 coverage of a weight, truncated; 2^31 or more stops at the top of the range.
int spatter_coverage(double w) {
    const double scaled = w * 65536.0;
    return scaled >= 2147483648.0 ? INT32_MAX : static_cast<int>(scaled);
}

// Limits coverage by the selection under canvas pixel (x, y) when the drawing mode asks for it.
void spatter_selection_limit(picture* sample, int x, int y, int& c) {
    const int mode = glbTessary.BSR ? glbTessary.BSR->drawing_mode : 1;
    if (!sample || mode == 1) return;
    int m = static_cast<int>(glbFunc.load_pixel(sample, static_cast<int16_t>(x), static_cast<int16_t>(y)) >> 24);
    if (mode == 3) m = 255 - m;
    const int64_t p = static_cast<int64_t>(c) * m;
    c = static_cast<int>((p + (p >> 8)) >> 8);
}

// One write of coverage c of the colour into a 32-bit word.
void spatter_write(CPixel& pixel, CPixel colour, int c, bool mask_in_top_byte, bool depth) {
    if (mask_in_top_byte) {
        const unsigned char top = NewBrushMaskMix(static_cast<unsigned char>(colour), static_cast<unsigned char>(pixel >> 24), c);
        pixel = (pixel & 0x00FFFFFFu) | static_cast<CPixel>(top) << 24;
    } else {
        pixel = NewBrushMix(colour, pixel, c, depth, kBlendMix);
    }
}

mask_entry* spatter_drawing_mask() { return glbTessary.main_drawing_mask ? *glbTessary.main_drawing_mask : nullptr; }

bool spatter_mask_drawn() {
    mask_entry* m = spatter_drawing_mask();
    return m && m->type >= 1 && m->type <= 4;
}

// One ceiling of the rectangle rules: 0 below the raster, the size past it, else the ceiling.
int spatter_edge(float v, int size) { return v < 0.0f ? 0 : v >= static_cast<float>(size) ? size : trueceiling(v); }

}  // namespace

double speck_falloff(short selector, double r, float radius) {
    switch (selector) {
        case kFalloffRounded: return 1.0 - r * r;
        case kFalloffSmooth: return 1.0 - 3.0 * r * r + 2.0 * r * r * r;
        case kFalloffLinear: return 1.0 - r;
        case kFalloffCusp: return (1.0 - r) * (1.0 - r);
        case kFalloffHardRim: return std::min(1.0, (1.0 - r) * radius);
        default: return r;
    }
}

bool CSpatterBrush::ParticleRect(int W, int H, float x, float y, float diameter, CRect& r) {
    const float rad = diameter / 2.0f;
    r.Nullify();
    if (y + rad < 0.0f || x + rad < 0.0f || x - rad >= W || y - rad >= H) return false;
    const CRect out(spatter_edge(y - rad, H), spatter_edge(x - rad, W), spatter_edge(y + rad, H),
                    spatter_edge(x + rad, W));
    if (out.top >= H || out.bottom <= 0 || out.left >= W || out.right <= 0) return false;
    r = out;
    return r.right > r.left && r.bottom > r.top;
}

bool CSpatterBrush::ParticleRect(picture* p, float x, float y, float diameter, CRect& r) {
    if (!p) {
        r.Nullify();
        return false;
    }
    return ParticleRect(p->width, p->height, x, y, diameter, r);
}

bool CSpatterBrush::PixelRect(int W, int H, float x, float y, CRect& r) {
    r.Nullify();
    const int column = static_cast<int>(std::floor(x + 0.5f)), row = static_cast<int>(std::floor(y + 0.5f));
    if (column < 0 || column >= W || row < 0 || row >= H) return false;
    r = CRect(row, column, row + 1, column + 1);
    return true;
}

bool CSpatterBrush::PixelRect(picture* p, float x, float y, CRect& r) {
    if (!p) {
        r.Nullify();
        return false;
    }
    return PixelRect(p->width, p->height, x, y, r);
}

void CSpatterBrush::WalkMark(const CRect& r, short kind, void* record, void (*proc)(contextinfo*, tileinfo*),
                             bool depth) {
    Rect classic{static_cast<int16_t>(r.top), static_cast<int16_t>(r.left), static_cast<int16_t>(r.bottom),
                 static_cast<int16_t>(r.right)};
    BrushStateRec state{};
    contextinfo context;
    context.pic = picture_;
    context.type = kind;
    context.rect = &classic;
    context.state = &state;
    context.data = record;
    context.flag = depth ? 1 : 0;
    for_all_tiles_touching_rect(&context, proc);
}

void CSpatterBrush::PictureRenderParticle(float x, float y, CPixel colour, float radius, float opacity,
                                          short falloff, CRect& dirty, bool depth) {
    dirty.Nullify();
    if (!picture_) return;
    short kind = kContextColor;
    if (depth) kind = kContextDepth;
    else if (spatter_mask_drawn()) kind = kContextMask;
    else if (picture_ != static_cast<picture*>(canvas_) && !picture_->is_document && picture_->kind == kItemWatercolor)
        kind = kContextWet;
    short alias = 0;
    do {
        CRect r;
        if (!ParticleRect(picture_, x, y, 2.0f * radius, r)) continue;
        dirty.Add(r);
        SpatterSpeckRecord record{this, x, y, colour, 2.0f * radius, opacity, falloff};
        WalkMark(r, kind, &record, &CSpatterBrush::ParticleTileProc, depth);
    } while (NextWrapAroundAlias(alias, x, y, canvas_));
}

void CSpatterBrush::PictureRenderPixel(float x, float y, CPixel colour, float opacity, CRect& dirty, bool depth) {
    dirty.Nullify();
    if (!picture_) return;
    const short kind = depth ? kContextDepth : spatter_mask_drawn() ? kContextMask : kContextColor;
    short alias = 0;
    do {
        CRect r;
        if (!PixelRect(picture_, x, y, r)) continue;
        dirty.Add(r);
        SpatterPixelRecord record{this, x, y, colour, opacity};
        WalkMark(r, kind, &record, &CSpatterBrush::PixelTileProc, depth);
    } while (NextWrapAroundAlias(alias, x, y, canvas_));
}

// The views of one tile of a mark walk and the selection sample under it.
struct SpatterTileTarget {
    CPicture pixels, water;
    CMask8 mask;
    TKVPixelBucket buckets[2]{};
    bool watercolour = false;
    picture* sample = nullptr;
    short sample_x = 0, sample_y = 0;
};

bool CSpatterBrush::TargetTile(contextinfo* c, tileinfo* t, SpatterTileTarget& out) {
    const bool channel = c->type == kContextMask && c->state && c->state->mask_param == 1;
    fTargetPicture = nullptr;
    fTargetMask = nullptr;
    fTargetMaskInTopByte = false;
    if (!tile_access::save_for_walk(c, t, canvas_, channel)) return false;
    switch (c->type) {
        case kContextDepth:
            if (!t->tiles[2]) return false;
            out.buckets[0] = tile_access::tile_bucket(t->tiles[2]->data, kTileSide, kTileSide, 4);
            break;
        case kContextWet:
            if (!t->tiles[2] || !t->tiles[1]) return false;
            out.buckets[0] = tile_access::tile_bucket(t->tiles[2]->data, kTileSide, kTileSide, 4);
            out.buckets[1] = tile_access::tile_bucket(t->tiles[1]->data, kTileSide, kTileSide, 4);
            out.water = CPicture(&out.buckets[1]);
            out.watercolour = true;
            break;
        default:
            if (!t->tiles[0]) return false;
            out.buckets[0] = tile_access::tile_bucket(t->tiles[0]->data, channel ? t->width : kTileSide,
                                                      channel ? std::abs(t->height) : kTileSide, channel ? 1 : 4);
            break;
    }
    if (channel) {
        out.mask = CMask8(&out.buckets[0]);
        fTargetMask = &out.mask;
    } else {
        out.pixels = CPicture(&out.buckets[0]);
        fTargetPicture = &out.pixels;
        fTargetMaskInTopByte = c->type == kContextMask;
    }
    // Under a layer, a depth pass or a mask the canvas's selection limits the coverage.
    picture* p = c->pic;
    if (p != static_cast<picture*>(canvas_) || c->type == kContextDepth || c->type == kContextMask) {
        out.sample = canvas_;
        out.sample_x = static_cast<short>(t->left + p->origin_h);
        out.sample_y = static_cast<short>(t->top + p->origin_v);
    }
    return true;
}

void CSpatterBrush::ParticleTileProc(contextinfo* c, tileinfo* t) {
    auto* rec = static_cast<SpatterSpeckRecord*>(c->data);
    CSpatterBrush* b = rec->brush;
    SpatterTileTarget tt;
    if (!b->TargetTile(c, t, tt)) return;
    const float x = rec->x - t->left, y = rec->y - t->top;
    CRect done;
    if (b->fTargetMask) {
        b->RenderParticle(b->fTargetMask, x, y, rec->colour, rec->diameter, rec->opacity, rec->falloff, done,
                          tt.sample_x, tt.sample_y, tt.sample);
    } else if (tt.watercolour) {
        b->RenderParticle(b->fTargetPicture, false, true, false, x, y, rec->colour, rec->diameter, rec->opacity,
                          rec->falloff, done, tt.sample_x, tt.sample_y, tt.sample, false);
        b->RenderParticle(&tt.water, false, false, true, x, y, rec->colour, rec->diameter, rec->opacity,
                          rec->falloff, done, tt.sample_x, tt.sample_y, tt.sample, false);
    } else {
        b->RenderParticle(b->fTargetPicture, b->fTargetMaskInTopByte, false, false, x, y, rec->colour, rec->diameter,
                          rec->opacity, rec->falloff, done, tt.sample_x, tt.sample_y, tt.sample, c->flag != 0);
    }
    b->fTargetPicture = nullptr;
    b->fTargetMask = nullptr;
}

void CSpatterBrush::PixelTileProc(contextinfo* c, tileinfo* t) {
    auto* rec = static_cast<SpatterPixelRecord*>(c->data);
    CSpatterBrush* b = rec->brush;
    SpatterTileTarget tt;
    if (!b->TargetTile(c, t, tt)) return;
    const float x = rec->x - t->left, y = rec->y - t->top;
    CRect done;
    if (b->fTargetMask)
        b->RenderPixel(b->fTargetMask, x, y, rec->colour, rec->opacity, done, tt.sample_x, tt.sample_y, tt.sample);
    else
        b->RenderPixel(b->fTargetPicture, b->fTargetMaskInTopByte, x, y, rec->colour, rec->opacity, done,
                       tt.sample_x, tt.sample_y, tt.sample, c->flag != 0);
    b->fTargetPicture = nullptr;
    b->fTargetMask = nullptr;
}

namespace {

// Walks the disc's pixels on a w x h raster, handing each its row, column and coverage.
template <typename Write>
void spatter_disc(int W, int H, float x, float y, float diameter, float opacity, short falloff, CRect& done,
                  short sample_x, short sample_y, picture* sample, Write write) {
    done.Nullify();
    CRect r;
    if (!CSpatterBrush::ParticleRect(W, H, x, y, diameter, r)) return;
    done = r;
    const float rad = diameter / 2.0f, step = 1.0f / rad;
    float v = (static_cast<float>(r.top) - y) / rad;
    for (int j = r.top; j < r.bottom; ++j, v += step) {
        float u = (static_cast<float>(r.left) - x) / rad;
        for (int i = r.left; i < r.right; ++i, u += step) {
            const float d2 = u * u + v * v;
            if (d2 >= 1.0f) continue;
            const double d = std::sqrt(static_cast<double>(d2));
            int c = spatter_coverage(speck_falloff(falloff, d, rad) * opacity);
            spatter_selection_limit(sample, sample_x + i, sample_y + j, c);
            write(j, i, c);
        }
    }
}

}  // namespace

void CSpatterBrush::RenderParticle(CPicture* target, bool mask_in_top_byte, bool pigment, bool water, float x,
                                   float y, CPixel colour, float diameter, float opacity, short falloff, CRect& done,
                                   short sample_x, short sample_y, picture* sample, bool depth) {
    done.Nullify();
    if (!target) return;
    spatter_disc(target->width, target->height, x, y, diameter, opacity, falloff, done, sample_x, sample_y, sample,
                 [&](int j, int i, int c) {
                     auto* row = reinterpret_cast<CPixel*>(target->baseAddress + j * target->rowStep);
                     if (pigment && !mask_in_top_byte)
                         row[i] = CAntiAliasedLine::WCDyeAdd(colour, row[i], c);
                     else if (water && !mask_in_top_byte)
                         row[i] = CAntiAliasedLine::WCWaterAdd(row[i], c);
                     else
                         spatter_write(row[i], colour, c, mask_in_top_byte, depth);
                 });
}

void CSpatterBrush::RenderParticle(CMask8* target, float x, float y, CPixel colour, float diameter, float opacity,
                                   short falloff, CRect& done, short sample_x, short sample_y, picture* sample) {
    done.Nullify();
    if (!target) return;
    spatter_disc(target->width, target->height, x, y, diameter, opacity, falloff, done, sample_x, sample_y, sample,
                 [&](int j, int i, int c) {
                     auto* row = reinterpret_cast<unsigned char*>(target->baseAddress + j * target->rowStep);
                     row[i] = NewBrushMaskMix(static_cast<unsigned char>(colour), row[i], c);
                 });
}

void CSpatterBrush::RenderPixel(CPicture* target, bool mask_in_top_byte, float x, float y, CPixel colour,
                                float opacity, CRect& done, short sample_x, short sample_y, picture* sample,
                                bool depth) {
    done.Nullify();
    if (!target || !PixelRect(target->width, target->height, x, y, done)) return;
    int c = spatter_coverage(opacity);
    spatter_selection_limit(sample, sample_x + done.left, sample_y + done.top, c);
    auto* row = reinterpret_cast<CPixel*>(target->baseAddress + done.top * target->rowStep);
    spatter_write(row[done.left], colour, c, mask_in_top_byte, depth);
}

void CSpatterBrush::RenderPixel(CMask8* target, float x, float y, CPixel colour, float opacity, CRect& done,
                                short sample_x, short sample_y, picture* sample) {
    done.Nullify();
    if (!target || !PixelRect(target->width, target->height, x, y, done)) return;
    int c = static_cast<int>(std::nearbyint(static_cast<double>(opacity) * 65536.0));
    spatter_selection_limit(sample, sample_x + done.left, sample_y + done.top, c);
    auto* row = reinterpret_cast<unsigned char*>(target->baseAddress + done.top * target->rowStep);
    row[done.left] = NewBrushMaskMix(static_cast<unsigned char>(colour), row[done.left], c);
}
