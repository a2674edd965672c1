#pragma once
// Copying a subject structure: one subject, or every subject of a name
// prefix, into new subjects under a new prefix, with up to three text
// replacements, optionally a new leader and a new set of booking groups.
#include <optional>
#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "subjects/subjecttools.h"

namespace pyx {
class DbComboBox;
}

namespace pyx::subjects {

class ProjektSD;

namespace layout {
class PrjStr_copy : public gui::XbpDialog {
public:
    PrjStr_copy(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
                std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    PrjStr_copy& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* InfoRa = nullptr;
    gui::XbpMLE* InfoMLE = nullptr;
    gui::XbpStatic *Bild = nullptr, *KopVonRa = nullptr, *KopVon = nullptr;
    DbComboBox* KopVonCB = nullptr;
    gui::XbpStatic* KopNach = nullptr;
    gui::XbpSLE* KopNach1 = nullptr;
    gui::XbpStatic *BetrInfo = nullptr, *GrupRa = nullptr;
    gui::XbpRadioButton *OriginRB = nullptr, *GrupWahlRB = nullptr;
    gui::XbpStatic *ProjLeitTxt = nullptr, *ProjLeitRa = nullptr, *ProjLeitNeu = nullptr;
    gui::XbpPushButton* BtnUsrWahl = nullptr;
    gui::XbpStatic *ErsetzeRa = nullptr, *ErsetzeDurch = nullptr;
    gui::XbpSLE *Ersetze1SLE = nullptr, *Ersatz1SLE = nullptr, *Ersetze2SLE = nullptr, *Ersatz2SLE = nullptr,
                *Ersetze3SLE = nullptr, *Ersatz3SLE = nullptr;
    gui::XbpPushButton *BtnOK = nullptr, *BtnCancel = nullptr;
};
}  // namespace layout

class PrjStr_copy : public layout::PrjStr_copy {
public:
    PrjStr_copy(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
                std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    PrjStr_copy& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    // State of one run.
    double PlNeuUsrNr = 0;
    GroupChoice choice;
    std::string BetrAlt = "x";
    std::string cUsrSelKrit = ".t.";
    std::string MitarbAuswahl;
    std::string titel;
    int UD_ = 0, BZ_ = 0;
    bool lGeaendert = false;
    bool ended = false;
};

// Copies as the dialog's fields say; false when a prefix was missing.
bool ProjKop(PrjStr_copy* oDlg, double PlNeuUsrNr, int UD_, int BZ_);
// Checks the source text of oBox and shows the source; the text now current.
std::string Betrgeaend(PrjStr_copy* oDlg, DbComboBox* oBox, int BZ_, int UD_, const std::string& BetrAlt);
// The booking groups of the copies, chosen in the rights dialog.
void Pk_GrpGewaehlt(PrjStr_copy* oDlg, const std::string& titel);

// The dialog while it is open (nullptr otherwise), for the tests.
PrjStr_copy* shownCopyDialog();

}  // namespace pyx::subjects
