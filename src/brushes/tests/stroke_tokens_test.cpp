// Stroke tokens: the packed multipoint form byte for byte, the runs a stroke records, the text
// form both ways, and damaged payloads and lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "brush_test_support.h"
#include "brushes/stroke_tokens.h"

namespace {

constexpr int32_t kOne = 0x10000;

BrushSavePnt point(double x, double y, uint32_t time, int32_t pressure, int32_t tilt = 0) {
  BrushSavePnt p;
  p.x = static_cast<int32_t>(x * 65536);
  p.y = static_cast<int32_t>(y * 65536);
  p.time = time;
  p.pressure = pressure;
  p.tilt = tilt;
  p.wheel = kOne;
  return p;
}

// Token numbers and point counts of a stored stream.
std::vector<std::string> runs(const Bytes& bytes) {
  std::vector<std::string> out;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const int token = bytes[at] << 8 | bytes[at + 1];
    const size_t length = size_t{bytes[at + 4]} << 24 | bytes[at + 5] << 16 | bytes[at + 6] << 8 | bytes[at + 7];
    std::string run = std::to_string(token);
    if (token == 335) {
      run += 'x';
      run += std::to_string(bytes[at + 8] << 8 | bytes[at + 9]);
    }
    out.push_back(run);
    if (length < 8) break;
    at += length;
  }
  return out;
}

Bytes record_stroke(const std::vector<BrushSavePnt>& points) {
  RecordingChannel recording;
  rec_stroke_start();
  for (BrushSavePnt p : points) rec_point(&p);
  rec_stroke_end();
  return recording.bytes();
}

class StrokeTokensTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(brush_scripts_ready()); }
};

TEST_F(StrokeTokensTest, WorkedExampleByteForByte) {
  const BrushSavePnt p[2] = {point(100.0, 50.5, 1000, 0x8000), point(101.25, 49.75, 1002, 0xC000)};
  const Bytes expected = {0x01, 0x4F, 0, 0, 0, 0, 0, 0x30, 0, 2, 0, 0x64, 0, 0, 0, 0x32, 0x80, 0, 0, 0, 0x03, 0xE8,
                          0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
                          0x01, 0x40, 0xFF, 0x40, 0x02, 0xC0};
  EXPECT_EQ(encode_stroke_points(p, 2), expected);

  BrushSavePnt tilted[2] = {p[0], p[1]};
  tilted[1].tilt = 0x4000;
  const Bytes t = encode_stroke_points(tilted, 2);
  ASSERT_EQ(t.size(), 50u);
  EXPECT_EQ(t[3], 0x04);
  EXPECT_EQ(Bytes(t.end() - 8, t.end()), (Bytes{0x01, 0x40, 0xFF, 0x40, 0x02, 0xC0, 0x40, 0x00}));

  BrushSavePnt far[2] = {p[0], p[1]};
  far[1].x = p[0].x + 200 * 65536;
  const Bytes f = encode_stroke_points(far, 2);
  EXPECT_EQ(f[3], 0x01);
  EXPECT_EQ(Bytes(f.begin() + 42, f.begin() + 46), (Bytes{0x00, 0xC8, 0x00, 0x00}));

  EXPECT_EQ(print_script(encode_stroke_points(p, 1)),
            "pnt x  100.00 y   50.50 time 1000 prs 0.50 tlt 0.00 brg 0.00 whl 1.00 rot 0.00\n");
}

TEST_F(StrokeTokensTest, StrokesRecordTheirTokenRuns) {
  struct Case {
    int points;
    std::vector<std::string> runs;
  } const cases[] = {
      {1, {"1", "334", "3"}},
      {20, {"1", "335x20", "3"}},
      {21, {"1", "335x20", "334", "3"}},
      {22, {"1", "335x20", "335x2", "3"}},
      {45, {"1", "335x20", "335x20", "335x5", "3"}},
  };
  for (const Case& c : cases) {
    std::vector<BrushSavePnt> points;
    for (int i = 0; i < c.points; ++i) points.push_back(point(10 + i * 0.5, 20, 100 + i, 0x8000));
    EXPECT_EQ(runs(record_stroke(points)), c.runs) << c.points;
  }
  const Bytes single = record_stroke({point(1, 2, 3, kOne)});
  EXPECT_EQ(Bytes(single.begin() + 8, single.begin() + 16), (Bytes{0x01, 0x4E, 0, 0, 0, 0, 0, 40}));
}

