// The image hose's nozzle: layout descriptions and the layout dialog, loading a nozzle document
// (and what a document without a usable layout leaves), making a nozzle document from a layer
// group, the nozzle scale, and the script records of the nozzle and the use-brush-grid option.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "brush_test_support.h"
#include "brushes/brush_size.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/image_hose_state.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "fake_controls.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "scripting/recording.h"

namespace {

namespace DB = Vimbo::Tessary::DataBinding;

constexpr uint32_t kClear = 0xFF000000u;  // no paint: fully transparent

// What the fake door saw and answers.
struct HoseWorld {
  std::vector<short> alerts;
  std::vector<std::string> names;  // pushed nozzle names, "!" after a flagged push
  std::vector<std::string> dialogs;
  std::deque<std::vector<uint32_t>> layout_answers;  // width, height, rank, n1, n2, n3; empty: cancel
  float new_scale = 0;
  float shown_scale = 0;
  std::vector<std::string> reads;  // paths asked for ("" is the Open dialog)
  std::string folder;
  std::string chosen;  // what the Open dialog picks ("" cancels)
  std::map<std::string, std::string> files;  // path -> note of a readable nozzle file
  int rows = 150, columns = 200;
  int writes = 0;
  canvas* shown = nullptr;
};
HoseWorld* g_world = nullptr;

canvas* fake_read(std::string& path, const std::string&) {
  g_world->reads.push_back(path);
  if (path.empty()) path = g_world->chosen;
  const auto it = g_world->files.find(path);
  if (it == g_world->files.end()) return nullptr;
  canvas* doc = make_picture(static_cast<int16_t>(g_world->rows), static_cast<int16_t>(g_world->columns), path,
                             0x00FFFFFFu, false, false);
  if (!doc) return nullptr;
  doc->note = it->second;
  doc->file_name = path.substr(path.rfind('/') + 1);
  return doc;
}

short fake_dialog(const char* name) {
  g_world->dialogs.push_back(name);
  auto* registry = DB::DataSourceRegistry::instance();
  if (std::string(name) == "Nozzle Scale") {
    auto* shown = dynamic_cast<DB::DataSource<float>*>(registry->find(DB::ByteString("nozzle-cur-scale-float")));
    auto* wanted = dynamic_cast<DB::DataSource<float>*>(registry->find(DB::ByteString("nozzle-new-scale-float")));
    if (!shown || !wanted) return 0;
    g_world->shown_scale = shown->getValue();
    if (g_world->new_scale <= 0) return 0;
    wanted->setValue(g_world->new_scale, nullptr);
    return 1;
  }
  if (g_world->layout_answers.empty()) return 0;
  const std::vector<uint32_t> v = g_world->layout_answers.front();
  g_world->layout_answers.pop_front();
  if (v.empty()) return 0;
  const char* names[] = {"structured_clone_item_width",   "structured_clone_item_height",
                         "structured_clone_index_rank",   "structured_clone_rank_1_items",
                         "structured_clone_rank_2_items", "structured_clone_rank_3_items"};
  for (int i = 0; i < 6; ++i) {
    auto* s = dynamic_cast<DB::DataSource<uint32_t>*>(registry->find(DB::ByteString(names[i])));
    if (!s) return 0;
    s->setValue(v[static_cast<size_t>(i)], nullptr);
  }
  return 1;
}

class ImageHoseTest : public ::testing::Test {
 protected:
  static long long fixed_memory() { return 256; }
  std::string temp;
  HoseWorld world;

