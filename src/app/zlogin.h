#pragma once
// One login of a user: the login dialog with its texts from the language
// library, and, once the check has passed, the program-wide id of the user
// (c_UsrID, vUserID) and his employer number (z_UsrDGNr).
#include "platform/xbase/value.h"

namespace pyx {
namespace gui {
class XbpWindow;
}

namespace app {

// owner: the window hidden while the dialog is open (the main window);
// presetId: shown in the id field; appName: forms the title; icon and
// picture: resource ids; idLength: most characters of the id field (4 when
// not numeric); appGroup: handed to the check, "Z" when empty. A value of
// another type counts as left out. True when a user logged in; a cancelled
// login returns false and leaves the logged-in identity as it was.
//
// Callers: c_Logged := ZLogin(SetAppWindow(), c_UsrID, c_AppID, 1, 68, c_IdLen).
bool ZLogin(gui::XbpWindow* owner, const xb::Value& presetId = {}, const xb::Value& appName = {},
            const xb::Value& icon = {}, const xb::Value& picture = {}, const xb::Value& idLength = {},
            const xb::Value& appGroup = {});

}  // namespace app
}  // namespace pyx
