/*
 * Gives a new status to a group of subjects chosen by the start of their text. PrjStatAe builds
 * the dialog, fills the status list and runs the modal loop; the field handlers call markChanged,
 * which enables OK. OK runs StatAend, which turns the chosen text into a number and passes it to
 * changeStatus with hooks for the status line, the questions and the progress display. The dialog
 * stays open after a run, with OK disabled until a field changes again.
 */
#include "subjects/statuschange.h"

#include "app/permissions.h"
#include "bookings/subjectcheck.h"
#include "bookings/subjectsle.h"
#include "common/progress.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/confirm.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "subjects/subjectcore.h"
#include "subjects/subjectform.h"
#include "subjects/subjecttools.h"
#include "ui/dbcombobox.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"

namespace pyx::subjects {

using namespace pyx::gui;

namespace {

Shown<PrjStat_aendern> gShown;
constexpr Size kStatusClient{441, 230};

using gui::withFont;

// Returns an array in any case, an empty one if z_BStaTxt is missing or holds something else.
// StatAend and PrjStatAe therefore use arr() without a check.
xb::Value statusTexts() {
    xb::Value v;
    return xb::getVariable("z_BStaTxt", v) && v.isArray() ? v : xb::Value::array();
}

// The one place that enables OK, which is off when the dialog opens and after each run.
void markChanged(PrjStat_aendern* d) {
    d->lGeaendert = true;
    d->BtnOK->enable();
}

}  // namespace

PrjStat_aendern* shownStatusDialog() { return gShown.get(); }

namespace layout {

PrjStat_aendern::PrjStat_aendern(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{773, 378}), size,
                withFont(std::move(pp)), visible ? visible : std::optional<bool>(false)) {
    if (!size) clientSize = kStatusClient;
    taskList = true;
    setTitle("PrjStat_aendern");
    XbpWindow* da = drawingArea();
    auto text = [da](Point p, Size s, const std::string& cap) {
        auto* l = new XbpStatic(da, nullptr, p, s);
        l->caption = xb::Value(cap);
        l->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
        return l;
    };
    InfoRa = new XbpStatic(da, nullptr, Point{0, 170}, Size{441, 60});
    InfoRa->type = XBPSTATIC_TYPE_RAISEDBOX;
    // Lies inside the raised box with 8 pixels free at the sides and 4 above and below: 8 + 425 +
    // 8 = 441 and 4 + 52 + 4 = 60.
    InfoMLE = new XbpMLE(da, nullptr, Point{8, 174}, Size{425, 52});
    InfoMLE->border = false;
    InfoMLE->editable = false;
    InfoMLE->horizScroll = false;
    InfoMLE->vertScroll = false;
    BetrGrupRa = text({10, 134}, {120, 22}, "Betreffgruppe");
    Betreff = new BetreffSLE(da, nullptr, Point{134, 134}, Size{240, 22});
    Betreff->bufferLength = 48;
    Betreff->tabStop = true;
    BetrStatRa = text({10, 104}, {120, 22}, "Neuer Status");
    BetrStatCB = new XbpCombobox(da, nullptr, Point{134, 104}, Size{240, 22});
    // The user can pick but not type, so the text StatAend looks up comes from the same array that
    // filled the list.
    BetrStatCB->editable = false;
    BetrStatCB->tabStop = true;
    BestaetigungKK = new XbpCheckbox(da, nullptr, Point{134, 74}, Size{290, 22});
    BestaetigungKK->caption = xb::Value(xb::T("jede Änderung einzeln bestätigen"));
    BestaetigungKK->tabStop = true;
    BtnOK = new XbpPushButton(da, nullptr, Point{222, 36}, Size{100, 24});
    BtnOK->caption = xb::Value("OK");
    BtnOK->tabStop = true;
    BtnCancel = new XbpPushButton(da, nullptr, Point{330, 36}, Size{100, 24});
    BtnCancel->caption = xb::Value("Abbruch");
    BtnCancel->tabStop = true;
    Status = text({8, 4}, {425, 22}, "");
    // Closing is the behaviour of the bare layout. PrjStatAe gives OK a handler that keeps the
    // dialog open.
    BtnOK->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, this); };
    BtnCancel->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, this); };
}

PrjStat_aendern& PrjStat_aendern::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                         std::optional<Size> size, std::optional<PresParams> pp,
                                         std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    // The controls follow the dialog, their parent, and must each be named here to be created.
    for (XbpWindow* w : std::initializer_list<XbpWindow*>{InfoRa, InfoMLE, BetrGrupRa, Betreff, BetrStatRa, BetrStatCB,
                                                           BestaetigungKK, BtnOK, BtnCancel, Status})
        w->create();
    return *this;
}

}  // namespace layout

