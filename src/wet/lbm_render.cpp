// Rendering the simulation into the layer: the watercolour layer's dye, the suspended and
// deposited pigment and the lattice water into its pixels, or the fresh, moving and lifted oil
// into the pixels of the layer that owns the wet oil.
#include <omp.h>

#include <algorithm>
#include <vector>

#include "core/fixed_point.h"
#include "document/items.h"
#include "document/undo_entry.h"
#include "engine/brush_definition.h"
#include "engine/color_converter.h"
#include "lbm_tile_range.h"
#include "wet/lattice_switches.h"
#include "wet/lbm_watercolor.h"
#include "wet/water_color_layer.h"
#include "wet/wet_host.h"
#include "lbm_common.h"
#include "wc_render.h"

namespace {

constexpr float kK16 = 0.0156099573f;  // 1023 x 1.5259e-5
constexpr float kOver1023 = 0.000977517106f;
constexpr float kOver255 = 0.00392156839f;
constexpr uint32_t kTransparentWhite = 0xFFFFFFFFu;

using lbm_common::db_of;
using lbm_common::lim;

int lim_byte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
float clamp01(float x) { return x > 1.0f ? 1.0f : x < 1e-7f ? 0.0f : x; }


template <class Table>
uint32_t watercolor_pixel(const WCPixelInputs& in, int e, bool dry, const Table* dtab) {
    const uint32_t D = in.paper[e], F = in.fresh_dye[e];
    const float u = in.fresh_water[e];
    const float a = 2.25f * kOver1023 * static_cast<float>(in.rest[e] >> kHighShift & kMax10);
    const float m = std::min(1.0f, a);
    const int d[3] = {static_cast<int>(dyePixel::red(D)), static_cast<int>(dyePixel::green(D)),
                      static_cast<int>(dyePixel::blue(D))};
    const float f[3] = {static_cast<float>(dyePixel::red(F)), static_cast<float>(dyePixel::green(F)),
                        static_cast<float>(dyePixel::blue(F))};
    int out[3];
    // Out-of-range products give the processor's integer indefinite, as the vector twin's conversion
    // does, through a defined conversion.
    if (dry) {
        for (int x = 0; x < 3; ++x) {
            const int c = u > 0.0f ? trunc_to_int(f[x] * std::min(1.0f, u)) : 0;
            out[x] = dtab[d[x] + c];
        }
    } else {
        const uint32_t P = in.dep_rb[e], S = in.sus_rb[e];
        const int q[3] = {lim(trunc_to_int(static_cast<float>(P >> 16) * kK16 + 0.5f)),
                          lim(trunc_to_int(in.dep_g[e] * 1023.0f + 0.5f)),
                          lim(trunc_to_int(static_cast<float>(P & kMax16) * kK16 + 0.5f))};
        const int s[3] = {lim(trunc_to_int(static_cast<float>(S >> 16) * kK16 * m + 0.5f)),
                          lim(trunc_to_int(in.sus_g[e] * 1023.0f * m + 0.5f)),
                          lim(trunc_to_int(static_cast<float>(S & kMax16) * kK16 * m + 0.5f))};
        for (int x = 0; x < 3; ++x) {
            int c = 0;
            if (u > 0.0f && a > 0.0f)
                c = trunc_to_int(f[x] * std::max(0.0f, std::min(1.0f, u) - a)) + s[x];
            else if (u > 0.0f)
                c = trunc_to_int(f[x] * std::min(1.0f, u));
            else if (a > 0.0f)
                c = s[x];
            out[x] = dtab[d[x] + q[x] + c];
        }
    }
    if (out[0] == 255 && out[1] == 255 && out[2] == 255) return kTransparentWhite;
    return static_cast<uint32_t>(out[0]) << 16 | static_cast<uint32_t>(out[1]) << 8 | static_cast<uint32_t>(out[2]);
}

// Tiles a render batch holds: the watercolour render locks nine database tiles per tile.
constexpr int kRenderSetTiles = 9;
constexpr int kMaxRenderBatch = 128;

// Renders the tiles of a range in batches: a batch's tiles are loaded on this thread, the rows
// of all of them painted in one parallel region, then the tiles unlocked. `load(k, i, j, in)`
// locks tile k and fills its inputs (false: nothing locked); `paint(in, e, count)` paints
// `count` pixels from element e; `unlock(k)` releases what `load` locked.
template <class Inputs, class Load, class Paint, class Unlock>
void render_batched(const Rect& r, const LatticeTileRange& range, int across, const uint8_t* only_processed, Load load,
                    Paint paint, Unlock unlock) {
    struct Job {
        Inputs in;
        TilePart part;
        int k, base_top, base_left;
    };
    const int limit = lattice_batch_limit(kRenderSetTiles, kMaxRenderBatch);
    std::vector<Job> jobs;
    jobs.reserve(static_cast<size_t>(limit));
    std::vector<int> starts;
    auto run = [&] {
        starts.assign(1, 0);
        for (const Job& job : jobs) starts.push_back(starts.back() + (job.part.empty() ? 0 : job.part.bottom - job.part.top + 1));
        const int rows = starts.back();
#pragma omp parallel for schedule(dynamic)
        for (int row = 0; row < rows; ++row) {
            const int t = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), row) - starts.begin()) - 1;
            const Job& job = jobs[static_cast<size_t>(t)];
            const int y = job.part.top + (row - starts[static_cast<size_t>(t)]);
            const int base = (y - job.base_top) * kTileSide - job.base_left;
            paint(job.in, base + job.part.left, job.part.right - job.part.left + 1);
        }
        for (const Job& job : jobs) unlock(job.k);
        jobs.clear();
    };
    for (int j = range.r0; j <= range.r1; ++j)
        for (int i = range.c0; i <= range.c1; ++i) {
            const int k = j * across + i;
            if (only_processed && (k >= kMaxLatticeTiles || !only_processed[k])) continue;
            Job job{};
            if (!load(k, i, j, job.in)) continue;
            job.part = tile_part(r, i, j);
            if (!job.in.out) job.part.bottom = job.part.top - 1;  // a database missing: unlock only
            job.k = k;
            job.base_top = j * kTileSide;
            job.base_left = i * kTileSide;
            jobs.push_back(job);
            if (static_cast<int>(jobs.size()) == limit) run();
        }
    run();
}

}  // namespace

