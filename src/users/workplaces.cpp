/*
 * Moves one user's workstations between a permitted and a not permitted list and stores the result
 * as UW records. APRAend opens its own areas of UW and PC, fills both lists through workplaceLists
 * and returns with the dialog open; the callbacks keep the area numbers, and the close callback
 * closes the tables and deletes the dialog. Moving names changes only the lists. OK writes them
 * through savePermittedWorkplaces and closes the dialog only if that fully succeeds.
 */
#include "users/workplaces.h"

#include <algorithm>
#include <set>

#include "app/bookingdates.h"
#include "app/mainvars.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/listbox.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/groups.h"
#include "ui/placement.h"
#include "ui/shown.h"

namespace pyx::users {

using namespace pyx::gui;

namespace {

constexpr Size kClient{462, 225};
Shown<ArbPlaBer> gShown;

using gui::withFont;

XbpStatic* text(XbpWindow* area, Point pos, Size size) {
    auto* s = new XbpStatic(area, nullptr, pos, size);
    s->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    return s;
}

XbpPushButton* button(XbpWindow* area, Point pos, Size size, const char* caption) {
    auto* b = new XbpPushButton(area, nullptr, pos, size);
    b->caption = xb::Value(caption);
    b->tabStop = true;
    return b;
}

XbpListBox* list(XbpWindow* area, Point pos) {
    auto* l = new XbpListBox(area, nullptr, pos, Size{200, 140});
    l->markMode = XBPLISTBOX_MM_MULTIPLE;
    l->tabStop = true;
    return l;
}

Callback action(std::function<void()> f) {
    return [f = std::move(f)](const xb::Value&, const xb::Value&, XbpWindow*) { f(); };
}

void move(XbpListBox* from, XbpListBox* to) {
    // The marks serve twice, for reading the names and for deleting them, so the names are added
    // to the other list before the marked entries go.
    const std::vector<std::string> marked = LBoxMarked(from);
    LBoxAdd2(to, marked, true);
    LBoxDelMark(from);
}

void closeTables(int nPC, int nUW) {
    if (nPC > 0) PC_use(false, {.nArea = nPC});
    if (nUW > 0) UW_use(false, {.nArea = nUW});
}

// May the logged-in user give this user level 1 of right 100, and see him?
bool mayEdit(int UD_) {
    if (Supervisor) return true;
    const int own = app::RECHT(100);
    // The logged-in user needs at least level 1 and no less than the other's level: 2 against 1
    // passes, 1 against 2 does not.
    return own >= 1 && own >= app::RECHTUD(100, UD_) && app::uErlaubt(false, UD_, false);
}

}  // namespace

// ---- Without a window -------------------------------------------------------------------

void workplaceLists(const std::string& cUCod, int nPC, int nUW, std::vector<std::string>& permitted,
                    std::vector<std::string>& other) {
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(nPC);
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        const std::string name = dbe::fieldGet("ArbPlatz").str();
        const std::string code = CODAPN(dbe::fieldGet("APNR").num());
        (app::HWERLAUBT(cUCod, code, false, nUW) ? permitted : other).push_back(name);
        // DBSKIP moves the selected area, so PC is selected again in case the rights test left
        // another one selected.
        dbe::DBSELECTAREA(nPC);
    }
    std::sort(permitted.begin(), permitted.end());
    std::sort(other.begin(), other.end());
    dbe::DBSELECTAREA(prev);
}

