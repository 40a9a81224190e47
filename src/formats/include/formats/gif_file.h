#pragma once
// GIF files: the variable-width LZW coder of their image data, the reader of a file's first
// image and the writer of a flattened document. One object holds the coder's state during one
// read or write, and the save options for the life of the program.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/colour_quantize.h"

class canvas;
class ForeignOutput;

// Alerts of the GIF coder and reader.
enum GifAlert : int16_t {
    kAlertNotGIF = 408,
    kAlertGIFVersion = 409,
    kAlertGIFDecode = 410,
    kAlertGIFEncode = 411,
    kAlertGIFStoreFull = 412,
};

// The save options; they last as long as the program runs.
struct GifOptions {
    int16_t color_bits = 6;  // 1 to 8 bits per index; 9 chooses the current colour set
    bool use_color_set = false;
    uint16_t loop_count = 0;
    uint16_t frame_delay = 0;  // hundredths of a second
    bool interlaced = false;
    bool building_shared_table = false;
    bool dither = false;
    bool transparent = false;       // the last entry stands for transparent pixels
    bool transparent_gray = true;   // its colour: grey 0xC0C0C0, else the background colour
    bool use_shared_table = true;
    bool write_loop_block = false;
    uint32_t threshold = 0x40000000;  // a pixel whose top byte is at least this one's is transparent
    uint8_t disposal = 0;
};

// What the writer needs of later modules (defaults: no colour set, a white background).
struct GifHost {
    // The current colour set's colours as 0xRRGGBB, in order; false when there is none.
    bool (*color_set)(std::vector<uint32_t>& colours) = nullptr;
    uint32_t (*background_color)() = nullptr;
};
void SetGifHost(const GifHost& host);
const GifHost& GetGifHost();

class GIFUtility {
public:
    // The object every reader and writer uses.
    static GIFUtility& instance();

    // ---- LZW coder ----
    // Symbols are colour indexes of `code_size` bits (1 to 8); codes are 3 to 12 bits wide and
    // packed least significant bit first.
    static constexpr int kCodes = 4096;
    static constexpr int kMaxCodeWidth = 12;
    // The strings the coder keeps are counted against a store of this many bytes (each string
    // at code_size bits per symbol); the encoder starts a new table before the store runs low.
    static constexpr int32_t kStoreBytes = 512000;
    static constexpr int32_t kStoreLow = 2000;
    static constexpr int kLongestString = 10000;
    // The longest string a decoded code can stand for: the decoder stops while less room than
    // this is left in its output.
    static constexpr size_t kDecodeRoom = kCodes;

    // Codes `count` symbols and appends the code bytes at `output` (which must have room for
    // about 1.5 bytes per symbol plus 32), storing their number in `out_length`. `first` starts
    // a stream with a clear code; `last` ends it with the end code once the input is used up.
    // Between calls the coder keeps the string it is matching, so the rows of an image may be
    // given one call each with nothing carried by the caller. False when a string cannot be
    // added (see `store_remaining`).
    bool LZW_compress(const uint8_t* input, size_t count, uint8_t* output, int32_t* out_length, int code_size,
                      bool first, bool last);
    // Decodes codes from `input` (`in_count` bytes) into `output` (`out_space` bytes); both
    // pointers and counts advance past what was used. Stops at the end code (`end_flag` set),
    // when the input is used up (a code cut between two calls is kept), or when less than
    // kDecodeRoom bytes of output are left. `first` resets the table and the bit buffer. False
    // on a code that is not yet defined.
    bool LZW_uncompress(const uint8_t*& input, size_t& in_count, uint8_t*& output, size_t& out_space, bool& end_flag,
                        int code_size, bool first);
    void LZW_encode_init(int code_size);
    void LZW_decode_init(int code_size);
    // What is left of the store's byte count: at most 0 after a failure that ran it out.
    int32_t store_remaining() const { return store_remaining_; }
    // Symbols of the string the encoder is matching when a call returns.
    int pending_length() const { return length_; }

