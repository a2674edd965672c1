// The carry-over and bulk generation of appointments (TBuVortragen,
// TBUERZEUG): the parameter dialog, the run and its progress window.
#include "appointments/carryover.h"

#include <QWidget>

#include "app/appsys.h"
#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/permissions.h"
#include "appointments/appointmentrules.h"
#include "appointments/engine.h"
#include "appointments/subjectbox.h"
#include "bookings/subjectcheck.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "tables/globals.h"
#include "ui/datesle.h"
#include "ui/dbcombobox.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/statics.h"
#include "ui/wizard.h"
#include "users/selection.h"
#include "users/subjectsel.h"
#include "users/usersearch.h"

namespace pyx {

using namespace gui;

namespace {

// Set by TBuVortragen as soon as the dialog object exists, before its window is created, and
// cleared in the close handler. It does not decide the dialog's lifetime there: on closing,
// ownership passes to gRetired.
Shown<TBuVortrag> gShown;

// The key's text carries a hot-key marker; a title or box shows it without.
std::string generationTitle() { return HKEXT(llr("TEBUVOFT_I")); }
// Dialogs that have closed but are not yet deleted. The close handler is a lambda stored in the
// dialog itself, so deleting the dialog there would destroy the running closure; it is parked here
// and freed at the next TBuVortragen. The vector is allocated with new and not deleted, so no
// dialog destructor runs from static destruction at program end.
auto& gRetired = *new std::vector<std::unique_ptr<TBuVortrag>>;

bool flagOf(const char* name) { return xb::publicValue(name).logical(); }
// A setting that is missing or not numeric gives the fallback; a fraction is cut off by the
// conversion to int.
int numberOf(const char* name, int fallback) {
    const xb::Value v = xb::publicValue(name);
    return v.isNum() ? int(v.num()) : fallback;
}
// Anything but text gives an empty string, which the callers treat as no remembered value.
std::string textOf(const char* name) {
    const xb::Value v = xb::publicValue(name);
    return v.isText() ? v.str() : std::string();
}
xb::Date dateOfVar(const char* name) { return xb::publicValue(name).date(); }
// Reads what stands in the field now, not a value written back earlier, so the check sees the
// latest typing. A blank field gives an empty date; otherwise c_oDt converts the text when it is
// there, and ctod when it is not.
xb::Date dateOf(DTpSLE* f) {
    const std::string t = f->editBuffer();
    if (xb::alltrim(t).empty()) return {};
    return c_oDt ? c_oDt->c2d(t) : xb::ctod(t);
}
// Right-aligned in two places to fit the two-character field: 3 becomes " 3" and 12 stays "12".
// The leading blank does no harm, as val in factorOf skips it; an empty field reads back as 0.
std::string factorText(int x) { return xb::rtrim(xb::str(double(x), 2, 0)); }
int factorOf(const std::string& t) { return int(xb::val(t)); }

// Monday first. The same index is used for dayBoxes(), for the day captions and for the days array
// of the run, so the order must stay equal in all of them.
const char* kDayVars[] = {"u_WoTg1", "u_WoTg2", "u_WoTg3", "u_WoTg4", "u_WoTg5", "u_WoTg6", "u_WoTg7"};

// The options are applied to plain text statics alone, which is why the callers making boxes,
// lines and frames pass 0. This builds the object; its window appears later, when create() walks
// the control list.
XbpStatic* text(XbpWindow* da, Point p, Size s, const char* cap, PresParams pp, int opts = XBPSTATIC_TEXT_VCENTER,
                int type = XBPSTATIC_TYPE_TEXT) {
    auto* st = new XbpStatic(da, nullptr, p, s, std::move(pp));
    st->type = type;
    if (type == XBPSTATIC_TYPE_TEXT) st->options = opts;
    st->caption = xb::Value(cap);
    st->clipSiblings = true;
    return st;
}
PresParams bg(int c) { return {{XBP_PP_BGCLR, xb::Value(c)}}; }

}  // namespace

namespace layout {

// Builds the objects with fixed positions and German placeholder texts, most of which TBuVortragen
// replaces before the windows are made. The origin is the bottom left corner: the buttons stand at
// y 14, the title at y 374.
TBuVortrag::TBuVortrag(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                       PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : AppDesktop(), owner, pos.value_or(Point{439, 50}), size.value_or(Size{0, 0}),
                withFont(std::move(pp)), visible.value_or(false)) {
    // The default size describes the area inside the frame, so it applies only when the caller
    // gave no outer size.
    if (!size) clientSize = {490, 397};
    taskList = true;
    setTitle("TBuVortrag");
    XbpWindow* da = drawingArea();
    const PresParams transparent = bg(XBPSYSCLR_TRANSPARENT);
    TitelHg = text(da, {0, 350}, {490, 52}, "", bg(GRA_CLR_WHITE), XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER);
    Titel = text(da, {20, 374}, {400, 28}, "Terminbuchungen erzeugen",
                 {{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}, {XBP_PP_COMPOUNDNAME, xb::Value("16.Arial")}});
    // The hex escapes are the OEM code page bytes of the umlauts. A hex escape runs on over any
    // hex digits behind it; here the letters h and r end it, so take care when rewording.
    Untertitel = text(da, {32, 352}, {388, 22},
                      "an den ausgew\x84hlten Tagen, f\x81r einen oder mehrere Mitarbeiter zugleich.",
                      bg(GRA_CLR_WHITE));
    Bild = text(da, {440, 352}, {48, 48}, "Bild", transparent, XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER,
                XBPSTATIC_TYPE_BITMAP);
    ObLinie = text(da, {0, 349}, {490, 1}, "Gruppe", bg(XBPSYSCLR_3DSHADOW), 0, XBPSTATIC_TYPE_FGNDRECT);
    UserRa = text(da, {20, 310}, {240, 22}, "", bg(GRA_CLR_PALEGRAY));
    User = text(da, {21, 311}, {238, 20}, " Alle Mitarbeiter", bg(XBPSYSCLR_ENTRYFIELD));
    BtnUsrWahl = new XbpPushButton(da, nullptr, Point{262, 310}, Size{22, 22});
    BtnUsrWahl->caption = xb::Value("U");
    BtnUsrWahl->tabStop = true;
    ZeitraumRa = text(da, {8, 240}, {245, 50}, "Zeitraum", bg(GRA_CLR_WHITE), 0, XBPSTATIC_TYPE_GROUPBOX);
    Zeitraumvon = new DTpSLE(da, nullptr, Point{20, 250}, Size{80, 22});
    Zeitraumvon->bufferLength = 10;
    Zeitraumvon->tabStop = true;
    Bindestrich = text(da, {126, 250}, {10, 20}, " -", transparent, XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER);
    Zeitraumbis = new DTpSLE(da, nullptr, Point{138, 250}, Size{80, 22});
    Zeitraumbis->bufferLength = 10;
    Zeitraumbis->tabStop = true;
    BetreffRa = text(da, {263, 240}, {221, 50}, "Betreff", transparent, 0, XBPSTATIC_TYPE_GROUPBOX);
    // The entry part of the subject box; the toolkit sizes its list itself.
    BetreffCB = new XbpCombobox(da, nullptr, Point{275, 250}, Size{198, 22});
    BetreffCB->tabStop = true;
    TageRa = text(da, {8, 66}, {64, 166}, "Tage..", transparent, 0, XBPSTATIC_TYPE_GROUPBOX);
    const char* names[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    XbpCheckbox** boxes[] = {&MoChB, &DiChB, &MiChB, &DoChB, &FrChB, &SaChB, &SoChB};
    // The boxes run downwards in steps of 20: Monday at y 193, Tuesday at 173, down to Sunday at
    // 193 - 120 = 73. Sunday alone gets its own text colour, added to a copy of the shared
    // parameters.
    for (int i = 0; i < 7; ++i) {
        PresParams p = transparent;
        if (i == 6) p.push_back({XBP_PP_FGCLR, xb::Value(GRA_CLR_PINK)});
        auto* c = new XbpCheckbox(da, nullptr, Point{20, 193 - 20 * i}, Size{40, 20}, p);
        c->caption = xb::Value(names[i]);
        c->tabStop = true;
        *boxes[i] = c;
    }
    wiederholenRa = text(da, {82, 66}, {230, 166}, "..wiederholen", transparent, 0, XBPSTATIC_TYPE_GROUPBOX);
    // The initial selection is just the layout's default; TBuVortragen sets all three buttons
    // again from the stored rule.
    auto radio = [&](int y, const char* cap, bool on) {
        auto* r = new XbpRadioButton(da, nullptr, Point{94, y}, Size{210, 20}, transparent);
        r->caption = xb::Value(cap);
        r->selection = on;
        r->tabStop = true;
        return r;
    };
    xWoRB = radio(173, "jede x.te Woche (x=1 ... jede)", true);
    xWtMoRB = radio(153, "jeden x.ten Wochentag im Monat ", false);
    letzWoMoRB = radio(133, "jeden letzten Wochentag im Monat", false);
    xText = text(da, {92, 113}, {17, 19}, "x=", transparent);
    xSLE = new XbpSLE(da, nullptr, Point{110, 113}, Size{30, 19}, bg(XBPSYSCLR_ENTRYFIELD));
    xSLE->bufferLength = 2;
    xSLE->tabStop = true;
    FtChB = new XbpCheckbox(da, nullptr, Point{94, 73}, Size{170, 20}, transparent);
    FtChB->caption = xb::Value("Feiertage auslassen");
    FtChB->tabStop = true;
    UnLinie = text(da, {0, 50}, {490, 1}, "Gruppe", bg(XBPSYSCLR_3DSHADOW), 0, XBPSTATIC_TYPE_FGNDRECT);
    BtnOK = new XbpPushButton(da, nullptr, Point{262, 14}, Size{100, 24});
    BtnOK->caption = xb::Value("Erzeugen");
    BtnOK->tabStop = true;
    // Default behaviour of the bare layout: write the edit fields back, then close. TBuVortragen
    // puts another handler in its place that checks and runs without closing.
    BtnOK->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        for (XbpWindow* c : editControls) writeBackDataLink(c);
        PostAppEvent(xbeP_Close, {}, {}, this);
    };
    BtnCancel = new XbpPushButton(da, nullptr, Point{376, 14}, Size{100, 24});
    BtnCancel->caption = xb::Value("Abbruch");
    BtnCancel->tabStop = true;
    BtnCancel->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, this);
    };
}

