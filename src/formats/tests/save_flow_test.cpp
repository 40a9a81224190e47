#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "formats/file_dialog.h"
#include "formats/jpeg_file.h"
#include "formats/native_file_types.h"
#include "formats/save_dialog.h"
#include "formats/save_flow.h"
#include "native_test_support.h"

namespace fs = std::filesystem;
using namespace Vimbo::Tessary::Framework;

namespace {

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Names in a folder other than the ones given.
std::vector<std::string> OtherFiles(const std::string& folder, std::initializer_list<std::string> expected) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) out.push_back(name);
    }
    return out;
}

struct Recorded {
    int saves = 0;
    std::vector<std::tuple<std::string, short, short>> saveAs;
    std::vector<std::string> messages;
    std::vector<std::string> confirmations;
    short confirmAnswer = 1;
    bool backup = false;
    // The dialog: answers in order (true: confirm with the given name and type).
    struct Answer {
        bool confirm;
        std::string name;
        uint32_t type;
        bool uncompressed = false;  // the user ticks the box
    };
    std::vector<Answer> dialog;
    std::vector<uint32_t> proposed;  // the type each dialog shown chose at first
    std::string folder;
};
Recorded g;

}  // namespace

class SaveFlow : public NativeFileTest {
protected:
    void SetUp() override {
        NativeFileTest::SetUp();
        ASSERT_TRUE(native_file_startup());  // documents get their file type
        g = Recorded{};
        dir = folder + "/docs";
        fs::create_directory(dir);
        g.folder = dir;
        NativeFileHost native = GetNativeFileHost();
        native.show_file_error = [](const char* key, const std::string& path) { g.messages.push_back(std::string(key) + ": " + path); };
        SetNativeFileHost(native);
        SaveFlowHost host;
        host.record_save = [] { ++g.saves; };
        host.record_save_as = [](const TKVStringUTF8& path, short type, short flags) {
            g.saveAs.emplace_back(path.GetUTF8(), type, flags);
        };
        host.confirm_message = [](const char* key) {
            g.confirmations.push_back(key);
            return g.confirmAnswer;
        };
        host.backup_preference = [] { return g.backup; };
        SetSaveFlowHost(host);
        FileDialogBackEnd dialogs;
        dialogs.run_save = [](FileSaveDialog& d) {
            g.proposed.push_back(d.getDefault());
            if (g.dialog.empty()) return false;
            const Recorded::Answer a = g.dialog.front();
            g.dialog.erase(g.dialog.begin());
            if (!a.confirm) return false;
            d.setFileName(utf8_to_w(a.name));
            d.setLocation(utf8_to_w(g.folder));
            d.setDefault(a.type);
            save_options().uncompressed = a.uncompressed;
            return true;
        };
        SetFileDialogBackEnd(dialogs);
        reset_save_options();
    }
    void TearDown() override {
        SetSaveFlowHost(SaveFlowHost{});
        SetFileDialogBackEnd(FileDialogBackEnd{});
        SetSaveDialogHost(SaveDialogHost{});
        NativeFileTest::TearDown();
    }
    std::string dir;  // the documents' folder, apart from the engine's own files
    canvas* Document(const std::string& path, int rows = 30, int columns = 40) {
        canvas* doc = Keep(make_picture(static_cast<int16_t>(rows), static_cast<int16_t>(columns), path, 0, false, false));
        EXPECT_NE(doc, nullptr);
        EXPECT_NE(doc->file_type, nullptr);
        FillGradient(doc, 3, 0);
        doc->has_file = true;
        doc->changed.value = true;
        return doc;
    }
    canvas* Reopen(const std::string& path) {
        canvas* back = nullptr;
        EXPECT_TRUE(open_and_read_buffer(TKVStringUTF8(path), false, true, &back, nullptr, false, false, false, false,
                                         false, false));
        return Keep(back);
    }
};

