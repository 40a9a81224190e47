// Frame-stack movie files: the storage forms, both byte orders, the header rules and damaged
// headers.
#include <sstream>
#include <string>
#include <vector>

#include "formats/foreign_io.h"
#include "formats/movie_file.h"
#include "allocation_watch.h"
#include "formats_fixture.h"

namespace {

// A header in either byte order.
std::string MovieHeaderBytes(bool big, int32_t frames, int16_t h, int16_t w, int16_t marker, int16_t storage,
                             int32_t header_size, int32_t frame_bytes) {
    uint8_t b[20];
    auto p16 = [&](int at, int16_t v) { big ? put_be16(b + at, uint16_t(v)) : put_le16(b + at, uint16_t(v)); };
    auto p32 = [&](int at, int32_t v) { big ? put_be32(b + at, uint32_t(v)) : put_le32(b + at, uint32_t(v)); };
    p32(0, frames), p16(4, h), p16(6, w), p16(8, marker), p16(10, storage), p32(12, header_size), p32(16, frame_bytes);
    return std::string(reinterpret_cast<char*>(b), 20);
}

}  // namespace

class MovieFileTest : public FormatsTest {
protected:
    void TearDown() override {
        for (multiframe_file* m : open) {
            close_multiframe_file(m);
            delete m;
        }
        FormatsTest::TearDown();
    }
    multiframe_file* Open(const std::string& name) {
        multiframe_file* m = open_multiframe_file(Path(name), false, 2, 0);
        if (m) open.push_back(m);
        return m;
    }
    canvas* Frame(int w, int h, std::vector<uint32_t> px) {
        canvas* d = Keep(make_picture(int16_t(h), int16_t(w), Path("frame"), 0, false, false));
        Write(d->pd.get(), w, h, px);
        return d;
    }
    std::vector<multiframe_file*> open;
};

