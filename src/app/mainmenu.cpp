/*
 * Builds the main window's menu bar from the rights of the current user and runs the commands
 * behind its entries and shortcut keys. Z_HPTMNU empties the bar and fills it anew, with each
 * action wrapped by block, which counts the actions running. That count matters because a change
 * of user or period can rebuild the menu from inside one of its own entries: the old menus are set
 * aside and deleted once the count is back at 0. HPTMNU_TA reaches commands by key, past the
 * disabled state of the entries, and so relies on tests of its own. Retired menus, count and about
 * text are globals without a lock and belong to the GUI thread.
 */
#include "app/mainmenu.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "app/completion.h"
#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/mainrefresh.h"
#include "app/permissions.h"
#include "app/zlogin.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/dialog.h"
#include "platform/gui/handles.h"
#include "platform/gui/menu.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/netvar.h"
#include "records/sysparam.h"
#include "system/winsvc.h"
#include "tables/globals.h"
#include "tables/period.h"
#include "tables/workstation.h"

namespace pyx::app {

namespace {

// The same pairs of numbers stand in Z_HPTMNU and in HPTMNU_TA; a change to one has to be made in
// the other, or a key and its menu entry disagree.
bool right(int n, int level) { return zErlaubt(n, level, xb::Value(false)); }

// A variable that does not exist counts as false.
bool logicalVar(std::string_view name) {
    xb::Value v;
    return xb::getVariable(name, v) && v.logical();
}

// The default stands in for a missing variable or one that is no text. An empty text is returned
// as it is, so an empty u_ID does not fall back to c_UsrID.
std::string textVar(std::string_view name, std::string dflt = {}) {
    xb::Value v;
    return xb::getVariable(name, v) && v.isText() ? v.str() : dflt;
}

gui::XbpWindow* appWindow() { return gui::SetAppWindow(); }
xb::Date today() { return xb::clock().today(); }

// The close is posted, not carried out here, so the menu action that asked for it returns first.
void postClose() { gui::PostAppEvent(EVENT_CLOSE, {}, {}, appWindow()); }

}  // namespace

void attendanceOfToday() {
    // Outside the working period there is no today to list.
    if (!AktPeri || !right(21, 1)) return;
    // The date is read once, so the list and the day handed over with it agree even when midnight
    // falls between the two calls.
    const xb::Date d = today();
    AnweLi(ErzAnwLi(d), d);
}

namespace {

// Menus dropped by a rebuild. A rebuild may run inside the block of one of
// them (change of user, period change), so they are deleted only once no
// menu block is running.
std::vector<gui::XbpMenu*> gRetired;
// A count and not a flag: an action may open a modal dialog whose loop starts another menu action,
// which makes it 2.
int gBlockDepth = 0;
std::string gAbout;

// Call it only while gBlockDepth is 0. A menu that has already gone is recognised by isLive and
// skipped.
void deleteRetired() {
    for (gui::XbpMenu* m : gRetired)
        if (gui::isLive(m)) delete m;
    gRetired.clear();
}

// Wraps an action for a menu entry; an action given to a menu without it could have its own menu
// deleted while it runs.
gui::MenuBlock block(std::function<void()> action) {
    return [action = std::move(action)](int, const xb::Value&, gui::XbpWindow*) {
        ++gBlockDepth;
        try {
            action();
        } catch (...) {
            // The count must also drop when the action throws; otherwise it would not return to 0
            // and retired menus would pile up.
            --gBlockDepth;
            throw;
        }
        // The deletion is posted because this very function object may belong to a retired menu
        // and must not be destroyed while it runs. A period change, for instance, retires its
        // seven menus at depth 1; the action returns, depth becomes 0, and the posted call deletes
        // them.
        if (--gBlockDepth == 0 && !gRetired.empty())
            gui::postToGuiThread([] {
                // Tested again, since another menu action may have started before the posted call
                // got its turn; that one then posts a deletion of its own when it ends.
                if (gBlockDepth == 0) deleteRetired();
            });
    };
}

// One menu line. An entry without the needed right stays visible but disabled; for a separator the
// other members are ignored.
struct Item {
    const char* key;      // text key; nullptr: a separator
    std::string hint;     // shown after a tab
    std::function<void()> action;
    bool enabled;
};

// The name of the control key comes from the language texts: if that is "Strg", the suffix "+N"
// gives "Strg+N".
std::string ctrlHint(const char* suffix) { return llr("IC_CTR_TA") + suffix; }

// The hint is display text only; the key itself takes effect through HPTMNU_TA, so a new shortcut
// needs a case there as well.
void addMenu(gui::XbpMenuBar* bar, const char* titleKey, const std::vector<Item>& items) {
    auto* menu = new gui::XbpMenu(bar);
    menu->title = llr(titleKey);
    menu->create();
    for (const Item& it : items) {
        if (!it.key) {
            menu->addItem(gui::MenuItem{"", {}, gui::XBPMENUBAR_MIS_SEPARATOR, 0});
            continue;
        }
        std::string caption = llr(it.key);
        if (!it.hint.empty()) caption += "\t" + it.hint;
        menu->addItem(gui::MenuItem{caption, block(it.action), 0, it.enabled ? 0 : gui::XBPMENUBAR_MIA_DISABLED});
    }
    bar->addItem(menu);
}

std::string composeAbout() {
    const std::string vers = llr("VERS_I");
    std::string line1 = c_AppID + " " + vers + ": " + (logicalVar("NOVELL") ? "N" : "") + EXEVERSION();
    const xb::Value dbv = NetVar("DBV", true);
    char buf[32];
    // Pads to six places with one decimal, and the blanks in front are then removed: 4.2 becomes "
    // 4.2" and then "4.2". A value that is no number shows as "0.0".
    std::snprintf(buf, sizeof buf, "%6.1f", dbv.isNum() ? dbv.num() : 0.0);
    std::string num = buf;
    num.erase(0, num.find_first_not_of(' '));
    const std::string line2 = "DB " + vers + ": " + num;
    return line1 + textVar("c_CRLF", "\r\n") + line2;
}

}  // namespace

// The text of the latest Z_HPTMNU; empty before the first one.
std::string aboutText() { return gAbout; }

bool BenutzerWechsel(bool immediateTick) {
    // The message thread is stopped before the login starts. Without a main window state there is
    // nothing to stop.
    if (MainWindowState* st = mainWindowState()) WFlStop(st->oMsgThread);
    xb::Value idLen;
    xb::getVariable("c_IdLen", idLen);
    const bool ok = ZLogin(appWindow(), xb::Value(c_UsrID), xb::Value(c_AppID), xb::Value(1), xb::Value(68), idLen);
    // Set in both cases, so a cancelled change leaves c_Logged false although the program goes on.
    xb::setVariable("c_Logged", xb::Value(ok));
    if (ok) {
        if (immediateTick) AktPyxDt(true, std::nullopt, true);
        else AktPyxDt(true);
    } else {
        // The login dialog took the application timer; the main window stays
        // in use after a cancel, so its clock must go on.
        armClockTimer();
    }
    return ok;
}

// Gives the period change the functions through which it asks for the date, refreshes the window,
// rebuilds the menu and keeps the focus. They look up the application window when called, so they
// may be installed before it exists.
void installPeriodChangeServices() {
    PeriodChangeServices s;
    s.askDate = [](xb::Value& params, const xb::Value& captions) {
        // The parameter dialog belongs to a later folder, reached by name.
        if (!hasEntry("UPDDlg") || isDefaultEntry("UPDDlg")) {
            // With no entry, or just the default one, the user gets a message and the answer is
            // false, with params left as they were.
            notAvailableYet(HKEXT(llr("ZE05MP05_I")));
            return false;
        }
        // The arguments go by position: the empty seventh value keeps its place so that 135
        // arrives as the eighth.
        EntryCall c{{gui::windowValue(appWindow()), xb::Value(dbe::SELECT("UD")), xb::Value(0), params, captions,
                     xb::Value(true), xb::Value(), xb::Value(135)},
                    appWindow(),
                    nullptr};
        return callEntry("UPDDlg", c).logical();
    };
    s.refreshMain = [] { AktPyxDt(); };
    // Usually runs inside the menu entry of the period change, the case for which Z_HPTMNU retires
    // menus instead of deleting them. An application window that is no dialog is passed over.
    s.rebuildMenu = [] {
        if (auto* d = dynamic_cast<gui::XbpDialog*>(appWindow())) Z_HPTMNU(gui::menuBar(d));
    };
    // Notes the focus now and returns a function that gives it back later, provided the window
    // still exists by then.
    s.holdFocus = [] {
        gui::XbpWindow* focus = gui::SetAppFocus();
        return std::function<void()>([focus] {
            if (focus && gui::isLive(focus)) gui::SetAppFocus(focus);
        });
    };
    setPeriodChangeServices(std::move(s));
}

void Z_HPTMNU(gui::XbpMenuBar* bar) {
    if (!bar) return;
    // With no menu action running, leftovers of an earlier rebuild can go at once.
    if (gBlockDepth == 0) deleteRetired();
    // Items count from 1, so the first is removed until none is left. The submenu pointer has to
    // be fetched before delItem, after which the item can no longer be asked.
    while (bar->numItems() > 0) {
        gui::XbpMenu* sub = bar->getItem(1)->submenu;
        bar->delItem(1);
        // Kept for later, not deleted, since the running action may belong to this menu. After a
        // rebuild outside a menu action they wait for the next rebuild or the next action to end.
        if (sub) gRetired.push_back(sub);
    }

    // Worked out once for the whole build: the entries keep this state until the next rebuild,
    // which is why a change of period or user needs one.
    const bool clock = AktPeri && right(5, 1);

    // The actions read u_ID and c_UsrID when they are chosen, not now. The F8 entry closes the
    // program only if StUhrKom returned true.
    addMenu(bar, "ZEHM01MP_I",
            {
                {"ZE01MP01_I", ctrlHint("+N"), [] { StUhrKom(); }, clock},
                {"ZE01MP02_I", ctrlHint("+N"), [] { StUhrKom(); }, clock},
                {"ZE01MP03_I", ctrlHint("+S"), [] { StUhrGeh(); }, clock},
                {"ZE01MP11_I", "F8", [] { if (StUhrKom()) postClose(); }, clock},
                {"ZE01MP12_I", "F9", [] { NurBuchen(xz_SMnuWVg); }, clock},
                {"ZE01MP13_I", "F10", [] { AktBI(appWindow()); }, clock},
                {"ZE01MP14_I", "F12", [] { AnAbInf(appWindow()); }, clock},
                {nullptr, {}, {}, true},
                {"ZE01MP04_I", "", [] { ZeitBu(textVar("u_ID", c_UsrID)); }, right(6, 1)},
                {"ZE01MP05_I", "", [] { TerminBu(textVar("u_ID", c_UsrID)); }, right(7, 1)},
                {"ZE01MP07_I", "", [] { StdZettel(appWindow()); }, right(8, 1)},
                {"ZE01MP08_I", "", [] { TBuVortragen(appWindow()); }, right(7, 3) && right(41, 2)},
                {nullptr, {}, {}, true},
                {"ZE01MP09_I", "", [] { BenutzerWechsel(false); }, true},
                {"ZE01MP10_I", "", [] { postClose(); }, true},
            });

    // A vector and not a fixed list, because the entry added next depends on l_MitIWp and is left
    // out altogether without it.
    std::vector<Item> reports = {
        {"ZE02MP01_I", "F2", [] { TagesBer(c_UsrID); }, right(20, 1)},
        {"ZE02MP02_I", "F3", [] { WochenBer(c_UsrID); }, right(20, 1)},
        {"ZE02MP03_I", "F4", [] { MonatsBer(c_UsrID); }, right(20, 1)},
        {"ZE02MP04_I", "F5", [] { PrjBerDlg(); }, right(20, 2)},
    };
    if (logicalVar("l_MitIWp")) reports.push_back({"LW01MP11_I", "", [] { iWrtgPtk(); }, right(17, 1)});
    reports.push_back({nullptr, {}, {}, true});
    reports.push_back({"ZE02MP05_I", ctrlHint("+F2"), [] { attendanceOfToday(); }, AktPeri && right(21, 1)});
    reports.push_back({"MONATSANWESENHEITSLISTE", "", [] { MoAnwLi(); }, right(24, 1)});
    reports.push_back({"ZE02MP10_I", "", [] { TermBuUe(textVar("u_ID", c_UsrID)); }, right(41, 1)});
    reports.push_back({"ZE02MP09_I", "", [] { KstUmbLi(HKEXT(llr("ZE02MP09_I"))); }, right(41, 1)});
    reports.push_back({nullptr, {}, {}, true});
    // The right is asked when the entry is chosen: with it an empty id is handed over, without it
    // the user's own.
    reports.push_back({"ZE02MP07_I", "", [] { BuchgPtk(right(41, 1) ? std::string() : c_UsrID); }, right(20, 1)});
    addMenu(bar, "ZEHM02MP_I", reports);

    // The raw value is needed because the first send entry is tied to exact values: 1 and 3 enable
    // it, 2 does not.
    const int wf = RECHT(27);
    addMenu(bar, "ZEHM03MP_I",
            {
                {"Z4IS32", "", [] { PostDlg(); }, right(27, 1)},
                {nullptr, {}, {}, true},
                {"Z4IS33", "", [] { WflSendUI(true); }, wf == 1 || wf == 3},
                {"Z4IS34", "", [] { WflSendUI(false); }, right(27, 2)},
            });

    addMenu(bar, "ZEHM04MP_I",
            {
                // The user form runs beside the main window: started, not waited for.
                {"ZE04MP01_I", "",
                 [] {
                     // The id is read before posting and travels as a copy, so a later change of
                     // u_ID does not alter which user the form opens.
                     const std::string id = textVar("u_ID", c_UsrID);
                     gui::postToGuiThread([id] { UserSDDlg(id); });
                 },
                 logicalVar("Supervisor") || right(51, 1)},
                {"ZE04MP02_I", "", [] { Gruppen(); }, right(43, 2)},
                {nullptr, {}, {}, true},
                {"ZE04MP03_I", "", [] { ProjSDDlg(); }, right(52, 1)},
            });

    // The help scope is a named local so that it lives until PeriWechsel returns; an unnamed
    // temporary would end at once and F1 would lose the topic.
    addMenu(bar, "ZEHM05MP_I",
            {
                {"ZE05MP01_I", "", [] { KwAendern(appWindow()); }, xPWUee},
                {nullptr, {}, {}, true},
                {"ZE05MP05_I", "", [] { HelpTopicScope help(PERIOD_TOPIC); PeriWechsel(); }, right(64, 1)},
                {nullptr, {}, {}, true},
                {"LREFK1STTN_I", "", [] { SysPar(); }, true},
            });

    // The three exchange entries hold their help scope in the same way, for the length of the
    // export or import.
    addMenu(bar, "ZEHM06MP_I",
            {
                {"ZE06MP05_I", "", [] { ZE_Chk(appWindow()); }, right(16, 1)},
                {nullptr, {}, {}, true},
                {"ZE06MP01_I", "", [] { HelpTopicScope help(EXCHANGE_TOPIC); ZBuExDlg(appWindow()); }, right(71, 1)},
                {"ZE06MP02_I", "", [] { HelpTopicScope help(EXCHANGE_TOPIC); ZBuImport("ZBU.IDD", appWindow()); },
                 right(71, 2)},
                {"ZE06MP03_I", "", [] { HelpTopicScope help(EXCHANGE_TOPIC); TBuImport("TBU.IDD", appWindow()); },
                 right(71, 2)},
                {nullptr, {}, {}, true},
                {"ZE06MP04_I", "", [] { ZneuNtx(); }, right(77, 1)},
            });

    // Help menu: the about text is composed now and kept with the entry.
    gAbout = composeAbout();
    // Title and text are copied into the entry's action, so it does not depend on gAbout or these
    // locals later.
    const std::string aboutTitle = llr("UBER_I") + " " + c_AppID + "...";
    auto* help = new gui::XbpMenu(bar);
    help->title = "?";
    help->create();
    help->addItem(gui::MenuItem{llr("HILFE_I") + "\tF1", block([] { AUFRUFHILFE_MENU(START_TOPIC); }), 0, 0});
    help->addItem(gui::MenuItem{"", {}, gui::XBPMENUBAR_MIS_SEPARATOR, 0});
    help->addItem(gui::MenuItem{aboutTitle,
                                block([aboutTitle, text = gAbout] { OK(aboutTitle, text, xb::Value(1), appWindow()); }),
                                0, 0});
    // Added last, so it stands at the end of the bar. It bypasses addMenu because "?" is no text
    // key.
    bar->addItem(help);
}

// Runs the command for a shortcut key; without a main window the application window serves as
// owner. The rights are tested at the moment of the key press, not taken from the last menu build.
void HPTMNU_TA(gui::XbpWindow* mainWindow, VYKsymbolleiste*, int key) {
    gui::XbpWindow* owner = mainWindow ? mainWindow : appWindow();
    // The clocking keys test the working period as their menu entries do: a
    // clock event by key must not land in another period's files.
    const auto clockKey = [] { return AktPeri && right(5, 1); };
    switch (key) {
        case KEY_F2:
            if (right(20, 1)) TagesBer(c_UsrID);
            return;
        case KEY_F3:
            if (right(20, 1)) WochenBer(c_UsrID);
            return;
        case KEY_F4:
            if (right(20, 1)) MonatsBer(c_UsrID);
            return;
        case KEY_F5:
            if (right(20, 2)) PrjBerDlg();
            return;
        case gui::xbeK_F8:
        case KEY_CTRL_N:
            // F8 and Ctrl+N both clock in; the key is compared last, so StUhrKom runs for either,
            // and the close follows only for F8 and only after it returned true.
            if (clockKey() && StUhrKom() && key == gui::xbeK_F8) gui::PostAppEvent(EVENT_CLOSE, {}, {}, owner);
            return;
        case KEY_F9:
            // Outside the working period NurBuchen refuses with its own message.
            if (right(5, 1)) NurBuchen(xz_SMnuWVg);
            return;
        case KEY_F10:
            if (clockKey()) AktBI(owner);
            return;
        case KEY_CTRL_F2:
            // Called without a test here, as it checks period and right itself.
            attendanceOfToday();
            return;
        case KEY_CTRL_S:
            if (clockKey()) StUhrGeh();
            return;
        case KEY_F12:
            if (clockKey()) AnAbInf(owner);
            return;
        default:
            // A key without a case is ignored.
            return;
    }
}

}  // namespace pyx::app
