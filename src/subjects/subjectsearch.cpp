/*
 * Lets the user find one bookable subject in a modal dialog and leaves the table standing on it.
 * ProjSuDlg fills and wires the window, runs the loop and restores what it changed. A press of the
 * search button runs ProjSuche, which moves the table and shows the match. lGefunden links the
 * two: it tells the next step whether to continue, the Enter key whether to accept, and ProjSuDlg
 * what to return. The kind of search lives in the public variable u_PSuTyp, so it outlasts the
 * dialog.
 */
#include "subjects/subjectsearch.h"

#include <QApplication>

#include "app/permissions.h"
#include "app/subjectrights.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "ui/dbcombobox.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "users/subjectsel.h"

namespace pyx::subjects {

using namespace pyx::gui;

namespace {

Shown<ProjektSu> gShown;

constexpr Size kSearchClient{428, 363};

using gui::withFont;

std::vector<std::string> kindTexts() {
    std::vector<std::string> t;
    for (const char* k : {"BZSUART1", "BZSUART2", "BZSUART3", "BZSUART4", "BZSUART5"}) t.push_back(llr(k));
    return t;
}

// A missing, non-numeric or out-of-range variable gives 1, so the result less 1 is always a valid
// index into the five kind texts.
int kindNow() {
    xb::Value v;
    const int k = xb::getVariable("u_PSuTyp", v) && v.isNum() ? int(v.num()) : 1;
    return k >= 1 && k <= 5 ? k : 1;
}

void setKind(int k) {
    if (!xb::setPublic("u_PSuTyp", xb::Value(k))) xb::declarePublic("u_PSuTyp", xb::Value(k));
}

// An unopened area, a table at its end and a field that is not text all give an empty string.
std::string fieldText(int area, const char* f) {
    dbe::WorkArea* a = dbe::workspace().findArea(area);
    if (!a || !a->used() || a->eof()) return {};
    const xb::Value v = a->get(f);
    return v.isText() ? v.str() : std::string();
}

}  // namespace

ProjektSu* shownSearchDialog() { return gShown.get(); }

namespace layout {

ProjektSu::ProjektSu(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                     PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{707, 299}), size,
                withFont(std::move(pp)), visible ? visible : std::optional<bool>(false)) {
    // The controls are placed by this client size: the header strip BildHg at 303 with height 60
    // ends exactly at 363.
    if (!size) clientSize = kSearchClient;
    taskList = true;
    // The texts set in this constructor are placeholders; ProjSuDlg replaces them before it calls
    // create.
    setTitle("Neues Formular");
    XbpWindow* da = drawingArea();
    auto text = [da](Point p, Size s, const char* cap, int opt = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER) {
        auto* l = new XbpStatic(da, nullptr, p, s);
        l->caption = xb::Value(cap);
        l->options = opt;
        return l;
    };
    BildHg = new XbpStatic(da, nullptr, Point{0, 303}, Size{428, 60});
    BildHg->type = XBPSTATIC_TYPE_TEXT;
    BildHg->setPresParam({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    SuchTitel = text({12, 331}, {350, 28}, "Betreff suchen");
    SuchTitel->setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value("16.Arial")}, {XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    SuchUntertitel = text({24, 307}, {338, 22}, "Text");
    SuchUntertitel->setPresParam({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    SuchSymbol = new XbpStatic(da, nullptr, Point{376, 312}, Size{42, 42});
    SuchSymbol->type = XBPSTATIC_TYPE_BITMAP;
    SuchArtRa = text({12, 272}, {118, 22}, "Wie suchen?");
    SuchArtCB = new XbpCombobox(da, nullptr, Point{134, 272}, Size{284, 22});
    SuchArtCB->editable = false;
    SuchArtCB->tabStop = true;
    SuchTxtRa = text({12, 242}, {118, 22}, "Was suchen?");
    SuchTxt = new XbpSLE(da, nullptr, Point{134, 242}, Size{284, 22});
    SuchTxt->bufferLength = 48;
    SuchTxt->tabStop = true;
    BtnSuchen = new XbpPushButton(da, nullptr, Point{318, 210}, Size{100, 24});
    BtnSuchen->caption = xb::Value("Suchen");
    BtnSuchen->tabStop = true;
    SuchErgRa = new XbpStatic(da, nullptr, Point{12, 52}, Size{406, 150});
    SuchErgRa->type = XBPSTATIC_TYPE_GROUPBOX;
    SuchErgRa->caption = xb::Value("Gefunden");
    gefBez = text({22, 160}, {386, 24}, "abcdefghijklmnopqrstuvwxyz");
    gefBez->setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value("12.Arial")}});
    gefInfo1 = text({22, 136}, {386, 20}, "Info1");
    gefInfo2 = text({22, 60}, {386, 72}, "Info2", XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_WORDBREAK);
    UnLinie = new XbpStatic(da, nullptr, Point{0, 42}, Size{428, 1});
    UnLinie->type = XBPSTATIC_TYPE_RECESSEDLINE;
    BtnCancel = new XbpPushButton(da, nullptr, Point{206, 8}, Size{100, 24});
    // The literal is split because "c" is a hex digit and would otherwise be read as part of the
    // \x81 escape.
    BtnCancel->caption = xb::Value("< Zur\x81" "ck");
    BtnCancel->tabStop = true;
    BtnOK = new XbpPushButton(da, nullptr, Point{318, 8}, Size{100, 24});
    BtnOK->caption = xb::Value("Weiter >");
    BtnOK->tabStop = true;
}

ProjektSu& ProjektSu::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                             std::optional<PresParams> pp, std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* w : std::initializer_list<XbpWindow*>{BildHg, SuchTitel, SuchUntertitel, SuchSymbol, SuchArtRa,
                                                           SuchArtCB, SuchTxtRa, SuchTxt, BtnSuchen, SuchErgRa, gefBez,
                                                           gefInfo1, gefInfo2, UnLinie, BtnOK, BtnCancel})
        w->create();
    return *this;
}

}  // namespace layout

