#include <string>
#include <utility>
#include <vector>

#include "document/items.h"
#include "document/masks.h"
#include "engine/dab_store.h"
#include "engine/media_procs.h"
#include "host/memory.h"
#include "engine_test_host.h"
#include "raster/tile.h"
#include "raster/tile_manager.h"

using engine_test::EngineTest;

namespace {

// A dab bitmap of the given size and centre, every coverage byte set to its column + 1.
std::vector<unsigned char> make_dab(int rows, int cols, int org_v, int org_h) {
  std::vector<unsigned char> block(kPenHeaderBytes + rows * cols);
  pen_header h{static_cast<int16_t>(rows), static_cast<int16_t>(cols), static_cast<int16_t>(org_v),
               static_cast<int16_t>(org_h)};
  std::memcpy(block.data(), &h, sizeof h);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) block[kPenHeaderBytes + r * cols + c] = static_cast<unsigned char>(c + 1);
  return block;
}
pen_header* header_of(std::vector<unsigned char>& block) { return reinterpret_cast<pen_header*>(block.data()); }

struct SpanRecord {
  int first_column, count, row, first_byte;
  bool operator==(const SpanRecord&) const = default;
};
std::vector<SpanRecord>& spans() {
  static std::vector<SpanRecord> s;
  return s;
}
void record_span(unsigned char* coverage, short count, short first_column, short row, void*) {
  spans().push_back({first_column, count, row, coverage[0]});
}

std::vector<std::pair<int, int>>& offered() {
  static std::vector<std::pair<int, int>> o;
  return o;
}
void record_alias(picture*, Point pixel, int*, void*) { offered().emplace_back(pixel.v, pixel.h); }

}  // namespace

TEST_F(EngineTest, PenRectAndClippedSpans) {
  auto block = make_dab(5, 7, 2, 3);
  Rect r;
  get_pen_rect(header_of(block), Point{10, 20}, &r);
  EXPECT_EQ(r.top, 8);
  EXPECT_EQ(r.left, 17);
  EXPECT_EQ(r.bottom, 13);
  EXPECT_EQ(r.right, 24);
  // Clipped to columns 19 to 21 and rows 9 to 10: two spans of three pixels from dab column 2.
  Rect clip{9, 19, 11, 22};
  spans().clear();
  for_all_pen_spans(header_of(block), Point{10, 20}, &clip, nullptr, nullptr, nullptr, record_span, nullptr);
  EXPECT_EQ(spans(), (std::vector<SpanRecord>{{2, 3, 1, 3}, {2, 3, 2, 3}}));
  // A clip that misses the dab walks nothing.
  Rect away{100, 100, 110, 110};
  spans().clear();
  for_all_pen_spans(header_of(block), Point{10, 20}, &away, nullptr, nullptr, nullptr, record_span, nullptr);
  EXPECT_TRUE(spans().empty());
}

TEST_F(EngineTest, PatternAliasesFollowThePatternKind) {
  struct Case {
    int16_t kind;
    std::vector<std::pair<int, int>> expected;  // (row, column)
  };
  const Case cases[] = {
      {0, {{10, 10}}},
      {1, {{10, 10}, {10, 110}, {60, 110}, {60, 10}, {60, -90}, {10, -90}, {-40, -90}, {-40, 10}, {-40, 110}}},
      {2, {{10, 10}, {10, 110}, {60, 140}, {60, 40}, {60, -60}, {10, -90}, {-40, -120}, {-40, -20}, {-40, 80}}},
  };
  canvas doc;
  doc.width = 100;
  doc.height = 50;
  doc.pattern_offset = 30;
  host.main_drawing_buffer = &doc;
  host.main_drawing_picture = &doc;
  for (const Case& c : cases) {
    doc.is_pattern = c.kind != 0;
    doc.pattern_type = c.kind;
    offered().clear();
    int position[2] = {10 << 16, 10 << 16};
    enumerate_pattern_symmetries(&doc, Point{10, 10}, position, nullptr, record_alias);
    EXPECT_EQ(offered(), c.expected) << "kind " << c.kind;
  }
  host.main_drawing_buffer = nullptr;
  host.main_drawing_picture = nullptr;
}

