// The date field on real windows: typed shortcut words and partial dates
// become dates when the focus leaves it, the validity block and its message,
// the calendar opened by F4, Alt+Down and the button, a picked date taken,
// Esc restoring the old text, and the disabled field.
#include <QCalendarWidget>
#include <QDateEdit>
#include <QTimer>

#include "dialogs/confirm.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"
#include "support/uitest.h"
#include "ui/datesle.h"

namespace pyx {
namespace {

using gui::Point;
using gui::Size;
using xb::Value;

// Holds today at 16.12.2026, so that shortcut words and partial dates have fixed results. Sleeping
// returns at once.
class FixedClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return 10 * 3600; }
    xb::Date today() override { return xb::makeDate(2026, 12, 16); }
    void sleepHundredths(int) override {}
};

class DateSleTest : public test::UiTest {
protected:
    void SetUp() override {
        xb::setClock(&clock);
        // Clock and date format are global settings; the old format is kept for TearDown.
        oldFormat = xb::dateSettings().format;
        xb::setDateFormat("dd.mm.yyyy");
        dlg = makeDialog({300, 200});
        field = new DTpSLE(dlg->drawingArea(), nullptr, Point{10, 100}, Size{90, 22});
        next = new gui::XbpSLE(dlg->drawingArea(), nullptr, Point{10, 50}, Size{100, 22});
        cancel = new gui::XbpPushButton(dlg->drawingArea(), nullptr, Point{150, 50}, Size{80, 24});
        field->create();
        next->create();
        cancel->create();
        QWidget* win = dlg->widget()->window();
        win->activateWindow();
        // Focus changes need an active window. Activation arrives through the event loop, so this
        // waits for it, but for 200 rounds at most.
        for (int i = 0; i < 200 && !win->isActiveWindow(); ++i) QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The timers stop first, because their functions use the field, which goes with the
        // dialog. The clock is a member of this fixture and has to be unset before the fixture
        // ends.
        poll.stop();
        safety.stop();
        setSicherHook({});
        dlg.reset();
        xb::setDateFormat(oldFormat);
        xb::setClock(nullptr);
        test::UiTest::TearDown();
    }
    // Runs the queued toolkit events as an event loop would.
    static void dispatch() {
        test::processQtEvents();
        xb::Value a, b;
        gui::XbpWindow* o = nullptr;
        // The limit keeps events that post new ones from holding the test forever.
        for (int i = 0; i < 200 && gui::pendingAppEvents() > 0; ++i) {
            const int ev = gui::AppEvent(a, b, o, 1);
            // Handling an event that opens the calendar runs the calendar's own loop inside this
            // call, so dispatch() returns only after the calendar has closed.
            gui::HandleEvent(o, ev, a, b);
            test::processQtEvents(1);
        }
    }
    // Types the text into the field and moves the focus to w.
    // typed: keys into an empty field, else the text shown by setData.
    void leaveTo(const std::string& text, gui::XbpWindow* w, bool typed = false) {
        // The field needs the focus first, otherwise moving to w would not count as leaving it.
        gui::SetAppFocus(field);
        dispatch();
        field->setData(Value(typed ? "" : text));
        if (typed)
            for (unsigned char c : text) gui::PostAppEvent(gui::xbeP_Keyboard, Value(int(c)), {}, field);
        // The keys have to be handled before the focus moves, or they would reach the field after
        // its check.
        dispatch();
        gui::SetAppFocus(w);
        dispatch();
    }
    std::string shown() const { return field->editBuffer(); }
    // Runs `act` from inside the calendar's loop once the picker is up; a
    // safety cancel ends a loop that the test failed to end.
    void whenOpen(std::function<void(DatePick*)> act) {
        // Has to be called before the event that opens the calendar, since that call does not
        // return while the calendar is open. Old connections are cut, otherwise the function of an
        // earlier call would run as well.
        polls = 0;
        poll.disconnect();
        QObject::connect(&poll, &QTimer::timeout, [this, act] {
            if (field->oDPick) {
                sawPicker = true;
                // Stopped before act runs, so that events handled in act cannot start it a second
                // time.
                poll.stop();
                act(field->oDPick);
            } else if (++polls > 200) {
                // Gives up after about 200 x 5 ms, one second, and leaves sawPicker false.
                poll.stop();
            }
        });
        poll.start(5);
        safety.disconnect();
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] { gui::PostAppEvent(DTP_EVENT_CANCEL3); });
        safety.start(10000);
    }

    QTimer poll, safety;
    int polls = 0;
    FixedClock clock;
    std::string oldFormat;
    std::unique_ptr<gui::XbpDialog> dlg;
    DTpSLE* field = nullptr;
    gui::XbpSLE* next = nullptr;
    gui::XbpPushButton* cancel = nullptr;
    bool sawPicker = false;
};

