/*
 * Turns each kind of message into one call of box, which shows the window and restores the focus,
 * and reduces the pressed button to a logical where the caller needs an answer. Fehler, INFO and
 * JA find their owner through ownerOf, while OK takes the given window directly. MELDE and
 * showNotice end in OK, except that MELDE first offers its text to a running console. The
 * functions at the end adapt the boxes to calls by name with a vector of values.
 */
#include "dialogs/messages.h"

#include <vector>

#include "common/texts.h"
#include "dialogs/confirm.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx {

xb::Value f_warn;

namespace {
bool isTrue(const xb::Value& v) { return v.isLogical() && v.logical(); }

// Fehler, INFO and JA: the dialog that holds the window given, else the
// application window.
gui::XbpWindow* ownerOf(gui::XbpWindow* w) {
    // The window is checked for being live before its parent is looked up. A window without a
    // parent dialog falls through to the application window.
    if (w && gui::isLive(w))
        if (gui::XbpWindow* d = gui::parentDialog(w)) return d;
    return gui::SetAppWindow();
}

// Remembers the focus, shows the box, gives the focus back.
int box(gui::XbpWindow* owner, const std::string& title, const std::string& message, int buttons, int style) {
    gui::XbpWindow* focus = gui::SetAppFocus();
    int r = gui::ConfirmBox(owner, message, title, buttons, style);
    // The box may outlast the window that had the focus, so it is checked again before the focus
    // goes back.
    if (focus && gui::isLive(focus)) gui::SetAppFocus(focus);
    return r;
}

bool isWarningKind(const xb::Value& kind) {
    if (kind.isNum()) return kind.num() == 0;
    // A text kind is a warning only while f_warn itself holds a text; with f_warn nil, every text
    // kind gives the information icon.
    if (kind.isText()) return f_warn.isText() && f_warn.str() == kind.str();
    return false;
}

std::string trimmed(const std::string& s) { return xb::alltrim(s); }
}  // namespace

bool Fehler(gui::XbpWindow* owner, const std::string& title, const std::string& message, const xb::Value& retry) {
    const bool withRetry = isTrue(retry);
    int r = box(ownerOf(owner), title, message, withRetry ? gui::XBPMB_RETRYCANCEL : gui::XBPMB_OK,
                gui::XBPMB_WARNING | gui::XBPMB_DEFBUTTON1);
    // Without retry the box has only OK, and the result is false.
    return withRetry && r == gui::XBPMB_RET_RETRY;
}

void INFO(gui::XbpWindow* owner, const std::string& title, const std::string& message) {
    box(ownerOf(owner), title, message, gui::XBPMB_OK, gui::XBPMB_INFORMATION);
}

bool JA(gui::XbpWindow* owner, const std::string& title, const std::string& message, const xb::Value& yesDefault) {
    int r = box(ownerOf(owner), title, message, gui::XBPMB_YESNO,
                gui::XBPMB_QUESTION | (isTrue(yesDefault) ? gui::XBPMB_DEFBUTTON1 : gui::XBPMB_DEFBUTTON2));
    return r == gui::XBPMB_RET_YES;
}

void OK(const std::string& title, const std::string& message, const xb::Value& kind, gui::XbpWindow* owner) {
    gui::XbpWindow* o = owner && gui::isLive(owner) ? owner : gui::SetAppWindow();
    box(o, title, message, gui::XBPMB_OK, isWarningKind(kind) ? gui::XBPMB_WARNING : gui::XBPMB_INFORMATION);
}

void MELDE(const xb::Value&, const xb::Value&, const std::string& line1, const std::string& line2,
           const xb::Value& kind) {
    // If the first line is blank, the second moves up to take its place, so the box does not start
    // with an empty line.
    std::string text = trimmed(line1);
    if (!text.empty()) {
        if (!line2.empty()) text += "\r\n" + trimmed(line2);
    } else {
        text = trimmed(line2);
    }
    // While a text-mode console runs, its box takes the message, not a window.
    if (consoleNotice(text)) return;
    OK("", text, kind);
}

void showNotice(const Notice& notice) {
    switch (notice.box) {
    case NoticeBox::error: OK(llr("IC_ERROR"), notice.text); break;
    // f_warn is passed as the kind, so its current value picks the icon: 0 or a text gives a
    // warning, nil gives information.
    case NoticeBox::report: MELDE({}, {}, notice.text, "", f_warn); break;
    }
}

namespace common {
namespace {
// Missing positions and values that are not text become "", so a call by name may leave out
// arguments.
std::string textArg(const std::vector<xb::Value>& a, size_t i) {
    return i < a.size() && a[i].isText() ? a[i].str() : std::string();
}
xb::Value arg(const std::vector<xb::Value>& a, size_t i) { return i < a.size() ? a[i] : xb::Value(); }

// Position 0 is the owner in a call by name and is skipped; title and message follow at 1 and 2.
// OK has its owner last, so fnOk starts reading at 0.
xb::Value fnFehler(std::vector<xb::Value>& a) { return Fehler(nullptr, textArg(a, 1), textArg(a, 2), arg(a, 3)); }
xb::Value fnInfo(std::vector<xb::Value>& a) {
    INFO(nullptr, textArg(a, 1), textArg(a, 2));
    return {};
}
xb::Value fnJa(std::vector<xb::Value>& a) { return JA(nullptr, textArg(a, 1), textArg(a, 2), arg(a, 3)); }
xb::Value fnOk(std::vector<xb::Value>& a) {
    OK(textArg(a, 0), textArg(a, 1), arg(a, 2));
    return {};
}
xb::Value fnMelde(std::vector<xb::Value>& a) {
    MELDE({}, {}, textArg(a, 2), textArg(a, 3), arg(a, 4));
    return {};
}
}  // namespace

void registerMessageFunctions() {
    xb::registerFunction("FEHLER", fnFehler);
    xb::registerFunction("INFO", fnInfo);
    xb::registerFunction("JA", fnJa);
    xb::registerFunction("OK", fnOk);
    xb::registerFunction("MELDE", fnMelde);
}
}  // namespace common

}  // namespace pyx
