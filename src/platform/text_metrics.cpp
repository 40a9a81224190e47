#include "platform/text_metrics.h"

#include "font_face.h"
#include "platform/font_object.h"

namespace Vimbo::Tessary::Utility::Mac::TextMetrics {

namespace {

// The system font's face at the interface size, opened once (main thread only).
FT_Face interfaceFace() {
    static FT_Face face = nullptr;
    if (face) return face;
    const TKVStringUTF8* name = TKVFont::GetSystemFontName();
    if (!name) return nullptr;
    face = FontFace::Open(*name);
    if (face && FT_Set_Pixel_Sizes(face, 0, kInterfaceFontPixels) != 0) {
        FT_Done_Face(face);
        face = nullptr;
    }
    return face;
}

bool isCharacter(wchar_t c) {
    const auto v = static_cast<uint32_t>(c);
    return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
}

}  // namespace

Size measureString(const std::wstring& text) {
    FT_Face face = interfaceFace();
    if (!face) return {};
    int64_t advance = 0;  // 26.6 fixed point
    for (wchar_t c : text) {
        const FT_UInt glyph = isCharacter(c) ? FT_Get_Char_Index(face, static_cast<FT_ULong>(c)) : 0;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING) == 0) advance += face->glyph->advance.x;
    }
    Size size;
    size.width = static_cast<int32_t>(advance / 64);
    size.height = static_cast<int32_t>(face->size->metrics.height / 64);
    return size;
}

}  // namespace Vimbo::Tessary::Utility::Mac::TextMetrics