// The list that create() walks, so a control left out here never gets its window. The members are
// read at the time of the call, which lets a control exchanged after construction, such as the
// subject box, be created in place of the first one.
std::vector<XbpWindow*> TBuVortrag::controls() const {
    return {TitelHg, Titel,   Untertitel,    Bild,    ObLinie, UserRa,  User,      BtnUsrWahl, ZeitraumRa,
            Zeitraumvon, Bindestrich, Zeitraumbis, BetreffRa, BetreffCB, TageRa, MoChB, DiChB, MiChB,
            DoChB,   FrChB,   SaChB,   SoChB,   wiederholenRa, xWoRB,  xWtMoRB, letzWoMoRB, xText,
            xSLE,    FtChB,   UnLinie, BtnOK,   BtnCancel};
}

// The dialog window must exist before its children, since they are created inside its drawing
// area.
TBuVortrag& TBuVortrag::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                               std::optional<Size> size, std::optional<PresParams> pp, std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* c : controls())
        if (c) c->create();
    return *this;
}

// Progress window of a run: a one-line text in a recessed box and a single button. The text and
// the button's meaning change once the run has finished.
TBuErzeugen::TBuErzeugen(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                         PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos.value_or(Point{355, 313}), size.value_or(Size{401, 133}),
                withFont(std::move(pp)), visible.value_or(false)) {
    taskList = true;
    setTitle("TBuErzeugen");
    XbpWindow* da = drawingArea();
    TBuRa = text(da, {4, 62}, {384, 24}, "Gruppe", {}, 0, XBPSTATIC_TYPE_RECESSEDBOX);
    TBu = text(da, {7, 65}, {378, 18}, "Text", bg(XBPSYSCLR_ENTRYFIELD));
    BtnCancel = new XbpPushButton(da, nullptr, Point{150, 17}, Size{100, 24});
    BtnCancel->caption = xb::Value("Abbruch");
    BtnCancel->tabStop = true;
    BtnCancel->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, this);
    };
}

