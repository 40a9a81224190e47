#pragma once
// Foreign image files: the calling contract every raster format follows. A reader (`open_` plus the
// format) makes a document at the file's size and fills it one row at a time; a writer (`create_`
// plus the format) flattens the document one row at a time into a file of its own. Both report
// each failure once, by number, through the alert door, and show progress through the progress
// door, whose cancel test the readers that may stop honour.
//
// The file type codes of the table below choose the reader when a file is opened and the writer
// when a document is saved; `foreign_reader` and `foreign_writer` are the lookups the native file
// code uses for every code it does not handle itself.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class canvas;
class cruiser;
class picture;
class text_cruiser;
struct queue;

// code, format, four-character file type, extension, feature, has reader, has writer
#define TESSARY_FOREIGN_FILE_TYPES(X)                                              \
    X(1, Native, "RIFF", ".rif", "ft_RIFF", false, false)                          \
    X(2, TIFF, "TIFF", ".tif", "ft_TIFF", true, true)                              \
    X(3, PNG, "PNGf", ".png", "ft_PNG", true, true)                                \
    X(4, PhotoShop, "8BPS", ".psd", "ft_PhotoShop", true, true)                    \
    X(5, BMP, "BMP ", ".bmp", "ft_BMP", true, true)                                \
    X(6, PCX, "PCX ", ".pcx", "ft_PCX", true, true)                                \
    X(7, Targa, "TPIC", ".tga", "ft_Targa", true, true)                            \
    X(8, GIF, "GIFf", ".gif", "ft_GIF", true, true)                                \
    X(9, JPEG, "JPEG", ".jpg", "ft_JPEG", true, true)                              \
    X(10, EPS, "EPSF", ".eps", "ft_EPS", false, false)                             \
    X(30, Movie, "FSFS", ".frm", "ft_Movies", false, false)

enum ForeignFileCode : int16_t {
#define TESSARY_FOREIGN_CODE(code, name, type, ext, feature, r, w) kFileCode##name = code,
    TESSARY_FOREIGN_FILE_TYPES(TESSARY_FOREIGN_CODE)
#undef TESSARY_FOREIGN_CODE
};

struct ForeignFileType {
    int16_t code;
    const char* name;
    const char* type;  // four characters
    const char* extension;
    const char* feature;
};
// The row of a code, or null for a code the table does not hold.
const ForeignFileType* foreign_file_type(int16_t code);
// The type as the number whose high byte is the first character.
uint32_t four_char_code(const char* type);

// What the caller of a reader asks for.
struct ForeignReadFlags {
    bool revert = false;          // the file replaces the pixels of the current document
    bool clear_top_byte = false;  // pixels without alpha get top byte 0 instead of 255
    bool placing = false;         // placed into an open document: colour conversion never asks
    bool interactive = true;      // the user may be asked or told about the file
    bool psd_flag = false;        // PSD: take the remembered answer to the paths question
};

// What the caller of a writer asks for.
struct ForeignWriteFlags {
    bool save_alpha = false;      // write the first channel as alpha where the format can
    bool resources = false;       // native resources after the pixels (stores nothing here)
    bool interactive = true;      // option dialogs allowed
    uint16_t save_mask = 0;       // the Save dialog's mask choice (PSD)
    std::string file_name;        // the document's file name taken before the save
};

using ForeignReader = canvas* (*)(std::istream& in, const std::string& path, const ForeignReadFlags& flags);
using ForeignWriter = int16_t (*)(canvas* doc, const ForeignWriteFlags& flags);

// The reader and writer of a code; null where the format has none (yet). The JPEG reader opens the
// path itself and ignores the stream.
ForeignReader foreign_reader(int16_t code);
ForeignWriter foreign_writer(int16_t code);

// Puts every reader of the table into the native file code's Open path (part of the native
// file's start-up).
void install_foreign_readers();

// true when the document exists and holds exactly one channel with a tile database.
bool targa_can_save_alpha(canvas* doc);

// Alert numbers shared by the formats.
enum ForeignAlert : int16_t {
    kAlertOutOfMemory = 11,
    kAlertNoReader = 19,
    kAlertDiskFull = 20,
    kAlertEmptyDocument = 43,
    kAlertNoDocument = 73,
    kAlertNotBMP = 144,
    kAlertNotPCX = 145,
    kAlertNotTarga = 146,
    kAlertUnsupportedBMP = 147,
    kAlertPSDLayer = 249,
    kAlertPSDPaths = 597,
    kAlertPSDGroup = 648,
    kAlertPSDLayerMask = 777,
};

