#include "engine/color_converter.h"

#include <cmath>
#include <new>

int16_t* ColorConverter::m_atab = nullptr;
uint8_t* ColorConverter::m_dtab = nullptr;

namespace {

constexpr double kUnitsPerDecade = 341.3333333333333;  // 1024 / 3
constexpr double kDecadesPerUnit = 0.0029296875;       // 3 / 1024
constexpr int16_t kBlackDensity = 1023;

void fill_atab(int16_t* atab) {
    atab[0] = kBlackDensity;
    for (int c = 1; c < ColorConverter::kChannelEntries; ++c)
        atab[c] = static_cast<int16_t>(-std::log10(c / 255.0) * kUnitsPerDecade + 0.5);
}

void fill_dtab(uint8_t* dtab) {
    for (int d = 0; d < ColorConverter::kDensityEntries; ++d) {
        const double v = 255.0 * std::pow(10.0, -d * kDecadesPerUnit);
        dtab[d] = static_cast<uint8_t>(std::fmin(255.0, std::fmax(0.0, v)) + 0.5);
    }
}

}  // namespace

void ColorConverter::Initialize() {
    if (!m_atab) {
        m_atab = new (std::nothrow) int16_t[kChannelEntries];
        if (!m_atab) return;
        fill_atab(m_atab);
    }
    if (!m_dtab) {
        m_dtab = new (std::nothrow) uint8_t[kDensityEntries];
        if (!m_dtab) {
            delete[] m_atab;
            m_atab = nullptr;
            return;
        }
        fill_dtab(m_dtab);
    }
}