TBuErzeugen& TBuErzeugen::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, std::optional<PresParams> pp,
                                 std::optional<bool> visible) {
    // As in the parameter dialog, the parent window comes first and the children follow.
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* c : std::initializer_list<XbpWindow*>{TBuRa, TBu, BtnCancel}) c->create();
    return *this;
}

}  // namespace layout

// Creates the window hidden, whatever the caller passed for visible, then fixes its size and
// position and shows it last, so the user does not see it jump.
TBuVortrag& TBuVortrag::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                               std::optional<Size> size, std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::TBuVortrag::create(parent, owner, pos, size, pp, false);
    const Size fixed = WINSIZEKORR(this);
    setSize(fixed);
    // Equal upper and lower limits keep the user from resizing the window; the controls have fixed
    // positions and would not follow.
    setMaxSize(fixed);
    setMinSize(fixed);
    // Without a remembered position the window is centred on its owner. TBuVortragen stores a
    // position before it calls create, so this branch serves callers that did not.
    if (!pairGiven(xb::publicValue("u_TBuVt_Pos"))) {
        const Point c = ZENTRPOS(this, owner ? owner : AppDesktop());
        xb::setPublic("u_TBuVt_Pos", pairOf(c.x, c.y));
    }
    // The array is read without a further check; the block above has made sure that a pair is
    // stored.
    const xb::Value v = xb::publicValue("u_TBuVt_Pos");
    Point at{int((*v.arr())[0].num()), int((*v.arr())[1].num())};
    WINPOSKORR(at, fixed);
    setPosAndSize(at, fixed);
    show();
    return *this;
}

