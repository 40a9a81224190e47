#include "engine/liquid_ink.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/color_math.h"
#include "core/fixed_point.h"
#include "core/random.h"
#include "document/undo_entry.h"
#include "engine/bristle_brush.h"
#include "engine/bristle_set.h"
#include "engine/brush_definition.h"
#include "engine/brush_object.h"
#include "engine/clone_mapping.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/tile_walker.h"
#include "engine/vector_procs.h"
#include "raster/picture_database.h"

namespace {

LiquidInkSoften g_soften;

constexpr float kInverse255 = 0.00392157f;
constexpr float kErasedHeight = -0.5f;
constexpr float kSoftenPerOpacity = 10.0f;
// The soften work buffer, in 32-bit elements (a block and its scratch).
constexpr int kSoftenBufferElements = 1 << 20;
constexpr uint32_t kClearInk = 0xFF000000u;

const BrushDefinition& definition() { return *glbTessary.bdef; }

bool clip_to_limit(metaball* m) {
    Rect& r = m->pixels;
    const Rect& l = m->limit;
    if (r.right <= l.left || r.bottom <= l.top || r.left >= l.right || r.top >= l.bottom) return false;
    r.top = std::max(r.top, l.top);
    r.left = std::max(r.left, l.left);
    r.bottom = std::min(r.bottom, l.bottom);
    r.right = std::min(r.right, l.right);
    return r.top < r.bottom && r.left < r.right;
}

// The selection's share of a change, per pixel of a row (1 everywhere without a limit).
class SelectionRow {
public:
    SelectionRow(const liquid_ink_layer* layer) : layer_(layer) {
        mode_ = glbTessary.BSR ? glbTessary.BSR->drawing_mode : 1;
        canvas* buffer = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
        db_ = mode_ != 1 && buffer && buffer->pd.valid() ? buffer->pd.get() : nullptr;
    }
    bool limited() const { return db_ != nullptr; }
    // Reads the drawing buffer's row under layer row j, columns x0 .. x0 + n - 1.
    void Load(int j, int x0, int n) {
        factors_.assign(static_cast<size_t>(n), 1.0f);
        if (!db_) return;
        pixels_.resize(static_cast<size_t>(n));
        db_->pb_get_extended(static_cast<short>(j + layer_->origin_v), static_cast<short>(x0 + layer_->origin_h),
                             static_cast<short>(n), pixels_.data());
        for (int i = 0; i < n; ++i) {
            int m = static_cast<int>(pixels_[static_cast<size_t>(i)] >> 24);
            if (mode_ == 3) m = 255 - m;
            factors_[static_cast<size_t>(i)] = static_cast<float>(m) * kInverse255;
        }
    }
    float operator[](int i) const { return factors_[static_cast<size_t>(i)]; }

private:
    const liquid_ink_layer* layer_;
    int mode_ = 1;
    IPictureDatabase* db_ = nullptr;
    std::vector<unsigned> pixels_;
    std::vector<float> factors_;
};

// Runs `row_op(j, x0, n, words, selection)` over every row of the clipped metaball rectangle of
// `db` (read, changed, written back).
template <typename RowOp>
void each_row_span(liquid_ink_layer* layer, metaball* m, IPictureDatabase* db, RowOp row_op) {
    if (!db || !clip_to_limit(m)) return;
    if (glbFunc.set_drawing_buffer) glbFunc.set_drawing_buffer();
    const Rect r = m->pixels;
    const int n = r.right - r.left;
    std::vector<unsigned> row(static_cast<size_t>(n));
    SelectionRow selection(layer);
    for (int j = r.top; j < r.bottom; ++j) {
        db->pb_get(static_cast<short>(j), r.left, static_cast<short>(n), row.data());
        selection.Load(j, r.left, n);
        row_op(j, static_cast<int>(r.left), n, row.data(), selection);
        db->pb_put(static_cast<short>(j), r.left, static_cast<short>(n), row.data());
    }
}

// Runs `op(i, j, word, selection factor)` over every pixel of the clipped rectangle.
template <typename Op>
void each_row(liquid_ink_layer* layer, metaball* m, IPictureDatabase* db, Op op) {
    each_row_span(layer, m, db, [&](int j, int x0, int n, unsigned* row, const SelectionRow& selection) {
        for (int k = 0; k < n; ++k) op(x0 + k, j, row[k], selection[k]);
    });
}

float as_float(unsigned bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
unsigned as_bits(float f) {
    unsigned bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float corner_d2(const metaball* m, int i, int j) {
    const float dx = static_cast<float>(i) - m->x, dy = static_cast<float>(j) - m->y;
    return dx * dx + dy * dy;
}
float centre_d2(const metaball* m, int i, int j) {
    const float dx = static_cast<float>(i) + 0.5f - m->x, dy = static_cast<float>(j) + 0.5f - m->y;
    return dx * dx + dy * dy;
}

int coverage(float influence, float selection, float opacity) {
    return round_fixed(static_cast<double>(influence) * selection * opacity);
}

// Shrinks a soften metaball until its clipped block and scratch fit the soften buffer; false
// when it lies outside the layer.
bool fit_soften_buffer(liquid_ink_layer* layer, metaball* m) {
    if (!clip_to_limit(m)) return false;
    const int side = TrueFloor(std::sqrt(static_cast<float>(kSoftenBufferElements) / 2.0f)) - 1;
    while (2 * (m->pixels.bottom - m->pixels.top) * (m->pixels.right - m->pixels.left) > kSoftenBufferElements) {
        const float largest = static_cast<float>(side / 2);
        m->radius *= largest / m->outer;
        layer->Synchronize(m);
        if (!clip_to_limit(m)) return false;
    }
    return true;
}

// The clipped block of `db` under the metaball, softened, one value per pixel, row by row.
std::vector<unsigned> softened_block(IPictureDatabase* db, const Rect& r, float amount, bool heights) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<unsigned> block(static_cast<size_t>(w) * h), scratch(static_cast<size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        db->pb_get(static_cast<short>(r.top + j), r.left, static_cast<short>(w), block.data() + static_cast<size_t>(j) * w);
    if (heights && g_soften.heights)
        g_soften.heights(reinterpret_cast<float*>(block.data()), w, h, amount, reinterpret_cast<float*>(scratch.data()));
    if (!heights && g_soften.colours)
        g_soften.colours(reinterpret_cast<uint32_t*>(block.data()), w, h, amount, reinterpret_cast<uint32_t*>(scratch.data()));
    return block;
}

}  // namespace

void SetLiquidInkSoften(const LiquidInkSoften& soften) { g_soften = soften; }

short TrueFloor(float v) {
    const int t = static_cast<int>(v);
    return static_cast<short>(static_cast<float>(t) > v ? t - 1 : t);
}

short TrueCeiling(float v) {
    const int t = static_cast<int>(v);
    return static_cast<short>(static_cast<float>(t) < v ? t + 1 : t);
}

unsigned TransMixFourWide(unsigned p, unsigned q, int w) {
    w = std::clamp(w, 0, 65536);
    const int w8 = (w - (w >> 8)) >> 8;
    // Only clear ink with no colour takes the shortcut; other clear pixels take the general steps.
    if (q == kClearInk) return (p & 0x00FFFFFFu) | (static_cast<unsigned>((255 - w8) & 0xFF) << 24);
    const int t = static_cast<int>(q >> 24), o = 255 - t, keep = 255 - w8;
    int alpha = t == 0 ? 0 : keep - ((keep * o * 257 + 32768) >> 16);
    auto chan = [](unsigned v, int shift) { return static_cast<int>(v >> shift & 0xFF); };
    auto over_white = [o](int y) { return 255 - (((255 - y) * o * 257 + 32768) >> 16); };
    auto mix = [w](int x, int y) { return y + (((x - y) * w + 32768) >> 16); };
    int r = mix(chan(p, 16), over_white(chan(q, 16)));
    int g = mix(chan(p, 8), over_white(chan(q, 8)));
    int b = mix(chan(p, 0), over_white(chan(q, 0)));
    if (alpha != 0 && alpha != 255) {
        const int c = std::min({r, g, b, alpha});
        // The divisor as a single-precision quotient, each product rounded to nearest (ties even).
        const float divisor = 8355840.0f / static_cast<float>(255 - c);
        auto unflatten = [&](int v) { return (static_cast<int>(std::lrint(static_cast<float>(v - c) * divisor)) + 16384) >> 15; };
        r = unflatten(r);
        g = unflatten(g);
        b = unflatten(b);
        alpha = c;
    }
    if ((p & 0x00FFFFFFu) == (q & 0x00FFFFFFu)) return (q & 0x00FFFFFFu) | (static_cast<unsigned>(alpha & 0xFF) << 24);
    return static_cast<unsigned>(alpha & 0xFF) << 24 | static_cast<unsigned>(r & 0xFF) << 16 |
           static_cast<unsigned>(g & 0xFF) << 8 | static_cast<unsigned>(b & 0xFF);
}

void liquid_ink_layer::AddColorMetaballVector_SSE2(metaball* m, unsigned int colour, float opacity, float x0,
                                                   float step, float y, short count, unsigned* row) {
    const __m128 cx = _mm_set1_ps(m->x), dy = _mm_set1_ps(y + 0.5f - m->y);
    const __m128 inner2 = _mm_set1_ps(m->inner_squared), outer2 = _mm_set1_ps(m->outer_squared);
    const __m128 inner = _mm_set1_ps(m->inner), band = _mm_set1_ps(m->inverse_band);
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), three = _mm_set1_ps(3.0f);
    const __m128 scale = _mm_set1_ps(opacity * 65536.0f), half = _mm_set1_ps(0.5f);
    const int column0 = static_cast<int>(x0);
    int i = 0;
    // Blocks of four while the row and the current tile's part of it each hold four more.
    while (count - i >= 4 && kTileSide - (column0 + i) % kTileSide >= 4) {
        const float base = x0 + step * static_cast<float>(i) + 0.5f;
        const __m128 x = _mm_set_ps(base + 3 * step, base + 2 * step, base + step, base);
        const __m128 dx = _mm_sub_ps(x, cx);
        const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        const __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_sqrt_ps(d2), inner), band);
        const __m128 soft = _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(three, _mm_mul_ps(two, t)), _mm_mul_ps(t, t)));
        const __m128 inside = _mm_cmplt_ps(d2, inner2);
        const __m128 influence = _mm_or_ps(_mm_and_ps(inside, one), _mm_andnot_ps(inside, soft));
        const __m128i cover = _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(influence, scale), half));
        const int touched = ~_mm_movemask_ps(_mm_cmpgt_ps(d2, outer2)) & 0xF;
        alignas(16) int32_t c[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(c), cover);
        for (int k = 0; k < 4; ++k)
            if (touched & (1 << k)) row[i + k] = TransMixFourWide(colour, row[i + k], c[k]);
        i += 4;
    }
    // The rest of the row, pixel by pixel, as the scalar operation does.
    for (; i < count; ++i) {
        const float px = x0 + step * static_cast<float>(i) + 0.5f - m->x, py = y + 0.5f - m->y;
        float f;
        if (!m->Influence(px * px + py * py, f)) continue;
        row[i] = TransMix(colour, row[i], coverage(f, 1.0f, opacity));
    }
}

