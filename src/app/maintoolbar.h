#pragma once
// The main window's toolbar: the element list of its fifteen elements (reports,
// attendance list, workflow, monitor info, change of user), built from the
// rights of the user logged in at the moment of the build. The toolbar class
// (VYKsymbolleiste) lays the buttons out and leaves out those not shown.
#include "ui/toolbar.h"

namespace pyx::app {

// Toolbar heights and its line colour after a change of user.
inline constexpr int MAIN_TOOLBAR_HEIGHT = 56;
inline constexpr int MAIN_TOOLBAR_BUTTON_HEIGHT = 48;
inline constexpr int MAIN_TOOLBAR_LINE_COLOUR_REBUILD = 15;

// The element list of fifteen elements: buttons {{normal, highlighted,
// pressed, 0}, tooltip text, action, shown} and separators. firstBuild: the
// build of the start-up (element 1 takes the tooltip key "ZETTENTW_I" then,
// "ZETTAUFG_I" afterwards).
ToolbarElements HPTSYMBOLE(bool firstBuild);

}  // namespace pyx::app
