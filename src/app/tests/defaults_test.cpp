#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "app/app_defaults.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"

using namespace Vimbo::Tessary;

namespace {

std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = std::string(std::getenv("XDG_CACHE_HOME")) + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace

TEST(ApplicationDefaults, MissingFileGivesFallbacks) {
    Utility::String::SetResourceFolder(TKVStringUTF8("/nonexistent-resources"));
    ApplicationDefaults::Finalize();
    EXPECT_EQ(ApplicationDefaults::ValueForKey<int16_t>("recent-documents", 15), 15);
    EXPECT_FLOAT_EQ(ApplicationDefaults::ValueForKey<float>("Dialog-FileNew-Resolution-Default", 300.0f), 300.0f);
    EXPECT_FLOAT_EQ(ApplicationDefaults::ValueForMaxBrushRadius(), 0.0f);
    EXPECT_FLOAT_EQ(ApplicationDefaults::ValueForMaxBrushRadius(), 0.0f);
    Utility::String::SetResourceFolder(TKVStringUTF8(""));
    ApplicationDefaults::Finalize();
}

TEST(ApplicationDefaults, ValuesReadAsTheirTypes) {
    ApplicationDefaults::Finalize();
    std::string path = writeFile("defaults.xml",
                                 "<d><default key=\"mft-enabled\" value=\"True\"/>"
                                 "<default key=\"MFT-enable-pan\" value=\"true\"/>"
                                 "<default key=\"recent-documents\" value=\"7\"/>"
                                 "<default key=\"recent-documents\" value=\"9\"/>"
                                 "<default key=\"file-format\" value=\"tif jpg\"/>"
                                 "<default key=\"max-brush-radius\" value=\" 2500\"/>"
                                 "<default key=\"Maximum-MRU-Name-Length\" value=\"many\"/>"
                                 "<other key=\"ignored\" value=\"1\"/></d>");
    ASSERT_TRUE(ApplicationDefaults::Instance()->LoadMap(TKVStringUTF8(path)));
    EXPECT_FALSE(ApplicationDefaults::ValueForKey<bool>("mft-enabled", true));
    EXPECT_TRUE(ApplicationDefaults::ValueForKey<bool>("MFT-enable-pan", false));
    EXPECT_EQ(ApplicationDefaults::ValueForKey<int16_t>("recent-documents", 15), 9);
    EXPECT_EQ(ApplicationDefaults::ValueForKey<std::string>("file-format", ""), "tif");
    EXPECT_EQ(ApplicationDefaults::ValueForKey<int>("Maximum-MRU-Name-Length", 25), 25);
    EXPECT_EQ(ApplicationDefaults::ValueForKey<int>("ignored", 3), 3);
    EXPECT_FLOAT_EQ(ApplicationDefaults::ValueForMaxBrushRadius(), 2500.0f);
    ApplicationDefaults::Finalize();
    // Once read, the cached radius outlives the instance.
    Utility::String::SetResourceFolder(TKVStringUTF8("/nonexistent-resources"));
    EXPECT_FLOAT_EQ(ApplicationDefaults::ValueForMaxBrushRadius(), 2500.0f);
    Utility::String::SetResourceFolder(TKVStringUTF8(""));
    ApplicationDefaults::Finalize();
}

TEST(ApplicationDefaults, HostileFilesLeaveTheMapAsItWas) {
    ApplicationDefaults::Finalize();
    const std::string bad[] = {
        "<d><default key=\"recent-documents\" value=\"3\"/>",
        "<d><default key=\"recent-documents\" value=\"3\"></d>",
        "<d><default key=\"recent-documents\" value=\"\xc3\x28\"/></d>",
    };
    int i = 0;
    for (const std::string& bytes : bad) {
        std::string path = writeFile("baddefaults" + std::to_string(i++) + ".xml", bytes);
        EXPECT_FALSE(ApplicationDefaults::Instance()->LoadMap(TKVStringUTF8(path)));
        EXPECT_EQ(ApplicationDefaults::ValueForKey<int16_t>("recent-documents", 15), 15);
    }
    ApplicationDefaults::Finalize();
}
