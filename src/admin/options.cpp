// The options dialog's logic: SysPar builds it from the option variables,
// wires every control and shows it; the handlers live as long as the dialog.
#include "admin/options.h"

#include <QPixmap>

#include "admin/defedit.h"
#include "admin/optionsave.h"
#include "admin/statuslist.h"
#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/mainvars.h"
#include "app/permissions.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/buttonkeys.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/listbox.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/lang/lang.h"
#include "platform/xbase/rtl.h"
#include "records/netvar.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "tables/catalogue.h"
#include "tables/workstation.h"
#include "ui/dbcombobox.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/tabpgctrl.h"
#include "ui/validators.h"

namespace pyx::admin {

using namespace pyx::gui;

namespace {

// Filled by SysPar once the dialog has been created, and cleared both in closeDialog and in the
// destructor.
Shown<Optionen> gShown;

// Fits a function without arguments to the controls' callback signature; the event's parameters
// are dropped.
Callback on(std::function<void()> f) {
    return [f = std::move(f)](const xb::Value&, const xb::Value&, XbpWindow*) { f(); };
}

// Elements that are not text are converted, not left out, so positions in the list stay those of
// the array. A value that is no array gives an empty list.
std::vector<std::string> texts(const xb::Value& a) {
    std::vector<std::string> v;
    if (a.isArray())
        for (const xb::Value& e : *a.arr()) v.push_back(e.isText() ? e.str() : xb::toText(e));
    return v;
}

// A variable that is missing or holds no number counts as 0, which intervalText shows as an empty
// field.
double variableNumber(const char* name) {
    xb::Value v;
    return xb::getPublic(name, v) && v.isNum() ? v.num() : 0;
}

// The poll interval as the field shows it: one decimal with a comma, empty for 0.
std::string intervalText(double v) {
    if (v == 0) return {};
    // str pads to five places and ltrim takes the padding off again: 2.5 becomes "  2.5", then
    // "2.5", and is shown as "2,5".
    return lang::readableNumber(xb::ltrim(xb::str(v, 5, 1)));
}

// A number of width w without decimals (a short value keeps its leading blanks).
std::string width(int v, int w) { return xb::str(double(v), w, 0); }

struct CaptionKey {
    XbpWindow* control;
    std::string text;
};

// The caption belongs to the single control classes, so the class has to be found first. A control
// of a class not tested here keeps its caption without notice.
void setCaptionOf(XbpWindow* c, const std::string& text) {
    const std::string t = HKEXT(text);
    if (auto* s = dynamic_cast<XbpStatic*>(c)) s->caption = xb::Value(t);
    else if (auto* b = dynamic_cast<XbpPushButton*>(c)) b->caption = xb::Value(t);
    else if (auto* x = dynamic_cast<XbpSelectButton*>(c)) x->caption = xb::Value(t);
    else if (auto* p = dynamic_cast<XbpTabPage*>(c)) p->caption = t;
}

void setButtonBitmap(XbpPushButton* b, int id) {
    const std::shared_ptr<XbpBitmap> bmp = TBMP(id);
    // The caption takes the bitmap's number only when the bitmap could be loaded; otherwise the
    // button keeps the caption it had.
    if (!bmp->isEmpty()) b->caption = xb::Value(id);
}

// A data link that reads and writes one program-wide variable through two functions.
DataLink varLink(std::function<std::string()> show, std::function<void(const std::string&)> take) {
    // Called with an empty list the link reads, with an element it writes. A value that is not
    // text is taken as an empty text, but the caller gets back what it passed.
    return [show = std::move(show), take = std::move(take)](std::vector<xb::Value>& a) -> xb::Value {
        if (a.empty()) return xb::Value(show());
        take(a[0].isText() ? a[0].str() : std::string());
        return a[0];
    };
}

void selectAllOnFocus(XbpSLE* f) {
    f->setInputFocus = [f](const xb::Value&, const xb::Value&, XbpWindow*) {
        // The end of the mark lies one past the buffer length, so a completely filled field is
        // marked to its last character.
        f->setMarked(1, f->bufferLength + 1);
    };
}

void closeDialog(Optionen* d) {
    // A second close event while the first is being handled must do nothing, or the dialog would
    // be deleted twice.
    if (d->closing) return;
    d->closing = true;
    // Reached without saving, the dialog puts the variables back from the snapshot and releases
    // the NV area that createDialog opened.
    if (!d->speichern) {
        // Check boxes and radio buttons changed their variables at once.
        wiederherst(d->snapshot);
        if (d->QVX > 0) {
            OpenArgs c;
            c.nArea = d->QVX;
            NV_USE(false, c);
            d->QVX = 0;
        }
    }
    d->snapshot.clear();
    XbpWindow* focus = d->oFocAlt;
    DlgEnde(d, focus);
    gShown.clearIf(d);
    // This runs inside the dialog's own close callback. Deleting at once would destroy the
    // function being executed, so the deletion is posted for later.
    postToGuiThread([d] { delete d; });
}

// Runs before createDialog, so the selections set here are in place when the controls are created.
// The handlers hold the bare dialog pointer and must not be called once it is deleted.
void wire(Optionen* d) {
    // Entry fields whose text is replaced by typing.
    for (XbpSLE* f : {d->WFlPruefMinSLE, d->vonZeit, d->bisZeit, d->StatusEdit, d->DauSek, d->Gilt, d->MindLang,
                      d->TimeServer, d->Dtformat})
        selectAllOnFocus(f);

    // Reports the field's changed state first and runs its own check, if it has one, afterwards.
    // The field and the check are captured by copy, because this helper is gone when the handler
    // runs.
    auto recordOnLeave = [d](XbpSLE* f, std::function<void()> then = {}) {
        f->killInputFocus = [d, f, then](const xb::Value&, const xb::Value&, XbpWindow*) {
            d->AendChk(f->changed);
            if (then) then();
        };
    };
    recordOnLeave(d->WFlPruefMinSLE,
                  [d] { Zahl(d->WFlPruefMinSLE, xb::Value("@ZE 999.9"), xb::Value(0.1), xb::Value(240.0)); });
    for (XbpSLE* f : {d->Sld1titl, d->Sld1lal, d->Sld2titl, d->Sld2lal, d->Sld3titl, d->Sld3lal, d->Sld4titl,
                      d->Sld4lal, d->DauSek, d->Gilt, d->MindLang, d->TimeServer, d->Dtformat, d->AnDefIDs,
                      d->AntwDefIDs, d->LoeTgeSLE, d->MailPwSLE})
        recordOnLeave(f);
    recordOnLeave(d->vonZeit, [d] { Zeit(d->vonZeit, xb::Value(true), xb::Value(true)); });
    recordOnLeave(d->bisZeit, [d] { Zeit(d->bisZeit, xb::Value(true), xb::Value(true)); });

    // The subject type box: completed from its list; a change is a text
    // other than the one shown when the dialog opened.
    d->BetrTypCB->killInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        // Completes the typed text before the comparison; otherwise the start of the unchanged
        // entry would count as a change.
        inCBsuchen(d->BetrTypCB);
        const std::vector<std::string> types = texts(z_BTypTxt);
        // xz_BTypVg counts from 0 and the list from 1: a value of 0 shows entry 1, which is
        // types[0]. A value outside the list gives an empty text to compare with.
        const int shown = xz_BTypVg + 1;
        const std::string before = shown >= 1 && shown <= int(types.size()) ? types[size_t(shown) - 1] : "";
        d->AendChk(xb::alltrim(d->BetrTypCB->editBuffer()) != before);
    };
    for (XbpCombobox* box : {d->ArchStatCB, d->BuVerbotStatLB}) {
        box->itemMarked = [d, box](const xb::Value&, const xb::Value&, XbpWindow*) {
            // Compared with the entry shown at opening, so marking that entry again reports no
            // change.
            const int before = box == d->ArchStatCB ? d->shownArchStatus : d->shownBanStatus;
            d->AendChk(box->marked() != before);
        };
        box->itemSelected = box->itemMarked;
    }