// The file formats' caution alerts are entries of list 222, shown with one button (a notice) or
// two (a question whose first button goes on).
inline constexpr short kFileCautionList = 222;
enum : short { kCautionOneButton = 0, kCautionTwoButtons = 2 };

// Services of later subsystems that the formats call. Each has a default doing the least its
// caller needs; the application installs the real ones and tests install fakes.
struct ForeignHost {
    // Stop alert by number (default: the document host's alert door).
    void (*stop_alert)(short number) = nullptr;
    // A message of a string-table category with the file name as parameter, shown to the user
    // (default: ignored). The formats use "Error Messages".
    void (*message)(const char* category, const char* key, const std::string& file_name) = nullptr;
    // Progress: a nested level with a title, its fraction 0..65,535 (true: the user cancelled,
    // asked only with `test_cancel`), and its end (defaults: nothing shown, never cancelled).
    void (*wk_start)(const std::wstring& title) = nullptr;
    bool (*wk_fraction)(int32_t fraction, bool test_cancel) = nullptr;
    void (*wk_done)() = nullptr;
    // Makes a new channel of the document from the top bytes of its pixels inside the selection
    // rectangle (default: a channel holding those bytes, added to the channel list).
    void (*create_alpha_from_selection)(canvas* doc) = nullptr;
    // The paper colour of a new document (default white).
    uint32_t (*paper_color)() = nullptr;
    // Colour management. A file's ICC profile (none: null and 0) handed to the RGB document read
    // from it, with the current document when placing: false refuses the file; `convert` asks for
    // the document to be converted to the current document's profile once it is read (default:
    // accepted as it is, the profile is not kept). The conversion itself (default: none). The
    // profile to embed when a document is written (default: none).
    bool (*loading_profile)(canvas* doc, canvas* target, const uint8_t* data, size_t size,
                            const std::string& file_name, bool placing, bool interactive, bool* convert) = nullptr;
    void (*convert_to_profile)(canvas* doc, canvas* target) = nullptr;
    bool (*embedded_profile)(canvas* doc, std::vector<uint8_t>& profile) = nullptr;
    // CMYK files: the conversion to the document's profile is prepared from the file's profile
    // before any pixel is read (false: the user declined, the open ends without a message), and
    // rows of ink words (cyan in the top byte, then magenta, yellow, black) become RGB pixels
    // (defaults: ready at once; each ink darkens the paper in proportion, without a profile).
    bool (*cmyk_prepare)(canvas* doc, const uint8_t* data, size_t size, bool placing, bool interactive) = nullptr;
    void (*cmyk_to_rgb)(const uint32_t* cmyk, uint32_t* rgb, size_t count) = nullptr;
    // A transparent raster layer over the whole document, made after hiding the document's own
    // pixels, that receives an image with transparency (default: none; the image then goes into
    // the document's own pixels with its transparency in their top bytes). Whether the document's
    // own pixels are hidden (default: the document's own hidden flag).
    picture* (*create_layer_hide_canvas)(canvas* doc) = nullptr;
    bool (*document_hidden)(canvas* doc) = nullptr;
    // Whether a text layer's shadow lies in front of its text (default: no, behind it).
    bool (*text_shadow_in_front)(text_cruiser* text) = nullptr;
    // A caution alert: its list, string index and alert type (`kCautionOneButton` for a notice,
    // `kCautionTwoButtons` for a question); the button chosen, 1 the first (default: 1).
    short (*caution_alert)(short list, short string_index, short type) = nullptr;

    // Guides: the document's two lists of 16.16 pixel positions, false when it has no guide
    // record (default: none); a guide read from a file, added in position order to the vertical
    // or horizontal list; the guides marked shown (defaults: no guide record, nothing kept).
    bool (*document_guides)(canvas* doc, std::vector<int32_t>& vertical, std::vector<int32_t>& horizontal) = nullptr;
    void (*add_guide)(canvas* doc, int32_t position, bool vertical) = nullptr;
    void (*show_guides)(canvas* doc) = nullptr;
    // The application's grid spacings in pixels, read and set (default: a record kept here).
    void (*grid_spacing)(float* horizontal, float* vertical) = nullptr;
    void (*set_grid_spacing)(float horizontal, float vertical) = nullptr;
    // Selection paths read from a file: the "Convert Paths To Shapes" question (1 convert, 0 not,
    // 2 cancel; default: not put, the paths are read), and the conversion of a queue of paths
    // into shape items of the document, emptying the queue (default, without shapes: the paths
    // join the document's selection paths, so nothing read is lost).
    short (*ask_convert_paths)() = nullptr;
    void (*convert_paths_to_shapes)(queue* paths, canvas* doc) = nullptr;
};

void SetForeignHost(const ForeignHost& host);
const ForeignHost& GetForeignHost();
