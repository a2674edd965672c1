/*
 * Lets the user enter the parts of a split booking one after another in an application-modal
 * dialog and keeps them as rows of a PartsList. ZBuTeil1g fills the dialog from the current row
 * and wires its handlers. The OK handler copies the fields into aFldInh and passes them to
 * ZBT1gSave, which checks the part, stores its row and either loads the next part or reports that
 * the booking's end is reached. The subject travels outside the fields: it is whatever record the
 * subject table stands on. The skip checkboxes are shared through public variables, so field
 * checks and save read the same settings.
 */
#include "bookings/splitpart.h"

#include <QLineEdit>
#include <QWidget>
#include <cmath>

#include "app/permissions.h"
#include "bookings/subjectcheck.h"
#include "bookings/subjectsle.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/sysparam.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/validators.h"
#include "users/subjectsel.h"

namespace pyx {

namespace {

// The open part dialog, as handed out by shownSplitPartDialog; ZBuTeil1g sets it and ZBT1gEnde
// takes it out before the dialog is ended.
Shown<Teilbuchung> gShown;

// Wraps a function without arguments as a gui callback; f is moved into the callback, so whatever
// it captures by pointer must still exist when the event arrives.
gui::Callback action(std::function<void()> f) {
    return [f = std::move(f)](const xb::Value&, const xb::Value&, gui::XbpWindow*) { f(); };
}

gui::XbpStatic* text(gui::XbpWindow* parent, gui::Point p, gui::Size s, const std::string& caption,
                     int type = gui::XBPSTATIC_TYPE_TEXT) {
    auto* st = new gui::XbpStatic(parent, nullptr, p, s);
    st->type = type;
    if (type == gui::XBPSTATIC_TYPE_TEXT) st->options = gui::XBPSTATIC_TEXT_VCENTER;
    st->caption = xb::Value(caption);
    return st;
}

gui::XbpSLE* entry(gui::XbpWindow* parent, gui::Point p, gui::Size s, int len) {
    auto* e = new gui::XbpSLE(parent, nullptr, p, s);
    e->bufferLength = len;
    e->tabStop = true;
    return e;
}

// A variable that is undeclared or holds something other than a logical counts as off, so the
// dialog works before any checkbox was ever used.
bool setting(const char* name) {
    xb::Value v;
    return xb::getPublic(name, v) && v.isLogical() && v.logical();
}

void putSetting(const char* name, bool on) {
    // The assignment fails as long as the variable does not exist; the first use therefore
    // declares it with the value.
    if (!xb::setPublic(name, xb::Value(on))) xb::declarePublic(name, xb::Value(on));
}

// Demands exactly five characters. With the fixed width "hh:mm", plain string comparison orders
// times correctly, which ZBT1gSave relies on: "09:30" < "10:00" holds, whereas "9:30" would sort
// behind "10:00".
bool isTime(const std::string& t) { return t.size() == 5 && GTZEIT(t); }

std::string dlgTitle(gui::XbpWindow* w) {
    auto* d = dynamic_cast<gui::XbpDialog*>(w);
    return d ? d->getTitle() : std::string();
}

// "h:mm" or "hh:mm" as hh:mm.
std::string asTime(const std::string& t) { return ZFK(xb::alltrim(t)); }

std::string durationOf(const std::string& from, const std::string& to) {
    return xb::padl(ZEITas(to, "-", from), 5);
}

// The subject table on the subject with that number; the selected area kept.
void onSubject(int BZ_, double nr) {
    if (BZ_ <= 0) return;
    // Selecting a work area changes global state, so the caller's area is noted first and selected
    // again afterwards; only the record position in the subject table is meant to change.
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(BZ_);
    users::PrjSuchM(1, xb::Value(nr));
    if (prev > 0) dbe::DBSELECTAREA(prev);
}

}  // namespace

// Share of the booking as whole percent, right-aligned in three places. 0:45 of 2:00 is 45 * 100 /
// 120 = 37.5 and gives " 38". Each part is rounded on its own, so the shares need not add up to
// 100: three parts of 0:40 in 2:00 give 33 each. A booking without duration yields "  0" instead
// of a division by zero.
std::string splitPercent(const std::string& duration, const std::string& bookingDuration) {
    const double all = DNMIN(xb::alltrim(bookingDuration));
    if (all <= 0) return "  0";
    const double part = DNMIN(xb::alltrim(duration));
    return xb::padl(std::to_string((long long)std::llround(part * 100.0 / all)), 3);
}

// Stores the entered part and prepares the next one. f holds start, subject name, duration, end,
// percentage and info in that order. True means the part reaches cBisZ and the dialog can end.
// False means either a refusal, with rows, f and cRestD left as they were, or a stored part with
// time remaining, with f and cRestD already set for the next one.
bool ZBT1gSave(gui::XbpWindow* dlg, bool& lNeu, PartsList& parts, int& nBrwZe, std::array<std::string, 6>& f,
               const std::string& cVonZ, const std::string& cBisZ, const std::string& cBuD, std::string& cRestD,
               const std::string& cTeilVonZ, int UD_, int BZ_, const OrigSubject& aOrigBetr) {
    const std::string title = dlg ? dlgTitle(dlg) : std::string();
    auto refuse = [&](const char* key) {
        Fehler(dlg, title, llr(key));
        return false;
    };
    double nr = 0, lasb = 0;
    std::string name;
    // Number, wage type and name come from the record the subject table stands on, not from the
    // text in f[1]. Without a usable record the row gets number 0 and an empty name.
    if (dbe::WorkArea* bz = BZ_ > 0 ? dbe::workspace().findArea(BZ_) : nullptr; bz && bz->used() && !bz->eof()) {
        nr = bz->get("NR").num();
        lasb = bz->get("LASB").num();
        name = bz->get("BEZ").str();
    }
    std::string start = xb::alltrim(f[0]);
    std::string end = xb::alltrim(f[3]);
    std::string dur = xb::padl(xb::alltrim(f[2]), 5);
    std::string pct = xb::padl(xb::alltrim(f[4]), 3);
    const bool skipD = setting("u_ZBT_uD"), skipE = setting("u_ZBT_uE");

    // A start that is unreadable or lies before cTeilVonZ is replaced by cTeilVonZ without a
    // message; a start at or after the booking's end leaves no time for a part and is refused.
    if (!isTime(start) || start < cTeilVonZ) start = cTeilVonZ;
    if (!(start < cBisZ)) return refuse("BUTEANFUNG");

    bool decided = false;
    // A valid end takes precedence over duration and percentage, which are then derived from it.
    // It is cut to cBisZ first; if it does not lie after the start, the part is decided by
    // duration or percentage below.
    if (isTime(end) && !skipE) {
        end = std::min(end, cBisZ);
        if (end > start) {
            dur = durationOf(start, end);
            pct = splitPercent(dur, cBuD);
            decided = true;
        }
    }
    // Without a usable end the duration decides, and the percentage only if the duration is blank,
    // not a time or set to be skipped. With none of them usable there is nothing to compute an end
    // from.
    if (!decided) {
        const std::string d = xb::alltrim(dur);
        const std::string p = xb::alltrim(pct);
        if (!d.empty() && isTime(d) && !skipD) {
            dur = xb::padl(xb::alltrim(ZMIN(d, cRestD)), 5);
        } else if (!p.empty()) {
            // A share outside 1..100 would make a part run backwards or
            // past the booking.
            const double share = xb::val(p);
            if (share < 1 || share > 100) return refuse("BUTEDATUNV");
            // The share is turned into whole minutes: 10 percent of 0:45 is 4.5 and becomes 5
            // minutes. The percentage is computed again further down from those minutes, so this
            // row ends up with 11, not 10.
            const std::string byShare = DAMIN(std::round(share * DNMIN(xb::alltrim(cBuD)) / 100.0));
            dur = xb::padl(FNK(xb::Value(ZMIN(byShare, cRestD))), 5);
        } else {
            return refuse("BUTEDATUNV");
        }
        // A small share can round to nothing: 1 percent of 0:45 is 0.45 minutes and becomes 0.
        // Such a part would end where it starts and is refused.
        if (DNMIN(xb::alltrim(dur)) <= 0) return refuse("BUTEDATUNV");
        end = asTime(ZEITas(start, "+", xb::alltrim(dur)));
        // The remaining time alone does not keep the part inside the booking, because the start
        // may have been moved later. With 1:00 remaining until 12:00, a start of 11:30 and a
        // duration of 1:00 give 12:30; the end goes back to 12:00 and the duration to 0:30.
        if (end > cBisZ) {
            end = cBisZ;
            dur = durationOf(start, end);
        }
        pct = splitPercent(dur, cBuD);
    }
    if (DNMIN(xb::alltrim(dur)) <= 0) return refuse("BUTEDATUNV");

    // The row is built in a scratch list so that SPDETSATZ alone decides the column layout;
    // LIESZBTARDS has to be able to take it apart again.
    std::vector<std::string> built;
    SPDETSATZ(built, start, end, name, dur, pct, nr, lasb, f[5]);
    // A new part goes directly behind the current row: with nBrwZe 2 it becomes row 3, at index 2.
    // An existing part is overwritten in place, and a row number that matches no row appends
    // instead.
    if (lNeu) {
        ++nBrwZe;
        parts.rows.insert(parts.rows.begin() + std::min<size_t>(size_t(nBrwZe) - 1, parts.rows.size()), built[0]);
    } else if (nBrwZe >= 1 && size_t(nBrwZe) <= parts.rows.size()) {
        parts.rows[size_t(nBrwZe) - 1] = built[0];
    } else {
        parts.rows.push_back(built[0]);
        nBrwZe = int(parts.rows.size());
    }
    parts.current = nBrwZe;

    // Time is left, so the dialog stays open for another part. Behind the last row that is a new
    // one with blank fields; otherwise the following row is offered for editing and is overwritten
    // by the next save.
    if (end < cBisZ) {
        lNeu = size_t(nBrwZe) >= parts.rows.size();
        if (lNeu) {
            f.fill(std::string());
            if (aOrigBetr.type2) onSubject(BZ_, aOrigBetr.nr);
        } else {
            ++nBrwZe;
            parts.current = nBrwZe;
            std::string nEnd, nSubj, nDur, nPct, nNr, nInfo;
            LIESZBTARDS(parts.rows, nBrwZe, nullptr, &nEnd, &nSubj, &nDur, &nPct, &nNr, &nInfo, nullptr);
            f[1] = nSubj;
            f[2] = nDur;
            f[3] = xb::alltrim(nEnd);
            f[4] = xb::alltrim(nPct);
            f[5] = nInfo;
            // The part just stored may have grown past the following row's end. That end is
            // dropped, leaving the row's duration or percentage to decide.
            if (!f[3].empty() && f[3] < end) f[3].clear();
            onSubject(BZ_, xb::val(nNr));
        }
        // The next part starts where this one ended, whatever start the following row had, and
        // cRestD shrinks to the time from there to the booking's end.
        f[0] = end;
        cRestD = ZEITas(cBisZ, "-", end);
        if (parts.redisplay) parts.redisplay();
        return false;
    }
    // This part reaches the booking's end, so rows behind it would lie outside the booking and are
    // cut off.
    parts.rows.resize(size_t(nBrwZe));
    if (parts.redisplay) parts.redisplay();
    return true;
}

// ---- layout -------------------------------------------------------------------------

namespace layout {

namespace {
// The booking info of a part: Tab and Enter leave it as they leave the
// other fields, so Enter there saves the part through the dialog's keys
// instead of breaking the line.
class PartInfoText : public gui::XbpMLE {
public:
    PartInfoText(gui::XbpWindow* parent, gui::XbpWindow* dialog, gui::Point pos, gui::Size size)
        : gui::XbpMLE(parent, nullptr, pos, size), dialog_(dialog) {}

protected:
    // Enter does not reach the base class while the dialog has a key handler, so no line break is
    // inserted. The field's own handler runs first and may destroy the field; dialog_ is a member
    // and may only be read while the field is still live.
    void onKeyboard(int nKey) override {
        if (nKey == gui::xbeK_ENTER && dialog_->keyboard) {
            if (keyboard) keyboard(xb::Value(nKey), {}, this);
            if (gui::isLive(this)) dialog_->keyboard(xb::Value(nKey), {}, this);
            return;
        }
        gui::XbpMLE::onKeyboard(nKey);
    }

private:
    gui::XbpWindow* dialog_;
};
}  // namespace

Teilbuchung::Teilbuchung(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                         std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : gui::AppDesktop(), owner, pos.value_or(gui::Point{100, 100}),
                     size.value_or(gui::Size{453, 355}), pp, visible.value_or(false)) {
    // The client size applies only when the caller gave no size. Positions count from the bottom
    // left: the title band at 256 with height 60 ends exactly at the client height of 316, and the
    // buttons sit at 10.
    if (!size) clientSize = {437, 316};
    taskList = true;
    setTitle("Teilbuchung");
    gui::XbpWindow* da = drawingArea();
    TitelHg = text(da, {0, 256}, {437, 60}, "", gui::XBPSTATIC_TYPE_TEXT);
    TitelHg->setPresParam({{gui::XBP_PP_BGCLR, xb::Value(gui::GRA_CLR_WHITE)}});
    Titel = text(TitelHg, {12, 28}, {340, 28}, "Teilbuchung");
    Titel->setPresParam({{gui::XBP_PP_COMPOUNDNAME, xb::Value("16.Arial CE")},
                         {gui::XBP_PP_BGCLR, xb::Value(gui::GRA_CLR_WHITE)}});
    SubTitel = text(TitelHg, {24, 4}, {340, 22}, "");
    SubTitel->setPresParam({{gui::XBP_PP_BGCLR, xb::Value(gui::GRA_CLR_WHITE)}});
    obLinie = text(da, {0, 254}, {437, 2}, "", gui::XBPSTATIC_TYPE_FGNDRECT);
    Bild = text(TitelHg, {383, 6}, {48, 48}, "", gui::XBPSTATIC_TYPE_BITMAP);
    // Replaces the empty text set by text(); a static of the bitmap type takes a number as its
    // caption here.
    Bild->caption = xb::Value(122);
    vonZBez = text(da, {12, 222}, {84, 22}, "Start");
    vonZ = entry(da, {100, 222}, {50, 22}, 5);
    Restzeit = text(da, {160, 222}, {260, 22}, "( Rest )");
    BetreffBez = text(da, {12, 192}, {84, 22}, "Betreff");
    Betreff = new BetreffSLE(da, nullptr, gui::Point{100, 192}, gui::Size{280, 22});
    Betreff->tabStop = true;
    DauerBez = text(da, {12, 162}, {84, 22}, "Dauer");
    Dauer = entry(da, {100, 162}, {50, 22}, 5);
    kDauer1g = new gui::XbpCheckbox(da, nullptr, gui::Point{236, 162}, gui::Size{190, 22});
    kDauer1g->caption = xb::Value("Dauer überspringen");
    bisZBez = text(da, {12, 132}, {84, 22}, "Ende");
    bisZ = entry(da, {100, 132}, {50, 22}, 5);
    BtnBuEndZ = new gui::XbpPushButton(da, nullptr, gui::Point{160, 131}, gui::Size{64, 24});
    BtnBuEndZ->caption = xb::Value("00:00");
    kEndZ1g = new gui::XbpCheckbox(da, nullptr, gui::Point{236, 132}, gui::Size{190, 22});
    kEndZ1g->caption = xb::Value("Ende überspringen");
    ProzBez = text(da, {12, 102}, {84, 22}, "%");
    Prozent = entry(da, {100, 102}, {50, 22}, 5);
    kInfo1g = new gui::XbpCheckbox(da, nullptr, gui::Point{236, 102}, gui::Size{190, 22});
    kInfo1g->caption = xb::Value("Info überspringen");
    BuInfoFn = text(da, {12, 72}, {84, 22}, "Info");
    BuInfoTxt = new PartInfoText(da, this, gui::Point{100, 50}, gui::Size{326, 46});
    BuInfoTxt->horizScroll = false;
    BuInfoTxt->tabStop = true;
    unLinie = text(da, {0, 42}, {437, 2}, "", gui::XBPSTATIC_TYPE_FGNDRECT);
    BtnOK = new gui::XbpPushButton(da, nullptr, gui::Point{326, 10}, gui::Size{100, 24});
    BtnOK->caption = xb::Value("Weiter >");
    BtnOK->tabStop = true;
    BtnCancel = new gui::XbpPushButton(da, nullptr, gui::Point{218, 10}, gui::Size{100, 24});
    BtnCancel->caption = xb::Value("< Zurück");
    BtnCancel->tabStop = true;
    // These handlers make the bare layout usable by itself. ZBuTeil1g assigns its own to the
    // checkboxes and buttons before the dialog is created.
    kDauer1g->selected = action([] {});
    kEndZ1g->selected = action([] {});
    kInfo1g->selected = action([] {});
    BtnBuEndZ->activate = action([] {});
    BtnOK->activate = action([this] {
        for (gui::XbpWindow* w : editControls)
            if (auto* s = dynamic_cast<gui::XbpSLE*>(w)) s->getData();
            else if (auto* m = dynamic_cast<gui::XbpMLE*>(w)) m->getData();
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, this);
    });
    BtnCancel->activate = action([this] { gui::PostAppEvent(gui::xbeP_Close, {}, {}, this); });
}

Teilbuchung& Teilbuchung::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                                 std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                                 std::optional<bool> visible) {
    OkCancelDialog::create(parent, owner, pos, size, pp, visible);
    // Parents come before their children: TitelHg has to exist before Titel, SubTitel and Bild are
    // created inside it.
    for (gui::XbpWindow* w : std::initializer_list<gui::XbpWindow*>{
             TitelHg, Titel, SubTitel, obLinie, Bild, vonZBez, vonZ, Restzeit, BetreffBez, Betreff, DauerBez, Dauer,
             kDauer1g, bisZBez, bisZ, BtnBuEndZ, kEndZ1g, ProzBez, Prozent, kInfo1g, BuInfoFn, BuInfoTxt, unLinie,
             BtnOK, BtnCancel})
        w->create();
    editControls = {vonZ, Betreff, Dauer, bisZ, Prozent, BuInfoTxt};
    // Depending on the control, its widget is the line edit itself or a container around one, so
    // both are tried. This needs the widgets and therefore follows the creation loop.
    for (gui::XbpSLE* e : {Dauer, Prozent})
        if (auto* le = e->widget() ? e->widget()->findChild<QLineEdit*>() : nullptr) le->setAlignment(Qt::AlignRight);
        else if (auto* self = qobject_cast<QLineEdit*>(e->widget())) self->setAlignment(Qt::AlignRight);
    return *this;
}

}  // namespace layout

