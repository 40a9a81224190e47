// Picture decoding: any bytes either decode to a whole image or to none, PNG or JPEG alike; a
// decoded image encodes to PNG and decodes back to the same pixels, and to JPEG and decodes back
// to an image of its size.
#include <vector>

#include "fuzz_support.h"
#include "platform/native_picture.h"

using namespace Vimbo::Tessary::Utility;

namespace {

void CheckImage(CGImage* image) {
    if (!image) return;
    fuzzsupport::Check(image->width > 0 && image->height > 0, "a decoded image has a size");
    fuzzsupport::Check(image->rgba.size() == static_cast<size_t>(image->width) * image->height * 4,
                       "a decoded image holds its pixels");
    std::vector<unsigned char> png;
    fuzzsupport::Check(EncodePNG(*image, png), "a decoded image encodes");
    CGImage* back = DecodePNG(png.data(), png.size());
    fuzzsupport::Check(back && back->rgba == image->rgba, "an encoded image decodes to the same pixels");
    CGImageRelease(back);
    std::vector<unsigned char> jpeg;
    fuzzsupport::Check(EncodeJPEG(*image, 90, jpeg), "a decoded image encodes as JPEG");
    CGImage* again = DecodeJPEG(jpeg.data(), jpeg.size());
    fuzzsupport::Check(again && again->width == image->width && again->height == image->height,
                       "an encoded JPEG decodes to an image of its size");
    CGImageRelease(again);
    NativePicture picture(image);
    (void)picture.getRawBitmap();
    (void)picture.getSinglePixel(0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CGImage* png = DecodePNG(data, size);
    CheckImage(png);
    CGImageRelease(png);
    CGImage* jpeg = DecodeJPEG(data, size);
    CheckImage(jpeg);
    CGImageRelease(jpeg);
    return 0;
}
