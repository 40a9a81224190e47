#include "core/pixel_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory_blocks.h"

namespace {

// A buffer with a known pixel at every position: (row << 8) | column, rows stored in memory in
// the order the bucket's orientation says.
struct Buffer {
    std::vector<CPixel> pixels;
    TKVPixelBucket bucket{};

    Buffer(int width, int height, bool topDown, int padding = 0) {
        int stride = width + padding;
        pixels.assign(static_cast<size_t>(stride) * height, 0xDEADBEEF);
        for (int y = 0; y < height; ++y) {
            int memoryRow = topDown ? y : height - 1 - y;
            for (int x = 0; x < width; ++x)
                pixels[memoryRow * stride + x] = Value(x, y);
        }
        bucket.baseAddress = reinterpret_cast<char*>(pixels.data());
        bucket.rowBytes = stride * 4;
        bucket.width = width;
        bucket.height = topDown ? height : -height; // a view stores the magnitude
        bucket.depth = bucket.storedDepth = 32;
        bucket.bytesPerPixel = 4;
        bucket.topDown = topDown ? 7 : 0; // any non-zero flag means top-down
        bucket.valid = 1;
        bucket.context = 0x1234;
    }
    static CPixel Value(int x, int y) { return static_cast<CPixel>((y << 8) | x); }
};

std::vector<CPixel> Pixels(CPicture& p) {
    std::vector<CPixel> out;
    for (short y = 0; y < p.height; ++y)
        for (short x = 0; x < p.width; ++x)
            out.push_back(p.GetPixelDirect(x, y));
    return out;
}

TEST(PixelView, EmptyAndRectangleViews) {
    CPicture empty;
    EXPECT_EQ(empty.valid, 0);
    EXPECT_EQ(empty.baseAddress, nullptr);
    EXPECT_EQ(empty.ownsBuffer, 0);
    empty.Fill(1); // returns at once
    empty.Invert();

    CRect r(10, 20, 13, 25); // 5 wide, 3 high
    CPicture owned(&r);
    EXPECT_EQ(owned.width, 5);
    EXPECT_EQ(owned.height, 3);
    EXPECT_EQ(owned.rowBytes, 20);
    EXPECT_EQ(owned.rowStep, 20);
    EXPECT_EQ(owned.pixelRowBytes, 20);
    EXPECT_EQ(owned.rowPadding, 0);
    EXPECT_EQ(owned.rowSkip, 0);
    EXPECT_EQ(owned.topDown, 1);
    EXPECT_EQ(owned.valid, 1);
    EXPECT_EQ(owned.ownsBuffer, 1);
    EXPECT_EQ(owned.depth, 32u);
    ASSERT_NE(owned.baseAddress, nullptr);
    EXPECT_EQ(SMgetsize(owned.baseAddress), 60) << "the buffer is a sized block";
    owned.Fill(0x80FF0000);
    EXPECT_EQ(Pixels(owned), std::vector<CPixel>(15, 0x80FF0000));

    // An inside-out rectangle gets no buffer, and nothing touches it.
    CRect backwards(0, 10, 5, 0);
    CPicture none(&backwards);
    EXPECT_EQ(none.baseAddress, nullptr);
    none.Fill(0);
}

TEST(PixelView, WrappingNormalisesTheBucket) {
    Buffer top(4, 3, true, 2);
    CPicture a(&top.bucket);
    EXPECT_EQ(a.valid, 1);
    EXPECT_EQ(a.ownsBuffer, 0);
    EXPECT_EQ(a.topDown, 1);
    EXPECT_EQ(a.pixelRowBytes, 16);
    EXPECT_EQ(a.rowPadding, 8);
    EXPECT_EQ(a.rowStep, 24);
    EXPECT_EQ(a.rowSkip, 8);
    EXPECT_EQ(a.context, 0x1234u);

    Buffer bottom(4, 3, false, 2);
    CPicture b(&bottom.bucket);
    EXPECT_EQ(b.height, 3);
    EXPECT_EQ(b.rowStep, -24);
    EXPECT_EQ(b.rowSkip, -(24 + 16));
    // Row 0 of the picture is the last row in memory.
    EXPECT_EQ(b.GetPixelDirect(0, 0), Buffer::Value(0, 0));
    EXPECT_EQ(reinterpret_cast<CPixel*>(b.baseAddress)[0], Buffer::Value(0, 2));
    EXPECT_EQ(Pixels(a), Pixels(b));

    bottom.bucket.storedDepth = 0;
    CPicture flat(&bottom.bucket);
    EXPECT_EQ(flat.rowStep, 0);
    EXPECT_EQ(flat.rowSkip, 0);

    CPicture fromNull(static_cast<TKVPixelBucket*>(nullptr));
    EXPECT_EQ(fromNull.valid, 0);
    top.bucket.valid = 0;
    CPicture fromInvalid(&top.bucket);
    EXPECT_EQ(fromInvalid.valid, 0);
    EXPECT_EQ(fromInvalid.baseAddress, nullptr);
}

TEST(PixelView, WholeBufferOperationsVisitPictureRowsOnBothOrientations) {
    for (bool topDown : {true, false}) {
        Buffer buf(3, 4, topDown, 1);
        CPicture view(&buf.bucket);
        view.Invert();
        for (short y = 0; y < 4; ++y)
            for (short x = 0; x < 3; ++x)
                ASSERT_EQ(view.GetPixelDirect(x, y), Buffer::Value(x, y) ^ 0x00FFFFFFu);
        view.Invert();
        EXPECT_EQ(view.GetPixelDirect(2, 3), Buffer::Value(2, 3));
        CPixel transparent = 0xFF000000 | 0x123456;
        view.Fill(transparent);
        view.Invert();
        EXPECT_EQ(view.GetPixelDirect(1, 1), 0xFF000000u | (0x123456u ^ 0xFFFFFFu)) << "alpha kept";
        // Padding between rows is never written.
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(buf.pixels[r * 4 + 3], 0xDEADBEEFu);
    }
}

TEST(PixelView, CopyBetweenOrientationsAndSizes) {
    Buffer src(3, 2, false);
    Buffer dst(3, 2, true, 1);
    CPicture s(&src.bucket), d(&dst.bucket);
    s.Copy(&d);
    EXPECT_EQ(Pixels(d), Pixels(s));

    // A smaller destination only receives what fits.
    Buffer small(2, 1, true, 1);
    CPicture sm(&small.bucket);
    s.Copy(&sm);
    EXPECT_EQ(sm.GetPixelDirect(1, 0), Buffer::Value(1, 0));
    EXPECT_EQ(small.pixels[2], 0xDEADBEEFu);
}

TEST(PixelView, OverlappingCopyMatchesACopyThroughASeparateBuffer) {
    // Bottom-up views of one buffer overlap just as top-down ones do, and their copy is as safe.
    for (bool topDown : {true, false})
        for (int shift : {1, 5, -1, -5}) { // destination one or two rows below, then above
            Buffer buf(4, 6, topDown);
            CPicture whole(&buf.bucket);
            CRect frame(0, 0, 6, 4);
            CRect a(0, 0, 4, 4), b(0, 0, 4, 4);
            (shift > 0 ? b : a).Translate({0, 1});
            if (shift == 5 || shift == -5) (shift > 0 ? b : a).Translate({0, 1});
            CPicture from, to;
            whole.SubSlice(&frame, &a, &from);
            whole.SubSlice(&frame, &b, &to);
            ASSERT_TRUE(from.Overlap(&to)) << topDown << " " << shift;
            ASSERT_TRUE(to.Overlap(&from)) << topDown << " " << shift;
            std::vector<CPixel> expected = Pixels(from);
            from.Copy(&to);
            EXPECT_EQ(Pixels(to), expected) << topDown << " " << shift;
        }
    // Views in one row side by side, the destination one pixel to the right.
    for (bool topDown : {true, false}) {
        Buffer buf(6, 2, topDown);
        CPicture whole(&buf.bucket);
        CRect frame(0, 0, 2, 6), a(0, 0, 2, 4), b(0, 1, 2, 5);
        CPicture from, to;
        whole.SubSlice(&frame, &a, &from);
        whole.SubSlice(&frame, &b, &to);
        std::vector<CPixel> expected = Pixels(from);
        from.Copy(&to);
        EXPECT_EQ(Pixels(to), expected) << topDown;
    }
}

TEST(PixelView, OverlapTest) {
    Buffer buf(4, 4, true);
    Buffer other(4, 4, true);
    CPicture v(&buf.bucket), w(&other.bucket);
    EXPECT_TRUE(v.Overlap(&v));
    EXPECT_FALSE(v.Overlap(&w));
    CRect frame(0, 0, 4, 4), left(0, 0, 4, 2), right(0, 2, 4, 4);
    CPicture l, r;
    v.SubSlice(&frame, &left, &l);
    v.SubSlice(&frame, &right, &r);
    EXPECT_TRUE(l.Overlap(&r)) << "interleaved byte ranges count as overlapping";
    Buffer padded(4, 4, true, 4);
    CPicture p(&padded.bucket);
    EXPECT_FALSE(v.Overlap(&p)) << "different row steps";
}

TEST(PixelView, SubSlicesAddressThePartOnBothOrientations) {
    for (bool topDown : {true, false}) {
        Buffer buf(6, 5, topDown);
        CPicture view(&buf.bucket);
        CRect frame(100, 200, 105, 206); // the view covers x 200..205, y 100..104
        CRect sub(101, 202, 104, 205);
        CPicture slice;
        slice.context = 77;
        view.SubSlice(&frame, &sub, &slice);
        EXPECT_EQ(slice.valid, 1);
        EXPECT_EQ(slice.ownsBuffer, 0);
        EXPECT_EQ(slice.width, 3);
        EXPECT_EQ(slice.height, 3);
        EXPECT_EQ(slice.topDown, topDown ? 1 : 0);
        EXPECT_EQ(slice.context, 77u) << "the slice keeps its own context";
        for (short y = 0; y < 3; ++y)
            for (short x = 0; x < 3; ++x)
                ASSERT_EQ(slice.GetPixelDirect(x, y), Buffer::Value(x + 2, y + 1));
        if (!topDown) {
            // Starts (height - local bottom) rows into memory.
            EXPECT_EQ(slice.baseAddress, view.baseAddress + (5 - 4) * view.rowBytes + 2 * 4);
        }
        slice.Fill(0);
        EXPECT_EQ(view.GetPixelDirect(1, 1), Buffer::Value(1, 1));
        EXPECT_EQ(view.GetPixelDirect(2, 1), 0u);
    }
    Buffer buf(4, 4, true);
    CPicture view(&buf.bucket);
    CRect frame(0, 0, 4, 4);
    CRect inverted(1, 3, 3, 1); // right < left
    CRect thin(1, 2, 3, 2);     // right == left
    CPicture a, b;
    view.SubSlice(&frame, &inverted, &a);
    EXPECT_EQ(a.valid, 1);
    EXPECT_EQ(a.width, 0);
    EXPECT_EQ(a.height, 0);
    view.SubSlice(&frame, &thin, &b);
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 2);
    b.Fill(0);
    a.Invert();
}

