#pragma once
// The three fixed-size preference records of the settings store: the application preferences
// 'PTRP' id 2 (714 bytes), the shape preferences 'SHPF' id 1 (62 bytes) and the undo level 'UNPR'
// id 0 (one byte). The in-memory copies are raw bytes in the stored (little-endian) layout; fields
// are read and written through the accessors below, never by casting a struct over the bytes.
#include <cstddef>
#include <cstdint>

#include "view/grid.h"

class TKVStringUTF8;

inline constexpr uint32_t kPrefsType = 0x50545250;        // 'PTRP'
inline constexpr short kPrefsId = 2;
inline constexpr std::size_t kPrefsSize = 714;
inline constexpr uint8_t kPrefsVersion = 9;
inline constexpr uint32_t kShapePrefsType = 0x53485046;   // 'SHPF'
inline constexpr short kShapePrefsId = 1;
inline constexpr std::size_t kShapePrefsSize = 62;
inline constexpr uint32_t kUndoLevelType = 0x554E5052;    // 'UNPR'
inline constexpr short kUndoLevelId = 0;
inline constexpr const char kUndoLevelName[] = "Undo Max Level";

// Field offsets of 'PTRP' that the shell itself reads.
enum PrefsField : std::size_t {
    kPrefsVersionByte = 0,
    kPrefsFlags = 1,
    kPrefsScriptDays = 650,
    kPrefsEnhancedGhost = 661,
    kPrefsPreserveTransparency = 663,
    kPrefsMainColour = 678,
    kPrefsShowWelcome = 696,
};

// Field offsets of 'SHPF'.
enum ShapePrefsField : std::size_t {
    kShapeFlags = 0,
    kShapeAttributes = 4,
    kShapeFillColour = 24,
    kShapeStrokeColour = 28,
    kShapeFillOpacity = 32,
    kShapeStrokeOpacity = 36,
    kShapeMiterLimit = 40,
    kShapeStrokeWidth = 44,
    kShapeFlatness = 48,
    kShapeLineCap = 50,
    kShapeLineJoin = 52,
};

extern uint8_t prefs[kPrefsSize];
extern uint8_t shapes_preferences[kShapePrefsSize];

// Little-endian field access of a record's bytes.
uint32_t GetRecord32(const uint8_t* record, std::size_t offset);
uint16_t GetRecord16(const uint8_t* record, std::size_t offset);
void PutRecord32(uint8_t* record, std::size_t offset, uint32_t value);
void PutRecord16(uint8_t* record, std::size_t offset, uint16_t value);

// What the default shape receives from a loaded 'SHPF'.
struct ShapeDefaults {
    uint32_t attributes;
    uint32_t fillColour, strokeColour;
    uint16_t fillOpacity, strokeOpacity;
    uint8_t joinAndCap;
    int32_t miterLimit, strokeWidth;
    int16_t flatness;
};

// Services of later subsystems the records need; each default does the least.
struct PrefsHost {
    // Default file name of a content type (default: the program's own names).
    TKVStringUTF8 (*defaultFileName)(int contentType) = nullptr;
    // The raster engine's memory budget in percent of physical memory (default: nobody to tell).
    void (*setPhysicalMemoryUsage)(int percent) = nullptr;
    // The performance preference of that budget in percent (default 80).
    float (*memoryMaxPercent)() = nullptr;
    // The grid settings, kept as a preset beside these records (default: the grid's own).
    void (*restoreGridSettings)() = restore_grid_settings;
    void (*saveGridSettings)() = save_grid_settings;
    void (*applyDefaultShape)(const ShapeDefaults& shape) = nullptr;
    // The current maximum of undo levels (default 32).
    uint8_t (*undoMaxLevel)() = nullptr;
    // Whether a feature of the edition is on (default: the edition feature set).
    bool (*featureEnabled)(const char* name) = nullptr;
};
void SetPrefsHost(const PrefsHost& host);

// Stores a record from bytes. A record that cannot be stored leaves the stored one in place.
bool StorePrefsRecord(uint32_t type, short id, const TKVStringUTF8& name, const uint8_t* bytes, std::size_t size);

void SetDefaultPrefs();
void SetDefaultShapePrefs();
void load_prefs();
void load_shape_prefs();
void write_prefs_records();
bool get_prefs_preserve_transparency();
// The maximum of undo levels the quit stores as 'UNPR'.
uint8_t CurrentUndoMaxLevel();
// The repaired attribute word of a loaded 'SHPF' as applied to the default shape.
uint32_t RepairShapeAttributes(uint32_t attributes);
