#include "app/features.h"

#include <memory>
#include <vector>

#include "platform/file_types.h"
#include "platform/xml.h"

namespace Vimbo::Tessary {

Feature* Feature::mpInstance = nullptr;

namespace {
bool probe(const char* name) { return name && Feature::Enabled(name); }
}  // namespace

bool Feature::Enabled_Internal(const std::string& name) const { return mNames.count(name) != 0; }

Feature* Feature::Instance() {
    if (!mpInstance) {
        mpInstance = new FeatureMapAccessor();
        // The platform layer's switches ask through this door.
        Utility::SetFeatureProbe(probe);
    }
    return mpInstance;
}

bool Feature::Enabled(const std::string& name) { return Instance()->Enabled_Internal(name); }

void Feature::Finalize() {
    delete mpInstance;
    mpInstance = nullptr;
}

bool Feature::LoadSet(const TKVStringUTF8& path) {
    Utility::XML::Document doc;
    if (!doc.load(path) || !doc.root) return false;
    // Collect first, so a file that turns out unreadable half-way changes nothing.
    std::vector<std::pair<std::string, bool>> changes;
    Utility::XML::NodeChildren& children = doc.root->children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Utility::XML::Node* node = children.at(i);
        if (node->name != "feature") continue;
        changes.emplace_back(node->attributes["key"], node->attributes["enabled"] == "true");
    }
    for (const auto& [key, on] : changes) {
        if (on)
            mNames.insert(key);
        else
            mNames.erase(key);
    }
    return true;
}

void setFeaturesEnabled(const FeatureSet& names) {
    Feature* instance = Feature::Instance();
    if (&names == &instance->mNames) return;
    instance->mNames = names;
}

}  // namespace Vimbo::Tessary

void staticFeaturesInitialize(Vimbo::Tessary::FeatureSet& names) {
#define TESSARY_FEATURE_INSERT(name) names.insert(name);
    TESSARY_EDITION_FEATURES(TESSARY_FEATURE_INSERT)
#undef TESSARY_FEATURE_INSERT
}
