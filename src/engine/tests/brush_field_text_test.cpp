// Text forms of single brush fields and the attribute dictionary of the variant file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "brush_attribute_table.h"
#include "core/fixed_point.h"
#include "engine/brush_definition.h"
#include "engine/brush_value_text.h"
#include "engine/brush_variant_xml.h"

namespace {

struct FloatCase {
  const char* text;
  bool ok;
  float value;
  int error;  // -1: error_code untouched
};

TEST(BrushFieldText, FloatReaderFollowsItsFourPhases) {
  const FloatCase cases[] = {
      {"-.5", true, -0.5f, -1},    {".5", true, 0.5f, -1},       {"5.", true, 5.0f, -1},
      {"0.50", true, 0.5f, -1},    {"-0.25", true, -0.25f, -1},  {"2.50", true, 2.5f, -1},
      {"1e-2", true, 0.01f, -1},   {"2.5e-1", true, 0.25f, -1},
      // An exponent without "-" scales up.
      {"2.5e1", true, 25.0f, -1},  {"1E2", true, 100.0f, -1},    {"1e35", true, 1e35f, -1},
      {".", false, 0.0f, 51},      {"-", false, 0.0f, 51},       {"", false, 0.0f, 51},
      {"1e", false, 1.0f, 51},     {"1e+2", false, 1.0f, 51},    {"1e36", false, 1.0f, 50},
      {" 0.5", false, 0.0f, 51},   {"+0.5", false, 0.0f, 51},    {"1.2.3", false, 1.2f, 51},
      {"-12x", false, 12.0f, 51},  {"5-", false, 5.0f, 51},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.text);
    BrushDefinition d;
    float field = 99.0f;
    EXPECT_EQ(d.string_to_float(field, c.text, false), c.ok);
    EXPECT_NEAR(field, c.value, std::fabs(c.value) * 1e-6f + 1e-7f);
    EXPECT_EQ(d.error_code, c.error);
    float free_form = 7.0f;
    EXPECT_EQ(string_to_float(free_form, c.text), c.ok);
  }
  BrushDefinition d;
  float angle = 0.0f;
  ASSERT_TRUE(d.string_to_float(angle, "90", true));
  EXPECT_FLOAT_EQ(angle, 1.5707963f);
}

TEST(BrushFieldText, FloatFormatterTrimsBlanksAndZeros) {
  struct Case {
    float value;
    const char* format;
    const char* text;
    int skipped;
  } const cases[] = {
      {0.5f, "%5.3f", "0.5", 0},   {1.0f, "%5.3f", "1.0", 0},    {12.34f, "%5.3f", "12.34", 0},
      {0.125f, "%5.3f", "0.125", 0}, {-0.25f, "%5.3f", "-0.25", 0}, {270.0f, "%6.1f", "270.0", 1},
      {3.0f, "%5.2f", "3.0", 1},   {0.0f, "%5.3f", "0.0", 0},    {100.0f, "%5.1f", "100.0", 0},
      {14.0f, "%5.1f", "14.0", 1}, {0.87f, "%7.2f", "0.87", 3},  {5.0f, "%d", "", 0},
  };
  for (const Case& c : cases) {
    if (std::strcmp(c.format, "%d") == 0) continue;
    char buffer[kBrushTextBufferSize];
    const char* text = format_float(c.value, c.format, buffer);
    EXPECT_STREQ(text, c.text) << c.format;
    EXPECT_EQ(text - buffer, c.skipped) << c.text;
  }
  char buffer[kBrushTextBufferSize];
  EXPECT_STREQ(format_bool(true, buffer), "True");
  EXPECT_STREQ(format_bool(false, buffer), "False");
  EXPECT_STREQ(format_pascal_string(nullptr, buffer), "");
}

