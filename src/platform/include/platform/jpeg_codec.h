#pragma once
// The one JPEG path of the program: a handle per image over libjpeg, with the program's own byte
// sources and sinks, fatal codec errors turned into a flag on the handle, and the ICC profile
// carried in APP2 "ICC_PROFILE" markers. Colour rows are four bytes per pixel in memory order
// blue, green, red, unused (the raster pixel); grey rows one byte per pixel. Rows go top to bottom.
#include <cstddef>
#include <cstdint>
#include <vector>

struct jpeg_compress_struct;
struct jpeg_decompress_struct;

// Where a write handle's bytes go: false from either call is a failed write.
class JpegSink {
public:
    virtual ~JpegSink() = default;
    virtual bool write(const uint8_t* bytes, size_t count) = 0;
    virtual bool flush() = 0;
};

// Where a read handle's bytes come from: up to `count` bytes, 0 at the end; `failed` set on a
// read error.
class JpegSource {
public:
    virtual ~JpegSource() = default;
    virtual size_t read(uint8_t* bytes, size_t count, bool& failed) = 0;
};

struct JpegErrorBlock;

struct JpegInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t row_bytes = 0;
    int32_t components = 0;
    int64_t error = 0;
    jpeg_compress_struct* compressor = nullptr;
    jpeg_decompress_struct* decompressor = nullptr;
    JpegErrorBlock* error_block = nullptr;
    // Read handles: the file's colour space (1 grey, 2 RGB, 3 luminance-chrominance, 4 CMYK, 5
    // YCCK), its density unit (0 none, 1 per inch, 2 per centimetre) and horizontal density, the
    // ICC profile gathered from its APP2 markers, and whether the data ended early (the codec then
    // supplied the rest).
    int32_t color_space = 0;
    int32_t density_unit = 0;
    int32_t density = 0;
    std::vector<uint8_t> profile;
    bool premature_end = false;
    // False when the header's size passed the caller's limit: the size is known, nothing decoded.
    bool started = false;
    // With error 1: the codec ran out of memory (or past the handle's memory limit).
    bool out_of_memory = false;
};

// How a read handle treats data that ends inside the image: `Supply` lets the codec fill the rest
// (files of documents, which then say so); `Refuse` fails the read when the decoder needed bits
// that were not there, or a progressive image lacks a refinement it needs (pictures, whose header
// could claim any size over a few bytes). Data missing only its end marker is taken either way.
enum class JpegShortData { Supply, Refuse };

// How rows meet the caller: `Raster` as described above (four bytes blue, green, red, fourth byte
// for colour files; one byte for grey files); `Rgba` four bytes red, green, blue, 255 for every
// file, grey ones included (four-component files are then refused).
enum class JpegRows { Raster, Rgba };

struct JpegReadOptions {
    JpegShortData short_data = JpegShortData::Supply;
    // Above 0: an image wider or taller, or of more pixels, is not started (its size is still
    // given), so a header alone cannot make the codec set up an image of any size. The pixel
    // limit also bounds the codec's own working memory.
    int32_t max_side = 0;
    uint64_t max_pixels = 0;
    JpegRows rows = JpegRows::Raster;
};

// Everything a write handle is set up with. Quality and smoothing are libjpeg's 0 to 100; a
// density of 0 leaves the JFIF header's unit unset (aspect 1:1).
enum class JpegScanOrder { Sequential, Progressive };
struct JpegWriteSettings {
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 3;
    uint8_t color_space = 2;
    int quality = 75;
    int smoothing = 0;
    JpegScanOrder scans = JpegScanOrder::Sequential;
    uint16_t density = 0;
    JpegRows rows = JpegRows::Raster;
};

// Largest profile payload of one APP2 marker.
inline constexpr size_t kJpegProfileChunk = 0xFD00;

// Writing. `components` 3 with `color_space` 2 (RGB) takes four-byte rows; 1 with 1 (grey) takes
// byte rows. Quality and smoothing 0 to 1; density in dots per inch. The handle's error is 1 when
// nothing was started (the caller still destroys it). Null only when memory is short.
JpegInfo* JpegWriteCreate(JpegSink* sink, int32_t width, int32_t height, int32_t components, uint8_t color_space,
                          float quality, float smoothing, bool progressive, uint16_t density,
                          int64_t profile_length, const uint8_t* profile_data);
// 0 when the row was taken; 1 after the last row, on a codec refusal or a fatal error.
int JpegWriteScanline(JpegInfo* info, const void* row);
// The same from settings (pictures: `Rgba` rows, libjpeg's default density).
JpegInfo* JpegWriteCreateWith(JpegSink* sink, const JpegWriteSettings& settings, int64_t profile_length = 0,
                              const uint8_t* profile_data = nullptr);
// Finishes the stream and frees the handle: 1 when a warning was issued or finishing failed.
int JpegWriteDestroy(JpegInfo* info);

// Reading a whole file held in memory, or from a source. The header (with the profile) is read
// and decompression started; colour files give four-byte rows, grey files byte rows.
// With `max_side` above 0, an image wider or taller is not started (its size is still given),
// so a header alone cannot make the codec set up an image of any size.
JpegInfo* JpegReadCreate(const uint8_t* data, size_t length, JpegShortData mode = JpegShortData::Supply,
                         int32_t max_side = 0);
JpegInfo* JpegReadCreateSource(JpegSource* source, JpegShortData mode = JpegShortData::Supply, int32_t max_side = 0);
JpegInfo* JpegReadCreateWith(const uint8_t* data, size_t length, const JpegReadOptions& options);
// 0 after one row was decoded into `row` (row_bytes long); 1 past the last row or on a fatal error.
int JpegReadScanline(JpegInfo* info, void* row);
// Frees the handle (also before all rows were read); 0.
int JpegReadDestroy(JpegInfo* info);
// 1 with the profile when the file carried one, else 0 (outputs untouched).
int JpegReadGetColorProfileBuffer(JpegInfo* info, const uint8_t** data, size_t* size);
