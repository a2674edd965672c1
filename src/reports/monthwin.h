#pragma once
// The month report window: one employee's one-month period as a calendar of
// six week columns with week sums, the time account, up to four balances,
// the booking sum and the productive share; paging, a date field, the
// employee choice (right 41) and two prints.
#include <string>

#include "platform/gui/dialog.h"
#include "reports/dayfigures.h"
#include "reports/namedstatics.h"
#include "reports/printvars.h"
#include "reports/reportwin.h"

namespace pyx {
class VYKsymbolleiste;
}

namespace pyx::reports {

namespace layout {

// The fixed layout: 136 statics, reachable by member name ("TgD" + 17).
class Monatsbericht : public ReportLayout {
public:
    Monatsbericht(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                  std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                  std::optional<bool> visible = {});
};

}  // namespace layout

class MONATSBERICHT : public layout::Monatsbericht, public ReportWindowState {
public:
    MONATSBERICHT(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr);
    ~MONATSBERICHT() override;
    // Sizes the window to its controls, places it on the remembered (or
    // centred) position corrected onto the screens, and shows it.
    MONATSBERICHT& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                          std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                          std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    Balances aSalden;
};

MONATSBERICHT* MonatsBer(const std::string& userId);
void MoBerNeu(const std::string& cUKz, xb::Date& Datum, int direction, MONATSBERICHT* oDlg);
void MoB_TA(MONATSBERICHT* oDlg, int key);
void MoBerUsrW(MONATSBERICHT* oDlg);

inline constexpr int MOB_PRINT_ALL = 368;

void registerMonthWindow();

}  // namespace pyx::reports
