// The script tokens of the document commands: their payloads, text lines, playback and editor
// rows.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/document_commands.h"
#include "document/items.h"
#include "formats/native_document.h"
#include "formats/native_file_types.h"
#include "formats/native_host.h"
#include "formats/read_file.h"
#include "formats/save_flow.h"
#include "platform/indexed_string.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

enum DocumentToken : int16_t {
    kTokenNew = 19,
    kTokenOpen = 55,
    kTokenClose = 57,
    kTokenChangeFile = 59,
    kTokenNew3 = 139,
    kTokenSave = 140,
    kTokenSaveAs = 141,
    kTokenSaveAsEps = 171,
    kTokenRevert = 230,
};

// Payload sizes besides the names: header, fields.
constexpr int32_t kNewLength = 34;
constexpr int32_t kNew3Fixed = 38;
constexpr int32_t kSaveAsEpsFixed = 16;
constexpr int32_t kOpenFixed = 10;
constexpr int32_t kSaveAsFixed = 12;
constexpr short kOpenRegisterFlags = 0x201;
constexpr short kMakesDocument = 9;  // makes a document; resets the player's state after it
constexpr short kOpensOrCloses = 1;

// A length-prefixed string as it goes into a token: padded to an even size.
struct Counted {
    unsigned char bytes[258] = {};
    short size = 0;  // padded size
    explicit Counted(const std::string& text) {
        const size_t n = std::min<size_t>(text.size(), 255);
        bytes[0] = static_cast<unsigned char>(n);
        std::memcpy(bytes + 1, text.data(), n);
        size = static_cast<short>((n + 1) % 2 ? n + 2 : n + 1);
    }
    explicit Counted(const unsigned char* pstring) : Counted(std::string(reinterpret_cast<const char*>(pstring + 1), pstring[0])) {}
    std::string text() const { return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]); }
};

// Writes to one channel, or to every recording channel when `channel` is null.
void Put(session_channel* channel, const void* data, short n, short type) {
    if (channel) token_put_inner(channel, static_cast<const char*>(data), n, type);
    else token_put(static_cast<const char*>(data), n, type);
}
void PutHeader(session_channel* channel, short token, short arg, int32_t length) {
    token_header h{token, arg, length};
    Put(channel, &h, kTokenHeaderBytes, kPayloadHeader);
}
void PutShort(session_channel* channel, int16_t v) { Put(channel, &v, 2, kPayloadShorts); }
void PutLong(session_channel* channel, int32_t v) { Put(channel, &v, 4, kPayloadLongs); }
void PutCounted(session_channel* channel, const Counted& c) { Put(channel, c.bytes, c.size, kPayloadRaw); }

bool GetShort(session_channel* channel, int16_t& v) {
    return session_get_bytes(channel, reinterpret_cast<char*>(&v), 2, kPayloadShorts) == kReadOk;
}
bool GetLong(session_channel* channel, int32_t& v) {
    return session_get_bytes(channel, reinterpret_cast<char*>(&v), 4, kPayloadLongs) == kReadOk;
}
bool GetDouble(session_channel* channel, double& v) {
    return session_get_bytes(channel, reinterpret_cast<char*>(&v), 8, kPayloadExtended) == kReadOk;
}
// A counted string of `size` stored bytes (its padded size).
bool GetCounted(session_channel* channel, int32_t size, std::string& out) {
    if (size < 1 || size > 258) return false;
    unsigned char buffer[258] = {};
    if (session_get_bytes(channel, reinterpret_cast<char*>(buffer), static_cast<short>(size), kPayloadRaw) != kReadOk)
        return false;
    out.assign(reinterpret_cast<const char*>(buffer + 1), std::min<int32_t>(buffer[0], size - 1));
    return true;
}