// Each storage form stores and reads back a pixel as its rules say.
TEST_F(MovieFileTest, StorageForms) {
    struct Case {
        const char* what;
        int16_t storage;
        uint32_t pixel;
        std::vector<uint8_t> stored;  // the frame's bytes for the pixel (little-endian file)
        uint32_t back;
    };
    const Case cases[] = {
        {"32-bit", kMovieStorage32, 0x80FF8040u, {0x40, 0x80, 0xFF, 0x80}, 0x80FF8040u},
        {"16-bit with the top bit", kMovieStorage16, 0x80FF8040u, {0x08, 0xFE}, 0xFFFF8442u},
        {"16-bit black below 128", kMovieStorage16, 0x7F000000u, {0x00, 0x00}, 0x00000000u},
        {"cube white", kMovieStorageCube, 0xFFFFFFu, {0}, 0xFFFFFFFFu},
        {"cube black", kMovieStorageCube, 0x000000u, {255}, 0xFF000000u},
        {"cube red", kMovieStorageCube, 0xFF0000u, {5 * 6 + 5}, 0xFFFF0000u},
        {"grey", kMovieStorageGrey, 0x0A141Fu, {20}, 0x00141414u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(make_multiframe_file(Path("m.frm"), 1, 1, c.storage, 0, true));
        multiframe_file* m = Open("m.frm");
        ASSERT_NE(m, nullptr);
        movie_auto_drop = false;  // the document's own pixels, top byte included
        canvas* d = Frame(1, 1, {c.pixel});
        EXPECT_TRUE(store_frame_to_file(m, 0, d));
        movie_auto_drop = true;
        ASSERT_TRUE(movie_append_header(m));
        const std::string file = Slurp(Path("m.frm"));
        EXPECT_EQ(file.substr(20), std::string(c.stored.begin(), c.stored.end()));
        canvas* back = Frame(1, 1, {0x12345678u});
        back->changed.value = true;
        ASSERT_TRUE(load_frame_from_file(m, 0, back));
        EXPECT_EQ(Pixels(back)[0], c.back);
        EXPECT_FALSE(back->changed.value);
    }
    // Index 215 read from a file is black as well.
    uint8_t cube = 215;
    uint32_t px = 0;
    unpack_8_to_32(&cube, &px, 1);
    EXPECT_EQ(px, 0xFF000000u);
}

// The header: frames counted by appends; reads and writes outside the frames refused; a file
// made big-endian stays big-endian; a marker other than 0 is the machine's order; a longer
// header moves the frames.
TEST_F(MovieFileTest, HeaderRules) {
    ASSERT_TRUE(make_multiframe_file(Path("a.frm"), 2, 3, kMovieStorage32, 0, true));
    EXPECT_EQ(Slurp(Path("a.frm")), MovieHeaderBytes(false, 0, 2, 3, -1, 1, 20, 24));
    multiframe_file* m = Open("a.frm");
    ASSERT_NE(m, nullptr);
    canvas* d = Frame(3, 2, {1, 2, 3, 4, 5, 6});
    canvas* into = Frame(3, 2, std::vector<uint32_t>(6, 0));
    EXPECT_FALSE(load_frame_from_file(m, 0, into));
    EXPECT_FALSE(store_frame_to_file(m, 1, d));
    EXPECT_TRUE(store_frame_to_file(m, 0, d));
    EXPECT_EQ(m->frames, 0) << "the header is changed only by the append step";
    ASSERT_TRUE(movie_append_header(m));
    EXPECT_TRUE(store_frame_to_file(m, 1, d));
    ASSERT_TRUE(movie_append_header(m));
    EXPECT_EQ(m->frames, 2);
    EXPECT_FALSE(load_frame_from_file(m, 2, into));
    EXPECT_FALSE(load_frame_from_file(m, -1, into));
    ASSERT_TRUE(load_frame_from_file(m, 1, into));
    EXPECT_EQ(Rgb(Pixels(into)), Rgb(Pixels(d)));
    std::istringstream s(Slurp(Path("a.frm")));
    int16_t h = 0, w = 0;
    int32_t frames = 0;
    read_movie_size(s, h, w, frames);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(frames, 2);

    // A big-endian file of 16-bit pixels with a 24-byte header and one frame.
    Spit(Path("big.frm"), MovieHeaderBytes(true, 1, 1, 2, 0, kMovieStorage16, 24, 4) + std::string("\0\0\0\0", 4) +
                               std::string("\xFE\x08\x00\x1F", 4));
    multiframe_file* big = Open("big.frm");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->height, 1);
    EXPECT_EQ(big->width, 2);
    EXPECT_EQ(big->header_size, 24);
    canvas* two = Frame(2, 1, {0, 0});
    ASSERT_TRUE(load_frame_from_file(big, 0, two));
    EXPECT_EQ(Pixels(two), (std::vector<uint32_t>{0xFFFF8442u, 0x000000FFu}));
    movie_auto_drop = false;
    EXPECT_TRUE(store_frame_to_file(big, 1, two));
    movie_auto_drop = true;
    ASSERT_TRUE(movie_append_header(big));
    const std::string file = Slurp(Path("big.frm"));
    EXPECT_EQ(file.substr(0, 20), MovieHeaderBytes(true, 2, 1, 2, 0, kMovieStorage16, 24, 4));
    EXPECT_EQ(file.substr(28), std::string("\xFE\x08\x00\x1F", 4));

    // A marker of 1 is read in the machine's order.
    Spit(Path("one.frm"), MovieHeaderBytes(false, 1, 1, 1, 1, kMovieStorageGrey, 20, 1) + "\x40");
    multiframe_file* one = Open("one.frm");
    ASSERT_NE(one, nullptr);
    canvas* g = Frame(1, 1, {0});
    ASSERT_TRUE(load_frame_from_file(one, 0, g));
    EXPECT_EQ(Pixels(g)[0], 0x404040u);

    // A frame count larger than the frames in the file: the missing frame fails to read.
    Spit(Path("short.frm"), MovieHeaderBytes(false, 3, 1, 1, -1, kMovieStorageGrey, 20, 1) + "\x40");
    multiframe_file* shortish = Open("short.frm");
    ASSERT_NE(shortish, nullptr);
    EXPECT_TRUE(load_frame_from_file(shortish, 0, g));
    EXPECT_FALSE(load_frame_from_file(shortish, 2, g));
}

