#include <gtest/gtest.h>

#include <cfloat>
#include <omp.h>

#include "app/environment.h"
#include "app/features.h"

using namespace Vimbo::Tessary;

TEST(Environment, ValuesAsTabledAndUnsetKeysEmpty) {
    setPlatformEnviroment(ProductEnvironment());
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"TESSARY_REGISTRY_KEY", "SOFTWARE\\Vimbo\\Tessary Solvantine\\5.0"},
        {"FullProductName", "Vimbo(R) Tessary Solvantine(TM) 5"},
        {"ShortProductName", "Tessary Solvantine 5"},
        {"kResourceFolder", "Resources\\5.0\\"},
        {"FileVersionStr", "5.0.0.1102"},
        {"SimpleProductName", "Vimbo Tessary Solvantine 5"},
        {"GeneralProductName", "Tessary Solvantine"},
        {"MenuProductName", "Vimbo Tessary Solvantine 5"},
        {"ResourcesVersion", "5.0"},
        {"MajorVersionStr", "5"},
        {"PellawVersion", ""},
        {"fullproductname", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(getEnvVariable(c.key), c.value) << c.key;
    EXPECT_EQ(ProductEnvironment().size(), 11u);
    EXPECT_FALSE(getEnvVariable("MacBundleIdentifier").empty());
    EXPECT_EQ(getEnvVariableW("FullProductName"), L"Vimbo(R) Tessary Solvantine(TM) 5");
    EXPECT_EQ(getEnvVariableW("PellawVersion"), L"");
}

TEST(Environment, LookupsNeverAddAndReplacementRemoves) {
    EnvironmentMap values{{"A", "1"}, {"B", "2"}};
    setPlatformEnviroment(values);
    EXPECT_EQ(getEnvVariable("C"), "");
    EXPECT_EQ(getEnvVariable("C"), "");
    setPlatformEnviroment(EnvironmentMap{{"A", "1"}});
    EXPECT_EQ(getEnvVariable("B"), "");
    EXPECT_EQ(getEnvVariable("A"), "1");
    setPlatformEnviroment(ProductEnvironment());
}

TEST(Environment, FlushToZeroHoldsInOpenMPWorkers) {
    SetProcessFloatingPointMode();
    int threads = 0, flushing = 0;
    volatile float tiny = FLT_MIN;
#pragma omp parallel reduction(+ : threads, flushing)
    {
        threads += 1;
        float half = tiny * 0.5f;  // a denormal result unless it is flushed
        flushing += (FlushToZeroActive() && half == 0.0f) ? 1 : 0;
    }
    EXPECT_GE(threads, 1);
    EXPECT_EQ(flushing, threads);
}
