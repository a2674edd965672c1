#pragma once
// Changing the hourly rate of all time bookings of one employee in a range
// of days: the dialog asking for rate and range, and the walk over the
// bookings with a cancellable busy window.
#include <functional>

#include "platform/gui/browse.h"
#include "platform/xbase/value.h"
#include "ui/wizard.h"

namespace pyx {

class DTpSLE;

class ZBuStdSatzDlg : public VykWizDlg {
public:
    ZBuStdSatzDlg(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                  std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                  std::optional<bool> visible = {});
    ZBuStdSatzDlg& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                          std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                          std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    gui::XbpStatic* SatzFN = nullptr;
    gui::XbpSLE* StdSatz = nullptr;
    gui::XbpStatic* DatFN = nullptr;
    DTpSLE* vDt = nullptr;
    gui::XbpStatic* Bindestrich = nullptr;
    DTpSLE* bDt = nullptr;
};

// What a walk did.
struct RateChange {
    int changed = 0;
    int notChanged = 0;
};

// Sets the rate on the bookings of the user (UD_ standing on him) dated
// from..to in time order; progress(fraction) answers below 1 to stop.
RateChange StdSatzWalk(const xb::Value& UD_, const xb::Value& ZE_, double rate, xb::Date from, xb::Date to,
                       const std::function<int(double)>& progress);

// The dialog; values {rate, first day, last day} in and, confirmed, out.
bool SSAeDlg(gui::XbpWindow* owner, const xb::Value& UD_, xb::Value& values);

// The whole change from the time-booking list; reports what it did.
void StdSatzA(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, const xb::Value& UD_, const xb::Value& ZE_);

// The rate dialog while it is open (nullptr otherwise).
ZBuStdSatzDlg* shownRateDialog();

}  // namespace pyx
