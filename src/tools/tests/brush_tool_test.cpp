// The brush tool on a real document in a real edit area: pen samples go into the tablet layer's
// ring buffer (global screen coordinates, the window's content away from the screen's corner),
// the tool drains them through the stroke spooler and the points reach the stroke functions
// and the brush engine.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "brushes/spooler.h"
#include "document/channels.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "engine/brush_object.h"
#include "engine/dab_store.h"
#include "engine/default_host.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "host/tablet_events.h"
#include "platform/tablet.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "scripting/scripting_host.h"
#include "tools/brush_tool.h"
#include "tools/draw_point_processor.h"
#include "tools/pen_end_states.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/window_utilities.h"

using namespace Vimbo::Tessary;
using namespace Vimbo::Tessary::Tools;
using Document::DocEvent;
using Document::DocPoint;
using Document::DocWindow;
using Document::EditArea;
using Document::kDocOption;
using Document::kDocShift;
using Utility::KV::THostKVTablet;
using Utility::KV::TSpoolerPoint;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        TessaryGlobalContext context{};
        TessaryGlobalFunctions functions{};
        FillDefaultHostTables(context, functions);
        attach_current_brush(context);
        attach_stroke_host(context, functions);
        BEInit(context, functions);
        CBrushInit();
    }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

constexpr uint32_t kPaint = 0x00204080, kWhite = 0x00FFFFFF;
// Where the window's content sits on the screen.
constexpr int kScreenX = 100, kScreenY = 50;

struct Seen {
    std::vector<BrushSavePnt> firsts, nexts;
    std::vector<int> alerts;
    int droppers = 0;
    std::vector<bool> coalescing;
};
Seen gSeen;

struct ActiveWindow : DocWindow {
    explicit ActiveWindow(const URect& r) : DocWindow(r) { SetWindowRef(this); }
    bool isActive() const override { return true; }
};

long long fixed_memory() { return 512; }

class BrushToolTest : public ::testing::Test {
protected:
    std::string folder;
    canvas* doc = nullptr;
    ActiveWindow* window = nullptr;
    EditArea* area = nullptr;
    THostKVTablet* device = nullptr;
    CBrushTool tool;
    uint32_t ticks = 1000;
    bool counting = true;

