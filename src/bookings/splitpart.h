#pragma once
// The split part dialog: one part of a booking being split, given by its
// end time, its duration or its percentage of the booking; the other two
// values follow, the part is kept inside the booking and written into the
// parts list, and the next part is prepared or, at the booking's end, the
// dialog closes. It writes no table.
#include <array>
#include <string>
#include <vector>

#include "bookings/split.h"
#include "dialogs/dlgkeys.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

namespace pyx {

class BetreffSLE;

// {the booking's subject has BTYP 2, its number}
struct OrigSubject {
    bool type2 = false;
    double nr = 0;
};

namespace layout {
// The layout: controls in tab order, placeholder texts and actions.
// BtnOK and BtnCancel come from OkCancelDialog.
class Teilbuchung : public OkCancelDialog {
public:
    Teilbuchung(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                std::optional<bool> visible = {});
    Teilbuchung& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* TitelHg = nullptr;
    gui::XbpStatic* Titel = nullptr;
    gui::XbpStatic* SubTitel = nullptr;
    gui::XbpStatic* obLinie = nullptr;
    gui::XbpStatic* Bild = nullptr;
    gui::XbpStatic* vonZBez = nullptr;
    gui::XbpSLE* vonZ = nullptr;
    gui::XbpStatic* Restzeit = nullptr;
    gui::XbpStatic* BetreffBez = nullptr;
    BetreffSLE* Betreff = nullptr;
    gui::XbpStatic* DauerBez = nullptr;
    gui::XbpSLE* Dauer = nullptr;
    gui::XbpCheckbox* kDauer1g = nullptr;
    gui::XbpStatic* bisZBez = nullptr;
    gui::XbpSLE* bisZ = nullptr;
    gui::XbpPushButton* BtnBuEndZ = nullptr;
    gui::XbpCheckbox* kEndZ1g = nullptr;
    gui::XbpStatic* ProzBez = nullptr;
    gui::XbpSLE* Prozent = nullptr;
    gui::XbpCheckbox* kInfo1g = nullptr;
    gui::XbpStatic* BuInfoFn = nullptr;
    gui::XbpMLE* BuInfoTxt = nullptr;
    gui::XbpStatic* unLinie = nullptr;
};
}  // namespace layout

// The logic class: fixed at the size it was created with.
class Teilbuchung : public layout::Teilbuchung {
public:
    using layout::Teilbuchung::Teilbuchung;
    Teilbuchung& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    // The values the controls' actions share while the dialog is open.
    std::array<std::string, 6> aFldInh;  // start, subject, duration, end, percentage, info
    std::string cVonZ, cBisZ, cBuD, cRestD, cTeilVonZ;
    int nBrwZe = 1;
    bool lNeu = false;
    bool lBErfErl = false;
    bool lBAktInfs = false;
    PartsList* parts = nullptr;
    ZeitBuTeilen* split = nullptr;
    gui::Point* ZBu1gPos_ = nullptr;
    OrigSubject aOrigBetr;
    int UD_ = 0, BZ_ = 0;
    bool closed = false;
    void showValues();
    void takeValues();
};

// The percentage of a duration against the booking's, three characters,
// right-aligned; "  0" for a booking without minutes.
std::string splitPercent(const std::string& duration, const std::string& bookingDuration);

// Saves the part into the parts list (see the header comment); true when the
// dialog is to close. dlg owns the messages (may be nullptr).
bool ZBT1gSave(gui::XbpWindow* dlg, bool& lNeu, PartsList& parts, int& nBrwZe, std::array<std::string, 6>& aFldInh,
               const std::string& cVonZ, const std::string& cBisZ, const std::string& cBuD, std::string& cRestD,
               const std::string& cTeilVonZ, int UD_, int BZ_, const OrigSubject& aOrigBetr);

// Tests the duration field on leaving it and fills in end and percentage.
bool ZBTChkD(Teilbuchung* dlg, gui::XbpSLE* field, const std::string& cBuD, const std::string& cRestD,
             gui::XbpWindow* nextFocus);

// Opens the part dialog for the parts list's current row and returns at
// once; it runs in the split dialog's event loop.
void ZBuTeil1g(ZeitBuTeilen* split, PartsList& parts, const std::string& cVonZ, const std::string& cBisZ,
               const std::string& cBuD, int BZ_, int UD_, gui::Point& ZBu1gPos, const OrigSubject& aOrigBetr);

void ZBT1_TA(Teilbuchung* dlg, int nKey);
void ZBT1gEnde(Teilbuchung* dlg, gui::XbpWindow* oFocAlt);

// The part dialog while it is open (nullptr otherwise).
Teilbuchung* shownSplitPartDialog();

}  // namespace pyx