TEST_F(StrokeTokensTest, PackingLimits) {
  BrushSavePnt p[2] = {point(0, 0, 0, 0), point(0, 0, 0, 0)};
  p[1].x = 8388606;
  EXPECT_EQ(encode_stroke_points(p, 2)[3], 0);
  p[1].x = 8388607;
  EXPECT_EQ(encode_stroke_points(p, 2)[3], 0x01);
  p[1].x = -8388607;
  EXPECT_EQ(encode_stroke_points(p, 2)[3], 0x01);

  // Pressure 0xFF80 and 1.0 both become 0xFF and read back as 1.0; a column of 0xFFFF is 1.0.
  BrushSavePnt q[4] = {point(0, 0, 0, 0), point(1, 0, 1, 0xFF80), point(2, 0, 2, kOne, 0xFFFF),
                       point(3, 0, 3, 0x100, kOne)};
  const Bytes token = encode_stroke_points(q, 4);
  std::vector<BrushSavePnt> back;
  ASSERT_TRUE(decode_stroke_points(335, token[3], token.data() + 8, token.size() - 8, back));
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(back[1].pressure, kOne);
  EXPECT_EQ(back[2].pressure, kOne);
  EXPECT_EQ(back[2].tilt, kOne);
  EXPECT_EQ(back[3].tilt, kOne);
  EXPECT_EQ(back[3].pressure, 0x100);

  // A 300-tick gap is written as 255; later points come back 45 ticks early.
  BrushSavePnt r[3] = {point(0, 0, 1000, 0), point(1, 0, 1300, 0), point(2, 0, 1302, 0)};
  const Bytes timed = encode_stroke_points(r, 3);
  EXPECT_EQ(timed[42 + 4], 255);
  ASSERT_TRUE(decode_stroke_points(335, timed[3], timed.data() + 8, timed.size() - 8, back));
  EXPECT_EQ(back[1].time, 1255u);
  EXPECT_EQ(back[2].time, 1257u);
}

TEST_F(StrokeTokensTest, RecordedStrokesPrintAndParseBackToTheSameTokens) {
  std::mt19937 random(7);
  for (int stroke = 0; stroke < 12; ++stroke) {
    std::vector<BrushSavePnt> points;
    const int count = 1 + static_cast<int>(random() % 47);
    int32_t x = static_cast<int32_t>(random() % 2000000) - 1000000, y = -static_cast<int32_t>(random() % 900000);
    uint32_t time = random() % 5000;
    for (int i = 0; i < count; ++i) {
      BrushSavePnt p;
      x += static_cast<int32_t>(random() % (stroke % 3 == 0 ? 20000000 : 400000)) - (stroke % 3 == 0 ? 10000000 : 200000);
      y += static_cast<int32_t>(random() % 300000) - 150000;
      time += random() % (stroke % 4 == 1 ? 400 : 6);
      p.x = x;
      p.y = y;
      p.time = time;
      p.pressure = static_cast<int32_t>(random() % (kOne + 1));
      p.tilt = stroke % 2 ? static_cast<int32_t>(random() % (kOne + 1)) : 0x2000;
      p.bearing = static_cast<int32_t>(random() % (kOne + 1));
      p.wheel = stroke % 5 ? kOne : static_cast<int32_t>(random() % (kOne + 1));
      p.rotation = stroke % 3 ? 0 : static_cast<int32_t>(random() % (kOne + 1));
      points.push_back(p);
    }
    const Bytes recorded = record_stroke(points);
    const std::string text = print_script(recorded);
    EXPECT_EQ(parse_script(text), recorded) << text;
    EXPECT_EQ(err_code, 0);
  }
}

