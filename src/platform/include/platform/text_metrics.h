#pragma once
// The size of a text on one line in the system interface font.
#include <string>

#include "platform/screen_rect.h"

namespace Vimbo::Tessary::Utility::Mac::TextMetrics {

// The interface font's size in pixels, the one size every measurement uses.
constexpr int kInterfaceFontPixels = 13;

// Width: the sum of the glyph advances (unhinted, so fractions add up), truncated; height: the face's line height, truncated.
// Values that are not characters (lone surrogates, past 0x10FFFF) measure as the missing glyph.
// 0 x 0 when the system font cannot be opened.
Size measureString(const std::wstring& text);

}  // namespace Vimbo::Tessary::Utility::Mac::TextMetrics