Teilbuchung& Teilbuchung::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                                 std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                                 std::optional<bool> visible) {
    layout::Teilbuchung::create(parent, owner, pos, size, pp, visible);
    // Equal minimum and maximum pin the dialog to the size it has after creation, as the controls
    // have fixed positions.
    setMinSize(currentSize());
    setMaxSize(currentSize());
    return *this;
}

void Teilbuchung::showValues() {
    vonZ->setData(xb::Value(aFldInh[0]));
    // Called without a value, the field fetches its text through its dataLink, that is from the
    // subject table's current record. The table must therefore be positioned before showValues
    // runs; aFldInh[1] is not shown.
    Betreff->setData();
    Dauer->setData(xb::Value(aFldInh[2]));
    bisZ->setData(xb::Value(aFldInh[3]));
    Prozent->setData(xb::Value(aFldInh[4]));
    BuInfoTxt->setData(xb::Value(aFldInh[5]));
    Restzeit->setCaption("( " + llr("BUTRESTZ") + ": " + xb::alltrim(cRestD) + " )");
}

// Takes the raw field texts, unchecked; ZBT1gSave trims and judges them. The order of the indexes
// must match showValues and ZBT1gSave.
void Teilbuchung::takeValues() {
    aFldInh[0] = vonZ->editBuffer();
    aFldInh[1] = Betreff->editBuffer();
    aFldInh[2] = Dauer->editBuffer();
    aFldInh[3] = bisZ->editBuffer();
    aFldInh[4] = Prozent->editBuffer();
    aFldInh[5] = BuInfoTxt->editBuffer();
}

