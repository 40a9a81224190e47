#include "engine/spatter_brush.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/brush_state.h"
#include "core/fixed_point.h"
#include "core/span_composite.h"
#include "document/items.h"
#include "engine/aa_line.h"
#include "engine/brush_definition.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/liquid_ink.h"
#include "engine/pure_airbrush.h"

namespace {

constexpr int kSpatterAnimatorNone = 1;
// Bits of "behavior-flags" that invert an expression.
enum : int { kSpatterSizeInvert = 3, kSpatterJitterInvert = 7, kSpatterOpacityInvert = 8, kSpatterFeatureInvert = 14,
             kSpatterFlowInvert = 15, kSpatterDepthInvert = 16 };
enum : int { kSpatterSourceColor = 0, kSpatterSourceGradient = 1 };
// Draws per particle before a spray whose cone never meets the canvas gives up.
constexpr int kSpatterMaxDraws = 1000;

const BrushDefinition& spatter_def() { return *glbTessary.bdef; }

float spatter_fraction(int animator, int invert_bit, float direction, BrushTrackingState* state, BrushController c) {
    const bool invert = ((spatter_def().behavior_flags >> invert_bit) & 1u) != 0;
    return static_cast<float>(get_animation_fraction(animator, invert, direction, kTreatScalar, state, c)) / 65536.0f;
}

int32_t spatter_fixed(double v) { return v >= 2147483648.0 ? INT32_MAX : static_cast<int32_t>(v); }

struct SpatterVec {
    float x, y, z;
};

// Opacity and nozzle height of one state.
float spatter_state_opacity(BrushTrackingState* s) {
    const BrushDefinition& d = spatter_def();
    return spatter_fraction(d.opacity_animator, kSpatterOpacityInvert, d.direction_opacity, s, kControlOpacity) * d.opacity;
}
float spatter_state_height(BrushTrackingState* s, float tan_spread, bool halved) {
    const BrushDefinition& d = spatter_def();
    const float m = d.min_radius_fraction;
    const float g = spatter_fraction(d.radius_animator, kSpatterSizeInvert, d.direction_size, s, kControlSize);
    const float h = d.radius / tan_spread * (m + g * (1.0f - m));
    return halved ? h / 2.0f : h;
}

// Two successive values of the generator, each as 0..1.
void spatter_draw(CRandom& rng, float& u, float& v) {
    u = static_cast<float>(rng.Random()) * rng.factor;
    v = static_cast<float>(rng.Random()) * rng.factor;
}

// A direction inside the cone that points down, from draws inside the unit disc; false when
// none is found (a spray whose cone never meets the canvas).
bool spatter_direction(CRandom& rng, const SpatterVec& V, const SpatterVec& T1, const SpatterVec& T2, float& a,
                       float& b, SpatterVec& dir) {
    for (int draws = 0; draws < kSpatterMaxDraws; ++draws) {
        spatter_draw(rng, a, b);
        a = 2.0f * a - 1.0f;
        b = 2.0f * b - 1.0f;
        if (!(a * a + b * b < 1.0f)) continue;
        dir = SpatterVec{V.x + a * T1.x + b * T2.x, V.y + a * T1.y + b * T2.y, V.z + a * T1.z + b * T2.z};
        if (dir.z < 0.0f) return true;  // a level direction never lands
    }
    return false;
}

// The impasto depth of the particle's mark from the depth expression, in 16.16 and 8.8.
void spatter_depth_amount(BrushTrackingState* state) {
    const BrushDefinition& d = spatter_def();
    if (!glbTessary.BSR) return;
    const double base = std::trunc(d.depth * 65536.0 + 0.5) / 65536.0;
    const int32_t amount = static_cast<int32_t>(
        base * get_animation_fraction(d.depth_animator, ((d.behavior_flags >> kSpatterDepthInvert) & 1u) != 0,
                                      d.direction_depth, kTreatScalar, state, kControlDepth));
    glbTessary.BSR->depth = amount;
    glbTessary.BSR->depth_8_8 = static_cast<uint16_t>(amount >> 8);
}

}  // namespace

CPixel CSpatterBrush::ParticleColour(float px, float py, float q1, float q2, BrushTrackingState* state) {
    const BrushDefinition& d = spatter_def();
    const bool line = type == kLineAirbrushType;
    CPixel colour = glbTessary.cur_color_rgb ? *glbTessary.cur_color_rgb : 0;
    if (d.clone_sample && glbTessary.clone_source && *glbTessary.clone_source)
        colour = line ? airbrush_clone_colour(px + q1 / 2.0f, py + q2 / 2.0f) : airbrush_clone_colour(px, py);
    colour = GetRandomRGBColor(colour, state);
    if (line && d.bleed != 0.0f && picture_ && glbFunc.pb_get_tmap) {
        const float cx = std::clamp(px, 0.0f, static_cast<float>(picture_->width - 1));
        const float cy = std::clamp(py, 0.0f, static_cast<float>(picture_->height - 1));
        fStreak.fBleedColor = glbFunc.pb_get_tmap(picture_, spatter_fixed((cx + 0.5) * 65536.0),
                                                  spatter_fixed((cy + 0.5) * 65536.0));
        colour = mix_float(colour, fStreak.fBleedColor, d.bleed);
    }
    return colour;
}