std::string Encoded(const TKVStringUTF8& path) { return pathname_to_script_encoded_path(path).GetUTF8(); }
// A path in a token is script-encoded (":" for "/"); one written by hand in script text as a
// plain path (it begins with "/", which no encoded path of an absolute file does) is taken as it
// stands.
TKVStringUTF8 Decoded(const std::string& encoded) {
    if (!encoded.empty() && encoded[0] == '/') return TKVStringUTF8(encoded);
    return script_encoded_path_to_pathname(TKVStringUTF8(encoded));
}

const DocumentCommandHost& Host() { return GetDocumentCommandHost(); }

// ---- new 19 and new_3 139 ----

struct NewFields {
    int16_t width = 0, height = 0;
    double resolution = 72.0;
    int16_t widthUnit = 0, heightUnit = 0, resolutionUnit = 0;
    int32_t paper = 0;
    int16_t movie = 0, frames = 0;
    std::string name;
};

void PutNewFields(session_channel* ch, const NewFields& f, bool withMovie) {
    PutShort(ch, f.width);
    PutShort(ch, f.height);
    double r = f.resolution;
    Put(ch, &r, 8, kPayloadExtended);
    PutShort(ch, f.widthUnit);
    PutShort(ch, f.heightUnit);
    PutShort(ch, f.resolutionUnit);
    PutLong(ch, f.paper);
    if (!withMovie) return;
    PutShort(ch, f.movie);
    PutShort(ch, f.frames);
    PutCounted(ch, Counted(f.name));
}

void WriteNew3(session_channel* ch, const NewFields& f) {
    const Counted name(f.name);
    PutHeader(ch, kTokenNew3, 0, kNew3Fixed + name.size);
    PutNewFields(ch, f, true);
}

bool GetNewFields(session_channel* ch, const token_header* h, NewFields& f, bool withMovie) {
    if (!GetShort(ch, f.width) || !GetShort(ch, f.height) || !GetDouble(ch, f.resolution) || !GetShort(ch, f.widthUnit) ||
        !GetShort(ch, f.heightUnit) || !GetShort(ch, f.resolutionUnit) || !GetLong(ch, f.paper))
        return false;
    if (!withMovie) return true;
    return GetShort(ch, f.movie) && GetShort(ch, f.frames) && GetCounted(ch, h->length - kNew3Fixed, f.name);
}

bool ParseNew(session_channel* ch, char** q, bool withMovie) {
    NewFields f;
    if (withMovie) {
        unsigned char name[256] = {};
        if (!input_qstring(q, name)) return false;
        f.name = Counted(name).text();
    }
    const short sizeMin = withMovie ? 0 : 1, unitMax = withMovie ? 32767 : 7, resUnitMin = withMovie ? 0 : 1,
                resUnitMax = withMovie ? 32767 : 2, colourMax = withMovie ? 32767 : 255, unitMin = withMovie ? 0 : 1;
    short red = 0, green = 0, blue = 0;
    if (!kw_short(q, "width", &f.width, sizeMin, 32767) || !kw_short(q, "height", &f.height, sizeMin, 32767) ||
        !kw_double(q, "resolution", &f.resolution, 1.0, 10000.0) ||
        !kw_short(q, "width_unit", &f.widthUnit, unitMin, unitMax) ||
        !kw_short(q, "height_unit", &f.heightUnit, unitMin, unitMax) ||
        !kw_short(q, "resolution_unit", &f.resolutionUnit, resUnitMin, resUnitMax) || !kw_next(q, "paper_color") ||
        !kw_short(q, "red", &red, 0, colourMax) || !kw_short(q, "green", &green, 0, colourMax) ||
        !kw_short(q, "blue", &blue, 0, colourMax))
        return false;
    f.paper = int32_t(red) * 65536 | int32_t(green) * 256 | blue;
    if (withMovie && (!kw_short(q, "movie", &f.movie, 0, 1) || !kw_short(q, "frames", &f.frames, 0, 32767))) return false;
    if (!assure_eol(q)) return false;
    if (withMovie) {
        WriteNew3(ch, f);
    } else {
        PutHeader(ch, kTokenNew, 0, kNewLength);
        PutNewFields(ch, f, false);
    }
    return true;
}

