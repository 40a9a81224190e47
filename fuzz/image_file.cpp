// Pictures read from disk, by the image buffer and by native pictures: any bytes give a whole
// image or none, within each reader's size limit.
#include "fuzz_support.h"
#include "platform/image_buffer.h"
#include "platform/native_picture.h"

using namespace Vimbo::Tessary::Utility;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteInput("picture", data, size);
    const TKVStringUTF8 name(path.c_str());
    ImageBuffer buffer;
    if (buffer.fromFile(name)) {
        fuzzsupport::Check(buffer.getWidth() > 0 && buffer.getHeight() > 0, "a read picture has a size");
        (void)buffer.getSinglePixel(buffer.getWidth() - 1, buffer.getHeight() - 1);
    }
    NativePicture* picture = NativePicture::Load(name, 0, true);
    if (picture) {
        fuzzsupport::Check(static_cast<size_t>(picture->getWidth()) * picture->getHeight() <= kMaxInterfacePixels,
                           "native pictures stay within their limit");
        (void)picture->getSinglePixel(0, 0);
        delete picture;
    }
    return 0;
}
