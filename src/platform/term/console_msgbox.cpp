// The text-mode console: the message box.
#include <fnmatch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/term/console_state.h"
#include "platform/term/term.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"

namespace pyx::term {

using namespace detail;

// ---- Message box ---------------------------------------------------------------------------
int messageBox(std::string_view title, std::string_view text, const std::vector<std::string>& captionsIn,
               int defaultButton, const Attr* colours) {
    // Returns the number of the button, counted from 1, or 0 for Esc. The screen area, colours and
    // cursor shape are put back before it returns.
    Console& k = con();
    std::vector<std::string> lines;
    std::string t(text);
    // Empty text still gives one empty line, and a line break at the end adds another.
    for (size_t p = 0;;) {
        auto e = t.find("\r\n", p);
        lines.push_back(t.substr(p, e == std::string::npos ? std::string::npos : e - p));
        if (e == std::string::npos) break;
        p = e + 2;
    }
    std::vector<std::string> caps = captionsIn.empty() ? std::vector<std::string>{"OK"} : captionsIn;
    std::vector<std::string> shown;
    size_t buttonsW = 0;
    for (auto& c : caps) {
        std::string s = c;
        // The tilde marks the letter that presses the button and is not shown: "~Yes" becomes
        // "[Yes]" and adds 5 + 1 to the width.
        auto p = s.find('~');
        if (p != std::string::npos) s.erase(p, 1);
        shown.push_back("[" + s + "]");
        buttonsW += shown.back().size() + 1;
    }
    // w is the width inside the border. It grows to fit title, buttons and the longest line, but
    // the whole box stays at most two columns narrower than the screen.
    size_t w = std::max<size_t>(title.size() + 4, buttonsW + 1);
    for (auto& l : lines) w = std::max(w, l.size() + 2);
    w = std::min<size_t>(w, size_t(k.cols - 4));
    // Beyond the text: two border rows, an empty row and the button row.
    int h = int(lines.size()) + 4;
    int top = (k.rows - h) / 2, left = (k.cols - int(w) - 2) / 2;
    // Must be taken before anything of the box is drawn.
    Saved under = saveScreen(top, left, top + h - 1, left + int(w) + 1);
    Attr boxA = colours ? *colours : k.std;
    // Makes k.std the box colour and k.enh its reverse, which the drawing below relies on.
    std::string oldColour = setColor(pairText(boxA) + "," + pairText(Attr{boxA.bg, boxA.fg}));
    scroll(top, left, top + h - 1, left + int(w) + 1);
    dispBox(top, left, top + h - 1, left + int(w) + 1, 2);
    if (!title.empty()) say(top, left + 2, " " + std::string(title) + " ");
    for (size_t i = 0; i < lines.size(); ++i) say(top + 1 + int(i), left + 2, lines[i].substr(0, w - 2));
    int cur = std::clamp(defaultButton, 1, int(caps.size()));
    int result = 0;
    int oldShape = setCursor(SC_NONE);
    while (true) {
        // Centres the buttons; the + 1 takes off the gap counted after the last one. With w 20 and
        // buttonsW 6 the row starts 7 columns inside the border.
        int x = left + 1 + int(w - buttonsW + 1) / 2;
        for (size_t i = 0; i < shown.size(); ++i) {
            sayAttr(top + h - 2, x, shown[i], int(i) + 1 == cur ? k.enh : k.std);
            x += int(shown[i].size()) + 1;
        }
        // Reads with inkey and not waitKeyHot, so bound hot keys do not run their handlers while
        // the box is open.
        int key = inkey(-1);
        if (key == K_ESC) break;
        if (key == K_ENTER || key == K_SPACE) {
            result = cur;
            break;
        }
        // Unlike the prompt menu, the buttons wrap round at both ends.
        if (key == K_LEFT || key == K_SH_TAB) cur = cur > 1 ? cur - 1 : int(caps.size());
        else if (key == K_RIGHT || key == K_TAB) cur = cur < int(caps.size()) ? cur + 1 : 1;
        else if (isCharKey(key)) {
            for (size_t i = 0; i < caps.size(); ++i) {
                auto p = caps[i].find('~');
                if (p != std::string::npos && p + 1 < caps[i].size() &&
                    std::toupper((unsigned char)caps[i][p + 1]) == std::toupper(key))
                    result = int(i) + 1;
            }
            if (result) break;
        }
    }
    setCursor(oldShape);
    restScreen(under);
    setColor(oldColour);
    // The caller may not wait for a key next, so the box is taken off the screen now.
    refresh();
    return result;
}

}  // namespace pyx::term
