#include "binding/legacy_links.h"

#include "binding/data_source_registry.h"
#include "binding/list_data_source.h"
#include "platform/kv_string.h"

namespace Vimbo::Tessary::DataBinding {

void LegacyDataSourceLinker::legacy_link(const WideString& newDataSourceName, const WideString& newLegacyName) {
    reset();
    dataSourceName = newDataSourceName;
    legacyName = newLegacyName;
    initialize();
}

void LegacyDataSourceLinker::initialize() {
    legacyBindings.clear();
    legacyBindings.bind<LegacyDataSourceLinker>(w_to_utf8(legacyName), this, &LegacyDataSourceLinker::onLegacyChanged,
                                                false);
}

void LegacyDataSourceLinker::reset() {
    dataSourceName.clear();
    legacyName.clear();
    legacyBindings.clear();
}

void LegacyDataSourceLinker::onLegacyChanged(const IDataSource* source) {
    const auto* legacy = source ? dynamic_cast<const TypedDataSource<short>*>(source) : nullptr;
    if (!legacy) return;
    IDataSource* found = DataSourceRegistry::instance()->find(dataSourceName, true);
    auto* list = found ? dynamic_cast<IListDataSource*>(found) : nullptr;
    if (!list) return;
    // Widened with its sign: a negative value becomes an index past every item.
    const long long widened = legacy->getValue();
    list->setSelectedIndex(static_cast<ListIndex>(widened));
}

std::shared_ptr<LegacyDataSourceLinker> createLegacyLinker(const WideString& dataSourceName,
                                                           const WideString& legacyName) {
    auto linker = std::make_shared<LegacyDataSourceLinker>();
    linker->legacy_link(dataSourceName, legacyName);
    return linker;
}

}  // namespace Vimbo::Tessary::DataBinding
