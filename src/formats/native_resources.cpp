// The document's typed resources: paper, note, wrap-around, guides and grids, and the settings
// records other modules own, written after the channel records of the document block.
#include <cmath>
#include <cstring>

#include "document/items.h"
#include "formats/native_document.h"
#include "host/memory.h"
#include "native_bytes.h"
#include "formats/native_save_targets.h"
#include "formats/read_file.h"

using namespace native_bytes;

namespace {

// Sizes of the settings records the reader accepts.
constexpr long kEmapSize = 702, kGoldenSize = 68, kPerspectiveMin = 88, kAutoPaintSize = 11872,
               kLayoutSize = 74, kSymmetrySize = 42, kClonePrefsSize = 6;

const unsigned char kNoName[] = {0};

unsigned char* Name(const char* text, unsigned char (&buffer)[64]) {
    const size_t n = std::strlen(text);
    buffer[0] = static_cast<unsigned char>(n);
    std::memcpy(buffer + 1, text, n);
    return buffer;
}

void AddBytes(RIFF_IO_Block* block, NativeBytes& data, uint32_t type, short id, const unsigned char* name) {
    ro_AddResource(block, data.empty() ? nullptr : data.data(), data.size(), type, id, name);
}

NativeBytes Utf8z(const std::string& text) {
    NativeBytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// Reads a whole resource into bytes; false when absent.
bool Get(RIFF_IO_Block* block, uint32_t type, short id, NativeBytes& out) {
    Handle h = ri_GetResource(block, type, id);
    if (!h) return false;
    const Size size = GetHandleSize(h);
    out.assign(*h, *h + size);
    DisposeHandle(h);
    return true;
}

// A self-converted settings record: packed by its owner, converted here.
struct SelfConverted {
    uint32_t type;
    long size;  // exact size the reader accepts (0: any size from kPerspectiveMin)
    void (*toFile)(unsigned char*, long);
    void (*fromFile)(unsigned char*, long);
};

void SwapPerspectiveToFile(unsigned char* r, long size) { swap_perspective_grid_param(r, size, false); }
void SwapPerspectiveFromFile(unsigned char* r, long size) { swap_perspective_grid_param(r, size, true); }

}  // namespace

// ---- record conversions ----

namespace {
void SwapEmap(unsigned char* r, long size) { swap_emap_impasto(r, size); }
void SwapGolden(unsigned char* r, long size) { swap_golden_grid_param(r, size); }
void SwapAutoPaint(unsigned char* r, long size) { swap_autopainting_settings_param(r, size); }
void SwapLayout(unsigned char* r, long size) { swap_layout_grid_param(r, size); }
void SwapSymmetry(unsigned char* r, long size) { swap_symmetry_data(r, size); }

const SelfConverted kSelfConverted[] = {
    {RiffType("EIMP"), kEmapSize, SwapEmap, SwapEmap},
    {RiffType("GGIO"), kGoldenSize, SwapGolden, SwapGolden},
    {RiffType("3PPG"), 0, SwapPerspectiveToFile, SwapPerspectiveFromFile},
    {RiffType("APST"), kAutoPaintSize, SwapAutoPaint, SwapAutoPaint},
    {RiffType("LGIO"), kLayoutSize, SwapLayout, SwapLayout},
    {RiffType("SPIO"), kSymmetrySize, SwapSymmetry, SwapSymmetry},
};
}  // namespace

void float_swap(float* value) { reverse(reinterpret_cast<unsigned char*>(value), 4, 0, 4); }

void swap_emap_impasto(unsigned char* r, long size) {
    rev16(r, size, {0, 2, 4});
    for (long e = 0; e < 20; ++e) {
        const long at = 6 + 32 * e;
        rev16(r, size, {at, at + 2});
        for (long k = 0; k < 7; ++k) reverse(r, size, at + 4 + 4 * k, 4);
    }
    rev32(r, size, {646, 650, 654, 658, 662});
    rev16(r, size, {666, 668, 670, 676});
}

void swap_golden_grid_param(unsigned char* r, long size) {
    rev32(r, size, {0, 4, 24, 28, 32, 36, 40, 44});
    rev64(r, size, {8, 16, 48, 56});
    rev16(r, size, {64, 66});
}

void swap_perspective_grid_param(unsigned char* r, long size, bool fromFile) {
    rev32(r, size, {6, 10, 22, 42});
    rev64(r, size, {14, 26, 34, 46});
    int32_t count = 0;
    if (!fromFile && size >= 58) std::memcpy(&count, r + 54, 4);
    reverse(r, size, 54, 4);
    if (fromFile && size >= 58) std::memcpy(&count, r + 54, 4);
    for (int32_t i = 0; i < count && 58 + 30 * (i + 1) <= size; ++i)
        for (long k = 0; k < 7; ++k) reverse(r, size, 58 + 30 * i + 2 + 4 * k, 4);
}

void swap_layout_grid_param(unsigned char* r, long size) {
    rev32(r, size, {0, 8, 56, 60, 64, 68});
    rev16(r, size, {4, 6, 72});
    // 12 to 55 stay in the machine's little-endian order.
}

void swap_symmetry_data(unsigned char* r, long size) {
    rev16(r, size, {0, 2, 12, 18, 20});
    rev64(r, size, {4, 26, 34});
    rev32(r, size, {14, 22});
}

void swap_autopainting_settings_param(unsigned char* r, long size) {
    rev32(r, size, {11832, 11840, 11848, 11856, 11860, 11864});
}

// ---- notes ----

void write_note(RIFF_IO_Block* block, const std::string& note) {
    if (!block || note.empty()) return;
    unsigned char name[64];
    Name("Note Text", name);
    NativeBytes counted256(256, 0);
    const NativeBytes c = counted(note, 255);
    std::memcpy(counted256.data(), c.data(), c.size());
    AddBytes(block, counted256, RiffType("NOTE"), 0, name);
    NativeBytes utf8 = Utf8z(note);
    AddBytes(block, utf8, RiffType("NTEU"), 0, name);
}

std::string read_note(RIFF_IO_Block* block) {
    NativeBytes r;
    if (Get(block, RiffType("NTEU"), 0, r)) return from_utf8z(r.data(), r.size());
    if (Get(block, RiffType("NOTE"), 0, r)) return from_counted(r.data(), r.size());
    return {};
}

// ---- writing ----

namespace {


void WritePreview(canvas* doc, RIFF_IO_Block* block) {
    NativeBytes jpeg;
    unsigned char name[64];
    if (createJPEGPreview(doc, jpeg, nullptr, nullptr)) AddBytes(block, jpeg, RiffType("TJPG"), 0, Name("Composite", name));
}

void WriteSetting(canvas* doc, RIFF_IO_Block* block, uint32_t type, const unsigned char* name) {
    NativeBytes record;
    if (!native_host::pack_setting(doc, type, record)) return;
    for (const SelfConverted& s : kSelfConverted)
        if (s.type == type) s.toFile(record.data(), long(record.size()));
    AddBytes(block, record, type, 0, name ? name : kNoName);
}

}  // namespace

void write_resources(canvas* doc, RIFF_IO_Block* block, bool withPreview) {
    if (!doc || !block) return;
    unsigned char name[64];
    if (withPreview) WritePreview(doc, block);
    uint32_t paper = doc->background_color;
    ro_AddResource(block, &paper, 4, RiffType("PCOL"), 0, Name("Paper Color", name));
    WriteSetting(doc, block, RiffType("FSPG"), Name("Paper Texture", name));
    write_note(block, doc->note);
    // Wrap-around: switch, tiling mode, shift, two further values, 0 (host order: the type is
    // not among the converted ones).
    int16_t wrap[6] = {doc->is_pattern, doc->pattern_type ? doc->pattern_type : int16_t(1), doc->pattern_offset,
                       doc->pattern_values[0], doc->pattern_values[1], 0};
    ro_AddResource(block, wrap, sizeof wrap, RiffType("WRAP"), 0, kNoName);
    for (const char* type : {"MOSA", "RULR", "GUID", "EIMP", "GGIO", "3PPG", "APST", "LGIO", "SPIO", "CSPR"}) {
        const char t[5] = {type[0], type[1], type[2], type[3], 0};
        WriteSetting(doc, block, RiffType(t), nullptr);
    }
    if (GetNativeFileHost().clone_sources && !GetNativeFileHost().clone_sources(doc).empty())
        WriteSetting(doc, block, RiffType("CSCN"), nullptr);
    WriteSetting(doc, block, RiffType("PRFL"), nullptr);
    const bool flag40 = (doc->flag_word & 0x40) != 0;
    NativeBytes profile;
    const bool embedded = native_host::pack_setting(doc, RiffType("PRFL"), profile);
    if (flag40 || !embedded) {
        unsigned char cflg[4];
        put32(cflg, (flag40 ? 0x1000000u : 0) | (!embedded ? 0x4000000u : 0));
        ro_AddResource(block, cflg, 4, RiffType("CFLG"), 0, kNoName);
    }
}

// ---- reading ----

namespace {

constexpr short kAlertConversionLostData = 11;

// The conversion question for document-level paths; false when the user stops the open.
bool settle_document_paths(canvas* doc, bool askConvertPaths, bool reuseAnswer) {
    const NativeFileHost& h = GetNativeFileHost();
    if (!askConvertPaths || !h.ask_convert_paths) return true;
    short answer = reuseAnswer ? convert_paths_reply : h.ask_convert_paths(doc);
    convert_paths_reply = answer;
    if (answer == 1 && h.convert_paths_to_shapes && !h.convert_paths_to_shapes(doc))
        native_host::stop_alert(kAlertConversionLostData);
    if (h.remove_paths) h.remove_paths(doc);
    return answer != 2;
}

}  // namespace

bool read_resources(canvas* doc, RIFF_IO_Block* block, bool skipPathsAndGuides, bool askConvertPaths,
                    bool reuseAnswer) {
    if (!doc) return true;
    const NativeFileHost& h = GetNativeFileHost();
    doc->background_color = h.current_paper_color ? h.current_paper_color() : 0xFFFFFF;
    if (!block) return true;
    NativeBytes r;
    if (Get(block, RiffType("PCOL"), 0, r) && r.size() >= 4) doc->background_color = load<uint32_t>(r, 0);
    if (Get(block, RiffType("FSPG"), 0, r)) native_host::unpack_setting(doc, RiffType("FSPG"), r);
    if (!skipPathsAndGuides) {
        // Selection paths belong to layers in this writer's files; a document-level record from
        // another writer goes to the paths' owner.
        const bool found = Get(block, RiffType("FSKT"), 0, r);
        if (found) native_host::unpack_setting(doc, RiffType("FSKT"), r);
        const bool paths = h.document_has_paths && h.document_has_paths(doc);
        if (paths && !settle_document_paths(doc, askConvertPaths, reuseAnswer)) return false;
        if (!found && !paths) {
            doc->selection_rect = Rect{0, 0, doc->height, doc->width};
            doc->selection_display = doc->marquee_flag = doc->selection_mask_flag = 0;
        }
    }
    doc->note = read_note(block);
    doc->is_pattern = 0;
    doc->pattern_type = 1;
    doc->pattern_offset = 0;
    doc->pattern_values[0] = doc->pattern_values[1] = 0;
    if (Get(block, RiffType("WRAP"), 0, r) && r.size() >= 10) {
        doc->is_pattern = static_cast<uint8_t>(load<int16_t>(r, 0) != 0);
        doc->pattern_type = load<int16_t>(r, 2);
        doc->pattern_offset = load<int16_t>(r, 4);
        doc->pattern_values[0] = load<int16_t>(r, 6);
        doc->pattern_values[1] = load<int16_t>(r, 8);
    }
    if (!skipPathsAndGuides && Get(block, RiffType("GUID"), 0, r))
        native_host::unpack_setting(doc, RiffType("GUID"), r);
    if (Get(block, RiffType("RULR"), 0, r)) native_host::unpack_setting(doc, RiffType("RULR"), r);
    for (const SelfConverted& s : kSelfConverted) {
        if (!Get(block, s.type, 0, r)) continue;
        const long size = long(r.size());
        if (s.size ? size != s.size : size < kPerspectiveMin) continue;  // wrong sizes are ignored
        s.fromFile(r.data(), size);
        if (s.type == RiffType("LGIO")) {
            // The angle (the last of the five little-endian doubles) comes back within 0 to 2 pi.
            double angle;
            std::memcpy(&angle, &r[48], 8);
            if (std::isfinite(angle)) {
                angle = std::fmod(angle, 2 * M_PI);
                if (angle < 0) angle += 2 * M_PI;
                std::memcpy(&r[48], &angle, 8);
            }
        }
        native_host::unpack_setting(doc, s.type, r);
    }
    if (Get(block, RiffType("CSPR"), 0, r) && r.size() == kClonePrefsSize) {
        native_host::unpack_setting(doc, RiffType("CSPR"), r);
        if (Get(block, RiffType("CSCN"), 0, r)) native_host::unpack_setting(doc, RiffType("CSCN"), r);
    }
    native_host::unpack_setting(doc, RiffType("MOSA"), NativeBytes());  // empties the mosaic lists
    if (Get(block, RiffType("MOSA"), 0, r)) native_host::unpack_setting(doc, RiffType("MOSA"), r);
    return true;
}
