#pragma once
// The one PNG path of the program: libpng behind a decoder and an encoder that read and write
// through the program's own byte callbacks, turn libpng's long jumps into results, and carry the
// resolution (pHYs) and colour profile (iCCP) chunks. The pictures code PNG in memory through it,
// the PNG files of documents through streams.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct png_struct_def;
struct png_info_def;

// What the decoder asks of the caller's rows as libpng produces them.
struct PngReadTransforms {
    bool strip_16 = true;      // 16-bit samples become 8
    bool expand = false;       // palette and low-depth grey to 8-bit samples, tRNS to alpha
    bool grey_to_rgb = false;
    bool add_alpha = false;    // an opaque alpha byte after each pixel without one
    bool bgr = false;          // blue, green, red order
    bool invert_alpha = false; // 255 - alpha
};

class PngDecoder {
public:
    // `read` fills up to `count` bytes and answers how many it gave (0 at the end).
    using ReadFn = std::function<size_t(uint8_t* bytes, size_t count)>;
    explicit PngDecoder(ReadFn read);
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // The signature and the chunks before the image data; false when the bytes are not a PNG
    // (`not_png` then set) or the header is damaged.
    bool read_header();
    bool not_png = false;

    // Header facts (valid after read_header).
    uint32_t width = 0, height = 0;
    int bit_depth = 0, color_type = 0, channels = 0;
    bool interlaced = false;
    bool has_trns = false;
    int palette_count = 0;
    uint8_t palette[256][3] = {};
    int trns_count = 0;
    uint8_t trns_alpha[256] = {};
    uint16_t trns_grey = 0;
    bool phys_metre = false;
    uint32_t phys_x = 0;
    std::vector<uint8_t> profile;

    // Sets the transforms; the bytes of one row afterwards.
    size_t apply(const PngReadTransforms& t);
    // Called once per row libpng finishes (for progress).
    void on_row(std::function<void()> fn) { row_callback_ = std::move(fn); }
    // Decodes the whole image into `rows` (height pointers of the row size). False when libpng
    // stopped on an error: the rows decoded so far are kept.
    bool read_image(uint8_t** rows);
    // The end chunks; false on an error there.
    bool read_end();

    std::function<void()> row_callback_;

private:
    ReadFn read_;
    png_struct_def* png_ = nullptr;
    png_info_def* info_ = nullptr;
};

class PngEncoder {
public:
    using WriteFn = std::function<bool(const uint8_t* bytes, size_t count)>;
    explicit PngEncoder(WriteFn write);
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // 8-bit RGBA rows of four bytes per pixel, in memory order blue, green, red, alpha with `bgr`
    // (else red, green, blue, alpha); `invert_alpha` writes 255 - the fourth byte. Resolution in
    // pixels per metre (0: no pHYs); a profile (empty: no iCCP) under the given name.
    bool begin(uint32_t width, uint32_t height, bool bgr, bool invert_alpha, uint32_t pixels_per_metre,
               const std::vector<uint8_t>& profile, const char* profile_name);
    bool write_row(const uint8_t* row);
    // The end chunk; false when anything failed on the way (the stream included).
    bool finish();
    bool failed() const { return failed_; }

private:
    WriteFn write_;
    png_struct_def* png_ = nullptr;
    png_info_def* info_ = nullptr;
    bool failed_ = false;
};
