#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

#include "document/undo_entry.h"
#include "formats/native_file_types.h"
#include "formats/read_file.h"
#include "formats/save_flow.h"
#include "platform/kv_file.h"
#include "native_test_support.h"

namespace fs = std::filesystem;

class ReadFile : public NativeFileTest {
protected:
    void SetUp() override {
        NativeFileTest::SetUp();
        ASSERT_TRUE(native_file_startup());
        dir = folder + "/docs";
        fs::create_directory(dir);
        open_documents().clear();
        fronted = nullptr;
        ReadFileHost h;
        h.bring_to_front = [](canvas* doc) { fronted = doc; };
        SetReadFileHost(h);
    }
    void TearDown() override {
        open_documents().clear();
        canvas::main_buffer = nullptr;
        SetReadFileHost(ReadFileHost{});
        NativeFileTest::TearDown();
    }
    canvas* Saved(const std::string& path, uint32_t seed) {
        canvas* doc = Keep(make_picture(24, 32, path, 0, false, false));
        FillGradient(doc, seed, 0);
        EXPECT_EQ(write_RIFF(nullptr, doc, true, false), 0);
        return doc;
    }
    canvas* Open(const std::string& path) {
        TKVStringUTF8 p(path);
        canvas* doc = read_file(p, false, false, false, false, false, false, true, true);
        if (doc) {
            Keep(doc);
            add_open_document(doc);
        }
        return doc;
    }
    std::string dir;
    static inline canvas* fronted = nullptr;
};

TEST_F(ReadFile, AFileAlreadyOpenComesForwardWhateverItsSpelling) {
    canvas* source = Saved(dir + "/Sky.rif", 1);
    canvas* first = Open(dir + "/Sky.rif");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Pixels(first), Pixels(source));
    EXPECT_TRUE(first->has_file);
    canvas::main_buffer = nullptr;
    fs::create_symlink(dir + "/Sky.rif", dir + "/link.rif");
    for (const std::string& spelling : {dir + "/Sky.rif", dir + "/./Sky.rif", dir + "/../docs/Sky.rif", dir + "/link.rif"}) {
        fronted = nullptr;
        EXPECT_EQ(Open(spelling), nullptr) << spelling;
        EXPECT_EQ(fronted, first) << spelling;
    }
    // A file whose name differs only in case is another file here.
    Saved(dir + "/sky.rif", 2);
    canvas* second = Open(dir + "/sky.rif");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(Pixels(second), Pixels(first));
    EXPECT_EQ(open_documents().size(), 2u);
}

TEST_F(ReadFile, RevertOfADamagedFileLeavesTheDocumentAsItWas) {
    Saved(dir + "/doc.rif", 3);
    canvas* doc = Open(dir + "/doc.rif");
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    AddLayer(doc, doc, Rect{2, 2, 10, 10}, "painted since", 4);
    doc->changed.value = true;
    auto* entry = new undo_stack_entry();
    insqueue(&doc->undo_queue, entry);
    const auto pixels = Pixels(doc);
    // The file is damaged after opening: cut short.
    fs::resize_file(dir + "/doc.rif", 200);
    alerts.clear();
    TKVStringUTF8 path(dir + "/doc.rif");
    EXPECT_EQ(read_file(path, true, false, false, false, false, false, true, true), nullptr);
    EXPECT_FALSE(alerts.empty()) << "the reader's alert";
    EXPECT_EQ(canvas::main_buffer, doc);
    EXPECT_EQ(Pixels(doc), pixels);
    ASSERT_EQ(Children(doc).size(), 1u);
    EXPECT_EQ(Children(doc)[0]->name, "painted since");
    EXPECT_EQ(doc->undo_queue.next, entry) << "the history is kept";
    EXPECT_TRUE(doc->changed.value);

    // A sound file: the document read takes the old one's place, unchanged, without history.
    canvas* source = Saved(dir + "/doc.rif", 5);
    canvas* back = read_file(path, true, false, false, false, false, false, true, true);
    ASSERT_NE(back, nullptr);
    owned.erase(std::remove(owned.begin(), owned.end(), doc), owned.end());  // disposed by the revert
    Keep(back);
    EXPECT_EQ(canvas::main_buffer, back);
    EXPECT_EQ(open_documents(), std::vector<canvas*>{back});
    EXPECT_EQ(Pixels(back), Pixels(source));
    EXPECT_TRUE(Children(back).empty());
    EXPECT_FALSE(back->changed.value);
    EXPECT_TRUE(emptyqueue(&back->undo_queue));
    EXPECT_EQ(back->getFullPathPOSIX(), dir + "/doc.rif");
}

namespace {

std::vector<std::string> gOpened;
std::vector<std::string> gChoices;  // what the Open dialog answers, one per run ("" cancels)
int gRuns = 0;

bool AnswerOpenDialog(FileOpenDialogModel& d) {
    if (gRuns >= int(gChoices.size()) || gChoices[size_t(gRuns)].empty()) return ++gRuns, false;
    d.chosen = TKVStringUTF8(gChoices[size_t(gRuns++)]);
    d.numbered = d.offerNumbered;
    return true;
}

}  // namespace

// A numbered sequence is chosen by its first and last files and goes to its opener; movies go to
// theirs. Without the openers neither is offered: the files read as documents.
TEST_F(ReadFile, NumberedSequencesAndMoviesGoToTheirOpeners) {
    Saved(dir + "/clip.fsf", 3);
    ReadFileHost h = GetReadFileHost();
    h.run_open_dialog = AnswerOpenDialog;
    h.open_numbered_files = [](const std::string& first, const std::string& last, const std::string& folder, bool reuse) {
        gOpened.push_back("sequence " + folder + first + " to " + last + (reuse ? " reusing" : ""));
    };
    h.start_frame_input = [](const std::string& path, bool) { gOpened.push_back("movie " + path); };
    SetReadFileHost(h);
    struct Case {
        std::vector<std::string> choices;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {{dir + "/f_001.png", dir + "/f_009.png"}, {"sequence " + dir + "/f_001.png to f_009.png reusing"}},
        {{dir + "/f_001.png", ""}, {}},  // cancelled at the last file
    };
    for (const Case& c : cases) {
        gChoices = c.choices, gRuns = 0, gOpened.clear();
        TKVStringUTF8 empty;
        EXPECT_EQ(read_file(empty, false, false, false, false, true, false, true, false), nullptr);
        EXPECT_EQ(gRuns, 2);
        EXPECT_EQ(gOpened, c.opened);
    }
    // A frame-stack file (by its type) goes to the movie opener.
    const char typeCreator[8] = {'F', 'S', 'F', 'S', 'D', 'I', 'Z', 'I'};
    const bool typed = ::setxattr((dir + "/clip.fsf").c_str(), TKVFile::kTypeCreatorAttribute, typeCreator, 8, 0) == 0;
    if (typed) {
        gOpened.clear();
        EXPECT_EQ(Open(dir + "/clip.fsf"), nullptr);
        EXPECT_EQ(gOpened, std::vector<std::string>{"movie " + dir + "/clip.fsf"});
    }
    // Without a sequence opener no sequence is offered: the file chosen reads as a document.
    Saved(dir + "/still.rif", 4);
    h.open_numbered_files = nullptr;
    SetReadFileHost(h);
    gChoices = {dir + "/still.rif"}, gRuns = 0;
    TKVStringUTF8 empty;
    canvas* doc = read_file(empty, false, false, false, false, false, false, true, false);
    EXPECT_EQ(gRuns, 1);
    ASSERT_NE(doc, nullptr);
    Keep(doc);
}
