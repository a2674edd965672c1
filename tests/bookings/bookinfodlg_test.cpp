// The booking-info dialog offscreen, driven through its real widgets while
// its own loop runs: length checks, which ways save and which never do, and
// AktBI's choice of the booking.
#include <deque>
#include <filesystem>
#include <functional>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/mainvars.h"
#include "bookings/bookinfo.h"
#include "bookings/bookinfodlg.h"
#include "platform/gui/constants.h"
#include "platform/xbase/rtl.h"
#include "support/bookings_env.h"
#include "support/script.h"
#include "tables/access.h"

namespace pyx {
namespace {

using test::ymd;

using test::Script;

// Looked up anew in each step, since the steps are put together before the dialog exists and run
// while it is open. Without a dialog it returns null and the step reports false, which means not
// done yet.
BuInfo* dlg() { return shownBookingInfoDialog(); }
QPlainTextEdit* editor() { return dlg() ? qobject_cast<QPlainTextEdit*>(dlg()->BuInfoTxt->widget()) : nullptr; }

// Replaces the whole text at once and not by key events, so a text over the limit can be put in
// without the box that typing brings up.
Script::Step paste(std::string text) {
    return [text] {
        if (!dlg()) return false;
        dlg()->BuInfoTxt->setData(xb::Value(text));
        return true;
    };
}
// Sends real key events, so the dialog reacts to each character as it does to a user's typing.
Script::Step typeKeys(QString keys) {
    return [keys] {
        if (!editor()) return false;
        QTest::keyClicks(editor(), keys);
        return true;
    };
}
Script::Step key(Qt::Key k) {
    return [k] {
        if (!editor()) return false;
        QTest::keyClick(editor(), k);
        return true;
    };
}
// Ctrl+End goes to the end of the whole text, while End alone stops at the end of the line. For a
// pasted text of several lines, Enter must come at the very end.
Script::Step toEnd() {
    return [] {
        if (!editor()) return false;
        QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
        return true;
    };
}
// Takes a pointer to the member and not the button, because the dialog with its buttons is created
// later. The button is fetched from the open dialog when the step runs.
Script::Step click(gui::XbpPushButton* layout::BuInfo::*btn) {
    return [btn] {
        if (!dlg()) return false;
        QTest::mouseClick(static_cast<QPushButton*>((dlg()->*btn)->widget()), Qt::LeftButton);
        return true;
    };
}
// Closes the top-level window around the dialog, a way out that uses none of its buttons.
Script::Step closeBox() {
    return [] {
        if (!dlg()) return false;
        dlg()->widget()->window()->close();
        return true;
    };
}
// Counts as done once the function has run, whatever its expectations say; a failed one is
// reported by the test framework and the script goes on.
Script::Step check(std::function<void()> f) {
    return [f] {
        if (!dlg()) return false;
        f();
        return true;
    };
}
// Waits until the condition holds: a click is handled by the dialog's own
// event loop, so its box may come after the next tick of the script.
Script::Step until(std::function<bool()> f) {
    return [f] { return dlg() && f(); };
}

class BookInfoDialog : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        openUD();
        openZE();
        openBZ({{1, "Kundendienst", 0, 0, 1, "Nord", "Wartung"}});
        // The booking that run opens. Its subject is the one in the table above, from which AktBI
        // builds the subject line.
        rec = book(7, ymd(2024, 6, 12), "08:00", "12:00");
        onUser("ANNA");
    }
    // Runs the dialog on the booking with the script; the text stored after.
    std::string run(std::vector<Script::Step> steps, test::Boxes* boxes = nullptr) {
        // Even a test that expects no box gets an object answering them, since an unanswered box
        // would stop the run.
        std::unique_ptr<test::Boxes> own;
        if (!boxes) {
            own = std::make_unique<test::Boxes>();
            boxes = own.get();
        }
        // Has to exist before the dialog is opened: BuInfo1g returns when the dialog has closed,
        // so from here on the script does the work inside its loop.
        Script script(std::move(steps));
        dbe::DBSELECTAREA("ZE");
        dbe::DBGOTO(rec);
        // Another area than the ones the dialog works with is selected, so that the check after
        // the call can tell whether it was restored.
        dbe::DBSELECTAREA("BZ");
        BuInfo1g(nullptr, "08:00", "12:00", "Kundendienst, Nord,Wartung", "   4:00", xb::Value(onUser("ANNA")),
                 xb::Value("ZE"));
        EXPECT_EQ(dbe::ALIAS(), "BZ") << "the selected area comes back";
        EXPECT_TRUE(script.done()) << "the dialog closed before the script ended";
        EXPECT_EQ(shownBookingInfoDialog(), nullptr);
        return stored();
    }
    std::string stored() {
        // Reads the text back from the tables through an object of its own, so the result is what
        // was stored and not what the dialog showed.
        oTbl_BI o;
        o.use("ANNA");
        dbe::WorkArea* ze = dbe::workspace().findAlias("ZE");
        // Positions the area directly, without selecting it, so the caller's selected area stays
        // as it is.
        ze->goTo(rec);
        // Characters 7 to 9 of B hold the three-character number of the text. For a booking
        // without one the result is empty.
        return xb::rtrim(o.read(ze->get("B").str().substr(6, 3)).str());
    }
    // A member, so that a test can point run and stored at another booking.
    int64_t rec = 0;
};