bool metaball::Influence(float d2, float& out) const {
    if (d2 < inner_squared) {
        out = 1.0f;
        return true;
    }
    if (d2 > outer_squared) return false;
    if (inverse_band == 0.0f) {  // a hard disc: its edge belongs to it
        out = 1.0f;
        return true;
    }
    const float t = (std::sqrt(d2) - inner) * inverse_band;
    out = 1.0f - (3.0f - 2.0f * t) * t * t;
    return true;
}

bool liquid_ink_layer::CreateInkDatabases() {
    if (width <= 0 || height <= 0) return false;
    if (!wd.valid()) {
        wd.release();
        picture_database::new_database(wd, this, width, height, kClearInk, tile_data_pixels, false, 0.0, 0.0);
    }
    if (!dd.valid()) {
        dd.release();
        picture_database::new_database(dd, this, width, height, 0, tile_data_float, false, 0.0, 0.0);
    }
    return wd.valid() && dd.valid();
}

void liquid_ink_layer::Synchronize(metaball* m) {
    const float R = m->radius, s = m->smoothness;
    m->inner = std::max(0.0f, (1.0f - s) * R);
    m->outer = (1.0f + s) * R;
    m->inner_squared = m->inner * m->inner;
    m->outer_squared = m->outer * m->outer;
    m->inverse_band = m->outer > m->inner ? 1.0f / (m->outer - m->inner) : 0.0f;
    m->left = m->x - m->outer;
    m->top = m->y - m->outer;
    m->right = m->x + m->outer;
    m->bottom = m->y + m->outer;
    m->pixels = Rect{TrueFloor(m->top), TrueFloor(m->left), TrueCeiling(m->bottom), TrueCeiling(m->right)};
    m->limit = Rect{0, 0, height, width};
}