// Gives nullptr while BetreffCB is still the plain combobox from the layout constructor;
// TBuVortragen exchanges it before the window is created.
DbComboBox* TBuVortrag::subjectBox() const { return dynamic_cast<DbComboBox*>(BetreffCB); }

// Shows the window at the end even when visible is false, so the caller's false only hides it
// while it is being built.
TBuErzeugen& TBuErzeugen::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, std::optional<PresParams> pp,
                                 std::optional<bool> visible) {
    layout::TBuErzeugen::create(parent, owner, pos, size, pp, visible);
    show();
    return *this;
}

// The closed flag is tested as well because it is set at the start of the close handler, before
// gShown is cleared.
TBuVortrag* shownGenerationDialog() { return gShown && !gShown->closed ? gShown.get() : nullptr; }

// The factor and both dates are stored before the check, so they are remembered even when the run
// is refused; the subject is stored only on success. TBUERZEUG takes the dates and the factor from
// these settings, so this call has to come first. The work area selected on entry is selected
// again on both ways out.
bool TBUVT1GCHK(TBuVortrag* d, int BZ_) {
    const int kept = dbe::SELECT();
    const xb::Date from = dateOf(d->Zeitraumvon), to = dateOf(d->Zeitraumbis);
    xb::setPublic("u_WiedZ", xb::Value(double(factorOf(d->xSLE->editBuffer()))));
    xb::setPublic("u_vDt", xb::Value(from));
    xb::setPublic("u_bDt", xb::Value(to));
    const std::string title = generationTitle();
    const std::string subject = xb::alltrim(d->BetreffCB->editBuffer());
    // The search runs in the subject table and leaves it on the subject found.
    const auto known = [BZ_](const std::string& name) {
        dbe::DBSELECTAREA(BZ_);
        return users::PrjSuchM(users::PS_NAME, xb::Value(name), true);
    };
    // The subject search is handed over as a callback, and it may leave the subject table
    // selected; hence the return to the kept area on either path.
    const std::optional<CarryOverRefusal> refusal = carryOverRefusal({from, to, subject}, PeriADat, PeriEDat, known);
    if (!refusal) {
        xb::setPublic("u_PSuInh", xb::Value(subject));
        dbe::DBSELECTAREA(kept);
        return true;
    }
    if (refusal->check == CarryOverCheck::outsidePeriod)
        OK(title, llr(refusal->key) + c_CRLF + "( " + xb::dtoc(PeriADat) + " - " + xb::dtoc(PeriEDat) + " )");
    else
        OK(title, llr(refusal->key), {}, d);
    // The from date is the default target; a refusal that concerns the subject moves the focus to
    // the subject box instead. This happens after the message box, which takes the focus while it
    // is open.
    XbpWindow* field = d->Zeitraumvon;
    if (refusal->field == CarryOverField::subject) field = d->BetreffCB;
    SetAppFocus(field);
    dbe::DBSELECTAREA(kept);
    return false;
}

