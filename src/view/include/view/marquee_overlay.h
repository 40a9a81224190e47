#pragma once
// The selection marquee drawn over an edit area. The document traces the selection's outline and
// cuts the ants into bands of pixels (document/marquee.h); here the bands are drawn into the
// area's overlay drawing context.
namespace Vimbo::Neutral {
class QNDrawingContext;
}

namespace Vimbo::Tessary::Document {

class EditArea;

// Rows the top and left of the ants' area move in by while the document shows its rulers.
inline constexpr int kRulerThickness = 15;

// Draws the ants of the area's canvas into `ctx` (window coordinates of the area) over the
// area's bounds, rulers left out; `animate` false keeps the dashes where they are.
void put_marquee(EditArea& area, bool animate, Neutral::QNDrawingContext& ctx);

}  // namespace Vimbo::Tessary::Document
