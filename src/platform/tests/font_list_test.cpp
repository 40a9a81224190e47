#include "platform/font_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "platform/kerning.h"
#include "platform_test_support.h"

namespace {

using platform_test::Utf8;

// Makes a font for the list tests; the caller owns the one reference.
TKVFont* MakeFont(char const* full, char const* family, char const* style, KVFontType type = 0, short number = 0,
                  uint32_t fontStyle = kKVFontStyleDefault) {
    TKVFont* font = nullptr;
    TKVFont::Create(&font);
    font->SetName(full);
    font->SetDisplayName(family);
    font->SetStyleName(style);
    font->SetFontType(type);
    font->SetFontNum(number);
    font->SetFontStyle(fontStyle);
    return font;
}

// Inserts and drops the builder's reference; answers InsertFontOrdered's result.
bool Insert(TFontList& list, TKVFont* font) {
    bool added = list.InsertFontOrdered(font);
    font->Release();
    return added;
}


std::string FontNames(TFontList const& list) {
    std::string out;
    for (uint32_t i = 0; i < list.CountFonts(); ++i) {
        if (i) out += '|';
        out += Utf8(list.At(static_cast<int>(i))->Name());
    }
    return out;
}

TEST(FontObject, DefaultsAndQueryInterface) {
    TKVFont* font = nullptr;
    TKVFont::Create(&font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFontType(), 255);
    EXPECT_EQ(font->GetFontStyle(), 0x80000000u);
    EXPECT_EQ(font->GetSize(), 72.0f);
    EXPECT_EQ(font->GetWeight(), 400u);
    EXPECT_EQ(font->GetFontNum(), 0);
    EXPECT_EQ(font->m_KerningBase, 0.0f);
    void* out = font;
    EXPECT_EQ(font->QueryInterface(KVGUID{}, &out), static_cast<KVErr>(0x80014002u));
    EXPECT_EQ(out, nullptr);
    // A second Create through the same out-pointer releases the first font.
    TKVFont::Create(&font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Release(), 0);
}

TEST(FontObject, CloneCopiesTheDefinitionOnly) {
    TKVFont* font = MakeFont("Alpha Bold", "Alpha", "Bold", 1, 7, 0x3);
    font->SetPostscriptName("Alpha-Bold");
    font->SetSize(12.5f);
    font->SetWeight(700);
    font->m_MatchTag = 9;
    font->m_KerningBase = 0.25f;
    font->SetCallBacks([](TOutlinePoint const&, bool, void*) { return 0; }, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(font->FindKerning(0, 0), 0.0f);  // makes the kerning source
    ASSERT_NE(font->Kerning(), nullptr);

    IKVFont* copy = nullptr;
    font->Clone(&copy);
    ASSERT_NE(copy, nullptr);
    TKVStringUTF8 s;
    copy->GetName(s);
    EXPECT_EQ(Utf8(s), "Alpha Bold");
    copy->GetDisplayName(s);
    EXPECT_EQ(Utf8(s), "Alpha");
    copy->GetStyleName(s);
    EXPECT_TRUE(s.IsEmpty());
    copy->GetPostscriptName(s);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(copy->GetFontNum(), 7);
    EXPECT_EQ(copy->GetFontType(), 1);
    EXPECT_EQ(copy->GetFontStyle(), 0x3u);
    EXPECT_EQ(copy->GetSize(), 12.5f);
    EXPECT_EQ(copy->GetWeight(), 700u);
    auto* copyFont = dynamic_cast<TKVFont*>(copy);
    ASSERT_NE(copyFont, nullptr);
    EXPECT_EQ(copyFont->m_MatchTag, 9u);
    EXPECT_EQ(copyFont->m_KerningBase, 0.0f);
    EXPECT_EQ(copyFont->Kerning(), nullptr);
    // No font of this name is installed: outlining the copy fails and measures nothing. (That a
    // copy takes no callbacks is shown with an installed font in the glyph outline tests.)
    TKVCharacterMetrics metrics;
    metrics.fAdvanceWidth = -1;
    EXPECT_EQ(copyFont->BuildOutline('A', metrics, nullptr), static_cast<int>(0x80010001u));
    EXPECT_EQ(metrics.fAdvanceWidth, -1.0f);

    // Assigning over a font drops its kerning source.
    font->CopyData(copy);
    EXPECT_EQ(copyFont->Kerning(), nullptr);
    copyFont->FindKerning(0, 0);
    ASSERT_NE(copyFont->Kerning(), nullptr);
    *copyFont = *font;
    EXPECT_EQ(copyFont->Kerning(), nullptr);
    copy->Release();
    font->Release();
}

TEST(FontObject, CopiesMayReplaceTheirOwnSource) {
    // The out-pointer holds the source's only reference: the copy must be made before it goes.
    TKVFont* font = MakeFont("Rho Bold", "Rho", "Bold", 0, 2);
    TKVFont::Create(*font, &font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Utf8(font->Name()), "Rho Bold");
    IKVFont* self = font;
    font->Clone(&self);
    ASSERT_NE(self, nullptr);
    TKVStringUTF8 name;
    self->GetName(name);
    EXPECT_EQ(Utf8(name), "Rho Bold");
    EXPECT_EQ(self->GetFontNum(), 2);
    EXPECT_EQ(self->Release(), 0);
}

TEST(FontObject, CopyFontDefCopiesOnlyTheDefinition) {
    TKVFont* source = MakeFont("Beta", "Beta Family", "Italic", 1, 3, 0x5);
    source->m_PlatformFont = 42;
    TKVFont* target = MakeFont("Old", "Old Family", "Regular", 0, 1, 0x1);
    source->CopyFontDef(*target);
    EXPECT_EQ(Utf8(target->Name()), "Beta");
    EXPECT_EQ(Utf8(target->DisplayName()), "Beta Family");
    EXPECT_EQ(Utf8(target->StyleName()), "Regular");
    EXPECT_EQ(target->GetFontNum(), 3);
    EXPECT_EQ(target->GetFontType(), 1);
    EXPECT_EQ(target->GetFontStyle(), 0x1u);
    EXPECT_EQ(target->m_PlatformFont, 42u);
    source->Release();
    target->Release();
}

TEST(FontList, SortsByFamilyInByteOrderKeepingInsertionOrder) {
    TFontList* list = new TFontList();
    EXPECT_TRUE(Insert(*list, MakeFont("alpha Regular", "alpha", "Regular")));
    EXPECT_TRUE(Insert(*list, MakeFont("Zeta Regular", "Zeta", "Regular")));
    EXPECT_TRUE(Insert(*list, MakeFont("Beta Bold", "Beta", "Bold")));
    EXPECT_TRUE(Insert(*list, MakeFont("Beta Light", "Beta", "Light")));
    EXPECT_EQ(FontNames(*list), "Beta Bold|Beta Light|Zeta Regular|alpha Regular");
    EXPECT_EQ(list->m_Type0Count, 4);
    EXPECT_EQ(list->m_InsertCount, 4);
    list->Release();
}

TEST(FontList, MergesFontsOfTheSameFamilyAndStyle) {
    constexpr uint32_t Y = kKVFontStyleYields;
    struct Case {
        char const* what;
        KVFontType entryType;
        uint32_t entryStyle;
        KVFontType newType;
        uint32_t newStyle;
        bool replaced;
    } const cases[] = {
        {"same kind: first wins", 0, 0, 0, 0, false},
        {"kind 1 wins over 0", 0, 0, 1, 0, true},
        {"kind 0 never replaces 1", 1, 0, 0, 0, false},
        {"both kind 1: first wins", 1, 0, 1, 0, false},
        {"yielding entry gives way", 1, Y, 0, 0, true},
        {"yielding newcomer is dropped", 0, 0, 1, Y, false},
        {"both yield: kind decides", 0, Y, 1, Y, true},
    };
    for (auto const& c : cases) {
        TFontList* list = new TFontList();
        ASSERT_TRUE(Insert(*list, MakeFont("Gamma Old", "Gamma", "Regular", c.entryType, 1, c.entryStyle)));
        TKVFont* newcomer = MakeFont("Gamma New", "Gamma", "Regular", c.newType, 2, c.newStyle);
        newcomer->m_KerningBase = 0.5f;
        EXPECT_FALSE(list->InsertFontOrdered(newcomer)) << c.what;
        EXPECT_EQ(newcomer->AddRef(), 2) << c.what;  // the list took no reference
        newcomer->Release();
        newcomer->Release();
        ASSERT_EQ(list->CountFonts(), 1u) << c.what;
        TKVFont* entry = list->At(0);
        EXPECT_EQ(Utf8(entry->Name()), c.replaced ? "Gamma New" : "Gamma Old") << c.what;
        EXPECT_EQ(entry->GetFontNum(), c.replaced ? 2 : 1) << c.what;
        EXPECT_EQ(entry->m_KerningBase, c.replaced ? 0.5f : 0.0f) << c.what;
        KVFontType finalType = c.replaced ? c.newType : c.entryType;
        EXPECT_EQ(list->m_Type1Count, finalType == 1 ? 1 : 0) << c.what;
        EXPECT_EQ(list->m_Type0Count, finalType == 0 ? 1 : 0) << c.what;
        EXPECT_EQ(list->m_InsertCount, 1) << c.what;
        list->Release();
    }
}

TEST(FontList, OtherKindsAreNeverMergedAndGoAfterTheirFamily) {
    TFontList* list = new TFontList();
    Insert(*list, MakeFont("Delta Regular", "Delta", "Regular"));
    Insert(*list, MakeFont("Delta Bold", "Delta", "Bold"));
    Insert(*list, MakeFont("Epsilon Regular", "Epsilon", "Regular"));
    EXPECT_TRUE(Insert(*list, MakeFont("Delta Regular 5", "Delta", "Regular", 5)));
    EXPECT_EQ(FontNames(*list), "Delta Regular|Delta Bold|Delta Regular 5|Epsilon Regular");
    EXPECT_EQ(list->m_Type0Count, 3);
    EXPECT_EQ(list->m_InsertCount, 4);
    list->Release();
}

TEST(FontList, FindFontByNameKindAndSelector) {
    TFontList* list = new TFontList();
    Insert(*list, MakeFont("Theta Regular", "Theta", "Regular", 0, 4));
    Insert(*list, MakeFont("Iota Regular", "Iota", "Regular", 0, 0));
    TKVFont* tagged = MakeFont("Kappa Regular", "Kappa", "Regular", 1, 5);
    tagged->m_MatchTag = 77;
    Insert(*list, tagged);
    ASSERT_EQ(FontNames(*list), "Iota Regular|Kappa Regular|Theta Regular");

    struct Case {
        char const* name;
        KVFontType type;
        unsigned selector;
        int position;
        char const* found;
    } const cases[] = {
        {"theta regular", 255, 0, 3, "Theta Regular"},   // case is ignored
        {"Kappa Regular", 1, 77, 2, "Kappa Regular"},
        {"Kappa Regular", 0, 0, 0, "Iota Regular"},      // wrong kind: fallback (font number 0)
        {"Kappa Regular", 255, 78, 0, "Iota Regular"},   // wrong selector
        {"Theta", 255, 0, 0, "Iota Regular"},            // a family name is not a full name
    };
    for (auto const& c : cases) {
        TKVFont* out = nullptr;
        EXPECT_EQ(list->FindFont(TKVStringUTF8(c.name), c.type, 0, c.selector, out, -1), c.position) << c.name;
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Utf8(out->Name()), c.found) << c.name;
    }

    // The interface form hands out a reference of its own.
    IKVFont* font = nullptr;
    EXPECT_EQ(list->FindFont(TKVStringUTF8("THETA REGULAR"), &font), 3);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->AddRef(), 3);
    font->Release();
    font->Release();
    font = nullptr;
    list->Release();
}

