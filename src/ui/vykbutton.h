#pragma once
// VykPushButton: a push button whose whole face is a bitmap of the program's
// resources, one per state (standard, pointer over it, pressed, disabled),
// configured by one button element. SENDMESSAGEA hands a window message to a
// window of the program (the stand-in for the Windows call of that name).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gui/controls.h"
#include "platform/xbase/value.h"

namespace pyx {

// The button element:
//   1 bitmaps: {standard, highlighted, pressed, inactive} where an empty
//     fourth stands for the standard one, or one id for every state;
//   2 the tooltip text (code page 850);
//   3 the action run on activate; empty: nothing;
//   4 the presentation parameters of the button.
struct BitmapButtonElement {
    xb::Value bitmaps;
    std::string toolTipText;
    gui::Callback action;
    gui::PresParams pp;

    // From the run-time array {bitmaps, tooltip, block, presentation pairs}:
    // a block element is called with (mp1, mp2, button); presentation pairs
    // are {attribute, value} arrays.
    static BitmapButtonElement fromValue(const xb::Value& element);
};

class VykPushButton : public gui::XbpPushButton {
public:
    VykPushButton(gui::XbpWindow* oParent = nullptr, gui::XbpWindow* oOwner = nullptr,
                  std::optional<gui::Point> aPos = {}, std::optional<gui::Size> aSize = {},
                  const BitmapButtonElement& aElement = {}, std::optional<bool> lVisible = {});
    std::string className() const override { return "VykPushButton"; }

    int nBmpStandard = 0;
    int nBmpHilite = 0;
    int nBmpPressed = 0;
    int nBmpInactive = 0;
    int nBmpTraClr = 4;  // palette colour drawn transparent

    VykPushButton& create(gui::XbpWindow* oParent = nullptr, gui::XbpWindow* oOwner = nullptr,
                          std::optional<gui::Point> aPos = {}, std::optional<gui::Size> aSize = {},
                          std::optional<gui::PresParams> aPP = {}, std::optional<bool> lVisible = {}) override;

    // Gives the four bitmap members (and the caption) from an element's
    // first entry, as the constructor does.
    void setBitmaps(const xb::Value& bitmaps);
    // The bitmap id for a control state (XBP_CTRLSTATE_*) and draw state
    // (XBP_DRAWSTATE_* bits): pressed wins over pointer-over and disabled.
    int bitmapFor(int controlState, int drawState) const;
    // The draw action: draws the chosen bitmap unscaled at (0, 0); a missing
    // bitmap draws nothing.
    void DrawBtn(gui::PresSpace& oPS, const gui::DrawInfo& aInfo, gui::XbpPushButton* oBtn);
};

// Window messages the stand-in knows.
inline constexpr int WM_KEYDOWN = 256;
// Delivers a key-down message (nMsg 256, wParam a virtual-key code) to the
// window as a key press and release, on the GUI thread. Returns 0 when the
// message was delivered, -1 for a window that does not exist or a message or
// key the stand-in does not know. lParam is not used.
double SENDMESSAGEA(gui::XbpWindow* hWnd, int nMsg, std::intptr_t wParam, std::intptr_t lParam);

}  // namespace pyx