TEST_F(EngineTest, GrainComesFromThePaperOrTheHostForLongRuns) {
  std::vector<unsigned char> paper(300 * 64);
  for (size_t i = 0; i < paper.size(); ++i) paper[i] = static_cast<unsigned char>(i * 7);
  host.sGrainBody = paper.data();
  host.sGrainCols = 64;
  host.sGrainRows = 64;
  host.sGrainTiledCols = 300;
  host.grain_x_offset = host.grain_y_offset = 0;
  unsigned char* direct = brush_get_grain(-1, 2, 249);  // column -1 wraps to 63
  EXPECT_EQ(direct, paper.data() + 300 * 2 + 63);
  unsigned char* fetched = brush_get_grain(-1, 2, 250);
  EXPECT_TRUE(fetched < paper.data() || fetched >= paper.data() + paper.size());  // the thread's buffer
  host.sGrainBody = nullptr;
}

TEST_F(EngineTest, GrainPixelWrapsIntoThePaper) {
  std::vector<unsigned char> paper(130 * 128);
  for (size_t i = 0; i < paper.size(); ++i) paper[i] = static_cast<unsigned char>(i * 13 + 5);
  host.sGrainBody = paper.data();
  host.sGrainCols = 128;
  host.sGrainRows = 128;
  host.sGrainTiledCols = 130;
  EXPECT_EQ(grain_load_pixel(-1, -1), paper[130 * 127 + 127]);
  EXPECT_EQ(grain_load_pixel(128, 129), paper[130 * 1 + 0]);
  EXPECT_EQ(grain_load_pixel(5, 7), paper[130 * 7 + 5]);
  host.sGrainBody = nullptr;
  const int16_t median = host.sGrainMedian;
  host.sGrainMedian = 99;
  EXPECT_EQ(grain_load_pixel(5, 7), 99);
  host.sGrainMedian = median;
}

// A dab clipped by the tile and the picture edge: one column with width 6 at h = -5, none with
// width 5, and spans that stop at the picture's last column.
TEST_F(EngineTest, TileProcedureClipsToTileAndPicture) {
  struct Seen {
    int x, y, count;
  };
  static std::vector<Seen> seen;
  auto recorder = [](VectorBrushMessage* m, BrushStateRec*) { seen.push_back({m->x, m->y, m->count}); };
  canvas doc;
  doc.width = 250;  // the second tile column holds 10 picture columns
  doc.height = 100;
  ITile* tile = ITileManager::AllocTile();
  ASSERT_NE(tile, nullptr);
  tileinfo info;
  info.tiles[0] = tile;
  info.width = info.height = kTileSide;
  VectorProc saved = vectorproc;
  vectorproc = recorder;
  struct Case {
    int width, corner_h, tile_left, expected_spans, expected_count;
  };
  const Case cases[] = {{5, -5, 0, 0, 0}, {6, -5, 0, 4, 1}, {20, 0, 240, 4, 10}};
  for (const Case& c : cases) {
    auto block = make_dab(4, c.width, 2, c.width / 2);
    info.left = static_cast<short>(c.tile_left);
    seen.clear();
    regular_tile(header_of(block), Point{10, static_cast<int16_t>(c.corner_h)}, &info, &doc, state);
    ASSERT_EQ(static_cast<int>(seen.size()), c.expected_spans) << "width " << c.width;
    for (const Seen& s : seen) EXPECT_EQ(s.count, c.expected_count);
    if (!seen.empty()) EXPECT_EQ(seen.front().y, 10);
  }
  vectorproc = saved;
  ITileManager::instance()->FreeTile(tile);
}

