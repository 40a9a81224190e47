// The clone reference document: opening shows the current image (once), its window placed off
// the owner's; a new current image reloads it, resizing its tiles; the commit question's answers
// on returning to the owner; the one-time edit warning.
#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "document/undo.h"
#include "edit/clone_commands.h"
#include "edit/clone_sources.h"
#include "edit/layer_attribute_dialog.h"
#include "layer_edit_fixture.h"

namespace clone_reference_test {

using Vimbo::Tessary::LayerDialogHost;
using Vimbo::Tessary::DataBinding::DataSource;
using Vimbo::Tessary::DataBinding::DataSourceRegistry;
using Vimbo::Tessary::DataBinding::WideString;

struct Dialogs {
    int commit_answer = -1;  // -1: cancelled
    int commits = 0, warnings = 0;
} gDialogs;

int RunDialog(void* layout) {
    if (std::string(static_cast<const char*>(layout)) == kCloneRefEditLayout) {
        ++gDialogs.warnings;
        return 1;
    }
    ++gDialogs.commits;
    if (gDialogs.commit_answer < 0) return 0;
    auto* to = dynamic_cast<DataSource<WideString>*>(DataSourceRegistry::instance()->find(kCommitCloneRefTo, false));
    if (to) to->setValue(std::to_wstring(gDialogs.commit_answer), nullptr);
    return 1;
}

class CloneReference : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        saved_clone = GetCloneCommandHost();
        install_clone_sources();
        gDialogs = Dialogs{};
        CloneReferenceInitialOpen = true;
        CloneReferenceHost h;
        h.window_frame = [](canvas*, Rect* frame) {
            *frame = Rect{50, 100, 200, 300};  // y, x, height, width
            return true;
        };
        h.make_window = [](canvas*, const std::string& placement) {
            gPlacement = placement;
            return true;
        };
        SetCloneReferenceHost(h);
        LayerDialogHost dialogs;
        dialogs.create = [](const char* layout) -> void* { return const_cast<char*>(layout); };
        dialogs.run_modal = RunDialog;
        Vimbo::Tessary::SetLayerDialogHost(dialogs);
        doc->paper_colour = 0x00EEEEEE;
        clone_source = nullptr;
    }
    void TearDown() override {
        if (doc->clone_reference) dispose_picture(doc->clone_reference);
        clone_source = nullptr;
        Vimbo::Tessary::SetLayerDialogHost(LayerDialogHost{});
        SetCloneReferenceHost(CloneReferenceHost{});
        SetCloneSourceHost(CloneSourceHost{});
        SetCloneCommandHost(saved_clone);
        LayerEditTest::TearDown();
    }
    // An image of `w` x `h` whose pixel (x, y) is 0x00XXYY00, current in the document.
    CloneSourceImage* Image(int w, int h, const char* name) {
        auto* image = new CloneSourceImage(doc, static_cast<int16_t>(h), static_cast<int16_t>(w), TKVStringUTF8(name));
        std::vector<uint32_t> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) row[size_t(x)] = uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8;
            image->pixels->pb_put(static_cast<short>(y), 0, static_cast<short>(w), row.data());
        }
        doc->source_images.push_back(image);
        doc->clone_prefs.current_source_name = name;
        SetCurrentCloneSource(doc);
        return image;
    }
    static uint32_t At(picture* p, int x, int y) {
        uint32_t v = 0;
        p->pd->pb_get(static_cast<short>(y), static_cast<short>(x), 1, &v);
        return v;
    }

    static inline std::string gPlacement;
    CloneCommandHost saved_clone;
};

