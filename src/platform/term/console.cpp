// The text-mode console: colours, the screen, start and end, keys, files and tones.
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

namespace detail {
// Owned here: start() allocates it and end() deletes it. It is null in between, and con() throws
// while it is null.
Console* g = nullptr;
}  // namespace detail

namespace {

// The values are bits, so parseSide can combine letters: "BG" gives 1 | 2 = 3 and "RB" gives 4 | 1
// = 5. N adds nothing.
int colourBits(char c) {
    switch (c) {
        case 'B': return 1;
        case 'G': return 2;
        case 'R': return 4;
        case 'W': return 7;
        default: return 0;
    }
}

// Letters may come in either case and in any order, and unknown characters are skipped. blink and
// any are only ever set here, never cleared, so the caller must start them as false. "bg+" gives 3
// + 8 = 11.
void parseSide(std::string_view side, uint8_t& colourOut, bool& blink, bool& any) {
    int bits = 0;
    bool bright = false;
    for (char ch : side) {
        char c = char(std::toupper((unsigned char)ch));
        if (c == '+') bright = true, any = true;
        else if (c == '*') blink = true, any = true;
        else if (c == 'N') any = true;
        else if (c == 'B' || c == 'G' || c == 'R' || c == 'W') bits |= colourBits(c), any = true;
    }
    // Written even when nothing was recognised; the caller must look at any before it uses the
    // colour.
    colourOut = uint8_t(bits + (bright ? 8 : 0));
}

}  // namespace

// Decides which keys the entry fields insert as text and which ones the menus and the message box
// match against initial letters.
bool isCharKey(int key) { return (key >= 32 && key <= 154) || key == 225; }

// A side without a recognised character keeps the fallback's colour: "/R" over a fallback of 7 on
// 0 gives 7 on 4. Without a slash the whole text is the foreground.
Attr parsePair(std::string_view pair, Attr fallback) {
    auto slash = pair.find('/');
    std::string_view fg = pair.substr(0, slash), bg = slash == std::string_view::npos ? "" : pair.substr(slash + 1);
    Attr a = fallback;
    a.blink = false;
    bool blink = false, anyF = false, anyB = false;
    uint8_t f = 0, b = 0;
    parseSide(fg, f, blink, anyF);
    parseSide(bg, b, blink, anyB);
    if (anyF) a.fg = f;
    if (anyB) a.bg = b;
    // The star counts on either side of the slash. The fallback's blink survives only if the pair
    // named nothing at all.
    a.blink = blink || (!anyF && !anyB && fallback.blink);
    return a;
}

// Writes a pair that parsePair reads back to the same attribute: fg 14, bg 1 gives "+RG/B". The
// table is indexed by the colour bits of colourBits, with 8 and above written as a plus sign.
std::string pairText(const Attr& a) {
    static const char* codes[8] = {"N", "B", "G", "BG", "R", "RB", "RG", "W"};
    std::string s = (a.fg >= 8 ? "+" : "") + std::string(codes[a.fg & 7]) + "/" + (a.bg >= 8 ? "+" : "") +
                    codes[a.bg & 7] + (a.blink ? "*" : "");
    return s;
}

// n counts from zero. In "W/N,N/W,,,N/W" number 4 is "N/W" and number 2 is empty. A pair left out
// at the end and an empty one both give "", which setColor takes as a request for the default.
std::string colourPair(std::string_view colour, int n) {
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        auto p = colour.find(',', start);
        if (p == std::string_view::npos) return "";
        start = p + 1;
    }
    auto e = colour.find(',', start);
    return std::string(colour.substr(start, e == std::string_view::npos ? std::string_view::npos : e - start));
}

// ---- In-memory screen ------------------------------------------------------------
MemoryScreen::MemoryScreen(int rows, int cols, bool colours) : rows_(rows), cols_(cols), colours_(colours) {}

// Plays keys from a script instead of a keyboard. A wait with a limit returns at once, and gets a
// key only if kEarly stands in front of it, so {kEarly, 65} yields 65 to readKey(0) but {65}
// yields nothing. A wait without limit skips the markers and throws ScriptEnded when no key is
// left.
std::optional<int> MemoryScreen::readKey(int waitMs) {
    if (waitMs >= 0) {
        if (script.size() < 2 || script.front() != kEarly) return std::nullopt;
        script.pop_front();
    }
    while (!script.empty() && script.front() == kEarly) script.pop_front();
    if (script.empty()) throw ScriptEnded();
    int k = script.front();
    // Called while the key is still at the front of the script; it is removed only afterwards.
    if (beforeKey) beforeKey(k);
    script.pop_front();
    return k;
}

