#include <gtest/gtest.h>

#include <fstream>

#include "app/features.h"
#include "platform/kv_string.h"

using namespace Vimbo::Tessary;

namespace {

void installEdition() {
    FeatureSet names;
    staticFeaturesInitialize(names);
    setFeaturesEnabled(names);
}

std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = std::string(std::getenv("XDG_CACHE_HOME")) + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace

TEST(Features, EditionListAndNames) {
    installEdition();
    EXPECT_TRUE(Feature::Enabled("Scripting"));
    EXPECT_TRUE(Feature::Enabled("TemplatesInBundleSupportFiles"));
    EXPECT_FALSE(Feature::Enabled("scripting"));
    EXPECT_FALSE(Feature::Enabled(""));
    EXPECT_FALSE(Feature::Enabled("Sketchbook"));
    EXPECT_FALSE(Feature::Enabled("Chromeless-Mode"));
    FeatureSet names;
    staticFeaturesInitialize(names);
    EXPECT_EQ(names.size(), 40u);
    setFeaturesEnabled(FeatureSet{});
    EXPECT_FALSE(Feature::Enabled("ft_RIFF"));
    installEdition();
    Feature::Finalize();
    EXPECT_FALSE(Feature::Enabled("ft_RIFF"));
    installEdition();
}

TEST(Features, FeatureFileMergesAndLaterEntriesWin) {
    installEdition();
    std::string path = writeFile("features.xml",
                                 "<features><feature key=\"Sketchbook\" enabled=\"true\"/>"
                                 "<feature key=\"Sketchbook\" enabled=\"yes\"/>"
                                 "<feature key=\"NoLayers\" enabled=\"true\"/>"
                                 "<feature key=\"Scripting\"/>"
                                 "<group><feature key=\"Deep\" enabled=\"true\"/></group></features>");
    EXPECT_TRUE(Feature::Instance()->LoadSet(TKVStringUTF8(path)));
    EXPECT_FALSE(Feature::Enabled("Sketchbook"));
    EXPECT_TRUE(Feature::Enabled("NoLayers"));
    EXPECT_FALSE(Feature::Enabled("Scripting"));
    EXPECT_FALSE(Feature::Enabled("Deep"));
    EXPECT_TRUE(Feature::Enabled("ft_RIFF"));
    installEdition();
}

TEST(Features, HostileFilesChangeNothing) {
    installEdition();
    const std::string bad[] = {
        "<features><feature key=\"NoLayers\" enabled=\"true\"/>",            // truncated
        "<features><feature key=\"NoLayers\" enabled=\"true\"></features>",  // malformed
        "<features><feature key=\"No\xff\xfeLayers\" enabled=\"true\"/></features>",  // not UTF-8
        "",
    };
    int i = 0;
    for (const std::string& bytes : bad) {
        std::string path = writeFile("bad" + std::to_string(i++) + ".xml", bytes);
        EXPECT_FALSE(Feature::Instance()->LoadSet(TKVStringUTF8(path))) << bytes;
        EXPECT_FALSE(Feature::Enabled("NoLayers"));
        EXPECT_TRUE(Feature::Enabled("Scripting"));
    }
    EXPECT_FALSE(Feature::Instance()->LoadSet(TKVStringUTF8("/nonexistent/features.xml")));
}