void PrintNew(const NewFields& f, bool withMovie) {
    char line[600];
    const int red = (f.paper >> 16) & 0xFF, green = (f.paper >> 8) & 0xFF, blue = f.paper & 0xFF;
    if (withMovie)
        std::snprintf(line, sizeof line,
                      "new_3 \"%s\" width %d height %d resolution %10.5f width_unit %d height_unit %d resolution_unit "
                      "%d paper_color red %d green %d blue %d movie %d frames %d\n",
                      f.name.c_str(), f.width, f.height, f.resolution, f.widthUnit, f.heightUnit, f.resolutionUnit, red,
                      green, blue, f.movie, f.frames);
    else
        std::snprintf(line, sizeof line,
                      "new width %d height %d resolution %10.5f width_unit %d height_unit %d resolution_unit %d "
                      "paper_color red %d green %d blue %d\n",
                      f.width, f.height, f.resolution, f.widthUnit, f.heightUnit, f.resolutionUnit, red, green, blue);
    script_output(line);
}

void ListNew(session_channel* ch, const token_header* h, bool withMovie) {
    const int at = get_session_offset(ch);
    add_sl_short(87, at, 1, 32767);
    add_sl_short(88, at + 2, 1, 32767);
    add_sl_double(89, at + 4, 1.0, 10000.0);
    add_sl_short(553, at + 16, 1, 6);
    add_sl_short(554, at + 18, 1, 6);
    add_sl_short(555, at + 20, 1, 2);
    add_sl_Pixel(90, at + 22);
    if (!withMovie) return;
    add_sl_check_box(91, at + 26);
    add_sl_short(92, at + 28, 1, 0);
    add_sl_pascal_string(93, at + 30, static_cast<short>(h->length - kNew3Fixed));
}

// False when no document could be made (the maker has shown why): the script stops here.
bool PlayNew(const NewFields& f, bool withMovie) {
    new_picture_width = f.width;
    new_picture_height = f.height;
    new_picture_dpu = f.resolution;
    new_picture_width_height_unit = f.widthUnit;
    new_picture_resol_unit = f.resolutionUnit;
    const uint32_t paper = static_cast<uint32_t>(f.paper) & 0xFFFFFF;
    canvas* doc = nullptr;
    if (withMovie) {
        new_is_movie = f.movie != 0;
        new_movie_frames = f.frames;
    } else {
        new_is_movie = false;
    }
    const DocumentCommandHost& host = Host();
    if (new_is_movie) {
        doc = host.new_frame_output && native_host::feature("ft_Movies")
                  ? host.new_frame_output(new_movie_frames, f.width, f.height, f.resolution, f.widthUnit,
                                          f.resolutionUnit, paper, nullptr, kNewMovieEncoding, kNewMovieOnionLayers)
                  : nullptr;
    } else {
        doc = new_file(f.width, f.height, f.resolution, f.widthUnit, f.resolutionUnit, paper, nullptr);
    }
    if (doc) {
        if (withMovie) {
            doc->setFileName(f.name);
        } else {
            TKVStringUTF8 untitled;
            if (GetIndexString(untitled, 1, 6) == 1) doc->setFileName(untitled.GetUTF8());
        }
        update_title_and_windows(doc);
        rec_new_file_tessary3();
    }
    set_current_paper_color(paper);
    return doc != nullptr;
}

bool NewToken(bool withMovie, short mode, session_channel* ch, token_header* h, char** text) {
    NewFields f;
    switch (mode) {
    case kScriptParse: return ParseNew(ch, text, withMovie);
    case kScriptPrint:
        if (!GetNewFields(ch, h, f, withMovie)) return false;
        PrintNew(f, withMovie);
        return true;
    case kScriptPlay:
        if (!GetNewFields(ch, h, f, withMovie)) return false;
        return PlayNew(f, withMovie);
    case kScriptList:
        ListNew(ch, h, withMovie);
        return GetNewFields(ch, h, f, withMovie);
    default: return true;
    }
}

