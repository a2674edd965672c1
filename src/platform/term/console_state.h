/*
 * Keeps all state of the one running console in a single object, which drawing, keys, menus and
 * fields share through con(). Drawing changes the cells by way of put().
 */
#pragma once
// The state of the running console, shared by its parts (internal).
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/term/term.h"

namespace pyx::term::detail {

struct Prompt {
    int row, col;
    std::string text, message;
};

struct Console {
    std::unique_ptr<Backend> be;
    int rows = 25, cols = 80;
    std::vector<Cell> cells;
    std::string colour = "W/N,N/W,,,N/W";
    Attr std{7, 0}, enh{0, 7}, unsel{0, 7};
    int curRow = 0, curCol = 0, shape = SC_NORMAL;
    bool insert = false;
    int last = 0;
    std::deque<int> ahead;
    std::map<int, HotKeyFn> hot;
    std::vector<Prompt> prompts;
    // Negative while no message row is set.
    int msgRow = -1;
    bool msgCentre = false;
    Get* active = nullptr;
};

extern Console* g;  // the running console, or none

// A reference from here is valid only until end().
inline Console& con() {
    if (!g) throw TerminalError("the console is not running");
    return *g;
}

// Positions off the screen are ignored, so callers may draw past the edges.
inline void put(int r, int c, unsigned char ch, const Attr& a) {
    Console& k = con();
    if (r < 0 || c < 0 || r >= k.rows || c >= k.cols) return;
    k.cells[size_t(r) * k.cols + c] = Cell{ch, a};
}

}  // namespace pyx::term::detail
