// The program's entry point. The arguments after the program's name are files handed over to open
// once the start-up has finished, and the options of the headless script run (--play FILE,
// --quit); the window system sees none of them.
#include <omp.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/edition_features.h"
#include "app/environment.h"
#include "app/features.h"
#include "desktop/desktop_application.h"
#include "platform/string_table.h"

namespace {

// The program's resources sit in ../resources beside its folder unless the environment names them.
void locateResources() {
    if (const char* dir = std::getenv("TESSARY_RESOURCE_DIR"); dir && *dir) return;
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return;
    std::string exe(buf, static_cast<size_t>(n));
    std::string folder = exe.substr(0, exe.rfind('/')) + "/../resources";
    ::setenv("TESSARY_RESOURCE_DIR", folder.c_str(), 0);
}

// Without a display the program runs on the offscreen platform, its alerts kept in the alert log
// instead of waiting for an answer nobody can give.
void runHeadlessWithoutDisplay() {
    auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return !v || !*v;
    };
    if (!unset("QT_QPA_PLATFORM") || !unset("DISPLAY") || !unset("WAYLAND_DISPLAY")) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("TESSARY_NO_ALERTS", "1", 0);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Vimbo::Tessary;
    SetProcessFloatingPointMode();
    locateResources();
    runHeadlessWithoutDisplay();
    setPlatformEnviroment(ProductEnvironment());
    FeatureSet features;
    staticFeaturesInitialize(features);
    fileTypeFeaturesInitialize(features);
    setFeaturesEnabled(features);
    loadFeatureFileFromEnvironment();
    return callNSApplicationEntryPoint(argc, const_cast<const char**>(argv));
}
