// Defocus and motion blur of the 32-bit, 16-bit and 8-bit views.
#include "core/blur.h"

#include "blur_impl.h"
#include "core/memory_blocks.h"

#include <cmath>
#include <cstdlib>

using namespace tessary_detail;

namespace blur_detail {

bool Schedule(int value, int* fullPasses, short* finalSpacing, int* fraction) {
    if (value <= 0) return false;
    const double L = std::log(double(value) / 65536.0) / 0.6931471805599453;
    const int fixed = int(std::nearbyint(L * 65536.0));
    const int n = fixed >> 16;
    *fraction = fixed - n * 65536;
    *fullPasses = n > 0 ? n : 0;
    *finalSpacing = short(int16_t(uint16_t(1u << (unsigned(n) & 31u))));
    return true;
}

} // namespace blur_detail

namespace {

short defocus_sidebearing(int radius) {
    if (radius == 0) return 0;
    return short(((int64_t(radius) + (radius >> 2)) >> 16) + 1);
}

void motion_blur_sidebearing(int length, int angle, short* marginX, short* marginY) {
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

constexpr uint8_t kMissing32[4] = {0, 0, 0, 255}; // transparent black
constexpr uint8_t kMissing8[1] = {0};
// Black and not covered: the edges lose coverage as the 32-bit view's edges lose opacity.
constexpr int kMissing16[4] = {0, 0, 0, 0};

// Runs the defocus schedule with a scratch view of the view's size; pass(temp, spacing,
// fraction) runs one pass (fraction < 0 for a full one).
template <class Pass> void defocus_view(TKVPixelBucket& view, int bpp, int radius, Pass pass) {
    int passes, fraction;
    short finalSpacing;
    if (!has_pixels(view) || !blur_detail::Schedule(radius, &passes, &finalSpacing, &fraction)) return;
    if (passes == 0 && (fraction == 0 || finalSpacing <= 0)) return; // nothing would change
    const int64_t bytes = int64_t(view.width) * view.height * bpp;
    if (bytes > INT32_MAX) return;
    char* scratch = SMmalloc(int(bytes));
    if (!scratch) return;
    TKVPixelBucket temp = view;
    temp.baseAddress = scratch;
    temp.rowBytes = temp.pixelRowBytes = temp.rowStep = view.width * bpp;
    temp.rowPadding = temp.rowSkip = 0;
    temp.topDown = 1;
    for (int i = 0; i < passes; ++i)
        pass(temp, int(int16_t(uint16_t(1u << (i & 31)))), -1);
    // A final pass blended by 0 gives back the picture before it: skipping it is exact.
    if (fraction != 0) pass(temp, finalSpacing, fraction);
    SMmfree(scratch);
}

template <class Tr> void motion_blur(TKVPixelBucket& view, bool ownsBuffer, int length, int angle) {
    int passes, fraction;
    short finalSpacing;
    if (!has_pixels(view) || !blur_detail::Schedule(length, &passes, &finalSpacing, &fraction)) return;
    if (passes == 0 && (fraction == 0 || finalSpacing == 0)) return; // nothing would change
    const int bpp = int(sizeof(typename Tr::Pixel));
    // Only a buffer of our own, laid out as a fresh one, may be swapped for the other buffer.
    const bool standard = ownsBuffer && view.topDown && view.rowBytes == view.pixelRowBytes &&
                          view.rowBytes == view.width * bpp;
    motion_blur_view<Tr>(view, standard, angle, passes, finalSpacing, fraction);
}

template <class Tr>
typename Tr::Pixel symmetric_average(const TKVPixelBucket& view, short x, short y, int dx, int dy) {
    if (!has_pixels(view)) return 0;
    int sum[Tr::kChannels];
    symmetric_sum<Tr>(view, x, y, dx, dy, sum);
    for (int& v : sum)
        v >>= 1;
    return Tr::join(sum);
}

inline int nonnegative(int fraction) {
    return fraction < 0 ? 0 : fraction;
}

} // namespace

// ---- 32-bit view ----

void CPicture::Defocus(int radius) {
    defocus_view(*this, 4, radius, [this](const TKVPixelBucket& temp, int k, int fraction) {
        defocus_pass_bytes(*this, temp, 4, k, kMissing32, fraction);
    });
}

short CPicture::DefocusSidebearing(int radius) {
    return defocus_sidebearing(radius);
}

void CPicture::DefocusConvolution(CPicture* temp, short spacing) {
    if (temp) defocus_pass_bytes(*this, *temp, 4, spacing, kMissing32, -1);
}

void CPicture::InterpolatedDefocusConvolution(CPicture* temp, short spacing, int fraction) {
    if (temp) defocus_pass_bytes(*this, *temp, 4, spacing, kMissing32, nonnegative(fraction));
}

void CPicture::MotionBlur(int length, int angle) {
    motion_blur<Traits32>(*this, ownsBuffer, length, angle);
}

void CPicture::MotionBlurSidebearing(int length, int angle, short* marginX, short* marginY) {
    motion_blur_sidebearing(length, angle, marginX, marginY);
}

void CPicture::MotionBlurConvolution(CPicture* dst, short spacing, int angle) {
    if (dst) motion_pass<Traits32>(*this, *dst, spacing, angle, -1);
}

void CPicture::InterpolatedMotionBlurConvolution(CPicture* dst, short spacing, int angle, int fraction) {
    if (dst) motion_pass<Traits32>(*this, *dst, spacing, angle, nonnegative(fraction));
}

CPixel CPicture::GetSymmetricSumInterpolated(short x, short y, int dx, int dy) {
    return symmetric_average<Traits32>(*this, x, y, dx, dy);
}

// ---- 16-bit view ----

void CPicture16::Defocus(int radius) {
    defocus_view(*this, 2, radius, [this](const TKVPixelBucket& temp, int k, int fraction) {
        defocus_pass_channels<Traits16>(*this, temp, k, kMissing16, fraction);
    });
}

short CPicture16::DefocusSidebearing(int radius) {
    return defocus_sidebearing(radius);
}

void CPicture16::DefocusConvolution(CPicture16* temp, short spacing) {
    if (temp) defocus_pass_channels<Traits16>(*this, *temp, spacing, kMissing16, -1);
}

void CPicture16::InterpolatedDefocusConvolution(CPicture16* temp, short spacing, int fraction) {
    if (temp) defocus_pass_channels<Traits16>(*this, *temp, spacing, kMissing16, nonnegative(fraction));
}

void CPicture16::MotionBlur(int length, int angle) {
    motion_blur<Traits16>(*this, ownsBuffer, length, angle);
}

void CPicture16::MotionBlurSidebearing(int length, int angle, short* marginX, short* marginY) {
    motion_blur_sidebearing(length, angle, marginX, marginY);
}

void CPicture16::MotionBlurConvolution(CPicture16* dst, short spacing, int angle) {
    if (dst) motion_pass<Traits16>(*this, *dst, spacing, angle, -1);
}

void CPicture16::InterpolatedMotionBlurConvolution(CPicture16* dst, short spacing, int angle, int fraction) {
    if (dst) motion_pass<Traits16>(*this, *dst, spacing, angle, nonnegative(fraction));
}

Pixel16 CPicture16::GetSymmetricSumInterpolated(short x, short y, int dx, int dy) {
    return symmetric_average<Traits16>(*this, x, y, dx, dy);
}

// ---- Mask view ----

void CMask8::Defocus(int radius) {
    defocus_view(*this, 1, radius, [this](const TKVPixelBucket& temp, int k, int fraction) {
        defocus_pass_bytes(*this, temp, 1, k, kMissing8, fraction);
    });
}

short CMask8::DefocusSidebearing(int radius) {
    return defocus_sidebearing(radius);
}

void CMask8::DefocusConvolution(CMask8* temp, short spacing) {
    if (temp) defocus_pass_bytes(*this, *temp, 1, spacing, kMissing8, -1);
}

void CMask8::InterpolatedDefocusConvolution(CMask8* temp, short spacing, int fraction) {
    if (temp) defocus_pass_bytes(*this, *temp, 1, spacing, kMissing8, nonnegative(fraction));
}

void CMask8::MotionBlur(int length, int angle) {
    motion_blur<Traits8>(*this, ownsBuffer, length, angle);
}

void CMask8::MotionBlurSidebearing(int length, int angle, short* marginX, short* marginY) {
    motion_blur_sidebearing(length, angle, marginX, marginY);
}

void CMask8::MotionBlurConvolution(CMask8* dst, short spacing, int angle) {
    if (dst) motion_pass<Traits8>(*this, *dst, spacing, angle, -1);
}

void CMask8::InterpolatedMotionBlurConvolution(CMask8* dst, short spacing, int angle, int fraction) {
    if (dst) motion_pass<Traits8>(*this, *dst, spacing, angle, nonnegative(fraction));
}

int CMask8::GetSymmetricSumInterpolated(short x, short y, int dx, int dy) {
    if (!has_pixels(*this)) return 0;
    int sum[1];
    symmetric_sum<Traits8>(*this, x, y, dx, dy, sum);
    return sum[0];
}
