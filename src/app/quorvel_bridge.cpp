#include "app/quorvel_bridge.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "app/app_services.h"

using namespace Vimbo::Tessary::Framework;

IFrameworkRoot*& QuorvelBridge::sInstance = gFrameworkRoot;

namespace {

void* gLibrary = nullptr;
std::string gExecutableFolder;
IFrameworkRoot* gSuppliedRoot = nullptr;

std::string executablePath() {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The bridge's own source-file name, as the failure line names it.
constexpr const char* kSourceName = __FILE_NAME__;

}  // namespace

void QuorvelBridge::SetExecutableFolder(const std::string& folder) { gExecutableFolder = folder; }

std::string QuorvelBridge::ExecutableFolder() {
    if (!gExecutableFolder.empty()) return gExecutableFolder;
    std::string path = executablePath();
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void QuorvelBridge::UseRoot(IFrameworkRoot* root) { gSuppliedRoot = root; }

void QuorvelBridge::LoadQuorvel() {
    if (gSuppliedRoot) {
        sInstance = gSuppliedRoot;
        return;
    }
    const std::string bundle = ExecutableFolder() + "/" + kRelativePath;
    std::string error;
    // A bundle folder that does not exist is no bundle: nothing is loaded and there is no error.
    if (isFolder(bundle)) {
        const std::string binary = bundle + "/" + kExecutableName;
        gLibrary = ::dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!gLibrary) {
            const char* why = ::dlerror();
            error = why ? why : "";
        }
    }
    if (gLibrary) {
        auto create = reinterpret_cast<CreateUserExperienceProc>(::dlsym(gLibrary, kCreateUserExperience));
        if (create) sInstance = create(AppServices());
        return;
    }
    std::printf("[%s] Unable to load [%s]", kSourceName, kRelativePath);
    std::printf(": \"%s\"\n", error.c_str());
    std::fflush(stdout);
}

void QuorvelBridge::ShutdownQuorvel() {
    sInstance = nullptr;
    if (!gLibrary) return;
    auto end = reinterpret_cast<EndUserExperienceProc>(::dlsym(gLibrary, kEndUserExperience));
    if (end) end();
    ::dlclose(gLibrary);
    gLibrary = nullptr;
}