TEST(BrushFieldText, ShortsColoursBooleansCodesAndData) {
  struct ShortCase {
    const char* text;
    bool ok;
    int16_t value;
    int error;
  } const shorts[] = {{"32767", true, 32767, -1}, {"-32768", true, -32768, -1}, {"32768", false, 5, 52},
                      {"999999999999", false, 5, 52}, {"--1", false, 5, 53}, {"1-", false, 5, 53},
                      {" 1", false, 5, 53}, {"", false, 5, 53}, {"-", false, 5, 53}};
  for (const ShortCase& c : shorts) {
    BrushDefinition d;
    int16_t field = 5;
    EXPECT_EQ(d.string_to_short(field, c.text), c.ok) << c.text;
    EXPECT_EQ(field, c.value) << c.text;
    EXPECT_EQ(d.error_code, c.error) << c.text;
  }

  BrushDefinition d;
  uint32_t colour = 7;
  ASSERT_TRUE(d.string_to_color(colour, "(255,0,128)"));
  EXPECT_EQ(colour, 0xFF0080u);
  char buffer[kBrushTextBufferSize];
  EXPECT_STREQ(BrushDefinition::format_color(0xFF0080u, buffer), "(255,0,128)");
  for (const char* bad : {"(256,0,0)", "(1, 2,3)", "(1,2,3) ", "(1,2)", "1,2,3", "(1,2,3", "(,1,2)"}) {
    colour = 7;
    BrushDefinition e;
    EXPECT_FALSE(e.string_to_color(colour, bad)) << bad;
    EXPECT_EQ(colour, 0u) << bad;
    EXPECT_EQ(e.error_code, 49) << bad;
  }

  uint8_t flag = 3;
  EXPECT_FALSE(d.string_to_bool(flag, "True "));
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(d.error_code, 5);
  bool plain = true;
  EXPECT_FALSE(d.string_to_bool(plain, "true"));
  EXPECT_TRUE(plain);

  // Codes: printable bytes only; quotes are written as they are (the file escapes them).
  EXPECT_STREQ(BrushDefinition::format_res_type(0x41224243u, buffer), "A\"BC");
  EXPECT_STREQ(BrushDefinition::format_res_type(0x00414243u, buffer), " ABC");
  uint32_t code = 0x11111111u;
  EXPECT_TRUE(d.string_to_res_type(code, "A\"BC"));
  EXPECT_EQ(code, 0x41224243u);
  BrushDefinition e;
  code = 0x11111111u;
  EXPECT_FALSE(e.string_to_res_type(code, "AB"));
  EXPECT_EQ(code, 0x41420000u);
  EXPECT_EQ(e.error_code, 43);
  EXPECT_FALSE(e.string_to_res_type(code, "ABCDE"));
  EXPECT_EQ(e.error_code, 44);
  code = 0x11111111u;
  EXPECT_FALSE(e.string_to_res_type(code, "\tABC"));
  EXPECT_EQ(code, 0x11111111u);

  unsigned char block[44];
  const std::string digits(88, 'A');
  EXPECT_TRUE(d.string_to_hex_data(block, 44, digits.c_str()));
  EXPECT_EQ(block[43], 0xAA);
  EXPECT_STREQ(BrushDefinition::format_hex_data(block, 44, buffer), digits.c_str());
  BrushDefinition f;
  EXPECT_FALSE(f.string_to_hex_data(block, 44, digits.substr(0, 87).c_str()));
  EXPECT_EQ(f.error_code, 41);
  EXPECT_FALSE(f.string_to_hex_data(block, 44, (digits + "0").c_str()));
  EXPECT_EQ(f.error_code, 42);
  f.error_code = -1;
  EXPECT_FALSE(f.string_to_hex_data(block, 44, std::string(88, 'a').c_str()));
  EXPECT_EQ(f.error_code, 41);
}

