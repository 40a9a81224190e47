#include "app/crash_reports.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/alerts.h"
#include "platform/app_paths.h"
#include "platform/file_types.h"
#include "platform/string_table.h"
#include "view/idle_table.h"
#include "view/view_host.h"

namespace CrashReports {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kYesNoStyle = 5;
constexpr short kYes = 1;
constexpr int kBacktraceDepth = 64;
constexpr uint32_t kPollTicks = 30;
const char kLogPrefix[] = "Tessary-";
const char kLogSuffix[] = ".crash";
const char kOutbox[] = "Outbox";
const char kLastOffered[] = "Last Offered";

struct sigaction gPrevious[NSIG];
std::atomic<int> gLogFd{-1};
volatile sig_atomic_t gCrashing = 0;
bool gInstalled = false;
// Plain storage: the exit handler reads it after other statics may have gone.
char gLogPath[4096];
// A stack of its own, so that a stack overflow can still be logged.
alignas(16) char gSignalStack[64 * 1024];

// ---- Async-signal-safe output: fixed buffers and write(2) ----

void putBytes(int fd, const char* s, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}
void putText(int fd, const char* s) { putBytes(fd, s, strlen(s)); }
void putDecimal(int fd, long long v) {
    char buf[24];
    int i = sizeof buf;
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        buf[--i] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative) buf[--i] = '-';
    putBytes(fd, buf + i, sizeof buf - i);
}
void putHex(int fd, uintptr_t v) {
    char buf[2 + 2 * sizeof v];
    int i = sizeof buf;
    do {
        buf[--i] = "0123456789abcdef"[v & 15];
        v >>= 4;
    } while (v);
    buf[--i] = 'x';
    buf[--i] = '0';
    putBytes(fd, buf + i, sizeof buf - i);
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "signal";
    }
}

// The memory map lets the addresses be matched with the program's files afterwards.
void copyMemoryMap(int fd) {
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(maps, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        putBytes(fd, buf, static_cast<size_t>(n));
    }
    close(maps);
}

void writeLog(int fd, int sig, const siginfo_t* info) {
    putText(fd, "Tessary crash log\nSignal: ");
    putDecimal(fd, sig);
    putText(fd, " (");
    putText(fd, signalName(sig));
    putText(fd, ")\nCode: ");
    putDecimal(fd, info ? info->si_code : 0);
    putText(fd, "\nAddress: ");
    putHex(fd, info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
    putText(fd, "\nProcess: ");
    putDecimal(fd, getpid());
    putText(fd, "\nTime: ");
    putDecimal(fd, static_cast<long long>(time(nullptr)));
    putText(fd, "\nBacktrace:\n");
    void* frames[kBacktraceDepth];
    const int depth = backtrace(frames, kBacktraceDepth);
    for (int i = 0; i < depth; ++i) {
        putText(fd, "  ");
        putHex(fd, reinterpret_cast<uintptr_t>(frames[i]));
        putText(fd, "\n");
    }
    putText(fd, "Memory map:\n");
    copyMemoryMap(fd);
}

int previousIndex(int sig) { return sig > 0 && sig < NSIG ? sig : 0; }

void onFatalSignal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (!gCrashing) {
        gCrashing = 1;
        const int fd = gLogFd.load(std::memory_order_relaxed);
        if (fd >= 0) writeLog(fd, sig, info);
    }
    // Hand the signal on to what was there before (the default: the process ends with it). A
    // fault happens again when the instruction is retried; a sent signal is sent once more.
    sigaction(sig, &gPrevious[previousIndex(sig)], nullptr);
    errno = savedErrno;
    if (!info || info->si_code <= 0) raise(sig);
}

bool isEmptyFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// A run that ended without a crash leaves its log empty: it goes.
void removeEmptyLog() {
    if (gLogPath[0] && isEmptyFile(gLogPath)) unlink(gLogPath);
}

void closeCurrentLog() {
    const int fd = gLogFd.exchange(-1);
    if (fd >= 0) close(fd);
    removeEmptyLog();
    gLogPath[0] = 0;
}