TEST(FontList, FallbackWithoutFontNumberZeroIsTheFirstEntry) {
    TFontList* list = new TFontList();
    TKVFont* out = nullptr;
    EXPECT_EQ(list->FindFont(TKVStringUTF8("Nothing"), out), 0);
    EXPECT_EQ(out, nullptr);  // empty list
    Insert(*list, MakeFont("Nu Regular", "Nu", "Regular", 0, 3));
    Insert(*list, MakeFont("Mu Regular", "Mu", "Regular", 0, 2));
    EXPECT_EQ(list->FindFont(TKVStringUTF8("Nothing"), out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Utf8(out->Name()), "Mu Regular");
    EXPECT_EQ(list->FindFontNum(3, out), 1);
    EXPECT_EQ(Utf8(out->Name()), "Nu Regular");
    list->Release();
}

TEST(FontList, GetFontCountsReferencesAndStopsAtTheCount) {
    TFontList* list = new TFontList();
    Insert(*list, MakeFont("Omicron", "Omicron", "Regular"));
    IKVFont* font = nullptr;
    list->GetFont(0, &font);
    ASSERT_NE(font, nullptr);
    list->GetFont(1, &font);  // releases the previous one and leaves null
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(list->At(1), nullptr);
    EXPECT_EQ(list->At(-1), nullptr);
    EXPECT_EQ(list->At(0)->AddRef(), 2);  // only the list's own reference is left
    list->At(0)->Release();
    EXPECT_EQ(list->GetFontCount(), 1u);
    list->Release();
}

// ---- The process-wide list ----

TEST(FontListLifetime, AListTakenBeforeARebuildStaysReadableUntilShutDown) {
    TFontList* old = TFontList::GetFontList();
    ASSERT_NE(old, nullptr);
    const uint32_t count = old->GetFontCount();
    TFontList* rebuilt = TFontList::BuildFontList(false);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, old);
    EXPECT_EQ(TFontList::GetFontList(), rebuilt);
    // The caller took no reference: the replaced list must still be whole.
    EXPECT_EQ(old->GetFontCount(), count);
    for (uint32_t i = 0; i < count; ++i) EXPECT_FALSE(old->At(static_cast<int>(i))->Name().IsEmpty());
    EXPECT_EQ(old->AddRef(), 2);  // the process still holds it
    old->Release();
    TFontList::ShutDown();
    TFontList* fresh = TFontList::GetFontList();  // built again after shutdown
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetFontCount(), count);
}

