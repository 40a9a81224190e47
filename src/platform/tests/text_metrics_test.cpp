#include <gtest/gtest.h>

#include <string>

#include "font_face.h"
#include "platform/font_object.h"
#include "platform/text_metrics.h"

using Vimbo::Tessary::Utility::Mac::TextMetrics::kInterfaceFontPixels;
using Vimbo::Tessary::Utility::Mac::TextMetrics::measureString;

namespace {

// The unhinted advance of a character in the interface face, in 1/64 pixel.
long Advance(FT_Face face, FT_ULong c) {
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING), 0);
    return face->glyph->advance.x;
}

}  // namespace

TEST(TextMetrics, WidthIsTheTruncatedSumOfAdvances) {
    const TKVStringUTF8* name = TKVFont::GetSystemFontName();
    if (!name) GTEST_SKIP() << "no system font";
    FT_Face face = Vimbo::Tessary::Utility::FontFace::Open(*name);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, kInterfaceFontPixels), 0);
    const long lineHeight = face->size->metrics.height / 64;

    EXPECT_EQ(measureString(L"").width, 0);
    EXPECT_EQ(measureString(L"").height, lineHeight);
    const long i = Advance(face, 'i'), w = Advance(face, 'W');
    EXPECT_EQ(measureString(L"iiiiiiiiiiW").width, (10 * i + w) / 64);
    EXPECT_EQ(measureString(L"iiiiiiiiiiW").height, lineHeight);
    // Not characters: the missing glyph, like any character the face lacks.
    const long missing = Advance(face, 0x10FFFD);  // a private-use value no interface face draws
    ASSERT_EQ(FT_Get_Char_Index(face, 0x10FFFD), 0u);
    for (wchar_t c : {wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0x110000), wchar_t(0x7FFFFFFF)})
        EXPECT_EQ(measureString(std::wstring(4, c)).width, 4 * missing / 64) << static_cast<long>(c);
    FT_Done_Face(face);
}
