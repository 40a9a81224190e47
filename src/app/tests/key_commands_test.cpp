// Keys reaching a document: key words, shortcuts, Return and Escape, the selection drawing-mode
// keys; nudging layers with one undo step per held key; deleting pixels or layers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../document/tests/selection_fixture.h"
#include "app/command_registry.h"
#include "app/key_commands.h"
#include "script_session_helpers.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "binding/event.h"
#include "document/floating_items.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "document/undo.h"
#include "scripting/recording.h"
#include "tools/event_entry.h"
#include "tools/tool.h"
#include "tools/tool_selector.h"
#include "view/doc_window.h"
#include "view/edit_area.h"

using Vimbo::Tessary::Tools::CTool;
using Vimbo::Tessary::Tools::CToolSelector;
using Vimbo::Tessary::Tools::KeyEvent;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

std::vector<std::string> gKeyLog;
uint32_t gBoundWord = 0;

// A tool that notes its key calls.
struct KeyNoteTool : CTool {
    bool OnEnterKey() override {
        gKeyLog.push_back("enter");
        return true;
    }
    bool OnEscapeKey() override {
        gKeyLog.push_back("escape");
        return true;
    }
};
constexpr short kKeyNoteToolId = 23;

struct EscapeNote : Vimbo::Tessary::DataBinding::EventResponder {
    EscapeNote() : EventResponder("global-escape-pressed-event") {}
    void onEvent(const Vimbo::Tessary::DataBinding::IEvent*, const Vimbo::Tessary::DataBinding::IEventSender*,
                 const Vimbo::Tessary::DataBinding::IEventArguments*) override {
        gKeyLog.push_back("responder");
    }
};

KeyEvent keyOf(uint8_t character, uint8_t keyCode, uint32_t modifiers = 0, bool repeat = false) {
    KeyEvent k;
    k.message = character | uint32_t{keyCode} << 8;
    k.modifiers = modifiers;
    k.isAutoKey = repeat;
    return k;
}

TEST(KeyWords, PrintableKeysByCharacterOthersWithTheirCode) {
    EXPECT_EQ(key_word('s', 1, 0x0100 | 0x0200), 50331763u);
    EXPECT_EQ(key_word(' ', 49, 0), 12576u);
    EXPECT_EQ(key_word(27, 53, 0x0800 | 0x1000), 27u | 53u << 8 | kKeyWordOption | kKeyWordControl);
    EXPECT_EQ(key_word('~', 50, 0), 126u);
}

class KeyCommandsTest : public SelectionTest {
protected:
    std::unique_ptr<Vimbo::Tessary::Document::DocWindow> window;
    Vimbo::Tessary::Document::EditArea* area = nullptr;

    void SetUp() override {
        SelectionTest::SetUp();
        gKeyLog.clear();
        gBoundWord = 0;
        KeyCommandHost host;
        host.command_for_key_word = [](uint32_t word) {
            return word == gBoundWord ? std::string("MenuMixerPal|Clear_Mixer_Pad") : std::string();
        };
        SetKeyCommandHost(host);
        install_command_handler("CMDMixerPaletteClear", [](CMDParams const& p) {
            gKeyLog.push_back("command " + p.key + (p.event.auto_repeat ? " repeat" : ""));
        });
        Vimbo::Tessary::Tools::RegisterToolFactory(kKeyNoteToolId, [](short) -> CTool* { return new KeyNoteTool; });
        CToolSelector::g_Tool.SetNewTool(kKeyNoteToolId);
    }
    void TearDown() override {
        CToolSelector::g_Tool.SetNewTool(1);
        Vimbo::Tessary::Tools::RegisterToolFactory(kKeyNoteToolId, nullptr);
        install_command_handler("CMDMixerPaletteClear", CMDNotBuilt);
        SetKeyCommandHost(KeyCommandHost{});
        Vimbo::Tessary::Document::EditArea::SetCurrent(nullptr);
        area = nullptr;
        window.reset();
        SelectionTest::TearDown();
    }
    void OpenView() {
        window = std::make_unique<Vimbo::Tessary::Document::DocWindow>(URect{0, 0, 200, 200});
        area = new Vimbo::Tessary::Document::EditArea(URect{0, 0, 200, 200}, *doc, window.get());
        window->addChild(area);
        Vimbo::Tessary::Document::EditArea::SetCurrent(area);
    }
};

TEST_F(KeyCommandsTest, ShortcutsRunTheirCommandEveryRepeat) {
    // Shift-command-S of the classic layout (key code 1).
    gBoundWord = key_word('s', 1, 0x0300);
    KeyEvent k = keyOf('S', 1, 0x0300);
    unsigned short extra = 0;
    edit_key(k, extra);
    EXPECT_TRUE(k.handled);
    KeyEvent repeat = keyOf('S', 1, 0x0300, true);
    edit_key(repeat, extra);
    EXPECT_EQ(gKeyLog, (std::vector<std::string>{"command MenuMixerPal|Clear_Mixer_Pad",
                                                  "command MenuMixerPal|Clear_Mixer_Pad repeat"}));
    // Another key is unbound and runs nothing.
    gKeyLog.clear();
    KeyEvent other = keyOf('a', 0);
    edit_key(other, extra);
    EXPECT_FALSE(other.handled);
    EXPECT_TRUE(gKeyLog.empty());
}

