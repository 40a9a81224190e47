// Dabs laid into a watercolour layer. Destination words are packed pigment densities (red in
// bits 20-29, green 10-19, blue 0-9; 0 none, 1023 most), except for the oil method, whose words
// are colours with alpha in the top byte. The auxiliary word is the pixel's water as a float, or
// for methods 23, 28 and 29 the pixel's dried pigment.
//
// The brush's densities come from the colour converter's table, the one the layer renders its
// dye through, so that a full-strength deposit shows as the brush colour.
#include "wet/wet_span_procs.h"

#include <algorithm>
#include <cstring>

#include "engine/brush_definition.h"
#include "engine/color_converter.h"
#include "engine/host_tables.h"
#include "engine/media_procs.h"
#include "wet/lattice_data.h"

namespace {

constexpr float kOver255 = 0.003921569f;
constexpr float kOver65025 = 1.5378699e-5f;
constexpr float kOver65535 = 1.5259e-5f;
constexpr float kFullWater = 10.0f;
constexpr float kWaterRate = 0.1f;

int top_byte(uint32_t w) { return static_cast<int>(w >> 24); }

// The span's mask mode, or 0 when the span is left alone.
int mode_of(const VectorBrushMessage* m) {
    const int mode = m->mode & 15;
    return (mode >= MASK_NONE && mode <= MASK_INVERTED && m->count > 0 && m->dst && m->coverage) ? mode : 0;
}

// The mask value of pixel i as the masked modes use it, or -1 when the pixel is skipped.
int mask_value(const VectorBrushMessage* m, int i, int mode) {
    if (mode == MASK_NONE) return 255;
    const int v = m->mask ? top_byte(m->mask[i]) : 255;
    if (mode == MASK_NORMAL) return v == 0 ? -1 : v;
    return v == 255 ? -1 : 255 - v;
}

int grain_of(const VectorBrushMessage* m, int i) { return m->grain ? m->grain[i] : 128; }

float load_water(const uint32_t* w) {
    float f;
    std::memcpy(&f, w, sizeof f);
    return f;
}
void store_water(uint32_t* w, float f) { std::memcpy(w, &f, sizeof f); }

// A density truncated and limited to 0..1023.
int limit10(float v) {
    if (!(v > 0.0f)) return 0;
    return v >= 1023.0f ? 1023 : static_cast<int>(v);
}
int limit10(int v) { return v < 0 ? 0 : v > 1023 ? 1023 : v; }

uint32_t pack_densities(const int p[3]) {
    return static_cast<uint32_t>(limit10(p[0])) << kHighShift | static_cast<uint32_t>(limit10(p[1])) << kMiddleShift |
           static_cast<uint32_t>(limit10(p[2]));
}
void unpack_densities(uint32_t w, int p[3]) {
    p[0] = static_cast<int>(dyePixel::red(w));
    p[1] = static_cast<int>(dyePixel::green(w));
    p[2] = static_cast<int>(dyePixel::blue(w));
}

const BrushDefinition& brush() { return *glbTessary.bdef; }

// The brush colour's densities, red, green, blue.
bool brush_densities(const BrushStateRec* st, int a[3]) {
    if (!ColorConverter::m_atab) ColorConverter::Initialize();
    const int16_t* atab = ColorConverter::m_atab;
    if (!atab) return false;
    const uint32_t c = st->cur_color;
    a[0] = atab[(c >> 16) & 255];
    a[1] = atab[(c >> 8) & 255];
    a[2] = atab[c & 255];
    return true;
}

// ---- Classic methods ----

enum class Classic { Toward, Add };

void classic_deposit(VectorBrushMessage* m, BrushStateRec* st, Classic how) {
    const int mode = mode_of(m);
    int a[3];
    if (!mode || !glbTessary.bdef || !brush_densities(st, a)) return;
    const BrushDefinition& d = brush();
    const uint32_t o257 = st->opacity_m257, g257 = st->grain_m257;
    const float x = kOver255 * d.wetness * d.opacity, x_masked = kOver65025 * d.wetness * d.opacity;
    for (int i = 0; i < m->count; ++i) {
        const uint32_t c = m->coverage[i];
        const int M = mask_value(m, i, mode);
        if (c == 0 || M < 0) continue;
        const int32_t F = (65536 + static_cast<int32_t>(g257) * (grain_of(m, i) - 128)) >> 8;
        const uint32_t Fu = static_cast<uint32_t>(std::max(F, 0));
        const uint32_t A = mode == MASK_NONE ? (o257 * c * Fu) >> 16
                                             : (c * 257u * ((o257 * static_cast<uint32_t>(M) * Fu) / 65536u)) >> 16;
        int p[3];
        unpack_densities(m->dst[i], p);
        for (int k = 0; k < 3; ++k) {
            if (how == Classic::Toward)
                p[k] += (static_cast<int32_t>(A) * (a[k] - p[k])) >> 8;
            else
                p[k] += static_cast<int32_t>((static_cast<uint32_t>(a[k]) * A) >> 8);
        }
        m->dst[i] = pack_densities(p);
        if (m->aux) {
            const float grow = mode == MASK_NONE ? static_cast<float>(c) * x : static_cast<float>(M) * c * x_masked;
            store_water(&m->aux[i], load_water(&m->aux[i]) + grow);
        }
    }
}

// ---- Lattice methods ----

// The values every lattice method of one span shares.
struct Lattice {
    float o, grain, wetness, concentration;
    int a[3];
    float b[3];  // the brush target densities as fractions
};

bool lattice_of(const BrushStateRec* st, Lattice& L) {
    if (!glbTessary.bdef || !brush_densities(st, L.a)) return false;
    const BrushDefinition& d = brush();
    L.o = static_cast<float>(st->opacity_u16) * kOver65535;
    L.grain = d.grain;
    L.wetness = d.lbm_wetness;
    L.concentration = d.concentration;
    for (int k = 0; k < 3; ++k) L.b[k] = static_cast<float>(L.a[k]) * L.o * L.concentration / 1023.0f;
    return true;
}

float grain_factor(const Lattice& L, int g) { return static_cast<float>(g) * L.grain / 255.0f + (1.0f - L.grain); }

// The water step's strength s of a pixel.
float water_strength(const Lattice& L, float c, int M, bool masked) {
    return masked ? c * static_cast<float>(M) * L.o * L.wetness * kOver65025 : c * L.o * L.wetness / 255.0f;
}

float next_water(float W, float s) { return W + kWaterRate * s * (kFullWater - W); }

enum class Wet { Buildup, Cover, Replace };

void lattice_wet(VectorBrushMessage* m, BrushStateRec* st, Wet how) {
    const int mode = mode_of(m);
    Lattice L;
    if (!mode || !m->aux || !lattice_of(st, L) || !(L.o * L.wetness > 0.0f)) return;
    const bool masked = mode != MASK_NONE;
    for (int i = 0; i < m->count; ++i) {
        const int M = mask_value(m, i, mode);
        if (m->coverage[i] == 0 || M < 0) continue;
        const float c = static_cast<float>(m->coverage[i]);
        const float Gf = grain_factor(L, grain_of(m, i));
        const float W = load_water(&m->aux[i]);
        const float s = water_strength(L, c, M, masked);
        const float W2 = next_water(W, s);
        int p[3];
        unpack_densities(m->dst[i], p);
        int out[3];
        for (int k = 0; k < 3; ++k) {
            const float P = static_cast<float>(p[k]) / 1023.0f;
            float v;
            switch (how) {
                case Wet::Buildup:
                    // Added pigment and pigment already there, mixed by their water volumes.
                    v = W2 > 0.0f ? (L.b[k] * s * Gf + P * W) * 1023.0f / W2 : static_cast<float>(p[k]);
                    break;
                case Wet::Cover: {
                    const float E = c / 255.0f * Gf * Gf;
                    v = (P + std::max(0.0f, (L.b[k] - P) * E)) * 1023.0f;
                    break;
                }
                default: {
                    const float e = c / 255.0f;
                    v = (Gf * e * L.b[k] + (1.0f - e) * P) * 1023.0f;
                    break;
                }
            }
            out[k] = limit10(v);
        }
        m->dst[i] = pack_densities(out);
        store_water(&m->aux[i], W2);
    }
}

enum class Dried { Buildup, Cover };

void lattice_dried(VectorBrushMessage* m, BrushStateRec* st, Dried how) {
    const int mode = mode_of(m);
    Lattice L;
    if (!mode || !m->aux || !lattice_of(st, L)) return;
    const float K = L.o * L.concentration * L.concentration;
    for (int i = 0; i < m->count; ++i) {
        const int M = mask_value(m, i, mode);
        if (m->coverage[i] == 0 || M < 0) continue;
        const float c = static_cast<float>(m->coverage[i]);
        const float Gf = grain_factor(L, grain_of(m, i));
        const float weight = mode == MASK_NONE ? c * Gf / 255.0f : c * static_cast<float>(M) * Gf * kOver65025;
        int p[3];
        unpack_densities(m->aux[i], p);
        int out[3];
        for (int k = 0; k < 3; ++k) {
            float v = static_cast<float>(p[k]) + static_cast<float>(L.a[k]) * K * weight;
            if (how == Dried::Cover) v = std::min(v, L.concentration * static_cast<float>(L.a[k]));
            out[k] = limit10(v);
        }
        m->aux[i] = pack_densities(out);
    }
}

int byte_of(float v) {
    const float s = v * 255.0f + 0.5f;
    if (!(s > 0.0f)) return 0;
    return s >= 255.0f ? 255 : static_cast<int>(s);
}

}  // namespace