// The procedure choice by method, as one table: store, tile and span procedure.
TEST_F(EngineTest, ProcedureChoiceByMethod) {
  struct Case {
    int pen_type;
    int32_t dab_type;
    StoreProc store;
    DabTileProc tile;
    VectorProc vector;
  };
  const Case cases[] = {
      {1, kDabCircular, pen_store, regular_tile, flat_overwrite},
      {2, kDabCircular, pen_store, regular_tile, pen_opacity},
      {3, kDabCircular, pen_store, regular_tile, pen_subtractive},
      {5, kDabCircular, pen_store, grain_tile, grain_pen_opacity},
      {7, kDabCircular, pen_store, grain_tile, grain_threshold_overwrite},
      {8, kDabCircular, pen_store, grain_tile, grain_bandpass_opacity},
      {9, kDabCircular, pen_store, grain_tile, grain_bandpass_subtractive},
      {10, kDabCircular, pen_store, regular_tile, bandpass_subtractive},
      {11, kDabCircular, clone_store, regular_clone_tile, clone_pen_opacity},
      {12, kDabCircular, clone_store, grain_clone_tile, grain_clone_opacity},
      {14, kDabCircular, clone_store, grain_clone_tile, grain_clone_bandpass_opacity},
      {16, kDabCircular, pen_store, regular_tile, mask_colorize},
      {40, kDabCircular, pen_store, grain_tile, grain_colorize},
      {46, kDabCircular, pen_store, grain_tile, pen_alpha_blend},
      {18, kDabCircular, clone_store, drop_clone_tile, vector_nop},
      {19, kDabCircular, pen_store, regular_tile, pen_remove_density},
      {21, kDabCircular, pen_store, grain_tile, grain_threshold_subtractive},
      {22, kDabCircular, wet_store, grain_wet_tile, vector_nop},  // its span procedure is not installed
      {23, kDabCircular, wet_store, grain_wet_tile, pen_subtractive},  // installed by the media module
      {41, kDabCircular, digital_wet_store, grain_digital_wet_tile, grain_digital_wet_subtractive},
      {42, kDabCircular, digital_wet_store, grain_digital_wet_tile, digital_wet_remove_density},
      {43, kDabCircular, digital_wet_store, grain_digital_wet_tile, digital_wet_diffuse_subtractive},
      {45, kDabCircular, digital_wet_store, grain_digital_wet_tile, grain_marker_opacity},
      {15, kDabCircular, pen_store, regular_tile, pen_eraser},  // the document: covered with its paper
      {2, kDabEraser, eraser_store, eraser_tile, vector_nop},
  };
  const bool mmx = g_BrushEngine_MMX, sse = g_BrushEngine_SSE;
  SelectBrushEngineProcessorOptions(false, false);
  const MediaSpanProcs saved_media = media_span_procs;
  media_span_procs.wet_remove_density = pen_subtractive;  // stand-ins for the media modules' procedures
  auto check = [&](const Case& c) {
    host.bdef.pen_type = static_cast<int16_t>(c.pen_type);
    host.bdef.dab_type = c.dab_type;
    set_pen_type();
    EXPECT_EQ(current_store_proc(), c.store) << c.pen_type;
    EXPECT_EQ(tileproc, c.tile) << c.pen_type;
    EXPECT_EQ(vectorproc, c.vector) << c.pen_type;
    EXPECT_EQ(host.bdef.wet, c.pen_type >= 22 && c.pen_type <= 30);
  };
  for (const Case& c : cases) check(c);
  // The mask methods on the picture, and every method into a channel: the one-byte procedures.
  const Case mask_methods[] = {
      {34, kDabCircular, pen_mask_store, regular_mask_tile, pen_mask},
      {35, kDabCircular, pen_mask_store, regular_mask_tile, flat_mask_overwrite},
      {36, kDabCircular, pen_mask_store, grain_mask_tile, grain_bandpass_opacity_mask},
      {39, kDabCircular, pen_mask_store, regular_mask_tile, pen_zbuf_mask},
  };
  const Case channel[] = {
      {1, kDabCircular, pen_mask_store, regular_mask_tile, flat_mask_overwrite},
      {2, kDabCircular, pen_mask_store, regular_mask_tile, pen_mask},
      {3, kDabCircular, pen_mask_store, regular_mask_tile, pen_subtractive_mask},
      {5, kDabCircular, pen_mask_store, grain_mask_tile, grain_pen_opacity_mask},
      {7, kDabCircular, pen_mask_store, grain_mask_tile, grain_threshold_overwrite_mask},
      {12, kDabCircular, pen_mask_store, grain_mask_tile, grain_bandpass_opacity_mask},
      {15, kDabCircular, pen_mask_store, regular_mask_tile, mask_eraser},
      {21, kDabCircular, pen_mask_store, grain_mask_tile, grain_threshold_subtractive_mask},
      {24, kDabCircular, wet_store, grain_wet_tile, vector_nop},
      {42, kDabCircular, pen_store, grain_tile, vector_nop},
  };
  for (const Case& c : mask_methods) check(c);
  mask_entry target;
  target.type = 2;
  canvas document;
  document.current_mask = &target;
  host.main_buffer = &document;
  for (const Case& c : channel) check(c);
  // A method beyond 43 keeps what was chosen before.
  host.bdef.pen_type = 46;
  set_pen_type();
  EXPECT_EQ(vectorproc, vector_nop);
  document.current_mask = nullptr;
  host.main_buffer = nullptr;
  // With the SSE option the opacity compositor is its twin.
  SelectBrushEngineProcessorOptions(false, true);
  host.bdef.pen_type = 2;
  host.bdef.dab_type = kDabCircular;
  set_pen_type();
  EXPECT_EQ(vectorproc, pen_opacity_SSE);
  host.bdef.pen_type = 8;
  set_pen_type();
  EXPECT_EQ(vectorproc, grain_bandpass_opacity_SSE);
  host.bdef.pen_type = 46;  // the alpha blend has no twin
  set_pen_type();
  EXPECT_EQ(vectorproc, pen_alpha_blend);
  SelectBrushEngineProcessorOptions(mmx, sse);
  media_span_procs = saved_media;
  // A paper with directional grain takes the grain methods' store.
  auto saved_directional = glbFunc.Paper_GetDirectionalGrain;
  glbFunc.Paper_GetDirectionalGrain = [] { return true; };
  host.bdef.pen_type = 4;
  set_pen_type();
  EXPECT_EQ(current_store_proc(), dirgrain_store);
  host.bdef.pen_type = 2;
  set_pen_type();
  EXPECT_EQ(current_store_proc(), pen_store);
  glbFunc.Paper_GetDirectionalGrain = saved_directional;
  install_store_proc(nullptr);
}

