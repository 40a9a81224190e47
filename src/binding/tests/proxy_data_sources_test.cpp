#include <gtest/gtest.h>

#include "binding/data_source_registry.h"
#include "binding/proxy_data_sources.h"
#include "classic_fake.h"
#include "test_support.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

using Testing::FakeClassicControls;
using Testing::RecordingListener;
using P = _PaletteObjectProxy;

constexpr char kGradType[] = "proxy<short>: update-category='Grad Type'; function='Set Grad Type'";
constexpr char kComposite[] = "proxy<short>: update-category='Text Composite Method';";

TEST(ProxyNames, EachPartIsFoundFromTheStartOfTheWholeName) {
    struct Case {
        const char* name;
        const char* category;  // nullptr: missing
        const char* function;
        const wchar_t* type;
        const wchar_t* defaultText;
    };
    const Case cases[] = {
        {kGradType, "Grad Type", "Set Grad Type", L"short", nullptr},
        {kComposite, "Text Composite Method", nullptr, L"short", nullptr},
        {"proxy<short>: update-category='Grad Type'; function='Set Grad Type'; default=3;", "Grad Type",
         "Set Grad Type", L"short", L"3"},
        {"proxy<short>: update-category='Grad Type'; default=3", "Grad Type", nullptr, L"short", nullptr},
        {"proxy: function=' Swap Colors ';", nullptr, "Swap Colors", nullptr, nullptr},
        // Any order after the keyword; other text between the parts is ignored.
        {"proxy default= 2 ; function='F' and <bool> update-category='C'", "C", "F", L"bool", L"2"},
        {"proxy<short>: update-category='  '; function=''", nullptr, nullptr, L"short", nullptr},
        {"proxy<short>: update-category=Grad Type; function='F", nullptr, nullptr, L"short", nullptr},
        {"proxy<short>: Update-Category='Grad Type'; Function='F'; Default=1;", nullptr, nullptr, L"short",
         nullptr},
    };
    ProxyDataSources* proxies = ProxyDataSources::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteString category = "unchanged", function = "unchanged";
        WideString type = L"unchanged", defaultText = L"unchanged";
        EXPECT_EQ(proxies->getUpdateCategory(c.name, category), c.category != nullptr);
        EXPECT_EQ(category, c.category ? c.category : "unchanged");
        EXPECT_EQ(proxies->getFunction(c.name, function), c.function != nullptr);
        EXPECT_EQ(function, c.function ? c.function : "unchanged");
        EXPECT_EQ(proxies->getType(c.name, type), c.type != nullptr);
        EXPECT_EQ(type, c.type ? c.type : L"unchanged");
        EXPECT_EQ(proxies->getDefault(c.name, defaultText), c.defaultText != nullptr);
        EXPECT_EQ(defaultText, c.defaultText ? c.defaultText : L"unchanged");
    }
    ProxyDataSources::finalize();
}

class ProxySources : public ::testing::Test {
protected:
    void SetUp() override { SetClassicControls(&classic); }
    void TearDown() override {
        Testing::ResetBinding();
        SetClassicControls(nullptr);
    }
    static IDataSource* find(const ByteString& name) { return DataSourceRegistry::instance()->find(name); }
    template <class T>
    static ProxyDataSource<T>* typed(IDataSource* source) {
        return dynamic_cast<ProxyDataSource<T>*>(source);
    }
    FakeClassicControls classic;
};

TEST_F(ProxySources, ACategoryAndFunctionNameMakesAShortSourceMirroringTheCategory) {
    classic.shorts[12] = 5;
    IDataSource* made = find(kGradType);
    auto* source = typed<short>(made);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getName(), "ds-proxy-Grad Type-Set Grad Type");
    EXPECT_EQ(find("ds-proxy-Grad Type-Set Grad Type"), made);
    EXPECT_EQ(source->getValue(), 5);
    P* proxy = source->getProxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->getProxyType(), P::ProxyShort);
    EXPECT_EQ(proxy->getCategory(), 12);
    EXPECT_EQ(proxy->getDataSource(), made);
    EXPECT_EQ(proxy->getName(), "");
    EXPECT_EQ(classic.registeredIn(12, proxy), 1u);
    EXPECT_EQ(source->getReferenceCount(), 1);  // the proxy listens
    EXPECT_TRUE(classic.dispatched.empty());    // no default: no immediate call
    EXPECT_EQ(find("proxy<bool>: function='Set Grad Type' default=1; update-category='Grad Type'"), made);
    EXPECT_EQ(ProxyDataSources::instance()->size(), 1u);
}