void grain_wet_subtractive(VectorBrushMessage* m, BrushStateRec* st) { classic_deposit(m, st, Classic::Toward); }
void wet_subtractive(VectorBrushMessage* m, BrushStateRec* st) { classic_deposit(m, st, Classic::Add); }

void wet_remove_density(VectorBrushMessage* m, BrushStateRec* st) {
    const int mode = mode_of(m);
    if (!mode || !m->aux) return;
    const uint32_t o16 = st->opacity_u16;
    for (int i = 0; i < m->count; ++i) {
        const uint32_t c = m->coverage[i];
        if (c == 0) continue;
        const uint32_t M = m->mask ? static_cast<uint32_t>(top_byte(m->mask[i])) : 255u;
        const uint32_t X = mode == MASK_NONE     ? (o16 * c * 257u) >> 16
                           : mode == MASK_NORMAL ? (M * o16 * c) >> 16
                                                 : (c * (o16 * 255u - o16 * M)) >> 16;
        const uint32_t f = 65535u - std::min<uint32_t>(X, 65535u);
        if (m->dst[i] == 0 && m->aux[i] == 0) continue;
        for (uint32_t* w : {&m->dst[i], &m->aux[i]}) {
            int p[3];
            unpack_densities(*w, p);
            for (int& v : p) v = static_cast<int>((static_cast<uint32_t>(v) * f) >> 16);
            *w = pack_densities(p);
        }
    }
}

