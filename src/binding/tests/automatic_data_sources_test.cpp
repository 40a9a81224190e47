#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "binding/automatic_data_sources.h"
#include "binding/data_formatter.h"
#include "binding/data_source_registry.h"
#include "binding/tokenizer.h"
#include "test_support.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

using Testing::RecordingListener;
using Utility::String::Tokenizer;

TEST(Tokenizer, TakesTheTextAfterTheFirstMarkUpToTheNextEndCharacterTrimmed) {
    struct Case {
        const char* text;
        const char* mark;
        char end;
        bool found;
        const char* token;
    };
    const Case cases[] = {
        {"automatic<int>n=4;", "<", '>', true, "int"},
        {"automatic<int>n=4;", ">", '=', true, "n"},
        {"automatic<int>n=4;", "=", ';', true, "4"},
        {"a< float >b", "<", '>', true, "float"},
        {"a<\tfloat>b", "<", '>', true, "\tfloat"},  // only spaces are trimmed
        {"a<   >b", "<", '>', false, "kept"},          // spaces only: missing
        {"a<>b", "<", '>', false, "kept"},
        {"a<float", "<", '>', false, "kept"},           // no end character
        {"a>b<c", "<", '>', false, "kept"},             // end only before the mark
        {"no mark", "<", '>', false, "kept"},
        {"x=1 y=2;", "=", ';', true, "1 y=2"},          // the first mark counts
    };
    for (const Case& c : cases) {
        std::string token = "kept";
        EXPECT_EQ(Tokenizer<char>::getToken(c.text, c.mark, c.end, token), c.found) << c.text;
        EXPECT_EQ(token, c.token) << c.text;
    }
    std::wstring wide = L"kept";
    EXPECT_TRUE(Tokenizer<wchar_t>::getToken(L"p default= 3 ;", L"default=", L';', wide));
    EXPECT_EQ(wide, L"3");
}

TEST(AutomaticNames, EachPartIsFoundFromTheStartOfTheWholeName) {
    struct Case {
        const char* name;
        const char* inner;  // nullptr: missing
        const wchar_t* type;
        const wchar_t* defaultText;
    };
    const Case cases[] = {
        {"automatic<int>sample-count=4;", "sample-count", L"int", L"4"},
        {"automatic< float > sample-scale = 0.5 ;", "sample-scale", L"float", L"0.5"},
        {"automatic<\tfloat>\tscale=0.5;", "\tscale", L"\tfloat", L"0.5"},  // tabs stay
        {"automatic<int>count=4", "count", L"int", nullptr},                 // no ";" after "="
        {"automatic<int>count=;", "count", L"int", nullptr},
        {"automatic<int> =4;", nullptr, L"int", L"4"},
        {"automatic count=4;", nullptr, nullptr, L"4"},                     // no ">" at all
        {"automatic<int>a=b=c;", "a", L"int", L"b=c"},                       // the first "=" ends the name
        {"x>y automatic<int>n=1;", "y automatic<int>n", L"int", L"1"},       // the first ">" opens the name
        {"p=q; automatic<bool>flag=1;", "flag", L"bool", L"q"},              // the first "=" opens the default
        {"automatic<Fixed>zoom=1.5; trailing", "zoom", L"Fixed", L"1.5"},
    };
    AutomaticDataSources* automatic = AutomaticDataSources::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteString inner = "unchanged";
        WideString type = L"unchanged", defaultText = L"unchanged";
        EXPECT_EQ(automatic->getName(c.name, inner), c.inner != nullptr);
        EXPECT_EQ(inner, c.inner ? c.inner : "unchanged");
        EXPECT_EQ(automatic->getType(c.name, type), c.type != nullptr);
        EXPECT_EQ(type, c.type ? c.type : L"unchanged");
        EXPECT_EQ(automatic->getDefault(c.name, defaultText), c.defaultText != nullptr);
        EXPECT_EQ(defaultText, c.defaultText ? c.defaultText : L"unchanged");
    }
    AutomaticDataSources::finalize();
}

