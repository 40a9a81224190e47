// Mip-map pyramid of pattern and nozzle cells.
#include "core/mip.h"

#include "host/door_ledger.h"
#include <cstddef>
#include <vector>

using std::size_t;

namespace {

int noSize(picture*) { return 0; }
picture* noScrap(short, short, unsigned int, bool) { return nullptr; }
void noDispose(picture*) {}
void noCopy(picture*, picture*) {}
int noOffset(picture*) { return 0; }
bool noOpacity(picture*) { return false; }
void noNeighbourhood(picture*, int, int, int, unsigned* upper, unsigned* lower, unsigned short* fx,
                     unsigned short* fy, FixRect*, int) {
    upper[0] = upper[1] = lower[0] = lower[1] = 0;
    *fx = *fy = 0;
}
unsigned int noAlpha(picture*, int, int) { return 0; }
void noClip(picture*, int&, int&, FixRect*, int) {}
void noPut(picture*, short, short, short, unsigned int*) {}

constexpr MipPictureHost kFailingHost = {noSize,  noSize,   noScrap,         noDispose, noCopy, noOffset,
                                         noOpacity, noNeighbourhood, noAlpha, noClip, noPut};

MipPictureHost gHost = kFailingHost;

// Sum of the four bytes at `shift` divided by 4, rounded down, without overflowing a byte lane.
inline unsigned plain_average(const unsigned* p, int shift) {
    unsigned high = 0, low = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned b = (p[i] >> shift) & 0xFFu;
        high += b >> 2;
        low += b & 3u;
    }
    return high + (low >> 2);
}

unsigned combine(const unsigned* p, bool weighted, bool opacity) {
    if (!weighted) {
        unsigned out = 0;
        for (int sh = 0; sh <= 24; sh += 8)
            out |= plain_average(p, sh) << sh;
        return out;
    }
    unsigned w[4], S = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned top = p[i] >> 24;
        w[i] = opacity ? top : 255u - top;
        S += w[i];
    }
    unsigned out = 0;
    if (S != 0) {
        for (int sh = 0; sh <= 16; sh += 8) {
            unsigned sum = 0;
            for (int i = 0; i < 4; ++i)
                sum += w[i] * ((p[i] >> sh) & 0xFFu);
            out |= (sum / S) << sh;
        }
    }
    const unsigned a = S / 4;
    return out | ((opacity ? a : 255u - a) << 24);
}

} // namespace

void SetMipPictureHost(const MipPictureHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetMipPictureHost");
    const MipPictureHost& d = kFailingHost;
    gHost.width = host.width ? host.width : d.width;
    gHost.height = host.height ? host.height : d.height;
    gHost.make_picture_scrap = host.make_picture_scrap ? host.make_picture_scrap : d.make_picture_scrap;
    gHost.dispose_picture_scrap = host.dispose_picture_scrap ? host.dispose_picture_scrap : d.dispose_picture_scrap;
    gHost.copy_tiling_settings = host.copy_tiling_settings ? host.copy_tiling_settings : d.copy_tiling_settings;
    gHost.tiling_offset = host.tiling_offset ? host.tiling_offset : d.tiling_offset;
    gHost.alpha_is_opacity = host.alpha_is_opacity ? host.alpha_is_opacity : d.alpha_is_opacity;
    gHost.pb_get_tmap_neighborhood =
        host.pb_get_tmap_neighborhood ? host.pb_get_tmap_neighborhood : d.pb_get_tmap_neighborhood;
    gHost.pb_get_tmap_alpha = host.pb_get_tmap_alpha ? host.pb_get_tmap_alpha : d.pb_get_tmap_alpha;
    gHost.clip_pixel_coords = host.clip_pixel_coords ? host.clip_pixel_coords : d.clip_pixel_coords;
    gHost.pb_put = host.pb_put ? host.pb_put : d.pb_put;
}

const MipPictureHost& GetMipPictureHost() { return gHost; }

Mip::~Mip() { Destroy(); }

void Mip::Destroy() {
    if (pyramid)
        gHost.dispose_picture_scrap(pyramid);
    pyramid = nullptr;
    delete[] cell_origin;
    cell_origin = nullptr;
    levels = 0;
}