// Collects the settings into one argument block, runs the generation synchronously with a progress
// line, and then waits in a modal loop until the user closes the result. The progress window
// belongs to this function and is destroyed and deleted on both paths after its creation.
void TBUERZEUG(TBuVortrag* oDlg, int nUsrMng, const std::string& cUsrSelKrit, int UD_, int SE_, int BZ_, int FT_) {
    // Writing appointments needs the right the appointment window asks for
    // a new appointment.
    if (!app::zErlaubt(7, 2)) return;
    AppointmentGenerationArgs a;
    a.nUsrMng = nUsrMng;
    a.cUsrSelKrit = cUsrSelKrit;
    a.UD_ = UD_;
    a.SE_ = SE_;
    a.BZ_ = BZ_;
    a.FT_ = FT_;
    a.subject = oDlg->BetreffCB->editBuffer();
    // Dates, weekdays, rule and factor come from the settings and not from the controls. The click
    // handlers and TBUVT1GCHK have written them there; the subject is the exception and is read
    // from its box.
    a.from = dateOfVar("u_vDt");
    a.to = dateOfVar("u_bDt");
    for (int i = 0; i < 7; ++i) a.days[size_t(i)] = flagOf(kDayVars[i]);
    // The rule counts from 1 in the order of the radio buttons: 1 every x-th week, 2 the x-th
    // weekday of the month, 3 the last weekday of the month.
    a.kind = numberOf("u_WiedT", 1);
    a.x = numberOf("u_WiedZ", 1);
    a.lFtA = flagOf("u_FtA");
    a.usuTyp = numberOf("u_USuTyp", 1);
    a.usuInh = textOf("u_USuInh");

    auto* p = new TBuErzeugen(AppDesktop(), oDlg, std::nullopt, std::nullopt,
                              {{XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}}, false);
    p->setTitle(llr("SEVOERZE_DT"));
    p->minButton = false;
    p->maxButton = false;
    p->BtnCancel->activate = [p](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, p);
    };
    // Only marks the window as closed. Destroying it here would leave the code below, which still
    // uses p, with a dangling pointer; the loop sees the flag and the function cleans up.
    p->close = [p](const xb::Value&, const xb::Value&, XbpWindow*) { p->closed = true; };
    // Its one button is focused: Enter presses it, Esc closes as it does.
    p->keyboard = [p](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum() && (int(mp1.num()) == xbeK_ENTER || int(mp1.num()) == xbeK_ESC))
            PostAppEvent(xbeP_Activate, {}, {}, p->BtnCancel);
    };
    const Point at = ZENTRPOS(p, oDlg);
    p->create(nullptr, nullptr, at);
    p->setMaxSize(p->currentSize());
    p->setMinSize(p->currentSize());
    // Modal before the run starts, so the parameter dialog underneath takes no input while
    // appointments are being written or the result is shown.
    p->setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(p->BtnCancel);

    // The callback runs in the middle of the generation, outside the event loop. An ordinary
    // update would wait for that loop, so repaint() draws the new line at once.
    const AppointmentGenerationResult r = TBuGenerate(a, [p](const std::string& line) {
        p->TBu->setCaption(line);
        if (QWidget* w = p->TBu->widget()) w->repaint();
    });
    if (!r.subjectFound || r.criterionRefused) {
        // A subject gone since the check, or an employee choice that cannot
        // be read: nothing is written.
        p->setModalState(XBP_DISP_MODELESS);
        // The progress window goes before the message box opens, and the box then belongs to the
        // parameter dialog, which stays open for a corrected attempt.
        p->destroy();
        delete p;
        // A missing subject takes precedence when both conditions hold. For a refused employee
        // choice the box also shows the criterion and the error it raised.
        const std::string why = !r.subjectFound ? llr("TBUBETRFEHL")
                                                : llr("TBUKRITFEHL") + c_CRLF + xb::alltrim(cUsrSelKrit) + c_CRLF +
                                                      r.criterionError;
        OK(generationTitle(), why, {}, oDlg);
        if (oDlg->BtnCancel) SetAppFocus(oDlg->BtnCancel);
        return;
    }
    // The number is formatted ten wide and then trimmed on the left, so 12 appears as "12". No
    // blank is added in front of it; a gap there has to come from the text itself.
    p->TBu->setCaption(llr("IC_ESWURDEN") + xb::ltrim(xb::str(double(r.total), 10, 0)) + " " + llr("TBUERZEUGT"));
    // The button keeps its handler and changes only its label: from here on it confirms the
    // result, and pressing it still closes the window.
    p->BtnCancel->setCaption(llr("IC_OK_TN"));
    // Unlike a refused criterion, these failures did not stop the run, so they are reported beside
    // the total.
    if (r.criterionFailures > 0)
        INFO(p, generationTitle(),
             llr("TBUKRITAUSL") + " " + std::to_string(r.criterionFailures) + c_CRLF + r.criterionError);
    if (!r.skipped.empty()) {
        std::string ids;
        // The separator is put before each id but the first, so A and B give "A, B".
        for (const std::string& id : r.skipped) ids += (ids.empty() ? "" : ", ") + id;
        INFO(p, generationTitle(), llr("TBUZASTSKIP") + c_CRLF + ids);
    }
    // The hook can close the window itself. The loop is therefore entered only while the window is
    // still open; otherwise it would wait for a close that has already happened.
    runModalHook(*p);
    if (!p->closed) runModal(0, [p](ModalEvent&) { return !p->closed; });
    p->setModalState(XBP_DISP_MODELESS);
    p->destroy();
    delete p;
    if (oDlg->BtnCancel) SetAppFocus(oDlg->BtnCancel);
}

