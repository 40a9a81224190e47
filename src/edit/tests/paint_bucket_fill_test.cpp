// The paint bucket's fills on real documents and layers: the colour, cel, rectangle and channel
// states, the pixel rules of the region fills, the limit rectangle, the lock-out colour, undo,
// memory failures, and the click tokens through script text and playback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "document/channels.h"
#include "document/display_state.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/load_selection.h"
#include "document/picture_factory.h"
#include "document/seed_fill.h"
#include "document/selection.h"
#include "document/undo.h"
#include "edit/fill_region.h"
#include "edit/paint_bucket.h"
#include "edit/paint_bucket_options.h"
#include "host/memory.h"
#include "platform/kv_string.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"
#include "edit_test_support.h"
#include "edit_engine_reset.h"

namespace {

using edit_test::Export;
using edit_test::Import;

constexpr uint32_t kWall = 0x00000008u;  // near black
constexpr uint32_t kFill = 0x00C01020u;
std::vector<int> gAlerts;
uint32_t gColour = kFill;

class BucketFill : public ::testing::Test {
protected:
    static long long fixed_memory() { return 512; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-bucket-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&BucketFill::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        gAlerts.clear();
        gColour = kFill;
        DocumentHost d;
        d.stop_alert = [](short id) { gAlerts.push_back(id); };
        SetDocumentHost(d);
        PaintBucketHost h;
        h.fill_colour = [] { return gColour; };
        SetPaintBucketHost(h);
        ScriptingHost s;
        s.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        SetScriptingHost(s);
        reset_bucket_options();
        FillWith::gValue = 0;
    }
    void TearDown() override {
        disposebitset();
        SetAllocationFailureHook(nullptr);
        FailNextAllocations(0);
        kill_all_sessions();
        pb_picture = nullptr;
        pb_buffer = nullptr;
        Close();
        SetPaintBucketHost(PaintBucketHost{});
        SetFillHost(FillHost{});
        SetDocumentHost(DocumentHost{});
        SetScriptingHost(ScriptingHost{});
        reset_bucket_options();
        deinitializeDisplayCode();
        RIP_terminate();
        ResetEngine();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void ResetEngine() { reset_edit_test_engine(); }

    void Open(int16_t h, int16_t w, uint32_t fill = kPaper) {
        Close();
        doc = make_picture(h, w, "d", fill, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        update_undo_levels(32);
    }
    void Close() {
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        doc = nullptr;
    }
    // A picture from text rows: '#' a wall, '.' paper, digits grey levels (their top byte kept
    // at the paper's).
    void Draw(const std::vector<std::string>& rows, picture* p = nullptr) {
        if (!p) {
            Open(static_cast<int16_t>(rows.size()), static_cast<int16_t>(rows[0].size()));
            p = doc;
        }
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) {
                const char c = rows[y][x];
                unsigned v = c == '#' ? (kWall | 0xFF000000u) : c == '.' ? kPaper : 0xFF000000u | 0x00010101u * unsigned((c - '0') * 20);
                p->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v);
            }
    }
    // Each pixel as 'F' (the fill colour), '#' (a wall), '.' (paper) or '?' (anything else).
    std::vector<std::string> Look(picture* p = nullptr) {
        if (!p) p = doc;
        std::vector<std::string> out;
        for (int y = 0; y < p->height; ++y) {
            std::string row;
            for (int x = 0; x < p->width; ++x) {
                const uint32_t v = p->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)) & 0x00FFFFFFu;
                row += v == (gColour & 0x00FFFFFFu) ? 'F' : v == kWall ? '#' : v == (kPaper & 0x00FFFFFFu) ? '.' : '?';
            }
            out.push_back(row);
        }
        return out;
    }
    uint32_t Pixel(picture* p, int y, int x) { return p->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)); }
    void Put(picture* p, int y, int x, uint32_t v) { p->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v); }
    // A played click on the main document (its picture point given), through the tool's path.
    void Click(int16_t x, int16_t y) {
        BucketClick c{doc, Point{y, x}, Point{y, x}, true};
        bucket_click_down(c);
    }
    layer* NewLayer(uint32_t fill) {
        layer* l = make_picture_scrap(doc->height, doc->width, fill, false);
        EXPECT_NE(l, nullptr);
        insert_new_layer(doc, l, true);
        doc->set_selected_cruiser(l);
        return l;
    }
    int UndoDepth() { return countqueue(&doc->undo_queue); }

    std::string folder;
    canvas* doc = nullptr;
};

