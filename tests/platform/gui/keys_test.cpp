// Typed keys arrive through AppEvent with the toolkit's codes and reach the
// control only when their event is handled.
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/xbase/codepage.h"
#include "support/guitest.h"

namespace pyx::gui::test {
namespace {

// Sends Qt key events to a text field and checks the event code each becomes and what the field
// does with it. A key press is not applied at once: it waits as an application event, and the
// field changes only when nextEvent() or drain() handles that event. The table pairs Qt keys with
// toolkit codes, and the fixture supplies a focused field and an empty queue. The remaining tests
// cover handlers that swallow keys, keys passed on to the dialog, keys posted by the program, and
// focus moved by Tab or by a full field.
struct TypedKey {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers mods;
    // Decides the code for characters, but not for each key: Delete carries "\x7f" and still has a
    // code of its own.
    const char* text;  // UTF-8, as the keyboard gives it
    int code;
};

// Characters have their code page 850 value, so "ä" is 132 and not its Unicode value 228. Ctrl
// with a letter gives the letter's place in the alphabet: Ctrl+F is 6. Modifiers on other keys add
// a fixed amount: Alt+F4 is F4's 65651 + 262144 = 327795, and Ctrl+F2 is F2's 65649 + 524288 =
// 589937. Alt+H adds the same 262144 to 65536 + 72, where 72 is the capital "H" although the text
// is "h".
const TypedKey kKeys[] = {
    {"a", Qt::Key_A, Qt::NoModifier, "a", 97},
    {"A", Qt::Key_A, Qt::ShiftModifier, "A", 65},
    {"digit", Qt::Key_7, Qt::NoModifier, "7", 55},
    {"space", Qt::Key_Space, Qt::NoModifier, " ", 32},
    {"a umlaut", Qt::Key_Adiaeresis, Qt::NoModifier, "ä", 132},
    {"o umlaut", Qt::Key_Odiaeresis, Qt::NoModifier, "ö", 148},
    {"u umlaut", Qt::Key_Udiaeresis, Qt::NoModifier, "ü", 129},
    {"A umlaut", Qt::Key_Adiaeresis, Qt::ShiftModifier, "Ä", 142},
    {"O umlaut", Qt::Key_Odiaeresis, Qt::ShiftModifier, "Ö", 153},
    {"U umlaut", Qt::Key_Udiaeresis, Qt::ShiftModifier, "Ü", 154},
    {"sharp s", Qt::Key_ssharp, Qt::NoModifier, "ß", 225},
    {"F1", Qt::Key_F1, Qt::NoModifier, "", 65648},
    {"F2", Qt::Key_F2, Qt::NoModifier, "", 65649},
    {"F3", Qt::Key_F3, Qt::NoModifier, "", 65650},
    {"F4", Qt::Key_F4, Qt::NoModifier, "", 65651},
    {"F5", Qt::Key_F5, Qt::NoModifier, "", 65652},
    {"F6", Qt::Key_F6, Qt::NoModifier, "", 65653},
    {"F7", Qt::Key_F7, Qt::NoModifier, "", 65654},
    {"F8", Qt::Key_F8, Qt::NoModifier, "", 65655},
    {"F9", Qt::Key_F9, Qt::NoModifier, "", 65656},
    {"F10", Qt::Key_F10, Qt::NoModifier, "", 65657},
    {"F11", Qt::Key_F11, Qt::NoModifier, "", 65658},
    {"F12", Qt::Key_F12, Qt::NoModifier, "", 65659},
    {"Ctrl+F2", Qt::Key_F2, Qt::ControlModifier, "", 589937},
    {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, "\x06", 6},
    {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, "\x0e", 14},
    {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, "\x11", 17},
    {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, "\x12", 18},
    {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, "\x13", 19},
    {"Alt+F4", Qt::Key_F4, Qt::AltModifier, "", 327795},
    {"Alt+Up", Qt::Key_Up, Qt::AltModifier, "", 327718},
    {"Alt+Down", Qt::Key_Down, Qt::AltModifier, "", 327720},
    {"Alt+H", Qt::Key_H, Qt::AltModifier, "h", 327752},
    {"Left", Qt::Key_Left, Qt::NoModifier, "", 65573},
    {"Up", Qt::Key_Up, Qt::NoModifier, "", 65574},
    {"Right", Qt::Key_Right, Qt::NoModifier, "", 65575},
    {"Down", Qt::Key_Down, Qt::NoModifier, "", 65576},
    {"Page Down", Qt::Key_PageDown, Qt::NoModifier, "", 65570},
    {"Page Up", Qt::Key_PageUp, Qt::NoModifier, "", 65569},
    {"End", Qt::Key_End, Qt::NoModifier, "", 65571},
    {"Home", Qt::Key_Home, Qt::NoModifier, "", 65572},
    {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", 65582},
    {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", 13},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
    {"Esc", Qt::Key_Escape, Qt::NoModifier, "\x1b", 27},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", 8},
    {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", 9},
    {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", 196617},
};

class TypedKeys : public GuiTest {
protected:
    void SetUp() override {
        dlg = makeDialog({300, 100});
        sle = new XbpSLE(dlg->drawingArea(), nullptr, Point{10, 40}, Size{200, 22});
        sle->tabStop = true;
        sle->create();
        // Qt gives keyboard focus only within the active window, so without this the keys could
        // miss the field.
        ASSERT_TRUE(activate(dlg.get()));
        SetAppFocus(sle);
        processQtEvents();
        // Creating and focusing may leave events behind; the tests expect their own key to be the
        // first one.
        discard();
    }
    // Delivers press and release directly to the widget that has Qt's focus, or to the field if
    // none has. sendEvent() returns after delivery, so the toolkit's event is queued when this
    // returns, but the field's text has not changed yet.
    void type(int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : sle->widget();
        QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    void TearDown() override {
        // The dialog goes before the base fixture is torn down; left to the member's destructor,
        // it would go after.
        dlg.reset();
        GuiTest::TearDown();
    }
    // Reads the text from Qt's widget, as a check independent of the toolkit's editBuffer().
    QString shown() const { return static_cast<QLineEdit*>(sle->widget())->text(); }
    std::unique_ptr<XbpDialog> dlg;
    XbpSLE* sle = nullptr;
};

TEST_F(TypedKeys, ArriveWithTheToolkitsCodes) {
    for (const auto& k : kKeys) {
        SCOPED_TRACE(k.name);
        type(k.qtKey, k.mods, QString::fromUtf8(k.text));
        xb::Value mp1, mp2;
        XbpWindow* obj = nullptr;
        // With false the event is fetched but not handled, so keys such as Tab or Alt+F4 take no
        // effect between rows.
        int n = nextEvent(mp1, mp2, obj, false);
        if (k.code == xbeK_F1) {
            // Unbound, F1 is the focused control's request for its help.
            EXPECT_EQ(n, xbeP_HelpRequest);
            EXPECT_EQ(obj, sle);
        } else {
            // Fatal, because mp1 holds a key code only in a keyboard event.
            ASSERT_EQ(n, xbeP_Keyboard);
            EXPECT_EQ(int(mp1.num()), k.code);
            EXPECT_EQ(obj, sle);
            EXPECT_TRUE(mp2.isNil());
        }
        // The same code gives back a key press that yields it.
        auto again = keyEventFor(k.code);
        ASSERT_TRUE(again);
        // Codes are compared, not Qt keys, since the way back is not unique: Return and keypad
        // Enter both give 13.
        EXPECT_EQ(keyCodeOf(*again), k.code);
    }
}

// While the program binds F1 itself (the login help), F1 arrives as a key
// for that binding; without the binding it is the help request again.
TEST_F(TypedKeys, F1IsAKeyOnlyWhileTheProgramBindsIt) {
    // The block does nothing; that one is bound at all is what changes the event's kind.
    SetAppEvent(xbeK_F1, [](int, const xb::Value&, XbpWindow*) {});
    type(Qt::Key_F1, Qt::NoModifier, QString());
    xb::Value mp1, mp2;
    XbpWindow* obj = nullptr;
    EXPECT_EQ(nextEvent(mp1, mp2, obj, false), xbeP_Keyboard);
    EXPECT_EQ(int(mp1.num()), xbeK_F1);
    // An empty block removes the binding.
    SetAppEvent(xbeK_F1, AppEventBlock{});
    type(Qt::Key_F1, Qt::NoModifier, QString());
    EXPECT_EQ(nextEvent(mp1, mp2, obj, false), xbeP_HelpRequest);
    EXPECT_EQ(obj, sle);
}

TEST_F(TypedKeys, ReachTheFieldWhenHandled) {
    // Key 0 names no key, so the code has to come from the text alone.
    for (const char* ch : {"M", "ü", "l", "l", "e", "r"}) type(0, Qt::NoModifier, QString::fromUtf8(ch));
    EXPECT_EQ(shown(), QString());  // held back until the program handles them
    std::vector<int> codes;
    xb::Value mp1, mp2;
    XbpWindow* obj = nullptr;
    // One event for each typed character; "ü" takes two bytes in UTF-8 but is a single key with
    // code 129. Here nextEvent() also handles the event, which is what puts the character into the
    // field.
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(nextEvent(mp1, mp2, obj), xbeP_Keyboard);
        codes.push_back(int(mp1.num()));
    }
    EXPECT_EQ(codes, (std::vector<int>{'M', 129, 'l', 'l', 'e', 'r'}));
    EXPECT_EQ(shown(), QString::fromUtf8("Müller"));
    EXPECT_EQ(sle->editBuffer(), xb::T("Müller"));
    EXPECT_TRUE(sle->changed);
}

TEST_F(TypedKeys, AControlThatKeepsAKeyFromItsBaseNeverSeesIt) {
    // As a field whose own key handler takes some keys away from the base.
    class Picky : public XbpSLE {
    public:
        using XbpSLE::XbpSLE;
        void onKeyboard(int nKey) override {
            // Returning without the base call loses the key for good, because Qt's field has not
            // seen it and gets it only through the base handler.
            if (nKey == 'x') return;
            XbpSLE::onKeyboard(nKey);
        }
    };
    auto* picky = new Picky(dlg->drawingArea(), nullptr, Point{10, 10}, Size{200, 22});
    picky->create();
    SetAppFocus(picky);
    processQtEvents();
    discard();
    for (const char* ch : {"a", "x", "b"}) type(0, Qt::NoModifier, QString::fromLatin1(ch));
    drain();
    EXPECT_EQ(picky->editBuffer(), "ab");
}

TEST_F(TypedKeys, EnterAndEscGoOnToTheDialogOthersDoNot) {
    std::vector<int> atDialog, atField;
    // The dialog's callback sees just the keys the field passes on. Of 13, 27, 14 and 'a' these
    // are the first two, while the field's own callback sees the four in order.
    dlg->keyboard = [&](const xb::Value& k, const xb::Value&, XbpWindow*) { atDialog.push_back(int(k.num())); };
    sle->keyboard = [&](const xb::Value& k, const xb::Value&, XbpWindow*) { atField.push_back(int(k.num())); };
    type(Qt::Key_Return, Qt::NoModifier, "\r");
    type(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    type(Qt::Key_N, Qt::ControlModifier, "\x0e");
    type(Qt::Key_A, Qt::NoModifier, "a");
    drain();
    EXPECT_EQ(atField, (std::vector<int>{13, 27, 14, 'a'}));
    EXPECT_EQ(atDialog, (std::vector<int>{13, 27}));
}

TEST_F(TypedKeys, APostedKeyIsTypedIntoTheField) {
    sle->setData(xb::Value("ab"));
    // End puts the cursor behind "ab", so 'c' makes "abc"; Home then brings it to the front, where
    // 142 makes "Äabc".
    PostAppEvent(xbeP_Keyboard, xbeK_END, {}, sle);
    PostAppEvent(xbeP_Keyboard, 'c', {}, sle);
    PostAppEvent(xbeP_Keyboard, xbeK_HOME, {}, sle);
    PostAppEvent(xbeP_Keyboard, 142, {}, sle);  // code page 850 for "Ä"
    drain();
    EXPECT_EQ(shown(), QString::fromUtf8("Äabc"));
    // Fed from code, as a validator does with End.
    sle->onKeyboard(xbeK_HOME);
    // A direct call works at once, with no queue and no drain(). Without the Home before it, 'z'
    // would land behind the "Ä" typed last.
    sle->onKeyboard('z');
    EXPECT_EQ(shown(), QString::fromUtf8("zÄabc"));
}

TEST_F(TypedKeys, TabPostedToTheDialogMovesTheFocusOn) {
    auto* next = new XbpSLE(dlg->drawingArea(), nullptr, Point{10, 10}, Size{200, 22});
    next->tabStop = true;
    next->create();
    SetAppFocus(sle);
    processQtEvents();
    // Addressed to the dialog and not to the focused field; the dialog still has to move on from
    // the field that has the focus.
    PostAppEvent(xbeP_Keyboard, xbeK_TAB, {}, dlg.get());
    drain();
    // Called without an argument, SetAppFocus() only tells which control has the focus.
    EXPECT_EQ(SetAppFocus(), next);
}

TEST_F(TypedKeys, FullFieldMovesOnWhenAutoTabIsSet) {
    auto* id = new XbpSLE(dlg->drawingArea(), nullptr, Point{10, 70}, Size{60, 22});
    id->tabStop = true;
    id->autoTab = true;
    // "SUPV" fills the field exactly, so the fourth character is the one that moves the focus.
    id->bufferLength = 4;
    id->create();
    SetAppFocus(id);
    processQtEvents();
    discard();
    // The five keys are typed before any is handled, while this field still has the focus. The "x"
    // nevertheless ends up in the other field, so a typed key must go to the control focused when
    // it is handled, not when it was pressed.
    for (const char* ch : {"S", "U", "P", "V", "x"}) type(0, Qt::NoModifier, QString::fromLatin1(ch));
    drain();
    EXPECT_EQ(id->editBuffer(), "SUPV");
    EXPECT_EQ(sle->editBuffer(), "x");  // the fifth key went to the next field
}

}  // namespace
}  // namespace pyx::gui::test