void liquid_ink_layer::AddHeightMetaball(metaball* m) {
    const float sign = m->resist ? -1.0f : 1.0f;
    each_row(this, m, dd.valid() ? dd.get() : nullptr, [&](int i, int j, unsigned& word, float sel) {
        float f;
        if (!m->Influence(corner_d2(m, i, j), f)) return;
        word = as_bits(as_float(word) + sign * f * m->amount * sel);
    });
}

void liquid_ink_layer::AddEraseMetaball(metaball* m) {
    each_row(this, m, dd.valid() ? dd.get() : nullptr, [&](int i, int j, unsigned& word, float sel) {
        float f;
        if (!m->Influence(corner_d2(m, i, j), f)) return;
        // Weighted between the height and the erased level, so that full weight lands on it exactly.
        const float w = f * m->amount * sel;
        word = as_bits((1.0f - w) * as_float(word) + w * kErasedHeight);
    });
}

void liquid_ink_layer::AddColorMetaball(metaball* m, unsigned int colour, float opacity) {
    const float radius = m->radius;
    m->radius = radius + 0.5f;
    Synchronize(m);
    if (!m->resist) {
        each_row_span(this, m, wd.valid() ? wd.get() : nullptr,
                      [&](int j, int x0, int n, unsigned* row, const SelectionRow& selection) {
                          if (g_BrushEngine_SSE && !selection.limited()) {
                              AddColorMetaballVector_SSE2(m, colour, opacity, static_cast<float>(x0), 1.0f,
                                                          static_cast<float>(j), static_cast<short>(n), row);
                              return;
                          }
                          for (int k = 0; k < n; ++k) {
                              float f;
                              if (!m->Influence(centre_d2(m, x0 + k, j), f)) continue;
                              row[k] = TransMix(colour, row[k], coverage(f, selection[k], opacity));
                          }
                      });
    }
    m->radius = radius;
    Synchronize(m);
}

