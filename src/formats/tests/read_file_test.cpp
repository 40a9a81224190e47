#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "document/undo_entry.h"
#include "formats/file_dialog.h"
#include "formats/native_file_types.h"
#include "formats/read_file.h"
#include "formats/save_flow.h"
#include "platform/indexed_string.h"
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

using namespace Vimbo::Tessary::Framework;

constexpr uint32_t Four(const char* s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// What one run of the Open dialog showed.
struct Shown {
    std::wstring title, location, folderSource;
    std::vector<uint32_t> types, privateTypes;
    uint32_t defaultType = 0;
    bool several = false;
    std::vector<CustomControl> controls;
    std::string label;  // the numbered box's label while it is shown
};

std::vector<std::string> gOpened;
// What the Open dialog answers, one entry per run: the paths selected ({} cancels) and whether
// the "Open Numbered Files" box is left on.
struct Answer {
    std::vector<std::string> paths;
    bool numbered = false;
};
std::vector<Answer> gAnswers;
std::vector<Shown> gShown;

template <class T>
Vimbo::Tessary::DataBinding::DataSource<T>* Named(const char* name) {
    auto* registry = Vimbo::Tessary::DataBinding::DataSourceRegistry::instance();
    return dynamic_cast<Vimbo::Tessary::DataBinding::DataSource<T>*>(registry->find(std::string(name)));
}

bool AnswerOpenDialog(FileOpenDialog& d) {
    Shown shown{d.getTitle(), d.getLocation(), utf8_to_w(d.getDataSource()), d.getTypes(), {}, d.getDefault(),
                d.getAllowSeveral(), d.getControls(), {}};
    if (open_dialog_private_data)
        shown.privateTypes.assign(open_dialog_private_data->types, open_dialog_private_data->types + open_dialog_private_data->count);
    if (auto* label = Named<TKVStringUTF8>(kOpenNumberedLabelSource)) shown.label = label->getValue().GetUTF8();
    const size_t run = gShown.size();
    gShown.push_back(shown);
    if (run >= gAnswers.size() || gAnswers[run].paths.empty()) return false;
    if (auto* box = Named<bool>(kOpenNumberedFilesSource)) box->setValue(gAnswers[run].numbered, nullptr);
    for (const std::string& p : gAnswers[run].paths) d.chosenPathsDirect().push_back(utf8_to_w(p));
    return true;
}

struct OpenDialogBackEnd {
    OpenDialogBackEnd() {
        gAnswers.clear(), gShown.clear(), gOpened.clear();
        FileDialogBackEnd b;
        b.run_open = AnswerOpenDialog;
        SetFileDialogBackEnd(b);
    }
    ~OpenDialogBackEnd() { SetFileDialogBackEnd({}); }
};

canvas* OpenFromDialog() {
    TKVStringUTF8 empty;
    return read_file(empty, false, false, false, false, true, false, true, false);
}

}  // namespace

// The Open dialog offers every type after "all files", starts in the remembered folder, and
// opens the file chosen; every further file selected opens as a document of its own; the folder
// chosen is remembered. Place only picks one file, a nozzle offers native files from its own
// folder. The dialog's private data names the same types while it runs.
TEST_F(ReadFile, TheOpenDialogOffersTheTypesAndOpensEveryFileChosen) {
    using Vimbo::Tessary::FileLocationMgr;
    OpenDialogBackEnd dialogs;
    Saved(dir + "/a.rif", 1);
    Saved(dir + "/b.rif", 2);
    ReadFileHost h = GetReadFileHost();
    h.open_document = [](const TKVStringUTF8& path) { gOpened.push_back(path.GetUTF8()); };
    SetReadFileHost(h);
    FileLocationMgr::FileOpen().set(L"/tmp");
    gAnswers = {{{dir + "/a.rif", dir + "/b.rif", dir + "/a.rif"}}};
    canvas* doc = OpenFromDialog();
    ASSERT_NE(doc, nullptr);
    Keep(doc);
    EXPECT_EQ(doc->getFullPathPOSIX(), dir + "/a.rif");
    EXPECT_EQ(gOpened, std::vector<std::string>{dir + "/b.rif"});
    ASSERT_EQ(gShown.size(), 1u);
    const std::vector<uint32_t> offered = {Four("RIFF"), Four("TIFF"), Four("8BPS"), Four("BMP "), Four("PCX "), Four("TPIC"),
                                           Four("GIFf"), Four("JPEG"), Four("PNGf"), Four("SKTP"), Four("FSFS"), Four("MooV")};
    std::vector<uint32_t> all = {Four("????")};
    all.insert(all.end(), offered.begin(), offered.end());
    EXPECT_EQ(gShown[0].types, all);
    EXPECT_EQ(gShown[0].privateTypes, offered);
    EXPECT_EQ(gShown[0].defaultType, Four("????"));
    EXPECT_EQ(gShown[0].location, L"/tmp/");
    EXPECT_EQ(gShown[0].folderSource, utf8_to_w(FileLocationMgr::FileOpen().dataSource()));
    EXPECT_TRUE(gShown[0].several);
    EXPECT_EQ(FileLocationMgr::FileOpen().get(), utf8_to_w(dir + "/"));
    EXPECT_EQ(open_dialog_private_data, nullptr);

    // Place: the path and name of one file, nothing read, no movies offered.
    gShown.clear(), gOpened.clear();
    gAnswers = {{{dir + "/b.rif"}}};
    TKVStringUTF8 path, name;
    EXPECT_EQ(read_file(path, false, false, true, false, false, false, true, false, &name), kFilePicked);
    EXPECT_EQ(path.GetUTF8(), dir + "/b.rif");
    EXPECT_EQ(std::string(name.GetUTF8()), "b.rif");
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_FALSE(gShown[0].several);
    EXPECT_EQ(gShown[0].types.size(), 11u);
    EXPECT_TRUE(gShown[0].controls.empty());

    // A nozzle: native files only, from the image-hose folder, which remembers its own choice.
    FileLocationMgr::ImageHose().set(utf8_to_w(folder));
    gShown.clear();
    gAnswers = {{{dir + "/b.rif"}}};
    path = TKVStringUTF8();
    canvas* nozzle = read_file(path, false, true, false, false, false, false, true, false);
    ASSERT_NE(nozzle, nullptr);
    Keep(nozzle);
    EXPECT_EQ(gShown[0].types, (std::vector<uint32_t>{Four("????"), Four("RIFF")}));
    EXPECT_EQ(gShown[0].location, utf8_to_w(folder + "/"));
    EXPECT_EQ(FileLocationMgr::ImageHose().get(), utf8_to_w(dir + "/"));
    EXPECT_EQ(FileLocationMgr::FileOpen().get(), utf8_to_w(dir + "/"));

    // A cancel reads nothing and changes no folder.
    gAnswers = {{}};
    EXPECT_EQ(OpenFromDialog(), nullptr);
    EXPECT_EQ(gOpened, std::vector<std::string>{});
}

