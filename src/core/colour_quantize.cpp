// Colour quantisation: histogram, median cut, inverse table, error diffusion.
#include "core/colour_quantize.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <new>

namespace {

constexpr uint16_t kQuantCounterMax = 65535;
constexpr int16_t kQuantBorder = 0x7FFF;
constexpr int16_t kQuantUnclaimed = int16_t(0x8000);
constexpr int kQuantMinDiffusionBits = 4;
constexpr int kQuantErrorLimit = 6144;  // 12-bit levels, shifted down by the table's bits

// U, V, W of a colour of 0..1 levels: a perceptual distance the cut uses to choose its axis.
void quant_uvw(float r, float g, float b, float& u_out, float& v_out, float& w_out) {
    const float x = 0.476f * r + 0.299f * g + 0.175f * b;
    const float y = 0.262f * r + 0.656f * g + 0.082f * b;
    const float z = 0.020f * r + 0.161f * g + 0.909f * b;
    const double d = double(x) + 15.0 * double(y) + 3.0 * double(z);
    double u = 0, v = 0;
    if (d >= 0.001) {
        u = 4.0 * double(x) / d;
        v = 6.0 * double(y) / d;
    }
    const double w = 2.0 * std::pow(double(y), 0.33333);
    u_out = float(u * (0.6 + w));
    v_out = float(v * (0.6 + w));
    w_out = float(w);
}

}  // namespace

// ---- histogram ----

bool ColourQuantizer::init_quantize(int bits) {
    bits_ = std::clamp(bits, 1, 8);
    try {
        popularity_.assign(size_t(1) << (3 * bits_), 0);
    } catch (const std::bad_alloc&) {
        popularity_.clear();
        return false;
    }
    total_ = 0;
    return true;
}

void ColourQuantizer::add_popularity(const uint32_t* pixels, int count, int bits) {
    if (popularity_.empty() || bits != bits_) return;
    const int shift = 8 - bits_;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        const size_t cell = size_t(((p >> 16) & 0xFF) >> shift) << (2 * bits_) |
                            size_t(((p >> 8) & 0xFF) >> shift) << bits_ | size_t((p & 0xFF) >> shift);
        if (popularity_[cell] < kQuantCounterMax) ++popularity_[cell], ++total_;
    }
}

void ColourQuantizer::term_quantize() {
    popularity_.clear();
    popularity_.shrink_to_fit();
    total_ = 0;
}

// ---- median cut ----

struct ColourQuantizer::Box {
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    int axis = -1;
    bool splittable = false;
    int left = -1, right = -1;
    int32_t count = 0;
    int32_t priority = 0;
};

// One cut: the box pool over the histogram.
struct ColourQuantizer::Cut {
    const std::vector<uint16_t>& pop;
    int q;
    uint32_t total;
    std::vector<Box> boxes;