TEST_F(DateSleTest, ButtonBesideTheFieldAsHighAsIt) {
    // The button stands 2 pixels to the right of the field and is a square of the field's height.
    EXPECT_EQ(field->Button->currentPos(), (Point{10 + 90 + 2, 100}));
    EXPECT_EQ(field->Button->currentSize(), (Size{22, 22}));
    EXPECT_EQ(field->Button->caption.str(), "...");
    EXPECT_EQ(field->bufferLength, 10);
    EXPECT_TRUE(field->tabStop);

    auto* moved = new DTpSLE(dlg->drawingArea(), nullptr, Point{10, 10}, Size{80, 20});
    // The position given to create() replaces the constructor's, and the button follows it; the
    // size stays as constructed.
    moved->create(nullptr, nullptr, Point{40, 30});
    EXPECT_EQ(moved->currentPos(), (Point{40, 30}));
    EXPECT_EQ(moved->Button->currentPos(), (Point{40 + 80 + 2, 30}));
    EXPECT_EQ(moved->Button->currentSize(), (Size{20, 20}));
}

TEST_F(DateSleTest, TypedWordsAndPartialDatesBecomeDates) {
    struct Case {
        std::string typed, want;
    };
    // With today at 16.12.2026, "3" takes month and year from today, "1.2" takes only the year,
    // and "24.12.26" gets its century added. 31 February does not exist and becomes an empty date,
    // shown as blanks between the dots; datum is set even then.
    for (const Case& c : std::vector<Case>{{"h", "16.12.2026"},
                                           {"m", "17.12.2026"},
                                           {"g", "15.12.2026"},
                                           {"3", "03.12.2026"},
                                           {"1.2", "01.02.2026"},
                                           {"24.12.26", "24.12.2026"},
                                           {"31.02.2026", "  .  .    "}}) {
        SCOPED_TRACE(c.typed);
        leaveTo(c.typed, next);
        EXPECT_EQ(shown(), c.want);
        ASSERT_TRUE(field->datum.has_value());
        EXPECT_EQ(xb::dtoc(*field->datum), c.want);
    }
}

TEST_F(DateSleTest, LeavingTowardsTheButtonOrCancelChangesNothing) {
    // Going to the field's own button skips the check: the text stays "h" and datum stays unset.
    leaveTo("h", field->Button);
    EXPECT_EQ(shown(), "h");
    EXPECT_FALSE(field->datum.has_value());
    // The control named here is exempt in the same way, so a dialog can be cancelled with an
    // unfinished date in the field.
    field->oCancel = cancel;
    leaveTo("m", cancel);
    EXPECT_EQ(shown(), "m");
    EXPECT_FALSE(field->datum.has_value());
}