void wet_LBM_buildup(VectorBrushMessage* m, BrushStateRec* st) { lattice_wet(m, st, Wet::Buildup); }
void wet_LBM_cover(VectorBrushMessage* m, BrushStateRec* st) { lattice_wet(m, st, Wet::Cover); }
void wet_LBM_replace(VectorBrushMessage* m, BrushStateRec* st) { lattice_wet(m, st, Wet::Replace); }
void wet_LBM_add_dried_buildup(VectorBrushMessage* m, BrushStateRec* st) { lattice_dried(m, st, Dried::Buildup); }
void wet_LBM_add_dried_cover(VectorBrushMessage* m, BrushStateRec* st) { lattice_dried(m, st, Dried::Cover); }

void wet_LBM_oil(VectorBrushMessage* m, BrushStateRec* st) {
    const int mode = mode_of(m);
    Lattice L;
    if (!mode || !m->aux || !lattice_of(st, L) || !(L.o * L.wetness > 0.0f)) return;
    const uint32_t colour = st->cur_color;
    const float B[3] = {static_cast<float>((colour >> 16) & 255) / 255.0f, static_cast<float>((colour >> 8) & 255) / 255.0f,
                        static_cast<float>(colour & 255) / 255.0f};
    for (int i = 0; i < m->count; ++i) {
        const int M = mask_value(m, i, mode);
        if (m->coverage[i] == 0 || M < 0) continue;
        const float c = static_cast<float>(m->coverage[i]);
        const float Gf = grain_factor(L, grain_of(m, i));
        const float beta = mode == MASK_NONE ? c * (L.o / 255.0f) * L.concentration * Gf
                                             : (L.o / 255.0f) * L.concentration * Gf * c * static_cast<float>(M) / 255.0f;
        // The water follows the brush whatever the mask; the mask enters only the brush alpha.
        store_water(&m->aux[i], next_water(load_water(&m->aux[i]), water_strength(L, c, M, false)));
        const uint32_t w = m->dst[i];
        const float alpha = static_cast<float>(w >> 24) / 255.0f;
        float C[3] = {static_cast<float>((w >> 16) & 255) / 255.0f, static_cast<float>((w >> 8) & 255) / 255.0f,
                      static_cast<float>(w & 255) / 255.0f};
        float alpha2 = alpha;
        if (beta > 0.0f && alpha > 0.0f) {
            alpha2 = alpha + beta - alpha * beta;
            for (int k = 0; k < 3; ++k) C[k] = (C[k] * (alpha - alpha * beta) + beta * B[k]) / alpha2;
        } else if (beta > 0.0f) {
            alpha2 = beta;
            std::copy(B, B + 3, C);
        } else if (alpha == 0.0f) {
            C[0] = C[1] = C[2] = 0.0f;
        }
        m->dst[i] = static_cast<uint32_t>(byte_of(alpha2)) << 24 | static_cast<uint32_t>(byte_of(C[0])) << 16 |
                    static_cast<uint32_t>(byte_of(C[1])) << 8 | static_cast<uint32_t>(byte_of(C[2]));
    }
}

void InstallWetSpanProcs() {
    media_span_procs.grain_wet_subtractive = grain_wet_subtractive;
    media_span_procs.wet_remove_density = wet_remove_density;
    media_span_procs.wet_subtractive = wet_subtractive;
    media_span_procs.wet_LBM_buildup = wet_LBM_buildup;
    media_span_procs.wet_LBM_cover = wet_LBM_cover;
    media_span_procs.wet_LBM_replace = wet_LBM_replace;
    media_span_procs.wet_LBM_add_dried_buildup = wet_LBM_add_dried_buildup;
    media_span_procs.wet_LBM_add_dried_cover = wet_LBM_add_dried_cover;
    media_span_procs.wet_LBM_oil = wet_LBM_oil;
}