TEST(PixelView, OwnershipIsFreedOnceAndNeverByWrappers) {
    CRect r(0, 0, 8, 8);
    CPicture owner(&r);
    owner.Fill(5);
    {
        CPicture wrapper(&owner);
        EXPECT_EQ(wrapper.ownsBuffer, 0);
        CRect sub(1, 1, 2, 2);
        CPicture slice;
        owner.SubSlice(&r, &sub, &slice);
    } // the sanitizer build catches a double free here or at the end
    EXPECT_EQ(owner.GetPixelDirect(7, 7), 5u);

    CPicture moved(std::move(owner));
    EXPECT_EQ(moved.ownsBuffer, 1);
    EXPECT_EQ(owner.ownsBuffer, 0);
    CPicture assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.GetPixelDirect(0, 0), 5u);

    // Slicing into a view that owns a buffer releases that buffer instead of leaking it.
    CPicture target(&r);
    assigned.SubSlice(&r, &r, &target);
    EXPECT_EQ(target.ownsBuffer, 0);
    EXPECT_EQ(target.baseAddress, assigned.baseAddress);
}

TEST(PixelView, PatternFetchRepeatsTheTile) {
    Buffer buf(4, 4, true);
    CPicture view(&buf.bucket);
    auto fetch = [&](short row, short column, short count) {
        std::vector<CPixel> out(count);
        view.PatternFetch(row, column, count, out.data());
        return out;
    };
    using V = std::vector<CPixel>;
    auto P = Buffer::Value;
    EXPECT_EQ(fetch(-1, -1, 3), (V{P(3, 3), P(0, 3), P(1, 3)}));
    EXPECT_EQ(fetch(1, 1, 2), (V{P(1, 1), P(2, 1)}));
    EXPECT_EQ(fetch(9, -6, 11), (V{P(2, 1), P(3, 1), P(0, 1), P(1, 1), P(2, 1), P(3, 1), P(0, 1), P(1, 1),
                                   P(2, 1), P(3, 1), P(0, 1)}));
    EXPECT_EQ(fetch(0, 0, 0), V{});
}