TEST_F(DateSleTest, ValidityBlockDecidesAndItsMessageShowsTheFormat) {
    std::vector<std::string> boxes;
    // Stands in for the user at each message box: it notes the title and text, then presses the
    // first button so that the box can close.
    setSicherHook([&](const std::vector<gui::XbpPushButton*>& buttons) {
        gui::XbpDialog* box = gui::parentDialog(buttons.front());
        std::string text;
        // The texts may lie at any depth below the box, so the children are walked recursively.
        std::function<void(gui::XbpWindow*)> walk = [&](gui::XbpWindow* w) {
            for (gui::XbpWindow* c : w->childList()) {
                if (auto* s = dynamic_cast<gui::XbpStatic*>(c); s && s->caption.isText()) text += s->caption.str();
                walk(c);
            }
        };
        walk(box);
        boxes.push_back(box->getTitle() + "|" + text);
        buttons.front()->onActivate();
    });
    struct Seen {
        xb::Date d;
        bool empty, changed;
    };
    std::vector<Seen> seen;
    bool accept = true;
    // Receives the date, whether the text was empty and whether it was changed. accept is captured
    // by reference, so the test can switch to refusing later.
    field->bValid = [&](xb::Date d, bool e, bool ch) {
        seen.push_back({d, e, ch});
        return accept;
    };
    // Accepted empty text stays empty.
    leaveTo("", next);
    EXPECT_EQ(shown(), "");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].empty);
    EXPECT_TRUE(boxes.empty());

    // Accepted date: written back; the changed flag tells the edit from the shown text.
    leaveTo("g", next, true);
    EXPECT_EQ(shown(), "15.12.2026");
    EXPECT_EQ(seen.back().d, xb::makeDate(2026, 12, 15));
    EXPECT_FALSE(seen.back().empty);
    EXPECT_TRUE(seen.back().changed);

    // Refused: written back all the same, with the default message.
    accept = false;
    leaveTo("h", next);
    EXPECT_EQ(shown(), "16.12.2026");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Fehler|"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Datum muss folgendes Format haben: dd.mm.yyyy"), std::string::npos) << boxes[0];

    // Title and text, in this order, replace the default message.
    field->aInvalidMsg = {"Periode", "Nicht in der Periode"};
    leaveTo("m", next);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("Periode|"), std::string::npos) << boxes[1];
    EXPECT_NE(boxes[1].find("Nicht in der Periode"), std::string::npos) << boxes[1];

    // Silent refusal.
    field->lNoInvalidMsg = true;
    leaveTo("3", next);
    EXPECT_EQ(shown(), "03.12.2026");
    EXPECT_EQ(boxes.size(), 2u);
    // Called directly, the check reports the refusal as its return value, which leaveTo() cannot
    // show.
    EXPECT_FALSE(field->DtKorr(field, nullptr, field->bValid, {}));
}

TEST_F(DateSleTest, F4OpensTheCalendarAndThePickedDateIsTaken) {
    field->setData(Value("01.12.2026"));
    QDate initial;
    bool dropped = false;
    whenOpen([&](DatePick* p) {
        initial = p->date();
        dropped = p->isDroppedDown();
        // The picker covers the entry field exactly.
        EXPECT_EQ(p->currentPos(), field->currentPos());
        EXPECT_EQ(p->currentSize(), field->currentSize());
        EXPECT_EQ(p->oldbuffer, "01.12.2026");
        // Has the effect of a mouse click on that day and so ends the calendar's loop.
        emit p->calendar()->clicked(QDate(2027, 3, 14));
    });
    gui::SetAppFocus(field);
    gui::PostAppEvent(gui::xbeP_Keyboard, Value(gui::xbeK_F4), {}, field);
    dispatch();
    EXPECT_TRUE(sawPicker);
    EXPECT_EQ(initial, QDate(2026, 12, 1));
    EXPECT_TRUE(dropped);
    EXPECT_EQ(shown(), "14.03.2027");
    EXPECT_EQ(field->oDPick, nullptr);
    EXPECT_NE(field->editBuffer(), field->undoBuffer());  // the pick counts as a change
    dispatch();
    // Called without an argument, SetAppFocus() only tells which control has the focus. It is back
    // in the field once the events left by the closing calendar have been handled.
    EXPECT_EQ(gui::SetAppFocus(), field);
}

TEST_F(DateSleTest, AltDownAndTheButtonOpenItTooAndEscRestores) {
    field->setData(Value("05.05.2026"));
    // Way 0 is the key, way 1 the button. The text is not set again between them, so the second
    // round also relies on Esc having restored 05.05.2026 in the first.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        sawPicker = false;
        whenOpen([&](DatePick* p) {
            // A date changed in the picker's own field reaches the entry field at once.
            static_cast<QDateEdit*>(p->widget())->setDate(QDate(2026, 6, 7));
            EXPECT_EQ(field->editBuffer(), "07.06.2026");
            gui::PostAppEvent(gui::xbeP_Keyboard, Value(gui::xbeK_ESC), {}, p);
        });
        if (way == 0)
            gui::PostAppEvent(gui::xbeP_Keyboard, Value(gui::xbeK_ALT_DOWN), {}, field);
        else
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, field->Button);
        dispatch();
        EXPECT_TRUE(sawPicker);
        EXPECT_EQ(shown(), "05.05.2026");
        EXPECT_EQ(field->oDPick, nullptr);
        dispatch();
        EXPECT_EQ(gui::SetAppFocus(), field);
    }
}