Teilbuchung* shownSplitPartDialog() { return gShown.get(); }

// Checks a changed duration against 0:01 up to the remaining time and brings end and percentage in
// line with it: start 08:00 and duration 1:30 in a booking of 6:00 give 09:30 and 25. If the check
// fails, the other fields and the focus stay untouched. The result is true either way.
bool ZBTChkD(Teilbuchung* dlg, gui::XbpSLE* field, const std::string& cBuD, const std::string& cRestD,
             gui::XbpWindow* next) {
    if (!Dauer(field, xb::Value(true), xb::Value(true), xb::Value("0:01"), xb::Value(xb::alltrim(cRestD))))
        return true;
    const std::string d = xb::alltrim(field->editBuffer());
    if (!d.empty()) {
        dlg->bisZ->setData(xb::Value(asTime(ZEITas(xb::alltrim(dlg->vonZ->editBuffer()), "+", d))));
        dlg->Prozent->setData(xb::Value(xb::alltrim(splitPercent(d, cBuD))));
    }
    // After a duration the part is complete apart from the info. The focus goes to the info field
    // or, if that is skipped and was not the target, the part is saved at once. A move to BtnOK is
    // left alone.
    if (next != dlg->BtnOK) {
        if (!setting("u_ZBT_uB") || next == dlg->BuInfoTxt)
            gui::SetAppFocus(dlg->BuInfoTxt);
        else
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg->BtnOK);
    }
    return true;
}

