// The place dialog: the image's outline over the document follows the pointer and is sized by
// dragging about its centre; the scalings and the aspect-ratio switch are named sources the
// dialog's layout shows. A click or OK places the image, Cancel disposes it.
#include <algorithm>
#include <cmath>
#include <new>

#include "document/items.h"
#include "edit/reference_place.h"
#include "host/door_ledger.h"
#include "view/doc_event.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"

namespace Vimbo::Tessary::Effects {

namespace {

PlaceDialogHost gPlaceDialogHost;

constexpr float kOneFixed = 65536.0f;
constexpr int32_t kFullScale = 65536;
constexpr float kFitShare = 0.9f;    // an image larger than the document opens at 90 % of it
constexpr float kDragStart = 10.0f;  // window pixels before a press becomes a drag

using Neutral::QNPoint;
using Neutral::QNRect;

int place_width(const picture* p) { return p->bounds.right - p->bounds.left; }
int place_height(const picture* p) { return p->bounds.bottom - p->bounds.top; }

// A document point (pixels) in the window of `area` (the same numbers without an edit area).
QNPoint place_to_window(Document::EditArea* area, float x, float y) {
    if (!area) return QNPoint(x, y);
    int in[2] = {static_cast<int>(std::lround(x * kOneFixed)), static_cast<int>(std::lround(y * kOneFixed))};
    int out[2] = {0, 0};
    area->picture_fixed_to_window_fixed(in, out);
    return QNPoint(out[0] / kOneFixed, out[1] / kOneFixed);
}

QNPoint place_event_document_point(const Document::DocEvent& event) {
    if (!event.GetArea()) return QNPoint(static_cast<float>(event.picture_point.x), static_cast<float>(event.picture_point.y));
    int fixed[2] = {0, 0};
    event.PictureFixed(fixed);
    return QNPoint(fixed[0] / kOneFixed, fixed[1] / kOneFixed);
}

QNRect place_union(const QNRect& a, const QNRect& b) {
    const float left = std::min(a.origin.x, b.origin.x), top = std::min(a.origin.y, b.origin.y);
    const float right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const float bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return QNRect(left, top, right - left, bottom - top);
}

void place_invalidate(Document::EditArea* area, const QNRect* window_rect) {
    if (!area) return;
    if (window_rect) area->invalidateOverlay(*window_rect);
    else area->invalidateOverlay(true);
}

int32_t place_fixed_scale(float s) { return static_cast<int32_t>(std::trunc(static_cast<double>(s) * kFullScale + 0.5)); }

}  // namespace

void SetPlaceDialogHost(const PlaceDialogHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetPlaceDialogHost");
    gPlaceDialogHost = host;
}
const PlaceDialogHost& GetPlaceDialogHost() { return gPlaceDialogHost; }

PlaceReferenceImageDialog::PlaceReferenceImageDialog(canvas* placed, const TKVStringUTF8& file)
    : SemiModalDialog(kPlaceLayout),
      path(file),
      image(placed),
      horizontal(kPlaceHorizontalSource, kFullScale),
      vertical(kPlaceVerticalSource, kFullScale),
      aspect(kPlaceAspectSource, true, true),
      retainAlpha(kPlaceRetainAlphaSource, false, true),
      horizontalBinding(this, &PlaceReferenceImageDialog::onHorizontalScalingChanged),
      verticalBinding(this, &PlaceReferenceImageDialog::onVerticalScalingChanged),
      aspectBinding(this, &PlaceReferenceImageDialog::onConstraintChanged) {}

PlaceReferenceImageDialog::~PlaceReferenceImageDialog() {
    // An image not handed over (Cancel, or a dialog that could not open) goes with the dialog.
    if (image) dispose_placed_image(image);
}

bool PlaceReferenceImageDialog::open() {
    if (!image || !canvas::main_buffer || !SemiModalDialog::open()) return false;
    area = Document::EditArea::GetCurrent();
    return setupDialog();
}

bool PlaceReferenceImageDialog::setupDialog() {
    horizontal.registerForChangeNotifications(&horizontalBinding, false);
    vertical.registerForChangeNotifications(&verticalBinding, false);
    aspect.registerForChangeNotifications(&aspectBinding, false);
    const canvas* doc = canvas::main_buffer;
    const float dw = static_cast<float>(place_width(doc)), dh = static_cast<float>(place_height(doc));
    const float iw = static_cast<float>(place_width(image)), ih = static_cast<float>(place_height(image));
    centre = QNPoint(dw / 2, dh / 2);
    constrain = aspect.getValue();
    if (iw <= dw && ih <= dh) {
        size = Neutral::QNSize(iw, ih);
        horizontal.setValue(kFullScale, nullptr);
        vertical.setValue(kFullScale, nullptr);
    } else {
        const float s = kFitShare / std::max(iw / dw, ih / dh);
        size = Neutral::QNSize(iw * s, ih * s);
        horizontal.setValue(place_fixed_scale(s), nullptr);
        vertical.setValue(place_fixed_scale(s), nullptr);
    }
    shown = true;
    place_invalidate(area, nullptr);
    return true;
}

Rect PlaceReferenceImageDialog::placement() const {
    const auto left = static_cast<int16_t>(std::trunc(centre.x - size.width / 2));
    const auto top = static_cast<int16_t>(std::trunc(centre.y - size.height / 2));
    const auto right = static_cast<int16_t>(std::trunc(left + size.width));
    const auto bottom = static_cast<int16_t>(std::trunc(top + size.height));
    return Rect{top, left, bottom, right};
}

QNRect PlaceReferenceImageDialog::LocationAsWindowRect() const {
    const Rect r = placement();
    const QNPoint corners[4] = {place_to_window(area, r.left, r.top), place_to_window(area, r.right, r.top),
                                place_to_window(area, r.right, r.bottom), place_to_window(area, r.left, r.bottom)};
    float left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const QNPoint& p : corners) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    return QNRect(left, top, right - left, bottom - top);
}

