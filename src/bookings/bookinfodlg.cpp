/*
 * Shows one time booking with its free text in a modal dialog and stores the text when the user
 * confirms. AktBI finds the booking through the aliases ZE, UD and BZ, builds the display strings
 * and hands them to BuInfo1g. That function loads the text with BI_LOAD, runs the loop and ends
 * either in BI_SAVE or, when the text is discarded, by closing the info table. The button handlers
 * only set the locals cText and lSpeichern and post a close event; the loop decides whether the
 * dialog may really end.
 */
#include "bookings/bookinfodlg.h"

#include <mutex>

#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/mainvars.h"
#include "bookings/bookinfo.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/statics.h"
#include "users/selection.h"

namespace pyx {

namespace {

// Points at a dialog that lives on BuInfo1g's stack, so it has to be cleared before that function
// returns.
Shown<BuInfo> gShown;

// Gives an empty text when the alias is not open, stands at its end, lacks the field or holds
// something other than text, so callers can join the results unchecked.
std::string fieldTextOf(std::string_view alias, const char* field) {
    dbe::WorkArea* a = dbe::workspace().findAlias(alias);
    if (!a || !a->used() || a->eof() || a->fieldPos(field) == 0) return {};
    const xb::Value v = a->get(field);
    return v.isText() ? v.str() : std::string();
}

// The length the text is stored with: without trailing blanks and without
// the line breaks at its end, which storing removes (so Enter after a text
// of full length does not ask to cut it).
size_t storedLength(const std::string& text) {
    // "Abc \r\n" has 6 characters and counts as 3; a text of blanks and line breaks alone counts
    // as 0.
    size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
    return n;
}

}  // namespace

namespace layout {

BuInfo::BuInfo(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
               std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : gui::XbpDialog(parent ? parent : gui::AppDesktop(), owner, pos.value_or(gui::Point{692, 500}),
                     size.value_or(gui::Size{0, 0}), pp, visible.value_or(false)) {
    // The default font is added only when the caller's parameters name none.
    if (!gui::ppValue(presParams(), gui::XBP_PP_COMPOUNDNAME))
        pp_.push_back({gui::XBP_PP_COMPOUNDNAME, xb::Value("8.Arial")});
    if (!size) clientSize = {445, 177};
    taskList = true;
    setTitle("Neues Formular");
    gui::XbpWindow* da = drawingArea();
    // Positions count from the bottom left: the buttons at y 14 lie below the name at y 146.
    UsrFullName = staticAt(da, {119, 146}, {301, 28}, gui::XBPSTATIC_TYPE_TEXT, "Vorname Name",
                           {{gui::XBP_PP_COMPOUNDNAME, xb::Value("12.Arial")},
                            {gui::XBP_PP_BGCLR, xb::Value(gui::XBPSYSCLR_TRANSPARENT)}});
    BuDatenRahmen = staticAt(da, {8, 46}, {428, 104}, gui::XBPSTATIC_TYPE_GROUPBOX, "Start, Ende, Betreff, Dauer");
    // Each recessed box is only the frame; the text that belongs to it is a separate control one
    // pixel further in or more, so the two must be moved together.
    LetztKoRa = staticAt(da, {20, 106}, {45, 24}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "");
    KommtZ = staticAt(da, {21, 107}, {40, 22}, gui::XBPSTATIC_TYPE_TEXT, "00:00");
    KommtZ->options |= gui::XBPSTATIC_TEXT_CENTER;
    BuStaRa = staticAt(da, {68, 106}, {45, 24}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "");
    GehtZ = staticAt(da, {69, 107}, {40, 22}, gui::XBPSTATIC_TYPE_TEXT, "00:00");
    GehtZ->options |= gui::XBPSTATIC_TEXT_CENTER;
    LetztBetRa = staticAt(da, {116, 106}, {260, 24}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "");
    BuBetreff = staticAt(da, {121, 107}, {254, 22}, gui::XBPSTATIC_TYPE_TEXT, "Zuletzt gebuchter Betreff");
    LetztDRa = staticAt(da, {379, 106}, {45, 24}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "");
    BuDauer = staticAt(da, {380, 107}, {39, 22}, gui::XBPSTATIC_TYPE_TEXT, "00:00");
    BuDauer->options |= gui::XBPSTATIC_TEXT_RIGHT;
    BuInfoTxt = new gui::XbpMLE(da, nullptr, gui::Point{20, 54}, gui::Size{404, 48});
    BuInfoTxt->horizScroll = false;
    BuInfoTxt->tabStop = true;
    BtnOK = new gui::XbpPushButton(da, nullptr, gui::Point{210, 14}, gui::Size{100, 24});
    BtnOK->caption = xb::Value("Ok");
    BtnOK->tabStop = true;
    // Default handlers, which BuInfo1g replaces with its own. They post the close event instead of
    // destroying the dialog, because they run inside one of its controls.
    BtnOK->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        BuInfoTxt->getData();
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, this);
    };
    BtnCancel = new gui::XbpPushButton(da, nullptr, gui::Point{324, 14}, gui::Size{100, 24});
    BtnCancel->caption = xb::Value("Abbruch");
    BtnCancel->tabStop = true;
    BtnCancel->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, this);
    };
}

