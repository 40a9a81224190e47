#include "app/app_defaults.h"

#include "platform/string_table.h"
#include "platform/xml.h"

namespace Vimbo::Tessary {

ApplicationDefaults* ApplicationDefaults::mpInstance = nullptr;
float ApplicationDefaults::mMaxBrushRadius = 0;
float ApplicationDefaults::mMaxBrushRadiusClamp = 0;

namespace {
std::wstring gBetaTag;
bool gBetaTagFirstCall = true;

float& cachedFloat(float& cache, const char* key) {
    if (cache != 0) return cache;
    const std::string* text = ApplicationDefaults::Instance()->Find(key);
    if (text) cache = ApplicationDefaults::Instance()->ValueForKey_Internal<float>(key, 0.0f);
    return cache;
}
}  // namespace

ApplicationDefaults::ApplicationDefaults() {
    TKVStringUTF8 path;
    if (getLocalizedResource(TKVStringUTF8("Framework/ApplicationDefaults.xml"), path, false)) LoadMap(path);
}

ApplicationDefaults* ApplicationDefaults::Instance() {
    if (!mpInstance) mpInstance = new ApplicationDefaults();
    return mpInstance;
}

void ApplicationDefaults::Finalize() {
    delete mpInstance;
    mpInstance = nullptr;
}

bool ApplicationDefaults::LoadMap(const TKVStringUTF8& path) {
    Utility::XML::Document doc;
    if (!doc.load(path) || !doc.root) return false;
    std::map<std::string, std::string> values = mValues;
    Utility::XML::NodeChildren& children = doc.root->children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Utility::XML::Node* node = children.at(i);
        if (node->name == "default") values[node->attributes["key"]] = node->attributes["value"];
    }
    mValues.swap(values);
    return true;
}

const std::string* ApplicationDefaults::Find(const std::string& key) const {
    auto it = mValues.find(key);
    return it == mValues.end() ? nullptr : &it->second;
}

float& ApplicationDefaults::ValueForMaxBrushRadius() { return cachedFloat(mMaxBrushRadius, "max-brush-radius"); }

float& ApplicationDefaults::ValueForMaxBrushRadiusClamp() {
    return cachedFloat(mMaxBrushRadiusClamp, "max-brush-radius-clamp");
}

std::wstring& ApplicationDefaults::ValueForBetaTag() {
    if (gBetaTagFirstCall) {
        gBetaTagFirstCall = false;
        if (const std::string* text = Instance()->Find("beta-tag")) {
            TKVStringUTF8 s(*text);
            gBetaTag = static_cast<std::wstring>(s);
        }
    }
    return gBetaTag;
}

}  // namespace Vimbo::Tessary