TEST_F(ProxySources, ValuesGoBothWaysAndEndWhenTheClassicSideEchoes) {
    IDataSource* made = find(kGradType);
    auto* source = typed<short>(made);
    RecordingListener widget("widget", nullptr);
    made->registerForChangeNotifications(&widget, false);
    // The classic action reads the value and pushes its state back to the category.
    std::vector<short> applied;
    classic.action = [&](const FakeClassicControls::Dispatch& d) {
        applied.push_back(d.object->GetShort());
        classic.pushShort(12, d.object->GetShort());
    };

    source->setValue(2, &widget);  // the widget's change
    EXPECT_EQ(applied, (std::vector<short>{2}));
    EXPECT_EQ(classic.shorts[12], 2);
    EXPECT_EQ(widget.calls, 0);

    classic.pushShort(12, 4);  // a classic change: widgets follow, the function runs once more
    EXPECT_EQ(source->getValue(), 4);
    EXPECT_EQ(widget.calls, 1);
    EXPECT_EQ(applied, (std::vector<short>{2, 4}));

    classic.pushShort(12, 4);  // the current value: nothing
    EXPECT_EQ(widget.calls, 1);
    EXPECT_EQ(applied.size(), 2u);
    made->unregisterForChangeNotifications(&widget);
    EXPECT_EQ(find("ds-proxy-Grad Type-Set Grad Type"), made);  // the proxy keeps it alive
}

TEST_F(ProxySources, ASourceWithoutFunctionFollowsTheCategoryAndDiesWithItsLastWidget) {
    classic.shorts[185] = 3;
    IDataSource* made = find(kComposite);
    auto* source = typed<short>(made);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getName(), "ds-proxy-Text Composite Method-");
    EXPECT_EQ(source->getReferenceCount(), 0);
    P* proxy = source->getProxy();
    RecordingListener widget("widget", nullptr);
    made->registerForChangeNotifications(&widget, false);
    classic.pushShort(185, 6);
    EXPECT_EQ(widget.calls, 1);
    source->setValue(1, nullptr);
    EXPECT_TRUE(classic.dispatched.empty());  // no function to run
    made->unregisterForChangeNotifications(&widget);
    EXPECT_EQ(find("ds-proxy-Text Composite Method-"), nullptr);
    EXPECT_EQ(classic.registeredIn(185, proxy), 0u);
    EXPECT_EQ(ProxyDataSources::instance()->size(), 0u);
    // Made again from the cache.
    EXPECT_EQ(typed<short>(find(kComposite))->getValue(), 6);
}

TEST_F(ProxySources, ACategoryWithoutTypeMakesAnEnableSource) {
    classic.enables[40] = false;
    auto* cached = typed<bool>(find("proxy: update-category='Brush Size';"));
    ASSERT_NE(cached, nullptr);
    EXPECT_FALSE(cached->getValue());
    EXPECT_EQ(cached->getProxy()->getProxyType(), P::ProxyEnable);
    auto* uncached = typed<bool>(find("proxy: update-category='Grad Type';"));
    ASSERT_NE(uncached, nullptr);
    EXPECT_TRUE(uncached->getValue());
    classic.pushEnable(12, false);
    EXPECT_FALSE(uncached->getValue());
    classic.pushBool(12, true);  // a bool push does not reach an enable proxy
    EXPECT_FALSE(uncached->getValue());
}

TEST_F(ProxySources, ADefaultNeedsItsSemicolonAndRunsTheFunctionAtOnce) {
    classic.shorts[12] = 8;
    std::vector<short> applied;
    classic.action = [&](const FakeClassicControls::Dispatch& d) { applied.push_back(d.object->GetShort()); };
    auto* withDefault = typed<short>(find("proxy<short>: update-category='Grad Type'; function='A'; default=3;"));
    ASSERT_NE(withDefault, nullptr);
    EXPECT_EQ(withDefault->getValue(), 3);
    EXPECT_EQ(applied, (std::vector<short>{3}));
    auto* noSemicolon = typed<short>(find("proxy<short>: update-category='Grad Type'; function='B'; default=3"));
    ASSERT_NE(noSemicolon, nullptr);
    EXPECT_EQ(noSemicolon->getValue(), 8);
    EXPECT_EQ(applied.size(), 1u);
}

