/*
 * Puts one hourly rate on an employee's time bookings within a range of days. StdSatzA drives it:
 * it proposes today's rate and date, lets SSAeDlg ask for the real values, runs StdSatzWalk behind
 * a busy window and reports the counts. The dialog's fields are bound through data links to local
 * variables of SSAeDlg, so its modal loop has to end before that function returns. The walk moves
 * the booking table's record pointer, which StdSatzA saves and restores. A stopped walk keeps the
 * rates already written.
 */
#include "bookings/ratechange.h"

#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "ui/busy.h"
#include "ui/datesle.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/validators.h"
#include "users/lookups.h"

namespace pyx {

namespace {

Shown<ZBuStdSatzDlg> gShown;
constexpr const char* kRatePicture = "@ZE 999,999.99";

gui::XbpStatic* text(gui::XbpWindow* parent, gui::Point p, gui::Size s, const std::string& caption, int options) {
    auto* st = new gui::XbpStatic(parent, nullptr, p, s);
    st->caption = xb::Value(caption);
    st->options = options;
    return st;
}

std::string count(int n) { return xb::ltrim(xb::str(double(n), 6, 0)); }

}  // namespace

// The controls are allocated here at provisional places; y counts upwards, so the rate at 60
// stands above the dates at 30. create() turns them into windows and shifts them.
ZBuStdSatzDlg::ZBuStdSatzDlg(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                             std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : VykWizDlg(parent, owner, pos, size, std::move(pp), visible) {
    gui::XbpWindow* da = drawingArea();
    SatzFN = text(da, {20, 60}, {150, 22}, llr("BZSTDSA_RT") + " :", 6);
    StdSatz = new gui::XbpSLE(da, nullptr, gui::Point{180, 60}, gui::Size{100, 22});
    StdSatz->bufferLength = 10;
    StdSatz->tabStop = true;
    DatFN = text(da, {20, 30}, {150, 22}, llr("IC_DATUM") + " :", 6);
    vDt = new DTpSLE(da, nullptr, gui::Point{180, 30}, gui::Size{90, 22});
    vDt->tabStop = true;
    Bindestrich = text(da, {300, 30}, {16, 22}, "-", 5);
    bDt = new DTpSLE(da, nullptr, gui::Point{322, 30}, gui::Size{90, 22});
    bDt->tabStop = true;
}

ZBuStdSatzDlg& ZBuStdSatzDlg::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                                     std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                                     std::optional<bool> visible) {
    VykWizDlg::create(parent, owner, pos, size, pp, visible);
    // The controls into the middle of the frame's free band; a date field's
    // calendar button follows a position given at create.
    const auto [low, high] = free();
    // The group reaches from 30, the lower edge of the dates, to 60 + 22 = 82, the upper edge of
    // the rate, so its middle is 56. With a free band from 100 to 300, dy is 200 - 56 = 144, which
    // puts the rate at 204 and the dates at 174.
    const int top = SatzFN->currentPos().y + SatzFN->currentSize().h;
    const int bottom = DatFN->currentPos().y;
    const int dy = (low + high) / 2 - (top + bottom) / 2;
    for (gui::XbpWindow* w : std::initializer_list<gui::XbpWindow*>{SatzFN, StdSatz, DatFN, vDt, Bindestrich, bDt})
        w->create(nullptr, nullptr, gui::Point{w->currentPos().x, w->currentPos().y + dy});
    return *this;
}

ZBuStdSatzDlg* shownRateDialog() { return gShown.get(); }

// The user's code is read from the current record of UD_, so that table must stand on him. The
// selection and the pointer of ZE_ are moved; StdSatzA puts them back.
RateChange StdSatzWalk(const xb::Value& UD_, const xb::Value& ZE_, double rate, xb::Date from, xb::Date to,
                       const std::function<int(double)>& progress) {
    RateChange out;
    dbe::WorkArea& ud = records::workAreaOf(UD_);
    const std::string user = UCod(ud.get("B").num());
    dbe::DBSELECTAREA(records::workAreaOf(ZE_).number());
    const bool soft = dbe::SETSOFTSEEK(true);
    // Aims at the day before the range: for a range from the 10th it seeks the 9th, and the soft
    // seek stops at the next older entry if that day has none. One step back then reaches the
    // newer neighbour in the index, the first candidate.
    dbe::DBSEEK(xb::Value(user + DCOD(xb::addDays(from, -1))));
    dbe::SETSOFTSEEK(soft);
    dbe::DBSKIP(-1);
    // The index runs latest first: back to the earliest booking on or after the first day.
    while (!dbe::Bof() && !dbe::Eof() && ZBuUsrCodAn() == user && ZBuDatumAn() < from) dbe::DBSKIP(-1);
    // Both ends count, so the 1st to the 10th is 10 days, and a booking on the 3rd reports (2 + 1)
    // / 10 = 0.3. A one-day range divides by 1, not by 0.
    const double days = double(xb::dateDiff(to, from)) + 1;
    while (!dbe::Bof() && !dbe::Eof() && ZBuUsrCodAn() == user) {
        const xb::Date day = ZBuDatumAn();
        if (day < from || day > to) break;
        // A booking that cannot be locked is counted and passed over, so one record in use
        // elsewhere does not end the run.
        if (REC_LOCK(5)) {
            dbe::fieldPut("D", xb::Value(CODSSATZ(rate)));
            ++out.changed;
        } else {
            ++out.notChanged;
        }
        // Asked after the booking is dealt with: an answer below 1 stops before the next one and
        // undoes nothing.
        if (progress && progress(double(xb::dateDiff(day, from) + 1) / days) < 1) break;
        dbe::DBSKIP(-1);
        // Skipping back past the first record leaves the pointer on it, so without a Bof test that
        // record would be handled twice.
        if (dbe::Bof()) break;
    }
    DBCU();
    return out;
}

bool SSAeDlg(gui::XbpWindow* owner, const xb::Value& UD_, xb::Value& values) {
    gui::XbpWindow* focusBefore = gui::SetAppFocus();
    auto& a = *values.arr();
    double nUsrSatzNeu = a[0].num();
    xb::Date dVon = a[1].date(), dBis = a[2].date();
    bool weiter = false;
    const xb::Date lo = PeriADat, hi = PeriEDat;

    ZBuStdSatzDlg d(gui::AppDesktop(), owner, std::nullopt, gui::Size{494, 374},
                    {{gui::XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}});
    d.setTitle(llr("STDAEND_I"));
    d.icon = 1;
    d.minButton = false;
    d.maxButton = false;
    d.Titel->caption = xb::Value(users::UsrName(records::workAreaOf(UD_).number()));
    d.BtnOK->caption = xb::Value(llr("IC_AENDERN_TN"));
    d.BtnCancel->caption = xb::Value(llr("IC_ABBRECHEN"));
    // Works both ways: called with text it stores the number, called without it returns what the
    // field shows. A rate of 0 is shown as an empty field.
    d.StdSatz->dataLink = [&nUsrSatzNeu](std::vector<xb::Value>& args) {
        if (!args.empty() && args[0].isText()) {
            // The last point or comma is the decimal sign, as the field shows
            // points between thousands.
            nUsrSatzNeu = cVal(args[0].str());
        }
        if (nUsrSatzNeu == 0) return xb::Value(std::string());
        return xb::Value(
            xb::alltrim(xb::transform(xb::Value(nUsrSatzNeu), lang::readablePicture(kRatePicture))));
    };
    // The pointers lead to dVon and dBis of this function. Text that is no date becomes an empty
    // date, which the OK button refuses.
    auto linkDate = [](DTpSLE* f, xb::Date* var) {
        f->dataLink = [var](std::vector<xb::Value>& args) {
            if (!args.empty() && args[0].isText()) *var = xb::ctod(args[0].str());
            return xb::Value(xb::dtoc(*var));
        };
    };
    linkDate(d.vDt, &dVon);
    linkDate(d.bDt, &dBis);
    for (gui::XbpSLE* f : {static_cast<gui::XbpSLE*>(d.StdSatz), static_cast<gui::XbpSLE*>(d.vDt),
                           static_cast<gui::XbpSLE*>(d.bDt)})
        f->setInputFocus = [f](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
            f->setMarked(1, int(f->editBuffer().size()) + 1);
        };
    d.StdSatz->killInputFocus = [&d](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // Going to Cancel skips the check, so a half-typed rate cannot hold up leaving.
        if (gui::SetAppFocus() == d.BtnCancel) return;
        std::string t = d.StdSatz->editBuffer();
        for (char& c : t)
            if (c == ',') c = '.';
        d.StdSatz->setData(xb::Value(t));
        Zahl(d.StdSatz, xb::Value(kRatePicture));
    };
    for (DTpSLE* f : {d.vDt, d.bDt})
        f->killInputFocus = [&d, f, lo, hi](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
            DATUM(f, xb::Value(false), xb::Value(lo), xb::Value(hi), d.BtnCancel);
        };
    d.editControls = {d.StdSatz, d.vDt, d.bDt};
    d.keyboard = [&d](const xb::Value& mp1, const xb::Value&, gui::XbpWindow*) {
        if (mp1.isNum()) DlgTA(&d, int(mp1.num()));
    };
    d.BtnCancel->activate = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        weiter = false;
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, &d);
    };
    d.BtnOK->activate = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // The fields are read back first, so the test sees what is typed now. Both dates must be
        // set and in order; the same day twice passes, and otherwise the dialog stays open.
        for (gui::XbpWindow* c : d.editControls) writeBackDataLink(c);
        weiter = !dVon.empty() && !dBis.empty() && !(dVon > dBis);
        if (weiter)
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, &d);
        else
            Fehler(&d, llr("IC_ERROR"), llr("DATUNKORR_I"));
    };
    d.create(nullptr, nullptr, std::nullopt, gui::Size{494, 374}, {}, false);
    d.Subtitel->setData(xb::Value(llr("ZEITRAEND_I")));
    d.StdSatz->setData();
    d.vDt->setData();
    d.bDt->setData();
    d.show();
    d.setModalState(gui::XBP_DISP_APPMODAL);
    gui::SetAppFocus(d.StdSatz);
    gShown.set(&d);
    runModalEvents(10, [](ModalEvent& ev) {
        if (ev.is(gui::xbeP_Quit)) return false;
        ev.handle();
        return !ev.is(gui::xbeP_Close);
    });
    gShown.clear();
    if (weiter) values = xb::Value::array({xb::Value(nUsrSatzNeu), xb::Value(dVon), xb::Value(dBis)});
    d.setModalState(gui::XBP_DISP_MODELESS);
    DlgEnde(&d, focusBefore);
    return weiter;
}

