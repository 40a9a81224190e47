#pragma once
// The framework's "legacy.links.xml": which legacy value drives which data source.
#include <vector>

#include "binding/types.h"

namespace Vimbo::Tessary::DataBinding {

struct LegacyLinkSpec {
    WideString legacy;      // attribute "legacy"
    WideString dataSource;  // attribute "data-source"
};

// The "legacy-data-source-link" children of the file's root, in document order; empty
// when the file is missing or unreadable.
std::vector<LegacyLinkSpec> ReadLegacyLinks(const WideString& path);

}  // namespace Vimbo::Tessary::DataBinding
