#include "platform/glyph_outline.h"

#include <ft2build.h>
#include FT_OUTLINE_H

#include "font_face.h"
#include "platform/kv_file.h"
#include "platform/font_object.h"

namespace {

struct Walk {
    TOutlineBeginProc begin;
    TOutlineLineToProc lineTo;
    TOutlineBezierToProc bezierTo;
    TOutlineEndProc end;
    void* context;
    float scale;          // points per font unit
    float curX = 0, curY = 0;  // current point in font units
    bool open = false;    // a contour is running
};

TOutlinePoint ToPoints(Walk const& w, double x, double y) {
    return TOutlinePoint{static_cast<float>(x * w.scale), static_cast<float>(y * w.scale)};
}

int MoveTo(FT_Vector const* to, void* user) {
    auto& w = *static_cast<Walk*>(user);
    // FreeType closes each contour implicitly; the receivers expect an explicit close.
    if (w.open && w.end) w.end(w.context);
    w.open = true;
    w.curX = static_cast<float>(to->x);
    w.curY = static_cast<float>(to->y);
    if (w.begin) w.begin(ToPoints(w, to->x, to->y), false, w.context);
    return 0;
}

int LineTo(FT_Vector const* to, void* user) {
    auto& w = *static_cast<Walk*>(user);
    w.curX = static_cast<float>(to->x);
    w.curY = static_cast<float>(to->y);
    if (w.lineTo) w.lineTo(ToPoints(w, to->x, to->y), w.context);
    return 0;
}

int CubicTo(FT_Vector const* c1, FT_Vector const* c2, FT_Vector const* to, void* user) {
    auto& w = *static_cast<Walk*>(user);
    w.curX = static_cast<float>(to->x);
    w.curY = static_cast<float>(to->y);
    if (w.bezierTo)
        w.bezierTo(ToPoints(w, c1->x, c1->y), ToPoints(w, c2->x, c2->y), ToPoints(w, to->x, to->y), w.context);
    return 0;
}

int ConicTo(FT_Vector const* control, FT_Vector const* to, void* user) {
    auto& w = *static_cast<Walk*>(user);
    // The same curve as a cubic: both controls two thirds of the way from the ends to the
    // quadratic control.
    double x0 = w.curX, y0 = w.curY;
    double qx = static_cast<double>(control->x), qy = static_cast<double>(control->y);
    double x3 = static_cast<double>(to->x), y3 = static_cast<double>(to->y);
    TOutlinePoint c1 = ToPoints(w, x0 + 2.0 / 3.0 * (qx - x0), y0 + 2.0 / 3.0 * (qy - y0));
    TOutlinePoint c2 = ToPoints(w, x3 + 2.0 / 3.0 * (qx - x3), y3 + 2.0 / 3.0 * (qy - y3));
    w.curX = static_cast<float>(to->x);
    w.curY = static_cast<float>(to->y);
    if (w.bezierTo) w.bezierTo(c1, c2, ToPoints(w, x3, y3), w.context);
    return 0;
}

}  // namespace

int BuildGlyphOutline(FT_FaceRec_* face, uint16_t character, float size, TOutlineBeginProc begin,
                      TOutlineLineToProc lineTo, TOutlineBezierToProc bezierTo, TOutlineEndProc end,
                      TKVCharacterMetrics& metrics, void* context) {
    if (!face) return kKVErrGeneric;
    // A lone surrogate unit stands for no character.
    FT_UInt glyph = (character >= 0xD800 && character <= 0xDFFF) ? 0 : FT_Get_Char_Index(face, character);
    if (glyph == 0 || face->units_per_EM == 0 ||
        FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return 0;
    Walk walk{begin, lineTo, bezierTo, end, context, size / static_cast<float>(face->units_per_EM)};
    // The path starts at the glyph origin before the glyph's own contours, so receivers always
    // see this move first (also for a glyph without contours, such as a space).
    if (begin) begin(TOutlinePoint{0.0f, 0.0f}, false, context);
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) != 0) return kKVErrGeneric;
    if (walk.open && end) end(context);
    metrics.fAdvanceWidth = static_cast<float>(face->glyph->advance.x) * walk.scale;
    return 0;
}

int SysDepBuildOutline(uint16_t character, TKVFont const& font, TOutlineBeginProc begin, TOutlineLineToProc lineTo,
                       TOutlineCurveToProc, TOutlineBezierToProc bezierTo, TOutlineEndProc end,
                       TKVCharacterMetrics& metrics, void* context) {
    FT_Face face = Vimbo::Tessary::Utility::FontFace::Open(font.Name());
    if (!face) return kKVErrGeneric;
    const int result = BuildGlyphOutline(face, character, font.GetSize(), begin, lineTo, bezierTo, end, metrics, context);
    FT_Done_Face(face);
    return result;
}
