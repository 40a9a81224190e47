#pragma once
// The edition feature set: the names of the optional capabilities this build offers, fixed at
// start-up and asked by name all over the program. Unknown names are off.
#include <set>
#include <string>

class TKVStringUTF8;

// The names on in this edition, in the order they are inserted.
#define TESSARY_EDITION_FEATURES(X)                                                               \
    X("ft_RIFF") X("ft_TIFF") X("ft_TIFF_Separations") X("ft_TIFF_CMYK") X("ft_PNG")              \
    X("ft_PhotoShop") X("ft_PhotoShop_CMYK") X("ft_PhotoShop_Group") X("ft_BMP") X("ft_GIF")      \
    X("ft_JPEG") X("UserContent") X("Scripting") X("SelectionPortfolio") X("ImagePortfolio")      \
    X("PatternLibrary") X("NozzleLibrary") X("FlowMapLibrary") X("TessaryPresets")                \
    X("LightingLibrary") X("BrushLooks") X("WeavingsLibrary") X("GradientsLibrary")               \
    X("LayerGroups") X("PluginsCode") X("PluginsLoad") X("QuickDrawFunctions")                    \
    X("ClassicAutoPainting") X("DocumentsRecovery") X("LegacyDocumentWindow")                     \
    X("DragAcceptFiles") X("Welcome-Book") X("ColorMixerPersistData") X("LoadTemplatesFolder")    \
    X("libraries-drag-and-drop") X("AutoPaintingPresets") X("LargeCloneSourcePreview")            \
    X("PatternsSelectionFromBrushPropertyBar") X("TessarySolvantineCommonLogic")                  \
    X("TemplatesInBundleSupportFiles")

namespace Vimbo::Tessary {

using FeatureSet = std::set<std::string>;

class Feature {
public:
    virtual ~Feature() = default;
    virtual bool Enabled_Internal(const std::string& name) const;

    static Feature* Instance();
    static bool Enabled(const std::string& name);
    static void Finalize();

    // Merges a feature file into the set; false (and the set unchanged) when it cannot be read.
    bool LoadSet(const TKVStringUTF8& path);

    static Feature* mpInstance;

protected:
    Feature() = default;

private:
    friend void setFeaturesEnabled(const FeatureSet& names);
    FeatureSet mNames;
};

class FeatureMapAccessor : public Feature {
public:
    FeatureMapAccessor() = default;
    ~FeatureMapAccessor() override = default;
};

void setFeaturesEnabled(const FeatureSet& names);

}  // namespace Vimbo::Tessary

void staticFeaturesInitialize(Vimbo::Tessary::FeatureSet& names);