BuInfo& BuInfo::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                       std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                       std::optional<bool> visible) {
    gui::XbpDialog::create(parent, owner, pos, size, pp, visible);
    // The constructor only builds the control objects; they are created here, after the dialog
    // that contains them. A control added to the layout must be added to this list too.
    for (gui::XbpWindow* w : std::initializer_list<gui::XbpWindow*>{
             UsrFullName, BuDatenRahmen, LetztKoRa, KommtZ, BuStaRa, GehtZ, LetztBetRa, BuBetreff, LetztDRa, BuDauer,
             BuInfoTxt, BtnOK, BtnCancel})
        w->create();
    return *this;
}

}  // namespace layout

BuInfo& BuInfo::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                       std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                       std::optional<bool> visible) {
    // Created hidden whatever the caller asked for, so that the size is corrected before the
    // window appears; it is then shown unless visible is explicitly false.
    layout::BuInfo::create(parent, owner, pos, size, pp, false);
    const gui::Size fit = WINSIZEKORR(this);
    setSize(fit);
    // Equal minimum and maximum sizes keep the user from resizing the window.
    setMinSize(fit);
    setMaxSize(fit);
    if (visible.value_or(true)) show();
    return *this;
}

BuInfo* shownBookingInfoDialog() { return gShown.get(); }