    void SetUp() override {
        gSeen = Seen{};
        savedScripting = scripting_host();
        ScriptingHost host = savedScripting;
        host.stop_alert = [](short n) -> short {
            gSeen.alerts.push_back(n);
            return 0;
        };
        host.stop_alert_text = [](short n, short index, const TKVStringUTF8&, short) -> short {
            gSeen.alerts.push_back(n * 1000 + index);
            return 0;
        };
        SetScriptingHost(host);
        ToolsHost tools;
        tools.dropper_down = [](const DocEvent&, bool, bool) { ++gSeen.droppers; };
        SetToolsHost(tools);
        WindowSystemDoor ws;
        ws.setMouseCoalescing = [](bool on) { gSeen.coalescing.push_back(on); };
        SetWindowSystemDoor(ws);
        char templ[] = "/tmp/tessary-brush-tool-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        SetInstalledMemoryQuery(fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        ASSERT_TRUE(allocate_store_contexts());
        openDocument(400, 500);
        useRoundBrush();
        tool.m_nToolId = kToolBrushId;
        watchEngine(true);
    }
    void TearDown() override {
        SetLiveStrokeDoor({});
        closeDocument();
        dispose_brush();
        dispose_store_contexts();
        deinitializeDisplayCode();
        RIP_terminate();
        ITileManager::instance()->close_temp_file();
        ITileManager::finalize();
        SetInstalledMemoryQuery(nullptr);
        SetScriptingHost(savedScripting);
        SetToolsHost(ToolsHost{});
        SetWindowSystemDoor(WindowSystemDoor{});
        host::SetButtonState(false);
        g_bInbetweensOn = true;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // A fresh document in a fresh window and edit area, with a fresh tablet buffer.
    void openDocument(int height, int width) {
        doc = make_picture(static_cast<short>(height), static_cast<short>(width), folder + "/doc.tsy", kWhite, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        window = new ActiveWindow(URect{0, 0, 500, 400});
        window->SetContentOrigin(Point{kScreenY, kScreenX});
        area = new EditArea(URect{0, 0, 500, 400}, *doc, window);
        window->addChild(area);
        window->SetEditArea(area);
        EditArea::SetCurrent(area);
        device = new THostKVTablet();
        tablet = device;
    }
    void closeDocument() {
        EditArea::SetCurrent(nullptr);
        CSpooler::dispose();
        tablet = nullptr;
        delete device;
        delete window;
        clear_drawing_buffer();
        dispose_picture(doc);
        canvas::main_buffer = nullptr;
    }

    static void useRoundBrush() {
        bdef = BrushDefinition();
        bdef.radius = 6.0f;
        bdef.min_radius_fraction = bdef.thinness = 1.0f;
        bdef.radius_log = bdef.squeeze_log = 1.1f;
        bdef.min_x_squeeze = bdef.max_x_squeeze = bdef.min_y_squeeze = bdef.max_y_squeeze = 1.0f;
        bdef.profile = kProfileCubic;
        bdef.dab_opacity = bdef.hardness = bdef.opacity = bdef.grain = bdef.resat = 1.0f;
        bdef.advance = 0.25f;
        bdef.min_advance = 1.0f;
        bdef.pen_type = 1;  // no dither: the same stroke paints the same pixels
        bdef.radius_animator = bdef.angle_animator = bdef.opacity_animator = bdef.grain_animator = 1;
        bdef.depth_animator = 1;
        bdef.z_drawing_mask = 1;
        bdef.boost = 0.0f;
        bdef.damping = 0.0f;
        bdef.ncubicintermediates = 0;
        built_bdef = BrushDefinition();
        glbTessary.BSR->cur_color = kPaint;
        update_transform();
        set_pen_type();
        standard_build_test(false, false);
    }

    // Counts what reaches the engine's stroke entries instead of painting (or lets it paint).
    void watchEngine(bool count) {
        counting = count;
        LiveStrokeDoor door;
        if (count) {
            door.brush_first_point = [](BrushSavePnt* p) { gSeen.firsts.push_back(*p); };
            door.brush_next_point = [](BrushSavePnt* p) { gSeen.nexts.push_back(*p); };
            door.brush_draw_end = [] {};
        }
        SetLiveStrokeDoor(door);
    }

    // The window point of a picture point.
    DocPoint local(double px, double py) const {
        int in[2] = {static_cast<int>(px * 65536), static_cast<int>(py * 65536)}, out[2];
        area->picture_fixed_to_window_fixed(in, out);
        return DocPoint{static_cast<int32_t>(std::lround(out[0] / 65536.0)), static_cast<int32_t>(std::lround(out[1] / 65536.0))};
    }
    TSpoolerPoint sample(DocPoint p, uint8_t transition, int pressure = 4095) {
        TSpoolerPoint t;
        t.x = p.x + kScreenX;
        t.y = p.y + kScreenY;
        t.eventTicks = ticks;
        t.flags = TSpoolerPoint::kTabletData | TSpoolerPoint::kPressureValid | TSpoolerPoint::kButtonDown;
        t.pressure = static_cast<uint16_t>(pressure);
        t.transition = transition;
        return t;
    }
    DocEvent event(DocPoint p, uint32_t modifiers) {
        DocEvent e(window, p, true, modifiers);
        e.when = ticks;
        return e;
    }
    void down(DocPoint p, uint32_t modifiers = 0, int pressure = 4095) {
        host::SetButtonState(true);
        device->Push(sample(p, 1, pressure));
        tool.OnMouseDown(event(p, modifiers));
    }
    void move(DocPoint p, uint32_t modifiers = 0, int pressure = 4095) {
        ++ticks;
        device->Push(sample(p, 0, pressure));
        tool.OnMouseMove(event(p, modifiers));
    }
    void up(DocPoint p, uint32_t modifiers = 0) {
        ++ticks;
        TSpoolerPoint t = sample(p, 2);
        t.flags &= static_cast<uint16_t>(~TSpoolerPoint::kButtonDown);
        device->Push(t);
        host::SetButtonState(false);
        tool.OnMouseUp(event(p, modifiers));
    }
    void stroke(const std::vector<DocPoint>& points, uint32_t modifiers = 0) {
        down(points.front(), modifiers);
        for (size_t i = 1; i < points.size(); ++i) move(points[i], modifiers);
        up(points.back(), modifiers);
    }

    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> out(static_cast<size_t>(doc->width) * doc->height);
        for (int r = 0; r < doc->height; ++r)
            doc->pd->pb_get(static_cast<short>(r), 0, doc->width, reinterpret_cast<unsigned*>(out.data() + size_t(r) * doc->width));
        return out;
    }
    uint32_t at(int row, int column) const { return pixels()[static_cast<size_t>(row) * doc->width + column]; }

    layer* makeLayer() {
        NewLayerOptions options;
        options.with_undo = options.record = options.busy_cursor = options.invalidate = false;
        layer* l = create_floater(doc, 50, 50, 300, 200, options);
        if (l) doc->set_selected_cruiser(l);
        return l;
    }

    ScriptingHost savedScripting;
};

TEST_F(BrushToolTest, TheSelectorMakesTheBrushToolForIdOne) {
    std::unique_ptr<CTool> made(CToolSelector::CreateTool(kToolBrushId));
    auto* brushTool = dynamic_cast<CBrushTool*>(made.get());
    ASSERT_NE(brushTool, nullptr);
    EXPECT_TRUE(brushTool->IsBrushingTool());
    EXPECT_TRUE(brushTool->ToolSupportsMultipleDocumentOverlay());
    EXPECT_FALSE(brushTool->UsesOptimizedDisplay());
}

// What reaches the engine for a stroke of a down and four moves: nothing but the first point
// until the fourth sample, then n + 1 in-betweens per sample, and the newest sample at the end.
TEST_F(BrushToolTest, InBetweensStartAtTheFourthSampleAndRepeatsFollowTheDepositionRule) {
    const DocPoint a = local(100, 100), b = local(130, 110), c = local(160, 140), d = local(190, 150),
                   e = local(220, 190);
    struct Case {
        const char* what;
        int n;
        bool switchOn;
        bool continuous;
        std::vector<DocPoint> moves;
        size_t afterThird;  // next points after the third sample
        size_t total;       // next points after the mouse-up
    } cases[] = {
        {"three in-betweens", 3, true, false, {b, c, d, e}, 0, 2 * 4 + 1},
        {"one in-between", 1, true, false, {b, c, d, e}, 0, 2 * 2 + 1},
        {"none: every sample", 0, true, false, {b, c, d, e}, 1, 4 + 1},
        {"switch off: every sample", 3, false, false, {b, c, d, e}, 1, 4 + 1},
        {"a repeated position is skipped", 0, true, false, {b, b, c}, 1, 2 + 1},
        {"continuous deposition sends it again", 0, true, true, {b, b, c}, 1, 3 + 1},
    };
    for (const Case& k : cases) {
        gSeen.firsts.clear();
        gSeen.nexts.clear();
        bdef.ncubicintermediates = static_cast<int16_t>(k.n);
        bdef.continuous_time_deposition = k.continuous;
        g_bInbetweensOn = k.switchOn;
        down(a);
        EXPECT_TRUE(brush_tracking) << k.what;
        EXPECT_EQ(tool.m_bActionActive, 1) << k.what;
        for (size_t i = 0; i < k.moves.size(); ++i) {
            move(k.moves[i]);
            if (i == 1) EXPECT_EQ(gSeen.nexts.size(), k.afterThird) << k.what;  // boost 0: one point late
        }
        up(k.moves.back());
        EXPECT_FALSE(brush_tracking) << k.what;
        EXPECT_EQ(gSeen.firsts.size(), 1u) << k.what;
        EXPECT_EQ(gSeen.nexts.size(), k.total) << k.what;
    }
    bdef.continuous_time_deposition = false;
    // Coalescing was off during the strokes and is back on after the last.
    ASSERT_FALSE(gSeen.coalescing.empty());
    EXPECT_FALSE(gSeen.coalescing.front());
    EXPECT_TRUE(gSeen.coalescing.back());
}

// The in-between points follow a curve through the samples: the first of each group is the
// third-newest sample itself, and the stroke's points never leave the samples' hull.
TEST_F(BrushToolTest, InBetweensLieOnTheCurveBetweenTheMiddleSamples) {
    bdef.ncubicintermediates = 3;
    stroke({local(100, 100), local(120, 100), local(140, 100), local(160, 100), local(180, 100)});
    ASSERT_EQ(gSeen.nexts.size(), 9u);
    const int32_t y0 = gSeen.firsts[0].y;
    const double x0 = gSeen.firsts[0].x / 65536.0;
    const double expected[] = {20, 25, 30, 35, 40, 45, 50, 55, 80};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(gSeen.nexts[i].x / 65536.0 - x0, expected[i], 0.01) << i;
        EXPECT_EQ(gSeen.nexts[i].y, y0) << i;
    }
}