void wc_render_row_scalar(const WCPixelInputs& in, int e, int count, bool dry, const int32_t* dtab) {
    for (int x = e; x < e + count; ++x) in.out[x] = watercolor_pixel(in, x, dry, dtab);
}

uint32_t lattice_watercolor_pixel_for_test(uint32_t paper, uint32_t fresh_dye, float fresh_water, uint32_t sus_rb,
                                           float sus_g, uint32_t dep_rb, float dep_g, uint32_t rest_word, bool dry) {
    water_color_layer::use_dye_tables();
    const WCPixelInputs in{&paper, &fresh_dye, &fresh_water, &sus_rb, &sus_g, &dep_rb, &dep_g, &rest_word, nullptr};
    return watercolor_pixel(in, 0, dry, water_color_layer::dtab);
}

void LBM_Watercolor::RenderWCTiles(const Rect* rect) {
    undo_stack_entry* entry = lbm_common::latest_active_entry();
    water_color_layer* l = wc_layer;
    if (!entry || !l || !water_color_layer::use_dye_tables()) return;
    const bool undo_copy = lattice_undo_copy();
    const Rect r = lbm_common::own_rect(rect, l);
    const bool only_processed = rect && !is_dry && !l->full_reflow;
    const int across = tiles_per_row(), down = tile_rows();
    const LatticeTileRange range = lattice_tile_range(r, across, down);
    // The density table widened once per render, so the AVX2 twin can gather from it.
    std::vector<int32_t> dtab(water_color_layer::dtab, water_color_layer::dtab + ColorConverter::kDensityEntries);
    const bool dry = is_dry;
    const WCRenderRow paint = lattice_render_row_proc();
    auto load = [&](int k, int i, int j, WCPixelInputs& in) {
        if (!LoadWCRenderTiles(k, i, j, entry, undo_copy)) return false;
        in = WCPixelInputs{lattice_db::data(db_of(l->paper_dye()), k),
                           lattice_db::data(db_of(l->sus_dye()), k),
                           reinterpret_cast<const float*>(lattice_db::data(db_of(l->sus_water()), k)),
                           lattice_db::data(pigment[0]->pigment_rb_db, k),
                           reinterpret_cast<const float*>(lattice_db::data(pigment[0]->pigment_g_db, k)),
                           lattice_db::data(pigment[2]->pigment_rb_db, k),
                           reinterpret_cast<const float*>(lattice_db::data(pigment[2]->pigment_g_db, k)),
                           lattice_db::data(water[0]->flow_db_0, k),
                           lattice_db::data(db_of(l->pd), k)};
        const bool ok = in.paper && in.fresh_dye && in.fresh_water && in.sus_rb && in.sus_g && in.dep_rb && in.dep_g &&
                        in.rest && in.out;
        if (!ok) in.out = nullptr;
        return true;
    };
    auto unlock = [&](int k) {
        for (picture_database* h : {&l->pd, &l->sus_water(), &l->paper_dye(), &l->sus_dye()})
            lattice_db::unlock_tile(db_of(*h), k);
        pigment[0]->UnlockTile(k);
        pigment[2]->UnlockTile(k);
        water[0]->UnlockTile(k);
    };
    render_batched<WCPixelInputs>(
        r, range, across, only_processed ? wet.processed_tile_flags : nullptr, load,
        [dry, &dtab, paint](const WCPixelInputs& in, int e, int count) { paint(in, e, count, dry, dtab.data()); },
        unlock);
}