    // ---- files ----
    // Reads the first image of a GIF87a or GIF89a file into a new document (with `revert`, into
    // the current one), with its colour table and transparent colour, interlaced or not. Each
    // failure is reported once; null then.
    canvas* open_GIF(std::istream& in, const std::string& path, bool revert, bool clear_top_byte);
    // Writes the flattened document as one image with a colour table of 2^bits entries. 0
    // written; 1 failed (reported); -1 no colour table could be made (alert 11). The options
    // dialog and the image maps are not run here: the options stand as they are.
    int16_t create_GIF(canvas* doc, bool with_options, const std::string& name);

    // Colour tables of 2^bits entries with their inverse tables: from the document's colours,
    // from the colour set, from the shared histogram. 0, or -1 when memory is short.
    int16_t make_GIF_colortables(canvas* doc, QuantizeQD::ColorTable& table, QuantizeQD::ITab& inverse, int count);
    int16_t get_color_table_from_color_set(QuantizeQD::ColorTable& table, QuantizeQD::ITab& inverse, int count);
    int16_t get_gif_color_table(QuantizeQD::ColorTable& table, QuantizeQD::ITab& inverse, int count);

    // The records of the file.
    static void output_GIF_header(ForeignOutput& out, const QuantizeQD::ColorTable& table, int count, int columns,
                                  int rows, bool transparent, bool interlaced, bool animation);
    static void output_NS_loop_block(ForeignOutput& out, uint16_t loop_count);
    static void output_GIF_GC_extension(ForeignOutput& out, int disposal, uint16_t delay, int colors, bool transparent);
    static void output_GIF_image_descriptor(ForeignOutput& out, int columns, int rows, bool interlaced);

    // A colour table shared by several pictures (plug-ins building an animation): the options,
    // then a histogram that every picture added feeds.
    void set_GIF_options(int16_t color_bits, bool interlaced, bool dither, bool transparent, bool transparent_gray,
                         bool use_shared_table);
    void start_create_gif_color_table();
    int16_t add_one_part_to_popularity(canvas* picture);
    void end_create_gif_color_table();

    GifOptions options;

private:
    // The table's bits after the colour-set rule.
    int table_bits() const;
    void finish_table(QuantizeQD::ColorTable& table, int count) const;
    // The median cut of a histogram into the table, the transparent entry and the inverse table.
    int16_t cut_table(ColourQuantizer& histogram, QuantizeQD::ColorTable& table, QuantizeQD::ITab& inverse,
                      int count) const;
    // A table of exactly the given colours, the transparent entry and the inverse table.
    int16_t exact_table(const std::vector<uint32_t>& colours, QuantizeQD::ColorTable& table, QuantizeQD::ITab& inverse,
                        int count) const;
    ColourQuantizer shared_;
    // Encoder.
    void put_code(int code);
    void encode_reset();
    bool add_encoder_string(int prefix, uint8_t symbol);
    int find_encoder_string(int prefix, uint8_t symbol) const;
    bool table_full() const { return next_ >= kCodes - 2 || store_remaining_ < kStoreLow; }
    void flush_bytes(bool partial);
    // Decoder.
    bool read_code(const uint8_t*& input, size_t& in_count, int& code);

    int code_size_ = 8;
    int next_ = 0;
    int width_ = 9;
    uint32_t bits_ = 0;
    int bit_count_ = 0;
    int prefix_ = -1;  // the code of the string being matched (encoder) or the previous code (decoder)
    int length_ = 0;
    int32_t store_remaining_ = kStoreBytes;
    uint8_t* out_ = nullptr;  // where the encoder's next byte goes

    // Encoder strings by prefix code and last symbol: an open-addressed table of keys, and the
    // length of each code's string for the store count.
    static constexpr size_t kHashSlots = 8192;
    std::vector<uint32_t> hash_keys_;
    std::vector<uint16_t> hash_codes_;
    // Decoder strings: prefix code, last and first symbol, length (0: not defined).
    struct Entry {
        uint16_t prefix = 0;
        uint8_t last = 0;
        uint8_t first = 0;
        uint16_t length = 0;
    };
    std::vector<Entry> entries_;
};

// The file type table's adapters.
canvas* open_GIF(std::istream& in, const std::string& path, bool revert, bool clear_top_byte);
int16_t create_GIF(canvas* doc, bool with_options, const std::string& name);