    uint16_t cell(int r, int g, int b) const { return pop[size_t(r * q * q + g * q + b)]; }
    // Pixels of the box's slice at `index` on `axis`.
    int64_t slice(const Box& box, int axis, int index) const {
        int lo[3] = {box.lo[0], box.lo[1], box.lo[2]}, hi[3] = {box.hi[0], box.hi[1], box.hi[2]};
        lo[axis] = hi[axis] = index;
        int64_t sum = 0;
        for (int r = lo[0]; r <= hi[0]; ++r)
            for (int g = lo[1]; g <= hi[1]; ++g)
                for (int b = lo[2]; b <= hi[2]; ++b) sum += cell(r, g, b);
        return sum;
    }
    void squeeze(Box& box, int axis) const {
        int lo = box.lo[axis], hi = box.hi[axis];
        while (lo <= box.hi[axis] && slice(box, axis, lo) == 0) ++lo;
        if (lo > box.hi[axis]) return;  // an empty box stays as it is
        while (hi > lo && slice(box, axis, hi) == 0) --hi;
        box.lo[axis] = lo, box.hi[axis] = hi;
    }
    float level(int index, int per_cell) const { return float(index * per_cell) / 255.0f; }
    void score(Box& box) const {
        const int c256 = 256 / q, c128 = 128 / q;
        float face[2][3][3];  // low/high face, axis, U V W
        for (int a = 0; a < 3; ++a)
            for (int side = 0; side < 2; ++side) {
                float rgb[3];
                for (int k = 0; k < 3; ++k)
                    rgb[k] = k == a ? level(side ? box.hi[a] : box.lo[a], c256) : level(box.lo[k] + box.hi[k], c128);
                quant_uvw(rgb[0], rgb[1], rgb[2], face[side][a][0], face[side][a][1], face[side][a][2]);
            }
        int64_t l[3] = {0, 0, 0};
        float best_q = -1.0f;
        int best = -1;
        for (int a = 0; a < 3; ++a) {
            if (box.hi[a] <= box.lo[a]) continue;
            const int64_t low = slice(box, a, box.lo[a]);
            const int64_t high = box.hi[a] - box.lo[a] == 1 ? box.count - low : slice(box, a, box.hi[a]);
            l[a] = box.count - std::max(low, high);
            double d2 = 0;
            for (int k = 0; k < 3; ++k) d2 += double(face[1][a][k] - face[0][a][k]) * double(face[1][a][k] - face[0][a][k]);
            const float qa = float(l[a]) * float(std::sqrt(d2));
            if (qa > best_q) best_q = qa, best = a;
        }
        box.axis = best;
        if (best < 0) {
            box.priority = 0;
            box.splittable = false;
            return;
        }
        const float spread = std::sqrt(float(l[0]) * float(l[1]) * float(l[2]));
        box.priority = int32_t(l[best] + l[0] + l[1] + l[2] + int64_t(std::min(float(total), spread)));
    }
    void make(Box& box) const {
        box.splittable = true;
        box.left = box.right = -1;
        for (int a = 0; a < 3; ++a) squeeze(box, a);
        score(box);
    }
    int biggest_leaf(int index) const {
        const Box& box = boxes[size_t(index)];
        if (box.left < 0) return box.splittable ? index : -1;
        const int l = biggest_leaf(box.left), r = biggest_leaf(box.right);
        if (l < 0) return r;
        if (r < 0) return l;
        return boxes[size_t(l)].priority > boxes[size_t(r)].priority ? l : r;
    }
    bool split(int index) {
        Box& box = boxes[size_t(index)];
        const int a = box.axis;
        if (a < 0) return box.splittable = false;
        while (box.lo[a] < box.hi[a] && slice(box, a, box.lo[a]) == 0) ++box.lo[a];
        while (box.hi[a] > box.lo[a] && slice(box, a, box.hi[a]) == 0) --box.hi[a];
        if (box.lo[a] >= box.hi[a]) return box.splittable = false;
        int cut = box.hi[a];
        int64_t cum = 0;
        for (int i = box.lo[a]; i <= box.hi[a]; ++i) {
            cum += slice(box, a, i);
            if (cum > box.count / 2) {
                cut = i;
                break;
            }
        }
        if (cut == box.hi[a]) cum -= slice(box, a, cut--);
        Box left = box, right = box;
        left.hi[a] = cut, left.count = int32_t(cum);
        right.lo[a] = cut + 1, right.count = int32_t(box.count - cum);
        make(left);
        make(right);
        boxes.push_back(left);
        boxes.push_back(right);
        boxes[size_t(index)].left = int(boxes.size()) - 2;
        boxes[size_t(index)].right = int(boxes.size()) - 1;
        return true;
    }
    // The leaf's colour in 8-bit levels.
    std::array<int, 3> colour(const Box& box) const {
        if (box.lo[0] == 0 && box.lo[1] == 0 && box.lo[2] == 0) return {0, 0, 0};
        if (box.hi[0] == q - 1 && box.hi[1] == q - 1 && box.hi[2] == q - 1) return {255, 255, 255};
        const int c256 = 256 / q, c128 = 128 / q;
        const int64_t dominant = (4 * int64_t(box.count)) / 10;
        double sum[3] = {0, 0, 0};
        int64_t n = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const uint16_t c = cell(r, g, b);
                    if (c > dominant) return {r * c256 | c128, g * c256 | c128, b * c256 | c128};
                    sum[0] += double(r) * c, sum[1] += double(g) * c, sum[2] += double(b) * c;
                    n += c;
                }
        std::array<int, 3> out{};
        for (int k = 0; k < 3; ++k) {
            const double m = n > 0 ? sum[k] / double(n) : double(box.lo[k]);
            out[size_t(k)] = std::min(255, int(m * 255.0 / double(q - 1) + 0.5));
        }
        return out;
    }
};