TEST_F(KeyCommandsTest, ReturnNeedsADocumentEscapeDoesNot) {
    EscapeNote responder;
    unsigned short extra = 0;
    KeyEvent ret = keyOf(13, 36);
    edit_key(ret, extra);
    EXPECT_TRUE(gKeyLog.empty());
    KeyEvent esc = keyOf(27, 53);
    edit_key(esc, extra);
    EXPECT_EQ(gKeyLog, (std::vector<std::string>{"escape", "responder"}));
    OpenView();
    gKeyLog.clear();
    edit_key(ret, extra);
    EXPECT_EQ(gKeyLog, (std::vector<std::string>{"enter"}));
}

TEST_F(KeyCommandsTest, ModeKeysChooseTheDrawingModeOnlyWhereTheyTypeNoDigit) {
    unsigned short extra = 0;
    // The key types '1' on this layout: it is a shortcut like any other.
    gBoundWord = key_word('1', 18, 0);
    KeyEvent one = keyOf('1', 18);
    edit_key(one, extra);
    EXPECT_EQ(gKeyLog, (std::vector<std::string>{"command MenuMixerPal|Clear_Mixer_Pad"}));
    // Where it types '&' it runs no command, bound or not.
    gKeyLog.clear();
    KeyEvent amp = keyOf('&', 18);
    edit_key(amp, extra);
    EXPECT_TRUE(gKeyLog.empty());
}

TEST_F(KeyCommandsTest, AHeldArrowKeyMovesTheLayerInOneUndoStep) {
    layer* l = make_picture_scrap(20, 20, 0x00FF0000u, false);
    ASSERT_NE(l, nullptr);
    l->bounds = Rect{10, 10, 30, 30};
    l->origin_h = l->origin_v = 10;
    l->name = "Nudged";
    insqueue(doc->children.prev, l);
    l->selected = 1;
    doc->set_selected_cruiser(l);
    OpenView();
    CToolSelector::g_Tool.SetNewTool(2);
    const int before = countqueue(&doc->undo_queue);
    struct Press {
        bool repeat;
        int dx, dy;
        bool tenfold;
        int16_t h, v;
    } presses[] = {
        {false, 32768, 0, false, 11, 10},  // half a pixel rounds to one
        {true, 16384, 0, false, 11, 10},   // a quarter rounds to none
        {true, 0, -65536, true, 11, 0},    // tenfold
    };
    for (const Press& p : presses) {
        ProcessArrowKeys(keyOf(0, 125, 0, p.repeat), p.dx, p.dy, p.tenfold);
        EXPECT_EQ(l->origin_h, p.h);
        EXPECT_EQ(l->origin_v, p.v);
    }
    EXPECT_EQ(countqueue(&doc->undo_queue), before + 1);

    // A tool that does not nudge leaves everything in place.
    CToolSelector::g_Tool.SetNewTool(1);
    ProcessArrowKeys(keyOf(0, 125), 65536, 0, false);
    EXPECT_EQ(l->origin_h, 11);
    doc->set_selected_cruiser(nullptr);
}

TEST_F(KeyCommandsTest, DeleteFillsTheCanvasSelectionWithPaperInOneStep) {
    auto at = [this](int y, int x) { return doc->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)) & 0x00FFFFFFu; };
    const Rect r{2, 3, 5, 7};
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) {
            const bool in = y >= r.top && y < r.bottom && x >= r.left && x < r.right;
            uint32_t v = 0x00ABCDEFu | (in ? 0u : 0xFF000000u);
            doc->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v);
        }
    doc->selection_rect = r;
    rect_selection(doc) = 1;
    selection_active(doc) = 1;
    doc->paper_colour = 0x00123456;
    const int before = countqueue(&doc->undo_queue);
    do_pixel_delete(doc, false, false);
    EXPECT_EQ(at(2, 3), 0x00123456u);
    EXPECT_EQ(at(4, 6), 0x00123456u);
    EXPECT_EQ(at(1, 3), 0x00ABCDEFu);
    EXPECT_EQ(at(2, 7), 0x00ABCDEFu);
    EXPECT_EQ(countqueue(&doc->undo_queue), before + 1);
    EXPECT_FALSE(is_selection(doc));
}

TEST_F(KeyCommandsTest, DeleteTokensCarryTheLayersOnlyFlag) {
    install_key_commands();
    ASSERT_TRUE(initialize_scripts());
    session_storage_type = kChannelMemory;
    for (const char* line : {"delete\n", "delete_btn\n"}) {
        bool ok = false;
        const script_test::Bytes bytes = script_test::Parse(line, &ok);
        ASSERT_TRUE(ok) << line;
        ASSERT_GE(bytes.size(), 8u);
        const std::size_t at = bytes.size() - 8;
        EXPECT_EQ(bytes[at + 1], 49);
        EXPECT_EQ(bytes[at + 3], line[6] == '_' ? 1 : 0) << line;
        EXPECT_EQ(bytes[at + 7], 8);
        EXPECT_NE(script_test::Print(bytes).find(line), std::string::npos) << line;
    }
    bool ok = true;
    script_test::Parse("delete now\n", &ok);
    EXPECT_FALSE(ok);
    kill_all_sessions();
    session_storage_type = 0;
}

TEST_F(KeyCommandsTest, DeleteLayersOnlyNeedsAFloatingLayer) {
    const bool before = broadcasting_suspended;
    do_pixel_delete(doc, true, false);
    EXPECT_EQ(broadcasting_suspended, before);
    do_pixel_delete(nullptr, false, false);
}

}  // namespace
