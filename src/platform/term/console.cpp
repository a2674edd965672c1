#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>

#include "platform/term/term.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"

namespace pyx::term {

namespace {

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
    int msgRow = -1;
    bool msgCentre = false;
    Get* active = nullptr;
};

Console* g = nullptr;

Console& con() {
    if (!g) throw TermError("the console is not running");
    return *g;
}

int colourBits(char c) {
    switch (c) {
        case 'B': return 1;
        case 'G': return 2;
        case 'R': return 4;
        case 'W': return 7;
        default: return 0;
    }
}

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
    colourOut = uint8_t(bits + (bright ? 8 : 0));
}

void put(int r, int c, unsigned char ch, const Attr& a) {
    Console& k = con();
    if (r < 0 || c < 0 || r >= k.rows || c >= k.cols) return;
    k.cells[size_t(r) * k.cols + c] = Cell{ch, a};
}

}  // namespace

bool isCharKey(int key) { return (key >= 32 && key <= 154) || key == 225; }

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
    a.blink = blink || (!anyF && !anyB && fallback.blink);
    return a;
}

std::string pairText(const Attr& a) {
    static const char* codes[8] = {"N", "B", "G", "BG", "R", "RB", "RG", "W"};
    std::string s = (a.fg >= 8 ? "+" : "") + std::string(codes[a.fg & 7]) + "/" + (a.bg >= 8 ? "+" : "") +
                    codes[a.bg & 7] + (a.blink ? "*" : "");
    return s;
}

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

std::optional<int> MemoryScreen::readKey(int waitMs) {
    if (waitMs >= 0) {
        if (script.size() < 2 || script.front() != kEarly) return std::nullopt;
        script.pop_front();
    }
    while (!script.empty() && script.front() == kEarly) script.pop_front();
    if (script.empty()) throw ScriptEnded();
    int k = script.front();
    if (beforeKey) beforeKey(k);
    script.pop_front();
    return k;
}

// ---- Start and end ------------------------------------------------------------------
void start(std::unique_ptr<Backend> backend) {
    if (g) throw TermError("the console is already running");
    if (backend->rows() < 25 || backend->cols() < 80)
        throw TermError("the text-mode console needs a screen of at least 80x25; this one has " +
                        std::to_string(backend->cols()) + "x" + std::to_string(backend->rows()));
    g = new Console;
    g->be = std::move(backend);
    g->rows = g->be->rows();
    g->cols = g->be->cols();
    g->cells.assign(size_t(g->rows) * g->cols, Cell{});
    setColor("W/N,N/W,,,N/W");
    refresh();
}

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

void sayAttr(int r, int c, std::string_view text, const Attr& a) {
    Console& k = con();
    for (size_t i = 0; i < text.size(); ++i) put(r, c + int(i), (unsigned char)text[i], a);
    k.curRow = r;
    k.curCol = std::min(c + int(text.size()), k.cols - 1);
}

void scroll(int top, int left, int bottom, int right) {
    Console& k = con();
    for (int r = std::max(0, top); r <= std::min(bottom, k.rows - 1); ++r)
        for (int c = std::max(0, left); c <= std::min(right, k.cols - 1); ++c) put(r, c, ' ', k.std);
}

void cls() {
    scroll(0, 0, maxRow(), maxCol());
    devPos(0, 0);
}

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

std::string rowText(int r, int from, int to) {
    if (to < 0) to = maxCol();
    std::string s;
    for (int c = from; c <= to; ++c) s += char(cellAt(r, c).ch);
    return s;
}

void devPos(int r, int c) {
    con().curRow = r;
    con().curCol = c;
}
int row() { return con().curRow; }
int col() { return con().curCol; }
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

void refresh() {
    Console& k = con();
    k.be->show(k.cells, k.curRow, k.curCol, k.shape);
}

// ---- Keys -----------------------------------------------------------------------------
int inkey(double seconds) {
    Console& k = con();
    refresh();
    if (!k.ahead.empty()) {
        k.last = k.ahead.front();
        k.ahead.pop_front();
        return k.last;
    }
    int ms = seconds < 0 ? -1 : int(std::lround(seconds * 1000));
    auto key = k.be->readKey(ms);
    if (!key) return 0;
    k.last = *key;
    return k.last;
}

int lastKey() { return con().last; }
void setLastKey(int key) { con().last = key; }
int nextKey() { return con().ahead.empty() ? 0 : con().ahead.front(); }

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