bool savePermittedWorkplaces(const std::vector<std::string>& permittedNames, const std::string& cUCod, int nPC,
                             int nUW) {
    bool ok = true;
    const int prev = dbe::SELECT();
    // Workstations are matched by name exactly as workplaceLists read it, so the list boxes must
    // hand the names back unchanged, trailing blanks included.
    const std::set<std::string> names(permittedNames.begin(), permittedNames.end());
    std::vector<std::string> wanted;
    dbe::DBSELECTAREA(nPC);
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
        if (names.count(dbe::fieldGet("ArbPlatz").str()))
            wanted.push_back(cUCod + CODAPN(dbe::fieldGet("APNR").num()));
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

    dbe::DBSELECTAREA(nUW);
    for (const std::string& k : wanted) {
        // A seek can also stop on a longer value that merely begins with k, so the whole field is
        // compared, with k padded to 5 characters.
        if (dbe::DBSEEK(xb::Value(k)) && xb::padr(k, 5) == dbe::fieldGet("A").str()) continue;
        // A key that cannot be added makes the result false, but the rest is still worked through.
        // A repeated call finds the keys already added by the seek above.
        if (!(ADD_REC(10) || LOCKED("A"))) {
            ok = false;
            continue;
        }
        dbe::fieldPut("A", xb::Value(k));
        dbe::DBUNLOCK();
    }
    dbe::DBCOMMIT();

    const std::set<std::string> want(wanted.begin(), wanted.end());
    // If the user has no record, the soft seek stops on the next higher key and the loop ends at
    // once. Otherwise the loop relies on the index keeping the user's records together and stops
    // at the first other code.
    dbe::DBSEEK(xb::Value(cUCod), true);
    while (!dbe::Eof() && UWUSRCOD() == cUCod) {
        const std::string a = dbe::fieldGet("A").str();
        // The field comes back padded to its width, while the keys in want were never padded.
        if (!want.count(xb::rtrim(a))) {
            if (REC_LOCK(5) || LOCKED("R")) {
                dbe::DBDELETE();
                DBCU();
            } else {
                ok = false;
            }
        }
        dbe::DBSKIP();
    }
    dbe::DBSELECTAREA(prev);
    return ok;
}

ArbPlaBer* shownWorkplacesDialog() { return gShown.get(); }

// ---- Layout ----------------------------------------------------------------------------------
namespace layout {

ArbPlaBer::ArbPlaBer(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                     PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos, size, withFont(std::move(pp)),
                visible ? visible : std::optional<bool>(false)) {
    if (!size) clientSize = kClient;
    taskList = true;
    XbpWindow* area = drawingArea();
    unLinie = new XbpStatic(area, nullptr, Point{0, 48}, Size{kClient.w, 2});
    unLinie->type = XBPSTATIC_TYPE_FGNDRECT;
    unLinie->setPresParam({{XBP_PP_FGCLR, xb::Value(XBPSYSCLR_3DSHADOW)}});
    // Positions count from the lower left corner: the lists start at 58 and are 140 high, so they
    // end at 198, where the titles begin. Across, 254 + 200 = 454 leaves 8 of the 462 as right
    // margin, the same as on the left.
    LBxBeTit = text(area, {8, 198}, {200, 22});
    LBxUnTit = text(area, {254, 198}, {200, 22});
    BtnBer = button(area, {219, 139}, {24, 24}, "<");
    BtnBer->setFontCompoundName("16.MS Sans Serif");
    BtnUnb = button(area, {219, 107}, {24, 24}, ">");
    BtnUnb->setFontCompoundName("16.MS Sans Serif");
    BtnOK = button(area, {234, 14}, {100, 24}, "OK");
    BtnCancel = button(area, {348, 14}, {100, 24}, "Abbruch");
    LBxBerechtigt = list(area, {8, 58});
    LBxUnberechtigt = list(area, {254, 58});
}

ArbPlaBer& ArbPlaBer::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                             std::optional<PresParams> pp, std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* c : std::initializer_list<XbpWindow*>{unLinie, LBxBeTit, LBxUnTit, BtnBer, BtnUnb, BtnOK,
                                                          BtnCancel, LBxBerechtigt, LBxUnberechtigt})
        c->create();
    return *this;
}

}  // namespace layout

ArbPlaBer::ArbPlaBer(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                     PresParams pp, std::optional<bool> visible)
    : layout::ArbPlaBer(parent, owner, pos, size, std::move(pp), visible) {
    minButton = false;
    maxButton = false;
}

