// The JPEG handle over libjpeg: sources, sinks, error recovery and profile markers.
#include "platform/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

struct JpegErrorBlock {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    JpegInfo* info = nullptr;
    JpegShortData mode = JpegShortData::Supply;
    bool in_image = false;  // decoding image data (a progressive image is decoded whole at the start)
    bool ran_out = false;   // the data ended inside the image (the codec was given a made-up end)
};

namespace {

constexpr size_t kBufferBytes = 65536;
constexpr char kProfileTag[] = "ICC_PROFILE";  // with its terminating zero: 12 bytes
constexpr size_t kProfileHeader = 14;           // tag, sequence number, marker count

[[noreturn]] void my_error_exit(j_common_ptr common) {
    auto* e = reinterpret_cast<JpegErrorBlock*>(common->err);
    const int code = e->mgr.msg_code;
    if (e->info && (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)) e->info->out_of_memory = true;
    longjmp(e->jump, 1);
}

// Warnings are counted and never shown. Data that ends inside the image is noted. A handle that
// refuses short data fails where the decoder needed bits that were not there (the file was cut
// inside a scan, or a marker came early) or could not find a restart marker: the codec would make
// up the rest of an image of any size its header claims. Data that merely ran out (the decoder
// reads ahead, so a file missing only its end marker does this) is judged once the image is read.
void emit_message(j_common_ptr common, int level) {
    auto* e = reinterpret_cast<JpegErrorBlock*>(common->err);
    if (level >= 0) return;
    ++e->mgr.num_warnings;
    if (!e->in_image || common->is_decompressor == FALSE) return;
    const int code = e->mgr.msg_code;
    if (code == JWRN_JPEG_EOF) e->ran_out = true;
    if ((code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && e->info) e->info->premature_end = true;
    if (e->mode == JpegShortData::Refuse && (code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC)) longjmp(e->jump, 1);
}

// After the data ran out: whether every scan the image needs was read whole. A progressive image
// is whole when every coefficient of every component had its last refinement. Images of several
// sequential scans, and arithmetic-coded ones (whose decoder pads silently), cannot show where
// they were cut and are refused.
bool whole_after_running_out(j_decompress_ptr cinfo) {
    if (cinfo->arith_code) return false;
    if (!cinfo->progressive_mode) return !jpeg_has_multiple_scans(cinfo);
    if (!cinfo->coef_bits) return false;
    for (int c = 0; c < cinfo->num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (cinfo->coef_bits[c][k] != 0) return false;
    return true;
}

// The decoder's own memory beyond the output rows: a progressive image keeps every coefficient
// (two bytes per sample); room for three full-size components plus working space.
long memory_limit(uint64_t max_pixels) {
    const uint64_t bytes = max_pixels * 6 + (uint64_t(16) << 20);
    return static_cast<long>(std::min<uint64_t>(bytes, uint64_t(LONG_MAX)));
}

JpegInfo* new_handle(JpegShortData mode) {
    auto* info = new (std::nothrow) JpegInfo();
    if (!info) return nullptr;
    info->error_block = static_cast<JpegErrorBlock*>(std::calloc(1, sizeof(JpegErrorBlock)));
    if (!info->error_block) {
        delete info;
        return nullptr;
    }
    JpegErrorBlock* e = info->error_block;
    jpeg_std_error(&e->mgr);
    e->mgr.error_exit = my_error_exit;
    e->mgr.emit_message = emit_message;
    e->info = info;
    e->mode = mode;
    return info;
}

void JpegInfoFree(JpegInfo* info) {
    std::free(info->compressor);
    std::free(info->decompressor);
    std::free(info->error_block);
    info->compressor = nullptr;
    info->decompressor = nullptr;
    info->error_block = nullptr;
    info->profile.clear();
}

// ---- the sink destination ----

struct SinkDestination {
    jpeg_destination_mgr pub;
    JpegSink* sink;
    JOCTET* buffer;
};

void sink_init(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<SinkDestination*>(cinfo->dest);
    d->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                                  kBufferBytes));
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kBufferBytes;
}

boolean sink_empty(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<SinkDestination*>(cinfo->dest);
    if (!d->sink->write(d->buffer, kBufferBytes)) ERREXIT(cinfo, JERR_FILE_WRITE);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kBufferBytes;
    return TRUE;
}

void sink_term(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<SinkDestination*>(cinfo->dest);
    const size_t n = kBufferBytes - d->pub.free_in_buffer;
    if (n > 0 && !d->sink->write(d->buffer, n)) ERREXIT(cinfo, JERR_FILE_WRITE);
    if (!d->sink->flush()) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void jpeg_sink_dest(j_compress_ptr cinfo, JpegSink* sink) {
    if (!cinfo->dest)
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(SinkDestination)));
    auto* d = reinterpret_cast<SinkDestination*>(cinfo->dest);
    d->pub.init_destination = sink_init;
    d->pub.empty_output_buffer = sink_empty;
    d->pub.term_destination = sink_term;
    d->sink = sink;
}

