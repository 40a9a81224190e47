// Defocus and motion blur of the 32-bit and 8-bit views.
#include "core/blur.h"

#include "blur_impl.h"
#include "core/mask8.h"
#include "core/memory_blocks.h"

#include <cmath>
#include <cstdlib>

using namespace tessary_detail;

namespace blur_detail {

bool Schedule(int value, int* fullPasses, short* finalSpacing, int* fraction) {
    if (value <= 0)
        return false;
    const double L = std::log(double(value) / 65536.0) / 0.6931471805599453;
    const int fixed = int(std::nearbyint(L * 65536.0));
    const int n = fixed >> 16;
    *fraction = fixed - n * 65536;
    *fullPasses = n > 0 ? n : 0;
    *finalSpacing = short(int16_t(uint16_t(1u << (unsigned(n) & 31u))));
    return true;
}

} // namespace blur_detail

short DefocusSidebearing(int radius) {
    if (radius == 0)
        return 0;
    return short(((radius + (radius >> 2)) >> 16) + 1);
}

void MotionBlurSidebearing(int length, int angle, short* marginX, short* marginY) {
    if (length == 0) {
        *marginX = *marginY = 0;
        return;
    }
    const int64_t m = int64_t(length) + (length >> 2);
    const double a = double(angle) / 65536.0;
    const int64_t c = int64_t(std::nearbyint(std::cos(a) * 65536.0));
    const int64_t s = int64_t(std::nearbyint(std::sin(a) * 65536.0));
    *marginX = short((std::llabs(c * m / 65536) >> 16) + 1);
    *marginY = short((std::llabs(s * m / 65536) >> 16) + 1);
}

namespace {

constexpr uint8_t kMissing32[4] = {0, 0, 0, 255}; // transparent black
constexpr uint8_t kMissing8[1] = {0};

template <int Bpp>
void defocus_view(TKVPixelBucket& view, int radius, const uint8_t* missing) {
    int passes, fraction;
    short finalSpacing;
    if (!has_pixels(view) || !blur_detail::Schedule(radius, &passes, &finalSpacing, &fraction))
        return;
    const int64_t bytes = int64_t(view.width) * view.height * Bpp;
    if (bytes > INT32_MAX)
        return;
    char* scratch = SMmalloc(int(bytes));
    if (!scratch)
        return;
    TKVPixelBucket temp = view;
    temp.baseAddress = scratch;
    temp.rowBytes = temp.pixelRowBytes = temp.rowStep = view.width * Bpp;
    temp.rowPadding = temp.rowSkip = 0;
    temp.topDown = 1;
    for (int i = 0; i < passes; ++i)
        defocus_pass_bytes(view, temp, Bpp, int(int16_t(uint16_t(1u << (i & 31)))), missing, -1);
    defocus_pass_bytes(view, temp, Bpp, finalSpacing, missing, fraction);
    SMmfree(scratch);
}

inline bool owns_standard(const TKVPixelBucket& v, bool owns, int bpp) {
    return owns && v.topDown && v.rowBytes == v.pixelRowBytes && v.rowBytes == v.width * bpp;
}

} // namespace

namespace picture_ops {

void Defocus(CPicture& self, int radius) { defocus_view<4>(self, radius, kMissing32); }

void DefocusConvolution(CPicture& self, CPicture* temp, short spacing) {
    if (temp)
        defocus_pass_bytes(self, *temp, 4, spacing, kMissing32, -1);
}

void InterpolatedDefocusConvolution(CPicture& self, CPicture* temp, short spacing, int fraction) {
    if (temp)
        defocus_pass_bytes(self, *temp, 4, spacing, kMissing32, fraction < 0 ? 0 : fraction);
}

void MotionBlur(CPicture& self, int length, int angle) {
    int passes, fraction;
    short finalSpacing;
    if (!has_pixels(self) || !blur_detail::Schedule(length, &passes, &finalSpacing, &fraction))
        return;
    const bool standard = owns_standard(self, self.ownsBuffer, 4);
    motion_blur_view<Traits32>(self, standard, angle, passes, finalSpacing, fraction);
}

void MotionBlurConvolution(CPicture& self, CPicture* dst, short spacing, int angle) {
    if (dst)
        motion_pass<Traits32>(self, *dst, spacing, angle, -1);
}

void InterpolatedMotionBlurConvolution(CPicture& self, CPicture* dst, short spacing, int angle, int fraction) {
    if (dst)
        motion_pass<Traits32>(self, *dst, spacing, angle, fraction < 0 ? 0 : fraction);
}

CPixel GetSymmetricSumInterpolated(CPicture& self, short x, short y, int dx, int dy) {
    if (!has_pixels(self))
        return 0;
    int sum[4];
    symmetric_sum<Traits32>(self, x, y, dx, dy, sum);
    for (int& v : sum)
        v >>= 1;
    return Traits32::join(sum);
}

} // namespace picture_ops

// ---- The mask's blurs ----

void CMask8::Defocus(int radius) { defocus_view<1>(*this, radius, kMissing8); }
short CMask8::DefocusSidebearing(int radius) { return ::DefocusSidebearing(radius); }

void CMask8::DefocusConvolution(CMask8* temp, short spacing) {
    if (temp)
        defocus_pass_bytes(*this, *temp, 1, spacing, kMissing8, -1);
}

void CMask8::InterpolatedDefocusConvolution(CMask8* temp, short spacing, int fraction) {
    if (temp)
        defocus_pass_bytes(*this, *temp, 1, spacing, kMissing8, fraction < 0 ? 0 : fraction);
}

void CMask8::MotionBlur(int length, int angle) {
    int passes, fraction;
    short finalSpacing;
    if (!has_pixels(*this) || !blur_detail::Schedule(length, &passes, &finalSpacing, &fraction))
        return;
    motion_blur_view<Traits8>(*this, owns_standard(*this, ownsBuffer, 1), angle, passes, finalSpacing, fraction);
}

void CMask8::MotionBlurSidebearing(int length, int angle, short* marginX, short* marginY) {
    ::MotionBlurSidebearing(length, angle, marginX, marginY);
}

void CMask8::MotionBlurConvolution(CMask8* dst, short spacing, int angle) {
    if (dst)
        motion_pass<Traits8>(*this, *dst, spacing, angle, -1);
}

void CMask8::InterpolatedMotionBlurConvolution(CMask8* dst, short spacing, int angle, int fraction) {
    if (dst)
        motion_pass<Traits8>(*this, *dst, spacing, angle, fraction < 0 ? 0 : fraction);
}

int CMask8::GetSymmetricSumInterpolated(short x, short y, int dx, int dy) {
    if (!has_pixels(*this))
        return 0;
    int sum[1];
    symmetric_sum<Traits8>(*this, x, y, dx, dy, sum);
    return sum[0];
}
