// The clock-out window offscreen: its countdown, holding it, which ways
// save the note (only OK with a changed text, on the user's own record) and
// the day total's controls.
#include "clock_env.h"

#include <QLineEdit>

namespace pyx {
namespace {

using test::onClockOut;
using test::Script;

// Each test hands a list of steps to run(), which opens the clock-out window for ANNA through GEHT
// and lets a script act on it until it closes. The steps press keys, click buttons or move the
// test clock past the countdown, and what they capture is checked afterwards. What was saved is
// read back through note() and compared with kNote, the text SetUp stores before each test, so an
// unsaved change shows as kNote still standing there.
const std::string kNote = "Im Haus bis 17 Uhr";

class ClockOut : public test::ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        setUser("ABWINFO", xb::Value(kNote));
    }
    // Returns once GEHT has ended with the steps acting on its window. sek is the countdown in
    // seconds of the test clock, so a step that adds 3 lets the default run out; an empty total is
    // the case without a day sum.
    void run(std::vector<Script::Step> steps, const std::string& total = "8:32", double sek = 3) {
        Script script(std::move(steps));
        onUser("ANNA");
        GEHT(nullptr, sek, "Berg Anna 17", "12:00", "16:30", "Wartung", " 4:30", total,
             xb::padr(kNote, 64));
        EXPECT_TRUE(script.done()) << "the window closed before the script ended";
        EXPECT_EQ(shownClockOutWindow(), nullptr);
    }
    // The blanks that fill up the field are cut off, so the result compares with plain text.
    std::string note() { return xb::rtrim(userField("ABWINFO").str()); }
    static QLineEdit* field(GehtInfo& g) { return qobject_cast<QLineEdit*>(g.AnAbwInfo->widget()); }
};

TEST_F(ClockOut, ShowsTheBookingAndClosesAfterItsCountdown) {
    std::string shown;
    run({onClockOut([&](GehtInfo& g) {
            shown = g.getTitle() + "|" + g.BuAktionInfo->caption.str() + "|" + g.UsrFullName->caption.str() + "|" +
                    g.LetztBetreff->caption.str() + "|" + g.BuZeit->caption.str() + "|" + g.BuDauer->caption.str() +
                    "|" + g.TagesdauerFn->caption.str() + "|" + g.TgSumme->caption.str();
            EXPECT_TRUE(g.TgSumme->isVisible());
            EXPECT_TRUE(g.TgSummeRa->isVisible());
            EXPECT_EQ(gui::SetAppFocus(), g.BtnOK) << "the countdown runs";
            EXPECT_EQ(g.Bild->caption.num(), 7);
            EXPECT_EQ(g.minSize(), g.maxSize());
            EXPECT_EQ(xb::rtrim(g.AnAbwInfo->editBuffer()), kNote);
            test::screenshot(&g, "clockout_window");
        }),
         onClockOut([&](GehtInfo& g) {
             g.AnAbwInfo->setData(xb::Value("geaendert"));  // the note changed ...
             // Text and flag are both set, so OK would save here; only the way the window closes
             // keeps the old note.
             g.AnAbwInfo->changed = true;
             clock.seconds += 3;  // ... but the countdown closes the window unsaved
         })});
    EXPECT_EQ(shown, llr("BUTITL") + "|" + llr("ZEWRGEHT_I") + "|Berg Anna 17|Wartung|12:00 - 16:30| 4:30|" +
                         llr("GBFNTGSUM") + ":|8:32");
    EXPECT_EQ(note(), kNote);
}

// A user typing into the window while the focus is still on OK: the window
// stays, so the keys after it never reach the main window's clock buttons.
TEST_F(ClockOut, AKeyTypedIntoTheWindowHoldsIt) {
    bool openAfterCountdown = false;
    run({onClockOut([](GehtInfo& g) { QTest::keyClick(g.BtnOK->widget(), Qt::Key_H); }),
         onClockOut([&](GehtInfo& g) {
             EXPECT_FALSE(g.BtnCancel->isEnabled()) << "held as by Halten";
             // One second more than the countdown of 3, so a window not held would be gone before
             // the next step.
             clock.seconds += 4;
         }),
         onClockOut([&](GehtInfo& g) {
             openAfterCountdown = true;
             test::clickButton(g.BtnOK);
         })});
    EXPECT_TRUE(openAfterCountdown);
}

