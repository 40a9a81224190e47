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
    bool in_rows = false;   // giving out rows
};

namespace {

constexpr size_t kBufferBytes = 65536;
constexpr char kProfileTag[] = "ICC_PROFILE";  // with its terminating zero: 12 bytes
constexpr size_t kProfileHeader = 14;           // tag, sequence number, marker count

[[noreturn]] void my_error_exit(j_common_ptr common) {
    longjmp(reinterpret_cast<JpegErrorBlock*>(common->err)->jump, 1);
}

// Warnings are counted and never shown. Data that ends inside the image is noted; a handle that
// refuses short data fails there, except in the last two rows of blocks: the decoder reads a row
// of blocks ahead of the rows it gives out, so a file missing only its end would be refused.
void emit_message(j_common_ptr common, int level) {
    auto* e = reinterpret_cast<JpegErrorBlock*>(common->err);
    if (level >= 0) return;
    ++e->mgr.num_warnings;
    const int code = e->mgr.msg_code;
    if (!e->in_image || (code != JWRN_JPEG_EOF && code != JWRN_HIT_MARKER)) return;
    if (e->info) e->info->premature_end = true;
    if (e->mode == JpegShortData::Supply || common->is_decompressor == FALSE) return;
    if (e->in_rows) {
        auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
        const JDIMENSION last_block_rows = 2 * static_cast<JDIMENSION>(cinfo->max_v_samp_factor) * DCTSIZE;
        if (cinfo->output_scanline + last_block_rows >= cinfo->output_height) return;
    }
    longjmp(e->jump, 1);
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

bool start_compress(JpegInfo* info, JpegSink* sink, int32_t width, int32_t height, int32_t components,
                    uint8_t color_space, float quality, float smoothing, bool progressive, uint16_t density,
                    int64_t profile_length, const uint8_t* profile_data) {
    j_compress_ptr c = info->compressor;
    if (setjmp(info->error_block->jump)) return false;
    jpeg_create_compress(c);
    jpeg_sink_dest(c, sink);
    c->image_width = static_cast<JDIMENSION>(width);
    c->image_height = static_cast<JDIMENSION>(height);
    if (components == 3 && color_space == JCS_RGB) {
        c->input_components = 4;
        c->in_color_space = JCS_EXT_BGRX;
    } else {
        c->input_components = components;
        c->in_color_space = static_cast<J_COLOR_SPACE>(color_space);
    }
    jpeg_set_defaults(c);
    jpeg_set_quality(c, static_cast<int>(quality * 100.0f), TRUE);
    c->smoothing_factor = static_cast<int>(smoothing * 100.0f);
    c->dct_method = JDCT_ISLOW;
    c->density_unit = 1;
    c->X_density = c->Y_density = density;
    c->optimize_coding = TRUE;
    if (progressive) jpeg_simple_progression(c);
    jpeg_start_compress(c, TRUE);
    write_profile(c, profile_length, profile_data);
    return true;
}

bool start_decompress(JpegInfo* info, JpegSource* source, const uint8_t* data, size_t length, int32_t max_side) {
    j_decompress_ptr d = info->decompressor;
    if (setjmp(info->error_block->jump)) return false;
    jpeg_create_decompress(d);
    if (source) jpeg_source_src(d, source);
    else jpeg_mem_src(d, data, static_cast<unsigned long>(length));
    jpeg_save_markers(d, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(d, TRUE);
    gather_profile(d, info->profile);
    info->color_space = d->jpeg_color_space;
    info->density_unit = d->saw_JFIF_marker ? d->density_unit : 0;
    info->density = d->X_density;
    if (d->jpeg_color_space == JCS_RGB || d->jpeg_color_space == JCS_YCbCr) d->out_color_space = JCS_EXT_BGRX;
    if (max_side > 0 && (d->image_width > JDIMENSION(max_side) || d->image_height > JDIMENSION(max_side))) {
        info->width = static_cast<int32_t>(std::min<JDIMENSION>(d->image_width, INT32_MAX));
        info->height = static_cast<int32_t>(std::min<JDIMENSION>(d->image_height, INT32_MAX));
        return true;
    }
    info->error_block->in_image = true;
    jpeg_start_decompress(d);
    info->width = static_cast<int32_t>(d->output_width);
    info->height = static_cast<int32_t>(d->output_height);
    info->row_bytes = static_cast<int32_t>(d->output_width * static_cast<JDIMENSION>(d->output_components));
    info->components = d->num_components;
    info->error_block->in_rows = true;
    info->started = true;
    return true;
}

JpegInfo* read_create(JpegSource* source, const uint8_t* data, size_t length, JpegShortData mode, int32_t max_side) {
    JpegInfo* info = new_handle(mode);
    if (!info) return nullptr;
    info->decompressor = static_cast<jpeg_decompress_struct*>(std::calloc(1, sizeof(jpeg_decompress_struct)));
    if (!info->decompressor) {
        JpegInfoFree(info);
        delete info;
        return nullptr;
    }
    info->decompressor->err = &info->error_block->mgr;
    if (!start_decompress(info, source, data, length, max_side)) info->error = 1;
    return info;
}

}  // namespace

JpegInfo* JpegWriteCreate(JpegSink* sink, int32_t width, int32_t height, int32_t components, uint8_t color_space,
                          float quality, float smoothing, bool progressive, uint16_t density, int64_t profile_length,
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
    if (!start_compress(info, sink, width, height, components, color_space, quality, smoothing, progressive, density,
                        profile_length, profile_data))
        info->error = 1;
    return info;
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
    return read_create(nullptr, data, length, mode, max_side);
}

JpegInfo* JpegReadCreateSource(JpegSource* source, JpegShortData mode, int32_t max_side) {
    return read_create(source, nullptr, 0, mode, max_side);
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
