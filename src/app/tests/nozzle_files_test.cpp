// Nozzle files through the program's own readers: a played "load_nozzle" finds the native file in
// the nozzle folder and takes its layout from the document's note; a file that does not read, or
// one without a layout, fails the step with its alert and leaves no nozzle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../document/tests/document_fixture.h"
#include "app/edit_commands.h"
#include "brushes/brush_scripts.h"
#include "brushes/image_hose_state.h"
#include "document/document_host.h"
#include "document/picture_factory.h"
#include "formats/file_dialog.h"
#include "formats/native_document.h"
#include "formats/native_host.h"
#include "formats/read_file.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/text_reader.h"
#include "scripting/tokens.h"

namespace {

std::vector<short> g_nozzle_alerts;

class NozzleFiles : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(native_file_startup());
        install_edit_commands();
        install_brush_script_handlers();
        session_storage_type = kChannelMemory;
        ASSERT_TRUE(initialize_scripts());
        dir = folder + "/hoses/";
        std::filesystem::create_directory(dir);
        Vimbo::Tessary::FileLocationMgr::ImageHose().set(utf8_to_w(dir));
        Vimbo::Tessary::Framework::SetFileDialogBackEnd({});  // the Open dialog is cancelled
        g_nozzle_alerts.clear();
        NozzleDoor door = nozzle_door();
        door.stop_alert = [](short id) { g_nozzle_alerts.push_back(id); };
        SetNozzleDoor(door);
    }
    void TearDown() override {
        release_structured_clone();
        SetNozzleDoor(NozzleDoor{});
        kill_all_sessions();
        session_storage_type = 0;
        DocumentTest::TearDown();
    }
    // A native file of 150 rows and 200 columns with the note.
    void WriteNozzle(const std::string& name, const std::string& note) {
        canvas* doc = make_picture(150, 200, dir + name, 0x00FFFFFFu, false, false);
        ASSERT_NE(doc, nullptr);
        doc->note = note;
        const bool written = write_RIFF(nullptr, doc, true, false) == 0;
        dispose_picture(doc);
        ASSERT_TRUE(written);
    }
    static void Play(const std::string& line) {
        session_channel* channel = token_start(kChannelMemory, 0);
        text_to_session(channel, line);
        std::vector<unsigned char> bytes(reinterpret_cast<unsigned char*>(*channel->buffer),
                                         reinterpret_cast<unsigned char*>(channel->cursor));
        token_end(channel);
        session_term(channel);
        session_free(channel);
        TKVStringUTF8 name("nozzle");
        playback_session(bytes.data(), bytes.size(), name, false);
    }
    std::string dir;
};

}  // namespace

TEST_F(NozzleFiles, APlayedNozzleIsReadFromTheNozzleFolder) {
    WriteNozzle("leaves.rif", "image hose 3 by 4 items (height 50, width 40)");
    Play("load_nozzle \"leaves.rif\"\n");
    ASSERT_TRUE(nozzle_loaded());
    EXPECT_TRUE(g_nozzle_alerts.empty());
    EXPECT_EQ(structured_clone_index_rank, 2);
    EXPECT_EQ(structured_clone_cols, 5);
    EXPECT_EQ(structured_clone_rows, 3);
    EXPECT_EQ(structured_clone_buffer_width, 40);
    EXPECT_EQ(structured_clone_source->width, 200);
    // Not one of the open documents: the nozzle belongs to the image hose.
    EXPECT_TRUE(open_documents().empty());
}

TEST_F(NozzleFiles, DamagedOrPlainFilesLeaveNoNozzle) {
    WriteNozzle("plain.rif", "just a picture");
    std::ofstream(dir + "broken.rif") << "RIFF but not really a document";
    struct Case {
        const char* name;
        short alert;
    } cases[] = {{"plain.rif", kAlertNozzleNoLayout}, {"broken.rif", kAlertNozzleNotChosen},
                 {"absent.rif", kAlertNozzleNotChosen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_nozzle_alerts.clear();
        Play(std::string("load_nozzle \"") + c.name + "\"\n");
        EXPECT_FALSE(nozzle_loaded());
        EXPECT_EQ(structured_clone_buf, nullptr);
        ASSERT_FALSE(g_nozzle_alerts.empty());
        EXPECT_EQ(g_nozzle_alerts.back(), c.alert);
    }
}