TEST_F(BucketFill, ColourRegionsAsATable) {
    const std::vector<std::string> picture = {
        "..#....",
        "..#.##.",
        "###.#..",
        "...#59.",
    };
    struct Case {
        const char* what;
        int16_t tolerance;
        int16_t x, y;
        Rect limit;  // empty: the whole picture
        std::vector<std::string> want;
    } cases[] = {
        {"exact, corner joins only through edges", 0, 0, 0, {}, {"FF#....", "FF#.##.", "###.#..", "...#??."}},
        // The region right of the wall; the diagonal step at (3, 2)-(2, 3) does not join.
        {"exact, winding region", 0, 3, 0, {}, {"..#FFFF", "..#F##F", "###F#FF", "...#??F"}},
        // Grey 100 and grey 180 lie 80 apart; paper (255) and the wall are further.
        {"grey levels within the tolerance", 80, 4, 3, {}, {"..#....", "..#.##.", "###.#..", "...#FF."}},
        {"one level short of them", 79, 4, 3, {}, {"..#....", "..#.##.", "###.#..", "...#F?."}},
        {"tolerance 255 accepts everything", 255, 0, 0, {}, {"FFFFFFF", "FFFFFFF", "FFFFFFF", "FFFFFFF"}},
        {"the limit rectangle", 0, 3, 0, Rect{0, 3, 2, 7}, {"..#FFFF", "..#F##F", "###.#..", "...#??."}},
    };
    for (const Case& c : cases) {
        Draw(picture);
        fill_tolerance = c.tolerance;
        fill_feather = 0;
        fill_antialias = 0;
        if (c.limit.right > 0) {
            rt_limit = c.limit;
            rt_limit_yet = true;
        }
        Click(c.x, c.y);
        rt_limit_yet = false;
        EXPECT_EQ(Look(), c.want) << c.what;
        // The selection bytes stay as they were.
        EXPECT_EQ(Pixel(doc, 0, 0) >> 24, 0xFFu) << c.what;
        EXPECT_TRUE(doc->changed) << c.what;
    }
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(BucketFill, LockOutColourStopsOnlyItsExactColour) {
    Draw({"..##", "12##"});
    do_lockout = true;
    lockout_pix = 0x00FFFFFFu;
    fill_tolerance = 0, fill_antialias = 0;
    Click(0, 0);  // paper is the lock-out colour: nothing
    EXPECT_EQ(Look(), (std::vector<std::string>{"..##", "??##"}));
    EXPECT_FALSE(doc->changed);
    EXPECT_EQ(UndoDepth(), 0);
    lockout_pix = 0x00FFFFFEu;  // one level off: fills
    Click(0, 0);
    EXPECT_EQ(Look(), (std::vector<std::string>{"FF##", "??##"}));
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(BucketFill, PixelRulesOfTheRegionFills) {
    // Black at opacity 0.5 (K = 128) over a fully transparent layer pixel: black, transparency 127.
    EXPECT_EQ(composite_layer_pixel(0xFF123456u, 0x000000u, 128), 0x7F000000u);
    // Over an opaque pixel the colour mixes half way and stays opaque.
    EXPECT_EQ(composite_layer_pixel(0x00FFFFFFu, 0x000000u, 128) >> 24, 0u);
    EXPECT_EQ(composite_layer_pixel(0x00FFFFFFu, 0x000000u, 128) & 0xFF, 127u);
    EXPECT_EQ(fill_luminance(0x00FFFFFFu), 255u);
    EXPECT_EQ(fill_luminance(0x00000000u), 0u);
    EXPECT_EQ(fill_luminance(0x00FF0000u), 77u);  // (30 * 255 + 50) / 100

    Open(4, 4);
    layer* l = NewLayer(0xFFFFFFFFu);  // fully transparent
    pb_buffer = doc;
    gColour = 0;
    fill_pix = 0;
    ASSERT_TRUE(fillselection(l, Rect{0, 0, 2, 4}, 0.5, false, kUndoBucketFill));
    EXPECT_EQ(Pixel(l, 0, 0), 0x7F000000u);
    EXPECT_EQ(Pixel(l, 3, 3), 0xFFFFFFFFu);  // outside the rectangle
    // Below 1/256 the layer keeps its pixels.
    ASSERT_TRUE(fillselection(l, Rect{2, 0, 4, 4}, 0.003, false, kUndoBucketFill));
    EXPECT_EQ(Pixel(l, 3, 3), 0xFFFFFFFFu);
    // Full opacity: the source colour, opaque.
    fill_pix = 0x00336699u;
    ASSERT_TRUE(fillselection(l, Rect{2, 0, 4, 4}, 1.0, false, kUndoBucketFill));
    EXPECT_EQ(Pixel(l, 3, 3), 0x00336699u);

    // fillmask on the document sets the selection bytes to the fill's luminance.
    fill_pix = 0;
    ASSERT_TRUE(fillmask(doc, Rect{0, 0, 1, 4}, 1.0, false, kUndoBucketFill, false));
    EXPECT_EQ(Pixel(doc, 0, 1), 0x00FFFFFFu);  // black selects fully, the colour stays
    fill_pix = 0x00FFFFFFu;
    ASSERT_TRUE(fillmask(doc, Rect{0, 0, 1, 2}, 1.0, false, kUndoBucketFill, false));
    EXPECT_EQ(Pixel(doc, 0, 1), 0xFFFFFFFFu);
    // An empty rectangle after clipping writes nothing and opens no entry.
    const int depth = UndoDepth();
    EXPECT_TRUE(fillselection(doc, Rect{10, 10, 20, 20}, 1.0, false, kUndoBucketFill));
    EXPECT_EQ(UndoDepth(), depth);
}

TEST_F(BucketFill, LayerFillsKeepOrMakeTransparency) {
    Open(3, 4);
    layer* l = NewLayer(0xFFFFFFFFu);
    Put(l, 0, 0, 0x40FF0000u), Put(l, 0, 1, 0x40FF0000u);  // a partly transparent red pair
    fill_tolerance = 0, fill_antialias = 0;
    // A flat fill of the red pair changes the colour and keeps its transparency.
    Click(0, 0);
    EXPECT_EQ(Pixel(l, 0, 0), 0x40000000u | kFill);
    EXPECT_EQ(Pixel(l, 0, 1), 0x40000000u | kFill);
    // A click into the transparent part fills it opaque.
    Click(3, 2);
    EXPECT_EQ(Pixel(l, 2, 3), kFill);
    EXPECT_EQ(Pixel(l, 0, 2), kFill);
    EXPECT_EQ(Pixel(l, 0, 0), 0x40000000u | kFill);  // not joined to the transparent region
    EXPECT_EQ(Pixel(doc, 0, 0), kPaper);            // the document under it untouched

    // The cel fill on line art: the region is every pixel above the threshold's transparency;
    // a half-transparent line pixel darkens the fill as if the line lay over it, and all become
    // opaque.
    layer* art = NewLayer(0xFFFFFFFFu);
    Put(art, 1, 1, 0x80000000u);
    Put(art, 1, 2, 0x00000000u);  // an opaque black line pixel stays out
    layer_to_fill = 1;
    match_luminance_min = 0;
    gColour = 0x00FF8040u;
    Click(3, 2);
    EXPECT_EQ(Pixel(art, 1, 1), 0x007F4020u);
    EXPECT_EQ(Pixel(art, 0, 0), 0x00FF8040u);
    EXPECT_EQ(Pixel(art, 1, 2), 0x00000000u);
}

// The flat fill paints a tile and a byte of the bitset at a time: exactly the marked pixels
// inside `totrect`, across tile edges and part bytes, from every source road (one colour, a
// gradient without its service, a clone source run by run), keeping the old transparency unless
// a layer was searched by its transparency.
TEST_F(BucketFill, FlatFillPaintsExactlyTheMarkedPixelsOfItsRectangle) {
    const int h = 300, w = 500;  // 2 x 3 tiles, the last column 20 pixels wide
    Open(h, w);
    layer* l = NewLayer(0x80000000u);
    FillHost host;
    host.clone_get = [](short, short, short n, uint32_t* words) { std::fill(words, words + n, gColour); };
    SetFillHost(host);
    std::mt19937 rng(7);
    for (int trial = 0; trial < 12; ++trial) {
        picture* p = trial % 2 ? static_cast<picture*>(l) : doc;
        const bool by_transparency = trial % 4 == 3;
        std::vector<uint32_t> before(static_cast<size_t>(h) * w);
        for (auto& v : before) v = static_cast<uint32_t>(rng());
        for (int y = 0; y < h; ++y) p->pd->pb_put(static_cast<short>(y), 0, static_cast<short>(w), &before[static_cast<size_t>(y) * w]);
        pb_picture = p;
        pb_buffer = doc;
        fill_to_user_mask = false;
        search_visibility_mask = by_transparency;
        ASSERT_TRUE(zerobitset());
        // Marks over the whole picture (whole bytes, scattered bits, gaps); only totrect's count.
        for (int i = 0; i < bitrowbytes * h; ++i) {
            const unsigned kind = static_cast<unsigned>(rng() % 3);
            bitset[i] = static_cast<uint8_t>(kind == 0 ? 0xFF : kind == 1 ? rng() : 0);
        }
        const int top = static_cast<int>(rng() % h), left = static_cast<int>(rng() % w);
        totrect = Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(top + 1 + static_cast<int>(rng() % (h - top))),
                       static_cast<int16_t>(left + 1 + static_cast<int>(rng() % (w - left)))};
        if (trial == 0) totrect = Rect{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
        fill_pix = 0xFF000000u | static_cast<uint32_t>(rng() & 0xFFFFFFu);
        gColour = fill_pix;
        FillWith::gValue = static_cast<int16_t>(trial % 3);  // colour, clone source, gradient
        const Rect r = totrect;
        std::vector<uint8_t> marks(bitset, bitset + static_cast<size_t>(bitrowbytes) * h);
        ASSERT_TRUE(fillbitset());
        const uint32_t keep = by_transparency ? 0u : 0xFF000000u;
        std::vector<uint32_t> row(w);
        for (int y = 0; y < h; ++y) {
            p->pd->pb_get(static_cast<short>(y), 0, static_cast<short>(w), row.data());
            for (int x = 0; x < w; ++x) {
                const uint32_t old = before[static_cast<size_t>(y) * w + x];
                const bool painted = y >= r.top && y < r.bottom && x >= r.left && x < r.right &&
                                     tbit(marks.data() + static_cast<size_t>(y) * bitrowbytes, static_cast<int16_t>(x));
                const uint32_t want = painted ? (old & keep) | (fill_pix & 0xFFFFFFu) : old;
                if (row[x] != want)
                    FAIL() << "trial " << trial << " pixel (" << x << ", " << y << "): " << std::hex << row[x] << " not " << want;
            }
        }
        disposebitset();
    }
    search_visibility_mask = false;
}

TEST_F(BucketFill, AntialiasGivesTheRimAPartialCoverage) {
    // A black block on paper, filled red with tolerance 0 and antialiasing: the block is covered
    // fully, its four-way neighbours (mean difference 255 from the seed) get the falloff's last
    // step, 1/256, and the diagonal corners, not reached by the widening, stay paper.
    Draw({"......", "......", "..00..", "..00..", "......", "......"});
    fill_tolerance = 0, fill_feather = 0, fill_antialias = 1;
    gColour = 0x00FF0000u;
    Click(2, 2);
    EXPECT_EQ(Pixel(doc, 2, 2) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Pixel(doc, 3, 3) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Pixel(doc, 1, 2) & 0xFFFFFFu, 0xFFFEFEu);  // (255 * 255 + c * 1) / 256 per channel
    EXPECT_EQ(Pixel(doc, 3, 4) & 0xFFFFFFu, 0xFFFEFEu);
    EXPECT_EQ(Pixel(doc, 1, 1), kPaper);
    EXPECT_EQ(Pixel(doc, 4, 4), kPaper);
    // A feather spreads the coverage over the colours between the tolerance and tolerance +
    // feather: grey 20 at tolerance 10 and feather 20 is covered (256 - 10 * 256 / 20) / 256.
    Draw({"01"});
    fill_tolerance = 10, fill_feather = 20, fill_antialias = 0;
    gColour = 0x00FFFFFFu;
    Click(0, 0);
    EXPECT_EQ(Pixel(doc, 0, 0) & 0xFFu, 0xFFu);
    EXPECT_EQ(Pixel(doc, 0, 1) & 0xFFu, (255u * 128 + 20 * 128) / 256);
}

TEST_F(BucketFill, DefaultOptionsLeaveNoSeamInsideASoftRim) {
    // Paper, then a stroke's soft rim (digits: grey levels of 20 each) into its solid core,
    // filled with the stroke's own colour (black) at the default options (tolerance 32,
    // antialiasing), clicked at the left. The rim the fill reaches takes the fill instead of
    // staying a grey ring between fill and stroke; a rim wider than the reach keeps its outer part
    // as it was; a hard wall keeps the falloff's faint coverage and nothing past it is touched.
    const struct {
        const char* what;
        const char* row;
        int filled_to;  // columns up to here end at most grey 4
        std::vector<std::pair<int, unsigned>> kept;  // columns that keep their grey level
    } cases[] = {
        {"narrow rim", "...930", 5, {}},
        {"rim at a slant, three pixels", "..9630.", 5, {{6, 0xFF}}},
        // Too wide to tell from the shape: the paper fills, the rim past the reach stays.
        {"rim wider than the reach", "..987654300", 1, {{5, 120}, {6, 100}, {9, 0}}},
        {"hard wall", "...###.", 2, {{3, kWall - 1}, {4, kWall}, {6, 0xFF}}},
    };
    for (const auto& c : cases) {
        Draw({c.row, c.row, c.row});
        reset_bucket_options();
        ASSERT_EQ(fill_tolerance, 32);
        ASSERT_EQ(fill_antialias, 1);
        gColour = 0;
        Click(0, 1);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x <= c.filled_to; ++x)
                EXPECT_LE(Pixel(doc, y, x) & 0xFFu, 4u) << c.what << ": grey at column " << x << " row " << y;
            for (const auto& [x, grey] : c.kept)
                EXPECT_EQ(Pixel(doc, y, x) & 0xFFu, grey) << c.what << ": column " << x << " row " << y;
        }
    }
}

