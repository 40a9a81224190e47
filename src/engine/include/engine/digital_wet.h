#pragma once
// Digital wet paint of a picture. Digital watercolour is painted into the picture's wet database
// (handle `fd`), where it stays wet: it diffuses along the paper grain, is shown over the
// picture's pixels, and joins them only when dried. The two marker methods paint into the marker
// database (handle `td`) for the length of one stroke and are dried at its end.
//
// Wet words: the paint colour in the low 24 bits (red highest); the top byte is the deposited
// coverage, whose bit 1 (word bit 25) locks the pixel against diffusion and whose bit 0 steers
// the next deposit. 0 is no paint. Diffusion marks what it changes with the top byte 65.
#include <cstdint>

#include "core/rect.h"

class picture;
class canvas;
class IPictureDatabase;

// The undo operation code of digital wet paint.
inline constexpr short kDigitalWetUndoCode = 153;
// The diffusion-lock bit of a wet word.
inline constexpr uint32_t kWetLockBit = 1u << 25;
// The top byte diffusion writes into every word it changes (bits 24 and 30, lock clear).
inline constexpr uint32_t kDiffusedTopByte = 65;
// The strength of the wet fringe used to show wet paint (16.16; 65536 at start).
extern int32_t global_wet_fringe;

class DigitalWet {
public:
    uint8_t pending = 0;  // a digital-wet stroke painted since the last diffusion or drying
    uint8_t all_dry = 1;
    int16_t undo_code = 0;
    Rect wet_rect{0, 0, 0, 0};  // inclusive indices; empty when left equals right

    // Takes the marker database for a marker brush unless `force_wet`, else the wet database,
    // making it when the picture has none; otherwise finds the wet rectangle of what is there.
    DigitalWet(picture* p, short undo_operation, bool force_wet);
    ~DigitalWet() = default;
    DigitalWet(const DigitalWet&) = default;
    DigitalWet& operator=(const DigitalWet&) = default;

    // A fresh, empty marker database (marker brushes) and, with `force_wet` or for any other
    // brush, a fresh empty wet database.
    void CreateWetDB(picture* p, bool force_wet);
    // The bounding box of every non-zero wet word; all dry when there is none.
    void SetWetRect(picture* p);
    Rect* GetWetRect() { return &wet_rect; }
    void Translate(short dx, short dy);
    bool AllDry() const { return all_dry != 0; }

    // Stroke end: diffuses by the brush's "post-diffuse" count, locks what diffused, and
    // redraws the area (`within`: the stroke's rectangle, else the whole picture).
    void ApplyEffects(picture* p, canvas* c, Rect* r, bool diffuse, bool within, bool preserve);
    // The diffuse command: unlocks the paint of the canvas's bounds and diffuses the picture.
    void PostDiffuse(picture* p, canvas* c, bool preserve);
    // `passes` passes of diffusion over `r`, which comes back widened by two pixels a pass and
    // clipped to the picture.
    void wet_diffuse(picture* p, canvas* c, Rect* r, short passes, bool no_undo, bool preserve);
    // Dries the wet paint into the picture's pixels at `amount` (16.16) and empties the wet
    // database.
    void DryAll(picture* p, int32_t amount);
    // Dries the marker paint into the picture's pixels and empties the marker database.
    static void DryMarker(picture* p);

    // Shows a row of wet paint over a canvas row or a layer row (amount 16.16), in place.
    static void ApplyWetPaint(uint32_t* picture_row, const uint32_t* wet_row, int count, int32_t amount);
    static void ApplyWetPaintLayer(uint32_t* picture_row, const uint32_t* wet_row, int count, int32_t amount);

    // Every 0 of the database's tiles over the picture's tile grid becomes opaque white.
    static void ActivateTransparency(picture* p, IPictureDatabase* db);
    // Clears (Mark) or sets (Restore) the diffusion lock of the paint in the wet tiles touching `r`.
    static void MarkWetMask(picture* p, const Rect& r);
    static void RestoreWetMask(picture* p, const Rect& r);

    // Row access with the row clamped to the picture and the columns outside it filled with
    // the nearest edge word: the picture's pixels, and its wet paint.
    static void xpb_get(picture* p, short row, short x, short count, uint32_t* buffer);
    static void xpb_get_wet(picture* p, short row, short x, short count, uint32_t* buffer);
    // Writes wet paint, clipped to the picture.
    static void xpb_put(picture* p, short row, short x, short count, uint32_t* buffer);
    // Every 0 becomes 0xFFFFFFFF (empty counts as white).
    static void normalize_outside_data(uint32_t* buffer, int count);
};

// The stroke's end on a picture with digital wet paint: pending digital watercolour takes its
// effects over the stroke's extents (marker paint is dried by the engine's end of the stroke).
void digital_wet_stroke_end(picture* target, const Rect& extents);

// Installs the document's door that frees a picture's digital wet paint.
void InstallDigitalWet();
