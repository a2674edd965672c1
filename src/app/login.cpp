/*
 * Builds and runs the login window and the dialog that asks for a new password twice. The layout
 * class makes the controls with placeholder captions and default button actions, the class derived
 * from it fits and shows the window, and LOGIN puts in its own captions, field lengths and OK
 * action before it calls create. Enter and OK then share one closure that asks IDuPWchk, and a
 * close event, Esc or a passed check on Enter ends the modal loop. LOGIN takes over the
 * application timer for its clock and leaves it switched off, so a caller with a clock of its own
 * must arm it again. askNewPassword has no such result event: its closures set a flag that its
 * loop reads.
 */
#include "app/login.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QDate>
#include <QLocale>
#include <QPixmap>

#include "app/usercheck.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/sysparam.h"
#include "ui/modalloop.h"
#include "ui/placement.h"

namespace pyx::app {

using namespace pyx::gui;

namespace {

// The client size when the caller gives no window size; the upper strip (y 128, height 72) and the
// line at y 52 (width 392) are laid out to fill it exactly.
constexpr Size kClient{392, 200};
// Shared by the login field and both fields of askNewPassword, so a password accepted there also
// fits into the login field.
constexpr int kPasswordLength = 42;

// Guards gPwHook, which is copied under the lock and called after its release; a hook may
// therefore call setNewPasswordHook itself without a deadlock.
std::mutex gHookMu;
std::function<void(XbpDialog&, XbpSLE&, XbpSLE&)> gPwHook;

using gui::withFont;

PresParams bg(int colour) { return {{XBP_PP_BGCLR, xb::Value(colour)}}; }

// Fills in the properties but does not create the control: the caller calls create later and may
// still change caption, options and type until then.
XbpStatic* makeStatic(XbpWindow* area, Point pos, Size size, const char* caption, PresParams pp, int options,
                      int type = XBPSTATIC_TYPE_TEXT) {
    auto* s = new XbpStatic(area, nullptr, pos, size, std::move(pp));
    s->type = type;
    s->options = options;
    s->clipSiblings = true;
    s->caption = xb::Value(xb::T(caption));
    return s;
}

// Like makeStatic it leaves create to the caller. The size is fixed at 100 x 24; only position and
// caption differ between the buttons.
XbpPushButton* makeButton(XbpWindow* area, Point pos, const char* caption) {
    auto* b = new XbpPushButton(area, nullptr, pos, Size{100, 24},
                                PresParams{{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_BUTTONMIDDLE)},
                                           {XBP_PP_FGCLR, xb::Value(XBPSYSCLR_BUTTONTEXT)}});
    b->caption = xb::Value(xb::T(caption));
    b->tabStop = true;
    return b;
}

// Cuts off the seconds and pads both parts to two digits: 29100 s are 485 minutes, so hour 8 and
// minute 5 give "08:05". The remainder by 24 turns a full 86400 s into "00:00" instead of "24:00".
std::string hhmm() {
    const double s = xb::clock().secondsSinceMidnight();
    const int minutes = int(s / 60);
    const std::string h = std::to_string(minutes / 60 % 24), m = std::to_string(minutes % 60);
    return (h.size() < 2 ? "0" + h : h) + ":" + (m.size() < 2 ? "0" + m : m);
}

bool secondsAreZero() { return int(xb::clock().secondsSinceMidnight()) % 60 == 0; }

// The index counts from 0. A value that is no array, an array that is too short and an element
// that is no text give an empty string, so callers need no size check of their own.
std::string textAt(const xb::Value& texts, size_t i) {
    if (!texts.isArray() || texts.arr()->size() <= i) return {};
    const xb::Value& v = (*texts.arr())[i];
    return v.isText() ? v.str() : std::string();
}

// The prompt line after a refused check.
std::string refusalText() {
    // Read after the check has failed, so it is the wait that holds for the next attempt; 0 leaves
    // the plain refusal.
    const double wait = loginWaitSeconds();
    std::string t = llr("LOGINABGEL_I");
    // Rounded up so that the line does not name less time than is left: 2.3 shows "3 s", and 0.2
    // shows "1 s" rather than "0 s".
    if (wait > 0) t += " " + llr("LOGINWARTE_I") + " " + std::to_string(int(std::ceil(wait))) + " s";
    return t;
}

}  // namespace

