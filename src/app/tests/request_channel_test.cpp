// The channel of a second launch: requests as bytes and their hostile forms, the folder's
// protection, a live program against one that has ended, and peers of another user.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/request_channel.h"

namespace fs = std::filesystem;

namespace {

std::vector<AppleEvent> SomeRequests() {
    AppleEvent open;
    open.eventClass = FourCC("aevt");
    open.eventID = FourCC("odoc");
    open.hasDirect = true;
    open.direct = AEDesc::List({AEDesc::FileRef("/tmp/a b.png"), AEDesc::FileRef("/tmp/\xC3\xA9.psd")});
    AppleEvent close;
    close.eventClass = FourCC("DIZI");
    close.eventID = FourCC("cdoc");
    close.hasDirect = true;
    close.direct = AEDesc::Bool(true);
    close.hasMissedKeyword = true;
    AppleEvent bare;
    bare.eventClass = FourCC("aevt");
    bare.eventID = FourCC("oapp");
    return {open, close, bare};
}

bool Same(const AEDesc& a, const AEDesc& b) {
    if (a.descriptorType != b.descriptorType || a.data != b.data || a.items.size() != b.items.size()) return false;
    for (size_t i = 0; i < a.items.size(); ++i)
        if (!Same(a.items[i], b.items[i])) return false;
    return true;
}

TEST(RequestChannel, RequestsSurviveTheirBytesAndDamagedBytesAreRefused) {
    const auto requests = SomeRequests();
    const auto bytes = EncodeRequests(requests);
    std::vector<AppleEvent> back;
    ASSERT_TRUE(DecodeRequests(bytes, back));
    ASSERT_EQ(back.size(), requests.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].eventClass, requests[i].eventClass);
        EXPECT_EQ(back[i].eventID, requests[i].eventID);
        EXPECT_EQ(back[i].hasDirect, requests[i].hasDirect);
        EXPECT_EQ(back[i].hasMissedKeyword, requests[i].hasMissedKeyword);
        EXPECT_TRUE(Same(back[i].direct, requests[i].direct));
    }

    auto withWord = [&](size_t at, uint32_t v) {
        auto b = bytes;
        for (int s = 0; s < 4; ++s) b[at + size_t(s)] = uint8_t(v >> (24 - 8 * s));
        return b;
    };
    const size_t listType = 4 + 4 + 8 + 1;  // magic, count, class and id, flags
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } hostile[] = {
        {"empty", {}},
        {"wrong magic", [&] { auto b = bytes; b[0] = 'X'; return b; }()},
        {"cut in the middle", std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2))},
        {"one byte short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
        {"trailing byte", [&] { auto b = bytes; b.push_back(0); return b; }()},
        {"too many requests", withWord(4, kMaxChannelRequests + 1)},
        {"more requests than bytes", withWord(4, 40)},
        {"too many items", withWord(listType + 4, kMaxChannelItems + 1)},
        {"item longer than the bytes", withWord(listType + 8 + 4, 0x7FFFFFFF)},
        {"nested list", withWord(listType + 8, FourCC("list"))},
        {"unknown flags", [&] { auto b = bytes; b[16] = 7; return b; }()},
    };
    for (const auto& h : hostile) {
        std::vector<AppleEvent> out;
        EXPECT_FALSE(DecodeRequests(h.bytes, out)) << h.what;
        EXPECT_TRUE(out.empty()) << h.what;
    }
}

class ChannelTest : public ::testing::Test {
protected:
    fs::path runtime;
    std::string path;
    void SetUp() override {
        runtime = fs::temp_directory_path() / ("tessary_channel_" + std::to_string(::getpid()));
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        path = (runtime / "tessary" / "requests").string();
    }
    void TearDown() override { fs::remove_all(runtime); }
};

TEST_F(ChannelTest, SecondLaunchHandsItsRequestsToTheRunningProgram) {
    std::string why;
    EXPECT_FALSE(RequestChannel::Send(path, SomeRequests(), why));  // nobody listens yet
    RequestChannel channel;
    ASSERT_TRUE(channel.listen(path, why)) << why;
    struct stat st;
    ASSERT_EQ(::stat((runtime / "tessary").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The sender waits for the answer, so it runs in a child while this side accepts.
    const pid_t child = ::fork();
    if (child == 0) {
        std::string w;
        ::_exit(RequestChannel::Send(path, SomeRequests(), w) ? 0 : 1);
    }
    std::vector<AppleEvent> got;
    for (int i = 0; i < 500 && !channel.accept(got); ++i) ::usleep(10000);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].direct.items[1].data.size(), std::string("/tmp/\xC3\xA9.psd").size());

    // A second program cannot take the channel of a live one.
    RequestChannel second;
    EXPECT_FALSE(second.listen(path, why));
    EXPECT_NE(why.find("another program"), std::string::npos) << why;
    // One that has ended leaves its socket behind: the next program takes its place.
    channel.close();
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(stale);
    ASSERT_TRUE(fs::exists(path));
    ASSERT_TRUE(second.listen(path, why)) << why;
    second.close();
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ChannelTest, FoldersOpenToOthersOrOfOthersAreRefused) {
    std::string why;
    fs::create_directories(runtime / "tessary");
    ::chmod((runtime / "tessary").c_str(), 0755);
    RequestChannel channel;
    EXPECT_FALSE(channel.listen(path, why));
    EXPECT_NE(why.find("open to other users"), std::string::npos) << why;
    EXPECT_FALSE(RequestChannel::Send(path, SomeRequests(), why));
    ::chmod((runtime / "tessary").c_str(), 0700);
    ASSERT_TRUE(channel.listen(path, why)) << why;

    // Another user cannot reach the channel (only checkable when the tests run as root).
    if (::geteuid() != 0) GTEST_SKIP() << "not root: no other user to be";
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        std::string w;
        ::_exit(RequestChannel::Send(path, SomeRequests(), w) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::vector<AppleEvent> got;
    EXPECT_FALSE(channel.accept(got));
}

}  // namespace
