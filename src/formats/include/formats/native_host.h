#pragma once
// What the native document file needs of modules that come after it: alerts, edition features,
// progress, the packers of item kinds with modules of their own (shapes, text, plug-in layers,
// liquid-ink parameters, selection paths), and the document settings other modules own. Every
// door has a default that does the least the file needs; the application installs the real ones
// at start-up and tests install fakes.
#include <cstdint>
#include <string>
#include <vector>

class canvas;
class cruiser;
class layer;
class shape;
class text_cruiser;
class cruiser_plugin;
class CloneSourceImage;
class IDataStream;

using NativeBytes = std::vector<unsigned char>;

// A clone-source image held by a document: its name and its pixels (rows x columns).
struct NativeCloneSource {
    std::string name;
    int16_t rows = 0, columns = 0;
    std::vector<uint32_t> pixels;
};

// Pixel chunks kept by the wet-paint module: the digital wet paint of the document or of a layer,
// its wet rectangle (top, left, bottom, right) and its pixels, rows x columns of the block in
// packed 0xAARRGGBB. The document's wet paint of the older form is limited to its wet rectangle.
struct NativeWetPaint {
    int16_t wet_rect[4] = {};
    int16_t rows = 0, columns = 0;
    std::vector<uint32_t> pixels;
};

// The blocks that follow a plug-in layer's state block: its own pixels (every writer writes
// them) and the source picture it works from.
struct NativePluginBlocks {
    bool own_pixels = true;
    bool source_picture = false;
};

// A layer's own selection paths in the packed form the file stores (false when the layer has
// none or memory ran out), and their install into the layer's path list: the defaults of the
// path doors below.
bool pack_layer_friskets(layer* item, NativeBytes& out);
void unpack_layer_friskets(layer* item, const NativeBytes& record);

struct NativeFileHost {
    // Alerts by number: stop alerts and caution alerts (default: the document host's stop alert).
    void (*stop_alert)(short id) = nullptr;
    void (*caution_alert)(short id, short string_id) = nullptr;
    // An edition feature by name (default: the file types "ft_...", "LayerGroups" and
    // "PluginsCode" on, others off).
    bool (*feature_enabled)(const char* name) = nullptr;
    // Progress: level start with its title index in string list 1, value 0..65535 (false: the
    // user cancelled), end (defaults: no meter, never cancelled).
    void (*progress_begin)(short title_index) = nullptr;
    bool (*progress_update)(int32_t value) = nullptr;
    void (*progress_end)() = nullptr;

    // The document's save-uncompressed choice (default: kept per document by this module).
    bool (*save_uncompressed)(canvas* doc) = nullptr;
    void (*set_save_uncompressed)(canvas* doc, bool uncompressed) = nullptr;

    // Item kinds with modules of their own. Packers answer false when they cannot pack; makers
    // answer null when they cannot make the item (the reader then gives the item's alert).
    bool (*pack_shape)(shape* item, NativeBytes& out) = nullptr;
    shape* (*unpack_shape)(IDataStream* in, int16_t* level) = nullptr;
    bool (*pack_text)(text_cruiser* item, NativeBytes& text, std::string& utf8, int16_t* level) = nullptr;
    text_cruiser* (*make_text)(canvas* doc, int32_t h, int32_t v, const NativeBytes& text, const std::string& utf8) = nullptr;
    // Plug-in layers: the packer fills the state record knowing which blocks follow; the maker
    // restores a layer from it and says which blocks follow. Defaults (no plug-in code): the
    // state record is kept on the layer unread and written back as it came, and the blocks that
    // follow are taken from the small record the writer puts beside it.
    bool (*pack_plugin)(cruiser_plugin* item, NativeBytes& out, NativePluginBlocks follows) = nullptr;
    cruiser_plugin* (*make_plugin)(canvas* doc, const NativeBytes& record, NativePluginBlocks* follows) = nullptr;
    // Liquid-ink parameters of a layer (54 bytes, host order) and their restore.
    bool (*pack_liquid_ink)(layer* item, NativeBytes& out) = nullptr;
    void (*unpack_liquid_ink)(layer* item, const NativeBytes& record) = nullptr;
    // A layer's selection paths in their packed form (host order), and their install.
    bool (*pack_friskets)(layer* item, NativeBytes& out) = pack_layer_friskets;
    void (*unpack_friskets)(layer* item, const NativeBytes& record) = unpack_layer_friskets;
    // Digital wet paint of the document (`item` null) or of a layer; the packer answers false when
    // there is none (default: none written) and gives pixels of the block's size; the maker takes
    // the wet paint read back, `old_form` for the document's chunk limited to the wet rectangle
    // (default: skipped).
    bool (*pack_wet_paint)(canvas* doc, layer* item, NativeWetPaint& out) = nullptr;
    void (*unpack_wet_paint)(canvas* doc, layer* item, NativeWetPaint&& wet, bool old_form) = nullptr;
    // A layer's second colour store, rows x columns of the layer's block (defaults: none written;
    // skipped on reading).
    bool (*pack_second_store)(layer* item, std::vector<uint32_t>& pixels) = nullptr;
    void (*unpack_second_store)(layer* item, std::vector<uint32_t>&& pixels) = nullptr;
    // The document's clone-source images (default: none) and their restore.
    std::vector<NativeCloneSource> (*clone_sources)(canvas* doc) = nullptr;
    void (*add_clone_source)(canvas* doc, NativeCloneSource&& image) = nullptr;