  void SetUp() override {
    ASSERT_TRUE(brush_scripts_ready());
    FakeControls::instance().install();
    g_world = &world;
    char templ[] = "/tmp/tessary-hose-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    temp = templ;
    SetInstalledMemoryQuery(&ImageHoseTest::fixed_memory);
    RIP_instance()->init();
    RIP_instance()->SetSystemPreferences(temp.c_str());
    RIP_instance()->SetPhysicalMemoryUsage(75);
    NozzleDoor door;
    door.read_document = fake_read;
    door.write_document = [](canvas*) { return ++g_world->writes > 0; };
    door.nozzle_folder = [] { return g_world->folder; };
    door.modal_dialog = fake_dialog;
    door.stop_alert = [](short id) { g_world->alerts.push_back(id); };
    door.push_nozzle_name = [](const std::string& n, bool flag) { g_world->names.push_back(n + (flag ? "!" : "")); };
    door.new_nozzle_path = [] { return std::string("/nowhere/New Nozzle"); };
    door.show_new_document = [](canvas* doc) { g_world->shown = doc; };
    SetNozzleDoor(door);
    bdef = BrushDefinition();
    structured_clone_grid = false;
  }
  void TearDown() override {
    release_structured_clone();
    structured_clone_item_width = structured_clone_item_height = 0;
    if (world.shown) dispose_picture(world.shown);
    SetNozzleDoor(NozzleDoor{});
    SetBrushControlsDoor(BrushControlsDoor{});
    g_world = nullptr;
    bdef = BrushDefinition();
    // The nozzle documents made here grab display tiles; let them go while their tile manager lives.
    deinitializeDisplayCode();
    RIP_terminate();
    ITileManager::instance()->close_temp_file();
    ITileManager::finalize();
    SetInstalledMemoryQuery(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(temp, ec);
  }

  // The tokens recorded while `action` runs, as "token" or "6:param=value" or "114:name".
  template <class F>
  static std::vector<std::string> recorded(F action) {
    RecordingChannel recording;
    action();
    return runs_of(recording.bytes());
  }
  static std::vector<std::string> runs_of(const Bytes& b) {
    std::vector<std::string> out;
    for (size_t at = 0; at + 8 <= b.size();) {
      const int token = b[at] << 8 | b[at + 1];
      const int arg = static_cast<int16_t>(b[at + 2] << 8 | b[at + 3]);
      const size_t length = size_t{b[at + 4]} << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
      std::string run = std::to_string(token);
      if (token == 6 && length >= 10)
        run += ":" + std::to_string(arg) + "=" + std::to_string(static_cast<int16_t>(b[at + 8] << 8 | b[at + 9]));
      if (token == kTokenLoadNozzle && length > 8)
        run += ":" + std::string(reinterpret_cast<const char*>(&b[at + 9]), b[at + 8]);
      out.push_back(run);
      if (length < 8) break;
      at += length;
    }
    return out;
  }
};

using Runs = std::vector<std::string>;

TEST(ImageHoseLayout, DescriptionsAreCheckedAgainstThePictureSize) {
  picture nozzle;
  nozzle.width = 200;  // 200 columns, 150 rows: cells of 40 x 50 make 5 x 3
  nozzle.height = 150;
  struct Case {
    const char* note;
    bool valid;
    short rank;
  } cases[] = {
      {"image hose 12 items (height 50, width 40)", true, 1},
      {"image hose 15 items (height 50, width 40)", true, 1},
      {"image hose 16 items (height 50, width 40)", false, 1},
      {"IMAGE  Hose\n5\tby 3 items(HEIGHT 50 ,width 40)  \n", true, 2},
      {"image hose 2 by 2 by 3 items (height 50, width 40)", true, 3},
      {"image hose 2 by 2 by 4 items (height 50, width 40)", false, 3},  // 16 cells needed
      {"image hose 12 items (height 50, width 40) thanks", false, 1},
      {"image hose 12 items (height 50,\r width 40)", false, 1},
      {"image hose 12 items (height 0, width 40)", false, 1},
      {"image hose 1 items (height 50, width 201)", false, 1},
      {"image hose 12 items (height 50 width 40)", false, 1},
      {"a picture of a hose", false, 1},
      {"", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(get_structured_clone_info(std::string(c.note), &nozzle), c.valid);
    EXPECT_EQ(structured_clone_index_rank, c.rank);
  }
  // The counts read are written back in the form of their rank.
  ASSERT_TRUE(get_structured_clone_info(std::string("Image Hose 5 by 3 items (height 50, width 40)"), &nozzle));
  EXPECT_EQ(structured_clone_cols, 5);
  EXPECT_EQ(structured_clone_rows, 3);
  EXPECT_EQ(structured_clone_rank_3_items, 1);
  EXPECT_EQ(structured_clone_description(), "image hose 5 by 3 items (height 50, width 40)");
}

TEST(ImageHoseLayout, GridsForAGroupOfItems) {
  const int cases[][3] = {{7, 2, 4}, {5, 2, 3}, {3, 2, 2}, {12, 3, 4}, {2, 1, 2}, {1, 1, 1}, {16, 4, 4}};
  for (const auto& c : cases) {
    int rows = 0, columns = 0;
    nozzle_grid_for(c[0], rows, columns);
    EXPECT_EQ(rows, c[1]) << c[0];
    EXPECT_EQ(columns, c[2]) << c[0];
  }
}

TEST_F(ImageHoseTest, LoadingTakesTheLayoutFromTheNoteAndRecordsTheFile) {
  world.chosen = "/n/big.tsy";
  world.files[world.chosen] = "image hose 3 items (height 50, width 200)";
  EXPECT_EQ(recorded([] { structured_clone_open(); }), Runs{"114:big.tsy"});
  ASSERT_TRUE(nozzle_loaded());
  EXPECT_EQ(structured_clone_buffer_width, 200);
  EXPECT_EQ(structured_clone_rows, 3);
  EXPECT_EQ(structured_clone_params().source, structured_clone_source);
  EXPECT_EQ(world.names, std::vector<std::string>{"big.tsy"});

  // A smaller nozzle after it: buffers of its own width, counters back at 0.
  last_rank1 = 7;
  world.chosen = "/n/small.tsy";
  world.files[world.chosen] = "image hose 2 by 5 items (height 30, width 20)";
  structured_clone_open();
  EXPECT_EQ(structured_clone_buffer_width, 20);
  EXPECT_EQ(structured_clone_item_width, 20);
  EXPECT_EQ(structured_clone_index_rank, 2);
  EXPECT_EQ(last_rank1, 0);
  EXPECT_EQ(world.writes, 0);
  EXPECT_TRUE(world.dialogs.empty());
}

TEST_F(ImageHoseTest, ANoteWithoutALayoutAsksForOneAndSavesIt) {
  world.chosen = "/n/plain.tsy";
  world.files[world.chosen] = "some flowers";
  // 30 does not divide 200; 4 by 4 needs 16 of 15 cells; then 3 by 5 fits.
  world.layout_answers = {{30, 50, 1, 1, 1, 1}, {40, 50, 2, 4, 4, 1}, {40, 50, 2, 3, 5, 1}};
  structured_clone_open();
  ASSERT_TRUE(nozzle_loaded());
  EXPECT_EQ(world.dialogs.size(), 3u);
  EXPECT_EQ(structured_clone_source->note, "image hose 3 by 5 items (height 50, width 40)");
  EXPECT_EQ(world.writes, 1);
  EXPECT_EQ(structured_clone_buffer_width, 40);

  // Cancelled: no nozzle at all (the one before is gone too), an empty name, nothing recorded.
  world.layout_answers = {{}};
  EXPECT_TRUE(recorded([] { structured_clone_open(); }).empty());
  EXPECT_FALSE(nozzle_loaded());
  EXPECT_EQ(structured_clone_buf, nullptr);
  EXPECT_EQ(world.names.back(), "!");
  // No file chosen at all: the same.
  world.chosen.clear();
  structured_clone_open();
  EXPECT_FALSE(nozzle_loaded());
  EXPECT_EQ(world.names.back(), "!");
}

TEST_F(ImageHoseTest, LayoutDialogLimits) {
  canvas* doc = make_picture(150, 200, temp + "/d.tsy", 0, false, false);
  structured_clone_source = doc;
  struct Case {
    std::vector<uint32_t> values;
    bool accepted;
  } cases[] = {
      {{40, 50, 1, 15, 1, 1}, true},
      {{40, 50, 1, 16, 1, 1}, false},
      {{40, 50, 4, 1, 1, 1}, false},     // rank above 3
      {{40, 50, 1, 1, 1001, 1}, false},  // every count is checked, whatever the rank
      {{0, 50, 1, 1, 1, 1}, false},
      {{200, 150, 3, 1, 1, 1}, true},
  };
  for (const Case& c : cases) {
    world.layout_answers = {c.values, {}};
    world.dialogs.clear();
    EXPECT_EQ(SetNozzleParamsWithDialog(), c.accepted) << c.values[0] << " " << c.values[3];
    EXPECT_EQ(world.dialogs.size(), c.accepted ? 1u : 2u);
  }
  // The dialog's sources are gone once it returns.
  EXPECT_EQ(DB::DataSourceRegistry::instance()->find(DB::ByteString("structured_clone_item_width")), nullptr);
}

TEST_F(ImageHoseTest, MakingANozzleFromAGroupCentresTheFrontLayerFirst) {
  cruiser_group group;
  std::vector<layer*> layers;
  for (int i = 0; i < 7; ++i) {
    // Layer i holds an opaque block of (10 + 2i) x (20 + 3i), back-most first; the biggest is 22 x 38.
    layer* l = make_picture_scrap(60, 60, kClear, false);
    ASSERT_NE(l, nullptr);
    const int h = 10 + 2 * i, w = 20 + 3 * i;
    std::vector<unsigned> row(static_cast<size_t>(w), 0x00100000u + static_cast<unsigned>(i));
    for (int y = 0; y < h; ++y) l->pd->pb_put(static_cast<short>(5 + y), 7, static_cast<short>(w), row.data());
    insqueue(group.children.prev, l);
    layers.push_back(l);
  }
  group_to_structured_clone(&group);
  canvas* doc = world.shown;
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->height, 2 * 22);
  EXPECT_EQ(doc->width, 4 * 38);
  EXPECT_EQ(doc->note, "image hose 7 items (height 22, width 38)");
  EXPECT_EQ(doc->paper_colour, static_cast<int32_t>(0xFFFFFFFFu));
  EXPECT_TRUE(static_cast<bool>(doc->changed));
  // The front-most layer (the last) fills the top-left cell; the back-most is the seventh cell,
  // second row, third column, centred: (22 - 10) / 2 = 6 rows and (38 - 20) / 2 = 9 columns in.
  EXPECT_EQ(doc->pd->GetPixel(0, 0), 0x00100006u);
  EXPECT_EQ(doc->pd->GetPixel(22 + 5, 2 * 38 + 8), kClear);
  EXPECT_EQ(doc->pd->GetPixel(22 + 6, 2 * 38 + 9), 0x00100000u);
  EXPECT_EQ(doc->pd->GetPixel(22 + 15, 2 * 38 + 28), 0x00100000u);
  EXPECT_EQ(doc->pd->GetPixel(22 + 16, 2 * 38 + 28), kClear);
  EXPECT_EQ(doc->pd->GetPixel(30, 3 * 38 + 10), kClear);  // the eighth cell stays empty
  EXPECT_FALSE(nozzle_loaded());                           // made, not loaded

  // A group inside the group: the alert, nothing made.
  world.shown = nullptr;
  cruiser_group inner;
  inner.kind = kItemGroup;
  insqueue(group.children.prev, &inner);
  group_to_structured_clone(&group);
  EXPECT_EQ(world.alerts, std::vector<short>{kAlertNozzleNestedGroup});
  EXPECT_EQ(world.shown, nullptr);
  remqueue(&inner);
  world.shown = doc;
  for (layer* l : layers) {
    remqueue(l);
    dispose_picture(l);
  }
}

TEST_F(ImageHoseTest, TheScaleDialogSizesTheBrushToTheItems) {
  structured_clone_item_width = 40;
  structured_clone_item_height = 60;
  bdef.radius = 25.0f;
  // The largest radius handed over is 4000, which the brush build limits further.
  set_max_radius(4000 * 65536);
  standard_build_test(true, false);
  const double largest = bdef.radius;
  set_max_radius(25 * 65536);
  struct Case {
    float scale;
    double radius;
  } cases[] = {{2.0f, 50.0}, {1000.0f, largest}};
  for (const Case& c : cases) {
    world.new_scale = c.scale;
    const Runs runs = recorded([] { nozzle_scale_dialog(); });
    EXPECT_NEAR(bdef.radius, c.radius, c.radius * 0.01) << c.scale;
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front(), "5");  // the long parameter change of the brush size
  }
  EXPECT_NEAR(world.shown_scale, 2 * 50.0 / 50.0 + 0.005, 0.02);
  // Cancelled: nothing changes.
  world.new_scale = 0;
  const float before = bdef.radius;
  EXPECT_TRUE(recorded([] { nozzle_scale_dialog(); }).empty());
  EXPECT_EQ(bdef.radius, before);
  // Without items the current scale is 1.
  structured_clone_item_width = 0;
  EXPECT_EQ(nozzle_current_scale(), 1.0);
}

TEST_F(ImageHoseTest, NozzleScaleSourceNotifiesAndShowsItsValue) {
  install_nozzle_scale_source();
  static int reinstalled = 0;
  reinstalled = 0;
  NozzleDoor door = nozzle_door();
  door.reinstall_library_nozzle = [] { return ++reinstalled > 0; };
  SetNozzleDoor(door);
  EXPECT_EQ(GetNozzleScale(), 1.0f);
  EXPECT_EQ(recorded([] { SetNozzleScale(1.5f); }), Runs{"5"});
  EXPECT_EQ(GetNozzleScale(), 1.5f);
  EXPECT_EQ(reinstalled, 1);
  EXPECT_TRUE(FakeControls::instance().saw("push 236 98304")) << FakeControls::instance().log.back();
  remove_nozzle_scale_source();
  EXPECT_EQ(GetNozzleScale(), 1.0f);
}

TEST_F(ImageHoseTest, GridOptionRecordsPrintsAndPlaysBack) {
  EXPECT_EQ(recorded([] { hose_constrain_to_grid_changeproc(0, true); }), Runs{"6:55=1"});
  EXPECT_TRUE(structured_clone_grid);
  const Bytes tokens = parse_script("use_brush_grid unchecked\nadd_to_mask checked\n");
  EXPECT_EQ(print_script(tokens), "use_brush_grid unchecked\nadd_to_mask checked\n");
  EXPECT_EQ(recorded([&] { play_script(tokens); }), Runs{"6:55=0"});  // add_to_mask records nothing
  EXPECT_FALSE(structured_clone_grid);
  EXPECT_TRUE(FakeControls::instance().saw("push bool 233 0"));
}

TEST_F(ImageHoseTest, LoadNozzleTokenRoundTrip) {
  world.folder = "/hoses/";
  world.files["/hoses/leaves.tsy"] = "image hose 15 items (height 50, width 40)";
  const Bytes tokens = parse_script("load_nozzle \"leaves.tsy\" and more\n");
  EXPECT_EQ(print_script(tokens), "load_nozzle \"leaves.tsy\"\n");
  Bytes again;
  {
    RecordingChannel recording;
    play_script(tokens);
    again = recording.bytes();
  }
  EXPECT_EQ(runs_of(again), Runs{"114:leaves.tsy"});
  ASSERT_TRUE(nozzle_loaded());
  EXPECT_EQ(structured_clone_buffer_width, 40);
  EXPECT_EQ(world.names.back(), "leaves.tsy!");
  // What was recorded plays back to the same nozzle.
  release_structured_clone();
  play_script(again);
  EXPECT_TRUE(nozzle_loaded());
  EXPECT_EQ(structured_clone_file_name(), "leaves.tsy");
}

TEST_F(ImageHoseTest, PlayedNozzleFailures) {
  world.folder = "/hoses/";
  world.files["/hoses/bad.tsy"] = "image hose 99 items (height 50, width 40)";
  world.files["/elsewhere/found.tsy"] = "image hose 4 items (height 75, width 100)";
  struct Case {
    const char* script;
    const char* chosen;
    short alert;  // 0: loaded
  } cases[] = {
      {"load_nozzle \"bad.tsy\"\n", "", kAlertNozzleNoLayout},
      {"load_nozzle \"missing.tsy\"\n", "", kAlertNozzleNotChosen},
      {"load_nozzle \"missing.tsy\"\n", "/elsewhere/found.tsy", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    world.alerts.clear();
    world.chosen = c.chosen;
    play_script(parse_script(c.script));
    EXPECT_EQ(nozzle_loaded(), c.alert == 0);
    EXPECT_EQ(world.alerts, c.alert ? std::vector<short>{c.alert} : std::vector<short>{});
    if (c.alert) EXPECT_EQ(structured_clone_buf, nullptr);
  }
  EXPECT_EQ(structured_clone_file_name(), "found.tsy");
}

}  // namespace
