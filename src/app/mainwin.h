#pragma once
// The main window: the application window for the whole run. A column of
// large clocking buttons at the left (begin an activity, booking info, end the
// activity) with the clock and the running duration, the logo at the bottom
// right and the status bar along the bottom edge.
//
//   layout::PYX   the window body (every control)
//   NewForm       the window object itself; holds the tooltip thread
//   Statusleiste  the status bar: three statics on the drawing area
//
// The window's cargo cannot hold an object, so what the program keeps "in the
// cargo" has members of its own: NewForm::oStatusLeiste (the status bar) and
// NewForm::oDatum (the date label, kept with AktZeit). AktDauer's cargo holds
// the start time "hh:mm" of the running booking, or "".
#include <memory>
#include <optional>
#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "ui/anchored.h"
#include "ui/tooltip.h"
#include "ui/vykbutton.h"

namespace pyx::app {

// Program-wide colours of the main window (RGB codes).
int mainBlue();        // 0, 106, 211
int mainLightGrey();   // QV_BtnHgF: 240, 240, 240

namespace layout {

class PYX : public gui::XbpDialog {
public:
    // Defaults: parent the desktop, position {210, 140}, size {460, 330},
    // not visible; "8.Arial" is appended to the presentation parameters.
    PYX(gui::XbpWindow* oParent = nullptr, gui::XbpWindow* oOwner = nullptr, std::optional<gui::Point> aPos = {},
        std::optional<gui::Size> aSize = {}, gui::PresParams aPP = {}, std::optional<bool> lVisible = {});
    // Creates the dialog, then the controls; EZB3 starts disabled.
    PYX& create(gui::XbpWindow* oParent = nullptr, gui::XbpWindow* oOwner = nullptr,
                std::optional<gui::Point> aPos = {}, std::optional<gui::Size> aSize = {},
                std::optional<gui::PresParams> aPP = {}, std::optional<bool> lVisible = {}) override;

    // Owned by the drawing area.
    VykXbpStatic* Logo = nullptr;
    VykXbpStatic* BuBtn_Ra = nullptr;
    VykPushButton* EZB1 = nullptr;
    VykPushButton* EZB2 = nullptr;
    VykPushButton* EZB3 = nullptr;
    VykPushButton* EZB4 = nullptr;  // declared only
    gui::XbpStatic* EZB5 = nullptr;
    gui::XbpStatic* AktZeit = nullptr;  // child of EZB5
    gui::XbpStatic* AktDauer = nullptr;
};

}  // namespace layout

class Statusleiste;

class NewForm : public layout::PYX {
public:
    NewForm(gui::XbpWindow* oParent = nullptr, gui::XbpWindow* oOwner = nullptr, std::optional<gui::Point> aPos = {},
            std::optional<gui::Size> aSize = {}, gui::PresParams aPP = {}, std::optional<bool> lVisible = {});
    ~NewForm() override;
    NewForm& create(gui::XbpWindow* oParent = nullptr, gui::XbpWindow* oOwner = nullptr,
                    std::optional<gui::Point> aPos = {}, std::optional<gui::Size> aSize = {},
                    std::optional<gui::PresParams> aPP = {}, std::optional<bool> lVisible = {}) override;

    // The tooltip thread of the GUI thread (set and started by the completion;
    // the program's end ends it, the window itself outlives the end).
    std::shared_ptr<VykTooltip> oTooltip;
    // The status bar (the window's cargo in the program's terms).
    std::unique_ptr<Statusleiste> oStatusLeiste;
    // The date label (AktZeit's cargo in the program's terms); owned by the
    // drawing area.
    VykXbpStatic* oDatum = nullptr;
};

class Statusleiste {
public:
    // Makes the three statics on the window's drawing area (not created).
    explicit Statusleiste(gui::XbpDialog* oDlg);
    Statusleiste(const Statusleiste&) = delete;
    Statusleiste& operator=(const Statusleiste&) = delete;

    int nLeistenhoehe = 22;
    int nAUb = 0;   // drawing-area width - 120
    int nAPb = 120;
    gui::XbpStatic* Leiste = nullptr;         // owned by the drawing area
    gui::XbpStatic* AktUserStatus = nullptr;  // owned by Leiste
    gui::XbpStatic* ArbPlatz = nullptr;       // owned by Leiste

    Statusleiste& create();
    // Follows the drawing area's current size.
    Statusleiste& resize(gui::XbpDialog* oDlg);
    gui::Size size() const { return aGr; }

protected:
    gui::Size aGr;
};

// The date label's text of today: weekday, a blank, the day without leading
// blanks, the text of A00T00, the month name, the year in five characters.
std::string dateLabelText();

// The main window as the application window, nullptr when it is another.
NewForm* mainWindow();

}  // namespace pyx::app
