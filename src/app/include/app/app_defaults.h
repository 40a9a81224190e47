#pragma once
// Product-tuning values read once from "Framework/ApplicationDefaults.xml" among the program's
// resources: a flat list of "default" elements with "key" and "value". Each consumer asks for one
// key with its own type and fallback; a missing file or key gives the fallback.
#include <map>
#include <sstream>
#include <string>
#include <type_traits>

class TKVStringUTF8;

namespace Vimbo::Tessary {

// Resolves a resource name among the program's resources: the interface language's folder first,
// else the name's first component wherever the resources have it, with the rest appended (whether
// that exists is not checked). A folder answers with a trailing "/". More in localized_resources.h.
bool getLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path, bool flag);

class ApplicationDefaults {
public:
    virtual ~ApplicationDefaults() = default;

    static ApplicationDefaults* Instance();
    static void Finalize();

    bool LoadMap(const TKVStringUTF8& path);

    template <class T> static T ValueForKey(const std::string& key, const T& fallback) {
        return Instance()->ValueForKey_Internal<T>(key, fallback);
    }
    template <class T> T ValueForKey_Internal(const std::string& key, const T& fallback) const;

    static float& ValueForMaxBrushRadius();
    static float& ValueForMaxBrushRadiusClamp();
    static std::wstring& ValueForBetaTag();

    // The raw text of a key, or null.
    const std::string* Find(const std::string& key) const;

    static ApplicationDefaults* mpInstance;
    static float mMaxBrushRadius;
    static float mMaxBrushRadiusClamp;

private:
    ApplicationDefaults();
    std::map<std::string, std::string> mValues;
};

template <class T>
T ApplicationDefaults::ValueForKey_Internal(const std::string& key, const T& fallback) const {
    const std::string* text = Find(key);
    if (!text) return fallback;
    if constexpr (std::is_same_v<T, bool>) {
        return *text == "true";
    } else {
        // A value that does not read as the type gives the fallback rather than an undefined one.
        std::istringstream in(*text);
        T value{};
        if (!(in >> value)) return fallback;
        return value;
    }
}

}  // namespace Vimbo::Tessary
