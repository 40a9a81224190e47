#include "binding/automatic_data_sources.h"

#include <cmath>
#include <cstdint>

#include "binding/data_formatter.h"
#include "binding/data_source_registry.h"
#include "binding/tokenizer.h"
#include "platform/zelq_pref.h"

namespace Vimbo::Tessary::DataBinding {

using Utility::String::Tokenizer;

AutomaticDataSources* AutomaticDataSources::mpInstance = nullptr;

FormatterDataSource::FormatterDataSource(const ByteString& name, Framework::IDataFormatter* formatter,
                                         DataSourceSet* collection)
    : AutomaticDataSource<Framework::IDataFormatter*>(name, formatter, collection) {}

FormatterDataSource::~FormatterDataSource() {
    markDestroying();
    Framework::IDataFormatter* formatter = getValue();
    getValueDirect() = nullptr;
    delete formatter;
}

AutomaticDataSources* AutomaticDataSources::instance() {
    if (!mpInstance) mpInstance = new AutomaticDataSources();
    return mpInstance;
}

bool AutomaticDataSources::getName(const ByteString& name, ByteString& innerName) const {
    return Tokenizer<char>::getToken(name, ">", '=', innerName);
}

bool AutomaticDataSources::getType(const ByteString& name, WideString& type) const {
    return Tokenizer<wchar_t>::getToken(mb_to_w(name), L"<", L'>', type);
}

bool AutomaticDataSources::getDefault(const ByteString& name, WideString& defaultText) const {
    return Tokenizer<wchar_t>::getToken(mb_to_w(name), L"=", L';', defaultText);
}

namespace {
// The look-up of an inner name comes back here when the inner name is itself an
// automatic name. Each level is shorter, but a layout could nest thousands of them.
constexpr int kMaxNesting = 16;
int gNesting = 0;
}  // namespace

IDataSource* AutomaticDataSources::create(const ByteString& name) {
    if (name.find("automatic") == ByteString::npos) return nullptr;
    ByteString innerName;
    if (!getName(name, innerName)) return nullptr;
    if (gNesting >= kMaxNesting) return nullptr;
    IDataSource* existing = nullptr;
    {
        struct Nest {
            Nest() { ++gNesting; }
            ~Nest() { --gNesting; }
        } nest;
        existing = DataSourceRegistry::instance()->find(innerName, false);
    }
    if (existing) return existing;
    WideString type, defaultText;
    if (!getType(name, type) || !getDefault(name, defaultText)) return nullptr;
    return create(innerName, type, defaultText);
}

int AutomaticFixedFromFloat(float value) {
    // Truncation after adding one half, as the names have always been read; only the
    // range is limited, since a double outside int has no defined conversion.
    const double scaled = static_cast<double>(value) * 65536.0 + 0.5;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return INT32_MAX;
    if (scaled <= -2147483648.0) return INT32_MIN;
    return static_cast<int>(scaled);
}

IDataSource* AutomaticDataSources::create(const ByteString& name, const WideString& type,
                                          const WideString& defaultText) {
    // Each value is converted before anything is constructed, so a rejected default
    // leaves nothing behind.
    if (type == L"bool") {
        const bool value = ZelqPref::FromString<bool>(defaultText);
        return static_cast<IDataSource*>(new AutomaticDataSource<bool>(name, value, &sources));
    }
    if (type == L"int") {
        const int value = ZelqPref::FromString<int>(defaultText);
        return static_cast<IDataSource*>(new AutomaticDataSource<int>(name, value, &sources));
    }
    if (type == L"float") {
        const float value = ZelqPref::FromString<float>(defaultText);
        return static_cast<IDataSource*>(new AutomaticDataSource<float>(name, value, &sources));
    }
    if (type == L"Fixed") {
        const int value = AutomaticFixedFromFloat(ZelqPref::FromString<float>(defaultText));
        return static_cast<IDataSource*>(new AutomaticDataSource<int>(name, value, &sources));
    }
    return nullptr;
}

IDataSource* AutomaticDataSources::create(const ByteString& name, Framework::IDataFormatter* formatter) {
    return static_cast<IDataSource*>(new FormatterDataSource(name, formatter, &sources));
}

void AutomaticDataSources::finalize() {
    AutomaticDataSources* collection = mpInstance;
    if (!collection) return;
    // Take each entry off before destroying its source (the source would remove it
    // anyway); whatever a destruction does to the set, the walk stays valid.
    while (!collection->sources.empty()) {
        IDataSource* source = *collection->sources.begin();
        collection->sources.erase(collection->sources.begin());
        delete source;
    }
    mpInstance = nullptr;
    delete collection;
}

}  // namespace Vimbo::Tessary::DataBinding
