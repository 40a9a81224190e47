#pragma once
// The one facade through which the program sets the mouse cursor by number. Before a cursor
// changes the current tool erases its brush ghost, so the painted outline of the brush and the
// system cursor never both show; the enhanced-ghost painting cursor (155) keeps the ghost.
namespace Vimbo::Tessary {

enum CursorId : int {
    kArrowCursor = -1,
    kRectangleCursor = 2,
    kWaitCursor = 4,
    kDefaultPaintCursor = 128,
    kEnhancedGhostCursor = 155,
    kDropperCursor = 204,
};

class CCursor {
public:
    static void set_cursor(int id);
    static void set_arrow_cursor();
    static void set_wait_cursor();
    static void show_cursor();
    static void hide_cursor();
    static void transform_cursor(int id, unsigned int value, float angle);
    static void set_supress_cursor_change(bool suppress) { m_bSupressCursorChange = suppress; }

    static bool m_bSupressCursorChange;
};

// The painting tools' cursor, chosen by the cursor-type preference.
extern int paint_cursor;
// Chooses `paint_cursor` from the preference's cursor type.
void init_cursors();
void set_painting_cursor();

}  // namespace Vimbo::Tessary
