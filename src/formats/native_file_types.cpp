#include "formats/native_file_types.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "document/items.h"
#include "formats/native_document.h"
#include "formats/native_host.h"
#include "host/door_ledger.h"
#include "native_file_object.h"
#include "platform/file_types.h"
#include "quillet/riff_header.h"

namespace {

FileTypeWindowHost& windowHost() {
    static FileTypeWindowHost h;
    return h;
}

struct SaveType {
    int16_t code;
    uint32_t type;
    const char* extension;
    const char* feature;
};

constexpr uint32_t Code(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

#define TESSARY_SAVE_TYPE_ROW(code, type, ext, feature) SaveType{code, Code(type), ext, feature},
constexpr SaveType kSaveTypes[] = {TESSARY_SAVE_TYPES(TESSARY_SAVE_TYPE_ROW)};
#undef TESSARY_SAVE_TYPE_ROW

const SaveType* ByCode(int16_t code) {
    for (const SaveType& t : kSaveTypes)
        if (t.code == code) return &t;
    return nullptr;
}

std::map<int16_t, ImageFileReader>& foreignReaders() {
    static std::map<int16_t, ImageFileReader> m;
    return m;
}

const char* FeatureOf(int16_t code) {
    if (code == 12) return "ft_SKTP";
    if (code == 99) return "ft_Movies";
    const SaveType* t = ByCode(code);
    return t && code != kSaveTypeMovie ? t->feature : "???";
}

// Flag 0x40 of a document's flag word, cleared when an edition without layers flattens it.
constexpr uint32_t kDocumentFlagLayersShown = 0x40;

}  // namespace

void SetFileTypeWindowHost(const FileTypeWindowHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetFileTypeWindowHost");
    windowHost() = host;
}
const FileTypeWindowHost& GetFileTypeWindowHost() { return windowHost(); }

TsryFileType::TsryFileType() {
    const std::string format = windowHost().default_file_format ? windowHost().default_file_format() : std::string();
    unsigned int type = 0;
    if (format.empty() || !GetFileTypeFromExt(TKVStringUTF8(format), type) || type == 0) fCode = kSaveTypeNative;
    else fCode = type2sot(type);
}

void TsryFileType::UpdateProxy() const {
    if (fWindow && windowHost().setWindowProxyCreatorAndType)
        windowHost().setWindowProxyCreatorAndType(fWindow, kNativeCreator, sot2type(fCode));
}

void TsryFileType::SetFileType(int16_t code) {
    fCode = code;
    UpdateProxy();
}

void TsryFileType::SetWindow(DocWindow* window) {
    fWindow = window;
    UpdateProxy();
}

TKVStringUTF8 TsryFileType::GetExtension() const { return sot2ext(fCode); }

uint32_t TsryFileType::sot2type(int16_t code) {
    const SaveType* t = ByCode(code);
    return t && code != kSaveTypeMovie ? t->type : kUnknownFileType;
}

int16_t TsryFileType::type2sot(uint32_t fileType) {
    for (const SaveType& t : kSaveTypes)
        if (t.type == fileType) return t.code;
    return -1;
}

TKVStringUTF8 TsryFileType::sot2ext(int16_t code) {
    const SaveType* t = ByCode(code);
    return TKVStringUTF8(t ? t->extension : "");
}

bool get_cfs_type(TKVStringUTF8 const& path, unsigned int* type, bool reportMissing) {
    const std::string p = path.GetUTF8();
    struct stat st {};
    if (p.empty() || ::stat(p.c_str(), &st) != 0) {
        if (errno == ENOENT && reportMissing) native_host::file_error("File could not be opened", p);
        return false;
    }
    NativeFileObject file(p);
    if (!file) return false;
    unsigned int found = 0;
    file->GetPlatformFileType(found);
    GetFileTypeFromExt(path, found);
    if (type) *type = found;
    return true;
}

void GetFilePrivateData::AddType(unsigned int type) {
    if (closed || count >= 15) return;
    types[count++] = type;
}

void SetForeignReader(int16_t code, ImageFileReader reader) {
    if (reader) foreignReaders()[code] = reader;
    else foreignReaders().erase(code);
}

bool open_and_read_buffer(TKVStringUTF8 const& path, bool revert, bool read_resources, canvas** document,
                          int16_t* file_type, bool offer_path_conversion, bool reuse_path_answer,
                          bool drop_selection, bool into_current, bool interactive, bool no_wet_finish) {
    if (document) *document = nullptr;
    const std::string p = path.GetUTF8();
    if (p.empty()) return false;
    unsigned int type = 0;
    if (NativeFileObject file(p); file) file->GetPlatformFileType(type);
    // No platform type (a missing file has none either): the extension says, and a missing
    // file of a known kind is then reported as one that cannot be opened.
    if (type == 0 || type == kUnknownFileType) GetFileTypeFromExt(path, type);
    const int16_t code = TsryFileType::type2sot(type);
    if (code < 0 || !native_host::feature(FeatureOf(code))) {
        native_host::stop_alert(kAlertUnknownFileType);
        return false;
    }
    if (file_type) *file_type = code;
    CRiffDataStream* stream = new CRiffDataStream(p.c_str(), CRiffDataStream::kRead);
    if (!stream->isOpen()) {
        stream->release();
        if (interactive) native_host::file_error("File could not be opened", p);
        return false;
    }
    canvas* doc = nullptr;
    if (code == kSaveTypeNative) {
        doc = open_RIFF(stream, p, revert, read_resources, offer_path_conversion, reuse_path_answer, drop_selection,
                        into_current, interactive, true, no_wet_finish);
    } else if (code < 10) {
        auto it = foreignReaders().find(code);
        if (it != foreignReaders().end())
            doc = it->second(stream, p, ForeignReaderArgs{revert, drop_selection, into_current, interactive, reuse_path_answer});
    }
    stream->release();
    if (!doc) return false;
    if (native_host::feature("NoLayers")) {
        if (const NativeFileHost& host = GetNativeFileHost(); host.drop_all) host.drop_all(doc);
        doc->flag_word &= ~kDocumentFlagLayersShown;
    }
    doc->setFullPathPOSIX(p);
    if (doc->file_type) doc->file_type->SetFileType(code);
    if (doc->resolution < 0.2f) doc->resolution = 72.0f;
    if (document) *document = doc;
    return true;
}