// Ctrl+S acts like the button with the booking's end time: the end field is set to cBisZ and the
// part is saved through BtnOK. Other keys get the general dialog handling.
void ZBT1_TA(Teilbuchung* dlg, int nKey) {
    if (nKey == gui::xbeK_CTRL_S)
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg->BtnBuEndZ);
    else
        DlgTA(dlg, nKey);
}

void ZBT1gEnde(Teilbuchung* dlg, gui::XbpWindow* oFocAlt) {
    // Can be reached from the OK handler and from the close event. The flag is set before DlgEnde,
    // so a further call during or after the ending does nothing.
    if (!dlg || dlg->closed) return;
    dlg->closed = true;
    gShown.clearIf(dlg);
    DlgEnde(dlg, oFocAlt);
}

// Opens the dialog on the current row of parts. The dialog keeps pointers to parts and ZBu1gPos
// and uses them when saving and closing, so both must outlive it.
void ZBuTeil1g(ZeitBuTeilen* split, PartsList& parts, const std::string& cVonZ, const std::string& cBisZ,
               const std::string& cBuD, int BZ_, int UD_, gui::Point& ZBu1gPos, const OrigSubject& aOrigBetr) {
    // The area selected on entry is selected again once the subject table is positioned, and the
    // subject field receives it as nZE.
    const int area = dbe::SELECT();
    auto* d = new Teilbuchung(gui::AppDesktop(), split);
    gShown.set(d);
    gui::XbpWindow* oFocAlt = split ? static_cast<gui::XbpWindow*>(split->parts) : nullptr;
    d->lBErfErl = app::zErlaubt(42, 2, xb::Value(false));
    d->nBrwZe = parts.current;
    d->parts = &parts;
    d->split = split;
    d->ZBu1gPos_ = &ZBu1gPos;
    d->aOrigBetr = aOrigBetr;
    d->UD_ = UD_;
    d->BZ_ = BZ_;
    d->cVonZ = cVonZ;
    d->cBisZ = cBisZ;
    d->cBuD = cBuD;
    std::string start, end, dur, pct, nr, info, name;
    LIESZBTARDS(parts.rows, d->nBrwZe, &start, &end, &name, &dur, &pct, &nr, &info, nullptr);
    d->aFldInh = {start, name, dur, xb::alltrim(end), xb::alltrim(pct), info};
    // The start of the row being edited is the earliest start ZBT1gSave accepts.
    d->cTeilVonZ = start;
    onSubject(BZ_, xb::val(nr));
    if (area > 0) dbe::DBSELECTAREA(area);

    d->setFontCompoundName("8.Arial CE");
    if (split) d->setTitle(split->getTitle());
    d->icon = 1;
    d->minButton = false;
    d->maxButton = false;
    d->Titel->caption = xb::Value(llr("BUTEANTERF"));
    d->SubTitel->caption =
        xb::Value(llr("BUTEZEITR") + " " + cVonZ + " - " + cBisZ + " " + llr("BUTETAETIG"));
    d->vonZBez->caption = xb::Value(llr("BUSTART"));
    d->BetreffBez->caption = xb::Value(llr("BZSDALLGRT_I"));
    d->DauerBez->caption = xb::Value(llr("BZDAUER"));
    d->kDauer1g->caption = xb::Value(llr("BUTEDAUEBER"));
    d->bisZBez->caption = xb::Value(llr("BUENDZ"));
    d->BtnBuEndZ->caption = xb::Value(cBisZ);
    d->kEndZ1g->caption = xb::Value(llr("BUTEENDUEBER"));
    d->kInfo1g->caption = xb::Value(llr("BUTEINFUEBER"));
    d->BuInfoFn->caption = xb::Value(llr("BUTEDET"));
    d->BtnOK->caption = xb::Value(llr("IC_WEITER_TN"));
    d->BtnCancel->caption = xb::Value(llr("IC_ZURUECK_TN"));
    d->kDauer1g->selection = setting("u_ZBT_uD");
    d->kEndZ1g->selection = setting("u_ZBT_uE");
    d->kInfo1g->selection = setting("u_ZBT_uB");
    // Begins with the length of the whole booking; ZBT1gSave reduces it after each part that
    // leaves time over.
    d->cRestD = ZEITas(cBisZ, "-", cVonZ);

    // The subject field shows the subject on which the subject table stands.
    BetreffSLE* s = d->Betreff;
    linkSubjectTable(s, BZ_, nPrjBVS);
    s->nUD = UD_;
    s->nZE = area;
    // Looks the area up by number on each call instead of holding a pointer, so a table closed in
    // the meantime gives an empty text.
    s->dataLink = [BZ_](std::vector<xb::Value>&) {
        dbe::WorkArea* bz = BZ_ > 0 ? dbe::workspace().findArea(BZ_) : nullptr;
        if (!bz || !bz->used() || bz->eof()) return xb::Value(std::string());
        return xb::Value(xb::rtrim(bz->get("BEZ").str()));
    };
    s->bValid = [d, s](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // SetAppFocus without an argument returns the window that now has the focus. When that is
        // BtnCancel the check is skipped, so the dialog can be left with an invalid entry; the
        // other field checks do the same.
        if (gui::SetAppFocus() == d->BtnCancel) return;
        Betreff(s, d, xb::Value(d->BZ_), xb::Value(d->UD_), xb::Value(d->lBAktInfs), xb::Value(d->lBErfErl));
    };
    // Here the cursor goes behind the existing text with nothing marked, whereas markAll selects
    // the whole text so that typing replaces it. Positions are 1-based and the end is exclusive:
    // "08:00" is marked from 1 to 6.
    if (aOrigBetr.type2)
        s->setInputFocus = [s](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
            const int n = int(s->editBuffer().size()) + 1;
            s->setMarked(n, n);
        };
    auto markAll = [](gui::XbpSLE* e) {
        e->setInputFocus = [e](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
            e->setMarked(1, int(e->editBuffer().size()) + 1);
        };
    };
    markAll(d->vonZ);
    markAll(d->Dauer);
    markAll(d->bisZ);
    markAll(d->Prozent);

    // Field checks when the focus leaves a field.
    d->vonZ->killInputFocus = [d](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        if (gui::SetAppFocus() != d->BtnCancel) Zeit(d->vonZ, xb::Value(false), xb::Value(true));
    };
    d->bisZ->killInputFocus = [d](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        if (gui::SetAppFocus() != d->BtnCancel) Zeit(d->bisZ, xb::Value(true), xb::Value(true));
    };
    d->Prozent->killInputFocus = [d](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // A blank percentage is allowed because end or duration can define the part; otherwise the
        // range is the same 1 to 100 that ZBT1gSave enforces.
        if (gui::SetAppFocus() == d->BtnCancel || xb::alltrim(d->Prozent->editBuffer()).empty()) return;
        Zahl(d->Prozent, {}, xb::Value(1), xb::Value(100));
    };
    d->Dauer->killInputFocus = [d](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        gui::XbpWindow* next = gui::SetAppFocus();
        // Only an edited duration is evaluated. Merely passing through the field would otherwise
        // overwrite an end typed by hand and move the focus.
        if (!d->Dauer->changed || next == d->BtnCancel) return;
        ZBTChkD(d, d->Dauer, d->cBuD, d->cRestD, next);
    };

    // Stores the choice where setting() finds it, also for the next dialog opened. A disabled
    // field keeps its text, which is why ZBT1gSave asks the settings for duration and end instead
    // of looking for blanks. The callback keeps the bare name pointer, so name must be a string
    // literal.
    auto box = [d](gui::XbpCheckbox* b, const char* name, gui::XbpWindow* field) {
        b->selected = [b, name, field](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
            const bool on = b->isChecked();
            putSetting(name, on);
            if (on)
                field->disable();
            else
                field->enable();
        };
    };
    box(d->kDauer1g, "u_ZBT_uD", d->Dauer);
    box(d->kEndZ1g, "u_ZBT_uE", d->bisZ);
    box(d->kInfo1g, "u_ZBT_uB", d->BuInfoTxt);

    // Runs before ZBT1gEnde, while the window still has a position to read; the next part dialog
    // opens there.
    auto keepPos = [d] {
        if (d->ZBu1gPos_) *d->ZBu1gPos_ = d->currentPos();
    };
    d->close = [d, keepPos, oFocAlt](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        keepPos();
        ZBT1gEnde(d, oFocAlt);
    };
    d->keyboard = [d](const xb::Value& mp1, const xb::Value&, gui::XbpWindow*) {
        if (mp1.isNum()) ZBT1_TA(d, int(mp1.num()));
    };
    d->BtnCancel->activate = action([d] { gui::PostAppEvent(gui::xbeP_Close, {}, {}, d); });
    // The fields must be taken over before saving, as ZBT1gSave works on aFldInh alone. After
    // false, showValues shows either the refused entries again or the values of the next part, and
    // entry resumes at the subject.
    d->BtnOK->activate = action([d, keepPos, oFocAlt] {
        d->takeValues();
        keepPos();
        if (ZBT1gSave(d, d->lNeu, *d->parts, d->nBrwZe, d->aFldInh, d->cVonZ, d->cBisZ, d->cBuD, d->cRestD,
                      d->cTeilVonZ, d->UD_, d->BZ_, d->aOrigBetr))
            ZBT1gEnde(d, oFocAlt);
        else if (!d->closed) {
            d->showValues();
            gui::SetAppFocus(d->Betreff);
        }
    });
    // The activation is posted, not called, so BtnOK runs after this handler and reads the end
    // just set.
    d->BtnBuEndZ->activate = action([d] {
        d->bisZ->setData(xb::Value(d->cBisZ));
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnOK);
    });

    gui::Point pos = ZBu1gPos;
    // Position 0,0 stands for "none remembered yet"; the dialog is then placed relative to the
    // split dialog.
    if (pos.x == 0 && pos.y == 0 && split) pos = LEFTTOPPOS(d, split, gui::Point{100, 180});
    ZBu1gPos = pos;
    d->create(nullptr, nullptr, pos, {}, {}, true);
    d->BtnBuEndZ->widget()->setToolTip(QString::fromStdString(
        xb::cp850ToUtf8(llr("BUTEMEZA") + " [" + llr("IC_CTR_TA") + "+S]")));
    // The checkbox states were set before creation without running their handlers, so the matching
    // fields are disabled here by hand.
    if (d->kDauer1g->selection) d->Dauer->disable();
    if (d->kEndZ1g->selection) d->bisZ->disable();
    if (d->kInfo1g->selection) d->BuInfoTxt->disable();
    d->showValues();
    d->setModalState(gui::XBP_DISP_APPMODAL);
    gui::SetAppFocus(d->Betreff);
    gShown.set(d);
}

}  // namespace pyx
