/*
 * Edits which user groups may book on a subject, as two lists between which entries are moved.
 * PrjBuRe loads the starting set into the dialog's lists and runs a modal loop; the arrows change
 * just these lists, and nothing is stored until OK or Copy is pressed. The flag koperl selects the
 * mode: true works on the current record of the subject table, false hands the set to the caller's
 * GroupChoice. The dialog lives on PrjBuRe's stack, so its handlers may refer to it until that
 * function returns.
 */
#include "subjects/grouprights.h"

#include "common/texts.h"
#include "dialogs/buttonkeys.h"
#include "dialogs/confirm.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/rtl.h"
#include "tables/access.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"

namespace pyx::subjects {

using namespace pyx::gui;

namespace {

// Points at PrjBuRe's local dialog while its loop runs and is cleared before the dialog is
// destroyed.
Shown<PrjBuRechte> gShown;
constexpr Size kRightsClient{449, 350};

using gui::withFont;

// Reads the four group fields of the record on which the table stands, without selecting the area.
// A table that is missing, not in use or at its end gives an empty set.
GroupSet subjectSet(int area) {
    GroupSet s;
    dbe::WorkArea* a = dbe::workspace().findArea(area);
    if (!a || !a->used() || a->eof()) return s;
    for (int i = 0; i < 4; ++i) s.part[i] = GroupSet::fromNumber(a->get(kSubjectGroupFields.name[i]).num());
    return s;
}

}  // namespace

PrjBuRechte* shownRightsDialog() { return gShown.get(); }

namespace layout {

PrjBuRechte::PrjBuRechte(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                         PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos, size, withFont(std::move(pp)),
                visible ? visible : std::optional<bool>(false)) {
    if (!size) clientSize = kRightsClient;
    taskList = true;
    setTitle("PrjBuRechte");
    XbpWindow* da = drawingArea();
    Buchber = new XbpStatic(da, nullptr, Point{10, 318}, Size{196, 22});
    Buchber->caption = xb::Value("Buchungsberechtigte Gruppen");
    Buchber->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    BuchberLB = new XbpListBox(da, nullptr, Point{10, 64}, Size{196, 250});
    BuchberLB->markMode = XBPLISTBOX_MM_EXTENDED;
    BuchberLB->tabStop = true;
    NBuchber = new XbpStatic(da, nullptr, Point{243, 318}, Size{196, 22});
    NBuchber->caption = xb::Value("Nicht buchungsberechtigte Gruppen");
    NBuchber->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    NBuchberLB = new XbpListBox(da, nullptr, Point{243, 64}, Size{196, 250});
    NBuchberLB->markMode = XBPLISTBOX_MM_EXTENDED;
    NBuchberLB->tabStop = true;
    auto button = [da](Point p, Size s, const char* cap) {
        auto* b = new XbpPushButton(da, nullptr, p, s);
        b->caption = xb::Value(cap);
        b->tabStop = true;
        return b;
    };
    BtnBuchber = button({212, 200}, {24, 24}, "<");
    BtnBuchber->setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value("16.MS Sans Serif")}});
    BtnNBuchber = button({212, 166}, {24, 24}, ">");
    BtnNBuchber->setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value("16.MS Sans Serif")}});
    BtnBuchberKopie = button({228, 30}, {100, 24}, "Kopieren");
    BtnCancel = button({339, 30}, {100, 24}, "Abbruch");
    Status = new XbpStatic(da, nullptr, Point{8, 2}, Size{432, 22});
    Status->caption = xb::Value("Bestimmen Sie die buchungsberechtigten Gruppen");
    Status->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    BtnOK = button({117, 30}, {100, 24}, "Speichern");
    auto nothing = [](const xb::Value&, const xb::Value&, XbpWindow*) {};
    BtnBuchber->activate = nothing;
    BtnNBuchber->activate = nothing;
    BtnBuchberKopie->activate = nothing;
    BtnCancel->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, this); };
    BtnOK->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, this); };
}

PrjBuRechte& PrjBuRechte::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, std::optional<PresParams> pp,
                                 std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    // The controls are created after the dialog that holds them. A control added in the
    // constructor has to be entered here too, or it is not created.
    for (XbpWindow* w : std::initializer_list<XbpWindow*>{Buchber, BuchberLB, NBuchber, NBuchberLB, BtnBuchber,
                                                           BtnNBuchber, BtnBuchberKopie, BtnCancel, Status, BtnOK})
        w->create();
    return *this;
}

}  // namespace layout