    // Check boxes: a change, then their variable.
    const std::pair<XbpCheckbox*, bool*> boxes[] = {
        {d->VorMaChB, &xAlleUZR},      {d->BetrZugrChB, &xz_AllePZR},   {d->KenngvergChB, &xIDvg},
        {d->ZugriffChB, &xAutoInst},   {d->CommChB, &xz_lwci},          {d->ServZtLesChB, &xz_SMnuWVg},
        {d->GroKlChB, &xPWGKi},        {d->AntragAnVgCk, &xz_Wf2Vg},    {d->AntragAnDefCk, &xz_Wf2An},
        {d->AnDefNurInfoCk, &xz_WfInf2An}, {d->AgAntwAnBearbCk, &xz_WfRe2Be}, {d->AntwortAnVgCk, &xz_WfRe2Vg}};
    for (const auto& [box, var] : boxes) {
        box->selection = *var;
        // The pointer to the variable is copied into the handler, since the table is local to this
        // function.
        box->selected = [d, var = var](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
            d->AendChk(true);
            *var = mp1.isLogical() ? mp1.logical() : !*var;
        };
    }
    d->NachtArbChB->selection = !xz_BEndZVT.empty() && xb::alltrim(xz_BEndZVT) != "";
    // Unlike the boxes above, this one writes no variable itself but hands over to NachtArbAbfrag.
    // The box starts ticked when a packed window is stored.
    d->NachtArbChB->selected = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        d->AendChk(true);
        NachtArbAbfrag(d);
    };
    // Both buttons show one variable in opposite senses, so each is set from it: the first stands
    // for false, the second for true.
    d->AnVgNurInfo1Rb->selection = !xz_WfInf2Vg;
    d->AnVgNurInfo2Rb->selection = xz_WfInf2Vg;
    d->AnVgNurInfo1Rb->selected = on([] { xz_WfInf2Vg = false; });
    d->AnVgNurInfo2Rb->selected = on([] { xz_WfInf2Vg = true; });

