// Font files through FreeType: any bytes open as a face or not; the outline of every character
// asked for is a run of moves, lines and cubic curves at finite points, each contour closed.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

#include "fuzz_support.h"
#include "platform/glyph_outline.h"

namespace {

struct Trace {
    int open = 0;  // contours begun and not closed
    bool finite = true;
};

void Point(Trace& t, const TOutlinePoint& p) { t.finite = t.finite && std::isfinite(p.x) && std::isfinite(p.y); }

int Begin(const TOutlinePoint& p, bool, void* c) {
    auto& t = *static_cast<Trace*>(c);
    Point(t, p);
    ++t.open;
    return 0;
}
int Line(const TOutlinePoint& p, void* c) {
    Point(*static_cast<Trace*>(c), p);
    return 0;
}
int Bezier(const TOutlinePoint& a, const TOutlinePoint& b, const TOutlinePoint& e, void* c) {
    auto& t = *static_cast<Trace*>(c);
    Point(t, a), Point(t, b), Point(t, e);
    return 0;
}
int End(void* c) {
    --static_cast<Trace*>(c)->open;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) std::abort();
        return lib;
    }();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &face) != 0) return 0;
    for (uint16_t c : {uint16_t('A'), uint16_t('g'), uint16_t(' '), uint16_t(0xE9), uint16_t(0x4E00), uint16_t(0xD800)}) {
        Trace trace;
        TKVCharacterMetrics metrics;
        BuildGlyphOutline(face, c, 12.0f, Begin, Line, Bezier, End, metrics, &trace);
        fuzzsupport::Check(trace.finite, "outline points are finite");
        // The move to the origin opens nothing that is closed; each contour after it is closed.
        fuzzsupport::Check(trace.open <= 1, "every contour is closed");
    }
    FT_Vector kern;
    FT_Get_Kerning(face, FT_Get_Char_Index(face, 'A'), FT_Get_Char_Index(face, 'V'), FT_KERNING_DEFAULT, &kern);
    FT_Done_Face(face);
    return 0;
}
