#pragma once
// The timesheet window: the pending lines of this opening in a list, a
// toolbar for a new line, a continued line, a line after a break, lines from
// the working-time model, saving, moving and deleting. Application-modal;
// nothing reaches a table before the save.
#include <optional>

#include "timesheets/timesheetlines.h"
#include "ui/wizard.h"

namespace pyx {

class VYKsymbolleiste;
class VykXbpBrowse;

// Toolbar element ids (the first bitmap of each element).
inline constexpr int STZ_NEU = 374, STZ_PLUS = 377, STZ_PAUS = 401, STZ_VORT = 404, STZ_SPEICHERN = 408,
                     STZ_ERSTE = 383, STZ_VORIGE = 386, STZ_NAECHSTE = 389, STZ_LETZTE = 392, STZ_LOESCHEN = 380;

class StundenZettel : public VykWizDlg {
public:
    using VykWizDlg::VykWizDlg;
    ~StundenZettel() override;
    // The frame, sized to enclose its controls, at least 540 x 320.
    StundenZettel& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                          std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                          std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    TimesheetList liste;
    VykXbpBrowse* oBrowse = nullptr;
    VYKsymbolleiste* oSymbLei = nullptr;
    gui::XbpWindow* oFocAlt = nullptr;
    int UD_ = 0, BZ_ = 0, ZE_ = 0;
    int nAktBer = 0;
    bool closed = false;
};

// Opens the window owned by oParent; returns once it is shown (nullptr when
// the tables could not be opened).
StundenZettel* StdZettel(gui::XbpWindow* oParent);
// The window while it is open (nullptr otherwise).
StundenZettel* shownTimesheet();
// Deletes the current line after the question (the empty element: nothing).
void STZ_del(StundenZettel* oDlg);
// The close handler: with lines left asks whether to discard them; stores
// position, size and column widths, closes the tables and ends the window.
void StzEnde(StundenZettel* oDlg);
void STZ_TA(StundenZettel* oDlg, int nKey);
void STZ_Brw_TA(StundenZettel* oDlg, int nKey);
// Repaints the list after the pending list changed (row kept in range).
void stzRefresh(StundenZettel* oDlg, bool toLast = false);

namespace timesheets {
// Registers "StdZettel" over the entry's default.
void registerFolder();
}  // namespace timesheets

}  // namespace pyx
