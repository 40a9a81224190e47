// The view compositor's direct path. At 100 % without rotation every window pixel shows one
// picture pixel, so the tile-by-tile walk (sampling runs into the scan buffer, then combining)
// does nothing a row copy would not: here the rows of the tiles are copied and combined straight
// into the window, a few window rows at a time so that they stay in the nearest cache while every
// plane passes over them. The pixels are those of the tile walk, bit for bit: the base picture is
// copied, each layer goes through the same combine procedure with the same coordinates, one call
// per tile part of a row, in the same order of planes.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <immintrin.h>
#include <omp.h>

#include "document/canvas_transforms.h"
#include "document/combine_setup.h"
#include "document/items.h"
#include "document/view_tile.h"
#include "raster/rip.h"
#include "raster/tile.h"
#include "view_internal.h"

namespace view {

namespace {

// Window rows finished by every plane before the next rows start, and a helper thread's unit of
// work: enough that each tile part is read as one long run of memory, which measured faster than
// fewer rows kept in the nearest cache.
constexpr int kDirectRows = 64;
// Tiles held (locked) at once: a row of tiles of every plane. Beyond it the tile walk, which
// holds four at a time, draws the pass, so a small tile budget is not overrun.
constexpr int kMaxHeldTiles = 64;

// The background where the base does not reach, over `count` window rows (the whole rows when
// the base does not cover them).
void fill_background(uint32_t* rows, int W, int count, const DirectPlane* base, int window_left, uint32_t background) {
    for (int r = 0; r < count; ++r) {
        uint32_t* out = rows + static_cast<ptrdiff_t>(r) * W;
        if (!base) {
            std::fill(out, out + W, background);
            continue;
        }
        std::fill(out, out + (base->window.left - window_left), background);
        std::fill(out + (base->window.right - window_left), out + W, background);
    }
}

int floor_div(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

int first_col(const DirectPlane& plane) { return floor_div(plane.window.left + plane.dx, kTileSide); }
int column_count(const DirectPlane& plane) {
    return floor_div(plane.window.right - 1 + plane.dx, kTileSide) - first_col(plane) + 1;
}

// The tiles of a plane's current tile row, locked while it is drawn.
struct PlaneTiles {
    int tile_row = -1;
    int col0 = 0, cols = 0;
    std::unique_ptr<TileSet[]> sets;
    std::unique_ptr<const uint32_t*[]> px;  // null where the tile is missing or skipped

    void load(const DirectPlane& plane, int row) {
        tile_row = row;
        col0 = first_col(plane);
        cols = column_count(plane);
        sets = std::make_unique<TileSet[]>(static_cast<size_t>(cols));
        px = std::make_unique<const uint32_t*[]>(static_cast<size_t>(cols));
        const Rect whole{0, 0, static_cast<int16_t>(kTileSide), static_cast<int16_t>(kTileSide)};
        for (int i = 0; i < cols; ++i)
            px[i] = loadTiles(plane.pic->pd.get(), row, col0 + i, whole, false, 0x10000, plane.skip_clear, sets[i])
                        ? sets[i].px[kSelf]
                        : nullptr;
    }
};

// Rows v0 .. v1 - 1 of a plane: each tile part copied (the base) or combined (a layer) into the
// window rows from `rows` on; a missing base tile leaves the background. Tile by tile, so that
// the rows read from a tile follow each other in memory.
void draw_plane_rows(const DirectPlane& plane, const PlaneTiles& tiles, int v0, int v1, uint32_t* rows, int W,
                     int window_left, const uint32_t* background) {
    for (int i = 0; i < tiles.cols; ++i) {
        const int c = tiles.col0 + i;
        const int h0 = std::max<int>(plane.window.left, c * kTileSide - plane.dx);
        const int h1 = std::min<int>(plane.window.right, (c + 1) * kTileSide - plane.dx);
        if (h0 >= h1) continue;
        const int n = h1 - h0;
        const uint32_t* tile = tiles.px[i];
        for (int v = v0; v < v1; ++v) {
            uint32_t* dst = rows + static_cast<ptrdiff_t>(v - v0) * W + (h0 - window_left);
            if (!tile) {
                if (!plane.item && background) std::fill(dst, dst + n, *background);
                continue;
            }
            const int ty = v + plane.dy - tiles.tile_row * kTileSide;
            const uint32_t* src = tile + static_cast<ptrdiff_t>(ty) * kTileSide + (h0 + plane.dx - c * kTileSide);
            if (!plane.item)
                std::memcpy(dst, src, static_cast<size_t>(n) * 4);
            else  // the combine procedures only read their source
                CombineViewSpan(dst, const_cast<uint32_t*>(src), n, h0, v);
        }
    }
}

// The first row at or after `v` where the plane's tile row changes or its window starts or ends.
int plane_band_end(const DirectPlane& plane, int v) {
    if (v < plane.window.top) return plane.window.top;
    if (v >= plane.window.bottom) return INT32_MAX;
    const int ly = v + plane.dy;
    return std::min<int>(plane.window.bottom, (floor_div(ly, kTileSide) + 1) * kTileSide - plane.dy);
}

}  // namespace

bool direct_fits(const std::vector<DirectPlane>& planes) {
    int tiles = 0;
    for (const DirectPlane& plane : planes) tiles += column_count(plane);
    return tiles <= kMaxHeldTiles;
}

bool direct_view(const Pass& p) {
    if (p.zoom != 0x10000) return false;
    int a, b, c, d;
    p.ct->to_picture.Fetch(&a, &b, &c, &d, nullptr, nullptr, nullptr, nullptr);
    if (a != 0x10000 || d != 0x10000 || b != 0 || c != 0) return false;
    const CFixedPoint2 origin = window_source_point(*p.ct, 0, 0);
    return ((origin.x | origin.y) & 0xFFFF) == 0;
}

int direct_pass_count = 0;

namespace {

// What a group of rows needs besides its rows: the planes with their held tiles, the base (if the
// pass has one) and the procedure the pass started from.
struct DirectRun {
    const Pass& p;
    const std::vector<DirectPlane>& planes;
    const std::vector<PlaneTiles>& tiles;
    const DirectPlane* base;
    CombineProc before;
    const uint32_t* background;
};

// The combine state of the calling thread (every thread's outside a parallel region) as the
// planes over row v leave it: each group starts from the procedure the pass found, as the tile
// walk's first layer does (a setup that finds no procedure keeps the one before).
void start_group_state(const DirectRun& run, size_t plane_count, int v) {
    if (!IRIP::float_combine_proc) return;
    RIP_instance()->SetFloatCombineProc(run.before);
    for (size_t i = 0; i < plane_count; ++i) {
        const DirectPlane& plane = run.planes[i];
        if (plane.item && v >= plane.window.top && v < plane.window.bottom) float_combine_setup(plane.item, false, false);
    }
}

// Rows v0 .. v1 - 1, over which no plane changes tile row, starts or ends.
void draw_group(const DirectRun& run, int v0, int v1) {
    const Pass& p = run.p;
    const int W = p.window.right - p.window.left;
    uint32_t* rows = p.pixels + static_cast<ptrdiff_t>(v0 - p.window.top) * W;
    if (run.background) {
        const bool in_base = run.base && v0 >= run.base->window.top && v0 < run.base->window.bottom;
        fill_background(rows, W, v1 - v0, in_base ? run.base : nullptr, p.window.left, *run.background);
    }
    if (IRIP::float_combine_proc) RIP_instance()->SetFloatCombineProc(run.before);
    for (size_t i = 0; i < run.planes.size(); ++i) {
        const DirectPlane& plane = run.planes[i];
        if (v0 < plane.window.top || v0 >= plane.window.bottom) continue;
        if (plane.item) float_combine_setup(plane.item, false, false);
        draw_plane_rows(plane, run.tiles[i], v0, v1, rows, W, p.window.left, run.background);
    }
}

// Helper threads for the groups of rows of a band. The caller claims groups too, and a helper
// only takes a group nobody has started, so a helper the system schedules late costs nothing:
// the caller waits only for groups under way, never for a helper to wake up (a team that must
// all arrive at a barrier stalls every band on a loaded machine). Helper k uses combine slot k;
// the caller, slot 0.
class RowHelpers {
public:
    static RowHelpers& instance() {
        static RowHelpers helpers;
        return helpers;
    }

