#pragma once
// The maintenance run: takes the data directory into exclusive use, tidies
// the workstation registry, packs and reindexes the shared tables of the
// current period, deletes old unarchived mailbox messages, shows its
// protocol in the reindex window and ends the program.
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "ui/anchored.h"

namespace pyx::admin {

namespace layout {
// Header, protocol field and the (hidden) button, in a client area of 316 x 443.
class Reindizierung : public gui::XbpDialog {
public:
    Reindizierung(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                  std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                  std::optional<bool> visible = {});
    Reindizierung& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                          std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                          std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    static void initClass() {}

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* Kopfzeile = nullptr;
    gui::XbpMLE* FeldReindex = nullptr;
    gui::XbpPushButton* BtnFertig = nullptr;
};
}  // namespace layout

class Reindizierung : public layout::Reindizierung {
public:
    using layout::Reindizierung::Reindizierung;
    // Creates the layout, makes the current size the minimum and shows it.
    Reindizierung& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                          std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                          std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    static void initClass() { layout::Reindizierung::initClass(); }

    VykXbpStatic* oStatus = nullptr;
    VykXbpStatic* oLogoText = nullptr;
};

// What one run reports as it goes.
struct ReindexSink {
    std::function<void(const std::string&)> status;    // the status line
    std::function<void(const std::string&)> protocol;  // the whole protocol text
    // The workstation table is not free: true tries again, false gives up.
    std::function<bool()> retryWorkstations;
};

inline constexpr int kReindexGivenUp = -1;

// The run's steps, without a window: the number of tables whose step failed
// (open, pack or index build), or kReindexGivenUp when the workstation table
// stayed in use and the user gave up (no table touched). Sets c_UsrNr to 0.
int runReindex(const ReindexSink& sink);

// The whole run with its window; ends the program through QVEnde with exit
// status 98 (true without failures), also when the user gives up at the
// workstation question or closes the window.
void ZneuNtx();

}  // namespace pyx::admin