TEST_F(BucketFill, RectangleSelectionFillsInsideOrOutside) {
    Open(6, 6);
    doc->selection_rect = Rect{1, 1, 3, 4};
    rect_selection(doc) = 1;
    selection_active(doc) = 1;
    Click(2, 2);  // inside: the rectangle
    EXPECT_EQ(Look(), (std::vector<std::string>{"......", ".FFF..", ".FFF..", "......", "......", "......"}));
    gColour = kWall;
    Click(5, 5);  // outside: everything but the rectangle
    EXPECT_EQ(Look(), (std::vector<std::string>{"FFFFFF", "F???FF", "F???FF", "FFFFFF", "FFFFFF", "FFFFFF"}));
    EXPECT_EQ(UndoDepth(), 2);
}

TEST_F(BucketFill, ChannelTargetOutsideTheSelectionFillsNothing) {
    Open(4, 4);
    user_mask* m = new_user_mask(doc, doc, "Alpha");
    ASSERT_NE(m, nullptr);
    std::string n = m->name;
    mask_entry* e = new_mask(doc, doc, kMaskEntryChannel, n, m);
    doc->current_mask = e;
    // A selection held in the selection bytes: the top-left pixel only.
    Put(doc, 0, 0, 0x00FFFFFFu);
    mask_selection(doc) = 1;
    selection_active(doc) = 1;
    selection_bounds(doc) = Rect{0, 0, 1, 1};
    const Rect all{0, 0, 4, 4};
    clear_user_mask_rect(m, &all);  // every value 255
    const unsigned before = m->db->GetMaskPixel(3, 3) >> 24;
    gColour = 0x00404040u;  // luminance 64
    const unsigned want = 64u;
    Click(3, 3);  // outside: nothing
    EXPECT_EQ(UndoDepth(), 0);
    Click(0, 0);
    EXPECT_EQ(m->db->GetMaskPixel(0, 0) >> 24, want);
    EXPECT_EQ(m->db->GetMaskPixel(3, 3) >> 24, before);
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(BucketFill, ALargeFillIsOneUndoStepAndUndoRestoresEveryPixel) {
    Open(2000, 3000);
    // A frame of walls with a gap-free inside crossing many tiles, and a few marks outside it.
    std::vector<uint32_t> row(3000, kPaper);
    for (int y = 0; y < 2000; ++y) {
        std::fill(row.begin(), row.end(), kPaper);
        if (y == 10 || y == 1990) std::fill(row.begin() + 10, row.begin() + 2990, kWall | 0xFF000000u);
        else if (y > 10 && y < 1990) row[10] = row[2989] = kWall | 0xFF000000u;
        doc->pd->pb_put(static_cast<short>(y), 0, 3000, row.data());
    }
    fill_tolerance = 0, fill_antialias = 0;
    Click(1500, 1000);
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_EQ(Pixel(doc, 11, 11) & 0xFFFFFFu, kFill);
    EXPECT_EQ(Pixel(doc, 1988, 2988) & 0xFFFFFFu, kFill);
    EXPECT_EQ(Pixel(doc, 5, 5), kPaper);
    undo(true);
    for (int y = 0; y < 2000; y += 7) {
        doc->pd->pb_get(static_cast<short>(y), 0, 3000, row.data());
        for (int x = 0; x < 3000; ++x)
            if ((row[x] & 0xFFFFFFu) == kFill) FAIL() << "pixel (" << x << ", " << y << ") still filled";
    }
}

// Once the search is going, every further chunk of its span stack is refused: the search cannot
// grow its list of pending spans.
bool gFailChunks = false;
bool FailLaterChunks(std::size_t bytes) {
    static int chunks = 0;
    if (!gFailChunks) return chunks = 0, false;
    return bytes == kSpanChunkBytes && ++chunks > 1;
}

TEST_F(BucketFill, MemoryRunningOutDuringTheSearchFillsNothing) {
    // A comb: every other column open below a full open row, so the search has many spans
    // pending at once.
    Open(20, 4000);
    std::vector<uint32_t> row(4000, kPaper);
    for (int x = 1; x < 4000; x += 2) row[x] = kWall;  // opaque to the cel search too
    for (int y = 1; y < 20; ++y) doc->pd->pb_put(static_cast<short>(y), 0, 4000, row.data());
    fill_tolerance = 0, fill_antialias = 0;
    for (int16_t layer : {0, 1}) {  // the colour search, then the cel search
        SetAllocationFailureHook(FailLaterChunks);
        gFailChunks = true;
        layer_to_fill = layer;
        match_luminance_min = 0;
        gAlerts.clear();
        Click(0, 0);
        gFailChunks = false;
        SetAllocationFailureHook(nullptr);
        EXPECT_EQ(gAlerts, std::vector<int>{kAlertNoMemory}) << layer;
        EXPECT_EQ(UndoDepth(), 0);
        EXPECT_EQ(Pixel(doc, 0, 0), kPaper);
        EXPECT_EQ(Pixel(doc, 19, 3998), kPaper);
    }
    // With memory the same click fills the whole comb.
    layer_to_fill = 0;
    Click(0, 0);
    EXPECT_EQ(Pixel(doc, 19, 3998) & 0xFFFFFFu, kFill);
}

TEST_F(BucketFill, DragLimitIsMirroredAboutTheClick) {
    Open(100, 100);
    BucketClick down{doc, Point{50, 50}, Point{50, 50}, false};
    fill_tolerance = 0, fill_antialias = 0;
    ASSERT_TRUE(bucket_click_down(down));  // waits for the mouse up
    BucketClick a{doc, Point{60, 70}, Point{60, 70}, false};
    ASSERT_TRUE(bucket_click_move(a));
    const Rect first = rt_limit;
    BucketClick b{doc, Point{40, 30}, Point{40, 30}, false};
    ASSERT_TRUE(bucket_click_move(b));
    EXPECT_EQ(first.top, 40);
    EXPECT_EQ(first.left, 30);
    EXPECT_EQ(first.bottom, 60);
    EXPECT_EQ(first.right, 70);
    EXPECT_EQ(rt_limit.top, first.top);
    EXPECT_EQ(rt_limit.left, first.left);
    EXPECT_EQ(rt_limit.bottom, first.bottom);
    EXPECT_EQ(rt_limit.right, first.right);
    BucketClick none{doc, Point{50, 50}, Point{50, 50}, false};
    EXPECT_FALSE(bucket_click_move(none));  // an empty rectangle keeps the last one
}

// ---- Tokens ----

TEST_F(BucketFill, ClickTokensThroughTextAndPlayback) {
    InstallPaintBucketScriptHandlers();
    ASSERT_TRUE(initialize_scripts());
    const std::string text =
        "paint_bucket_click x 3 y -4\n"
        "paint_bucket_click_3 x 1 y 2\n"
        "paint_bucket_limit_rect top 1 left 2 bottom 3 right 4\n"
        "seed_fill_data hue min 10 max 20 wraps saturation min 0 max 255 value min 1 max 2\n"
        "seed_fill_data hue min 10 max 20 saturation min 0 max 255 value min 1 max 2\n";
    EXPECT_EQ(Export(Import(text)), text);

    // Played: the limit waits for the click, which fills with exact matching and leaves the
    // tolerances at 0 for later fills; token 75 changes nothing.
    Draw({"......", "...1..", "......"});
    fill_tolerance = 40, fill_feather = 5, fill_antialias = 1;
    auto bytes = Import(
        "seed_fill_data hue min 0 max 255 saturation min 0 max 255 value min 0 max 255\n"
        "paint_bucket_limit_rect top 0 left 0 bottom 2 right 5\n"
        "paint_bucket_click x 0 y 0\n");
    TKVStringUTF8 name("fill");
    EXPECT_TRUE(playback_session(bytes.data(), bytes.size(), name, false));
    EXPECT_EQ(last_playback_end(), PlaybackEnd::kScriptEnd);
    EXPECT_EQ(Look(), (std::vector<std::string>{"FFFFF.", "FFF?F.", "......"}));
    EXPECT_EQ(fill_tolerance, 0);
    EXPECT_EQ(fill_feather, 0);
    EXPECT_EQ(fill_antialias, 0);

    // On an empty layer the played fill is searched by transparency as a click is: the region
    // becomes the fill colour, opaque, and the document under it stays paper.
    Open(3, 4);
    InstallPaintBucketScriptHandlers();
    layer* l = NewLayer(0xFFFFFFFFu);
    Put(l, 1, 0, 0x00000000u), Put(l, 1, 1, 0x00000000u), Put(l, 1, 2, 0x00000000u), Put(l, 1, 3, 0x00000000u);
    rt_limit_yet = false;  // the limit above was for the other document
    bytes = Import("paint_bucket_click x 1 y 2\n");
    EXPECT_TRUE(playback_session(bytes.data(), bytes.size(), name, false));
    EXPECT_EQ(Pixel(l, 2, 0), kFill);
    EXPECT_EQ(Pixel(l, 2, 3), kFill);
    EXPECT_EQ(Pixel(l, 0, 0), 0xFFFFFFFFu);  // beyond the black line: not reached
    EXPECT_EQ(Pixel(l, 1, 1), 0x00000000u);
    EXPECT_EQ(Pixel(doc, 2, 0), kPaper);

    // A click token without a document stops the script.
    Close();
    bytes = Import("paint_bucket_click x 0 y 0\n");
    playback_session(bytes.data(), bytes.size(), name, false);
    EXPECT_NE(last_playback_end(), PlaybackEnd::kScriptEnd);
}

}  // namespace
