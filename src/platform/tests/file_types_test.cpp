#include <gtest/gtest.h>

#include <string>

#include "platform/file_types.h"
#include "host/file_ref.h"

using namespace Vimbo::Tessary::Utility;

namespace {
constexpr unsigned T(const char (&s)[5]) {
    return (unsigned(uint8_t(s[0])) << 24) | (unsigned(uint8_t(s[1])) << 16) | (unsigned(uint8_t(s[2])) << 8) |
           unsigned(uint8_t(s[3]));
}

class Locations : public IFileDialogLocations {
public:
    std::wstring folder = L"/home/me/Pictures/";
    std::wstring get() override { return folder; }
    void set(const std::wstring& f) override { folder = f; }
    std::string dataSource() override { return "open-image-folder"; }
};
}  // namespace

TEST(FileTypes, ExtensionsMapToTypes) {
    struct Case {
        const char* name;
        unsigned start;
        bool ok;
        unsigned type;
    } cases[] = {
        {"Picture.JPG", 0, true, T("JPEG")},
        {"Picture.JPG", T("TIFF"), false, T("TIFF")},  // already a known type
        {"/a/b/old.papers", 0, true, T("FSPP")},
        {"thing.brushvariant", 0, true, T("LBBR")},
        {"a.b.psd", 0, true, T("8BPS")},
        {"scan.TiFf", 0, true, T("TIFF")},
        {"ab", 0, false, 0},
        {".tif", 0, false, 0},
        {"name.", 0, false, 0},
        {"archive.xyz", 0, false, 0},
        {"x.y", 12345, false, 12345},  // an unknown type is replaced only on a match
    };
    for (const auto& c : cases) {
        unsigned type = c.start;
        EXPECT_EQ(GetFileTypeFromExt(TKVStringUTF8(c.name), type), c.ok) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    // The file-reference form reads only the last path component.
    struct {
        const char* path;
        bool ok;
        unsigned type;
    } refs[] = {
        {"/photos/Picture.JPG", true, T("JPEG")},
        {"/folder.tif/readme", false, 0},
        {"", false, 0},
    };
    for (const auto& r : refs) {
        FSRef ref;
        ref.path = r.path;
        unsigned type = 0;
        EXPECT_EQ(GetFileTypeFromExt(ref, type), r.ok) << r.path;
        EXPECT_EQ(type, r.type) << r.path;
    }
    EXPECT_STREQ(GetExtFromFileType(T("JPEG"), true).GetUTF8(), "JPEG");
    EXPECT_STREQ(GetExtFromFileType(T("JPEG"), false).GetUTF8(), "JPG");
    EXPECT_TRUE(GetExtFromFileType(T("DBPP"), false).IsEmpty());
    EXPECT_TRUE(GetExtFromFileType(T("ZZZZ"), true).IsEmpty());
    int rows = 0;
    while (wp_mac_map[rows].type != 0) ++rows;
    EXPECT_EQ(rows, 69);
}

TEST(FileTypes, DialogsFillTheRequestAndRememberTheFolder) {
    HeadlessFileDialogs dialogs;
    IFileDialogRunner* previous = SetFileDialogRunner(&dialogs);
    Locations where;
    const unsigned types[] = {T("RIFF"), T("JPEG"), T("RIFF")};
    TKVStringUTF8 path("unchanged");
    unsigned type = 7;
    EXPECT_FALSE(POpenFileDialogEx(path, type, TKVStringUTF8("Open Image"), 3, types, where));
    EXPECT_STREQ(path.GetUTF8(), "unchanged");
    EXPECT_EQ(type, 7u);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].types, (std::vector<unsigned>{T("RIFF"), T("JPEG")}));
    EXPECT_EQ(dialogs.requests()[0].defaultType, T("RIFF"));
    EXPECT_EQ(dialogs.requests()[0].title, L"Open Image");
    EXPECT_EQ(dialogs.requests()[0].location, L"/home/me/Pictures/");
    EXPECT_EQ(dialogs.requests()[0].dataSource, "open-image-folder");

    dialogs.queue({true, L"/data/art/", L"cat.jpg", 0});
    EXPECT_TRUE(POpenFileDialogEx(path, type, TKVStringUTF8("Open"), 3, types, where));
    EXPECT_STREQ(path.GetUTF8(), "/data/art/cat.jpg");
    EXPECT_EQ(type, T("JPEG"));  // from the extension
    EXPECT_EQ(where.folder, L"/data/art/");

    dialogs.queue({true, L"/out/", L"copy.rif", 0});
    EXPECT_TRUE(PSaveFileDialogEx(path, TKVStringUTF8("Save"), TKVStringUTF8("Untitled"), T("????"), where));
    EXPECT_TRUE(dialogs.requests().back().types.empty());
    EXPECT_EQ(dialogs.requests().back().fileName, L"Untitled");
    EXPECT_TRUE(dialogs.requests().back().save);
    EXPECT_STREQ(path.GetUTF8(), "/out/copy.rif");
    EXPECT_FALSE(PSaveFileDialogEx(path, TKVStringUTF8("Save"), TKVStringUTF8("x"), T("RIFF"), where));
    EXPECT_EQ(dialogs.requests().back().types, (std::vector<unsigned>{T("RIFF")}));
    EXPECT_EQ(where.folder, L"/out/");  // a cancel remembers nothing
    SetFileDialogRunner(previous);
}

TEST(FileTypes, CancelLatchesAndChromelessSilencesAlerts) {
    static bool cancelWaiting = false;
    SetUserCancelProbe([] { return cancelWaiting; });
    aborted = 0;
    EXPECT_FALSE(test_abort());
    cancelWaiting = true;
    EXPECT_TRUE(test_abort());
    cancelWaiting = false;
    EXPECT_TRUE(test_abort());  // stays set until a caller clears it
    aborted = 0;
    EXPECT_FALSE(test_abort());
    SetUserCancelProbe(nullptr);

    SetNoAlerts(false);
    EXPECT_FALSE(NoAlerts());
    SetNoAlerts(true);
    EXPECT_TRUE(NoAlerts());
    SetNoAlerts(false);
    SetFeatureProbe([](const char* f) { return std::string(f) == "Chromeless-Mode"; });
    EXPECT_TRUE(NoAlerts());
    SetFeatureProbe(nullptr);
    EXPECT_FALSE(NoAlerts());
}