PrjStat_aendern& PrjStat_aendern::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                         std::optional<Size> size, std::optional<PresParams> pp,
                                         std::optional<bool> visible) {
    layout::PrjStat_aendern::create(parent, owner, pos, size, pp, visible);
    // Taken after the base class has created the window, when its real size is known; equal limits
    // make it fixed.
    const Size fixed = currentSize();
    setMaxSize(fixed);
    setMinSize(fixed);
    show();
    return *this;
}

void StatAend(PrjStat_aendern* oDlg) {
    const xb::Value all = statusTexts();
    const std::string shown = oDlg->BetrStatCB->editBuffer();
    // The status number is the position of the text in the array, counted from 1: with "A", "B",
    // "C" and "B" shown, the loop stops at i = 1 and gives 2. Trailing blanks are ignored, the
    // first of equal texts wins, and 0 remains if none fits.
    int newStatus = 0;
    for (size_t i = 0; i < all.arr()->size(); ++i) {
        const xb::Value& v = (*all.arr())[i];
        if (v.isText() && xb::rtrim(v.str()) == xb::rtrim(shown)) {
            newStatus = int(i + 1);
            break;
        }
    }
    const bool confirmEach = oDlg->BestaetigungKK->isChecked();
    const std::string text = oDlg->Betreff->editBuffer();
    // A text from which no prefix can be formed ends in a message, and no subject is visited.
    if (statusPrefix(text).empty()) {
        SICHER({}, {}, xb::Value(llr("IC_ERROR")), xb::Value(" " + llr("BZSTFERK_DT")), xb::Value(1), {},
               xb::Value::array({xb::Value(xb::padc(llr("IC_OK"), 12))}), xb::Value(9), oDlg);
    } else {
        std::unique_ptr<Progress> progress;
        // Kept outside the hook because the title of the closing message needs it. The value 1
        // stands for Yes, so a run without questions is judged by r.stopped alone.
        int lastAnswer = 1;
        StatusHooks hooks;
        hooks.showing = [oDlg](const std::string& name) {
            oDlg->Status->setCaption(llr("BZSTVON") + " '" + name + "' " + llr("BZSTWGEAEN"));
        };
        // Returns the number of the button pressed: 1 yes, 2 no, 3 automatic, 4 cancel. An answer
        // that is not a number becomes 0.
        hooks.ask = [oDlg, &lastAnswer](const std::string& bez) {
            const xb::Value a = SICHER(
                {}, {}, xb::Value(bez),
                xb::Value(llr("BZSTWOLAEND") + " '" + xb::alltrim(bez) + "' " + llr("BZSTWIRKAEN")), xb::Value(1), {},
                xb::Value::array({xb::Value(llr("IC_JA")), xb::Value(llr("IC_NEIN")), xb::Value(llr("IC_AUTOMAT_TN")),
                                  xb::Value(llr("IC_ABBRECHEN"))}),
                xb::Value(1), oDlg);
            lastAnswer = a.isNum() ? int(a.num()) : 0;
            return lastAnswer;
        };
        hooks.progress = [&progress, oDlg, confirmEach](int done, int total) {
            // A long run without questions shows its progress.
            if (confirmEach || total < 2) return;
            // Created at the first step that needs it. With questions or fewer than two subjects
            // it stays null, which is why finish is guarded below.
            if (!progress) {
                progress = makeProgress(oDlg);
                progress->start(llr("BZSTATAEN_FT"), llr("BZPROSTAT"));
            }
            progress->step(std::to_string(done) + " / " + std::to_string(total));
        };
        const StatusResult r = changeStatus(oDlg->nArea, text, newStatus, confirmEach, hooks);
        if (progress) progress->finish();
        // The counts of changed, unchanged and failed subjects are reported only if a subject was
        // visited. The title says cancelled when the run was stopped or the last answer was 4.
        if (r.visited) {
            BEEP(1);
            const std::string title = r.stopped || lastAnswer == 4 ? llr("ANWAB") : llr("BZSTFERTDT");
            INFO(oDlg, title,
                 llr("BZSTGEAEDT") + "\t" + std::to_string(r.changed) + "\r\n" + llr("BZSTNGEADT") + "\t" +
                     std::to_string(r.unchanged) + "\r\n" + llr("BZSTFEHLDT") + "\t" + std::to_string(r.failed));
        }
    }
    // Reached after a rejected text as well: OK goes off and the cursor returns to the text, ready
    // for the next group.
    oDlg->BtnOK->disable();
    SetAppFocus(oDlg->Betreff);
}

