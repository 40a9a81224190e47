#include "desktop/window_rules.h"

#include <algorithm>
#include <cmath>

namespace Vimbo::Tessary::Desktop {

namespace {

constexpr float kPageStep = 0.2f;
constexpr float kLineStepBack = 0.1f;
constexpr float kLineStepForward = 0.01f;

bool emptyRect(const Rect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

Rect band(int left, int top, int width, int height) {
    return Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(top + height),
                static_cast<int16_t>(left + width)};
}

}  // namespace

SystemRect FlipRect(const SystemRect& r, double referenceHeight) {
    return SystemRect{r.x, referenceHeight - r.height - r.y, r.width, r.height};
}

int ChooseScreen(const SystemRect& content, const std::vector<SystemRect>& screens) {
    int best = 0;
    int64_t bestArea = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        const SystemRect& s = screens[i];
        const double w = std::min(content.x + content.width, s.x + s.width) - std::max(content.x, s.x);
        const double h = std::min(content.y + content.height, s.y + s.height) - std::max(content.y, s.y);
        if (w <= 0 || h <= 0) continue;
        const int64_t area = static_cast<int64_t>(w * h);
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    return best;
}

bool ZoomFrame(ZoomState& state, const SystemRect& frame, const SystemRect& content, double idealWidth,
               double idealHeight, const SystemRect& visible, SystemRect* out) {
    if (content.width == idealWidth && content.height == idealHeight) {
        if (!state.hasIdealSize) return false;
        *out = state.originalFrame;
        state.hasIdealSize = false;
        return true;
    }
    state.originalFrame = frame;
    SystemRect z;
    z.width = (frame.width - content.width) + idealWidth;
    z.height = (frame.height - content.height) + idealHeight;
    z.y = std::max(frame.y + content.height - idealHeight, visible.y);
    z.x = std::max(visible.x, frame.x);
    const double overflow = z.x + z.width - (visible.x + visible.width);
    if (overflow > 0) z.x -= overflow;
    *out = z;
    state.hasIdealSize = true;
    return true;
}

std::vector<Rect> GrayAreaBands(const Rect& R, const Rect& P) {
    std::vector<Rect> out;
    const int width = R.right - R.left, height = R.bottom - R.top;
    auto above = [&](int left, int w) {
        if (R.top < P.top) out.push_back(band(left, R.top, w, P.top - R.top));
    };
    auto below = [&](int left, int w) {
        if (P.bottom < R.bottom) out.push_back(band(left, P.bottom, w, R.bottom - P.bottom));
    };
    auto sides = [&] {
        if (R.left < P.left) out.push_back(band(R.left, R.top, P.left - R.left, height));
        if (P.right < R.right) out.push_back(band(P.right, R.top, R.right - P.right, height));
    };
    if (P.left == R.left && P.right == R.right) {
        above(R.left, width);
        below(R.left, width);
    } else if (P.top == R.top && P.bottom == R.bottom) {
        sides();
    } else if (!emptyRect(P)) {
        sides();
        above(P.left, P.right - P.left);
        below(P.left, P.right - P.left);
    }
    return out;
}

float ScrollerFeedback(ScrollerPart part, float p, float knobValue) {
    switch (part) {
    case ScrollerPart::DecrementPage: return std::max(0.0f, p - kPageStep);
    case ScrollerPart::Knob: return knobValue;
    case ScrollerPart::IncrementPage: return std::min(1.0f, p + kPageStep);
    case ScrollerPart::DecrementLine: return std::max(0.0f, p - kLineStepBack);
    case ScrollerPart::IncrementLine: return std::min(1.0f, p + kLineStepForward);
    default: return p;
    }
}

}  // namespace Vimbo::Tessary::Desktop