void liquid_ink_layer::AddSoftenMetaball(metaball* m, float amount) {
    IPictureDatabase* db = dd.valid() ? dd.get() : nullptr;
    metaball fitted = *m;
    if (!db || !fit_soften_buffer(this, &fitted)) return;
    const Rect r = fitted.pixels;
    const std::vector<unsigned> soft = softened_block(db, r, amount, true);
    const int w = r.right - r.left;
    const float sign = fitted.resist ? -1.0f : 1.0f;
    each_row(this, &fitted, db, [&](int i, int j, unsigned& word, float sel) {
        float f;
        if (!fitted.Influence(corner_d2(&fitted, i, j), f)) return;
        const float s = as_float(soft[static_cast<size_t>(j - r.top) * w + (i - r.left)]), h = as_float(word);
        word = as_bits(h + sign * f * (s - h) * sel);
    });
}

void liquid_ink_layer::AddColorSoftenMetaball(metaball* m, float amount, float opacity) {
    IPictureDatabase* db = wd.valid() ? wd.get() : nullptr;
    metaball fitted = *m;
    if (!db || !fit_soften_buffer(this, &fitted)) return;
    const Rect r = fitted.pixels;
    const std::vector<unsigned> soft = softened_block(db, r, amount, false);
    const int w = r.right - r.left;
    each_row(this, &fitted, db, [&](int i, int j, unsigned& word, float sel) {
        float f;
        if (!fitted.Influence(centre_d2(&fitted, i, j), f)) return;
        word = TransMix(soft[static_cast<size_t>(j - r.top) * w + (i - r.left)], word, coverage(f, sel, opacity));
    });
}