TEST_F(BrushToolTest, DampingOfOneOrMoreActsAsTheLimit) {
    auto run = [&](float damping) {
        gSeen.firsts.clear();
        gSeen.nexts.clear();
        bdef.damping = damping;
        stroke({local(100, 100), local(140, 100), local(180, 120), local(220, 160)});
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const BrushSavePnt& p : gSeen.nexts) out.push_back({p.x, p.y});
        return out;
    };
    const auto limit = run(63488.0f / 65536.0f);
    EXPECT_EQ(run(1.0f), limit);
    EXPECT_EQ(run(2.0f), limit);
    const auto half = run(0.5f);
    EXPECT_NE(half, limit);
    // Half damping: the second sample lands halfway to the first.
    EXPECT_EQ(half[0].first - gSeen.firsts[0].x, 20 * 65536);
    const auto none = run(0.0f);
    EXPECT_EQ(none[0].first - gSeen.firsts[0].x, 40 * 65536);
}

TEST_F(BrushToolTest, AShiftDragPaintsNothingInsideTheStartCircle) {
    const DocPoint start = local(200, 200);
    down(start, kDocShift);
    EXPECT_TRUE(brush_is_constrained);
    move(DocPoint{start.x + 10, start.y}, kDocShift);
    move(DocPoint{start.x + 10, start.y + 10}, kDocShift);  // 14.14 px: still inside
    move(DocPoint{start.x - 7, start.y + 12}, kDocShift);
    EXPECT_EQ(gSeen.firsts.size(), 1u);
    EXPECT_TRUE(gSeen.nexts.empty());
    move(DocPoint{start.x + 11, start.y + 10}, kDocShift);  // 14.87 px: out
    move(DocPoint{start.x + 30, start.y + 30}, kDocShift);
    EXPECT_FALSE(gSeen.nexts.empty());
    up(DocPoint{start.x + 30, start.y + 30}, kDocShift);
    EXPECT_EQ(gSeen.nexts.size(), 2u) << "the constrained stroke ends without the mouse-up's point";
}