// ---- The installed fonts ----

class InstalledFonts : public testing::Test {
protected:
    void SetUp() override {
        list = TFontList::GetFontList();
        ASSERT_NE(list, nullptr);
        TKVFont* out = nullptr;
        if (list->FindFont(TKVStringUTF8("DejaVu Sans"), out) == 0)
            GTEST_SKIP() << "no DejaVu fonts installed (Debian package fonts-dejavu-core)";
    }
    TFontList* list = nullptr;
};

TEST_F(InstalledFonts, ListIsSortedMergedAndNamed) {
    EXPECT_EQ(TFontList::GetFontList(), list);  // built once
    std::set<std::pair<std::string, std::string>> seen;
    for (uint32_t i = 0; i < list->CountFonts(); ++i) {
        TKVFont* font = list->At(static_cast<int>(i));
        ASSERT_NE(font, nullptr);
        EXPECT_FALSE(font->Name().IsEmpty());
        EXPECT_FALSE(font->DisplayName().IsEmpty());
        EXPECT_EQ(font->GetFontType(), 0);
        EXPECT_EQ(font->GetFontStyle(), 0x80000000u);
        if (i > 0) {
            EXPECT_FALSE(font->DisplayName() < list->At(static_cast<int>(i - 1))->DisplayName());
        }
        EXPECT_TRUE(seen.insert({Utf8(font->DisplayName()), Utf8(font->StyleName())}).second)
            << Utf8(font->Name());
    }
    TKVFont* bold = nullptr;
    ASSERT_GT(list->FindFont(TKVStringUTF8("dejavu sans bold"), bold), 0);
    EXPECT_EQ(Utf8(bold->DisplayName()), "DejaVu Sans");
    EXPECT_EQ(Utf8(bold->StyleName()), "Bold");
    EXPECT_EQ(Utf8(bold->PostscriptName()), "DejaVuSans-Bold");
    EXPECT_EQ(list->At(static_cast<int>(list->FindFont(TKVStringUTF8("DejaVu Sans Bold"), bold) - 1)), bold);
}

TEST_F(InstalledFonts, SystemFontNameIsKept) {
    TKVStringUTF8 const* name = TKVFont::GetSystemFontName();
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->IsEmpty());
    EXPECT_EQ(TKVFont::GetSystemFontName(), name);
}

}  // namespace