bool ColourQuantizer::do_median_cut(QuantizeQD::ColorTable& table, int first, int n, int bits) {
    if (popularity_.empty() || bits != bits_ || n < 1 || first < 0 || first + n > 256) return false;
    Cut cut{popularity_, 1 << bits_, total_, {}};
    try {
        cut.boxes.reserve(size_t(2 * n + 5));
    } catch (const std::bad_alloc&) {
        return false;
    }
    Box root;
    for (int a = 0; a < 3; ++a) root.lo[a] = 0, root.hi[a] = cut.q - 1;
    root.count = int32_t(total_);
    cut.make(root);
    cut.boxes.push_back(root);
    for (int splits = 0; splits < n - 1;) {
        int candidate = -1;
        if (cut.boxes[0].left < 0) {
            if (!cut.boxes[0].splittable) break;
            candidate = 0;
        } else {
            const int l = cut.biggest_leaf(cut.boxes[0].left), r = cut.biggest_leaf(cut.boxes[0].right);
            candidate = l < 0 ? r : r < 0 ? l : cut.boxes[size_t(l)].priority > cut.boxes[size_t(r)].priority ? l : r;
            if (candidate < 0) break;
        }
        if (cut.split(candidate)) ++splits;
    }
    // Leaves, depth first, fill the entries upward to 128, then from the last one downward.
    if (int(table.entries.size()) < first + n) table.entries.resize(size_t(first + n));
    int index = first, last = first + n - 1;
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const Box& box = cut.boxes[size_t(stack.back())];
        stack.pop_back();
        if (box.left >= 0) {
            stack.push_back(box.right);
            stack.push_back(box.left);
            continue;
        }
        const auto c = cut.colour(box);
        const int at = index != 128 ? index++ : last--;
        auto& e = table.entries[size_t(at)];
        e.red = uint16_t(c[0] << 8), e.green = uint16_t(c[1] << 8), e.blue = uint16_t(c[2] << 8);
    }
    return true;
}

// ---- inverse table ----

