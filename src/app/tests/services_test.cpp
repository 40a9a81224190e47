#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_services.h"
#include "app/environment.h"
#include "app/features.h"
#include "app/quorvel_bridge.h"
#include "platform/file_types.h"

using namespace Vimbo::Tessary;
using namespace Vimbo::Tessary::Framework;

TEST(Facade, OneObjectAnsweringFromTheEnvironmentAndFeatures) {
    ICombinedServices* s = AppServices();
    EXPECT_EQ(s, AppServices());
    EXPECT_EQ(s, mpAppServices);
    setPlatformEnviroment(ProductEnvironment());
    FeatureSet names;
    staticFeaturesInitialize(names);
    setFeaturesEnabled(names);
    IBrandServices& brand = *s;
    EXPECT_EQ(brand.getShortProductName(), L"Tessary Solvantine 5");
    EXPECT_EQ(brand.getFileVersionStr(), "5.0.0.1102");
    EXPECT_EQ(brand.getBetaTag(), L"");
    EXPECT_EQ(static_cast<IFeatureServices&>(*s).getApplicationMode(), L"");
    EXPECT_EQ(static_cast<IDefaultsServices&>(*s).getEnvVariable("FullProductName"), "Vimbo(R) Tessary Solvantine(TM) 5");
    EXPECT_TRUE(static_cast<IFeatureServices&>(*s).FeatureEnabled("Scripting"));
    EXPECT_FALSE(static_cast<IFeatureServices&>(*s).FeatureEnabled("Sketchbook"));
    IMonitorServices& monitors = *s;
    EXPECT_EQ(monitors.getDPI(-1), -1.0f);
    EXPECT_EQ(monitors.getDPI(1), -1.0f);
    EXPECT_GT(monitors.getDPI(0), 0.0f);
    INotificationServices& notes = *s;
    notes.SetNoAlerts(true);
    EXPECT_TRUE(NoAlerts());
    EXPECT_TRUE(notes.NoAlerts());
    notes.SetNoAlerts(false);
}

TEST(Facade, SettingsRecordsThroughTheResourceServices) {
    IResourceServices& r = *AppServices();
    unsigned long size = 3;
    void** h = r.NewResourceHandle(size);
    ASSERT_NE(h, nullptr);
    static_cast<char*>(*h)[0] = 'x';
    EXPECT_TRUE(r.UpdateByOstAndId(h, 0x54455354, 5, "five"));
    r.DisposeResourceHandle(h);
    EXPECT_TRUE(r.ExistsByOstAndId(0x54455354, 5));
    void** back = nullptr;
    unsigned long length = 0;
    ASSERT_TRUE(r.GetByOstAndId(0x54455354, 5, back, length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(static_cast<char*>(*back)[0], 'x');
    r.DisposeResourceHandle(back);
    EXPECT_EQ(std::string(r.GetRecordName(0x54455354, 5).GetUTF8()), "five");
}

TEST(Bridge, MissingFolderAndUnloadableLibraryPrintOneLine) {
    std::string base = std::string(std::getenv("XDG_CACHE_HOME")) + "/app/bin";
    std::filesystem::create_directories(base);
    QuorvelBridge::SetExecutableFolder(base);
    testing::internal::CaptureStdout();
    QuorvelBridge::LoadQuorvel();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[quorvel_bridge.cpp] Unable to load [../Frameworks/Quorvel.framework]: \"\"\n");
    EXPECT_EQ(QuorvelBridge::sInstance, nullptr);

    std::string bundle = std::string(std::getenv("XDG_CACHE_HOME")) + "/app/Frameworks/Quorvel.framework";
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle + "/Quorvel") << "not a library";
    testing::internal::CaptureStdout();
    QuorvelBridge::LoadQuorvel();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[quorvel_bridge.cpp] Unable to load [../Frameworks/Quorvel.framework]: \"", 0), 0u) << out;
    EXPECT_NE(out.find("Quorvel"), std::string::npos);
    EXPECT_EQ(QuorvelBridge::sInstance, nullptr);
    QuorvelBridge::ShutdownQuorvel();
    EXPECT_EQ(QuorvelBridge::sInstance, nullptr);
    QuorvelBridge::SetExecutableFolder("");
}
