// The LZW coder of GIF image data.
//
// Both directions keep a string as its prefix code and last symbol, so nothing is copied per
// string. The encoder still counts each string's packed size against the store of kStoreBytes,
// so that it starts a new table exactly where a coder keeping whole strings would.
#include <algorithm>
#include <cstring>

#include "formats/gif_file.h"

namespace {

int gif_clear_code(int code_size) { return 1 << code_size; }
int gif_end_code(int code_size) { return (1 << code_size) + 1; }
int gif_first_free(int code_size) { return (1 << code_size) + 2; }
// Bytes of a string of `length` symbols packed at `code_size` bits each.
int32_t gif_packed_bytes(int length, int code_size) { return (length * code_size + 7) / 8; }

}  // namespace

GIFUtility& GIFUtility::instance() {
    static GIFUtility mInstance;
    return mInstance;
}

// ---- encoder ----

void GIFUtility::put_code(int code) {
    bits_ |= uint32_t(code) << bit_count_;
    bit_count_ += width_;
    flush_bytes(false);
}

void GIFUtility::flush_bytes(bool partial) {
    while (bit_count_ >= 8 || (partial && bit_count_ > 0)) {
        *out_++ = uint8_t(bits_);
        bits_ >>= 8;
        bit_count_ = std::max(0, bit_count_ - 8);
    }
}

void GIFUtility::encode_reset() {
    std::fill(hash_keys_.begin(), hash_keys_.end(), 0u);
    next_ = gif_first_free(code_size_);
    width_ = code_size_ + 1;
    prefix_ = -1;
    length_ = 0;
    store_remaining_ = kStoreBytes - (1 << code_size_);
}

void GIFUtility::LZW_encode_init(int code_size) {
    code_size_ = std::clamp(code_size, 1, 8);
    hash_keys_.assign(kHashSlots, 0u);
    hash_codes_.assign(kHashSlots, 0);
    entries_.assign(kCodes, Entry{});
    for (int i = 0; i < (1 << code_size_); ++i) entries_[size_t(i)].length = 1;
    encode_reset();
}

int GIFUtility::find_encoder_string(int prefix, uint8_t symbol) const {
    const uint32_t key = (uint32_t(prefix) << 8 | symbol) + 1;
    for (size_t slot = (key * 2654435761u) >> 19;; slot = (slot + 1) & (kHashSlots - 1)) {
        if (hash_keys_[slot] == 0) return -1;
        if (hash_keys_[slot] == key) return hash_codes_[slot];
    }
}

bool GIFUtility::add_encoder_string(int prefix, uint8_t symbol) {
    const int length = length_ + 1;
    if (store_remaining_ <= length) {
        store_remaining_ -= length;
        return false;
    }
    if (length > kLongestString) return false;
    store_remaining_ -= gif_packed_bytes(length, code_size_);
    const uint32_t key = (uint32_t(prefix) << 8 | symbol) + 1;
    size_t slot = (key * 2654435761u) >> 19;
    while (hash_keys_[slot] != 0) slot = (slot + 1) & (kHashSlots - 1);
    hash_keys_[slot] = key;
    hash_codes_[slot] = uint16_t(next_);
    entries_[size_t(next_)].length = uint16_t(std::min(length, 0xFFFF));
    ++next_;
    // The decoder defines each string one code later, so the encoder widens one code later too.
    if (next_ > (1 << width_) && width_ < kMaxCodeWidth) ++width_;
    return true;
}