TEST(BrushFieldText, EnumerationsReadNamesAndLeaveThePastValueOnFailure) {
  struct Case {
    const char* what;
    bool (*read)(BrushDefinition&, const char*, long&);
    const char* text;
    bool ok;
    long value;
    int error;
  };
#define READER(name, type)                                         \
  [](BrushDefinition& d, const char* t, long& out) {               \
    type field = 0;                                                \
    const bool ok = d.string_to_##name(field, t);                  \
    out = field;                                                   \
    return ok;                                                     \
  }
  const Case cases[] = {
      {"dab", READER(dab_type, int32_t), "", true, 24, -1},
      {"dab", READER(dab_type, int32_t), "Rendered", true, 13, -1},
      {"dab", READER(dab_type, int32_t), "SpringParticles", true, 30, -1},
      {"dab", READER(dab_type, int32_t), "rendered", false, 31, 17},
      {"stroke", READER(stroke_type, int16_t), "ImageHose", true, 3, -1},
      {"stroke", READER(stroke_type, int16_t), "Plugin-3", true, 13, -1},
      {"stroke", READER(stroke_type, int16_t), "Plugin-3x", false, 3, 21},
      {"stroke", READER(stroke_type, int16_t), "Plugin-101", false, 101, 22},
      {"stroke", READER(stroke_type, int16_t), "Rake ", false, 4, 23},
      {"pen", READER(pen_type, int16_t), "AlphaBlend", true, 46, -1},
      {"pen", READER(pen_type, int16_t), "Plugin-7", true, 107, -1},
      {"pen", READER(pen_type, int16_t), "Plugin-", true, 100, -1},
      {"pen", READER(pen_type, int16_t), "Plugin-x", false, 0, 24},
      {"pen", READER(pen_type, int16_t), "Plugin-101", false, 101, 25},
      {"pen", READER(pen_type, int16_t), "Paint", false, 47, 26},
      {"source", READER(brush_source, int16_t), "PatternOpacity", true, 5, -1},
      {"source", READER(brush_source, int16_t), "", false, 6, 20},
      {"ink", READER(liquid_ink_type, int16_t), "InkPlusColor", true, 1, -1},
      {"ink", READER(liquid_ink_type, int16_t), "x", false, 10, 27},
      {"profile", READER(profile, int32_t), "Wedge", true, 13, -1},
      {"profile", READER(profile, int32_t), "", false, 14, 32},
      {"z type", READER(z_drawing_type, int16_t), "PenWeaving", true, 5, -1},
      {"z type", READER(z_drawing_type, int16_t), "x", false, 6, 33},
      {"variability", READER(color_variability_type, int16_t), "ColorSet", true, 3, -1},
      {"variability", READER(color_variability_type, int16_t), "x", false, 4, 36},
      {"animator", READER(animator, int8_t), "None", true, 1, -1},
      {"animator", READER(animator, int8_t), "Sequential", true, 11, -1},
      {"animator", READER(animator, int8_t), "x", false, 12, 37},
      {"clone", READER(clone_type, uint8_t), "PerspectiveClone4", true, 8, -1},
      {"clone", READER(clone_type, uint8_t), "x", false, 9, 38},
      {"spring", READER(spring_geometry, int16_t), "Geometric", true, 2, -1},
      {"spring", READER(spring_geometry, int16_t), "x", false, 3, 3},
  };
#undef READER
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " '" + c.text + "'");
    BrushDefinition d;
    long value = -99;
    EXPECT_EQ(c.read(d, c.text, value), c.ok);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(d.error_code, c.error);
  }
  char buffer[kBrushTextBufferSize];
  EXPECT_STREQ(BrushDefinition::format_pen_type(107, buffer), "Plugin-7");
  EXPECT_STREQ(BrushDefinition::format_stroke_type(12, buffer), "Plugin-2");
  EXPECT_STREQ(BrushDefinition::format_legacy_plugin_pen_type(2, buffer), "Plugin--98");
  EXPECT_STREQ(BrushDefinition::format_liquid_ink_type(0, buffer), "InkPlusColor");
  EXPECT_STREQ(BrushDefinition::format_animator(0, buffer), "None");
  EXPECT_STREQ(BrushDefinition::format_dab_type(31, buffer), "");
  EXPECT_STREQ(BrushDefinition::format_profile(0, buffer), "");
}

