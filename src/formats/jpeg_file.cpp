// JPEG files of documents over the program's JPEG handle.
#include "formats/jpeg_file.h"

#include <fstream>
#include <ostream>
#include <vector>

#include "document/items.h"
#include "document/picture_factory.h"
#include "formats/foreign_io.h"
#include "platform/jpeg_codec.h"
#include "raster/picture_database.h"
#include "raster/tile_manager.h"

float quality_float = 0.65f;
float smooth_float = 0.0f;
bool progressive = false;
bool saveNCSAMap = false;
bool saveCERNMap = false;
bool saveClientSideMap = false;

namespace {

// Headroom the codec's own memory gets before a read or write.
constexpr unsigned long long kCodecHeadroom = 2097152;
constexpr int kGrey = 1, kRgb = 2, kYCbCr = 3;

bool make_headroom() {
    if (ITileManager::instance()->memory_prep(kCodecHeadroom)) return true;
    foreign_alert(kAlertOutOfMemory);
    return false;
}

class StreamSource : public JpegSource {
public:
    explicit StreamSource(std::istream& in) : in_(in) {}
    size_t read(uint8_t* bytes, size_t count, bool& failed) override {
        in_.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
        failed = in_.bad();
        return static_cast<size_t>(in_.gcount());
    }

private:
    std::istream& in_;
};

class OutputSink : public JpegSink {
public:
    explicit OutputSink(ForeignOutput& out) : out_(out) {}
    bool write(const uint8_t* bytes, size_t count) override { return out_.write(bytes, count); }
    bool flush() override { return !out_.failed(); }

private:
    ForeignOutput& out_;
};

class StreamSink : public JpegSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    bool write(const uint8_t* bytes, size_t count) override {
        out_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        return !out_.fail();
    }
    bool flush() override { return !out_.flush().fail(); }

private:
    std::ostream& out_;
};

void decoding_error(const JpegInfo* info, const std::string& path) {
    const std::string text = info && info->error ? std::to_string(info->error) + ", " + foreign_file_name(path) : std::string();
    GetForeignHost().message("Error Messages", "JPEG Decoding Error", text);
}

// Decodes every row into the document; false when a row could not be decoded.
bool read_rows(JpegInfo* info, ForeignDocument& doc, bool clear_top_byte) {
    const bool grey = info->color_space == kGrey;
    std::vector<uint8_t> row;
    std::vector<uint32_t> pixels;
    if (!foreign_buffer(row, uint64_t(info->row_bytes) + 16) || !foreign_buffer(pixels, uint64_t(info->width) + 16))
        return false;
    const uint32_t top = clear_top_byte ? 0 : 0xFF000000u;
    ForeignProgress progress(1, 444);
    for (int r = 0; r < info->height; ++r) {
        progress.step(r, info->height, true);
        if (JpegReadScanline(info, row.data()) != 0) return false;
        for (int x = 0; x < info->width; ++x) {
            if (grey) {
                pixels[size_t(x)] = uint32_t(row[size_t(x)]) * 0x010101u;  // top byte 0 whatever the caller asked
            } else {
                const uint8_t* p = &row[size_t(x) * 4];
                pixels[size_t(x)] = top | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        }
        doc.put_row(r, pixels.data());
    }
    return true;
}

float resolution_of(const JpegInfo* info, float current) {
    if (info->density_unit == 1) return static_cast<float>(info->density);
    if (info->density_unit == 2) return static_cast<float>(info->density * 2.54);
    return current;
}

// Writes the flattened document through a handle; 0, or 3 when the codec refused or failed.
int16_t compress(JpegSink& sink, canvas* doc, float quality, float smoothing) {
    std::vector<uint8_t> profile;
    GetForeignHost().embedded_profile(doc, profile);
    const int rows = doc->height, columns = doc->width;
    const auto density = static_cast<uint16_t>(doc->resolution > 0 && doc->resolution < 65536 ? doc->resolution : 72);
    JpegInfo* info = JpegWriteCreate(&sink, columns, rows, 3, kRgb, quality, smoothing, progressive, density,
                                     static_cast<int64_t>(profile.size()), profile.data());
    if (!info) {
        foreign_alert(kAlertOutOfMemory);
        return 3;
    }
    int16_t status = info->error ? 3 : 0;
    std::vector<uint32_t> pixels;
    if (status == 0 && !foreign_buffer(pixels, uint64_t(columns) + 16)) status = 3;
    if (status == 0) {
        ForeignProgress progress(1, 443);
        CompositeRows source(doc);
        for (int r = 0; r < rows && status == 0; ++r) {
            progress.step(r, rows, true);
            if (!source.get(r, pixels.data())) status = 3;
            else if (JpegWriteScanline(info, pixels.data()) != 0) status = 3;
        }
    }
    const int64_t error = info->error;
    if (JpegWriteDestroy(info) != 0) {
        GetForeignHost().message("Error Messages", "JPEG Encoding Error", error ? std::to_string(error) : std::string());
        status = 3;
    }
    return status;
}

}  // namespace