bool makeFolder(const std::string& folder) {
    std::string path;
    for (size_t i = 0; i < folder.size(); ++i) {
        path += folder[i];
        if ((folder[i] == '/' && i > 0) || i + 1 == folder.size()) {
            if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The process number in a log's name, or -1 when the name is not one of ours.
long long pidOfLog(const std::string& name) {
    if (name.rfind(kLogPrefix, 0) != 0 || !endsWith(name, kLogSuffix)) return -1;
    const char* p = name.c_str() + strlen(kLogPrefix);
    char* end = nullptr;
    errno = 0;
    const long long pid = std::strtoll(p, &end, 10);
    if (errno || end == p || pid <= 0 || *end != '-') return -1;
    return pid;
}

bool processRuns(long long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

long long modifiedNanoseconds(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

long long lastOffered(const std::string& folder) {
    long long value = -1;
    if (std::FILE* f = std::fopen((folder + kLastOffered).c_str(), "r")) {
        if (std::fscanf(f, "%lld", &value) != 1) value = -1;
        std::fclose(f);
    }
    return value;
}

// Written to a temporary name and renamed over the old record, so a failed write keeps it.
void recordOffered(const std::string& folder, long long stamp) {
    const std::string record = folder + kLastOffered;
    const std::string temporary = record + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return;
    const bool ok = std::fprintf(f, "%lld\n", stamp) > 0;
    if (std::fclose(f) == 0 && ok) std::rename(temporary.c_str(), record.c_str());
    else std::remove(temporary.c_str());
}

struct Search {
    std::atomic<bool> done{false};
    std::string found;  // written before done is set
};
const char kIdleOwner = 0;

}  // namespace

std::string Folder() {
    return withSlash(static_cast<std::string>(Vimbo::Tessary::Utility::AppPaths::UserDataFolder())) + "Crash Reports/";
}

bool InstallHandler(const std::string& where) {
    const std::string folder = withSlash(where);
    closeCurrentLog();
    if (folder.empty() || !makeFolder(folder)) return false;
    const std::string path = folder + kLogPrefix + std::to_string(getpid()) + "-" +
                             std::to_string(static_cast<long long>(time(nullptr))) + kLogSuffix;
    if (path.size() >= sizeof gLogPath) return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::memcpy(gLogPath, path.c_str(), path.size() + 1);
    gLogFd.store(fd);
    if (!gInstalled) {
        // The unwinder loads its library on first use, which a signal handler cannot do.
        void* frame[1];
        backtrace(frame, 1);
        stack_t stack{};
        stack.ss_sp = gSignalStack;
        stack.ss_size = sizeof gSignalStack;
        sigaltstack(&stack, nullptr);
        struct sigaction action{};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int sig : kFatalSignals) sigaction(sig, &action, &gPrevious[previousIndex(sig)]);
        std::atexit(removeEmptyLog);
        gInstalled = true;
    }
    return true;
}

std::string CurrentLog() { return gLogPath; }

std::string FindUnreported(const std::string& where) {
    const std::string folder = withSlash(where);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return {};
    const long long offered = lastOffered(folder);
    const long long own = getpid();
    std::string newest;
    long long newestStamp = offered;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const long long pid = pidOfLog(name);
        if (pid < 0) continue;
        const std::string path = folder + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (pid == own) continue;
        if (st.st_size == 0) {
            if (!processRuns(pid)) unlink(path.c_str());
            continue;
        }
        const long long stamp = modifiedNanoseconds(st);
        if (stamp > newestStamp) {
            newestStamp = stamp;
            newest = path;
        }
    }
    closedir(dir);
    return newest;
}

bool Offer(const std::string& where, const std::string& log) {
    if (log.empty() || ::NoAlerts()) return false;
    const std::string folder = withSlash(where);
    struct stat st;
    if (lstat(log.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    recordOffered(folder, modifiedNanoseconds(st));
    const std::wstring question =
        Vimbo::Tessary::Utility::String::Table::instance()->getString(std::string("CrashReporter|AskToSend"));
    if (Vimbo::Tessary::Document::GetViewHost().message_box(question, kYesNoStyle) != kYes) return false;
    const std::string outbox = folder + kOutbox + "/";
    if (!makeFolder(outbox)) return false;
    const std::string name = log.substr(log.find_last_of('/') + 1);
    return std::rename(log.c_str(), (outbox + name).c_str()) == 0;
}

void StartCheck(const std::string& folder) {
    auto search = std::make_shared<Search>();
    std::thread([search, folder] {
        search->found = FindUnreported(folder);
        search->done.store(true, std::memory_order_release);
    }).detach();
    VTIdleTable& idle = VTIdleTable::globalIdleTable();
    idle.unregisterObject(&kIdleOwner);
    idle.registerRegularInterval(
        &kIdleOwner, "crash-report-check",
        [search, folder](uint32_t) {
            if (!search->done.load(std::memory_order_acquire)) return 1;
            VTIdleTable::globalIdleTable().unregisterObject(&kIdleOwner);
            Offer(folder, search->found);
            return 1;
        },
        kPollTicks);
}

}  // namespace CrashReports