void BuInfo1g(gui::XbpWindow* owner, const std::string& start, const std::string& end, const std::string& subject,
              const std::string& duration, const xb::Value& userArea, const xb::Value& bookingArea) {
    gui::XbpWindow* focusBefore = gui::SetAppFocus();
    const int areaBefore = dbe::SELECT();
    // Limit used when the info table is not open or has no INFO field; otherwise the field's own
    // width replaces it below.
    size_t maxLen = 255;
    int infoArea = 0;
    std::string cText;
    bool lSpeichern = false;
    const int ZE_ = records::workAreaOf(bookingArea).number();

    // BI_SAVE later writes to the record on which BI_LOAD leaves the info table, so nothing in
    // between may move that area.
    if (BI_LOAD(cText, userArea, bookingArea, infoArea)) {
        dbe::WorkArea* bi = dbe::workspace().findArea(infoArea);
        // Field positions count from 1 and the structure from 0, hence the pos - 1 below.
        const int pos = bi ? bi->fieldPos("INFO") : 0;
        if (pos > 0) maxLen = size_t(bi->structure()[size_t(pos - 1)].width);
    } else {
        // No table could be opened. An area of 0 tells BI_SAVE to open the table itself, creating
        // it if missing.
        cText.clear();
        infoArea = 0;
    }

    // An owner that is gone is replaced by the active window, and the desktop stands in when there
    // is no parent.
    gui::XbpWindow* own = owner && gui::isLive(owner) ? owner : gui::SetAppWindow();
    gui::XbpWindow* parent = own && own->parent() ? own->parent() : gui::AppDesktop();
    BuInfo dlg(parent, own);
    dlg.setTitle(llr("BIEGFT_I"));
    // Other windows may have selected another work area, so the booking's area is selected again
    // on focus, provided it is still open.
    dlg.setDisplayFocus = [ZE_](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        if (ZE_ > 0 && !dbe::ALIAS(ZE_).empty()) dbe::DBSELECTAREA(ZE_);
    };
    dlg.maxButton = false;
    dlg.minButton = false;
    dlg.icon = 1;
    dlg.UsrFullName->setFontCompoundName("12.Arial CE");
    dlg.UsrFullName->caption =
        xb::Value(xb::alltrim(fieldTextOf("UD", "VORNAME")) + " " + xb::alltrim(fieldTextOf("UD", "NAME")));
    dlg.KommtZ->caption = xb::Value(start);
    dlg.GehtZ->caption = xb::Value(end);
    dlg.BuBetreff->caption = xb::Value(subject);
    dlg.BuDauer->caption = xb::Value(xb::ltrim(duration));
    // Serves both directions: with a value it takes the text over, and either way it returns the
    // current one.
    dlg.BuInfoTxt->dataLink = [&cText](std::vector<xb::Value>& a) {
        if (!a.empty() && a[0].isText()) cText = a[0].str();
        return xb::Value(cText);
    };
    // The handlers capture locals by reference, which holds because the modal loop ends before
    // this function does.
    dlg.BtnOK->activate = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        lSpeichern = true;
        cText = dlg.BuInfoTxt->editBuffer();
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, &dlg);
    };
    dlg.BtnCancel->activate = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        lSpeichern = false;
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, &dlg);
    };
    dlg.BuDatenRahmen->caption = xb::Value(llr("BUDARA"));
    dlg.BtnOK->caption = xb::Value(llr("IC_OK_TN"));
    dlg.BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));

    dlg.create(nullptr, nullptr, ZENTRPOS(&dlg, own ? own : gui::AppDesktop()), {}, {}, true);
    // The stored text is padded with blanks to the field width. Left in, they would fill the edit
    // buffer, and the first character typed would already exceed maxLen.
    dlg.BuInfoTxt->setData(xb::Value(xb::rtrim(cText)));
    dlg.setModalState(gui::XBP_DISP_APPMODAL);
    gui::SetAppFocus(dlg.BuInfoTxt);
    app::setHelpTopic(&dlg, "buinfo.HTM");
    gShown.set(&dlg);

    const std::string tooLong = xb::T("Die Eingabe ist zu lang!");
    // Returning true keeps the loop running, false ends it.
    runModal(10, [&](ModalEvent& ev) {
        // With a width of 255, 255 characters plus a line break pass, while 300 characters bring
        // up the question.
        if (ev.is(gui::xbeP_Close) && lSpeichern && storedLength(cText) > maxLen) {
            // Too long to store: shortened on request, and the dialog stays.
            if (JA(&dlg, tooLong, xb::T("Soll die Eingabe gekürzt werden?"), xb::Value(false))) {
                cText = cText.substr(0, maxLen);
                dlg.BuInfoTxt->setData(xb::Value(cText));
            }
            // The confirmation is withdrawn even after shortening: the user must confirm again,
            // and closing the window otherwise discards the text.
            lSpeichern = false;
            gui::SetAppFocus(dlg.BuInfoTxt);
            return true;
        }
        if (ev.is(gui::xbeP_Keyboard)) {
            const int key = ev.key();
            // The typed character is already in the buffer here: at a width of 255 the 256th one
            // is marked, reported and deleted. Text that became too long in another way is caught
            // on closing.
            if (ev.obj == dlg.BuInfoTxt && key > 31 && key < 255 && dlg.BuInfoTxt->editBuffer().size() > maxLen) {
                const int at = dlg.BuInfoTxt->pos();
                dlg.BuInfoTxt->setMarked(at - 1, at);
                INFO(&dlg, xb::T("Achtung"), tooLong);
                dlg.BuInfoTxt->deleteMarked();
                gui::SetAppFocus(dlg.BuInfoTxt);
            } else if (key == gui::xbeK_ENTER) {
                // Enter does what OK does, and its close event passes through the same length
                // check.
                cText = dlg.BuInfoTxt->editBuffer();
                lSpeichern = true;
                gui::PostAppEvent(gui::xbeP_Close, {}, {}, &dlg);
            } else if (key == gui::xbeK_ESC) {
                // Esc ends the loop directly, without a close event.
                return false;
            }
        }
        return !ev.is(gui::xbeP_Close);
    });
    gShown.clear();

    if (lSpeichern) {
        // BI_SAVE closes the info table whether or not it succeeds, so only the discarding branch
        // closes it here.
        if (!BI_SAVE(cText, userArea, bookingArea, infoArea))
            OK(llr("IC_ERROR"),
               xb::T("Buchungsinfo konnte wegen eines technischen Problems nicht gespeichert werden!"),
               xb::Value(0), &dlg);
    } else if (infoArea > 0) {
        BI_USE(false, {.nArea = infoArea});
    }
    if (areaBefore > 0) dbe::DBSELECTAREA(areaBefore);
    // Modality is lifted before the dialog goes, so that the earlier window can take the focus
    // again.
    dlg.setModalState(gui::XBP_DISP_MODELESS);
    dlg.destroy();
    if (focusBefore && gui::isLive(focusBefore)) gui::SetAppFocus(focusBefore);
}