void PlaceReferenceImageDialog::resized(const QNRect& before) {
    const QNRect both = place_union(before, LocationAsWindowRect());
    place_invalidate(area, &both);
}

void PlaceReferenceImageDialog::setScaling(DataBinding::DataSource<int32_t>& source, int32_t value) {
    source.setValue(value, nullptr);
}

void PlaceReferenceImageDialog::scalingChanged(const DataBinding::IDataSource* source,
                                               DataBinding::DataSource<int32_t>& changed,
                                               DataBinding::DataSource<int32_t>& other) {
    if (!shown || !source) return;
    const QNRect before = LocationAsWindowRect();
    if (constrain) setScaling(other, changed.getValue());
    size = Neutral::QNSize(place_width(image) * (horizontal.getValue() / kOneFixed),
                           place_height(image) * (vertical.getValue() / kOneFixed));
    resized(before);
}

void PlaceReferenceImageDialog::onHorizontalScalingChanged(const DataBinding::IDataSource* source) {
    scalingChanged(source, horizontal, vertical);
}

void PlaceReferenceImageDialog::onVerticalScalingChanged(const DataBinding::IDataSource* source) {
    scalingChanged(source, vertical, horizontal);
}

void PlaceReferenceImageDialog::onConstraintChanged(const DataBinding::IDataSource* source) {
    if (!shown || !source) return;
    const QNRect before = LocationAsWindowRect();
    constrain = aspect.getValue();
    if (constrain) {
        setScaling(vertical, horizontal.getValue());
        size.height = place_height(image) * (vertical.getValue() / kOneFixed);
    }
    resized(before);
}

bool PlaceReferenceImageDialog::ours(const Document::DocEvent& event) const { return event.GetArea() == area; }

void PlaceReferenceImageDialog::onSemiModalMouseDown(const Document::DocEvent& event) {
    if (!ours(event)) return;
    mouse_down = true;
    moved = false;
    down_point = QNPoint(static_cast<float>(event.window_point.x), static_cast<float>(event.window_point.y));
    gPlaceDialogHost.lock_mouse(area, true);
}

