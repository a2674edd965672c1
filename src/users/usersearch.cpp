/*
 * Lets the user find one employee or a set of employees in a modal dialog and hands the choice
 * back as a criterion, a text and the position of the user table. MitarbSuchen fills the dialog,
 * hangs the callbacks on its controls and runs the event loop; the search button and Enter both
 * end up in UserSuche, which turns the typed text into a value of the current kind and moves the
 * table. Kind and value live in the public variables u_USuTyp and u_USuInh, so the next dialog
 * starts with them. The layout class holds only controls and positions, and UDSuchDlg adds the
 * state that the callbacks share.
 */
#include "users/usersearch.h"

#include <QWidget>

#include "app/mainvars.h"
#include "app/otherdata.h"
#include "common/texts.h"
#include "dialogs/buttonkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "tables/groups.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "users/lookups.h"
#include "users/picklist.h"
#include "users/selection.h"

namespace pyx::users {

using namespace gui;

namespace {

constexpr Size kClient{562, 310};

PresParams font(const char* name) { return {{XBP_PP_COMPOUNDNAME, xb::Value(name)}}; }

XbpStatic* makeStatic(XbpWindow* area, Point pos, Size size, int type = XBPSTATIC_TYPE_TEXT, PresParams pp = {},
                      int options = XBPSTATIC_TEXT_VCENTER) {
    auto* s = new XbpStatic(area, nullptr, pos, size, std::move(pp));
    s->type = type;
    s->options = options;
    s->clipSiblings = true;
    return s;
}

XbpPushButton* makeButton(XbpWindow* area, Point pos, const char* caption) {
    auto* b = new XbpPushButton(area, nullptr, pos, Size{100, 24});
    b->caption = xb::Value(caption);
    b->tabStop = true;
    return b;
}

XbpRadioButton* makeRadio(XbpWindow* area, int y) {
    auto* r = new XbpRadioButton(area, nullptr, Point{20, y}, Size{244, 20});
    r->caption = xb::Value("Radiobutton");
    return r;
}

// A missing or non-numeric variable, or a number outside 1 to 7, counts as kind 1; a stored 9
// gives 1, for example. Callers can therefore pass the result to UDSuchDlg::radio without getting
// a null pointer.
int currentKind() {
    const xb::Value v = xb::variableValue("u_USuTyp");
    const int k = v.isNum() ? int(v.num()) : 1;
    return k >= 1 && k <= 7 ? k : 1;
}
// The variable is assigned first and declared only when the assignment reports failure, so the
// first use in a session works like any later one.
void setPublicValue(const char* name, const xb::Value& v) {
    if (!xb::setVariable(name, v)) xb::declarePublic(name, v);
}

// Kinds count from 1 and the vector from 0, so kind 2 reads arten[1]. A kind without an entry
// gives a bare colon.
std::string label(int kind, const std::vector<std::string>& arten) {
    return kind >= 1 && size_t(kind) <= arten.size() ? arten[size_t(kind) - 1] + ":" : std::string(":");
}

// The flag on the control and the focus policy of the Qt widget have to agree. Without the tab
// stop the button can still take the focus by a click. Before the widget exists only the flag is
// set.
void setTabStop(XbpWindow* w, bool on) {
    w->tabStop = on;
    if (QWidget* q = w->widget()) q->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

// sRbTs: the selected radio button becomes the only tab stop of the group.
void sRbTs(bool lSelected, XbpRadioButton* oRb, XbpRadioButton*& oTRb) {
    // The callback also comes for the button that loses the selection; that call is ignored, and
    // the newly selected button moves the tab stop.
    if (!lSelected) return;
    if (oTRb && oTRb != oRb) setTabStop(oTRb, false);
    setTabStop(oRb, true);
    oTRb = oRb;
}

// UsrSuTyp: the remembered kind and a value of the kind's type.
void UsrSuTyp(bool lSelected, int nKind) {
    // Kinds 2, 6 and 7 remember a number, the others a text. The old value survives a change
    // between kinds of the same type, so 3 to 4 keeps the text; 3 to 6 replaces it with group 1,
    // and 3 to 2 with 0.
    if (!lSelected) return;
    setPublicValue("u_USuTyp", xb::Value(nKind));
    const xb::Value v = xb::variableValue("u_USuInh");
    if (nKind == 2 || nKind == 6 || nKind == 7) {
        if (!v.isNum()) setPublicValue("u_USuInh", xb::Value(nKind == 6 ? 1 : 0));
    } else if (!v.isChar()) {
        setPublicValue("u_USuInh", xb::Value(""));
    }
}

// Usr_Rbwahl: a new kind starts a new search.
void Usr_Rbwahl(XbpRadioButton* oRb, UDSuchDlg* oMod, bool& gefunden, bool& schonGefunden) {
    if (!oRb->isChecked()) return;
    // With both flags cleared the next search starts from the beginning instead of stepping on
    // from a hit of the former kind.
    gefunden = false;
    schonGefunden = false;
    // currentKind already returns the new kind here, because the selected callback runs UsrSuTyp
    // before this function.
    oMod->StaSuchbegr->setCaption(label(currentKind(), oMod->aSuchArten));
    oMod->BtnSuch->setCaption(llr("IC_SUCHEN"));
    oMod->BtnOK->disable();
    oMod->StaSucherg->setCaption("");
    SetAppFocus(oMod->SLESuchbegr);
}

// n counts from 1. A number outside the array, or an entry that is no text, gives an empty string,
// so callers need no range check of their own.
std::string groupName(const xb::Value& names, int n) {
    if (!names.isArray() || n < 1 || size_t(n) > names.arr()->size()) return {};
    const xb::Value& v = (*names.arr())[size_t(n) - 1];
    return v.isText() ? v.str() : std::string();
}

}  // namespace

// ---- Layout ------------------------------------------------------------------------------------
namespace layout {

UsrSuche::UsrSuche(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                   PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{426, 111}), size,
                [&] {
                    ppSet(pp, XBP_PP_COMPOUNDNAME, xb::Value("8.Arial"));
                    return pp;
                }(),
                visible ? visible : std::optional<bool>(false)) {
    // The fixed client size applies only when the caller gave no size; the control positions below
    // are laid out for it.
    if (!size) clientSize = kClient;
    taskList = true;
    setTitle("UsrSuche");
    XbpWindow* da = drawingArea();
    Static1 = makeStatic(da, {0, 259}, {562, 52}, XBPSTATIC_TYPE_TEXT, {{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    Static2 = makeStatic(da, {20, 279}, {400, 28}, XBPSTATIC_TYPE_TEXT,
                         {{XBP_PP_COMPOUNDNAME, xb::Value("16.Arial")}, {XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    Static3 = makeStatic(da, {32, 259}, {420, 20}, XBPSTATIC_TYPE_TEXT, {{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    Static8 = makeStatic(da, {512, 264}, {42, 42}, XBPSTATIC_TYPE_BITMAP, {{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    Static8->caption = xb::Value(121);
    Static11 = makeStatic(da, {8, 58}, {264, 192}, XBPSTATIC_TYPE_GROUPBOX, {}, 0);
    RbID = makeRadio(da, 208);
    RbDnnr = makeRadio(da, 188);
    RbName = makeRadio(da, 168);
    IgnInaktChB = new XbpCheckbox(da, nullptr, Point{38, 146}, Size{220, 22});
    IgnInaktChB->tabStop = true;
    RbCode = makeRadio(da, 126);
    RbAbt = makeRadio(da, 106);
    RbBenutzer = makeRadio(da, 86);
    RbDgnr = makeRadio(da, 66);
    Static4 = makeStatic(da, {290, 120}, {264, 130}, XBPSTATIC_TYPE_GROUPBOX, {}, 0);
    StaSuchbegr = makeStatic(da, {302, 210}, {240, 22});
    SLESuchbegr = new XbpSLE(da, nullptr, Point{302, 186}, Size{240, 24});
    SLESuchbegr->bufferLength = 42;
    SLESuchbegr->tabStop = true;
    BtnSuch = makeButton(da, {302, 128}, "Suchen");
    BoxSucherg = makeStatic(da, {290, 58}, {264, 50}, XBPSTATIC_TYPE_GROUPBOX, {}, 0);
    StaSucherg = makeStatic(da, {302, 66}, {240, 20}, XBPSTATIC_TYPE_TEXT, font("12.Arial"));
    LinieUnten = makeStatic(da, {0, 46}, {562, 1}, XBPSTATIC_TYPE_FGNDRECT,
                            {{XBP_PP_FGCLR, xb::Value(XBPSYSCLR_ACTIVETITLE)}}, 0);
    BtnOK = makeButton(da, {448, 14}, "Weiter >");
    BtnWahl = makeButton(da, {32, 14}, "Auswahl");
    BtnAbbr = makeButton(da, {334, 14}, "< Zurück");
    // Empty handlers stand in until MitarbSuchen assigns the real ones, which it does for all four
    // buttons before it creates the dialog.
    for (XbpPushButton* b : {BtnSuch, BtnOK, BtnWahl, BtnAbbr})
        b->activate = [](const xb::Value&, const xb::Value&, XbpWindow*) {};
}

UsrSuche& UsrSuche::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                           std::optional<PresParams> pp, std::optional<bool> visible) {
    // The dialog comes first, since the controls are children of its drawing area. A control added
    // to the constructor also has to be added to this list to be created.
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* c : std::initializer_list<XbpWindow*>{
             Static1, Static2, Static3, Static8, Static11, RbID, RbDnnr, RbName, IgnInaktChB, RbCode, RbAbt,
             RbBenutzer, RbDgnr, Static4, StaSuchbegr, SLESuchbegr, BtnSuch, BoxSucherg, StaSucherg, LinieUnten,
             BtnOK, BtnWahl, BtnAbbr})
        c->create();
    return *this;
}

}  // namespace layout

// ---- Logic ---------------------------------------------------------------------------------------
UDSuchDlg& UDSuchDlg::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                             std::optional<Size> size, std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::UsrSuche::create(parent, owner, pos, size, pp, visible);
    // The maximum takes the current size and the minimum takes the maximum, which fixes the window
    // at the size it was created with. It is shown only after that.
    setMaxSize(currentSize());
    setMinSize(maxSize());
    show();
    return *this;
}

XbpRadioButton* UDSuchDlg::radio(int kind) const {
    switch (kind) {
        case 1: return RbID;
        case 2: return RbDnnr;
        case 3: return RbName;
        case 4: return RbCode;
        case 5: return RbAbt;
        case 6: return RbBenutzer;
        case 7: return RbDgnr;
        default: return nullptr;
    }
}

// Kinds 2 and 7 give the number without leading blanks, so 42 becomes "42". Kind 6 gives the
// group's name, with a number above the last group lowered to it: with 5 groups, 9 shows the name
// of group 5. A group number below 1, or an empty group list, gives an empty text.
std::string SUCHTEXT(int nKind, const xb::Value& xValue, const xb::Value& aAlleGrpn) {
    if (nKind == 2 || nKind == 7) return xb::ltrim(xb::str(xValue.num(), 10, 0));
    if (nKind == 6) {
        const size_t n = aAlleGrpn.isArray() ? aAlleGrpn.arr()->size() : 0;
        const int g = int(xValue.num());
        if (n == 0 || g < 1) return {};
        return xb::alltrim(groupName(aAlleGrpn, std::min<int>(g, int(n))));
    }
    return xValue.isText() ? xValue.str() : std::string();
}

// Works in three stages: convert the typed text to a value of the kind, search with it (from the
// start or onward from the last hit), then adjust, show and judge the hit. The criterion and text
// parameters are filled with a hit only if that user may be chosen.
bool UserSuche(UDSuchDlg* oMod, bool& schonGefunden, std::string& cSelKrit, std::string& cSelTxt,
               std::string& suche1, bool lUsrWaReIgn_) {
    XbpSLE* sle = oMod->SLESuchbegr;
    const std::string typed = sle->editBuffer();
    dbe::DBSELECTAREA(oMod->UD_);
    const int area = oMod->UD_;
    // Read before the setData calls below, so that the decision about stepping on rests on what
    // the user typed and not on the field being rewritten here.
    const bool changed = sle->changed;
    // An empty entry ends the search before the table moves, and suche1 and schonGefunden keep
    // their values.
    if (xb::alltrim(typed).empty()) {
        INFO(oMod, llr("IC_SUCHEN"), llr("UDSUKEBEGR"));
        SetAppFocus(sle);
        return false;
    }
    sle->setData(xb::Value(typed));
    // The record of the last hit when this call steps on; the table returns to it if no further
    // hit follows.
    const int64_t startRec = dbe::RECNO();
    suche1 = typed;
    const std::string prepared = xb::upper(xb::alltrim(typed));
    xb::Value value(prepared);
    bool more = true;
    const int kind = currentKind();
    switch (kind) {
        // For kind 1 only an entry of fewer than four characters can be stepped on: "AB" may have
        // further hits, while "ABCD" starts over with each search.
        case 1: more = typed.size() < 4; break;
        case 2:
        // atoll reads the leading digits and stops at the first other character, so "12x" searches
        // for 12 and "x" for 0.
        case 7: value = xb::Value(double(std::atoll(xb::ltrim(typed).c_str()))); break;
        // Only trailing blanks go for a name; leading ones stay part of the search value, unlike
        // in prepared.
        case 3: value = xb::Value(xb::upper(xb::rtrim(typed))); break;
        case 4: more = false; break;
        case 5: break;
        // The entry is compared with the beginning of each group name, ignoring case, and the
        // first match wins: "ver" takes the first group whose name starts with VER. Blank names
        // are passed over. The field then shows the full name of the group that is searched for.
        case 6: {
            int group = 1;
            const size_t n = oMod->aAlleGrpn.isArray() ? oMod->aAlleGrpn.arr()->size() : 0;
            for (size_t g = 1; g <= n; ++g) {
                const std::string name = groupName(oMod->aAlleGrpn, int(g));
                if (!xb::alltrim(name).empty() && xb::upper(xb::left(name, long(prepared.size()))) == prepared) {
                    group = int(g);
                    break;
                }
            }
            value = xb::Value(group);
            sle->setData(xb::Value(xb::alltrim(groupName(oMod->aAlleGrpn, group))));
            break;
        }
        default: Fehler(oMod, llr("IC_ERROR"), llr("UDSUUNGSA")); break;
    }
    // Stepping on needs three things: a kind and entry that allow further hits, an earlier hit,
    // and a text unchanged since then. Otherwise the search starts at the beginning, which is what
    // a true third argument of UsrSuchM asks for.
    const bool next = more && schonGefunden && !changed;
    std::string crit, text;
    int foundKind = kind;
    bool found = UsrSuchM(kind, value, !next, &crit, &text);
    bool backToShown = false;
    if (!found) {
        // The button's caption doubles as state: while it offers to search on, a miss means that
        // there are no further hits, and the tries under another kind are left out. Code that
        // changes this caption changes the outcome of a miss.
        if (oMod->BtnSuch->caption.str() == llr("IC_WEITERSU_TN")) {
            INFO(oMod, llr("UDSUKEDAT_FT"), typed);
            if (schonGefunden) {
                // The last hit stays the result. After two hits a third press reports the end,
                // goes back to the record of the second and still counts as found.
                dbe::DBGOTO(startRec);
                found = true;
                backToShown = true;
            } else {
                oMod->BtnOK->disable();
                cSelKrit = crit;
                cSelTxt = text;
                if (kind == 5) sle->setData(xb::Value(value.str()));
            }
        } else {
            // A miss under kind 1 is tried again as kind 3, and the other way round, so a name
            // typed under the id button is still found.
            if (kind == 1) {
                xb::Value v3(xb::upper(xb::rtrim(typed)));
                if (UsrSuchM(3, v3, !next, &crit, &text)) {
                    found = true;
                    foundKind = 3;
                    value = v3;
                }
            }
            if (!found && kind == 3) {
                xb::Value v1(prepared);
                if (UsrSuchM(1, v1, !next, &crit, &text)) {
                    found = true;
                    foundKind = 1;
                    value = v1;
                }
            }
            // The kind that led to the hit is stored, since currentKind decides how the next
            // search steps on and whether MitarbSuchen returns one employee or a set.
            if (found)
                setPublicValue("u_USuTyp", xb::Value(foundKind));
            else
                INFO(oMod, llr("IC_NIGEFUNDEN"), typed);
        }
        if (!found || !backToShown) SetAppFocus(sle);
    }
    if (!found) return false;

    // The failed step also received crit and text, so the pair belonging to the employee still
    // shown is taken from the dialog instead.
    if (backToShown) {
        crit = oMod->shownKrit;
        text = oMod->shownTxt;
    } else if (foundKind == 1 && value.str() == usrSuDlgText(9) && !lUsrWaReIgn_ &&
               !app::uErlaubt(false, area, false)) {
        // The all-users entry needs a record the caller may see, so the table moves to the first
        // permitted one, leaving out the first record of the order. If none is permitted it ends
        // on the second record, and the permission check further down turns the search into a
        // refusal.
        dbe::DBGOTOP();
        dbe::DBSKIP(1);
        while (!dbe::Eof() && !app::uErlaubt(false, area, false)) dbe::DBSKIP(1);
        if (dbe::Eof()) {
            dbe::DBGOTOP();
            dbe::DBSKIP(1);
        }
    } else if (foundKind == 3 && xb::variableValue("u_USuIgnInakt").logical() && !dbe::fieldGet("E").logical()) {
        // With the option set, a name hit whose field E is false is only a fallback: the search
        // steps on to the first hit with E true. For hits false, false, true the third is shown.
        // If none follows, the table, criterion and text go back to the first one, so an inactive
        // employee can still be found.
        const int64_t inactive = dbe::RECNO();
        const std::string inactiveKrit = crit, inactiveTxt = text;
        bool active = false;
        std::string c2, t2;
        while (UsrSuchM(3, value, false, &c2, &t2)) {
            if (dbe::fieldGet("E").logical()) {
                active = true;
                break;
            }
        }
        if (active) {
            crit = c2;
            text = t2;
        } else {
            dbe::DBGOTO(inactive);
            crit = inactiveKrit;
            text = inactiveTxt;
        }
    }
    // Stored only after a hit, so a failed search leaves the remembered value as it was.
    setPublicValue("u_USuInh", value);
    const bool isActive = dbe::fieldGet("E").logical();
    oMod->StaSucherg->setColorFG(isActive ? GRA_CLR_BLUE : GRA_CLR_PINK);
    oMod->StaSucherg->setCaption(UsrName(area, 2, false));
    oMod->shownKrit = crit;
    oMod->shownTxt = text;
    // Set even when the permission check below refuses the user, so the next press steps past that
    // user instead of finding the same one again.
    schonGefunden = true;
    // A refused user is still displayed, but the criterion and text stay untouched and the
    // function returns false.
    const bool result = lUsrWaReIgn_ || app::uErlaubt(false, area, false);
    if (result) {
        oMod->BtnOK->enable();
        cSelKrit = crit;
        cSelTxt = text;
    }
    if (more) oMod->BtnSuch->setCaption(llr("IC_WEITERSU_TN"));
    return result;
}

int MitarbSuchen(XbpWindow* oParent, const xb::Value& cTitle, std::string& cSelKrit, std::string& cSelTxt, int UD_,
                 bool lUsrWaReIgn_) {
    ensureApplication();
    XbpWindow* focusBefore = SetAppFocus();
    const int areaBefore = dbe::SELECT();

    // The callbacks below capture the raw pointer d. The unique_ptr keeps the object alive until
    // the dialog is destroyed at the end, so none of them may be handed to something that lives
    // longer.
    auto dlg = std::make_unique<UDSuchDlg>(AppDesktop(), oParent);
    UDSuchDlg* d = dlg.get();
    d->UD_ = UD_;
    // The order follows the kinds 1 to 7, because label reads entry kind - 1.
    d->aSuchArten = {llr("USSDID"),       llr("UDSDDNNR"),     llr("UDSDNAMEFI_I") + " " + llr("UDSDVORNFI_I"),
                     llr("UDSDKAERFT_I"), llr("UDSDABTEFN_I"), llr("UDSUGRUPFN_I"),
                     llr("UDSUDGNR")};
    // An array may be shorter than three entries; whatever is missing falls back to the default
    // texts. An empty headline or explanation is replaced too, whereas an empty title text is
    // kept.
    xb::Value title = cTitle, head, expl;
    if (cTitle.isArray()) {
        const auto& a = *cTitle.arr();
        title = a.size() > 0 ? a[0] : xb::Value();
        head = a.size() > 1 ? a[1] : xb::Value();
        expl = a.size() > 2 ? a[2] : xb::Value();
    }
    d->aSortGrpn = xb::Value::array();
    d->aAlleGrpn = xb::Value::array();
    // The group names have to be loaded before the search field is filled, because kind 6 shows a
    // name for the remembered number. The work area is selected again afterwards.
    LADEGRPN8(d->aSortGrpn, d->aAlleGrpn, kMaxGroups, xb::Value(true), xb::Value(true));
    dbe::DBSELECTAREA(areaBefore > 0 ? areaBefore : UD_);
    const std::string titleText = title.isText() ? title.str() : llr("UDSDSUCHFT_I");
    const std::string headText = head.isText() && !head.str().empty() ? head.str() : llr("UDSDSUCHFT_I");
    const std::string explText = expl.isText() && !expl.str().empty() ? expl.str() : llr("UDSUSUCHART");

    // Another window may have selected a different work area in the meantime, so the user table is
    // selected again whenever the dialog gets the focus.
    d->setDisplayFocus = [UD_](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (UD_ > 0) dbe::DBSELECTAREA(UD_);
    };
    d->setTitle(titleText);
    if (auto* pd = dynamic_cast<XbpDialog*>(oParent)) d->icon = pd->icon;
    d->maxButton = false;
    d->minButton = false;
    d->setFontCompoundName("8.Arial CE");

    // Radio buttons: the remembered kind selected and the only tab stop.
    const int kind = currentKind();
    // Writes the checked kind back, so that from here on the variable exists and lies between 1
    // and 7.
    setPublicValue("u_USuTyp", xb::Value(kind));
    for (int k = 1; k <= 7; ++k) {
        XbpRadioButton* rb = d->radio(k);
        rb->selection = k == kind;
        rb->tabStop = k == kind;
        // The order matters: UsrSuTyp stores the new kind, and Usr_Rbwahl then reads it for the
        // label of the search field.
        rb->selected = [d, rb, k](const xb::Value& state, const xb::Value&, XbpWindow*) {
            const bool on = state.logical();
            sRbTs(on, rb, d->oTRb);
            UsrSuTyp(on, k);
            Usr_Rbwahl(rb, d, d->gefunden, d->schonGefunden);
        };
    }
    // Gives sRbTs a button to take the tab stop from at the first change of kind.
    d->oTRb = d->radio(kind);
    d->IgnInaktChB->selection = xb::variableValue("u_USuIgnInakt").logical();
    d->IgnInaktChB->selected = [](const xb::Value& state, const xb::Value&, XbpWindow*) {
        setPublicValue("u_USuIgnInakt", xb::Value(state.logical()));
    };

    XbpSLE* sle = d->SLESuchbegr;
    // Marks the whole text so that typing replaces it. The end is one past the last character:
    // five characters give 1 to 6.
    sle->setInputFocus = [sle](const xb::Value&, const xb::Value&, XbpWindow*) {
        sle->setMarked(1, int(sle->editBuffer().size()) + 1);
    };
    // An edited text no longer belongs to the hit, so the hit is dropped and the caption goes
    // back; a miss in the next search is then reported as not found and not as the end of the
    // hits.
    sle->killInputFocus = [d, sle](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (sle->changed) {
            d->gefunden = false;
            d->BtnSuch->setCaption(llr("IC_SUCHEN_TN"));
        }
    };
    // The dialog works on copies. The caller's strings are written only after the loop, when a
    // choice was made.
    d->cSelKrit = cSelKrit;
    d->cSelTxt = cSelTxt;
    auto runSearch = [d, sle, lUsrWaReIgn_] {
        d->gefunden = UserSuche(d, d->schonGefunden, d->cSelKrit, d->cSelTxt, d->suche1, lUsrWaReIgn_);
        if (!d->gefunden && isLive(sle)) SetAppFocus(sle);
    };
    d->BtnSuch->activate = [runSearch](const xb::Value&, const xb::Value&, XbpWindow*) { runSearch(); };
    // lManWahl is set before the pick list opens and taken back when nothing was picked. The pick
    // list works on its own copies, so leaving it without a pick does not disturb the criterion of
    // an earlier hit.
    d->BtnWahl->activate = [d, UD_, lUsrWaReIgn_](const xb::Value&, const xb::Value&, XbpWindow*) {
        d->lManWahl = true;
        std::string crit = d->cSelKrit, text = d->cSelTxt;
        if (PickUser(d, UD_, lUsrWaReIgn_, crit, text)) {
            d->cSelKrit = crit;
            d->cSelTxt = text;
            PostAppEvent(xbeP_Close, {}, {}, d);
        } else {
            d->lManWahl = false;
        }
    };
    // Leaves gefunden alone, and the code after the loop decides by it; the Back button clears it
    // first and so ends with 0.
    d->BtnOK->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, d);
    };
    d->BtnAbbr->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        d->gefunden = false;
        PostAppEvent(xbeP_Close, {}, {}, d);
    };

    // Captions.
    d->Static2->caption = xb::Value(headText);
    d->Static3->caption = xb::Value(explText);
    d->Static11->caption = xb::Value(llr("UDSUSUCHNACH"));
    const std::pair<XbpRadioButton*, std::string> rbCaps[] = {
        {d->RbID, llr("USSDID") + " " + llr("UDSUKEN2FN_I")},
        {d->RbDnnr, llr("UDSDDNNR") + " " + llr("UDSDDNNKFN_I")},
        {d->RbName, llr("UDSDNAMEFI_I") + " " + llr("UDSDVORNFI_I")},
        {d->RbCode, llr("UDSDKAERFT_I")},
        {d->RbAbt, llr("UDSDABTEFN_I") + " " + llr("UDSUABT2FN_I")},
        {d->RbBenutzer, llr("UDSUGRUPFN_I")},
        {d->RbDgnr, llr("UDSUDGNR") + " " + llr("UDSUDGNRKURZ")},
    };
    for (const auto& [rb, cap] : rbCaps) rb->caption = xb::Value(cap);
    d->IgnInaktChB->caption = xb::Value(llr("A4ON01"));
    d->Static4->caption = xb::Value(llr("SUBZDET1FN_I"));
    d->StaSuchbegr->caption = xb::Value(label(kind, d->aSuchArten));
    d->BtnSuch->caption = xb::Value(llr("IC_SUCHEN"));
    d->BoxSucherg->caption = xb::Value(llr("SUBZDET3FN_I"));
    d->StaSucherg->caption = xb::Value("");
    d->BtnOK->caption = xb::Value(llr("IC_WEITER_TN"));
    d->BtnWahl->caption = xb::Value(llr("IC_AUSWAHL_TN"));
    d->BtnAbbr->caption = xb::Value(llr("IC_ZURUECK_TN"));

    d->create();
    d->setPos(ZENTRPOS(d, oParent && isLive(oParent) ? oParent : AppDesktop()));
    d->BtnOK->disable();
    d->setModalState(XBP_DISP_APPMODAL);
    sle->setData(xb::Value(SUCHTEXT(kind, xb::variableValue("u_USuInh"), d->aAlleGrpn)));
    SetAppFocus(sle);
    if (UD_ > 0) dbe::DBSELECTAREA(UD_);
    // Remembered before the first search moves the table, for the way out without a choice.
    const int64_t recBefore = UD_ > 0 ? dbe::workspace().area(UD_).recNo() : 0;
    runModalHook(*d);

    runModal(0, [&](ModalEvent& ev) {
        if (!isLive(d)) return false;
        // Enter on a focused button (Back, Pick, Search, Next) presses it.
        if (ev.isKey(xbeK_ENTER) && PressFocusedButton(d, xbeK_ENTER)) return true;
        if (ev.isKey(xbeK_ENTER)) {
            // The first Enter searches and a second one with the same text accepts the hit, which
            // ends the loop. If the text was changed after the hit, the caption is reset and a new
            // search runs.
            if (d->gefunden && sle->editBuffer() == d->suche1) return false;
            if (d->gefunden) d->BtnSuch->setCaption(llr("IC_SUCHEN"));
            runSearch();
        } else if (ev.isKey(xbeK_ESC)) {
            d->gefunden = false;
            return false;
        }
        return !ev.is(xbeP_Close);
    });

    int result = 0;
    // The pick list comes first and gives a set, whatever the last search found.
    if (d->lManWahl) {
        cSelKrit = d->cSelKrit;
        cSelTxt = d->cSelTxt;
        result = 2;
    } else if (d->gefunden) {
        // Kinds 1 to 4 give one employee and kinds 5 to 7 a set. The exception is kind 1 with the
        // all-users id, which gives a set as well.
        const int k = currentKind();
        if (k == 1)
            result = xb::upper(xb::alltrim(d->suche1)) == usrSuDlgText(9) ? 2 : 1;
        else
            result = k <= 4 ? 1 : 2;
        // Reads the id from the record the table stands on, so nothing may move the table between
        // the last search and this line.
        if (result == 1 && UD_ > 0) setPublicValue("u_ID", dbe::workspace().area(UD_).get("ID"));
        cSelKrit = d->cSelKrit;
        cSelTxt = d->cSelTxt;
    } else if (UD_ > 0) {
        // Without a choice the user table returns to the record it had when the dialog opened.
        dbe::workspace().area(UD_).goTo(recBefore);
    }
    if (areaBefore > 0) dbe::DBSELECTAREA(areaBefore);
    // The modal state is lifted before the window is destroyed, and the focus goes back last. The
    // window that had it may be gone by then, hence the isLive test.
    if (isLive(d)) {
        d->setModalState(XBP_DISP_MODELESS);
        d->destroy();
    }
    dlg.reset();
    if (focusBefore && isLive(focusBefore)) SetAppFocus(focusBefore);
    return result;
}

}  // namespace pyx::users
