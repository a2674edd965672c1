#pragma once
// The period change: the user names a date of the accounting period wanted
// and that period's tables are opened.
#include <functional>
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

// System setting: the kind of accounting period, 1 year, 2 quarter, 3 month
// (declared 1 at start-up and not changed).
extern int xz_ARZR;

// What the period change needs of the layers above it. The GUI fills in the
// dialog and the main window's parts; the working-period opener is AUFPYX.
struct PeriodChangeServices {
    // The common parameter dialog UPDDlg, modal, owned by the application
    // window: params is the 16-element parameter array (by reference; the
    // chosen date comes back in element 8), captions the five captions; the
    // dialog offers only dates between elements 10 and 11. True on OK.
    std::function<bool(xb::Value& params, const xb::Value& captions)> askDate;
    // AUFPYX(date) without an owner window: 0 or more when the period's
    // tables are open.
    std::function<double(xb::Date)> openPeriod;
    // AktPyxDt(): the main window brought up to date for the open period.
    std::function<void()> refreshMain;
    // Z_HPTMNU(menu bar of the application window).
    std::function<void()> rebuildMenu;
    // Notes the object that has the input focus; the function it returns
    // gives the focus back.
    std::function<std::function<void()>()> holdFocus;
};
void setPeriodChangeServices(PeriodChangeServices services);
// The working-period opener used when the services name none; the record
// coding installs AUFPYX here when it registers.
void setPeriodOpener(std::function<double(xb::Date)> open);

// Days by which the proposed date lies before today while the current
// period is open: 365, 90, 30 by xz_ARZR, 0 for any other kind.
int periodDaysBack(int kind);

// The date the dialog proposes: today, or today less the days back while the
// current period is open (AktPeri).
xb::Date periodProposal();

// The dialog's parameter array (16 elements) for a proposed date, and its
// five captions.
xb::Value periodChangeParams(xb::Date proposed);
xb::Value periodChangeCaptions();

// Opens the period of the date and brings the main window and menu up to
// date; true when the period's tables were opened (AUFPYX gave 0 or more).
bool PERIWEOK(xb::Date date);

// The main menu's period change: asks for a date until its period opens or
// the user cancels. A cancel after a failed attempt opens the period that was
// open before again, so the period variables and the open tables agree.
void PeriWechsel();

}  // namespace pyx
