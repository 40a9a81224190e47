// Clone commands: the flattened opaque copy of a layered document, its block walk and buffer,
// Quick Clone with its options, Clone Source, the unique names of embedded clone source images,
// and the tokens "clone", "clone_open" and "quick_clone".
#include "edit/clone_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "document/flatten.h"
#include "document/layer_creation.h"
#include "host/memory.h"
#include "layer_edit_fixture.h"
#include "scripting/recording.h"

namespace {

// What the fake services saw.
struct CloneLog {
    std::vector<std::string> calls;
    canvas* window = nullptr;
    canvas* closed = nullptr;
    bool tracing = false;
    bool sample = false;
    bool panel = false;
    uint8_t options = kDefaultCloneOptions;
    canvas* opened = nullptr;
    std::set<std::wstring> images;
};
CloneLog g_clone_log;

// Tokens written to a recording channel while it lives.
class CloneRecording {
public:
    CloneRecording() : channel_(token_start(kChannelMemory, 0)) { channel_->flags |= SC_RECORDING; }
    ~CloneRecording() {
        token_end(channel_);
        session_term(channel_);
        session_free(channel_);
    }
    // Token numbers, each with its s16 values for token 336.
    std::vector<std::string> tokens() const {
        const auto* b = reinterpret_cast<const unsigned char*>(*channel_->buffer);
        const size_t size = static_cast<size_t>(reinterpret_cast<const unsigned char*>(channel_->cursor) - b);
        std::vector<std::string> out;
        for (size_t at = 0; at + 8 <= size;) {
            const size_t length = size_t{b[at + 4]} << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
            std::string t = std::to_string(b[at] << 8 | b[at + 1]);
            if (t == "336")
                for (size_t v = at + 8; v + 1 < at + length; v += 2)
                    t += " " + std::to_string(b[v] << 8 | b[v + 1]);
            if (t == "56") t += " " + std::string(reinterpret_cast<const char*>(b + at + 9), b[at + 8]);
            out.push_back(t);
            if (length < 8) break;
            at += length;
        }
        return out;
    }

private:
    session_channel* channel_;
};

class CloneCommandsTest : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        g_clone_log = CloneLog{};
        CloneCommandHost h;
        h.make_edit_window = [](canvas* d) { g_clone_log.window = d; };
        h.stop_alert = [](short n) { g_clone_log.calls.push_back("alert " + std::to_string(n)); };
        h.is_tracing_paper_on = [] { return g_clone_log.tracing; };
        h.toggle_tracing_paper = [] {
            g_clone_log.tracing = !g_clone_log.tracing;
            g_clone_log.calls.push_back("tracing");
        };
        h.set_tool = [](short t) { g_clone_log.calls.push_back("tool " + std::to_string(t)); };
        h.clone_sample_on = [] { return g_clone_log.sample; };
        h.toggle_use_clone_color = [] {
            g_clone_log.sample = !g_clone_log.sample;
            g_clone_log.calls.push_back("clone colour");
        };
        h.close_window = [](canvas* d) { g_clone_log.closed = d; };
        h.clone_options = [] { return g_clone_log.options; };
        h.panel_showing = [](const char*) { return g_clone_log.panel; };
        h.toggle_panel = [](const char* key) { g_clone_log.calls.push_back(std::string("panel ") + key); };
        h.open_file = [](const TKVStringUTF8*) { return g_clone_log.opened; };
        h.clone_source_image_exists = [](canvas*, const TKVStringUTF8& name) {
            return g_clone_log.images.count(static_cast<std::wstring>(name)) != 0;
        };
        SetCloneCommandHost(h);
        doc->paper_colour = static_cast<int32_t>(0xFFF0E0D0u);
        doc->resolution = 150.0f;
        doc->zoom = 0x20000;
        NewLayerOptions o;
        o.with_undo = o.name_it = false;
        o.colour = 0x00FF0000; // opaque red
        ASSERT_NE(create_floater(doc, 10, 5, 12, 8, o), nullptr);
    }
    void TearDown() override {
        if (g_clone_log.window) dispose_picture(g_clone_log.window);
        clone_source = nullptr;
        SetCloneCommandHost(CloneCommandHost{});
        LayerEditTest::TearDown();
    }

    static std::vector<uint32_t> rows_of(canvas* d) {
        std::vector<uint32_t> out(size_t(d->width) * d->height);
        for (int r = 0; r < d->height; ++r)
            d->pd->pb_get(static_cast<short>(r), 0, d->width,
                          reinterpret_cast<unsigned*>(out.data() + size_t(r) * d->width));
        return out;
    }
    std::vector<uint32_t> flattened() const {
        std::vector<uint32_t> out(size_t(doc->width) * doc->height);
        for (int r = 0; r < doc->height; ++r) {
            pb_get_composited(doc, r, 0, doc->width, out.data() + size_t(r) * doc->width);
            for (int c = 0; c < doc->width; ++c)
                out[size_t(r) * doc->width + c] |= 0xFF000000u;
        }
        return out;
    }
};