bool ColourQuantizer::compute_itable(const QuantizeQD::ColorTable& table, QuantizeQD::ITab& itab, int resolution) {
    if (resolution < 3 || resolution > 6) return false;
    const int k = 1 << resolution, side = k + 2;
    std::vector<int16_t> grid;
    try {
        grid.assign(size_t(side) * size_t(side) * size_t(side), kQuantBorder);
        itab.cells.assign(size_t(k) * size_t(k) * size_t(k), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto at = [&](int r, int g, int b) { return size_t((r * side + g) * side + b); };
    for (int r = 1; r <= k; ++r)
        for (int g = 1; g <= k; ++g)
            for (int b = 1; b <= k; ++b) grid[at(r, g, b)] = kQuantUnclaimed;
    itab.duplicates = 0;
    itab.shares.fill(0);
    std::deque<size_t> queue;
    const int shift = 16 - resolution;
    for (int j = 0; j <= std::min(table.last(), 255); ++j) {
        const auto& e = table.entries[size_t(j)];
        const size_t c = at((e.red >> shift) + 1, (e.green >> shift) + 1, (e.blue >> shift) + 1);
        if (grid[c] == kQuantUnclaimed) {
            grid[c] = int16_t(j);
            itab.shares[size_t(j)] = uint8_t(j);
            queue.push_back(c);
        } else {
            const int i = grid[c];
            itab.shares[size_t(j)] = uint8_t(i);
            itab.shares[size_t(i)] = uint8_t(j);
            ++itab.duplicates;
        }
    }
    // Each cell takes the entry whose flood reaches it first.
    const long steps[6] = {-long(side), -1, long(side), 1, -long(side) * side, long(side) * side};
    while (!queue.empty()) {
        const size_t c = queue.front();
        queue.pop_front();
        for (long step : steps) {
            const size_t n = size_t(long(c) + step);
            if (grid[n] != kQuantUnclaimed) continue;
            grid[n] = grid[c];
            queue.push_back(n);
        }
    }
    for (int r = 0; r < k; ++r)
        for (int g = 0; g < k; ++g)
            for (int b = 0; b < k; ++b) itab.cells[size_t((r * k + g) * k + b)] = uint8_t(grid[at(r + 1, g + 1, b + 1)]);
    itab.resolution = int16_t(resolution);
    return true;
}

// ---- error diffusion ----

bool ColourQuantizer::diffusion_setup(int maxwidth, const QuantizeQD::ColorTable& table, const QuantizeQD::ITab& itab) {
    diffusion_term();
    if (itab.resolution < kQuantMinDiffusionBits || itab.cells.empty() || maxwidth < 1) return false;
    try {
        for (auto& row : rows_) row.assign(size_t(maxwidth) + 4, 0);
        levels_.assign(256, {0, 0, 0});
    } catch (const std::bad_alloc&) {
        diffusion_term();
        return false;
    }
    for (int j = 0; j <= std::min(table.last(), 255); ++j) {
        const auto& e = table.entries[size_t(j)];
        levels_[size_t(j)] = {int16_t(e.red >> 4), int16_t(e.green >> 4), int16_t(e.blue >> 4)};
    }
    itab_ = &itab;
    maxwidth_ = maxwidth;
    return true;
}

void ColourQuantizer::diffusion_calc(const uint32_t* pixels, uint8_t* indices, int width) {
    if (!itab_) return;
    const int n = std::min(width, maxwidth_);
    const int r = itab_->resolution, k = 1 << r, limit = kQuantErrorLimit >> r;
    auto row = [&](int channel, int which) { return rows_[size_t(channel * 3 + which)].data(); };
    for (int x = 0; x < n; ++x)
        for (int ch = 0; ch < 3; ++ch) {
            int16_t& v = row(ch, 0)[x + 1];
            v = int16_t(v + int(((pixels[x] >> (16 - 8 * ch)) & 0xFF) * 16));
        }
    for (int x = 0; x < n; ++x) {
        int cell[3];
        for (int ch = 0; ch < 3; ++ch) cell[ch] = std::clamp(row(ch, 0)[x + 1] >> (12 - r), 0, k - 1);
        const uint8_t index = itab_->cells[size_t((cell[0] << (2 * r)) | (cell[1] << r) | cell[2])];
        indices[x] = index;
        for (int ch = 0; ch < 3; ++ch) {
            const int e = std::clamp(int(int16_t(row(ch, 0)[x + 1] - levels_[index][size_t(ch)])), -limit, limit);
            int16_t* cur = row(ch, 0);
            int16_t* next = row(ch, 1);
            int16_t* after = row(ch, 2);
            cur[x + 2] = int16_t(cur[x + 2] + (e >> 2));
            next[x] = int16_t(next[x] + (7 * e) / 32);
            next[x + 1] = int16_t(next[x + 1] + (e >> 2));
            next[x + 2] = int16_t(next[x + 2] + (e >> 3));
            after[x + 2] = int16_t(after[x + 2] + (e >> 3));
        }
    }
    for (int ch = 0; ch < 3; ++ch) {
        std::vector<int16_t> old = std::move(rows_[size_t(ch * 3)]);
        rows_[size_t(ch * 3)] = std::move(rows_[size_t(ch * 3 + 1)]);
        rows_[size_t(ch * 3 + 1)] = std::move(rows_[size_t(ch * 3 + 2)]);
        std::fill(old.begin(), old.end(), int16_t(0));
        rows_[size_t(ch * 3 + 2)] = std::move(old);
    }
}

void ColourQuantizer::diffusion_term() {
    for (auto& row : rows_) row.clear();
    levels_.clear();
    itab_ = nullptr;
    maxwidth_ = 0;
}
