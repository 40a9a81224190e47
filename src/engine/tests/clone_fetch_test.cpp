#include <array>
#include <vector>

#include "document/items.h"
#include "engine/clone_mapping.h"
#include "engine_test_host.h"

using engine_test::RasterEngineTest;

namespace {

// Every pixel of the fetch fixtures' sources tells its own row and column.
uint32_t fetch_code(int row, int column) { return static_cast<uint32_t>(row << 8 | column); }

class CloneFetchTest : public RasterEngineTest {
 protected:
  layer source;
  canvas* doc = nullptr;
  TessaryGlobalFunctions saved;

  void SetUp() override {
    RasterEngineTest::SetUp();
    saved = glbFunc;
    host.clone_max = host.clone_cnt = 0;
    host.clone_awaiting = 0;
    host.clone_delta_h = host.clone_delta_v = 0;
    host.clone_source = &source;
  }
  void TearDown() override {
    glbFunc = saved;
    host.clone_source = nullptr;
    host.main_buffer = nullptr;
    host.clone_max = host.clone_cnt = 0;
    source.pd.release();
    delete doc;
    RasterEngineTest::TearDown();
  }
  // A source of rows x columns whose pixels hold their own positions.
  void make_source(int rows, int columns) {
    source.width = static_cast<int16_t>(columns);
    source.height = static_cast<int16_t>(rows);
    picture_database::new_database(source.pd, &source, source.width, source.height, 0, tile_data_pixels, false, 0.0,
                                   0.0);
    ASSERT_TRUE(source.pd.valid());
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        unsigned v = fetch_code(r, c);
        source.pd->pb_put(static_cast<short>(r), static_cast<short>(c), 1, &v);
      }
  }
  void make_pattern(int rows, int columns, int kind, int shift) {
    make_source(rows, columns);
    source.is_pattern = 1;
    source.pattern_type = static_cast<int16_t>(kind);
    source.pattern_offset = static_cast<int16_t>(shift);
  }
  template <typename Fetch>
  std::vector<uint32_t> run(Fetch fetch, int row, int column, int count, uint32_t before = 0xABABABABu) {
    std::vector<uint32_t> out(count, before);
    fetch(static_cast<short>(row), static_cast<short>(column), static_cast<short>(count), out.data());
    return out;
  }
};

}  // namespace

// Repeating sources are read along the pattern row; kinds 2 and 3 shift each repetition.
TEST_F(CloneFetchTest, PatternSourcesWrapByTheirKind) {
  make_pattern(6, 10, 1, 0);
  std::vector<uint32_t> expected;
  for (int c : {8, 9}) expected.push_back(fetch_code(2, c));
  for (int k = 0; k < 2; ++k)
    for (int c = 0; c < 10; ++c) expected.push_back(fetch_code(2, c));
  for (int c = 0; c < 3; ++c) expected.push_back(fetch_code(2, c));
  EXPECT_EQ(run(clone_get, 2, 18, 25), expected);
  EXPECT_EQ(run(clone_get, -4, -1, 1)[0], fetch_code(2, 9));  // negative positions wrap too

  source.pattern_type = 3;  // each repetition to the right moves the pattern 4 rows down
  source.pattern_offset = 4;
  auto three = run(clone_get, 1, 8, 14);
  EXPECT_EQ(three[0], fetch_code(1, 8));
  EXPECT_EQ(three[2], fetch_code(3, 0));  // row 1 - 4, modulo 6
  EXPECT_EQ(three[12], fetch_code(5, 0));  // and again at the next wrap
  EXPECT_EQ(run(clone_get, 0, 12, 1)[0], fetch_code(2, 2));

  source.pattern_type = 2;  // each repetition downwards moves the pattern 4 columns right
  for (int c : {0, 3, 6, 9}) EXPECT_EQ(run(clone_get, -1, c, 1)[0], fetch_code(5, (c + 4) % 10)) << c;
  auto two = run(clone_get, -1, 0, 23);
  EXPECT_EQ(two[6], fetch_code(5, 0));
  EXPECT_EQ(two[22], fetch_code(5, 6));

  source.pattern_type = 4;  // no wrap rule: nothing is written
  EXPECT_EQ(run(clone_get, 0, 0, 3), std::vector<uint32_t>(3, 0xABABABABu));
}