void liquid_ink_layer::touch_rect_tile_proc(contextinfo* c, tileinfo* tile) {
    auto* l = static_cast<liquid_ink_layer*>(c->pic);
    const bool undo = glbTessary.main_drawing_undo && *glbTessary.main_drawing_undo;
    canvas* buffer = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
    const bool save = undo && !(buffer && buffer->undo_suspended);
    undo_stack_entry* entry = glbFunc.get_latest_undo ? glbFunc.get_latest_undo(canvas::main_buffer) : nullptr;
    switch (c->type) {
        case kContextColor:
            if (l->pd.valid()) glbFunc.touch_tile(l->pd.get(), tile->col, tile->row, save, nullptr);
            break;
        case kContextWet:
            if (l->wd.valid() && entry && entry->saved_aux[0].valid())
                glbFunc.touch_tile(l->wd.get(), tile->col, tile->row, save, entry->saved_aux[0].get());
            break;
        case kContextDepth:
            if (l->dd.valid() && entry && entry->saved_aux[1].valid())
                glbFunc.touch_tile(l->dd.get(), tile->col, tile->row, save, entry->saved_aux[1].get());
            break;
        default:
            break;
    }
}

namespace {

// Saves for undo every tile of the layer a rectangle (pixels, bottom and right exclusive)
// reaches: ink heights, ink colours, then pixels.
void pretouch_rect(liquid_ink_layer* layer, const Rect& r) {
    if (!glbFunc.touch_tile || !layer->pd.valid()) return;
    IPictureDatabase* db = layer->pd.get();
    if (r.right <= 0 || r.bottom <= 0) return;
    const int c0 = std::max(0, r.left / kTileSide), r0 = std::max(0, r.top / kTileSide);
    const int c1 = std::min(db->tiles_across - 1, (r.right - 1) / kTileSide);
    const int r1 = std::min(db->tiles_down - 1, (r.bottom - 1) / kTileSide);
    for (short kind : {short{kContextDepth}, short{kContextWet}, short{kContextColor}}) {
        contextinfo context;
        context.pic = layer;
        context.type = kind;
        for (int tr = r0; tr <= r1; ++tr)
            for (int tc = c0; tc <= c1; ++tc) {
                tileinfo tile;
                tile.col = static_cast<short>(tc);
                tile.row = static_cast<short>(tr);
                liquid_ink_layer::touch_rect_tile_proc(&context, &tile);
            }
    }
}

// The metaballs' reach around a box of centres: the margin r (1 + smoothness) on every side.
Rect reach(float left, float top, float right, float bottom, float radius) {
    const float margin = radius * (1.0f + definition().smoothness);
    return Rect{TrueFloor(top - margin), TrueFloor(left - margin), TrueCeiling(bottom + margin),
                TrueCeiling(right + margin)};
}

}  // namespace

void liquid_ink_layer::PretouchTiles(float x, float y, float radius) {
    // Height, colour, then pixels, each tile the metaballs can reach.
    pretouch_rect(this, reach(x, y, x, y, radius));
}

void liquid_ink_layer::PretouchTiles(TSpeckleDef set, float radius) {
    if (!set.bristles || set.bristle_count <= 0) return;
    float left = std::numeric_limits<float>::max(), top = left;
    float right = std::numeric_limits<float>::lowest(), bottom = right;
    for (int i = 0; i < set.bristle_count; ++i) {
        const TBristlePoint& b = set.bristles[i];
        left = std::min({left, b.prev_x, b.x});
        right = std::max({right, b.prev_x, b.x});
        top = std::min({top, b.prev_y, b.y});
        bottom = std::max({bottom, b.prev_y, b.y});
    }
    pretouch_rect(this, reach(left, top, right, bottom, radius));
}