void PrjStatAe(ProjektSD* oForm) {
    XbpWindow* focusBefore = SetAppFocus();
    // With a form its own subject area is used, otherwise the area with the alias BZ.
    const int area = oForm ? oForm->QVD9999 : dbe::SELECT("BZ");
    PrjStat_aendern d(AppDesktop(), oForm);
    d.nArea = area;
    d.setFontCompoundName("8.Arial CE");
    d.maxButton = false;
    d.minButton = false;
    d.setTitle(llr("BZSTATAEN_FT"));
    d.BetrGrupRa->caption = xb::Value(llr("BZSTBETG_RT"));
    d.BetrStatRa->caption = xb::Value(llr("BZSTNEUS_RT"));
    d.BestaetigungKK->caption = xb::Value(llr("BZSTEINZ"));
    d.BtnOK->caption = xb::Value(llr("IC_OK_TN"));
    d.BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    d.InfoMLE->setPresParam({{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_DIALOGBACKGROUND)},
                             {XBP_PP_DISABLED_BGCLR, xb::Value(XBPSYSCLR_DIALOGBACKGROUND)}});

    BetreffSLE* s = d.Betreff;
    linkSubjectTable(s, area);
    // Looks the area up at each call instead of keeping a pointer, so a table closed meanwhile
    // gives an empty text. Otherwise it supplies the BEZ of the current record.
    s->dataLink = [area](std::vector<xb::Value>&) {
        dbe::WorkArea* bz = dbe::workspace().findArea(area);
        if (!bz || !bz->used() || bz->eof()) return xb::Value(std::string());
        return xb::Value(xb::rtrim(bz->get("BEZ").str()));
    };
    // Notes the text on entry so that bValid can tell whether it was changed. The marking ends one
    // past the last character: a text of 5 is marked from 1 to 6.
    s->setInputFocus = [&d, s](const xb::Value&, const xb::Value&, XbpWindow*) {
        d.focusText = s->editBuffer();
        s->setMarked(1, int(s->editBuffer().size()) + 1);
    };
    s->bValid = [&d, s, area](const xb::Value&, const xb::Value&, XbpWindow*) {
        // On the way to Cancel the text is not checked, so an unfinished entry cannot keep the
        // user in the dialog.
        if (SetAppFocus() == d.BtnCancel) return;
        const bool ok = Betreff(s, &d, xb::Value(area), xb::Value(), xb::Value(false), xb::Value(false),
                                xb::Value(true), xb::Value(true), {}, {}, nullptr, {}, xb::Value(true));
        // Case and outer blanks do not count as a change: "abc " after "ABC" leaves OK as it was.
        if (ok && xb::upper(xb::alltrim(s->editBuffer())) != xb::upper(xb::alltrim(d.focusText))) markChanged(&d);
    };
    d.BetrStatCB->killInputFocus = [&d](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (SetAppFocus() == d.BtnCancel) return;
        if (inCBsuchen(d.BetrStatCB)) markChanged(&d);
    };
    d.BtnCancel->activate = [&d](const xb::Value&, const xb::Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, &d); };
    d.BtnOK->activate = [&d](const xb::Value&, const xb::Value&, XbpWindow*) {
        StatAend(&d);
        // StatAend has used up the change, so the flag is cleared, and with it the last subject's
        // name that the showing hook left in the status line.
        d.lGeaendert = false;
        d.Status->setCaption("");
    };
    d.close = [](const xb::Value&, const xb::Value&, XbpWindow*) {};
    d.create(nullptr, nullptr, oForm ? std::optional<Point>(ZENTRPOS(&d, oForm)) : std::nullopt);
    if (oForm) d.setPos(ZENTRPOS(&d, oForm));
    // The field starts empty, although dataLink could supply the text of the current record; the
    // user has to name the group.
    s->setData(xb::Value(""));
    const xb::Value all = statusTexts();
    for (const xb::Value& v : *all.arr())
        if (v.isText()) d.BetrStatCB->addItem(v.str());
    // The first status is preselected; with an empty list there is nothing to mark.
    if (d.BetrStatCB->numItems() > 0) d.BetrStatCB->markItem(1);
    d.setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(s);
    d.keyboard = [&d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) DlgTA(&d, int(mp1.num()));
    };
    // Reset after the fields have been filled and focused, so that the dialog opens with nothing
    // to run.
    d.BtnOK->disable();
    d.lGeaendert = false;
    d.InfoMLE->setData(xb::Value(llr("BZSTINHMLE")));
    gShown.set(&d);

    // Ends on closing or quitting. Esc is not tested here; numeric key codes go to DlgTA through
    // the keyboard handler set above.
    runModal(10, [&d](ModalEvent& ev) { return !ev.closes(&d) && !ev.is(xbeP_Quit); });
    // The pointer is cleared and modality lifted while the dialog still exists; the focus returns
    // to the earlier window only if that one is still alive.
    gShown.clear();
    d.setModalState(XBP_DISP_MODELESS);
    d.destroy();
    if (focusBefore && isLive(focusBefore)) SetAppFocus(focusBefore);
}

}  // namespace pyx::subjects
