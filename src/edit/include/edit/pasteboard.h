#pragma once
// The exchange between the private clipboard and the system clipboard. Going out, a copy only
// empties the system clipboard and promises a PDF and a TIFF of the private picture, rendered
// when another program asks; coming in, a picture (PDF first, then TIFF) replaces the private
// clipboard unless the system clipboard still carries our own promise. Text goes both ways as
// UTF-8 for text layers.
//
// The system clipboard is reached through `IPasteboard`, installed by the desktop layer; without
// one every function here does nothing (text readers find nothing).
#include <cstdint>
#include <string>
#include <vector>

class TKVStringUTF8;

// Flavours, as the desktop layer names them.
inline constexpr char kUTTypePDF[] = "application/pdf";
inline constexpr char kUTTypeTIFF[] = "image/tiff";
inline constexpr char kUTTypeUTF8PlainText[] = "text/plain;charset=utf-8";

// Statuses the keeper and the clearing answer with.
inline constexpr int kPasteboardOk = 0;
inline constexpr int kPasteboardNone = -1;
inline constexpr int kPasteboardBusy = -42;
inline constexpr int kBadPasteboardIndexErr = -25131;
inline constexpr int kBadPasteboardFlavorErr = -25133;
// Synchronisation answer bits.
inline constexpr int kPasteboardModified = 1;
inline constexpr int kPasteboardClientIsOwner = 2;
inline constexpr int kPromisedItem = 1;

inline constexpr short kAlertPasteboardBusy = 18;
inline constexpr short kAlertCannotRender = 63;
inline constexpr short kAlertCannotReadPicture = 64;
// Largest picture taken in from the system clipboard.
inline constexpr int64_t kMaxPastedPixels = 64000000;

class IPasteboard {
public:
    virtual ~IPasteboard() = default;
    // kPasteboardModified when another client changed the contents since the last call, with
    // kPasteboardClientIsOwner when this program is the owner.
    virtual int synchronize() = 0;
    virtual int clear() = 0;
    // Promises the flavours of item 1; the keeper is asked for the data when someone wants it.
    virtual int promise(const std::vector<std::string>& flavours) = 0;
    virtual int put_flavor(int item, const std::string& flavour, const std::vector<uint8_t>& data) = 0;
    virtual int item_count() = 0;
    virtual std::vector<std::string> flavors(int item) = 0;
    // False when the item does not carry the flavour.
    virtual bool copy_flavor_data(int item, const std::string& flavour, std::vector<uint8_t>& out) = 0;
    // Every promised flavour is asked of the keeper before the program ends.
    virtual void resolve_promises() = 0;
};

// The system clipboard (null: none) and the promise keeper's hook.
void SetPasteboard(IPasteboard* board);
IPasteboard* GetPasteboard();

// What the exchange needs of other modules; every default does the least.
struct PasteboardHost {
    // The picture codecs: an RGBA image (bytes red, green, blue, alpha) to a flavour's bytes,
    // and bytes of a flavour to an RGBA image; false when they cannot (default: TIFF by our own
    // codec, PDF out through cairo, PDF in not read).
    bool (*encode)(const std::string& flavour, const std::vector<uint32_t>& rgba, int width, int height,
                   std::vector<uint8_t>& out) = nullptr;
    bool (*decode)(const std::string& flavour, const std::vector<uint8_t>& data, std::vector<uint32_t>& rgba,
                   int& width, int& height) = nullptr;
    // The edition feature that keeps pasteboard text out (default off).
    bool (*text_feature_off)() = nullptr;
    // Names a picture read in (default "Pasted Picture").
    const char* (*pasted_name)() = nullptr;
};
void SetPasteboardHost(const PasteboardHost& host);
const PasteboardHost& GetPasteboardHost();

void finalize_copy();
// The promise keeper: renders the private picture as the flavour and puts it on the item.
int MyPromiseKeeperCallback(IPasteboard* board, int item, const std::string& flavour);
// The private picture read from the system clipboard when another program changed it.
void update_private_scrap();
void MAC_read_mac_scrap();
// Data of the first item offering the flavour with a length above 0 (empty when none).
std::vector<uint8_t> MAC_get_clipboard_data(const std::string& flavour);
long read_text_scrap_size();
bool read_text_scrap(TKVStringUTF8& out);
void write_text_scrap(TKVStringUTF8 const& text);
// At quit: promises kept, the system clipboard emptied.
void finalize_mac_scrap();
// Clips a w x h copy from (sx, sy) in a sw x sh source to (dx, dy) in a dw x dh destination.
void clip_boxes(int* sx, int* sy, int* w, int* h, int* dx, int* dy, int sw, int sh, int dw, int dh);

// The two picture codecs of our own (RGBA words: red in the low byte).
bool encode_tiff_lzw(const std::vector<uint32_t>& rgba, int width, int height, std::vector<uint8_t>& out);
bool decode_tiff(const std::vector<uint8_t>& data, std::vector<uint32_t>& rgba, int& width, int& height);
bool encode_pdf(const std::vector<uint32_t>& rgba, int width, int height, std::vector<uint8_t>& out);
