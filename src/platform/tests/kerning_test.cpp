#include "platform/kerning.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/resource.h"
#include "platform/font_list.h"
#include "platform/font_object.h"

namespace {

// ---- 'FOND' bytes ----

struct KernTable {
    uint16_t style;
    std::vector<KVKernPair> pairs;
};

void Put16(std::vector<unsigned char>& b, uint16_t v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

// A 'FOND' body with its kerning data right after the 52-byte family record.
std::vector<unsigned char> MakeFOND(std::vector<KernTable> const& tables) {
    std::vector<unsigned char> b(52, 0);
    b[20] = 0; b[21] = 0; b[22] = 0; b[23] = 52;
    Put16(b, static_cast<uint16_t>(tables.size() - 1));
    for (auto const& t : tables) {
        Put16(b, t.style);
        Put16(b, static_cast<uint16_t>(t.pairs.size()));
        for (auto const& p : t.pairs) {
            b.push_back(p.first);
            b.push_back(p.second);
            Put16(b, static_cast<uint16_t>(p.width));
        }
    }
    return b;
}

TEST(FONDKerning, StoredWidthsInEms) {
    struct Case {
        uint16_t stored;
        int32_t units;
    } const cases[] = {
        {static_cast<uint16_t>(-410), -410}, {0x8100, -256}, {0x9FFF, -0x1FFF}, {0x8000, 0},
        {0xA000, -0x6000},                   {0xFFFF, -1},   {0x7FFF, 0x7FFF},  {0, 0},
    };
    for (auto const& c : cases) EXPECT_FLOAT_EQ(DecodeFONDKernWidth(c.stored), c.units / 4096.0f) << c.stored;
}

TEST(FONDKerning, WantedStyleSwapsBitsThreeAndFour) {
    EXPECT_EQ(FONDWantedStyle(0x80000000u), 0u);
    EXPECT_EQ(FONDWantedStyle(0x67), 0x67u);
    EXPECT_EQ(FONDWantedStyle(0x08), 0x10u);
    EXPECT_EQ(FONDWantedStyle(0x10), 0x08u);
    EXPECT_EQ(FONDWantedStyle(0xFF), 0x7Fu);
}

TEST(FONDKerning, BestFittingTableWins) {
    std::vector<KernTable> tables = {
        {0x01, {{'A', 'V', 100}}},  // bold
        {0x00, {{'A', 'V', 200}}},  // plain
        {0x00, {{'A', 'V', 300}}},  // plain again: the first plain wins
        {0x10, {{'A', 'V', 400}}},  // bit 4 of the table is the font's bit 3
    };
    auto data = MakeFOND(tables);
    struct Case {
        uint32_t fontStyle;
        int16_t width;
    } const cases[] = {{0, 200}, {1, 100}, {0x08, 400}, {0x80000000u, 200}};
    for (auto const& c : cases) {
        std::vector<KVKernPair> pairs;
        ASSERT_TRUE(ReadFONDKerningPairs(data.data(), data.size(), c.fontStyle, pairs)) << c.fontStyle;
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].width, c.width) << c.fontStyle;
    }
}

TEST(FONDKerning, MissingOrDamagedDataGivesNoPairs) {
    std::vector<KVKernPair> pairs{{1, 2, 3}};
    auto good = MakeFOND({{0x00, {{'A', 'V', 5}, {'T', 'o', 6}}}});
    ASSERT_TRUE(ReadFONDKerningPairs(good.data(), good.size(), 0, pairs));
    EXPECT_EQ(pairs.size(), 2u);

    auto noOffset = good;
    noOffset[23] = 0;
    auto negativeOffset = good;
    negativeOffset[20] = 0x80;
    auto offsetPastEnd = good;
    offsetPastEnd[22] = 0x10;
    auto noTables = good;
    noTables[52] = 0xFF;
    noTables[53] = 0xFF;
    auto truncated = good;
    truncated.pop_back();
    auto negativePairs = good;
    negativePairs[56] = 0x80;
    auto allMismatch = MakeFOND({{0xFF, {{'A', 'V', 5}}}});
    std::vector<std::vector<unsigned char>> bad = {noOffset, negativeOffset, offsetPastEnd, noTables, truncated,
                                                   negativePairs, {}};
    for (std::size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(ReadFONDKerningPairs(bad[i].data(), bad[i].size(), 0, pairs)) << i;
        EXPECT_TRUE(pairs.empty()) << i;
    }
    // A table for every style bit the font lacks scores 0 and never wins.
    EXPECT_FALSE(ReadFONDKerningPairs(allMismatch.data(), allMismatch.size(), 0x00, pairs));
    EXPECT_TRUE(ReadFONDKerningPairs(allMismatch.data(), allMismatch.size(), 0x7F, pairs));
}

