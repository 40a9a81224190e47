#include "view/multi_touch.h"

#include <string>

#include "binding/data_source.h"
#include "document/items.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/zoom_control.h"

namespace Vimbo::Tessary::Document {

namespace {

constexpr bool kTouchOffNearPenDefault = true;
constexpr float kTouchPanThresholdDefault = 15.0f;
constexpr float kTouchPanSensitivityDefault = 1.0f;
constexpr float kTouchZoomThresholdDefault = 0.0f;
constexpr float kTouchRotateThresholdDefault = 0.0f;
constexpr double kTouchFixedOne = 65536.0;

TouchDefaults& touchDefaults() {
    static TouchDefaults defaults;
    return defaults;
}

std::unique_ptr<MultiTouchUI>& touchInstance() {
    static std::unique_ptr<MultiTouchUI> instance;
    return instance;
}

using TouchSwitch = DataBinding::DataSource<bool>;
using TouchAmount = DataBinding::DataSource<float>;

std::unique_ptr<TouchSwitch> touchSwitch(const char* name, bool fallback) {
    return std::make_unique<TouchSwitch>(name, touchDefaults().bool_value(name, fallback));
}
std::unique_ptr<TouchAmount> touchAmount(const char* name, float fallback) {
    return std::make_unique<TouchAmount>(name, touchDefaults().float_value(name, fallback));
}

int16_t touchShort(double v) {
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

} // namespace

struct MultiTouchUI::Sources {
    std::unique_ptr<TouchSwitch> offNearPen = touchSwitch(kTouchOffNearPenSource, kTouchOffNearPenDefault);
    std::unique_ptr<TouchSwitch> pan = touchSwitch(kTouchPanSource, true);
    std::unique_ptr<TouchSwitch> zoom = touchSwitch(kTouchZoomSource, true);
    std::unique_ptr<TouchSwitch> rotate = touchSwitch(kTouchRotateSource, true);
    std::unique_ptr<TouchAmount> panThreshold =
        touchAmount(kTouchPanThresholdSource, kTouchPanThresholdDefault);
    std::unique_ptr<TouchAmount> panSensitivity =
        touchAmount(kTouchPanSensitivitySource, kTouchPanSensitivityDefault);
    std::unique_ptr<TouchAmount> zoomThreshold =
        touchAmount(kTouchZoomThresholdSource, kTouchZoomThresholdDefault);
    std::unique_ptr<TouchAmount> rotateThreshold =
        touchAmount(kTouchRotateThresholdSource, kTouchRotateThresholdDefault);
};

void SetTouchDefaults(const TouchDefaults& defaults) {
    touchDefaults() = defaults;
}

MultiTouchUI::MultiTouchUI() : sources(std::make_unique<Sources>()) {}
MultiTouchUI::~MultiTouchUI() = default;

MultiTouchUI& MultiTouchUI::Instance() {
    std::unique_ptr<MultiTouchUI>& instance = touchInstance();
    if (!instance) instance.reset(new MultiTouchUI);
    return *instance;
}

void MultiTouchUI::Finalize() {
    touchInstance().reset();
}

bool MultiTouchUI::ignoreTouchNearPen() const {
    return sources->offNearPen->getValue();
}
bool MultiTouchUI::panEnabled() const {
    return sources->pan->getValue();
}
bool MultiTouchUI::zoomEnabled() const {
    return sources->zoom->getValue();
}
bool MultiTouchUI::rotateEnabled() const {
    return sources->rotate->getValue();
}
float MultiTouchUI::panThreshold() const {
    return sources->panThreshold->getValue();
}
float MultiTouchUI::panSensitivity() const {
    return sources->panSensitivity->getValue();
}
float MultiTouchUI::zoomThreshold() const {
    return sources->zoomThreshold->getValue();
}
float MultiTouchUI::rotateThreshold() const {
    return sources->rotateThreshold->getValue();
}

// ---- The edit area's side of the gestures ----

bool EditArea::IgnoreFingerData() {
    const MultiTouchUI& ui = MultiTouchUI::Instance();
    return ui.penInProximity() && ui.ignoreTouchNearPen();
}
bool EditArea::DoPan() {
    return MultiTouchUI::Instance().panEnabled();
}
bool EditArea::DoZoom() {
    return MultiTouchUI::Instance().zoomEnabled();
}
bool EditArea::DoRotate() {
    return MultiTouchUI::Instance().rotateEnabled();
}
float EditArea::GetPanThreshold() {
    return MultiTouchUI::Instance().panThreshold();
}
float EditArea::GetPanSensitivity() {
    return MultiTouchUI::Instance().panSensitivity();
}
float EditArea::GetZoomThreshold() {
    return MultiTouchUI::Instance().zoomThreshold();
}
float EditArea::GetRotateThreshold() {
    return MultiTouchUI::Instance().rotateThreshold();
}

void EditArea::areaBounds(double& left, double& top, double& right, double& bottom) const {
    const Rect b = getBounds();
    left = b.x;
    top = b.y;
    right = static_cast<int16_t>(b.x + b.width);
    bottom = static_cast<int16_t>(b.y + b.height);
}

void EditArea::areaGlobalToLocal(double& x, double& y) const {
    Point p{touchShort(y), touchShort(x)};
    if (DocWindow* w = getWindow()) w->GlobalToLocal(&p);
    x = p.h;
    y = p.v;
}

double EditArea::areaGetViewRotAngle() const {
    return *view_angle / kTouchFixedOne;
}
double EditArea::areaGetScaleFactor() const {
    return *view_scale / kTouchFixedOne;
}

void EditArea::OnDoubleFingerDoubleTap() {
    ResetCenterOffset();
    rotate_canvas(0.0);
    canvas& doc = GetCanvas();
    *picture_center = CFixedPoint2((int32_t{doc.width} * 65536) >> 1, (int32_t{doc.height} * 65536) >> 1);
    recentre_picture(*this);
    zoom_to_fit(this, true, true);
}

} // namespace Vimbo::Tessary::Document