namespace {

struct Message {
  uint16_t mode;
  uint32_t* dst;
  uint32_t* aux;
  uint32_t* depth;
  int x, y, count;
  char which;
};
std::vector<Message>& messages() {
  static std::vector<Message> m;
  return m;
}
template <char Which>
void record_message(VectorBrushMessage* m, BrushStateRec*) {
  messages().push_back({m->mode, m->dst, m->aux, m->depth, m->x, m->y, m->count, Which});
}

// Four tiles at picture position (240, 0) of a 300 x 300 picture.
struct FourTiles {
  ITile* tiles[4];
  tileinfo info;
  FourTiles() {
    for (int k = 0; k < 4; ++k) {
      tiles[k] = ITileManager::AllocTile();
      info.tiles[k] = tiles[k];
    }
    info.left = 0;
    info.top = 240;
    info.width = info.height = kTileSide;
  }
  ~FourTiles() {
    for (ITile* t : tiles) ITileManager::instance()->FreeTile(t);
  }
  uint32_t* at(int k, int row, int col) { return tiles[k]->data + row * kTileSide + col; }
};

}  // namespace

// The wet members write the wet row and carry the matching row of the tile beside it.
TEST_F(EngineTest, WetTileMembersPairTheWetAndAuxRows) {
  canvas doc;
  doc.width = 300;
  doc.height = 300;
  FourTiles t;
  auto block = make_dab(3, 4, 1, 2);
  VectorProc saved = vectorproc;
  vectorproc = record_message<'v'>;
  state->drawing_mode = 2;
  struct Case {
    DabTileProc proc;
    int dest_slot, aux_slot;
  };
  for (const Case& c : {Case{grain_wet_tile, 2, 1}, Case{grain_digital_wet_tile, 3, 0}}) {
    messages().clear();
    c.proc(header_of(block), Point{5, 7}, &t.info, &doc, state);
    ASSERT_EQ(messages().size(), 3u);
    for (int r = 0; r < 3; ++r) {
      const Message& m = messages()[r];
      EXPECT_EQ(m.mode, 0xA000 | 2);
      EXPECT_EQ(m.dst, t.at(c.dest_slot, 5 + r, 7));
      EXPECT_EQ(m.aux, t.at(c.aux_slot, 5 + r, 7));
      EXPECT_EQ(m.x, 7);
      EXPECT_EQ(m.y, 245 + r);
    }
  }
  // Without the aux tile nothing is painted.
  t.info.tiles[1] = nullptr;
  messages().clear();
  grain_wet_tile(header_of(block), Point{5, 7}, &t.info, &doc, state);
  EXPECT_TRUE(messages().empty());
  vectorproc = saved;
}