TEST_F(ProxySources, TypeWordsAndDefaultsMakeTheirValues) {
    classic.fixeds[12] = 0x30000;
    classic.strings[12] = TKVStringUTF8("cached");
    classic.bools[12] = true;
    const ByteString c = "update-category='Grad Type'; ";
    auto* fixedDefault = typed<int>(find("proxy<Fixed>: " + c + "function='F1'; default=1.5;"));
    auto* fixedNegative = typed<int>(find("proxy<Fixed>: " + c + "function='F2'; default=-1.5;"));
    auto* fixedCached = typed<int>(find("proxy<Fixed>: " + c + "function='F3';"));
    auto* text = typed<TKVStringUTF8>(find("proxy<pascal_string>: " + c + "function='S1'; default= Gouache ;"));
    auto* textCached = typed<TKVStringUTF8>(find("proxy<pascal_string>: " + c + "function='S2';"));
    auto* boolDefault = typed<bool>(find("proxy<bool>: " + c + "function='B1'; default=0;"));
    auto* boolCached = typed<bool>(find("proxy<bool>: " + c + "function='B2';"));
    auto* voidDefault = typed<bool>(find("proxy<void>: " + c + "function='V1'; default=0;"));
    for (void* p : {static_cast<void*>(fixedDefault), static_cast<void*>(fixedNegative), static_cast<void*>(fixedCached),
                    static_cast<void*>(text), static_cast<void*>(textCached), static_cast<void*>(boolDefault),
                    static_cast<void*>(boolCached), static_cast<void*>(voidDefault)})
        ASSERT_NE(p, nullptr);
    EXPECT_EQ(fixedDefault->getValue(), 98304);
    EXPECT_EQ(fixedNegative->getValue(), -98304);
    EXPECT_EQ(fixedCached->getValue(), 0x30000);
    EXPECT_EQ(fixedDefault->getProxy()->getProxyType(), P::ProxyFixed);
    EXPECT_EQ(static_cast<std::string>(text->getValue()), "Gouache");
    EXPECT_EQ(static_cast<std::string>(textCached->getValue()), "cached");
    EXPECT_EQ(text->getProxy()->getProxyType(), P::ProxyString);
    EXPECT_FALSE(boolDefault->getValue());
    EXPECT_TRUE(boolCached->getValue());
    EXPECT_EQ(boolCached->getProxy()->getProxyType(), P::ProxyBool);
    EXPECT_TRUE(voidDefault->getValue());  // a default is ignored for "void"
}

TEST_F(ProxySources, NamesThatAreNoProxySpecificationMakeNothing) {
    for (const char* name : {
             "x proxy<short>: update-category='Grad Type';",  // "proxy" not at the start
             "Proxy<short>: update-category='Grad Type';",
             "proxy<short>: nothing else",
             "proxy: function='Only A Function'",             // no category and no type
             "proxy<long>: update-category='Grad Type';",     // not a type word
             "proxy<Short>: function='F';",
             "proxy<short>: update-category='Grad Type",      // unclosed
         }) {
        EXPECT_EQ(find(name), nullptr) << name;
    }
    EXPECT_EQ(ProxyDataSources::instance()->size(), 0u);
    EXPECT_EQ(ProxyDataSources::instance()->create("ds-proxy-x", 12, L"long", L""), nullptr);
    EXPECT_EQ(classic.tableCalls, 0);
}

TEST_F(ProxySources, AFunctionWithATypeButNoCategoryOrAnUnknownCategoryRegistersNowhere) {
    auto* functionOnly = typed<short>(find("proxy<short>: function='Nudge';"));
    ASSERT_NE(functionOnly, nullptr);
    EXPECT_EQ(functionOnly->getName(), "ds-proxy--Nudge");
    EXPECT_EQ(functionOnly->getProxy()->getCategory(), -1);
    auto* unknown = typed<short>(find("proxy<short>: update-category='No Such Category'; function='N';"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->getProxy()->getCategory(), -1);
    EXPECT_TRUE(classic.table.empty());
    unknown->setValue(2, nullptr);  // a widget change still reaches the classic code
    ASSERT_EQ(classic.dispatched.size(), 1u);
    EXPECT_EQ(classic.dispatched[0].function, "N");
}

TEST_F(ProxySources, ARejectedDefaultRaisesAndMakesNothing) {
    EXPECT_THROW(find("proxy<short>: update-category='Grad Type'; function='F'; default=70000;"),
                 ZelqPref::Detail::BadConversion);
    EXPECT_THROW(find("proxy<bool>: update-category='Grad Type'; default=perhaps;"), ZelqPref::Detail::BadConversion);
    EXPECT_EQ(ProxyDataSources::instance()->size(), 0u);
    EXPECT_EQ(find("ds-proxy-Grad Type-F"), nullptr);
    EXPECT_TRUE(classic.table.empty());
}

TEST_F(ProxySources, FinalizeDestroysEverySourceAndItsProxy) {
    RecordingListener widget("widget", nullptr);
    IDataSource* a = find(kGradType);
    IDataSource* b = find(kComposite);
    b->registerForChangeNotifications(&widget, false);
    P* proxyA = typed<short>(a)->getProxy();
    P* proxyB = typed<short>(b)->getProxy();
    ProxyDataSources::finalize();
    EXPECT_EQ(find("ds-proxy-Grad Type-Set Grad Type"), nullptr);
    EXPECT_EQ(find("ds-proxy-Text Composite Method-"), nullptr);
    EXPECT_EQ(classic.registeredIn(12, proxyA), 0u);
    EXPECT_EQ(classic.registeredIn(185, proxyB), 0u);
    EXPECT_EQ(widget.getDataSource(), nullptr);
    EXPECT_EQ(ProxyDataSources::instance()->size(), 0u);
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
