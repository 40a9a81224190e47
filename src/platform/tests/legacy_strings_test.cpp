#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/category_name.h"
#include "platform/indexed_string.h"
#include "platform/reverse_lookup.h"
#include "platform/string_substitution.h"
#include "platform/string_table.h"

namespace fs = std::filesystem;

namespace {

// Length-prefixed string from text.
struct P {
    unsigned char b[256] = {};
    explicit P(const std::string& s) {
        b[0] = static_cast<unsigned char>(s.size());
        std::memcpy(b + 1, s.data(), s.size());
    }
    P() = default;
    std::string str() const { return std::string(reinterpret_cast<const char*>(b + 1), b[0]); }
};

class LegacyStrings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TKVStringUTF8 path;
        path.FromUTF8(TESSARY_TEST_DATA_DIR "/legacy_strings.xml");
        ASSERT_TRUE(Vimbo::Tessary::Utility::String::Table::instance()->load(path, false, false));
    }
    void TearDown() override { CStringSubstitution::getInstance()->clearOverrides(); }
};

}  // namespace

TEST_F(LegacyStrings, IndexedStringsReadTheStrCategory) {
    TKVStringUTF8 t;
    EXPECT_EQ(GetIndexString(t, 3, 7), 1);
    EXPECT_STREQ(t.GetUTF8(), "seven");
    std::wstring w;
    EXPECT_EQ(GetIndexString(w, -1, 2), 1);
    EXPECT_EQ(w, L"negative list");
    EXPECT_EQ(GetIndexString(w, 17500, 3), 1);  // an empty entry is found
    EXPECT_EQ(w, L"");

    // A miss leaves the marker in every form and does not answer 1.
    EXPECT_NE(GetIndexString(w, 9999, 1), 1);
    EXPECT_EQ(w, L"?9999_1?");
    P p;
    EXPECT_NE(GetIndexString(p.b, 9999, 1), 1);
    EXPECT_EQ(p.str(), "?9999_1?");
    EXPECT_FALSE(IndexStringExists(9999, 1));
    // A stored value equal to the marker is taken for a miss by the reader, which then asks the
    // legacy substitution; that finds the entry, so the answer is 1 with the marker as text.
    EXPECT_TRUE(IndexStringExists(4242, 1));
    w.clear();
    GetIndexString(w, 4242, 1);
    EXPECT_EQ(w, L"?4242_1?");
}

TEST_F(LegacyStrings, ReferencesResolveWithTheirFallbacks) {
    auto* sub = CStringSubstitution::getInstance();
    struct Case {
        std::string in;
        bool isRef;
        std::string out;
    } cases[] = {
        {"<str t=17500 i=001>", true, "Basic Paper"},
        {"<str t=17500 i=099>", true, "<str t=17500 i=099>"},        // no entry, no default
        {"<str t=17500 i=099>Smooth</str>", true, "Smooth"},         // the default text
        {"<str t=17500 i=003>Smooth</str>", true, ""},               // an empty entry wins
        {"<str t=17500 i=002>ignored</str>", true, "Rough Pastel"},
        {"<str t=  17500 i=1>", true, "Basic Paper"},                // scanned like the old format
        {"Plain Name", false, "Plain Name"},
        {"<str t=abc i=001>", false, "<str t=abc i=001>"},           // malformed: an ordinary name
        {"<str t=17500>", false, "<str t=17500>"},
        {"<STR t=17500 i=001>", false, "<STR t=17500 i=001>"},
        {"<str t=175000 i=001>", false, "<str t=175000 i=001>"},     // the list takes five digits
        {"<str t=17500 i=>", false, "<str t=17500 i=>"},
        {"<str t=17500 i=0012>", true, "Basic Paper"},               // the index takes three; the rest is not read
        {"<str", false, "<str"},
    };
    for (const auto& c : cases) {
        std::wstring w;
        EXPECT_EQ(sub->getDisplayString(c.in, w), c.isRef) << c.in;
        EXPECT_EQ(w_to_utf8(w), c.out) << c.in;
        P in(c.in), out;
        EXPECT_EQ(sub->getDisplayString(in.b, out.b), c.isRef) << c.in;
        EXPECT_EQ(out.str(), c.out) << c.in;
    }
    short list = 0, index = 0;
    EXPECT_TRUE(CStringSubstitution::getTags("<str t=17503 i=002>", list, index));
    EXPECT_EQ(list, 17503);
    EXPECT_EQ(index, 2);
}

