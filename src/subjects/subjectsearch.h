#pragma once
// The subject search dialog: five kinds of search over the subject table,
// stepping through the matches and accepting a subject the user may book.
#include <optional>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"
#include "subjects/subjecttools.h"

namespace pyx::subjects {

namespace layout {
class ProjektSu : public gui::XbpDialog {
public:
    ProjektSu(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
              std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ProjektSu& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                      std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                      std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic *BildHg = nullptr, *SuchTitel = nullptr, *SuchUntertitel = nullptr, *SuchSymbol = nullptr;
    gui::XbpStatic* SuchArtRa = nullptr;
    gui::XbpCombobox* SuchArtCB = nullptr;
    gui::XbpStatic* SuchTxtRa = nullptr;
    gui::XbpSLE* SuchTxt = nullptr;
    gui::XbpPushButton* BtnSuchen = nullptr;
    gui::XbpStatic *SuchErgRa = nullptr, *gefBez = nullptr, *gefInfo1 = nullptr, *gefInfo2 = nullptr;
    gui::XbpStatic* UnLinie = nullptr;
    gui::XbpPushButton *BtnOK = nullptr, *BtnCancel = nullptr;
};
}  // namespace layout

class ProjektSu : public layout::ProjektSu {
public:
    using layout::ProjektSu::ProjektSu;
    ProjektSu& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                      std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                      std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    int nBZ = 0;
    bool lGefunden = false;
    bool lEverFound = false;  // a subject was found in the last step
};

// One search step of the open dialog; true when a bookable subject was found.
bool ProjSuche(ProjektSu* oMod, bool lGefunden, const xb::Value& lMitStatusChk = {});

// The search dialog while it is open (nullptr otherwise), for the tests.
ProjektSu* shownSearchDialog();

}  // namespace pyx::subjects