    // The status list.
    d->StatusLB->itemMarked = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        const std::vector<int> m = d->StatusLB->getData();
        // Copies the marked status into the entry field, from where StatSave works on it. With
        // nothing marked, the field keeps its text.
        if (!m.empty()) d->StatusEdit->setData(xb::Value(d->StatusLB->getItem(m.front())));
    };
    // Shared by the five list buttons. Once set, statusListChanged stays set, even when a later
    // press changes nothing; the status boxes are brought up to date after each press.
    auto listChange = [d](bool changed) {
        if (changed) d->statusListChanged = true;
        d->AendChk(changed);
        UpdStaCBs(d);
    };
    d->StatNew->activate = on([d, listChange] { listChange(LbStatNeu(d->StatusLB, d->StatusEdit)); });
    d->StatDel->activate = on([d, listChange] {
        // The list never becomes empty.
        listChange(d->StatusLB->numItems() > 1 && LBoxDelItem(d->StatusLB));
    });
    d->StatUp->activate = on([d, listChange] { listChange(LBoxMove(d->StatusLB, -1)); });
    d->StatDown->activate = on([d, listChange] { listChange(LBoxMove(d->StatusLB, 1)); });
    d->StatSave->activate = on([d, listChange] { listChange(LbStatAend(d->StatusLB, d->StatusEdit)); });

    // The eight stored texts.
    XbpPushButton* const editors[] = {d->BtnIniEdit, d->BtnUsrExp, d->BtnPrjBerExp, d->BtnZbuExp,
                                      d->BtnUsrImp,  d->BtnPrjImp, d->BtnZBuImp,    d->BtnTBuImp};
    for (size_t i = 0; i < 8; ++i) {
        XbpPushButton* b = editors[i];
        const std::string id = optionFileIds()[i];
        b->activate = on([d, b, id] {
            // The caption is read when the button is pressed, so the editor gets the one shown at
            // that time.
            IN_Edit(d, b->caption.isText() ? b->caption.str() : std::string(), id);
        });
    }

    // Cancel and OK both go through the close event, so closeDialog is the one place that ends the
    // dialog. It tells them apart by speichern.
    d->BtnCancel->activate = on([d] { PostAppEvent(xbeP_Close, {}, {}, d); });
    d->BtnOk->activate = on([d] {
        // A refusal leaves speichern false and the dialog open, so a Cancel after it still
        // restores the snapshot.
        d->speichern = DatPruef(d);
        if (d->speichern) PostAppEvent(xbeP_Close, {}, {}, d);
    });
    d->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        // Enter on a focused button (Cancel, a file's editor) presses that one.
        if (mp1.isNum() && !PressFocusedButton(d, int(mp1.num()))) STA(d, int(mp1.num()));
    };
    d->close = on([d] { closeDialog(d); });
}

