// One table from Qt keys to the classic virtual key codes, and the key state this program has seen.
#include <QKeyEvent>

#include <bitset>

#include "app/application.h"
#include "desktop/desktop_application.h"
#include "view/window_utilities.h"

namespace {

// Qt key, classic virtual key code.
#define TESSARY_KEY_TABLE(X)                                                                                 \
    X(Qt::Key_A, 0) X(Qt::Key_S, 1) X(Qt::Key_D, 2) X(Qt::Key_F, 3) X(Qt::Key_H, 4) X(Qt::Key_G, 5)          \
    X(Qt::Key_Z, 6) X(Qt::Key_X, 7) X(Qt::Key_C, 8) X(Qt::Key_V, 9) X(Qt::Key_B, 11) X(Qt::Key_Q, 12)        \
    X(Qt::Key_W, 13) X(Qt::Key_E, 14) X(Qt::Key_R, 15) X(Qt::Key_Y, 16) X(Qt::Key_T, 17) X(Qt::Key_1, 18)    \
    X(Qt::Key_2, 19) X(Qt::Key_3, 20) X(Qt::Key_4, 21) X(Qt::Key_6, 22) X(Qt::Key_5, 23)                     \
    X(Qt::Key_Equal, 24) X(Qt::Key_9, 25) X(Qt::Key_7, 26) X(Qt::Key_Minus, 27) X(Qt::Key_8, 28)             \
    X(Qt::Key_0, 29) X(Qt::Key_BracketRight, 30) X(Qt::Key_O, 31) X(Qt::Key_U, 32)                           \
    X(Qt::Key_BracketLeft, 33) X(Qt::Key_I, 34) X(Qt::Key_P, 35) X(Qt::Key_Return, 36) X(Qt::Key_L, 37)      \
    X(Qt::Key_J, 38) X(Qt::Key_Apostrophe, 39) X(Qt::Key_K, 40) X(Qt::Key_Semicolon, 41)                     \
    X(Qt::Key_Backslash, 42) X(Qt::Key_Comma, 43) X(Qt::Key_Slash, 44) X(Qt::Key_N, 45) X(Qt::Key_M, 46)     \
    X(Qt::Key_Period, 47) X(Qt::Key_Tab, 48) X(Qt::Key_Space, 49) X(Qt::Key_QuoteLeft, 50)                   \
    X(Qt::Key_Backspace, 51) X(Qt::Key_Enter, 76) X(Qt::Key_Escape, 53) X(Qt::Key_Control, 55)              \
    X(Qt::Key_Shift, 56) X(Qt::Key_CapsLock, 57) X(Qt::Key_Alt, 58) X(Qt::Key_Meta, 59)                     \
    X(Qt::Key_F5, 96) X(Qt::Key_F6, 97) X(Qt::Key_F7, 98) X(Qt::Key_F3, 99) X(Qt::Key_F8, 100)               \
    X(Qt::Key_F9, 101) X(Qt::Key_F11, 103) X(Qt::Key_F10, 109) X(Qt::Key_F12, 111) X(Qt::Key_Help, 114)     \
    X(Qt::Key_Home, 115) X(Qt::Key_PageUp, 116) X(Qt::Key_Delete, 117) X(Qt::Key_F4, 118) X(Qt::Key_End, 119)\
    X(Qt::Key_F2, 120) X(Qt::Key_PageDown, 121) X(Qt::Key_F1, 122) X(Qt::Key_Left, 123)                      \
    X(Qt::Key_Right, 124) X(Qt::Key_Down, 125) X(Qt::Key_Up, 126)

struct KeyRow {
    int qt;
    int classic;
};

constexpr KeyRow kKeys[] = {
#define TESSARY_KEY_ROW(qt, classic) {qt, classic},
    TESSARY_KEY_TABLE(TESSARY_KEY_ROW)
#undef TESSARY_KEY_ROW
};

constexpr std::size_t kClassicKeys = 128;
std::bitset<kClassicKeys> gDown;

}  // namespace

int ClassicKeyCode(int qtKey) {
    for (const KeyRow& row : kKeys)
        if (row.qt == qtKey) return row.classic;
    return -1;
}

uint32_t ClassicModifierFlags(unsigned m) {
    uint32_t flags = 0;
    if (m & Qt::ShiftModifier) flags |= kFlagShift;
    if (m & Qt::ControlModifier) flags |= kFlagCommand;
    if (m & Qt::AltModifier) flags |= kFlagOption;
    if (m & Qt::MetaModifier) flags |= kFlagControl;
    return flags;
}

bool KeyEventInfoFromQt(const QKeyEvent& event, KeyEventInfo& out) {
    int code = ClassicKeyCode(event.key());
    if (code < 0) return false;
    out = KeyEventInfo{};
    out.keyCode = static_cast<uint16_t>(code);
    out.modifierFlags = ClassicModifierFlags(static_cast<unsigned>(event.modifiers().toInt()));
    QString text = event.text();
    out.characters = std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    if (out.characters.empty() || out.characters[0] < 0x20) {
        // Qt gives a control character (or nothing) with Ctrl held; the key's own character
        // stands for the text without modifiers.
        unsigned char c = 0;
        if (code >= 0 && Vimbo::Tessary::Utility::CocoaKitchenSink::ConvertVirtualKey(static_cast<unsigned char>(code), &c)) {
            char16_t ch = c;
            if ((out.modifierFlags & kFlagShift) && ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
            out.charactersIgnoringModifiers = std::u16string(1, ch);
            if (!out.characters.empty() && out.characters[0] < 0x20 && (out.modifierFlags & kFlagCommand))
                out.characters.clear();
        }
    }
    out.isRepeat = event.isAutoRepeat();
    out.isKeyDown = event.type() == QEvent::KeyPress;
    return true;
}

void NoteKeyEvent(const QKeyEvent& event) {
    int code = ClassicKeyCode(event.key());
    if (code < 0 || static_cast<std::size_t>(code) >= kClassicKeys) return;
    gDown[static_cast<std::size_t>(code)] = event.type() == QEvent::KeyPress;
}

[[gnu::hot]] bool ClassicKeyIsDown(uint16_t keyCode) { return keyCode < kClassicKeys && gDown[keyCode]; }
