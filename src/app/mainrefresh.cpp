/*
 * Brings the main window into line with the user's time booking and with the clock. AktPyxDt asks
 * OFFENEZE for the state of the booking, sets buttons and status text from the answer, and leaves
 * the start time in the cargo of AktDauer. ChkUhrzeit picks up that cargo on a timer tick and
 * turns it into the running duration. Both also use codDAT: the tick renews it, and the booking
 * search takes it as its day.
 */
#include "app/mainrefresh.h"

#include "app/entries.h"
#include "app/mainmenu.h"
#include "app/mainvars.h"
#include "app/mainwin.h"
#include "app/permissions.h"
#include "common/timecalc.h"
#include "platform/gui/app.h"
#include "platform/gui/menu.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/openbook.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/usersettings.h"
#include "records/zebook.h"
#include "tables/globals.h"

namespace pyx::app {

namespace {

// The picture of the clock-in button: start (nothing running) or change.
void setClockInBitmaps(VykPushButton* b, int first) {
    // The three pictures have consecutive numbers: 304 gives 304, 305 and 306, while 301 gives
    // 301, 302 and 303.
    b->nBmpStandard = first;
    b->nBmpHilite = first + 1;
    b->nBmpPressed = first + 2;
    b->setCaption(xb::Value(first));
    b->invalidateRect();
}

bool isNegative(const std::string& duration) { return !duration.empty() && duration.front() == '-'; }

}  // namespace

void AktPyxDt(std::optional<bool> lNewUser, std::optional<bool> lTimer, std::optional<bool> lTickNow) {
    NewForm* oDlg = mainWindow();
    if (!oDlg) return;
    // The period in force stands always after the user, so a reader knows
    // which year's bookings he sees and books.
    std::string status = c_UsrID + "  | " + PeriName + "  |";
    const bool newUser = lNewUser.value_or(false);
    const bool timer = lTimer.value_or(true);
    const bool tickNow = lTickNow.value_or(false);

    // A result above 0 is treated as an open booking and OZE_CLOSED as a finished one; with other
    // results the status text ends after the period.
    const int nRes = OFFENEZE(userKZ, codDAT);
    const xb::Date today = xb::today();

    if (AktPeri) {
        if (zErlaubt(5, 1, xb::Value(false))) {
            oDlg->EZB1->show();
            oDlg->EZB2->show();
            oDlg->EZB3->show();
        } else {
            oDlg->EZB1->hide();
            oDlg->EZB2->hide();
            oDlg->EZB3->hide();
        }
        if (nRes > 0) {
            setClockInBitmaps(oDlg->EZB1, 304);
            oDlg->EZB1->disable();
            oDlg->EZB1->enable();
            oDlg->EZB3->enable();
            const std::string start = ZBUANFZ();
            const std::string end = ZBUENDZ();
            const xb::Date day = ZBUDATUM();
            const std::string subject = xb::alltrim(EBEZ(xb::val(INT2DEC(ZBUBEZCOD()))));
            status += " ";
            if (day != today) status += ZBUDTSTR() + " ";
            status += start + " - " + end + "  " + subject;
            // An end that GTZEIT does not accept means the booking is still running, so its start
            // becomes the value ChkUhrzeit counts from.
            if (!GTZEIT(end)) oDlg->AktDauer->cargo = xb::Value(start);
        } else {
            if (nRes == OZE_CLOSED) {
                const std::string start = ZBUANFZ();
                const std::string end = ZBUENDZ();
                const std::string subject = xb::alltrim(EBEZ(xb::val(INT2DEC(ZBUBEZCOD()))));
                const xb::Date day = ZBUDATUM();
                status += " ";
                if (day != today) status += ZBUDTSTR() + " ";
                status += " " + start + " - " + end + "  " + subject + ",  " + ZEITas(end, "-", start);
            }
            oDlg->EZB3->disable();
            setClockInBitmaps(oDlg->EZB1, 301);
            oDlg->EZB1->enable();
            // With an empty start ChkUhrzeit blanks the duration label.
            oDlg->AktDauer->cargo = xb::Value("");
        }
        gui::SetAppFocus(oDlg->EZB1);
    } else {
        oDlg->EZB1->hide();
        oDlg->EZB2->hide();
        oDlg->EZB3->hide();
    }

    if (oDlg->oStatusLeiste) oDlg->oStatusLeiste->AktUserStatus->setCaption(status);

    // The settings are loaded before the menu is built. The event is posted rather than handled
    // here, so the toolbar follows later from the event loop.
    if (newUser) {
        uVarLoad();
        Z_HPTMNU(gui::menuBar(oDlg));
        gui::PostAppEvent(kNewUserEvent);
    }
    if (timer) armClockTimer();
    // Forced, because within the same minute the tick would otherwise skip the duration of a start
    // that was just set.
    if (tickNow) ChkUhrzeit(oDlg->AktZeit, oDlg->AktDauer, true);
}

void ChkUhrzeit(gui::XbpStatic* oZeit, gui::XbpStatic* oDauer, bool lForce) {
    if (!oZeit || !oDauer) return;
    const std::string shown = oZeit->caption.isText() ? oZeit->caption.str() : std::string();
    // One reading for the time and the date, so they agree at midnight.
    const std::string now = xb::timeOfDay().substr(0, 5);
    const xb::Date today = xb::today();
    // The date itself decides the day change: a standby that ends days later
    // at a later time of day is a change too.
    const std::string todayCode = DCOD(today);
    // An empty codDAT is not a day change, but the last branch still fills it, as on the first
    // tick after start-up.
    const bool dayChanged = !codDAT.empty() && todayCode != codDAT;

    if (now != shown || lForce) {
        oZeit->setCaption(now);
        const std::string start = oDauer->cargo.isText() ? oDauer->cargo.str() : std::string();
        if (start.empty()) {
            oDauer->setCaption("");
        } else {
            // A booking begun before midnight goes on counting past 24:00.
            std::string d = ZEITas(now, "-", start);
            // Start 22:30 and now 00:15 give -22:15; adding 24:00 makes it 01:45.
            if (isNegative(d)) d = ZEITas(d, "+", "24:00");
            oDauer->setCaption(d);
        }
    }
    if (dayChanged || codDAT.empty()) {
        codDAT = todayCode;
        NewForm* oDlg = mainWindow();
        // The date label is touched only when the clock label passed in belongs to the main
        // window.
        if (oDlg && oDlg->AktZeit == oZeit && oDlg->oDatum) oDlg->oDatum->setCaption(dateLabelText());
    }
}

void armClockTimer() {
    gui::SetTimerEvent(100, [] {
        // The window is looked up again on each tick instead of being captured, so a tick without
        // a main window does nothing.
        if (NewForm* oDlg = mainWindow()) ChkUhrzeit(oDlg->AktZeit, oDlg->AktDauer, false);
    });
}

}  // namespace pyx::app
