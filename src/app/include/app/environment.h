#pragma once
// The environment map: the product's names, versions and resource folder by key, filled once by
// the entry point and read-only afterwards. A key never set reads as the empty string and is never
// added by the lookup, so concurrent readers see an unchanging map.
#include <map>
#include <string>

namespace Vimbo::Tessary {

using EnvironmentMap = std::map<std::string, std::string>;

// The product's keys and values (X-macro: key, value).
#define TESSARY_ENVIRONMENT_TABLE(X)                                            \
    X("TESSARY_REGISTRY_KEY", "SOFTWARE\\Vimbo\\Tessary Solvantine\\5.0")       \
    X("FullProductName", "Vimbo(R) Tessary Solvantine(TM) 5")                   \
    X("ShortProductName", "Tessary Solvantine 5")                               \
    X("kResourceFolder", "Resources\\5.0\\")                                    \
    X("FileVersionStr", "5.0.0.1102")                                           \
    X("SimpleProductName", "Vimbo Tessary Solvantine 5")                        \
    X("GeneralProductName", "Tessary Solvantine")                               \
    X("MenuProductName", "Vimbo Tessary Solvantine 5")                          \
    X("ResourcesVersion", "5.0")                                                \
    X("MajorVersionStr", "5")                                                   \
    X("MacBundleIdentifier", "org.tessary.solvantine")

// The map as the entry point fills it.
EnvironmentMap ProductEnvironment();

void setPlatformEnviroment(const EnvironmentMap& values);
const std::string getEnvVariable(const std::string& key);
std::wstring getEnvVariableW(const std::string& key);

// True once the entry point has handed over to the application object.
extern bool tessaryCoreEnviromentInitialized;

// Flush-to-zero and denormals-are-zero on this thread and on every OpenMP worker, and the OpenMP
// run time started.
void SetProcessFloatingPointMode();
// Whether this thread flushes denormals (both bits set).
bool FlushToZeroActive();

}  // namespace Vimbo::Tessary