// A source that ends: clone_get fills off the source with the source fill, clone_get_lum with
// black, and the composited fetch leaves those pixels alone.
TEST_F(CloneFetchTest, BoundedSourcesFillOrKeepWhatLiesOff) {
  const uint32_t keep = 0xABABABABu;
  make_source(4, 10);
  struct Case {
    void (*fetch)(short, short, short, unsigned*);
    uint32_t fill;
  } cases[] = {{clone_get, 0xFFFFFFFFu}, {clone_get_lum, 0u}, {clone_get_composited, keep}};
  for (const Case& k : cases) {
    auto left = run(k.fetch, 1, -3, 6);
    EXPECT_EQ(left, (std::vector<uint32_t>{k.fill, k.fill, k.fill, fetch_code(1, 0), fetch_code(1, 1),
                                           fetch_code(1, 2)}));
    auto right = run(k.fetch, 3, 8, 4);
    EXPECT_EQ(right, (std::vector<uint32_t>{fetch_code(3, 8), fetch_code(3, 9), k.fill, k.fill}));
    EXPECT_EQ(run(k.fetch, 4, 0, 2), std::vector<uint32_t>(2, k.fill));    // below the last row
    EXPECT_EQ(run(k.fetch, 0, -5, 5), std::vector<uint32_t>(5, k.fill));   // ends at column 0
    EXPECT_EQ(run(k.fetch, 0, 10, 2), std::vector<uint32_t>(2, k.fill));   // starts past the last
  }
  // A document source fills with its paper colour.
  doc = new canvas;
  doc->width = 10;
  doc->height = 4;
  doc->paper_colour = 0x00112233;
  doc->pd = source.pd;
  host.clone_source = doc;
  EXPECT_EQ(run(clone_get, 0, -1, 1)[0], 0x00112233u);
  EXPECT_EQ(run(clone_get_lum, 0, -1, 1)[0], 0u);
  doc->pd.release();
  host.clone_source = &source;

  // No clone source: nothing is written.
  host.clone_source = nullptr;
  EXPECT_EQ(run(clone_get, 0, 0, 3), std::vector<uint32_t>(3, keep));
  EXPECT_EQ(run(clone_get_composited, 0, 0, 3), std::vector<uint32_t>(3, keep));
}

// The offset clone types map the run in clone_get; the composited fetch takes it as offset
// already and reads a document source through the document's compositor.
TEST_F(CloneFetchTest, OffsetsAndTheCompositedDocument) {
  make_source(8, 8);
  host.clone_max = 1;
  host.clone_delta_h = 2;
  host.clone_delta_v = 3;
  EXPECT_EQ(run(clone_get, 1, 1, 2), (std::vector<uint32_t>{fetch_code(4, 3), fetch_code(4, 4)}));
  EXPECT_EQ(run(clone_get_composited, 1, 1, 1)[0], fetch_code(1, 1));

  static std::array<int, 3> asked;
  glbFunc.pb_get_composited = [](canvas*, int16_t row, int16_t column, int16_t count, uint32_t* out) {
    asked = {row, column, count};
    for (int i = 0; i < count; ++i) out[i] = 0x00C0FFEEu;
  };
  doc = new canvas;
  doc->width = doc->height = 8;
  doc->pd = source.pd;
  host.clone_source = doc;
  EXPECT_EQ(run(clone_get_composited, 5, -2, 4),
            (std::vector<uint32_t>{0xABABABABu, 0xABABABABu, 0x00C0FFEEu, 0x00C0FFEEu}));
  EXPECT_EQ(asked, (std::array<int, 3>{5, 0, 2}));
  EXPECT_EQ(run(clone_get, 0, 0, 1)[0], fetch_code(3, 2));  // the plain fetch reads its tiles
  doc->pd.release();
}

// Transformed clone types start from the document's paper; where the destination maps off the
// source the span operation makes it fully transparent.
TEST_F(CloneFetchTest, TransformedTypesResampleOverThePaper) {
  make_source(8, 8);
  doc = new canvas;
  doc->paper_colour = 0x00405060;
  host.main_buffer = doc;
  host.bdef.clone_type = 6;
  host.clone_max = host.clone_cnt = 3;
  const short dh[3] = {0, 10, 0}, dv[3] = {0, 0, 10};
  for (int k = 0; k < 3; ++k) {
    host.clone_dest_h[k] = host.clone_org_h[k] = dh[k];
    host.clone_dest_v[k] = host.clone_org_v[k] = dv[k];
  }
  refigure_clone_mapping();
  glbFunc.pb_get_tmap_neighborhood = [](picture*, int, int32_t, int32_t, uint32_t* top, uint32_t* bottom, uint16_t*,
                                        uint16_t*, FixRect*, int) { top[0] = top[1] = bottom[0] = bottom[1] = 7; };
  glbFunc.interpolate_neighborhood = [](uint32_t* top, uint32_t*, uint16_t, uint16_t) { return top[0]; };
  auto out = run(clone_get, 2, 6, 4);
  EXPECT_EQ(out, (std::vector<uint32_t>{7, 7, 0xFF405060u, 0xFF405060u}));
  host.main_buffer = nullptr;  // no document: all bits
  EXPECT_EQ(run(clone_get, 2, 20, 1)[0], 0xFFFFFFFFu);
}
