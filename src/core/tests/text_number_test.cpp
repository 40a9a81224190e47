#include "core/text_number.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextNumber, ZeroTerminatedStrings) {
  char buf[32];
  char* end = cpystr(buf, "abc");
  EXPECT_EQ(end, buf + 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(cpystr(end, "de"), buf + 5);  // chaining
  EXPECT_STREQ(buf, "abcde");

  EXPECT_TRUE(cmpbuf("abXd", "abYd", 2));
  EXPECT_FALSE(cmpbuf("abXd", "abYd", 3));
  EXPECT_TRUE(cmpbuf("a", "b", 0));
  EXPECT_TRUE(cmpbuf("a", "b", -1));

  char text[] = "Mixed Case \xE9z!";
  upper(text, static_cast<short>(std::strlen(text)));
  EXPECT_STREQ(text, "MIXED CASE \xE9Z!");  // bytes of 128 and above untouched
  lower(text, 5);
  EXPECT_STREQ(text, "mixed CASE \xE9Z!");
  lower(text, 0);
  lower(text, -4);
  EXPECT_STREQ(text, "mixed CASE \xE9Z!");

  EXPECT_EQ(scnstr("abccd", 'c'), 2);
  EXPECT_EQ(scnstr("abccd", 'z'), 5);
  EXPECT_EQ(scnstr("abccd", '\0'), 5);
}

TEST(TextNumber, DecimalText) {
  struct Case { const char* text; short value; };
  const Case cases[] = {{"1a2", 12}, {"-7", -7}, {"", 0}, {"-", 0}, {"32767", 32767},
                        {"x-5", 5},  // only a leading minus counts
                        {"70000", static_cast<short>(70000 - 65536)}};
  for (const auto& c : cases) EXPECT_EQ(texttoint(c.text), c.value) << c.text;

  char buf[8];
  EXPECT_EQ(inttotext(buf, 0), buf + 1);
  EXPECT_STREQ(buf, "0");
  EXPECT_EQ(inttotext(buf, -120), buf + 4);
  EXPECT_STREQ(buf, "-120");
  inttotext(buf, 32767);
  EXPECT_STREQ(buf, "32767");
  inttotext(buf, -32768);
  EXPECT_STREQ(buf, "-32768");
}

TEST(TextNumber, RotateAndRects) {
  EXPECT_EQ(rotate(0x8001, 1), 3);
  EXPECT_EQ(rotate(0x1234, 16), 0x1234);
  EXPECT_EQ(rotate(0x1234, 0), 0x1234);
  EXPECT_EQ(rotate(0x1234, 4), 0x2341);
  EXPECT_EQ(rotate(0x1234, -4), 0x4123);  // -4 modulo 16 is 12

  Rect r{10, 20, 30, 40};
  TranslateRect(r, Point{-5, 7});
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.bottom, 25);
  EXPECT_EQ(r.left, 27);
  EXPECT_EQ(r.right, 47);
  Rect w{0, 32767, 0, 32767};
  TranslateRect(w, Point{0, 1});
  EXPECT_EQ(w.left, -32768);
  EXPECT_EQ(GetDoubleTime(), 32);
  DebugCStr("nothing happens");
}

TEST(TextNumber, LengthPrefixedStrings) {
  unsigned char p[256];
  ConvertCToPascalString("", p);
  EXPECT_EQ(p[0], 0);
  ConvertCToPascalString("hello", p);
  EXPECT_EQ(p[0], 5);
  EXPECT_EQ(std::memcmp(p + 1, "hello", 5), 0);
  char c[257];
  ConvertPascalToCString(p, c);
  EXPECT_STREQ(c, "hello");
  const std::string longer(300, 'x');
  ConvertCToPascalString(longer.c_str(), p);
  EXPECT_EQ(p[0], 255);
  ConvertPascalToCString(p, c);
  EXPECT_EQ(std::strlen(c), 255u);
}

}  // namespace
