#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "binding/data_source_serializer.h"
#include "platform/xml.h"
#include "test_support.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

namespace fs = std::filesystem;
using Testing::Host;
using Testing::ReadFile;
using Testing::WriteFile;

// Each test gets its own user folder, so "UserPrefs.xml" starts absent.
class Persistence : public ::testing::Test {
protected:
    void SetUp() override {
        Testing::ResetBinding();
        Host().folder = Testing::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { Testing::ResetBinding(); }
    std::string prefsPath() const { return Host().folder + "UserPrefs.xml"; }

    // One run of the application: sources constructed, registry initialised, sources
    // read by the test, then the registry finalized (which writes the file).
    struct Values {
        bool flag = false;
        int count = 0;
        double ratio = 0;
        WideString label;
        std::vector<WString> list;
    };
    Values run(const Values& set, bool change) {
        DataSource<bool> flag("pref-flag", false, true);
        DataSource<int> count("pref-count", 10, true);
        DataSource<double> ratio("pref-ratio", 0.25, true);
        DataSource<WideString> label("pref-label", L"default", true);
        DataSource<std::vector<WString>> list("pref-list", {}, true);
        DataSource<int> notPersisted("pref-volatile", 1, false);
        DataSourceRegistry::instance()->initialize();
        Values read{flag.getValue(), count.getValue(), ratio.getValue(), label.getValue(), list.getValue()};
        if (change) {
            flag = set.flag;
            count = set.count;
            ratio = set.ratio;
            label = set.label;
            list = set.list;
            notPersisted = 99;
        }
        DataSourceRegistry::instance()->finalize();
        return read;
    }
};

TEST_F(Persistence, ValuesSurviveAWriteAndAFreshRead) {
    Values first = run({}, false);
    EXPECT_EQ(first.count, 10);  // no file yet: defaults
    EXPECT_EQ(first.label, L"default");

    Values set{true, -42, 1e-7, L"a <b> & \"c\" \u00e9\u4e2d", {WString(L"ab"), WString(L"")}};
    run(set, true);
    ASSERT_TRUE(fs::exists(prefsPath()));
    Values back = run({}, false);
    EXPECT_EQ(back.flag, true);
    EXPECT_EQ(back.count, -42);
    EXPECT_DOUBLE_EQ(back.ratio, 1e-7);
    EXPECT_EQ(back.label, set.label);
    EXPECT_EQ(back.list, set.list);
    EXPECT_TRUE(Host().problems.empty());

    // The file is the documented format, and the volatile value is not in it.
    const std::string text = ReadFile(prefsPath());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    EXPECT_NE(text.find("<preferences>"), std::string::npos);
    EXPECT_NE(text.find("<datasource name=\"pref-count\">-42</datasource>"), std::string::npos);
    EXPECT_NE(text.find("<datasource name=\"pref-list\">&lt;2&gt;ab&lt;0&gt;</datasource>"), std::string::npos);
    EXPECT_EQ(text.find("pref-volatile"), std::string::npos);
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(Host().folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(Persistence, DamagedFilesLoadWhatTheyCanKeepDefaultsReportAndAreRepaired) {
    const std::string good =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<preferences>\n"
        "\t<datasource name=\"pref-flag\">1</datasource>\n"
        "\t<datasource name=\"pref-count\">7</datasource>\n</preferences>";
    struct Case {
        const char* what;
        std::string bytes;
        bool expectProblem;
        bool expectFlag;  // the value read for "pref-flag"
        int expectCount;  // the value read for "pref-count"
    };
    const Case cases[] = {
        {"empty file", "", true, false, 10},
        // Cut inside the second value: the first is read, the cut one keeps its default.
        {"truncated", good.substr(0, good.find("7</datasource>") + 1), true, true, 10},
        {"cut inside the root's start tag", good.substr(0, good.find("<preferences>") + 5), true, false, 10},
        {"not xml", "\x01\x02 binary junk", true, false, 10},
        {"wrong types",
         "<preferences><datasource name=\"pref-flag\">yes</datasource>"
         "<datasource name=\"pref-count\">7</datasource>"
         "<datasource name=\"pref-ratio\">1,5</datasource>"
         "<datasource name=\"pref-label\">fine</datasource></preferences>",
         true, false, 7},
        {"int out of range",
         "<preferences><datasource name=\"pref-count\">99999999999</datasource>"
         "<datasource name=\"pref-flag\">true</datasource></preferences>",
         true, true, 10},
        {"foreign root", "<settings><datasource name=\"pref-count\">3</datasource><other keep=\"1\"/></settings>",
         false, false, 3},
        // A Latin-1 name the UTF-8 writer could not write back readable (U+00B5): the loader and
        // the salvage stop there, so the rewritten file holds only what comes before it.
        {"name that cannot be written back",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><preferences>"
         "<datasource name=\"pref-flag\">1</datasource><x\xb5/>"
         "<datasource name=\"pref-count\">7</datasource></preferences>",
         true, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Testing::ResetBinding();
        WriteFile(prefsPath(), c.bytes);
        Values read = run({}, false);
        EXPECT_EQ(read.flag, c.expectFlag);
        EXPECT_EQ(read.count, c.expectCount);
        EXPECT_EQ(!Host().problems.empty(), c.expectProblem);

        // The next write leaves a valid file holding every value.
        Utility::XML::Document document;
        ASSERT_TRUE(document.load(TKVStringUTF8(prefsPath())));
        ASSERT_NE(document.root, nullptr);
        for (const char* name : {"pref-flag", "pref-count", "pref-ratio", "pref-label", "pref-list"})
            EXPECT_NE(document.root->children.get("datasource", "name", name, false), nullptr) << name;
        Values again = run({}, false);
        EXPECT_EQ(again.flag, c.expectFlag);
        EXPECT_EQ(again.count, c.expectCount);
        fs::remove(prefsPath());
        fs::remove(prefsPath() + ".damaged");
    }
}

TEST_F(Persistence, AnUnreadableFileIsKeptAsideNotLost) {
    WriteFile(prefsPath(), "<preferences><datasource name=\"pref-count\">5");
    run({}, false);
    EXPECT_EQ(ReadFile(prefsPath() + ".damaged"), "<preferences><datasource name=\"pref-count\">5");
    ASSERT_EQ(Host().problems.size(), 1u);
    EXPECT_NE(Host().problems[0].find("could not be read"), std::string::npos);
}

TEST_F(Persistence, AFailedWriteLeavesTheOldFileWholeAndIsReported) {
    run({true, 5, 0.5, L"x", {}}, true);
    const std::string before = ReadFile(prefsPath());
    // A folder in the temporary file's place makes the write fail, even for root.
    auto* store = DataSourceSerializer::Instance(WideString());
    fs::create_directory(prefsPath() + ".tmp" + std::to_string(::getpid()));
    store->WriteText("pref-count", L"6");
    EXPECT_FALSE(store->Flush());
    EXPECT_EQ(ReadFile(prefsPath()), before);
    EXPECT_FALSE(Host().problems.empty());
    fs::remove(prefsPath() + ".tmp" + std::to_string(::getpid()));
}

TEST_F(Persistence, StoresAreKeyedByPathText) {
    auto* defaultStore = DataSourceSerializer::Instance(WideString());
    EXPECT_EQ(DataSourceSerializer::Instance(WideString()), defaultStore);
    EXPECT_EQ(DataSourceSerializer::InstanceWinFullPath(WideString()), defaultStore);
    EXPECT_EQ(DataSourceSerializer::InstanceWinFullPath(utf8_to_w(prefsPath())), defaultStore);
    EXPECT_NE(DataSourceSerializer::InstanceWinFullPath(utf8_to_w(Host().folder + "./UserPrefs.xml")), defaultStore);
    EXPECT_EQ(defaultStore->getFileName(), utf8_to_w(prefsPath()));
}

TEST_F(Persistence, ReadAndWriteUseTheFirstElementOfANameAndKeepTheRest) {
    WriteFile(prefsPath(),
              "<preferences><datasource name=\"n\">1</datasource><note>keep</note>"
              "<datasource name=\"n\">2</datasource></preferences>");
    auto* store = DataSourceSerializer::Instance(WideString());
    int value = 0;
    EXPECT_TRUE(store->Read(L"n", value));
    EXPECT_EQ(value, 1);
    int untouched = 77;
    EXPECT_FALSE(store->Read(L"absent", untouched));
    EXPECT_EQ(untouched, 77);
    store->Write(L"n", 5);
    store->Write(L"fresh", 8);
    store->Write(L"fresh", 9);
    DataSourceSerializer::FinalizeInstances();
    const std::string text = ReadFile(prefsPath());
    EXPECT_NE(text.find("<datasource name=\"n\">5</datasource>"), std::string::npos);
    EXPECT_NE(text.find("<datasource name=\"n\">2</datasource>"), std::string::npos);
    EXPECT_NE(text.find("<note>keep</note>"), std::string::npos);
    EXPECT_EQ(text.find("fresh"), text.rfind("fresh"));
    store = DataSourceSerializer::Instance(WideString());
    EXPECT_TRUE(store->Read(L"fresh", value));
    EXPECT_EQ(value, 9);
}

TEST_F(Persistence, NothingIsWrittenWhileThePreferencesAreInvalid) {
    DataSourceSerializer::_ResetValidation();
    Host().validAnswer = false;
    {
        DataSource<int> count("pref-count", 10, true);
        count = 4;
        count.finalize();
        count.finalize();
    }
    Host().validAnswer = true;
    int value = 0;
    EXPECT_FALSE(DataSourceSerializer::Instance(WideString())->Read(L"pref-count", value));
}

TEST_F(Persistence, ResetIgnoresTheStoredValue) {
    WriteFile(prefsPath(), "<preferences><datasource name=\"pref-short\">12</datasource></preferences>");
    DataSourceRegistry::instance()->initialize();
    ResettableDataSource<short> source("pref-short", 3, true);
    EXPECT_EQ(source.getValue(), 12);  // read as it registered
    source.reset();
    EXPECT_EQ(source.getValue(), 3);
}

TEST(GeneralInitializer, ActivateRunsInRegistrationOrder) {
    static std::vector<int> order;
    struct Counted {
        Counted() { order.push_back(1); }
        ~Counted() { order.push_back(2); }
    };
    struct Other : GeneralInitializer {
        void OnInitialize() const override { order.push_back(3); }
    };
    auto& list = GeneralInitializer::getList();
    const auto saved = list;
    list.clear();
    GeneralInitializer::Activate();
    EXPECT_TRUE(order.empty());
    FireUpOnes<Counted> fire;
    Other other;
    list.push_back(&fire);
    list.push_back(&other);
    GeneralInitializer::Activate();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    list = saved;
}

TEST(DataSourceSerializerValidate, AFalseAnswerIsAskedAgainATrueOneIsKept) {
    DataSourceSerializer::_ResetValidation();
    const int before = Host().validateCalls;
    Host().validAnswer = false;
    EXPECT_FALSE(DataSourceSerializer::Validate());
    EXPECT_FALSE(DataSourceSerializer::Validate());
    EXPECT_EQ(Host().validateCalls - before, 2);
    Host().validAnswer = true;
    EXPECT_TRUE(DataSourceSerializer::Validate());
    Host().validAnswer = false;
    EXPECT_TRUE(DataSourceSerializer::Validate());
    EXPECT_EQ(Host().validateCalls - before, 3);
    Host().validAnswer = true;
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
