#include "formats/file_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Vimbo::Tessary::Framework;

namespace {

constexpr uint32_t Four(const char* s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

struct BackEndGuard {
    ~BackEndGuard() { SetFileDialogBackEnd({}); }
};

}  // namespace

TEST(FileDialog, TypesAreOfferedOnceAndControlsShowForTheirTypes) {
    FileSaveDialog dialog;
    EXPECT_TRUE(dialog.getTypes().empty());
    EXPECT_EQ(dialog.getDefault(), 0u);
    EXPECT_EQ(dialog.getLocationDataSource(), nullptr);
    for (const char* t : {"RIFF", "JPEG", "RIFF", "PNGf", "JPEG"}) dialog.addType(Four(t));
    EXPECT_EQ(dialog.getTypes(), (std::vector<uint32_t>{Four("RIFF"), Four("JPEG"), Four("PNGf")}));

    CustomControl every{eControls::kCheckBox, {{"data-source", "x"}}, {CustomControl::kEveryType}};
    CustomControl jpegOnly{eControls::kAlphaBox, {}, {Four("JPEG")}};
    CustomControl none{eControls::kChoiceMenu, {}, {}};
    struct Case {
        const CustomControl* control;
        const char* type;
        bool shown;
    } cases[] = {{&every, "RIFF", true}, {&every, "????", true}, {&jpegOnly, "JPEG", true},
                 {&jpegOnly, "PNGf", false}, {&none, "JPEG", false}};
    for (const Case& c : cases) EXPECT_EQ(c.control->checkFilter(Four(c.type)), c.shown) << c.type;
}

TEST(FileDialog, WithoutABackEndEveryDialogIsCancelledAndTitlesAreTheirKeys) {
    FileOpenDialog open;
    open.chosenPathsDirect().push_back(L"/stale");
    EXPECT_FALSE(open.isPickFolder());
    EXPECT_FALSE(open.getAllowSeveral());
    EXPECT_FALSE(open.doModal(nullptr));
    EXPECT_TRUE(open.getChosenPaths().empty());
    FileSaveDialog save;
    EXPECT_FALSE(save.doModal(nullptr));
    save.setTitleFromXml("SaveOpen Dialog|Save Title");
    EXPECT_EQ(save.getTitle(), L"SaveOpen Dialog|Save Title");
}

TEST(FileDialog, AnOpenDialogKeepsSeveralPathsOnlyWhenAllowed) {
    BackEndGuard guard;
    FileDialogBackEnd backEnd;
    backEnd.run_open = [](FileOpenDialog& d) {
        d.chosenPathsDirect() = {L"/a.rif", L"/b.rif"};
        return true;
    };
    backEnd.text = [](const std::string& key) { return std::wstring(L"Open: ") + utf8_to_w(key); };
    SetFileDialogBackEnd(backEnd);
    FileOpenDialog one;
    ASSERT_TRUE(one.doModal(nullptr));
    EXPECT_EQ(one.getChosenPaths(), std::vector<std::wstring>{L"/a.rif"});
    EXPECT_EQ(one.getLocation(), L"/");
    EXPECT_EQ(one.getFileName(), L"a.rif");
    FileOpenDialog several;
    several.setAllowSeveral(true);
    several.setPickFolder(true);
    EXPECT_TRUE(several.isPickFolder());
    ASSERT_TRUE(several.doModal(nullptr));
    EXPECT_EQ(several.getChosenPaths().size(), 2u);
    several.setTitleFromXml("K");
    EXPECT_EQ(several.getTitle(), L"Open: K");

    backEnd.run_open = [](FileOpenDialog&) { return true; };  // confirmed with nothing chosen
    SetFileDialogBackEnd(backEnd);
    FileOpenDialog empty;
    EXPECT_FALSE(empty.doModal(nullptr));
}

TEST(FileDialog, OSTypeFollowsTheExtensionWhenItIsKnown) {
    EXPECT_EQ(Vimbo::OSType(Four("TEXT"), TKVStringUTF8("")), Four("TEXT"));
    EXPECT_EQ(Vimbo::OSType(Four("TEXT"), TKVStringUTF8("sky.jpg")), Four("JPEG"));
    EXPECT_EQ(Vimbo::OSType(Four("TEXT"), TKVStringUTF8("sky.unknownext")), Four("TEXT"));
    EXPECT_FALSE(RIP_GetTempFileOverflow());
}

// A save dialog's chosen folder ends with a separator whatever the back end gave; a remembered
// folder starts at home, keeps what was chosen, and binds its own data source.
TEST(FileDialog, ChosenAndRememberedFoldersEndWithASeparator) {
    BackEndGuard guard;
    FileDialogBackEnd backEnd;
    backEnd.run_save = [](FileSaveDialog& d) {
        d.setLocation(L"/pictures/sky");
        return true;
    };
    SetFileDialogBackEnd(backEnd);
    FileSaveDialog save;
    ASSERT_TRUE(save.doModal(nullptr));
    EXPECT_EQ(save.getLocation(), L"/pictures/sky/");

    using Vimbo::Tessary::FileLocationMgr;
    auto& refs = FileLocationMgr::ReferenceImages();
    const char* home = std::getenv("HOME");
    std::wstring expected = utf8_to_w(home && *home ? home : "/");
    if (expected.back() != L'/') expected += L'/';
    EXPECT_EQ(refs.get(), expected);
    refs.set(L"/pictures/refs");
    refs.set(L"");  // nothing chosen: the folder stays
    EXPECT_EQ(refs.get(), L"/pictures/refs/");
    EXPECT_EQ(FileLocationMgr::CloneSources().get(), expected);
    EXPECT_NE(refs.dataSource(), FileLocationMgr::CloneSources().dataSource());
}
