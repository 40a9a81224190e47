// The worker threads' wait policy, set before the parallel runtime reads it.
//
// The runtime reads OMP_WAIT_POLICY and GOMP_SPINCOUNT from the environment in its own library
// constructor, before any code of ours runs, and never again. Its default spins for several
// milliseconds at every barrier: on an idle machine that is fast, but when another process holds
// a core the spinning workers take the time the one they wait for needs, and a stroke point
// slows down tenfold or more. A passive policy never spins and pays a wake-up at every phase.
//
// Setting the variable from main(), a static constructor or a library constructor is too late or
// depends on the link order of the libraries; the environment a process starts with is the only
// place the runtime is sure to look. So, when neither variable is set, the program starts itself
// again at once with the bounded spin count added: from the executable's pre-initialisation
// array, which runs before every library constructor, so nothing of ours (or of the toolkit's)
// has run twice, opened a file or started a thread. The new image keeps the process id, the
// arguments and the rest of the environment; it finds the variable set and goes on. Anything
// that stops the second start (no /proc, an environment too large for the table below) leaves
// the run with the runtime's default, which thread_wait_policy() reports. Setting either
// variable before starting the program skips the restart (for a debugger or checker that
// follows a new start poorly).
#include "app/thread_wait_policy.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMostEnvironment = 4096;  // entries copied into the second start's environment

bool starts_with(const char* entry, const char* name) {
    const size_t n = std::strlen(name);
    return std::strncmp(entry, name, n) == 0 && entry[n] == '=';
}

// Runs before the C library and every other library are initialised: no allocation, no stdio,
// only the arguments and the environment the kernel handed over.
void restart_with_wait_policy(int, char** argv, char** envp) {
    if (!argv || !argv[0] || !envp) return;
    int n = 0;
    for (; envp[n]; ++n)
        if (starts_with(envp[n], "OMP_WAIT_POLICY") || starts_with(envp[n], "GOMP_SPINCOUNT")) return;
    if (n + 2 > kMostEnvironment) return;
    static char* environment[kMostEnvironment];
    for (int i = 0; i < n; ++i) environment[i] = envp[i];
    environment[n] = const_cast<char*>(Vimbo::Tessary::kThreadSpinSetting);
    environment[n + 1] = nullptr;
    // The program's own file by name (a tool that runs the program inside itself answers this
    // with the program, where /proc/self/exe itself would be the tool).
    static char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    self[length] = '\0';
    execve(self, argv, environment);
    // Only a failed start returns: carry on with the runtime's default.
}

}  // namespace

// The executable's pre-initialisation array: entries run before any library's constructors.
__attribute__((section(".preinit_array"), used)) static void (*const g_wait_policy_entry)(int, char**, char**) =
    restart_with_wait_policy;

const char* Vimbo::Tessary::thread_wait_policy() {
    static char text[96];
    for (const char* name : {"GOMP_SPINCOUNT", "OMP_WAIT_POLICY"})
        if (const char* v = std::getenv(name)) {
            std::snprintf(text, sizeof text, "%s=%s", name, v);
            return text;
        }
    return "runtime default";
}
