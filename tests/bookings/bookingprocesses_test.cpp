// Two workstations on one data directory. The first holds the single-booking
// dialog open on booking X; a second process (this test executable started
// again, running the OtherWorkstation cases on the same directory) cannot open
// X, its delete of X offers a retry and leaves X, and its new booking that
// overlaps a booking the first committed is refused. Once the first cancels,
// the second changes X.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <QPushButton>
#include <QTest>

#include "bookings/bookingform.h"
#include "bookings/bookinglist.h"
#include "bookings/bookingsave.h"
#include "dialogs/confirm.h"
#include "platform/xbase/rtl.h"
#include "support/bookinglist_env.h"
#include "ui/vykbrowse.h"

namespace pyx {
namespace {

using test::qtext;
using test::ymd;

constexpr const char* kDirVar = "PYX_ZBU_OTHER_DIR";

// Runs this executable's case of the other workstation; its exit status.
int runOther(const std::string& dir, const std::string& testCase) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(kDirVar, dir.c_str(), 1);
        const std::string filter = "--gtest_filter=ZBuOtherWorkstation." + testCase;
        execl("/proc/self/exe", "test_bookings", filter.c_str(), "--gtest_also_run_disabled_tests",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

BookingWorkingRecord booking(xb::Date day, const char* s, const char* e) {
    BookingWorkingRecord d;
    d.datum = day;
    d.von = s;
    d.bis = e;
    return d;
}

// Puts the list's cursor on the booking starting at that time on 14 Mar.
void cursorOn(BookingListWindow* w, const char* start) {
    dbe::DBSELECTAREA(w->ZE_);
    ZBuSuche(w->cUKz, ymd(2025, 3, 14), w->oBrowse, w->ZE_);
    while (!dbe::Eof() && ZBuAnfZAn() != start) w->oBrowse->down(), w->oBrowse->forceStable();
}

class ZBuTwoProcesses : public test::ZeitBuTest {};

TEST_F(ZBuTwoProcesses, TheOpenBookingIsKeptFromTheOtherWorkstation) {
    openTables();
    book(1, ymd(2025, 3, 14), "08:00", "10:00");
    dbe::DBCLOSEALL();
    BookingListWindow* w = ZeitBu("EMP1");
    gui::test::drain();
    ASSERT_NE(w, nullptr);
    // This workstation commits a booking, then opens X.
    dbe::DBSELECTAREA(w->ZE_);
    ASSERT_TRUE(ZBu1gSave(w, w->oBrowse, true, w->cUKz, booking(ymd(2025, 3, 14), "12:00", "13:00"),
                          xb::Value(w->UD_), xb::Value(w->BZ_), w->BI_));
    cursorOn(w, "08:00");
    ZeitBu1g(w, w->oBrowse, 0, w->cUKz, w->ZE_, w->BZ_, w->UD_, w->BI_, w->ZBu1gPos);
    gui::test::drain();
    ZeitB1g* d = shownSingleBookingDialog();
    ASSERT_NE(d, nullptr);

    EXPECT_EQ(runOther(dir, "KeptOff"), 0) << "see the other workstation's output above";

    QTest::mouseClick(static_cast<QPushButton*>(d->BtnCancel->widget()), Qt::LeftButton);
    gui::test::drain();
    ASSERT_EQ(shownSingleBookingDialog(), nullptr);
    EXPECT_EQ(runOther(dir, "ChangesAfterCancel"), 0) << "see the other workstation's output above";

    cursorOn(w, "08:00");
    ASSERT_FALSE(dbe::Eof());
    EXPECT_EQ(ZBuEndZAn(), "11:00") << "the other workstation's change is read here";
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
    gui::test::drain();
}

// The second workstation: runs only when started by the case above.
class ZBuOtherWorkstation : public test::ZeitBuTest {
protected:
    void SetUp() override {
        const char* other = getenv(kDirVar);
        if (!other) GTEST_SKIP() << "started by ZBuTwoProcesses only";
        ZeitBuTest::SetUp();
        c_DatP = other;
        setTonePlayer([](int, int) {});
        w = ZeitBu("EMP1");
        gui::test::drain();
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        if (!getenv(kDirVar)) return;
        if (BookingListWindow* l = shownBookingList()) {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, l);
            gui::test::drain();
        }
        setTonePlayer({});
        c_DatP = dir;
        ZeitBuTest::TearDown();
    }
    BookingListWindow* w = nullptr;
};

TEST_F(ZBuOtherWorkstation, KeptOff) {
    cursorOn(w, "08:00");
    ASSERT_FALSE(dbe::Eof());
    const int64_t x = dbe::RECNO();
    {
        test::Boxes boxes;
        ZeitBu1g(w, w->oBrowse, 0, w->cUKz, w->ZE_, w->BZ_, w->UD_, w->BI_, w->ZBu1gPos);
        gui::test::drain();
        EXPECT_EQ(shownSingleBookingDialog(), nullptr);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, qtext(llr("BUDATGES_FT")));
        EXPECT_EQ(boxes.seen[0].text, qtext(llr("BUNIBEARB")));
    }
    {
        // Yes to the question, then Cancel on the retry offer.
        test::Boxes boxes([](const gui::test::SeenBox& b) {
            if (b.text == qtext(llr("IC_DSLOESCHEN"))) return b.buttons.value(0);  // Yes
            return b.buttons.value(1);                                           // Cancel
        });
        dbe::DBSELECTAREA(w->ZE_);
        ZBuLoe(w, w->oBrowse, w->UD_);
        ASSERT_EQ(boxes.seen.size(), 2u);
        EXPECT_EQ(boxes.seen[1].text, qtext(llr("IC_DSNIGELOE")));
        EXPECT_TRUE(boxes.seen[1].buttons.size() == 2) << "retry offered";
        dbe::WorkArea& ze = dbe::workspace().area(w->ZE_);
        ze.goTo(x);
        EXPECT_FALSE(ze.deleted()) << "X stays";
    }
    {
        test::Boxes boxes;
        dbe::DBSELECTAREA(w->ZE_);
        EXPECT_FALSE(ZBu1gSave(w, w->oBrowse, true, w->cUKz, booking(ymd(2025, 3, 14), "12:30", "13:30"),
                               xb::Value(w->UD_), xb::Value(w->BZ_), w->BI_));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, qtext(llr("BUUEBERSCH_I")));
    }
}

TEST_F(ZBuOtherWorkstation, ChangesAfterCancel) {
    cursorOn(w, "08:00");
    ASSERT_FALSE(dbe::Eof());
    test::Boxes boxes;
    ZeitBu1g(w, w->oBrowse, 0, w->cUKz, w->ZE_, w->BZ_, w->UD_, w->BI_, w->ZBu1gPos);
    gui::test::drain();
    ZeitB1g* d = shownSingleBookingDialog();
    ASSERT_NE(d, nullptr);
    d->bisZ->setData(xb::Value("11:00"));
    d->BtnOK->enable();
    QTest::mouseClick(static_cast<QPushButton*>(d->BtnOK->widget()), Qt::LeftButton);
    gui::test::drain();
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(shownSingleBookingDialog(), nullptr) << "saved";
}

}  // namespace
}  // namespace pyx