// ---- save_as_eps 171 ----

struct EpsOption {
    bool* option;
    int16_t bit;
};
const EpsOption kEpsOptions[] = {{&eps_hex_data, 0x01},          {&eps_no_dotgain, 0x02},      {&eps_no_angles, 0x04},
                                 {&eps_clip_path_frisket, 0x08}, {&eps_main_file_data, 0x10}, {&eps_main_file_color, 0x20},
                                 {&eps_use_page_setup, 0x40}};

struct PathTypeFlags {
    std::string path;  // script-encoded
    int16_t type = 0, flags = 0, flags2 = 0, spot = 0;
};

void WriteSaveAsEps(session_channel* ch, const PathTypeFlags& f) {
    const Counted path(f.path);
    PutHeader(ch, kTokenSaveAsEps, 0, kSaveAsEpsFixed + path.size);
    PutCounted(ch, path);
    for (int16_t v : {f.type, f.flags, f.flags2, f.spot}) PutShort(ch, v);
}

bool GetSaveAsEps(session_channel* ch, const token_header* h, PathTypeFlags& f) {
    return GetCounted(ch, h->length - kSaveAsEpsFixed, f.path) && GetShort(ch, f.type) && GetShort(ch, f.flags) &&
           GetShort(ch, f.flags2) && GetShort(ch, f.spot);
}


bool SaveAsEpsToken(short mode, session_channel* ch, token_header* h, char** text) {
    PathTypeFlags f;
    switch (mode) {
    case kScriptParse: {
        unsigned char path[256] = {};
        if (!input_qstring(text, path) || !kw_short(text, "type", &f.type, -32767, 32767) ||
            !kw_short(text, "flags", &f.flags, -32767, 32767) || !kw_short(text, "flags2", &f.flags2, -32767, 32767) ||
            !kw_short(text, "spot_type", &f.spot, -32767, 32767) || !assure_eol(text))
            return false;
        f.path = Counted(path).text();
        WriteSaveAsEps(ch, f);
        return true;
    }
    case kScriptPrint: {
        if (!GetSaveAsEps(ch, h, f)) return false;
        char line[600];
        std::snprintf(line, sizeof line, "save_as_eps \"%s\" type %d flags %d flags2 %d spot_type %d\n", f.path.c_str(),
                      f.type, f.flags, f.flags2, f.spot);
        script_output(line);
        return true;
    }
    case kScriptPlay: {
        if (!GetSaveAsEps(ch, h, f)) return false;
        for (const EpsOption& o : kEpsOptions) *o.option = (f.flags2 & o.bit) != 0;
        eps_spot_type = f.spot;
        eps_do_dialog = false;
        canvas* doc = canvas::main_buffer;
        if (doc) {
            doc->setFullPathPOSIX(Decoded(f.path).GetUTF8());
            if (doc->file_type) doc->file_type->SetFileType(f.type);
            native_host::set_save_uncompressed(doc, (f.flags & 2) != 0);
            if (write_file(doc, false, (f.flags & 1) != 0, true)) {
                update_title_and_windows(doc);
                doc->changed.value = false;
            }
        }
        eps_do_dialog = true;
        refresh_document_menus();
        return true;
    }
    case kScriptList: {
        const int at = get_session_offset(ch);
        const int pathSize = h->length - kSaveAsEpsFixed;
        add_sl_pascal_string(93, at, static_cast<short>(pathSize));
        add_sl_short(94, at + pathSize, 1, 0);
        add_sl_short(95, at + pathSize + 2, 1, 0);
        add_sl_short(343, at + pathSize + 4, 1, 0);
        add_sl_short(344, at + pathSize + 6, 1, 0);
        return GetSaveAsEps(ch, h, f);
    }
    default: return true;
    }
}