    // f(0) .. f(count - 1) on the calling thread and up to `helpers` helper threads.
    void run(int count, int helpers, const std::function<void(int)>& f) {
        auto job = std::make_shared<Job>(f, count, helpers);
        bool sleepers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            while (static_cast<int>(threads_.size()) < helpers) {
                const int slot = static_cast<int>(threads_.size()) + 1;
                threads_.emplace_back([this, slot] { serve(slot); });
            }
            job_ = job;
            epoch_.fetch_add(1, std::memory_order_release);
            sleepers = sleepers_ > 0;
        }
        if (sleepers) wake_.notify_all();
        IRIP::BindCombineSlot(0);
        job->work();
        IRIP::BindCombineSlot(-1);
        while (job->done.load(std::memory_order_acquire) < count) std::this_thread::yield();
    }

    ~RowHelpers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

private:
    // Spins a helper makes, looking for the next band's job, before it sleeps: the bands of one
    // redraw follow each other closely, and waking a sleeping thread costs more than a band.
    static constexpr int kSpins = 2000;

    struct Job {
        Job(const std::function<void(int)>& f, int count, int helpers) : f(f), count(count), helpers(helpers) {}
        const std::function<void(int)>& f;  // used only while a group is unclaimed, so while run() waits
        const int count, helpers;
        std::atomic<int> next{0}, done{0};

