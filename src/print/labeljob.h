#pragma once
// The label print job: the records of the current work area printed as
// labels of a label project, one or more per record, from report variables
// only; the choice of preview, print or design; and the wrappers that fetch
// the template from the store before and store a design back after.
#include <functional>
#include <string>

#include "platform/xbase/value.h"

namespace pyx {
namespace gui {
class XbpWindow;
}

class VykEtikett {
public:
    explicit VykEtikett(gui::XbpWindow* owner = nullptr) { init(owner); }
    // Every member back to its default, with the owner given.
    void init(gui::XbpWindow* owner);
    // With a skipBlock: that block alone. Without: the first call (lInit)
    // stays on the current record, every later one moves one forward.
    void skip(bool lInit);

    gui::XbpWindow* oOwner = nullptr;
    int hWnd = 0;                    // parent of the layer's windows (0: the application window)
    std::string cVorlage;            // template file; holding "*" a mask for the file dialog
    std::string cVorlagename;        // display name: title of the choice box and the designer
    xb::Value acBtnTxt;              // {preview, print, design, cancel} or nil
    bool lVorschau = true;
    bool lAusgabewahl = true;
    bool lGestaltbar = true;
    std::string Druckbedingung;      // "" counts as true
    std::string Laufbedingung;       // "" counts as true
    int nKopien = 1;
    std::function<int()> copyBlock;  // labels of the current record, in place of nKopien
    std::function<void(bool, VykEtikett&)> skipBlock;
    xb::Value aZusatzVar;            // rows {name, type letter, value expression}
    xb::Value cargo;
};

// 1 when cVorlage is empty, 2 when the file is missing and may not be
// designed (nothing shown in either case), else 0.
int DBETIKETT(VykEtikett& o);
void DbEGestalten(VykEtikett& o);
void DbEDruck(VykEtikett& o);
// The same with the template store around: cVorlage names a file in c_UsrP
// whose bare name is its id in the store.
void ZDbEGestalten(VykEtikett& o);
void ZDBEDRUCK(VykEtikett& o);

namespace print {
// Makes sure the user directory holds the template of that id: the store's
// content when the file is missing or empty (also without a server, where
// the store is not fetched), else the shipped subject label. True when a
// non-empty file is there.
bool ensureLabelFile(const std::string& id);
// The shipped subject label (resources/reports/PRET.LBL), "" when missing.
std::string shippedLabel();
}  // namespace print

}  // namespace pyx
