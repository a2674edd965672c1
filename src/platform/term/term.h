#pragma once
// The text-mode console: a screen of cells (a code page 850 character and a
// colour pair each), the current colour as a colour string, the keyboard with
// its type-ahead and hot keys, and the classic screen services built on them
// (prompt menu, list menu, table browse, entry fields). One console runs at a
// time; it sits on a back end: the in-memory screen (tests) or ncursesw.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::term {

// ---- Key codes ----------------------------------------------------------------
enum Key : int {
    K_HOME = 1, K_CTRL_RIGHT = 2, K_PGDN = 3, K_RIGHT = 4, K_UP = 5, K_END = 6, K_DEL = 7, K_BS = 8,
    K_TAB = 9, K_ENTER = 13, K_PGUP = 18, K_LEFT = 19, K_INS = 22, K_CTRL_END = 23, K_DOWN = 24,
    K_CTRL_LEFT = 26, K_ESC = 27, K_F1 = 28, K_CTRL_HOME = 29, K_CTRL_PGDN = 30, K_CTRL_PGUP = 31,
    K_SPACE = 32, K_SH_TAB = 271, K_ALT_UP = 408, K_ALT_DOWN = 416,
    K_F2 = -1, K_F3 = -2, K_F4 = -3, K_F5 = -4, K_F6 = -5, K_F7 = -6, K_F8 = -7, K_F9 = -8, K_F10 = -9,
};
// True for the characters the console delivers as keys of their own: 32-154 and 225.
bool isCharKey(int key);

// ---- Colours ------------------------------------------------------------------
// A colour pair as the screen shows it: foreground 0-15, background 0-15
// (8-15 bright), blink. Colour numbers in the order N B G BG R RB RG W.
struct Attr {
    uint8_t fg = 7, bg = 0;
    bool blink = false;
    friend bool operator==(const Attr&, const Attr&) = default;
};
// "W+/B", "+w/b", "GR*/N", "bg/r": letters in either case and order, "+" bright,
// "*" blink. An empty or unreadable side keeps the side of fallback.
Attr parsePair(std::string_view pair, Attr fallback = Attr{});
// The pair text of an attribute in the code table's form ("+W/B", "N/W*").
std::string pairText(const Attr& a);
// The n-th (0-based) pair of a colour string, "" when it has none.
std::string colourPair(std::string_view colour, int n);

struct Cell {
    unsigned char ch = ' ';
    Attr attr;
    friend bool operator==(const Cell&, const Cell&) = default;
};

class TerminalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Raised by the in-memory screen when a wait without a limit finds its key
// script used up: the test would wait forever otherwise.
class ScriptEnded : public TerminalError {
public:
    ScriptEnded() : TerminalError("key script used up while waiting for a key") {}
};

// ---- Back ends ------------------------------------------------------------------
class Backend {
public:
    virtual ~Backend() = default;
    virtual int rows() const = 0;
    virtual int cols() const = 0;
    virtual bool colours() const = 0;          // false on a monochrome screen
    virtual void show(const std::vector<Cell>& cells, int cursorRow, int cursorCol, int cursorShape) = 0;
    // The next key; waitMs < 0 waits without a limit. nullopt: none in time.
    virtual std::optional<int> readKey(int waitMs) = 0;
    virtual void tone(double hertz, double duration) = 0;
};

// Cells in memory and a script of keys; what a test drives.
class MemoryScreen : public Backend {
public:
    explicit MemoryScreen(int rows = 25, int cols = 80, bool colours = true);
    int rows() const override { return rows_; }
    int cols() const override { return cols_; }
    bool colours() const override { return colours_; }
    void show(const std::vector<Cell>&, int, int, int) override { ++shows; }
    std::optional<int> readKey(int waitMs) override;
    void tone(double hertz, double duration) override { tones.push_back({hertz, duration}); }

    // Keys the "user" presses, in order. A key is pressed when the console
    // waits without a limit; one marked by kEarly before it was already
    // pressed, so a timed wait or a poll finds it too.
    static constexpr int kEarly = -100000;
    std::deque<int> script;
    std::vector<std::pair<double, double>> tones;    // every tone played
    int shows = 0;
    // Runs before each key is handed out (tests look at the screen there);
    // its argument is the key about to be read.
    std::function<void(int)> beforeKey;

private:
    int rows_, cols_;
    bool colours_;
};