class AutomaticSources : public ::testing::Test {
protected:
    void TearDown() override { Testing::ResetBinding(); }
    static AutomaticDataSources* automatic() { return AutomaticDataSources::instance(); }
    static IDataSource* find(const ByteString& name) { return DataSourceRegistry::instance()->find(name); }
};

TEST_F(AutomaticSources, AnAutomaticNameMakesOneSourceUnderItsInnerName) {
    IDataSource* made = find("automatic<int>sample-count=4;");
    ASSERT_NE(made, nullptr);
    auto* typed = dynamic_cast<AutomaticDataSource<int>*>(made);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->getValue(), 4);
    EXPECT_EQ(typed->getName(), "sample-count");
    EXPECT_FALSE(typed->isPersisted());
    EXPECT_EQ(typed->getReferenceCount(), 0);
    EXPECT_EQ(find("automatic<int>sample-count=4;"), made);
    EXPECT_EQ(find("sample-count"), made);
    EXPECT_EQ(find("automatic<float>sample-count=9;"), made);  // registered: type and default unread
    EXPECT_EQ(automatic()->size(), 1u);

    IDataSource* scale = find("automatic< float > sample-scale = 0.5 ;");
    ASSERT_NE(dynamic_cast<AutomaticDataSource<float>*>(scale), nullptr);
    EXPECT_EQ(dynamic_cast<AutomaticDataSource<float>*>(scale)->getValue(), 0.5f);
    auto* flag = dynamic_cast<AutomaticDataSource<bool>*>(find("text before automatic<bool>flag=1; after"));
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->getValue());
}

TEST_F(AutomaticSources, NamesLackingAPartOrWithAnUnknownTypeMakeNothing) {
    for (const char* name : {
             "automatic<int>count=4",       // no ";" after the "="
             "automatic<Int>count=4;",      // type words are case-sensitive
             "automatic<\tint>count=4;",    // tabs are not trimmed
             "automatic<double>count=4;",   // not a type word
             "automatic<int> =4;",          // no inner name
             "automatic<int>count= ;",      // no default
             "automatic count=4;",          // no type
             "Automatic<int>count=4;",      // no keyword
             "auto<int>count=4;",
         }) {
        EXPECT_EQ(find(name), nullptr) << name;
    }
    EXPECT_EQ(automatic()->size(), 0u);
    EXPECT_EQ(automatic()->create("count", L"Fixed ", L"1"), nullptr);

    // A name nesting automatic names thousands deep is refused instead of recursing.
    std::string nested;
    for (int i = 0; i < 5000; ++i) nested += "automatic>";
    EXPECT_EQ(find(nested + "deep=1;"), nullptr);
    // A nested inner name that resolves to nothing is itself the name of the new source.
    auto* twoLevels = dynamic_cast<AutomaticDataSource<int>*>(find("automatic<int>automatic<int>x=1;"));
    ASSERT_NE(twoLevels, nullptr);
    EXPECT_EQ(twoLevels->getName(), "automatic<int>x");

    // An inner name that is registered is reached whatever the rest says.
    DataSource<short> registered("count", 2);
    EXPECT_EQ(find("automatic<int>count=4"), static_cast<IDataSource*>(&registered));
    EXPECT_EQ(find("automatic> count ="), static_cast<IDataSource*>(&registered));
}

