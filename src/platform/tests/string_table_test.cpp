#include "platform/string_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/xml.h"

using Vimbo::Tessary::Utility::String::GetResourceFolder;
using Vimbo::Tessary::Utility::String::SetResourceFolder;
using Vimbo::Tessary::Utility::String::SetTableServices;
using Vimbo::Tessary::Utility::String::Table;
using Vimbo::Tessary::Utility::String::TableServices;
namespace fs = std::filesystem;

namespace {

std::wstring brandShort() {
    return L"Short";
}
std::wstring brandSimple() {
    return L"Simple";
}
std::wstring brandFull() {
    return L"Full Name";
}
std::wstring brandYear() {
    return L"2031";
}

// A resource folder of our own, with the six resources written per test.
class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "strings_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directories(fs::path(dir_) / "Framework");
        SetResourceFolder(TKVStringUTF8(dir_));
        TableServices services = {};
        services.getShortProductName = &brandShort;
        services.getSimpleProductName = &brandSimple;
        services.getFullProductName = &brandFull;
        services.getCopyrightYear = &brandYear;
        SetTableServices(&services);
        Table::finalize();
    }
    void TearDown() override {
        Table::finalize();
        SetTableServices(nullptr);
        SetResourceFolder(TKVStringUTF8(""));
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string write(std::string const& name, std::string const& body) {
        const std::string path = (fs::path(dir_) / name).string();
        std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" << body;
        return path;
    }
    std::string dir_;
};

} // namespace

TEST_F(StringTableTest, LaterResourcesOverrideEarlierOnesKeyByKey) {
    write("Framework/Qbr_StringData.xml",
          "<s><category key='Menu'><string key='Open' value='qbr open'/><string key='Quit' value='qbr quit'/>"
          "</category></s>");
    write("TessaryStrings.xml",
          "<s><category key='Menu'><string key='Open' value='tessary open'/></category></s>");
    write("StringData.xml", "<s><category key='Other'><string key='X' value='x'/></category></s>");
    write("LocalizableConfig.xml",
          "<s><category key='Menu'><string key='Save' value='config save'/></category></s>");
    Table* t = Table::instance();
    EXPECT_EQ(t, Table::instance());
    EXPECT_EQ(t->getString(L"Menu", L"Open"), L"tessary open");
    EXPECT_EQ(t->getString(L"Menu", L"Quit"), L"qbr quit");
    EXPECT_EQ(t->getString(L"Menu", L"Save"), L"config save");
    // Each file counts its indices from 0 again, so two entries share index 0.
    EXPECT_EQ(t->getIndex(L"Menu", L"Open"), 0);
    EXPECT_EQ(t->getIndex(L"Menu", L"Quit"), 1);
    EXPECT_EQ(t->getIndex(L"Menu", L"Save"), 0);
    EXPECT_EQ(t->getString(L"Menu", 0u), L"tessary open"); // first in key order
    EXPECT_EQ(t->getKey(L"Menu", 1u), L"Quit");
    EXPECT_EQ(t->getString(L"Menu", 7u), L"");
    EXPECT_EQ(t->getKey(L"Nope", 0u), L"");
    // Two resources were absent: reported, not fatal.
    EXPECT_EQ(t->missingResources(),
              (std::vector<std::wstring>{L"BrandedStrings.xml", L"SubstitutionTables.xml"}));
}

TEST_F(StringTableTest, MissingKeysReadAsTheKeyBetweenQuestionMarks) {
    Table* t = Table::instance(); // no resources at all
    EXPECT_EQ(t->missingResources().size(), 6u);
    EXPECT_EQ(t->getString(L"Menu", L"Foo"), L"?Foo?");
    bool found = true;
    EXPECT_EQ(t->getString(L"Menu", L"Foo", found), L"?Foo?");
    EXPECT_FALSE(found);
    EXPECT_EQ(t->getIndex(L"Menu", L"Foo"), 0);
    EXPECT_FALSE(t->stringExists(L"Menu", L"Foo"));
    // A lookup never adds the category it looked for.
    std::vector<std::string> out;
    t->getQbrCategory("Menu", out);
    EXPECT_TRUE(out.empty());
}