TEST(PixelView, MirrorPatternFetchReflectsAtEveryEdge) {
    Buffer buf(3, 4, false); // bottom-up storage changes nothing
    CPicture view(&buf.bucket);
    auto fetch = [&](short row, short column, short count) {
        std::vector<CPixel> out(count);
        view.MirrorPatternFetch(row, column, count, out.data());
        return out;
    };
    using V = std::vector<CPixel>;
    auto P = Buffer::Value;
    EXPECT_EQ(fetch(-1, 0, 1), (V{P(0, 0)}));
    EXPECT_EQ(fetch(4, 0, 1), (V{P(0, 3)}));
    EXPECT_EQ(fetch(-5, 0, 1), (V{P(0, 3)}));
    EXPECT_EQ(fetch(0, 0, 6), (V{P(0, 0), P(1, 0), P(2, 0), P(2, 0), P(1, 0), P(0, 0)}));
    EXPECT_EQ(fetch(2, -2, 7), (V{P(1, 2), P(0, 2), P(0, 2), P(1, 2), P(2, 2), P(2, 2), P(1, 2)}));
    EXPECT_EQ(fetch(1, 4, 4), (V{P(1, 1), P(0, 1), P(0, 1), P(1, 1)}));
}

TEST(PixelView, GetPixelFloorsTowardMinusInfinity) {
    Buffer buf(4, 4, true);
    CPicture view(&buf.bucket);
    EXPECT_EQ(view.GetPixel(2.9f, 1.0f), Buffer::Value(2, 1));
    EXPECT_EQ(view.GetPixel(0.0f, 3.99f), Buffer::Value(0, 3));
    CRect frame(0, 0, 4, 4), sub(1, 1, 4, 4);
    CPicture inner;
    view.SubSlice(&frame, &sub, &inner);
    EXPECT_EQ(inner.GetPixel(-0.5f, -0.25f), Buffer::Value(0, 0)) << "negative coordinates floor down";
}

} // namespace