// Returns while the dialog is still open, so everything the handlers need lives in the dialog
// object and the cleanup sits in its close handler. Captions, icon and handlers are set before
// create(), field contents after it.
void TBuVortragen(XbpWindow* oOwner) {
    // Frees the dialogs closed earlier; by now their close handlers have returned.
    gRetired.clear();
    // Taken before the new dialog grabs the focus; the close handler passes it to DlgEnde.
    XbpWindow* oFocAlt = SetAppFocus();
    XbpWindow* appWin = SetAppWindow();
    int UD_ = 0, BZ_ = 0, SE_ = 0, FT_ = 0;
    // Fills the four work area numbers. The matching call with false is in the close handler, so a
    // failure here returns before any dialog exists.
    if (!TBUVORT_USE(true, UD_, BZ_, SE_, FT_)) {
        MsgBox(llr("IC_USEERROR"), generationTitle());
        return;
    }
    auto* d = new TBuVortrag(AppDesktop(), oOwner);
    gShown.set(d);
    d->oFocAlt = oFocAlt;
    d->UD_ = UD_;
    d->BZ_ = BZ_;
    d->SE_ = SE_;
    d->FT_ = FT_;
    d->setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}});
    d->setTitle(generationTitle());
    if (auto* o = dynamic_cast<XbpDialog*>(oOwner)) d->icon = o->icon;
    d->minButton = false;
    d->maxButton = false;

    // A numeric caption stands for a bitmap resource and replaces the placeholder text of the
    // layout.
    d->BtnUsrWahl->caption = xb::Value(22);
    d->Bild->caption = xb::Value(131);
    struct Cap {
        XbpWindow* w;
        const char* key;
    };
    // The cast to XbpStatic is unchecked, so only statics may be added to this table.
    for (const Cap& c : std::initializer_list<Cap>{{d->Titel, "TBTITEL"},
                                                   {d->Untertitel, "TBUNTTIT"},
                                                   {d->ZeitraumRa, "TBUZEITR"},
                                                   {d->BetreffRa, "BZSDALLGRT_I"},
                                                   {d->TageRa, "TBUTAGE_RT"},
                                                   {d->wiederholenRa, "TBUWIEDER_RT"},
                                                   {d->xText, "TBUXTXT"}})
        static_cast<XbpStatic*>(c.w)->caption = xb::Value(llr(c.key));
    const char* dayKeys[] = {"TBUMO_I", "TBUDI_I", "TBUMI_I", "TBUDO_I", "TBUFR_I", "TBUSA_I", "TBUSO_I"};
    const auto days = d->dayBoxes();
    for (int i = 0; i < 7; ++i) {
        days[size_t(i)]->caption = xb::Value(llr(dayKeys[i]));
        days[size_t(i)]->selection = flagOf(kDayVars[i]);
        // The handler copies the pointer to the variable name, which is a string literal and
        // outlives the loop. A click goes straight into the setting, so the choice is kept even
        // when the dialog is cancelled.
        const char* var = kDayVars[i];
        days[size_t(i)]->selected = [var](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
            xb::setPublic(var, xb::Value(mp1.logical()));
        };
    }
    d->xWoRB->caption = xb::Value(llr("TBUXWOCHE"));
    d->xWtMoRB->caption = xb::Value(llr("TBUXTAG"));
    d->letzWoMoRB->caption = xb::Value(llr("TBULETZTAG"));
    d->FtChB->caption = xb::Value(llr("TBUFEIERT"));
    d->BtnOK->caption = xb::Value(llr("IC_ERZEUGEN_TN"));
    d->BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    // Button i stands for rule i + 1: a stored 2 selects the second button, and clicking the third
    // stores 3. A number outside 1 to 3 selects none of them.
    const int rule = numberOf("u_WiedT", 1);
    XbpRadioButton* radios[] = {d->xWoRB, d->xWtMoRB, d->letzWoMoRB};
    for (int i = 0; i < 3; ++i) {
        radios[i]->selection = rule == i + 1;
        radios[i]->selected = [i](const xb::Value&, const xb::Value&, XbpWindow*) {
            xb::setPublic("u_WiedT", xb::Value(double(i + 1)));
        };
    }
    d->FtChB->selection = flagOf("u_FtA");
    d->FtChB->selected = [](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        xb::setPublic("u_FtA", xb::Value(mp1.logical()));
    };

    // The subject box: the names of the period's subjects, filled behind.
    DbComboBox* cb = subjectBoxInPlaceOf(d->BetreffCB, Point{275, 250}, Size{198, 22}, BZ_, true,
                                         {{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)}});
    // Must happen before create(), which takes the box from this member. Position and size repeat
    // those of the layout's combobox.
    d->BetreffCB = cb;
    d->editControls.push_back(cb);
    // With no argument SetAppFocus() tells where the focus is now. Going to Cancel, or closing,
    // skips the subject handling, so a half-typed subject does not get in the way of leaving.
    cb->killInputFocus = [d, cb](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (d->closed || SetAppFocus() == d->BtnCancel) return;
        SubjectSelection sel;
        Betreff(cb, d, xb::Value(d->BZ_), xb::Value(d->UD_), xb::Value(false), xb::Value(false), xb::Value(false),
                xb::Value(true), {}, {}, &sel);
    };

    // Both ends of the period are allowed. The handler reads the period at each validation, while
    // the message text is put together once, when the dialog opens.
    d->Zeitraumvon->bValid = [](xb::Date day, bool, bool) { return day >= PeriADat && day <= PeriEDat; };
    d->Zeitraumvon->aInvalidMsg = {llr("IC_ACHTUNG"), llr("NUAKTPER_I") + c_CRLF + "( " + xb::dtoc(PeriADat) +
                                                          " - " + xb::dtoc(PeriEDat) + " )"};

    // The search can change the criterion and the display text held in the dialog; the run later
    // uses that same criterion. The leading blank sets the name off from the edge of the field.
    d->BtnUsrWahl->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        d->nUsrMng = users::MitarbSuchen(d, xb::Value(llr("IC_MAAUSWAHL")), d->cUsrSelKrit, d->MitarbAuswahl, d->UD_);
        d->User->setCaption(" " + d->MitarbAuswahl);
    };
    d->BtnCancel->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, d);
    };
    // Replaces the layout's handler and posts no close, so the dialog stays ready for another run.
    // Reading the closed flag remains valid after closing because the object lives on in gRetired.
    d->BtnOK->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (d->closed) return;
        if (TBUVT1GCHK(d, d->BZ_)) TBUERZEUG(d, d->nUsrMng, d->cUsrSelKrit, d->UD_, d->SE_, d->BZ_, d->FT_);
    };
    d->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) STA(d, int(mp1.num()));
    };
    // The flag is set first so that a second close event returns at once; otherwise the dialog
    // would enter gRetired twice and be deleted twice. The position is read before DlgEnde ends
    // the window, and the tables are released after it.
    d->close = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (d->closed) return;
        d->closed = true;
        const Point p = d->currentPos();
        xb::setPublic("u_TBuVt_Pos", pairOf(p.x, p.y));
        DlgEnde(d, d->oFocAlt);
        TBUVORT_USE(false, d->UD_, d->BZ_, d->SE_, d->FT_);
        gShown.clearIf(d);
        gRetired.emplace_back(d);
    };
    // Centres on the window that was active when the dialog was requested; create() would use the
    // owner instead.
    if (!pairGiven(xb::publicValue("u_TBuVt_Pos"))) {
        const Point c = ZENTRPOS(d, appWin ? appWin : AppDesktop());
        xb::setPublic("u_TBuVt_Pos", pairOf(c.x, c.y));
    }
    d->create(AppDesktop(), oOwner);
    // The fields' own buttons can be given their bitmap only now, since the test requires their
    // windows to exist.
    for (DTpSLE* f : {d->Zeitraumvon, d->Zeitraumbis})
        if (f->Button && f->Button->widget()) f->Button->setCaption(xb::Value(74));

    d->Zeitraumvon->setData(xb::Value(xb::dtoc(dateOfVar("u_vDt"))));
    d->Zeitraumbis->setData(xb::Value(xb::dtoc(dateOfVar("u_bDt"))));
    const std::string remembered = textOf("u_PSuInh");
    // A remembered text holding a wildcard was a search pattern, not a subject name, so the box
    // starts empty then: "Abc" is shown again, "Abc*" is not.
    cb->setData(xb::Value(remembered.find_first_of("*?") == std::string::npos ? remembered : std::string()));
    d->xSLE->setData(xb::Value(factorText(numberOf("u_WiedZ", 1))));

    dbe::DBSELECTAREA(UD_);
    xb::Value kind = xb::publicValue("u_USuTyp"), value = xb::publicValue("u_USuInh");
    // Repeats the stored employee search to rebuild the criterion and the display text; a search
    // kind that is not numeric counts as 1. A blank search value leads to the other branch, whose
    // criterion .t. is true for every record.
    if (value.isText() && !xb::alltrim(value.str()).empty()) {
        users::UsrSuchM(kind.isNum() ? int(kind.num()) : 1, value, true, &d->cUsrSelKrit, &d->MitarbAuswahl);
    } else {
        // No search yet: every employee, as the layout says.
        d->cUsrSelKrit = ".t.";
        d->MitarbAuswahl = llr("IC_ALLEMA");
    }
    // Set after both branches, whatever the search returned; from here on only the employee
    // selection button changes it.
    d->nUsrMng = 2;
    d->User->setCaption(" " + d->MitarbAuswahl);
    // Modal only after the fields are filled, as the last step before the focus goes to the first
    // date.
    d->setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(d->Zeitraumvon);
    app::setHelpTopic(d, "terminbuchvortr.htm");
}

namespace appointments {

// Makes the dialog callable by name. The entry returns an empty value because TBuVortragen comes
// back before the user has done anything; without an owner the active application window is used.
void registerGeneration() {
    app::registerEntry("TBuVortragen", [](app::EntryCall& c) {
        TBuVortragen(c.owner ? c.owner : SetAppWindow());
        return xb::Value();
    });
}

}  // namespace appointments

}  // namespace pyx
