// PSD pieces both directions use: PackBits packing and the blend key table.
#include <algorithm>

#include "formats/foreign_contract.h"
#include "formats/psd_file.h"

namespace {
constexpr size_t kMaxPacket = 128;
constexpr uint8_t kFullRun = 0x81;  // 128 copies

struct BlendRow {
    const char* key;
    int16_t method;
};
constexpr BlendRow kBlendModes[] = {
#define TESSARY_PSD_BLEND_ROW(key, method) {key, method},
    TESSARY_PSD_BLEND_MODES(TESSARY_PSD_BLEND_ROW)
#undef TESSARY_PSD_BLEND_ROW
};
}  // namespace

bool CompressRLE(const uint8_t* src, uint8_t* dst, size_t count, size_t& length) {
    if (!src || !dst) return false;
    size_t i = 0, o = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && src[i + run] == src[i]) ++run;
        if (run >= 3) {
            for (size_t k = (run - 1) / kMaxPacket; k > 0; --k) {
                dst[o++] = kFullRun;
                dst[o++] = src[i];
                i += kMaxPacket;
                run -= kMaxPacket;
            }
            if (run == 1) {
                dst[o++] = 0;
                dst[o++] = src[i++];
                continue;
            }
            if (run >= 3) {
                dst[o++] = static_cast<uint8_t>(257 - run);
                dst[o++] = src[i];
                i += run;
                continue;
            }
        }
        // A literal: up to the next pair of equal bytes (the row's last byte joins it), or 128.
        const size_t start = i;
        do {
            ++i;
        } while (i < count && i - start < kMaxPacket && !(i + 1 < count && src[i] == src[i + 1]));
        dst[o++] = static_cast<uint8_t>(i - start - 1);
        std::copy(src + start, src + i, dst + o);
        o += i - start;
    }
    length = o;
    return true;
}

uint32_t psd_blend_key(int16_t method) {
    for (const auto& m : kBlendModes)
        if (m.method == method) return four_char_code(m.key);
    return four_char_code("norm");
}

int16_t psd_blend_method(uint32_t key) {
    for (const auto& m : kBlendModes)
        if (four_char_code(m.key) == key) return m.method;
    return -1;
}
