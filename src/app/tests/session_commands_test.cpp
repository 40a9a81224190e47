// Undo and Redo through the command table: each row is offered exactly when its document has a
// step to take back or to do again, and running it moves the step across.
#include <gtest/gtest.h>

#include "../../document/tests/selection_fixture.h"
#include "app/command_registry.h"
#include "app/session_commands.h"
#include "document/undo.h"

namespace {

constexpr const char* kUndo = "MenuEdit|Undo";
constexpr const char* kRedo = "MenuEdit|Redo";

class SessionCommands : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        install_session_commands();
    }
    static std::string Offered() {
        return std::string(is_command_enabled(kUndo, "") ? "U" : "-") + (is_command_enabled(kRedo, "") ? "R" : "-");
    }
};

TEST_F(SessionCommands, UndoAndRedoFollowTheDocumentsSteps) {
    EXPECT_EQ(Offered(), "--");
    Rect r{0, 0, 10, 10};
    ASSERT_TRUE(save_for_undo(doc, &r, 1));
    EXPECT_EQ(Offered(), "U-");
    execute_command(kUndo, CMDParams{});
    EXPECT_EQ(Offered(), "-R");
    execute_command(kRedo, CMDParams{});
    EXPECT_EQ(Offered(), "U-");
    // Without a current document neither is offered, whatever a document holds.
    canvas* current = canvas::main_buffer;
    canvas::main_buffer = nullptr;
    EXPECT_EQ(Offered(), "--");
    execute_command(kUndo, CMDParams{});
    canvas::main_buffer = current;
    EXPECT_EQ(Offered(), "U-");
}

}  // namespace