int waitKeyHot(const std::string& proc, const std::string& var) {
    while (true) {
        int key = inkey(-1);
        auto it = con().hot.find(key);
        if (it == con().hot.end()) return key;
        HotKeyFn fn = it->second;  // the handler may rebind keys
        fn(proc, 0, var);
    }
}

// ---- Prompt menu ------------------------------------------------------------------------
void prompt(int r, int c, std::string_view text, std::string_view message) {
    con().prompts.push_back({r, c, std::string(text), std::string(message)});
}
int promptCount() { return int(con().prompts.size()); }
void setMessageRow(int r, bool centre) {
    con().msgRow = r;
    con().msgCentre = centre;
}

int menuTo(int startAt) {
    Console& k = con();
    std::vector<Prompt> ps = std::move(k.prompts);
    k.prompts.clear();
    if (ps.empty()) return 0;
    int n = int(ps.size());
    int cur = std::clamp(startAt, 1, n);
    auto draw = [&](int i, bool on) {
        const Prompt& p = ps[i - 1];
        sayAttr(p.row, p.col, p.text, on ? k.enh : k.std);
    };
    for (int i = 1; i <= n; ++i) draw(i, false);
    while (true) {
        draw(cur, true);
        if (k.msgRow >= 0) {
            scroll(k.msgRow, 0, k.msgRow, maxCol());
            const std::string& m = ps[cur - 1].message;
            int c = k.msgCentre ? std::max(0, (k.cols - int(m.size())) / 2) : 0;
            say(k.msgRow, c, m);
        }
        devPos(ps[cur - 1].row, ps[cur - 1].col);
        int key = waitKeyHot("MENUTO");
        int next = cur;
        switch (key) {
            case K_LEFT: case K_UP: next = std::max(1, cur - 1); break;
            case K_RIGHT: case K_DOWN: next = std::min(n, cur + 1); break;
            case K_HOME: next = 1; break;
            case K_END: next = n; break;
            case K_ENTER: return cur;
            case K_ESC: return 0;
            default:
                if (isCharKey(key)) {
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
    Console& k = con();
    int n = int(items.size());
    std::vector<bool> sel(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        if (selectable.isLogical()) sel[i] = selectable.logical();
        else if (selectable.isArray() && size_t(i) < selectable.arr()->size()) {
            const xb::Value& v = (*selectable.arr())[i];
            if (v.isLogical()) sel[i] = v.logical();
            else if (v.isText()) sel[i] = xb::evalText(v.str()).logical();
        } else if (!selectable.isArray()) sel[i] = true;
    }
    int height = bottom - top + 1, width = right - left + 1;
    if (n == 0 || std::none_of(sel.begin(), sel.end(), [](bool b) { return b; })) {
        if (handler) handler(4, 0, 0);
        return 0;
    }
    int cur = std::clamp(startAt, 1, n);
    int first = 1;  // item on the window's top row
    auto fit = [&] {
        if (cur < first) first = cur;
        if (cur >= first + height) first = cur - height + 1;
    };
    auto draw = [&] {
        for (int r = 0; r < height; ++r) {
            int i = first + r;
            std::string t = i <= n ? items[i - 1] : "";
            t.resize(size_t(width), ' ');
            Attr a = i > n ? k.std : (i == cur ? k.enh : (sel[i - 1] ? k.std : k.unsel));
            sayAttr(top + r, left, t, a);
        }
        devPos(top + cur - first, left);
    };
    auto stepTo = [&](int from, int dir) {
        for (int i = from; i >= 1 && i <= n; i += dir)
            if (sel[i - 1]) return i;
        return 0;
    };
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
            case K_UP: next = stepTo(cur - 1, -1); mode = next ? 0 : 1; break;
            case K_DOWN: next = stepTo(cur + 1, 1); mode = next ? 0 : 2; break;
            case K_PGUP: next = stepTo(std::max(1, cur - height), 1); if (next >= cur) next = stepTo(cur - 1, -1); mode = next ? 0 : 1; break;
            case K_PGDN: next = stepTo(std::min(n, cur + height), -1); if (next <= cur) next = stepTo(cur + 1, 1); mode = next ? 0 : 2; break;
            case K_CTRL_PGUP: case K_HOME: next = stepTo(1, 1); break;
            case K_CTRL_PGDN: case K_END: next = stepTo(n, -1); break;
            default: mode = 3;
        }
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
            int action = handler(mode, cur, cur - first);
            if (action == 0) return 0;
            if (action == 1) return cur;
            if (action != 3) continue;
        }
    search:
        for (int d = 1; d <= n; ++d) {
            int i = (cur - 1 + d) % n + 1;
            const std::string& t = items[i - 1];
            if (!t.empty() && sel[i - 1] && std::toupper((unsigned char)t[0]) == std::toupper(lastKey())) {
                cur = i;
                break;
            }
        }
        fit();
    }
}

