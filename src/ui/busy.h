#pragma once
// InArb: the busy window of a long operation that runs on the GUI thread.
// The operation calls zeige once per step with the fraction done; zeige
// updates title, message and bar, handles at most one pending event and
// returns 1 to go on or -1 to stop (cancel confirmed, or the program quits).
#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

namespace pyx {

class InArb : public gui::XbpDialog {
public:
    // Size default {411, 186}; the window is always centred over its parent.
    InArb(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
          std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    InArb& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                  std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                  std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    InArb& start(const std::string& cTitle = {}, const std::string& cText = {}, const xb::Value& ignored = {});
    int zeige(const std::string& cTitle, const std::string& cText, const xb::Value& nFraction);

    gui::XbpStatic* Hintergrund = nullptr;
    gui::XbpStatic* InfoSymbol = nullptr;
    gui::XbpMLE* Meldung = nullptr;
    gui::XbpStatic* Balkenrahmen = nullptr;
    gui::XbpPushButton* BtnCancel = nullptr;
    int color = 2;
    std::string cCancelTxt;

    // Length of the bar drawn, in pixels of the frame's interior.
    int barLength() const { return bar_; }
    gui::Size interior() const { return interior_; }

private:
    int bar_ = 0;
    gui::Size interior_;
    void redrawBar();
};

}  // namespace pyx