// ---- the source ----

struct SourceRecord {
    jpeg_source_mgr pub;
    JpegSource* source;
    JOCTET* buffer;
    bool start_of_file;
};

const JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};

void source_init(j_decompress_ptr cinfo) {
    auto* s = reinterpret_cast<SourceRecord*>(cinfo->src);
    s->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                                  kBufferBytes));
    s->start_of_file = true;
}

boolean source_fill(j_decompress_ptr cinfo) {
    auto* s = reinterpret_cast<SourceRecord*>(cinfo->src);
    bool failed = false;
    const size_t n = s->source->read(s->buffer, kBufferBytes, failed);
    if (failed) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    if (n == 0) {
        if (s->start_of_file) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        s->pub.next_input_byte = kFakeEnd;
        s->pub.bytes_in_buffer = 2;
    } else {
        s->pub.next_input_byte = s->buffer;
        s->pub.bytes_in_buffer = n;
    }
    s->start_of_file = false;
    return TRUE;
}

void source_skip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* s = reinterpret_cast<SourceRecord*>(cinfo->src);
    while (count > static_cast<long>(s->pub.bytes_in_buffer)) {
        count -= static_cast<long>(s->pub.bytes_in_buffer);
        source_fill(cinfo);
    }
    s->pub.next_input_byte += count;
    s->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void source_term(j_decompress_ptr) {}

void jpeg_source_src(j_decompress_ptr cinfo, JpegSource* source) {
    if (!cinfo->src)
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                              JPOOL_PERMANENT, sizeof(SourceRecord)));
    auto* s = reinterpret_cast<SourceRecord*>(cinfo->src);
    s->pub.init_source = source_init;
    s->pub.fill_input_buffer = source_fill;
    s->pub.skip_input_data = source_skip;
    s->pub.resync_to_restart = jpeg_resync_to_restart;
    s->pub.term_source = source_term;
    s->pub.bytes_in_buffer = 0;
    s->pub.next_input_byte = nullptr;
    s->source = source;
}

// ---- profile markers ----

void write_profile(j_compress_ptr cinfo, int64_t length, const uint8_t* data) {
    if (length <= 0 || !data) return;
    const size_t total = static_cast<size_t>(length);
    const size_t count = (total + kJpegProfileChunk - 1) / kJpegProfileChunk;
    if (count > 255) return;  // a marker count must fit its byte
    std::vector<uint8_t> marker(kProfileHeader + kJpegProfileChunk);
    std::memcpy(marker.data(), kProfileTag, sizeof kProfileTag);
    for (size_t i = 0; i < count; ++i) {
        const size_t n = std::min(kJpegProfileChunk, total - i * kJpegProfileChunk);
        marker[12] = static_cast<uint8_t>(i + 1);
        marker[13] = static_cast<uint8_t>(count);
        std::memcpy(marker.data() + kProfileHeader, data + i * kJpegProfileChunk, n);
        jpeg_write_marker(cinfo, JPEG_APP0 + 2, marker.data(), static_cast<unsigned>(kProfileHeader + n));
    }
}

// The profile is the payloads of every "ICC_PROFILE" APP2 marker joined in file order.
void gather_profile(j_decompress_ptr cinfo, std::vector<uint8_t>& profile) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || m->data_length < kProfileHeader) continue;
        if (std::memcmp(m->data, kProfileTag, sizeof kProfileTag) != 0) continue;
        profile.insert(profile.end(), m->data + kProfileHeader, m->data + m->data_length);
    }
}

