#pragma once
// Data sources that stand in for classic palette controls, made on demand from proxy
// names such as "proxy<short>: update-category='Grad Type'; function='Set Grad Type'".
// The source is registered as "ds-proxy-<category>-<function>", so every proxy name of
// the same category and function reaches it. Its palette-object proxy receives what the
// classic code pushes to the category and runs the function when the value changes.
// Reference counted like every automatic source; main thread only.
#include "binding/automatic_data_sources.h"
#include "binding/palette_object_proxy.h"

namespace Vimbo::Tessary::DataBinding {

class IProxyDataSource {
public:
    virtual ~IProxyDataSource() = default;
    virtual _PaletteObjectProxy* getProxy() const = 0;
    virtual void setProxy(_PaletteObjectProxy* proxy) = 0;
};

template <class T>
class ProxyDataSource : public IProxyDataSource, public AutomaticDataSource<T> {
public:
    ProxyDataSource(const ByteString& name, const T& value, DataSourceSet* collection)
        : AutomaticDataSource<T>(name, value, collection), proxy(nullptr) {}
    // The proxy goes first (leaving the update table and this source's listeners), then
    // the source leaves its collection and the registry.
    ~ProxyDataSource() override {
        this->markDestroying();
        _PaletteObjectProxy* owned = proxy;
        proxy = nullptr;
        delete owned;
    }

    _PaletteObjectProxy* getProxy() const override { return proxy; }
    // Takes ownership; a proxy set earlier is deleted.
    void setProxy(_PaletteObjectProxy* newProxy) override {
        if (newProxy == proxy) return;
        _PaletteObjectProxy* old = proxy;
        proxy = newProxy;
        delete old;
    }

private:
    _PaletteObjectProxy* proxy;
};

class ProxyDataSources {
public:
    static ProxyDataSources* instance();

    // The source a proxy name designates, made and wired if needed; null when the
    // name is not a proxy name, lacks both category and function, or names no type
    // this knows. A default the type rejects raises ZelqPref::Detail::BadConversion.
    IDataSource* create(const ByteString& name);
    // A new source registered as name, with its proxy of the type word's kind
    // ("void", "bool", "short", "Fixed", "pascal_string"); an empty default takes the
    // dispatch cache's value of category. Null, creating nothing, for other words.
    IDataSource* create(const ByteString& name, short category, const WideString& type,
                        const WideString& defaultText);

    bool getUpdateCategory(const ByteString& name, ByteString& category) const;
    bool getFunction(const ByteString& name, ByteString& function) const;
    bool getType(const ByteString& name, WideString& type) const;
    bool getDefault(const ByteString& name, WideString& defaultText) const;

    // Destroys every proxy data source of the collection and the collection.
    static void finalize();

    std::size_t size() const { return sources.size(); }

private:
    ProxyDataSources() = default;
    DataSourceSet sources;
    static ProxyDataSources* mpInstance;
};

}  // namespace Vimbo::Tessary::DataBinding
