#include "platform/presets_serializer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/preset_list.h"
#include "platform/xml.h"
#include "platform/zelq_pref.h"

namespace {

namespace fs = std::filesystem;
namespace DB = Vimbo::Tessary::DataBinding;
namespace XML = Vimbo::Tessary::Utility::XML;
using Vimbo::Tessary::Framework::PresetObjectList;
using Vimbo::Tessary::Framework::PresetSourceServices;
using Vimbo::Tessary::Framework::PresetsSerializer;
using Vimbo::Tessary::Framework::SetPresetSourceServices;
using Names = std::vector<DB::WString>;

// A data source as the fake door sees it. Numeric sources refuse text that is not a number, as the
// real numeric sources do.
struct FakeSource {
    std::string name;
    std::wstring value;
    bool numeric = false;
    bool serializable = true;
    int sets = 0;
};

std::map<std::string, FakeSource*> gRegistry;
std::wstring gPresetsFolder;

FakeSource* fake(DB::IDataSource* s) { return reinterpret_cast<FakeSource*>(s); }
FakeSource* fake(DB::IDataSourceSerializable* s) { return reinterpret_cast<FakeSource*>(s); }
const FakeSource* fake(const DB::IDataSourceSerializable* s) { return reinterpret_cast<const FakeSource*>(s); }
DB::IDataSource* asSource(FakeSource* f) { return reinterpret_cast<DB::IDataSource*>(f); }

std::wstring fakeFolder() { return gPresetsFolder; }
DB::IDataSource* fakeFind(const std::string& name, bool) {
    auto it = gRegistry.find(name);
    return it == gRegistry.end() ? nullptr : asSource(it->second);
}
DB::IDataSourceSerializable* fakeSerializable(DB::IDataSource* s) {
    return fake(s)->serializable ? reinterpret_cast<DB::IDataSourceSerializable*>(s) : nullptr;
}
std::string fakeName(const DB::IDataSourceSerializable* s) { return fake(s)->name; }
void fakeToString(DB::IDataSourceSerializable* s, std::wstring& text) { text = fake(s)->value; }
void fakeFromString(DB::IDataSourceSerializable* s, const std::wstring& text) {
    FakeSource* f = fake(s);
    if (f->numeric && (text.empty() || text.find_first_not_of(L"0123456789-+.eEdD") != std::wstring::npos))
        throw DB::ZelqPref::Detail::BadConversion();
    f->value = text;
    ++f->sets;
}

const char kGuides[] = R"(<?xml version="1.0" encoding="utf-8"?>
<presets ID="Guides">
	<preset-format protected="true">
		<datasource name="A" />
		<datasource name="B" />
	</preset-format>
	<preset-format>
		<datasource name="C" />
		<datasource name="A" />
	</preset-format>
	<preset-list protected="true">
		<preset name="Flat">
			<datasource name="A">flat-a</datasource>
			<datasource name="B">1</datasource>
		</preset>
		<preset name="Wide" default="true">
			<datasource name="A">wide-a</datasource>
			<datasource name="B">2</datasource>
		</preset>
		<preset name="Odd" default="True" />
	</preset-list>
	<preset-list>
		<preset name="Mine">
			<datasource name="A">mine-a</datasource>
			<datasource name="B">3</datasource>
			<datasource name="Z">ignored</datasource>
		</preset>
		<preset name="mine" default="true" />
		<preset />
		<preset name="Twice"><datasource name="A">first</datasource></preset>
		<preset name="Twice"><datasource name="A">second</datasource></preset>
	</preset-list>
	<preset-list protected="1">
		<preset name="NotReallyProtected" />
	</preset-list>
</presets>
)";

class PresetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "presets_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        folder = root / "Presets";
        fs::create_directories(folder);
        gPresetsFolder = folder.wstring();
        gRegistry.clear();
        previous = SetPresetSourceServices(
            {fakeFolder, fakeFind, fakeSerializable, fakeName, fakeToString, fakeFromString});
        a = {"A", L"a0"};
        b = {"B", L"0", true};
        c = {"C", L"c0"};
        for (FakeSource* s : {&a, &b, &c}) gRegistry[s->name] = s;
    }
    void TearDown() override {
        PresetsSerializer::FinalizeInstances();
        PresetObjectList::finalizeInstances();
        SetPresetSourceServices(previous);
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = folder / (name + ".xml");
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string read(const std::string& name) {
        std::ifstream in(folder / (name + ".xml"), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The saved file read back through a fresh document.
    std::unique_ptr<XML::Document> reload(const std::string& name) {
        auto doc = std::make_unique<XML::Document>();
        EXPECT_TRUE(doc->load(TKVStringUTF8((folder / (name + ".xml")).string())));
        return doc;
    }
    PresetsSerializer* guides() {
        write("Guides", kGuides);
        return PresetsSerializer::Instance("Guides");
    }

    fs::path root, folder;
    PresetSourceServices previous;
    FakeSource a, b, c;
};

TEST_F(PresetsTest, ListsNamesFormatsAndTheDefault) {
    PresetsSerializer* s = guides();
    EXPECT_EQ(s->id(), "Guides");
    EXPECT_TRUE(s->loadError().empty());
    EXPECT_EQ(s->fileName(), (folder / "Guides.xml").wstring());

    Names names{L"stale"};
    s->GetPresetListNames(&names);
    EXPECT_EQ(names, (Names{L"Flat", L"Wide", L"Odd", L"Mine", L"mine", L"", L"Twice", L"Twice", L"NotReallyProtected"}));
    s->GetProtectedPresetListNames(&names);
    EXPECT_EQ(names, (Names{L"Flat", L"Wide", L"Odd"}));  // protected="1" is not protected

    std::vector<std::string> sources{"stale"};
    s->GetPresetDataSourceNames(&sources);
    EXPECT_EQ(sources, (std::vector<std::string>{"A", "B", "C", "A"}));

    EXPECT_EQ(s->getDefault(), L"Wide");  // "True" is not "true"
    s->GetPresetListNames(nullptr);
    s->GetPresetDataSourceNames(nullptr);
}

TEST_F(PresetsTest, SelectAppliesStoredValuesAndWritesNothing) {
    PresetsSerializer* s = guides();
    const auto before = fs::last_write_time(folder / "Guides.xml");
    ASSERT_TRUE(s->SelectNamedPreset(L"Mine"));
    EXPECT_EQ(s->currentPreset(), L"Mine");
    EXPECT_EQ(a.value, L"mine-a");
    EXPECT_EQ(b.value, L"3");
    EXPECT_EQ(c.value, L"c0");  // listed but not stored: keeps its value
    EXPECT_EQ(a.sets, 2);       // "A" is listed twice, so it is applied twice
    EXPECT_EQ(read("Guides"), kGuides);
    EXPECT_EQ(fs::last_write_time(folder / "Guides.xml"), before);

    EXPECT_TRUE(s->SelectNamedPreset(L"Wide"));  // a protected preset can be selected
    EXPECT_EQ(a.value, L"wide-a");
    EXPECT_TRUE(s->SelectNamedPreset(L"Twice"));  // the first of two equal names
    EXPECT_EQ(a.value, L"first");
}

TEST_F(PresetsTest, SelectRefusesUnknownEmptyAndDifferentlyCasedNames) {
    PresetsSerializer* s = guides();
    ASSERT_TRUE(s->SelectNamedPreset(L"Flat"));
    for (const wchar_t* name : {L"", L"FLAT", L"flat ", L"Nope"}) {
        EXPECT_FALSE(s->SelectNamedPreset(name)) << "[" << w_to_utf8(name) << "]";
        EXPECT_EQ(s->currentPreset(), L"Flat");
    }
    EXPECT_FALSE(s->SelectNamedPreset(std::wstring(1, static_cast<wchar_t>(0xD800))));
    EXPECT_TRUE(s->SelectNamedPreset(L"mine"));  // differs from "Mine" only by case
    EXPECT_EQ(a.value, L"flat-a");               // "mine" stores nothing
}

TEST_F(PresetsTest, AValueTheSourceRejectsRestoresTheSourcesAlreadySet) {
    std::string text = kGuides;
    text.replace(text.find(">3<"), 3, ">x3<");
    write("Guides", text);
    PresetsSerializer* s = PresetsSerializer::Instance("Guides");
    ASSERT_TRUE(s->SelectNamedPreset(L"Flat"));
    EXPECT_THROW(s->SelectNamedPreset(L"Mine"), DB::ZelqPref::Detail::BadConversion);
    EXPECT_EQ(a.value, L"flat-a");  // set from "Mine" first, then given back
    EXPECT_EQ(b.value, L"1");
    EXPECT_EQ(s->currentPreset(), L"Flat");
}

TEST_F(PresetsTest, SetDSObjectFromPresetAppliesOneValue) {
    PresetsSerializer* s = guides();
    s->SetDSObjectFromPreset(asSource(&a), "A");  // nothing selected yet
    EXPECT_EQ(a.value, L"a0");
    ASSERT_TRUE(s->SelectNamedPreset(L"Flat"));
    a.value = L"changed";
    s->SetDSObjectFromPreset(asSource(&a), "A");
    EXPECT_EQ(a.value, L"flat-a");
    s->SetDSObjectFromPreset(asSource(&c), "C");  // not in the preset
    EXPECT_EQ(c.value, L"c0");
    s->SetDSObjectFromPreset(nullptr, "A");
    FakeSource opaque{"A", L"keep", false, false};
    s->SetDSObjectFromPreset(asSource(&opaque), "A");
    EXPECT_EQ(opaque.value, L"keep");
}

TEST_F(PresetsTest, AddStoresANewUserPresetInTheFirstUnprotectedList) {
    PresetsSerializer* s = guides();
    a.value = L"<new & \"quoted\">";
    b.value = L"42";
    s->AddNamedPreset(L"Fresh");
    EXPECT_EQ(s->currentPreset(), L"Fresh");

    auto doc = reload("Guides");
    XML::Node* lists[3] = {doc->root->children.getNth("preset-list", 0), doc->root->children.getNth("preset-list", 1),
                           doc->root->children.getNth("preset-list", 2)};
    EXPECT_EQ(lists[0]->children.size(), 3u);  // protected list unchanged
    ASSERT_EQ(lists[1]->children.size(), 6u);
    XML::Node* fresh = lists[1]->children.at(5);
    EXPECT_EQ(fresh->attributes["name"], "Fresh");
    EXPECT_EQ(fresh->children.get("datasource", "name", "A", false)->text, "<new & \"quoted\">");
    EXPECT_EQ(fresh->children.get("datasource", "name", "B", false)->text, "42");
    EXPECT_EQ(fresh->children.get("datasource", "name", "C", false)->text, "c0");
    EXPECT_EQ(fresh->children.size(), 3u);  // "A" twice in the format, stored once

    a.value = L"x";
    ASSERT_TRUE(s->SelectNamedPreset(L"Fresh"));
    EXPECT_EQ(a.value, L"<new & \"quoted\">");
    // No temporary is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(PresetsTest, LineFeedsAndTabsOfAValueAreLostWhenTheFileIsReadAgain) {
    PresetsSerializer* s = guides();
    a.value = L"one\ntwo\tthree";
    s->AddNamedPreset(L"Lines");
    PresetsSerializer::FinalizeInstances();
    ASSERT_TRUE(PresetsSerializer::Instance("Guides")->SelectNamedPreset(L"Lines"));
    EXPECT_EQ(a.value, L"onetwothree");
}

TEST_F(PresetsTest, AddReplacesAUserPresetAndKeepsItsOtherValues) {
    PresetsSerializer* s = guides();
    gRegistry.erase("C");
    a.value = L"replaced";
    s->AddNamedPreset(L"Mine");
    auto doc = reload("Guides");
    XML::Node* mine = doc->root->children.getNth("preset-list", 1)->children.at(0);
    ASSERT_EQ(mine->attributes["name"], "Mine");
    EXPECT_EQ(mine->children.get("datasource", "name", "A", false)->text, "replaced");
    EXPECT_EQ(mine->children.get("datasource", "name", "Z", false)->text, "ignored");
    EXPECT_EQ(doc->root->children.getNth("preset-list", 1)->children.count("preset"), 5u);
}

TEST_F(PresetsTest, AddOfAProtectedNameMakesASeparateUserPreset) {
    PresetsSerializer* s = guides();
    a.value = L"user-flat";
    s->AddNamedPreset(L"Flat");
    auto doc = reload("Guides");
    XML::Node* protectedFlat = doc->root->children.getNth("preset-list", 0)->children.at(0);
    EXPECT_EQ(protectedFlat->children.get("datasource", "name", "A", false)->text, "flat-a");
    XML::Node* userFlat = doc->root->children.getNth("preset-list", 1)->children.get("preset", "name", "Flat", false);
    ASSERT_NE(userFlat, nullptr);
    // Selection takes the list that comes first: the protected one.
    ASSERT_TRUE(s->SelectNamedPreset(L"Flat"));
    EXPECT_EQ(a.value, L"flat-a");
}

TEST_F(PresetsTest, AddWithoutAnUnprotectedListOrWithAnUnstorableNameStoresNothing) {
    const std::string onlyProtected = R"(<?xml version="1.0" encoding="utf-8"?>
<p ID="Locked"><preset-format><datasource name="A" /></preset-format>
<preset-list protected="true"><preset name="X" /></preset-list></p>)";
    write("Locked", onlyProtected);
    PresetsSerializer* s = PresetsSerializer::Instance("Locked");
    s->AddNamedPreset(L"New");
    EXPECT_EQ(s->currentPreset(), L"New");
    PresetsSerializer::FinalizeInstances();
    EXPECT_EQ(read("Locked"), onlyProtected);

    PresetsSerializer* g = guides();
    const std::wstring unstorable(1, static_cast<wchar_t>(0xDC00));
    for (const std::wstring& name : {std::wstring(), unstorable}) {
        g->AddNamedPreset(name);
        EXPECT_EQ(g->currentPreset(), name);
    }
    EXPECT_EQ(read("Guides"), kGuides);
}

TEST_F(PresetsTest, DeleteRemovesOnlyUserPresets) {
    PresetsSerializer* s = guides();
    ASSERT_TRUE(s->SelectNamedPreset(L"Mine"));
    struct Case {
        const wchar_t* name;
        bool deleted;
    } cases[] = {
        {L"Flat", false},  // protected only
        {L"Nope", false},
        {L"MINE", false},
        {L"Twice", true},  // the first of the two
        {L"", true},       // the preset without a name
        {L"Mine", true},
        {L"Mine", false},
    };
    for (const Case& c : cases) EXPECT_EQ(s->DeleteNamedPreset(c.name), c.deleted) << w_to_utf8(c.name);
    EXPECT_EQ(s->currentPreset(), L"Mine");  // not changed by the deletion

    Names names;
    PresetsSerializer::FinalizeInstances();
    PresetsSerializer::Instance("Guides")->GetPresetListNames(&names);
    EXPECT_EQ(names, (Names{L"Flat", L"Wide", L"Odd", L"mine", L"Twice", L"NotReallyProtected"}));
}

TEST_F(PresetsTest, AfterDeletingTheCurrentPresetNothingIsApplied) {
    PresetsSerializer* s = guides();
    ASSERT_TRUE(s->SelectNamedPreset(L"Mine"));
    ASSERT_TRUE(s->DeleteNamedPreset(L"Mine"));
    a.value = L"kept";
    s->SetDSObjectFromPreset(asSource(&a), "A");
    EXPECT_EQ(a.value, L"kept");
}

TEST_F(PresetsTest, AddPresetDataSourceNameGoesToTheFirstUnprotectedFormat) {
    PresetsSerializer* s = guides();
    EXPECT_FALSE(s->AddPresetDataSourceName("B"));  // already in the protected format
    EXPECT_TRUE(s->AddPresetDataSourceName("D"));
    EXPECT_FALSE(s->AddPresetDataSourceName("D"));
    auto doc = reload("Guides");
    EXPECT_EQ(doc->root->children.getNth("preset-format", 1)->children.getAll_string("datasource", "name"),
              (std::vector<std::string>{"C", "A", "D"}));

    write("Locked", R"(<p><preset-format protected="true"><datasource name="A" /></preset-format></p>)");
    EXPECT_FALSE(PresetsSerializer::Instance("Locked")->AddPresetDataSourceName("D"));
}

TEST_F(PresetsTest, AMissingFileGivesAnEmptySerializerThatWritesNothing) {
    // The bare file name is relative to the working directory.
    struct WorkingDirectory {
        explicit WorkingDirectory(const fs::path& p) : saved(fs::current_path()) { fs::current_path(p); }
        ~WorkingDirectory() { fs::current_path(saved); }
        fs::path saved;
    } inRoot(root);
    PresetsSerializer* s = PresetsSerializer::Instance("Missing");
    EXPECT_EQ(s->fileName(), L"Missing.xml");
    EXPECT_TRUE(s->loadError().empty());
    Names names{L"x"};
    s->GetPresetListNames(&names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(s->getDefault(), L"");
    EXPECT_FALSE(s->SelectNamedPreset(L"A"));
    s->AddNamedPreset(L"A");
    EXPECT_FALSE(s->DeleteNamedPreset(L"A"));
    EXPECT_FALSE(s->AddPresetDataSourceName("A"));
    EXPECT_EQ(PresetsSerializer::Instance("Missing"), s);

    // Once the file exists, the name resolves to a second serializer bound to the full path.
    write("Missing", kGuides);
    PresetsSerializer* second = PresetsSerializer::Instance("Missing");
    EXPECT_NE(second, s);
    EXPECT_EQ(second->fileName(), (folder / "Missing.xml").wstring());
    PresetsSerializer::FinalizeInstances();
    EXPECT_FALSE(fs::exists(root / "Missing.xml"));
}

TEST_F(PresetsTest, ADamagedFileIsReportedAndNeverOverwritten) {
    const std::string cases[] = {
        "",
        "not xml at all",
        std::string(kGuides).substr(0, 400),           // cut off in the middle
        "<p ID=\"x\"><preset-list><preset name=\"\xff\" /></preset-list></p>",  // not UTF-8
        "<p ID=\"x\"></p><p />",                       // a second root
        std::string(5000, '<'),
        [] {
            std::string deep;
            for (int i = 0; i < 3000; ++i) deep += "<preset-list>";
            return deep;
        }(),
    };
    for (const std::string& bytes : cases) {
        write("Broken", bytes);
        PresetsSerializer* s = PresetsSerializer::Instance("Broken");
        EXPECT_FALSE(s->loadError().empty());
        EXPECT_NE(s->loadError().find("Broken.xml"), std::string::npos);
        Names names;
        s->GetPresetListNames(&names);
        EXPECT_TRUE(names.empty());
        s->AddNamedPreset(L"New");
        EXPECT_FALSE(s->DeleteNamedPreset(L"Mine"));
        EXPECT_FALSE(s->AddPresetDataSourceName("A"));
        PresetsSerializer::FinalizeInstances();
        EXPECT_EQ(read("Broken"), bytes);
    }
}

TEST_F(PresetsTest, AnUnchangedSerializerDoesNotOverwriteANewerFile) {
    PresetsSerializer* s = guides();
    Names names;
    s->GetPresetListNames(&names);
    write("Guides", "<p ID=\"Guides\" />");  // replaced on disk meanwhile
    PresetsSerializer::FinalizeInstances();
    EXPECT_EQ(read("Guides"), "<p ID=\"Guides\" />");
}

TEST_F(PresetsTest, NamesThatLeaveThePresetsFolderAreRefused) {
    write("Guides", kGuides);
    const fs::path outside = root / "Outside.xml";
    std::ofstream(outside) << kGuides;
    for (const char* name : {"../Outside", "/etc/passwd", "a/b", "x\xff"}) {
        PresetsSerializer* s = PresetsSerializer::Instance(name);
        EXPECT_TRUE(s->fileName().empty()) << name;
        Names names;
        s->GetPresetListNames(&names);
        EXPECT_TRUE(names.empty());
    }
    EXPECT_TRUE(PresetsSerializer::Instance(std::string("Guides\0x", 8))->fileName().empty());

    // A file whose list name points elsewhere reaches no data sources there.
    std::string text = kGuides;
    text.replace(text.find("ID=\"Guides\""), 11, "ID=\"../Outside\"");
    write("Pointing", text);
    PresetsSerializer* p = PresetsSerializer::Instance("Pointing");
    ASSERT_TRUE(p->SelectNamedPreset(L"Flat"));
    EXPECT_EQ(a.value, L"a0");
    p->AddNamedPreset(L"Fresh");
    PresetsSerializer::FinalizeInstances();
    std::ifstream in(outside);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), kGuides);
}