bool start_compress(JpegInfo* info, JpegSink* sink, const JpegWriteSettings& s, int64_t profile_length,
                    const uint8_t* profile_data) {
    j_compress_ptr c = info->compressor;
    if (setjmp(info->error_block->jump)) return false;
    jpeg_create_compress(c);
    jpeg_sink_dest(c, sink);
    c->image_width = static_cast<JDIMENSION>(s.width);
    c->image_height = static_cast<JDIMENSION>(s.height);
    if (s.components == 3 && s.color_space == JCS_RGB) {
        c->input_components = 4;
        c->in_color_space = s.rows == JpegRows::Rgba ? JCS_EXT_RGBX : JCS_EXT_BGRX;
    } else {
        c->input_components = s.components;
        c->in_color_space = static_cast<J_COLOR_SPACE>(s.color_space);
    }
    jpeg_set_defaults(c);
    jpeg_set_quality(c, s.quality, TRUE);
    c->smoothing_factor = std::clamp(s.smoothing, 0, 100);
    c->dct_method = JDCT_ISLOW;
    if (s.density != 0) {
        c->density_unit = 1;
        c->X_density = c->Y_density = s.density;
    }
    c->optimize_coding = TRUE;
    if (s.scans == JpegScanOrder::Progressive) jpeg_simple_progression(c);
    jpeg_start_compress(c, TRUE);
    write_profile(c, profile_length, profile_data);
    return true;
}

// The output colour space for the caller's rows; false when the rows cannot be given that way.
bool choose_output(j_decompress_ptr d, JpegRows rows) {
    const bool colour = d->jpeg_color_space == JCS_RGB || d->jpeg_color_space == JCS_YCbCr;
    if (rows == JpegRows::Raster) {
        if (colour) d->out_color_space = JCS_EXT_BGRX;
        return true;
    }
    if (!colour && d->jpeg_color_space != JCS_GRAYSCALE) return false;
    d->out_color_space = JCS_EXT_RGBA;
    return true;
}

bool over_limits(j_decompress_ptr d, const JpegReadOptions& o) {
    const JDIMENSION side = static_cast<JDIMENSION>(o.max_side);
    if (o.max_side > 0 && (d->image_width > side || d->image_height > side)) return true;
    return o.max_pixels > 0 && uint64_t(d->image_width) * d->image_height > o.max_pixels;
}

bool start_decompress(JpegInfo* info, JpegSource* source, const uint8_t* data, size_t length,
                      const JpegReadOptions& options) {
    j_decompress_ptr d = info->decompressor;
    JpegErrorBlock* e = info->error_block;
    if (setjmp(e->jump)) return false;
    jpeg_create_decompress(d);
    if (options.max_pixels > 0) d->mem->max_memory_to_use = memory_limit(options.max_pixels);
    if (source) jpeg_source_src(d, source);
    else jpeg_mem_src(d, data, static_cast<unsigned long>(length));
    jpeg_save_markers(d, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(d, TRUE);
    gather_profile(d, info->profile);
    info->color_space = d->jpeg_color_space;
    info->density_unit = d->saw_JFIF_marker ? d->density_unit : 0;
    info->density = d->X_density;
    if (!choose_output(d, options.rows)) return false;
    if (over_limits(d, options)) {
        info->width = static_cast<int32_t>(std::min<JDIMENSION>(d->image_width, INT32_MAX));
        info->height = static_cast<int32_t>(std::min<JDIMENSION>(d->image_height, INT32_MAX));
        return true;
    }
    e->in_image = true;
    jpeg_start_decompress(d);  // a multi-scan image is read whole here
    if (e->mode == JpegShortData::Refuse && e->ran_out && !whole_after_running_out(d)) return false;
    info->width = static_cast<int32_t>(d->output_width);
    info->height = static_cast<int32_t>(d->output_height);
    info->row_bytes = static_cast<int32_t>(d->output_width * static_cast<JDIMENSION>(d->output_components));
    info->components = d->num_components;
    info->started = true;
    return true;
}

JpegInfo* read_create(JpegSource* source, const uint8_t* data, size_t length, const JpegReadOptions& options) {
    JpegInfo* info = new_handle(options.short_data);
    if (!info) return nullptr;
    info->decompressor = static_cast<jpeg_decompress_struct*>(std::calloc(1, sizeof(jpeg_decompress_struct)));
    if (!info->decompressor) {
        JpegInfoFree(info);
        delete info;
        return nullptr;
    }
    info->decompressor->err = &info->error_block->mgr;
    if (!start_decompress(info, source, data, length, options)) info->error = 1;
    return info;
}

}  // namespace