TEST_F(LegacyStrings, OverridesAndPairForms) {
    auto* sub = CStringSubstitution::getInstance();
    sub->setDisplayString(L"<str t=17500 i=001>", L"My Paper");
    std::wstring w;
    EXPECT_TRUE(sub->getDisplayString(std::string("<str t=17500 i=001>"), w));
    EXPECT_EQ(w, L"My Paper");
    // The pair form with no name never consults the overrides.
    P out;
    EXPECT_TRUE(sub->getDisplayString(17500, 1, static_cast<const unsigned char*>(nullptr), out.b));
    EXPECT_EQ(out.str(), "Basic Paper");

    // On a miss the wide and length-prefixed pair forms write the marker, the narrow one nothing.
    std::wstring wide = L"untouched";
    EXPECT_FALSE(sub->getDisplayString(17500, 77, std::string("x"), wide));
    EXPECT_EQ(wide, L"?17500_77?");
    std::string narrow = "untouched";
    EXPECT_FALSE(sub->getDisplayString(17500, 77, std::string("x"), narrow));
    EXPECT_EQ(narrow, "untouched");

    CReverseLookup lookup;
    sub->setDisplayString(L"stored", L"Shown", lookup);
    P key;
    lookup.getKey(P("Shown").b, key.b);
    EXPECT_EQ(key.str(), "stored");
    sub->clearOverrides();
    EXPECT_FALSE(sub->isOverrideKey(L"stored"));
}

TEST_F(LegacyStrings, ReverseLookupFormsRecordEveryName) {
    auto* sub = CStringSubstitution::getInstance();
    CReverseLookup lookup;
    P out;
    EXPECT_TRUE(sub->getDisplayString(P("<str t=17500 i=002>").b, out.b, lookup));
    EXPECT_FALSE(sub->getDisplayString(P("Plain").b, out.b, lookup));
    std::wstring w;
    EXPECT_TRUE(sub->getDisplayString(P("<str t=17503 i=001>").b, w, lookup));
    EXPECT_EQ(w, L"Two-Point");
    P key;
    lookup.getKey(P("Rough Pastel").b, key.b);
    EXPECT_EQ(key.str(), "<str t=17500 i=002>");
    lookup.getKey(P("Plain").b, key.b);
    EXPECT_EQ(key.str(), "Plain");
    lookup.getKey(P("never added").b, key.b);
    EXPECT_EQ(key.str(), "never added");
    lookup.getKey(P("rough pastel").b, key.b);  // case counts
    EXPECT_EQ(key.str(), "rough pastel");
    lookup.add(P("Rough Pastel").b, P("second").b);
    unsigned char buf[256];
    std::memcpy(buf, P("Rough Pastel").b, 256);
    lookup.convertToKey(buf);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 1), buf[0]), "second");

    // The string-type form cuts long display strings to 255 bytes, on a character boundary.
    std::string longName(300, 'a');
    sub->setDisplayString(L"<str t=00001 i=001>", std::wstring(254, L'a') + L"é");
    P cut;
    EXPECT_TRUE(sub->getDisplayString(TKVStringUTF8(std::wstring(L"<str t=00001 i=001>")), cut.b));
    EXPECT_EQ(cut.b[0], 254);

    // A display string of more than 255 bytes still gives every length-prefixed form a defined
    // text (cut on a character boundary), and the reverse lookup records that text.
    CReverseLookup longLookup;
    P longOut;
    std::memset(longOut.b, 0xAA, sizeof longOut.b);
    EXPECT_TRUE(sub->getDisplayString(P("<str t=17001 i=001>").b, longOut.b, longLookup));
    std::string pattern;
    for (int i = 0; i < 40; ++i) pattern += "Pattern ";
    EXPECT_EQ(longOut.str(), pattern.substr(0, 255));
    P back;
    longLookup.getKey(longOut.b, back.b);
    EXPECT_EQ(back.str(), "<str t=17001 i=001>");
    std::wstring wideOut;
    EXPECT_TRUE(sub->getDisplayString(P("<str t=17001 i=001>").b, wideOut, longLookup));
    EXPECT_EQ(wideOut.size(), 255u);
    P pairOut;
    std::memset(pairOut.b, 0xAA, sizeof pairOut.b);
    EXPECT_TRUE(sub->getDisplayString(17001, 1, static_cast<const unsigned char*>(nullptr), pairOut.b));
    EXPECT_EQ(pairOut.b[0], 255);
}