        void work() {
            for (int k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
                f(k);
                done.fetch_add(1, std::memory_order_release);
            }
        }
    };

    // The next job after `seen` (null when stopping), spinning a while, then sleeping.
    std::shared_ptr<Job> next_job(uint64_t& seen) {
        for (int spin = 0; spin < kSpins && epoch_.load(std::memory_order_acquire) == seen; ++spin)
            _mm_pause();
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleepers_;
        wake_.wait(lock, [&] { return stop_ || epoch_.load(std::memory_order_relaxed) != seen; });
        --sleepers_;
        if (stop_) return nullptr;
        seen = epoch_.load(std::memory_order_relaxed);
        return job_;
    }

    void serve(int slot) {
        IRIP::BindCombineSlot(slot);
        uint64_t seen = 0;
        while (std::shared_ptr<Job> job = next_job(seen))
            if (slot <= job->helpers) job->work();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Job> job_;
    std::atomic<uint64_t> epoch_{0};
    int sleepers_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// Threads for `groups` groups of rows: as many as asked (0: one per processor) and the combine
// state has slots for; one inside an OpenMP team (its slots are the team's).
int direct_threads(int groups) {
    if (groups < 2 || omp_in_parallel()) return 1;
    int threads = view_direct_threads > 0 ? view_direct_threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::min({threads, IRIP::combine_slots, groups});
    return std::max(threads, 1);
}

}  // namespace

void draw_direct(const Pass& p, const std::vector<DirectPlane>& planes, const uint32_t* background) {
    ++direct_pass_count;
    std::vector<PlaneTiles> tiles(planes.size());
    const DirectPlane* base = planes.empty() || planes[0].item ? nullptr : &planes[0];
    const CombineProc before = IRIP::float_combine_proc ? RIP_instance()->GetFloatCombineProc() : nullptr;
    const DirectRun run{p, planes, tiles, base, before, background};
    bool parallel = false;
    int last = p.window.top;
    for (int v = p.window.top; v < p.window.bottom;) {
        // A band of rows over which no plane changes tile row, starts or ends: its tiles are held
        // while its groups of rows are drawn, on several threads where there are.
        int end = p.window.bottom;
        for (size_t i = 0; i < planes.size(); ++i) {
            const DirectPlane& plane = planes[i];
            end = std::min(end, plane_band_end(plane, v));
            if (v < plane.window.top || v >= plane.window.bottom) continue;
            const int row = floor_div(v + plane.dy, kTileSide);
            if (tiles[i].tile_row != row) tiles[i].load(plane, row);
        }
        const int groups = (end - v + kDirectRows - 1) / kDirectRows;
        const int threads = direct_threads(groups);
        const auto group = [&](int g) { draw_group(run, v + g * kDirectRows, std::min(end, v + (g + 1) * kDirectRows)); };
        if (threads > 1) {
            parallel = true;
            RowHelpers::instance().run(groups, threads - 1, group);
        } else {
            for (int g = 0; g < groups; ++g) group(g);
        }
        last = v + (groups - 1) * kDirectRows;
        v = end;
    }
    // The threads left their own slots as their last groups did; every slot ends as one thread
    // drawing the pass would leave it.
    if (parallel) start_group_state(run, planes.size(), last);
}

}  // namespace view
