// The project report dialog: choices, evaluation, figures, print, design
// and export, in a modal dialog with its own event loop.
#include "reports/project/dialog.h"

#include <chrono>

#include "app/appsys.h"
#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/mainvars.h"
#include "app/permissions.h"
#include "app/subjectrights.h"
#include "bookings/subjectcheck.h"
#include "bookings/subjectsle.h"
#include "common/calendar.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/buttonkeys.h"
#include "dialogs/confirm.h"
#include "dialogs/messages.h"
#include "dialogs/textfiles.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/names.h"
#include "records/pack.h"
#include "reports/project/export.h"
#include "reports/project/printjob.h"
#include "reports/project/texts.h"
#include "system/dateinput.h"
#include "tables/globals.h"
#include "ui/datesle.h"
#include "ui/dbcombobox.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/progressbar.h"
#include "ui/wizard.h"
#include "users/lookups.h"
#include "users/usersearch.h"

namespace pyx::reports::project {

using namespace gui;
using xb::Value;

namespace {

// A variable that holds no number gives the fallback.
double publicNum(const char* name, double fallback) {
    const Value v = xb::variableValue(name);
    return v.isNum() ? v.num() : fallback;
}
std::string textVar(const char* name) {
    const Value v = xb::variableValue(name);
    return v.isText() ? v.str() : std::string();
}
// Assigns an existing variable where it was declared and creates a public one only when that
// fails. Settings made public this way are still there when the dialog opens again.
void setVar(const char* name, const Value& v) {
    if (!xb::setVariable(name, v)) xb::declarePublic(name, v);
}
std::string num12(double v) { return lang::readableNumber(xb::str(v, 12, 2)); }

std::vector<std::string> statusList() {
    std::vector<std::string> out;
    // An entry that is not text becomes an empty string instead of being dropped, because the
    // stored status choices are positions in this list.
    if (z_BStaTxt.isArray())
        for (const Value& v : *z_BStaTxt.arr()) out.push_back(v.isText() ? v.str() : std::string());
    return out;
}

// A stored position in 1..n, else the first entry.
int clampIndex(double v, size_t n) { return v >= 1 && v <= double(n) ? int(v) : 1; }

}  // namespace

PROJEKTBERICHT::PROJEKTBERICHT(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                               std::optional<Size> size, PresParams pp, std::optional<bool> visible)
    : layout::PROJEKTBERICHT(parent, owner, pos, size, std::move(pp), visible) {
    initState(*this);
}

PROJEKTBERICHT::~PROJEKTBERICHT() = default;

// The layout is created first, since the size correction and the centring work on the window. The
// position is settled before show, so the dialog does not jump.
PROJEKTBERICHT& PROJEKTBERICHT::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                       std::optional<Size> size, std::optional<PresParams> pp,
                                       std::optional<bool> visible) {
    layout::PROJEKTBERICHT::create(parent, owner, pos, size, pp, visible);
    const Size s = WINSIZEKORR(this);
    // The same value as size, maximum and minimum keeps the user from resizing the dialog.
    setSize(s);
    setMaxSize(s);
    setMinSize(s);
    Value stored = xb::variableValue("uZ_PBe_Pos");
    // Without a usable stored pair the dialog is centred on the given owner, else on its own
    // owner, else on the desktop. The result is stored in the form the close handler writes.
    if (!pairGiven(stored)) {
        XbpWindow* ref = owner ? owner : (this->owner() ? this->owner() : AppDesktop());
        const Point c = ZENTRPOS(this, ref);
        stored = Value::array({Value(double(c.x)), Value(double(c.y))});
        setVar("uZ_PBe_Pos", stored);
    }
    Point at{int((*stored.arr())[0].num()), int((*stored.arr())[1].num())};
    // Applied to a stored position as well as to a freshly centred one.
    WINPOSKORR(at, currentSize());
    setPos(at);
    show();
    return *this;
}

