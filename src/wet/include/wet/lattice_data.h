#pragma once
// Storage of the lattice simulation of water, pigment and oil: canvas-sized tile databases of
// packed cells, the cursors through which the kernels walk a tile, the packed dye word, and the
// wet bookkeeping (row spans and per-tile flags).
#include <cstdint>
#include <utility>

#include "core/rect.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

class undo_stack_entry;

// ---- Packed fields ----
inline constexpr float kUnit10 = 0.0009775171f;  // 1/1023
inline constexpr float kUnit16 = 1.5259e-5f;
inline constexpr uint32_t kMax10 = 1023;
inline constexpr uint32_t kMax16 = 65535;
inline constexpr int kHighShift = 20;
inline constexpr int kMiddleShift = 10;

inline uint32_t pack10(float v) {
    const float s = v * 1023.0f + 0.5f;
    if (!(s > 0.0f)) return 0;  // negatives and NaN
    if (s >= 1023.0f) return kMax10;
    return static_cast<uint32_t>(s);
}
inline uint32_t pack16(float v) {
    const float s = v * 65535.0f + 0.5f;
    if (!(s > 0.0f)) return 0;
    if (s >= 65535.0f) return kMax16;
    return static_cast<uint32_t>(s);
}
inline float unpack10(uint32_t word, int shift) { return static_cast<float>((word >> shift) & kMax10) * kUnit10; }
inline uint32_t pack_word10(float high, float middle, float low) {
    return pack10(high) << kHighShift | pack10(middle) << kMiddleShift | pack10(low);
}
inline uint32_t pack_word16(float high, float low) { return pack16(high) << 16 | pack16(low); }

// ---- The packed dye word: red in bits 29..20, green 19..10, blue 9..0 ----
struct dyePixel {
    uint32_t word = 0;
    static uint32_t red(uint32_t w) { return (w >> kHighShift) & kMax10; }
    static uint32_t green(uint32_t w) { return (w >> kMiddleShift) & kMax10; }
    static uint32_t blue(uint32_t w) { return w & kMax10; }
    // Packs three densities, each limited to 1023 (a negative one counts as 0).
    static uint32_t StoreLimit(int red, int green, int blue) {
        auto limit = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > int(kMax10) ? int(kMax10) : v); };
        return limit(red) << kHighShift | limit(green) << kMiddleShift | limit(blue);
    }
};

// ---- Database sets ----
// Helpers shared by the sets: each works on one handle and skips one that is missing or invalid.
namespace lattice_db {
inline bool usable(IPictureDatabase* db) { return db && db->valid; }
// Creates `db` when it is none; stop alert 11 and false when it cannot be made or is invalid.
bool create(IPictureDatabase*& db, int width, int height, tile_data_type type, bool load_all);
// Every tile made resident and filled with 0.
void dry(IPictureDatabase* db);
void dispose(IPictureDatabase*& db);
// Makes the tile resident for writing and sets its lock bit; with an undo database, touches it
// there (saving it once when `undo_copy`). Null when no tile can be had.
ITile* lock_tile(IPictureDatabase* db, int column, int row, IPictureDatabase* undo_db, bool undo_copy);
// Clears the lock bit of a resident tile.
void unlock_tile(IPictureDatabase* db, int index);
// The values of a resident tile, or null.
inline uint32_t* data(IPictureDatabase* db, int index) {
    if (!usable(db) || index < 0 || index >= db->tiles_across * db->tiles_down) return nullptr;
    ITile* t = __atomic_load_n(&db->slots[index].tile, __ATOMIC_ACQUIRE);
    return t ? t->data : nullptr;
}
// Fills a resident (or newly loaded) tile with 0.
void zero_tile(IPictureDatabase* db, int column, int row);
}  // namespace lattice_db

// Water populations: three 10-bit fields per word. Slots (high, middle, low):
// flow_db_0 rest, N, S; flow_db_1 E, W, NE; flow_db_2 NW, SW, SE.
class LBM_Water {
public:
    static constexpr int kCount = 3;
    IPictureDatabase* flow_db_0 = nullptr;
    IPictureDatabase* flow_db_1 = nullptr;
    IPictureDatabase* flow_db_2 = nullptr;

    IPictureDatabase** handles() { return &flow_db_0; }
    bool CreateDatabases(int width, int height, bool load_all);
    void DryDatabases();
    void DisposeDatabases();
    // Locks the tile in the three databases; with an entry, touches them into its water copies.
    void LoadTile(int index, int column, int row, undo_stack_entry* entry, bool undo_copy);
    void UnlockTile(int index);
};

