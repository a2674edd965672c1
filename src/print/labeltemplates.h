#pragma once
// Named label templates: records of the file store whose id is the prefix,
// a four-digit number and ".LBL", listed by name, found by number and by
// name, created or copied through a small naming dialog and deleted with
// their files; and the key handler the label wizard shares with that dialog.
#include <string>
#include <vector>

#include "ui/wizard.h"

namespace pyx {
namespace gui {
class XbpCombobox;
class XbpSLE;
}
class PrEtDrAs;

// The trimmed names of the templates, sorted; {""} when there is none.
std::vector<std::string> DVNAMEN(int nArea, const std::string& cPrefix);
// The name of template nNr as stored, "" when there is none.
std::string DVBERINAME(int nArea, const std::string& cPrefix, int nNr);
// c_UsrP + the trimmed id of the template named cName (any case, outer
// blanks ignored), "" when none; the store stays on the template found.
std::string DVDATEI(int nArea, const std::string& cPrefix, const std::string& cName);

// The naming dialog of a new template or a copy.
class PrDVNa1g : public VykWizDlg {
public:
    PrDVNa1g(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    PrDVNa1g& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    gui::XbpSLE* BerName = nullptr;
};

// Opens the naming dialog (it stays open after the call returns).
void DVN1g(PrEtDrAs* oOwner, gui::XbpCombobox* oLBox, bool lNeu);
// The naming dialog open now, nullptr when none.
PrDVNa1g* shownNamingDialog();
// True when no template carries the name in the field (works in the
// selected area, the store).
bool DVN_CHECK(gui::XbpSLE* oSLE);
// True when the template record was added.
bool DVN_save(PrEtDrAs* oOwner, gui::XbpSLE* oSLE, gui::XbpCombobox* oLBox, bool lNeu);
// True when a template was deleted.
bool DVN_del(PrEtDrAs* oOwner, gui::XbpCombobox* oLBox);
// Esc: the cancel button; Ctrl+S: the forward or OK button.
void PEA_TA(VykWizDlg* dlg, int nKey);

namespace print {
// The number of a template id ("PRET0007.LBL" gives 7), 0 when it has none.
int templateNumber(const std::string& id, const std::string& cPrefix);
// The id of template n: prefix, four digits, ".LBL".
std::string templateId(const std::string& cPrefix, int n);
}  // namespace print

}  // namespace pyx
