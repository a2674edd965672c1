#pragma once
// The week report window: one employee's calendar week with its day rows,
// week sums and the difference to the weekly target; a toolbar and keys to
// page within the accounting period, a date field, the employee choice and
// the print dialog.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "reports/dayfigures.h"
#include "reports/namedstatics.h"
#include "reports/reportwin.h"

namespace pyx {
class VYKsymbolleiste;
}

namespace pyx::reports {

namespace layout {

// The fixed layout: 69 statics at their pixel places, reachable by member
// name (also composed at run time, "TgSumm" + "3").
class Wochenbericht : public ReportLayout {
public:
    Wochenbericht(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                  std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                  std::optional<bool> visible = {});

private:
    gui::XbpStatic* add(const std::string& name, gui::Point pos, gui::Size size, gui::PresParams pp,
                        const std::string& caption, int alignOrType, bool isType = false) {
        return NamedStatics::add(drawingArea(), name, pos, size, std::move(pp), caption, alignOrType, isType);
    }
};

}  // namespace layout

class WOCHENBERICHT : public layout::Wochenbericht, public ReportWindowState {
public:
    using layout::Wochenbericht::Wochenbericht;
    ~WOCHENBERICHT() override;
    WOCHENBERICHT& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                          std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                          std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
};

// Opens the week window for the user with that id; returns once it is shown
// (nullptr when the tables could not be opened).
WOCHENBERICHT* WochenBer(const std::string& userId);
// Fills the window for the week of Datum, moving on in the direction (+1,
// -1, 0 none) past empty weeks within the accounting period.
void WoBerNeu(const std::string& cUKz, xb::Date& Datum, int direction, WOCHENBERICHT* oDlg);
// The key handler: arrows, Ctrl+arrows, Ctrl+F/O/P, Esc.
void WoB_TA(WOCHENBERICHT* oDlg, int key);
// The employee choice.
void WoBerUsrW(WOCHENBERICHT* oDlg);

void registerWeekWindow();

}  // namespace pyx::reports
