// The text-mode console: the prompt menu and the list menu.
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

// ---- Prompt menu ------------------------------------------------------------------------
void prompt(int r, int c, std::string_view text, std::string_view message) {
    // Only queues the prompt; menuTo() draws the queue and empties it.
    con().prompts.push_back({r, c, std::string(text), std::string(message)});
}
int promptCount() { return int(con().prompts.size()); }
// A negative row turns the messages off.
void setMessageRow(int r, bool centre) {
    con().msgRow = r;
    con().msgCentre = centre;
}

// Returns the number of the chosen prompt, counted from 1, or 0 for Esc or when no prompt is
// queued.
int menuTo(int startAt) {
    Console& k = con();
    // Taken out of the console at once, so a hot key handler can queue and run a menu of its own
    // during the wait.
    std::vector<Prompt> ps = std::move(k.prompts);
    // A moved-from vector need not be empty.
    k.prompts.clear();
    if (ps.empty()) return 0;
    int n = int(ps.size());
    // A start outside the list is brought to its nearest end: 0 gives 1.
    int cur = std::clamp(startAt, 1, n);
    auto draw = [&](int i, bool on) {
        const Prompt& p = ps[i - 1];
        sayAttr(p.row, p.col, p.text, on ? k.enh : k.std);
    };
    for (int i = 1; i <= n; ++i) draw(i, false);
    while (true) {
        draw(cur, true);
        if (k.msgRow >= 0) {
            // Wipes the message of the prompt before, which may have been longer.
            scroll(k.msgRow, 0, k.msgRow, maxCol());
            const std::string& m = ps[cur - 1].message;
            // A message of 20 characters on 80 columns starts at column 30. One wider than the
            // screen starts at 0.
            int c = k.msgCentre ? std::max(0, (k.cols - int(m.size())) / 2) : 0;
            say(k.msgRow, c, m);
        }
        // Writing the message moved the cursor; put it back on the prompt.
        devPos(ps[cur - 1].row, ps[cur - 1].col);
        int key = waitKeyHot("MENUTO");
        int next = cur;
        switch (key) {
            // The arrows stop at the ends and do not wrap round.
            case K_LEFT: case K_UP: next = std::max(1, cur - 1); break;
            case K_RIGHT: case K_DOWN: next = std::min(n, cur + 1); break;
            case K_HOME: next = 1; break;
            case K_END: next = n; break;
            case K_ENTER: return cur;
            case K_ESC: return 0;
            default:
                if (isCharKey(key)) {
                    // A character chooses at once, without Enter. The first prompt whose first
                    // non-blank character matches wins, whatever the current one is.
                    for (int i = 1; i <= n; ++i) {
                        std::string t = ps[i - 1].text;
                        auto p = t.find_first_not_of(' ');
                        if (p != std::string::npos && std::toupper((unsigned char)t[p]) == std::toupper(key)) {
                            draw(cur, false);
                            draw(i, true);
                            return i;
                        }
                    }
                }
        }
        if (next != cur) {
            draw(cur, false);
            cur = next;
        }
    }
}

