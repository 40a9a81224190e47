#include "formats/riff_codec.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

dictent gDictionary[kRiffMaxDictionary];
h_node gTree[kRiffMaxDictionary];

// 4096 entries (16 KiB): most residual codes of a picture decode in one look-up.
constexpr int kFastBits = 12;
// Fast lookup entries: leaf flag, length in bits, symbol or entry index; or invalid. A leaf whose
// next code also fits in the looked-up bits carries both symbols (pair flag, the first code's
// length in bits 24-27, the second symbol in bits 8-15, the length of both in bits 16-23).
constexpr uint32_t kFastLeaf = 0x80000000u, kFastInvalid = 0x40000000u, kFastPair = 0x20000000u;

bool isPlanar(short format) { return format == kRiffPixels5 || format == kRiffPixels || format == kRiffDepth; }

void putBE16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

}  // namespace

dictent* dictionary = gDictionary;
h_node* h_tree = gTree;

// ---- dictionary building ----

int h_build(const int32_t counts_in[256]) {
    int64_t counts[kRiffMaxDictionary] = {};
    int64_t total = 0;
    for (int s = 0; s < 256; ++s) {
        int64_t c = counts_in[s] < 0 ? 0 : counts_in[s];
        if (s < 2 && c == 0) c = 1;  // at least two leaves
        counts[s] = c;
        total += c;
        h_tree[s] = h_node{static_cast<uint8_t>(s), kNodeLeaf, 0, -1, -1, 0,
                           static_cast<int32_t>(std::min<int64_t>(c, std::numeric_limits<int32_t>::max()))};
        if (c == 0) h_tree[s].flags |= kNodeMerged | kNodeNoCode;
    }
    int nodes = 256;
    auto pick = [&]() {
        int best = -1;
        int64_t bestCount = total + 1;
        for (int i = 0; i < nodes; ++i)
            if (!(h_tree[i].flags & kNodeMerged) && counts[i] < bestCount) best = i, bestCount = counts[i];
        if (best >= 0) h_tree[best].flags |= kNodeMerged;
        return best;
    };
    for (;;) {
        const int first = pick();
        const int second = pick();
        if (second < 0) return first;
        counts[nodes] = counts[first] + counts[second];
        h_tree[nodes] = h_node{0, 0, 0, static_cast<int16_t>(second), static_cast<int16_t>(first), 0,
                               static_cast<int32_t>(std::min<int64_t>(counts[nodes], std::numeric_limits<int32_t>::max()))};
        ++nodes;
    }
}

int64_t h_bitassign(int root) {
    struct Step {
        int16_t node;
        uint8_t depth;
        uint64_t code;
    };
    Step stack[kRiffMaxDictionary];
    int top = 0;
    int64_t bits = 0;
    stack[top++] = {static_cast<int16_t>(root), 0, 0};
    while (top > 0) {
        const Step s = stack[--top];
        h_node& n = h_tree[s.node];
        if (n.flags & kNodeLeaf) {
            // Codes are held in 5 bits of length: deeper symbols get none, and their lines go out
            // run-length or raw.
            if (s.depth == 0 || s.depth > kMaxCodeLength) {
                n.flags = static_cast<uint8_t>((n.flags & ~kNodeLengthMask) | kNodeNoCode);
                n.code = 0;
            } else {
                n.flags = static_cast<uint8_t>((n.flags & ~(kNodeLengthMask | kNodeNoCode)) | s.depth);
                n.code = static_cast<int32_t>(s.code);
                bits += static_cast<int64_t>(n.count) * s.depth;
            }
            continue;
        }
        const uint8_t depth = static_cast<uint8_t>(std::min(s.depth + 1, 255));
        stack[top++] = {n.one, depth, (s.code << 1) | 1};
        stack[top++] = {n.zero, depth, s.code << 1};
    }
    return bits;
}

int huff_dict(int root) {
    // Number the internal nodes in pre-order (node, bit-0 subtree, bit-1 subtree).
    int16_t stack[kRiffMaxDictionary];
    int top = 0, count = 0;
    stack[top++] = static_cast<int16_t>(root);
    int16_t order[kRiffMaxDictionary];
    while (top > 0) {
        const int16_t at = stack[--top];
        h_node& n = h_tree[at];
        if (n.flags & kNodeLeaf) continue;
        n.number = static_cast<uint16_t>(count);
        order[count++] = at;
        stack[top++] = n.one;
        stack[top++] = n.zero;
    }
    auto branch = [](int16_t child) -> int16_t {
        const h_node& c = h_tree[child];
        return static_cast<int16_t>(c.flags & kNodeLeaf ? 0x8000 | c.symbol : 4 * c.number);
    };
    for (int i = 0; i < count; ++i) {
        const h_node& n = h_tree[order[i]];
        dictionary[i] = dictent{{branch(n.zero), branch(n.one)}};
    }
    return count;
}

