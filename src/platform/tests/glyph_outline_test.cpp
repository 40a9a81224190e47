#include "platform/glyph_outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/font_list.h"
#include "platform/font_object.h"

namespace {

// Records the callbacks as one letter per call plus the points.
struct Recorder {
    std::string calls;
    std::vector<TOutlinePoint> points;
    std::vector<TOutlinePoint> starts;  // first point of each contour
    bool closedWhereStarted = true;
};

int Begin(TOutlinePoint const& p, bool flag, void* ctx) {
    auto& r = *static_cast<Recorder*>(ctx);
    EXPECT_FALSE(flag);
    r.calls += 'M';
    r.points.push_back(p);
    r.starts.push_back(p);
    return 0;
}
int Line(TOutlinePoint const& p, void* ctx) {
    auto& r = *static_cast<Recorder*>(ctx);
    r.calls += 'L';
    r.points.push_back(p);
    return 0;
}
int Quad(TOutlinePoint const&, TOutlinePoint const& p, void* ctx) {
    auto& r = *static_cast<Recorder*>(ctx);
    r.calls += 'Q';
    r.points.push_back(p);
    return 0;
}
int Cubic(TOutlinePoint const& c1, TOutlinePoint const& c2, TOutlinePoint const& p, void* ctx) {
    auto& r = *static_cast<Recorder*>(ctx);
    r.calls += 'C';
    r.points.push_back(c1);
    r.points.push_back(c2);
    r.points.push_back(p);
    return 0;
}
int Close(void* ctx) {
    auto& r = *static_cast<Recorder*>(ctx);
    r.calls += 'Z';
    // FreeType contours end where they started.
    TOutlinePoint last = r.points.back(), first = r.starts.back();
    if (last.x != first.x || last.y != first.y) r.closedWhereStarted = false;
    return 0;
}

class GlyphOutline : public testing::Test {
protected:
    void SetUp() override {
        TKVFont* found = nullptr;
        if (TFontList::GetFontList()->FindFont(TKVStringUTF8("DejaVu Sans"), found) == 0)
            GTEST_SKIP() << "no DejaVu fonts installed (Debian package fonts-dejavu-core)";
        TKVFont::Create(*found, &font);
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        if (font) font->Release();
    }
    static std::size_t Count(std::string const& s, char c) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), c)); }
    TKVFont* font = nullptr;
};

TEST_F(GlyphOutline, LetterAHasTwoClosedContoursAtTheFontSize) {
    Recorder r;
    TKVCharacterMetrics metrics{5.0f, -1.0f, 7.0f};
    EXPECT_EQ(font->BuildOutline(Begin, Line, Quad, Cubic, Close, 'A', metrics, &r), 0);
    // The move to the origin, then two contours, each closed.
    ASSERT_GE(r.calls.size(), 3u);
    EXPECT_EQ(r.calls.substr(0, 2), "MM");
    EXPECT_EQ(r.points.front().x, 0.0f);
    EXPECT_EQ(r.points.front().y, 0.0f);
    EXPECT_EQ(Count(r.calls, 'M'), 3u);
    EXPECT_EQ(Count(r.calls, 'Z'), 2u);
    EXPECT_EQ(r.calls.back(), 'Z');
    EXPECT_TRUE(r.closedWhereStarted);
    // 1401 of 2048 units wide at 72 points; the other fields keep the caller's values.
    EXPECT_FLOAT_EQ(metrics.fAdvanceWidth, 1401.0f * 72.0f / 2048.0f);
    EXPECT_EQ(metrics.fOrigin, 5.0f);
    EXPECT_EQ(metrics.fVerticalAdvance, 7.0f);
    // y grows upwards from the baseline: the apex near the cap height (1493 units).
    float top = -1e9f, bottom = 1e9f;
    for (auto const& p : r.points) {
        top = std::max(top, p.y);
        bottom = std::min(bottom, p.y);
    }
    EXPECT_NEAR(top, 1493.0f * 72.0f / 2048.0f, 0.01f);
    EXPECT_NEAR(bottom, 0.0f, 0.01f);

    // Half the size halves everything.
    font->SetSize(36.0f);
    Recorder half;
    EXPECT_EQ(font->BuildOutline(Begin, Line, Quad, Cubic, Close, 'A', metrics, &half), 0);
    EXPECT_FLOAT_EQ(metrics.fAdvanceWidth, 1401.0f * 36.0f / 2048.0f);
    ASSERT_EQ(half.points.size(), r.points.size());
    EXPECT_EQ(half.calls, r.calls);
    EXPECT_FLOAT_EQ(half.points[1].x * 2.0f, r.points[1].x);
}

