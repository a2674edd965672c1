/*
 * Runs a modal wizard of four pages that picks a label template, collects filter rows, asks for
 * the number of copies and prints labels for the records of the EBZ table. PrEtiDru builds the
 * dialog, keeps its state in gWizard and wires the buttons. The forward button goes through
 * PEA_Seite, which has PEA_INPCHK read and check the current page before the next one is shown. On
 * the last page it calls PEA_Druck, which rereads the pages, turns the filter rows into a
 * condition and starts the run. The pages hold no named controls: they are read by child position,
 * so the creation order in PrEtiDru and the numbers in PEA_getVal must agree.
 */
#include "print/labelwizard.h"

#include <algorithm>

#include <QWidget>

#include "app/helpcalls.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/controls.h"
#include "platform/gui/lists.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/labeltemplates.h"
#include "tables/catalogue.h"
#include "tables/filterbuild.h"
#include "tables/store.h"
#include "ui/childpos.h"
#include "ui/placement.h"
#include "ui/validators.h"

namespace pyx {

namespace {

using xb::Value;
using gui::XbpWindow;

// Set while a wizard is open and null otherwise. The button handlers fetch their state through it
// at each click, so they do nothing once closeWizard has emptied it.
std::unique_ptr<LabelWizard> gWizard;
// Not a unique_ptr: a window left at the end of the program must not be
// deleted after the toolkit is gone.
PrEtDrAs* gWizardDone = nullptr;  // a closed wizard, deleted at the next opening

constexpr int kLine = 22;
constexpr int kStep = 24;  // a line and the 2 pixels to the next
constexpr int kMargin = 20;

// Drop-downs use a single blank as their empty entry, so emptiness is tested on the trimmed text
// throughout.
std::string trimmed(const std::string& s) { return xb::alltrim(s); }

// The text a control shows: a drop-down's entry text, else its edit buffer.
std::string shownText(XbpWindow* w) {
    // A null control matches none of the casts and gives "", so callers may pass the result of
    // child() without testing it.
    if (auto* c = dynamic_cast<gui::XbpCombobox*>(w)) return c->editBuffer();
    if (auto* s = dynamic_cast<gui::XbpSLE*>(w)) return s->editBuffer();
    if (auto* m = dynamic_cast<gui::XbpMLE*>(w)) return m->editBuffer();
    return {};
}

XbpWindow* child(XbpWindow* page, int n) {
    // Positions count from 1 in creation order; a position outside the list gives nullptr instead
    // of reading past the end.
    const auto kids = page->childList();
    return n >= 1 && n <= int(kids.size()) ? kids[size_t(n - 1)] : nullptr;
}

template <class W>
W* childAs(XbpWindow* page, int n) {
    // Gives nullptr for a missing child as well as for one of another class.
    return dynamic_cast<W*>(child(page, n));
}

gui::PresParams bgColour(int c) {
    gui::PresParams pp;
    gui::ppSet(pp, gui::XBP_PP_BGCLR, Value(c));
    return pp;
}

Value texts(std::initializer_list<const char*> keys) {
    // The texts are looked up when the wizard opens; the order of the keys fixes the order of the
    // entries in the drop-down.
    Value a = Value::array();
    for (const char* k : keys) a.arr()->push_back(Value(llr(k)));
    return a;
}

int variableNumber(const char* name, int dflt) {
    // A public variable that is missing or not numeric counts as unset and gives dflt.
    Value v;
    return xb::getPublic(name, v) && v.isNum() ? int(v.num()) : dflt;
}

bool publicLogical(const char* name, bool dflt) {
    Value v;
    return xb::getPublic(name, v) && v.isLogical() ? v.logical() : dflt;
}

gui::XbpCombobox* dropDown(XbpWindow* parent, gui::Point p, int w, const std::vector<std::string>& items) {
    auto* c = new gui::XbpCombobox(parent, nullptr, p, gui::Size{w, kLine}, bgColour(gui::XBPSYSCLR_ENTRYFIELD));
    // Not editable, so the text read back later is one of the listed items, the form in which the
    // checks compare it.
    c->editable = false;
    c->tabStop = true;
    for (const std::string& i : items) c->addItem(i);
    return c;
}

std::vector<std::string> column(const Value& rows, size_t col) {
    std::vector<std::string> out;
    // A row that is no array or is too short gives "", so entry i of the result still belongs to
    // row i.
    if (rows.isArray())
        for (const Value& r : *rows.arr()) out.push_back(r.isArray() && r.arr()->size() > col ? (*r.arr())[col].str() : "");
    return out;
}

// A page and every control on it, in creation order (also the tab order).
void createTree(XbpWindow* w) {
    // The parent is created before its children. Anything that needs the finished controls, such
    // as setting the template name or hiding a page, has to come after this call.
    w->create();
    for (XbpWindow* c : w->childList()) createTree(c);
}

// After a page change the focus stays where the page put it, on a control
// the user sees; where that is none (the last page), on the forward button.
void focusShown(VykWizDlg* d) {
    // Also called after a refused page change and after a print with preview; the wizard may have
    // been closed by then, hence the test for a live dialog.
    if (!d || !gui::isLive(d)) return;
    XbpWindow* f = gui::SetAppFocus();
    QWidget* w = f && gui::isLive(f) ? f->widget() : nullptr;
    // The dialog itself having the focus counts as no control, as does a control that is hidden,
    // disabled or part of another dialog.
    if (!w || f == d || !w->isVisible() || !w->isEnabled() || gui::parentDialog(f) != d) gui::SetAppFocus(d->BtnOK);
}

// Takes down the open wizard: tables first, then the window. The focus and work area from before
// the opening are copied out and handed to DlgEnde, because closing the tables changes the
// selected area.
void closeWizard(LabelWizard& w) {
    PrEtDrAs* d = w.oDlg;
    PEA_use(false, d->IN_, d->UD, d->BZ);
    XbpWindow* focus = w.oFocAlt;
    const int area = w.nAktBer;
    // Emptied before DlgEnde, so a close event or click arriving meanwhile finds no wizard and
    // does nothing. The local pointer keeps w valid until the function returns.
    std::unique_ptr<LabelWizard> keep = std::move(gWizard);
    DlgEnde(d, focus, area);
    // This runs inside the dialog's own close callback, so deleting the dialog here would destroy
    // the callback while it executes. It is parked until PrEtiDru runs again.
    gWizardDone = d;
}

}  // namespace

// ---- The dialog class --------------------------------------------------------------------

PrEtDrAs::PrEtDrAs(XbpWindow* parent, XbpWindow* owner, std::optional<gui::Point> pos, std::optional<gui::Size> size,
                   gui::PresParams pp, std::optional<bool> visible)
    : VykWizDlg(parent, owner, pos, size, std::move(pp), visible), oEtikett(this) {}

PrEtDrAs& PrEtDrAs::create(XbpWindow* parent, XbpWindow* owner, std::optional<gui::Point> pos,
                           std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                           std::optional<bool> visible) {
    // The button flags must be set before the base class creates the window; the size correction
    // follows it, as it measures the dialog with its frame.
    minButton = false;
    maxButton = false;
    VykWizDlg::create(parent, owner, pos, size, pp, visible);
    setSize(WINSIZEKORR(this));
    setMinSize({540, 320});
    return *this;
}

LabelWizard* shownLabelWizard() { return gWizard.get(); }

// ---- Tables ------------------------------------------------------------------------------

bool PEA_use(bool lOpen, int& nIN, int& nUD, int& nBZ) {
    // Closes in the reverse order of opening and zeroes the numbers, so a second call with the
    // same variables closes nothing twice.
    if (!lOpen) {
        if (nBZ > 0) dbe::DBSELECTAREA(nBZ);
        if (nBZ > 0) BZ_USE(false, {.nArea = nBZ});
        if (nUD > 0) UD_USE(false, {.nArea = nUD});
        if (nIN > 0) IN_USE(false, {.nArea = nIN});
        nIN = nUD = nBZ = 0;
        return true;
    }
    // Opens the three tables one after the other and stops at the first failure. The aliases EUD
    // and EBZ are fixed because the filter expressions, onLeader and PEA_Skip address the tables
    // by them.
    nIN = nUD = nBZ = 0;
    bool ok = IN_USE(true, {.lCreate = false, .nArea = &nIN}) > 0;
    if (ok) ok = UD_USE(true, {.cSelect = "2", .lCreate = false, .nArea = &nUD, .cAlias = "EUD"}) > 0;
    if (ok) ok = BZ_USE(true, {.cSelect = "2", .lCreate = false, .nArea = &nBZ, .cAlias = "EBZ"}) > 0;
    if (!ok) {
        // What opened before the failure closes again.
        if (nUD > 0 && dbe::SELECT("EUD") == nUD) UD_USE(false, {.nArea = nUD});
        if (nIN > 0) IN_USE(false, {.nArea = nIN});
        nIN = nUD = nBZ = 0;
        return false;
    }
    // On success the subject table is left selected on its first record.
    dbe::DBSELECTAREA(nBZ);
    dbe::DBGOTOP();
    return true;
}

// ---- Pages -------------------------------------------------------------------------------

bool PEA_Seite(PrEtDrAs* oDlg, int& nSeite, const std::vector<gui::XbpStatic*>& aSeiten, int nRichtung,
               const Value& aDatenFelder, const Value& aOperator) {
    // Moves one page and then dresses the page shown. Direction 1 goes forward and may be refused
    // by the input check; any other value goes back unchecked, which is why the back button passes
    // no field or operator tables. Returns true only for a forward step on the last page, the
    // signal to print; nothing changes on screen then.
    bool change = true, last = false;
    const int pages = int(aSeiten.size());
    if (nRichtung == 1) {
        if (nSeite == pages) {
            last = true;
        } else {
            // The check runs while the old page is still shown; if it fails, page number, heading
            // and buttons stay as they were.
            change = PEA_INPCHK(oDlg, nSeite, aSeiten, aDatenFelder, aOperator);
            if (change) {
                aSeiten[size_t(nSeite - 1)]->hide();
                ++nSeite;
                aSeiten[size_t(nSeite - 1)]->show();
            }
        }
    } else if (nSeite > 1) {
        aSeiten[size_t(nSeite - 1)]->hide();
        --nSeite;
        aSeiten[size_t(nSeite - 1)]->show();
    }
    if (!last && change) {
        static const char* const kTitle[] = {"Z4GT0A", "BETRWAHL_I", "Z4GT0D", "Z4GT0F"};
        static const char* const kSub[] = {"Z4GT0B", "Z4GT0C", "Z4GT0E", "Z4GT0G"};
        // Pages count from 1 and the tables from 0: page 3 takes entry 2. The clamp keeps the
        // index inside the four entries.
        const size_t i = size_t(std::clamp(nSeite, 1, 4) - 1);
        oDlg->Titel->setCaption(llr(kTitle[i]));
        oDlg->Subtitel->setData(Value(llr(kSub[i])));
        gui::XbpStatic* page = aSeiten[size_t(nSeite - 1)];
        switch (nSeite) {
        // Each case sets just what its neighbours may have left different. On page 1 the cancel
        // button closes the wizard.
        case 1:
            oDlg->BtnCancel->setCaption(llr("IC_ABBRECHEN"));
            oDlg->BtnCancel->activate = [oDlg](const Value&, const Value&, XbpWindow*) {
                gui::PostAppEvent(gui::xbeP_Close, {}, {}, oDlg);
            };
            gui::SetAppFocus(child(page, 1));
            break;
        // From page 2 on the same button steps back. Page 3 is reached from here or from page 4,
        // so it needs no setting of its own there.
        case 2:
            oDlg->BtnCancel->setCaption(llr("IC_ZURUECK_TN"));
            oDlg->BtnCancel->activate = [oDlg](const Value&, const Value&, XbpWindow*) {
                if (LabelWizard* w = shownLabelWizard(); w && w->oDlg == oDlg) {
                    PEA_Seite(oDlg, w->nSeite, w->aSeiten, -1);
                    focusShown(oDlg);
                }
            };
            // Children 1 to 4 are the column headings; 5 is the field drop-down of the first row.
            gui::SetAppFocus(child(page, 5));
            break;
        case 3:
            // Needed when coming back from page 4, where the button carries the print caption.
            oDlg->BtnOK->setCaption(llr("IC_WEITER_TN"));
            if (XbpWindow* box = child(page, 1)) gui::SetAppFocus(child(box, 1));
            break;
        case 4:
            oDlg->BtnOK->setCaption(llr("IC_DRUCKEN_TN"));
            break;
        default: break;
        }
    }
    return last;
}

// ---- Reading the pages -------------------------------------------------------------------

void PEA_getVal(int nSeite, const std::vector<gui::XbpStatic*>& aSeiten, VykEtikett& o, std::string& cBeschr,
                Value& aKrit, int& nArt) {
    // Copies the controls of one page, or of all four for nSeite 0, into the job and the output
    // arguments. Outputs that belong to other pages stay untouched, so a caller reading a single
    // page must not use the rest.
    const bool all = nSeite == 0;
    if (all || nSeite == 1) {
        XbpWindow* page = aSeiten[0];
        o.cVorlagename = shownText(child(page, 1));
        if (auto* cb = childAs<gui::XbpCheckbox>(page, 6)) o.lVorschau = cb->isChecked();
        auto* owner = dynamic_cast<PrEtDrAs*>(o.oOwner);
        // The file is found again by name at each reading, so a template created or deleted in the
        // meantime is taken into account. An unknown name gives "", and PEA_Druck then prints
        // nothing.
        o.cVorlage = owner ? DVDATEI(owner->IN_, "PRET", o.cVorlagename) : std::string();
    }
    if (all || nSeite == 2) {
        XbpWindow* page = aSeiten[1];
        aKrit = Value::array();
        cBeschr.clear();
        // The first row has no link drop-down, so it fills children 5 to 7 and row 2 fills 8 to
        // 11. The field of row r is child 5 + 4(r - 1): 5, 9, 13 up to 33 for row 8, with the link
        // one before it and operator and value after it.
        const int n = int(page->childList().size());
        for (int f = 5, row = 1; f <= n; f += 4, ++row) {
            const std::string lnk = row == 1 ? std::string() : shownText(child(page, f - 1));
            const std::string fld = shownText(child(page, f));
            const std::string op = shownText(child(page, f + 1));
            const std::string val = shownText(child(page, f + 2));
            // A row counts when field and operator are filled and, from row 2 on, the link too.
            // The value may stay empty, which allows a comparison with nothing.
            const bool taken = (row == 1 || !trimmed(lnk).empty()) && !trimmed(fld).empty() && !trimmed(op).empty();
            if (!taken) continue;
            aKrit.arr()->push_back(Value::array({Value(lnk), Value(fld), Value(op), Value(val)}));
            if (row > 1) cBeschr += " " + lnk + " ";
            cBeschr += fld + " " + op + " " + val;
        }
    }
    if (all || nSeite == 3) {
        XbpWindow* box = child(aSeiten[2], 1);
        auto* first = box ? childAs<gui::XbpRadioButton>(box, 1) : nullptr;
        // 1 for the first radio button, 2 for the second; a missing group box also gives 2.
        nArt = first && first->isChecked() ? 1 : 2;
        const std::string copies = box ? shownText(child(box, 3)) : std::string();
        // Empty or non-numeric text evaluates to 0 and is raised to 1; "25" gives 25. The field is
        // read even while it is disabled, so nArt has to be looked at as well.
        o.nKopien = int(std::max(1.0, xb::val(trimmed(copies))));
    }
}

// Checks the page being left and returns false to hold the user on it.
bool PEA_INPCHK(PrEtDrAs* oDlg, int nSeite, const std::vector<gui::XbpStatic*>& aSeiten, const Value& aDatenFelder,
                const Value& aOperator) {
    std::string beschr;
    Value krit;
    int art = 1;
    switch (nSeite) {
    case 1:
        PEA_getVal(1, aSeiten, oDlg->oEtikett, beschr, krit, art);
        // An empty template name holds the user on page 1, so with no templates at all the wizard
        // goes no further until one is created.
        return !oDlg->oEtikett.cVorlagename.empty();
    case 2: {
        PEA_getVal(2, aSeiten, oDlg->oEtikett, beschr, krit, art);
        // No complete row means no filter, which is allowed and needs no check.
        if (krit.arr()->empty()) return true;
        const int bad = MAKROSELCHK(krit, aDatenFelder, aOperator);
        if (bad == 0) return true;
        // The sign of the result picks the message text and its last digit is shown: 13 and -3
        // both print 3, with different texts.
        Fehler(gui::SetAppFocus(), llr("ALEINGFEHL"),
               llr("Z4GT0H") + " " + llr(bad > 0 ? "BUPRWERTKL" : "Z4GT1A") + " " + llr("Z4GT0I") + " " +
                   std::to_string(std::abs(bad) % 10) + "!");
        return false;
    }
    case 3: {
        // The summary on page 4 covers all the earlier pages, so all are read again here, just
        // before that page appears.
        PEA_getVal(0, aSeiten, oDlg->oEtikett, beschr, krit, art);
        const std::string br = "\r\n";
        const VykEtikett& o = oDlg->oEtikett;
        std::string s = "1, " + llr("Z4GT0J") + br + br + o.cVorlagename + br;
        s += br + "2, " + llr("Z4GT0K") + br + br + beschr + br;
        s += br + "3, " + llr("Z4GT0D") + br + br;
        s += llr("Z4GT0L") + ": ";
        if (art == 1)
            s += llr("Z4GT0M") + br;
        else if (o.nKopien <= 1)
            s += llr("Z4GT0N") + br;
        else
            s += llr("Z4GA0O") + " " + std::to_string(o.nKopien) + " " + llr("Z4GB0O") + br;
        if (auto* mle = childAs<gui::XbpMLE>(aSeiten[3], 1)) mle->setData(Value(s));
        return true;
    }
    default: return true;
    }
}

// ---- The enabling chain of the filter rows ------------------------------------------------

void EDiNxtFld(XbpWindow* control, const Value& nAnz, const Value& lFocus) {
    // Keeps the filter rows filled from left to right. A filled control enables the next nAnz
    // siblings (1 if not numeric); an empty one disables those behind it.
    if (!control || !control->parent()) return;
    const auto kids = control->parent()->childList();
    const int n = int(kids.size());
    const int p = childPos(control);
    if (trimmed(shownText(control)).empty()) {
        // Stops at the first sibling already disabled, since the chain leaves nothing enabled
        // beyond it. Emptying the field of row 1 (child 5) thus closes the rest of that row and
        // the rows opened after it.
        for (int i = p + 1; i <= n && kids[size_t(i - 1)]->isEnabled(); ++i) kids[size_t(i - 1)]->disable();
        return;
    }
    const int count = nAnz.isNum() ? int(nAnz.num()) : 1;
    const bool focus = lFocus.isLogical() ? lFocus.logical() : true;
    for (int i = 1; i <= count; ++i) {
        if (p + i > n) break;
        XbpWindow* w = kids[size_t(p + i - 1)];
        // Siblings already enabled are passed over, and the focus moves only when the direct
        // neighbour has just been opened; otherwise the user's own choice of control would be
        // overridden.
        if (w->isEnabled()) continue;
        w->enable();
        if (i == 1 && focus) gui::SetAppFocus(w);
    }
}

namespace {
// Common part of ENANXTFLD and DISNXTFLD. Without nAnz, or with 0, it covers all later siblings;
// nEnde keeps that many at the end out of it.
void touchNext(XbpWindow* control, const Value& nAnz, const Value& nSkip, const Value& nEnde, bool on) {
    if (!control || !control->parent()) return;
    const auto kids = control->parent()->childList();
    const int n = int(kids.size());
    const int p = childPos(control);
    const int rest = n - p;
    const int count = nAnz.isNum() && nAnz.num() != 0 ? int(nAnz.num()) : rest;
    int skip = nSkip.isNum() ? int(nSkip.num()) : 0;
    const int lastPos = n - (nEnde.isNum() ? int(nEnde.num()) : 0);
    for (int i = 1; i <= count; ++i) {
        // Skipped siblings use up the count: on child 3 with nAnz 4 and nSkip 1, child 4 is left
        // alone and 5, 6 and 7 are switched.
        if (skip != 0) {
            --skip;
            continue;
        }
        if (p + i > lastPos) break;
        XbpWindow* w = kids[size_t(p + i - 1)];
        if (on && !w->isEnabled()) w->enable();
        if (!on) w->disable();
    }
}
}  // namespace

void ENANXTFLD(XbpWindow* control, const Value& nAnz, const Value& nSkip, const Value& nEnde) {
    touchNext(control, nAnz, nSkip, nEnde, true);
}

void DISNXTFLD(XbpWindow* control, const Value& nAnz, const Value& nSkip, const Value& nEnde) {
    touchNext(control, nAnz, nSkip, nEnde, false);
}

// ---- The print run -----------------------------------------------------------------------

namespace {
// The user table on the leader of the subject the subjects stand on.
void onLeader() {
    // The selected area is put back on both ways out, as the print run goes on with the area it
    // had.
    const int prev = dbe::SELECT();
    const int ebz = dbe::SELECT("EBZ"), eud = dbe::SELECT("EUD");
    dbe::DBSELECTAREA(prev);
    if (ebz <= 0 || eud <= 0) return;
    dbe::DBSELECTAREA(ebz);
    // Past the end of the subjects there is no leader to read, so 0 stands for none.
    const double leader = dbe::Eof() ? 0 : dbe::fieldGet("BV").num();
    dbe::DBSELECTAREA(eud);
    // With no leader the user table is moved behind its last record, so the leader of the previous
    // label does not stay current.
    if (leader > 0)
        dbe::DBSEEK(Value(leader), false);
    else
        dbe::DBGOBOTTOM(), dbe::DBSKIP();
    dbe::DBSELECTAREA(prev);
}
}  // namespace

void PEA_Skip(bool lInit, VykEtikett&) {
    // Called through the job's skipBlock. On the initial call the subject stays where it is and
    // just its leader is looked up; later calls move on one subject first, because the leader
    // depends on the record reached.
    if (!lInit) {
        const int prev = dbe::SELECT();
        dbe::DBSELECTAREA(dbe::SELECT("EBZ"));
        dbe::DBSKIP();
        dbe::DBSELECTAREA(prev);
    }
    onLeader();
}

void PEA_Druck(PrEtDrAs* oDlg, const std::vector<gui::XbpStatic*>& aSeiten, const Value& aDatenFelder,
               const Value& aLnk, const Value& aOperator) {
    // Gathers the final job from the pages, remembers the choices and starts the run. The work
    // area selected on entry is restored at the end.
    const int prev = dbe::SELECT();
    VykEtikett& o = oDlg->oEtikett;
    std::string beschr;
    Value krit = Value::array();
    int art = 1;
    PEA_getVal(0, aSeiten, o, beschr, krit, art);
    o.Druckbedingung = MAKRO(krit, aDatenFelder, aLnk, aOperator);
    // The job outlives a run when the preview keeps the wizard open, so the block has to be
    // cleared again when the user changes from the first button to the second.
    if (art == 1)
        o.copyBlock = [] { return 1; };
    else
        o.copyBlock = nullptr;
    int nr = 0;
    // Takes the four characters before the extension: an id ending in "PRET0007.LBL" gives 7. If
    // there is no extension or one of the four is not a digit, the number stays 0.
    const size_t at = xb::upper(o.cVorlage).rfind(".LBL");
    if (at != std::string::npos && at >= 4) {
        const std::string digits = o.cVorlage.substr(at - 4, 4);
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            nr = std::stoi(digits);
    }
    // Both values are read back by PrEtiDru at the next opening to preselect the template and the
    // preview box.
    xb::putPublic("uZ_nPRET", Value(nr));
    xb::putPublic("uZ_lPEAVor", Value(o.lVorschau));
    // The run starts on the first subject in the order of index 1; PEA_Skip goes on from there.
    dbe::DBSELECTAREA(oDlg->BZ);
    dbe::ordSetFocus(1);
    dbe::DBGOTOP();
    if (!o.cVorlage.empty()) ZDBEDRUCK(o);
    dbe::DBSELECTAREA(prev);
}

// ---- Opening -----------------------------------------------------------------------------

void PrEtiDru(XbpWindow* owner) {
    // One wizard at a time: a second call brings the open one to the front and creates nothing.
    if (gWizard) {
        gWizard->oDlg->toFront();
        return;
    }
    // Here the earlier dialog's callbacks have long returned, so it can be deleted; deleting
    // nullptr on the first opening does nothing.
    delete gWizardDone;
    gWizardDone = nullptr;
    auto w = std::make_unique<LabelWizard>();
    const std::string title = llr("Z4GT01");
    // Taken before any table or window is opened, as both change what closeWizard has to restore.
    w->nAktBer = dbe::SELECT();
    w->oFocAlt = gui::SetAppFocus();

    w->aDatenFelder = Value::array();
    struct F {
        const char* key;
        const char* expr;
        const char* type;
        int len;
    };
    // Caption, expression, type, length and a zero for each field that can be filtered. The
    // drop-downs show the captions and the checks receive the same table, so both must come from
    // this list.
    for (const F& f : {F{"Z4GI0E", "EBZ->NR", "N", 8}, F{"Z4GI0F", "EBZ->BEZ", "C", 48},
                       F{"Z4GI0G", "EBZ->INFO1", "C", 48}, F{"Z4GI0H", "EBZ->INFO2", "C", 256},
                       F{"Z4GI0I", "EBZ->REIHUNG", "N", 2}, F{"Z4GI0J", "EBZ->PSTART", "D", 8},
                       F{"Z4GI0K", "EBZ->KST", "N", 5}, F{"Z4GI0L", "EBZ->UGNR", "N", 8}})
        w->aDatenFelder.arr()->push_back(
            Value::array({Value(llr(f.key)), Value(f.expr), Value(f.type), Value(f.len), Value(0)}));
    std::vector<std::string> fieldList = column(w->aDatenFelder, 0);
    // The blank entry lets the user empty a row; it goes into the drop-down's list and not into
    // aDatenFelder.
    fieldList.insert(fieldList.begin(), " ");
    w->aOperator = texts({"Z4GI01", "Z4GI02", "Z4GI03", "Z4GI04", "Z4GI05", "Z4GI06", "Z4GI07", "Z4GI08", "Z4GI09",
                          "Z4GI0A", "Z4GI0B"});
    w->aLnk = texts({"Z4GI0C", "Z4GI0D"});

    gui::PresParams pp;
    gui::ppSet(pp, gui::XBP_PP_COMPOUNDNAME, Value("8.Arial CE"));
    auto* d = new PrEtDrAs(gui::AppDesktop(), owner, std::nullopt, gui::Size{600, 400}, pp);
    w->oDlg = d;
    // The window has not been created yet, so on failure the object can simply be deleted. gWizard
    // is still empty, which leaves the next call free to try again.
    if (!PEA_use(true, d->IN_, d->UD, d->BZ)) {
        Fehler(owner, llr("IC_ERROR") + " - " + title, llr("Z4GT02"));
        delete d;
        dbe::DBSELECTAREA(w->nAktBer);
        return;
    }
    const std::vector<std::string> templates = DVNAMEN(d->IN_, "PRET");

    d->setTitle(title);
    if (auto* od = dynamic_cast<gui::XbpDialog*>(owner)) d->icon = od->icon;
    d->TitelHg->topOffset = 0;
    d->Bild->caption = Value(72);
    d->BtnOK->caption = Value(llr("IC_WEITER_TN"));
    d->keyboard = [d](const Value& mp1, const Value&, XbpWindow*) {
        if (mp1.isNum()) PEA_TA(d, int(mp1.num()));
    };
    // The test covers a second close event that arrives after the first has already emptied
    // gWizard.
    d->close = [](const Value&, const Value&, XbpWindow*) {
        if (gWizard) closeWizard(*gWizard);
    };
    d->BtnCancel->activate = [d](const Value&, const Value&, XbpWindow*) {
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
    };
    // Created invisible, because the pages are still to be built; show() follows at the end.
    d->create(nullptr, nullptr, std::nullopt, std::nullopt, std::nullopt, false);
    // The pages fill the height between the two bounds that free() returns, over the full width of
    // the drawing area.
    const auto [low, high] = d->free();
    const int pageW = d->drawingArea()->currentSize().w;
    const int pageH = high - low;
    auto lineY = [pageH](int k) { return pageH - 8 - kLine - k * kStep; };

    VykEtikett& job = d->oEtikett;
    job.lAusgabewahl = false;
    // Keeps the leader in step with the subject printed; the extra variable below evaluates its
    // expression on the EUD record that PEA_Skip sets.
    job.skipBlock = [](bool lInit, VykEtikett& o) { PEA_Skip(lInit, o); };
    job.aZusatzVar = Value::array({Value::array({Value("PEA_PLeiter"), Value("C"), Value("UsrName(select('EUD'),0)")})});

    auto page = [&](bool first) {
        auto* p = new gui::XbpStatic(d->drawingArea(), nullptr, gui::Point{0, low}, gui::Size{pageW, pageH},
                                     first ? bgColour(gui::XBPSYSCLR_DIALOGBACKGROUND) : gui::PresParams{},
                                     first);
        p->caption = Value("");
        p->clipSiblings = true;
        return p;
    };

    // Page 1: the template and the preview.
    gui::XbpStatic* p1 = page(true);
    // First child of the page; PEA_getVal reads the template name there.
    gui::XbpCombobox* tpl = dropDown(p1, {kMargin, lineY(0)}, 476, templates);
    // DVNAMEN returns one empty name when there are no templates, so front() exists in either
    // case.
    const bool none = templates.front().empty();
    int bx = kMargin + 476 + 6;
    auto bitmapButton = [&](gui::Point at, int bitmap) {
        auto* b = new gui::XbpPushButton(p1, nullptr, at, gui::Size{22, 22});
        b->caption = Value(bitmap);
        b->tabStop = true;
        return b;
    };
    auto* bNew = bitmapButton({bx, lineY(0)}, 20);
    auto* bCopy = bitmapButton({bx + 24, lineY(0)}, 16);
    auto* bDesign = bitmapButton({bx + 48, lineY(0)}, 14);
    auto* bDel = bitmapButton({bx, lineY(1)}, 29);
    bNew->activate = [d, tpl](const Value&, const Value&, XbpWindow*) { DVN1g(d, tpl, true); };
    bCopy->activate = [d, tpl](const Value&, const Value&, XbpWindow*) { DVN1g(d, tpl, false); };
    bDesign->activate = [d](const Value&, const Value&, XbpWindow*) {
        LabelWizard* wz = shownLabelWizard();
        if (!wz) return;
        dbe::DBSELECTAREA(d->BZ);
        std::string beschr;
        Value krit;
        int art = 1;
        // Reading page 1 refreshes the template file in the job; with no file found for the name
        // the designer is not opened.
        PEA_getVal(1, wz->aSeiten, d->oEtikett, beschr, krit, art);
        if (!d->oEtikett.cVorlage.empty()) ZDbEGestalten(d->oEtikett);
    };
    bDel->activate = [d, tpl](const Value&, const Value&, XbpWindow*) { DVN_del(d, tpl); };
    // Must stay the sixth child, after the drop-down and the four buttons, because PEA_getVal
    // looks for the checkbox there.
    auto* preview = new gui::XbpCheckbox(p1, nullptr, gui::Point{kMargin, lineY(1)}, gui::Size{400, kLine});
    preview->caption = Value(llr("Z4GT03"));
    preview->selection = publicLogical("uZ_lPEAVor", true);
    preview->tabStop = true;

    // Page 2: the filter rows.
    gui::XbpStatic* p2 = page(false);
    // Columns are 2 pixels apart: the first runs from 20 to 70, the second starts at 72, then 214
    // and 316.
    const int colX[4] = {kMargin, kMargin + 52, kMargin + 194, kMargin + 296};
    const int colW[4] = {50, 140, 100, 240};
    const char* heads[4] = {"Z4GT04", "Z4GT05", "Z4GT06", "BZLIWERTFN_I"};
    for (int c = 0; c < 4; ++c) {
        gui::PresParams hp;
        gui::ppSet(hp, gui::XBP_PP_FGCLR, Value(gui::XBPSYSCLR_WINDOWSTATICTEXT));
        auto* h = new gui::XbpStatic(p2, nullptr, gui::Point{colX[c], lineY(0)}, gui::Size{colW[c], kLine}, hp);
        h->caption = Value(llr(heads[c]));
        h->options = gui::XBPSTATIC_TEXT_VCENTER;
    }
    // Links and operators start blank, as the fields do, so a row can be emptied again.
    std::vector<std::string> links{" "};
    for (const Value& v : *w->aLnk.arr()) links.push_back(v.str());
    std::vector<std::string> ops{" "};
    for (const Value& v : *w->aOperator.arr()) ops.push_back(v.str());
    auto chain = [](gui::XbpCombobox* c, Value count) {
        // Leaving the control may carry the focus to the neighbour just opened. Choosing an entry
        // passes false, so the focus stays put while the user is still in the list.
        c->killInputFocus = [c, count](const Value&, const Value&, XbpWindow*) { EDiNxtFld(c, count); };
        c->itemSelected = [c, count](const Value&, const Value&, XbpWindow*) { EDiNxtFld(c, count, Value(false)); };
    };
    // Only the field of row 1 starts enabled; EDiNxtFld opens the others step by step.
    for (int row = 1; row <= 8; ++row) {
        const int y = lineY(row);
        if (row > 1) {
            auto* l = dropDown(p2, {colX[0], y}, colW[0], links);
            chain(l, Value());
            l->disable();
        }
        auto* f = dropDown(p2, {colX[1], y}, colW[1], fieldList);
        chain(f, Value());
        if (row > 1) f->disable();
        auto* op = dropDown(p2, {colX[2], y}, colW[2], ops);
        // An operator opens two controls, its value and the link of the next row, since the value
        // field has no chain of its own. In row 8 nothing follows the value and EDiNxtFld stops
        // there.
        chain(op, Value(2));
        op->disable();
        auto* v = new gui::XbpSLE(p2, nullptr, gui::Point{colX[3], y}, gui::Size{colW[3], kLine},
                                  bgColour(gui::XBPSYSCLR_ENTRYFIELD));
        v->bufferLength = 256;
        v->autoTab = true;
        v->tabStop = true;
        v->disable();
    }

    // Page 3: the copies.
    gui::XbpStatic* p3 = page(false);
    auto* group = new gui::XbpStatic(p3, nullptr, gui::Point{kMargin, lineY(2)}, gui::Size{452, 68});
    group->type = gui::XBPSTATIC_TYPE_GROUPBOX;
    group->caption = Value(llr("Z4GT07"));
    // Inside the group the order is first button, second button, copies field; PEA_getVal uses
    // positions 1 and 3.
    auto* one = new gui::XbpRadioButton(group, nullptr, gui::Point{12, 32}, gui::Size{198, kLine});
    one->caption = Value(llr("Z4GT08"));
    one->selection = true;
    one->tabStop = true;
    auto* many = new gui::XbpRadioButton(group, nullptr, gui::Point{12, 8}, gui::Size{198, kLine});
    many->caption = Value(llr("Z4GT09"));
    auto* copies = new gui::XbpSLE(group, nullptr, gui::Point{214, 8}, gui::Size{64, kLine},
                                   bgColour(gui::XBPSYSCLR_ENTRYFIELD));
    copies->bufferLength = 4;
    copies->tabStop = true;
    // Matches the first button being preselected; the second one enables the field.
    copies->disable();
    // Only the button that became selected decides; the one it replaced reports too.
    one->selected = [copies](const Value& on, const Value&, XbpWindow*) {
        if (!on.isLogical() || on.logical()) copies->disable();
    };
    many->selected = [copies](const Value& on, const Value&, XbpWindow*) {
        if (!on.isLogical() || on.logical()) copies->enable();
    };
    copies->setInputFocus = [copies](const Value&, const Value&, XbpWindow*) {
        // Marks the whole text so that typing replaces it: "25" is marked from 1 to 3, the end
        // lying one past the last character.
        copies->setMarked(1, int(copies->editBuffer().size()) + 1);
    };
    copies->killInputFocus = [copies](const Value&, const Value&, XbpWindow*) {
        if (copies->changed) Zahl(copies, Value("9999"));
    };

    // Page 4: the summary.
    gui::XbpStatic* p4 = page(false);
    // On a low page the computed position would fall below the bottom edge: with pageH 200 it is
    // -24, so 0 is used.
    auto* summary = new gui::XbpMLE(p4, nullptr, gui::Point{kMargin, std::max(0, lineY(0) + kLine - 216)},
                                    gui::Size{556, 216});
    summary->editable = false;
    summary->horizScroll = false;

    for (gui::XbpStatic* p : {p1, p2, p3, p4}) createTree(p);
    if (!none) {
        // The remembered number is turned into a name, as the drop-down holds names. If that
        // template no longer exists or none was remembered under a valid number, the first in the
        // list is shown.
        const std::string last = trimmed(DVBERINAME(d->IN_, "PRET", variableNumber("uZ_nPRET", 1)));
        auto it = std::find_if(templates.begin(), templates.end(), [&](const std::string& t) { return trimmed(t) == last; });
        tpl->setData(Value(trimmed(it != templates.end() ? *it : templates.front())));
    } else {
        // Copy, design and delete need an existing template; the button for a new one stays
        // usable.
        for (auto* b : {bCopy, bDesign, bDel}) b->disable();
    }
    for (gui::XbpStatic* p : {p2, p3, p4}) p->hide();

    w->aSeiten = {p1, p2, p3, p4};
    d->BtnOK->activate = [d](const Value&, const Value&, XbpWindow*) {
        LabelWizard* wz = shownLabelWizard();
        if (!wz || wz->oDlg != d) return;
        // True means the user was already on the summary, so this click prints instead of turning
        // a page.
        const bool last = PEA_Seite(d, wz->nSeite, wz->aSeiten, 1, wz->aDatenFelder, wz->aOperator);
        if (last) PEA_Druck(d, wz->aSeiten, wz->aDatenFelder, wz->aLnk, wz->aOperator);
        // Without preview the wizard ends after printing. The close is posted, so this handler
        // finishes before the dialog is taken down; with preview it stays open for another run.
        if (last && !d->oEtikett.lVorschau)
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
        else
            focusShown(d);
    };
    d->resize = [d](const Value& o, const Value& n, XbpWindow*) {
        // The event passes sizes as arrays of width and height; anything else becomes a default
        // size.
        auto size = [](const Value& v) {
            return v.isArray() && v.arr()->size() >= 2
                       ? gui::Size{int((*v.arr())[0].num()), int((*v.arr())[1].num())}
                       : gui::Size{};
        };
        d->size(size(o), size(n));
    };
    // Has to precede the first page setup, which works on gWizard, and follows the last step that
    // can fail.
    gWizard = std::move(w);
    d->setModalState(gui::XBP_DISP_APPMODAL);
    PEA_Seite(d, gWizard->nSeite, gWizard->aSeiten, -1);
    app::setHelpTopic(d, "etiketten.htm");
    d->show();
    gui::SetAppFocus(child(p1, 1));
}

}  // namespace pyx