// ---- Layout ------------------------------------------------------------------------------------
namespace layout {

LoginVYK::LoginVYK(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                   PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{718, 584}), size,
                withFont(std::move(pp)), visible ? visible : std::optional<bool>(false)) {
    // A given outer size takes precedence; the fixed client size would otherwise override it.
    if (!size) clientSize = kClient;
    taskList = true;
    setTitle("LoginVYK");

    XbpWindow* area = drawingArea();
    // Positions count from the lower edge: this strip starts at y 128 and is 72 high, which
    // reaches the top at 200, while the buttons stand at y 16.
    AnweisungsHg = makeStatic(area, {0, 128}, {392, 72}, "", bg(GRA_CLR_BACKGROUND),
                              XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER);
    // The captions of clock, date and picture are placeholders; LOGIN replaces clock and date
    // before create, and hides the picture control when it has no bitmap.
    Uhrzeit = makeStatic(area, {0, 164}, {120, 36}, "00:00",
                         {{XBP_PP_COMPOUNDNAME, xb::Value("24.Arial")},
                          {XBP_PP_BGCLR, xb::Value(GRA_CLR_BACKGROUND)},
                          {XBP_PP_FGCLR, xb::Value(GRA_CLR_DARKGREEN)}},
                         XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER);
    Datum = makeStatic(area, {120, 168}, {200, 28}, "Donnerstag 30.September 2001", bg(GRA_CLR_BACKGROUND),
                       XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_BOTTOM);
    Bild = makeStatic(area, {328, 132}, {60, 60}, "Text", bg(GRA_CLR_PINK),
                      XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER, XBPSTATIC_TYPE_BITMAP);
    Anmeldeaufforderung_Dt = makeStatic(area, {19, 132}, {304, 28}, "Bitte identifizieren Sie sich!",
                                        {{XBP_PP_COMPOUNDNAME, xb::Value("12.Arial")},
                                         {XBP_PP_BGCLR, xb::Value(GRA_CLR_BACKGROUND)},
                                         {XBP_PP_FGCLR, xb::Value(XBPSYSCLR_WINDOWSTATICTEXT)}},
                                        XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER);
    User_Fn = makeStatic(area, {19, 92}, {128, 24}, "~Benutzername :", bg(XBPSYSCLR_TRANSPARENT),
                         XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER);
    // The limit of 4 characters is the default of the layout; LOGIN sets its own from idLength.
    UserID = new XbpSLE(area, nullptr, Point{150, 92}, Size{230, 24}, bg(XBPSYSCLR_ENTRYFIELD));
    UserID->bufferLength = 4;
    UserID->autoTab = true;
    UserID->tabStop = true;
    Passwort_Fn = makeStatic(area, {19, 64}, {128, 24}, "~Kennwort :", bg(XBPSYSCLR_TRANSPARENT),
                             XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER);
    UserPW = new XbpSLE(area, nullptr, Point{150, 64}, Size{230, 24}, bg(XBPSYSCLR_ENTRYFIELD));
    // Typed characters are shown masked, but editBuffer still returns the real text for the check.
    UserPW->unReadable = true;
    UserPW->autoTab = true;
    UserPW->tabStop = true;
    LinieUnten = makeStatic(area, {0, 52}, {392, 1}, "", bg(XBPSYSCLR_ACTIVETITLE), 0, XBPSTATIC_TYPE_FGNDRECT);
    ButtonOK = makeButton(area, {168, 16}, "~Ok");
    // The default action writes the edit controls back and closes without a check. LOGIN must
    // replace it, or OK would end the dialog with lOK still false.
    ButtonOK->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        for (XbpWindow* w : editControls)
            if (auto* sle = dynamic_cast<XbpSLE*>(w)) sle->getData();
        PostAppEvent(xbeP_Close, {}, {}, this);
    };
    ButtonCancel = makeButton(area, {280, 16}, "~Abbruch");
    // Stays in force in LOGIN: the posted close event ends its loop and leaves lOK at false.
    ButtonCancel->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, this);
    };
}

LoginVYK::~LoginVYK() = default;

LoginVYK& LoginVYK::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                           std::optional<PresParams> pp, std::optional<bool> visible) {
    // The dialog has to exist before its children, which are then created one by one in the order
    // of the members; that order is also the tab order.
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* c : {static_cast<XbpWindow*>(AnweisungsHg), static_cast<XbpWindow*>(Uhrzeit),
                         static_cast<XbpWindow*>(Datum), static_cast<XbpWindow*>(Bild),
                         static_cast<XbpWindow*>(Anmeldeaufforderung_Dt), static_cast<XbpWindow*>(User_Fn),
                         static_cast<XbpWindow*>(UserID), static_cast<XbpWindow*>(Passwort_Fn),
                         static_cast<XbpWindow*>(UserPW), static_cast<XbpWindow*>(LinieUnten),
                         static_cast<XbpWindow*>(ButtonOK), static_cast<XbpWindow*>(ButtonCancel)})
        c->create();
    return *this;
}

}  // namespace layout