void setCaptions(Optionen* d) {
    // One key may serve several controls, as Z4JS04 does for the workflow page and its frame, so a
    // changed text shows in both places.
    const std::pair<XbpWindow*, const char*> keys[] = {
        {d->TabEigenePar, "Z4JS01"},  {d->TabAdminPar, "Z4JS02"},     {d->TabTechPar, "Z4JS03"},
        {d->TabWFlPar, "Z4JS04"},     {d->WFlRa, "Z4JS04"},           {d->WFlPruefMinFn2, "Z4JN02"},
        {d->VorMaRa, "OPVORGMA_RT"},  {d->VorMaChB, "OPMARECHT_I"},   {d->VorBetrRa, "OPVORGBE_RT"},
        {d->BetrTypRa, "BZSDBTYPRT_I"}, {d->BetrZugrChB, "OPALLEBET_I"}, {d->SaldDefRa, "OPSALDDEF"},
        {d->SldBezFn, "OPSALDBEZ"},   {d->SldLAFn, "OPLATRENN"},      {d->StatVerwRa, "OPSTATVERW_I"},
        {d->ArchStatFN, "OPARCHSTAT_I"}, {d->BuchVerbotFN, "OPBUCHVERB_I"}, {d->Rahmen, "OPVERH_RT"},
        {d->KenngvergChB, "OPIDLOGIN_I"}, {d->ZugriffChB, "OPNIREGIS_I"}, {d->CommChB, "OPDATPUFF_I"},
        {d->ServZtLesChB, "OPSERVERZ_I"}, {d->DauSekFn, "OPDAUSEKU_I"}, {d->PasswRa, "PW_I"},
        {d->GroKlChB, "OPGROSSKL_I"}, {d->GiltFn, "OPGUELTIG_I"},     {d->Txtendlos, "OPTXTENDL_I"},
        {d->MindLangFn, "OPMINDLAN_I"}, {d->NachtArbRa, "OPNACHMI_RT"}, {d->NachtArbChB, "OPNACHTAR_I"},
        {d->StatUnd, "OPUND_I"},      {d->BtnIniEdit, "OPINI_BTN"},   {d->SsRahmen, "Z4JT15"},
        {d->TimeSrvRa, "Z4JT16"},     {d->ZeitSrvFn, "OPZSERVER"},    {d->DatFrmFn, "Z4JT17"},
        {d->RaAnSenden, "Z4JT01"},    {d->AntragAnVgCk, "Z4JT02"},    {d->AnVgNurInfo1Rb, "Z4JT03"},
        {d->AnVgNurInfo2Rb, "Z4JT04"}, {d->AntragAnDefCk, "Z4JT05"},  {d->InfoAnDefIDs, "Z4JT06"},
        {d->AnDefNurInfoCk, "Z4JT04"}, {d->RaAwSenden, "Z4JT08"},     {d->InfoAntwDefIDs, "Z4JT09"},
        {d->AgAntwAnBearbCk, "Z4JT10"}, {d->AntwortAnVgCk, "Z4JT11"}, {d->RaLoeschen, "Z4JT12"},
        {d->NaLoe1, "Z4JT13"},        {d->NaLoe2, "Z4JT14"},          {d->BtnOk, "IC_OK_TN"},
        {d->BtnCancel, "IC_ABBRUCH_TN"}, {d->MailRa, "OPMAIL_RT"},    {d->MailPwFn, "OPMAILPW_I"}};
    for (const auto& [c, key] : keys) setCaptionOf(c, llr(key));
    setCaptionOf(d->WFlPruefMinFn, llr("Z4JN01") + ":");
    // These buttons join two texts, the data concerned and then the action, so the action's text
    // is shared between them.
    const std::pair<XbpWindow*, std::pair<const char*, const char*>> pairs[] = {
        {d->BtnUsrExp, {"UDSDMITARB", "ZEXFILE15"}},   {d->BtnPrjBerExp, {"PRBERICHTFT_I", "ZEXFILE15"}},
        {d->BtnZbuExp, {"REZEITBUC_I", "ZEXFILE15"}},  {d->BtnUsrImp, {"UDSDMITARB", "REIMPORT_I"}},
        {d->BtnPrjImp, {"BZSTAMMD_FT", "REIMPORT_I"}}, {d->BtnZBuImp, {"REZEITBUC_I", "REIMPORT_I"}},
        {d->BtnTBuImp, {"RETERMBUC_I", "REIMPORT_I"}}};
    for (const auto& [c, k] : pairs) setCaptionOf(c, HKEXT(llr(k.first)) + " " + HKEXT(llr(k.second)));
}