TEST(SaveFlowNames, ShortenFileNameKeepsHeadAndTail) {
    struct Case {
        const char* name;
        unsigned long limit;
        const char* expected;
    } cases[] = {
        {"abcdefghijklmnopqrstuvwxyz1234", 25, "abcdefghijk...tuvwxyz1234"},
        {"abcdefghijklmnopqrstuvwxy", 25, "abcdefghijklmnopqrstuvwxy"},
        {"abcdefghij", 3, "abcdefghij"},
        {"abcdefghij", 4, "a..."},
        {"abcdefghij", 6, "ab...j"},
        {"äöüäöüäöüäöü", 7, "äö...öü"},
    };
    for (const Case& c : cases) {
        TKVStringUTF8 name(c.name);
        shortenFileName(name, c.limit);
        EXPECT_STREQ(name.GetUTF8(), c.expected) << c.name << " / " << c.limit;
    }
}

TEST_F(SaveFlow, TemporaryNamesAreNumberedBesideTheFile) {
    canvas* doc = Document(dir + "/Picture.rif");
    const std::string marker = save_temporary_marker();
    ASSERT_EQ(set_tmp_filename(doc), 0);
    EXPECT_EQ(doc->file_name, "Picture" + marker + "001");
    EXPECT_EQ(doc->temp_file_name, "Picture.rif");
    doc->file_name = "Picture.rif";
    WriteAll(dir + "/Picture" + marker + "001", "taken");
    ASSERT_EQ(set_tmp_filename(doc), 0);
    EXPECT_EQ(doc->file_name, "Picture" + marker + "002");
}

TEST_F(SaveFlow, SaveReplacesTheOldFileAndKeepsABackupOnRequest) {
    const std::string target = dir + "/Picture.rif";
    const std::string backup = dir + "/Picture" + save_backup_suffix() + ".rif";
    for (bool withBackup : {false, true}) {
        WriteAll(target, "old contents");
        g.backup = withBackup;
        canvas* doc = Document(target);
        ASSERT_TRUE(write_file(doc, false, false, true));
        EXPECT_EQ(g.saves, 1) << "token 140 recorded";
        g.saves = 0;
        EXPECT_EQ(doc->file_name, "Picture.rif");
        EXPECT_TRUE(doc->temp_file_name.empty());
        EXPECT_EQ(Pixels(Reopen(target)), Pixels(doc));
        if (withBackup) {
            EXPECT_EQ(ReadAll(backup), "old contents");
            EXPECT_TRUE(OtherFiles(dir, {"Picture.rif", fs::path(backup).filename().string()}).empty());
        } else {
            EXPECT_TRUE(OtherFiles(dir, {"Picture.rif"}).empty());
        }
    }
    // A backup that cannot be removed makes way for a numbered one.
    fs::remove(backup);
    fs::create_directory(backup);
    WriteAll(backup + "/keep", "x");
    WriteAll(target, "second old contents");
    ASSERT_TRUE(write_file(Document(target), false, false, true));
    EXPECT_EQ(ReadAll(dir + "/Picture" + save_backup_suffix() + "_001.rif"), "second old contents");
}