CSpatterBrush::~CSpatterBrush() { delete fLine; }

CBrush* CSpatterBrush::Create(CBrushType type, CBrushGlobals* globals) {
    return new (std::nothrow) CSpatterBrush(type, globals);
}

void RegisterSpatterBrushes() {
    for (CBrushType t : {kSpeckAirbrushType, kPixelAirbrushType, kLineAirbrushType, kLiquidInkAirbrushType,
                         kWatercolourAirbrushType})
        RegisterBrushFactory(t, &CSpatterBrush::Create);
}

void CSpatterBrush::SetUpStroke(picture* p, canvas* c, mask_entry* m) {
    if (type == kLineAirbrushType) {
        delete fLine;
        fLine = new CAntiAliasedLine();
        fLine->fPicture = p;
        fLine->fCanvas = c;
        fLine->fMaskEntry = m;
        fLine->fBounds = CRect(0, 0, p ? p->height : 0, p ? p->width : 0);
        fLine->fColorProc = &CSpatterBrush::GradientProc;
        fLine->fColorProcData = &fStreak;
    }
    picture_ = p;
    canvas_ = c;
    mask = m;
    if (type == kLiquidInkAirbrushType)
        extra = p && p->kind == kItemLiquidInk ? static_cast<liquid_ink_layer*>(static_cast<layer*>(p)) : nullptr;
}

void CSpatterBrush::EndStroke(CRect& changed) {
    changed.Nullify();
    if (type == kLineAirbrushType) {
        delete fLine;
        fLine = nullptr;
    }
}

CPixel CSpatterBrush::GetColor() { return globals ? globals->color : 0; }

void CSpatterBrush::PaintVector(BrushTrackingState* from, BrushTrackingState* to, bool first, BlendMode /*mode*/,
                                bool alternate) {
    CRect dirty;
    dirty.Nullify();
    if (!first && from && to) RenderAirbrushLine(from, to, alternate, dirty, false);
    Update(dirty, false);
}

void CSpatterBrush::RenderAirbrushLine(BrushTrackingState* from, BrushTrackingState* to, bool alternate,
                                       CRect& dirty, bool depth) {
    CStrokeData previous{}, current{};
    ConvertTrackingState(from, &previous);
    ConvertTrackingState(to, &current);
    dirty.Nullify();
    const BrushDefinition& d = spatter_def();
    CRandom* rng = globals ? globals->random : nullptr;
    if (!rng || !(d.spread > 0.0f)) return;
    SpatterVec V{-std::cos(current.bearing) * std::sin(current.tilt), std::sin(current.bearing) * std::sin(current.tilt),
           -std::cos(current.tilt)};
    if (alternate) {
        V.x = -V.x;
        V.y = -V.y;
    }
    const float f = spatter_fraction(d.flow_animator, kSpatterFlowInvert, d.direction_flow, from, kControlFlow);
    const float flow = (d.min_flow + f * (1.0f - d.min_flow)) * d.flow;
    const int n = static_cast<int16_t>(std::nearbyint(flow));
    if (n < 1) return;
    const float s = 1.0f / static_cast<float>(n + 1);
    const float T = static_cast<float>(std::sin(static_cast<double>(d.spread))) / std::cos(d.spread);
    const bool line = type == kLineAirbrushType;
    float x0 = previous.x, y0 = previous.y;
    const float dx = (current.x - previous.x) * s, dy = (current.y - previous.y) * s;
    float opacity = spatter_state_opacity(from);
    const float d_opacity = (spatter_state_opacity(to) - opacity) * s;
    float height = spatter_state_height(from, T, line);
    const float d_height = (spatter_state_height(to, T, line) - height) * s;
    const float J = d.jitter * spatter_fraction(d.jitter_animator, kSpatterJitterInvert, d.direction_jitter, from,
                                                kControlJitter);
    // Cross axes of the cone, scaled by tan(spread).
    SpatterVec T1{T, 0.0f, 0.0f}, T2{0.0f, T, 0.0f};
    const float horizontal = std::sqrt(V.x * V.x + V.y * V.y);
    if (horizontal > 0.0f) {
        const SpatterVec u{-V.y / horizontal, V.x / horizontal, 0.0f};
        T1 = SpatterVec{T * u.x, T * u.y, 0.0f};
        T2 = SpatterVec{T * (V.y * u.z - V.z * u.y), T * (V.z * u.x - V.x * u.z), T * (V.x * u.y - V.y * u.x)};
    }
    const bool feature = d.feature_size_animator != kSpatterAnimatorNone || d.feature_size_jitter > 0.0f;
    const float feature_size = d.feature_size == 0.0f ? 0.1f : d.feature_size;
    for (int k = 0; k < n; ++k) {
        float a = 0, b = 0;
        SpatterVec dir{};
        if (!spatter_direction(*rng, V, T1, T2, a, b, dir)) return;  // the cone never meets the canvas
        const float r = std::sqrt(a * a + b * b);
        const float weight = airbrush_profile_weight(d.profile, 1.0f - r);
        const float t = -height / dir.z;
        float px = x0 + t * dir.x, py = y0 + t * dir.y;
        float q1 = a, q2 = b;
        if (J > 0.0f) {
            float j1, j2;
            do {
                spatter_draw(*rng, j1, j2);
                j1 -= 0.5f;
                j2 -= 0.5f;
            } while (!(j1 * j1 + j2 * j2 < 0.25f));
            px += j1 * J * d.radius;
            py += j2 * J * d.radius;
            q1 = j1;
            q2 = j2;
        }
        const CPixel colour = ParticleColour(px, py, q1, q2, to);
        if (cbrush_do_depth) spatter_depth_amount(to);
        float size = feature_size;
        if (feature)
            size *= spatter_fraction(d.feature_size_animator, kSpatterFeatureInvert, d.direction_feature, from,
                                     kControlFeatureSize);
        CRect mark;
        if (line)
            MarkStreak(px, py, x0, y0, colour, opacity, mark, depth);
        else
            MarkParticle(px, py, x0, y0, colour, size, opacity * weight, mark, depth);
        dirty.Add(mark);
        x0 += dx;
        y0 += dy;
        height += d_height;
        opacity += d_opacity;
    }
}

