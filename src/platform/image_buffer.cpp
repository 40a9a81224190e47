#include "platform/image_buffer.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "core/color_math.h"
#include "core/memory_blocks.h"
#include "platform/folder_iter.h"
#include "platform/native_picture.h"

static_assert(std::endian::native == std::endian::little,
              "the stored pixel word is read as alpha << 24 | blue << 16 | green << 8 | red");

namespace Vimbo::Tessary::Utility {
namespace {

// Image files larger than this are refused before they are read; no picture the decoders accept
// (at most 2^28 pixels) needs more.
constexpr uintmax_t kMaxImageFileBytes = uintmax_t(1) << 30;

// libjpeg's own default quality, which the encoder uses when nothing asks for another.
constexpr int kJpegDefaultQuality = 75;

// Exchanges the lowest and third byte: ARGB or raster word <-> stored word.
inline unsigned int swapRB(unsigned int v) {
    return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}

inline unsigned int packRGBA(unsigned r, unsigned g, unsigned b, unsigned a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// width * height words as bytes; false when that does not fit.
bool blockBytes(unsigned long width, unsigned long height, unsigned long& bytes) {
    if (width == 0 || height == 0) {
        bytes = 0;
        return true;
    }
    const unsigned long limit = std::numeric_limits<unsigned long>::max() / 4;
    if (width > limit / height) return false;
    bytes = width * height * 4;
    return true;
}

// Truncation toward zero of a double into an int; NaN gives 0, values beyond the int range the
// nearest end, so that a wild angle cannot reach an undefined conversion.
int truncInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int clampInt(int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The rotation about (cx, cy) of the rule the rotation helpers share.
void rotateAbout(double s, double c, int64_t cx, int64_t cy, int64_t x, int64_t y, int64_t& ox, int64_t& oy) {
    const double dx = static_cast<double>(x - cx);
    const double dy = static_cast<double>(y - cy);
    ox = cx + truncInt(c * dx - s * dy);
    oy = cy + truncInt(s * dx + c * dy);
}

// Pictures whose sides do not fit comfortably in an int are outside what the rotation serves.
constexpr unsigned long kMaxRotateSide = 1ul << 24;

bool readWholeFile(TKVStringUTF8 const& path, std::vector<unsigned char>& out) {
    const std::string name = static_cast<std::string>(path);
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    // Non-blocking, so that a FIFO or device under a picture's name cannot stall the open; only
    // regular files are read.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uintmax_t>(st.st_size) > kMaxImageFileBytes) {
        ::close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(done);
    return true;
}

// The process's file-creation mask, read without changing it (umask() both reads and sets).
mode_t currentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned mask = 0;
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                std::fclose(status);
                return static_cast<mode_t>(mask & 0777);
            }
        }
        std::fclose(status);
    }
    return 022;
}

mode_t pictureFileMode(std::string const& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 07777;
    return 0666 & ~currentUmask();
}

// Writes to a temporary name beside the target and renames it over the target, so that a failed
// write never leaves a cut file where a picture was.
bool writeWholeFile(TKVStringUTF8 const& path, unsigned char const* bytes, size_t length) {
    const std::string name = static_cast<std::string>(path);
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    std::string temp = name + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < length) {
        const ssize_t n = ::write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp makes the file private; a picture keeps the permissions of the file it replaces,
    // or gets those of a new file under the process's umask.
    if (ok) ok = ::fchmod(fd, pictureFileMode(name)) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), name.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

// ---- construction, copying and memory ----

ImageBuffer::ImageBuffer(ImageBuffer const& other) : m_width(other.m_width), m_height(other.m_height) {
    // A source without a block (its allocation failed) copies to the same size without one.
    unsigned long bytes = 0;
    if (!other.m_pixels || !blockBytes(m_width, m_height, bytes) || bytes == 0) return;
    m_pixels = static_cast<unsigned int*>(malloc_checked(bytes));
    if (m_pixels) std::memcpy(m_pixels, other.m_pixels, bytes);
}

ImageBuffer& ImageBuffer::operator=(ImageBuffer const& other) {
    if (this != &other) {
        // The copy is made before the old block goes, so a failed allocation loses only the copy.
        unsigned int* copy = nullptr;
        unsigned long bytes = 0;
        if (other.m_pixels && blockBytes(other.m_width, other.m_height, bytes) && bytes > 0) {
            copy = static_cast<unsigned int*>(malloc_checked(bytes));
            if (copy) std::memcpy(copy, other.m_pixels, bytes);
        }
        std::free(m_pixels);
        m_pixels = copy;
        m_width = other.m_width;
        m_height = other.m_height;
    }
    m_lockCount = 0;
    return *this;
}