TEST_F(BrushToolTest, OptionPicksAColourAndOptionShiftPaints) {
    down(local(100, 100), kDocOption);
    EXPECT_EQ(gSeen.droppers, 1);
    EXPECT_FALSE(brush_tracking);
    EXPECT_EQ(tool.m_bActionActive, 1);
    up(local(100, 100), kDocOption);
    EXPECT_TRUE(gSeen.firsts.empty());
    EXPECT_EQ(tool.m_bActionActive, 0);

    stroke({local(100, 100), local(150, 100)}, kDocOption | kDocShift);
    EXPECT_EQ(gSeen.droppers, 1);
    EXPECT_EQ(gSeen.firsts.size(), 1u);
    EXPECT_EQ(gSeen.nexts.size(), 2u);
}

// Each refusal shows its alert, starts no stroke and leaves every pixel as it was.
TEST_F(BrushToolTest, RefusedStrokesChangeNothingButShowTheAlert) {
    watchEngine(false);
    layer* l = makeLayer();
    ASSERT_NE(l, nullptr);
    user_mask* channel = new_user_mask(doc, doc, "ink");
    ASSERT_NE(channel, nullptr);
    mask_list_reset();
    mask_entry* entry = find_mask_entry_from_user_mask(channel);
    ASSERT_NE(entry, nullptr);
    const std::vector<uint32_t> paper = pixels();
    struct Case {
        const char* what;
        void (*arrange)(layer*, mask_entry*);
        int alert;
    } cases[] = {
        {"locked layer", [](layer* item, mask_entry*) { item->flags |= CRUISER_LOCKED; }, 606},
        {"group", [](layer* item, mask_entry*) { item->kind = kItemGroup; }, 111 * 1000 + 219},
        {"hidden channel",
         [](layer*, mask_entry* m) {
             canvas::main_buffer->current_mask = m;
             static_cast<user_mask*>(m->mask)->visible = 0;
         },
         301},
        {"cloning brush without a source", [](layer*, mask_entry*) { bdef.clone_sample = true; }, 111 * 1000 + 30},
    };
    for (const Case& c : cases) {
        gSeen.alerts.clear();
        c.arrange(l, entry);
        const std::vector<uint32_t> clear = [&] {
            std::vector<uint32_t> out(static_cast<size_t>(l->width) * l->height);
            for (int r = 0; r < l->height; ++r)
                l->pd->pb_get(static_cast<short>(r), 0, l->width, reinterpret_cast<unsigned*>(out.data() + size_t(r) * l->width));
            return out;
        }();
        stroke({local(100, 100), local(200, 150), local(300, 200)});
        EXPECT_EQ(gSeen.alerts, std::vector<int>{c.alert}) << c.what;
        EXPECT_FALSE(brush_tracking) << c.what;
        EXPECT_EQ(tool.m_bActionActive, 0) << c.what;
        EXPECT_EQ(pixels(), paper) << c.what;
        std::vector<uint32_t> after(static_cast<size_t>(l->width) * l->height);
        for (int r = 0; r < l->height; ++r)
            l->pd->pb_get(static_cast<short>(r), 0, l->width, reinterpret_cast<unsigned*>(after.data() + size_t(r) * l->width));
        EXPECT_EQ(after, clear) << c.what;
        l->flags &= ~CRUISER_LOCKED;
        l->kind = kItemRaster;
        doc->current_mask = nullptr;
        bdef.clone_sample = false;
    }
}

