#pragma once
// What the list windows (time bookings, appointments, timesheet, mailbox,
// attendance list) build alike: their place and column widths kept in
// run-time settings, the employee line under the toolbar, the status line,
// the toolbar's tips, actions and cursor buttons, its date search field, the
// parts that follow a resize, and the closing.
//
// The time-booking list and the appointment window are one kind, the
// employee list window (EmployeeListWin): one employee's records of a table
// in a modeless window, which its file gives only columns, buttons and keys.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/app.h"
#include "platform/gui/browse.h"
#include "platform/gui/constants.h"
#include "platform/gui/dialog.h"
#include "platform/gui/types.h"
#include "platform/xbase/value.h"
#include "ui/anchored.h"
#include "ui/placement.h"
#include "ui/stddlg.h"
#include "ui/toolbar.h"

namespace pyx {

class DTpSLE;
class VYKsymbolleiste;
class VykXbpBrowse;
class VykXbpStatic;

// Run-time settings are publics (platform/xbase/memvar.h); positions and
// sizes are kept as pairs (ui/placement.h).

// Where a list window opens: the position and size settings, which the first
// opening sets to the window centred over `over` and the size `first`; the
// size `fallback` when the size setting holds no pair; the position moved
// onto the screen.
struct SavedPlace {
    gui::Point pos;
    gui::Size size;
};
SavedPlace savedPlace(gui::XbpWindow* w, gui::XbpWindow* over, const char* posName, const char* sizeName,
                      gui::Size first, gui::Size fallback);
// On closing: the window's position and size, and the browse's column widths.
void keepPlace(gui::XbpWindow* w, const char* posName, const char* sizeName);
void keepColumnWidths(gui::XbpBrowse* b, const char* name);
// The browse's column widths as a setting (empty without a browse).
xb::Value columnWidths(gui::XbpBrowse* b);
// The column widths kept in the setting, those it lacks (or does not hold as
// numbers: 0) from the defaults.
std::vector<int> keptColumnWidths(const char* name, std::initializer_list<int> defaults);

// The names of the run-time settings a list window keeps its place in.
struct ListSettings {
    const char* pos;     // position {x, y}
    const char* size;    // size {w, h}
    const char* widths;  // the browse's column widths
};

// The end of a list window: its place and column widths kept, its tables
// closed by closeTables, the window ended with the focus and the work area
// of before its opening back.
void endListWindow(gui::XbpDialog* w, gui::XbpBrowse* b, const ListSettings& kept,
                   const std::function<void()>& closeTables, gui::XbpWindow* oFocAlt, int nAktBer);

// Windows closed from their own handlers, kept until the next opening of
// their kind frees them (never at program exit, after the toolkit is gone).
template <class W>
std::vector<std::unique_ptr<W>>& retiredWindows() {
    static auto& v = *new std::vector<std::unique_ptr<W>>;
    return v;
}
template <class W>
void retire(W* w) {
    retiredWindows<W>().emplace_back(w);
}
template <class W>
void freeRetired() {
    retiredWindows<W>().clear();
}

// A text field of the record an area stands on (empty for no area, a closed
// one, its end, or a field that is not text).
std::string textFieldOf(int area, const char* name);

// The employee line: 12-point blue text 8 pixels from the left edge and 32
// from the top, under the toolbar.
VykXbpStatic* makeUserLine(gui::XbpDialog* w);
// The status line along the bottom edge, left pixels in from the left.
VykXbpStatic* makeStatusLine(gui::XbpDialog* w, int left, const std::string& caption);

// The list's browse below the employee line, over the work area held in
// `area` (read at each use, so it must outlive the browse): the window's
// width, 62 pixels from the top and 22 from the bottom, a tab stop, a
// whole-row cursor; its first and last rows where goTop and goBottom put the
// area, which they find selected.
VykXbpBrowse* makeListBrowse(gui::XbpDialog* w, const int& area, std::function<void()> goTop,
                             std::function<void()> goBottom);
// A column's data read with that area selected; empty at the area's end.
std::function<xb::Value()> areaColumn(const int& area, std::function<xb::Value()> f);

// A toolbar button's tip: the text of key, then that of the key's name.
std::string toolTip(const char* key, const char* keyName);
// A toolbar button's action from a plain function.
gui::Callback toolAction(std::function<void()> f);
// The toolbar elements of the parts one after the other.
ToolbarElements joined(std::initializer_list<ToolbarElements> parts);
// The four cursor buttons (first, previous, next, last record), their tips
// the texts of those keys; a click hands the browse's move to step.
ToolbarElements cursorButtons(const char* first, const char* previous, const char* next, const char* last,
                              std::function<void(void (gui::XbpBrowse::*)())> step);

// The date search field on the toolbar's strip, behind its last button: its
// calendar button, its tip, the text marked when it gets the focus, today's
// date shown. A date taken goes to search, then the focus to the browse.
DTpSLE* makeDateSearch(VYKsymbolleiste* bar, int bufferLength, xb::Date shown,
                       std::function<void(xb::Date)> search, gui::XbpWindow* browse);

// A cursor button of the toolbar: the browse's move, shown at once, and the
// focus back on the browse.
void browseStep(gui::XbpBrowse* b, void (gui::XbpBrowse::*move)());

// A resize sizes the window's parts again, in the order given, those of them
// that exist by then (the parts are the window's own pointers to them).
template <class... Part>
void resizeParts(gui::XbpDialog* w, Part*&... parts) {
    w->resize = [... p = &parts](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        ((*p ? (void)(*p)->size() : void()), ...);
    };
}
// The first showing places the parts once and shows the window.
void firstShow(gui::XbpDialog* w);

// ---- The employee list window ----------------------------------------------------
// One employee's records in a modeless window: the employee line, the list,
// the status line, the toolbar with its date search. The derived window adds
// the work area of its records and what its own rules need.
class EmployeeListWin : public VykXbpDialog {
public:
    using VykXbpDialog::VykXbpDialog;