// Has to run before createDialog, which fills the edit controls through these links. The
// night-work times and the mail password have no link here; SysPar fills them itself.
void setDataLinks(Optionen* d) {
    d->WFlPruefMinSLE->dataLink = varLink([] { return intervalText(variableNumber("uZ_WFlPruefMin")); },
                                          [](const std::string& t) {
                                              const xb::Value v(cVal(t));
                                              // The assignment is tried first and the variable
                                              // declared when that fails, because it need not
                                              // exist yet; reading treats a missing one as 0.
                                              if (!xb::setPublic("uZ_WFlPruefMin", v))
                                                  xb::declarePublic("uZ_WFlPruefMin", v);
                                          });
    // Shown two places wide, 5 reads " 5"; val skips the leading blank when the field is taken
    // back, and an empty field gives 0.
    d->DauSek->dataLink = varLink([] { return width(xz_DisTime, 2); },
                                  [](const std::string& t) { xz_DisTime = int(xb::val(t)); });
    d->Gilt->dataLink = varLink([] { return width(xPWD, 2); }, [](const std::string& t) { xPWD = int(xb::val(t)); });
    d->MindLang->dataLink =
        varLink([] { return width(xPWm, 2); }, [](const std::string& t) { xPWm = int(xb::val(t)); });
    d->TimeServer->dataLink = varLink([] { return xb::rtrim(xz_TimeServ); },
                                      [](const std::string& t) { xz_TimeServ = xb::alltrim(t); });
    d->Dtformat->dataLink = varLink([] { return xb::rtrim(xDtFormat); },
                                    [](const std::string& t) { xDtFormat = xb::lower(xb::alltrim(t)); });
    d->AnDefIDs->dataLink = varLink([] { return xz_WfAnIDs; },
                                    [](const std::string& t) { xz_WfAnIDs = xb::alltrim(t); });
    d->AntwDefIDs->dataLink = varLink([] { return xz_WfReIDs; },
                                      [](const std::string& t) { xz_WfReIDs = xb::alltrim(t); });
    // The blanks of the fixed width are trimmed here: 30 is formatted as " 30" and shown as "30".
    d->LoeTgeSLE->dataLink = varLink([] { return xb::alltrim(width(xz_WfSvTge, 3)); },
                                     [](const std::string& t) { xz_WfSvTge = int(xb::val(t)); });
}

}  // namespace

const std::vector<std::string>& optionFileIds() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> ids = {"PYX.INI", "USR.EDD", "PRJBER.EDD", "ZBU.EDD",
                                                 "USR.IDD", "PRJ.IDD", "ZBU.IDD",    "TBU.IDD"};
    return ids;
}