void set_JPEG_options(float quality, float smoothing, bool progressive_scans) {
    quality_float = quality;
    smooth_float = smoothing;
    progressive = progressive_scans;
    saveNCSAMap = saveCERNMap = saveClientSideMap = false;
}

canvas* open_JPEG(const std::string& path, bool revert, bool clear_top_byte, bool placing, bool interactive) {
    if (!make_headroom()) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    StreamSource source(in);
    JpegInfo* info = JpegReadCreateSource(&source, JpegShortData::Supply, kMaxDocumentSide);
    if (!info) {
        foreign_alert(kAlertOutOfMemory);
        return nullptr;
    }
    canvas* result = nullptr;
    if (info->error) {
        decoding_error(info, path);
    } else if (info->color_space != kGrey && info->color_space != kRgb && info->color_space != kYCbCr) {
        GetForeignHost().message("Error Messages", "CMYK Not Supported", std::string());
    } else {
        ForeignDocument doc(path, ForeignReadFlags{revert, clear_top_byte, placing, interactive});
        if (doc.create(info->height, info->width, 0)) {
            if (!read_rows(info, doc, clear_top_byte)) {
                decoding_error(info, path);
            } else {
                const uint8_t* profile = nullptr;
                size_t size = 0;
                JpegReadGetColorProfileBuffer(info, &profile, &size);
                const bool cut_short = info->premature_end;
                canvas* front = canvas::main_buffer;
                bool convert = false;
                if (GetForeignHost().loading_profile(doc.doc(), placing ? front : nullptr, profile, size,
                                                     foreign_file_name(path), placing, interactive, &convert)) {
                    result = doc.finish(resolution_of(info, doc.doc()->resolution));
                    if (result && convert) GetForeignHost().convert_to_profile(result, front);
                    if (result && cut_short) foreign_cut_short(path);
                }
            }
        }
    }
    JpegReadDestroy(info);
    return result;
}

int16_t create_JPEG(canvas* doc, bool /*with_options*/, const std::string& /*file_name*/) {
    if (!foreign_writer_start(doc) || !make_headroom()) return 1;
    auto out = ForeignOutput::open(doc, 0, "JPEG");
    if (!out) return 1;
    OutputSink sink(*out);
    const int16_t status = compress(sink, doc, quality_float, smooth_float);
    if (status != 0) return status;
    return out->commit();
}

int16_t create_JPEG(std::ostream& out, canvas* doc, float quality, float smoothing) {
    if (!foreign_writer_start(doc) || !make_headroom()) return 1;
    StreamSink sink(out);
    return compress(sink, doc, quality, smoothing);
}

void read_JPEG_size(const std::string& path, int16_t& rows, int16_t& columns) {
    if (!ITileManager::instance()->memory_prep(kCodecHeadroom)) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    StreamSource source(in);
    JpegInfo* info = JpegReadCreateSource(&source);
    if (info && !info->error) {
        rows = static_cast<int16_t>(info->height);
        columns = static_cast<int16_t>(info->width);
    }
    JpegReadDestroy(info);
}