void StdSatzA(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, const xb::Value& UD_, const xb::Value& ZE_) {
    const int prev = dbe::SELECT();
    const xb::Date today = xb::today();
    xb::Value values = xb::Value::array({xb::Value(STDSATZ(UD_, today)), xb::Value(today), xb::Value(today)});
    if (SSAeDlg(oDlg, UD_, values)) {
        const auto& a = *values.arr();
        const int ze = records::workAreaOf(ZE_).number();
        dbe::DBSELECTAREA(ze);
        const int64_t recno = dbe::RECNO();
        InArb busy(gui::AppDesktop(), oDlg);
        busy.create();
        busy.start(llr("STDAEND_I"), "", xb::Value(0));
        const RateChange r = StdSatzWalk(UD_, ZE_, a[0].num(), a[1].date(), a[2].date(), [&busy](double f) {
            return busy.zeige({}, {}, xb::Value(f));
        });
        busy.destroy();
        // Back to the booking the list stood on before its rows are read again, since the walk has
        // left the pointer elsewhere.
        dbe::DBSELECTAREA(ze);
        dbe::DBGOTO(recno);
        if (r.changed > 0 && oBrowse) {
            oBrowse->forceStable();
            oBrowse->refreshAll();
        }
        const std::string title = llr("STDAEND_I");
        const std::string notDone = count(r.notChanged) + " " + llr("DSNIGEAEN_I");
        // Three outcomes: bookings found of which none could be locked is an error, none found is
        // a plain message, and otherwise the changed ones are counted, say 5, with the 2 that
        // could not be locked added behind. A stopped walk is reported the same way.
        if (r.changed == 0 && r.notChanged > 0)
            Fehler(oDlg, title, notDone);
        else if (r.changed == 0)
            INFO(oDlg, title, llr("IC_ESWURDE0") + llr("IC_ZUTREFFEND0") + llr("IC_DSN") + llr("IC_DSGEFUNDEN"));
        else
            INFO(oDlg, title, llr("IC_ESWURDEN") + count(r.changed) + llr("IC_DSN") + llr("IC_DSGEAENDERT") +
                                  (r.notChanged > 0 ? notDone : std::string()));
    }
    if (prev > 0) dbe::DBSELECTAREA(prev);
    if (oBrowse && gui::isLive(oBrowse)) gui::SetAppFocus(oBrowse);
}

}  // namespace pyx
