// The hourly-rate change over a real time-booking file: which bookings
// change, in which order, and bookings another process holds.
#include <filesystem>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "bookings/ratechange.h"
#include "platform/gui/constants.h"
#include "platform/gui/window.h"
#include "platform/xbase/rtl.h"
#include "support/bookings_env.h"
#include "support/child_holder.h"
#include "support/script.h"
#include "ui/busy.h"
#include "ui/datesle.h"

namespace pyx {
namespace {

using test::ymd;

// Another workstation holding booking records until it goes.
class HeldElsewhere : public test::ChildHolder {
public:
    // The base gets one function to run. Its result is true when every listed record could be
    // locked; a single refusal makes it false, and held() passes that on.
    HeldElsewhere(std::string file, std::vector<int64_t> recnos)
        : ChildHolder([&] {
              dbe::DBCLOSEALL();
              // Opened in a new area, shared and writable. An exclusive open would collide with
              // the test's own open ZE, and record locks would no longer decide anything.
              dbe::DBUSEAREA(true, "", file, "HOLD", true, false);
              bool ok = true;
              // With a record number DBRLOCK adds to the locks already held, so the records stay
              // locked together. RLOCK would drop the earlier ones.
              for (int64_t r : recnos)
                  if (!dbe::DBRLOCK(r)) ok = false;
              return ok;
          }) {}
    bool held() const { return ok(); }
};

// Employee 7 has bookings on 3, 4 and 6 June at rate 20, employee 8 has one on 4 June without a
// rate. 5 June stays empty, because one check needs a day without bookings.
class RateWalk : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        openUD({{"ANNA", 7}, {"BEN", 8}});
        openZE();
        for (int d : {3, 4, 6}) recs.push_back(book(7, ymd(2024, 6, d), "08:00", "12:00"));
        // Lies inside the range the tests change, so a walk that ignored the employee would show
        // up here.
        other = book(8, ymd(2024, 6, 4), "08:00", "12:00");
        // The calls below act on the current area, so ZE has to be selected before the records are
        // visited by number.
        dbe::DBSELECTAREA("ZE");
        dbe::ordSetFocus(1);
        for (int64_t r : recs) {
            dbe::DBGOTO(r);
            // The file is shared, so the record is locked before a field is written.
            ASSERT_TRUE(dbe::RLOCK());
            dbe::fieldPut("D", xb::Value(CODSSATZ(20)));
            // Commit comes before unlock, so that the new rate is written out by the time another
            // process can take the record.
            dbe::DBCOMMIT();
            dbe::DBUNLOCK();
        }
    }
    // Days are in June 2024, both ends included. The two lists are cleared first, so a second walk
    // in the same test records only its own steps.
    RateChange walk(double rate, int from, int to) {
        onUser("ANNA");
        fractions.clear();
        order.clear();
        return StdSatzWalk(xb::Value("UD"), xb::Value("ZE"), rate, ymd(2024, 6, from), ymd(2024, 6, to),
                           [this](double f) {
                               fractions.push_back(f);
                               // Read inside the callback, where ZE is current and stands on the
                               // booking just handled; this is how the order of the walk becomes
                               // visible.
                               order.push_back(dbe::RECNO());
                               return 1;
                           });
    }
    // Reads through the area object without selecting it, but does move ZE's record pointer. Check
    // the position before calling this. The result is the stored text, so compare it with
    // CODSSATZ(...) or with four blanks.
    std::string rateOf(int64_t r) {
        dbe::WorkArea* a = dbe::workspace().findAlias("ZE");
        a->goTo(r);
        return a->get("D").str();
    }
    // Kept in time order: tests use the index as the position in the walk.
    std::vector<int64_t> recs;
    int64_t other = 0;
    std::vector<double> fractions;
    std::vector<int64_t> order;
};

