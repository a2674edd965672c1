/*
 * Translates key presses in both directions between Qt and the toolkit's single integer codes. A
 * code below 256 is a character of code page 850 or a control character; a code from xbeK_VIRTUAL
 * upwards is a key number plus one offset for each modifier held. The path from Qt to a code tries
 * special keys first, then keys with a fixed code, then Ctrl and Alt combinations, and reads the
 * typed text last. The way back undoes the same arithmetic, so the key table and the modifier
 * offsets serve both directions and must stay in step.
 */
#include "platform/gui/keys.h"

#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"

namespace pyx::gui {

namespace {
struct KeyMap {
    int qt;
    int vk;
};

// Keys that are never read as characters.
constexpr KeyMap kSpecial[] = {
    {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},      {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},     {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},  {Qt::Key_Pause, VK_PAUSE},   {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Menu, VK_APPS},
};

// Relies on both function key ranges being contiguous: F5 becomes VK_F1 + 4. The result 0 means
// "not special", and keyCodeOf then goes on to its other cases.
int vkOfSpecial(int qtKey) {
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
    for (const auto& k : kSpecial)
        if (k.qt == qtKey) return k.vk;
    return 0;
}

int qtOfVk(int vk) {
    if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
    for (const auto& k : kSpecial)
        if (k.vk == vk) return k.qt;
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    default: break;
    }
    // Qt gives digits and capital letters their ASCII values as key numbers, so these need no
    // table.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;  // Qt::Key_0.., Key_A..
    return 0;
}

// Callers pass withShift = false where Shift is to be ignored or has already been added by hand.
int offsets(Qt::KeyboardModifiers m, bool withShift) {
    int o = 0;
    if (withShift && (m & Qt::ShiftModifier)) o += xbeK_SHIFT_OFFSET;
    if (m & Qt::AltModifier) o += xbeK_ALT_OFFSET;
    if (m & Qt::ControlModifier) o += xbeK_CTRL_OFFSET;
    return o;
}
}  // namespace

int keyCodeOf(int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
    switch (qtKey) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta:
    case Qt::Key_AltGr: case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock:
    case Qt::Key_unknown: case 0:
        // A modifier alone yields no code, but an event without a usable key number may still
        // carry text, which is then read as a character below.
        if (text.isEmpty()) return 0;
        break;
    default: break;
    }
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool shift = mods & Qt::ShiftModifier;

    // This must come before the text is looked at: these keys count by their key number, and here
    // Shift is part of the code.
    if (int vk = vkOfSpecial(qtKey)) return xbeK_VIRTUAL + offsets(mods, true) + vk;

    // Keys with a character code of their own.
    int plain = 0;
    switch (qtKey) {
    case Qt::Key_Backspace: plain = VK_BACK; break;
    case Qt::Key_Tab: plain = VK_TAB; break;
    // Qt reports Shift+Tab as a key of its own. Shift is added by hand, and offsets leaves it out
    // so that it is not counted twice if the modifier is set as well.
    case Qt::Key_Backtab: return xbeK_VIRTUAL + xbeK_SHIFT_OFFSET + offsets(mods, false) + VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: plain = VK_RETURN; break;
    case Qt::Key_Escape: plain = VK_ESCAPE; break;
    default: break;
    }
    if (plain) {
        if (plain == VK_TAB && shift && !ctrl && !alt) return xbeK_SH_TAB;
        // Shift is dropped here, so Ctrl+Shift+Return gives the same code as Ctrl+Return.
        if (ctrl || alt) return xbeK_VIRTUAL + offsets(mods, false) + plain;
        return plain;
    }

    // Ctrl with a letter is the control character; AltGr (Ctrl and Alt
    // together) typing a character is the character.
    const bool letter = qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z;
    if (ctrl && !alt && letter) return qtKey - Qt::Key_A + 1;
    if (alt && !ctrl) {
        if (letter || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return xbeK_VIRTUAL + xbeK_ALT_OFFSET + qtKey;
        // Only printable ASCII keys above the space combine with Alt; a key such as Ä yields 0.
        if (qtKey > 32 && qtKey < 127) return xbeK_VIRTUAL + xbeK_ALT_OFFSET + qtKey;
        return 0;
    }
    if (ctrl && !alt) {
        if (qtKey > 32 && qtKey < 127) return xbeK_VIRTUAL + xbeK_CTRL_OFFSET + qtKey;
        return 0;
    }

    // A character.
    QString t = text;
    if (t.isEmpty()) {
        if (qtKey == Qt::Key_Space) return 32;
        return 0;
    }
    char32_t u = t.at(0).unicode();
    // A character outside Qt's 16-bit range arrives as two units, which must be joined before the
    // lookup.
    if (t.at(0).isHighSurrogate() && t.size() > 1) u = QChar::surrogateToUcs4(t.at(0), t.at(1));
    if (u < 32 || u == 127) return 0;
    int c = xb::unicodeToCp850(u);
    return c > 0 ? c : 0;
}

