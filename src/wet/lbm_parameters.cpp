#include <cmath>
#include <memory>
#include <new>

#include "document/items.h"
#include "engine/brush_definition.h"
#include "wet/lattice_switches.h"
#include "wet/lbm_watercolor.h"
#include "wet/wet_host.h"

namespace {

constexpr float kTinyValue = 0.0000001f;
constexpr float kSmoothStart = 0.000001f;
constexpr float kAngleTolerance = 0.000001f;
constexpr float kOneOver255 = 0.0039215684f;
// Lattice angles of E, N, W, S, NE, NW, SW, SE.
constexpr float kWindAngles[8] = {0.0f, 1.570796f, 3.141593f, 4.712389f, 0.785398f, 2.356194f, 3.926991f, 5.497787f};

float smooth_step(float v, float a, float b) {
    if (v <= a) return 0.0f;
    if (v >= b) return 1.0f;
    const float t = (v - a) / (b - a);
    return t * t * (3.0f - 2.0f * t);
}

// Values above 1 become 1, values below 0.0000001 become 0.
float clamp_unit(float v) {
    if (v > 1.0f) return 1.0f;
    if (v < kTinyValue) return 0.0f;
    return v;
}

template <class F>
void fill_lut(float* lut, F f) {
    for (int i = 0; i < kLatticeLutSize; ++i) lut[i] = f(static_cast<float>(i) / 255.0f);
}

const BrushDefinition& brush() { return *GetWetHost().current_brush(); }

}  // namespace

void LBM_Watercolor::BuildGrainLUT(float r) {
    fill_lut(grain_lut, [r](float v) { return clamp_unit((v - 0.5f) * 3.0f * r + 0.5f); });
}
void LBM_Watercolor::BuildFlowLUT() {
    fill_lut(flow_lut, [](float v) { return clamp_unit(v); });
}
void LBM_Watercolor::BuildViscosityLUT(float x) {
    fill_lut(viscosity_lut, [x](float v) { return smooth_step(v, kSmoothStart, x); });
}
void LBM_Watercolor::BuildAbsorptionLUT(float x) {
    fill_lut(absorption_lut, [x](float v) { return 1.0f - smooth_step(v, kSmoothStart, x); });
}
void LBM_Watercolor::BuildPigmentWeightLUT(float x) {
    fill_lut(pigment_weight_lut, [x](float v) { return 1.0f - smooth_step(v, kSmoothStart, x); });
}
void LBM_Watercolor::BuildPickupLUT(float x) {
    fill_lut(pickup_lut, [x](float v) { return smooth_step(v, x, 1.0f); });
}

void LBM_Watercolor::ComputeWindVectors() {
    wind_angle = brush().diffuse_direction;
    for (int k = 0; k < 8; ++k) wind_factor[k] = std::cos(kWindAngles[k] - wind_angle);
}

void LBM_Watercolor::UpdateParameters() {
    const BrushDefinition& b = brush();
    relaxation = b.relaxation;
    if (!b.diffuse_accurate) relaxation = 0.2f;
    paper_roughness = b.paper_roughness;
    paper_permeability = b.paper_permeability;
    evaporation = 0.25f * b.evaporation + 0.01f;
    absorption = 0.05f * b.paper_absorption;
    viscosity = 0.8f * b.viscosity + 0.1f;
    wind_strength = 0.25f * b.diffuse_direction_amount;
    if (std::fabs(wind_angle - b.diffuse_direction) > kAngleTolerance) ComputeWindVectors();
    if (oil_mode) {
        const canvas* doc = canvas::main_buffer;
        const uint32_t paper = doc ? static_cast<uint32_t>(doc->paper_colour) : 0x00FFFFFFu;
        paper_colour[0] = static_cast<float>((paper >> 16) & 0xFF) * kOneOver255;
        paper_colour[1] = static_cast<float>((paper >> 8) & 0xFF) * kOneOver255;
        paper_colour[2] = static_cast<float>(paper & 0xFF) * kOneOver255;
        const float f = b.fixture_rate;
        oil_fixture = f > 0.0f ? 1.0f - 0.025f * (1.0f - f) * (1.0f - f) : 0.0f;
        oil_blend_rate = b.blend_rate;
        oil_blend_scale = 1.0f + (1.0f - b.blend_rate) * 99.0f;
    } else {
        pigment_weight = b.pigment_weight;
        fixture = 0.25f * b.fixture_rate * b.fixture_rate;
        pickup = b.pickup_rate * b.pickup_rate;
        granulation = 0.025f * b.granulation;
    }
}

namespace {

using GrainRowProc = void (*)(int row, int column, int count, uint8_t* out);

// Fills a grain database from its rows. A grain of one value everywhere (the flat paper) makes
// the database constant, so no tile of it has to be held in memory.
void fill_grain(IPictureDatabase* db, int width, int height, GrainRowProc row_proc) {
    if (!lattice_db::usable(db) || width <= 0) return;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(width)]);
    std::unique_ptr<uint32_t[]> words(new (std::nothrow) uint32_t[static_cast<size_t>(width)]);
    if (!bytes || !words) return;
    int uniform = -1;
    bool is_uniform = true;
    for (int y = 0; y < height && is_uniform; ++y) {
        row_proc(y, 0, width, bytes.get());
        if (uniform < 0) uniform = bytes[0];
        for (int x = 0; x < width && is_uniform; ++x) is_uniform = bytes[x] == uniform;
    }
    if (is_uniform) {
        db->new_database(static_cast<short>(width), static_cast<short>(height), static_cast<unsigned>(uniform),
                         tile_data_integer, 0.0, 0.0);
        return;
    }
    for (int y = 0; y < height; ++y) {
        row_proc(y, 0, width, bytes.get());
        for (int x = 0; x < width; ++x) words[x] = bytes[x];
        db->pb_put(static_cast<short>(y), 0, static_cast<short>(width), words.get());
    }
}

}  // namespace

void LBM_Watercolor::UpdateGrainData() {
    if (width <= 0) return;
    const WetHost& host = GetWetHost();
    fill_grain(flow_grain_db, width, height, lattice_uses_flow_map() ? host.flow_map_grain_row : host.paper_grain_row);
    fill_grain(paper_grain_db, width, height, host.paper_grain_row);
}
