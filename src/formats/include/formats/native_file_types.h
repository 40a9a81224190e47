#pragma once
// Save file types: a small code per format, its four-character file type and its extension;
// the type of a file on disk; and opening an image file by its type.
#include <cstdint>
#include <string>

#include "platform/kv_string.h"

#include "document/window_types.h"

class canvas;
class IDataStream;

// The table of save types: code, file type, extension.
#define TESSARY_SAVE_TYPES(X)                 \
    X(1, "RIFF", ".rif", "ft_RIFF")          \
    X(2, "TIFF", ".tif", "ft_TIFF")          \
    X(3, "PNGf", ".png", "ft_PNG")           \
    X(4, "8BPS", ".psd", "ft_PhotoShop")     \
    X(5, "BMP ", ".bmp", "ft_BMP")           \
    X(6, "PCX ", ".pcx", "ft_PCX")           \
    X(7, "TPIC", ".tga", "ft_Targa")         \
    X(8, "GIFf", ".gif", "ft_GIF")           \
    X(9, "JPEG", ".jpg", "ft_JPEG")          \
    X(10, "EPSF", ".eps", "ft_EPS")          \
    X(30, "FSFS", ".frm", "ft_Movies")

inline constexpr int16_t kSaveTypeNative = 1;
inline constexpr int16_t kSaveTypeMovie = 30;
inline constexpr uint32_t kUnknownFileType = 0x3F3F3F3F;  // '????'

// The proxy icon of a document window (the window code installs it).
struct FileTypeWindowHost {
    void (*setWindowProxyCreatorAndType)(DocWindow* window, uint32_t creator, uint32_t type) = nullptr;
    // The application default "file-format" (empty when absent).
    std::string (*default_file_format)() = nullptr;
};
void SetFileTypeWindowHost(const FileTypeWindowHost& host);
const FileTypeWindowHost& GetFileTypeWindowHost();

class TsryFileType {
public:
    TsryFileType();
    void SetFileType(int16_t code);
    void SetWindow(DocWindow* window);
    int16_t GetFileType() const { return fCode; }
    TKVStringUTF8 GetExtension() const;

    static uint32_t sot2type(int16_t code);
    static int16_t type2sot(uint32_t fileType);
    static TKVStringUTF8 sot2ext(int16_t code);

private:
    void UpdateProxy() const;
    int16_t fCode = kSaveTypeNative;
    DocWindow* fWindow = nullptr;
};

// The file type of the file at `path`: its recorded type, corrected by its extension. False
// when the file cannot be reached (reported with "File could not be opened" on request).
bool get_cfs_type(TKVStringUTF8 const& path, unsigned int* type, bool reportMissing);

// The file types an open dialog offers.
struct GetFilePrivateData {
    TKVStringUTF8 text;
    void* reserved[2] = {nullptr, nullptr};
    uint32_t types[15] = {};
    int16_t count = 0;
    bool closed = false;
    // Appends one type; a full list or a closed one takes nothing.
    void AddType(unsigned int type);
};

// A foreign reader: the open stream (or only the path), the path and the flags it takes.
struct ForeignReaderArgs {
    bool revert, drop_selection, into_current, interactive, reuse_path_answer;
};
using ImageFileReader = canvas* (*)(IDataStream* stream, const std::string& path, const ForeignReaderArgs& args);
// Installs the reader of a save type code (2 to 9); null removes it. The image-formats module
// fills this table at start-up.
void SetForeignReader(int16_t code, ImageFileReader reader);

// Opens an image file by its type into a new document. On success the document is stored in
// `*document` (cleared first) and the type code in `*file_type`.
bool open_and_read_buffer(TKVStringUTF8 const& path, bool revert, bool read_resources, canvas** document,
                          int16_t* file_type, bool offer_path_conversion, bool reuse_path_answer,
                          bool drop_selection, bool into_current, bool interactive, bool no_wet_finish);
