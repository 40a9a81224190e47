#include "view/marquee_overlay.h"

#include <memory>

#include "document/items.h"
#include "document/marquee.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Document {

namespace {

using Neutral::QNDrawingContext;
using Neutral::QNImage;
using Neutral::QNImageData32;
using Neutral::QNPoint;
using Neutral::QNSize;

// The context the bands go to while put_marquee runs, and the band image, kept between draws
// (made again when the band width changes).
QNDrawingContext* gAntsContext = nullptr;
std::unique_ptr<QNImage> gAntsImage;

bool sizeBandImage(QNDrawingContext& ctx, int width) {
    if (gAntsImage && static_cast<int>(gAntsImage->size.width) == width) return true;
    gAntsImage.reset(ctx.CreateImage(false));
    if (gAntsImage && gAntsImage->Allocate(&ctx, QNSize(static_cast<float>(width), kMarqueeBandRows),
                                           Neutral::kImageARGB))
        return true;
    gAntsImage.reset();
    return false;
}

// One band of ants: copied into the band image (the rows below a short band transparent) and
// drawn over the overlay at its window point.
void drawBand(const uint32_t* pixels, int width, int rows, int left, int top) {
    if (!gAntsContext || width <= 0 || rows <= 0 || rows > kMarqueeBandRows) return;
    QNDrawingContext& ctx = *gAntsContext;
    if (!sizeBandImage(ctx, width)) return;
    QNImageData32 data;
    int token = 0;
    if (!gAntsImage->Lock(&data, true, &token)) return;
    for (int y = 0; y < kMarqueeBandRows; ++y) {
        uint32_t* row = data.row(y);
        for (int x = 0; x < width; ++x) row[x] = y < rows ? pixels[static_cast<std::size_t>(y) * width + x] : 0u;
    }
    gAntsImage->Unlock(&data, &token);
    ctx.DrawImage(gAntsImage.get(), QNPoint(static_cast<float>(left), static_cast<float>(top)), true);
}

}  // namespace

void view_host_default::inval_marquee_bits(canvas*) { ::inval_marquee_bits(); }

void put_marquee(EditArea& area, bool animate, QNDrawingContext& ctx) {
    canvas* document = &area.GetCanvas();
    ::Rect bounds = *area.view_rect;
    if (GetViewHost().rulers_shown(document)) {
        bounds.top = static_cast<int16_t>(bounds.top + kRulerThickness);
        bounds.left = static_cast<int16_t>(bounds.left + kRulerThickness);
    }
    gAntsContext = &ctx;
    SetMarqueeBandProc(drawBand);
    ::put_marquee(document, bounds, animate);
    SetMarqueeBandProc(nullptr);
    gAntsContext = nullptr;
}

}  // namespace Vimbo::Tessary::Document
