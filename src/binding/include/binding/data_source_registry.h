#pragma once
// The one place where every named data source is found by its name. Sources register
// themselves when constructed and leave when finalized; names nobody registered go to
// the on-demand factories (automatic, then proxy sources), which their owners install.
#include <map>
#include <memory>
#include <vector>

#include "binding/types.h"

namespace Vimbo::Tessary::DataBinding {

class IDataSource;
class INamedDataSource;
class IDataListener;

// A link between a legacy value and a list data source (binding/legacy_links.h).
class LegacyDataSourceLinker;

// Makes a source for a name nobody registered, or returns null when the name is not
// its kind. The built-in ones are the automatic and the proxy data sources.
using DataSourceFactory = IDataSource* (*)(const ByteString& name);
// Makes the linker of one "legacy-data-source-link" element; may return null. The
// built-in one is createLegacyLinker.
using LegacyLinkerMaker = std::shared_ptr<LegacyDataSourceLinker> (*)(const WideString& dataSourceName,
                                                                      const WideString& legacyName);

class DataSourceRegistry {
public:
    static DataSourceRegistry* instance();

    void add(INamedDataSource* source);
    void remove(INamedDataSource* source);
    // The flag has no effect on the lookup.
    IDataSource* find(const ByteString& name, bool flag = false);
    IDataSource* find(const WideString& name, bool flag = false);
    void wait(const ByteString& name, IDataListener* listener);
    // Withdraws every wait of a listener (a listener must not be attached after it
    // is destroyed).
    void cancelWait(IDataListener* listener);
    // Called as a listener is destroyed: withdraws its waits if a registry exists.
    static void forgetListener(IDataListener* listener);

    void initialize();
    // Finalizes every source, has the value stores write their files and destroys the
    // registry; the next instance() starts a new, empty one.
    void finalize();

    bool isInitialized() const { return initialized; }
    std::size_t legacyLinkerCount() const { return legacyLinkers.size(); }

    // Replace the on-demand factories and the legacy linker maker (tests use these);
    // null restores the built-in one.
    static void setAutomaticFactory(DataSourceFactory factory);
    static void setProxyFactory(DataSourceFactory factory);
    static void setLegacyLinkerMaker(LegacyLinkerMaker maker);

private:
    DataSourceRegistry() = default;
    ~DataSourceRegistry() = default;
    // Runs a source's initialize; a malformed persisted value is reported and the source
    // keeps its value instead of ending the start-up step.
    static void initializeSource(INamedDataSource* source);
    // Whether the walks' snapshot entry is still the source registered under its name.
    bool stillRegistered(const ByteString& name, INamedDataSource* source) const;
    void readLegacyLinks();

    std::map<ByteString, INamedDataSource*> namedSources;
    std::map<ByteString, IDataListener*> waitingListeners;
    bool initialized = false;
    std::vector<std::shared_ptr<LegacyDataSourceLinker>> legacyLinkers;

    static DataSourceRegistry* mpInstance;
};

}  // namespace Vimbo::Tessary::DataBinding
