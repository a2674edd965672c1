#pragma once
// The clock-out window: the booking just ended, the day total and the
// user's presence and absence note, which OK saves when it was changed.
// GEHT shows it for a number of seconds unless the user holds it.
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dlgkeys.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

namespace pyx {

class VykXbpStatic;

namespace layout {

// BtnOK and BtnCancel come from OkCancelDialog.
class GehtInfo : public OkCancelDialog {
public:
    GehtInfo(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    GehtInfo& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* TitelHG = nullptr;
    gui::XbpStatic* BuAktionInfo = nullptr;
    gui::XbpStatic* UsrFullName = nullptr;
    gui::XbpStatic* BuDatenRahmen = nullptr;
    gui::XbpStatic* BuStaRa = nullptr;
    gui::XbpStatic* LetztBetreff = nullptr;
    gui::XbpStatic* BuZeit = nullptr;
    gui::XbpStatic* LetztDRa = nullptr;
    gui::XbpStatic* BuDauer = nullptr;
    gui::XbpStatic* TagesdauerFn = nullptr;
    gui::XbpStatic* TgSummeRa = nullptr;
    gui::XbpStatic* TgSumme = nullptr;
    gui::XbpStatic* TrennliUn = nullptr;
    gui::XbpStatic* AnAbwInfoRa = nullptr;
    gui::XbpSLE* AnAbwInfo = nullptr;
};

}  // namespace layout

class GehtInfo : public layout::GehtInfo {
public:
    GehtInfo(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    GehtInfo& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    VykXbpStatic* Bild = nullptr;
};

// Shows the window until OK, the close box, the quit event or, unless the
// user held it, nSek seconds; returns when it is gone. cDauer is padded to
// five characters; an empty cTagSumme hides the day total.
void GEHT(gui::XbpWindow* owner, double nSek, const std::string& cName, const std::string& cVon,
          const std::string& cBis, const std::string& cBetreff, const std::string& cDauer,
          const std::string& cTagSumme, const std::string& cNotiz);

// Writes the note field's text into ABWINFO of the logged-in user's record
// when the user changed it; true whether or not anything was written.
bool SaveAAI(gui::XbpSLE* oSLE);

// The clock-out window while GEHT runs it (nullptr otherwise).
GehtInfo* shownClockOutWindow();

}  // namespace pyx
