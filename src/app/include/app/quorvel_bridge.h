#pragma once
// Loads the user-interface framework library at run time, hands it the application-services
// facade and keeps its root, through which every part of the program reaches its services.
#include <string>

#include "binding/framework/root.h"

class QuorvelBridge {
public:
    // The framework's root pointer itself (binding/framework/root.h), so code below the
    // application that reaches the framework sees the same root.
    static Vimbo::Tessary::Framework::IFrameworkRoot*& sInstance;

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