// ---- Browse ------------------------------------------------------------------------------
Browse::Browse(int top, int left, int bottom, int right) : nTop(top), nLeft(left), nBottom(bottom), nRight(right) {}

int Browse::rowCount() const { return nBottom - nTop + 1 - (headSep.empty() ? 0 : 1); }

void Browse::refreshAll() {
    stable_ = false;
    step_ = 0;
}

void Browse::forceStable() {
    while (!stabilize()) {
    }
}

void Browse::move(int64_t n) {
    pending_ += n;
    refreshAll();
}

void Browse::goTop() {
    if (goTopBlock) goTopBlock();
    rowPos = 1;
    pending_ = 0;
    hitTop_ = hitBottom_ = false;
    positioned_ = true;
    refreshAll();
}

void Browse::goBottom() {
    if (goBottomBlock) goBottomBlock();
    rowPos = rowCount();
    pending_ = 0;
    hitTop_ = hitBottom_ = false;
    positioned_ = true;
    refreshAll();
}

std::string cellText(const xb::Value& v) {
    if (v.isText()) return v.str();
    if (v.isNum()) return xb::str(v);
    if (v.isDate()) return xb::dtoc(v.date());
    if (v.isLogical()) return v.logical() ? "T" : "F";
    return {};
}

void Browse::layout() {
    widths_.clear();
    for (auto& c : columns) {
        int w = c.width;
        if (w <= 0) {
            xb::Value v = c.block ? c.block() : xb::Value();
            w = std::max<int>(int(c.heading.size()), v.isNil() ? 10 : int(cellText(v).size()));
            c.width = w;
        }
        widths_.push_back(w);
    }
    int nc = int(columns.size());
    colPos = std::clamp(colPos, 1, std::max(1, nc));
    leftVisible = std::clamp(leftVisible, 1, std::max(1, nc));
    if (colPos < leftVisible) leftVisible = colPos;
    while (colPos > rightVisible() && leftVisible < colPos) ++leftVisible;
}

int Browse::rightVisible() const {
    int width = nRight - nLeft + 1, used = 0, last = leftVisible;
    for (int i = leftVisible; i <= int(columns.size()); ++i) {
        int w = (i > leftVisible ? int(colSep.size()) : 0) + (size_t(i - 1) < widths_.size() ? widths_[i - 1] : 10);
        if (used + w > width && i > leftVisible) break;
        used += w;
        last = i;
    }
    return last;
}

void Browse::right() {
    if (colPos < int(columns.size())) ++colPos;
    refreshAll();
}
void Browse::left() {
    if (colPos > 1) --colPos;
    refreshAll();
}
void Browse::home() {
    colPos = leftVisible;
    refreshAll();
}
void Browse::end() {
    layout();
    colPos = rightVisible();
    refreshAll();
}
void Browse::panLeft() {
    if (widths_.size() != columns.size()) layout();
    if (leftVisible > 1) --leftVisible;
    if (colPos > rightVisible()) colPos = rightVisible();
    refreshAll();
}
void Browse::panRight() {
    layout();
    if (rightVisible() < int(columns.size())) ++leftVisible;
    if (colPos < leftVisible) colPos = leftVisible;
    refreshAll();
}
void Browse::panHome() {
    leftVisible = colPos = 1;
    refreshAll();
}
void Browse::panEnd() {
    colPos = int(columns.size());
    leftVisible = colPos;
    layout();
    // Show as many columns left of the last as fit.
    while (leftVisible > 1) {
        --leftVisible;
        if (rightVisible() < colPos) {
            ++leftVisible;
            break;
        }
    }
    refreshAll();
}

void Browse::drawRow(int r, bool data) {
    Console& k = con();
    int y = nTop + (headSep.empty() ? 0 : 1) + r - 1;
    int x = nLeft, width = nRight - nLeft + 1;
    std::string blank(size_t(width), ' ');
    sayAttr(y, nLeft, blank, k.std);
    if (!data || r > nRows_) return;
    int lastCol = rightVisible();
    for (int i = leftVisible; i <= lastCol; ++i) {
        if (i > leftVisible) {
            sayAttr(y, x, colSep, k.std);
            x += int(colSep.size());
        }
        xb::Value v = columns[i - 1].block ? columns[i - 1].block() : xb::Value();
        std::string t = cellText(v);
        t.resize(size_t(widths_[i - 1]), ' ');
        if (x + int(t.size()) > nLeft + width) t.resize(size_t(std::max(0, nLeft + width - x)));
        sayAttr(y, x, t, (r == rowPos && i == colPos) ? k.enh : k.std);
        x += int(t.size());
    }
}