ArbPlaBer& ArbPlaBer::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                             std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::ArbPlaBer::create(parent, owner, pos, size, pp, visible);
    // The final size is known only after the base create. Equal limits then fix it, and show comes
    // last because the dialog is created hidden unless the caller says otherwise.
    setMaxSize(currentSize());
    setMinSize(maxSize());
    show();
    return *this;
}

// ---- APRAend --------------------------------------------------------------------------------------
void APRAend(XbpWindow* oParent, int UD_) {
    if (!mayEdit(UD_)) {
        Fehler(oParent, llr("IC_ERROR"), llr("APRRECHT_I"));
        return;
    }
    // Notes the focus before the dialog takes it; the close callback hands it to DlgEnde.
    XbpWindow* oFocAlt = SetAppFocus();
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(UD_);
    // The code is read now and kept, since OK is pressed later, when the user table may stand on
    // another record.
    const std::string cUCod = UCod(dbe::fieldGet("B").num());
    dbe::DBSELECTAREA(prev);

    int nUW = 0, nPC = 0;
    // Each open writes its area number through nArea, and PC is tried only once UW is open.
    // closeTables skips a number that is still 0.
    bool ok = UW_use(true, {.nArea = &nUW, .cAlias = ""}) > 0;
    if (ok) ok = PC_use(true, {.nArea = &nPC, .cAlias = ""}) > 0;
    if (!ok) {
        Fehler(oParent, llr("IC_ERROR"), llr("REUHWDAT"));
        closeTables(nPC, nUW);
        dbe::DBSELECTAREA(UD_);
        return;
    }

    auto* d = new ArbPlaBer(AppDesktop(), oParent);
    d->setFontCompoundName("8.Arial CE");
    d->setTitle(llr("APBERECH"));
    if (auto* p = dynamic_cast<XbpDialog*>(oParent)) d->icon = p->icon;
    d->LBxBeTit->caption = xb::Value(" " + llr("APBLBXBE") + " ...");
    d->LBxUnTit->caption = xb::Value(" " + llr("APBLBXUN"));
    d->BtnOK->caption = xb::Value(llr("IC_OK_TN"));
    d->BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));

    d->BtnUnb->activate = action([d] { move(d->LBxBerechtigt, d->LBxUnberechtigt); });
    d->BtnBer->activate = action([d] { move(d->LBxUnberechtigt, d->LBxBerechtigt); });
    // The lambda outlives APRAend, so it holds copies of the code and the area numbers. When
    // saving fails the dialog stays open and OK can be pressed again.
    d->BtnOK->activate = action([d, cUCod, nPC, nUW] {
        if (APRSichern(d, cUCod, nPC, nUW)) PostAppEvent(xbeP_Close, {}, {}, d);
    });
    d->BtnCancel->activate = action([d] { PostAppEvent(xbeP_Close, {}, {}, d); });
    d->close = [d, nPC, nUW, oFocAlt, UD_](const xb::Value&, const xb::Value&, XbpWindow*) {
        closeTables(nPC, nUW);
        DlgEnde(d, oFocAlt, UD_);
        gShown.clearIf(d);
        // This callback is a member of d, so deleting d directly would destroy it while it runs;
        // the deletion is posted instead.
        postToGuiThread([d] { delete d; });
    };

    const Point pos = oParent ? ZENTRPOS(d, oParent) : ZENTRPOS(d, AppDesktop());
    d->create(nullptr, nullptr, pos);
    d->setModalState(XBP_DISP_APPMODAL);
    gShown.set(d);

    std::vector<std::string> permitted, other;
    workplaceLists(cUCod, nPC, nUW, permitted, other);
    LBOXFILL(permitted, d->LBxBerechtigt);
    LBOXFILL(other, d->LBxUnberechtigt);
    SetAppFocus(d->LBxUnberechtigt);
    // The caller gets the user table selected, just as after a failed open.
    dbe::DBSELECTAREA(UD_);
}

bool APRSichern(ArbPlaBer* oDlg, const std::string& cUCod, int nPC, int nUW) {
    return savePermittedWorkplaces(LBoxInh(oDlg->LBxBerechtigt), cUCod, nPC, nUW);
}

}  // namespace pyx::users
