#include "app/prefs.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/features.h"
#include "host/door_ledger.h"
#include "host/memory.h"
#include "platform/kv_string.h"
#include "platform/settings_db.h"

uint8_t prefs[kPrefsSize];
uint8_t shapes_preferences[kShapePrefsSize];

namespace {

PrefsHost gHost;

TKVStringUTF8 ownDefaultFileName(int type) {
    switch (type) {
    case 3: return "Tessary Papers";
    case 7: return "Tessary Nozzles";
    case 9: return "Tessary Patterns";
    case 14: return "Tessary Colors";
    case 16: return "Tessary Gradients";
    default: return "";
    }
}

TKVStringUTF8 defaultFileName(int type) { return gHost.defaultFileName ? gHost.defaultFileName(type) : ownDefaultFileName(type); }
bool featureOn(const char* name) {
    return gHost.featureEnabled ? gHost.featureEnabled(name) : Vimbo::Tessary::Feature::Enabled(name);
}

constexpr std::size_t kFileNameWidth = 64;
constexpr int32_t kFixedOne = 0x10000;

void putName(std::size_t offset, int contentType) {
    std::string name = static_cast<std::string>(defaultFileName(contentType));
    if (name.size() > kFileNameWidth - 1) name.resize(kFileNameWidth - 1);
    std::memcpy(prefs + offset, name.data(), name.size());
}

void putFloat(uint8_t* record, std::size_t offset, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutRecord32(record, offset, bits);
}

// Reads a record; null when missing, of another size or when the store cannot be read.
std::unique_ptr<std::vector<uint8_t>> readRecord(uint32_t type, short id, std::size_t size) {
    Handle h = nullptr;
    try {
        h = TessarySettings::GetByOstAndId(type, id);
    } catch (...) {
        return nullptr;
    }
    if (!h) return nullptr;
    std::unique_ptr<std::vector<uint8_t>> bytes;
    if (static_cast<std::size_t>(GetHandleSize(h)) == size)
        bytes = std::make_unique<std::vector<uint8_t>>(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + size);
    DisposeHandle(h);
    return bytes;
}

void deleteRecord(uint32_t type, short id) {
    try {
        TessarySettings::DeleteByOstAndId(type, id);
    } catch (...) {
    }
}

}  // namespace

void SetPrefsHost(const PrefsHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetPrefsHost");
    gHost = host;
}