TEST_F(BookInfoDialog, ShowsTheBookingAndSavesWithOk) {
    std::string shown;
    const std::string text = run({check([&] {
                                      shown = dlg()->UsrFullName->caption.str() + "|" + dlg()->KommtZ->caption.str() +
                                              "|" + dlg()->GehtZ->caption.str() + "|" +
                                              dlg()->BuBetreff->caption.str() + "|" + dlg()->BuDauer->caption.str();
                                      EXPECT_EQ(dlg()->getTitle(), llr("BIEGFT_I"));
                                      EXPECT_EQ(dlg()->BuDatenRahmen->caption.str(), llr("BUDARA"));
                                      EXPECT_EQ(gui::SetAppFocus(), dlg()->BuInfoTxt);
                                      EXPECT_EQ(dlg()->getModalState(), gui::XBP_DISP_APPMODAL);
                                      // Equal smallest and largest size means that the user cannot
                                      // resize the window.
                                      EXPECT_EQ(dlg()->minSize(), dlg()->maxSize());
                                      const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
                                      std::filesystem::create_directories(out);
                                      // The picture is for looking at; the test does not compare
                                      // it with anything.
                                      dlg()->widget()->window()->grab().save(
                                          QString::fromStdString(out + "/buinfo_dialog.png"));
                                  }),
                                  typeKeys("Angebot geschrieben"), click(&layout::BuInfo::BtnOK)});
    // The duration was passed in as "   4:00" and is shown without the leading blanks.
    EXPECT_EQ(shown, "Anna Berg|08:00|12:00|Kundendienst, Nord,Wartung|4:00");
    EXPECT_EQ(text, "Angebot geschrieben");

    // Opened again, it shows the stored text.
    std::string again;
    run({check([&] { again = dlg()->BuInfoTxt->editBuffer(); }), click(&layout::BuInfo::BtnCancel)});
    EXPECT_EQ(again, "Angebot geschrieben");
}

TEST_F(BookInfoDialog, LengthLimit) {
    const std::string t255(255, 'x'), t256(256, 'y');
    EXPECT_EQ(run({paste(t255), click(&layout::BuInfo::BtnOK)}), t255) << "255 characters pass";

    // 256: the question, No preselected; Yes cuts and the dialog stays open.
    {
    test::Boxes yes([](const gui::test::SeenBox& b) { return b.buttons.value(0); });
    std::string afterCut;
    // The first OK brings the question, Yes cuts from 256 to 255 characters, and a second OK is
    // needed to store them. The script waits for the box before it looks at the text, or it might
    // read it uncut.
    EXPECT_EQ(run({paste(t256), click(&layout::BuInfo::BtnOK), until([&] { return !yes.seen.empty(); }),
                   check([&] { afterCut = dlg()->BuInfoTxt->editBuffer(); }), click(&layout::BuInfo::BtnOK)},
                  &yes),
              std::string(255, 'y'));
    ASSERT_EQ(yes.seen.size(), 1u);
    EXPECT_EQ(yes.seen[0].title, QString::fromUtf8("Die Eingabe ist zu lang!"));
    EXPECT_EQ(yes.seen[0].text, QString::fromUtf8("Soll die Eingabe gekürzt werden?"));
    EXPECT_NE(yes.seen[0].defaultButton, yes.seen[0].buttons.value(0)) << "No preselected";
    EXPECT_EQ(afterCut, std::string(255, 'y'));
    }

    // No keeps the long text; OK asks again; Cancel then stores nothing new.
    {
    test::Boxes no;
    // The expected text is the one stored by the block above, which has to survive the cancelled
    // attempt. Each OK asks anew, so the script waits for one box and then for two.
    EXPECT_EQ(run({paste(t256), click(&layout::BuInfo::BtnOK), until([&] { return no.seen.size() == 1; }),
                   click(&layout::BuInfo::BtnOK), until([&] { return no.seen.size() == 2; }),
                   click(&layout::BuInfo::BtnCancel)},
                  &no),
              std::string(255, 'y'));
    EXPECT_EQ(no.seen.size(), 2u);
    }

    // Typing beyond the limit: the box, and the character goes again.
    test::Boxes info;
    std::string typed;
    // The 256th character is typed, not pasted, so the limit applies at once and not at OK. The
    // text is back at 255 before OK, which then saves without a question.
    EXPECT_EQ(run({paste(t255), key(Qt::Key_End), typeKeys("z"),
                   until([&] { return !info.seen.empty(); }), check([&] { typed = dlg()->BuInfoTxt->editBuffer(); }), click(&layout::BuInfo::BtnOK)},
                  &info),
              t255);
    EXPECT_EQ(typed, t255);
    ASSERT_EQ(info.seen.size(), 1u);
    EXPECT_EQ(info.seen[0].title, "Achtung");
}