bool GIFUtility::LZW_compress(const uint8_t* input, size_t count, uint8_t* output, int32_t* out_length, int code_size,
                              bool first, bool last) {
    out_ = output;
    if (first || hash_keys_.size() != kHashSlots) {
        LZW_encode_init(code_size);
        bits_ = 0;
        bit_count_ = 0;
        put_code(gif_clear_code(code_size_));
    }
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i) {
        const uint8_t s = uint8_t(input[i] & ((1 << code_size_) - 1));
        if (table_full() && prefix_ >= 0) {
            put_code(prefix_);
            put_code(gif_clear_code(code_size_));
            encode_reset();
        }
        if (prefix_ < 0) {
            prefix_ = s;
            length_ = 1;
            continue;
        }
        const int found = find_encoder_string(prefix_, s);
        if (found >= 0) {
            prefix_ = found;
            ++length_;
            continue;
        }
        put_code(prefix_);
        ok = add_encoder_string(prefix_, s);
        prefix_ = s;
        length_ = 1;
    }
    if (ok && last) {
        if (prefix_ >= 0) put_code(prefix_);
        // Reading that code defines one more string: the decoder may widen before the end code.
        if (prefix_ >= 0 && next_ == (1 << width_) && width_ < kMaxCodeWidth) ++width_;
        put_code(gif_end_code(code_size_));
        // Zero bits worth five codes follow; a last fraction of a byte is dropped.
        bit_count_ += 5 * width_;
        flush_bytes(false);
        bits_ = 0;
        bit_count_ = 0;
        prefix_ = -1;
        length_ = 0;
    }
    *out_length = int32_t(out_ - output);
    out_ = nullptr;
    return ok;
}

// ---- decoder ----

void GIFUtility::LZW_decode_init(int code_size) {
    code_size_ = std::clamp(code_size, 1, 8);
    entries_.assign(kCodes, Entry{});
    for (int i = 0; i < (1 << code_size_); ++i) entries_[size_t(i)] = {0, uint8_t(i), uint8_t(i), 1};
    next_ = gif_first_free(code_size_);
    width_ = code_size_ + 1;
    prefix_ = -1;
    store_remaining_ = kStoreBytes - (1 << code_size_);
}

bool GIFUtility::read_code(const uint8_t*& input, size_t& in_count, int& code) {
    while (bit_count_ < width_) {
        if (in_count == 0) return false;
        bits_ |= uint32_t(*input++) << bit_count_;
        --in_count;
        bit_count_ += 8;
    }
    code = int(bits_ & ((1u << width_) - 1));
    bits_ >>= width_;
    bit_count_ -= width_;
    return true;
}

bool GIFUtility::LZW_uncompress(const uint8_t*& input, size_t& in_count, uint8_t*& output, size_t& out_space,
                                bool& end_flag, int code_size, bool first) {
    if (first || entries_.size() != kCodes) {
        LZW_decode_init(code_size);
        bits_ = 0;
        bit_count_ = 0;
    }
    const int clear = gif_clear_code(code_size_), end = gif_end_code(code_size_);
    while (out_space >= kDecodeRoom) {
        // A code cut between two pieces of input waits in the bit buffer.
        int code = 0;
        if (!read_code(input, in_count, code)) break;
        if (code == end) {
            end_flag = true;
            break;
        }
        if (code == clear) {
            LZW_decode_init(code_size_);
            continue;
        }
        // A code must be defined, or be the next one with a string before it to build on.
        if (code > next_ || (code == next_ && prefix_ < 0)) return false;
        const bool known = code < next_;
        const Entry& base = entries_[size_t(known ? code : prefix_)];
        const size_t length = size_t(base.length) + (known ? 0 : 1);
        // The string is written from its end back along the prefixes.
        uint8_t* p = output + length - 1;
        if (!known) *p-- = entries_[size_t(prefix_)].first;
        for (int c = known ? code : prefix_; p >= output; c = entries_[size_t(c)].prefix) *p-- = entries_[size_t(c)].last;
        if (prefix_ >= 0 && next_ < kCodes) {
            const Entry& before = entries_[size_t(prefix_)];
            entries_[size_t(next_)] = {uint16_t(prefix_), output[0], before.first, uint16_t(before.length + 1)};
            ++next_;
            // Streams of 1-bit symbols start with their next code already at 2^width: they widen
            // at their first string.
            if (next_ >= (1 << width_) && width_ < kMaxCodeWidth) ++width_;
        }
        output += length;
        out_space -= length;
        prefix_ = code;
    }
    return true;
}
