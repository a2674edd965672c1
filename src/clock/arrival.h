#pragma once
// The arrival dialog: the window in which the logged-in user names the
// subject of a new time booking at a clock-in or a change of subject. KOMMT
// fills it, runs it in a modal loop of its own and returns the choice. A
// user without the right to choose the subject gets the confirm-only form:
// his default subject, OK focused, closed after xz_DisTime seconds.
#include <optional>
#include <string>
#include <vector>

#include "bookings/subjectcheck.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

namespace pyx {

class BetreffSLE;
class VykXbpStatic;

namespace layout {

// The layout: every control at its place, with placeholder texts.
class Buchen : public gui::XbpDialog, public SubjectInfoLines {
public:
    Buchen(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
           std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    Buchen& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                   std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                   std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* TitelHG = nullptr;
    gui::XbpStatic* BuAktionInfo = nullptr;
    gui::XbpStatic* UsrFullName = nullptr;
    gui::XbpStatic* LetztKoRa = nullptr;
    gui::XbpStatic* LetztKommtZ = nullptr;
    gui::XbpStatic* LetztBetRa = nullptr;
    gui::XbpStatic* LetztBetreff = nullptr;
    gui::XbpStatic* LetztDRa = nullptr;
    gui::XbpStatic* LetztDauer = nullptr;
    gui::XbpStatic* BuStaRa = nullptr;
    gui::XbpStatic* BuStartZ = nullptr;
    gui::XbpStatic* BetrInfoRa = nullptr;
    gui::XbpCheckbox* BiEingKK = nullptr;
    gui::XbpCheckbox* AlsVorgabeKK = nullptr;
    gui::XbpStatic* TrennliUn = nullptr;
    gui::XbpPushButton* BtnOK = nullptr;
    gui::XbpPushButton* BtnCancel = nullptr;
    gui::XbpPushButton* BtnAbmelden = nullptr;
    // BetrInfo1 and BetrInfo2 come from SubjectInfoLines.
    gui::XbpStatic* Static1 = nullptr;
    gui::XbpStatic* SpTit1 = nullptr;
    gui::XbpStatic* SpTit2 = nullptr;
    gui::XbpStatic* SpTit3 = nullptr;
    BetreffSLE* BuBetreff = nullptr;
};

}  // namespace layout

// The logic class: the action bitmap in the top-right corner and the window
// fixed to the size its controls need.
class Buchen : public layout::Buchen {
public:
    Buchen(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
           std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    Buchen& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                   std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                   std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    VykXbpStatic* Bild = nullptr;
};

// Outcomes of KOMMT.
inline constexpr int kKommtCancel = 0;
inline constexpr int kKommtBook = 1;
inline constexpr int kKommtLogOff = 2;

// Runs the arrival dialog. lWechsel: a change (an open booking exists);
// cLetztZ, cLetztBetr, cLetztDauer: the last booking's start, subject (empty:
// none shown) and duration; cStartZ: the new booking's start. lVorgabe and
// lInfoJetzt receive the two check boxes when the result is 1 or 2. With 1
// or 2 the subject table (alias BZ) stands on the chosen subject and is
// selected; with 0 the user has been told that nothing was booked.
int KOMMT(gui::XbpWindow* owner, bool lWechsel, const std::string& cLetztZ, const std::string& cLetztBetr,
          const std::string& cLetztDauer, const std::string& cStartZ, bool& lVorgabe, bool& lInfoJetzt);

// The arrival dialog while KOMMT runs it (nullptr otherwise).
Buchen* shownArrivalDialog();

}  // namespace pyx