TEST_F(CloneCommandsTest, CloneIsTheFlattenedOpaqueImageAndItsOwnSource) {
    const std::vector<uint32_t> expected = flattened();
    CloneRecording recording;
    CMDClone(false);
    canvas* copy = g_clone_log.window;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(recording.tokens(), std::vector<std::string>{"58"});
    EXPECT_TRUE(emptyqueue(&copy->children)); // no layers
    EXPECT_EQ(rows_of(copy), expected);
    EXPECT_EQ(rows_of(copy)[size_t(8) * copy->width + 12] & 0xFFFFFFu, 0xFF0000u); // the layer's red
    EXPECT_EQ(clone_source, copy);
    EXPECT_EQ(copy->resolution, 150.0f);
    EXPECT_EQ(copy->zoom, 0x20000);
    EXPECT_EQ(copy->paper_colour, doc->paper_colour);
    EXPECT_TRUE(g_clone_log.calls.empty()); // a plain clone applies no options
}

TEST_F(CloneCommandsTest, BlocksWalkInBandsAndTheBufferShrinksToWhatMemoryAllows) {
    std::vector<std::string> blocks;
    std::vector<int> bands;
    for_each_clone_block(
        500, 300, 240,
        [&](const Rect& r) {
            blocks.push_back(std::to_string(r.bottom - r.top) + "x" + std::to_string(r.right - r.left));
        },
        [&](int rows_done) { bands.push_back(rows_done); });
    EXPECT_EQ(blocks,
              (std::vector<std::string>{"240x240", "240x60", "240x240", "240x60", "20x240", "20x60"}));
    EXPECT_EQ(bands, (std::vector<int>{0, 240, 480}));

    struct Case {
        size_t most; // the largest request that succeeds
        int side;
    } cases[] = {{100 * 100 * 4, 60}, {230400, 240}, {3, 0}};
    static size_t s_most = 0;
    for (const Case& c : cases) {
        s_most = c.most;
        const AllocationFailureHook old =
            SetAllocationFailureHook([](std::size_t bytes) { return bytes > s_most; });
        int side = -1;
        uint32_t* buffer = clone_block_buffer(side);
        SetAllocationFailureHook(old);
        EXPECT_EQ(side, c.side) << c.most;
        EXPECT_EQ(buffer != nullptr, c.side > 0);
        if (buffer) DisposePtr(reinterpret_cast<Ptr>(buffer));
    }
}

TEST_F(CloneCommandsTest, QuickCloneAppliesTheOptions) {
    CloneRecording recording;
    CMDQuickClone(); // the default options
    canvas* copy = g_clone_log.window;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(rows_of(copy), std::vector<uint32_t>(size_t(copy->width) * copy->height,
                                                   static_cast<uint32_t>(doc->paper_colour)));
    EXPECT_EQ(g_clone_log.calls, (std::vector<std::string>{"tracing", "tool 26", "panel Panel|CloneSource"}));
    EXPECT_EQ(g_clone_log.closed, doc);
    EXPECT_EQ(recording.tokens(), std::vector<std::string>{"336 1 1 1 0"});

    // Clone colour only when the tool is not switched, and only when it is off.
    struct Case {
        uint8_t options;
        bool sample;
        std::vector<std::string> calls;
    } cases[] = {
        {kCloneOptionCloneColour, false, {"clone colour"}},
        {kCloneOptionCloneColour, true, {}},
        {kCloneOptionCloneColour | kCloneOptionSwitchBrush, false, {"tool 26"}},
    };
    for (const Case& c : cases) {
        dispose_picture(g_clone_log.window);
        g_clone_log.window = nullptr;
        g_clone_log.calls.clear();
        g_clone_log.options = c.options;
        g_clone_log.sample = c.sample;
        CMDQuickClone();
        EXPECT_EQ(g_clone_log.calls, c.calls) << int(c.options);
    }
}