void Mip::Create(picture* src, bool weightedAverage, int gridCols, int gridRows) {
    Destroy();
    source = src;
    weighted = weightedAverage;
    cols = gridCols;
    rows = gridRows;
    if (!src || gridCols <= 0 || gridRows <= 0)
        return;
    int w = gHost.width(src) / gridCols, h = gHost.height(src) / gridRows;
    if (w <= 0 || h <= 0)
        return;
    int32_t sw = int32_t(uint32_t(w) << 16), sh = int32_t(uint32_t(h) << 16);
    int top = 0;
    for (int i = 0; i < kMaxLevels; ++i) {
        cell_width[i] = i == 0 ? w : w + 1;
        cell_height[i] = i == 0 ? h : h + 1;
        level_size[i][0] = sw;
        level_size[i][1] = sh;
        sw >>= 1;
        sh >>= 1;
        level_top[i] = top;
        if (i >= 1)
            top += h + 1;
        levels = i + 1;
        if (w == 1 && h == 1)
            break;
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
    if (levels < 2)
        return;
    const int cells = gridCols * gridRows;
    cell_origin = new uint16_t[size_t(cells)][2];
    for (int j = 0; j < gridRows; ++j)
        for (int k = 0; k < gridCols; ++k) {
            cell_origin[j * gridCols + k][0] = uint16_t(j * cell_height[0]);
            cell_origin[j * gridCols + k][1] = uint16_t(k * cell_width[0]);
        }
    const int64_t pyramidWidth = int64_t(cell_width[1]) * cells;
    if (pyramidWidth > 32767 || top > 32767)
        return; // beyond what a picture can hold: no pyramid, as when memory runs out
    pyramid = gHost.make_picture_scrap(short(top), short(pyramidWidth), 0xFFFFFFFFu, true);
    if (pyramid)
        gHost.copy_tiling_settings(src, pyramid);
}

void Mip::compute_mip_level(picture* from, picture* to, Point* origin, Rect* target, int level, int cell) {
    (void)cell; // the read origin and the level's size already place the cell
    if (level < 0 || level + 1 >= kMaxLevels)
        return;
    const int width = target->right - target->left, height = target->bottom - target->top;
    if (width <= 0 || height <= 0)
        return;
    FixRect wrap;
    wrap.left = int32_t(uint32_t(origin->h) << 16);
    wrap.top = int32_t(uint32_t(origin->v) << 16);
    wrap.right = int32_t(uint32_t(wrap.left) + uint32_t(level_size[level][0]));
    wrap.bottom = int32_t(uint32_t(wrap.top) + uint32_t(level_size[level][1]));
    const int wrapOffset = int32_t(uint32_t(gHost.tiling_offset(from)) << 16) >> level;
    const bool opacity = source && gHost.alpha_is_opacity(source);
    std::vector<unsigned> row(static_cast<size_t>(width));
    for (int r = 0; r < height; ++r) {
        for (int t = 0; t < width; ++t) {
            // Zeroed so that a host that cannot read the picture leaves defined pixels.
            unsigned upper[2] = {0, 0}, lower[2] = {0, 0};
            unsigned short fx = 0, fy = 0;
            const int x = int(uint32_t(origin->h + 2 * t) << 16) + 0x8000;
            const int y = int(uint32_t(origin->v + 2 * r) << 16) + 0x8000;
            gHost.pb_get_tmap_neighborhood(from, 0, x, y, upper, lower, &fx, &fy, &wrap, wrapOffset);
            const unsigned four[4] = {upper[0], upper[1], lower[0], lower[1]};
            row[size_t(t)] = combine(four, weighted, opacity);
        }
        gHost.pb_put(to, short(target->top + r), target->left, short(width), row.data());
    }
}

void Mip::Update(Rect* changed, int cell) {
    if (!pyramid || !cell_origin || cell < 0 || cell >= cols * rows)
        return;
    const int top = cell_origin[cell][0], left = cell_origin[cell][1];
    if (changed) {
        const bool meets = changed->left < left + cell_width[0] && changed->right > left &&
                           changed->top < top + cell_height[0] && changed->bottom > top;
        if (!meets)
            return;
    }
    for (int i = 1; i < levels; ++i) {
        if (cell_width[i] <= 0 || cell_height[i] <= 0)
            continue;
        picture* from = i == 1 ? source : pyramid;
        Point origin;
        if (i == 1) {
            origin.v = int16_t(top);
            origin.h = int16_t(left);
        } else {
            origin.v = int16_t(level_top[i - 1]);
            origin.h = int16_t(cell_width[i - 1] * cell);
        }
        Rect target;
        target.top = int16_t(level_top[i]);
        target.left = int16_t(cell_width[i] * cell);
        target.bottom = int16_t(level_top[i] + cell_height[i]);
        target.right = int16_t(cell_width[i] * (cell + 1));
        compute_mip_level(from, pyramid, &origin, &target, i - 1, cell);
    }
}

void Mip::UpdateAll(Rect* changed) {
    for (int n = 0; n < cols * rows; ++n)
        Update(changed, n);
}

unsigned int Mip::MipSample(int x, int y, int level, int cell) {
    if (!source || levels <= 0 || cols <= 0 || rows <= 0 || cell < 0 || cell >= cols * rows)
        return 0;
    int l = int((int64_t(level) + 0x8000) >> 16);
    if (l < 0)
        l = 0;
    if (l > levels - 1)
        l = levels - 1;
    gHost.clip_pixel_coords(source, x, y, nullptr, 0);
    if (l == 0 || !pyramid) {
        // Without a pyramid (a one-level cell, or no memory for it) the source itself serves.
        const int top = (cell / cols) * cell_height[0], left = (cell % cols) * cell_width[0];
        return gHost.pb_get_tmap_alpha(source, int(uint32_t(x) + (uint32_t(left) << 16) + 0x8000u),
                                       int(uint32_t(y) + (uint32_t(top) << 16) + 0x8000u));
    }
    return gHost.pb_get_tmap_alpha(
        pyramid, int((uint32_t(cell_width[l]) * uint32_t(cell) << 16) + uint32_t(x >> l) + 0x8000u),
        int((uint32_t(level_top[l]) << 16) + uint32_t(y >> l) + 0x8000u));
}
