// Frame-stack movie files: the header, the four storage forms and the frame transfers.
#include "formats/movie_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <istream>
#include <new>

#include "document/items.h"
#include "document/picture_factory.h"
#include "document/temp_raster.h"
#include "formats/foreign_io.h"
#include "host/xattr.h"
#include "platform/kv_file.h"
#include "raster/picture_database.h"
#include "raster/tile_manager.h"

bool movie_auto_drop = true;

namespace {

constexpr int16_t kMovieOwnOrder = -1;
constexpr uint64_t kMovieHeadroom = 128000;
constexpr int64_t kMovieFrameSlack = 65536;
constexpr int kMovieCubeLevels = 6;
constexpr uint8_t kMovieCubeBlack = 255, kMovieCubeLastIndex = 215;

// The header's numbers in the file's byte order.
struct MovieHeader {
    int32_t frames = 0;
    int16_t height = 0, width = 0, marker = kMovieOwnOrder, storage = 0;
    int32_t header_size = kMovieHeaderBytes, frame_bytes = 0;
};

MovieHeader movie_parse_header(const uint8_t* b) {
    MovieHeader h;
    h.marker = int16_t(get_le16(b + 8));
    const bool big = h.marker == 0;
    auto u16 = [&](int at) { return int16_t(big ? get_be16(b + at) : get_le16(b + at)); };
    auto u32 = [&](int at) { return int32_t(big ? get_be32(b + at) : get_le32(b + at)); };
    h.frames = u32(0), h.height = u16(4), h.width = u16(6), h.storage = u16(10);
    h.header_size = u32(12), h.frame_bytes = u32(16);
    return h;
}

void movie_put_header(uint8_t* b, const MovieHeader& h) {
    const bool big = h.marker == 0;
    auto p16 = [&](int at, int16_t v) { big ? put_be16(b + at, uint16_t(v)) : put_le16(b + at, uint16_t(v)); };
    auto p32 = [&](int at, int32_t v) { big ? put_be32(b + at, uint32_t(v)) : put_le32(b + at, uint32_t(v)); };
    p32(0, h.frames), p16(4, h.height), p16(6, h.width), p16(10, h.storage), p32(12, h.header_size);
    p32(16, h.frame_bytes);
    put_le16(b + 8, uint16_t(h.marker));  // 0 reads the same either way
}

// The colour cube's contribution of each channel value, built once.
struct MovieCube {
    std::array<uint8_t, 256> red{}, green{}, blue{};
    MovieCube() {
        for (int v = 0; v < 256; ++v) {
            const int level = 5 - (5 * v + 127) / 255;
            red[size_t(v)] = uint8_t(36 * level), green[size_t(v)] = uint8_t(6 * level), blue[size_t(v)] = uint8_t(level);
        }
    }
};
const MovieCube& movie_cube() {
    static const MovieCube cube;
    return cube;
}

bool movie_full_io(int fd, uint8_t* data, size_t count, int64_t offset, bool writing) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = writing ? ::pwrite(fd, data + done, count - done, off_t(offset + int64_t(done)))
                                  : ::pread(fd, data + done, count - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Where frame `index` starts; -1 past what a frame-stack file can address.
int64_t movie_frame_offset(const multiframe_file* m, int32_t index) {
    const int64_t at = int64_t(m->header_size) + int64_t(index) * m->frame_bytes;
    return at + m->frame_bytes <= INT32_MAX ? at : -1;
}

// A header this program can hold frames of: known storage, a document's size, a frame size that
// covers the pixels (and not much more), and a header of at least its own bytes.
bool movie_header_usable(const MovieHeader& h) {
    if (h.storage < kMovieStorage32 || h.storage > kMovieStorageGrey) return false;
    if (h.height < 1 || h.width < 1 || h.height > kMaxDocumentSide || h.width > kMaxDocumentSide) return false;
    if (h.frames < 0 || h.header_size < kMovieHeaderBytes) return false;
    const int64_t pixels = int64_t(h.height) * h.width * movie_pixel_bytes(h.storage);
    // Room between frames is allowed, not a frame buffer out of all proportion to the pixels.
    return h.frame_bytes >= pixels && h.frame_bytes <= 2 * pixels + kMovieFrameSlack;
}

// A file that says it has frames holds at least its first one.
bool movie_sizes_plausible(int fd, const MovieHeader& h) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const uint64_t first_frame_end = uint64_t(h.header_size) + uint64_t(h.frame_bytes);
    return h.frames == 0 || uint64_t(st.st_size) >= first_frame_end;
}

// A buffer the budget could never hold is refused outright; the budget's own release of tiles
// only makes room within it.
bool movie_within_budget(uint64_t bytes) {
    const unsigned long long budget = ITileManager::instance()->GetTotalMemForApp();
    return budget == 0 || bytes <= budget;
}

}  // namespace

