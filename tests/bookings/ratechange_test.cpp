// The hourly-rate change over a real time-booking file: which bookings
// change, in which order, and bookings another process holds.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "bookings/ratechange.h"
#include "platform/gui/constants.h"
#include "ui/datesle.h"
#include "bookings_env.h"
#include "platform/xbase/rtl.h"

namespace pyx {
namespace {

using test::ymd;

class RateWalk : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        openUD({{"ANNA", 7}, {"BEN", 8}});
        openZE();
        for (int d : {3, 4, 6}) recs.push_back(book(7, ymd(2024, 6, d), "08:00", "12:00"));
        other = book(8, ymd(2024, 6, 4), "08:00", "12:00");
        dbe::DBSELECTAREA("ZE");
        dbe::ordSetFocus(1);
        for (int64_t r : recs) {
            dbe::DBGOTO(r);
            ASSERT_TRUE(dbe::RLOCK());
            dbe::fieldPut("D", xb::Value(CODSSATZ(20)));
            dbe::DBCOMMIT();
            dbe::DBUNLOCK();
        }
    }
    RateChange walk(double rate, int from, int to) {
        onUser("ANNA");
        fractions.clear();
        order.clear();
        return StdSatzWalk(xb::Value("UD"), xb::Value("ZE"), rate, ymd(2024, 6, from), ymd(2024, 6, to),
                           [this](double f) {
                               fractions.push_back(f);
                               order.push_back(dbe::RECNO());
                               return 1;
                           });
    }
    std::string rateOf(int64_t r) {
        dbe::WorkArea* a = dbe::workspace().findAlias("ZE");
        a->goTo(r);
        return a->get("D").str();
    }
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
    EXPECT_DOUBLE_EQ(fractions[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(fractions[1], 1.0);
    EXPECT_EQ(rateOf(recs[0]), CODSSATZ(20));
    EXPECT_EQ(rateOf(recs[1]), CODSSATZ(25.5));
    EXPECT_EQ(rateOf(recs[2]), CODSSATZ(25.5));
    EXPECT_EQ(rateOf(other), "    ") << "another employee's booking";
    EXPECT_TRUE(dbe::DBRLOCKLIST().arr()->empty());

    EXPECT_EQ(walk(0, 3, 3).changed, 1);
    EXPECT_EQ(rateOf(recs[0]), "    ") << "rate 0 blanks D";
    EXPECT_EQ(walk(30, 5, 5).changed, 0) << "a day without bookings";
}

TEST_F(RateWalk, BookingsHeldByAnotherProcessAreCountedNotChanged) {
    const std::string file = dbe::workspace().findAlias("ZE")->fileName();
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
        char ok = '0';
        try {
            dbe::DBCLOSEALL();
            dbe::DBUSEAREA(true, "", file, "HOLD", true, false);
            ok = dbe::DBRLOCK(recs[1]) && dbe::DBRLOCK(recs[2]) ? '1' : '0';
        } catch (...) {
        }
        (void)!write(ready[1], &ok, 1);
        char c;
        (void)!read(go[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    const RateChange r = walk(40, 4, 6);
    (void)!write(go[1], "x", 1);
    int status = 0;
    waitpid(kid, &status, 0);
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
    void runDialog(std::vector<std::function<bool()>> steps, xb::Value& values, bool& result) {
        size_t next = 0;
        QTimer t;
        t.setInterval(20);
        QObject::connect(&t, &QTimer::timeout, [&] {
            if (next >= steps.size() || !openRateDialog() ||
                qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                return;
            if (steps[next]()) ++next;
        });
        t.start();
        onUser("ANNA");
        result = SSAeDlg(nullptr, xb::Value("UD"), values);
        EXPECT_EQ(next, steps.size());
    }
};

TEST_F(RateDialog, CommaRateIsFormattedAndAReversedRangeRefused) {
    xb::Value values = xb::Value::array({xb::Value(20.0), xb::Value(ymd(2024, 6, 4)), xb::Value(ymd(2024, 6, 6))});
    test::Boxes boxes;
    std::string shown;
    bool ok = false;
    runDialog({[&] {
                   ZBuStdSatzDlg* d = openRateDialog();
                   d->StdSatz->setData(xb::Value("12,5"));
                   gui::SetAppFocus(d->vDt);
                   d->StdSatz->handleEvent(gui::xbeP_KillInputFocus, {}, {});
                   shown = xb::alltrim(d->StdSatz->editBuffer());
                   d->vDt->setData(xb::Value(xb::dtoc(ymd(2024, 6, 9))));
                   const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
                   std::filesystem::create_directories(out);
                   d->widget()->window()->grab().save(QString::fromStdString(out + "/rate_dialog.png"));
                   QTest::mouseClick(static_cast<QPushButton*>(d->BtnOK->widget()), Qt::LeftButton);
                   return true;
               },
               [&] {
                   EXPECT_EQ(boxes.seen.size(), 1u);
                   ZBuStdSatzDlg* d = openRateDialog();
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

}  // namespace
}  // namespace pyx
