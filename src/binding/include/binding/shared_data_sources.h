#pragma once
// Data sources shared by name between widgets and layouts: alive while somebody holds a
// handle, made again (reading its persisted value) when asked for after that.
#include <map>
#include <memory>

#include "binding/data_source.h"

namespace Vimbo::Tessary::DataBinding {

class SharedDataSources {
public:
    static SharedDataSources* instance() { return self(); }

    // The live source of that name if it has value type T (a null handle when it holds
    // another type), or else a new DataSource<T> of the name, value and persist flag.
    template <class T>
    std::shared_ptr<TypedDataSource<T>> create_internal(const ByteString& name, const T& value, bool persist) {
        auto it = sources.find(name);
        if (it != sources.end()) {
            if (std::shared_ptr<IDataSource> alive = it->second.lock())
                return std::dynamic_pointer_cast<TypedDataSource<T>>(alive);
        }
        std::shared_ptr<DataSource<T>> made = std::make_shared<DataSource<T>>(name, value, persist);
        sources[name] = std::static_pointer_cast<IDataSource>(made);
        return made;
    }

    // Keeps a shared source made elsewhere (a list source) under its name.
    void adopt(const ByteString& name, const std::shared_ptr<IDataSource>& source) { sources[name] = source; }

private:
    static SharedDataSources* self() {
        static SharedDataSources* theInstance = new SharedDataSources();
        return theInstance;
    }
    std::map<ByteString, std::weak_ptr<IDataSource>> sources;
};

}  // namespace Vimbo::Tessary::DataBinding