TEST_F(BookInfoDialog, EnterSavesWithoutTheTrailingBreak) {
    // Enter first adds a break to the text and then saves it; that break is taken off on the way.
    EXPECT_EQ(run({typeKeys("eins"), key(Qt::Key_Return)}), "eins");
    // A break in the middle stays.
    EXPECT_EQ(run({paste("a\r\nb"), toEnd(), key(Qt::Key_Return)}), "a\r\nb")
        << "only the break at the end goes";
    // Enter after a text of full length saves it without asking to cut.
    test::Boxes boxes;
    // With the break of the Enter key the text is over 255 characters. The break must therefore be
    // removed before the length is measured, or a text of exactly 255 would bring up the question.
    EXPECT_EQ(run({paste(std::string(255, 'e')), toEnd(), key(Qt::Key_Return)}, &boxes),
              std::string(255, 'e'));
    EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(BookInfoDialog, EscapeCancelAndCloseNeverSave) {
    EXPECT_EQ(run({typeKeys("weg"), key(Qt::Key_Escape)}), "");
    // Has to be checked before the first successful save of this test, which creates the file.
    EXPECT_FALSE(std::filesystem::exists(dbe::resolveFile(dir + "ANNA2024.DBF"))) << "nothing created";
    EXPECT_EQ(run({typeKeys("weg"), click(&layout::BuInfo::BtnCancel)}), "");
    EXPECT_EQ(run({typeKeys("weg"), closeBox()}), "");
    // Stores a text, so that the Escape after it can show an existing text surviving, not just an
    // empty one staying empty.
    EXPECT_EQ(run({typeKeys("bleibt"), click(&layout::BuInfo::BtnOK)}), "bleibt");
    EXPECT_EQ(run({paste("anders"), key(Qt::Key_Escape)}), "bleibt") << "the stored text stays";
    // None of the ways out leaves the info table open.
    for (auto* w : dbe::workspace().usedAreas()) EXPECT_EQ(w->fileName().find("ANNA2024"), std::string::npos);
}

TEST_F(BookInfoDialog, FailedSaveSaysSoAndChangesNothing) {
    // A save that works comes first, so the file is there and the later failure is not about
    // creating it.
    EXPECT_EQ(run({typeKeys("alt"), click(&layout::BuInfo::BtnOK)}), "alt");
    // The booking is held elsewhere: its B cannot be rewritten.
    const int64_t other = book(7, ymd(2024, 6, 12), "13:00", "14:00");
    // run and stored now use this second booking, which has no text yet.
    rec = other;
    test::LockHolder hold(dbe::resolveFile(dir + "QVA2024.DBF"), other, false);
    // If the lock were not in place, the save would succeed and the test would say nothing about
    // failures.
    ASSERT_TRUE(hold.ok());
    test::Boxes boxes;
    run({typeKeys("neu"), click(&layout::BuInfo::BtnOK)}, &boxes);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("IC_ERROR")));
    EXPECT_EQ(boxes.seen[0].text,
              QString::fromUtf8("Buchungsinfo konnte wegen eines technischen Problems nicht gespeichert werden!"));
    hold.release();
    // Still no number in B, so the text from the failed save cannot be reached from the booking.
    EXPECT_EQ(stored(), "") << "the booking points to no text";
}

// Here the dialog is opened through AktBI, which is given no booking and chooses one for the
// logged-in user. The tests set the program's date and the bookings it has to choose from.
class AktBIChoice : public BookInfoDialog {};