TEST_F(LegacyStrings, LegacyNamesBecomeReferences) {
    TKVStringUTF8 name("Rough Pastel");
    EXPECT_TRUE(CStringSubstitution::ConvertLegacyName(name, kPaperNamesTable));
    EXPECT_STREQ(name.GetUTF8(), "<str t=17500 i=002>");
    // The search stops at the first empty entry (index 3) and compares exactly.
    TKVStringUTF8 other("rough pastel");
    EXPECT_FALSE(CStringSubstitution::ConvertLegacyName(other, kPaperNamesTable));
    EXPECT_STREQ(other.GetUTF8(), "rough pastel");
    TKVStringUTF8 none("Anything");
    EXPECT_FALSE(CStringSubstitution::ConvertLegacyName(none, kWeaveNamesTable));
    // An entry too long for the length-prefixed form cannot match, but the search reads on.
    TKVStringUTF8 linen("Linen");
    EXPECT_TRUE(CStringSubstitution::ConvertLegacyName(linen, kPatternNamesTable));
    EXPECT_STREQ(linen.GetUTF8(), "<str t=17001 i=002>");
    P key;
    EXPECT_TRUE(CStringSubstitution::getInstance()->getKeyFromLegacyString(P("Two-Point").b, 17503, key.b));
    EXPECT_EQ(key.str(), "<str t=17503 i=001>");
    EXPECT_FALSE(CStringSubstitution::getInstance()->getKeyFromLegacyString(P("Nope").b, 17503, key.b));
    EXPECT_EQ(key.b[0], 0);
}

TEST_F(LegacyStrings, BrushVariantFilesGiveTheirPair) {
    const fs::path dir = fs::temp_directory_path() / "tessary_variant_test";
    fs::create_directories(dir);
    struct Case {
        const char* text;
        bool ok;
        short list, index;
    } cases[] = {
        {"<brush><format-control-parameters substitution-table=\"17500\" substitution-index=\"12\"/></brush>", true, 17500, 12},
        {"<brush><format-control-parameters other=\"1\"/><format-control-parameters substitution-index=\"3\" "
         "substitution-table=\"5\"/></brush>", true, 5, 3},
        {"<brush><format-control-parameters substitution-table=\"7\"/></brush>", false, -9, -9},
        {"<brush><format-control-parameters substitution-table=\"7\" substitution-index=\"8\"/>", false, 7, 8},  // unclosed: parse error
        {"<brush><broken", false, -9, -9},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "variant.xml";
        { std::ofstream(file) << c.text; }
        short list = -9, index = -9;
        TKVStringUTF8 path;
        path.FromUTF8(file.c_str());
        EXPECT_EQ(CStringSubstitution::getSubstitutionIndex(path, list, index), c.ok) << c.text;
        EXPECT_EQ(list, c.list) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
    short list = -9, index = -9;
    EXPECT_FALSE(CStringSubstitution::getSubstitutionIndex(TKVStringUTF8("/no/such/file.xml"), list, index));
    fs::remove_all(dir);
}

TEST_F(LegacyStrings, CategoryTableLoadsLooksUpAndOverrides) {
    const fs::path base = fs::temp_directory_path() / "tessary_category_lookup";
    {
        std::ofstream out(base.string() + ".xml");
        out << "<brush-category-lookup>\n"
            << "<entry list=\"5000\" index=\"1\" name=\"Old Pencils\"/>\n"
            << "<entry list=\"5000\" index=\"9\" name=\"Markers\"/>\n"
            << "<entry list=\"5000\" index=\"2\" name=\"Old Pens\"/>\n"
            << "<entry list=\"0\" index=\"3\" name=\"Stops Here\"/>\n"
            << "<entry list=\"5000\" index=\"2\" name=\"Never Read\"/>\n"
            << "</brush-category-lookup>\n";
    }
    auto* table = CCategoryNameLookupTable::getInstance();
    TKVStringUTF8 path;
    path.FromUTF8((base.string() + "/").c_str());  // a trailing "/" reads the same file
    table->load(path);
    EXPECT_EQ(table->size(), 3u);
    P name, key;
    EXPECT_TRUE(table->getName(P("Old Pencils").b, name.b));
    EXPECT_EQ(name.str(), "Pencils");
    EXPECT_TRUE(table->getName(P("Markers").b, name.b));
    EXPECT_EQ(name.str(), "Markers");  // no entry 5000_9: the legacy name itself
    EXPECT_FALSE(table->getName(P("Never Read").b, name.b));
    EXPECT_EQ(name.str(), "Never Read");
    // Same buffer in and out.
    P both("Pens");
    EXPECT_TRUE(table->getKey(both.b, both.b));
    EXPECT_EQ(both.str(), "Old Pens");

    table->setName(P("Old Pens").b, P("Inks").b);
    EXPECT_TRUE(table->isOverrideKey("Old Pens"));
    EXPECT_TRUE(table->getName(P("Old Pens").b, name.b));
    EXPECT_EQ(name.str(), "Inks");
    EXPECT_FALSE(table->getKey(P("Inks").b, key.b));  // overrides take no part in getKey
    table->clearOverrides();

    // A first line without the marker loads nothing.
    { std::ofstream(base.string() + ".xml") << "<?xml version=\"1.0\"?>\n<brush-category-lookup>\n"; }
    table->load(path);
    EXPECT_EQ(table->size(), 0u);
    fs::remove(base.string() + ".xml");
}