TEST_F(StringTableTest, CombinedKeysSplitAtTheFirstSeparator) {
    write(
        "TessaryStrings.xml",
        "<s><category key='Menu'><string key='Open|Recent' value='recent'/><string key='Open' value='open'/>"
        "</category><category key='Caf\xc3\xa9'><string key='k' value='v'/></category></s>");
    Table* t = Table::instance();
    EXPECT_EQ(t->getString(std::string("Menu|Open|Recent")), L"recent");
    EXPECT_EQ(t->getString(std::string("Menu|Open")), L"open");
    EXPECT_EQ(t->getString(std::string("Caf\xc3\xa9|k")), L"v");
    EXPECT_EQ(t->getString(std::string("Menu|Nope")), L"?Nope?");
    EXPECT_EQ(t->getString(std::string("no separator")), L"no separator");
    EXPECT_EQ(t->getString(std::wstring(L"Menu/Open"), '/'), L"open");
    EXPECT_TRUE(t->stringExists(std::string("Menu|Open"), '|'));
    EXPECT_TRUE(t->stringExists(std::wstring(L"Menu|Open|Recent"), '|'));
    EXPECT_FALSE(t->stringExists(std::string("MenuOpen"), '|'));
}

TEST_F(StringTableTest, WhichStringElementsAreTaken) {
    write("TessaryStrings.xml",
          "<s>"
          "<string key='early' value='before any category'/>"
          "<category key=''><string key='a' value='empty category name keeps none'/></category>"
          "<category key='C'>"
          "<string key='mac' value='m' os='mac'/>"
          "<string key='win' value='w' os='win'/>"
          "<string key='blank' value='b' os=''/>"
          "<string key='novalue'/>"
          "<string value='no key'/>"
          "<string key='' value='empty key'/>"
          "<string key='empty' value=''/>"
          "<string key='dup' value='first' value2='x'/>"
          "</category>"
          "<string key='after' value='still in C'/>"
          "<other key='x' value='y'/>"
          "</s>");
    Table* t = Table::instance();
    EXPECT_FALSE(t->stringExists(L"C", L"early"));
    EXPECT_FALSE(t->stringExists(L"", L"a"));
    EXPECT_EQ(t->getIndex(L"C", L"mac"), 0);
    EXPECT_FALSE(t->stringExists(L"C", L"win"));
    EXPECT_EQ(t->getIndex(L"C", L"blank"), 1); // the skipped string took no index
    EXPECT_FALSE(t->stringExists(L"C", L"novalue"));
    EXPECT_TRUE(t->stringExists(L"C", L"empty"));
    EXPECT_EQ(t->getString(L"C", L"empty"), L"");
    EXPECT_EQ(t->getIndex(L"C", L"empty"), 2);
    EXPECT_EQ(t->getString(L"C", L"after"), L"still in C");
    EXPECT_FALSE(t->stringExists(L"C", L"x"));
}

TEST_F(StringTableTest, BrandTokensFirstOccurrenceOnly) {
    write("BrandedStrings.xml",
          "<s><category key='B'>"
          "<string key='twice' value='{ShortProductName} and {ShortProductName}'/>"
          "<string key='all' value='{FullProductName}/{SimpleProductName}/{CopyrightYear}/{betatag}.'/>"
          "</category></s>");
    write("TessaryStrings.xml", "<s><category key='T'>"
                                "<string key='plain' value='{ShortProductName}'/>"
                                "<string key='asked' value='{ShortProductName}' branded='true'/>"
                                "<string key='upper' value='{ShortProductName}' branded='TRUE'/>"
                                "</category></s>");
    Table* t = Table::instance();
    EXPECT_EQ(t->getString(L"B", L"twice"), L"Short and {ShortProductName}");
    EXPECT_EQ(t->getString(L"B", L"all"), L"Full Name/Simple/2031/.");
    EXPECT_EQ(t->getString(L"T", L"plain"), L"{ShortProductName}");
    EXPECT_EQ(t->getString(L"T", L"asked"), L"Short");
    EXPECT_EQ(t->getString(L"T", L"upper"), L"{ShortProductName}");
}

TEST_F(StringTableTest, PrivateTableWithTheAmpersandRule) {
    const std::string path =
        write("MenuStrings.xml", "<s><category key='M'><string key='f' value='&amp;File &amp; Edit'/>"
                                 "<string key='n' value='none'/></category></s>");
    Table menus;
    EXPECT_TRUE(menus.load(TKVStringUTF8(path), false, true));
    EXPECT_EQ(menus.getString(L"M", L"f"), L"File & Edit");
    EXPECT_EQ(menus.getString(L"M", L"n"), L"none");
    std::vector<std::string> texts = {"kept"};
    menus.getQbrCategory("M", texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"kept", "File & Edit", "none"}));
}