// ncursesw on the terminal the program was started in; throws TerminalError when
// the terminal is smaller than 80x25. mono: shown without colours.
std::unique_ptr<Backend> makeCursesBackend(bool mono = false);
// Why the last terminal opened shows no colours though it has some ("" when
// it shows them or has none).
std::string cursesColourNote();

// ---- The console ----------------------------------------------------------------
enum CursorShape : int { SC_NONE = 0, SC_NORMAL = 1, SC_INSERT = 2 };

// Starts the console on a back end (the console owns it); throws TerminalError
// below 80x25. end() gives the terminal back.
void start(std::unique_ptr<Backend> backend);
void end();
bool running();
Backend& backend();
// A modal box centred on the screen: title in the frame, the text's lines
// (split at CR LF), one button per caption ("~" marks its letter). Left, Right
// and Tab move, Enter or a button's letter chooses, Esc gives 0. Returns the
// 1-based button chosen.
int messageBox(std::string_view title, std::string_view text, const std::vector<std::string>& captions,
               int defaultButton = 1, const Attr* colours = nullptr);

int maxRow();  // last row number
int maxCol();  // last column number
bool colourScreen();

// The current colour string; setColor returns the previous one.
const std::string& setColor();
std::string setColor(std::string_view colour);

// Writes text (code page 850) at row, col in the standard pair of the current
// colour, cut at the right edge; the cursor ends after it.
void say(int row, int col, std::string_view text);
void sayAttr(int row, int col, std::string_view text, const Attr& a);
// Clears the rectangle to blanks in the current standard colour.
void scroll(int top, int left, int bottom, int right);
void cls();
// Single (frame 1) or double (frame 2) box on the border cells; the inside is left.
void dispBox(int top, int left, int bottom, int right, int frame);
// A rectangle of cells, saved exactly; restore puts it back where it was taken.
struct Saved {
    int top = 0, left = 0, bottom = -1, right = -1;
    std::vector<Cell> cells;
};
Saved saveScreen(int top, int left, int bottom, int right);
void restScreen(const Saved& s);
Cell cellAt(int row, int col);
// The text of a row (code page 850), cols from..to inclusive (to -1: right edge).
std::string rowText(int row, int from = 0, int to = -1);

void devPos(int row, int col);
int row();
int col();
int setCursor(int shape);  // returns the previous shape; -1 only reads
int cursorShape();
bool readInsert();
bool readInsert(bool on);  // returns the previous mode
void refresh();            // pushes the cells to the back end

// ---- Keys -------------------------------------------------------------------------
// Waits for a key: seconds < 0 without a limit, 0 not at all, > 0 at most that
// long; 0 when none came. The type-ahead comes first. Sets lastKey.
int inkey(double seconds = 0);
int lastKey();
void setLastKey(int k);
int nextKey();  // the next key of the type-ahead without taking it, 0 none
// Replaces the type-ahead with keys (function keys too); lastKey stays.
void keyboard(const std::vector<int>& keys);
void pushKeys(const std::vector<int>& keys);  // appends
// Drops every pending key but bound hot keys (commands put there for the next
// wait); lastKey stays.
void clearTypeahead(double seconds = 0.1);
std::vector<int> typeahead();

// A hot key's handler gets the waiting routine's name, its line and the name
// of the variable being read ("" outside an entry).
using HotKeyFn = std::function<void(const std::string& proc, int line, const std::string& var)>;
// Binds (or with an empty handler removes) a hot key; returns the previous one.
HotKeyFn setKey(int key, HotKeyFn fn);
bool hasKey(int key);
// A wait for a key in a menu or entry: hot keys run their handler and the wait goes on.
int waitKeyHot(const std::string& proc, const std::string& var = "");

// ---- Prompt menu -------------------------------------------------------------------
// Registers a prompt at row, col with an optional message line.
void prompt(int row, int col, std::string_view text, std::string_view message = {});
int promptCount();
void setMessageRow(int row, bool centre = false);  // -1: no message line (the default)
// Runs the registered prompts from start (1-based): arrows, Home, End move the
// bar, Enter chooses, a prompt's first letter chooses it, Esc gives 0. The
// prompts are dropped afterwards.
int menuTo(int start = 1);