    VykXbpStatic* oUsr = nullptr;
    VykXbpBrowse* oBrowse = nullptr;
    VykXbpStatic* oStatus = nullptr;
    VYKsymbolleiste* oSymbLei = nullptr;
    DTpSLE* oDatSle = nullptr;
    int UD_ = 0, BZ_ = 0;
    std::string cUKz;
    xb::Date Datum;  // the date searched for last, today at the opening
    gui::XbpWindow* oFocAlt = nullptr;
    int nAktBer = 0;
    bool closed = false;
};

// A new employee list window of class W over the main window, 600 x 400 in
// 8-point type, not created yet.
template <class W>
W* newEmployeeListWin(gui::XbpWindow* main) {
    return new W(gui::AppDesktop(), main, std::nullopt, gui::Size{600, 400},
                 {{gui::XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}});
}

// What an employee list window's file gives its frame.
struct EmployeeListFrame {
    std::string title;
    const int* area = nullptr;  // the window's member holding the records' work area
    ListSettings kept;
    std::function<void(int)> key;   // the window's keys
    std::function<void()> close;    // the close box and Esc
};
// Creates the window at its kept place (centred over main the first time)
// with the employee line, today as the date searched for; the focus of the
// window selects the records' area.
void createEmployeeListWin(EmployeeListWin* w, gui::XbpWindow* main, const EmployeeListFrame& f);

// The list of the records' area under the employee line: goTop and goBottom
// its scope's ends, key the list's own keys, select the opening of a row;
// Tab goes on from it to the date search.
VykXbpBrowse* makeEmployeeList(EmployeeListWin* w, const int& area, std::function<void()> goTop,
                               std::function<void()> goBottom, std::function<void(int)> key,
                               std::function<void()> select);

// The toolbar of the elements, 32 x 24 pixel buttons, those ids whose right
// is false disabled.
VYKsymbolleiste* makeEmployeeToolbar(EmployeeListWin* w, const ToolbarElements& el,
                                     std::initializer_list<std::pair<int, bool>> enabled);

// The date search behind the toolbar's buttons: the date taken becomes the
// window's date and search finds it.
DTpSLE* makeEmployeeDateSearch(EmployeeListWin* w, int bufferLength, std::function<void()> search);

// The keys both employee list windows share: Ctrl+F to the date search,
// Ctrl+O the change of employee (changeId), Insert and Ctrl+N a new record
// (newId), Esc closes. False for any other key.
bool employeeListKey(EmployeeListWin* w, int nKey, int newId, int changeId);

// Shows the window built: its parts follow a resize, placed once.
void showEmployeeListWin(EmployeeListWin* w);

}  // namespace pyx
