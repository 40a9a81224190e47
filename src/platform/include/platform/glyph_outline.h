#pragma once
// The outline of one character, delivered as path callbacks in points at the font's size with y
// growing upwards and the origin at the glyph origin on the baseline. Outlines come from the
// font file through FreeType; their curves are all cubic (quadratic ones are raised), so the
// quadratic callback is never called here, though receivers accept it for other sources.
#include <cstdint>

class TKVFont;
struct FT_FaceRec_;

struct TOutlinePoint {
    float x = 0;
    float y = 0;
};

// Each callback returns an int that nothing reads; the caller's context comes last.
using TOutlineBeginProc = int (*)(TOutlinePoint const& point, bool flag, void* context);
using TOutlineLineToProc = int (*)(TOutlinePoint const& end, void* context);
using TOutlineCurveToProc = int (*)(TOutlinePoint const& control, TOutlinePoint const& end, void* context);
using TOutlineBezierToProc = int (*)(TOutlinePoint const& c1, TOutlinePoint const& c2, TOutlinePoint const& end,
                                     void* context);
using TOutlineEndProc = int (*)(void* context);

// Metrics of one character. Only the advance width (points at the font's size) is written by
// the outline builder; the other fields keep what the caller put there.
struct TKVCharacterMetrics {
    float fOrigin = 0;
    float fAdvanceWidth = 0;
    float fVerticalAdvance = 0;
};

// Builds the outline of the first glyph of `character` (one UTF-16 unit) in `font`, found by its
// full name (or PostScript name) at its size. A glyph's outline starts with a move to the origin
// (0, 0), then each contour as a move, its segments and a close. Answers 0, also for a character the font has no
// glyph for (nothing is emitted, metrics unchanged), and 0x80010001 when no installed font has
// the font's name or the font file cannot be read (nothing emitted).
int SysDepBuildOutline(uint16_t character, TKVFont const& font, TOutlineBeginProc begin, TOutlineLineToProc lineTo,
                       TOutlineCurveToProc curveTo, TOutlineBezierToProc bezierTo, TOutlineEndProc end,
                       TKVCharacterMetrics& metrics, void* context);
// The same from an open FreeType face at `size` points.
int BuildGlyphOutline(FT_FaceRec_* face, uint16_t character, float size, TOutlineBeginProc begin,
                      TOutlineLineToProc lineTo, TOutlineBezierToProc bezierTo, TOutlineEndProc end,
                      TKVCharacterMetrics& metrics, void* context);