TEST_F(SaveFlow, FailedSavesLeaveTheOldFileAndNoTemporaryFile) {
    const std::string old = "the user's file, untouched";
    // A writer stopped halfway: a child with a small file-size limit.
    {
        const std::string target = dir + "/big.rif";
        WriteAll(target, old);
        canvas* doc = Document(target, 300, 400);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(60);
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{8192, 8192};
            setrlimit(RLIMIT_FSIZE, &limit);
            const bool saved = write_file(doc, false, false, true);
            _exit(saved ? 1 : doc->changed.value ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "not saved, still changed";
        EXPECT_EQ(ReadAll(target), old);
        EXPECT_TRUE(OtherFiles(dir, {"big.rif"}).empty());
        fs::remove(target);
    }
    // A folder that is read-only (written by an unprivileged child: permissions do not stop the
    // superuser), and one that vanished after the document was opened.
    const std::string locked = dir + "/locked";
    fs::create_directory(locked);
    WriteAll(locked + "/doc.rif", old);
    for (const std::string& open : {folder, dir}) fs::permissions(open, fs::perms(0755));
    fs::permissions(locked + "/doc.rif", fs::perms(0644));
    fs::permissions(locked, fs::perms(0555));
    canvas* lockedDoc = Document(locked + "/doc.rif");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const bool saved = write_file(lockedDoc, false, false, true);
        _exit(saved ? 1 : !lockedDoc->changed.value ? 2 : g.messages.empty() ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not saved, still changed, the user told";
    EXPECT_EQ(ReadAll(locked + "/doc.rif"), old);
    fs::permissions(locked, fs::perms(0755));
    EXPECT_TRUE(OtherFiles(locked, {"doc.rif"}).empty());

    const std::string gone = dir + "/gone";
    fs::create_directory(gone);
    canvas* goneDoc = Document(gone + "/doc.rif");
    fs::remove_all(gone);
    g.messages.clear();
    EXPECT_FALSE(write_file(goneDoc, false, false, true));
    EXPECT_TRUE(goneDoc->changed.value);
    EXPECT_EQ(goneDoc->file_name, "doc.rif");
    ASSERT_FALSE(g.messages.empty()) << "the user is told";
    EXPECT_EQ(g.messages[0].rfind("File could not be created", 0), 0u) << g.messages[0];
}

TEST_F(SaveFlow, ALinkIsWrittenThroughToTheFileItNames) {
    fs::create_directory(dir + "/real");
    const std::string real = dir + "/real/doc.rif", link = dir + "/link.rif";
    WriteAll(real, "old");
    fs::create_symlink(real, link);
    g.backup = true;
    canvas* doc = Document(link);
    ASSERT_TRUE(write_file(doc, false, false, true));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(doc->getFullPathPOSIX(), link);
    EXPECT_EQ(Pixels(Reopen(real)), Pixels(doc));
    EXPECT_EQ(ReadAll(dir + "/real/doc" + save_backup_suffix() + ".rif"), "old");
}

TEST_F(SaveFlow, SaveAsAsksForTheNameAndRecordsTheSaveAs) {
    canvas* doc = Document("");
    doc->has_file = false;
    doc->is_new_file = true;
    // The dialog is cancelled: nothing written, the document as it was.
    EXPECT_FALSE(write_file(doc, false, true, true));
    EXPECT_TRUE(g.saveAs.empty());
    EXPECT_EQ(doc->file_name, "");
    // Confirmed as a native file, uncompressed.
    g.dialog = {{true, "named.rif", kNativeFileType, true}};
    ASSERT_TRUE(write_file(doc, false, true, true));
    ASSERT_EQ(g.saveAs.size(), 1u);
    EXPECT_EQ(std::get<0>(g.saveAs[0]), dir + "/named.rif");
    EXPECT_EQ(std::get<1>(g.saveAs[0]), kSaveTypeNative);
    EXPECT_EQ(std::get<2>(g.saveAs[0]), 3) << "save mask and uncompressed";
    EXPECT_TRUE(doc->has_file);
    EXPECT_FALSE(doc->is_new_file);
    EXPECT_EQ(Pixels(Reopen(dir + "/named.rif")), Pixels(doc));
}

TEST_F(SaveFlow, ForeignFormatsWarnAboutLayersAndADeclineWritesNothing) {
    canvas* doc = Document(dir + "/layered.png");
    doc->file_type->SetFileType(3);
    AddLayer(doc, doc, Rect{0, 0, 5, 5}, "one", 1);
    AddLayer(doc, doc, Rect{0, 0, 5, 5}, "two", 2);
    struct Case {
        short saveMask;
        const char* warning;
    } cases[] = {{0, "Str#|1_336"}, {1, "Str#|400_245"}};
    for (const Case& c : cases) {
        g.confirmations.clear();
        g.confirmAnswer = 2;
        EXPECT_EQ(write_out_file(doc, c.saveMask, true, false, true), kSaveDeclined);
        EXPECT_EQ(g.confirmations, std::vector<std::string>{c.warning});
        EXPECT_FALSE(fs::exists(dir + "/layered.png"));
    }
    // The native format never warns.
    doc->file_type->SetFileType(kSaveTypeNative);
    g.confirmations.clear();
    EXPECT_EQ(write_out_file(doc, 0, true, false, true), kSaveOk);
    EXPECT_TRUE(g.confirmations.empty());
}

namespace {
struct Heard : Vimbo::Tessary::DataBinding::IDataListener {
    int changes = 0;
    void onSourceChanged(const Vimbo::Tessary::DataBinding::IDataSource*) override { ++changes; }
};
}  // namespace

TEST_F(SaveFlow, SaveOptionsAreFoundByNameAndANewDocumentProposesTheFormatChosenLast) {
    using namespace Vimbo::Tessary::DataBinding;
    save_options();
    DataSourceRegistry* registry = DataSourceRegistry::instance();
    struct Flag {
        const char* name;
        bool initial;
    } flags[] = {{kSaveUncompressedSource, false},
                 {kSaveAlphaSource, true},
                 {kSaveProfileSource, true},
                 {kSaveProfileEnabledSource, true}};
    for (const Flag& f : flags) {
        auto* source = dynamic_cast<DataSource<bool>*>(registry->find(ByteString(f.name)));
        ASSERT_NE(source, nullptr) << f.name;
        EXPECT_EQ(source->getValue(), f.initial) << f.name;
        EXPECT_FALSE(source->isPersisted()) << f.name;
    }
    EXPECT_NE(dynamic_cast<DataSource<TKVStringUTF8>*>(registry->find(ByteString(kSaveProfileLabelSource))), nullptr);
    auto* override = dynamic_cast<DataSource<short>*>(registry->find(ByteString(kNewFilesFormatOverrideSource)));
    ASSERT_NE(override, nullptr);
    EXPECT_TRUE(override->isPersisted());
    EXPECT_EQ(override->getValue(), 0);
    Heard heard;
    override->registerForChangeNotifications(&heard, false);

    constexpr uint32_t kRiff = 0x52494646, kJpeg = 0x4A504547;  // 'RIFF', 'JPEG'
    canvas* first = Document("");
    first->has_file = false;
    first->is_new_file = true;
    g.dialog = {{true, "first.jpg", kJpeg}};
    write_file(first, false, true, true);
    EXPECT_EQ(g.proposed, std::vector<uint32_t>{kRiff}) << "no override: the document's own type";
    EXPECT_EQ(override->getValue(), 9);
    EXPECT_EQ(heard.changes, 1);

    canvas* second = Document("");
    second->has_file = false;
    second->is_new_file = true;
    g.proposed.clear();
    write_file(second, false, true, true);  // cancelled
    EXPECT_EQ(g.proposed, std::vector<uint32_t>{kJpeg});
    override->unregisterForChangeNotifications(&heard);
}

// With the simplified dialog the JPEG type carries a menu of five qualities and no other options;
// confirming JPEG with "Good" sets the JPEG quality and smoothing to 0.65, another type leaves
// them alone.
std::vector<CustomControl> gShownControls;
int16_t gQualityChoice = 0;

TEST_F(SaveFlow, TheSimplifiedDialogOffersTheJpegQualities) {
    NativeFileHost native = GetNativeFileHost();
    native.feature_enabled = [](const char* name) {
        return std::string(name) == "QuondelNavigationUI" || std::string(name).rfind("ft_", 0) == 0;
    };
    SetNativeFileHost(native);
    FileDialogBackEnd dialogs;
    dialogs.run_save = [](FileSaveDialog& d) {
        gShownControls = d.getControls();
        auto* registry = Vimbo::Tessary::DataBinding::DataSourceRegistry::instance();
        auto* q = dynamic_cast<Vimbo::Tessary::DataBinding::DataSource<int16_t>*>(registry->find(std::string(kJpegQualitySource)));
        if (!q) return false;
        q->setValue(gQualityChoice, nullptr);
        d.setFileName(L"out");
        d.setLocation(utf8_to_w(g.folder + "/"));
        if (!g.dialog.empty()) d.setDefault(g.dialog.front().type);
        return true;
    };
    SetFileDialogBackEnd(dialogs);
    canvas* doc = Document(dir + "/a.rif");
    set_JPEG_options(0.9f, 0.1f, false);
    struct Case {
        const char* type;
        int16_t choice;
        float quality, smoothing;
    } cases[] = {{"JPEG", 2, 0.65f, 0.65f}, {"PNGf", 4, 0.65f, 0.65f}, {"JPEG", 4, 0.3f, 0.3f}, {"JPEG", 7, 0.3f, 0.3f}};
    for (const Case& c : cases) {
        g.dialog = {{true, "out", uint32_t(c.type[0]) << 24 | uint32_t(c.type[1]) << 16 | uint32_t(c.type[2]) << 8 | uint32_t(c.type[3])}};
        gQualityChoice = c.choice;
        SaveDlgOptions options(doc, "SaveAs");
        ASSERT_TRUE(get_save_file_ex(options)) << c.type;
        EXPECT_EQ(quality_float, c.quality) << c.type << " " << c.choice;
        EXPECT_EQ(smooth_float, c.smoothing) << c.type << " " << c.choice;
        ASSERT_EQ(gShownControls.size(), 1u);
        EXPECT_EQ(gShownControls[0].kind, eControls::kChoiceMenu);
        EXPECT_EQ(gShownControls[0].types, std::vector<uint32_t>{RiffType("JPEG")});
        EXPECT_EQ(gShownControls[0].attributes.at("item_2"), "SaveOpen Dialog|JPEG Good Quality");
    }
    native.feature_enabled = nullptr;
    SetNativeFileHost(native);
}

// Before Save As the embed-profile box shows the document's choice (off when it is not colour
// managed) under a label naming its profile; the box as confirmed becomes its choice.
TEST_F(SaveFlow, TheEmbedProfileBoxFollowsTheDocument) {
    static bool managed, embeds, shownBox, chosenBox;
    static std::string shownLabel;
    static std::vector<bool> kept;
    FileDialogBackEnd dialogs;
    dialogs.run_save = [](FileSaveDialog& d) {
        SaveOptions& options = save_options();
        shownBox = options.saveProfile.getValue();
        shownLabel = options.profileLabel.getValue().GetUTF8();
        options.saveProfile.setValue(chosenBox, nullptr);
        d.setFileName(L"profiled");
        d.setLocation(utf8_to_w(g.folder + "/"));
        d.setDefault(kNativeFileType);
        return true;
    };
    SetFileDialogBackEnd(dialogs);
    SaveDialogHost dialog;
    dialog.text = [](std::string const& key) {
        return TKVStringUTF8(key == "SaveOpen Dialog|Embed Profile" ? "Embed \"{1}\"" : key);
    };
    dialog.colour_managed = [](canvas*) { return managed; };
    dialog.embeds_profile = [](canvas*) { return embeds; };
    dialog.profile_name = [](canvas*) { return TKVStringUTF8(managed ? "Studio RGB" : "Working RGB"); };
    dialog.set_embeds_profile = [](canvas*, bool embed) { kept.push_back(embed); };
    SetSaveDialogHost(dialog);
    canvas* doc = Document(dir + "/p.rif");
    struct Case {
        bool managed, embeds, chosen;
        bool box;
        const char* label;
    } cases[] = {{true, true, false, true, "Embed \"Studio RGB\""},
                 {true, false, true, false, "Embed \"Studio RGB\""},
                 {false, true, true, false, "Embed \"Working RGB\""}};
    for (const Case& c : cases) {
        managed = c.managed, embeds = c.embeds, chosenBox = c.chosen, kept.clear();
        EXPECT_EQ(save_as(doc), 1);
        EXPECT_EQ(shownBox, c.box);
        EXPECT_EQ(shownLabel, c.label);
        EXPECT_EQ(kept, std::vector<bool>{c.chosen});
    }
}
