// Colour texts: any text gives a colour; the text a colour writes reads back as that colour.
#include <string>

#include "fuzz_support.h"
#include "platform/color_value.h"

using Vimbo::Tessary::Utility::Color;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    std::wstring wide;
    for (size_t i = 0; i + 3 < size; i += 4)
        wide.push_back(static_cast<wchar_t>(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                                            uint32_t(data[i + 3] & 0x7F) << 24));
    for (const Color& c : {Color::FromString(narrow), Color::FromString(wide)}) {
        const Color back = Color::FromString(c.ToString());
        fuzzsupport::Check(back.ToValue() == c.ToValue(), "a colour's text reads back as the colour");
    }
    return 0;
}