    // Document settings records owned by other modules, by resource type ('FSPG', 'MOSA',
    // 'RULR', 'GUID', 'EIMP', 'GGIO', '3PPG', 'APST', 'LGIO', 'SPIO', 'CSPR', 'CSCN', 'PRFL'):
    // `pack` fills the record in host order and answers false when the document has none;
    // `unpack` applies a record read back (already in host order). Defaults: no records.
    bool (*pack_setting)(canvas* doc, uint32_t type, NativeBytes& out) = nullptr;
    void (*unpack_setting)(canvas* doc, uint32_t type, const NativeBytes& record) = nullptr;
    // The 512-pixel preview of a document as packed 0x00RRGGBB pixels (default: none).
    bool (*document_preview)(canvas* doc, int max_side, int* width, int* height, std::vector<uint32_t>& pixels) = nullptr;
    // The framework's file error message: a key of the "Error Messages" table and the file's
    // path (default: nothing shown).
    void (*show_file_error)(const char* key, const std::string& path) = nullptr;
    // The current paper colour the reader starts from (default 0xFFFFFF).
    uint32_t (*current_paper_color)() = nullptr;
    // Drops every layer of a document into its image (editions without layers open files
    // flat); default: the layers stay.
    void (*drop_all)(canvas* doc) = nullptr;

    // Selection paths at document level (files of other writers; installed through
    // unpack_setting('FSKT')). When the document has paths after reading and the caller offers
    // the conversion, the question "Convert Paths To Shapes" answers 1 (convert, then remove
    // the paths), 0 (remove them) or 2 (remove them and stop opening). Without an asker the
    // question is not put and the paths stay. `convert_paths_to_shapes` answers false when the
    // conversion lost data.
    bool (*document_has_paths)(canvas* doc) = nullptr;
    short (*ask_convert_paths)(canvas* doc) = nullptr;
    bool (*convert_paths_to_shapes)(canvas* doc) = nullptr;
    void (*remove_paths)(canvas* doc) = nullptr;

    // The colour-profile loader of a colour-managed open: given the new document, the current
    // document when the file is placed into it (else none), the embedded profile (none when
    // absent), the file's name and whether the open is interactive; answers whether to go on,
    // and through `convert` whether the new document is converted to the current document's
    // profile at the end (`convert_to_profile`). Default: the profile goes to
    // unpack_setting('PRFL') and the open goes on unconverted. `set_not_color_managed` takes
    // bit 26 of the colour flags (default: ignored).
    bool (*load_profile)(canvas* doc, canvas* current, const NativeBytes* profile, const std::string& file_name,
                         bool into_current, bool interactive, bool* convert) = nullptr;
    void (*convert_to_profile)(canvas* doc, canvas* current) = nullptr;
    void (*set_not_color_managed)(canvas* doc, bool not_managed) = nullptr;
};

void SetNativeFileHost(const NativeFileHost& host);

// Start-up of the native file: installs the record byte-order flippers for the resource reader,
// makes the container's work buffers, gives every new document its save file type and puts the
// foreign readers in the Open path. False stops start-up.
bool native_file_startup();
const NativeFileHost& GetNativeFileHost();

// Calls through the doors with their defaults.
namespace native_host {
void stop_alert(short id);
void caution_alert(short id, short string_id);
bool feature(const char* name);
void progress_begin(short title);
bool progress(int32_t value);
void progress_end();
void file_error(const char* key, const std::string& path);
bool save_uncompressed(canvas* doc);
void set_save_uncompressed(canvas* doc, bool uncompressed);
bool pack_setting(canvas* doc, uint32_t type, NativeBytes& out);
void unpack_setting(canvas* doc, uint32_t type, const NativeBytes& record);
// Plug-in layers through their doors, or kept unread without plug-in code (native_plugin.cpp).
// `blocks` is the record of the blocks that follow (absent: `nullptr`).
bool pack_plugin(cruiser_plugin* item, NativeBytes& out, NativePluginBlocks follows);
cruiser_plugin* make_plugin(canvas* doc, const NativeBytes& record, const NativeBytes* blocks,
                            NativePluginBlocks* follows);
// The record of the blocks that follow a plug-in state block, written beside it.
NativeBytes plugin_blocks_record(const cruiser_plugin* item, NativePluginBlocks follows);
}  // namespace native_host