TEST_F(DateSleTest, ButtonOrFocusInTheFieldClosesAnOpenCalendar) {
    field->setData(Value("05.05.2026"));
    // The first press opens the calendar; this second one is posted from inside its loop and
    // closes it without changing the text.
    whenOpen([&](DatePick*) { gui::PostAppEvent(gui::xbeP_Activate, {}, {}, field->Button); });
    gui::PostAppEvent(gui::xbeP_Activate, {}, {}, field->Button);
    dispatch();
    EXPECT_TRUE(sawPicker);
    EXPECT_EQ(field->oDPick, nullptr);
    EXPECT_EQ(shown(), "05.05.2026");

    sawPicker = false;
    // A focus event for the entry field means the user has left the picker, which closes it too.
    whenOpen([&](DatePick*) { gui::PostAppEvent(gui::xbeP_SetInputFocus, {}, {}, field); });
    gui::PostAppEvent(gui::xbeP_Activate, {}, {}, field->Button);
    dispatch();
    EXPECT_TRUE(sawPicker);
    EXPECT_EQ(field->oDPick, nullptr);
}

TEST_F(DateSleTest, DisabledFieldOpensNoCalendar) {
    field->disable();
    EXPECT_TRUE(field->lDisabled);
    EXPECT_FALSE(field->Button->isEnabled());
    for (int key : {gui::xbeK_F4, gui::xbeK_ALT_DOWN}) {
        sawPicker = false;
        // There is nothing to do when it opens; only the poll's setting of sawPicker is wanted.
        whenOpen([](DatePick*) {});
        gui::PostAppEvent(gui::xbeP_Keyboard, Value(key), {}, field);
        dispatch();
        // Gives the poll timer a chance to fire, so that an opened calendar would be noticed.
        test::processQtEvents();
        EXPECT_EQ(field->oDPick, nullptr);
        EXPECT_FALSE(sawPicker);
    }
    gui::PostAppEvent(gui::xbeP_Activate, {}, {}, field->Button);
    dispatch();
    EXPECT_FALSE(sawPicker);
    field->enable();
    EXPECT_FALSE(field->lDisabled);
    EXPECT_TRUE(field->Button->isEnabled());
}

TEST_F(DateSleTest, PickedDateWithTwoDigitYearsWhenTheCenturyIsOff) {
    DatePickNotify n;
    // Year 2027, month 3, day 4 and the time 09:05:07; the 0 in third place appears in neither
    // result.
    n.st = {2027, 3, 0, 4, 9, 5, 7};
    xb::setDateFormat("dd.mm.yy");
    // Lives on the stack and is gone at the end of the test, before TearDown removes its parent.
    DTpSLE two(dlg->drawingArea(), nullptr, Point{10, 150}, Size{90, 22});
    two.create();
    auto r = two.PickClick(nullptr, n, &two, "DATE");
    EXPECT_EQ(r[0], "04.03.27");
    EXPECT_EQ(r[1], "09:05:07");
    EXPECT_EQ(two.editBuffer(), "04.03.27");
    xb::setDateFormat("dd.mm.yyyy");
    // The same field and the same notice now give four digits: the format is read at each call,
    // not when the field is created.
    r = two.PickClick(nullptr, n, &two, "DATE");
    EXPECT_EQ(r[0], "04.03.2027");
}

TEST_F(DateSleTest, PickOnTellsWhetherACalendarLoopMayRun) {
    EXPECT_TRUE(field->PickOn());
    // An argument stores a new state and the answer is its opposite: after true no calendar loop
    // may run, and the plain call that follows still says so until false is passed.
    EXPECT_FALSE(field->PickOn(true));
    EXPECT_FALSE(field->PickOn());
    EXPECT_TRUE(field->PickOn(false));
}

}  // namespace
}  // namespace pyx
