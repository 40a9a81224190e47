#pragma once
// Legacy links: a list data source whose selection follows a legacy 16-bit value (the
// state of a classic control held as an index). The links are declared in the
// framework's "legacy.links.xml"; the registry reads it once at initialisation and
// keeps the linkers until its finalize. The link is one way: a change of the list's
// selection is not written back.
#include <memory>
#include <vector>

#include "binding/reflect.h"
#include "binding/types.h"

namespace Vimbo::Tessary::DataBinding {

struct LegacyLinkSpec {
    WideString legacy;      // attribute "legacy"
    WideString dataSource;  // attribute "data-source"
};

// The "legacy-data-source-link" children of the file's root, in document order; empty
// when the file is missing or unreadable.
std::vector<LegacyLinkSpec> ReadLegacyLinks(const WideString& path);

// Always held through a shared pointer. While bound, every change of the legacy source
// selects the item of the same index in the list (an index out of range, negative ones
// included, clears the selection). The list is looked up anew at each change.
class LegacyDataSourceLinker {
public:
    LegacyDataSourceLinker() = default;
    LegacyDataSourceLinker(const LegacyDataSourceLinker&) = delete;
    LegacyDataSourceLinker& operator=(const LegacyDataSourceLinker&) = delete;
    ~LegacyDataSourceLinker() { reset(); }

    // Resets, stores the names and binds to the legacy source.
    void legacy_link(const WideString& dataSourceName, const WideString& legacyName);
    // (Re)binds to the legacy source; a name that does not resolve leaves it unbound.
    // Binding does not touch the list: it follows from the next change.
    void initialize();
    // Empties both names and releases the binding.
    void reset();
    void onLegacyChanged(const IDataSource* source);

    const WideString& getDataSourceName() const { return dataSourceName; }
    const WideString& getLegacyName() const { return legacyName; }
    bool isBound() const { return legacyBindings.bindingCount() != 0; }

private:
    WideString dataSourceName;
    WideString legacyName;
    VirtualReflectManyBindings legacyBindings;
};

// A new linker bound as legacy_link says; never null, bound or not.
std::shared_ptr<LegacyDataSourceLinker> createLegacyLinker(const WideString& dataSourceName,
                                                           const WideString& legacyName);

}  // namespace Vimbo::Tessary::DataBinding