int movie_pixel_bytes(int16_t storage) {
    switch (storage) {
        case kMovieStorage16: return 2;
        case kMovieStorageCube:
        case kMovieStorageGrey: return 1;
        default: return 4;
    }
}

// ---- pixel forms ----

void unpack_16_to_32(const uint16_t* from, uint32_t* to, int16_t count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t w = from[i];
        auto channel = [](uint32_t c) { return (c * 33) >> 2; };
        to[i] = (w & 0x8000 ? 0xFF000000u : 0) | channel(w >> 10 & 31) << 16 | channel(w >> 5 & 31) << 8 | channel(w & 31);
    }
}

void unpack_8_to_32(const uint8_t* from, uint32_t* to, int16_t count) {
    for (int i = 0; i < count; ++i) {
        const int c = from[i];
        if (c == kMovieCubeBlack) {
            to[i] = 0xFF000000u;
            continue;
        }
        auto level = [](int l) { return uint32_t(255 - 51 * l); };
        to[i] = 0xFF000000u | level(c / 36) << 16 | level(c / 6 % kMovieCubeLevels) << 8 | level(c % kMovieCubeLevels);
    }
}

void unpack_8_gray_to_32(const uint8_t* from, uint32_t* to, int16_t count) {
    for (int i = 0; i < count; ++i) to[i] = uint32_t(from[i]) * 0x010101u;
}

void pack_32_to_16(const uint32_t* from, uint16_t* to, int16_t count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t p = from[i];
        to[i] = uint16_t((p >> 31) << 15 | (p >> 19 & 31) << 10 | (p >> 11 & 31) << 5 | (p >> 3 & 31));
    }
}

void pack_32_to_8(const uint32_t* from, uint8_t* to, int16_t count) {
    const MovieCube& cube = movie_cube();
    for (int i = 0; i < count; ++i) {
        const uint32_t p = from[i];
        const auto index = uint8_t(cube.red[p >> 16 & 0xFF] + cube.green[p >> 8 & 0xFF] + cube.blue[p & 0xFF]);
        to[i] = index == kMovieCubeLastIndex ? kMovieCubeBlack : index;
    }
}

void pack_32_to_8_gray(const uint32_t* from, uint8_t* to, int16_t count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t p = from[i];
        to[i] = uint8_t(((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) + 1) / 3);
    }
}

// ---- the record ----

multiframe_file::multiframe_file() { next = prev = nullptr; }

multiframe_file::~multiframe_file() {
    if (fd >= 0) ::close(fd);
}

std::string multiframe_file::getFileName() const { return foreign_file_name(path); }

// ---- the file ----

