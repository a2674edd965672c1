#pragma once
// The confirmation box the access layer asks through (the retry question after
// a failed lock or append). The GUI installs the real box; tests install an
// answerer. Without one the answer is No (or OK for an OK-only box), so a
// program without a window never waits on a question nobody sees.
#include <functional>
#include <string>

namespace pyx {

// Button sets and results, as the toolkit numbers them.
inline constexpr int XBPMB_OK = 0;
inline constexpr int XBPMB_YESNO = 4;
inline constexpr int XBPMB_RET_OK = 1;
inline constexpr int XBPMB_RET_YES = 6;
inline constexpr int XBPMB_RET_NO = 7;
// Warning icon, application-modal, as the access layer shows it.
inline constexpr int XBPMB_WARNING_STYLE = 131120;

// Shows a modal box with no owner window and returns the button chosen.
using ConfirmBox = std::function<int(const std::string& text, const std::string& title,
                                     int buttons, int style)>;

// Installs the box for every thread (an empty function removes it).
void setConfirmBox(ConfirmBox box);
int confirmBox(const std::string& text, const std::string& title, int buttons, int style);

}  // namespace pyx
