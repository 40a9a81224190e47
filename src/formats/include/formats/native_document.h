#pragma once
// The native layered document file (".rif", type 'RIFF', creator 'DIZI'): the document block,
// one block per item of the layer tree in tree order, and a layer-mask block after each item
// that has a layer mask. `write_RIFF` writes a document, `open_RIFF` reads one back.
#include <cstdint>
#include <string>

#include "core/rect.h"
#include "formats/foreign_contract.h"
#include "formats/native_host.h"
#include "formats/riff_container.h"
#include "platform/alert_numbers.h"

class canvas;
class cruiser;
class picture;
class layer_mask;

inline constexpr uint32_t kNativeFileType = RiffType("RIFF");
inline constexpr uint32_t kNativeCreator = RiffType("DIZI");

// Alert numbers of the native file (a full disk is the formats' shared `kAlertDiskFull`, memory
// running out the program's `kAlertNoMemory`).
using Vimbo::Tessary::Utility::kAlertNoMemory;
enum : short {
    kAlertUnknownFileType = 19,
    kAlertReplacedSameType = 22,
    kAlertDamagedFile = 17,
    kAlertCannotMakeDocument = 73,
    kAlertBadFormat = 210,
    kAlertCannotMakeLayer = 249,
    kAlertCannotMakeItem = 548,
    kAlertBadShape = 549,
    kAlertCannotMakePlugin = 564,
    kAlertUnsupportedLayer = 648,
};
// The native file's caution alert (list 222): a plug-in layer whose state its plug-in could
// not restore.
inline constexpr short kCautionPluginNotRestored = 565;

// Size of the 'IPAR' layer properties record and of the 'MASK' channel record.
inline constexpr int kLayerPropertiesSize = 544;
inline constexpr int kChannelRecordSize = 104;
inline constexpr int kChannelNameMax = 63;

// ---- writing ----

// 0 success, 1 failure. Without a stream the document's own file is written through a
// temporary file beside it that replaces it only once complete.
int16_t write_RIFF(IDataStream* stream, canvas* doc, bool withResources, bool withPreview);
int16_t compute_huffman(RIFF_IO_Block* block, picture* pic, uint32_t* rowBuffer, bool showProgress);
bool write_layer_mask(IDataStream* stream, layer_mask* mask, bool uncompressed, bool more);
int16_t get_group_rows(picture* group);
void write_note(RIFF_IO_Block* block, const std::string& note);
void write_resources(canvas* doc, RIFF_IO_Block* block, bool withPreview);

// ---- reading ----

struct OpenRiffOptions {
    bool revert = false;
    bool read_resources = true;
    bool offer_path_conversion = false;
    bool reuse_path_answer = false;
    bool drop_selection = false;
    bool into_current = false;
    bool interactive = false;
    bool colour_managed = true;
    bool no_wet_finish = false;
};

canvas* open_RIFF(IDataStream* stream, const std::string& path, const OpenRiffOptions& options);
// The nine flags in their stored order.
canvas* open_RIFF(IDataStream* stream, const std::string& path, bool revert, bool readResources,
                  bool offerPathConversion, bool reusePathAnswer, bool dropSelection, bool intoCurrent,
                  bool interactive, bool colourManaged, bool noWetFinish);
std::string read_note(RIFF_IO_Block* block);
// Disposes a document with the layer masks of its items (the items do not release them).
void dispose_read_document(canvas* doc);
bool read_layer_mask(canvas* doc, cruiser* item, const Rect& document, RIFF_IO_Block* block);
bool read_resources(canvas* doc, RIFF_IO_Block* block, bool skipPathsAndGuides, bool askConvertPaths,
                    bool reuseAnswer);
// Reverses the liquid-ink fields once more (records of the previous generation).
void convert_v9_LIPR_to_v10(unsigned char* record, long size);

// ---- records converted by the writer and reader themselves ----
void swap_emap_impasto(unsigned char* record, long size);
void swap_golden_grid_param(unsigned char* record, long size);
void swap_perspective_grid_param(unsigned char* record, long size, bool fromFile);
void swap_layout_grid_param(unsigned char* record, long size);
void swap_symmetry_data(unsigned char* record, long size);
void swap_autopainting_settings_param(unsigned char* record, long size);
void float_swap(float* value);

// The full POSIX path of a document (its folder and file name).
std::string native_document_path(const canvas* doc);