void liquid_ink_layer::ApplyInkType(metaball& m, int type, unsigned int colour, float opacity, float height_soften,
                                    float colour_soften, Rect& touched) {
    canvas* buffer = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
    short alias = 0;
    do {
        Synchronize(&m);
        const Rect at = m.pixels;
        switch (type) {
            case kInkPlusColor:
            case kInkResist:
                AddHeightMetaball(&m);
                if (type == kInkPlusColor) AddColorMetaball(&m, colour, opacity);
                break;
            case kInkOnly: AddHeightMetaball(&m); break;
            case kColorOnly: AddColorMetaball(&m, colour, opacity); break;
            case kSoftenInkPlusColor:
                AddSoftenMetaball(&m, height_soften);
                AddColorSoftenMetaball(&m, colour_soften, opacity);
                break;
            case kSoftenInkOnly: AddSoftenMetaball(&m, height_soften); break;
            case kSoftenColorOnly: AddColorSoftenMetaball(&m, colour_soften, opacity); break;
            case kInkErase: AddEraseMetaball(&m); break;
            case kPresoftenedInkPlusColor:
                AddSoftenMetaball(&m, height_soften);
                Synchronize(&m);
                AddHeightMetaball(&m);
                AddColorMetaball(&m, colour, opacity);
                break;
        }
        touched = Rect{std::min(touched.top, at.top), std::min(touched.left, at.left), std::max(touched.bottom, at.bottom),
                       std::max(touched.right, at.right)};
    } while (CBrush::NextWrapAroundAlias(alias, m.x, m.y, buffer));
}

void liquid_ink_layer::RenderLiquidInk(float x, float y, float radius, unsigned int colour, float opacity,
                                       Rect& touched) {
    touched = Rect{32767, 32767, -32768, -32768};
    const BrushDefinition& d = definition();
    const int type = d.liquid_ink_type;
    if (type < kInkPlusColor || type > kPresoftenedInkPlusColor) return;
    metaball m;
    m.x = x;
    m.y = y;
    m.radius = radius;
    m.smoothness = d.smoothness;
    m.amount = d.volume * opacity;
    m.resist = type == kInkResist;
    Synchronize(&m);
    PretouchTiles(x, y, radius);
    const float soften = kSoftenPerOpacity * opacity;
    ApplyInkType(m, type, colour, opacity, soften, soften, touched);
}

namespace {

constexpr int kMostBallsPerCall = 10001;
constexpr float kLeastBallSize = 0.01f;
constexpr float kDefaultBristleFraction = 0.0129852f;
constexpr uint32_t kVolumeInvertFlag = 1u << 20;
constexpr int kVolumeController = 16;
constexpr Rect kNoPixels{32767, 32767, -32768, -32768};

float from_fixed(int32_t v) { return static_cast<float>(v) / 65536.0f; }
int32_t to_fixed_nearest(float v) { return trueround(static_cast<double>(v) * 65536.0); }

// The clone source's colour under (x, y) of the layer, varied as the brush varies colours;
// false without cloning.
bool cloned_colour(float x, float y, BrushTrackingState* tracking, unsigned int& colour) {
    picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
    if (!definition().clone_sample || !source) return false;
    int in[2] = {to_fixed_nearest(x), to_fixed_nearest(y)};
    canvas* buffer = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
    picture* drawing = glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr;
    if (drawing && static_cast<picture*>(buffer) != drawing) {
        in[0] += static_cast<int>(static_cast<uint16_t>(drawing->origin_h)) * 65536;
        in[1] += static_cast<int>(static_cast<uint16_t>(drawing->origin_v)) * 65536;
    }
    int out[2];
    map_clone_fixed(in, out);
    const uint32_t sample = source->is_document && glbFunc.pb_get_tmap_composited
                                ? glbFunc.pb_get_tmap_composited(static_cast<canvas*>(source), out[0], out[1])
                                : glbFunc.pb_get_tmap ? glbFunc.pb_get_tmap(source, out[0], out[1]) : 0u;
    colour = GetRandomRGBColor(sample, tracking);
    return true;
}

}  // namespace