ImageBuffer::~ImageBuffer() { std::free(m_pixels); }

void ImageBuffer::swap(ImageBuffer& other) {
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_pixels, other.m_pixels);
    std::swap(m_lockCount, other.m_lockCount);
}

void ImageBuffer::releaseMemory() {
    std::free(m_pixels);
    m_pixels = nullptr;
    m_width = 0;
    m_height = 0;
}

ImageBuffer* ImageBuffer::clone() const {
    auto* copy = new (std::nothrow) ImageBuffer(*this);
    return copy;
}

void* ImageBuffer::malloc_checked(unsigned long bytes) {
    CallMemoryPrep(bytes);
    return std::malloc(bytes);
}

bool ImageBuffer::reset(unsigned long width, unsigned long height) {
    releaseMemory();
    if (width == 0 || height == 0) return false;
    m_width = width;
    m_height = height;
    unsigned long bytes = 0;
    if (!blockBytes(width, height, bytes)) return false;
    m_pixels = static_cast<unsigned int*>(malloc_checked(bytes));
    return m_pixels != nullptr;
}

// ---- access ----

unsigned int ImageBuffer::getSinglePixel(unsigned long column, unsigned long row) const {
    if (!m_pixels || column >= m_width || row >= m_height) return 0;
    return m_pixels[row * m_width + column];
}

PixelBuffer ImageBuffer::accessPixels() { return PixelBuffer(this); }

std::shared_ptr<unsigned int> ImageBuffer::getARGBPixels() const {
    unsigned long bytes = 0;
    if (!blockBytes(m_width, m_height, bytes)) return {};
    const size_t count = bytes / 4;
    unsigned int* words = new (std::nothrow) unsigned int[count == 0 ? 1 : count];
    if (!words) return {};
    std::shared_ptr<unsigned int> result(words, std::default_delete<unsigned int[]>());
    if (m_pixels)
        for (size_t i = 0; i < count; ++i) words[i] = swapRB(m_pixels[i]);
    else
        std::fill_n(words, count, 0xFFFFFFFFu);
    return result;
}

bool ImageBuffer::dumpPixels(unsigned int* destination, unsigned long destinationWidth,
                             unsigned long destinationHeight) const {
    if (!destination) return false;
    unsigned long bytes = 0;
    if (!blockBytes(destinationWidth, destinationHeight, bytes)) return false;
    std::fill_n(destination, bytes / 4, 0xFFFFFFFFu);
    if (!m_pixels) return false;
    const unsigned long left = destinationWidth > m_width ? (destinationWidth - m_width) / 2 : 0;
    const unsigned long top = destinationHeight > m_height ? (destinationHeight - m_height) / 2 : 0;
    const unsigned long columns = std::min(m_width, destinationWidth);
    const unsigned long rows = std::min(m_height, destinationHeight);
    for (unsigned long y = 0; y < rows; ++y) {
        unsigned int const* in = m_pixels + y * m_width;
        unsigned int* out = destination + (top + y) * destinationWidth + left;
        for (unsigned long x = 0; x < columns; ++x) out[x] = swapRB(in[x]);
    }
    return true;
}

unsigned int ImageBuffer::mixColors(unsigned int from, unsigned int to, unsigned short weight) {
    return mix_colors(from, to, weight);
}

// ---- making pictures ----

bool ImageBuffer::makeBlankPicture(unsigned long width, unsigned long height) {
    if (!reset(width, height)) return false;
    std::memset(m_pixels, 0xFF, m_width * m_height * 4);
    return true;
}

bool ImageBuffer::makeSolidPicture(unsigned long width, unsigned long height, unsigned int pixel) {
    if (!reset(width, height)) return false;
    std::fill_n(m_pixels, m_width * m_height, pixel);
    return true;
}

bool ImageBuffer::fromRawPixels(unsigned long width, unsigned long height, unsigned int const* pixels,
                                unsigned int const& orMask) {
    if (!pixels) width = height = 0;
    if (!reset(width, height)) return false;
    const unsigned int mask = orMask;
    const size_t count = m_width * m_height;
    for (size_t i = 0; i < count; ++i) m_pixels[i] = swapRB(pixels[i]) | mask;
    return true;
}