void PROJEKTBERICHT::showFigures(int nRecht, const Totals& t) {
    // Ten times a second is as often as anyone reads growing figures; the
    // evaluate action shows the final ones.
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // A negative lastFigures lets the call through at once. Skipped figures are dropped, not
    // queued: after a display at 2.00 s, one at 2.05 s is lost and one at 2.10 s or later is
    // shown.
    if (lastFigures >= 0 && now - lastFigures < 0.1) return;
    lastFigures = now;
    PrDaten(this, nRecht, t.istZ, t.sollZ, t.istGW, t.sollSMW, t.sollGW, t.kosten);
}

// Puts the totals on the dialog as far as nRecht allows: progress and times regardless of it,
// averages and values above 1, costs for 1 and 3, proceeds for 3 alone. With 10 hours planned and
// 4 used it shows 40 % done and 60 % left.
void PrDaten(PROJEKTBERICHT* d, int nRecht, const std::string& cIstZ, const std::string& cSollZ, double nIstGW,
             double nSollSMW, double nSollGW, double nKosten) {
    if (!d) return;
    const double I = ZEITnDEZ(xb::alltrim(cIstZ)), P = ZEITnDEZ(xb::alltrim(cSollZ));
    // A project without planned time or rate would divide by zero; it shows 0 instead.
    auto q = [](double a, double b) { return b != 0 ? a / b : 0.0; };
    const double done = 100 * q(I, P);
    if (d->Balken) {
        // The fraction is cut off, so 99.9 % keeps the bar's colour and 100 % changes it.
        if (int(done) > 99) {
            d->Balken->color = 3;
            d->barPink = true;
        }
        d->Balken->current(Value(double(int(done))));
    }
    d->FertigProz->setCaption(lang::readableNumber(xb::ltrim(xb::str(done, 7, 1))) + "%");
    // The remaining share stops at 0 when the plan is exceeded: 12 hours used of 10 give 120 %
    // done and 0 % left.
    d->RestProz->setCaption(lang::readableNumber(xb::ltrim(xb::str(P > I ? 100 * q(P - I, P) : 0.0, 7, 1))) +
                           "%");
    d->SollDauer->setCaption(cSollZ);
    d->IstDauer->setCaption(cIstZ);
    d->RestDauer->setCaption(P > 0 ? ZEITas(xb::alltrim(cSollZ), "-", xb::alltrim(cIstZ)) : std::string("0:00"));
    if (nRecht > 1) {
        // The average reached is the planned value spread over the hours used: 1000 planned and 20
        // hours used give 50, which against a planned rate of 40 shows as 125 %. Without planned
        // time the planned rate itself stands in.
        const double A = P > 0 ? q(nSollGW, I) : nSollSMW;
        d->SollMW->setCaption(num12(nSollSMW));
        d->IstMW->setCaption(num12(A));
        d->ProzVonSoll->setCaption("=> " + lang::readableNumber(xb::ltrim(xb::str(100 * q(A, nSollSMW), 8, 2))) +
                                   "%");
        d->SollWert->setCaption(num12(nSollGW));
        d->IstWert->setCaption(num12(nIstGW));
        // Without planned time there is nothing to subtract from, so the field stays empty instead
        // of showing a negative amount.
        d->RestWert->setCaption(P > 0 ? num12(nSollGW - nIstGW) : std::string());
    }
    if (nRecht == 1 || nRecht == 3) d->Kosten->setCaption(num12(nKosten));
    if (nRecht == 3) {
        d->SollErloes->setCaption(P > 0 ? num12(nSollGW - nKosten) : std::string());
        d->IstErloes->setCaption(num12(nIstGW - nKosten));
    }
}

// Switches the four output controls together. nRecht is read only when data was found, so callers
// that just lock them pass 0.
void AktDrBtn(PROJEKTBERICHT* d, bool lFound, int nRecht) {
    XbpWindow* outputs[] = {d->BtnDesign, d->AusgabeWahl, d->BtnDrucken, d->BtnExport};
    if (!lFound) {
        for (XbpWindow* w : outputs) w->disable();
        return;
    }
    // Composed from the fields as they stand after the evaluation, and before the buttons can be
    // pressed.
    composeReportTexts(d->BerArtCB->editBuffer(), d->Betreff->editBuffer(), nRecht);
    for (XbpWindow* w : outputs) w->enable();
}