// ---- open 55 ----

void WriteOpen(session_channel* ch, int16_t answer, const std::string& encoded) {
    const Counted path(encoded);
    PutHeader(ch, kTokenOpen, 1, kOpenFixed + path.size);
    PutShort(ch, answer);
    PutCounted(ch, path);
}

bool GetOpen(session_channel* ch, const token_header* h, int16_t& answer, std::string& path) {
    answer = 0;
    int32_t fixed = kTokenHeaderBytes;
    if (h->arg & 1) {
        if (!GetShort(ch, answer)) return false;
        fixed += 2;
    }
    return GetCounted(ch, h->length - fixed, path);
}

bool PlayOpen(int16_t answer, const std::string& encoded) {
    convert_paths_reply = answer;
    if (Host().startup_finished && !Host().startup_finished()) return false;
    has_selection = false;
    TKVStringUTF8 path = Decoded(encoded);
    canvas* doc = read_file(path, false, false, false, true, true, false, true, true);
    if (!doc || doc == kFilePicked) return false;
    if (Host().make_edit_window) {
        Host().make_edit_window(doc, nullptr);
    } else {
        add_open_document(doc);
        canvas::main_buffer = doc;
    }
    if (has_selection && canvas::main_buffer) {
        canvas::main_buffer->selection_display = 1;
        canvas::main_buffer->marquee_flag = 1;
    }
    if (Host().after_open) Host().after_open(doc);
    WriteOpen(nullptr, convert_paths_reply, Encoded(TKVStringUTF8(doc->getFullPathPOSIX())));
    return true;
}

bool OpenToken(short mode, session_channel* ch, token_header* h, char** text, bool alternate) {
    int16_t answer = 0;
    std::string path;
    switch (mode) {
    case kScriptParse: {
        if (alternate) {
            // Only the two conversions and "no conversion" exist: anything else is refused.
            if (!kw_short(text, "convert_paths", &answer, 1, 0)) return false;
            if (answer < 0 || answer > 2) return script_error(kErrNotANumber);
        }
        unsigned char p[256] = {};
        if (!input_qstring(text, p) || !assure_eol(text)) return false;
        WriteOpen(ch, answer, Counted(p).text());
        return true;
    }
    case kScriptPrint: {
        if (!GetOpen(ch, h, answer, path)) return false;
        char line[600];
        std::snprintf(line, sizeof line, "tessary5_open convert_paths %d \"%s\"\n", answer, path.c_str());
        script_output(line);
        return true;
    }
    case kScriptPlay: return GetOpen(ch, h, answer, path) && PlayOpen(answer, path);
    case kScriptList: {
        const int at = get_session_offset(ch);
        const int pathAt = (h->arg & 1) ? at + 2 : at;
        if (h->arg & 1) add_sl_radio_buttons(435, at, 3);
        add_sl_pascal_string(93, pathAt, static_cast<short>(h->length - (pathAt - at) - kTokenHeaderBytes));
        return GetOpen(ch, h, answer, path);
    }
    default: return true;
    }
}

// ---- revert 230, close 57, save 140 (no payload) ----

bool NoPayloadToken(short token, short mode, session_channel* ch, char** text) {
    switch (mode) {
    case kScriptParse:
        // "save" takes the rest of its line as it stands; the others allow nothing after them.
        if (token != kTokenSave && !assure_eol(text)) return false;
        rec_token_direct(ch, token);
        return true;
    case kScriptPrint:
        script_output(token == kTokenRevert ? "revert\n" : token == kTokenClose ? "close\n" : "save\n");
        return true;
    case kScriptPlay:
        if (token == kTokenRevert) {
            do_file_revert(true);
            return true;
        }
        if (token == kTokenClose) {
            // A close that was refused or cancelled stops the script: the document is still open.
            if (Host().close_file) return Host().close_file(true);
            if (canvas* doc = canvas::main_buffer) {
                remove_open_document(doc);
                canvas::main_buffer = open_documents().empty() ? nullptr : open_documents().back();
                dispose_read_document(doc);
            }
            return true;
        }
        // A save that wrote nothing ends playback as a failure rather than going on as if saved.
        return do_file_save(true, false, true) != 0;
    default: return true;
    }
}