TEST(BrushFieldText, FlagSetsWriteInTheirOrderAndReadNameByName) {
  char buffer[kBrushTextBufferSize];
  EXPECT_STREQ(BrushDefinition::format_behavior_flags(0x1u | 0x20u | 0x40u | 0x200000u, buffer),
               "Grain|FullEdge|MultiColorBrush|TwoDimensionalWell");
  EXPECT_STREQ(BrushDefinition::format_z_drawing_mask(9, buffer), "Subtract|DrawColor");
  EXPECT_STREQ(BrushDefinition::format_brush_control_flags2(0xFFu, buffer), "");
  EXPECT_EQ(std::strlen(BrushDefinition::format_brush_control_flags(0xFFFFFFFFu, buffer)), 401u);

  struct Case {
    const char* text;
    bool ok;
    uint32_t bits;
    int error;
  } const cases[] = {
      {"", true, 0, -1},
      {"Grain|FullEdge|", true, 0x21, -1},
      {"Grain|Bogus|FullEdge", true, 0x21, 28},
      {"Grain||FullEdge", false, 0x1, 29},
      {"Grain | BristleModel", false, 0x1, 29},
      {"Grain|BristleModel", true, 0x3, -1},
      {"DeformableBrush|MultiColorBrush", true, 0x600000, -1},
  };
  for (const Case& c : cases) {
    BrushDefinition d;
    uint32_t field = 0xFFFF;
    EXPECT_EQ(d.string_to_behavior_flags(field, c.text), c.ok) << c.text;
    EXPECT_EQ(field, c.bits) << c.text;
    EXPECT_EQ(d.error_code, c.error) << c.text;
  }
  const char* cursor = "Abc-9|x";
  char name[64];
  ASSERT_TRUE(BrushDefinition::getid(cursor, name));
  EXPECT_STREQ(name, "Abc-9");
  EXPECT_EQ(*cursor, '|');
  EXPECT_FALSE(BrushDefinition::getid(cursor, name));
  buffer[0] = '\0';
  BrushDefinition::test_append_mask(buffer, 3, 1, "A");
  BrushDefinition::test_append_mask(buffer, 3, 4, "B");
  BrushDefinition::test_append_mask(buffer, 3, 2, "C");
  EXPECT_STREQ(buffer, "A|C");
}

TEST(BrushAttributes, EveryNumberNamesOneFieldAndNamesAreLookedUpPerGroup) {
  int count = 0;
  const brush_attributes::Spec* specs = brush_attributes::specs(count);
  int fields[250] = {};
  for (int i = 0; i < count; ++i)
    if (specs[i].read) ++fields[specs[i].number];
  for (int n = 0; n < 250; ++n) EXPECT_EQ(fields[n], (n == 133 || n == 185) ? 0 : 1) << n;

  struct Case {
    const char* name;
    int16_t group;
    bool ok;
    int16_t number;
    int error;
  } const cases[] = {
      {"wetness", 3, true, 113, -1},   {"wetness", 9, true, 166, -1},
      {"wetness", 10, false, -7, 2},   {"use-flowmap", 9, true, 185, -1},
      {"diffuse-direction-accentuation", 3, true, -1, -1},
      {"brush-hash", 13, true, 133, -1}, {"radius", 7, false, -7, 13},
      {"radius", 2, true, 10, -1},     {"pen-type", 1, true, 6, -1},
      {"anything", 14, true, -7, -1},  {"Radius", 2, false, -7, 8},
  };
  for (const Case& c : cases) {
    BrushDefinition d;
    int16_t number = -7;
    EXPECT_EQ(d.string_to_attribute_number(c.name, c.group, number), c.ok) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
    EXPECT_EQ(d.error_code, c.error) << c.name;
  }
  BrushDefinition d;
  int16_t group = -5;
  EXPECT_TRUE(d.string_to_sub_element_number("tessary-quenlo", group));
  EXPECT_EQ(group, 13);
  EXPECT_FALSE(d.string_to_sub_element_number("tessary-quenlo ", group));
  EXPECT_EQ(group, 13);
}