int keyCodeOf(const QKeyEvent& e) { return keyCodeOf(e.key(), e.modifiers(), e.text()); }

// The caller owns the event. Control codes are resolved in a fixed order: the named keys come
// before the Ctrl+letter range because 8, 9 and 13 lie inside it.
std::unique_ptr<QKeyEvent> keyEventFor(int code, QEvent::Type type) {
    if (code <= 0) return nullptr;
    if (code < 256) {
        switch (code) {
        case VK_BACK: return std::make_unique<QKeyEvent>(type, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        case VK_TAB: return std::make_unique<QKeyEvent>(type, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        case VK_RETURN: return std::make_unique<QKeyEvent>(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        case VK_ESCAPE: return std::make_unique<QKeyEvent>(type, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        default: break;
        }
        if (code >= 1 && code <= 26)
            return std::make_unique<QKeyEvent>(type, Qt::Key_A + code - 1, Qt::ControlModifier, QString(QChar(code)));
        if (code < 32 || code == 127) return nullptr;
        char32_t u = xb::cp850ToUnicode(static_cast<unsigned char>(code));
        QString text = QString::fromUcs4(&u, 1);
        int key = int(u);
        QString up = text.toUpper();
        // Qt names letter keys by their capital, so 'a' gets the key number of 'A' and keeps "a"
        // as its text. Where the capital is longer than one unit (ß becomes SS), the key number
        // stays that of the character itself.
        if (up.size() == 1) key = up.at(0).unicode();
        if (u == U' ') key = Qt::Key_Space;
        return std::make_unique<QKeyEvent>(type, key, Qt::NoModifier, text);
    }
    if (code < xbeK_VIRTUAL) return nullptr;
    int rest = code - xbeK_VIRTUAL;
    Qt::KeyboardModifiers mods;
    // Takes the offsets off from Ctrl down to Shift. This works only while each offset is larger
    // than all that can remain below it, smaller offsets and key number together.
    if (rest >= xbeK_CTRL_OFFSET) { mods |= Qt::ControlModifier; rest -= xbeK_CTRL_OFFSET; }
    if (rest >= xbeK_ALT_OFFSET) { mods |= Qt::AltModifier; rest -= xbeK_ALT_OFFSET; }
    if (rest >= xbeK_SHIFT_OFFSET) { mods |= Qt::ShiftModifier; rest -= xbeK_SHIFT_OFFSET; }
    int key = qtOfVk(rest);
    if (!key) return nullptr;
    // Qt's own form of Shift+Tab; keyCodeOf turns it back into a code with Shift counted once.
    if (key == Qt::Key_Tab && (mods & Qt::ShiftModifier)) key = Qt::Key_Backtab;
    return std::make_unique<QKeyEvent>(type, key, mods, QString());
}

}  // namespace pyx::gui