// ---- save_as 141 ----

void WriteSaveAs(session_channel* ch, const std::string& encoded, int16_t type, int16_t flags) {
    const Counted path(encoded);
    PutHeader(ch, kTokenSaveAs, 0, kSaveAsFixed + path.size);
    PutCounted(ch, path);
    PutShort(ch, type);
    PutShort(ch, flags);
}

bool GetSaveAs(session_channel* ch, const token_header* h, std::string& path, int16_t& type, int16_t& flags) {
    return GetCounted(ch, h->length - kSaveAsFixed, path) && GetShort(ch, type) && GetShort(ch, flags);
}

bool PlaySaveAs(const std::string& encoded, int16_t type, int16_t flags) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    doc->setFullPathPOSIX(Decoded(encoded).GetUTF8());
    if (doc->file_type) doc->file_type->SetFileType(type);
    native_host::set_save_uncompressed(doc, (flags & 2) != 0);
    doc->has_file = true;
    bool saved = write_out_file(doc, flags & 1, true, save_backup_rule(), false) == kSaveOk;
    if (saved) rec_save();
    else saved = save_as(doc) == 1;
    doc->has_file = true;
    update_title_and_windows(doc);
    if (saved) doc->changed.value = false;
    refresh_document_menus();
    // No dialog could save it either: the script cannot go on as if it had.
    return saved;
}

bool SaveAsToken(short mode, session_channel* ch, token_header* h, char** text) {
    std::string path;
    int16_t type = 0, flags = 0;
    switch (mode) {
    case kScriptParse: {
        unsigned char p[256] = {};
        if (!input_qstring(text, p) || !kw_short(text, "type", &type, -32767, 32767) ||
            !kw_short(text, "flags", &flags, -32767, 32767) || !assure_eol(text))
            return false;
        WriteSaveAs(ch, Counted(p).text(), type, flags);
        return true;
    }
    case kScriptPrint: {
        if (!GetSaveAs(ch, h, path, type, flags)) return false;
        char line[600];
        std::snprintf(line, sizeof line, "save_as \"%s\" type %d flags %d\n", path.c_str(), type, flags);
        script_output(line);
        return true;
    }
    case kScriptPlay: return GetSaveAs(ch, h, path, type, flags) && PlaySaveAs(path, type, flags);
    case kScriptList: {
        const int at = get_session_offset(ch);
        const int pathSize = h->length - kSaveAsFixed;
        add_sl_pascal_string(93, at, static_cast<short>(pathSize));
        add_sl_short(545, at + pathSize, 1, 10);
        add_sl_short(95, at + pathSize + 2, 1, 0);
        return GetSaveAs(ch, h, path, type, flags);
    }
    default: return true;
    }
}

}  // namespace

bool eps_hex_data = false, eps_no_dotgain = false, eps_no_angles = false, eps_clip_path_frisket = false,
     eps_main_file_data = false, eps_main_file_color = false, eps_use_page_setup = false, eps_do_dialog = true;
int16_t eps_spot_type = 0;

void rec_new_file_tessary3() {
    NewFields f;
    f.width = new_picture_width;
    f.height = new_picture_height;
    f.resolution = new_picture_dpu;
    f.widthUnit = f.heightUnit = new_picture_width_height_unit;
    f.resolutionUnit = new_picture_resol_unit;
    // The paper of the document just made (the data source's colour when there is none).
    const uint32_t paper = canvas::main_buffer ? canvas::main_buffer->background_color & 0xFFFFFF : new_picture_paper_color();
    f.paper = static_cast<int32_t>(paper);
    f.movie = new_is_movie ? 1 : 0;
    f.frames = new_movie_frames;
    if (canvas* doc = canvas::main_buffer) f.name = doc->file_name.substr(0, 255);
    WriteNew3(nullptr, f);
    set_current_paper_color(paper);
}