TEST_F(StringTableTest, BrokenResourceKeepsWhatWasReadBeforeTheError) {
    write("TessaryStrings.xml",
          "<s><category key='C'><string key='a' value='1'/><string key='b' value=\"2'/></s>");
    write("StringData.xml", "<s><category key='C'><string key='z' value='\xff'/></category></s>");
    write("LocalizableConfig.xml", "<s><category key='D'><string key='c' value='3'/></category></s>");
    Table* t = Table::instance();
    EXPECT_EQ(t->getString(L"C", L"a"), L"1");
    EXPECT_FALSE(t->stringExists(L"C", L"b"));
    EXPECT_FALSE(t->stringExists(L"C", L"z"));
    EXPECT_EQ(t->getString(L"D", L"c"), L"3");

    Table other;
    EXPECT_FALSE(other.load(TKVStringUTF8((fs::path(dir_) / "TessaryStrings.xml").string()), false, false));
    EXPECT_FALSE(other.load(TKVStringUTF8((fs::path(dir_) / "absent.xml").string()), false, false));
}

TEST_F(StringTableTest, ResourcesAreReadAsUtf8WhateverTheirDeclaration) {
    const std::string path = (fs::path(dir_) / "TessaryStrings.xml").string();
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                             "<s><category key='C'><string key='k' value='caf\xc3\xa9'/>"
                                             "<string key='z' value='\xe9'/></category></s>";
    Table* t = Table::instance();
    EXPECT_EQ(t->getString(L"C", L"k"), L"caf\u00e9"); // not the two Latin-1 characters
    EXPECT_FALSE(t->stringExists(L"C", L"z")) << "a Latin-1 byte is malformed UTF-8 and ends the file";
}

TEST_F(StringTableTest, FinalizeRebuildsFromTheResources) {
    write("TessaryStrings.xml", "<s><category key='C'><string key='a' value='old'/></category></s>");
    EXPECT_EQ(Table::instance()->getString(L"C", L"a"), L"old");
    write("TessaryStrings.xml", "<s><category key='C'><string key='a' value='new'/></category></s>");
    EXPECT_EQ(Table::instance()->getString(L"C", L"a"), L"old");
    Table::finalize();
    EXPECT_EQ(Table::instance()->getString(L"C", L"a"), L"new");
}

TEST_F(StringTableTest, ResourceNamesCannotLeaveTheFolder) {
    const std::string outside = (fs::path(dir_).parent_path() / "outside_strings.xml").string();
    Table* t = Table::instance();
    TKVStringUTF8 path;
    EXPECT_FALSE(Vimbo::Tessary::Utility::String::GetTableServices().getLocalizedResource(
        TKVStringUTF8("../outside_strings.xml"), path, false));
    EXPECT_FALSE(Vimbo::Tessary::Utility::String::GetTableServices().getLocalizedResource(
        TKVStringUTF8(outside), path, false));
    EXPECT_FALSE(Vimbo::Tessary::Utility::String::GetTableServices().getLocalizedResource(
        TKVStringUTF8("Framework"), path, false));
    (void)t;
}

// The program's own resources are well-formed and all six are present.
TEST(StringTableResources, ShippedResourcesLoadCleanly) {
    for (char const* name : {"Framework/Qbr_StringData.xml", "TessaryStrings.xml", "BrandedStrings.xml",
                             "StringData.xml", "SubstitutionTables.xml", "LocalizableConfig.xml"}) {
        SCOPED_TRACE(name);
        Table table;
        EXPECT_TRUE(table.load(TKVStringUTF8(std::string(TESSARY_RESOURCE_DIR) + "/" + name), false, false));
    }
    SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
    Table::finalize();
    Table* t = Table::instance();
    EXPECT_TRUE(t->missingResources().empty());
    EXPECT_EQ(t->getString(L"Common", L"OK"), L"OK");
    const std::wstring about = t->getString(L"Brand", L"AboutTitle");
    EXPECT_EQ(about.find(L'{'), std::wstring::npos) << "brand token left in a branded string";
    Table::finalize();
    SetResourceFolder(TKVStringUTF8(""));
}