uint32_t GetRecord32(const uint8_t* r, std::size_t o) {
    return uint32_t(r[o]) | uint32_t(r[o + 1]) << 8 | uint32_t(r[o + 2]) << 16 | uint32_t(r[o + 3]) << 24;
}
uint16_t GetRecord16(const uint8_t* r, std::size_t o) { return static_cast<uint16_t>(r[o] | r[o + 1] << 8); }
void PutRecord32(uint8_t* r, std::size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[o + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutRecord16(uint8_t* r, std::size_t o, uint16_t v) {
    r[o] = static_cast<uint8_t>(v);
    r[o + 1] = static_cast<uint8_t>(v >> 8);
}

bool StorePrefsRecord(uint32_t type, short id, const TKVStringUTF8& name, const uint8_t* bytes, std::size_t size) {
    Handle h = NewHandle(static_cast<Size>(size));
    if (!h) return false;  // keep what is stored rather than lose it
    std::memcpy(*h, bytes, size);
    bool stored = false;
    try {
        stored = TessarySettings::UpdateByOstAndId(h, type, id, name);
    } catch (...) {
        stored = false;
    }
    DisposeHandle(h);
    return stored;
}

void SetDefaultPrefs() {
    std::memset(prefs, 0, sizeof prefs);
    prefs[kPrefsVersionByte] = kPrefsVersion;
    prefs[kPrefsFlags] = 0x0D;
    // The default file names, fetched in the order the content manager expects.
    putName(388, 16);
    putName(4, 7);
    putName(452, 3);
    putName(516, 9);
    putName(580, 14);
    prefs[132] = 1;
    PutRecord32(prefs, 644, 0x14000);
    PutRecord16(prefs, 648, 1);
    PutRecord16(prefs, kPrefsScriptDays, 1);
    prefs[653] = 1;
    putFloat(prefs, 656, 1.0f);
    prefs[660] = 1;
    prefs[kPrefsEnhancedGhost] = featureOn("DisableBrushGhost") ? 0 : 1;
    prefs[676] = 0x77;
    PutRecord32(prefs, kPrefsMainColour, 0x2A63B5);
    PutRecord32(prefs, 682, 0xFFFFFF);
    PutRecord16(prefs, 690, 1);
    prefs[kPrefsShowWelcome] = 1;
    prefs[697] = 1;
    PutRecord16(prefs, 698, 5);
    prefs[705] = 1;
    prefs[708] = 1;
    PutRecord16(prefs, 710, 1);
    prefs[712] = 1;
}

void SetDefaultShapePrefs() {
    uint8_t* s = shapes_preferences;
    std::memset(s, 0, kShapePrefsSize);
    PutRecord32(s, kShapeFlags, 0x1A);
    PutRecord32(s, kShapeAttributes, 2);
    PutRecord32(s, 8, 0x6060FF);
    PutRecord32(s, 12, 0xFF0000);
    PutRecord32(s, 16, 0x6060FF);
    PutRecord32(s, kShapeFillOpacity, 0xFFFFFFFFu);
    PutRecord32(s, kShapeStrokeOpacity, 0xFFFFFFFFu);
    PutRecord32(s, kShapeMiterLimit, 7 * kFixedOne);
    PutRecord32(s, kShapeStrokeWidth, 3 * kFixedOne);
    PutRecord16(s, kShapeFlatness, 1);
    PutRecord32(s, 56, 20 * kFixedOne);
}

void load_prefs() {
    auto stored = readRecord(kPrefsType, kPrefsId, kPrefsSize);
    if (stored && (*stored)[kPrefsVersionByte] >= kPrefsVersion) {
        std::memcpy(prefs, stored->data(), kPrefsSize);
        if (GetRecord16(prefs, kPrefsScriptDays) == 0) PutRecord16(prefs, kPrefsScriptDays, 1);
    } else {
        deleteRecord(kPrefsType, kPrefsId);
        SetDefaultPrefs();
    }
    StorePrefsRecord(kPrefsType, kPrefsId, "", prefs, kPrefsSize);
    float percent = gHost.memoryMaxPercent ? gHost.memoryMaxPercent() : 80.0f;
    if (gHost.setPhysicalMemoryUsage) gHost.setPhysicalMemoryUsage(static_cast<int>(percent));
    if (gHost.restoreGridSettings) gHost.restoreGridSettings();
}

uint32_t RepairShapeAttributes(uint32_t a) {
    constexpr unsigned kFieldMax = 25;
    if (((a >> 20) & 0x3F) > kFieldMax) a &= ~(0x3Fu << 20);
    if (((a >> 26) & 0x3F) > kFieldMax) a &= ~(0x3Fu << 26);
    if (!(a & 0x06)) a |= 0x02;
    return a;
}

void load_shape_prefs() {
    auto stored = readRecord(kShapePrefsType, kShapePrefsId, kShapePrefsSize);
    if (!stored) {
        deleteRecord(kShapePrefsType, kShapePrefsId);
        SetDefaultShapePrefs();
        StorePrefsRecord(kShapePrefsType, kShapePrefsId, "", shapes_preferences, kShapePrefsSize);
        return;
    }
    std::memcpy(shapes_preferences, stored->data(), kShapePrefsSize);
    StorePrefsRecord(kShapePrefsType, kShapePrefsId, "", shapes_preferences, kShapePrefsSize);
    const uint8_t* s = shapes_preferences;
    ShapeDefaults shape{};
    shape.attributes = RepairShapeAttributes(GetRecord32(s, kShapeAttributes));
    shape.fillColour = GetRecord32(s, kShapeFillColour);
    shape.strokeColour = GetRecord32(s, kShapeStrokeColour);
    shape.fillOpacity = static_cast<uint16_t>(GetRecord32(s, kShapeFillOpacity));
    shape.strokeOpacity = static_cast<uint16_t>(GetRecord32(s, kShapeStrokeOpacity));
    shape.joinAndCap = static_cast<uint8_t>((GetRecord16(s, kShapeLineJoin) << 4) | GetRecord16(s, kShapeLineCap));
    shape.miterLimit = static_cast<int32_t>(GetRecord32(s, kShapeMiterLimit));
    shape.strokeWidth = static_cast<int32_t>(GetRecord32(s, kShapeStrokeWidth));
    shape.flatness = static_cast<int16_t>(GetRecord16(s, kShapeFlatness));
    if (gHost.applyDefaultShape) gHost.applyDefaultShape(shape);
}

void write_prefs_records() {
    StorePrefsRecord(kPrefsType, kPrefsId, "", prefs, kPrefsSize);
    if (gHost.saveGridSettings) gHost.saveGridSettings();
}

bool get_prefs_preserve_transparency() { return prefs[kPrefsPreserveTransparency] != 0; }

uint8_t CurrentUndoMaxLevel() { return gHost.undoMaxLevel ? gHost.undoMaxLevel() : 32; }