TEST_F(GlyphOutline, CurvesArriveAsCubicsOnly) {
    Recorder r;
    TKVCharacterMetrics metrics;
    EXPECT_EQ(font->BuildOutline(Begin, Line, Quad, Cubic, Close, 'O', metrics, &r), 0);
    EXPECT_EQ(Count(r.calls, 'Q'), 0u);
    EXPECT_GT(Count(r.calls, 'C'), 4u);
    EXPECT_EQ(Count(r.calls, 'M'), 3u);  // the origin, then the outer and inner contours
    EXPECT_TRUE(r.closedWhereStarted);
    // Raised quadratics keep their controls inside the glyph's box.
    for (auto const& p : r.points) {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, metrics.fAdvanceWidth);
    }
}

TEST_F(GlyphOutline, StoredCallbacksAreDroppedByTheExplicitForm) {
    font->SetCallBacks(Begin, Line, Quad, Cubic, Close);
    Recorder stored;
    TKVCharacterMetrics metrics;
    EXPECT_EQ(font->BuildOutline('H', metrics, &stored), 0);
    EXPECT_EQ(Count(stored.calls, 'M'), 2u);

    Recorder explicitRun;
    EXPECT_EQ(font->BuildOutline(Begin, Line, Quad, Cubic, Close, 'H', metrics, &explicitRun), 0);
    EXPECT_EQ(explicitRun.calls, stored.calls);
    Recorder after;
    metrics.fAdvanceWidth = 0;
    EXPECT_EQ(font->BuildOutline('H', metrics, &after), 0);
    EXPECT_TRUE(after.calls.empty());      // no receivers until SetCallBacks again
    EXPECT_GT(metrics.fAdvanceWidth, 0.0f);  // the advance is still measured
}

TEST_F(GlyphOutline, ClonesDoNotTakeTheStoredCallbacks) {
    font->SetCallBacks(Begin, Line, Quad, Cubic, Close);
    IKVFont* copy = nullptr;
    font->Clone(&copy);
    auto* copyFont = dynamic_cast<TKVFont*>(copy);
    ASSERT_NE(copyFont, nullptr);
    Recorder r;
    TKVCharacterMetrics metrics;
    EXPECT_EQ(copyFont->BuildOutline('H', metrics, &r), 0);
    EXPECT_TRUE(r.calls.empty());            // nothing reaches the source's receivers
    EXPECT_GT(metrics.fAdvanceWidth, 0.0f);  // yet the glyph was found and measured
    EXPECT_EQ(font->BuildOutline('H', metrics, &r), 0);
    EXPECT_EQ(r.calls.substr(0, 2), "MM");   // the source's own still fire: origin, first contour
    copy->Release();
}

TEST_F(GlyphOutline, CharactersWithoutOutlines) {
    struct Case {
        uint16_t character;
        bool advances;
        char const* calls;
    } const cases[] = {
        {' ', true, "M"},     // a glyph without contours: only the move to the origin
        {0xFFFF, false, ""},  // no glyph at all: nothing
        {0xD800, false, ""},  // a lone surrogate unit
    };
    for (auto const& c : cases) {
        Recorder r;
        TKVCharacterMetrics metrics{0, -3.0f, 0};
        EXPECT_EQ(font->BuildOutline(Begin, Line, Quad, Cubic, Close, c.character, metrics, &r), 0) << c.character;
        EXPECT_EQ(r.calls, c.calls) << c.character;
        if (c.advances) {
            EXPECT_GT(metrics.fAdvanceWidth, 0.0f) << c.character;
        } else {
            EXPECT_EQ(metrics.fAdvanceWidth, -3.0f) << c.character;
        }
    }
}

TEST(GlyphOutlineMissingFont, FailsWithoutEmitting) {
    TKVFont* font = nullptr;
    TKVFont::Create(&font);
    font->SetName("No Such Font Anywhere");
    Recorder r;
    TKVCharacterMetrics metrics{0, 9.0f, 0};
    EXPECT_EQ(font->BuildOutline(Begin, Line, Quad, Cubic, Close, 'A', metrics, &r), static_cast<int>(0x80010001u));
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(metrics.fAdvanceWidth, 9.0f);
    font->Release();
}

}  // namespace