void PlaceReferenceImageDialog::onSemiModalMouseMove(const Document::DocEvent& event) {
    if (!ours(event)) return;
    const QNRect before = LocationAsWindowRect();
    if (!mouse_down) {
        centre = place_event_document_point(event);
        resized(before);
        return;
    }
    const float dx = static_cast<float>(event.window_point.x) - down_point.x;
    const float dy = static_cast<float>(event.window_point.y) - down_point.y;
    if (!moved) {
        if (std::sqrt(dx * dx + dy * dy) <= kDragStart) return;
        moved = true;
    }
    const float iw = static_cast<float>(place_width(image)), ih = static_cast<float>(place_height(image));
    float sx = (2 * std::fabs(dx) + 1) / iw, sy = (2 * std::fabs(dy) + 1) / ih;
    if (constrain) sx = sy = std::fabs(dx) > std::fabs(dy) ? sx : sy;
    const float one = (area ? area->one_pixel() : kFullScale) / kOneFixed;
    const float h = one * sx, v = one * sy;
    size = Neutral::QNSize(iw * h, ih * v);
    resized(before);
    setScaling(horizontal, place_fixed_scale(h));
    setScaling(vertical, place_fixed_scale(v));
}

void PlaceReferenceImageDialog::onSemiModalMouseUp(const Document::DocEvent& event) {
    if (!ours(event) || !mouse_down) return;
    mouse_down = false;
    gPlaceDialogHost.lock_mouse(area, false);
    if (moved) {
        moved = false;
        return;
    }
    onOK();
}

bool PlaceReferenceImageDialog::onOverlayDraw(Neutral::QNDrawingContext& ctx, Document::EditArea* drawn) {
    if (drawn != area) return true;
    const Rect r = placement();
    const QNPoint corners[4] = {place_to_window(area, r.left, r.top), place_to_window(area, r.right, r.top),
                                place_to_window(area, r.right, r.bottom), place_to_window(area, r.left, r.bottom)};
    ctx.SetPen(Neutral::QNPen::OddPen());
    for (int i = 0; i < 4; ++i) ctx.DrawLine(corners[i], corners[(i + 1) % 4]);
    ctx.SetPen(nullptr);
    return false;
}

void PlaceReferenceImageDialog::onOK() {
    const Rect r = placement();
    const double iw = place_width(image), ih = place_height(image);
    // A placement narrower than a pixel still keeps one, so the matrix can be inverted.
    const double w = std::max(1.0, std::trunc(static_cast<double>(size.width)));
    const double h = std::max(1.0, std::trunc(static_cast<double>(size.height)));
    ref_trans t{};
    t.forwards_xx = static_cast<int32_t>(std::trunc(w * kOneFixed / (iw * kOneFixed) * kOneFixed));
    t.forwards_yy = static_cast<int32_t>(std::trunc(h * kOneFixed / (ih * kOneFixed) * kOneFixed));
    t.forwards_xx = std::max<int32_t>(t.forwards_xx, 1), t.forwards_yy = std::max<int32_t>(t.forwards_yy, 1);
    t.backwards_xx = static_cast<int32_t>(std::trunc(kOneFixed / static_cast<double>(t.forwards_xx) * kOneFixed));
    t.backwards_yy = static_cast<int32_t>(std::trunc(kOneFixed / static_cast<double>(t.forwards_yy) * kOneFixed));
    t.dest_x = r.left * kFullScale;
    t.dest_y = r.top * kFullScale;
    retain_alpha = retainAlpha.getValue();
    canvas* placed = image;
    image = nullptr;
    do_place(&t, placed, retain_alpha, path);
    Document::EditArea* drawn_on = area;
    SemiModalDialog::onOK();  // the dialog is gone from here
    place_invalidate(drawn_on, nullptr);
}

void PlaceReferenceImageDialog::onCancel() {
    Document::EditArea* drawn_on = area;
    SemiModalDialog::onCancel();  // disposes the image with the dialog
    place_invalidate(drawn_on, nullptr);
}

}  // namespace Vimbo::Tessary::Effects

int place_image_reference(canvas* image, const TKVStringUTF8& path) {
    using Vimbo::Tessary::Effects::PlaceReferenceImageDialog;
    auto* dialog = new (std::nothrow) PlaceReferenceImageDialog(image, path);
    if (!dialog) {
        dispose_placed_image(image);
        return 0;
    }
    if (!dialog->open()) delete dialog;
    return 0;
}
