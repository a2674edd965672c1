/*
 * Checks the field validators by playing the user: text goes into a field, the focus moves on to a
 * second control, and then the validator is called. Three things are compared: the return value,
 * the text the field shows afterwards, and whether the validator brought the focus back to the
 * field. Message boxes are answered and recorded by a BoxAnswerer, which has to exist before the
 * validator runs. The order matters, because a validator called while the focus is still in the
 * field checks nothing.
 */
#include "ui/validators.h"

#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "support/uitest.h"

namespace pyx::test {
namespace {

using xb::Value;

// A field and a second control the user moves to when he leaves the field.
class ValidatorTest : public UiTest {
protected:
    void SetUp() override {
        dlg = makeDialog({300, 200});
        field = new gui::XbpSLE(dlg->drawingArea(), nullptr, gui::Point{10, 100}, gui::Size{100, 22});
        next = new gui::XbpSLE(dlg->drawingArea(), nullptr, gui::Point{10, 50}, gui::Size{100, 22});
        field->create();
        next->create();
        QWidget* win = dlg->widget()->window();
        win->activateWindow();
        // Focus changes take effect in an active window, and activation comes through the event
        // loop, so events are processed until it has arrived, for at most 200 rounds.
        for (int i = 0; i < 200 && !win->isActiveWindow(); ++i) QCoreApplication::processEvents();
    }
    // Types the text and leaves the field for the next control.
    void leaveWith(const std::string& text, int width = 32) {
        field->setBufferLength(width);
        field->bufferLength = width;
        field->setData(Value(text));
        // With a window SetAppFocus() moves the focus, without one it returns the window that has
        // it.
        gui::SetAppFocus(next);
        processQtEvents();
        ASSERT_EQ(gui::SetAppFocus(), next);
    }
    // Events are processed first, so that a focus change still in the queue has happened before
    // the look.
    bool held() {
        processQtEvents();
        return gui::SetAppFocus() == field;
    }
    std::unique_ptr<gui::XbpDialog> dlg;
    gui::XbpSLE* field = nullptr;
    gui::XbpSLE* next = nullptr;
};

// result and held are separate because they don't follow from each other: a validator can return
// true and still keep the user in the field, as "12a" does in the number test.
struct Case {
    std::string typed;
    std::string shown;
    bool result;
    bool held;
    int boxes = 0;
};

// Digits alone are split into hours and minutes: "8" is 08:00, "830" is 08:30, and a fifth digit
// is dropped. Values out of range are corrected, and the user is held without a box so that he
// sees the change: 7:75 becomes 07:59, 25:10 becomes 23:10. Unreadable text stays as typed and
// brings a warning.
TEST_F(ValidatorTest, TimeOfDay) {
    // lEmptyOk on, lDigits on as the callers pass it
    for (const Case& c : std::vector<Case>{
             {"8", "08:00", true, false},
             {"830", "08:30", true, false},
             {"0830", "08:30", true, false},
             {"12345", "12:34", true, false},
             {"7:05", "07:05", true, false},
             {"24:00", "24:00", true, false},
             {"24:30", "24:00", false, true},
             {"25:00", "24:00", false, true},
             {"25:10", "23:10", false, true},
             {"7:75", "07:59", false, true},
             {"", "", true, false},
             {"ab", "ab", false, true, 1},      // letters are no midnight
             {"8:3x", "8:3x", false, true, 1},
         }) {
        SCOPED_TRACE(c.typed);
        leaveWith(c.typed);
        BoxAnswerer boxes;
        EXPECT_EQ(Zeit(field, true, true), c.result);
        EXPECT_EQ(field->editBuffer(), c.shown);
        EXPECT_EQ(held(), c.held);
        ASSERT_EQ(int(boxes.seen.size()), c.boxes);
        if (c.boxes) EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
    }
}

TEST_F(ValidatorTest, TimeOfDayOptions) {
    leaveWith("");
    // With lEmptyOk off an empty field is no error: it is filled with midnight and accepted.
    EXPECT_TRUE(Zeit(field, false, true));
    EXPECT_EQ(field->editBuffer(), "00:00");

    leaveWith("830");
    BoxAnswerer boxes;
    EXPECT_FALSE(Zeit(field, true, false));  // no completion without lDigits
    EXPECT_EQ(field->editBuffer(), "830");
    EXPECT_TRUE(held());
    EXPECT_EQ(boxes.seen.size(), 1u);

    // While the user stays in the field nothing is checked.
    field->setData(Value("ab"));
    gui::SetAppFocus(field);
    processQtEvents();
    EXPECT_FALSE(Zeit(field, true, true));
    EXPECT_EQ(field->editBuffer(), "ab");
}

TEST_F(ValidatorTest, Duration) {
    int tones = 0;
    // The counter stands in for the sound. It is a local variable held by reference, so the beep
    // is reset before the test ends.
    setValidatorBeep([&] { ++tones; });
    struct DCase {
        std::string typed;
        Value complete, cMin;
        std::string shown;
        bool result, held;
        int boxes, tones;
    };
    // With completion on, a comma or point means decimal hours: 1,5 is one hour and 0.5 * 60 = 30
    // minutes. "130" is read as 1:30. Without completion "830" counts as 830 whole hours and is
    // refused. A value below the minimum is raised to it with a tone in the first mode, and
    // refused with a box in the second.
    for (const DCase& c : std::vector<DCase>{
             {"8", true, {}, " 8:00", true, false, 0, 0},
             {"1,5", true, {}, " 1:30", true, false, 0, 0},
             {"1.5", true, {}, " 1:30", true, false, 0, 0},
             {"130", true, {}, " 1:30", true, false, 0, 0},
             {"-0:30", true, {}, "-0:30", true, false, 0, 0},
             {"2:75", true, {}, " 2:59", false, true, 0, 0},
             {"0:00", true, "0:01", " 0:01", true, true, 0, 1},
             {"0:00", false, "0:01", " 0:00", false, true, 1, 0},
             {"830", false, {}, "830:00", false, true, 1, 0},
             {"", false, {}, " 0:00", false, true, 1, 0},
         }) {
        SCOPED_TRACE(c.typed);
        leaveWith(c.typed, 5);
        tones = 0;
        BoxAnswerer boxes;
        EXPECT_EQ(Dauer(field, false, c.complete, c.cMin), c.result);
        // The field holds five characters, so of "830:00" just "830:0" remains.
        EXPECT_EQ(field->editBuffer(), c.shown.substr(0, 5));
        EXPECT_EQ(held(), c.held);
        EXPECT_EQ(int(boxes.seen.size()), c.boxes);
        EXPECT_EQ(tones, c.tones);
    }
    setValidatorBeep({});
}

// The format named in the message follows the field's width: after the three characters of ":mm",
// width 5 leaves two places for hours and width 6 leaves three.
TEST_F(ValidatorTest, DurationFormatMessageWidensWithTheField) {
    for (auto [width, tail] : std::vector<std::pair<int, std::string>>{{5, "'hh:mm'"}, {6, "'hhh:mm'"}}) {
        leaveWith("abc", width);
        BoxAnswerer boxes;
        EXPECT_FALSE(Dauer(field));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.endsWith(QString::fromStdString(tail))) << boxes.seen[0].text.toStdString();
    }
}

TEST_F(ValidatorTest, DateUnreadableEmptyAndLimits) {
    // The format comes first, since reading, showing and ctod() below depend on it.
    xb::setDateFormat("dd.mm.yy");
    // One answerer serves the whole test, so the count of boxes adds up over the steps: it is
    // still 1 after the minimum, which shows that a limit corrects without a box.
    BoxAnswerer boxes;
    leaveWith("241223");
    EXPECT_TRUE(DATUM(field, false));
    EXPECT_EQ(field->editBuffer(), "24.12.23");

    leaveWith("xyz");
    EXPECT_TRUE(DATUM(field, true));  // accepted and left as typed
    EXPECT_EQ(field->editBuffer(), "xyz");
    EXPECT_TRUE(boxes.seen.empty());

    leaveWith("xyz");
    EXPECT_FALSE(DATUM(field, false));
    EXPECT_EQ(field->editBuffer(), xb::dtoc(xb::today()));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Datum muss folgendes Format haben:dd.mm.yy");
    EXPECT_TRUE(held());  // a date never typed is not taken on the way out

    const xb::Date min = xb::ctod("01.03.24");
    leaveWith("15.02.24");
    // The date lies before the minimum, so it is replaced by the minimum and the user is held to
    // see it.
    EXPECT_FALSE(DATUM(field, false, min));
    EXPECT_EQ(field->editBuffer(), "01.03.24");
    EXPECT_TRUE(held());
    EXPECT_EQ(boxes.seen.size(), 1u);

    leaveWith("15.02.24");
    // The date is readable and no limits are given; the caller's own check alone refuses it.
    EXPECT_FALSE(DATUM(field, false, {}, {}, nullptr, [](xb::Date) { return false; }));
    EXPECT_TRUE(held());

    // Leaving through the cancel button checks nothing.
    field->setData(Value("xyz"));
    gui::SetAppFocus(next);
    processQtEvents();
    EXPECT_FALSE(DATUM(field, false, {}, {}, next));
    EXPECT_EQ(field->editBuffer(), "xyz");
}

// The picture gives one decimal place, and 0.1 to 240 is the range. Too large a value is cut to
// 240,0 and refused, while 0 is raised to 0,1 and accepted.
TEST_F(ValidatorTest, NumberWithPicture) {
    for (const Case& c : std::vector<Case>{
             {"300", "240,0", false, true},
             {"12,5", "12,5", true, false},
             {"0", "0,1", true, false},
             {"12a", "12,0", true, true},  // read, but held for the stray letter
         }) {
        SCOPED_TRACE(c.typed);
        leaveWith(c.typed, 6);
        EXPECT_EQ(Zahl(field, "@ZE 999.9", 0.1, 240), c.result);
        EXPECT_EQ(field->editBuffer(), c.shown);
        EXPECT_EQ(held(), c.held);
    }
}

TEST_F(ValidatorTest, UpperCaseAndCap) {
    field->setData(Value("abc"));
    Gross(field);
    EXPECT_EQ(field->editBuffer(), "ABC");
    // Positions count from 1, so 4 is the place behind the third character.
    EXPECT_EQ(field->cursorPos(), 4);
    field->setData(Value("120"));
    EXPECT_TRUE(MAXINT(field, 99));
    EXPECT_EQ(field->editBuffer(), "99");
}

// MleChkLen() runs after the key has changed the text and takes back the character before the
// cursor. In "abcXde" with the cursor at 5 that is the X at position 4, which leaves the five
// characters allowed.
TEST_F(ValidatorTest, MultiLineLengthRemovesJustTheTypedCharacter) {
    auto* m = new gui::XbpMLE(dlg->drawingArea(), nullptr, gui::Point{150, 50}, gui::Size{120, 80});
    m->create();
    m->setData(Value("abcde"));
    m->setMarked(6, 6);
    BoxAnswerer boxes;
    MleChkLen(dlg.get(), 'x', m, 5);  // cursor key / within the limit: nothing
    EXPECT_TRUE(boxes.seen.empty());
    m->setData(Value("abcXde"));
    m->setMarked(5, 5);  // cursor behind the typed X
    MleChkLen(dlg.get(), 'X', m, 5);
    EXPECT_EQ(m->getData().str(), "abcde");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Die Eingabe ist zu lang!");
    m->setData(Value("abcXde"));
    // The text is over the limit again, but End typed no character, so nothing may be removed.
    MleChkLen(dlg.get(), gui::xbeK_END, m, 5);
    EXPECT_EQ(m->getData().str(), "abcXde");
}

}  // namespace
}  // namespace pyx::test