// Headers that do not describe frames this program can hold are refused on open.
TEST_F(MovieFileTest, DamagedHeadersAreRefused) {
    struct Damaged {
        const char* what;
        std::string bytes;
    };
    const Damaged cases[] = {
        {"cut short", MovieHeaderBytes(false, 0, 2, 2, -1, 1, 20, 16).substr(0, 12)},
        {"storage 7", MovieHeaderBytes(false, 0, 2, 2, -1, 7, 20, 16)},
        {"negative height", MovieHeaderBytes(false, 0, -2, 2, -1, 1, 20, 16)},
        {"frame size below the pixels", MovieHeaderBytes(false, 0, 2, 2, -1, 1, 20, 15)},
        {"frame size of 2 GB for 4 pixels", MovieHeaderBytes(false, 0, 2, 2, -1, 1, 20, 0x7FFFFFF0)},
        {"header size below 20", MovieHeaderBytes(false, 0, 2, 2, -1, 1, 4, 16)},
        {"negative frame count", MovieHeaderBytes(false, -1, 2, 2, -1, 1, 20, 16)},
        {"wider than a document", MovieHeaderBytes(false, 0, 2, 30000, -1, 4, 20, 60000)},
        {"a big-endian header read as little-endian numbers", MovieHeaderBytes(true, 0, 2, 2, -1, 1, 20, 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spit(Path("bad.frm"), c.bytes);
        EXPECT_EQ(Open("bad.frm"), nullptr);
    }
    EXPECT_EQ(Open("missing.frm"), nullptr);
    // A frame beyond what a file can address is refused, not wrapped.
    Spit(Path("far.frm"), MovieHeaderBytes(false, 0x7FFFFFFF, 1, 1, -1, 4, 20, 1) + "\x40");
    multiframe_file* far = Open("far.frm");
    ASSERT_NE(far, nullptr);
    canvas* g = Frame(1, 1, {0});
    EXPECT_FALSE(load_frame_from_file(far, 0x7FFFFFFE, g));
    // A folder that cannot take the file: no file, the message only when asked.
    messages.clear();
    EXPECT_FALSE(make_multiframe_file(Path("no/such/folder.frm"), 1, 1, 1, 0, false));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(make_multiframe_file(Path("no/such/folder.frm"), 1, 1, 1, 0, true));
    EXPECT_EQ(messages, std::vector<std::string>{"File could not be created"});
}

// A header of a few bytes that asks for the largest frames: the frame buffer is not made until
// the file is known to hold a frame and the memory budget (384 MB here) could hold the buffer.
// Each bomb is refused having asked for little memory; a real frame of the same file opens.
TEST_F(MovieFileTest, FrameStackBombsAreRefusedBeforeAllocating) {
    const int16_t side = int16_t(kMaxDocumentSide);
    const int32_t largest = int32_t(side) * side * 4;  // 32-bit storage: 1 GB a frame
    const int32_t medium = 4000 * 4000 * 4;            // 64 MB a frame, within the budget
    struct Bomb {
        const char* what;
        std::string bytes;
    };
    const Bomb bombs[] = {
        {"one frame said, none there", MovieHeaderBytes(false, 1, side, side, -1, 1, 20, largest)},
        {"a million frames said, a few bytes there", MovieHeaderBytes(false, 1000000, side, side, -1, 1, 20, largest) + "abc"},
        {"no frames yet, a frame larger than the budget", MovieHeaderBytes(false, 0, side, side, -1, 1, 20, largest)},
        {"a medium frame said, none there", MovieHeaderBytes(false, 2, 4000, 4000, -1, 1, 20, medium)},
    };
    for (const auto& b : bombs) {
        SCOPED_TRACE(b.what);
        Spit(Path("bomb.frm"), b.bytes);
        AllocationWatch watch;
        EXPECT_EQ(Open("bomb.frm"), nullptr);
        EXPECT_LT(AllocationWatch::largest(), size_t(1) << 20);
    }
    // An empty stack of frames the budget holds opens (its one frame buffer made at once).
    Spit(Path("empty.frm"), MovieHeaderBytes(false, 0, 500, 500, -1, 1, 20, 500 * 500 * 4));
    EXPECT_NE(Open("empty.frm"), nullptr);
}

