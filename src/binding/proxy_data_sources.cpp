#include "binding/proxy_data_sources.h"

#include "binding/data_source_registry.h"
#include "binding/tokenizer.h"
#include "platform/math_locale.h"
#include "platform/zelq_pref.h"

namespace Vimbo::Tessary::DataBinding {

using Utility::String::Tokenizer;

ProxyDataSources* ProxyDataSources::mpInstance = nullptr;

ProxyDataSources* ProxyDataSources::instance() {
    if (!mpInstance) mpInstance = new ProxyDataSources();
    return mpInstance;
}

bool ProxyDataSources::getUpdateCategory(const ByteString& name, ByteString& category) const {
    return Tokenizer<char>::getToken(name, "update-category='", '\'', category);
}

bool ProxyDataSources::getFunction(const ByteString& name, ByteString& function) const {
    return Tokenizer<char>::getToken(name, "function='", '\'', function);
}

bool ProxyDataSources::getType(const ByteString& name, WideString& type) const {
    return Tokenizer<wchar_t>::getToken(mb_to_w(name), L"<", L'>', type);
}

bool ProxyDataSources::getDefault(const ByteString& name, WideString& defaultText) const {
    return Tokenizer<wchar_t>::getToken(mb_to_w(name), L"default=", L';', defaultText);
}

IDataSource* ProxyDataSources::create(const ByteString& name) {
    if (name.rfind("proxy", 0) != 0) return nullptr;
    ByteString category, function;
    const bool hasCategory = getUpdateCategory(name, category);
    const bool hasFunction = getFunction(name, function);
    if (!hasCategory && !hasFunction) return nullptr;

    const ByteString registryName = "ds-proxy-" + category + "-" + function;
    if (IDataSource* existing = DataSourceRegistry::instance()->find(registryName, false)) return existing;

    WideString type, defaultText;
    const bool hasType = getType(name, type);
    const bool hasDefault = getDefault(name, defaultText);
    const short categoryNumber = hasCategory ? ClassicControls().NameToCategory(category.c_str()) : short(-1);

    IDataSource* made = nullptr;
    if (hasType || !hasCategory)
        made = create(registryName, categoryNumber, type, defaultText);
    else
        made = create(registryName, categoryNumber, L"void", WideString());
    if (!made) return nullptr;

    _PaletteObjectProxy* proxy = dynamic_cast<IProxyDataSource&>(*made).getProxy();
    if (hasCategory) proxy->registerFrameworkObject(categoryNumber);
    if (hasFunction) {
        proxy->setFunction(function);
        // With a default the function runs at once with it; otherwise at the first change.
        made->registerForChangeNotifications(proxy, hasDefault);
    }
    return made;
}

namespace {
template <class T>
IDataSource* makeProxySource(const ByteString& name, const T& value, _PaletteObjectProxy::ProxyType type,
                             DataSourceSet* collection) {
    auto* source = new ProxyDataSource<T>(name, value, collection);
    IDataSource* shared = static_cast<IDataSource*>(source);
    source->setProxy(new _PaletteObjectProxy(shared, type, ByteString()));
    return shared;
}
}  // namespace

IDataSource* ProxyDataSources::create(const ByteString& name, short category, const WideString& type,
                                      const WideString& defaultText) {
    IClassicControls& cache = ClassicControls();
    // Every value is worked out before anything is constructed, so a rejected default
    // leaves nothing behind.
    if (type == L"void") {
        const bool value = cache.hasEnableValue(category) ? cache.getEnableValue(category) : true;
        return makeProxySource<bool>(name, value, _PaletteObjectProxy::ProxyEnable, &sources);
    }
    if (type == L"bool") {
        const bool value =
            defaultText.empty() ? cache.getBoolValue(category) : ZelqPref::FromString<bool>(defaultText);
        return makeProxySource<bool>(name, value, _PaletteObjectProxy::ProxyBool, &sources);
    }
    if (type == L"short") {
        const short value =
            defaultText.empty() ? cache.getShortValue(category) : ZelqPref::FromString<short>(defaultText);
        return makeProxySource<short>(name, value, _PaletteObjectProxy::ProxyShort, &sources);
    }
    if (type == L"Fixed") {
        const int value = defaultText.empty()
                              ? cache.getFixedValue(category)
                              : Utility::Math::Float2Fixed(ZelqPref::FromString<float>(defaultText));
        return makeProxySource<int>(name, value, _PaletteObjectProxy::ProxyFixed, &sources);
    }
    if (type == L"pascal_string") {
        const TKVStringUTF8 value = defaultText.empty() ? cache.getStringValue(category) : TKVStringUTF8(defaultText);
        return makeProxySource<TKVStringUTF8>(name, value, _PaletteObjectProxy::ProxyString, &sources);
    }
    return nullptr;
}

void ProxyDataSources::finalize() {
    ProxyDataSources* collection = mpInstance;
    if (!collection) return;
    while (!collection->sources.empty()) {
        IDataSource* source = *collection->sources.begin();
        collection->sources.erase(collection->sources.begin());
        delete source;
    }
    mpInstance = nullptr;
    delete collection;
}

}  // namespace Vimbo::Tessary::DataBinding
