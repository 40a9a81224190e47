#pragma once
// The channel through which a second launch hands its requests (files to open or print) to the
// program already running for the same user: a local socket in the user's runtime folder. The
// folder is made with mode 0700 and refused when it belongs to someone else or is open to others;
// the running program answers only peers of its own user. Requests travel as records with
// explicit lengths, each checked against the bytes that came and against fixed limits.
#include <cstdint>
#include <string>
#include <vector>

#include "app/apple_events.h"

// Limits of one connection's requests.
inline constexpr size_t kMaxChannelBytes = size_t(16) << 20;
inline constexpr uint32_t kMaxChannelRequests = 64;
inline constexpr uint32_t kMaxChannelItems = 4096;

// The requests as bytes, and back; false for bytes that are not a whole, well-formed set.
std::vector<uint8_t> EncodeRequests(const std::vector<AppleEvent>& requests);
bool DecodeRequests(const std::vector<uint8_t>& bytes, std::vector<AppleEvent>& requests);

class RequestChannel {
public:
    RequestChannel() = default;
    RequestChannel(const RequestChannel&) = delete;
    RequestChannel& operator=(const RequestChannel&) = delete;
    ~RequestChannel();

    // "<runtime folder>/tessary/requests", the runtime folder being $XDG_RUNTIME_DIR; empty when
    // it is not set.
    static std::string DefaultPath();
    // Makes (or checks) the socket's folder: owned by this user, no access for others.
    static bool PrepareFolder(const std::string& socketPath, std::string& why);

    // Listens at the path; a socket left there by a program that has ended is replaced. False with
    // the reason when the folder is not safe or another program answers there.
    bool listen(const std::string& path, std::string& why);
    // The listening socket, for the run loop to watch (-1 when not listening).
    int fd() const { return fd_; }
    // Takes one waiting connection: its requests when the peer is of this user and sent a
    // well-formed set; false otherwise (the connection is closed either way).
    bool accept(std::vector<AppleEvent>& requests);
    void close();

    // A second launch: hands the requests to the program listening at the path. False with the
    // reason when none listens there, the folder is not safe or the peer is not of this user.
    static bool Send(const std::string& path, const std::vector<AppleEvent>& requests, std::string& why);

private:
    int fd_ = -1;
    std::string path_;
};