JpegInfo* JpegWriteCreateWith(JpegSink* sink, const JpegWriteSettings& settings, int64_t profile_length,
                              const uint8_t* profile_data) {
    JpegInfo* info = new_handle(JpegShortData::Supply);
    if (!info) return nullptr;
    info->compressor = static_cast<jpeg_compress_struct*>(std::calloc(1, sizeof(jpeg_compress_struct)));
    if (!info->compressor) {
        JpegInfoFree(info);
        delete info;
        return nullptr;
    }
    info->compressor->err = &info->error_block->mgr;
    if (!start_compress(info, sink, settings, profile_length, profile_data)) info->error = 1;
    return info;
}

JpegInfo* JpegWriteCreate(JpegSink* sink, int32_t width, int32_t height, int32_t components, uint8_t color_space,
                          float quality, float smoothing, bool progressive, uint16_t density, int64_t profile_length,
                          const uint8_t* profile_data) {
    JpegWriteSettings s;
    s.width = width;
    s.height = height;
    s.components = components;
    s.color_space = color_space;
    // The products are single-precision and cut: 0.65 gives 65, 1.0 gives 100.
    s.quality = static_cast<int>(quality * 100.0f);
    s.smoothing = static_cast<int>(smoothing * 100.0f);
    s.scans = progressive ? JpegScanOrder::Progressive : JpegScanOrder::Sequential;
    s.density = density;
    return JpegWriteCreateWith(sink, s, profile_length, profile_data);
}

int JpegWriteScanline(JpegInfo* info, const void* row) {
    j_compress_ptr c = info->compressor;
    if (info->error || c->next_scanline >= c->image_height) return 1;
    if (setjmp(info->error_block->jump)) {
        info->error = 1;
        return 1;
    }
    JSAMPROW rows[1] = {const_cast<JSAMPROW>(static_cast<const JSAMPLE*>(row))};
    return jpeg_write_scanlines(c, rows, 1) == 1 ? 0 : 1;
}

namespace {
bool finish_compress(JpegInfo* info) {
    if (setjmp(info->error_block->jump)) return false;
    jpeg_finish_compress(info->compressor);
    return true;
}
void destroy_compress(JpegInfo* info) {
    if (setjmp(info->error_block->jump)) return;
    jpeg_destroy_compress(info->compressor);
}
void finish_decompress(JpegInfo* info) {
    if (setjmp(info->error_block->jump)) return;
    info->error_block->in_image = false;
    jpeg_finish_decompress(info->decompressor);
}
void destroy_decompress(JpegInfo* info) {
    if (setjmp(info->error_block->jump)) return;
    jpeg_destroy_decompress(info->decompressor);
}
}  // namespace

int JpegWriteDestroy(JpegInfo* info) {
    if (!info) return 1;
    bool failed = info->error != 0;
    if (!failed) failed = !finish_compress(info);
    failed = failed || info->error_block->mgr.num_warnings != 0;
    destroy_compress(info);
    JpegInfoFree(info);
    delete info;
    return failed ? 1 : 0;
}

JpegInfo* JpegReadCreate(const uint8_t* data, size_t length, JpegShortData mode, int32_t max_side) {
    JpegReadOptions options;
    options.short_data = mode;
    options.max_side = max_side;
    return read_create(nullptr, data, length, options);
}

JpegInfo* JpegReadCreateSource(JpegSource* source, JpegShortData mode, int32_t max_side) {
    JpegReadOptions options;
    options.short_data = mode;
    options.max_side = max_side;
    return read_create(source, nullptr, 0, options);
}

JpegInfo* JpegReadCreateWith(const uint8_t* data, size_t length, const JpegReadOptions& options) {
    return read_create(nullptr, data, length, options);
}

int JpegReadScanline(JpegInfo* info, void* row) {
    j_decompress_ptr d = info->decompressor;
    if (info->error || !info->started || d->output_scanline >= d->output_height) return 1;
    if (setjmp(info->error_block->jump)) {
        info->error = 1;
        return 1;
    }
    JSAMPROW rows[1] = {static_cast<JSAMPROW>(row)};
    return jpeg_read_scanlines(d, rows, 1) == 1 ? 0 : 1;
}

int JpegReadDestroy(JpegInfo* info) {
    if (!info) return 0;
    if (!info->error && info->started && info->decompressor->output_scanline >= info->decompressor->output_height)
        finish_decompress(info);
    destroy_decompress(info);
    JpegInfoFree(info);
    delete info;
    return 0;
}

int JpegReadGetColorProfileBuffer(JpegInfo* info, const uint8_t** data, size_t* size) {
    if (!info || !info->decompressor || !data || !size || info->profile.empty()) return 0;
    *data = info->profile.data();
    *size = info->profile.size();
    return 1;
}