TEST_F(CloneReference, OpensOnceAndFollowsTheCurrentImage) {
    Image(10, 8, "Pond");
    CloneReferenceOpen(doc);
    canvas* ref = doc->clone_reference;
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->reference_owner, doc);
    EXPECT_TRUE(IsCloneReferenceCanvas(ref));
    EXPECT_EQ(gPlacement, "140 90 440 290") << "the owner's frame moved 40 right and down";
    EXPECT_FALSE(CloneReferenceInitialOpen);
    EXPECT_EQ(ref->bounds.right, 10);
    EXPECT_EQ(At(ref, 9, 7), 0x00090700u);
    EXPECT_EQ(ref->file_name, "Pond");
    EXPECT_FALSE(ref->changed);
    CloneReferenceOpen(doc);
    EXPECT_EQ(doc->clone_reference, ref) << "a second open does nothing";

    // A new current image reloads it: 500 x 300 needs 3 x 2 tiles.
    Image(500, 300, "Field");
    EXPECT_EQ(doc->clone_reference, ref);
    EXPECT_EQ(ref->pd->tiles_across, 3);
    EXPECT_EQ(ref->pd->tiles_down, 2);
    EXPECT_EQ(ref->bounds.bottom, 300);
    EXPECT_EQ(At(ref, 499, 299), uint32_t(499 & 0xFF) << 16 | uint32_t(299 & 0xFF) << 8);
    EXPECT_EQ(ref->reference_source_name, "Field");
}

TEST_F(CloneReference, ReturningToTheOwnerAsksWhatToDoWithTheEdits) {
    Image(10, 8, "Pond");
    CloneReferenceOpen(doc);
    canvas* ref = doc->clone_reference;
    ASSERT_NE(ref, nullptr);
    auto edit = [&] {
        const uint32_t red = 0x00FF0000u;
        ref->pd->pb_put(0, 0, 1, const_cast<uint32_t*>(&red));
        ref->changed = true;
        ref->edit_warned = true;
    };
    EXPECT_FALSE(CloneReferenceSync(doc)) << "unchanged: nothing asked";
    EXPECT_EQ(gDialogs.commits, 0);

    struct Case {
        int answer;
        bool done;
        size_t images;     // afterwards
        const char* current;
    } cases[] = {
        {-1, false, 1, "Pond"},  // cancelled: the edits stay
        {2, true, 1, "Pond"},    // discarded
        {0, true, 2, "Pond 002"},
        {1, true, 2, "Pond 002"},  // replaces the current image (its name is free again): same length
    };
    for (const Case& c : cases) {
        edit();
        canvas::main_buffer = ref;  // an undo step in the reference, which a commit or discard drops
        if (init_operations_undo(3, ref)) done_with_undo();
        canvas::main_buffer = doc;
        gDialogs.commit_answer = c.answer;
        EXPECT_EQ(CloneReferenceSync(doc), c.done) << c.answer;
        EXPECT_EQ(doc->source_images.size(), c.images) << c.answer;
        EXPECT_EQ(doc->clone_prefs.current_source_name, c.current) << c.answer;
        if (c.done) {
            EXPECT_FALSE(ref->changed) << c.answer;
            EXPECT_FALSE(ref->edit_warned) << c.answer;
            EXPECT_EQ(ref->undo_queue.next, &ref->undo_queue) << c.answer;
        } else {
            EXPECT_EQ(At(ref, 0, 0), 0x00FF0000u) << "the edits remain";
        }
    }
    EXPECT_EQ(doc->source_images.back()->name.GetUTF8(), std::string("Pond 002")) << "the replacement is last";
    EXPECT_EQ(At(ref, 0, 0) & 0xFFFFFF, 0x00FF0000u) << "the new image holds the edit";
}

TEST_F(CloneReference, TheEditWarningShowsOncePerEpisode) {
    Image(10, 8, "Pond");
    CloneReferenceOpen(doc);
    canvas* ref = doc->clone_reference;
    ASSERT_NE(ref, nullptr);
    EXPECT_FALSE(CloneSourceReferenceModifiedWarningDialog(doc)) << "the owner is no reference";
    EXPECT_TRUE(CloneSourceReferenceModifiedWarningDialog(ref));
    EXPECT_FALSE(CloneSourceReferenceModifiedWarningDialog(ref));
    EXPECT_EQ(gDialogs.warnings, 1);
    ref->edit_warned = false;
    CloneSourceHost presets = GetCloneSourceHost();
    presets.feature = [](const char* name) { return std::string(name) == "AutoPaintingPresets"; };
    SetCloneSourceHost(presets);
    EXPECT_FALSE(CloneSourceReferenceModifiedWarningDialog(ref));
    EXPECT_EQ(gDialogs.warnings, 1);
}

}  // namespace clone_reference_test
