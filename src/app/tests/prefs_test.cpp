#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "app/prefs.h"
#include "host/memory.h"
#include "platform/kv_string.h"
#include "platform/settings_db.h"

namespace {

void store(uint32_t type, short id, const std::vector<uint8_t>& bytes) {
    Handle h = NewHandle(static_cast<Size>(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    TessarySettings::UpdateByOstAndId(h, type, id, "");
    DisposeHandle(h);
}

std::vector<uint8_t> stored(uint32_t type, short id) {
    Handle h = TessarySettings::GetByOstAndId(type, id);
    if (!h) return {};
    std::vector<uint8_t> out(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + GetHandleSize(h));
    DisposeHandle(h);
    return out;
}

std::vector<uint8_t> defaults() {
    SetDefaultPrefs();
    return std::vector<uint8_t>(prefs, prefs + kPrefsSize);
}

uint32_t gApplied = 0;
void applyShape(const ShapeDefaults& s) { gApplied = s.attributes; }

}  // namespace

TEST(Prefs, DefaultsLayout) {
    std::vector<uint8_t> p = defaults();
    EXPECT_EQ(p[0], 9);
    EXPECT_EQ(p[1], 0x0D);
    EXPECT_EQ(GetRecord32(p.data(), 678), 0x2A63B5u);
    EXPECT_EQ(GetRecord32(p.data(), 644), 0x14000u);
    EXPECT_EQ(GetRecord16(p.data(), 650), 1);
    EXPECT_EQ(p[676], 0x77);
    EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 580), "Tessary Colors");
    float increment;
    uint32_t bits = GetRecord32(p.data(), 656);
    std::memcpy(&increment, &bits, 4);
    EXPECT_FLOAT_EQ(increment, 1.0f);
}

TEST(Prefs, StoredRecordsOfTheWrongFormGiveDefaults) {
    std::vector<uint8_t> good = defaults();
    std::vector<uint8_t> oldVersion = good;
    oldVersion[0] = 8;
    PutRecord16(oldVersion.data(), 650, 7);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"old version", oldVersion},
        {"short", std::vector<uint8_t>(713, 9)},
        {"long", std::vector<uint8_t>(715, 9)},
        {"garbage", std::vector<uint8_t>{0xde, 0xad}},
    };
    for (const Case& c : cases) {
        store(kPrefsType, kPrefsId, c.bytes);
        std::memset(prefs, 0xAA, kPrefsSize);
        load_prefs();
        EXPECT_EQ(std::vector<uint8_t>(prefs, prefs + kPrefsSize), good) << c.name;
        EXPECT_EQ(stored(kPrefsType, kPrefsId), good) << c.name;
    }
    // Zero days read as one and are stored back so.
    std::vector<uint8_t> zeroDays = good;
    PutRecord16(zeroDays.data(), 650, 0);
    zeroDays[1] = 0x01;
    store(kPrefsType, kPrefsId, zeroDays);
    load_prefs();
    EXPECT_EQ(GetRecord16(prefs, 650), 1);
    EXPECT_EQ(prefs[1], 0x01);
    EXPECT_EQ(GetRecord16(stored(kPrefsType, kPrefsId).data(), 650), 1);
}

TEST(Prefs, AFailedStoreKeepsTheStoredRecord) {
    std::vector<uint8_t> good = defaults();
    store(kPrefsType, kPrefsId, good);
    prefs[1] = 0x55;
    FailNextAllocations(1);
    EXPECT_FALSE(StorePrefsRecord(kPrefsType, kPrefsId, "", prefs, kPrefsSize));
    EXPECT_EQ(stored(kPrefsType, kPrefsId), good);
}

TEST(Prefs, ShapeRecordRepairsAndSizes) {
    PrefsHost host;
    host.applyDefaultShape = applyShape;
    SetPrefsHost(host);
    struct Case {
        uint32_t stored, applied;
    } cases[] = {{0x01A00000, 0x00000002}, {0x68000004, 0x00000004}, {0x00000008, 0x0000000A}, {0x06, 0x06}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(kShapePrefsSize, 0);
        PutRecord32(bytes.data(), 4, c.stored);
        store(kShapePrefsType, kShapePrefsId, bytes);
        gApplied = 0;
        load_shape_prefs();
        EXPECT_EQ(gApplied, c.applied) << std::hex << c.stored;
        // Stored back as it was read, unrepaired.
        EXPECT_EQ(GetRecord32(stored(kShapePrefsType, kShapePrefsId).data(), 4), c.stored);
    }
    store(kShapePrefsType, kShapePrefsId, std::vector<uint8_t>(61, 0xFF));
    gApplied = 0;
    load_shape_prefs();
    EXPECT_EQ(gApplied, 0u) << "the default shape keeps its own defaults";
    EXPECT_EQ(stored(kShapePrefsType, kShapePrefsId).size(), kShapePrefsSize);
    EXPECT_EQ(GetRecord32(shapes_preferences, 0), 0x1Au);
    SetPrefsHost(PrefsHost{});
}

TEST(Prefs, UnreadableStoreGivesDefaultsWithoutFailing) {
    std::string path = static_cast<std::string>(TKVStringUTF8(TessarySettings::getPathToSettingsFileInUtf8()));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "this is not a database at all, not even close";
    std::memset(prefs, 0xAA, kPrefsSize);
    EXPECT_NO_THROW(load_prefs());
    EXPECT_EQ(std::vector<uint8_t>(prefs, prefs + kPrefsSize), defaults());
    std::remove(path.c_str());
}
