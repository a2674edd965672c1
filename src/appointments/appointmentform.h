#pragma once
// The single appointment dialog: a new appointment of the shown employee, or
// a change of the one on which the appointment table stands. A change holds
// the record lock from opening until the dialog closes, by whatever path.
// Application-modal; TERMBU1G returns as soon as the dialog is shown.
#include <optional>
#include <string>
#include <vector>

#include "bookings/subjectcheck.h"
#include "dialogs/dlgkeys.h"
#include "platform/gui/browse.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

namespace pyx {

class BetreffSLE;
class DTpSLE;

namespace layout {

// The layout: every control with its placeholder text, nothing checked.
class TermB1g : public OkCancelDialog {
public:
    TermB1g(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
            std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    TermB1g& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                    std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                    std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* Mitarbeiter = nullptr;
    gui::XbpStatic* TBu1gRt = nullptr;
    gui::XbpStatic* BetreffBez = nullptr;
    BetreffSLE* Betreff = nullptr;
    gui::XbpStatic* RaBetrInfo = nullptr;
    gui::XbpStatic* BetrInfo1 = nullptr;
    gui::XbpStatic* BetrInfo2 = nullptr;
    gui::XbpStatic* vonDtBez = nullptr;
    DTpSLE* vonDt = nullptr;
    gui::XbpStatic* bisDtBez = nullptr;
    DTpSLE* bisDt = nullptr;
    gui::XbpStatic* Zuletzt = nullptr;
};

}  // namespace layout

class TermB1g : public layout::TermB1g, public SubjectInfoLines {
public:
    TermB1g(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
            std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ~TermB1g() override;
    TermB1g& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                    std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                    std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    int SE_ = 0;
    bool lVonReOK = true;
    bool lBisReOK = true;

    // Working values of the open dialog.
    bool lNeu = false;
    bool geaendert = false;
    bool lPrjErfErl = false;
    xb::Date dVon, dBis, dVonA, dBisA;
    std::string BetrAlt;
    std::string UsrKz_;
    int BZ_ = 0, UD_ = 0;
    xb::Date closing;
    int64_t lockedRec = 0;  // the record a change holds locked (0: none)
    gui::XbpWindow* oFocAlt = nullptr;
    gui::XbpBrowse* oBrowse = nullptr;
    std::optional<gui::Point>* pos = nullptr;
    bool ended = false;
};

void TERMBU1G(gui::XbpWindow* oOwner, gui::XbpBrowse* oBrowse, bool lNeu_, const std::string& UsrKz_, int SE_,
              int BZ_, int UD_, std::optional<gui::Point>& TBu1gPos_, xb::Date dZKtoPer_);
// The checks and the write of OK; true when the dialog may close.
bool TBU1GSAVE(TermB1g* oDlg, gui::XbpBrowse* oBrowse, bool lNeu_, const std::string& UsrKz_, xb::Date dVon,
               xb::Date dVonA, xb::Date dBis, xb::Date dBisA, const std::string& cBez, const std::string& BetrAlt,
               double nNr);
// Releases the lock of a change, ends the dialog, the focus to oFocAlt.
void TBU1GENDE(TermB1g* oDlg, gui::XbpWindow* oFocAlt);
// The dialog while it is open (nullptr otherwise).
TermB1g* shownAppointmentDialog();

}  // namespace pyx