// ---- Start and end ------------------------------------------------------------------
void start(std::unique_ptr<Backend> backend) {
    // Both checks come before the allocation, so a refused start leaves g as it was.
    if (g) throw TerminalError("the console is already running");
    if (backend->rows() < 25 || backend->cols() < 80)
        throw TerminalError("the text-mode console needs a screen of at least 80x25; this one has " +
                            std::to_string(backend->cols()) + "x" + std::to_string(backend->rows()));
    // g must be set before setColor() and refresh(), as both reach the console through con().
    g = new Console;
    g->be = std::move(backend);
    g->rows = g->be->rows();
    g->cols = g->be->cols();
    // Cells lie row after row: cell (r, c) is at r * cols + c.
    g->cells.assign(size_t(g->rows) * g->cols, Cell{});
    setColor("W/N,N/W,,,N/W");
    refresh();
}

// Deleting the console also destroys its backend, key bindings and type-ahead. Calling it with no
// console running does nothing.
void end() {
    delete g;
    g = nullptr;
}

bool running() { return g != nullptr; }
Backend& backend() { return *con().be; }
int maxRow() { return con().rows - 1; }
int maxCol() { return con().cols - 1; }
bool colourScreen() { return con().be->colours(); }

const std::string& setColor() { return con().colour; }

// Only pairs 0, 1 and 4 are used: standard, enhanced and unselected. A missing unselected pair
// follows the enhanced one, so "R/W" alone gives 4 on 7 for standard and 0 on 7 for the other two.
// The old string is returned so that a caller can put it back later.
std::string setColor(std::string_view colour) {
    Console& k = con();
    std::string old = k.colour;
    k.colour = std::string(colour);
    std::string p1 = colourPair(colour, 0), p2 = colourPair(colour, 1), p5 = colourPair(colour, 4);
    k.std = p1.empty() ? Attr{7, 0} : parsePair(p1, Attr{7, 0});
    k.enh = p2.empty() ? Attr{0, 7} : parsePair(p2, Attr{0, 7});
    k.unsel = p5.empty() ? k.enh : parsePair(p5, k.enh);
    return old;
}

void say(int r, int c, std::string_view text) { sayAttr(r, c, text, con().std); }

// Writes one cell per byte; put() drops what falls outside the screen. The cursor column stops at
// the last one: ten characters from column 75 of 80 show five and leave the cursor at 79.
void sayAttr(int r, int c, std::string_view text, const Attr& a) {
    Console& k = con();
    for (size_t i = 0; i < text.size(); ++i) put(r, c + int(i), (unsigned char)text[i], a);
    k.curRow = r;
    k.curCol = std::min(c + int(text.size()), k.cols - 1);
}

// Blanks the area in the standard colour; no text moves and the cursor stays. The area is cut to
// the screen, and one with bottom above top does nothing.
void scroll(int top, int left, int bottom, int right) {
    Console& k = con();
    for (int r = std::max(0, top); r <= std::min(bottom, k.rows - 1); ++r)
        for (int c = std::max(0, left); c <= std::min(right, k.cols - 1); ++c) put(r, c, ' ', k.std);
}

void cls() {
    scroll(0, 0, maxRow(), maxCol());
    devPos(0, 0);
}

// Draws only the border and leaves the inside as it is, so a caller wanting an empty box clears it
// first. The cursor ends on the first cell inside.
void dispBox(int top, int left, int bottom, int right, int frame) {
    Console& k = con();
    // Code page 850 box characters.
    const unsigned char s[6] = {218, 191, 192, 217, 196, 179}, d[6] = {201, 187, 200, 188, 205, 186};
    const unsigned char* f = frame == 2 ? d : s;
    for (int c = left + 1; c < right; ++c) put(top, c, f[4], k.std), put(bottom, c, f[4], k.std);
    for (int r = top + 1; r < bottom; ++r) put(r, left, f[5], k.std), put(r, right, f[5], k.std);
    put(top, left, f[0], k.std);
    put(top, right, f[1], k.std);
    put(bottom, left, f[2], k.std);
    put(bottom, right, f[3], k.std);
    k.curRow = top + 1;
    k.curCol = left + 1;
}

// Cells outside the screen are stored as default cells, so the list always has one entry per
// position and restScreen can walk it in the same order. Cursor and colour setting are not part of
// it.
Saved saveScreen(int top, int left, int bottom, int right) {
    Saved s{top, left, bottom, right, {}};
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) s.cells.push_back(cellAt(r, c));
    return s;
}

void restScreen(const Saved& s) {
    size_t i = 0;
    for (int r = s.top; r <= s.bottom; ++r)
        for (int c = s.left; c <= s.right; ++c, ++i)
            if (i < s.cells.size()) put(r, c, s.cells[i].ch, s.cells[i].attr);
}

Cell cellAt(int r, int c) {
    Console& k = con();
    if (r < 0 || c < 0 || r >= k.rows || c >= k.cols) return Cell{};
    return k.cells[size_t(r) * k.cols + c];
}

// A negative end means the last column. Positions off the screen read as a default cell.
std::string rowText(int r, int from, int to) {
    if (to < 0) to = maxCol();
    std::string s;
    for (int c = from; c <= to; ++c) s += char(cellAt(r, c).ch);
    return s;
}