TEST_F(PresetsTest, InitFileNameResolvesAgainstThePresetsFolder) {
    write("Here", "<p />");
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"", L""},
        {L"Here.xml", (folder / "Here.xml").wstring()},
        {L"Gone.xml", L"Gone.xml"},
    };
    for (Case& c : cases) {
        std::wstring name = c.in;
        PresetsSerializer::_InitFileName(name);
        EXPECT_EQ(name, c.out);
    }
}

TEST_F(PresetsTest, PresetObjectListLooksSourcesUpEveryTime) {
    guides();
    PresetObjectList* list = PresetObjectList::instance("Guides");
    EXPECT_EQ(PresetObjectList::instance("Guides"), list);
    EXPECT_NE(PresetObjectList::instance("guides"), list);
    EXPECT_EQ(list->getPresetNames(), (std::vector<std::string>{"A", "B", "C", "A"}));

    gRegistry.erase("C");
    b.serializable = false;
    auto sources = list->getPresetSources();
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(fake(sources[0]), &a);
    EXPECT_EQ(sources[1], nullptr);  // not serialisable
    EXPECT_EQ(sources[2], nullptr);  // not registered
    EXPECT_EQ(sources[3], sources[0]);

    gRegistry["C"] = &c;  // registered late: found by the next call
    sources = list->getPresetSources();
    EXPECT_EQ(fake(sources[2]), &c);

    EXPECT_TRUE(PresetObjectList::instance("NoSuchFile")->getPresetSources().empty());
}

}  // namespace