PrjBuRechte& PrjBuRechte::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, std::optional<PresParams> pp,
                                 std::optional<bool> visible) {
    layout::PrjBuRechte::create(parent, owner, pos, size, pp, visible);
    // The size is known once the base class has created the window; using it as both limits stops
    // the user from resizing. The constructor leaves the dialog hidden by default, hence the show
    // at the end.
    const Size fixed = currentSize();
    setMaxSize(fixed);
    setMinSize(fixed);
    show();
    return *this;
}

// Keeps each list box in the order of its vector. PrjBuReMove passes the marked positions straight
// to moveEntries, so sorting or skipping entries here would move the wrong groups.
void PrjBuRechte::refill() {
    auto fill = [](XbpListBox* lb, const std::vector<GroupEntry>& entries) {
        lb->clear();
        for (const GroupEntry& e : entries) lb->addItem(xb::rtrim(e.name));
    };
    fill(BuchberLB, lists.may);
    fill(NBuchberLB, lists.mayNot);
}

void PrjBuReMove(PrjBuRechte* oDlg, bool toMay) {
    XbpListBox* source = toMay ? oDlg->NBuchberLB : oDlg->BuchberLB;
    const std::vector<int> marked = source->getData();
    if (marked.empty()) {
        INFO(oDlg, "Eintrag verschieben", "Markieren Sie bitte einen Eintrag");
    } else {
        const int moved = toMay ? moveEntries(oDlg->lists.mayNot, oDlg->lists.may, marked)
                                : moveEntries(oDlg->lists.may, oDlg->lists.mayNot, marked);
        oDlg->refill();
        // OK stays off until a move has really changed the lists.
        if (moved > 0) oDlg->BtnOK->enable();
    }
    // Copy writes the lists as they stand in the dialog, so it is switched off once the user has
    // begun to move entries. In the other mode the same button means Cancel and stays usable.
    if (oDlg->koperl) oDlg->BtnBuchberKopie->disable();
}

// Without koperl no record is touched: the set goes into choice, and Grup_geaend makes the next
// PrjBuRe start from it. With koperl the set is written to the subject's current record under a
// lock, and the area selected before is restored.
void PrjBuReSpeich(PrjBuRechte* oDlg, bool koperl) {
    const GroupSet set = setOfLists(oDlg->lists);
    if (!koperl) {
        if (oDlg->choice) {
            oDlg->choice->aGrup = set;
            oDlg->choice->Grup_geaend = true;
        }
        return;
    }
    const int before = dbe::SELECT();
    dbe::DBSELECTAREA(oDlg->nArea);
    if (REC_LOCK(1)) {
        writeGroupSet(set, kSubjectGroupFields);
        DBCU();
    } else {
        OK(llr("IC_NISPEICHERN"), llr("IC_DASBEARB"), xb::Value(1), oDlg);
    }
    if (before > 0) dbe::DBSELECTAREA(before);
}

void PrjBuReKop(PrjBuRechte* oDlg) {
    const std::string title = llr("BZBUREKOP_FT");
    dbe::DBSELECTAREA(oDlg->nArea);
    // The search moves the record pointer of the very table this dialog edits. The record is noted
    // here and restored at the end whatever the answer, because a later OK writes to the current
    // record.
    const int64_t rec = dbe::RECNO();
    const GroupSet set = setOfLists(oDlg->lists);
    if (ProjSuDlg(oDlg, xb::Value(llr("BZGLRE_FT")), nullptr, nullptr, oDlg->nArea)) {
        dbe::DBSELECTAREA(oDlg->nArea);
        const std::string name = xb::alltrim(dbe::fieldGet("BEZ").str());
        const xb::Value yes = SICHER({}, {}, xb::Value(title), xb::Value("'" + name + "' " + llr("BZSOLLGLRE")),
                                     xb::Value(1), {},
                                     xb::Value::array({xb::Value(llr("IC_JA")), xb::Value(llr("IC_NEIN"))}), {},
                                     oDlg);
        // Selected again after the question, since writeGroupSet works on the current area and a
        // dialog may have changed it.
        dbe::DBSELECTAREA(oDlg->nArea);
        // The answer is the number of the button: 1 is Yes, and anything else leaves the subject
        // found unchanged.
        if (yes.isNum() && yes.num() == 1) {
            if (REC_LOCK(1)) {
                writeGroupSet(set, kSubjectGroupFields);
                DBCU();
            } else {
                OK(title, llr("IC_RECLOCKERROR") + "2", xb::Value(0), oDlg);
            }
        }
    }
    dbe::DBSELECTAREA(oDlg->nArea);
    dbe::DBGOTO(rec);
}