// The dialog is entered only after its creation succeeded, so one still being built is not
// returned here.
Optionen* shownOptionsDialog() { return gShown.get(); }

Optionen::Optionen(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                   PresParams pp, std::optional<bool> visible)
    : layout::Optionen(parent, owner, pos, size, std::move(pp), visible) {
    VykStddDlg::init(this);
    // The dialog base has a BtnOk member of its own, which must point at the layout's button.
    VykStddDlg::BtnOk = BtnOk;
    // 0 means that no NV area is open; closeDialog releases the area only when this is above 0.
    QVX = 0;
    WFlPruefMinSLE->bufferLength = 4;

    // The mail account's password: on the technical page, below the night-work window.
    XbpWindow* area = drawingArea();
    // The box spans 50 to 102 in height and 8 to 364 in width; the label and field at 60, 22 high,
    // lie inside it and end at 354. Keep that when moving one of them.
    MailRa = new XbpStatic(TabTechPar, area, Point{8, 50}, Size{356, 52},
                           {{XBP_PP_FGCLR, xb::Value(XBPSYSCLR_WINDOWSTATICTEXT)},
                            {XBP_PP_BGCLR, xb::Value(XBPSYSCLR_TRANSPARENT)}});
    MailRa->type = XBPSTATIC_TYPE_GROUPBOX;
    // This text and the label's below are replaced by setCaptions before the dialog is shown.
    MailRa->caption = xb::Value("E-Mail");
    MailPwFn = new XbpStatic(TabTechPar, area, Point{19, 60}, Size{130, 22},
                             {{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_TRANSPARENT)}});
    MailPwFn->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    MailPwFn->caption = xb::Value("Kennwort");
    MailPwSLE = new XbpSLE(TabTechPar, area, Point{154, 60}, Size{200, 22},
                           {{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)}});
    MailPwSLE->unReadable = true;
    MailPwSLE->bufferLength = 128;
    MailPwSLE->tabStop = true;
}

Optionen::~Optionen() {
    delete tabs;
    // Repeated here for a dialog that is deleted without passing through closeDialog, as SysPar
    // does when creation fails.
    gShown.clearIf(this);
}

bool Optionen::createDialog(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos) {
    // NV first: without it the balance fields could not be shown, and OK
    // would store them empty.
    OpenArgs o;
    o.nArea = &QVX;
    o.lExclusive = false;
    // Nothing has been created when this fails, so the caller has only the object to delete.
    if (NV_USE(true, o) <= 0) {
        QVX = 0;
        return false;
    }
    layout::Optionen::create(parent, owner, pos);
    // The constructor adds these three itself, so they are created separately after the layout.
    MailRa->create();
    MailPwFn->create();
    MailPwSLE->create();
    const Size s = WINSIZEKORR(this);
    setSize(s);
    // Largest and smallest size are both the corrected size, which keeps the user from resizing
    // the dialog. The correction must therefore come first.
    setMaxSize(currentSize());
    setMinSize(currentSize());
    // Added before the refresh below, or these four fields would not be filled from their links.
    for (XbpSLE* f : {WFlPruefMinSLE, AnDefIDs, AntwDefIDs, LoeTgeSLE}) editControls.push_back(f);
    for (XbpWindow* c : editControls) refreshFromDataLink(c);
    return true;
}

