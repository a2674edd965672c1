// The single-booking dialog's layout offscreen: the tab order, the buffer
// lengths and the close that OK posts without edit controls.
#include <filesystem>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "bookings/bookinglayout.h"
#include "bookings/subjectsle.h"
#include "platform/gui/constants.h"
#include "support/bookings_env.h"
#include "ui/datesle.h"

namespace pyx {
namespace {

// Each test gets its own dialog, created and shown without a booking behind it. Keys and clicks go
// in through Qt; serve() then takes the resulting program events from the queue and hands them to
// their objects, and tab() relies on that before it reads the focus.
class BookingLayout : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        dlg = std::make_unique<layout::ZeitB1g>();
        dlg->create();
        dlg->show();
        gui::test::processQtEvents(5);
    }
    void TearDown() override {
        // The dialog goes first, while what the base fixture set up still stands.
        dlg.reset();
        BookingsTest::TearDown();
    }
    // Serves the program's events for a while, as a dialog loop would; the
    // last event seen.
    int serve(int rounds = 20, int until = -1) {
        int last = gui::xbe_None;
        for (int i = 0; i < rounds; ++i) {
            xb::Value mp1, mp2;
            gui::XbpWindow* obj = nullptr;
            const int n = gui::AppEvent(mp1, mp2, obj, 1);
            // An empty round still counts, so the loop ends after the given rounds even if nothing
            // arrives.
            if (n == gui::xbe_None) continue;
            last = n;
            // The awaited event is returned before HandleEvent sees it, so a close is reported but
            // not carried out.
            if (n == until) return n;
            gui::HandleEvent(obj, n, mp1, mp2);
        }
        return last;
    }
    // The control that has the focus after Tab.
    gui::XbpWindow* tab() {
        QWidget* w = QApplication::focusWidget();
        // ASSERT_NE would not compile in a function that returns a value, hence the separate null
        // check below.
        EXPECT_NE(w, nullptr);
        if (w) QTest::keyClick(w, Qt::Key_Tab);
        serve();
        return gui::SetAppFocus();
    }
    std::unique_ptr<layout::ZeitB1g> dlg;
};

TEST_F(BookingLayout, TabRunsDateSubjectStartEndInfoOkCancel) {
    gui::SetAppFocus(dlg->Dt);
    gui::test::processQtEvents(2);
    ASSERT_EQ(gui::SetAppFocus(), dlg->Dt);
    std::vector<gui::XbpWindow*> seen;
    // Seven Tabs for seven controls: the last one must lead back to the date field, which shows
    // that the order is a closed ring.
    for (int i = 0; i < 7; ++i) seen.push_back(tab());
    const std::vector<gui::XbpWindow*> want = {dlg->Betreff, dlg->vonZ,      dlg->bisZ, dlg->BuInfoTxt,
                                               dlg->BtnOK,   dlg->BtnCancel, dlg->Dt};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(dlg->BuInfoTxt->editBuffer(), "") << "Tab left the info text without a tab character";

    EXPECT_EQ(dlg->Dt->bufferLength, 10);
    EXPECT_EQ(dlg->Betreff->bufferLength, 48);
    EXPECT_EQ(dlg->vonZ->bufferLength, 5);
    EXPECT_EQ(dlg->bisZ->bufferLength, 5);
    // Eight characters go into a field of five, so the buffer must come out cut to five.
    dlg->vonZ->setData(xb::Value("08:00:00"));
    EXPECT_EQ(dlg->vonZ->editBuffer().size(), 5u);
    EXPECT_EQ(dlg->getTitle(), "ZeitB1g");
    EXPECT_EQ(dlg->drawingArea()->currentSize(), (gui::Size{424, 368}));

    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    dlg->widget()->window()->grab().save(QString::fromStdString(out + "/single_booking_layout.png"));
}

TEST_F(BookingLayout, OkWithoutEditControlsPostsTheClose) {
    // The link stands in for a write-back: if OK calls it, the test fails.
    dlg->vonZ->dataLink = [](std::vector<xb::Value>&) -> xb::Value {
        ADD_FAILURE() << "a field outside editControls was written back";
        return xb::Value("");
    };
    QTest::mouseClick(static_cast<QPushButton*>(dlg->BtnOK->widget()), Qt::LeftButton);
    EXPECT_EQ(serve(50, gui::xbeP_Close), gui::xbeP_Close);
}

}  // namespace
}  // namespace pyx