TEST_F(CloneCommandsTest, CloneWithOptionOpensAFileToPaintInto) {
    canvas* opened = make_picture(20, 20, "/tmp/painted.tsy", kPaper, false, false);
    ASSERT_NE(opened, nullptr);
    opened->file_name = "painted.tsy";
    g_clone_log.opened = opened;
    g_clone_log.tracing = true;
    {
        CloneRecording recording;
        CMDClone(true);
        EXPECT_EQ(recording.tokens(), std::vector<std::string>{"56 painted.tsy"});
    }
    EXPECT_EQ(clone_source, doc);
    EXPECT_FALSE(g_clone_log.tracing);
    EXPECT_EQ(g_clone_log.window, nullptr);
    // A cancelled Open dialog records nothing; the source has still changed.
    g_clone_log.opened = nullptr;
    clone_source = nullptr;
    {
        CloneRecording recording;
        CMDCloneOpen();
        EXPECT_TRUE(recording.tokens().empty());
    }
    EXPECT_EQ(clone_source, doc);
    dispose_picture(opened);
}

TEST_F(CloneCommandsTest, CloneSourceImageNamesAreUniqueInTheirDocument) {
    const std::wstring seventy(70, L'a');
    struct Case {
        std::set<std::wstring> present;
        std::wstring name, expected;
    } cases[] = {
        {{}, L"Photo.jpg", L"Photo"},
        {{L"Photo"}, L"Photo.jpg", L"Photo 002"},
        {{L"Photo", L"Photo 002"}, L"Photo.png", L"Photo 003"},
        {{L"Photo 005"}, L"Photo 005.jpg", L"Photo 006"},
        {{L"Photo 000"}, L"Photo 000.jpg", L"Photo 000 002"},
        {{L"Photo 999"}, L"Photo 999.jpg", L"Photo"},
        {{}, L"dir.v2/Photo", L"dir.v2/Photo"},
        {{}, seventy + L"b.tif", seventy.substr(0, 31) + L"..." + std::wstring(29, L'a') + L"b"},
    };
    for (const Case& c : cases) {
        g_clone_log.images = c.present;
        TKVStringUTF8 result;
        create_clone_filename(doc, TKVStringUTF8(c.name), result);
        EXPECT_EQ(static_cast<std::wstring>(result), c.expected)
            << static_cast<std::string>(TKVStringUTF8(c.name));
    }
}

TEST_F(CloneCommandsTest, CloneTokensReadPrintAndPlay) {
    const std::string line = "quick_clone clear_image 1 tracing_paper 1 switch_brush 1 clone_color 0\n";
    EXPECT_NE(edit_test::Export(edit_test::Import(line)).find(line), std::string::npos);
    for (const char* bad : {"quick_clone tracing_paper 1 clear_image 1 switch_brush 1 clone_color 0\n",
                            "quick_clone clear_image 2 tracing_paper 1 switch_brush 1 clone_color 0\n",
                            "quick_clone clear_image 1 tracing_paper 1 switch_brush 1 clone_color 0 1\n"}) {
        bool parsed = true;
        edit_test::Import(bad, &parsed);
        EXPECT_FALSE(parsed) << bad;
    }
    EXPECT_NE(edit_test::Export(edit_test::Import("clone_open \"x y.tsy\"\nclone\n"))
                  .find("clone_open \"x y.tsy\"\nclone\n"),
              std::string::npos);

    // A played Quick Clone is a plain clone: not cleared, no options, nothing recorded again.
    const std::vector<uint32_t> expected = flattened();
    {
        CloneRecording recording;
        EXPECT_TRUE(Play(line));
        EXPECT_TRUE(recording.tokens().empty());
    }
    ASSERT_NE(g_clone_log.window, nullptr);
    EXPECT_EQ(rows_of(g_clone_log.window), expected);
    EXPECT_TRUE(g_clone_log.calls.empty());
    EXPECT_EQ(g_clone_log.closed, nullptr);
}

// No document, or a copy that cannot be made: no clone, nothing recorded, the alert for the
// copy; the source has already become the clone source.
TEST_F(CloneCommandsTest, NothingIsMadeOrRecordedWithoutADocumentOrACopy) {
    canvas* const current = doc;
    {
        CloneRecording recording;
        canvas::main_buffer = nullptr;
        CMDClone(false);
        CMDQuickClone();
        CMDAutoPaintingQuickClone();
        EXPECT_TRUE(recording.tokens().empty());
    }
    EXPECT_EQ(g_clone_log.window, nullptr);
    EXPECT_TRUE(g_clone_log.calls.empty());

    canvas huge; // more rows than a document may have
    huge.height = 20000;
    huge.width = 10;
    canvas::main_buffer = &huge;
    {
        CloneRecording recording;
        CMDQuickClone();
        EXPECT_TRUE(recording.tokens().empty());
    }
    EXPECT_EQ(g_clone_log.window, nullptr);
    EXPECT_EQ(g_clone_log.calls, std::vector<std::string>{"alert 73"});
    EXPECT_EQ(clone_source, &huge);
    clone_source = nullptr;
    canvas::main_buffer = current;
}

} // namespace
