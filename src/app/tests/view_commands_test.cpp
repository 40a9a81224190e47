// The view's script tokens: "view_mask" as text and bytes, and "delay" pausing playback and
// recording itself again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/view_commands.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "formats/movie_file.h"
#include "platform/string_table.h"
#include "platform/kv_string.h"
#include "script_session_helpers.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"
#include "view/window_title.h"

namespace {

using ViewTokBytes = script_test::Bytes;
using script_test::CloseWritten;

uint32_t gViewTokWaited = 0;

class ViewTokens : public ::testing::Test {
protected:
    void SetUp() override {
        install_view_commands();
        ASSERT_TRUE(initialize_scripts());
        session_storage_type = kChannelMemory;
        gViewTokWaited = 0;
        SetDelayWaiter([](uint32_t ticks) { gViewTokWaited += ticks; });
    }
    void TearDown() override {
        SetDelayWaiter(nullptr);
        kill_all_sessions();
        session_storage_type = 0;
    }
};

TEST_F(ViewTokens, ViewMaskTextAndBytes) {
    bool ok = false;
    const ViewTokBytes bytes = script_test::Parse("view_mask is_on 1\n", &ok);
    ASSERT_TRUE(ok);
    // One token: number 219, argument 0, length 10, then the big-endian value.
    auto at = [&](std::size_t i) { return i < bytes.size() ? int(bytes[i]) : -1; };
    std::size_t start = bytes.size() >= 10 ? bytes.size() - 10 : 0;
    EXPECT_EQ((std::vector<int>{at(start), at(start + 1), at(start + 7), at(start + 8), at(start + 9)}),
              (std::vector<int>{0, 219, 10, 0, 1}));
    EXPECT_NE(script_test::Print(bytes).find("view_mask is_on 1\n"), std::string::npos);
    for (const char* bad : {"view_mask on 1\n", "view_mask is_on 1 extra\n"}) {
        script_test::Parse(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(ViewTokens, DelayPausesPlaybackAndRecordsItselfAgain) {
    bool ok = false;
    const ViewTokBytes bytes = script_test::Parse("delay 3\n", &ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(script_test::Print(bytes).find("delay 3\n"), std::string::npos);

    session_channel* recording = token_start(kChannelMemory, 0);
    recording->flags |= SC_RECORDING;
    TKVStringUTF8 name("pause");
    playback_session(bytes.data(), bytes.size(), name, false);
    const ViewTokBytes recorded = CloseWritten(recording);
    EXPECT_EQ(gViewTokWaited, 180u);
    EXPECT_NE(script_test::Print(recorded).find("delay 3\n"), std::string::npos);
}

}  // namespace

TEST(ViewDoorsAtStartUp, MovieWindowsShowTheirFramePosition) {
    namespace Strings = Vimbo::Tessary::Utility::String;
    Strings::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
    Strings::Table::finalize();
    const LayerHost savedLayers = GetLayerHost();
    install_view_commands();
    multiframe_file movie;
    movie.path = "/tmp/Tide.frm";
    movie.frames = 10;
    movie.current_frame = 3;
    canvas doc(false);
    doc.file_name = "Harbour.rif";
    doc.frame_stack = &movie;
    EXPECT_EQ(Vimbo::Tessary::Document::DocumentWindowTitle(doc, 65536), "Tide.frm: frame 4 of 10");
    movie.current_frame = 10;  // the new frame after the last
    EXPECT_EQ(Vimbo::Tessary::Document::DocumentWindowTitle(doc, 65536), "Tide.frm: frame 11 of 11");
    doc.frame_stack = nullptr;
    EXPECT_EQ(Vimbo::Tessary::Document::DocumentWindowTitle(doc, 65536), "Harbour.rif @ 100%");
    Vimbo::Tessary::Document::SetWindowTitleHost(Vimbo::Tessary::Document::WindowTitleHost{});
    SetLayerHost(savedLayers);
    Strings::SetResourceFolder(TKVStringUTF8(""));
    Strings::Table::finalize();
}