TEST_F(RateWalk, TheRangeChangesInTimeOrderOthersKeepTheirRate) {
    const RateChange r = walk(25.5, 4, 6);
    EXPECT_EQ(r.changed, 2);
    EXPECT_EQ(r.notChanged, 0);
    EXPECT_EQ(order, (std::vector<int64_t>{recs[1], recs[2]}));
    ASSERT_EQ(fractions.size(), 2u);
    // Progress counts days of the range, not bookings: 4 to 6 June is three days, so the booking
    // on the 4th gives 1/3 and the one on the 6th gives 3/3. Counting bookings would give 1/2
    // first.
    EXPECT_DOUBLE_EQ(fractions[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(fractions[1], 1.0);
    EXPECT_EQ(rateOf(recs[0]), CODSSATZ(20));
    EXPECT_EQ(rateOf(recs[1]), CODSSATZ(25.5));
    EXPECT_EQ(rateOf(recs[2]), CODSSATZ(25.5));
    EXPECT_EQ(rateOf(other), "    ") << "another employee's booking";
    // The walk must leave no record locked behind it.
    EXPECT_TRUE(dbe::DBRLOCKLIST().arr()->empty());

    EXPECT_EQ(walk(0, 3, 3).changed, 1);
    EXPECT_EQ(rateOf(recs[0]), "    ") << "rate 0 blanks D";
    EXPECT_EQ(walk(30, 5, 5).changed, 0) << "a day without bookings";
}

TEST_F(RateWalk, BookingsHeldByAnotherProcessAreCountedNotChanged) {
    // Declared outside the block because the holder goes at the closing brace, and the results are
    // checked after that.
    RateChange r;
    {
        HeldElsewhere other(dbe::workspace().findAlias("ZE")->fileName(), {recs[1], recs[2]});
        ASSERT_TRUE(other.held());
        r = walk(40, 4, 6);
    }
    EXPECT_EQ(r.changed, 0);
    EXPECT_EQ(r.notChanged, 2);
    EXPECT_EQ(rateOf(recs[1]), CODSSATZ(20));
}

}  // namespace
}  // namespace pyx