TEST_F(ClockOut, HeldWindowStaysUntilOkWhichSavesAChangedNote) {
    bool openAfterCountdown = false;
    run({onClockOut([](GehtInfo& g) { test::clickButton(g.BtnCancel); }),
         onClockOut([&](GehtInfo& g) {
             EXPECT_FALSE(g.BtnCancel->isEnabled());
             EXPECT_EQ(gui::SetAppFocus(), g.BtnOK);
             clock.seconds += 10;
         }),
         onClockOut([&](GehtInfo&) { openAfterCountdown = true; }),
         onClockOut([](GehtInfo& g) {
             // The new note is entered after the hold has outlasted the countdown; OK must still
             // save it then.
             g.AnAbwInfo->setData(xb::Value("Urlaub ab morgen"));
             g.AnAbwInfo->changed = true;
             test::clickButton(g.BtnOK);
         })});
    EXPECT_TRUE(openAfterCountdown);
    EXPECT_EQ(note(), "Urlaub ab morgen");
}

TEST_F(ClockOut, ClickIntoTheNoteHoldsAndSelectsIt) {
    run({onClockOut([](GehtInfo& g) {
             // A click into the window holds it whatever the focus is doing;
             // the program's own focus move selects the note.
             QTest::mouseClick(field(g)->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
             gui::SetAppFocus(g.AnAbwInfo);
         }),
         onClockOut([&](GehtInfo& g) {
             EXPECT_FALSE(g.BtnCancel->isEnabled());
             // The mark starts at the first character, which the next step relies on when its
             // typing replaces the old text.
             EXPECT_EQ(g.AnAbwInfo->queryMarked().first, 1);
             clock.seconds += 10;
         }),
         onClockOut([](GehtInfo& g) {
             QTest::keyClicks(field(g), "Homeoffice");  // typing replaces the selected note
         }),
         onClockOut([](GehtInfo& g) { QTest::keyClick(field(g), Qt::Key_Return); })});
    // Return in the note field ends the window the way OK does, saving the typed text without a
    // click.
    EXPECT_EQ(note(), "Homeoffice");
}

TEST_F(ClockOut, OkWithTheNoteUnchangedAndTheCloseBoxWriteNothing) {
    run({onClockOut([](GehtInfo& g) { test::clickButton(g.BtnOK); })});
    EXPECT_EQ(note(), kNote);
    run({onClockOut([](GehtInfo& g) {
            // The same kind of change that OK would save is dropped when the window is closed from
            // its frame.
            g.AnAbwInfo->setData(xb::Value("anders"));
            g.AnAbwInfo->changed = true;
            g.widget()->window()->close();
        })});
    EXPECT_EQ(note(), kNote);
}

TEST_F(ClockOut, NoteGoesToTheLoggedInUsersRecord) {
    addUser("BERT", 8, "Bert", "Kurz");
    run({onClockOut([this](GehtInfo& g) {
        // The user table now stands on another record than the one the window was opened for;
        // saving at the current record would give BERT the note.
        onUser("BERT");  // something moved the user table
        g.AnAbwInfo->setData(xb::Value("Dienstreise"));
        g.AnAbwInfo->changed = true;
        test::clickButton(g.BtnOK);
    })});
    EXPECT_EQ(note(), "Dienstreise");
    onUser("BERT");
    // fieldGet reads from the selected area, so UD has to be current before BERT's field is
    // checked.
    dbe::DBSELECTAREA("UD");
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("ABWINFO").str()), "");
}

TEST_F(ClockOut, EmptyDayTotalHidesItsControls) {
    run({onClockOut([](GehtInfo& g) {
            EXPECT_FALSE(g.TagesdauerFn->isVisible());
            EXPECT_FALSE(g.TgSumme->isVisible());
            EXPECT_FALSE(g.TgSummeRa->isVisible());
            EXPECT_TRUE(g.BuDauer->isVisible());
            EXPECT_TRUE(g.AnAbwInfo->isVisible());
            test::clickButton(g.BtnOK);
        })},
        "");
}

TEST_F(ClockOut, CountdownRunsOnAcrossMidnight) {
    clock.seconds = 86399;
    int stillOpen = 0;
    // Past midnight 86399 is added: at 00:00:01 one second has passed.
    run({onClockOut([this](GehtInfo&) { clock.seconds = 1; }),
         onClockOut([&, this](GehtInfo&) {
             ++stillOpen;
             // 3 + 86399 - 86399 gives 3 seconds, the full countdown, so the window closes after
             // exactly one step that found it still open.
             clock.seconds = 3;
         })});
    EXPECT_EQ(stillOpen, 1);
}

}  // namespace
}  // namespace pyx
