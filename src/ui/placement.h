#pragma once
// Window placement, browse refresh and bitmaps: where a dialog goes, what
// size it needs for its controls, putting a browse back on its record after
// the table changed, and a bitmap from the program's resources with a
// transparent colour. The functions keep no state; positions and sizes are the
// toolkit's (pixels, lower-left corner, y upwards).
#include <functional>
#include <memory>
#include <optional>

#include "platform/gui/bitmap.h"
#include "platform/gui/types.h"
#include "platform/xbase/value.h"

namespace pyx {

namespace gui {
class XbpWindow;
class XbpDialog;
class XbpBrowse;
}  // namespace gui

// A setting {a, b} of two numbers, as positions and sizes are kept.
bool pairGiven(const xb::Value& v);
xb::Value pairOf(int a, int b);

// The position that centres dlg over ref, in the coordinates of ref's parent.
// A dialog not created yet (width 0) is centred by its clientSize.
gui::Point ZENTRPOS(gui::XbpWindow* dlg, gui::XbpWindow* ref);

// Corrects pos so that a window of the size lies on the monitors' work area
// (monitors side by side from x = 0; the height of the monitor under the
// corrected x). Changes pos in place and returns it.
gui::Point& WINPOSKORR(gui::Point& pos, gui::Size size);
// The same on run-time arrays {x, y} and {w, h}: the array is changed in place
// and returned. Anything else is returned unchanged.
xb::Value WINPOSKORR(const xb::Value& aPos, const xb::Value& aSize);

// dlg's top edge on ref's top edge, left edges aligned, moved right by
// offset.x and down by offset.y; a result below 0 is raised to 0.
gui::Point LEFTTOPPOS(gui::XbpWindow* dlg, gui::XbpWindow* ref, std::optional<gui::Point> offset = {});

// Centres win over ref and moves it there (hidden while it moves, shown after).
void ZENTRWIN(gui::XbpWindow* win, gui::XbpWindow* ref);

// The outer size dlg needs so that its drawing area holds all its children:
// the left margin repeated on the right (with keepWidth: at least the current
// outer width), the height plus extraHeight.
gui::Size WINSIZEKORR(gui::XbpDialog* dlg, int extraHeight = 0, bool keepWidth = false);

// Re-reads the browse and walks its cursor back to the key of the record that
// was current before (or the first record after it in index order). The
// browse's work area (else the current one) must have a controlling index;
// without one only the refresh happens.
void XbPosKor(gui::XbpBrowse* browse, bool descending = false);

// Moves the browse's cursor to the row a search found. The rows shown stay
// where they are when that row is among them; otherwise the rows move no
// further than needed, the row coming in at the top or the bottom edge.
// onFound: the browse's source stands on that row; goFound puts it there;
// below: the row lies after the rows shown. At the call the source stands on
// the cursor row.
void showFound(gui::XbpBrowse* browse, const std::function<bool()>& onFound, const std::function<void()>& goFound,
               bool below);
// The same for a browse over a work area, the record found given by number.
void showFoundRecord(gui::XbpBrowse* browse, int64_t recNo);

// A bitmap of the program's resources with the transparent colour (15, pale
// grey, when none is given). A missing resource gives an empty bitmap; the
// result is never null.
std::shared_ptr<gui::XbpBitmap> TBMP(int resourceId, std::optional<int> transparentColour = {});

}  // namespace pyx