bool Browse::stabilize() {
    if (stable_) return true;
    int rows = rowCount();
    if (step_ == 0) {
        // Carry out the pending move, then find the rows around the current record.
        layout();
        hitTop_ = hitBottom_ = false;
        if (pending_ != 0 && skipBlock) {
            int64_t moved = skipBlock(pending_);
            if (moved != pending_) (pending_ < 0 ? hitTop_ : hitBottom_) = true;
            rowPos = int(std::clamp<int64_t>(rowPos + moved, 1, rows));
        }
        pending_ = 0;
        if (skipBlock) {
            int64_t back = -skipBlock(-(rowPos - 1));
            if (back < rowPos - 1) rowPos = int(back) + 1;
            int64_t fwd = skipBlock(rows - 1);
            nRows_ = int(fwd) + 1;
            skipBlock(-fwd);
            skipBlock(back);
            if (rowPos > nRows_) rowPos = nRows_;
        } else {
            nRows_ = 0;
        }
        step_ = 1;
        return false;
    }
    // One row a step; the record is moved to that row and back.
    int64_t off = step_ - rowPos, moved = 0;
    if (skipBlock && off != 0) moved = skipBlock(off);
    // A row past the data is blanked where it stands: the table may have
    // become shorter since the rows were counted.
    drawRow(step_, moved == off);
    if (skipBlock && moved != 0) skipBlock(-moved);
    if (++step_ > rows) {
        stable_ = true;
        int y = nTop + (headSep.empty() ? 0 : 1) + rowPos - 1;
        devPos(y, nLeft);
        return true;
    }
    return false;
}

// ---- Entry fields ------------------------------------------------------------------------
xb::Value Get::bufferValue() const {
    xb::Value v = get ? get() : xb::Value();
    if (v.isNum()) return xb::Value(std::atof(buffer.c_str()));
    if (v.isLogical()) return xb::Value(!buffer.empty() && std::strchr("TtYyJj", buffer[0]) != nullptr);
    return xb::Value(buffer);
}

void Get::reload() {
    xb::Value v = get ? get() : xb::Value();
    buffer = v.isText() ? v.str() : v.isNum() ? std::to_string(int64_t(v.num())) : v.isLogical() ? (v.logical() ? "T" : "F") : "";
    if (width > 0) buffer.resize(size_t(width), ' ');
    pos = 0;
    changed = false;
}

Get getFor(int r, int c, std::string name, xb::Value* var, int width, std::function<bool()> valid) {
    Get g;
    g.row = r;
    g.col = c;
    g.name = std::move(name);
    g.get = [var] { return *var; };
    g.set = [var](const xb::Value& v) { *var = v; };
    g.width = width;
    g.valid = std::move(valid);
    return g;
}

Get* getActive() { return g ? g->active : nullptr; }

