#include "document/frisket_pack.h"

#include <cstring>
#include <new>
#include <vector>

#include "document/frisket_bezier.h"
#include "document/frisket_list.h"

namespace {

constexpr int kWord = 4;
constexpr int kHeaderBytes = 8;          // tag, path count
constexpr int kSingleHeaderBytes = 12;   // tag, 1, offset of the record
constexpr int kRecordFixedBytes = 12;    // points stored, point-data offset, flag word
constexpr int kExtensionBytes = 16;      // group level, opacity, feather, control-point count
constexpr int kControlPointBytes = 28;   // seven words
constexpr int kPointBytes = 8;           // x, y
constexpr int kSubPathCountMask = 0xFFFF;
constexpr size_t kMaxPackedPaths = 32767;  // readers take the count as a signed 16-bit value
constexpr uint32_t kHasNameBit = 1u << 30;
constexpr uint32_t kIsGroupBit = 1u << 28;
constexpr uint32_t kIsOpenBit = 1u << 29;
// Nesting deeper than this is taken as a hostile block (offsets that loop back).
constexpr int kMaxNesting = 256;
constexpr uint16_t kFullOpacity = 0xFFFF;

// Path flags and the bit of the record's flag word that stores each.
#define FRISKET_PACKED_FLAGS(X)                                                                   \
    X(kFrisketStored, 21) X(kFrisketNoArea, 22) X(kFrisketWinding, 23)                            \
    X(kFrisketRepresentative, 24) X(kFrisketRendered, 25) X(kFrisketControlPoints, 26)            \
    X(kFrisketBezierClosed, 27) X(kFrisketInverted, 31)

struct PackedFlag {
    uint16_t flag;
    int bit;
};
constexpr PackedFlag kPackedFlags[] = {
#define X(flag, bit) {flag, bit},
    FRISKET_PACKED_FLAGS(X)
#undef X
};

void put_word(char* p, uint32_t v) {
    auto* b = reinterpret_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t get_word(const unsigned char* b) {
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

bool has_control_block(const frisket* f) {
    return f->control_point_count > 0 && static_cast<int>(f->control_points.size()) >= f->control_point_count;
}
bool has_points(const frisket* f) {
    return f->point_count > 0 && static_cast<int>(f->points.size()) > f->point_count;
}
bool has_record(const frisket* f) { return f->is_group || has_points(f) || has_control_block(f); }

int points_stored(const frisket* f, bool control_points_only) {
    if (f->is_group || !has_points(f)) return 0;
    if (control_points_only && has_control_block(f)) return 0;
    return f->point_count + 1;
}

int name_length(const frisket* f) { return static_cast<int>(std::min<size_t>(f->name.size(), 255)); }
int name_bytes(int length) { return length == 0 ? 0 : (length + kWord) / kWord * kWord; }

std::vector<frisket*> packed_members(frisket* f) {
    std::vector<frisket*> out;
    for (queue* e = f->sub_paths.next; e && e != &f->sub_paths; e = e->next)
        if (has_record(frisket::FromQueue(e))) out.push_back(frisket::FromQueue(e));
    return out;
}

uint32_t flag_word(const frisket* f, int members) {
    uint32_t w = static_cast<uint32_t>(members) & kSubPathCountMask;
    for (const PackedFlag& pf : kPackedFlags)
        if (f->flags & pf.flag) w |= 1u << pf.bit;
    if (f->is_group) w |= kIsGroupBit;
    if (f->is_open) w |= kIsOpenBit;
    if (name_length(f) > 0) w |= kHasNameBit;
    return w;
}

// The name as a length-prefixed string, each 4-byte group stored as a big-endian reading.
void write_name(const frisket* f, char* p) {
    const int length = name_length(f);
    std::vector<unsigned char> s(static_cast<size_t>(name_bytes(length)), 0);
    s[0] = static_cast<unsigned char>(length);
    std::memcpy(s.data() + 1, f->name.data(), static_cast<size_t>(length));
    for (size_t g = 0; g < s.size(); g += kWord)
        put_word(p + g, (uint32_t{s[g]} << 24) | (uint32_t{s[g + 1]} << 16) | (uint32_t{s[g + 2]} << 8) | s[g + 3]);
}

void write_control_points(const frisket* f, char* p) {
    for (int i = 0; i < f->control_point_count; ++i, p += kControlPointBytes) {
        const frisket_control_point& c = f->control_points[static_cast<size_t>(i)];
        const int32_t words[] = {c.kind, c.anchor_x, c.anchor_y, c.handle1_x, c.handle1_y, c.handle2_x, c.handle2_y};
        for (int k = 0; k < 7; ++k) put_word(p + k * kWord, static_cast<uint32_t>(words[k]));
    }
}

// Rebuilds the polygon of a path kept in control-point form; answers the flags it had before.
uint16_t refresh_from_control_points(frisket* f) {
    const uint16_t before = f->flags;
    if ((f->flags & kFrisketControlPoints) && has_control_block(f)) {
        bezier_to_frisket(f);
        frisket_bounds(f);
    }
    return before;
}

Handle new_block(int bytes) {
    Handle h = NewHandleClear(bytes);
    return (h && *h) ? h : nullptr;
}

}  // namespace

int calculate_packed_frisket_size(frisket* f, bool control_points_only) {
    if (!f || !has_record(f)) return 0;
    const std::vector<frisket*> members = packed_members(f);
    int size = kRecordFixedBytes + kExtensionBytes + kWord * static_cast<int>(members.size()) +
               name_bytes(name_length(f)) + (has_control_block(f) ? kControlPointBytes * f->control_point_count : 0) +
               kPointBytes * points_stored(f, control_points_only);
    for (frisket* m : members) size += calculate_packed_frisket_size(m, control_points_only);
    return size;
}

int pack_frisket(frisket* f, char* destination, int offset, bool control_points_only) {
    if (!f || !destination || !has_record(f)) return 0;
    const std::vector<frisket*> members = packed_members(f);
    const int h = static_cast<int>(members.size());
    const int control = has_control_block(f) ? f->control_point_count : 0;
    const int stored = points_stored(f, control_points_only);
    const int ext = kRecordFixedBytes + kWord * h;
    const int name_at = ext + kExtensionBytes;
    const int control_at = name_at + name_bytes(name_length(f));
    const int points_at = control_at + kControlPointBytes * control;
    put_word(destination, static_cast<uint32_t>(stored));
    put_word(destination + 4, static_cast<uint32_t>(offset + points_at));
    put_word(destination + 8, flag_word(f, h));
    put_word(destination + ext, static_cast<uint32_t>(int32_t{f->group_level}));
    put_word(destination + ext + 4, f->opacity);
    put_word(destination + ext + 8, static_cast<uint32_t>(f->feather));
    put_word(destination + ext + 12, static_cast<uint32_t>(control));
    if (name_length(f) > 0) write_name(f, destination + name_at);
    write_control_points(f, destination + control_at);
    for (int i = 0; i < stored; ++i) {
        put_word(destination + points_at + i * kPointBytes, static_cast<uint32_t>(f->points[static_cast<size_t>(i)].x));
        put_word(destination + points_at + i * kPointBytes + 4, static_cast<uint32_t>(f->points[static_cast<size_t>(i)].y));
    }
    int written = points_at + kPointBytes * stored;
    for (int i = 0; i < h; ++i) {
        put_word(destination + kRecordFixedBytes + kWord * i, static_cast<uint32_t>(offset + written));
        written += pack_frisket(members[static_cast<size_t>(i)], destination + written, offset + written, control_points_only);
    }
    return written;
}

Handle pack_frisket_queue(queue* q, short selector, bool control_points_only) {
    std::vector<frisket*> admitted;
    for (queue* e = q ? q->next : nullptr; e && e != q; e = e->next) {
        frisket* f = frisket::FromQueue(e);
        if (selector != 0 && !(f->flags & static_cast<uint16_t>(selector))) continue;
        const uint16_t before = refresh_from_control_points(f);
        if (selector == 0) f->flags = before;
        if (has_record(f)) admitted.push_back(f);
    }
    if (admitted.size() > kMaxPackedPaths) return nullptr;
    const int n = static_cast<int>(admitted.size());
    std::vector<int> offsets;
    int total = kHeaderBytes + kWord * n;
    for (int i = 0; i < n; ++i) {
        offsets.push_back(total);
        total += calculate_packed_frisket_size(admitted[static_cast<size_t>(i)], control_points_only);
    }
    Handle h = new_block(total);
    if (!h) return nullptr;
    put_word(*h, kPackedFrisketTag);
    put_word(*h + 4, static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        put_word(*h + kHeaderBytes + kWord * i, static_cast<uint32_t>(offsets[static_cast<size_t>(i)]));
        pack_frisket(admitted[static_cast<size_t>(i)], *h + offsets[static_cast<size_t>(i)], offsets[static_cast<size_t>(i)], control_points_only);
    }
    return h;
}

Handle pack_a_frisket(frisket* f, bool control_points_only) {
    if (!f) return nullptr;
    refresh_from_control_points(f);
    Handle h = new_block(kSingleHeaderBytes + calculate_packed_frisket_size(f, control_points_only));
    if (!h) return nullptr;
    put_word(*h, kPackedFrisketTag);
    put_word(*h + 4, 1);
    put_word(*h + 8, kSingleHeaderBytes);
    pack_frisket(f, *h + kSingleHeaderBytes, kSingleHeaderBytes, control_points_only);
    return h;
}

// ---- Reading ----

namespace {

// A bounded view of a block: every read is checked against its size, and the number of records
// built is limited by what the block could hold, so looping offsets cannot run away.
struct PackedReader {
    const unsigned char* block;
    unsigned long size;
    long budget;
    bool as_stored = false;  // keep the record's form: no polygon built from control points

    bool fits(long offset, long bytes) const {
        return offset >= 0 && bytes >= 0 && static_cast<unsigned long>(offset) <= size &&
               static_cast<unsigned long>(bytes) <= size - static_cast<unsigned long>(offset);
    }
    uint32_t word(long offset) const { return get_word(block + offset); }
};

bool read_name(const PackedReader& r, long at, frisket* f, long* name_end) {
    if (!r.fits(at, kWord)) return false;
    const int length = static_cast<int>(r.word(at) >> 24);
    const long bytes = name_bytes(length) == 0 ? kWord : name_bytes(length);
    if (!r.fits(at, bytes)) return false;
    std::string s;
    for (long g = 0; g < bytes; g += kWord) {
        const uint32_t w = r.word(at + g);
        for (int k = 3; k >= 0; --k) s.push_back(static_cast<char>(w >> (8 * k)));
    }
    f->name = s.substr(1, static_cast<size_t>(length));
    *name_end = at + bytes;
    return true;
}

bool read_control_points(const PackedReader& r, long at, int count, frisket* f) {
    if (count < 0 || !r.fits(at, static_cast<long>(count) * kControlPointBytes)) return false;
    f->control_points.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        int32_t w[7];
        for (int k = 0; k < 7; ++k) w[k] = static_cast<int32_t>(r.word(at + static_cast<long>(i) * kControlPointBytes + k * kWord));
        f->control_points[static_cast<size_t>(i)] = {w[0], w[1], w[2], w[3], w[4], w[5], w[6]};
    }
    f->control_point_count = static_cast<int16_t>(count);
    return true;
}

void apply_flag_word(frisket* f, uint32_t w) {
    for (const PackedFlag& pf : kPackedFlags)
        if (w & (1u << pf.bit)) f->flags |= pf.flag;
    f->is_open = (w & kIsOpenBit) ? 1 : 0;
    f->is_group = (w & kIsGroupBit) ? 1 : 0;
}

bool read_record_body(const PackedReader& r, long at, frisket* f, const unsigned char* default_name) {
    const long stored = static_cast<int32_t>(r.word(at));
    const long points_at = r.word(at + 4);
    const uint32_t w = r.word(at + 8);
    const long members = w & kSubPathCountMask;
    apply_flag_word(f, w);
    if (stored < 0 || stored > 32768 || !r.fits(points_at, stored * kPointBytes)) return false;
    if (stored > 0) {
        f->point_count = static_cast<int16_t>(stored - 1);
        f->points.resize(static_cast<size_t>(stored));
        for (long i = 0; i < stored; ++i)
            f->points[static_cast<size_t>(i)] = {static_cast<int32_t>(r.word(points_at + i * kPointBytes)),
                                                 static_cast<int32_t>(r.word(points_at + i * kPointBytes + 4))};
    }
    const long ext = at + kRecordFixedBytes + kWord * members;
    if (points_at - at < kRecordFixedBytes + kWord * members + kExtensionBytes) {
        if (r.as_stored) f->opacity = kFullOpacity;
        if (default_name) f->name.assign(reinterpret_cast<const char*>(default_name + 1), default_name[0]);
        return true;
    }
    if (!r.fits(ext, kExtensionBytes)) return false;
    f->group_level = static_cast<int16_t>(r.word(ext));
    f->opacity = static_cast<uint16_t>(r.word(ext + 4));
    f->feather = static_cast<int32_t>(r.word(ext + 8));
    const int control = static_cast<int16_t>(r.word(ext + 12));
    long control_at = ext + kExtensionBytes;
    if ((w & kHasNameBit) && !read_name(r, control_at, f, &control_at)) return false;
    if (!read_control_points(r, control_at, control, f)) return false;
    if (stored == 0 && control > 0 && !r.as_stored) bezier_to_frisket(f);
    return true;
}

frisket* read_record(PackedReader& r, long at, const unsigned char* default_name, bool select, int depth) {
    if (depth > kMaxNesting || --r.budget < 0 || !r.fits(at, kRecordFixedBytes)) return nullptr;
    const long members = r.word(at + 8) & kSubPathCountMask;
    if (!r.fits(at + kRecordFixedBytes, kWord * members)) return nullptr;
    frisket* f = new (std::nothrow) frisket();
    if (!f) return nullptr;
    bool ok = read_record_body(r, at, f, depth == 0 ? default_name : nullptr);
    for (long i = 0; ok && i < members; ++i) {
        frisket* m = read_record(r, r.word(at + kRecordFixedBytes + kWord * i), nullptr, select, depth + 1);
        if (m) insqueue(f->sub_paths.prev, m);
        ok = m != nullptr;
    }
    if (!ok) {
        delete f;
        return nullptr;
    }
    if (select) {
        f->flags |= kFrisketSelected | kFrisketRendered;
        f->flags &= static_cast<uint16_t>(~(kFrisketControlPoints | kFrisketRepresentative));
    }
    frisket_bounds(f);
    return f;
}

PackedReader make_reader(const unsigned char* block, unsigned long size) {
    // Every real record takes at least three words.
    return PackedReader{block, size, static_cast<long>(size / kRecordFixedBytes) + 1};
}

}  // namespace

frisket* unpack_frisket(const unsigned char* block, unsigned long size, int offset,
                        const unsigned char* default_name, bool select) {
    if (!block) return nullptr;
    PackedReader r = make_reader(block, size);
    return read_record(r, offset, default_name, select, 0);
}

frisket* unpack_frisket_as_stored(const unsigned char* block, unsigned long size, int offset) {
    if (!block) return nullptr;
    PackedReader r = make_reader(block, size);
    r.as_stored = true;
    return read_record(r, offset, nullptr, false, 0);
}

int unpack_frisket_queue(queue* q, const unsigned char* block, unsigned long size, bool select,
                         const unsigned char* default_name) {
    if (!q || !block || size < kHeaderBytes || get_word(block) != kPackedFrisketTag) return 0;
    const int n = static_cast<int16_t>(get_word(block + 4) & kSubPathCountMask);
    if (n <= 0) return 1;
    PackedReader r = make_reader(block, size);
    if (!r.fits(kHeaderBytes, static_cast<long>(kWord) * n)) return 0;
    std::vector<frisket*> read;
    for (int i = 0; i < n; ++i) {
        frisket* f = read_record(r, r.word(kHeaderBytes + kWord * i), default_name, select, 0);
        if (!f) {
            for (frisket* g : read) freefrisket(g);
            return 0;
        }
        insqueue(q->prev, f);
        read.push_back(f);
    }
    return 1;
}

int unpack_frisket_queue(queue* q, char** handle, bool select, const unsigned char* default_name) {
    if (!handle || !*handle) return 0;
    return unpack_frisket_queue(q, reinterpret_cast<const unsigned char*>(*handle),
                                static_cast<unsigned long>(GetHandleSize(handle)), select, default_name);
}

frisket* unpack_a_frisket(char** handle) {
    if (!handle || !*handle) return nullptr;
    const auto* block = reinterpret_cast<const unsigned char*>(*handle);
    const auto size = static_cast<unsigned long>(GetHandleSize(handle));
    if (size < kSingleHeaderBytes || get_word(block) != kPackedFrisketTag || get_word(block + 4) != 1) return nullptr;
    PackedReader r = make_reader(block, size);
    return read_record(r, r.word(8), nullptr, false, 0);
}