bool ImageBuffer::fromRawPixelsInvertedAlpha(unsigned long width, unsigned long height, unsigned int const* pixels) {
    if (!pixels) width = height = 0;
    if (!reset(width, height)) return false;
    const size_t count = m_width * m_height;
    for (size_t i = 0; i < count; ++i) {
        const unsigned int v = swapRB(pixels[i]);
        const unsigned a = 255 - (v >> 24);
        auto over = [a](unsigned c) { return (65025 - a * (255 - c)) / 255; };
        m_pixels[i] = packRGBA(over(v & 0xFF), over((v >> 8) & 0xFF), over((v >> 16) & 0xFF), 255);
    }
    return true;
}

bool ImageBuffer::fromImage(CGImage const& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        releaseMemory();
        return false;
    }
    if (!reset(static_cast<unsigned long>(image.width), static_cast<unsigned long>(image.height))) return false;
    // Drawn into a premultiplied context, as the platform decodes: colour times alpha / 255.
    const unsigned char* in = image.rgba.data();
    const size_t count = m_width * m_height;
    for (size_t i = 0; i < count; ++i, in += 4) {
        const unsigned a = in[3];
        if (a == 255) {
            m_pixels[i] = packRGBA(in[0], in[1], in[2], 255);
        } else {
            auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
            m_pixels[i] = packRGBA(pre(in[0]), pre(in[1]), pre(in[2]), a);
        }
    }
    return true;
}

bool ImageBuffer::fromCGImage(CGImage const* image) {
    if (!image) {
        releaseMemory();
        return false;
    }
    return fromImage(*image);
}

bool ImageBuffer::loadFile(TKVStringUTF8 const& path) {
    std::vector<unsigned char> bytes;
    if (!readWholeFile(path, bytes)) return false;
    // PNG first, then JPEG; no other format is tried.
    CGImage* image = DecodePNG(bytes.data(), bytes.size());
    if (!image) image = DecodeJPEG(bytes.data(), bytes.size());
    if (!image) return false;
    const bool ok = fromImage(*image);
    CGImageRelease(image);
    return ok;
}

bool ImageBuffer::fromFile(TKVStringUTF8 const& path) {
    releaseMemory();
    if (!path.IsDirectory()) return loadFile(path);

    // A folder holds one picture in several resolutions: take the widest (the first of equals).
    std::unique_ptr<FileIterator> entries(FileIterator::Create(path));
    if (!entries) return false;
    TKVStringUTF8 widest;
    unsigned long widestWidth = 0;
    bool found = false;
    for (TKVStringUTF8 entry = entries->First(); entries->More(); entry = entries->Next()) {
        if (entry.IsDirectory()) continue;
        ImageBuffer candidate;
        if (!candidate.loadFile(entry)) continue;
        if (!found || candidate.m_width > widestWidth) {
            widest = entry;
            widestWidth = candidate.m_width;
            found = true;
        }
    }
    return found && loadFile(widest);
}

bool ImageBuffer::fromJpegEncodedBuffer(unsigned char const* bytes, unsigned long length) {
    releaseMemory();
    if (!bytes) {
        if (length != 0) return false;
        return makeBlankPicture(1, 1);
    }
    CGImage* image = DecodeJPEG(bytes, length);
    if (!image) return false;
    const bool ok = fromImage(*image);
    CGImageRelease(image);
    return ok;
}

// ---- saving ----

CGImage* ImageBuffer::createCGImage() const {
    if (!m_pixels || m_width > static_cast<unsigned long>(std::numeric_limits<int>::max()) ||
        m_height > static_cast<unsigned long>(std::numeric_limits<int>::max()))
        return nullptr;
    CGImage* image = CGImageCreateRGBA(static_cast<int>(m_width), static_cast<int>(m_height));
    if (!image) return nullptr;
    // The stored bytes are red, green, blue, alpha already: the image's own order.
    std::memcpy(image->rgba.data(), m_pixels, m_width * m_height * 4);
    return image;
}

bool ImageBuffer::encode(bool jpeg, std::unique_ptr<unsigned char[]>& bytes, unsigned long& length) const {
    CGImage* image = createCGImage();
    if (!image) return false;
    std::vector<unsigned char> out;
    const bool ok = jpeg ? EncodeJPEG(*image, kJpegDefaultQuality, out) : EncodePNG(*image, out);
    CGImageRelease(image);
    if (!ok || out.empty()) return false;
    bytes.reset(new (std::nothrow) unsigned char[out.size()]);
    if (!bytes) return false;
    std::memcpy(bytes.get(), out.data(), out.size());
    length = out.size();
    return true;
}

bool ImageBuffer::writeFile(bool jpeg, TKVStringUTF8 const& path) const {
    std::unique_ptr<unsigned char[]> bytes;
    unsigned long length = 0;
    return encode(jpeg, bytes, length) && writeWholeFile(path, bytes.get(), length);
}