bool readModal(std::vector<Get>& gets) {
    Console& k = con();
    if (gets.empty()) return true;
    Get* outer = k.active;
    for (auto& f : gets) {
        f.reload();
        sayAttr(f.row, f.col, f.buffer, k.unsel);
    }
    int i = 0;
    bool ok = true;
    while (i >= 0 && i < int(gets.size())) {
        Get& f = gets[size_t(i)];
        k.active = &f;
        f.reload();
        int dir = 0;
        while (dir == 0) {
            sayAttr(f.row, f.col, f.buffer, k.enh);
            devPos(f.row, f.col + f.pos);
            int key = waitKeyHot("READMODAL", f.name);
            int w = int(f.buffer.size());
            if (key == K_ESC) {
                dir = 99;
                break;
            }
            switch (key) {
                case K_ENTER: case K_DOWN: case K_TAB: dir = 1; break;
                case K_UP: case K_SH_TAB: dir = -1; break;
                case K_PGDN: case K_PGUP: case K_CTRL_END: dir = 2; break;
                case K_LEFT: if (f.pos > 0) --f.pos; break;
                case K_RIGHT: if (f.pos < w - 1) ++f.pos; break;
                case K_HOME: f.pos = 0; break;
                case K_END: f.pos = std::max(0, int(f.buffer.find_last_not_of(' ') + 1)); f.pos = std::min(f.pos, w - 1); break;
                case K_INS: k.insert = !k.insert; break;
                case K_DEL: if (f.pos < w) f.buffer.erase(size_t(f.pos), 1), f.buffer += ' ', f.changed = true; break;
                case K_BS: if (f.pos > 0) --f.pos, f.buffer.erase(size_t(f.pos), 1), f.buffer += ' ', f.changed = true; break;
                default:
                    if (isCharKey(key) && w > 0) {
                        if (!f.changed && f.pos == 0 && !k.insert) f.buffer.assign(size_t(w), ' ');
                        if (k.insert) f.buffer.insert(size_t(f.pos), 1, char(key)), f.buffer.resize(size_t(w));
                        else f.buffer[size_t(f.pos)] = char(key);
                        f.changed = true;
                        if (++f.pos >= w) dir = 1;  // typing past the end leaves the field
                    }
            }
            if (dir != 0 && dir != 99) {
                if (f.changed && f.set) f.set(f.bufferValue());
                if (f.valid && !f.valid()) {
                    dir = 0;  // stays in the field, with what the check left in the variable
                    f.reload();
                    f.changed = true;
                }
            }
        }
        sayAttr(f.row, f.col, f.buffer, k.unsel);
        if (dir == 99) {
            ok = false;
            break;
        }
        if (dir == 2) break;
        i += dir;
        if (i < 0) i = 0;
    }
    k.active = outer;
    return ok;
}

// ---- Message box ---------------------------------------------------------------------------
int messageBox(std::string_view title, std::string_view text, const std::vector<std::string>& captionsIn,
               int defaultButton, const Attr* colours) {
    Console& k = con();
    std::vector<std::string> lines;
    std::string t(text);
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
        auto p = s.find('~');
        if (p != std::string::npos) s.erase(p, 1);
        shown.push_back("[" + s + "]");
        buttonsW += shown.back().size() + 1;
    }
    size_t w = std::max<size_t>(title.size() + 4, buttonsW + 1);
    for (auto& l : lines) w = std::max(w, l.size() + 2);
    w = std::min<size_t>(w, size_t(k.cols - 4));
    int h = int(lines.size()) + 4;
    int top = (k.rows - h) / 2, left = (k.cols - int(w) - 2) / 2;
    Saved under = saveScreen(top, left, top + h - 1, left + int(w) + 1);
    Attr boxA = colours ? *colours : k.std;
    std::string oldColour = setColor(pairText(boxA) + "," + pairText(Attr{boxA.bg, boxA.fg}));
    scroll(top, left, top + h - 1, left + int(w) + 1);
    dispBox(top, left, top + h - 1, left + int(w) + 1, 2);
    if (!title.empty()) say(top, left + 2, " " + std::string(title) + " ");
    for (size_t i = 0; i < lines.size(); ++i) say(top + 1 + int(i), left + 2, lines[i].substr(0, w - 2));
    int cur = std::clamp(defaultButton, 1, int(caps.size()));
    int result = 0;
    int oldShape = setCursor(SC_NONE);
    while (true) {
        int x = left + 1 + int(w - buttonsW + 1) / 2;
        for (size_t i = 0; i < shown.size(); ++i) {
            sayAttr(top + h - 2, x, shown[i], int(i) + 1 == cur ? k.enh : k.std);
            x += int(shown[i].size()) + 1;
        }
        int key = inkey(-1);
        if (key == K_ESC) break;
        if (key == K_ENTER || key == K_SPACE) {
            result = cur;
            break;
        }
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
    refresh();
    return result;
}

// ---- Files and tones -------------------------------------------------------------------------
std::vector<std::string> directory(std::string_view maskIn) {
    namespace fs = std::filesystem;
    std::string mask(maskIn);
    std::replace(mask.begin(), mask.end(), '\\', '/');
    auto slash = mask.rfind('/');
    std::string dir = slash == std::string::npos ? "." : mask.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
    if (pattern.empty()) pattern = "*";
    // "*.*" means every file, also those without a dot.
    if (pattern == "*.*") pattern = "*";
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), e; !ec && it != e; it.increment(ec)) {
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        std::string name = it->path().filename().string();
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool fileExists(std::string_view name) {
    std::error_code ec;
    std::string n(name);
    std::replace(n.begin(), n.end(), '\\', '/');
    return !n.empty() && std::filesystem::is_regular_file(n, ec);
}

void tone(double hertz, double duration) { con().be->tone(hertz, duration); }

}  // namespace pyx::term