void PrjBuRe(XbpWindow* owner, const std::string& title, bool koperl, GroupChoice* choice) {
    XbpWindow* focusBefore = SetAppFocus();
    PrjBuRechte d(AppDesktop(), owner);
    d.koperl = koperl;
    d.choice = choice;
    // The caller must have selected the subject table and placed it on the subject; this area is
    // used for reading, saving and copying.
    d.nArea = dbe::SELECT();
    // A set chosen earlier but not yet saved comes before the record, so reopening the dialog
    // shows the last choice instead of the stored rights.
    const GroupSet start = (!koperl && choice && choice->Grup_geaend) ? choice->aGrup : subjectSet(d.nArea);
    d.lists = groupLists(start);
    d.setTitle(title);
    d.setFontCompoundName("8.Arial CE");
    d.maxButton = false;
    d.minButton = false;
    d.Buchber->caption = xb::Value(llr("BZBURECH_RT"));
    d.NBuchber->caption = xb::Value(llr("BZNBURECH_RT"));
    // One button with two roles: Copy when koperl is set, otherwise Cancel. In the second case the
    // real Cancel button is hidden further down, so just one of them shows.
    d.BtnBuchberKopie->caption = xb::Value(llr(koperl ? "IC_KOPIEREN_TN" : "IC_ABBRUCH_TN"));
    d.BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    d.Status->caption = xb::Value(llr("BZGRUPBEST"));
    d.BtnOK->caption = xb::Value(llr("IC_OK_TN"));
    d.BtnBuchber->activate = [&d](const xb::Value&, const xb::Value&, XbpWindow*) { PrjBuReMove(&d, true); };
    d.BtnNBuchber->activate = [&d](const xb::Value&, const xb::Value&, XbpWindow*) { PrjBuReMove(&d, false); };
    d.BtnBuchberKopie->activate = [&d, koperl](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (koperl) PrjBuReKop(&d);
        else PostAppEvent(xbeP_Close, {}, {}, &d);
    };
    d.BtnCancel->activate = [&d](const xb::Value&, const xb::Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, &d); };
    d.BtnOK->activate = [&d, koperl](const xb::Value&, const xb::Value&, XbpWindow*) {
        PrjBuReSpeich(&d, koperl);
        PostAppEvent(xbeP_Close, {}, {}, &d);
    };
    // Closing has no action of its own; the close event ends the loop below, and the code after it
    // takes the dialog down.
    d.close = [](const xb::Value&, const xb::Value&, XbpWindow*) {};
    d.create(nullptr, nullptr, owner ? std::optional<Point>(ZENTRPOS(&d, owner)) : std::nullopt);
    if (owner) d.setPos(ZENTRPOS(&d, owner));
    d.refill();
    d.setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(d.BuchberLB);
    d.BtnOK->disable();
    if (!koperl) d.BtnCancel->hide();
    gShown.set(&d);

    runModal(10, [&d](ModalEvent& ev) {
        if (ev.closes(&d) || ev.is(xbeP_Quit) || ev.isKey(xbeK_ESC)) return false;
        // Enter presses the button that has the focus.
        if (ev.isKeyboard()) PressFocusedButton(&d, ev.key());
        return true;
    });
    gShown.clear();
    // Modality is lifted before the dialog goes, so that the window behind can take the focus
    // again. That window may have vanished meanwhile, hence the test with isLive.
    d.setModalState(XBP_DISP_MODELESS);
    d.destroy();
    if (focusBefore && isLive(focusBefore)) SetAppFocus(focusBefore);
    if (d.nArea > 0) dbe::DBSELECTAREA(d.nArea);
}

}  // namespace pyx::subjects