TEST(BrushAttributes, SetAttributeConvertsClampsAndIgnores) {
  BrushDefinition d;
  const BrushDefinition before = d;
  EXPECT_TRUE(d.set_attribute(185, "whatever"));
  EXPECT_FALSE(d.set_attribute(133, "hash"));
  EXPECT_FALSE(d.set_attribute(-1, "1"));
  EXPECT_FALSE(d.set_attribute(250, "1"));
  EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);

  struct Clamp {
    int16_t number;
    const char* text;
    float BrushDefinition::*field;
    float value;
  } const clamps[] = {{157, "7.5", &BrushDefinition::brush_tracking_vpower, 4.0f},
                      {157, "-1", &BrushDefinition::brush_tracking_vpower, 0.0f},
                      {159, "0", &BrushDefinition::brush_tracking_ppower, 0.01f},
                      {156, "250", &BrushDefinition::brush_tracking_vscale, 100.0f},
                      {158, "0.5", &BrushDefinition::brush_tracking_pscale, 0.5f},
                      {13, "180", &BrushDefinition::base_angle, 3.1415927f},
                      {120, "270", &BrushDefinition::diffuse_direction, 4.712389f}};
  for (const Clamp& c : clamps) {
    EXPECT_TRUE(d.set_attribute(c.number, c.text)) << c.number;
    EXPECT_FLOAT_EQ(d.*c.field, c.value) << c.number;
  }

  const std::string digits = "00112233445566778899AABBCCDDEEFF" + std::string(56, 'F');
  EXPECT_TRUE(d.set_attribute(102, digits.c_str()));
  EXPECT_EQ(d.pf_private_data.bytes[1], 0x11);
  BrushDefinition e;
  EXPECT_FALSE(e.set_attribute(102, std::string(86, '1').c_str()));
  EXPECT_EQ(e.error_code, 41);
  EXPECT_EQ(e.pf_private_data.bytes[42], 0x11);
  EXPECT_EQ(e.pf_private_data.bytes[43], 0);

  // Counted strings keep their bytes and are cut at the field's capacity.
  EXPECT_TRUE(e.set_attribute(103, std::string(40, 'x').c_str()));
  EXPECT_EQ(e.identifier.bytes[0], 31);
  EXPECT_TRUE(e.set_attribute(1, "caf\xC3\xA9 \xE2\x98\xBA"));
  ASSERT_EQ(e.variant_name.bytes[0], 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e.variant_name.bytes + 1), 6), "caf\xE9 ?");
}

BrushDefinition* g_edited = nullptr;
BrushDefinition* edited_brush() { return g_edited; }

TEST(BrushAttributes, RadiusOfTheEditedBrushGoesThroughFixedPoint) {
  BrushDefinition edited, other;
  g_edited = &edited;
  BrushSubstitution::SetCurrentBrushDoor(&edited_brush);
  ASSERT_TRUE(edited.set_attribute(10, "12.3456"));
  const int32_t log = static_cast<int32_t>(std::log(12.3456f) * 65536.0 + 0.5);
  EXPECT_EQ(pdw_max_radius_log, log);
  EXPECT_FLOAT_EQ(edited.radius, static_cast<float>(FixExp(log) * 1.52587890625e-05));
  pdw_max_radius_log = 0;
  ASSERT_TRUE(other.set_attribute(10, "12.3456"));
  EXPECT_FLOAT_EQ(other.radius, 12.3456f);
  EXPECT_EQ(pdw_max_radius_log, 0);
  // A radius whose logarithm is not finite stays as read.
  ASSERT_TRUE(edited.set_attribute(10, "0"));
  EXPECT_EQ(edited.radius, 0.0f);
  BrushSubstitution::SetCurrentBrushDoor(nullptr);
}

TEST(BrushAttributes, MulticoreDefaultAndPluginBlocks) {
  struct Case {
    int32_t dab;
    int16_t pen;
    const char* identifier;
    bool multicore;
  } const cases[] = {{13, 2, "", false},  {5, 2, "", true},   {0, 2, "", true},
                     {0, 105, "ZUB QEM Blur Brush", false},   {0, 105, "ZUB QEM Blur Brus", true},
                     {27, 100, "Other", true}, {18, 2, "", false}};
  for (const Case& c : cases) {
    BrushDefinition d;
    d.dab_type = c.dab;
    d.pen_type = c.pen;
    d.set_attribute(103, c.identifier);
    EXPECT_EQ(d.get_default_multicore(), c.multicore) << c.dab << " " << c.pen << " " << c.identifier;
  }
  BrushDefinition d;
  d.dab_type = 6;
  d.pen_control_flags = 0x300;
  d.set_attribute(103, "Brush");
  d.set_attribute(100, "Floater");
  d.res_type = d.pf_res_type = 0x41424344;
  d.zero_pcf_plugin_brush();
  EXPECT_EQ(d.identifier.bytes[0], 0);
  EXPECT_EQ(d.res_type, 0u);
  d.dab_type = 0;
  d.zero_pcf_plugin_floater();
  EXPECT_EQ(d.pf_identifier.bytes[0], 7);
  d.pen_control_flags = 0x100;
  d.zero_pcf_plugin_floater();
  EXPECT_EQ(d.pf_identifier.bytes[0], 0);
  EXPECT_EQ(d.pf_res_type, 0u);
}

}  // namespace