namespace {

struct OilInputs {
    const uint32_t* fresh;
    const uint32_t* moving_ar;
    const uint32_t* moving_gb;
    const uint32_t* lifted_ar;
    const uint32_t* lifted_gb;
    uint32_t* out;
};

uint32_t oil_pixel(const OilInputs& in, int e, bool on_canvas, const float paper[3]) {
    const uint32_t K = in.fresh[e];
    const float ka = static_cast<float>(K >> 24) * kOver255;
    const float kc[3] = {static_cast<float>(K >> 16 & 0xFF) * kOver255, static_cast<float>(K >> 8 & 0xFF) * kOver255,
                         static_cast<float>(K & 0xFF) * kOver255};
    const uint32_t mar = in.moving_ar[e], mgb = in.moving_gb[e], oar = in.lifted_ar[e], ogb = in.lifted_gb[e];
    const float ma = static_cast<float>(mar >> 16) * kUnit16;
    const float mc[3] = {static_cast<float>(mar & kMax16) * kUnit16, static_cast<float>(mgb >> 16) * kUnit16,
                         static_cast<float>(mgb & kMax16) * kUnit16};
    const float oa = static_cast<float>(oar >> 16) * kUnit16;
    const float oc[3] = {static_cast<float>(oar & kMax16) * kUnit16, static_cast<float>(ogb >> 16) * kUnit16,
                         static_cast<float>(ogb & kMax16) * kUnit16};
    float A = 0.0f, c[3] = {0.0f, 0.0f, 0.0f};
    if (ka > 0.0f && ma > 0.0f) {
        A = clamp01(ka + ma - ka * ma);
        const float mm = ma - ka * ma;
        for (int x = 0; x < 3; ++x) c[x] = clamp01((mc[x] * mm + kc[x] * ka) * (1.0f / A));
    } else if (ma != 0.0f) {
        A = ma;
        std::copy(mc, mc + 3, c);
    } else if (ka != 0.0f) {
        A = ka;
        std::copy(kc, kc + 3, c);
    }
    float B = A, ec[3] = {c[0], c[1], c[2]};
    if (A > 0.0f && oa > 0.0f) {
        B = clamp01(oa + A - oa * A);
        const float oo = oa - oa * A;
        for (int x = 0; x < 3; ++x) ec[x] = clamp01((oc[x] * oo + c[x] * A) * (1.0f / B));
    } else if (oa != 0.0f) {
        B = oa;
        std::copy(oc, oc + 3, ec);
    }
    auto byte = [](float v) { return static_cast<uint32_t>(lim_byte(static_cast<int>(v * 255.0f + 0.5f))); };
    if (on_canvas) {
        float g[3];
        for (int x = 0; x < 3; ++x) {
            if (B > 0.0f) {
                const float T = clamp01(B + 1.0f - B);
                g[x] = clamp01(((ec[x] - paper[x]) * B + paper[x]) * (1.0f / T));
            } else {
                g[x] = paper[x];
            }
        }
        return (in.out[e] & 0xFF000000u) | byte(g[0]) << 16 | byte(g[1]) << 8 | byte(g[2]);
    }
    const uint32_t t = 255u - byte(B);
    return t << 24 | byte(ec[0]) << 16 | byte(ec[1]) << 8 | byte(ec[2]);
}

}  // namespace