// ---- Logic -----------------------------------------------------------------------------------------
LoginVYK::LoginVYK(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                   PresParams pp, std::optional<bool> visible)
    : layout::LoginVYK(parent, owner, pos, size, std::move(pp), visible) {
    maxButton = false;
    minButton = false;
}

LoginVYK& LoginVYK::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                           std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::LoginVYK::create(parent, owner, pos, size, pp, visible);
    // Needs the window already created, and comes before show so that the window appears at its
    // final size.
    setSize(WINSIZEKORR(this));
    show();
    return *this;
}

// ---- The date line ---------------------------------------------------------------------------------
std::string loginDateLine(xb::Date d, bool ownTexts, const std::string& separator) {
    const xb::Civil c = xb::civil(d);
    // Year 0 marks an empty date, which gives an empty line instead of made-up names.
    if (c.year == 0) return {};
    std::string weekday, month;
    if (ownTexts) {
        weekday = vykDOW(d);
        month = vykMonth(d);
    } else {
        // The locale delivers Unicode names, while captions here hold code page 850 text, hence
        // the conversion. With German names and "." as separator, a Tuesday the 5th of March
        // becomes "Dienstag 5.März" followed by a blank and the year.
        const QLocale locale;
        const QDate q(c.year, c.month, c.day);
        weekday = xb::utf8ToCp850(locale.dayName(q.dayOfWeek(), QLocale::LongFormat).toStdString());
        month = xb::utf8ToCp850(locale.monthName(c.month, QLocale::LongFormat).toStdString());
    }
    return weekday + " " + std::to_string(c.day) + separator + month + " " + std::to_string(c.year);
}