namespace pyx {
namespace {

// The rate dialog offscreen while its loop runs.
class RateDialog : public RateWalk {
protected:
    // Runs the dialog to its end while the steps act on it. A step needs the dialog shown and no
    // message box open. Both values and result are written for the caller to check.
    void runDialog(std::vector<std::function<bool()>> steps, xb::Value& values, bool& result) {
        // Taken before the move below, after which the size of steps can't be relied on.
        const size_t count = steps.size();
        test::Script s(std::move(steps), [] { return shownRateDialog() && test::Script::noMessageBox(); });
        onUser("ANNA");
        result = SSAeDlg(nullptr, xb::Value("UD"), values);
        // Fails when the dialog closed before every step had its turn.
        EXPECT_EQ(s.at(), count);
    }
};

TEST_F(RateDialog, CommaRateIsFormattedAndAReversedRangeRefused) {
    xb::Value values = xb::Value::array({xb::Value(20.0), xb::Value(ymd(2024, 6, 4)), xb::Value(ymd(2024, 6, 6))});
    test::Boxes boxes;
    std::string shown;
    bool ok = false;
    runDialog({[&] {
                   ZBuStdSatzDlg* d = shownRateDialog();
                   d->StdSatz->setData(xb::Value("12,5"));
                   gui::SetAppFocus(d->vDt);
                   // Losing the focus is what formats the rate, so the event is handed to the
                   // field directly before its text is read.
                   d->StdSatz->handleEvent(gui::xbeP_KillInputFocus, {}, {});
                   shown = xb::alltrim(d->StdSatz->editBuffer());
                   // 9 June is after the end date of 6 June, so the OK below must be refused and
                   // the dialog stay open.
                   d->vDt->setData(xb::Value(xb::dtoc(ymd(2024, 6, 9))));
                   const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
                   std::filesystem::create_directories(out);
                   // Nothing compares the picture; it shows the dialog with the reversed range
                   // still in its fields.
                   d->widget()->window()->grab().save(QString::fromStdString(out + "/rate_dialog.png"));
                   QTest::mouseClick(static_cast<QPushButton*>(d->BtnOK->widget()), Qt::LeftButton);
                   return true;
               },
               [&] {
                   // One box so far, from the refused OK. The second try starts on 5 June, which
                   // lies before the 6th and is accepted.
                   EXPECT_EQ(boxes.seen.size(), 1u);
                   ZBuStdSatzDlg* d = shownRateDialog();
                   d->vDt->setData(xb::Value(xb::dtoc(ymd(2024, 6, 5))));
                   QTest::mouseClick(static_cast<QPushButton*>(d->BtnOK->widget()), Qt::LeftButton);
                   return true;
               }},
              values, ok);
    EXPECT_EQ(shown, "12,50");
    ASSERT_GE(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("DATUNKORR_I")));
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ((*values.arr())[0].num(), 12.5);
    EXPECT_EQ((*values.arr())[1].date(), ymd(2024, 6, 5));
}

// A rate of a thousand and more is shown with a point between thousands and
// taken back as the number shown, in either language's form.
TEST_F(RateDialog, ARateOverAThousandIsTakenBackAsShown) {
    // The point separates thousands in "1.234,50" but decimals in "1234.5"; each of the three must
    // end as 1234.5.
    for (const char* typed : {"1234,5", "1.234,50", "1234.5"}) {
        SCOPED_TRACE(typed);
        // Built anew for each form, since the dialog writes its result into the array.
        xb::Value values =
            xb::Value::array({xb::Value(20.0), xb::Value(ymd(2024, 6, 4)), xb::Value(ymd(2024, 6, 6))});
        std::string shown;
        bool ok = false;
        runDialog({[&] {
                      ZBuStdSatzDlg* d = shownRateDialog();
                      d->StdSatz->setData(xb::Value(std::string(typed)));
                      gui::SetAppFocus(d->vDt);
                      d->StdSatz->handleEvent(gui::xbeP_KillInputFocus, {}, {});
                      shown = xb::alltrim(d->StdSatz->editBuffer());
                      QTest::mouseClick(static_cast<QPushButton*>(d->BtnOK->widget()), Qt::LeftButton);
                      return true;
                  }},
                  values, ok);
        EXPECT_EQ(shown, "1.234,50");
        EXPECT_TRUE(ok);
        EXPECT_DOUBLE_EQ((*values.arr())[0].num(), 1234.5);
    }
}

// Enter in the rate field confirms, Esc cancels, as the two buttons do.
TEST_F(RateDialog, EnterConfirmsAndEscCancels) {
    for (const bool enter : {true, false}) {
        xb::Value values =
            xb::Value::array({xb::Value(20.0), xb::Value(ymd(2024, 6, 4)), xb::Value(ymd(2024, 6, 6))});
        bool sent = false, stuck = false;
        int ticks = 0;
        QTimer t;
        t.setInterval(20);
        QObject::connect(&t, &QTimer::timeout, [&] {
            ZBuStdSatzDlg* d = shownRateDialog();
            if (!d || qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
            if (!sent) {
                // Set before the key goes out, so a tick arriving while it is handled doesn't send
                // it again.
                sent = true;
                QWidget* f = QApplication::focusWidget();
                QTest::keyClick(f ? f : d->widget(), enter ? Qt::Key_Return : Qt::Key_Escape);
            } else if (++ticks == 50) {
                // 50 ticks of 20 ms, about a second after the key. The dialog is then closed by an
                // event, so that SSAeDlg returns and the test fails instead of hanging.
                stuck = true;
                gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
            }
        });
        t.start();
        onUser("ANNA");
        const bool confirmed = SSAeDlg(nullptr, xb::Value("UD"), values);
        EXPECT_FALSE(stuck) << (enter ? "Enter" : "Esc") << " left the dialog open";
        EXPECT_EQ(confirmed, enter);
    }
}

// The whole change as the list's rate button runs it: the dialog confirmed
// through its fields, the walk with its busy window, the report box.
class RateChangeRun : public RateWalk {
protected:
    // Confirms rate and range; returns every box seen, answered by answer.
    std::vector<gui::test::SeenBox> change(const std::string& rate, int from, int to,
                                           std::function<QString(const gui::test::SeenBox&)> answer = {}) {
        test::Boxes boxes(std::move(answer));
        bool confirmed = false;
        QTimer t;
        t.setInterval(20);
        QObject::connect(&t, &QTimer::timeout, [&] {
            ZBuStdSatzDlg* d = shownRateDialog();
            if (confirmed || !d || qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
            confirmed = true;
            d->StdSatz->setData(xb::Value(rate));
            d->vDt->setData(xb::Value(xb::dtoc(ymd(2024, 6, from))));
            d->bDt->setData(xb::Value(xb::dtoc(ymd(2024, 6, to))));
            QTest::mouseClick(static_cast<QPushButton*>(d->BtnOK->widget()), Qt::LeftButton);
        });
        t.start();
        onUser("ANNA");
        dbe::DBSELECTAREA("ZE");
        // Gives the run a known area and record to come back to, checked after StdSatzA returns.
        dbe::DBGOTO(recs[0]);
        StdSatzA(nullptr, nullptr, xb::Value("UD"), xb::Value("ZE"));
        EXPECT_TRUE(confirmed);
        EXPECT_EQ(dbe::ALIAS(), "ZE") << "the caller's area selected again";
        EXPECT_EQ(dbe::RECNO(), recs[0]) << "back on the booking it stood on";
        return boxes.seen;
    }
    // Call with ZE selected and in rising time order, or recs no longer matches the order of the
    // walk. The booking starts at rate 20 like those from SetUp.
    void addBooking(int day, const char* start, const char* end) {
        recs.push_back(book(7, ymd(2024, 6, day), start, end));
        dbe::DBGOTO(recs.back());
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("D", xb::Value(CODSSATZ(20)));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
};

TEST_F(RateChangeRun, BothBookingsHeldElsewhereGiveTheWarningWithTheirNumber) {
    std::vector<gui::test::SeenBox> seen;
    {
        HeldElsewhere other(dbe::workspace().findAlias("ZE")->fileName(), {recs[1], recs[2]});
        ASSERT_TRUE(other.held());
        seen = change("40", 4, 6);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, test::qtext(llr("STDAEND_I")));
    EXPECT_EQ(seen[0].text, test::qtext("2 " + llr("DSNIGEAEN_I")));
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
    // Covers the booking of 3 June too, which was neither held nor in the range.
    for (int64_t r : recs) EXPECT_EQ(rateOf(r), CODSSATZ(20)) << r;
}

// The busy window's cancel button pressed while the walk runs, the question
// answered Yes: the walk stops, and the report counts what it changed.
TEST_F(RateChangeRun, ACancelledWalkReportsTheChangesMadeSoFar) {
    // Each event ahead of the cancel costs a step: a walk long enough.
    for (int d = 7; d <= 30; ++d) {
        addBooking(d, "08:00", "12:00");
        addBooking(d, "13:00", "17:00");
    }
    bool pressed = false;
    QTimer canceller;
    // An interval of 0 fires as soon as the event loop has nothing else waiting, so the press
    // comes early in the walk.
    canceller.setInterval(0);
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (pressed) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* busy = dynamic_cast<InArb*>(gui::XbpWindow::fromWidget(w));
            if (!busy || !w->isVisible()) continue;
            // Set before the click, because ticks can go on arriving while the click is handled.
            pressed = true;
            QTest::mouseClick(static_cast<QPushButton*>(busy->BtnCancel->widget()), Qt::LeftButton);
            return;
        }
    });
    canceller.start();
    const QString yes = test::qtext(llr("IC_JA"));
    const auto seen = change("40", 3, 30, [&](const gui::test::SeenBox& b) {
        // A box without a Yes button gets the empty answer.
        return b.buttons.contains(yes) ? yes : QString();
    });
    EXPECT_TRUE(pressed);
    // Changed in time order up to the cancel; the rest keep their rate.
    int changed = 0;
    while (changed < int(recs.size()) && rateOf(recs[size_t(changed)]) == CODSSATZ(40)) ++changed;
    // The count above stops at the first booking without the new rate. From there on each must
    // still have the old one, so a gap in the changed run fails here.
    for (size_t i = size_t(changed); i < recs.size(); ++i) EXPECT_EQ(rateOf(recs[i]), CODSSATZ(20)) << i;
    EXPECT_GE(changed, 1);
    EXPECT_LT(changed, int(recs.size())) << "the walk went on after the cancel";
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].icon, QMessageBox::Question) << "the cancel is asked first";
    EXPECT_EQ(seen[1].title, test::qtext(llr("STDAEND_I")));
    // The number in the report is compared with the count read back from the file, not with one
    // the walk returned.
    EXPECT_EQ(seen[1].text, test::qtext(llr("IC_ESWURDEN") + std::to_string(changed) + llr("IC_DSN") +
                                        llr("IC_DSGEAENDERT")));
    EXPECT_EQ(seen[1].icon, QMessageBox::Information);
    EXPECT_TRUE(dbe::DBRLOCKLIST().arr()->empty());
}

}  // namespace
}  // namespace pyx