void liquid_ink_layer::RenderLiquidInkVector(TVectorizationState* state, BrushTrackingState* tracking,
                                             TBristlePoint* bristle, float, float, float, unsigned int colour,
                                             Rect& touched) {
    touched = kNoPixels;
    if (!state || !bristle) return;
    const BrushDefinition& d = definition();
    const int type = d.liquid_ink_type;
    BrushSavePnt point = tracking && tracking->point ? *tracking->point : BrushSavePnt{};
    const BrushSavePnt current = point;
    BrushTrackingState at = tracking ? *tracking : BrushTrackingState{};
    at.point = &point;
    const float to_x = from_fixed(current.x), to_y = from_fixed(current.y), to_pressure = from_fixed(current.pressure);
    const float dx = to_x - state->x, dy = to_y - state->y;
    const float length = std::sqrt(dx * dx + dy * dy);
    float x = state->x, y = state->y, pressure = state->pressure;
    float to_go = state->distance_to_go, remaining = length;
    const bool paints = type >= kInkPlusColor && type <= kPresoftenedInkPlusColor;
    const float opacity = glbTessary.BSR ? static_cast<float>(glbTessary.BSR->opacity) / 65536.0f : 1.0f;
    int placed = 0;
    if (length > to_go && length > 0.0f) {
        const float ux = dx / length, uy = dy / length, slope = (to_pressure - state->pressure) / length;
        const float fraction = d.bristle_fraction > 0.0f ? d.bristle_fraction : kDefaultBristleFraction;
        do {
            x += to_go * ux;
            y += to_go * uy;
            pressure += to_go * slope;
            remaining -= to_go;
            const float size = std::max(kLeastBallSize, bristle->size_factor * d.feature_size * fraction);
            to_go = d.advance * size;
            metaball m;
            m.x = x;
            m.y = y;
            m.radius = size * (1.0f - d.random_size + static_cast<float>(urand()) * d.random_size);
            m.smoothness = d.smoothness;
            float v = 1.0f;
            if (d.volume_animator != kAnimatorNone) {
                point.x = to_fixed_nearest(x);
                point.y = to_fixed_nearest(y);
                point.pressure = to_fixed_nearest(pressure);
                v = static_cast<float>(get_animation_fraction(d.volume_animator, (d.behavior_flags & kVolumeInvertFlag) != 0,
                                                              d.direction_volume, kTreatScalar, &at,
                                                              static_cast<BrushController>(kVolumeController))) /
                    65536.0f;
            }
            const float volume = (v * (1.0f - d.min_volume) + d.min_volume) * d.volume;
            cloned_colour(bristle->x, bristle->y, tracking, colour);
            m.amount = bristle->volume_factor * volume *
                       (1.0f - d.random_volume + static_cast<float>(urand()) * d.random_volume);
            m.resist = type == kInkResist;
            Synchronize(&m);
            if (paints) {
                // Soften amounts: the pressure along the path for the height of types 4 and 5,
                // the current point's for colours and for type 9.
                const float along = kSoftenPerOpacity * pressure, here = kSoftenPerOpacity * to_pressure;
                ApplyInkType(m, type, colour, opacity, type == kPresoftenedInkPlusColor ? here : along, here, touched);
            }
            ++placed;
        } while (remaining > to_go && placed < kMostBallsPerCall);
    }
    state->distance_to_go = to_go - remaining;
    state->x = to_x;
    state->y = to_y;
    state->pressure = to_pressure;
    state->tilt = from_fixed(current.tilt);
    state->bearing = from_fixed(current.bearing);
    state->wheel = from_fixed(current.wheel);
    if (!placed) touched = kNoPixels;
}

void InstallLiquidInkBristles() {
    LiquidInkBristleDoor door;
    door.pretouch = [](liquid_ink_layer* layer, TSpeckleDef set, float radius) {
        if (layer) layer->PretouchTiles(set, radius);
    };
    door.render_vector = [](liquid_ink_layer* layer, TVectorizationState* state, BrushTrackingState* current,
                            TBristlePoint* bristle, float opacity0, float opacity1, float feature_size, CPixel colour,
                            CRect& changed) {
        changed.Nullify();
        if (!layer) return;
        Rect touched;
        layer->RenderLiquidInkVector(state, current, bristle, opacity0, opacity1, feature_size, colour, touched);
        if (touched.top < touched.bottom && touched.left < touched.right)
            changed = CRect(touched.top, touched.left, touched.bottom, touched.right);
    };
    SetLiquidInkBristleDoor(door);
}

photvecent liquid_ink_default_shading() {
    photvecent p{};
    p.values[0] = 0.3f;
    p.values[1] = 0.7f;
    p.shade[0] = 1229;  // 0.3 x 4096, rounded
    p.shade[1] = 2867;  // 0.7 x 4096, rounded
    return p;
}
