/*
 * Runs the choice window before a week or month report is printed. It declares the values the run
 * needs, then asks in a loop until the user prints or leaves. Choosing employees changes the
 * selection and the texts shown, and the designer returns to the same question. The print and
 * design jobs work on the same user area, whose order and record are put back at the end.
 */
#include "reports/printdlg.h"

#include "app/permissions.h"
#include "common/calendar.h"
#include "common/texts.h"
#include "dialogs/confirm.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/constants.h"
#include "platform/gui/dialog.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/names.h"
#include "reports/printjobs.h"
#include "users/lookups.h"
#include "users/selection.h"
#include "users/usersearch.h"

namespace pyx::reports {

namespace {

void modalAgain(gui::XbpWindow* w) {
    // A null pointer or a window that is no dialog fails the cast and is left alone.
    if (auto* d = dynamic_cast<gui::XbpDialog*>(w)) d->setModalState(gui::XBP_DISP_APPMODAL);
}

// What the choice window is about: whose report and which week or month.
std::string choiceText(int kind, xb::Date datum, int userArea, bool single, const std::string& selText) {
    std::string who = single ? users::UsrName(userArea, 2, true) : selText.empty() ? llr("IC_ALLEMA") : selText;
    std::string when;
    // A week is shown from its Monday to six days later: for Wednesday 6 September 2023 that is
    // the 4th to the 10th.
    if (isWeek(kind)) {
        const xb::Date monday = montag(datum);
        when = xb::dtoc(monday) + " - " + xb::dtoc(xb::addDays(monday, 6));
    } else {
        when = vykMonth(datum) + " " + std::to_string(xb::dateYear(datum));
    }
    return xb::alltrim(who) + "\r\n" + when;
}

}  // namespace

void WMBerDruDlg(gui::XbpWindow* oDlg, int kind, xb::Date datum, const ReportAreas& a, Balances* aSalden) {
    dbe::WorkArea& ud = dbe::workspace().area(a.UD);
    // Setting the order that is already active changes nothing but returns its number for
    // restoring it later; printing switches to another order and moves the record.
    const int order = ud.ordSetFocus(ud.ordNumber());
    const int64_t recno = ud.recNo();
    xb::Value sup;
    const bool supervisor = xb::getVariable("Supervisor", sup) && sup.logical();
    const bool choose = kind == KIND_MONTH_ALL && app::zErlaubt(41, 1, xb::Value(false));

    // The values declared next live until this function returns, so the jobs called below can read
    // them.
    xb::PrivateScope scope;
    declarePrintValues(kind, a.UD);

    // Button numbers depend on what is offered: 1 prints, 2 cancels, 3 is the employee choice if
    // allowed. The designer is 4 behind that choice and 3 without it.
    xb::Array captions{xb::Value(llr("IC_DRUCKEN_TN")), xb::Value(llr("IC_ABBRUCH_TN"))};
    if (choose) captions.push_back(xb::Value(llr("MAWAHLFT_I")));
    if (supervisor) captions.push_back(xb::Value(llr("IC_GESTALTEN_TN")));
    const xb::Value buttons = xb::Value::array(captions);

    bool single = kind != KIND_MONTH_ALL;
    // The id goes in as a literal, whatever characters it holds.
    std::string selection = single ? "ID == " + users::critLiteral(ud.get("ID").str()) : ".T.";
    std::string selText;
    std::string suffix = single ? "" : " - " + llr("IC_ALLEMA");
    xb::Value name;
    xb::getVariable("BerichtName", name);
    int choice = 1;
    for (;;) {
        choice = int(SICHER({}, {}, xb::Value(name.str() + suffix),
                            xb::Value(choiceText(kind, datum, a.UD, single, selText)), xb::Value(double(choice)), {},
                            buttons, xb::Value(1.0), oDlg)
                         .num());
        if (choice == 1) {
            WMBDRUCKEN(oDlg, kind, a, selection, datum, single, aSalden);
            modalAgain(oDlg);
            break;
        }
        if (choice == 3 && choose) {
            const int n = users::MitarbSuchen(oDlg, xb::Value(llr("MAWAHLFT_I")), selection, selText, a.UD);
            // With 0 or less the heading and the single flag stay as they were. One chosen
            // employee counts as a single report, which is read from the record where the user
            // area stands.
            if (n > 0) {
                single = n == 1;
                suffix = single ? "" : " - " + selText;
            }
            choice = 1;
            continue;
        }
        // A 3 gets here only when no employee choice was offered, so it means the designer.
        if (choice == 4 || choice == 3) {
            WMBGESTALTEN(oDlg, kind, datum, a, aSalden);
            modalAgain(oDlg);
            choice = 1;
            continue;
        }
        break;
    }
    ud.ordSetFocus(order);
    ud.goTo(recno);
}

}  // namespace pyx::reports
