// The File Info dialog: the file-name line from its format, the note and image-map flag taken on
// OK (the document marked changed even when nothing was edited), nothing on Cancel.
#include <fstream>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "edit/file_info_dialog.h"
#include "edit/selection_channel_dialog.h"
#include "layer_edit_fixture.h"
#include "platform/string_table.h"

namespace file_info_dialog_test {

using Vimbo::Tessary::DataBinding::DataSource;
using Vimbo::Tessary::DataBinding::DataSourceRegistry;
using Vimbo::Tessary::DataBinding::WideString;

struct Scripted {
    int calls = 0;
    int answer = 1;
    const wchar_t* note = nullptr;  // typed into the note, when set
    bool map = false;
    WideString shown;
} gInfo;

template <class T>
T* InfoSource(const char* name) {
    return dynamic_cast<T*>(DataSourceRegistry::instance()->find(std::string(name), false));
}

int RunInfoDialog(const char*) {
    ++gInfo.calls;
    gInfo.shown = InfoSource<DataSource<WideString>>(kFileInfoNameSource)->getValue();
    if (gInfo.note) InfoSource<DataSource<WideString>>(kFileInfoNoteSource)->setValue(gInfo.note, nullptr);
    InfoSource<DataSource<bool>>(kFileInfoMapSource)->setValue(gInfo.map, nullptr);
    return gInfo.answer;
}

class FileInfo : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        gInfo = Scripted{};
        const std::string path = folder + "/info_strings.xml";
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<strings>\n"
                               "<category key=\"GetInfo Dialog\"><string key=\"FileNameFormat\" value=\"[{1}] ({1})\" />"
                               "</category>\n</strings>\n";
        using Vimbo::Tessary::Utility::String::Table;
        ASSERT_TRUE(Table::instance()->load(TKVStringUTF8(path), false, false));
        SelectionDialogHost dialogs;
        dialogs.run_modal = RunInfoDialog;
        SetSelectionDialogHost(dialogs);
        doc->setFileName("sea.tsy");
        doc->note = "old";
        doc->changed.setSilently(false);
    }
    void TearDown() override {
        SetSelectionDialogHost(SelectionDialogHost{});
        Vimbo::Tessary::Utility::String::Table::finalize();
        LayerEditTest::TearDown();
    }
};

TEST_F(FileInfo, OkTakesTheFieldsAndAlwaysMarksTheDocumentChanged) {
    get_picture_info();
    EXPECT_EQ(gInfo.shown, L"[sea.tsy] (sea.tsy)");
    EXPECT_EQ(doc->note, "old");
    EXPECT_TRUE(doc->changed);  // OK without editing

    gInfo.note = L"";
    gInfo.map = true;
    get_picture_info();
    EXPECT_EQ(doc->note, "");
    EXPECT_TRUE(doc->flags & CRUISER_MAP_RECT);

    gInfo.note = L"caf\u00e9";
    gInfo.map = false;
    get_picture_info();
    EXPECT_EQ(doc->note, "caf\xc3\xa9");
    EXPECT_FALSE(doc->flags & CRUISER_MAP_RECT);
}

TEST_F(FileInfo, CancelOrNoDocumentChangesNothing) {
    gInfo.answer = 0;
    gInfo.note = L"new";
    get_picture_info();
    EXPECT_EQ(doc->note, "old");
    EXPECT_FALSE(doc->changed);
    canvas::main_buffer = nullptr;
    get_picture_info();
    EXPECT_EQ(gInfo.calls, 1);
    canvas::main_buffer = doc;
}

}  // namespace file_info_dialog_test