TEST_F(AutomaticSources, FixedDefaultsAreScaledAndTruncatedAfterAddingOneHalf) {
    const std::pair<const wchar_t*, int> cases[] = {
        {L"1.5", 98304},   {L"0.25", 16384},  {L"-1.5", -98303}, {L"-1.3", -85196}, {L"0", 0},
        {L"1e10", INT32_MAX}, {L"-1e10", INT32_MIN},  // out of range: limited, not undefined
    };
    int n = 0;
    for (const auto& [text, expected] : cases) {
        const ByteString name = "fixed-" + std::to_string(n++);
        auto* made = dynamic_cast<AutomaticDataSource<int>*>(automatic()->create(name, L"Fixed", text));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getValue(), expected) << name;
    }
    EXPECT_EQ(AutomaticFixedFromFloat(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST_F(AutomaticSources, ARejectedDefaultRaisesAndLeavesNothing) {
    for (const char* name : {"automatic<bool>b=maybe;", "automatic<int>i=4x;", "automatic<float>f=abc;",
                             "automatic<Fixed>x=abc;"}) {
        EXPECT_THROW(find(name), ZelqPref::Detail::BadConversion) << name;
    }
    EXPECT_EQ(automatic()->size(), 0u);
    EXPECT_EQ(find("b"), nullptr);
    EXPECT_EQ(find("i"), nullptr);
}

TEST_F(AutomaticSources, ASourceDiesWhenItsListenerCountComesBackToZero) {
    RecordingListener a("a", nullptr), b("b", nullptr);
    IDataSource* made = find("automatic<int>counted=1;");
    made->registerForChangeNotifications(&a, false);
    made->registerForChangeNotifications(&b, true);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(dynamic_cast<AutomaticDataSource<int>*>(made)->getReferenceCount(), 2);
    made->unregisterForChangeNotifications(&a);
    EXPECT_EQ(find("counted"), made);
    made->unregisterForChangeNotifications(&b);
    EXPECT_EQ(find("counted"), nullptr);
    EXPECT_EQ(automatic()->size(), 0u);

    // A later look-up makes it afresh with the default.
    auto* again = dynamic_cast<AutomaticDataSource<int>*>(find("automatic<int>counted=1;"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getValue(), 1);
}

TEST_F(AutomaticSources, TheCountCountsCallsNotListeners) {
    RecordingListener kept("kept", nullptr), stranger("stranger", nullptr);
    IDataSource* made = find("automatic<int>calls=1;");
    made->registerForChangeNotifications(&kept, false);
    // A listener never registered still takes one off: the source goes, its listener is detached.
    made->unregisterForChangeNotifications(&stranger);
    EXPECT_EQ(find("calls"), nullptr);
    EXPECT_EQ(kept.getDataSource(), nullptr);

    // A listener registered twice must unregister twice.
    made = find("automatic<int>calls=1;");
    made->registerForChangeNotifications(&kept, false);
    made->registerForChangeNotifications(&kept, false);
    made->unregisterForChangeNotifications(&kept);
    EXPECT_EQ(find("calls"), made);
    made->unregisterForChangeNotifications(&kept);
    EXPECT_EQ(find("calls"), nullptr);

    // Below zero destroys nothing; a source never listened to lives until finalize.
    made = find("automatic<int>calls=1;");
    made->unregisterForChangeNotifications(&stranger);
    made->unregisterForChangeNotifications(&stranger);
    EXPECT_EQ(dynamic_cast<AutomaticDataSource<int>*>(made)->getReferenceCount(), -2);
    EXPECT_EQ(find("calls"), made);
}

// Calls something of its own choosing when told of a change (at most once).
class OnChange : public IDataListener {
public:
    explicit OnChange(std::function<void()> then) : then(std::move(then)) {}
    void onSourceChanged(const IDataSource*) override {
        auto call = std::move(then);
        then = nullptr;
        if (call) call();
    }
    std::function<void()> then;
};

TEST_F(AutomaticSources, AListenerToldAtRegistrationCountsBeforeItIsTold) {
    // The immediate call may unregister another listener; the source must not die under
    // the registration still in progress.
    RecordingListener widget("widget", nullptr);
    IDataSource* made = find("automatic<int>reentered=1;");
    made->registerForChangeNotifications(&widget, false);
    long long countWhileTold = -100;
    OnChange late([&] {
        countWhileTold = dynamic_cast<AutomaticDataSource<int>*>(made)->getReferenceCount();
        made->unregisterForChangeNotifications(&widget);
    });
    made->registerForChangeNotifications(&late, true);
    EXPECT_EQ(countWhileTold, 2);
    EXPECT_EQ(find("reentered"), made);
    EXPECT_EQ(dynamic_cast<AutomaticDataSource<int>*>(made)->getReferenceCount(), 1);

    // A listener that leaves in its own immediate call brings the count back to 0: the
    // source goes, and the registration touches nothing afterwards.
    IDataSource* other = find("automatic<int>one-shot=1;");
    OnChange oneShot([&] { other->unregisterForChangeNotifications(&oneShot); });
    other->registerForChangeNotifications(&oneShot, true);
    EXPECT_EQ(find("one-shot"), nullptr);
    EXPECT_EQ(oneShot.getDataSource(), nullptr);
}

TEST_F(AutomaticSources, AWaitingListenerIsToldAtOnceButNotCounted) {
    RecordingListener waiting("waiting", nullptr), other("other", nullptr);
    DataSourceRegistry::instance()->wait("awaited", &waiting);
    IDataSource* made = find("automatic<bool>awaited=0;");
    EXPECT_EQ(waiting.calls, 1);
    EXPECT_EQ(waiting.getDataSource(), made);
    EXPECT_EQ(dynamic_cast<AutomaticDataSource<bool>*>(made)->getReferenceCount(), 0);
    made->registerForChangeNotifications(&other, false);
    made->unregisterForChangeNotifications(&other);
    EXPECT_EQ(find("awaited"), nullptr);
    EXPECT_EQ(waiting.getDataSource(), nullptr);
}

class ProbeFormatter : public Framework::IDataFormatter {
public:
    explicit ProbeFormatter(int* deleted) : deleted(deleted) {}
    ~ProbeFormatter() override { ++*deleted; }
    WideString represent(const IDataSource*, Framework::IFormatHost*) override { return L"probe"; }
    void parse(const WideString&, IDataSource*) override {}
    int* deleted;
};

TEST_F(AutomaticSources, AFormatterSourceOwnsItsFormatter) {
    int deleted = 0;
    RecordingListener field("field", nullptr);
    IDataSource* made = automatic()->create("number-format", new ProbeFormatter(&deleted));
    auto* typed = dynamic_cast<TypedDataSource<Framework::IDataFormatter*>*>(made);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->getValue()->represent(nullptr, nullptr), L"probe");
    EXPECT_EQ(find("number-format"), made);
    made->registerForChangeNotifications(&field, false);
    made->unregisterForChangeNotifications(&field);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(find("number-format"), nullptr);

    automatic()->create("empty-format", nullptr);
    automatic()->create("kept-format", new ProbeFormatter(&deleted));
    AutomaticDataSources::finalize();  // a null formatter is skipped, the other deleted
    EXPECT_EQ(deleted, 2);
}

TEST_F(AutomaticSources, FinalizeDestroysEverySourceAndTheCollection) {
    RecordingListener listening("listening", nullptr);
    for (const char* name : {"automatic<int>f1=1;", "automatic<bool>f2=0;", "automatic<float>f3=2;",
                             "automatic<Fixed>f4=1;"})
        ASSERT_NE(find(name), nullptr) << name;
    find("f2")->registerForChangeNotifications(&listening, false);
    EXPECT_EQ(automatic()->size(), 4u);
    AutomaticDataSources::finalize();
    for (const char* name : {"f1", "f2", "f3", "f4"}) EXPECT_EQ(find(name), nullptr) << name;
    EXPECT_EQ(listening.getDataSource(), nullptr);
    EXPECT_EQ(automatic()->size(), 0u);
    AutomaticDataSources::finalize();
    AutomaticDataSources::finalize();  // twice in a row is harmless
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
