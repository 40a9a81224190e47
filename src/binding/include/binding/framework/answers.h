#pragma once
// The answer codes of the message box, one row per style. Both back ends of the framework and the
// program's alerts read this one table. The default answer (given while alerts are off or when a
// scripted run has no answer queued) is always 1, and 1 never discards work: in the three-button
// save prompt 1 is "save".
#include <cstddef>

namespace Vimbo::Tessary::Framework {

struct StyleAnswers {
    int style;
    const char* buttons[3];  // captions in answer order: answer 1, 2, 3 (null: no such button)
};

inline constexpr StyleAnswers kStyleAnswers[] = {
    {1, {"OK", nullptr, nullptr}},
    {2, {"OK", "Cancel", nullptr}},
    {3, {"Yes", nullptr, "No"}},
    {4, {"Cancel", "Remove", nullptr}},
    {5, {"Yes", "No", nullptr}},
    {9, {"Save", "Don't Save", "Cancel"}},
};

inline constexpr short kDefaultAnswer = 1;

inline const StyleAnswers* FindStyle(int style) {
    for (const StyleAnswers& row : kStyleAnswers)
        if (row.style == style) return &row;
    return nullptr;
}

// Number of buttons of a style (a style without a row has one, OK).
inline int ButtonCount(int style) {
    const StyleAnswers* row = FindStyle(style);
    if (!row) return 1;
    int n = 0;
    for (const char* b : row->buttons)
        if (b) ++n;
    return n;
}

}  // namespace Vimbo::Tessary::Framework