void write_dictionary(IDataStream* out, const dictent* entries, int count) {
    if (!out || count <= 0) return;
    std::vector<unsigned char> bytes(static_cast<size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        putBE16(&bytes[size_t(i) * 4], static_cast<uint16_t>(entries[i].branch[0]));
        putBE16(&bytes[size_t(i) * 4 + 2], static_cast<uint16_t>(entries[i].branch[1]));
    }
    out->write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void riff_take_codes(RIFF_IO_Block* block) {
    for (int s = 0; s < 256; ++s) {
        const h_node& n = h_tree[s];
        const int length = n.flags & kNodeNoCode ? 0 : n.flags & kNodeLengthMask;
        block->code_length[s] = static_cast<uint8_t>(length);
        block->codes[s] = length ? static_cast<uint32_t>(n.code) : 0;
    }
    block->has_codes = true;
}

// ---- dictionary loading ----

namespace {

void buildFastTable(RIFF_IO_Block* block) {
    const int count = static_cast<int>(block->dict.size());
    block->fast.assign(size_t(1) << kFastBits, kFastInvalid);
    if (count == 0) return;
    for (uint32_t pattern = 0; pattern < (1u << kFastBits); ++pattern) {
        int node = 0;
        uint32_t entry = static_cast<uint32_t>(kFastBits) << 16;
        for (int b = 0; b < kFastBits; ++b) {
            const int bit = (pattern >> (kFastBits - 1 - b)) & 1;
            const int16_t br = block->dict[size_t(node)].branch[bit];
            if (br < 0) {
                entry = kFastLeaf | static_cast<uint32_t>(b + 1) << 16 | (static_cast<uint16_t>(br) & 0xFF);
                break;
            }
            if (br >= count) {
                entry = kFastInvalid;
                break;
            }
            node = br;
        }
        if (!(entry & (kFastLeaf | kFastInvalid))) entry |= static_cast<uint32_t>(node);
        block->fast[pattern] = entry;
    }
    // Pairs, from the single entries: the bits after a short code looked up again.
    const std::vector<uint32_t> single = block->fast;
    constexpr uint32_t mask = (1u << kFastBits) - 1;
    for (uint32_t pattern = 0; pattern < (1u << kFastBits); ++pattern) {
        const uint32_t first = single[pattern];
        if (!(first & kFastLeaf)) continue;
        const uint32_t l1 = (first >> 16) & 0xFF;
        const uint32_t second = single[(pattern << l1) & mask];
        if (!(second & kFastLeaf)) continue;
        const uint32_t l2 = (second >> 16) & 0xFF;
        if (l1 + l2 > static_cast<uint32_t>(kFastBits)) continue;
        block->fast[pattern] = kFastLeaf | kFastPair | l1 << 24 | (l1 + l2) << 16 | (second & 0xFF) << 8 | (first & 0xFF);
    }
}

}  // namespace

bool riff_load_dictionary(RIFF_IO_Block* block, const dictent* stored, int count) {
    if (count < 1 || count >= kRiffMaxDictionary) return false;
    block->dict.assign(stored, stored + count);
    std::vector<dictent>& d = block->dict;
    // Leaves given as the byte offset of a leaf entry (first value -1, second the symbol).
    auto resolve = [&](int16_t& br) {
        if (br < 0) return;
        const int target = br / 4;
        if (target < count && d[size_t(target)].branch[0] == -1)
            br = static_cast<int16_t>(0x8000 | (d[size_t(target)].branch[1] & 0xFF));
    };
    for (dictent& e : d) {
        if (e.branch[0] < 0) continue;
        resolve(e.branch[0]);
        resolve(e.branch[1]);
    }
    for (dictent& e : d)
        for (int16_t& br : e.branch)
            if (br > 0) br = static_cast<int16_t>(br / 4);
    buildFastTable(block);
    return true;
}

void riff_use_internal_dictionary(RIFF_IO_Block* block, const std::vector<dictent>& entries) {
    block->dict = entries;
    buildFastTable(block);
}

// ---- record coders ----

bool run_at(const unsigned char* b, int32_t remaining) {
    return remaining >= 4 && b[0] == b[1] && b[0] == b[2] && b[0] == b[3];
}

int32_t rlescan(const unsigned char* d, int32_t count, unsigned char* out) {
    out[0] = kLineRunLength;
    out[1] = count > 0 ? d[0] : 0;
    int32_t pos = 4, p = 1, n = count - 1;
    auto literal = [&](int32_t length) {
        while (length > 0) {
            const int32_t take = std::min<int32_t>(length, 256);
            out[pos++] = 0;
            out[pos++] = static_cast<unsigned char>(take - 1);
            std::memcpy(out + pos, d + p, size_t(take));
            pos += take, p += take, n -= take, length -= take;
        }
    };
    while (n > 0) {
        if (n <= 3) {
            literal(n);
            break;
        }
        if (run_at(d + p, n)) {
            const unsigned char v = d[p];
            int32_t run = 4;
            while (run < n && d[p + run] == v) ++run;
            while (run > 0) {
                const int32_t take = std::min<int32_t>(run, 256);
                out[pos++] = 1;
                out[pos++] = static_cast<unsigned char>(take - 1);
                out[pos++] = v;
                p += take, n -= take, run -= take;
            }
            continue;
        }
        int32_t length = 4;
        while (length < n) {
            const int32_t rest = n - length;
            if (rest > 3 && run_at(d + p + length, rest)) break;
            ++length;
        }
        literal(length);
    }
    if (pos & 1) out[pos++] = 0;
    putBE16(out + 2, static_cast<uint32_t>(std::min<int32_t>(pos, 0xFFFF)));
    return pos;
}

namespace {

// Total Huffman record length for D[1..L-1], or -1 when a symbol has no code.
int64_t huffmanLength(const RIFF_IO_Block* block, const unsigned char* d, int32_t count) {
    if (!block->has_codes) return -1;
    uint64_t bits = 0;
    bool missing = false;
    for (int32_t k = 1; k < count; ++k) {
        const uint8_t len = block->code_length[d[k]];
        missing |= len == 0;
        bits += len;
    }
    if (missing) return -1;
    int64_t length = 4 + static_cast<int64_t>((bits + 7) / 8);
    if (length & 1) ++length;
    return length > 0xFFFF ? -1 : length;
}

}  // namespace

int32_t huffscan(const RIFF_IO_Block* block, const unsigned char* d, int32_t count, unsigned char* out) {
    const int64_t length = huffmanLength(block, d, count);
    if (length < 0) return -1;
    out[0] = kLineHuffman;
    out[1] = count > 0 ? d[0] : 0;
    putBE16(out + 2, static_cast<uint32_t>(length));
    unsigned char* w = out + 4;
    uint64_t acc = 0;
    int nbits = 0;
    for (int32_t k = 1; k < count; ++k) {
        const unsigned char s = d[k];
        acc = (acc << block->code_length[s]) | block->codes[s];
        nbits += block->code_length[s];
        while (nbits >= 8) {
            nbits -= 8;
            *w++ = static_cast<unsigned char>(acc >> nbits);
        }
    }
    if (nbits > 0) *w++ = static_cast<unsigned char>(acc << (8 - nbits));
    while (w < out + length) *w++ = 0;
    return static_cast<int32_t>(length);
}

bool unhuffscan(const RIFF_IO_Block* block, const unsigned char* record, int32_t record_length,
                unsigned char* out, int32_t count) {
    const int32_t dictCount = static_cast<int32_t>(block->dict.size());
    if (dictCount == 0) return count <= 1;
    const unsigned char* body = record + 4;
    const int32_t bodyLength = record_length - 4;
    int32_t pos = 0;
    // Left-aligned; the nbits top bits are counted. Bits below them may already hold the next bytes
    // of the body (a whole-word refill puts them there), never anything past the body's end.
    uint64_t acc = 0;
    int nbits = 0;
    auto refill = [&] {
        if (bodyLength - pos >= 8) {
            // Eight bytes at once while they are all inside the body; the bytes that do not fit
            // whole are loaded again, identically, by the next refill.
            uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word = word << 8 | body[pos + i];
            acc |= word >> nbits;
            pos += (63 - nbits) >> 3;
            nbits |= 56;
            return;
        }
        while (nbits <= 56 && pos < bodyLength) {
            acc |= static_cast<uint64_t>(body[pos++]) << (56 - nbits);
            nbits += 8;
        }
    };
    const dictent* dict = block->dict.data();
    const uint32_t* fast = block->fast.data();
    int32_t k = 1;
    while (k < count) {
        refill();
        // With bits for four look-ups counted and room for eight more symbols, four look-ups need
        // no checks between them; any entry but a leaf falls to the careful loop below.
        while (nbits >= 4 * kFastBits && count - k >= 8) {
            bool plain = true;
            for (int i = 0; i < 4; ++i) {
                const uint32_t e = fast[acc >> (64 - kFastBits)];
                if (!(e & kFastLeaf)) {
                    plain = false;
                    break;
                }
                out[k] = static_cast<unsigned char>(e);
                out[k + 1] = static_cast<unsigned char>(e >> 8);
                k += 1 + static_cast<int>((e >> 29) & 1);
                const int used = static_cast<int>((e >> 16) & 0xFF);
                acc <<= used;
                nbits -= used;
            }
            if (!plain) break;
            refill();
        }
        int node = 0;
        bool inTree = false;
        // As many whole symbols from the lookup as the counted bits allow.
        while (k < count && nbits >= kFastBits) {
            const uint32_t e = fast[acc >> (64 - kFastBits)];
            if (e & kFastInvalid) return false;
            if (e & kFastPair) {
                out[k++] = static_cast<unsigned char>(e);
                int used = static_cast<int>((e >> 24) & 0x0F);
                if (k < count) {
                    out[k++] = static_cast<unsigned char>(e >> 8);
                    used = static_cast<int>((e >> 16) & 0xFF);
                }
                acc <<= used;
                nbits -= used;
                continue;
            }
            const int used = static_cast<int>((e >> 16) & 0xFF);
            acc <<= used;
            nbits -= used;
            if (e & kFastLeaf) {
                out[k++] = static_cast<unsigned char>(e);
                continue;
            }
            node = static_cast<int>(e & 0xFFFF);
            inTree = true;
            break;
        }
        if (k >= count) break;
        if (!inTree) {
            refill();
            if (nbits >= kFastBits) continue;
        }
        // A long code's tail, or the last few bits of the body: one bit at a time.
        for (;;) {
            if (nbits == 0) {
                refill();
                if (nbits == 0) return false;  // the bits ran out
            }
            const int bit = static_cast<int>(acc >> 63);
            acc <<= 1;
            --nbits;
            const int16_t br = dict[node].branch[bit];
            if (br < 0) {
                out[k++] = static_cast<unsigned char>(br & 0xFF);
                break;
            }
            if (br >= dictCount) return false;
            node = br;
        }
    }
    return true;
}

bool unrlescan(const unsigned char* record, int32_t record_length, unsigned char* out, int32_t count) {
    const unsigned char* body = record + 4;
    const int32_t bodyLength = record_length - 4;
    int32_t pos = 0, k = 1;
    while (bodyLength - pos > 1) {
        const unsigned char kind = body[pos];
        const int32_t n = body[pos + 1] + 1;
        pos += 2;
        if (k + n > count) return false;  // a run past the line end
        if (kind == 0) {
            if (pos + n > bodyLength) return false;
            std::memcpy(out + k, body + pos, size_t(n));
            pos += n;
        } else if (kind == 1) {
            if (pos + 1 > bodyLength) return false;
            std::memset(out + k, body[pos], size_t(n));
            pos += 1;
        } else {
            return false;
        }
        k += n;
    }
    // Tokens that leave part of the line unfilled are as damaged as ones that overfill it.
    return k == count || count <= 1;
}

// ---- lines ----

void riff_prepare_line(RIFF_IO_Block* block, const void* row, unsigned char* d) {
    const int32_t L = block->line_bytes;
    if (isPlanar(block->format)) {
        const auto* px = static_cast<const uint32_t*>(row);
        const int32_t w = block->width;
        unsigned char* p0 = d;
        unsigned char* p1 = d + w;
        unsigned char* p2 = d + 2 * w;
        unsigned char* p3 = d + 3 * w;
        for (int32_t i = 0; i < w; ++i) {
            const uint32_t v = px[i];
            p0[i] = static_cast<unsigned char>(v >> 24);
            p1[i] = static_cast<unsigned char>(v >> 16);
            p2[i] = static_cast<unsigned char>(v >> 8);
            p3[i] = static_cast<unsigned char>(v);
        }
    } else {
        std::memcpy(d, row, size_t(L));
    }
    for (int32_t k = L - 1; k >= 1; --k) d[k] = static_cast<unsigned char>(d[k] - d[k - 1]);
    unsigned char* prev = block->prev.data();
    if (block->line == 0) {
        std::memcpy(prev, d, size_t(L));
    } else {
        for (int32_t k = 0; k < L; ++k) {
            const unsigned char h = d[k];
            d[k] = static_cast<unsigned char>(h - prev[k]);
            prev[k] = h;
        }
    }
    ++block->line;
}

int32_t riff_code_line(RIFF_IO_Block* block, const unsigned char* d, const unsigned char** record_out) {
    const int32_t L = block->line_bytes, R = block->max_record;
    const int64_t HL = huffmanLength(block, d, L);
    const int32_t RL = rlescan(d, L, block->rle.data());
    const bool huffmanFits = HL >= 0 && HL <= R;
    if (huffmanFits && HL <= RL) {
        huffscan(block, d, L, block->record.data());
        *record_out = block->record.data();
        return static_cast<int32_t>(HL);
    }
    if (RL <= R) {
        *record_out = block->rle.data();
        return RL;
    }
    unsigned char* out = block->record.data();
    out[0] = kLineRaw;
    out[1] = d[0];
    putBE16(out + 2, static_cast<uint32_t>(R));
    const int32_t body = std::min(L - 1, R - 4);
    if (body > 0) std::memcpy(out + 4, d + 1, size_t(body));
    if (R - 4 > body) std::memset(out + 4 + body, 0, size_t(R - 4 - body));
    *record_out = out;
    return R;
}

short riff_decode_line(RIFF_IO_Block* block, const unsigned char* record, int32_t length, unsigned char* d) {
    const int32_t L = block->line_bytes;
    d[0] = record[1];
    switch (record[0]) {
    case kLineRaw:
        if (length - 4 < L - 1) return kScanCorrupt;
        if (L > 1) std::memcpy(d + 1, record + 4, size_t(L - 1));
        return kScanDone;
    case kLineHuffman: return unhuffscan(block, record, length, d, L) ? kScanDone : kScanCorrupt;
    case kLineRunLength: return unrlescan(record, length, d, L) ? kScanDone : kScanCorrupt;
    default: return kScanCorrupt;
    }
}

void riff_finish_line(RIFF_IO_Block* block, unsigned char* d, unsigned char* out) {
    const int32_t L = block->line_bytes;
    if (!block->uncompressed) {
        unsigned char* prev = block->prev.data();
        if (block->line > 0)
            for (int32_t k = 0; k < L; ++k) d[k] = static_cast<unsigned char>(d[k] + prev[k]);
        std::memcpy(prev, d, size_t(L));
        for (int32_t k = 1; k < L; ++k) d[k] = static_cast<unsigned char>(d[k] + d[k - 1]);
    }
    ++block->line;
    if (!out) return;
    const short format = block->format;
    if (format == kRiffGrey) {
        for (int32_t k = 0; k < L; ++k) d[k] = static_cast<unsigned char>(block->map_size - 1 - d[k]);
        if (block->remap)
            for (int32_t k = 0; k < L; ++k) d[k] = block->level_map[d[k]];
    }
    const int32_t w = block->width;
    if (isPlanar(format)) {
        auto* px = reinterpret_cast<uint32_t*>(out);
        if (block->uncompressed) {
            for (int32_t i = 0; i < w; ++i)
                px[i] = uint32_t(d[4 * i]) << 24 | uint32_t(d[4 * i + 1]) << 16 | uint32_t(d[4 * i + 2]) << 8 |
                        d[4 * i + 3];
        } else {
            for (int32_t i = 0; i < w; ++i)
                px[i] = uint32_t(d[i]) << 24 | uint32_t(d[w + i]) << 16 | uint32_t(d[2 * w + i]) << 8 | d[3 * w + i];
        }
    } else if (format == kRiffMask) {
        std::memcpy(out, d, size_t(w));
    } else if (format == kRiffGrey) {
        auto* px = reinterpret_cast<uint32_t*>(out);
        for (int32_t i = 0; i < w; ++i) px[i] = 0xFF000000u | uint32_t(d[i]) * 0x010101u;
    }
}
