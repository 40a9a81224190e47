#include "formats/riff_container.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "formats/riff_codec.h"
#include "formats/riff_default_dictionary.h"
#include "platform/record_byte_order.h"
#include "raster/tile_manager.h"

namespace {

bool isPlanar(short format) { return format == kRiffPixels5 || format == kRiffPixels || format == kRiffDepth; }

int16_t be16(const unsigned char* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }
int32_t be32(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}
void putBE16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
void putBE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Sizes the line buffers for the widest line any chunk of the block may have.
bool allocateLineBuffers(RIFF_IO_Block* b) {
    const int32_t widest = riff_line_bytes(kRiffPixels, b->width);
    const int32_t largest = (widest + 4) & ~1;
    try {
        b->record.assign(size_t(std::max(4 * widest + 2, largest + 32)), 0);
        b->rle.assign(size_t(2 * largest + 16 + 2 * widest), 0);
        b->prev.assign(size_t(widest + 16), 0);
        b->work.assign(size_t(widest + 16), 0);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void setChunkFormat(RIFF_IO_Block* b, short format) {
    b->format = format;
    b->line_bytes = riff_line_bytes(format, b->width);
    b->max_record = (b->line_bytes + 4) & ~1;
    b->line = 0;
}

}  // namespace

int32_t riff_line_bytes(short format, short width) {
    return isPlanar(format) ? int32_t(width) * 4 : int32_t(width);
}

bool riff_init() {
    // The dictionary and code-tree buffers are static storage: nothing can run short here.
    return dictionary != nullptr && h_tree != nullptr;
}

// ---- reading ----

RIFF_IO_Block* ri_open(IDataStream* in, short levels, int base) {
    if (!in || base < 0) return nullptr;
    auto* b = new (std::nothrow) RIFF_IO_Block();
    if (!b) return nullptr;
    b->in = in;
    b->base = base;
    in->clear();
    in->seek(0, IDataStream::kEnd);
    b->stream_end = in->tellg();
    in->seek(base, IDataStream::kBegin);
    unsigned char bytes[kRiffHeaderSize];
    if (b->stream_end < 0 || in->read(bytes, kRiffHeaderSize) != kRiffHeaderSize) {
        delete b;
        return nullptr;
    }
    riffHeaderFromBytes(bytes, &b->header);
    const RIFF_Header& h = b->header;
    b->height = h.height;
    b->width = h.width;
    b->map_size = h.map_size;
    b->format = h.format;
    b->uncompressed = (h.flags & kRiffUncompressed) != 0;
    b->resolution = static_cast<float>(getPictureResolution(&h));
    // Offsets past the end of the stream belong to a cut or damaged file.
    const int64_t room = int64_t(b->stream_end) - base;
    for (int32_t offset : {h.chunk_offset[0], h.chunk_offset[1], h.chunk_offset[2], h.resource_offset})
        if (offset < 0 || offset >= room) {
            if (offset == 0) continue;
            delete b;
            return nullptr;
        }
    if ((h.height == 0 && h.width == 0) || (h.flags & kRiffNoRows)) return b;

    // Sizes the format cannot hold, and level maps the buffer cannot hold, are damage.
    if (h.height < 0 || h.width < 0 || h.map_size < 1 || h.map_size > kRiffLevelMapSize ||
        (h.map_size == 1 && levels != 1)) {
        delete b;
        return nullptr;
    }
    for (int i = 0; i < h.map_size; ++i) b->level_map[i] = static_cast<unsigned char>(i);
    int32_t at = base + kRiffHeaderSize;
    if (!(h.flags & kRiffNoLevelMap)) at += h.format == 1 ? h.map_size * 4 : h.map_size;
    if (levels == h.map_size) {
        b->remap = false;
    } else {
        b->remap = true;
        for (int i = 0; i < h.map_size; ++i)
            b->level_map[i] = static_cast<unsigned char>((levels - 1) * i / (h.map_size - 1));
    }
    if (h.dict_count >= kRiffMaxDictionary) {
        delete b;
        return nullptr;
    }
    if (h.dict_count < 1) {
        const std::vector<dictent>& fallback = riff_default_dictionary();
        if (fallback.empty()) {
            delete b;
            return nullptr;
        }
        // The default dictionary is already in the internal form.
        riff_use_internal_dictionary(b, fallback);
    } else {
        const int32_t bytesNeeded = h.dict_count * 4;
        if (at > b->stream_end - bytesNeeded) {
            delete b;
            return nullptr;
        }
        std::vector<unsigned char> raw(static_cast<size_t>(bytesNeeded));
        in->seek(at, IDataStream::kBegin);
        if (in->read(raw.data(), bytesNeeded) != bytesNeeded) {
            delete b;
            return nullptr;
        }
        std::vector<dictent> stored(size_t(h.dict_count));
        for (int i = 0; i < h.dict_count; ++i) {
            stored[size_t(i)].branch[0] = be16(&raw[size_t(i) * 4]);
            stored[size_t(i)].branch[1] = be16(&raw[size_t(i) * 4 + 2]);
        }
        riff_load_dictionary(b, stored.data(), h.dict_count);
    }
    if (!allocateLineBuffers(b)) {
        delete b;
        return nullptr;
    }
    setChunkFormat(b, h.format);
    return b;
}

bool ri_chunk(RIFF_IO_Block* b, short index) {
    if (!b || !b->in || index < 0 || b->record.empty()) return false;
    const RIFF_Header& h = b->header;
    int32_t offset = 0;
    short format = h.format;
    if (index < 3) {
        offset = h.chunk_offset[index];
    } else {
        if (h.chunk_table_offset <= 0 || h.version <= kRiffVersionLastWithoutTable) return false;
        const int64_t entryAt = int64_t(b->base) + h.chunk_table_offset + int64_t(kRiffChunkEntrySize) * index;
        if (entryAt + kRiffChunkEntrySize > b->stream_end) return false;
        // The table lies before the first chunk: an entry past that start is chunk data.
        if (h.chunk_offset[0] > h.chunk_table_offset &&
            int64_t(h.chunk_table_offset) + int64_t(kRiffChunkEntrySize) * (index + 1) > h.chunk_offset[0])
            return false;
        unsigned char entry[kRiffChunkEntrySize];
        b->in->clear();
        b->in->seek(static_cast<int32_t>(entryAt), IDataStream::kBegin);
        if (b->in->read(entry, kRiffChunkEntrySize) != kRiffChunkEntrySize) {
            b->in->clear();
            return false;
        }
        format = be16(entry);
        offset = be32(entry + 4);
    }
    if (offset <= 0 || int64_t(b->base) + offset >= b->stream_end) return false;
    b->in->clear();
    b->in->seek(b->base + offset, IDataStream::kBegin);
    setChunkFormat(b, format);
    return true;
}

short ri_scan(RIFF_IO_Block* b, unsigned char* out) {
    if (!b || b->record.empty()) return kScanNoLine;
    if (b->line >= b->height) return kScanNoLine;
    unsigned char* d = b->work.data();
    const int32_t L = b->line_bytes;
    if (b->uncompressed) {
        if (b->in->read(d, L) != L) return kScanStreamFailure;
        riff_finish_line(b, d, out);
        return kScanDone;
    }
    unsigned char* record = b->record.data();
    if (b->in->read(record, 4) != 4) return kScanStreamFailure;
    const int32_t length = static_cast<uint16_t>(be16(record + 2));
    // The smallest record is its head: a one-byte line codes to 4 bytes in every form.
    if (length > b->max_record || length < 4) return kScanBadLength;
    if (length > 4 && b->in->read(record + 4, length - 4) != length - 4) return kScanStreamFailure;
    const short status = riff_decode_line(b, record, length, d);
    if (status != kScanDone) return status;
    riff_finish_line(b, d, out);
    return kScanDone;
}

Handle ri_GetResource(RIFF_IO_Block* b, uint32_t type, short id, unsigned char* name_out, int32_t* data_pos_out) {
    if (!b || !b->in || b->header.resource_offset <= 0) return nullptr;
    IDataStream* in = b->in;
    Handle result = nullptr;
    int64_t at = int64_t(b->base) + b->header.resource_offset;
    while (at + kRiffResourceHeaderSize <= b->stream_end) {
        unsigned char head[kRiffResourceHeaderSize];
        in->clear();
        in->seek(static_cast<int32_t>(at), IDataStream::kBegin);
        if (in->read(head, kRiffResourceHeaderSize) != kRiffResourceHeaderSize) break;
        const int32_t total = be32(head);
        const uint32_t recordType = static_cast<uint32_t>(be32(head + 4));
        const int16_t recordId = be16(head + 8);
        const int32_t dataSize = be32(head + 12);
        const int32_t nameLength = static_cast<uint16_t>(be16(head + 16));
        // A record must move the walk forward and hold its name and data.
        if (total < kRiffResourceHeaderSize || dataSize < 0 ||
            int64_t(kRiffResourceHeaderSize) + nameLength + dataSize > total || at + total > b->stream_end)
            break;
        if (recordType == type && recordId == id) {
            if (name_out) {
                name_out[0] = 0;
                if (nameLength > 0) {
                    unsigned char name[256 + 2] = {};
                    const int32_t take = std::min<int32_t>(nameLength, 256);
                    if (in->read(name, take) != take) break;
                    std::memcpy(name_out, name, size_t(std::min<int32_t>(name[0] + 1, take)));
                }
            }
            in->seek(static_cast<int32_t>(at + kRiffResourceHeaderSize + nameLength), IDataStream::kBegin);
            // Room for the data first: the tile engine releases what it can.
            ITileManager::instance()->memory_prep(static_cast<unsigned long long>(dataSize));
            Handle h = NewHandle(dataSize);
            if (!h) break;
            if (data_pos_out) *data_pos_out = in->tellg();
            if (dataSize > 0 && in->read(*h, dataSize) != dataSize) {
                DisposeHandle(h);
                break;
            }
            const int index = AppResTypeIndex(type);
            if (index >= 0) ByteSwapper(kSwapFileToHost, static_cast<unsigned short>(index), dataSize, *h);
            result = h;
            break;
        }
        at += total;
    }
    in->clear();
    return result;
}

void ri_close(RIFF_IO_Block* b) { delete b; }

// ---- writing ----

int32_t ro_position(RIFF_IO_Block* b) { return b->out->tellg() - b->base; }

void ro_pad_even(RIFF_IO_Block* b) {
    if (ro_position(b) & 1) {
        const unsigned char zero = 0;
        b->out->write(&zero, 1);
    }
}

RIFF_IO_Block* ro_open(IDataStream* out, short height, short width, short format, short table_entries,
                       bool uncompressed, int base) {
    if (!out || height < 0 || width < 0 || table_entries < 0) return nullptr;
    auto* b = new (std::nothrow) RIFF_IO_Block();
    if (!b) return nullptr;
    b->out = out;
    b->base = base == -1 ? out->tellg() : base;
    b->height = height;
    b->width = width;
    b->format = format;
    b->map_size = kRiffLevelMapSize;
    b->table_entries = table_entries;
    b->uncompressed = uncompressed;
    try {
        b->table.assign(size_t(std::max<short>(table_entries, 1)), RIFF_Extended_Chunk{});
    } catch (const std::exception&) {
        delete b;
        return nullptr;
    }
    if (height == 0 && width == 0) return b;
    if (!allocateLineBuffers(b)) {
        delete b;
        return nullptr;
    }
    setChunkFormat(b, format);
    return b;
}

void ro_compute(RIFF_IO_Block* b, const void* row, int32_t counts[256]) {
    if (!b || b->work.empty()) return;
    unsigned char* d = b->work.data();
    riff_prepare_line(b, row, d);
    for (int32_t k = 0; k < b->line_bytes; ++k) ++counts[d[k]];
}

void ro_chunk(RIFF_IO_Block* b, short format, short index) {
    if (!b || index < 0) return;
    ro_pad_even(b);
    const int32_t at = ro_position(b);
    if (index < 3) b->header.chunk_offset[index] = at;
    if (index < b->table_entries) b->table[size_t(index)] = RIFF_Extended_Chunk{format, 0, at};
    setChunkFormat(b, format);
}

void ro_scan(RIFF_IO_Block* b, const void* row) {
    if (!b || b->work.empty() || b->line >= b->height) return;
    const int32_t L = b->line_bytes;
    if (b->uncompressed) {
        unsigned char* d = b->work.data();
        if (isPlanar(b->format)) {
            const auto* px = static_cast<const uint32_t*>(row);
            for (int32_t i = 0; i < b->width; ++i) putBE32(d + 4 * i, px[i]);
        } else {
            std::memcpy(d, row, size_t(L));
        }
        b->out->write(d, L);
        ++b->line;
        return;
    }
    unsigned char* d = b->work.data();
    riff_prepare_line(b, row, d);
    const unsigned char* record = nullptr;
    const int32_t length = riff_code_line(b, d, &record);
    b->out->write(record, length);
}

void ro_AddResource(RIFF_IO_Block* b, void* data, unsigned long size, uint32_t type, short id,
                    const unsigned char* name) {
    if (!b || !b->out || size > 0x7FFFFFF0ul) return;
    const int32_t nameBytes = name && name[0] ? name[0] + 1 : 0;
    const int32_t nameLength = (nameBytes + 1) & ~1;
    const int32_t dataSize = static_cast<int32_t>(size);
    const int32_t total = kRiffResourceHeaderSize + nameLength + dataSize + (dataSize & 1);
    if (!b->wrote_resource) {
        ro_pad_even(b);
        b->header.resource_offset = ro_position(b);
        b->wrote_resource = true;
    }
    unsigned char head[kRiffResourceHeaderSize];
    putBE32(head, static_cast<uint32_t>(total));
    putBE32(head + 4, type);
    putBE16(head + 8, static_cast<uint16_t>(id));
    putBE16(head + 10, static_cast<uint32_t>(kRiffResourceHeaderSize + nameLength));
    putBE32(head + 12, static_cast<uint32_t>(dataSize));
    putBE16(head + 16, static_cast<uint32_t>(nameLength));
    b->out->write(head, kRiffResourceHeaderSize);
    if (nameLength) {
        unsigned char field[258] = {};
        std::memcpy(field, name, size_t(nameBytes));
        b->out->write(field, nameLength);
    }
    const int index = AppResTypeIndex(type);
    if (index >= 0) ByteSwapper(kSwapHostToFile, static_cast<unsigned short>(index), dataSize, data);
    if (dataSize) b->out->write(data, dataSize);
    if (index >= 0) ByteSwapper(kSwapFileToHost, static_cast<unsigned short>(index), dataSize, data);
    if (dataSize & 1) {
        const unsigned char zero = 0;
        b->out->write(&zero, 1);
    }
}

void ro_AddResource(RIFF_IO_Block* b, Handle data, uint32_t type, short id, const unsigned char* name) {
    if (!data) return;
    ro_AddResource(b, *data, static_cast<unsigned long>(GetHandleSize(data)), type, id, name);
}

void ro_EndResources(RIFF_IO_Block* b) {
    if (!b || !b->wrote_resource) return;
    const unsigned char zero[4] = {};
    b->out->write(zero, 4);
}

void ro_write_header(RIFF_IO_Block* b) {
    unsigned char bytes[kRiffHeaderSize];
    riffHeaderToBytes(b->header, bytes);
    const int32_t back = b->out->tellg();
    b->out->seek(b->base, IDataStream::kBegin);
    b->out->write(bytes, kRiffHeaderSize);
    b->out->seek(back, IDataStream::kBegin);
}

void ro_close(RIFF_IO_Block* b, bool more_blocks_follow) {
    if (!b) return;
    if (more_blocks_follow) {
        ro_pad_even(b);
        b->header.next_block_offset = ro_position(b);
    }
    b->out->flush(false);
    const int32_t end = b->out->tellg();
    ro_write_header(b);
    if (b->table_entries > 3) {
        std::vector<unsigned char> bytes(size_t(b->table_entries) * kRiffChunkEntrySize);
        for (size_t i = 0; i < size_t(b->table_entries); ++i) {
            putBE16(&bytes[i * 8], static_cast<uint16_t>(b->table[i].format));
            putBE16(&bytes[i * 8 + 2], 0);
            putBE32(&bytes[i * 8 + 4], static_cast<uint32_t>(b->table[i].offset));
        }
        b->out->seek(b->base + b->header.chunk_table_offset, IDataStream::kBegin);
        b->out->write(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    b->out->seek(end, IDataStream::kBegin);
    delete b;
}