// Neither checks the position against the screen nor shows it; the backend learns of it at the
// next refresh().
void devPos(int r, int c) {
    con().curRow = r;
    con().curCol = c;
}
int row() { return con().curRow; }
int col() { return con().curCol; }
// A negative shape only asks for the current one.
int setCursor(int shape) {
    int old = con().shape;
    if (shape >= 0) con().shape = shape;
    return old;
}
int cursorShape() { return con().shape; }
bool readInsert() { return con().insert; }
bool readInsert(bool on) {
    bool old = con().insert;
    con().insert = on;
    return old;
}

// All drawing goes to the cells in memory; this hands them to the backend, together with the
// cursor.
void refresh() {
    Console& k = con();
    k.be->show(k.cells, k.curRow, k.curCol, k.shape);
}

// ---- Keys -----------------------------------------------------------------------------
int inkey(double seconds) {
    Console& k = con();
    // Shows everything drawn since the last wait, so menus and fields need no refresh() of their
    // own.
    refresh();
    // Keys put in by the program come before those of the backend, and are taken without waiting.
    if (!k.ahead.empty()) {
        k.last = k.ahead.front();
        k.ahead.pop_front();
        return k.last;
    }
    // A negative time waits without limit and 0 only polls; 0.25 becomes 250 ms.
    int ms = seconds < 0 ? -1 : int(std::lround(seconds * 1000));
    auto key = k.be->readKey(ms);
    // Running out of time returns 0 and leaves lastKey() at the key before.
    if (!key) return 0;
    k.last = *key;
    return k.last;
}

int lastKey() { return con().last; }
void setLastKey(int key) { con().last = key; }
int nextKey() { return con().ahead.empty() ? 0 : con().ahead.front(); }

// Replaces whatever was waiting, while pushKeys adds behind it.
void keyboard(const std::vector<int>& keys) {
    con().ahead.assign(keys.begin(), keys.end());
}
void pushKeys(const std::vector<int>& keys) {
    for (int key : keys) con().ahead.push_back(key);
}

void clearTypeahead(double) {
    Console& k = con();
    // A bound hot key put into the type-ahead is a command for the next wait,
    // not a key typed too early: it stays.
    std::deque<int> keep;
    for (int key : k.ahead)
        if (k.hot.count(key)) keep.push_back(key);
    k.ahead = std::move(keep);
    // And what the keyboard holds already.
    while (k.be->readKey(0)) {
    }
}

std::vector<int> typeahead() { return {con().ahead.begin(), con().ahead.end()}; }

// Returns the earlier handler, or an empty one, so a caller can restore the binding by passing it
// back. An empty fn removes the binding.
HotKeyFn setKey(int key, HotKeyFn fn) {
    Console& k = con();
    HotKeyFn old;
    auto it = k.hot.find(key);
    if (it != k.hot.end()) old = it->second;
    if (fn) k.hot[key] = std::move(fn);
    else k.hot.erase(key);
    return old;
}

bool hasKey(int key) { return con().hot.count(key) > 0; }

// Keys with a handler are used up here and the wait goes on; only a key without one is returned.
// The table is searched afresh for each key, so a binding changed by a handler counts from the
// next key on.
int waitKeyHot(const std::string& proc, const std::string& var) {
    while (true) {
        int key = inkey(-1);
        auto it = con().hot.find(key);
        if (it == con().hot.end()) return key;
        HotKeyFn fn = it->second;  // the handler may rebind keys
        fn(proc, 0, var);
    }
}

// ---- Files and tones -------------------------------------------------------------------------
std::vector<std::string> directory(std::string_view maskIn) {
    namespace fs = std::filesystem;
    std::string mask(maskIn);
    std::replace(mask.begin(), mask.end(), '\\', '/');
    auto slash = mask.rfind('/');
    // The slash stays with the directory, so "/x.txt" gives "/" and not an empty path.
    // "DATA\*.DBF" splits into "DATA/" and "*.DBF".
    std::string dir = slash == std::string::npos ? "." : mask.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
    // A mask that ends in a slash lists the whole directory.
    if (pattern.empty()) pattern = "*";
    // "*.*" means every file, also those without a dot.
    if (pattern == "*.*") pattern = "*";
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code nothing is thrown for a directory that cannot be opened: the list is
    // then empty.
    for (fs::directory_iterator it(dir, ec), e; !ec && it != e; it.increment(ec)) {
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        std::string name = it->path().filename().string();
        // Upper and lower case match each other, so "*.DBF" also finds "a.dbf".
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) out.push_back(name);
    }
    // The file system returns entries in no set order.
    std::sort(out.begin(), out.end());
    return out;
}

// Unlike directory(), this takes no wildcards and leaves case to the file system. Directories do
// not count, and an error gives false.
bool fileExists(std::string_view name) {
    std::error_code ec;
    std::string n(name);
    std::replace(n.begin(), n.end(), '\\', '/');
    return !n.empty() && std::filesystem::is_regular_file(n, ec);
}

void tone(double hertz, double duration) { con().be->tone(hertz, duration); }

}  // namespace pyx::term
