#pragma once
// The subject label wizard: four pages over the wizard frame (template and
// preview, filter rows, copies, summary) that print subject labels from a
// named template through the label print job. It works on its own openings
// of the file store, the user table (alias EUD) and the subjects (EBZ), so
// the subject dialog's area is neither moved nor filtered.
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "print/labeljob.h"
#include "ui/wizard.h"

namespace pyx {
namespace gui {
class XbpStatic;
}

class PrEtDrAs : public VykWizDlg {
public:
    PrEtDrAs(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    PrEtDrAs& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    int IN_ = 0;  // the wizard's own work areas, 0 until opened
    int UD = 0;
    int BZ = 0;
    VykEtikett oEtikett;
};

// What the wizard's actions share while it is open.
struct LabelWizard {
    PrEtDrAs* oDlg = nullptr;
    std::vector<gui::XbpStatic*> aSeiten;
    int nSeite = 1;
    xb::Value aDatenFelder, aOperator, aLnk;
    gui::XbpWindow* oFocAlt = nullptr;
    int nAktBer = 0;
};

// Opens the wizard over the subject dialog; returns once it is shown.
void PrEtiDru(gui::XbpWindow* owner);
// The wizard open now, nullptr when none.
LabelWizard* shownLabelWizard();

bool PEA_use(bool lOpen, int& nIN, int& nUD, int& nBZ);
// One page forward (nRichtung 1) or back; true only for forward on the last page.
bool PEA_Seite(PrEtDrAs* oDlg, int& nSeite, const std::vector<gui::XbpStatic*>& aSeiten, int nRichtung,
               const xb::Value& aDatenFelder = {}, const xb::Value& aOperator = {});

// Reads page nSeite (1 to 3; 0 all) into the job, the description, the
// criteria rows and the copy mode.
void PEA_getVal(int nSeite, const std::vector<gui::XbpStatic*>& aSeiten, VykEtikett& oEtikett, std::string& cBeschr,
                xb::Value& aKrit, int& nArt);
bool PEA_INPCHK(PrEtDrAs* oDlg, int nSeite, const std::vector<gui::XbpStatic*>& aSeiten,
                const xb::Value& aDatenFelder, const xb::Value& aOperator);
void EDiNxtFld(gui::XbpWindow* control, const xb::Value& nAnz = {}, const xb::Value& lFocus = {});
void ENANXTFLD(gui::XbpWindow* control, const xb::Value& nAnz = {}, const xb::Value& nSkip = {},
               const xb::Value& nEnde = {});
void DISNXTFLD(gui::XbpWindow* control, const xb::Value& nAnz = {}, const xb::Value& nSkip = {},
               const xb::Value& nEnde = {});
void PEA_Druck(PrEtDrAs* oDlg, const std::vector<gui::XbpStatic*>& aSeiten, const xb::Value& aDatenFelder,
               const xb::Value& aLnk, const xb::Value& aOperator);
void PEA_Skip(bool lInit, VykEtikett& oEtikett);

}  // namespace pyx
