// libpng behind the program's decoder and encoder.
#include "platform/png_codec.h"

#include <png.h>

#include <cstring>

namespace {

[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

void read_callback(png_structp png, png_bytep bytes, png_size_t count) {
    auto* read = static_cast<PngDecoder::ReadFn*>(png_get_io_ptr(png));
    size_t got = 0;
    while (got < count) {
        const size_t n = (*read)(bytes + got, count - got);
        if (n == 0) png_error(png, "the file ends early");
        got += n;
    }
}

void row_done(png_structp png, png_uint_32, int) {
    auto* self = static_cast<PngDecoder*>(png_get_error_ptr(png));
    if (self && self->row_callback_) self->row_callback_();
}

void write_callback(png_structp png, png_bytep bytes, png_size_t count) {
    auto* write = static_cast<PngEncoder::WriteFn*>(png_get_io_ptr(png));
    if (!(*write)(bytes, count)) png_error(png, "write failed");
}

void flush_callback(png_structp) {}

}  // namespace

PngDecoder::PngDecoder(ReadFn read) : read_(std::move(read)) {}

PngDecoder::~PngDecoder() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
}

bool PngDecoder::read_header() {
    uint8_t sig[8];
    size_t got = 0;
    while (got < 8) {
        const size_t n = read_(sig + got, 8 - got);
        if (n == 0) break;
        got += n;
    }
    if (got < 8 || png_sig_cmp(sig, 0, 8) != 0) {
        not_png = true;
        return false;
    }
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, png_fail, png_quiet);
    if (!png_) return false;
    info_ = png_create_info_struct(png_);
    if (!info_) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    // Sizes come from outside: libpng's own limits hold, and chunks are bounded.
    png_set_user_limits(png_, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(png_, 16u << 20);
    png_set_read_fn(png_, &read_, read_callback);
    png_set_sig_bytes(png_, 8);
    png_read_info(png_, info_);
    width = png_get_image_width(png_, info_);
    height = png_get_image_height(png_, info_);
    bit_depth = png_get_bit_depth(png_, info_);
    color_type = png_get_color_type(png_, info_);
    channels = png_get_channels(png_, info_);
    interlaced = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
    png_colorp pal = nullptr;
    if (png_get_PLTE(png_, info_, &pal, &palette_count) && pal)
        for (int i = 0; i < palette_count && i < 256; ++i) {
            palette[i][0] = pal[i].red;
            palette[i][1] = pal[i].green;
            palette[i][2] = pal[i].blue;
        }
    png_bytep trans = nullptr;
    png_color_16p trans_colour = nullptr;
    if (png_get_tRNS(png_, info_, &trans, &trns_count, &trans_colour)) {
        has_trns = true;
        if (trans)
            for (int i = 0; i < trns_count && i < 256; ++i) trns_alpha[i] = trans[i];
        if (trans_colour) trns_grey = trans_colour->gray;
    }
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (png_get_pHYs(png_, info_, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
        phys_metre = true;
        phys_x = rx;
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep data = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png_, info_, &name, &compression, &data, &length) && data) profile.assign(data, data + length);
    return true;
}

size_t PngDecoder::apply(const PngReadTransforms& t) {
    if (setjmp(png_jmpbuf(png_))) return 0;
    if (t.strip_16) png_set_strip_16(png_);
    if (t.expand) png_set_expand(png_);
    if (t.grey_to_rgb) png_set_gray_to_rgb(png_);
    if (t.add_alpha) png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
    if (t.bgr) png_set_bgr(png_);
    if (t.invert_alpha) png_set_invert_alpha(png_);
    png_set_interlace_handling(png_);
    png_set_read_status_fn(png_, row_done);
    png_read_update_info(png_, info_);
    return png_get_rowbytes(png_, info_);
}

bool PngDecoder::read_image(uint8_t** rows) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_image(png_, rows);
    return true;
}

bool PngDecoder::read_end() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_end(png_, nullptr);
    return true;
}

PngEncoder::PngEncoder(WriteFn write) : write_(std::move(write)) {}

PngEncoder::~PngEncoder() {
    if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
}

bool PngEncoder::begin(uint32_t width, uint32_t height, bool bgr, bool invert_alpha, uint32_t pixels_per_metre,
                       const std::vector<uint8_t>& profile, const char* profile_name) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, png_fail, png_quiet);
    if (!png_) return !(failed_ = true);
    info_ = png_create_info_struct(png_);
    if (!info_) return !(failed_ = true);
    if (setjmp(png_jmpbuf(png_))) return !(failed_ = true);
    png_set_write_fn(png_, &write_, write_callback, flush_callback);
    png_set_IHDR(png_, info_, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pixels_per_metre) png_set_pHYs(png_, info_, pixels_per_metre, pixels_per_metre, PNG_RESOLUTION_METER);
    if (!profile.empty())
        png_set_iCCP(png_, info_, profile_name, PNG_COMPRESSION_TYPE_BASE, profile.data(),
                     static_cast<png_uint_32>(profile.size()));
    png_write_info(png_, info_);
    if (bgr) png_set_bgr(png_);
    if (invert_alpha) png_set_invert_alpha(png_);
    return true;
}

bool PngEncoder::write_row(const uint8_t* row) {
    if (failed_) return false;
    if (setjmp(png_jmpbuf(png_))) return !(failed_ = true);
    png_write_row(png_, row);
    return true;
}

bool PngEncoder::finish() {
    if (failed_) return false;
    if (setjmp(png_jmpbuf(png_))) return !(failed_ = true);
    png_write_end(png_, info_);
    return true;
}