// ---- List menu -------------------------------------------------------------------
// Key handler: (mode, item 1-based, row in window 0-based) -> action. Modes: 0
// idle, 1 hit top, 2 hit bottom, 3 a key the list does not handle, 4 nothing
// selectable. Actions: 0 leave without choice, 1 choose, 2 go on, 3 go to the
// next item starting with the last key's character.
using ListHandler = std::function<int(int mode, int item, int rowInWindow)>;
// selectable: logical (all or none) or an array of logicals/texts (evaluated
// as expressions) parallel to items.
int achoice(int top, int left, int bottom, int right, const std::vector<std::string>& items,
            const xb::Value& selectable = true, const ListHandler& handler = {}, int start = 1);

// ---- Table browse ---------------------------------------------------------------
// A value as a browse cell shows it: a number in its width and decimals, a
// date in the program's date format (blank when empty), a logical as T or F.
std::string cellText(const xb::Value& v);
struct Column {
    std::string heading;
    std::function<xb::Value()> block;
    int width = 0;  // 0: from the first value shown
};
class Browse {
public:
    Browse(int top, int left, int bottom, int right);
    int nTop, nLeft, nBottom, nRight;
    std::string headSep, colSep = " ";
    std::function<int64_t(int64_t)> skipBlock;  // moves the data, returns how far
    std::function<void()> goTopBlock, goBottomBlock;
    std::vector<Column> columns;
    int colPos = 1;       // current column, 1-based
    int leftVisible = 1;  // first column shown
    int rowPos = 1;       // row of the current record in the window, 1-based

    void addColumn(Column c) { columns.push_back(std::move(c)); }
    int rowCount() const;
    // One step of the redraw; true when the picture is complete.
    bool stabilize();
    bool stable() const { return stable_; }
    void forceStable();
    bool hitTop() const { return hitTop_; }
    bool hitBottom() const { return hitBottom_; }
    void refreshAll();
    void up() { move(-1); }
    void down() { move(1); }
    void pageUp() { move(-rowCount()); }
    void pageDown() { move(rowCount()); }
    void goTop();
    void goBottom();
    void right();
    void left();
    void home();
    void end();
    void panLeft();
    void panRight();
    void panHome();
    void panEnd();
    int rightVisible() const;

private:
    void move(int64_t n);
    void layout();
    void drawRow(int r, bool data);
    std::vector<int> widths_;
    int64_t pending_ = 0;
    bool stable_ = false, hitTop_ = false, hitBottom_ = false, positioned_ = false;
    int step_ = 0;
    int nRows_ = 0;  // rows holding data in the last redraw
};

// ---- Entry fields ------------------------------------------------------------------
struct Get {
    int row = 0, col = 0;
    std::string name;                       // the variable's name
    std::function<xb::Value()> get;         // reads the variable
    std::function<void(const xb::Value&)> set;
    int width = 0;                          // 0: length of the value
    std::function<bool()> valid;            // run when the field is left (not on Esc)
    std::string buffer;                     // text being edited
    int pos = 0;
    bool changed = false;
    // The value the buffer stands for (the variable's type kept).
    xb::Value bufferValue() const;
    void reload();  // buffer from the variable
};
// A Get over a text variable held in *var.
Get getFor(int row, int col, std::string name, xb::Value* var, int width = 0, std::function<bool()> valid = {});
// Reads the fields modally; false when left with Esc. Enter, Down and Tab move
// on (the last ends the read), Up and Shift+Tab back; Ctrl+End / PgDn end it.
bool readModal(std::vector<Get>& gets);
Get* getActive();  // the field being read, nullptr outside a read

// ---- Files and tones ---------------------------------------------------------------
// Names (no path) of the ordinary files matching mask (directory part allowed,
// the name part matched without case), sorted as text.
std::vector<std::string> directory(std::string_view mask);
bool fileExists(std::string_view name);
void tone(double hertz, double duration);

}  // namespace pyx::term
