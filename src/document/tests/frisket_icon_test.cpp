// The path library's icon and the in-place operations on packed blocks: fitting along the longer
// side, the rows a rectangle fills, holes left white, bounds of tagged and bare blocks, and
// scaling in place.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/queue.h"
#include "document/frisket.h"
#include "document/frisket_icon.h"
#include "document/frisket_list.h"
#include "document/frisket_pack.h"
#include "host/memory.h"
#include "platform/image_buffer.h"
#include "document_fixture.h"

namespace frisket_icon_test {

using Vimbo::Tessary::Utility::ImageBuffer;
constexpr int32_t kPx = 0x10000;

frisket* IconRect(double x0, double y0, double x1, double y1) {
    auto* f = new frisket();
    for (auto [x, y] : std::vector<std::pair<double, double>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
        f->points.push_back({int32_t(std::lround(x * kPx)), int32_t(std::lround(y * kPx))});
    f->point_count = 4;
    frisket_bounds(f);
    return f;
}

// A packed block of the given paths (the first may carry the second as a hole).
Handle Block(std::vector<frisket*> paths, bool hole = false) {
    queue q;
    initqueue(&q);
    if (hole) {
        paths[1]->flags |= kFrisketInverted;
        insqueue(paths[0]->sub_paths.prev, paths[1]);
        paths.pop_back();
    }
    for (frisket* f : paths) insqueue(q.prev, f);
    Handle h = pack_frisket_queue(&q, 0, false);
    free_frisket_queue(&q);
    return h;
}

// Each row as a string: '#' black, '.' white, over the given columns.
std::string Row(const ImageBuffer& image, int row) {
    std::string s;
    for (int x = 0; x < kFrisketIconSide; ++x) s += image.getSinglePixel(x, row) == 0xFF000000u ? '#' : '.';
    return s;
}

// The first and last black columns of a row (-1, -1 when white).
std::pair<int, int> Span(const ImageBuffer& image, int row) {
    const std::string s = Row(image, row);
    const size_t a = s.find('#'), b = s.rfind('#');
    if (a == std::string::npos) return {-1, -1};
    if (s.substr(a, b - a + 1).find('.') != std::string::npos) return {-2, -2};
    return {int(a), int(b)};
}

class FrisketIcon : public DocumentTest {};

TEST_F(FrisketIcon, OutlinesAreFittedAlongTheLongerSideAndFilledByRow) {
    struct Case {
        double x0, y0, x1, y1;
        int first_row, last_row, first_column, last_column;
    } cases[] = {
        {0, 0, 256, 64, 49, 80, 0, 127},   // scale one half, centred down by 48
        {5, 5, 25, 25, 1, 127, 0, 127},    // the top row's edge lies on the outline: not filled
        {10, 10, 20, 30, 1, 127, 32, 96},  // scale 419,430, moved right by about 32
    };
    for (const Case& c : cases) {
        Handle h = Block({IconRect(c.x0, c.y0, c.x1, c.y1)});
        ImageBuffer image;
        EXPECT_EQ(render_frisket_bw(h, image), 1);
        ASSERT_EQ(image.getWidth(), 128u);
        for (int row = 0; row < kFrisketIconSide; ++row) {
            const bool inside = row >= c.first_row && row <= c.last_row;
            EXPECT_EQ(Span(image, row), inside ? std::make_pair(c.first_column, c.last_column) : std::make_pair(-1, -1))
                << c.x1 << " x " << c.y1 << " row " << row;
        }
        DisposeHandle(h);
    }
}

TEST_F(FrisketIcon, AHoleStaysWhite) {
    Handle h = Block({IconRect(0, 0, 40, 40), IconRect(10, 10, 30, 30)}, true);
    ImageBuffer image;
    render_frisket_bw(h, image);
    EXPECT_EQ(Row(image, 64).substr(0, 40), std::string(33, '#') + std::string(7, '.'));  // both ends are filled
    EXPECT_EQ(Row(image, 16), std::string(128, '#'));
    DisposeHandle(h);
}

TEST_F(FrisketIcon, BoundsOfTaggedAndBareBlocksAndScalingInPlace) {
    Handle h = Block({IconRect(-3, 2, 7, 9), IconRect(20, -5, 21, 0)});
    int32_t b[4];
    frisket_handle_bounds(h, b);
    EXPECT_EQ(b[0], -3 * kPx);
    EXPECT_EQ(b[1], -5 * kPx);
    EXPECT_EQ(b[2], 21 * kPx);
    EXPECT_EQ(b[3], 9 * kPx);

    const int32_t bare[] = {4 * kPx, 6 * kPx, -2 * kPx, 10 * kPx, 8 * kPx, 1 * kPx};
    frisket_handle_bounds(reinterpret_cast<const unsigned char*>(bare), sizeof bare, b);
    EXPECT_EQ(b[0], -2 * kPx);
    EXPECT_EQ(b[1], 1 * kPx);
    EXPECT_EQ(b[2], 8 * kPx);
    EXPECT_EQ(b[3], 10 * kPx);

    // The first record doubled about its corner and moved to the origin.
    auto* bytes = reinterpret_cast<unsigned char*>(*h);
    const int first = reinterpret_cast<int32_t*>(bytes)[2];
    const auto size = static_cast<unsigned long>(GetHandleSize(h));
    scale_packed_frisket(bytes, size, first, 2 * kPx, -3 * kPx, 2 * kPx, 0, 0);
    empty_frisket_bounds(b);
    packed_frisket_bounds(bytes, size, first, b);
    EXPECT_EQ(b[2], 20 * kPx);
    EXPECT_EQ(b[3], 14 * kPx);
    int32_t xs[4];
    EXPECT_EQ(packed_frisket_ints(bytes, size, first, xs, 7 * kPx, 4), 2);
    EXPECT_EQ(packed_frisket_ints(bytes, size, first, xs, 7 * kPx, 1), 1) << "no more than the room";
    DisposeHandle(h);
}

}  // namespace frisket_icon_test
