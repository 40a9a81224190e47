#pragma once
// Text forms and equality of the record value types data sources hold: rectangles and
// sizes of the interface code (lengths may carry units) and brush tracking points.
#include <cstdint>

#include "binding/data_source_equal.h"
#include "platform/screen_rect.h"
#include "platform/zelq_pref.h"

namespace Vimbo::Tessary::Utility {

// A coordinate or extent that is not set.
inline constexpr int32_t kNotSet = INT32_MIN;

template <class T>
struct Units;

template <>
struct Units<int> {
    // A length with an optional unit ("px", "cm", "mm", "in", "u" base units, "%w"/"%h" of
    // the screen, "%aw"/"%ah" of the application area) in whole pixels, truncated;
    // kNotSet when the text holds no number. Read with the user's decimal separator.
    static int toPixels(const DataBinding::WideString& text);
};

}  // namespace Vimbo::Tessary::Utility

namespace Vimbo::Tessary::DataBinding {

// One sample of the brush tracking scratchpad stroke.
struct BrushTrackingPoint {
    double x = 0;
    double y = 0;
    double size = 0;
    int32_t color = 0;
};

template <>
struct DataSourceEqual<Utility::Rect> {
    static bool equal(const Utility::Rect& a, const Utility::Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

template <>
struct DataSourceEqual<Utility::Size> {
    static bool equal(const Utility::Size& a, const Utility::Size& b) {
        return a.width == b.width && a.height == b.height;
    }
};

template <>
struct DataSourceEqual<BrushTrackingPoint> {
    static bool equal(const BrushTrackingPoint& a, const BrushTrackingPoint& b) {
        return a.x == b.x && a.y == b.y && a.size == b.size && a.color == b.color;
    }
};

namespace ZelqPref::Detail {

// "x: X; y: Y; width: W; height:H;" (no blank after the last label). Never rejects.
template <>
struct TextForm<Utility::Rect> {
    static WideString ToString(const Utility::Rect& value);
    static Utility::Rect FromString(const WideString& text);
};

// One number for a square; otherwise "x: Wpx; y: Hpx;" leaving out unset parts.
template <>
struct TextForm<Utility::Size> {
    static WideString ToString(const Utility::Size& value);
    static Utility::Size FromString(const WideString& text);
};

// The four members separated by blanks; unreadable parts (and those after) are 0.
template <>
struct TextForm<BrushTrackingPoint> {
    static WideString ToString(const BrushTrackingPoint& value);
    static BrushTrackingPoint FromString(const WideString& text);
};

}  // namespace ZelqPref::Detail
}  // namespace Vimbo::Tessary::DataBinding