ProjektSu& ProjektSu::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                             std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::ProjektSu::create(parent, owner, pos, size, pp, visible);
    // Read after the base create, when the window has its size; equal upper and lower limits then
    // rule out resizing.
    const Size fixed = currentSize();
    setMaxSize(fixed);
    setMinSize(fixed);
    show();
    return *this;
}

// Does one step: reads the dialog, moves the table in nBZ to a match, tests the booking right and
// updates the captions and the OK button. False means no match or one that may not be booked;
// lEverFound tells the two apart.
bool ProjSuche(ProjektSu* oMod, bool lGefunden, const xb::Value& lMitStatusChk) {
    const bool status = lMitStatusChk.isLogical() && lMitStatusChk.logical();
    const std::string text = oMod->SuchTxt->editBuffer();
    const bool edited = oMod->SuchTxt->changed;
    // getData passes the chosen entry to the dataLink, which stores the kind, so kindNow has to
    // come after it.
    oMod->SuchArtCB->getData();
    const int kind = kindNow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    oMod->SuchTxt->setData(xb::Value(text));

    int type = users::PS_NAME;
    xb::Value value(xb::alltrim(text));
    switch (kind) {
    case 2: type = users::PS_TEXT; break;
    // Kinds 3 to 5 search by number: "12" becomes 12, and text without a leading number becomes 0.
    case 3: type = users::PS_PARENT; value = xb::Value(xb::val(xb::alltrim(text))); break;
    case 4: type = users::PS_KST; value = xb::Value(xb::val(xb::alltrim(text))); break;
    case 5: type = users::PS_NR; value = xb::Value(xb::val(xb::alltrim(text))); break;
    default: break;
    }
    // The search goes on from the present match only if the last step succeeded and the text was
    // not edited since; otherwise it starts afresh.
    const bool cont = lGefunden && !edited;
    dbe::DBSELECTAREA(oMod->nBZ);
    bool found = users::PrjSuchM(type, value, !cont);
    // A name without a match is tried once more as a text search. Selecting nBZ again makes this
    // independent of the area the first search left selected.
    if (!found && type == users::PS_NAME) {
        dbe::DBSELECTAREA(oMod->nBZ);
        found = users::PrjSuchM(users::PS_TEXT, value, !cont);
    }
    // Kept apart from found, which is cleared below for a match the user may not book. Such a
    // match still shows its name, in pink, but OK is disabled.
    const bool anyFound = found;
    if (found) {
        const bool bookable = app::BERLAUBT(oMod->nBZ, status);
        oMod->gefBez->setCaption(xb::rtrim(fieldText(oMod->nBZ, "BEZ")));
        oMod->gefBez->setColorFG(bookable ? GRA_CLR_BLUE : GRA_CLR_PINK);
        if (bookable) {
            oMod->gefInfo1->setCaption(xb::rtrim(fieldText(oMod->nBZ, "INFO1")));
            oMod->gefInfo2->setCaption(xb::rtrim(fieldText(oMod->nBZ, "INFO2")));
            oMod->BtnSuchen->setCaption(llr("IC_WEITERSU_TN"));
            oMod->BtnOK->enable();
        } else {
            found = false;
        }
    }
    if (!found) {
        if (!anyFound) oMod->BtnSuchen->setCaption(llr("IC_SUCHEN_TN"));
        oMod->BtnOK->disable();
    }
    oMod->lEverFound = anyFound;
    QApplication::restoreOverrideCursor();
    return found;
}

