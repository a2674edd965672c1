#pragma once
// The timesheet entry dialog: one working span of one day, with an optional
// break inside it, for one employee or a selection, on one subject. OK turns
// the entry into pending lines of the timesheet window; nothing is written
// to a table here. The layout class places every control with its German
// default text; the logic class reads the window's current line, binds the
// fields, attaches the field checks and runs OK.
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/browse.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"
#include "timesheets/timesheetsave.h"

namespace pyx {

class DTpSLE;
class StundenZettel;

namespace layout {

class StdZettBe : public gui::XbpDialog {
public:
    StdZettBe(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
              std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    StdZettBe& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                      std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                      std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* TitelHg = nullptr;
    gui::XbpStatic* Titel = nullptr;
    gui::XbpStatic* SubTitel = nullptr;
    gui::XbpStatic* Bild = nullptr;
    gui::XbpStatic* obLinie = nullptr;
    gui::XbpStatic* IdBez = nullptr;
    gui::XbpSLE* ID = nullptr;
    gui::XbpPushButton* BtnUsrWahl = nullptr;
    gui::XbpStatic* DtBez = nullptr;
    DTpSLE* Dt = nullptr;
    gui::XbpPushButton *DtMo = nullptr, *DtDi = nullptr, *DtMi = nullptr, *DtDo = nullptr, *DtFr = nullptr,
                       *DtSa = nullptr, *DtSo = nullptr;
    gui::XbpStatic* vonZBez = nullptr;
    gui::XbpStatic* DauerBez = nullptr;
    gui::XbpStatic* bisZBez = nullptr;
    gui::XbpStatic* SpUebAZ = nullptr;
    gui::XbpStatic* SpUebPa = nullptr;
    gui::XbpSLE *vonZ = nullptr, *Dauer = nullptr, *bisZ = nullptr;
    gui::XbpSLE *PvonZ = nullptr, *PDauer = nullptr, *PbisZ = nullptr;
    gui::XbpCheckbox* kDauer1g = nullptr;
    gui::XbpStatic* BetreffBez = nullptr;
    gui::XbpCombobox* Betreff = nullptr;
    gui::XbpStatic* BuInfoFn = nullptr;
    gui::XbpMLE* BuInfoTxt = nullptr;
    gui::XbpStatic* unLinie = nullptr;
    gui::XbpCheckbox* kPause1g = nullptr;
    gui::XbpPushButton* BtnOK = nullptr;
    gui::XbpPushButton* BtnCancel = nullptr;

    // The weekday buttons, Monday first.
    std::vector<gui::XbpPushButton*> weekdayButtons() const { return {DtMo, DtDi, DtMi, DtDo, DtFr, DtSa, DtSo}; }
    // Every control in member order.
    std::vector<gui::XbpWindow*> controls() const;
};

}  // namespace layout

class StdZettBe : public layout::StdZettBe {
public:
    using layout::StdZettBe::StdZettBe;
    // The layout's window, fixed at the size that just encloses its controls.
    StdZettBe& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                      std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                      std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    // State of one open dialog.
    TimesheetEntry aInh;
    double UNr = 0;
    int nUsrMng = 0;
    std::string cUsrK;
    bool lNeu = true;
    int nArZe = 1;
    int nMode = 0;
    bool ErfErl = false;
    bool dateRight = false;
    int UD_ = 0, BZ_ = 0;
    StundenZettel* oWin = nullptr;
    gui::XbpWindow* oFocAlt = nullptr;
    bool ended = false;
    // The subject field's entry text.
    std::string subjectText() const;
};

// Opens the dialog on the current line of the window's list (see the modes
// of the window) and returns once it is shown.
void StdZett1g(StundenZettel* oDlg, gui::XbpBrowse* oBrowse, int BZ_, int UD_, int nMode);
// The dialog while it is open (nullptr otherwise).
StdZettBe* shownTimesheetEntry();
void ST1_TA(StdZettBe* oDlg, int nKey);
// The employee search; true when at least one employee was chosen.
bool StzUsrW(StdZettBe* oDlg, int UD_, int& nUsrMng, std::string& cUsrK, double& UNr);
void STZ1gEnde(StdZettBe* oDlg, gui::XbpWindow* oFocAlt);
// OK: the entry into lines (messages for refused entries); true when taken.
bool Stz1gSave(StdZettBe* oDlg);
// The day a weekday button (0 Monday .. 6 Sunday) stands for: the latest day
// of that weekday that is not after today.
xb::Date stzWeekdayDate(int weekday, xb::Date today);

// The field checks, run when the field is left towards `target`.
void STZCHKU(StdZettBe* oDlg, int UD_, int& nUsrMng, std::string& cUsrK, double& UNr, gui::XbpWindow* target);
void STZCHKV(StdZettBe* oDlg, gui::XbpSLE* f, gui::XbpWindow* target);
bool STZCHKD(StdZettBe* oDlg, gui::XbpSLE* f, gui::XbpWindow* target);
void STZCHKB(StdZettBe* oDlg, gui::XbpSLE* f, gui::XbpWindow* target);
void STZCHKPV(StdZettBe* oDlg, gui::XbpSLE* f, gui::XbpWindow* target);
bool STZCHKPD(StdZettBe* oDlg, gui::XbpSLE* f, gui::XbpWindow* target);
void STZCHKPB(StdZettBe* oDlg, gui::XbpSLE* f, gui::XbpWindow* target);

}  // namespace pyx