bool ImageBuffer::saveToPNG(TKVStringUTF8 const& path) const { return writeFile(false, path); }
bool ImageBuffer::saveToJPG(TKVStringUTF8 const& path) const { return writeFile(true, path); }

bool ImageBuffer::saveToPNG(unsigned char** bytes, unsigned long* length) const {
    return saveToBuffer(L"image/png", bytes, length);
}

bool ImageBuffer::saveToJPG(unsigned char** bytes, unsigned long* length) const {
    return saveToBuffer(L"image/jpeg", bytes, length);
}

bool ImageBuffer::saveToFile(std::wstring const& mimeType, TKVStringUTF8 const& path) const {
    return writeFile(mimeType == L"image/jpeg", path);
}

bool ImageBuffer::saveToBuffer(std::wstring const& mimeType, unsigned char** bytes, unsigned long* length) const {
    if (!bytes || !length) return false;
    std::unique_ptr<unsigned char[]> out;
    unsigned long size = 0;
    if (!encode(mimeType == L"image/jpeg", out, size)) return false;
    *bytes = out.release();
    *length = size;
    return true;
}

// ---- whole-picture operations ----

void ImageBuffer::makeColorized(unsigned int const& colour) {
    if (!m_pixels) return;
    // Screen: 255 - (255 - pixel) * (255 - colour) / 256 per colour byte.
    const unsigned ir = 255 - ((colour >> 16) & 0xFF);
    const unsigned ig = 255 - ((colour >> 8) & 0xFF);
    const unsigned ib = 255 - (colour & 0xFF);
    const size_t count = m_width * m_height;
    for (size_t i = 0; i < count; ++i) {
        const unsigned int v = m_pixels[i];
        const unsigned r = 255 - (((255 - (v & 0xFF)) * ir) >> 8);
        const unsigned g = 255 - (((255 - ((v >> 8) & 0xFF)) * ig) >> 8);
        const unsigned b = 255 - (((255 - ((v >> 16) & 0xFF)) * ib) >> 8);
        m_pixels[i] = packRGBA(r, g, b, v >> 24);
    }
}

namespace {

inline unsigned greyOf(unsigned int v) {
    const double r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
    return static_cast<unsigned>(0.114 * b + 0.587 * g + 0.299 * r);
}

}  // namespace

void ImageBuffer::desaturate() {
    if (!m_pixels) return;
    const size_t count = m_width * m_height;
    for (size_t i = 0; i < count; ++i) {
        const unsigned g = greyOf(m_pixels[i]);
        m_pixels[i] = packRGBA(g, g, g, m_pixels[i] >> 24);
    }
}

void ImageBuffer::desaturate(unsigned char const& alpha) {
    if (!m_pixels) return;
    const unsigned a = alpha;
    const size_t count = m_width * m_height;
    for (size_t i = 0; i < count; ++i) {
        const unsigned g = greyOf(m_pixels[i]);
        m_pixels[i] = packRGBA(g, g, g, a);
    }
}

void ImageBuffer::dropTransparency() {
    if (!m_pixels) return;
    const size_t count = m_width * m_height;
    for (size_t i = 0; i < count; ++i) {
        const unsigned int v = m_pixels[i];
        const unsigned a = v >> 24;
        if (a == 255) continue;
        // White mixed toward the pixel by k / 32,768 with k = 65,535 * A / 512: the colour mix's
        // own rounding, whose 16-bit weight is 2k.
        const unsigned k = 65535u * a / 512u;
        m_pixels[i] = mix_colors(0x00FFFFFFu, v & 0x00FFFFFFu, static_cast<unsigned short>(2 * k)) | 0xFF000000u;
    }
}

void ImageBuffer::rotatePointByImageCenter(float angle, Point& point) const {
    const double a = angle;
    int64_t x = 0, y = 0;
    rotateAbout(std::sin(a), std::cos(a), static_cast<int64_t>(m_width / 2), static_cast<int64_t>(m_height / 2),
                point.x, point.y, x, y);
    point.x = clampInt(x);
    point.y = clampInt(y);
}

void ImageBuffer::getRotatedSize(float angle, Size& size) const {
    const double a = angle;
    const double s = std::sin(a), c = std::cos(a);
    const int64_t w = static_cast<int64_t>(std::min(m_width, kMaxRotateSide));
    const int64_t h = static_cast<int64_t>(std::min(m_height, kMaxRotateSide));
    const int64_t corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        int64_t x = 0, y = 0;
        rotateAbout(s, c, w / 2, h / 2, corners[i][0], corners[i][1], x, y);
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    size.width = clampInt(maxX - minX);
    size.height = clampInt(maxY - minY);
}

