#pragma once
// The program's own question window (SICHER, SicherW, TIMEBOX) and the tone
// signals (BEEP).
#include <functional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {
namespace gui {
class XbpWindow;
class XbpPushButton;
}  // namespace gui

// Arguments as the callers give them; a value of another type counts as left out.
// Returns the chosen button's number (0: none) when deflt is a number, else
// .T. only for button 1.
xb::Value SICHER(const xb::Value& y = {}, const xb::Value& x = {}, const xb::Value& title = {},
                 const xb::Value& message = {}, const xb::Value& deflt = {}, const xb::Value& unused = {},
                 const xb::Value& captions = {}, const xb::Value& tone = {}, gui::XbpWindow* owner = nullptr,
                 const xb::Value& timeout = {});
// The same window, application-modal while it waits.
xb::Value SicherW(const xb::Value& y = {}, const xb::Value& x = {}, const xb::Value& title = {},
                  const xb::Value& message = {}, const xb::Value& deflt = {}, const xb::Value& unused = {},
                  const xb::Value& captions = {}, const xb::Value& tone = {}, gui::XbpWindow* owner = nullptr,
                  const xb::Value& timeout = {});
// SICHER with a time-out and a single "Ok" button when no captions are given.
xb::Value TIMEBOX(double seconds, const xb::Value& title = {}, const xb::Value& message = {},
                  const xb::Value& deflt = {}, const xb::Value& captions = {}, gui::XbpWindow* owner = nullptr);

// Plays the tone sequence of a kind (1, 2, 3, 4, 8, 9; others are silent).
void BEEP(int kind);
// The tones of a kind as {hertz, ticks of 1/18 s}.
std::vector<std::pair<int, int>> beepTones(int kind);
// Plays one tone and returns when it is over (tests put their own).
void setTonePlayer(std::function<void(int hertz, int ticks)> player);

// The measures of the window (pixels, toolkit coordinates).
struct QuestionWindowGeometry {
    double width = 0;                 // of the content
    int lines = 0;
    std::vector<std::string> text;    // the message's lines as shown
    int areaW = 0, areaH = 0;         // drawing area
    int windowW = 0, windowH = 0;     // outer size
    int x = 0, y = 0;                 // lower-left corner on the desktop
    int buttonsWidth = 0, buttonW = 0, buttonH = 0, buttonsOffset = 0, buttonStep = 0;
};
QuestionWindowGeometry sicherGeometry(const std::string& title, const std::string& message,
                                      const std::vector<std::string>& captions, int fW, int fH, int dW, int dH,
                                      int frameW, int frameH, const xb::Value& y = {}, const xb::Value& x = {});
// Wraps at width characters, between words where possible and at each CR LF.
std::vector<std::string> wrapText(const std::string& text, int width);

// While a text-mode console runs, the window is its box: (title, text,
// captions, focused button) -> the button chosen, 0 for none. Empty: windows.
using SicherConsoleFn = std::function<int(const std::string& title, const std::string& text,
                                          const std::vector<std::string>& captions, int focused)>;
void setSicherConsole(SicherConsoleFn fn);
// Shows text in the console's box with one OK button; false when no console runs.
bool consoleNotice(const std::string& text);

// For tests: runs with the buttons once the window stands, before the wait.
void setSicherHook(std::function<void(const std::vector<gui::XbpPushButton*>& buttons)> hook);

}  // namespace pyx