TEST(FONDKerning, CountedStringList) {
    std::vector<unsigned char> list = {0, 3, 2, 'a', 'b', 0, 3, 'x', 'y', 'z'};
    struct Case {
        int index;
        bool ok;
        std::string text;
    } const cases[] = {{-4, true, "ab"}, {1, true, "ab"}, {2, true, ""}, {3, true, "xyz"}, {4, false, ""}, {99, false, ""}};
    for (auto const& c : cases) {
        unsigned char out[256] = {0xEE};
        EXPECT_EQ(GetPStringAt(list.data(), list.size(), out, c.index), c.ok) << c.index;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.text) << c.index;
    }
    auto cut = list;
    cut.pop_back();  // the last string runs past the end
    unsigned char out[256];
    EXPECT_FALSE(GetPStringAt(cut.data(), cut.size(), out, 3));
}

// ---- A font whose family has a 'FOND' in the current resource file ----

class FONDResource : public testing::Test {
protected:
    void SetUp() override {
        path = (std::filesystem::temp_directory_path() / ("kerning_" + std::to_string(::getpid()) + ".rsrc")).string();
        ResourceRecord fond;
        fond.type = 0x464F4E44u;
        fond.id = 128;
        fond.name = "Test Family";
        fond.data = MakeFOND({{0x00, {{'A', 'V', -410}, {0xC0, 'V', 999}, {'A', 0xC0, 999}, {'T', 'o', static_cast<int16_t>(0x8100)}}}});
        ASSERT_EQ(WriteResourceFile(path.c_str(), {fond}), 0);
        ref = OpenResourceFileAtPath(path.c_str(), fsRdPerm);
        ASSERT_GT(ref, 0);
        TKVFont::Create(&font);
        font->SetName("Test Family Regular");
        font->SetDisplayName("Test Family");
        font->SetSize(20.0f);
    }
    void TearDown() override {
        if (font) font->Release();
        if (ref > 0) CloseResFile(ref);
        std::filesystem::remove(path);
    }
    std::string path;
    ResFileRef ref = -1;
    TKVFont* font = nullptr;
};

TEST_F(FONDResource, PairsComeFromTheFamilyResource) {
    struct Case {
        uint16_t first, second;
        float ems;
    } const cases[] = {
        {'A', 'V', -410 / 4096.0f}, {'T', 'o', -256 / 4096.0f}, {'V', 'A', 0},
        {0xC0, 'V', 0},  // characters of 128 and above never match
        {'A', 0xC0, 0},
    };
    for (auto const& c : cases)
        EXPECT_FLOAT_EQ(font->FindKerning(c.first, c.second), static_cast<float>(c.ems * 20.0)) << c.first;
    auto* source = dynamic_cast<MacKerning*>(font->Kerning());
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->UsesFontFile());
    EXPECT_EQ(source->PairCount(), 4);
}

TEST_F(FONDResource, BaseValueIsAddedAndZeroPairSkipsTheTables) {
    font->m_KerningBase = 0.125f;
    EXPECT_FLOAT_EQ(font->FindKerning(0, 0), 0.125f * 20.0f);
    ASSERT_NE(font->Kerning(), nullptr);
    EXPECT_FALSE(font->Kerning()->IsLoaded());
    EXPECT_FLOAT_EQ(font->FindKerning(0, 'A'), 0.125f * 20.0f);
    EXPECT_TRUE(font->Kerning()->IsLoaded());
    EXPECT_FLOAT_EQ(font->FindKerning('A', 'V'), (-410 / 4096.0f + 0.125f) * 20.0f);
}

TEST_F(FONDResource, AnotherFamilyFindsNoResource) {
    font->SetDisplayName("Test Famil");
    font->SetName("No Such Font Anywhere");
    EXPECT_EQ(font->FindKerning('A', 'V'), 0.0f);
    EXPECT_TRUE(font->Kerning()->IsLoaded());
}

// ---- Installed fonts: the font file's own kerning ----

TEST(FontFileKerning, DejaVuSansPairs) {
    TKVFont* found = nullptr;
    if (TFontList::GetFontList()->FindFont(TKVStringUTF8("DejaVu Sans"), found) == 0)
        GTEST_SKIP() << "no DejaVu fonts installed (Debian package fonts-dejavu-core)";
    TKVFont* font = nullptr;
    TKVFont::Create(*found, &font);
    font->m_KerningBase = 0.5f;  // made after the copy: copies do not carry it
    struct Case {
        uint16_t first, second;
        float units;  // of 2048 per em
    } const cases[] = {{'A', 'V', -131}, {'T', 'o', -348}, {'H', 'H', 0}, {'A', 0xFFFF, 0}};
    for (auto const& c : cases)
        EXPECT_FLOAT_EQ(font->FindKerning(c.first, c.second), static_cast<float>((c.units / 2048.0f + 0.5f) * 72.0))
            << c.first << " " << c.second;
    auto* source = dynamic_cast<MacKerning*>(font->Kerning());
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->UsesFontFile());
    font->Release();
}

}  // namespace
