#pragma once
// What the week and month report windows share: their state, the look of
// their fixed layouts, the toolbar with its date field and keys, the
// remembered place, the employee choice and the close.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gui/constants.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "reports/dayfigures.h"
#include "reports/namedstatics.h"
#include "ui/toolbar.h"

namespace pyx {
class VYKsymbolleiste;
}

namespace pyx::reports {

// The state the handlers of a report window share.
struct ReportWindowState {
    ReportAreas areas;
    xb::Date Datum;
    std::string cUKz;
    gui::XbpSLE* oDatSLE = nullptr;
    gui::XbpWindow* oFocAlt = nullptr;
    VYKsymbolleiste* toolbar = nullptr;
};

// Toolbar ids.
inline constexpr int WOB_USER = 350, WOB_FIRST = 353, WOB_PREV = 356, WOB_NEXT = 359, WOB_TODAY = 362,
                     WOB_PRINT = 365, WOB_FIND = 411;

// ---- The fixed layouts -------------------------------------------------------------

// A report window's fixed layout: a dialog whose statics are kept by
// member name and made when the dialog is created.
class ReportLayout : public gui::XbpDialog, public NamedStatics {
public:
    // The given place and size, else the layout's own; the layout's font
    // after the given presentation parameters; hidden unless asked.
    ReportLayout(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                 std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible, gui::Point ownPos,
                 gui::Size ownSize, const std::string& title);
    ReportLayout& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                         std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                         std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
};

namespace look {
inline constexpr int kLeft = gui::XBPSTATIC_TEXT_LEFT | gui::XBPSTATIC_TEXT_VCENTER;
inline constexpr int kCenter = gui::XBPSTATIC_TEXT_CENTER | gui::XBPSTATIC_TEXT_VCENTER;
inline constexpr int kRight = gui::XBPSTATIC_TEXT_RIGHT | gui::XBPSTATIC_TEXT_VCENTER;
inline constexpr int kTitleBar = gui::XBPSYSCLR_ACTIVETITLE, kTitleText = gui::XBPSYSCLR_ACTIVETITLETEXT;

inline gui::PresParams pp(std::initializer_list<std::pair<int, xb::Value>> l) {
    return gui::PresParams(l.begin(), l.end());
}
}  // namespace look

// The caption of a member static, when the layout has it.
void caption(NamedStatics* d, std::string_view name, const std::string& text);

// Sizes a created report window to its controls and the toolbar's room, and
// freezes that size; returns it.
gui::Size freezeReportSize(gui::XbpDialog* d);

// Font, title, icon and frame buttons of a report window.
void dressReportWindow(gui::XbpDialog* d, gui::XbpWindow* main, const std::string& title);

// The place remembered in the per-user setting `var`; when none is, the
// place that centres the window over `over` (the desktop when null), which
// becomes the remembered one.
gui::Point rememberedPlace(const char* var, gui::XbpDialog* d, gui::XbpWindow* over);

// ---- The toolbar -------------------------------------------------------------------

// The tooltip keys and the actions of a report window's toolbar.
struct ReportToolbar {
    const char *userTip, *firstTip, *prevTip, *nextTip, *todayTip, *findTip;
    std::function<void()> user, first, prev, next, today, print;
    std::function<void()> printAll;  // the month window's second print; none in the week window
    const char* printAllTip = nullptr;
};

// The toolbar's elements in the windows' order: employee, period paging,
// print (and the second print), and the focus toggle of the date field.
ToolbarElements reportToolbarElements(ReportWindowState& s, gui::XbpDialog* d, const ReportToolbar& t);

// The date field on a report window's toolbar: its whole text marked on
// focus; on leaving, the typed date checked and, when it reads as a date,
// handed on.
gui::XbpSLE* makeDateField(VYKsymbolleiste* bar, std::function<void(xb::Date)> onDate);

// The keys both report windows share: arrows page, Ctrl+F/O/P search, choose
// the employee and print through the toolbar; Esc closes the window.
void reportWindowKey(VYKsymbolleiste* toolbar, gui::XbpWindow* win, int key);

// The keyboard handler (`onKey` with the key code) and the close handler of
// a report window; the close remembers the window's place in `posVar`,
// ends the window and closes its tables.
void installReportHandlers(gui::XbpDialog* d, ReportWindowState& s, const char* posVar,
                           std::function<void(int)> onKey);

// The resize handler: the toolbar follows the window's size.
void installReportResize(gui::XbpDialog* d, ReportWindowState& s);

// ---- Employee choice and notices ---------------------------------------------------

// The employee search over the window's user table; on a choice the window
// names the employee and `refill` shows the same period for him.
void chooseReportEmployee(gui::XbpDialog* d, NamedStatics* n, ReportWindowState& s,
                          const std::function<void()>& refill);

// A notice over the report window, titled with the window's title key.
void reportNotice(gui::XbpDialog* d, const char* titleKey, const std::string& text);

}  // namespace pyx::reports