void CSpatterBrush::MarkParticle(float x, float y, float /*foot_x*/, float /*foot_y*/, CPixel colour, float size,
                                 float opacity, CRect& mark, bool depth) {
    mark.Nullify();
    CRect pass;
    switch (type) {
        case kSpeckAirbrushType:
            if (cbrush_do_color) {
                PictureRenderParticle(x, y, colour, size, opacity, kFalloffSmooth, pass, depth);
                mark.Add(pass);
            }
            if (cbrush_do_depth) {
                PictureRenderParticle(x, y, colour, size, opacity, kFalloffSmooth, pass, true);
                mark.Add(pass);
            }
            break;
        case kWatercolourAirbrushType:
            PictureRenderParticle(x, y, colour, size, opacity, kFalloffSmooth, mark, depth);
            break;
        case kLiquidInkAirbrushType:
            if (auto* ink = static_cast<liquid_ink_layer*>(extra)) {
                Rect touched{32767, 32767, -32768, -32768};
                ink->RenderLiquidInk(x, y, size, colour, opacity, touched);
                if (touched.bottom > touched.top && touched.right > touched.left)
                    mark = CRect(touched.top, touched.left, touched.bottom, touched.right);
            }
            break;
        case kPixelAirbrushType:
            if (cbrush_do_color) {
                PictureRenderPixel(x, y, colour, opacity, pass, false);
                mark.Add(pass);
            }
            if (cbrush_do_depth) {
                PictureRenderPixel(x, y, colour, opacity, pass, true);
                mark.Add(pass);
            }
            break;
        default: break;
    }
}

void CSpatterBrush::MarkStreak(float x, float y, float foot_x, float foot_y, CPixel colour, float opacity,
                               CRect& mark, bool /*depth*/) {
    mark.Nullify();
    if (!fLine) return;
    const float ex = x + (x - foot_x), ey = y + (y - foot_y);
    fStreak.fLineOpacity = spatter_fixed(static_cast<double>(opacity) * 65536.0);
    fStreak.fLineColor = colour;
    CRect pass;
    if (cbrush_do_color) {
        fLine->PictureLineTo(x, y, 0.0f, 0, ex, ey, 0.0f, 0, pass, kBlendMix, false, false, false);
        mark.Add(pass);
    }
    if (cbrush_do_depth) {
        const BrushStateRec* st = glbTessary.BSR;
        if (st && st->smoothing > 0) {
            fLine->fSampleOut = &fStreak.fLineColor;
            fLine->PictureLineTo(x, y, 0.0f, 0, ex, ey, 0.0f, 0, pass, kBlendNone, true, false, false);
            fLine->fSampleOut = nullptr;
        }
        fLine->PictureLineTo(x, y, 0.0f, 0, ex, ey, 0.0f, 0, pass, kBlendMix, true, false, false);
        mark.Add(pass);
    }
}

void CSpatterBrush::GradientProc(void* data, int position, CPixel& colour, int& coverage, bool depth) {
    const auto* ink = static_cast<const StreakInk*>(data);
    const BrushDefinition& d = spatter_def();
    if (depth || d.brush_source == kSpatterSourceColor) {
        colour = ink->fLineColor;
    } else if (d.brush_source == kSpatterSourceGradient) {
        colour = GradientLookup(static_cast<float>(position) / 65536.0f);
        if (d.bleed > 0.0f) colour = mix_float(colour, ink->fBleedColor, d.bleed);
    }
    const int tent = position < 32768 ? 2 * position : 131072 - 2 * position;
    coverage = saturating_round(static_cast<double>(tent) * (static_cast<double>(ink->fLineOpacity) / 65536.0), Rounding::kTowardZero);
}