// ---- LOGIN -----------------------------------------------------------------------------------------
bool LOGIN(XbpWindow* owner, const xb::Value& presetId, const xb::Value& appName, const xb::Value& icon,
           const xb::Value& picture, const xb::Value& showOwner, const xb::Value& texts, const xb::Value& idLength,
           const xb::Value& appGroup) {
    // Has to come before the first use of the desktop, which is needed for the centring.
    ensureApplication();
    // Centred for an outer size of 367 x 194.
    const Size desk = AppDesktop()->currentSize();
    const Point pos{(desk.w - 367) / 2, (desk.h - 194) / 2};
    // Without an argument the call just reads the focus; it is kept to be given back at the end.
    XbpWindow* focusBefore = SetAppFocus();
    // The first text decides for the whole set. Once it is there, the other labels are taken from
    // the array too, and a missing one becomes an empty caption.
    const bool ownTexts = texts.isArray() && !textAt(texts, 0).empty();
    const int maxId = idLength.isNum() ? int(idLength.num()) : 4;
    const std::string name = appName.isText() ? appName.str() : std::string();
    const bool reshow = showOwner.isLogical() ? showOwner.logical() : true;
    const std::string group = appGroup.isText() ? appGroup.str() : std::string();
    // Taken before the owner is hidden below, since afterwards its earlier state could no longer
    // be told.
    const bool ownerWasVisible = owner && isLive(owner) && owner->isVisible();
    bool lOK = false;

    // The dialog is made a sibling of the owner, not its child, because the owner is hidden while
    // the dialog is open.
    auto dlg = std::make_unique<LoginVYK>(owner && owner->parent() ? owner->parent() : AppDesktop(), owner, pos);
    dlg->setTitle(" " + name + " Login");
    dlg->taskList = true;
    if (icon.isNum() && icon.num() != 0) dlg->icon = int(icon.num());
    dlg->setFontCompoundName("8.Arial CE");

    // A picture that is not there leaves no coloured square behind.
    const bool withPicture = picture.isNum() && !bitmapResource(int(picture.num())).isNull();
    if (withPicture) dlg->Bild->caption = picture;
    // Own texts bring their own separator, even an empty one when the sixth text is missing; the
    // "." belongs to the names from the locale.
    const std::string separator = ownTexts ? textAt(texts, 5) : std::string(".");
    dlg->Datum->caption = xb::Value(loginDateLine(xb::clock().today(), ownTexts, separator));
    dlg->Uhrzeit->caption = xb::Value(hhmm());

    // Used by both OK and Enter. Each attempt overwrites lOK, so the last one decides the return
    // value. It captures locals by reference, which holds because the dialog is destroyed before
    // LOGIN returns.
    auto check = [&] {
        lOK = IDuPWchk(dlg->UserID->editBuffer(), dlg->UserPW->editBuffer(), 1, group);
        // The dialog is tested again after the check, and the prompt is touched only while the
        // window still exists.
        if (!lOK && isLive(dlg.get())) {
            // Smaller, so the refusal and the wait fit the prompt's line.
            XbpStatic* prompt = dlg->Anmeldeaufforderung_Dt;
            prompt->setFontCompoundName("9.Arial Bold");
            prompt->setColorFG(GRA_CLR_RED);
            prompt->setCaption(refusalText());
        }
        return lOK;
    };
    // Closes after a passed check only; after a refusal the dialog stays open with the red prompt.
    dlg->ButtonOK->activate = [&](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (check()) PostAppEvent(xbeP_Close, {}, {}, dlg.get());
    };
    for (XbpSLE* f : {dlg->UserID, dlg->UserPW})
        f->setInputFocus = [f](const xb::Value&, const xb::Value&, XbpWindow*) {
            // Marks the whole content when the field gets the focus, so typing replaces it. The
            // end is one behind the last character: "ABCD" is marked from 1 to 5.
            f->setMarked(1, int(f->editBuffer().size()) + 1);
        };
    dlg->UserID->bufferLength = maxId;
    dlg->UserPW->bufferLength = kPasswordLength;
    if (ownTexts) {
        dlg->Anmeldeaufforderung_Dt->caption = xb::Value(textAt(texts, 0));
        dlg->User_Fn->caption = xb::Value(textAt(texts, 1));
        dlg->Passwort_Fn->caption = xb::Value(textAt(texts, 2));
        dlg->ButtonOK->caption = xb::Value(textAt(texts, 3));
        dlg->ButtonCancel->caption = xb::Value(textAt(texts, 4));
    }
    dlg->alwaysOnTop = true;
    dlg->create();
    if (!withPicture) dlg->Bild->hide();
    SetAppFocus(dlg.get());
    // Done once the dialog stands and has the focus, so there is no moment with neither window on
    // the screen.
    if (owner && isLive(owner)) owner->hide();
    dlg->setModalState(XBP_DISP_APPMODAL);
    dlg->UserID->setData(xb::Value(presetId.isText() ? presetId.str() : std::string()));

    // The timer gets a copy of the raw pointer and asks isLive first, because a reference to dlg
    // would be invalid if a late tick came after LOGIN had returned.
    LoginVYK* shown = dlg.get();
    SetTimerEvent(100, [shown] {
        if (isLive(shown) && secondsAreZero()) shown->Uhrzeit->setCaption(hhmm());
    });
    // An id of nothing but blanks counts as empty, so the user starts in the id field.
    const bool presetEmpty = !presetId.isText() || xb::alltrim(presetId.str()).empty();
    SetAppFocus(presetEmpty ? static_cast<XbpWindow*>(dlg->UserID) : static_cast<XbpWindow*>(dlg->UserPW));
    runModalHook(*dlg);

    // Returning true keeps the loop going. A refused Enter gives !false and stays, a passed one
    // gives !true and leaves; Esc leaves without a check, and other keys go to the handler
    // registered for them, if there is one.
    runModal(0, [&](ModalEvent& ev) {
        if (ev.isKey(xbeK_ENTER)) return !check();
        if (ev.isKey(xbeK_ESC)) return false;
        if (ev.isKeyboard())
            if (AppEventBlock b = SetAppEvent(ev.key())) b(ev.key(), ev.mp2, ev.obj);
        return !ev.is(xbeP_Close);
    });

    // The timer is stopped before the dialog goes, and modality is lifted before destroy so that
    // the other windows take input again when the focus returns.
    SetTimerEvent(0);
    dlg->setModalState(XBP_DISP_MODELESS);
    dlg->destroy();
    dlg.reset();
    // After a success reshow decides, even for an owner that was hidden before; after a cancel its
    // earlier visibility does. A success with reshow false leaves it hidden for the caller to
    // show.
    if (owner && isLive(owner) && ((lOK && reshow) || (!lOK && ownerWasVisible))) owner->show();
    // Comes last, once the owner is visible again; the window that had the focus may have gone in
    // the meantime.
    if (focusBefore && isLive(focusBefore)) SetAppFocus(focusBefore);
    return lOK;
}