bool make_multiframe_file(const std::string& path, int16_t height, int16_t width, int16_t storage, int32_t frames,
                          bool report) {
    MovieHeader h;
    h.frames = frames, h.height = height, h.width = width, h.storage = storage;
    h.frame_bytes = int32_t(int64_t(height) * width * movie_pixel_bytes(storage));
    uint8_t b[kMovieHeaderBytes] = {};
    movie_put_header(b, h);
    // The header goes to a file beside the target that replaces it once written.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    bool ok = fd >= 0 && movie_full_io(fd, b, sizeof b, 0, true) && ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (ok) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temp.c_str(), 0666 & ~mask);
        host::SetXattr(temp, TKVFile::kTypeCreatorAttribute, {'F', 'S', 'F', 'S', 'D', 'I', 'Z', 'I'});
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        if (fd >= 0) ::unlink(temp.c_str());
        if (report) GetForeignHost().message("Error Messages", "File could not be created", foreign_file_name(path));
    }
    return ok;
}

multiframe_file* open_multiframe_file(const std::string& path, bool make_sheets, int16_t sheet_count,
                                      int16_t current_sheet) {
    auto* m = new (std::nothrow) multiframe_file();
    if (!m) return nullptr;
    m->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    uint8_t b[kMovieHeaderBytes] = {};
    if (m->fd < 0 || !movie_full_io(m->fd, b, sizeof b, 0, false) || !movie_header_usable(movie_parse_header(b))) {
        delete m;
        return nullptr;
    }
    const MovieHeader h = movie_parse_header(b);
    m->frames = h.frames, m->height = h.height, m->width = h.width, m->byte_order = h.marker;
    m->storage = h.storage, m->header_size = h.header_size, m->frame_bytes = h.frame_bytes;
    // The numbers are checked against the file and the memory budget before the frame buffer is
    // made: a header of a few bytes can ask for gigabytes.
    if (!movie_sizes_plausible(m->fd, h) || !movie_within_budget(uint64_t(m->frame_bytes) + kMovieHeadroom) ||
        !ITileManager::instance()->memory_prep(uint64_t(m->frame_bytes) + kMovieHeadroom)) {
        delete m;
        return nullptr;
    }
    try {
        m->frame_buffer.resize(size_t(m->frame_bytes));
    } catch (const std::bad_alloc&) {
        delete m;
        return nullptr;
    }
    m->sheet_count = sheet_count;
    m->current_sheet = current_sheet;
    if (make_sheets) {
        m->document = canvas::main_buffer;
        for (int i = 0, spare = 0; i < kMovieSheets; ++i)
            m->sheets[i] = i == current_sheet ? m->document : spare < kMovieSheets - 1 ? m->spare_sheets[spare++] : nullptr;
    }
    if (m->storage == kMovieStorageCube) movie_cube();
    m->path = path;
    return m;
}

// ---- frames ----

