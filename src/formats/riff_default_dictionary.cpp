#include "formats/riff_default_dictionary.h"

#include <cstring>
#include <mutex>

#include "formats/riff_codec.h"
#include "host/resource.h"
#include "platform/record_byte_order.h"
#include "platform/string_table.h"

namespace {

struct DefaultDictionary {
    std::mutex lock;
    bool loaded = false;
    std::vector<dictent> entries;
};

DefaultDictionary& state() {
    static DefaultDictionary s;
    return s;
}

std::vector<dictent> loadFromResources() {
    std::string folder = Vimbo::Tessary::Utility::String::GetResourceFolder().GetUTF8();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::vector<ResourceRecord> records;
    if (ReadResourceFile((folder + kNativeFileResourceName).c_str(), records) != 0) return {};
    for (ResourceRecord& r : records) {
        if (r.type != RiffType("FHUF") || r.id != 0) continue;
        const size_t count = r.data.size() / 4;
        if (count < 1 || count >= size_t(kRiffMaxDictionary) || r.data.size() % 4) return {};
        ByteSwapper(kSwapFileToHost, static_cast<unsigned int>(RiffType("FHUF")), long(r.data.size()),
                    r.data.data());
        std::vector<dictent> entries(count);
        std::memcpy(entries.data(), r.data.data(), r.data.size());
        return entries;
    }
    return {};
}

// Sample rows: the kinds of content documents are made of.
void countSampleRows(RIFF_IO_Block* block, int32_t counts[256]) {
    const int w = block->width;
    std::vector<uint32_t> row(static_cast<size_t>(w));
    uint32_t seed = 0x2545F491u;
    auto grain = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 24) % 5) - 2;
    };
    for (int y = 0; y < block->height; ++y) {
        for (int x = 0; x < w; ++x) {
            int r = x * 255 / w + grain(), g = y * 255 / block->height + grain(), b = (x + y) / 3 % 256 + grain();
            if (y >= block->height / 2 && x < w / 3) r = g = b = 240;                 // flat paper
            if (y % 64 < 3 && x > w / 2) r = g = b = 20;                               // hard strokes
            auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            row[size_t(x)] = clamp(r) << 16 | clamp(g) << 8 | clamp(b);
        }
        ro_compute(block, row.data(), counts);
    }
}

}  // namespace

const std::vector<dictent>& riff_default_dictionary() {
    DefaultDictionary& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.loaded) {
        s.entries = loadFromResources();
        s.loaded = true;
    }
    return s.entries;
}

void riff_set_default_dictionary(const std::vector<dictent>& entries) {
    DefaultDictionary& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.entries = entries;
    s.loaded = true;
}

void riff_reset_default_dictionary() {
    DefaultDictionary& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.entries.clear();
    s.loaded = false;
}

std::vector<dictent> riff_build_default_dictionary() {
    CMemoryDataStream scratch;
    RIFF_IO_Block* block = ro_open(&scratch, 256, 256, kRiffPixels, 0, false, 0);
    if (!block) return {};
    int32_t counts[256] = {};
    countSampleRows(block, counts);
    ro_close(block, false);
    // Every symbol gets a code, so any line can be coded with this dictionary.
    for (int32_t& c : counts)
        if (c < 1) c = 1;
    const int root = h_build(counts);
    h_bitassign(root);
    const int count = huff_dict(root);
    std::vector<dictent> entries(dictionary, dictionary + count);
    // Stored form to internal form: byte offsets become indices.
    for (dictent& e : entries)
        for (int16_t& br : e.branch)
            if (br > 0) br = static_cast<int16_t>(br / 4);
    return entries;
}

bool riff_write_default_dictionary_resource(const std::string& path) {
    const std::vector<dictent> entries = riff_build_default_dictionary();
    if (entries.empty()) return false;
    ResourceRecord record;
    record.type = RiffType("FHUF");
    record.id = 0;
    record.data.resize(entries.size() * 4);
    std::memcpy(record.data.data(), entries.data(), record.data.size());
    ByteSwapper(kSwapHostToFile, static_cast<unsigned int>(RiffType("FHUF")), long(record.data.size()),
                record.data.data());
    return WriteResourceFile(path.c_str(), {record}) == 0;
}