// A recorded pen stroke (changing pressure) played into two fresh documents: the same pixels.
TEST_F(BrushToolTest, ARecordedTabletStrokePaintsTheSamePixelsTwice) {
    watchEngine(false);
    bdef.ncubicintermediates = 3;
    bdef.damping = 0.3f;
    struct Pen {
        double x, y;
        int pressure;
    };
    std::vector<Pen> recorded;
    for (int i = 0; i <= 60; ++i)
        recorded.push_back({60.0 + i * 6.0, 200.0 + 80.0 * std::sin(i / 9.0), 1200 + (i * 47) % 2800});
    auto play = [&] {
        ticks = 1000;
        down(local(recorded[0].x, recorded[0].y), 0, recorded[0].pressure);
        for (size_t i = 1; i < recorded.size(); ++i) move(local(recorded[i].x, recorded[i].y), 0, recorded[i].pressure);
        up(local(recorded.back().x, recorded.back().y));
        return pixels();
    };
    const std::vector<uint32_t> paper = pixels();
    const std::vector<uint32_t> first = play();
    ASSERT_NE(first, paper);
    EXPECT_EQ(at(200, 60) & kWhite, kPaint);
    closeDocument();
    openDocument(400, 500);
    EXPECT_EQ(play(), first);
}

TEST_F(BrushToolTest, AHundredThousandSampleStrokeReachesTheEngineWhole) {
    constexpr int kSamples = 100000, kPerEvent = 4;
    auto at = [](int i) { return DocPoint{20 + i % 450, 20 + (i / 450) % 350}; };
    host::SetButtonState(true);
    device->Push(sample(at(0), 1));
    tool.OnMouseDown(event(at(0), 0));
    for (int i = 1; i < kSamples; i += kPerEvent) {
        for (int k = i; k < i + kPerEvent && k < kSamples; ++k) {
            ++ticks;
            device->Push(sample(at(k), 0, 1000 + k % 3000));
        }
        tool.OnMouseMove(event(at(i), 0));
    }
    up(at(kSamples - 1));
    ASSERT_EQ(gSeen.firsts.size(), 1u);
    ASSERT_EQ(gSeen.nexts.size(), static_cast<size_t>(kSamples));  // the last sample twice: as sample and at the end
    const int32_t x0 = gSeen.firsts[0].x, y0 = gSeen.firsts[0].y;
    for (int i = 1; i < kSamples; ++i) {
        const DocPoint p = at(i), p0 = at(0);
        ASSERT_EQ(gSeen.nexts[i - 1].x - x0, (p.x - p0.x) * 65536) << i;
        ASSERT_EQ(gSeen.nexts[i - 1].y - y0, (p.y - p0.y) * 65536) << i;
    }
}