bool load_frame_from_file(multiframe_file* m, int32_t frame, picture* target) {
    if (!m || m->fd < 0 || frame < 0 || frame >= m->frames || !target || !target->pd) return false;
    const int64_t at = movie_frame_offset(m, frame);
    if (at < 0 || !movie_full_io(m->fd, m->frame_buffer.data(), m->frame_buffer.size(), at, false)) return false;
    std::vector<uint32_t> row;
    std::vector<uint16_t> words;
    try {
        row.resize(size_t(m->width));
        if (m->storage == kMovieStorage16) words.resize(size_t(m->width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool big = m->big_endian();
    const int16_t w = m->width;
    for (int y = 0; y < m->height; ++y) {
        const uint8_t* src = m->frame_buffer.data() + size_t(y) * size_t(w) * size_t(movie_pixel_bytes(m->storage));
        switch (m->storage) {
            case kMovieStorage32:
                for (int x = 0; x < w; ++x) row[size_t(x)] = big ? get_be32(src + 4 * x) : get_le32(src + 4 * x);
                break;
            case kMovieStorage16:
                for (int x = 0; x < w; ++x) words[size_t(x)] = big ? get_be16(src + 2 * x) : get_le16(src + 2 * x);
                unpack_16_to_32(words.data(), row.data(), w);
                break;
            case kMovieStorageCube: unpack_8_to_32(src, row.data(), w); break;
            default: unpack_8_gray_to_32(src, row.data(), w); break;
        }
        target->pd->pb_put(short(y), 0, w, row.data());
    }
    if (auto* doc = dynamic_cast<canvas*>(target)) doc->changed.value = false;
    return true;
}

namespace {

// One row of the document in the file's form at `dst`.
void movie_pack_row(const multiframe_file* m, const uint32_t* row, uint8_t* dst, std::vector<uint16_t>& words) {
    const bool big = m->big_endian();
    const int16_t w = m->width;
    switch (m->storage) {
        case kMovieStorage32:
            for (int x = 0; x < w; ++x) big ? put_be32(dst + 4 * x, row[x]) : put_le32(dst + 4 * x, row[x]);
            break;
        case kMovieStorage16:
            pack_32_to_16(row, words.data(), w);
            for (int x = 0; x < w; ++x) big ? put_be16(dst + 2 * x, words[size_t(x)]) : put_le16(dst + 2 * x, words[size_t(x)]);
            break;
        case kMovieStorageCube: pack_32_to_8(row, dst, w); break;
        default: pack_32_to_8_gray(row, dst, w); break;
    }
}

}  // namespace

bool store_frame_to_file(multiframe_file* m, int32_t frame, canvas* source) {
    if (!m || m->fd < 0 || frame < 0 || frame > m->frames || !source || !source->pd) return false;
    if (source->height != m->height || source->width != m->width) return false;
    const int64_t at = movie_frame_offset(m, frame);
    if (at < 0) return false;
    std::vector<uint32_t> row;
    std::vector<uint16_t> words;
    try {
        row.resize(size_t(m->width) + 16);
        words.resize(size_t(m->width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool drop = movie_auto_drop;
    if (drop) rasterize_all_shapes_temporary(source, false);
    bool fetched = true;
    {
        CompositeRows composite(source);
        const size_t stride = size_t(m->width) * size_t(movie_pixel_bytes(m->storage));
        for (int y = 0; y < m->height && fetched; ++y) {
            if (drop) fetched = composite.get(y, row.data());
            else source->pd->pb_get(short(y), 0, m->width, row.data());
            movie_pack_row(m, row.data(), m->frame_buffer.data() + size_t(y) * stride, words);
        }
    }
    if (drop) release_all_shapes_temporary(source);
    if (!fetched) return false;
    if (!movie_full_io(m->fd, m->frame_buffer.data(), m->frame_buffer.size(), at, true)) {
        foreign_alert(kAlertDiskFull);
        return false;
    }
    source->changed.value = false;
    return true;
}

bool movie_append_header(multiframe_file* m) {
    if (!m || m->fd < 0) return false;
    struct stat st {};
    const int64_t end = int64_t(m->frames + 1) * m->frame_bytes + m->header_size;
    if (::fstat(m->fd, &st) != 0 || int64_t(st.st_size) < end) {
        foreign_alert(kAlertDiskFull);
        return false;
    }
    ++m->frames;
    MovieHeader h;
    h.frames = m->frames, h.height = m->height, h.width = m->width, h.marker = m->byte_order;
    h.storage = m->storage, h.header_size = m->header_size, h.frame_bytes = m->frame_bytes;
    uint8_t b[kMovieHeaderBytes] = {};
    movie_put_header(b, h);
    if (!movie_full_io(m->fd, b, sizeof b, 0, true)) {
        foreign_alert(kAlertDiskFull);
        return false;
    }
    return true;
}

void read_movie_size(std::istream& in, int16_t& height, int16_t& width, int32_t& frames) {
    uint8_t b[kMovieHeaderBytes];
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return;
    const MovieHeader h = movie_parse_header(b);
    height = h.height, width = h.width, frames = h.frames;
}

void close_multiframe_file(multiframe_file* m) {
    if (!m) return;
    m->frame_buffer.clear();
    m->frame_buffer.shrink_to_fit();
    if (m->fd >= 0) ::close(m->fd);
    m->fd = -1;
    if (m->next && m->prev) remqueue(m);
    m->next = m->prev = nullptr;
}
