// The colour-pair chooser: one or three sample blocks at the left edge whose
// text colour, background and blinking change with the keyboard.
#include <algorithm>
#include <cctype>

#include "textmode/textmode.h"

namespace pyx::textmode {

namespace {

// fore and back are colour numbers as FARBNR gives them, row is the top of the three sample rows,
// and the caption stands above it. pair is the text that goes into the result and is renewed by
// FBLOCK after each change.
struct Block {
    std::string pair;
    int fore = 0, back = 0, row = 0, col = 0;
};

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

// "+W/R" gives fore 15 and back 4. Without a slash the whole text is the foreground and the
// background is 0, black.
Block makeBlock(const std::string& pair, int row) {
    Block b;
    b.pair = pair;
    auto slash = pair.find('/');
    b.fore = FARBNR(xb::Value(pair.substr(0, slash)));
    b.back = slash == std::string::npos ? 0 : FARBNR(xb::Value(pair.substr(slash + 1)));
    b.row = row;
    return b;
}

}  // namespace

// Kind 1 edits one pair; any other kind edits three, the normal, the highlighted and the inactive
// one. A colour that is no text starts from the default string.
std::string FARBWAHL(const xb::Value& kindArg, const xb::Value& colour) {
    const bool one = kindArg.isNum() && kindArg.num() == 1;
    const std::string work = colour.isText() ? upper(colour.str()) : "W/N,N/W,,,N/W";
    std::vector<Block> blocks;
    blocks.push_back(makeBlock(work.substr(0, work.find(',')), 11));
    if (!one) {
        // A string with several pairs supplies its second and its last one. A single pair such as
        // "W/N" gives the swapped "N/W" for the highlighted block and itself for the inactive one.
        blocks.push_back(makeBlock(INVERS(xb::Value(work)), 16));
        blocks.push_back(makeBlock(NICHTAKT(xb::Value(work)), 20));
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        Block& b = blocks[i];
        BLOCKTXT(int(i) + 1, b.row, b.col, i == 0);
        FBLOCK(b.row, b.col, b.fore, b.back);
    }
    // Drawing the blocks has left the terminal in a sample colour, so the screen colour must be
    // set before the help line is cleared and written.
    term::setColor(colourOf("f_SW"));
    const int last = term::maxRow();
    term::scroll(last, 0, last, term::maxCol());
    term::say(last, 0, "LI,RE..Text  AUF,AB..Hintergrund  *..Blinkend  TAB=Weiter    RET=OK  ESC=Abbruch");

    size_t cur = 0;
    int offset = 0;
    std::string result;
    while (true) {
        int key = term::inkey(-1);
        Block& b = blocks[cur];
        bool changed = false, arrow = false;
        switch (key) {
            // The text colour runs round within 0 to 15, so the blinking codes below 0 are not
            // reached with these keys.
            case term::K_RIGHT: b.fore = b.fore >= 15 ? 0 : b.fore + 1; changed = arrow = true; break;
            case term::K_LEFT: b.fore = b.fore <= 0 ? 15 : b.fore - 1; changed = arrow = true; break;
            case term::K_DOWN: b.back = b.back + 1 > offset + 7 ? offset : b.back + 1; changed = arrow = true; break;
            case term::K_UP: b.back = b.back - 1 < offset ? offset + 7 : b.back - 1; changed = arrow = true; break;
            case '*':
                if (offset == 0) offset = -8, b.back -= 8;
                else offset = 0, b.back += 8;
                changed = true;
                break;
            case term::K_TAB:
            case term::K_SH_TAB:
                // Adding 2 modulo 3 is one step back, so block 0 goes to block 2. b still names
                // the block being left, whose caption is dimmed before cur moves on.
                if (!one) {
                    BLOCKTXT(int(cur) + 1, b.row, b.col, false);
                    cur = key == term::K_TAB ? (cur + 1) % 3 : (cur + 2) % 3;
                    BLOCKTXT(int(cur) + 1, blocks[cur].row, blocks[cur].col, true);
                }
                break;
            case term::K_F3: FARBEN(); break;
            case term::K_F4: case term::K_F5: case term::K_F6:
                // Enter is queued ahead of the same function key: the loop accepts the colours
                // first, and the key is left for the next reader.
                term::keyboard({term::K_ENTER, key});
                break;
        }
        if (changed) {
            b.pair = FBLOCK(b.row, b.col, b.fore, b.back);
            // Equal colours would hide the sample text, so the same arrow is pressed once more:
            // with background 4, moving the text from 3 to 4 goes on to 5.
            if (arrow && b.fore == b.back) term::keyboard({key});
        }
        if (key == term::K_ENTER) {
            // The pairs take places 1, 2 and 5 of the colour string, the places INVERS and
            // NICHTAKT read them from again.
            result = one ? blocks[0].pair : blocks[0].pair + "," + blocks[1].pair + ",,," + blocks[2].pair;
            break;
        }
        if (key == term::K_ESC) break;
    }
    term::setColor(colourOf("f_SW"));
    // The area reaches from the first caption in row 10 to the last row of the third block, 20 + 2
    // = 22.
    term::scroll(10, 0, 22, 10);
    term::scroll(last, 0, last, term::maxCol());
    term::refresh();
    // Esc returns the caller's text as it was passed, not the upper-case working copy.
    if (term::lastKey() == term::K_ESC) return colour.isText() ? colour.str() : std::string();
    return result;
}

}  // namespace pyx::textmode