TEST_F(StrokeTokensTest, OlderTokensAndTheTextForm) {
  // Token 2 carries six fields; it prints with wheel 1 and rotation 0.
  const Bytes token2 = {0, 2, 0, 0, 0, 0, 0, 32, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 5, 0, 1, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0};
  EXPECT_EQ(print_script(token2), "pnt x    1.00 y    2.00 time 5 prs 1.00 tlt 0.25 brg 0.00 whl 1.00 rot 0.00\n");
  // A pnt line without "whl" parses with wheel 0; a 335 with one point lists only that point.
  const Bytes parsed = parse_script("stroke_start\npnt x 1 y 2 time 3 prs 0.5 tlt 0 brg 0\nstroke_end\n");
  EXPECT_EQ(err_code, 0);
  ASSERT_EQ(runs(parsed), (std::vector<std::string>{"1", "334", "3"}));
  EXPECT_EQ(Bytes(parsed.begin() + 8 + 8 + 24, parsed.begin() + 8 + 8 + 28), (Bytes{0, 0, 0, 0}));
  const Bytes one = {0x01, 0x4F, 0, 0, 0, 0, 0, 42, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                     0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(print_script(one), "pnt x    1.00 y    1.00 time 1 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00\n");
}

TEST_F(StrokeTokensTest, DamagedPayloadsAndLinesAreRefused) {
  std::vector<BrushSavePnt> points;
  for (int i = 0; i < 5; ++i) points.push_back(point(i * 3.0, i, 10 + i, 0x4000, i * 100));
  const Bytes token = encode_stroke_points(points.data(), 5);
  std::vector<BrushSavePnt> back;
  for (size_t cut = 0; cut + 1 < token.size() - 8; ++cut) {
    // A copy of exactly the cut size, so a read past it is caught.
    const Bytes payload(token.begin() + 8, token.begin() + 8 + cut);
    EXPECT_FALSE(decode_stroke_points(335, token[3], payload.data(), payload.size(), back)) << cut;
    EXPECT_TRUE(back.empty());
  }
  struct Garbled {
    const char* what;
    int offset;
    unsigned char value;
  } const garbled[] = {{"no points", 9, 0}, {"negative count", 8, 0x80}, {"count too large", 9, 6},
                       {"unknown column flag", 3, 0x44}, {"column flag without its bytes", 3, 0x0C}};
  for (const Garbled& g : garbled) {
    Bytes bad = token;
    bad[g.offset] = g.value;
    EXPECT_FALSE(decode_stroke_points(335, bad[3], bad.data() + 8, bad.size() - 8, back)) << g.what;
  }
  EXPECT_FALSE(decode_stroke_points(334, 0, token.data() + 8, 31, back));
  EXPECT_FALSE(decode_stroke_points(99, 0, token.data() + 8, token.size() - 8, back));

  // The handler refuses a header whose length runs past the session, and prints nothing.
  Bytes cut = token;
  cut.resize(cut.size() - 3);
  EXPECT_EQ(print_script(cut), "");

  const char* bad_lines[] = {
      "pnt x 1 y 2\n", "pnt x 1 y 2 time\n", "pnt x 1 yy 2 time 3\n", "pnt x one y 2 time 3\n",
      "pnt x 1 y 2 time 3 prs 0.5 tlt 0.1\n", "pnt x 1 y 2 time 3 prs 0.5 tlt 0 brg 0 whl 1 rot 0 extra\n",
      "pnt x 1 y 2 time 3 prs\n"};
  for (const char* line : bad_lines) {
    session_channel* channel = token_start(kChannelMemory, 0);
    nrecpoint = 0;
    std::string text = line + 4;  // the reader hands the handler the text after the keyword
    char* cursor = text.data();
    EXPECT_FALSE(proc_point(kScriptParse, channel, nullptr, &cursor, false)) << line;
    EXPECT_EQ(nrecpoint, 0) << line;
    EXPECT_EQ(channel->cursor, *channel->buffer) << line;
    token_end(channel);
    session_term(channel);
    session_free(channel);
  }
}

}  // namespace