// ---- The first password ---------------------------------------------------------------------------
std::optional<std::string> askNewPassword(XbpWindow* owner, const std::string& userId) {
    ensureApplication();
    const Size desk = AppDesktop()->currentSize();
    XbpDialog dlg(AppDesktop(), owner, Point{(desk.w - 360) / 2, (desk.h - 170) / 2}, std::nullopt,
                  PresParams{{XBP_PP_COMPOUNDNAME, xb::Value("8.Arial")}});
    dlg.clientSize = {352, 132};
    dlg.maxButton = false;
    dlg.minButton = false;
    dlg.alwaysOnTop = true;
    dlg.setTitle(llr("LOGINNEUPW_T") + " " + userId);
    dlg.create();
    XbpWindow* area = dlg.drawingArea();

    XbpStatic* prompt = makeStatic(area, {12, 96}, {328, 28}, "", {}, XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER);
    prompt->caption = xb::Value(llr("LOGINNEUPW_I"));
    // The same control later carries the refusal messages, which may need more than one line.
    prompt->options |= XBPSTATIC_TEXT_WORDBREAK;
    prompt->create();
    XbpStatic* l1 = makeStatic(area, {12, 68}, {128, 24}, "", {}, XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER);
    l1->caption = xb::Value(llr("LOGINNEUPW1_FN"));
    l1->create();
    auto* first = new XbpSLE(area, nullptr, Point{146, 68}, Size{194, 24});
    first->unReadable = true;
    first->bufferLength = kPasswordLength;
    first->tabStop = true;
    first->create();
    XbpStatic* l2 = makeStatic(area, {12, 40}, {128, 24}, "", {}, XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER);
    l2->caption = xb::Value(llr("LOGINNEUPW2_FN"));
    l2->create();
    auto* second = new XbpSLE(area, nullptr, Point{146, 40}, Size{194, 24});
    second->unReadable = true;
    second->bufferLength = kPasswordLength;
    second->tabStop = true;
    second->create();
    XbpPushButton* ok = makeButton(area, {134, 8}, "");
    ok->caption = xb::Value(llr("IC_OK_TN"));
    ok->create();
    XbpPushButton* cancel = makeButton(area, {240, 8}, "");
    cancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    cancel->create();

    // done ends the loop on any outcome; accepted tells a taken password from a cancel.
    bool done = false, accepted = false;
    std::string result;
    auto tryAccept = [&] {
        // Blanks at both ends are dropped before length and equality are tested, and the trimmed
        // text is what the caller receives.
        const std::string a = xb::alltrim(first->editBuffer()), b = xb::alltrim(second->editBuffer());
        // The minimum is at least 1, so an xPWm of 0 still refuses an empty or blank entry. Length
        // is tested before equality, so two short entries that differ get the length message.
        if (int(a.size()) < std::max(1, xPWm)) {
            prompt->setCaption(llr("LOGINPWKURZ_I") + " " + std::to_string(std::max(1, xPWm)));
        } else if (a != b) {
            prompt->setCaption(llr("LOGINPWUNGL_I"));
        } else {
            result = a;
            accepted = done = true;
            return;
        }
        // Reached after a refusal only. Both fields are emptied, as the user cannot see which of
        // the masked entries was mistyped.
        prompt->setColorFG(GRA_CLR_RED);
        first->clear();
        second->clear();
        SetAppFocus(first);
    };
    ok->activate = [&](const xb::Value&, const xb::Value&, XbpWindow*) { tryAccept(); };
    cancel->activate = [&](const xb::Value&, const xb::Value&, XbpWindow*) { done = true; };
    dlg.close = [&](const xb::Value&, const xb::Value&, XbpWindow*) { done = true; };
    dlg.setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(first);
    {
        // The hook runs on a copy, outside the lock, and may press buttons or fill the fields.
        std::function<void(XbpDialog&, XbpSLE&, XbpSLE&)> hook;
        {
            std::lock_guard lock(gHookMu);
            hook = gPwHook;
        }
        if (hook) hook(dlg, *first, *second);
    }
    // A hook may already have accepted or cancelled; the loop would then wait for an event that
    // nobody sends.
    if (!done)
        runModal(0, [&](ModalEvent& ev) {
            if (ev.isKey(xbeK_ENTER)) {
                // Enter in the first field moves on to the second, and on the Cancel button it
                // must not accept the entries; anywhere else it acts like OK.
                if (ev.obj == first) SetAppFocus(second);
                else if (ev.obj != cancel) tryAccept();
            } else if (ev.isKey(xbeK_ESC)) {
                done = true;
            }
            return !done;
        });
    dlg.setModalState(XBP_DISP_MODELESS);
    dlg.destroy();
    if (!accepted) return std::nullopt;
    return result;
}

// An empty function removes the hook.
void setNewPasswordHook(std::function<void(XbpDialog&, XbpSLE&, XbpSLE&)> hook) {
    std::lock_guard lock(gHookMu);
    gPwHook = std::move(hook);
}

}  // namespace pyx::app
