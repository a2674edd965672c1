/*
 * Carries out small tasks for the booking dialogs: marking a dialog as changed, deleting a record,
 * checking a date, computing a duration and reporting a table error. The plain functions do the
 * work; the fn adapters below unpack a list of dynamic values, turn handles into windows and pass
 * the result back. registerBookHelpers enters the adapters under their names and has to run before
 * a call by name can reach them.
 */
#include "bookings/bookhelpers.h"

#include <cstdio>
#include <functional>
#include <mutex>

#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/handles.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "tables/access.h"
#include "ui/stddlg.h"
#include "ui/symbolleiste.h"
#include "ui/validators.h"

namespace pyx {

namespace {

// Only a value that is no text falls back to the text table; an empty string that was passed stays
// empty.
std::string textOr(const xb::Value& v, const char* key) { return v.isText() ? v.str() : llr(key); }

// Pads both parts with zeros so that BuDBer can compare the result as text: 32700 seconds give
// "09:05".
std::string nowHHMM() {
    const int secs = int(xb::clock().secondsSinceMidnight());
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", (secs / 3600) % 24, (secs / 60) % 60);
    return buf;
}

}  // namespace

// Once flag is set the first line returns, so the button is enabled a single time. The flag is set
// before the window is checked and therefore records the change even when the dialog is gone.
bool AeStatus(gui::XbpWindow* dlg, bool changed, bool& flag, const xb::Value& id) {
    if (flag || !changed) return flag;
    flag = true;
    if (!dlg || !gui::isLive(dlg)) return flag;
    if (id.empty()) {
        if (auto* s = dynamic_cast<VykStddDlg*>(dlg))
            if (s->BtnOk && gui::isLive(s->BtnOk)) s->BtnOk->enable();
    } else if (gui::XbpWindow* bar = gui::windowFromValue(dlg->cargo)) {
        const int n = int(id.num());
        if (auto* leiste = dynamic_cast<SymbolLeiste*>(bar))
            leiste->enable(n);
        else if (auto* b = dynamic_cast<SaveButtonBar*>(bar))
            b->enable(n);
    }
    return flag;
}

// A failed lock leads to the question whether to try again; the loop ends with the deletion or
// with a refusal.
bool DS_LOESCHEN(gui::XbpWindow* owner, const xb::Value& title, const xb::Value& text, const xb::Value& yesFirst) {
    const bool yes = yesFirst.isLogical() && yesFirst.logical();
    if (!JA(owner, textOr(title, "IC_LOESCHEN_TN"), textOr(text, "IC_DSLOESCHEN"), xb::Value(yes))) return false;
    for (;;) {
        if (REC_LOCK(5)) {
            dbe::DBDELETE();
            DBCU();
            // Leaves the deleted record. Behind the last one this reaches Eof, and the step back
            // keeps the list off the empty position after its end.
            dbe::DBSKIP(1);
            if (dbe::Eof()) dbe::DBSKIP(-1);
            return true;
        }
        const std::string t = llr("IC_RECLOCKERROR") + xb::padl(std::to_string(dbe::SELECT()), 2);
        if (!Fehler(owner, t, llr("IC_DSNIGELOE"), xb::Value(true))) return false;
    }
}

bool zDatum(gui::XbpSLE* field, const xb::Value& emptyOk, const xb::Value& lower, const xb::Value& upper,
            gui::XbpWindow* skip, const xb::Value& block) {
    // Stays empty without a block, so DATUM gets no extra check.
    std::function<bool(xb::Date)> after;
    if (block.isBlock())
        after = [block](xb::Date d) {
            std::vector<xb::Value> args{xb::Value(d)};
            // Only a logical false rejects the date; a block that returns nothing usable accepts
            // it.
            const xb::Value r = block.call(args);
            return !r.isLogical() || r.logical();
        };
    const xb::Value texts = xb::Value::array({xb::Value(llr("IC_ERROR")), xb::Value(llr("DATNOK"))});
    return DATUM(field, emptyOk, lower, upper, skip, after, texts);
}

// Times are compared as text, which needs two-digit hours. From "22:00" to "01:30" the start is
// the greater one, so 1:30 after midnight is added to 24:00 - 22:00 = 2:00, giving "3:30".
std::string BuDBer(xb::Date date, const std::string& start, const std::string& endIn, const xb::Value& width) {
    const long w = width.isNum() ? long(width.num()) : 5;
    std::string duration = "0:00";
    if (GTZEIT(start)) {
        const std::string s = xb::alltrim(start);
        std::string end = xb::alltrim(endIn);
        // A valid end is kept; only a missing or invalid one of today is replaced by the present
        // time.
        if (!GTZEIT(end) && date == xb::clock().today()) end = nowHHMM();
        if (GTZEIT(end)) {
            if (s > end)
                duration = ZEITas(ZEITas(end, "-", "0:00"), "+", ZEITas("24:00", "-", s));
            else
                duration = ZEITas(end, "-", s);
        }
    }
    // Pads but never cuts: "3:30" becomes " 3:30" at width 5 and stays whole at width 3.
    return long(duration.size()) < w ? xb::padl(duration, w) : duration;
}

// A code below 1 without a text of its own, such as -7, still brings up the box, showing only the
// extra text.
void XX_ERRMSG(gui::XbpWindow* owner, double code, const std::string& title, const xb::Value& text) {
    if (code >= 1) return;
    const std::string extra = text.isText() ? text.str() : std::string();
    std::string msg;
    if (code == 0)
        msg = llr("IC_USEERROR");
    else if (code == -1)
        msg = llr("IC_FILNFOUND");
    else if (code == -2)
        msg = xb::T("Datenbanktabelle konnte nicht erzeugt werden");
    else if (code == -3)
        msg = xb::T("Tabellenindexe konnten nicht erzeugt/geöffnet werden");
    else if (code == -4)
        msg = xb::T("Jahresübertrag misslungen");
    Fehler(owner, title, msg + extra);
}

namespace bookings {

namespace {

// A missing argument reads as nil, so callers by name may leave out trailing ones and get the
// defaults.
const xb::Value& arg(const std::vector<xb::Value>& a, size_t i) { return xb::argOrNil(a, i); }

// The list is lengthened to three because the flag is written back into its third element, which
// is how a caller by name receives the change.
xb::Value fnAeStatus(std::vector<xb::Value>& a) {
    a.resize(std::max<size_t>(a.size(), 3));
    bool flag = a[2].logical();
    const bool r = AeStatus(gui::windowFromValue(a[0]), a[1].logical(), flag, arg(a, 3));
    a[2] = xb::Value(flag);
    return xb::Value(r);
}
xb::Value fnDsLoeschen(std::vector<xb::Value>& a) {
    return xb::Value(DS_LOESCHEN(gui::windowFromValue(arg(a, 0)), arg(a, 1), arg(a, 2), arg(a, 3)));
}
// A handle that belongs to no XbpSLE yields false before zDatum is called.
xb::Value fnZDatum(std::vector<xb::Value>& a) {
    auto* sle = gui::windowFromValueAs<gui::XbpSLE>(arg(a, 0));
    if (!sle) return xb::Value(false);
    return xb::Value(zDatum(sle, arg(a, 1), arg(a, 2), arg(a, 3), gui::windowFromValue(arg(a, 4)), arg(a, 5)));
}
xb::Value fnBuDBer(std::vector<xb::Value>& a) {
    return xb::Value(BuDBer(arg(a, 0).date(), arg(a, 1).str(), arg(a, 2).str(), arg(a, 3)));
}
xb::Value fnXxErrmsg(std::vector<xb::Value>& a) {
    XX_ERRMSG(gui::windowFromValue(arg(a, 0)), arg(a, 1).num(), arg(a, 2).str(), arg(a, 3));
    return {};
}

}  // namespace

// Can be called repeatedly; call_once lets the registration happen a single time.
void registerBookHelpers() {
    static std::once_flag once;
    std::call_once(once, [] {
        xb::registerFunction("AeStatus", &fnAeStatus);
        xb::registerFunction("DS_LOESCHEN", &fnDsLoeschen);
        xb::registerFunction("zDatum", &fnZDatum);
        xb::registerFunction("BuDBer", &fnBuDBer);
        xb::registerFunction("XX_ERRMSG", &fnXxErrmsg);
    });
}

}  // namespace bookings

}  // namespace pyx
