#pragma once
// Composition aids and clone-source settings a document keeps with it. Here they only carry
// their default values; the grid palettes, the file code and the clone-source code fill them.
#include <cstdint>
#include <string>

struct golden_grid_settings {
    int8_t orientation = 2;
    double size = 100.0;
    double angle = 0.0;
    uint8_t grid_shown = 1;
    uint32_t grid_colour = 0x0176BC;
    uint8_t spiral_shown = 1;
    uint32_t spiral_colour = 0x02993C;
    uint8_t axis_shown = 1;
    uint32_t axis_colour = 0xE11E2E;
    double centre_x = 0.0, centre_y = 0.0;
    int16_t opacity = 75;
    int16_t levels = 15;
    uint8_t enabled = 0;
};

struct layout_grid_settings {
    uint8_t sync = 0;
    int16_t columns = 3;
    int16_t rows = 3;
    uint8_t size_sync = 0;
    double size_v = 100.0;
    double size_h = 100.0;
    double centre_x = 0.0, centre_y = 0.0;
    double angle = 0.0;
    uint8_t vertical_shown = 1;
    uint32_t vertical_colour = 0x45398C;
    uint8_t horizontal_shown = 1;
    uint32_t horizontal_colour = 0x016F3E;
    int16_t opacity = 100;
    uint8_t enabled = 0;
};

struct perspective_guide_set {
    uint8_t on = 0;
    int32_t word = 0;
    int32_t points[3][2] = {};
};

struct PerspectiveGuidesData {
    uint8_t stored = 0;
    uint8_t flags[5] = {0, 0, 0, 0, 1};
    int32_t active_set = 0;
    uint32_t colour_1 = 0x00FF00;
    float value_1 = 0.5f;
    uint32_t colour_2 = 0x00FF00;
    float value_2 = 0.15f;
    float value_3 = 0.19634955f;
    uint32_t colour_3 = 0xFF8000;
    float value_4 = 0.25f;
    perspective_guide_set sets[3];
};

// Symmetry painting settings (the fields the document stores; the symmetry tool fills them).
struct CSymmetryData {
    int16_t mode = 0;
    uint8_t symmetrical_painting = 0;
    double plane_angle_offset = 0.0;
    uint8_t planes_visible = 0;
    uint32_t planes_colour = 0;
    uint8_t plane_flags[2] = {0, 0};
    int16_t segments = 0;
    double centre[2] = {0.0, 0.0};
    void ResetData(int height, int width) {
        centre[0] = width / 2.0;
        centre[1] = height / 2.0;
    }
};

struct CloneSourcePrefs {
    uint8_t use_source_image = 0;
    uint8_t tracing_paper_on = 0;
    float tracing_amount = 0.5f;
    std::string current_source_name;
};
