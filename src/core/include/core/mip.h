#pragma once
// Mip-map pyramids of pattern and nozzle pictures: successively halved copies of every cell,
// kept side by side in one scrap picture, rebuilt cell by cell and sampled at a fractional
// level of detail. Every 2-by-2 reduction stays inside its cell: reads past the cell's edge
// fold back into it as the source picture's tiling settings say.
//
// Pictures, scrap pictures and their samplers belong to the document model, which comes later
// in the build order; the pyramid reaches them through MipPictureHost, which the document
// model installs at start-up. Until then every call fails cleanly (no scrap can be made, so
// no pyramid is built, and samples read as 0).
#include "core/qd_point.h"
#include "core/rect.h"

#include <cstdint>

class picture;

// A rectangle of 16.16 values: left, top, right, bottom.
struct FixRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct MipPictureHost {
    // Width and height in pixels.
    int (*width)(picture*);
    int (*height)(picture*);
    // A free-standing picture of the size, its colour layer filled with fill; null on failure.
    picture* (*make_picture_scrap)(short height, short width, unsigned int fill, bool cursor_feedback);
    // Disposes a scrap picture; null is ignored.
    void (*dispose_picture_scrap)(picture*);
    // Copies the pattern tiling settings (tiles, mode, offset and the two values after it).
    void (*copy_tiling_settings)(picture* from, picture* to);
    // The tiling offset of the pattern settings.
    int (*tiling_offset)(picture*);
    // Whether the picture's top byte holds opacity rather than transparency.
    bool (*alpha_is_opacity)(picture*);
    // The four pixels around the 16.16 pixel-centre position (x, y) of a layer (0: colour),
    // upper pair then lower pair, and the fractions between them; positions outside wrap
    // (the whole picture when null) fold back into it.
    void (*pb_get_tmap_neighborhood)(picture*, int layer, int x, int y, unsigned* upper_pair, unsigned* lower_pair,
                                     unsigned short* fraction_x, unsigned short* fraction_y, FixRect* wrap,
                                     int wrap_offset);
    // The bilinear pixel at the 16.16 pixel-centre position, clamped or wrapped.
    unsigned int (*pb_get_tmap_alpha)(picture*, int x, int y);
    // Brings 16.16 coordinates into the picture (or into rect), wrapping for tiling pictures.
    void (*clip_pixel_coords)(picture*, int& x, int& y, FixRect* rect, int wrap_offset);
    // Writes count pixels into a row of the colour database.
    void (*pb_put)(picture*, short row, short first_column, short count, unsigned int* pixels);
};

// Installs the document model's services (a null member keeps the failing default).
void SetMipPictureHost(const MipPictureHost& host);
// The services in use.
const MipPictureHost& GetMipPictureHost();

class IMip {
public:
    virtual ~IMip() = default;
    // The pixel of cell `cell` at the 16.16 position (x, y) within the cell, at the 16.16
    // level of detail `level`.
    virtual unsigned int MipSample(int x, int y, int level, int cell) = 0;
};

class Mip : public IMip {
public:
    static constexpr int kMaxLevels = 13;

    Mip() = default;
    ~Mip() override;
    Mip(const Mip&) = delete;
    Mip& operator=(const Mip&) = delete;

    // Disposes of the pyramid and origin table; levels becomes 0. The source is untouched.
    void Destroy();
    // Records the source and grid and computes the level tables; with two levels or more makes
    // the all-transparent pyramid (pixels are computed by Update).
    void Create(picture* source, bool weighted, int cols, int rows);
    // Recomputes levels 1 and up of one cell when changed (null: the whole cell) meets it.
    void Update(Rect* changed, int cell);
    void UpdateAll(Rect* changed);
    unsigned int MipSample(int x, int y, int level, int cell) override;
    // One reduction step: fills `target` of `to` with 2-by-2 averages of `from` read from
    // `origin` (v row, h column), folding reads into the cell's rectangle at source level
    // `level` (the rectangle starts at the origin).
    void compute_mip_level(picture* from, picture* to, Point* origin, Rect* target, int level, int cell);

    picture* source = nullptr;
    picture* pyramid = nullptr;
    int32_t level_top[kMaxLevels] = {};
    int32_t cell_width[kMaxLevels] = {};
    int32_t cell_height[kMaxLevels] = {};
    int32_t level_size[kMaxLevels][2] = {}; // 16.16 width, height
    uint16_t (*cell_origin)[2] = nullptr;    // top row, left column of each cell
    int32_t cols = 0;
    int32_t rows = 0;
    int32_t levels = 0;
    bool weighted = false;
};