void ImageBuffer::rotatePointByImageCenterAdjustedForSizeChange(float angle, Point& point) const {
    rotatePointByImageCenter(angle, point);
    Size rotated;
    getRotatedSize(angle, rotated);
    const int64_t dx = rotated.width / 2 - static_cast<int64_t>(std::min(m_width, kMaxRotateSide) / 2);
    const int64_t dy = rotated.height / 2 - static_cast<int64_t>(std::min(m_height, kMaxRotateSide) / 2);
    point.x = clampInt(point.x + dx);
    point.y = clampInt(point.y + dy);
}

bool ImageBuffer::rotate(float angle) {
    if (!m_pixels || !std::isfinite(angle) || m_width > kMaxRotateSide || m_height > kMaxRotateSide) return false;
    Size rotated;
    getRotatedSize(angle, rotated);
    const int64_t W = static_cast<int64_t>(m_width), H = static_cast<int64_t>(m_height);
    const int64_t nw = static_cast<int64_t>(rotated.width) + 1, nh = static_cast<int64_t>(rotated.height) + 1;
    unsigned long bytes = 0;
    if (nw <= 0 || nh <= 0 || !blockBytes(static_cast<unsigned long>(nw), static_cast<unsigned long>(nh), bytes))
        return false;
    // The new block is had before the old one goes, so running out of memory leaves the picture.
    auto* out = static_cast<unsigned int*>(malloc_checked(bytes));
    if (!out) return false;

    // The old picture sits at (ox, oy) on the new canvas, which turns about its integer centre.
    // Each new pixel centre is mapped back into the old picture and sampled bilinearly. The pixels
    // are premultiplied, so colour and alpha take the same weights and no channel can come out
    // above its alpha; transparent surroundings add nothing to either.
    const double s = std::sin(static_cast<double>(angle)), c = std::cos(static_cast<double>(angle));
    const double cx = static_cast<double>(nw / 2), cy = static_cast<double>(nh / 2);
    const double ox = static_cast<double>((nw - W) / 2), oy = static_cast<double>((nh - H) / 2);
    const unsigned int* in = m_pixels;
    auto sampleAt = [&](int64_t x, int64_t y) -> unsigned int {
        return (x < 0 || y < 0 || x >= W || y >= H) ? 0u : in[y * W + x];
    };
    for (int64_t v = 0; v < nh; ++v) {
        unsigned int* row = out + v * nw;
        for (int64_t u = 0; u < nw; ++u) {
            const double dx = static_cast<double>(u) + 0.5 - cx, dy = static_cast<double>(v) + 0.5 - cy;
            // Inverse of the clockwise turn, back into the old picture's pixel-centre grid.
            const double sx = c * dx + s * dy + cx - ox - 0.5;
            const double sy = -s * dx + c * dy + cy - oy - 0.5;
            if (!(sx > -1.0 && sy > -1.0 && sx < static_cast<double>(W) && sy < static_cast<double>(H))) {
                row[u] = 0;
                continue;
            }
            const double fx0 = std::floor(sx), fy0 = std::floor(sy);
            const int64_t x0 = static_cast<int64_t>(fx0), y0 = static_cast<int64_t>(fy0);
            const double fx = sx - fx0, fy = sy - fy0;
            const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            const unsigned int taps[4] = {sampleAt(x0, y0), sampleAt(x0 + 1, y0), sampleAt(x0, y0 + 1),
                                          sampleAt(x0 + 1, y0 + 1)};
            double alpha = 0, r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                alpha += weights[k] * static_cast<double>(taps[k] >> 24);
                r += weights[k] * static_cast<double>(taps[k] & 0xFF);
                g += weights[k] * static_cast<double>((taps[k] >> 8) & 0xFF);
                b += weights[k] * static_cast<double>((taps[k] >> 16) & 0xFF);
            }
            if (alpha < 0.5) {
                row[u] = 0;
                continue;
            }
            auto byte = [](double x) { return static_cast<unsigned>(std::min(255.0, x + 0.5)); };
            row[u] = packRGBA(byte(r), byte(g), byte(b), byte(alpha));
        }
    }
    std::free(m_pixels);
    m_pixels = out;
    m_width = static_cast<unsigned long>(nw);
    m_height = static_cast<unsigned long>(nh);
    return true;
}

}  // namespace Vimbo::Tessary::Utility