// Pigment: red (high) and blue (low) 16-bit fields in pigment_rb_db, green as a float.
class LBM_Pigment {
public:
    static constexpr int kCount = 2;
    IPictureDatabase* pigment_rb_db = nullptr;
    IPictureDatabase* pigment_g_db = nullptr;

    IPictureDatabase** handles() { return &pigment_rb_db; }
    bool CreateDatabases(int width, int height, bool load_all);
    void DryDatabases();
    void DisposeDatabases();
    // `moving`: suspended pigment (saved into the suspended copies), else deposited pigment.
    void LoadTile(int index, int column, int row, bool moving, undo_stack_entry* entry, bool undo_copy);
    void UnlockTile(int index);
};

// Oil: amount (high) and red (low) in oil_ar_db, green (high) and blue (low) in oil_gb_db.
class LBM_Oil {
public:
    static constexpr int kCount = 2;
    IPictureDatabase* oil_ar_db = nullptr;
    IPictureDatabase* oil_gb_db = nullptr;

    IPictureDatabase** handles() { return &oil_ar_db; }
    bool CreateDatabases(int width, int height, bool load_all);
    void DryDatabases();
    void DisposeDatabases();
    void LoadTile(int index, int column, int row, bool moving, undo_stack_entry* entry, bool undo_copy);
    void UnlockTile(int index);
};

template <class Set>
void Swap(Set*& a, Set*& b) {
    std::swap(a, b);
}

// ---- Cell cursors: one pointer per database of a set, all on the same cell ----
template <int N>
struct LatticeCursor {
    uint32_t* p[N] = {};
    LatticeCursor() = default;
    LatticeCursor(const LatticeCursor& other, int offset) {
        for (int i = 0; i < N; ++i) p[i] = other.p[i] ? other.p[i] + offset : nullptr;
    }
    void increment() {
        for (int i = 0; i < N; ++i) ++p[i];
    }
};
struct LBM_Flow_Data_D2Q5 : LatticeCursor<2> {
    using LatticeCursor::LatticeCursor;
    uint32_t*& word0() { return p[0]; }
    uint32_t*& word1() { return p[1]; }
};
struct LBM_Flow_Data_D2Q9 : LatticeCursor<3> {
    using LatticeCursor::LatticeCursor;
    uint32_t*& word0() { return p[0]; }
    uint32_t*& word1() { return p[1]; }
    uint32_t*& word2() { return p[2]; }
};
struct LBM_Pigment_Data : LatticeCursor<2> {
    using LatticeCursor::LatticeCursor;
    uint32_t*& rb() { return p[0]; }
    float* g() { return reinterpret_cast<float*>(p[1]); }
};
struct LBM_Oil_Data : LatticeCursor<2> {
    using LatticeCursor::LatticeCursor;
    uint32_t*& ar() { return p[0]; }
    uint32_t*& gb() { return p[1]; }
};

// ---- Cell reads and writes ----
// Populations of a D2Q9 cell in direction order rest, E, N, W, S, NE, NW, SW, SE.
void read_d2q9(const uint32_t words[3], float f[9]);
void write_d2q9(const float f[9], uint32_t words[3]);
// Populations of a D2Q5 cell (rest, E, N, W, S); the low field of the second word stays 0.
void read_d2q5(const uint32_t words[2], float f[5]);
void write_d2q5(const float f[5], uint32_t words[2]);

// ---- Wet bookkeeping ----
inline constexpr int kMaxLatticeRows = 16384;
inline constexpr int kMaxLatticeTiles = 5000;

struct WetSpan {
    int32_t first = kTileSide + 1;
    int32_t last = -1;
    uint8_t wet = 0;
    void add(int32_t x) {
        if (x < first) first = x;
        if (x > last) last = x;
        wet = 1;
    }
};

class WetData {
public:
    WetSpan tile_spans[kTileSide];
    WetSpan global_spans_a[kMaxLatticeRows];
    WetSpan global_spans_b[kMaxLatticeRows];
    WetSpan* global_spans_src = global_spans_b;
    WetSpan* global_spans_dst = global_spans_a;
    uint8_t wet_tile_flags[kMaxLatticeTiles] = {};
    uint8_t touched_tile_flags[kMaxLatticeTiles] = {};
    uint8_t processed_tile_flags[kMaxLatticeTiles] = {};

    WetData();
    // Merges the wet rows of the processed tile (canvas origin top and left) into `extent`
    // (inclusive) and the destination spans, then sets the tile's flags.
    void Update(Rect& extent, Rect origin, int tile_index);
    void ResetTileSpans();
    void ResetGlobalSpans();
    void ResetGlobalSpansDst();
    void SwapGlobalSpans() { std::swap(global_spans_src, global_spans_dst); }
    void ResetWetTileFlags();
    void ResetTouchedTileFlags();
};