bool ProjSuDlg(XbpWindow* oParent, const xb::Value& cTitle, std::string*, std::string*, int nAreaBZ,
               const xb::Value& lMitStatusChk) {
    XbpWindow* focusBefore = SetAppFocus();
    const int areaBefore = dbe::SELECT();
    const std::vector<std::string> kinds = kindTexts();
    const xb::Value status(lMitStatusChk.isLogical() && lMitStatusChk.logical());
    // From here on nAreaBZ holds the actual area number, on which the dialog and the restoring at
    // the end rely.
    if (nAreaBZ > 0) dbe::DBSELECTAREA(nAreaBZ);
    else nAreaBZ = dbe::SELECT();
    if (nAreaBZ <= 0 || !dbe::USED()) {
        if (areaBefore > 0) dbe::DBSELECTAREA(areaBefore);
        return false;
    }
    const int64_t recBefore = dbe::RECNO();
    auto* owner = dynamic_cast<XbpDialog*>(oParent);
    std::string title = cTitle.isText() ? cTitle.str() : (owner ? owner->getTitle() : std::string());

    ProjektSu d(AppDesktop(), oParent);
    if (owner) d.icon = owner->icon;
    d.setFontCompoundName("8.Arial CE");
    d.setTitle(title);
    d.nBZ = nAreaBZ;
    d.SuchSymbol->caption = xb::Value(121);
    d.maxButton = false;
    d.minButton = false;
    d.gefBez->caption = xb::Value("");
    d.gefInfo1->caption = xb::Value("");
    d.gefInfo2->caption = xb::Value("");
    d.SuchTitel->caption = xb::Value(llr("BZBETRSUMLE"));
    d.SuchUntertitel->caption = xb::Value(llr("UDSUSUCHART"));
    d.SuchArtRa->caption = xb::Value(llr("BZSUART_RT"));
    d.SuchTxtRa->caption = xb::Value(llr("BZSUTXT_RT"));
    d.BtnSuchen->caption = xb::Value(llr("IC_SUCHEN_TN"));
    d.SuchErgRa->caption = xb::Value(llr("BZSUERG_RT"));
    d.BtnOK->caption = xb::Value(llr("IC_WEITER_TN"));
    d.BtnCancel->caption = xb::Value(llr("IC_ZURUECK_TN"));

    d.close = [&d](const xb::Value&, const xb::Value&, XbpWindow*) {};
    // The end of the marking is one past the last character: a text of 5 is marked from 1 to 6.
    auto markAll = [](XbpSLE* s) {
        return [s](const xb::Value&, const xb::Value&, XbpWindow*) { s->setMarked(1, int(s->editBuffer().size()) + 1); };
    };
    d.SuchTxt->setInputFocus = markAll(d.SuchTxt);
    // Called without a value, it returns the text of the stored kind; called with one, it looks
    // the text up and stores its position, counted from 1. Trailing blanks do not matter, and a
    // text not in the list stores 1.
    d.SuchArtCB->dataLink = [kinds](std::vector<xb::Value>& args) -> xb::Value {
        if (args.empty() || args[0].isNil()) return xb::Value(kinds[size_t(kindNow()) - 1]);
        const std::string t = args[0].isText() ? xb::rtrim(args[0].str()) : std::string();
        int k = 1;
        for (size_t i = 0; i < kinds.size(); ++i)
            if (xb::rtrim(kinds[i]) == t) k = int(i + 1);
        setKind(k);
        return args[0];
    };
    d.SuchArtCB->killInputFocus = [&d](const xb::Value&, const xb::Value&, XbpWindow*) { inCBsuchen(d.SuchArtCB); };
    // The flag is cleared before the close is posted, because after the loop it alone decides the
    // result.
    d.BtnCancel->activate = [&d](const xb::Value&, const xb::Value&, XbpWindow*) {
        d.lGefunden = false;
        PostAppEvent(xbeP_Close, {}, {}, &d);
    };
    d.BtnSuchen->activate = [&d, status](const xb::Value&, const xb::Value&, XbpWindow*) {
        d.lGefunden = ProjSuche(&d, d.lGefunden, status);
        if (!d.lGefunden) SetAppFocus(d.SuchTxt);
    };
    // OK need not touch lGefunden: only a step that returned true enables this button.
    d.BtnOK->activate = [&d](const xb::Value&, const xb::Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, &d); };

    d.create(nullptr, nullptr, oParent ? std::optional<Point>(ZENTRPOS(&d, oParent)) : std::nullopt);
    if (oParent) d.setPos(ZENTRPOS(&d, oParent));
    for (const std::string& k : kinds) d.SuchArtCB->addItem(k);
    // Without an argument setData asks the dataLink, so the box opens on the kind used last.
    d.SuchArtCB->setData();
    d.BtnOK->disable();
    d.setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(d.SuchTxt);
    gShown.set(&d);

    // Returning false ends the loop. A close keeps lGefunden as the button handlers left it,
    // whereas quit and Esc count as giving up.
    runModal(10, [&d](ModalEvent& ev) {
        if (ev.closes(&d)) return false;
        if (ev.is(xbeP_Quit) || ev.isKey(xbeK_ESC)) {
            d.lGefunden = false;
            return false;
        }
        // Enter accepts a match already found; without one it posts an activation, so the search
        // button's own handler runs.
        if (ev.isKey(xbeK_ENTER)) {
            if (d.lGefunden) return false;
            SetAppFocus(d.BtnSuchen);
            PostAppEvent(xbeP_Activate, {}, {}, d.BtnSuchen);
        }
        return true;
    });
    // d lives in this function's frame, so the shared pointer must be cleared before the dialog
    // goes away.
    gShown.clear();
    const bool found = d.lGefunden;
    d.setModalState(XBP_DISP_MODELESS);
    d.destroy();
    if (focusBefore && isLive(focusBefore)) SetAppFocus(focusBefore);
    // DBGOTO works on the selected area, so the subject table is selected first and the caller's
    // area last. After a success the record is not put back, since it is the result.
    dbe::DBSELECTAREA(nAreaBZ);
    if (!found) dbe::DBGOTO(recBefore);
    if (areaBefore > 0) dbe::DBSELECTAREA(areaBefore);
    return found;
}

}  // namespace pyx::subjects
