#include "app/request_channel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr uint8_t kMagic[4] = {'T', 'S', 'R', 'Q'};
constexpr uint32_t kTypeList = FourCC("list");
constexpr int kPeerTimeoutMs = 5000;

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

struct Cursor {
    const std::vector<uint8_t>& b;
    size_t at = 0;
    bool ok = true;
    uint32_t u32() {
        if (b.size() - at < 4) return ok = false, 0;
        const uint32_t v = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
        at += 4;
        return v;
    }
    bool bytes(std::vector<uint8_t>& out, uint32_t n) {
        if (!ok || b.size() - at < n) return ok = false;
        out.assign(b.begin() + long(at), b.begin() + long(at + n));
        at += n;
        return true;
    }
};

// A value: its type, then either its byte count and bytes, or (a list) its item count and items,
// which are plain values.
void encodeDesc(std::vector<uint8_t>& out, const AEDesc& d) {
    put32(out, d.descriptorType);
    if (d.descriptorType == kTypeList) {
        put32(out, uint32_t(d.items.size()));
        for (const AEDesc& item : d.items) {
            put32(out, item.descriptorType);
            put32(out, uint32_t(item.data.size()));
            out.insert(out.end(), item.data.begin(), item.data.end());
        }
        return;
    }
    put32(out, uint32_t(d.data.size()));
    out.insert(out.end(), d.data.begin(), d.data.end());
}

bool decodeDesc(Cursor& c, AEDesc& d) {
    d.descriptorType = c.u32();
    const uint32_t n = c.u32();
    if (!c.ok) return false;
    if (d.descriptorType != kTypeList) return c.bytes(d.data, n);
    if (n > kMaxChannelItems) return false;
    d.items.resize(n);
    for (AEDesc& item : d.items) {
        item.descriptorType = c.u32();
        if (item.descriptorType == kTypeList) return false;  // lists do not nest
        if (!c.bytes(item.data, c.u32())) return false;
    }
    return c.ok;
}

bool fail(std::string& why, const std::string& text) {
    why = text;
    return false;
}

sockaddr_un addressOf(const std::string& path, bool& fits) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    fits = !path.empty() && path.size() < sizeof a.sun_path;
    if (fits) std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
}

// The peer must run as this user.
bool sameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w, n -= size_t(w);
    }
    return true;
}

// Reads until the peer closes, within the byte limit and the time limit.
bool readAll(int fd, std::vector<uint8_t>& out) {
    uint8_t buffer[8192];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPeerTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (out.size() + size_t(n) > kMaxChannelBytes) return false;
        out.insert(out.end(), buffer, buffer + n);
    }
}

std::string folderOf(const std::string& path) {
    const auto k = path.find_last_of('/');
    return k == std::string::npos ? std::string(".") : path.substr(0, k);
}

}  // namespace

std::vector<uint8_t> EncodeRequests(const std::vector<AppleEvent>& requests) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    put32(out, uint32_t(requests.size()));
    for (const AppleEvent& e : requests) {
        put32(out, e.eventClass);
        put32(out, e.eventID);
        out.push_back(uint8_t((e.hasDirect ? 1 : 0) | (e.hasMissedKeyword ? 2 : 0)));
        if (e.hasDirect) encodeDesc(out, e.direct);
    }
    return out;
}

bool DecodeRequests(const std::vector<uint8_t>& bytes, std::vector<AppleEvent>& out) {
    out.clear();
    std::vector<AppleEvent> requests;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0) return false;
    Cursor c{bytes, 4};
    const uint32_t count = c.u32();
    if (count > kMaxChannelRequests) return false;
    for (uint32_t i = 0; i < count && c.ok; ++i) {
        AppleEvent e;
        e.eventClass = c.u32();
        e.eventID = c.u32();
        if (!c.ok || c.at >= bytes.size()) return false;
        const uint8_t flags = bytes[c.at++];
        if (flags > 3) return false;
        e.hasDirect = flags & 1;
        e.hasMissedKeyword = flags & 2;
        if (e.hasDirect && !decodeDesc(c, e.direct)) return false;
        requests.push_back(std::move(e));
    }
    if (!c.ok || c.at != bytes.size()) return false;
    out.swap(requests);
    return true;
}

RequestChannel::~RequestChannel() { close(); }

std::string RequestChannel::DefaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    return std::string(runtime) + "/tessary/requests";
}

bool RequestChannel::PrepareFolder(const std::string& socketPath, std::string& why) {
    const std::string folder = folderOf(socketPath);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(why, "cannot make the folder " + folder + ": " + std::strerror(errno));
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) return fail(why, "cannot read the folder " + folder);
    if (!S_ISDIR(st.st_mode)) return fail(why, folder + " is not a folder");
    if (st.st_uid != ::geteuid()) return fail(why, folder + " belongs to another user");
    if (st.st_mode & 077) return fail(why, folder + " is open to other users");
    return true;
}

bool RequestChannel::listen(const std::string& path, std::string& why) {
    close();
    if (!PrepareFolder(path, why)) return false;
    bool fits = false;
    const sockaddr_un a = addressOf(path, fits);
    if (!fits) return fail(why, "the path is too long for a socket: " + path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(why, std::string("no socket: ") + std::strerror(errno));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        // A socket is there already: answered, another program runs; silent, it was left behind.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        if (probe >= 0) ::close(probe);
        struct stat st;
        const bool socket_there = ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
        if (live || !socket_there || ::unlink(path.c_str()) != 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return fail(why, live ? "another program answers at " + path : "cannot listen at " + path);
        }
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return fail(why, "cannot listen at " + path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    fd_ = fd;
    path_ = path;
    return true;
}

bool RequestChannel::accept(std::vector<AppleEvent>& requests) {
    requests.clear();
    if (fd_ < 0) return false;
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return false;
    std::vector<uint8_t> bytes;
    const bool ok = sameUser(peer) && readAll(peer, bytes) && DecodeRequests(bytes, requests);
    const uint8_t answer = ok ? 1 : 0;
    writeAll(peer, &answer, 1);
    ::close(peer);
    if (!ok) requests.clear();
    return ok;
}

void RequestChannel::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
    fd_ = -1;
    path_.clear();
}

bool RequestChannel::Send(const std::string& path, const std::vector<AppleEvent>& requests, std::string& why) {
    if (!PrepareFolder(path, why)) return false;
    bool fits = false;
    const sockaddr_un a = addressOf(path, fits);
    if (!fits) return fail(why, "the path is too long for a socket: " + path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(why, "no socket");
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return fail(why, "no program answers at " + path);
    }
    if (!sameUser(fd)) {
        ::close(fd);
        return fail(why, "the program at " + path + " runs as another user");
    }
    const std::vector<uint8_t> bytes = EncodeRequests(requests);
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::shutdown(fd, SHUT_WR) == 0;
    uint8_t answer = 0;
    pollfd p{fd, POLLIN, 0};
    ok = ok && ::poll(&p, 1, kPeerTimeoutMs) == 1 && ::recv(fd, &answer, 1, 0) == 1 && answer == 1;
    ::close(fd);
    if (!ok) return fail(why, "the program at " + path + " did not take the requests");
    return true;
}