void rec_save_as_eps(TKVStringUTF8 const& path, int16_t type, int16_t flags) {
    PathTypeFlags f;
    f.path = Encoded(path);
    f.type = type;
    f.flags = flags;
    for (const EpsOption& o : kEpsOptions)
        if (*o.option) f.flags2 = static_cast<int16_t>(f.flags2 | o.bit);
    f.spot = eps_spot_type;
    WriteSaveAsEps(nullptr, f);
}

void rec_open(TKVStringUTF8 const& path) { WriteOpen(nullptr, convert_paths_reply, Encoded(path)); }
void rec_revert() { rec_token(kTokenRevert); }
void rec_close(bool named, unsigned char* name) {
    if (named && name) rec_pascal_string(kTokenChangeFile, name);
    rec_token(kTokenClose);
}
void rec_save() { rec_token(kTokenSave); }
void rec_save_as(TKVStringUTF8 const& path, short type, short flags) { WriteSaveAs(nullptr, Encoded(path), type, flags); }

bool proc_new_file(short mode, session_channel* ch, token_header* h, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("new", proc_new_file);
        register_token(kTokenNew, proc_new_file, 1);
        register_token_flags(kTokenNew, kMakesDocument);
        return true;
    }
    return NewToken(false, mode, ch, h, text);
}

bool proc_new_file_tessary3(short mode, session_channel* ch, token_header* h, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("new_3", proc_new_file_tessary3);
        register_token(kTokenNew3, proc_new_file_tessary3, 1);
        register_token_flags(kTokenNew3, kMakesDocument);
        return true;
    }
    return NewToken(true, mode, ch, h, text);
}

bool proc_save_as_eps(short mode, session_channel* ch, token_header* h, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("save_as_eps", proc_save_as_eps);
        register_token(kTokenSaveAsEps, proc_save_as_eps, TOKEN_NEEDS_DOCUMENT);
        return true;
    }
    return SaveAsEpsToken(mode, ch, h, text);
}

bool proc_open(short mode, session_channel* ch, token_header* h, char** text, bool alternate) {
    if (mode == kScriptRegister) {
        register_keyword_alternate("tessary5_open", proc_open, true);
        register_keyword_alternate("open", proc_open, false);
        register_token(kTokenOpen, proc_open, kOpenRegisterFlags);
        register_token_flags(kTokenOpen, kOpensOrCloses);
        return true;
    }
    return OpenToken(mode, ch, h, text, alternate);
}

bool proc_revert(short mode, session_channel* ch, token_header*, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("revert", proc_revert);
        register_token(kTokenRevert, proc_revert, TOKEN_NEEDS_DOCUMENT);
        return true;
    }
    return NoPayloadToken(kTokenRevert, mode, ch, text);
}

bool proc_close(short mode, session_channel* ch, token_header*, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("close", proc_close);
        register_token(kTokenClose, proc_close, TOKEN_NEEDS_DOCUMENT);
        register_token_flags(kTokenClose, kOpensOrCloses);
        return true;
    }
    return NoPayloadToken(kTokenClose, mode, ch, text);
}

bool proc_save(short mode, session_channel* ch, token_header*, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("save", proc_save);
        register_token(kTokenSave, proc_save, TOKEN_NEEDS_DOCUMENT);
        return true;
    }
    return NoPayloadToken(kTokenSave, mode, ch, text);
}

bool proc_save_as(short mode, session_channel* ch, token_header* h, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("save_as", proc_save_as);
        register_token(kTokenSaveAs, proc_save_as, TOKEN_NEEDS_DOCUMENT);
        return true;
    }
    return SaveAsToken(mode, ch, h, text);
}
