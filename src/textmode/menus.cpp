// Drop-down menu windows, moving between the menus of a menu line, and the
// check-box and radio-button checks of one-character entry fields.
#include <algorithm>
#include <cctype>

#include "platform/xbase/memvar.h"
#include "textmode/textmode.h"

namespace pyx::textmode {

namespace {

// The texts of the menu running now; taMnuFEN reads them.
const std::vector<std::string>* gTexts = nullptr;

// Converts just codes below 128, so an umlaut has to match in the same case and larger key codes
// pass through unchanged.
int upperKey(int c) { return c < 128 ? std::toupper(c) : c; }

// Packs a saved rectangle into an array of its four corners and one string with three bytes per
// cell: character, colours and blink flag. Foreground 7 on background 1 gives the colour byte 7 +
// 16 = 23.
xb::Value savedToValue(const term::Saved& s) {
    std::string cells;
    for (const auto& c : s.cells) {
        cells += char(c.ch);
        cells += char(c.attr.fg | (c.attr.bg << 4));
        cells += char(c.attr.blink ? 1 : 0);
    }
    return xb::Value::array({xb::Value(s.top), xb::Value(s.left), xb::Value(s.bottom), xb::Value(s.right),
                             xb::Value(cells)});
}

}  // namespace

// Shows the texts in a framed window and returns the chosen number from 1, or 0 when the menu was
// left without a choice. Values of the wrong type fall back to defaults: all entries selectable,
// start at 1, with shadow, window left standing.
int MNUFEN(const xb::Value& topArg, const xb::Value& leftArg, const xb::Value& textsArg, const xb::Value& selArg,
           const xb::Value& startArg, const xb::Value&, const xb::Value& shadowArg, const xb::Value& removeArg) {
    std::string before = term::setColor(colourOf("f_SW"));
    xb::PrivateScope scope;
    std::vector<std::string> texts;
    if (textsArg.isArray())
        for (const auto& v : *textsArg.arr()) texts.push_back(v.isText() ? v.str() : std::string());
    scope.declare("TXTarr", textsArg.isArray() ? textsArg : xb::Value::array());
    const xb::Value sel = selArg.isArray() ? selArg : xb::Value(true);
    const int start = startArg.isNum() ? int(startArg.num()) : 1;
    const bool shadow = shadowArg.isLogical() ? shadowArg.logical() : true;
    const bool removeAfter = removeArg.isLogical() && removeArg.logical();
    const int T = int(topArg.num()), L = int(leftArg.num());
    const int n = int(texts.size());
    int longest = 0;
    for (auto& t : texts) longest = std::max(longest, int(t.size()));
    const int w = longest + 2;
    const int s = shadow ? 2 : 1;

    // The saved area must cover frame and shadow. Three texts of at most 10 characters at row 1,
    // column 8 give w = 12, a frame to row 5, column 21, and with the shadow a saved area to row
    // 6, column 22.
    term::Saved under = term::saveScreen(T, L, T + n + s, L + w + s);
    // A caller's BSI receives the saved rectangle.
    if (xb::Value* bsi = xb::findPrivate("BSI")) *bsi = savedToValue(under);
    // The shadow is a cleared area in the f_SW colour, one row and column further on. It is drawn
    // before the frame, which then covers all but its lower and right edges.
    if (shadow) {
        term::scroll(T + 1, L + 1, T + n + 2, L + w + 2);
        term::devPos(T + 1, L + 1);
    }
    term::setColor(colourOf("f_MEtit"));
    term::dispBox(T, L, T + n + 1, L + w + 1, 1);
    // achoice takes the first pair for normal entries, the second for the current one and the
    // fifth for entries that can't be selected; the commas skip the two in between.
    term::setColor(colourOf("f_ME_wb") + "," + colourOf("f_MEakt") + ",,," + colourOf("f_MEnwb"));
    term::scroll(T + 1, L + 1, T + n, L + w);
    term::devPos(T + 1, L + 1);
    term::clearTypeahead(0.1);

    // The pointer of an outer menu is kept and put back, also on an exception, since texts is
    // local and gTexts would otherwise point at a destroyed vector.
    const std::vector<std::string>* outer = gTexts;
    gTexts = &texts;
    int result = 0;
    try {
        result = term::achoice(T + 1, L + 2, T + n, L + w - 1, texts, sel, taMnuFEN, start);
    } catch (...) {
        gTexts = outer;
        throw;
    }
    gTexts = outer;
    // After a choice the window stays, with the chosen line highlighted, unless the caller asked
    // for its removal. A cancelled menu is taken off the screen in either case.
    if (result == 0 || removeAfter) {
        term::restScreen(under);
    } else {
        std::string t = texts[size_t(result - 1)];
        t.resize(size_t(longest), ' ');
        term::setColor(colourOf("f_MEakt"));
        term::say(T + result, L + 2, t);
    }
    term::setColor(before);
    term::refresh();
    return result;
}

// Key handler for achoice with the same answers as TAMFILES, but a first letter selects at once
// and the arrows to the side leave the menu.
int taMnuFEN(int mode, int, int) {
    if (mode != 3) return 2;
    const int k = term::lastKey();
    int answer = 2;
    if (k == term::K_SPACE) {
        answer = 2;
    } else if (term::isCharKey(k)) {
        answer = 3;
        bool begins = false;
        if (gTexts)
            for (const auto& t : *gTexts)
                if (!t.empty() && upperKey((unsigned char)t[0]) == upperKey(k)) begins = true;
        // Answer 3 jumps to the entry with that letter; the queued Enter then selects it, so one
        // key press does both.
        if (begins) term::pushKeys({term::K_ENTER});
    } else if (k == term::K_ESC || k == term::K_RIGHT || k == term::K_LEFT) {
        // Left and Right abort like Esc, but stay readable as the last key, so the caller can open
        // the neighbouring menu.
        answer = 0;
    } else if (k == term::K_ENTER) {
        answer = 1;
    }
    // Skipped for answer 3, because clearing would swallow the Enter queued above. For the same
    // reason the Down that stands for Space is queued after the clearing.
    if (answer < 3) {
        term::clearTypeahead(0.1);
        if (k == term::K_SPACE) term::pushKeys({term::K_DOWN});
    }
    return answer;
}

// Moves to the neighbouring menu and wraps at the ends: with five menus, Left from 1 gives 5 and
// Right from 5 gives 1. The queued Enter opens the new menu; other keys leave the number alone.
void CHANGEMNU(int, int& menu, int menus) {
    term::inkey(0.01);
    const int k = term::lastKey();
    if (k == term::K_LEFT) {
        if (--menu < 1) menu = menus;
        term::pushKeys({term::K_ENTER});
    } else if (k == term::K_RIGHT) {
        if (++menu > menus) menu = 1;
        term::pushKeys({term::K_ENTER});
    }
}

// Check of a check-box field. The typed key has already overwritten the field, so previous holds
// the state it had before. False keeps the cursor in the field, true lets it go on.
bool ANXEN(std::string& mark, std::string& previous) {
    const int k = term::lastKey();
    if (k == term::K_SPACE) {
        mark = (previous.empty() || previous == " ") ? "x" : " ";
        previous = mark;
        return false;
    }
    const int u = upperKey(k);
    if (u == 'J' || u == 'Y' || u == 'X') {
        mark = "x";
        return true;
    }
    if (u == 'N') {
        mark = " ";
        return true;
    }
    mark = previous;
    return true;
}

// Radio button k of n. Marking one queues keys that walk the other fields, each of which runs this
// check again: '!' blanks a field and moves on, '&' blanks the last one and stays. For k = 2 and n
// = 4 the queue is Up, '!', Down, '!', '&', Up.
bool KNOPF(int k, int n, std::string& mark, std::string& previous) {
    const int key = term::lastKey();
    // The range starts at 49, above '!' (33) and '&' (38), so the queued keys don't count as
    // marking a button.
    if (key == term::K_SPACE || (key >= 49 && key <= 127)) {
        mark = previous = std::string(1, char(254));
        std::vector<int> q;
        for (int i = 0; i < k - 1; ++i) q.push_back(term::K_UP);
        for (int i = 0; i < k - 1; ++i) q.push_back('!');
        q.push_back(term::K_DOWN);
        for (int i = 0; i < n - k - 1; ++i) q.push_back('!');
        if (k != n) q.push_back('&');
        for (int i = 0; i < n - k - 1; ++i) q.push_back(term::K_UP);
        term::pushKeys(q);
        return false;
    }
    if (key == '!') {
        mark = previous = " ";
        return true;
    }
    if (key == '&') {
        mark = previous = " ";
        return false;
    }
    mark = previous;
    return true;
}

}  // namespace pyx::textmode
