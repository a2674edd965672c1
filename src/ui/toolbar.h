#pragma once
// The gradient toolbar (VYKsymbolleiste) along the top edge of a window's
// drawing area. A strip as wide as the window carries image buttons and separators
// laid out left to right from an element array. Each button shows one of four
// images (standard, under the pointer, pressed, disabled), carries a tooltip
// text and runs its action when clicked or when the window calls Activate
// with its id. The strip is a gradient (look 1), a plain colour from a
// presentation-parameter list (look 2) or a raised box (look 3).
//
// The toolbar object is not a window itself: the visible strip is `Leiste`,
// a static in the parent's drawing area, and every element is a static child
// of the strip. Construct it after the window exists, call create() at once
// and size() from the window's resize handler. GUI thread only.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/controls.h"
#include "ui/anchored.h"
#include "ui/gradient.h"
#include "ui/stddlg.h"

namespace pyx {

// One element of a toolbar's element array.
//   images: {} or {0}           a separator (the other entries are not read)
//           {id}                one image for every state; the id is id
//           {std, hi, pressed, disabled}          id = std; disabled 0: the standard image
//           {std, hi, pressed, disabled, width}   the same, the button that wide
//   (any other count of ids: a square button as high as the buttons)
//   action: run with ({x, y}, nil, control) on a click and with
//           ({0, 0}, nil, the toolbar) by Activate.
//   shown:  false skips the element altogether (no control, no space).
struct ToolbarElement {
    std::vector<int> images;
    std::string toolTip;  // code page 850
    gui::Callback action;
    bool shown = true;

    static ToolbarElement separator() { return ToolbarElement{{0}, "", {}, true}; }
    bool isSeparator() const { return images.empty() || images.front() == 0; }
};
using ToolbarElements = std::vector<ToolbarElement>;

// Argument 6 of the toolbar: nothing (or false, or an empty list) gives the
// gradient; a non-empty presentation-parameter list (it must hold the
// background colour, attribute 4) the plain colour; true the raised box.
struct ToolbarLook {
    ToolbarLook() = default;
    ToolbarLook(bool raised) : style(raised ? 3 : 1) {}
    ToolbarLook(gui::PresParams presParams) : style(presParams.empty() ? 1 : 2), pp(std::move(presParams)) {}
    int style = 1;
    gui::PresParams pp;
};

// The record a toolbar button keeps (entries 1 to 7 of its cargo).
struct ToolbarButtonRecord {
    int id = 0;
    bool enabled = true;
    gui::Callback action;
    std::shared_ptr<gui::XbpBitmap> standard, highlighted, pressed, disabled;
};

// A button of the toolbar: a bitmap static that swaps its caption among its
// four images. cargo holds {id, enabled}; a separator's cargo is {0}.
class ToolbarButton : public gui::XbpStatic {
public:
    using gui::XbpStatic::XbpStatic;
    ToolbarButtonRecord record;
    // Shows one of the record's images (nullptr: none).
    void showImage(const std::shared_ptr<gui::XbpBitmap>& img);
    const gui::XbpBitmap* shownImage() const { return shown_.get(); }

private:
    std::shared_ptr<gui::XbpBitmap> shown_;
};

class VYKsymbolleiste : public gui::XbpWindow, public SaveButtonBar {
public:
    // init: parent dialog (or any window: the strip goes into its drawing
    // area), an ignored argument, the element array, the strip height, the
    // button height (none: strip height - 6) and the look. Makes the strip,
    // the line and the element controls without creating a window.
    VYKsymbolleiste(gui::XbpWindow* oParent, const xb::Value& unused, const ToolbarElements& aElemente,
                    int height, std::optional<int> nBtnHoehe = {}, const ToolbarLook& look = {});
    ~VYKsymbolleiste() override;

    // Creates the strip, the line (in nLinienFarbe as it is now) and every
    // element control. The arguments are ignored.
    VYKsymbolleiste& create(gui::XbpWindow* = nullptr, gui::XbpWindow* = nullptr, std::optional<gui::Point> = {},
                            std::optional<gui::Size> = {}, std::optional<gui::PresParams> = {},
                            std::optional<bool> = {}) override;
    // Fits the strip to the current size of its parent.
    VYKsymbolleiste& size();
    // Position (from 1) in Symbol of the first button with the id; 0 when none.
    int exist(int nId) const;
    // The first button with the id: enabled and standard image, or disabled
    // and disabled image. False when no element has the id.
    bool enable(int nId) override;
    bool disable(int nId) override;
    // {x1, y1, x2, y2} of a control in its parent.
    gui::Rect PosAndSize(gui::XbpWindow* oXbp) const;
    // Replaces every child of the strip (also controls a window put there)
    // by the elements of the new array; the line colour defaults to -31.
    VYKsymbolleiste& rebuild(const ToolbarElements& aElemente, std::optional<int> nLinienFarbe = {});
    // Invalidates the children of the strip whose x range meets the rectangle's.
    VYKsymbolleiste& refreshChilds(const gui::Rect& aRect);
    // Runs the action of the first button with the id when it is enabled, with
    // ({0, 0}, nil, this toolbar); true when it ran. No image changes.
    bool Activate(int nId);
    // New images {standard, highlighted, pressed, disabled (0: standard)} for
    // the first button with the id; it shows the new standard image.
    bool SetCaption(int nId, const std::array<int, 4>& aIds);

    // ---- Members visible to callers ----
    gui::XbpStatic* Leiste = nullptr;
    int nLeistenhoehe = 0;
    std::vector<gui::XbpStatic*> Symbol;  // buttons (ToolbarButton) and separators in display order
    int nNextPosX = 4;
    int nLinienFarbe = gui::XBPSYSCLR_3DSHADOW;
    int nBmpTraClr = gui::GRA_CLR_IMAGEKEY;
    int nTrennerFarbe = 0;
    std::optional<RgbColor> aBottomRGB;
    std::optional<RgbColor> aTopRGB;

    // The record of a control of Symbol (nullptr for a separator).
    static ToolbarButtonRecord* recordOf(gui::XbpWindow* oXbp);

protected:
    // Lays out the elements (init and rebuild only).
    VYKsymbolleiste& AddElements(const ToolbarElements& aElemente);

    int nBtnHoehe = 0;
    gui::Point aPos;
    gui::Size aSize;
    int nSymbole = 0;
    gui::Point aNextPos;
    VykXbpStatic* Linie = nullptr;
    bool mitLinie = true;
    int nStyle = 1;

private:
    class Strip;
    void stripGone();
    gui::XbpWindow* area_ = nullptr;  // the parent's drawing area
    gui::PresParams elementPP_;
    void makeLine();
    std::shared_ptr<gui::XbpBitmap> loadImage(int id) const;
    void installHandlers(ToolbarButton* b);
};

}  // namespace pyx
