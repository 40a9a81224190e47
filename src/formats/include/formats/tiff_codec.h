#pragma once
// The strip decoders of the TIFF reader: LZW (a whole strip at once), and the run-length schemes
// that decode one scan line per call (modified Huffman fax rows, PackBits, 4-bit ThunderScan).
// None reads a byte past the strip it is given.
#include <cstddef>
#include <cstdint>

namespace tiff_codec {

// Decodes one LZW strip (codes 9 to 12 bits wide, most significant bit first, the width growing
// one code early) into `out` of `room` bytes. True when the end-of-information code ended the
// strip; false on a code that is not yet defined, a strip that ends without that code, or output
// that comes within 1,000 bytes of `room` first. `produced` receives the bytes written.
bool LZW_uncompress(const uint8_t* in, size_t in_size, uint8_t* out, size_t room, size_t* produced = nullptr);

// The compressed bytes of one strip and the read position in them.
class StripStream {
public:
    StripStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // The next bit, most significant first; 0 once the bytes are used up (`ended` then says so).
    int nextbit();
    // Skips the rest of a byte that was started.
    void align();
    bool ended() const { return ended_; }
    // Bytes not yet consumed, and the cursor for the byte-wise decoders.
    size_t left() const { return size_ - pos_; }
    const uint8_t* cursor() const { return data_ + pos_; }
    void consume(size_t n) { pos_ += n; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    int bit_ = 7;  // next bit of data_[pos_]
    bool ended_ = false;
};

// One run of white or black: any make-up codes and the terminating code. A bit sequence that is
// no code yields what was summed so far (0 for none).
int get_white_run(StripStream& s);
int get_black_run(StripStream& s);
// One fax row of `width` pixels into `scan` (`bytes` bytes), a 1 bit for black. Always ends; a
// row whose data run out is completed with white.
void next_CCITT_scan(StripStream& s, uint8_t* scan, size_t bytes, uint32_t width);
// One PackBits row of `bytes` bytes; false when the strip runs out first.
bool next_packbits_scan(StripStream& s, uint8_t* scan, size_t bytes);
// One ThunderScan row of `pixels` 4-bit pixels, high nibble first; false when the strip runs out.
bool next_tscan_scan(StripStream& s, uint8_t* scan, uint32_t pixels);

}  // namespace tiff_codec