// Paint stays inside the picture however small it is and however far the stroke runs past it.
TEST_F(BrushToolTest, StrokesPaintOnlyInsideTinyAndOverrunDocuments) {
    watchEngine(false);
    closeDocument();
    openDocument(1, 1);
    stroke({local(-20, -20), local(0.5, 0.5), local(30, 30)});
    EXPECT_EQ(at(0, 0) & kWhite, kPaint);
    closeDocument();
    openDocument(80, 100);
    stroke({local(-3000, -2400), local(50, 40), local(3000, 2400)});
    EXPECT_EQ(at(40, 50) & kWhite, kPaint);
    EXPECT_EQ(at(0, 99) & kWhite, kWhite);
}

}  // namespace

namespace {

struct PenLog {
    std::vector<std::string> variants;
    uint32_t foreground = 0x112233;
    std::string category = "Pens";
};
PenLog gPen;

Utility::KV::TKVTabletEventData proximity(uint8_t transition, uint8_t kind, uint64_t serial) {
    Utility::KV::TKVTabletEventData d;
    d.proximityTransition = transition;
    d.cursorKind = kind;
    d.toolID = serial;
    return d;
}

class PenEndStatesTest : public BrushToolTest {
protected:
    void SetUp() override {
        BrushToolTest::SetUp();
        gPen = PenLog{};
        PenStateHost host;
        host.foreground = [] { return gPen.foreground; };
        host.set_colors = [](uint32_t f, uint32_t) { gPen.foreground = f; };
        host.brush_keys = [](std::string& l, std::string& c, std::string& v) {
            l = "Lib";
            c = gPen.category;
            v = "Current";
        };
        host.address_variant = [](const std::string& l, const std::string& c, const std::string& v) {
            gPen.variants.push_back(l + "/" + c + "/" + v);
            gPen.category = c;
        };
        host.default_variant = [](int index, std::string& c, std::string& v) {
            c = "Default" + std::to_string(index);
            v = "Variant" + std::to_string(index + 1);
        };
        SetPenStateHost(host);
        reset_end_states();
        CToolSelector::g_Tool.m_pTool.reset(CToolSelector::CreateTool(kToolBrushId));
    }
    void TearDown() override {
        SetPenStateHost(PenStateHost{});
        reset_end_states();
        CToolSelector::g_Tool.m_pTool.reset(CToolSelector::CreateTool(kToolBrushId));
        BrushToolTest::TearDown();
    }
    void enter(uint8_t kind, uint64_t serial) {
        auto d = proximity(1, kind, serial);
        process_KVTablet_event(d);
    }
    void leave(uint8_t kind, uint64_t serial) {
        auto d = proximity(2, kind, serial);
        process_KVTablet_event(d);
    }
};

TEST_F(PenEndStatesTest, EachPointerComesBackWithItsToolBrushAndColours) {
    enter(1, 11);  // a pen: the brush tool with the default variant of index 1
    EXPECT_EQ(CToolSelector::g_Tool.currentId(), kToolBrushId);
    EXPECT_EQ(gPen.variants, std::vector<std::string>{"Lib/Default1/Variant2"});
    gPen.foreground = 0xAA0000;
    leave(1, 11);
    enter(2, 11);  // its eraser end: the eraser tool
    EXPECT_EQ(CToolSelector::g_Tool.currentId(), kEraserToolId);
    gPen.foreground = 0x00BB00;
    leave(2, 11);
    enter(1, 11);  // back: the pen's tool, variant and colour
    EXPECT_EQ(CToolSelector::g_Tool.currentId(), kToolBrushId);
    EXPECT_EQ(gPen.variants.back(), "Lib/Default1/Current");
    EXPECT_EQ(gPen.foreground, 0xAA0000u);
    const size_t chosen = gPen.variants.size();
    enter(1, 11);  // the same pointer again: nothing changes
    enter(3, 99);  // a mouse-like pointer: ignored
    EXPECT_EQ(gPen.variants.size(), chosen);
    EXPECT_EQ(n_end_states, 2);

    for (uint64_t serial = 100; n_end_states < kMaxEndStates; ++serial) enter(1, serial);
    const size_t before = gPen.variants.size();
    enter(2, 5000);  // the 101st pointer gets no state and keeps the tool
    EXPECT_EQ(n_end_states, kMaxEndStates);
    EXPECT_EQ(CToolSelector::g_Tool.currentId(), kToolBrushId);
    EXPECT_EQ(gPen.variants.size(), before);
}

TEST_F(PenEndStatesTest, ASwitchDuringAStrokeEndsItAndContinuesFromTheSamePlace) {
    enter(1, 11);
    CTool& current = *CToolSelector::g_Tool.current();
    const DocPoint a = local(100, 100), b = local(140, 100), c = local(180, 120);
    host::SetButtonState(true);
    device->Push(sample(a, 1));
    current.OnMouseDown(event(a, 0));
    ++ticks;
    device->Push(sample(b, 0));
    current.OnMouseMove(event(b, 0));
    ++ticks;
    device->Push(sample(c, 0));
    current.OnMouseMove(event(c, 0));
    ASSERT_TRUE(brush_tracking);
    enter(1, 22);  // another pen comes in while the stroke is live
    EXPECT_EQ(gPen.variants.back(), "Lib/Default1/Variant2");
    ASSERT_EQ(gSeen.firsts.size(), 2u);
    EXPECT_TRUE(brush_tracking);
    EXPECT_EQ(gSeen.firsts[1].x, gSeen.nexts.back().x);  // the new stroke starts where the old ended
    EXPECT_EQ(gSeen.firsts[1].y, gSeen.nexts.back().y);
    // The rest of the drag goes on into the new stroke.
    const size_t ended = gSeen.nexts.size();
    const DocPoint d = local(220, 150);
    move(d);
    up(d);
    EXPECT_FALSE(brush_tracking);
    ASSERT_GT(gSeen.nexts.size(), ended);
    EXPECT_EQ(gSeen.nexts.back().x - gSeen.firsts[1].x, 40 * 65536);
    EXPECT_EQ(gSeen.nexts.back().y - gSeen.firsts[1].y, 30 * 65536);
}

}  // namespace