// The eraser erases colour on the document and transparency on a layer, limits depth where
// there is a depth tile, and removes digital-wet paint; vectorproc comes back unchanged.
TEST_F(EngineTest, EraserTileRunsItsPasses) {
  canvas doc;
  doc.width = doc.height = 300;
  layer lay;
  lay.width = lay.height = 300;
  FourTiles t;
  auto block = make_dab(2, 3, 1, 1);
  const MediaSpanProcs saved_media = media_span_procs;
  media_span_procs.pen_eraser = record_message<'e'>;
  media_span_procs.mask_eraser = record_message<'m'>;
  media_span_procs.vp_pen_limit = record_message<'d'>;
  media_span_procs.digital_wet_remove_density = record_message<'w'>;
  const bool mmx = g_BrushEngine_MMX, sse = g_BrushEngine_SSE;
  SelectBrushEngineProcessorOptions(false, false);
  vectorproc = record_message<'x'>;
  host.main_drawing_buffer = &doc;
  state->opacity = 0x8000;
  auto passes = [&](picture* pic) {
    messages().clear();
    eraser_tile(header_of(block), Point{10, 20}, &t.info, pic, state);
    std::string order;
    for (const Message& m : messages()) order += m.which;
    return order;
  };
  // The document, no depth, no digital wet: one colour pass of two rows.
  host.main_drawing_picture = &doc;
  t.info.tiles[2] = nullptr;
  EXPECT_EQ(passes(&doc), "ee");
  EXPECT_EQ(messages()[0].dst, t.at(0, 10, 20));
  // A layer: the transparency byte of each pixel.
  host.main_drawing_picture = &lay;
  EXPECT_EQ(passes(&lay), "mm");
  EXPECT_EQ(reinterpret_cast<unsigned char*>(messages()[0].dst),
            reinterpret_cast<unsigned char*>(t.at(0, 10, 20)) + 3);
  EXPECT_EQ(state->mask_param, 4);
  // Depth and digital wet present.
  t.info.tiles[2] = t.tiles[2];
  t.info.databases[3] = reinterpret_cast<IPictureDatabase*>(&t);  // only its presence is asked
  doc.digital_wet = reinterpret_cast<DigitalWet*>(&t);
  host.main_drawing_picture = &doc;
  host.bdef.pen_type = 42;
  EXPECT_EQ(passes(&doc), "eeddww");
  EXPECT_EQ(messages()[2].depth, t.at(2, 10, 20));
  EXPECT_EQ(messages()[4].dst, t.at(3, 10, 20));
  EXPECT_EQ(state->depth, 0x8000);
  EXPECT_EQ(impastovectorproc, nullptr);
  // The marker methods keep their wet paint.
  host.bdef.pen_type = 45;
  EXPECT_EQ(passes(&doc), "eedd");
  EXPECT_EQ(vectorproc, record_message<'x'>);
  doc.digital_wet = nullptr;
  host.main_drawing_picture = nullptr;
  host.main_drawing_buffer = nullptr;
  vectorproc = nullptr;
  media_span_procs = saved_media;
  SelectBrushEngineProcessorOptions(mmx, sse);
}

TEST_F(EngineTest, MaskTableRunsFromBackgroundToCurrentColour) {
  host.BSR.bkg_color = 0x00FFFFFF;
  host.BSR.cur_color = 0x00102030;
  build_mask_table();
  ASSERT_NE(host.BSR.mask_table, nullptr);
  const auto* table = static_cast<const uint32_t*>(host.BSR.mask_table);
  EXPECT_EQ(table[0], 0x00FFFFFFu);
  EXPECT_EQ(table[255], 0x00102030u);
  const uint32_t mid = table[128];
  EXPECT_LT(mid & 0xFF, 0xFFu);
  EXPECT_GT(mid & 0xFF, 0x30u);
  // Rebuilt in place when the colour changes.
  host.BSR.cur_color = 0x00000000;
  build_mask_table();
  EXPECT_EQ(static_cast<const uint32_t*>(host.BSR.mask_table), table);
  EXPECT_EQ(table[255], 0u);
  DisposePtr(static_cast<char*>(const_cast<void*>(host.BSR.mask_table)));
  host.BSR.mask_table = nullptr;
}