// A numbered sequence is chosen by its first and last files and goes to its opener; movies go to
// theirs. Without the openers neither is offered: the files read as documents.
TEST_F(ReadFile, NumberedSequencesAndMoviesGoToTheirOpeners) {
    OpenDialogBackEnd dialogs;
    Saved(dir + "/clip.fsf", 3);
    Saved(dir + "/still.rif", 4);
    ReadFileHost h = GetReadFileHost();
    h.open_numbered_files = [](const std::string& first, const std::string& last, const std::string& folder, bool reuse) {
        gOpened.push_back("sequence " + folder + first + " to " + last + (reuse ? " reusing" : ""));
    };
    h.start_frame_input = [](const std::string& path, bool) { gOpened.push_back("movie " + path); };
    SetReadFileHost(h);
    struct Case {
        std::vector<Answer> answers;
        std::vector<std::string> opened;
        bool readsADocument;
    };
    const Case cases[] = {
        {{{{dir + "/f_001.png"}, true}, {{dir + "/f_009.png"}, true}}, {"sequence " + dir + "/f_001.png to f_009.png reusing"}, false},
        {{{{dir + "/f_001.png"}, true}, {}}, {}, false},  // cancelled at the last file
        // The box turned off in the second run: the file chosen then is read.
        {{{{dir + "/f_001.png"}, true}, {{dir + "/still.rif"}, false}}, {}, true},
    };
    for (const Case& c : cases) {
        gAnswers = c.answers, gShown.clear(), gOpened.clear();
        canvas* doc = OpenFromDialog();
        EXPECT_EQ(doc != nullptr, c.readsADocument);
        if (doc) Keep(doc), open_documents().clear();
        ASSERT_EQ(gShown.size(), 2u);
        EXPECT_EQ(gOpened, c.opened);
        ASSERT_EQ(gShown[0].controls.size(), 1u);
        const CustomControl& box = gShown[0].controls[0];
        EXPECT_EQ(box.kind, eControls::kCheckBox);
        EXPECT_EQ(box.types, std::vector<uint32_t>{CustomControl::kEveryType});
        EXPECT_EQ(box.attributes.at("data-source"), kOpenNumberedFilesSource);
        EXPECT_EQ(box.attributes.at("label-data-source"), kOpenNumberedLabelSource);
        EXPECT_EQ(box.attributes.at("group-label"), "SaveOpen Dialog|Open Numbered Files");
        TKVStringUTF8 firstLabel, lastLabel;
        GetIndexString(firstLabel, 1, 305);
        GetIndexString(lastLabel, 1, 306);
        EXPECT_EQ(gShown[0].label, firstLabel.GetUTF8());
        EXPECT_EQ(gShown[1].label, lastLabel.GetUTF8());
    }
    // The box's sources live only while the dialog runs.
    EXPECT_EQ(Named<bool>(kOpenNumberedFilesSource), nullptr);
    // A frame-stack file (by its type) goes to the movie opener.
    const char typeCreator[8] = {'F', 'S', 'F', 'S', 'D', 'I', 'Z', 'I'};
    const bool typed = ::setxattr((dir + "/clip.fsf").c_str(), TKVFile::kTypeCreatorAttribute, typeCreator, 8, 0) == 0;
    if (typed) {
        gOpened.clear();
        EXPECT_EQ(Open(dir + "/clip.fsf"), nullptr);
        EXPECT_EQ(gOpened, std::vector<std::string>{"movie " + dir + "/clip.fsf"});
    }
    // A QuickTime movie opens nothing; without an opener of its own the user hears why.
    std::ofstream(dir + "/clip.mov") << "not read";
    alerts.clear();
    const size_t before = open_documents().size();
    EXPECT_EQ(Open(dir + "/clip.mov"), nullptr);
    EXPECT_EQ(open_documents().size(), before);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], kAlertUnknownFileType);
    // Without a sequence opener no sequence is offered: the file chosen reads as a document.
    h.open_numbered_files = nullptr;
    SetReadFileHost(h);
    gAnswers = {{{dir + "/still.rif"}, true}}, gShown.clear();
    canvas* doc = OpenFromDialog();
    EXPECT_EQ(gShown.size(), 1u);
    EXPECT_TRUE(gShown[0].controls.empty());
    ASSERT_NE(doc, nullptr);
    Keep(doc);
}
