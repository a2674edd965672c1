// The generation from the working-time model as the window runs it: the
// parameter dialog, the progress window with cancel, the closing-date note.
#include "app/appsys.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "tables/globals.h"
#include "timesheets/timesheetgen.h"
#include "ui/busy.h"
#include "users/lookups.h"
#include "users/paramdlg.h"
#include "users/selection.h"
#include "users/subjectsel.h"

namespace pyx {

// Carries a generation request from the parameter dialog to stzGenerate and reports the outcome.
// stzParamArray fills the array with defaults and date limits that depend on the user's rights;
// StZBuVt hands it to UPDDlg and, once that returns true, reads the same array by fixed index into
// TimesheetGenerationParams. The positions therefore bind both functions: an element inserted in
// the middle shifts the later reads. The run reports back through a callback, and both exits of
// StZBuVt select the work area that was current on entry.
xb::Value stzParamArray() {
    auto right = [](int n, int level) { return app::zErlaubt(n, level, xb::Value(false)); };
    const bool all = right(41, 2);
    const xb::Date today = xb::clock().today();
    xb::Date earliest = today, latest = today;
    // Level 2 opens the range back to PeriADat, level 1 only seven days back; without either it
    // starts today. The end moves past today only with level 3.
    if (right(11, 2))
        earliest = PeriADat;
    else if (right(11, 1))
        earliest = xb::addDays(today, -7);
    if (right(11, 3)) latest = PeriEDat;
    using V = xb::Value;
    return V::array({
        V(all ? 2.0 : 1.0),
        V(all ? llr("IC_ALLEMA") : vUserID),
        V(all ? std::string(".t.") : "ID==" + users::critLiteral(vUserID)),
        V(1.0), V(std::string("*")), V(std::string(".t.")),
        V(2.0), V(today), V(today), V(earliest), V(latest),
        V(std::string()), V(llr("STZZBERZ")), V(llr("STZBUAUT")),
        V(llr("IC_ABBRUCH_TN")), V(llr("IC_ERZEUGEN_TN")),
        V(1.0), V(llr("TBUFEIERT")), V(true),
    });
}

void StZBuVt(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, TimesheetList& list, int UD_, int BZ_, int ZE_) {
    (void)oBrowse;
    const int prev = dbe::SELECT();
    xb::Value params = stzParamArray();
    xb::Array& a = *params.arr();
    // The search by vUserID comes before the name is read, since UsrName takes it from UD_ and a
    // run in mode 1 works on the employee UD_ stands on.
    if (a[0].num() == 1) {
        dbe::DBSELECTAREA(UD_);
        users::UsrSuchM(users::US_ID, xb::Value(vUserID), true);
        a[1] = xb::Value(users::UsrName(UD_, 0));
    }
    const xb::Value captions = xb::Value::array({xb::Value(llr("STZMITARB_I")), xb::Value(llr("BZSDALLGRT_I")),
                                                 xb::Value(llr("IC_DATUM")), xb::Value(llr("IC_MAAUSWAHL"))});
    if (!users::UPDDlg(oDlg, UD_, BZ_, params, captions, false, false, xb::Value(130))) {
        dbe::DBSELECTAREA(prev);
        return;
    }
    TimesheetGenerationParams p;
    p.userMode = int(a[0].num());
    // A criterion that is no text becomes ".f.", which matches nobody, instead of the struct's
    // default ".T.", which would match everyone.
    p.criterion = a[2].isText() ? a[2].str() : std::string(".f.");
    p.from = a[7].isDate() ? a[7].date() : xb::Date{};
    p.to = a[8].isDate() ? a[8].date() : xb::Date{};
    p.skipHolidays = a[18].isLogical() && a[18].logical();
    p.right11 = app::RECHT(11);
    // A subject filter of ".t.", in whatever case or surrounding blanks, means no subject was
    // picked: subjectNr stays 0 and each employee's default subject applies. BZ_ at end of file
    // gives 0 as well.
    const bool subjectChosen = !(a[5].isText() && xb::lower(xb::alltrim(a[5].str())) == ".t.");
    if (subjectChosen) {
        dbe::WorkArea& bz = dbe::workspace().area(BZ_);
        p.subjectNr = bz.eof() ? 0 : bz.get("NR").num();
    }

    InArb progress(nullptr, oDlg);
    progress.create();
    progress.start(llr("STZZBERZ"), {}, xb::Value(0.0));
    std::string last;
    // The value of zeige goes back to the run unchanged, because a result below 1 is what stops
    // it.
    auto show = [&](const std::string& msg, double fraction) {
        if (!msg.empty()) last = msg;
        return progress.zeige(llr("STZZBERZ"), last, xb::Value(fraction));
    };
    std::string cut;
    stzGenerate(list, oDlg, UD_, BZ_, ZE_, p, show, &cut);
    progress.destroy();
    if (!cut.empty()) INFO(oDlg, llr("STZABW_I"), llr("STZNIALTA_I") + c_CRLF + c_CRLF + cut);
    dbe::DBSELECTAREA(prev);
}

}  // namespace pyx