TEST_F(AktBIChoice, LatestBookingUpToToday) {
    codDAT = DCOD(clock.day);
    book(7, ymd(2024, 6, 11), "07:00", "09:00");
    // Two bookings on the day before, so that once today's is gone the choice between them shows:
    // the later one, 09:00 to 11:30, has to win.
    book(7, ymd(2024, 6, 11), "09:00", "11:30");
    book(8, ymd(2024, 6, 12), "06:00", "07:00");  // another user's
    // Today's booking (rec) of 08:00-12:00 is the latest.
    std::string shown;
    // Joins the captions into one line, so each choice is checked with a single comparison. It
    // runs as a step, while the dialog is open.
    auto look = [&] {
        shown = dlg()->UsrFullName->caption.str() + ": " + dlg()->KommtZ->caption.str() + "-" + dlg()->GehtZ->caption.str() + " " +
                dlg()->BuDauer->caption.str() + " " + dlg()->BuBetreff->caption.str();
    };
    addUser("BEN", 8, "Ben", "Adler");
    onUser("BEN");  // AktBI puts the user table on the logged-in user
    {
        Script s({check(look), click(&layout::BuInfo::BtnCancel)});
        // Returns when the script has closed the dialog with Cancel, so the script is set up first
        // and asked afterwards whether it got to its end.
        AktBI(nullptr);
        EXPECT_TRUE(s.done());
    }
    EXPECT_EQ(shown, "Anna Berg: 08:00-12:00 4:00 Kundendienst, Nord,Wartung");

    // Without a booking today: yesterday's latest.
    dbe::DBSELECTAREA("ZE");
    dbe::DBGOTO(rec);
    // Deleting needs the record lock. With this booking gone, today has none left for Anna; Ben's
    // is of another user and must not be taken.
    ASSERT_TRUE(dbe::RLOCK());
    dbe::DBDELETE();
    DBCU();
    {
        Script s({check(look), click(&layout::BuInfo::BtnCancel)});
        AktBI(nullptr);
        EXPECT_TRUE(s.done());
    }
    EXPECT_EQ(shown, "Anna Berg: 09:00-11:30 2:30 Kundendienst, Nord,Wartung");

    // An open booking: duration "0:00".
    book(7, clock.day, "13:00", "");
    {
        Script s({check(look), click(&layout::BuInfo::BtnCancel)});
        AktBI(nullptr);
        EXPECT_TRUE(s.done());
    }
    // "Anna Berg: " is 11 characters long, the start time and the dash make it 17, and the blank
    // end time "  :  " fills it to 22. A blank follows, so the duration starts at 23.
    EXPECT_EQ(shown.substr(0, 22), "Anna Berg: 13:00-  :  ");
    EXPECT_EQ(shown.substr(23, 4), "0:00");
}

// The subject line joins the name and the info lines that are there.
TEST_F(AktBIChoice, TheSubjectLineLeavesNoCommaForAnEmptyInfoLine) {
    // The date has to be set in each test, as AktBI looks for bookings up to it.
    codDAT = DCOD(clock.day);
    struct Case {
        const char *info1, *info2, *shown;
    } cases[] = {
        {"Nord", "Wartung", "Kundendienst, Nord,Wartung"},
        {"", "", "Kundendienst"},
        {"Nord", "", "Kundendienst, Nord"},
        {"", "Wartung", "Kundendienst, Wartung"},
    };
    // Each round rewrites the info lines of the one subject record that the booking refers to,
    // then opens the dialog again to see the new line.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.info1) + "|" + c.info2);
        dbe::DBSELECTAREA("BZ");
        dbe::DBGOTOP();
        // The table is shared, so the record is locked before its fields are written.
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("INFO1", xb::Value(c.info1));
        dbe::fieldPut("INFO2", xb::Value(c.info2));
        DBCU();
        std::string shown;
        Script s({check([&] { shown = dlg()->BuBetreff->caption.str(); }), click(&layout::BuInfo::BtnCancel)});
        AktBI(nullptr);
        EXPECT_TRUE(s.done());
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(AktBIChoice, NoBookingShowsNothing) {
    codDAT = DCOD(clock.day);
    userKZ = UCod(9);  // a user without bookings
    // The step waits for a dialog and would report a failure if one came. As none does, it never
    // runs and the script stays unfinished, which is the result wanted here.
    Script s({check([] { ADD_FAILURE() << "no dialog expected"; })});
    AktBI(nullptr);
    EXPECT_FALSE(s.done());
    EXPECT_EQ(shownBookingInfoDialog(), nullptr);
}

}  // namespace
}  // namespace pyx
