#pragma once
// Loads the user-interface framework library at run time, hands it the application-services
// facade and keeps its root, through which every part of the program reaches its services.
#include <string>

#include "app/framework/framework.h"

class QuorvelBridge {
public:
    static Vimbo::Tessary::Framework::IFrameworkRoot* sInstance;

    // Loads "../Frameworks/Quorvel.framework/Quorvel" beside the executable's folder. Success shows
    // only as a non-null sInstance; a missing or unloadable library prints one line on standard
    // output, a library without the entry stays silent.
    static void LoadQuorvel();
    static void ShutdownQuorvel();

    // The folder the relative path is taken from (default: the executable's folder). Tests point
    // it elsewhere; an empty text restores the default.
    static void SetExecutableFolder(const std::string& folder);
    // A root supplied in-process instead of the library (tests); null restores loading.
    static void UseRoot(Vimbo::Tessary::Framework::IFrameworkRoot* root);
    static std::string ExecutableFolder();

    static constexpr const char kRelativePath[] = "../Frameworks/Quorvel.framework";
    static constexpr const char kExecutableName[] = "Quorvel";
};

namespace Vimbo::Tessary::Framework {

// The framework's services by type; only valid while the framework is loaded.
template <class T> T& Quorvel();
template <> inline IItemFactory& Quorvel<IItemFactory>() { return QuorvelBridge::sInstance->GetItemFactory(); }
template <> inline IAnimation& Quorvel<IAnimation>() { return QuorvelBridge::sInstance->GetAnimation(); }
template <> inline ICursor& Quorvel<ICursor>() { return QuorvelBridge::sInstance->GetCursor(); }
template <> inline ISystemAccess& Quorvel<ISystemAccess>() { return QuorvelBridge::sInstance->GetSystemAccess(); }
template <> inline IPaletteManager& Quorvel<IPaletteManager>() { return QuorvelBridge::sInstance->GetPaletteManager(); }
template <> inline IProgress& Quorvel<IProgress>() { return QuorvelBridge::sInstance->GetProgress(); }
template <> inline IMenuManager& Quorvel<IMenuManager>() { return QuorvelBridge::sInstance->GetMenuManager(); }
template <> inline IMessageBox& Quorvel<IMessageBox>() { return QuorvelBridge::sInstance->GetMessageBox(); }

}  // namespace Vimbo::Tessary::Framework
