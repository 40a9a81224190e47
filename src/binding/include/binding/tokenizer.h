#pragma once
// Pulls one part out of a descriptive name such as "automatic<int>count=4;" or
// "proxy<short>: update-category='Grad Type';": the text after the first start mark up
// to the next end character, spaces trimmed. Only U+0020 counts as a space, so a tab
// makes a part differ.
#include <string>

namespace Vimbo::Tessary::Utility::String {

template <class T>
class Tokenizer {
public:
    using Text = std::basic_string<T>;

    // False, leaving token unchanged, when the mark or the end character is missing or
    // nothing but spaces lies between them.
    static bool getToken(const Text& text, const Text& startMark, T endChar, Text& token) {
        const auto start = text.find(startMark);
        if (start == Text::npos) return false;
        const auto from = start + startMark.size();
        const auto stop = text.find(endChar, from);
        if (stop == Text::npos) return false;
        Text found = text.substr(from, stop - from);
        trim(found);
        if (found.empty()) return false;
        token = std::move(found);
        return true;
    }

    static void trim(Text& text) {
        const auto first = text.find_first_not_of(T(' '));
        if (first == Text::npos) {
            text.clear();
            return;
        }
        const auto last = text.find_last_not_of(T(' '));
        text = text.substr(first, last - first + 1);
    }
};

}  // namespace Vimbo::Tessary::Utility::String
