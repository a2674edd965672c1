/*
 * Builds the list of toolbar elements for the user who is logged in. The rights are read once,
 * while the list is built, and stored as the shown flag of the buttons, so a change of user needs
 * a new list. The actions read c_UsrID only when clicked.
 */
#include "app/maintoolbar.h"

#include "app/entries.h"
#include "app/mainmenu.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "platform/xbase/runtime.h"
#include "system/winsvc.h"
#include "tables/globals.h"

namespace pyx::app {

namespace {

bool right(int n, int level) { return zErlaubt(n, level, xb::Value(false)); }

// Wraps a plain action in the three-argument callback a toolbar element expects and drops the
// arguments. An empty action is allowed: the click then does nothing, as with the first button.
ToolbarElement button(std::vector<int> images, std::string tip, std::function<void()> action, bool shown) {
    return ToolbarElement{std::move(images), std::move(tip),
                          [action = std::move(action)](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
                              if (action) action();
                          },
                          shown};
}

}  // namespace

ToolbarElements HPTSYMBOLE(bool firstBuild) {
    // Kept as a number, because its values are separate cases: 1 shows the request button, 2 the
    // message button, 3 both.
    const int wf = RECHT(27);
    const bool reports = right(20, 1);
    return {
        button({201, 202, 203, 0}, llr(firstBuild ? "ZETTENTW_I" : "ZETTAUFG_I"), {}, true),
        ToolbarElement::separator(),
        button({205, 206, 207, 0}, llr("ZETTTAGB_I"), [] { TagesBer(c_UsrID); }, reports),
        button({209, 210, 211, 0}, llr("ZETTWOBE_I"), [] { WochenBer(c_UsrID); }, reports),
        button({213, 214, 215, 0}, llr("ZETTMOBE_I"), [] { MonatsBer(c_UsrID); }, reports),
        button({217, 218, 219, 0}, llr("ZETTBUPR_I"), [] { BuchgPtk(c_UsrID); }, reports),
        ToolbarElement::separator(),
        button({221, 222, 223, 0}, llr("ZETTPRBE_I"), [] { PrjBerDlg(); }, right(20, 2)),
        button({225, 226, 227, 0}, llr("ANLIFT_I"), [] { attendanceOfToday(); }, right(21, 1)),
        ToolbarElement::separator(),
        // Right 27: level 1 requests only, 2 messages only, 3 both.
        button({231, 232, 233, 0}, llr("ZETTANTR_I"), [] { WflSendUI(true); }, wf == 1 || wf == 3),
        button({234, 235, 236, 0}, llr("ZETTMAIL_I"), [] { WflSendUI(false); }, wf >= 2),
        button({234, 235, 219, 0}, "Anzahl Monitore", [] { AnzahlMonitore(); }, true),
        ToolbarElement::separator(),
        button({228, 229, 230, 0}, llr("ZETTLOGI_I"), [] { BenutzerWechsel(true); }, true),
    };
}

}  // namespace pyx::app