void SysPar() {
    // A dialog already open is brought to the front, and no second one is built with a snapshot of
    // half-changed options.
    if (gShown.toFront()) return;
    XbpWindow* desktop = AppDesktop();
    XbpWindow* main = SetAppWindow();
    XbpWindow* focus = SetAppFocus();
    // Taken before the dialog exists, because its check boxes change the variables at once and
    // Cancel needs the earlier values.
    xb::NamedValues snapshot = optionSnapshot();
    const int prjBvs = nPrjBVS;

    auto* d = new Optionen(desktop, main);
    d->speichern = false;
    d->oFocAlt = focus;
    d->snapshot = std::move(snapshot);
    d->prjBvsBefore = prjBvs;
    d->setFontCompoundName("8.Arial CE");
    d->setTitle(c_AppID + " - " + HKEXT(llr("LREFK1STTN_I")));
    d->minButton = false;
    d->maxButton = false;
    d->VykLogo->type = XBPSTATIC_TYPE_BITMAP;
    d->VykLogo->caption = xb::Value(67);
    setButtonBitmap(d->StatUp, 75);
    setButtonBitmap(d->StatDown, 76);
    setButtonBitmap(d->StatNew, 77);
    setButtonBitmap(d->StatSave, 78);
    setButtonBitmap(d->StatDel, 79);
    setCaptions(d);

    // The first right governs both the administration and the workflow page, the second the
    // technical page; the user's own page is shown regardless.
    d->adminShown = app::zErlaubt(62, 1, xb::Value(false));
    d->techShown = app::zErlaubt(63, 1, xb::Value(false));
    d->tabs = new TabPgCtrl({TabPageEntry{d->TabEigenePar, {}, {}, true},
                             TabPageEntry{d->TabAdminPar, {}, {}, d->adminShown},
                             TabPageEntry{d->TabTechPar, {}, {}, d->techShown},
                             TabPageEntry{d->TabWFlPar, {}, {}, d->adminShown}});
    setDataLinks(d);
    wire(d);

    // Read before the dialog holds NV open under its alias.
    const xb::Value ars = NetVar("PRJARS");
    const Point pos = ZENTRPOS(d, desktop);
    if (!d->createDialog(desktop, main, pos)) {
        // The record holds the balance fields and every option: without it
        // nothing could be shown or saved as it is.
        Fehler(main, HKEXT(llr("LREFK1STTN_I")), llr("OPNVFEHLT_I"));
        // Deleted directly and not by posting, since no handler of the dialog is running here.
        delete d;
        return;
    }
    d->tabs->create();
    app::setHelpTopic(d, "optionen.htm");
    // Nothing has changed yet. The handlers report changes through AendChk.
    d->BtnOk->disable();

    const std::vector<std::string> types = texts(z_BTypTxt);
    fillCombo(d->BetrTypCB, types, xz_BTypVg + 1);
    const std::vector<std::string> stati = texts(z_BStaTxt);
    const int n = int(stati.size());
    // Kept in the dialog as the entry that the box's handler compares with. A PRJARS that is not a
    // number counts as 0.
    d->shownArchStatus = shownStatus(ars.isNum() ? int(ars.num()) : 0, n);
    fillCombo(d->ArchStatCB, stati, d->shownArchStatus);
    d->shownBanStatus = shownStatus(nPrjBVS, n);
    fillCombo(d->BuVerbotStatLB, stati, d->shownBanStatus);
    d->DauSek->setData(xb::Value(width(xz_DisTime, 2)));
    d->Gilt->setData(xb::Value(width(xPWD, 2)));
    d->MindLang->setData(xb::Value(width(xPWm, 2)));
    LBOXFILL(stati, d->StatusLB);
    // The value is two packed times of two characters each, start first, as nightWindowValue joins
    // them. Without a stored window both time fields are disabled, to agree with the unticked box.
    if (!xb::alltrim(xz_BEndZVT).empty() && xz_BEndZVT.size() >= 4) {
        d->vonZeit->setData(xb::Value(ZDEC(xz_BEndZVT.substr(0, 2))));
        d->bisZeit->setData(xb::Value(ZDEC(xz_BEndZVT.substr(2, 2))));
    } else {
        d->vonZeit->disable();
        d->bisZeit->disable();
    }
    d->TimeServer->setData(xb::Value(xb::rtrim(xz_TimeServ)));
    // The password field starts empty; a stored password is not shown in it.
    d->MailPwSLE->setData(xb::Value(std::string()));

    gShown.set(d);
    d->show();
    d->setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(d->WFlPruefMinSLE);
}

void registerOptionsFunctions() {
    app::registerEntry("SysPar", [](app::EntryCall&) {
        SysPar();
        // The entry must return a value, and SysPar has none to give, so an empty one is returned.
        return xb::Value();
    });
}

}  // namespace pyx::admin
