#pragma once
// The booking-info dialog: one time booking (whose it is, start, end,
// subject, duration) and its free text, read and stored through the
// booking-info texts. BuInfo1g runs it modally; AktBI opens it for the
// logged-in user's current booking (menu, F10, the status bar's button).
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/xbase/value.h"

namespace pyx {

namespace layout {
// The layout: every control at its place, with placeholder texts.
class BuInfo : public gui::XbpDialog {
public:
    BuInfo(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
           std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    BuInfo& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                   std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                   std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* UsrFullName = nullptr;
    gui::XbpStatic* BuDatenRahmen = nullptr;
    gui::XbpStatic* LetztKoRa = nullptr;
    gui::XbpStatic* KommtZ = nullptr;
    gui::XbpStatic* BuStaRa = nullptr;
    gui::XbpStatic* GehtZ = nullptr;
    gui::XbpStatic* LetztBetRa = nullptr;
    gui::XbpStatic* BuBetreff = nullptr;
    gui::XbpStatic* LetztDRa = nullptr;
    gui::XbpStatic* BuDauer = nullptr;
    gui::XbpMLE* BuInfoTxt = nullptr;
    gui::XbpPushButton* BtnOK = nullptr;
    gui::XbpPushButton* BtnCancel = nullptr;
};
}  // namespace layout

// The logic class: fixes the window to the size its controls need.
class BuInfo : public layout::BuInfo {
public:
    using layout::BuInfo::BuInfo;
    BuInfo& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                   std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                   std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
};

// Runs the dialog for the booking on which the booking area stands; the
// user area stands on the booking's user (also under the alias "UD"). Only
// OK and Enter save (through BI_SAVE), after the length check; the selected
// work area and the focus are those of the call afterwards.
void BuInfo1g(gui::XbpWindow* owner, const std::string& start, const std::string& end, const std::string& subject,
              const std::string& duration, const xb::Value& userArea, const xb::Value& bookingArea);

// The logged-in user's latest booking up to today (tables under the aliases
// ZE, UD and BZ) in the dialog; nothing when he has none.
void AktBI(gui::XbpWindow* owner);

// The dialog that BuInfo1g runs while it is open (nullptr otherwise).
BuInfo* shownBookingInfoDialog();

namespace bookings {
// Puts AktBI in place of the entry's default.
void registerBookInfoDialog();
}  // namespace bookings

}  // namespace pyx
