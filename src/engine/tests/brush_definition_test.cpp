#include <gtest/gtest.h>

#include <cstring>

#include "engine/brush_definition.h"

TEST(BrushDefinition, NewDefinitionIsEmptyUntilItHasARadius) {
  BrushDefinition d;
  EXPECT_TRUE(!d);
  EXPECT_EQ(d.error_code, -1);
  EXPECT_EQ(d.dab_type, 0);
  d.radius = 0.5f;
  EXPECT_FALSE(!d);
}

TEST(BrushDefinition, ComparisonSkipsRevisionPluginBlocksAndParserState) {
  BrushDefinition a;
  a.radius = 10.0f;
  a.set_variant_name("Round Pen");
  BrushDefinition b(a);
  EXPECT_FALSE(a != b);
  b.version_number = 14.0f;
  b.pf_res_type = 0x41424344;
  b.private_data.bytes[3] = 9;
  b.identifier.bytes[0] = 2;
  b.error_code = 5;
  EXPECT_FALSE(a != b);
}

TEST(BrushDefinition, FloatFieldsCompareWithinTolerance) {
  BrushDefinition a;
  a.opacity = 0.5f;
  BrushDefinition b(a);
  b.opacity = 0.500005f;
  EXPECT_FALSE(a != b);
  b.opacity = 0.50002f;
  EXPECT_TRUE(a != b);
  BrushDefinition c(a);
  c.use_multicore = 1;  // the last compared field
  EXPECT_TRUE(a != c);
  BrushDefinition e(a);
  e.lbm_wetness = 0.25f;  // the watercolour "wetness" is a field of its own
  EXPECT_TRUE(a != e);
  EXPECT_FLOAT_EQ(e.wetness, 0.0f);
}

TEST(BrushDefinition, NamesCompareAsCountedStrings) {
  BrushDefinition a, b;
  a.set_variant_name("Soft Brush");
  b.set_variant_name("soft brush");
  EXPECT_TRUE(a != b);
  b.set_variant_name("Soft Brush");
  b.variant_name.bytes[40] = 'x';  // beyond the text: not part of the name
  EXPECT_FALSE(a != b);
  std::string long_name(100, 'n');
  a.set_variant_name(long_name.c_str());
  EXPECT_EQ(a.variant_name.bytes[0], 63);
}

TEST(BrushDefinition, FieldTableNamesEveryAttributeOnce) {
  ASSERT_EQ(kBrushDefinitionFieldCount, 250);
  EXPECT_STREQ(kBrushDefinitionFields[0].attribute, "version-number");
  EXPECT_STREQ(kBrushDefinitionFields[2].attribute, "dab-type");
  int wetness = 0, unnamed = 0;
  for (int i = 0; i < kBrushDefinitionFieldCount; ++i) {
    const auto& f = kBrushDefinitionFields[i];
    if (!f.attribute) {
      ++unnamed;
      continue;
    }
    if (std::strcmp(f.attribute, "wetness") == 0) ++wetness;
    if (i > 0) {
      EXPECT_GT(f.offset, kBrushDefinitionFields[i - 1].offset) << f.member;
    }
  }
  EXPECT_EQ(wetness, 2);
  EXPECT_EQ(unnamed, 2);
  // A definition is copied as bytes.
  EXPECT_TRUE(std::is_trivially_copyable_v<brush_definition_types::STR64>);
}