void AktBI(gui::XbpWindow* owner) {
    const int prev = dbe::SELECT();
    const int ze = dbe::SELECT("ZE"), ud = dbe::SELECT("UD"), bz = dbe::SELECT("BZ");
    if (ze <= 0 || ud <= 0 || bz <= 0) return;
    users::USELID(ud, vUserID);
    dbe::DBSELECTAREA(ze);
    const int order = dbe::ordSetFocus(1);
    // With soft seek a miss lands on the next higher key instead of the end of the table. The
    // record found may therefore belong to another user, which the comparison of user codes below
    // rules out.
    const bool soft = dbe::SETSOFTSEEK(true);
    dbe::DBSEEK(xb::Value(userKZ + codDAT));
    dbe::SETSOFTSEEK(soft);
    if (!dbe::Eof() && ZBuUsrCodAn() == userKZ) {
        const std::string start = ZBuAnfZAn();
        const std::string end = ZBuEndZAn();
        // An end such as "16:30" has 5 characters and gives a duration; a blank one or a lone
        // colon trims to 3 or fewer and shows "0:00".
        const std::string duration = xb::alltrim(end).size() > 3 ? xb::padl(ZEITas(end, "-", start), 7) : "0:00";
        // Read while ZE is still selected, before the switch to the subject table.
        const double subjectNr = ZBUBEZNR();
        dbe::DBSELECTAREA(bz);
        dbe::ordSetFocus(1);
        dbe::DBSEEK(xb::Value(subjectNr), false);
        // The info lines follow the name; an empty one leaves no comma.
        std::string subject = xb::alltrim(fieldTextOf("BZ", "BEZ"));
        const std::string info1 = xb::alltrim(fieldTextOf("BZ", "INFO1"));
        const std::string info2 = xb::alltrim(fieldTextOf("BZ", "INFO2"));
        if (!info1.empty()) subject += ", " + info1;
        // Name "A" with lines "B" and "C" gives "A, B,C"; without the first line it gives "A, C".
        if (!info2.empty()) subject += (info1.empty() ? ", " : ",") + info2;
        dbe::DBSELECTAREA(ze);
        BuInfo1g(owner, start, end, subject, duration, xb::Value(ud), xb::Value(ze));
    }
    // The order is restored in the selected area, so ZE must be selected before ordSetFocus and
    // the caller's area only after it.
    dbe::DBSELECTAREA(ze);
    dbe::ordSetFocus(order);
    if (prev > 0) dbe::DBSELECTAREA(prev);
}

namespace bookings {

void registerBookInfoDialog() {
    app::registerEntry("AktBI", [](app::EntryCall& c) {
        AktBI(c.owner);
        return xb::Value();
    });
}

}  // namespace bookings

}  // namespace pyx