void LBM_Watercolor::RenderOilTiles(const Rect* rect) {
    undo_stack_entry* entry = lbm_common::latest_active_entry();
    water_color_layer* l = wc_layer;
    if (!entry || !l || !oil_owner) return;
    const bool undo_copy = lattice_undo_copy();
    const Rect r = lbm_common::own_rect(rect, l);
    const bool only_processed = rect && !is_dry && !l->full_reflow;
    const int across = tiles_per_row(), down = tile_rows();
    const LatticeTileRange range = lattice_tile_range(r, across, down);
    const bool on_canvas = owner_is_canvas;
    const float paper[3] = {paper_colour[0], paper_colour[1], paper_colour[2]};
    auto load = [&](int k, int i, int j, OilInputs& in) {
        if (!LoadOilRenderTiles(k, i, j, entry, undo_copy)) return false;
        in = OilInputs{lattice_db::data(db_of(l->sus_dye()), k), lattice_db::data(oil[0]->oil_ar_db, k),
                       lattice_db::data(oil[0]->oil_gb_db, k), lattice_db::data(oil[2]->oil_ar_db, k),
                       lattice_db::data(oil[2]->oil_gb_db, k), lattice_db::data(db_of(oil_owner->pd), k)};
        const bool ok = in.fresh && in.moving_ar && in.moving_gb && in.lifted_ar && in.lifted_gb && in.out;
        if (!ok) in.out = nullptr;
        return true;
    };
    auto unlock = [&](int k) {
        lattice_db::unlock_tile(db_of(oil_owner->pd), k);
        lattice_db::unlock_tile(db_of(l->sus_dye()), k);
        oil[0]->UnlockTile(k);
        oil[2]->UnlockTile(k);
    };
    render_batched<OilInputs>(
        r, range, across, only_processed ? wet.processed_tile_flags : nullptr, load,
        [on_canvas, &paper](const OilInputs& in, int e, int count) {
            for (int x = e; x < e + count; ++x) in.out[x] = oil_pixel(in, x, on_canvas, paper);
        },
        unlock);
}

void LBM_Watercolor::UpdateLayerBounds(picture* layer, const Rect& rect) {
    if (!layer) return;
    const int oh = layer->origin_h, ov = layer->origin_v;
    const Rect& b = layer->bounds;
    const int top = std::max(0, std::min<int>(b.top - ov, rect.top));
    const int left = std::max(0, std::min<int>(b.left - oh, rect.left));
    const int bottom = std::min<int>(layer->height, std::max<int>(b.bottom - ov, rect.bottom));
    const int right = std::min<int>(layer->width, std::max<int>(b.right - oh, rect.right));
    layer->bounds = Rect{static_cast<int16_t>(top + ov), static_cast<int16_t>(left + oh),
                         static_cast<int16_t>(bottom + ov), static_cast<int16_t>(right + oh)};
}

void LBM_Watercolor::Render(water_color_layer* layer, const Rect* rect) {
    if (layer != wc_layer) {
        if (!is_dry) {
            clear_sets();
            clear_layer_wet(wc_layer);
            is_dry = true;
        }
        if (layer) wc_layer = layer;
        if (oil_mode) {
            oil_mode = false;
            oil_owner = nullptr;
            if (wc_layer) wc_layer->all_dry = 1;
            return;
        }
    }
    picture* rendered = nullptr;
    if (oil_mode) {
        RenderOilTiles(rect);
        rendered = oil_owner;
    } else {
        RenderWCTiles(rect);
        rendered = wc_layer;
    }
    if (rendered && rect) UpdateLayerBounds(rendered, *rect);
    const WetHost& host = GetWetHost();
    if (is_dry) {
        if (host.optimized_display_on()) host.unlock_optimized_display();
    } else if (!lattice_paused() && host.current_brush()->delayed_diffuse) {
        host.lock_optimized_display();
    }
}