// Shows the info of the subject's record, or the description of the selection when there is none,
// and keeps the info in ProjektInfo.
void SetPBeTitel(PROJEKTBERICHT* d, const std::string& cSelTxt, int nBZ) {
    const std::string text = d->Betreff->editBuffer();
    std::string info;
    // One character, such as the initial "*", does not name a single subject, so the table's
    // current record must not supply the info.
    if (xb::alltrim(text).size() != 1) {
        dbe::WorkArea* bz = dbe::workspace().findArea(nBZ);
        if (bz && bz->used() && !bz->eof())
            info = INFOSTR(bz->get("INFO1").str(), bz->get("INFO2").str());
    }
    // Info made of blanks counts as none; otherwise it would hide the selection text.
    if (xb::alltrim(info).empty()) info.clear();
    setVar("ProjektInfo", Value(info));
    d->PrjInfo->setCaption(info.empty() ? cSelTxt : info);
}

// Reports the end of an evaluation: a beep when there is data, a message when there is none.
void KeineDatenMldg(PROJEKTBERICHT* d, bool lNeu) {
    if (lNeu)
        BEEP(1);
    else
        INFO(d, d->getTitle(), llr("IC_KEINEDATEN"));
}

// Runs the whole dialog and returns after it has closed. The handlers capture local variables by
// reference, which holds because the event loop ends and the dialog object is released before this
// function returns.
void PrjBerDlg() {
    ensureApplication();
    // 1.-3.
    XbpWindow* focusBefore = SetAppFocus();
    XbpWindow* main = SetAppWindow();
    const std::vector<std::string> aBerichtArten = {llr("PRBDETAIL"), llr("PRBUEBERS"), llr("PRBTAETIGK")};
    const int UD_ = dbe::SELECT("UD"), BZ_ = dbe::SELECT("BZ");
    // All three tables must be there before anything is declared or created, so this early return
    // has nothing to undo.
    if (UD_ <= 0 || BZ_ <= 0 || dbe::SELECT("ZE") <= 0) {
        Fehler(nullptr, llr("IC_USEERROR"), llr("PRBERICHTFT_I"));
        return;
    }
    // Read once for the run: it selects the figures shown, goes into the report texts and decides
    // whether export is offered.
    const int nRecht = rightsValue();

    // 4. The run's named values.
    xb::PrivateScope scope;
    // scope lasts until the function returns, because the handlers reach the run's values by name
    // throughout the event loop.
    declareRunValues(scope, PeriADat, defaultToDate());
    std::string cBetreff = "*";
    std::string cPrjSelKrit = ".t.";
    // 2 evaluates without a user code; with another value the evaluate action takes the code from
    // the current record of the UD area.
    int nUsrMng = 2;
    std::string cUsrSelKrit = ".t.";
    bool lNeu = false;
    const std::vector<std::string> stati = statusList();
    // Stored choices outside their lists count as the first entry.
    setVar("uZ_PBeTyp", Value(double(clampIndex(publicNum("uZ_PBeTyp", 1), aBerichtArten.size()))));
    setVar("uZ_PBeVSt", Value(double(clampIndex(publicNum("uZ_PBeVSt", 1), std::max<size_t>(1, stati.size())))));
    setVar("uZ_PBeBSt", Value(double(clampIndex(publicNum("uZ_PBeBSt", 1), std::max<size_t>(1, stati.size())))));
    // The status check box and the evaluation read this as a logical value, so anything else
    // becomes false first.
    if (!xb::variableValue("uZ_PBeMSt").isLogical()) setVar("uZ_PBeMSt", Value(false));

    // 5. Without the right on other employees' data: the user alone.
    const bool mayChoose = app::zErlaubt(41, 1, Value(false));
    if (!mayChoose) {
        // With 1 the evaluation is tied to the current UD record. The button that could change it
        // is disabled further down.
        nUsrMng = 1;
        cUsrSelKrit.clear();
        setVar("MitarbAuswahl", Value(users::UsrName(UD_, 2, false)));
    }

    // 6.-8.
    auto owned = std::make_unique<PROJEKTBERICHT>(AppDesktop(), main);
    // owned keeps the C++ object alive after its window is destroyed. That is why handlers can ask
    // isLive(d) after a call that may have let the window close, and why the cleanup can still
    // pass *d.
    PROJEKTBERICHT* d = owned.get();
    d->setFontCompoundName("8.Arial CE");
    d->AuswErgRt->setFontCompoundName("14.Arial CE");
    const std::string firstTitle = " " + llr("PRBERICHTFT_I");
    d->setTitle(firstTitle);
    d->icon = 1;
    d->maxButton = false;
    d->minButton = false;
    // Captions are set as members while the window does not exist yet; once it is created, changes
    // go through setCaption.
    auto cap = [](auto* w, const std::string& key) { w->caption = Value(llr(key)); };
    d->BtnUsrWahl->caption = Value(22);
    d->Mitarbeiter->caption = Value(" " + textVar("MitarbAuswahl"));
    cap(d->BerichtArtRa, "PRBBERART_RT");
    cap(d->UmfangRa, "TBUUMFANG_RT");
    cap(d->MitarbFn, "UDSDMITARB");
    cap(d->BetrFn, "BZSDALLGRT_I");
    cap(d->TitelFn, "Z4NN01");
    cap(d->ZeitraumFn, "TBUZEITR");
    cap(d->BtnOK, "PRBAUSWERT_TN");
    cap(d->PrjFortschRa, "PRBFORTSCHR");
    cap(d->AuswErgRt, "PRBAUSWERTG");
    // BZSTFERTDT reads "Statusänderung beendet" in this system: a text of its own.
    cap(d->FertigDt, "PRBFERTIG");
    cap(d->RestDt, "PRBERESTRT_I");
    cap(d->SollSpRt, "PRBESOLLRT_I");
    cap(d->IstSpRt, "PRBEIST_RT_I");
    cap(d->RestSpRt, "PRBRESTGR");
    d->DauerFn->caption = Value(llr("BZDAUER") + ":");
    d->DurchschnFn->caption = Value(llr("PRBDURCHSCHN") + ":");
    d->GesWertFn->caption = Value(llr("PRBGESAMT") + ":");
    d->GesKostenFn->caption = Value(llr("PRBKOSTEN") + ":");
    d->LeistgErloesFn->caption = Value(llr("PRBLEISTG") + ":");
    cap(d->AusgabeWahl, "PRBAUSGAB");
    cap(d->BtnDrucken, "IC_DETAILS_TN");
    cap(d->BtnExport, "IC_EXPORT_TN");
    cap(d->BtnCancel, "IC_BEENDEN_TN");
    d->BtnDesign->caption = Value(14);
    d->Bild80x85->type = XBPSTATIC_TYPE_BITMAP;
    d->Bild80x85->caption = Value(132);
    d->cUsrSelKrit = cUsrSelKrit;

    // 11. Bindings.
    d->BerArtCB->dataLink = [&](std::vector<Value>& args) {
        if (!args.empty() && args[0].isText()) {
            // A text that matches no report type falls back to the first. Trailing blanks do not
            // count in the comparison.
            int n = 1;
            for (size_t i = 0; i < aBerichtArten.size(); ++i)
                if (xb::rtrim(aBerichtArten[i]) == xb::rtrim(args[0].str())) n = int(i) + 1;
            setVar("uZ_PBeTyp", Value(double(n)));
        }
        return Value(aBerichtArten[size_t(clampIndex(publicNum("uZ_PBeTyp", 1), aBerichtArten.size())) - 1]);
    };
    d->Betreff->dataLink = [&](std::vector<Value>& args) {
        if (!args.empty() && args[0].isText()) cBetreff = args[0].str();
        return Value(cBetreff);
    };
    d->StatusChk->dataLink = [](std::vector<Value>& args) {
        if (!args.empty() && args[0].isLogical()) setVar("uZ_PBeMSt", args[0]);
        return Value(xb::variableValue("uZ_PBeMSt").logical());
    };
    auto linkDate = [&](DTpSLE* f, const char* var) {
        // f and var are captured by value because they are parameters of linkDate and gone when
        // the field calls this later.
        f->dataLink = [f, var](std::vector<Value>& args) {
            if (!args.empty() && args[0].isText()) {
                const std::string t = args[0].str();
                setVar(var, Value(c_oDt ? c_oDt->c2d(t) : xb::ctod(t)));
            }
            return Value(xb::rtrim(xb::dtoc(xb::variableValue(var).date())));
        };
        f->setInputFocus = [f](const Value&, const Value&, XbpWindow*) {
            // Marks the whole content so that typing replaces it; the end lies one past the last
            // character, 11 for a ten-character date.
            f->setMarked(1, int(f->editBuffer().size()) + 1);
        };
        f->aInvalidMsg = {firstTitle, periodMessage()};
        f->oCancel = d->BtnCancel;
    };
    linkDate(d->vonDt, "vDt");
    linkDate(d->bisDt, "bDt");
    // Tests one field by itself: an empty date or one after PeriEDat is refused, and the end date
    // below must also not lie before PeriADat. The pair is tested by periodAccepted when
    // evaluating.
    d->vonDt->bValid = [](xb::Date day, bool, bool) { return !day.empty() && day <= PeriEDat; };
    d->bisDt->bValid = [](xb::Date day, bool, bool) { return !day.empty() && PeriADat <= day && day <= PeriEDat; };
    d->editControls = {d->BerArtCB, d->Betreff, d->StatusChk, d->vonDt, d->bisDt};

    // The subject field.
    BetreffSLE* s = d->Betreff;
    linkSubjectTable(s, BZ_);
    s->nUD = 0;
    s->nZE = 0;
    s->setInputFocus = [s](const Value&, const Value&, XbpWindow*) {
        s->setMarked(1, int(s->editBuffer().size()) + 1);
    };
    s->bValid = [&, d, s](const Value&, const Value&, XbpWindow*) {
        // On the way to the cancel button the subject is not checked, so a half-typed entry cannot
        // hold the user in the dialog.
        if (SetAppFocus() != d->BtnCancel) {
            SubjectSelection sel;
            // The check starts from the present selection and returns the new one in sel; the
            // locals change only afterwards.
            sel.cPrjSelKrit = cPrjSelKrit;
            sel.ProjektAuswahl = textVar("ProjektAuswahl");
            Betreff(s, d, Value(BZ_), Value(UD_), Value(false), Value(false), Value(true), {}, {}, {}, &sel, {},
                    Value(true));
            // The dialog may have closed during the check. Its controls must not be touched then.
            if (!isLive(d)) return;
            cPrjSelKrit = sel.cPrjSelKrit;
            // An empty description leaves the one before in place.
            if (!sel.ProjektAuswahl.empty()) setVar("ProjektAuswahl", Value(sel.ProjektAuswahl));
        }
        SetPBeTitel(d, textVar("ProjektAuswahl"), BZ_);
    };

    // Actions.
    d->BerArtCB->killInputFocus = [&, d](const Value&, const Value&, XbpWindow*) {
        // The search comes before the title is set, because the title is taken from the edit field
        // it works on.
        inCBsuchen(d->BerArtCB);
        d->setTitle(d->BerArtCB->editBuffer());
    };
    d->BerArtCB->setInputFocus = [d](const Value&, const Value&, XbpWindow*) {
        (void)d;
    };
    // The two status lists can be used only while the box is ticked; the same state is set once
    // more before the loop starts.
    d->StatusChk->selected = [d](const Value& state, const Value&, XbpWindow*) {
        if (state.logical()) {
            d->StatusVon->enable();
            d->StatusBis->enable();
        } else {
            d->StatusVon->disable();
            d->StatusBis->disable();
        }
    };
    auto statusLeave = [&, d](XbpCombobox* cb, const char* var) {
        // Captured by value, since cb and var end with the call of statusLeave while the handler
        // stays on the combo box.
        cb->killInputFocus = [cb, d, var, stati](const Value&, const Value&, XbpWindow*) {
            if (SetAppFocus() == d->BtnCancel) return;
            const std::string shown = cb->editBuffer();
            int n = 1;
            for (size_t i = 0; i < stati.size(); ++i)
                if (stati[i] == shown) n = int(i) + 1;
            // The position is stored, not the text: the third status gives 3, and a text not in
            // the list gives 1.
            setVar(var, Value(double(n)));
        };
    };
    statusLeave(d->StatusVon, "uZ_PBeVSt");
    statusLeave(d->StatusBis, "uZ_PBeBSt");
    d->BtnUsrWahl->activate = [&, d](const Value&, const Value&, XbpWindow*) {
        std::string text = textVar("MitarbAuswahl");
        const int r = users::MitarbSuchen(d, Value(llr("IC_MAAUSWAHL")), cUsrSelKrit, text, UD_);
        if (!isLive(d)) return;
        // With a result of 0 or less the mode and the stored name stay, and the line below simply
        // shows that name again.
        if (r > 0) {
            nUsrMng = r;
            setVar("MitarbAuswahl", Value(text));
            d->cUsrSelKrit = cUsrSelKrit;
        }
        d->Mitarbeiter->setCaption(" " + textVar("MitarbAuswahl"));
    };
    if (!mayChoose) d->BtnUsrWahl->disable();
    d->BtnOK->activate = [&, d](const Value&, const Value&, XbpWindow*) {
        // The values are read from the linked variables, so the fields have to write back first;
        // an entry still being edited would be missed otherwise.
        for (XbpWindow* c : d->editControls) writeBackDataLink(c);
        // Locked before the period is tested: after a refused period or an evaluation without
        // data, the outputs stay off.
        AktDrBtn(d, false, 0);
        const xb::Date vDt = xb::variableValue("vDt").date(), bDt = xb::variableValue("bDt").date();
        // A period the evaluation cannot sum as shown: no evaluation.
        if (!periodAccepted(vDt, bDt)) {
            Fehler(d, firstTitle, periodMessage());
            return;
        }
        std::string user;
        // An empty code stands for the evaluation that is not tied to one user.
        if (nUsrMng != 2) user = UCod(dbe::workspace().area(UD_).get("B").num());
        lNeu = UGAermit(*d, cBetreff, user, vDt, bDt, true, xb::variableValue("uZ_PBeMSt").logical(),
                        publicNum("uZ_PBeVSt", 1), publicNum("uZ_PBeBSt", 1));
        if (!isLive(d)) return;
        // Loaded anew and shown directly, since showFigures may have skipped the last intermediate
        // figures.
        const Totals t = Totals::load();
        PrDaten(d, nRecht, t.istZ, t.sollZ, t.istGW, t.sollSMW, t.sollGW, t.kosten);
        AktDrBtn(d, lNeu, nRecht);
        KeineDatenMldg(d, lNeu);
    };
    d->BtnDesign->activate = [&, d](const Value&, const Value&, XbpWindow*) {
        PBeGestalten(*d, int(publicNum("uZ_PBeTyp", 1)));
        // After an output the focus goes to the cancel button, provided the dialog is still open.
        if (isLive(d)) SetAppFocus(d->BtnCancel);
    };
    d->BtnDrucken->activate = [&, d](const Value&, const Value&, XbpWindow*) {
        PBeDrucken(*d, true, d->AusgabeWahl->isChecked(), false, int(publicNum("uZ_PBeTyp", 1)));
        if (isLive(d)) SetAppFocus(d->BtnCancel);
    };
    d->BtnExport->activate = [&, d](const Value&, const Value&, XbpWindow*) {
        UgaXport(*d, xb::variableValue("vDt").date(), xb::variableValue("bDt").date(), d->AusgabeWahl->isChecked());
        if (isLive(d)) SetAppFocus(d->BtnCancel);
    };
    // Posts the close event instead of destroying the window, which would remove the button while
    // its handler runs. The loop below ends on that event.
    d->BtnCancel->activate = [d](const Value&, const Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, d); };
    // Stores the position under the name create reads, so the next call opens the dialog in the
    // same place.
    d->close = [d](const Value&, const Value&, XbpWindow*) {
        const Point p = d->currentPos();
        setVar("uZ_PBe_Pos", Value::array({Value(double(p.x)), Value(double(p.y))}));
    };
    // Escape closes the dialog as the cancel button does; other keys go to the focused button.
    d->keyboard = [d](const Value& key, const Value&, XbpWindow*) {
        if (!key.isNum()) return;
        if (int(key.num()) == xbeK_ESC) PostAppEvent(xbeP_Close, {}, {}, d);
        else PressFocusedButton(d, int(key.num()));
    };

    // 12. Created, application-modal.
    d->create(nullptr, main);
    if (!xb::variableValue("Supervisor").logical()) d->BtnDesign->hide();
    if (nRecht != 3) d->BtnExport->hide();
    // 10. The bar one pixel inside its box.
    {
        const Point p = d->BalkenRa->currentPos();
        const Size z = d->BalkenRa->currentSize();
        // A box of 100 by 20 gives a bar of 98 by 18, leaving the frame visible on all sides.
        d->Balken = new ProgressBar(d->drawingArea(), nullptr, Point{p.x + 1, p.y + 1}, Size{z.w - 2, z.h - 2});
        d->Balken->create();
        d->Balken->minimum(0);
        d->Balken->maximum(100);
        d->Balken->current(Value(0.0));
        d->Balken->color = 12;
    }
    for (DTpSLE* f : {d->vonDt, d->bisDt})
        if (f->Button && f->Button->widget()) f->Button->setCaption(74);
    d->setModalState(XBP_DISP_APPMODAL);
    // 13.-16.
    AktDrBtn(d, false, 0);
    // The entries have to be in the lists before markItem can select one by position.
    for (const std::string& k : aBerichtArten) d->BerArtCB->addItem(k);
    for (const std::string& t : stati) {
        d->StatusVon->addItem(t);
        d->StatusBis->addItem(t);
    }
    d->BerArtCB->markItem(clampIndex(publicNum("uZ_PBeTyp", 1), aBerichtArten.size()));
    // With no status texts there is no entry to mark.
    if (!stati.empty()) {
        d->StatusVon->markItem(clampIndex(publicNum("uZ_PBeVSt", 1), stati.size()));
        d->StatusBis->markItem(clampIndex(publicNum("uZ_PBeBSt", 1), stati.size()));
    }
    // Brings the linked values into the controls, after the lists have been filled.
    d->BerArtCB->setData();
    s->setData();
    d->StatusChk->setData();
    d->vonDt->setData();
    d->bisDt->setData();
    if (!xb::variableValue("uZ_PBeMSt").logical()) {
        d->StatusVon->disable();
        d->StatusBis->disable();
    }
    // 17.
    app::setHelpTopic(d, "projektbericht.htm");
    SetAppFocus(d->BerArtCB);
    runModalHook(*d);

    // 18. Events until the dialog's close event.
    runModal(10, [d](ModalEvent& ev) {
        return ev.none() || (isLive(d) && !ev.closes(d) && !ev.is(xbeP_Quit));
    });

    // 19.-21.
    if (isLive(d)) {
        // The modal state is released while the window still exists, so that the main window can
        // take input again before the dialog disappears.
        d->setModalState(XBP_DISP_MODELESS);
        if (d->Balken) d->Balken->destroy();
        d->destroy();
    }
    // The window that had the focus may have been closed meanwhile.
    if (focusBefore && isLive(focusBefore)) SetAppFocus(focusBefore);
    // Uses the dialog object, so it has to come before owned is reset.
    dropUG(*d);
    owned.reset();
    dbe::WorkArea& ud = dbe::workspace().area(UD_);
    ud.ordSetFocus(1);
    // The employee search or the evaluation may have moved the UD area; it is put back on the
    // logged-in user, whom other code may expect there.
    if (xb::alltrim(ud.get("ID").str()) != xb::alltrim(c_UsrID)) {
        std::string key = c_UsrID;
        // The key is brought to four characters: "AB" is searched as "AB" followed by two blanks.
        key.resize(4, ' ');
        ud.seek(Value(key), false);
    }
}

// Makes the dialog callable by name; the caller gets an empty value back after it has closed.
void registerProjectReport() {
    app::registerEntry("PrjBerDlg", [](app::EntryCall&) {
        PrjBerDlg();
        return Value();
    });
}

}  // namespace pyx::reports::project
