#include <omp.h>

#include <atomic>
#include <memory>
#include <vector>

#include "engine_fixture.h"
#include "raster/picture_database.h"

namespace {

class ConcurrencyTest : public EngineTest {};

uint32_t Value(int thread, int x, int y, int round) {
    return (static_cast<uint32_t>(thread) << 28) ^ (static_cast<uint32_t>(x) * 73856093u) ^
           (static_cast<uint32_t>(y) * 19349663u) ^ static_cast<uint32_t>(round);
}

// Every thread paints and checks rasters of its own while all of them compete for a budget far
// smaller than what they hold together, so tiles are recycled across threads all the time.
TEST_F(ConcurrencyTest, ThreadsReadAndWriteTheirOwnRastersUnderTheBudget) {
    StartWithBudget(40);
    const int threads = std::max(4, omp_get_max_threads());
    const int w = 240 * 3 + 17, h = 240 * 3 + 5;  // 16 tiles each
    std::vector<std::unique_ptr<IPictureDatabase>> dbs;
    for (int t = 0; t < threads; ++t)
        dbs.emplace_back(RIP_instance()->CreatePictureDatabase(w, h, 0xFF000000u, tile_data_pixels, 0, 0));
    std::atomic<long> errors{0};

#pragma omp parallel num_threads(threads)
    {
        const int t = omp_get_thread_num();
        IPictureDatabase* db = dbs[t].get();
        std::vector<unsigned> row(w), back(w), col(h);
        for (int round = 0; round < 3; ++round) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) row[x] = Value(t, x, y, round);
                db->pb_put(static_cast<short>(y), 0, static_cast<short>(w), row.data());
            }
            // Reads in another order than the writes: rows backwards, a column, single pixels.
            for (int y = h - 1; y >= 0; --y) {
                db->pb_get(static_cast<short>(y), 0, static_cast<short>(w), back.data());
                for (int x = 0; x < w; ++x) errors += back[x] != Value(t, x, y, round);
            }
            int x = (round * 131) % w;
            db->pb_get_column(0, static_cast<short>(x), static_cast<short>(h), col.data());
            for (int y = 0; y < h; ++y) errors += col[y] != Value(t, x, y, round);
            for (int i = 0; i < 200; ++i) {
                int px = (i * 37) % w, py = (i * 53) % h;
                errors += db->GetPixel(static_cast<short>(py), static_cast<short>(px)) != Value(t, px, py, round);
            }
        }
    }
    EXPECT_EQ(errors.load(), 0);
    EXPECT_LE(manager()->get_n_tiles(), 40u);
    EXPECT_FALSE(manager()->GetDiskError());
    EXPECT_FALSE(manager()->GetTempFileOverflow());
    EXPECT_EQ(manager()->locked_tiles(), 0);
}

// Rasters come and go on worker threads while others keep painting; idle write-backs run
// on the side.
TEST_F(ConcurrencyTest, RastersCreatedAndDisposedWhileOthersPaint) {
    StartWithBudget(24);
    const int threads = std::max(4, omp_get_max_threads());
    std::atomic<long> errors{0};
#pragma omp parallel num_threads(threads)
    {
        const int t = omp_get_thread_num();
        std::vector<unsigned> row(600), back(600);
        for (int round = 0; round < 6; ++round) {
            std::unique_ptr<IPictureDatabase> db(
                RIP_instance()->CreatePictureDatabase(600, 500, 0, tile_data_pixels, 0, 0));
            for (int y = 0; y < 500; y += 3) {
                for (int x = 0; x < 600; ++x) row[x] = Value(t, x, y, round);
                db->pb_put(static_cast<short>(y), 0, 600, row.data());
            }
            if (t == 0) manager()->write_dirty_buffer();
            for (int y = 0; y < 500; y += 3) {
                db->pb_get(static_cast<short>(y), 0, 600, back.data());
                for (int x = 0; x < 600; ++x) errors += back[x] != Value(t, x, y, round);
            }
        }
    }
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(manager()->free_tiles(), static_cast<int>(manager()->get_n_tiles()));
}

}  // namespace