// ---- List menu ---------------------------------------------------------------------------
int achoice(int top, int left, int bottom, int right, const std::vector<std::string>& items,
            const xb::Value& selectable, const ListHandler& handler, int startAt) {
    // Items count from 1 in cur, first and the result, while items and sel are indexed from 0. The
    // result is 0 when nothing was chosen.
    Console& k = con();
    int n = int(items.size());
    std::vector<bool> sel(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        // One logical applies to the whole list. An array decides item by item, by a logical or by
        // the result of a text expression; items beyond its end cannot be selected. With any other
        // kind of value all items can be.
        if (selectable.isLogical()) sel[i] = selectable.logical();
        else if (selectable.isArray() && size_t(i) < selectable.arr()->size()) {
            const xb::Value& v = (*selectable.arr())[i];
            if (v.isLogical()) sel[i] = v.logical();
            else if (v.isText()) sel[i] = xb::evalText(v.str()).logical();
        } else if (!selectable.isArray()) sel[i] = true;
    }
    int height = bottom - top + 1, width = right - left + 1;
    if (n == 0 || std::none_of(sel.begin(), sel.end(), [](bool b) { return b; })) {
        // The handler hears of the empty list as mode 4, but its answer is not used.
        if (handler) handler(4, 0, 0);
        return 0;
    }
    int cur = std::clamp(startAt, 1, n);
    int first = 1;  // item on the window's top row
    // Moves the window only as far as needed to show cur: with height 5, first 1 and cur 9, first
    // becomes 5 and items 5 to 9 are shown.
    auto fit = [&] {
        if (cur < first) first = cur;
        if (cur >= first + height) first = cur - height + 1;
    };
    auto draw = [&] {
        for (int r = 0; r < height; ++r) {
            int i = first + r;
            std::string t = i <= n ? items[i - 1] : "";
            t.resize(size_t(width), ' ');
            // Lines below the last item use the standard colour; the i > n test must come first,
            // as sel has no entry for them.
            Attr a = i > n ? k.std : (i == cur ? k.enh : (sel[i - 1] ? k.std : k.unsel));
            sayAttr(top + r, left, t, a);
        }
        devPos(top + cur - first, left);
    };
    // Finds the nearest selectable item, beginning with from itself. A start outside the list
    // gives 0, so callers need not check for the ends.
    auto stepTo = [&](int from, int dir) {
        for (int i = from; i >= 1 && i <= n; i += dir)
            if (sel[i - 1]) return i;
        return 0;
    };
    // Looks down first, then up. One of the two succeeds, since a list without selectable items
    // has already returned.
    if (!sel[cur - 1]) {
        int i = stepTo(cur, 1);
        cur = i ? i : stepTo(cur, -1);
    }
    fit();
    while (true) {
        draw();
        int key = waitKeyHot("ACHOICE");
        int next = 0, mode = 0;
        switch (key) {
            // Mode 1 means no selectable item further up, 2 none further down, 3 a key this list
            // does not handle itself.
            case K_UP: next = stepTo(cur - 1, -1); mode = next ? 0 : 1; break;
            case K_DOWN: next = stepTo(cur + 1, 1); mode = next ? 0 : 2; break;
            // Jumps a window's height, then looks back towards cur for a selectable item. If that
            // only leads to cur again, it tries a single step in the key's direction: from item 8
            // with height 5 the search starts at 3.
            case K_PGUP: next = stepTo(std::max(1, cur - height), 1); if (next >= cur) next = stepTo(cur - 1, -1); mode = next ? 0 : 1; break;
            case K_PGDN: next = stepTo(std::min(n, cur + height), -1); if (next <= cur) next = stepTo(cur + 1, 1); mode = next ? 0 : 2; break;
            case K_CTRL_PGUP: case K_HOME: next = stepTo(1, 1); break;
            case K_CTRL_PGDN: case K_END: next = stepTo(n, -1); break;
            default: mode = 3;
        }
        // A move that succeeds is not reported to the handler.
        if (next) {
            cur = next;
            fit();
            continue;
        }
        if (!handler) {
            if (key == K_ENTER) return cur;
            if (key == K_ESC) return 0;
            if (mode == 3 && isCharKey(key)) goto search;
            continue;
        }
        {
            draw();
            // The handler's answer decides: 0 leaves without a choice, 1 takes the current item, 3
            // searches by first letter, and any other value goes on.
            int action = handler(mode, cur, cur - first);
            if (action == 0) return 0;
            if (action == 1) return cur;
            if (action != 3) continue;
        }
    search:
        for (int d = 1; d <= n; ++d) {
            // Starts behind the current item, wraps round and tries the current one last: with 5
            // items and cur 4 the order is 5, 1, 2, 3, 4. Pressing the same letter again therefore
            // walks through the matches.
            int i = (cur - 1 + d) % n + 1;
            const std::string& t = items[i - 1];
            // Compares with lastKey() and not key, so a key that the handler read or set itself is
            // the one searched for.
            if (!t.empty() && sel[i - 1] && std::toupper((unsigned char)t[0]) == std::toupper(lastKey())) {
                cur = i;
                break;
            }
        }
        fit();
    }
}

}  // namespace pyx::term
