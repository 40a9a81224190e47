#include "binding/data_source_registry.h"

#include <exception>

#include "binding/automatic_data_sources.h"
#include "binding/binding_host.h"
#include "binding/data_source.h"
#include "binding/data_source_serializer.h"
#include "binding/legacy_links.h"
#include "binding/proxy_data_sources.h"
#include "platform/kv_string.h"

namespace Vimbo::Tessary::DataBinding {

DataSourceRegistry* DataSourceRegistry::mpInstance = nullptr;

namespace {
IDataSource* builtInAutomaticFactory(const ByteString& name) { return AutomaticDataSources::instance()->create(name); }
IDataSource* builtInProxyFactory(const ByteString& name) { return ProxyDataSources::instance()->create(name); }

DataSourceFactory gAutomaticFactory = &builtInAutomaticFactory;
DataSourceFactory gProxyFactory = &builtInProxyFactory;
LegacyLinkerMaker gLegacyLinkerMaker = &createLegacyLinker;
}  // namespace

DataSourceRegistry* DataSourceRegistry::instance() {
    if (!mpInstance) mpInstance = new DataSourceRegistry();
    return mpInstance;
}

void DataSourceRegistry::setAutomaticFactory(DataSourceFactory factory) {
    gAutomaticFactory = factory ? factory : &builtInAutomaticFactory;
}
void DataSourceRegistry::setProxyFactory(DataSourceFactory factory) {
    gProxyFactory = factory ? factory : &builtInProxyFactory;
}
void DataSourceRegistry::setLegacyLinkerMaker(LegacyLinkerMaker maker) {
    gLegacyLinkerMaker = maker ? maker : &createLegacyLinker;
}

void DataSourceRegistry::initializeSource(INamedDataSource* source) {
    try {
        source->initialize();
    } catch (const std::exception& e) {
        // A hand-edited or damaged preference must not stop the start-up step nor
        // leave the source half set: it keeps its value and the next write repairs it.
        BindingHost().reportProblem("The stored value of the data source \"" + source->getName() +
                                    "\" could not be read (" + e.what() + "); its default is used.");
    }
}

void DataSourceRegistry::add(INamedDataSource* source) {
    if (!source) return;
    const ByteString name = source->getName();
    if (!name.empty()) {
        namedSources[name] = source;
        auto waiting = waitingListeners.find(name);
        if (waiting != waitingListeners.end()) {
            IDataListener* listener = waiting->second;
            waitingListeners.erase(waiting);
            static_cast<IDataSource*>(source)->registerForChangeNotifications(listener, true);
        }
    }
    if (initialized) initializeSource(source);
}

void DataSourceRegistry::remove(INamedDataSource* source) {
    if (!source) return;
    const ByteString name = source->getName();
    if (name.empty()) return;
    namedSources.erase(name);
}

IDataSource* DataSourceRegistry::find(const ByteString& name, bool /*flag*/) {
    auto it = namedSources.find(name);
    if (it != namedSources.end()) return it->second ? static_cast<IDataSource*>(it->second) : nullptr;
    if (gAutomaticFactory) {
        if (IDataSource* made = gAutomaticFactory(name)) return made;
    }
    return gProxyFactory ? gProxyFactory(name) : nullptr;
}

IDataSource* DataSourceRegistry::find(const WideString& name, bool flag) { return find(w_to_mb(name), flag); }

void DataSourceRegistry::wait(const ByteString& name, IDataListener* listener) {
    if (namedSources.count(name)) return;
    Detail::gListenerGone = &DataSourceRegistry::forgetListener;
    waitingListeners[name] = listener;
}

void DataSourceRegistry::cancelWait(IDataListener* listener) {
    for (auto it = waitingListeners.begin(); it != waitingListeners.end();) {
        if (it->second == listener)
            it = waitingListeners.erase(it);
        else
            ++it;
    }
}

void DataSourceRegistry::initialize() {
    const auto snapshot = namedSources;
    initialized = true;
    for (const auto& [name, source] : snapshot) {
        if (!stillRegistered(name, source)) continue;
        initializeSource(source);
    }
    readLegacyLinks();
}

bool DataSourceRegistry::stillRegistered(const ByteString& name, INamedDataSource* source) const {
    // The name alone is not enough: an earlier source of the walk may have destroyed this
    // one and registered another under its name, leaving the snapshot's pointer dangling.
    auto it = namedSources.find(name);
    return it != namedSources.end() && it->second == source;
}

void DataSourceRegistry::readLegacyLinks() {
    const WideString folder = BindingHost().getFrameworkPath(L"data-sources");
    // Without the framework's folder there are no links (and no file to look for at "/").
    if (folder.empty()) return;
    const WideString path = folder + L"/legacy.links.xml";
    for (const LegacyLinkSpec& link : ReadLegacyLinks(path)) {
        if (!gLegacyLinkerMaker) break;
        if (auto linker = gLegacyLinkerMaker(link.dataSource, link.legacy)) legacyLinkers.push_back(std::move(linker));
    }
}

void DataSourceRegistry::finalize() {
    legacyLinkers.clear();
    const auto snapshot = namedSources;
    for (const auto& [name, source] : snapshot) {
        if (!stillRegistered(name, source)) continue;
        try {
            source->finalize();
        } catch (const std::exception& e) {
            BindingHost().reportProblem("The data source \"" + name + "\" could not be saved (" + e.what() + ").");
        }
    }
    DataSourceSerializer::FinalizeInstances();
    if (mpInstance == this) mpInstance = nullptr;
    delete this;
}

void DataSourceRegistry::forgetListener(IDataListener* listener) {
    if (mpInstance && !mpInstance->waitingListeners.empty()) mpInstance->cancelWait(listener);
}

}  // namespace Vimbo::Tessary::DataBinding
