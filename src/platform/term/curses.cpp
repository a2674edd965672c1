// The console on ncursesw: code page 850 cells become Unicode only here, and
// the terminal's key sequences (from terminfo, plus the xterm forms that
// terminal multiplexers send) become the console's key codes.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/term/term.h"
#include "platform/xbase/codepage.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

namespace pyx::term {

namespace {

// Our colour numbers (N B G BG R RB RG W) as curses colours.
const short kCurses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                          COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

std::string gColourNote;

class CursesBackend : public Backend {
public:
    explicit CursesBackend(bool mono) {
        gColourNote.clear();
        std::setlocale(LC_ALL, "");
        if (!std::getenv("ESCDELAY")) set_escdelay(40);
        // The terminal itself, so that standard output stays free for results.
        tty_ = std::fopen("/dev/tty", "r+");
        screen_ = newterm(nullptr, tty_ ? tty_ : stdout, tty_ ? tty_ : stdin);
        if (!screen_) {
            if (tty_) std::fclose(tty_);
            throw TerminalError("the terminal cannot be used for the text-mode console");
        }
        set_term(screen_);
        rows_ = LINES;
        cols_ = COLS;
        if (rows_ < 25 || cols_ < 80) {
            close();
            throw TerminalError("the text-mode console needs a terminal of at least 80x25; this one has " +
                                std::to_string(cols_) + "x" + std::to_string(rows_));
        }
        raw();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        meta(stdscr, TRUE);
        colours_ = !mono && has_colors();
        if (colours_) {
            start_color();
            // Every foreground on every background needs its own pair; pair 0
            // is white on black already. With fewer pairs than the eight
            // colours need, the screen is shown in monochrome and says so.
            sixteen_ = COLORS >= 16 && COLOR_PAIRS >= 256;
            // Without a spare pair (a terminal with exactly 64), white on
            // black, the console's standard colour, is the terminal's own.
            whiteIsDefault_ = COLOR_PAIRS <= (sixteen_ ? 256 : 64);
            if (COLOR_PAIRS < 64) {
                colours_ = false;
                gColourNote = "the terminal offers " + std::to_string(COLOR_PAIRS) +
                              " colour pairs, 64 are needed: the screens are shown in monochrome";
            }
        }
        defineKeys();
        shown_.assign(size_t(rows_) * cols_, Cell{});
    }
    ~CursesBackend() override { close(); }
    void close() {
        endwin();
        delscreen(screen_);
        if (tty_) std::fclose(tty_);
        tty_ = nullptr;
    }

    int rows() const override { return rows_; }
    int cols() const override { return cols_; }
    bool colours() const override { return colours_; }

    void show(const std::vector<Cell>& cells, int cr, int cc, int shape) override {
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) {
                const Cell& cell = cells[size_t(r) * cols_ + c];
                Cell& seen = shown_[size_t(r) * cols_ + c];
                if (!first_ && seen == cell) continue;
                seen = cell;
                wchar_t wc[2] = {wchar_t(xb::cp850ToUnicode(cell.ch)), 0};
                if (wc[0] < 32) wc[0] = L' ';
                cchar_t cch;
                attr_t a = A_NORMAL;
                short pair = pairFor(cell.attr, a);
                setcchar(&cch, wc, a, pair, nullptr);
                mvadd_wch(r, c, &cch);
            }
        first_ = false;
        curs_set(shape == SC_NONE ? 0 : shape == SC_INSERT ? 2 : 1);
        move(std::clamp(cr, 0, rows_ - 1), std::clamp(cc, 0, cols_ - 1));
        ::refresh();
    }

    std::optional<int> readKey(int waitMs) override {
        while (true) {
            timeout(waitMs < 0 ? -1 : waitMs);
            wint_t ch = 0;
            int rc = get_wch(&ch);
            if (rc == ERR) return std::nullopt;
            std::optional<int> k = rc == KEY_CODE_YES ? mapCode(int(ch)) : mapChar(ch);
            if (k) return k;
            if (waitMs >= 0) return std::nullopt;  // an unknown key counts as none
        }
    }

    void tone(double, double) override { beep(); }

private:
    short pairFor(const Attr& at, attr_t& a) {
        if (!colours_) {
            // Monochrome: a light background is shown reversed.
            if ((at.bg & 7) != 0 && (at.fg & 7) == 0) a |= A_REVERSE;
            if (at.fg >= 8) a |= A_BOLD;
            if (at.blink) a |= A_BLINK;
            return 0;
        }
        int fg = at.fg, bg = at.bg;
        if (!sixteen_) {
            if (fg >= 8) a |= A_BOLD;
            fg &= 7;
            bg &= 7;
        }
        if (at.blink) a |= A_BLINK;
        int cf = kCurses[fg & 7] + (fg >= 8 ? 8 : 0), cb = kCurses[bg & 7] + (bg >= 8 ? 8 : 0);
        if (whiteIsDefault_ && cf == COLOR_WHITE && cb == COLOR_BLACK) return 0;
        int key = cf * 16 + cb;
        auto it = pairs_.find(key);
        if (it != pairs_.end()) return it->second;
        if (next_ >= COLOR_PAIRS) return 0;
        short p = next_++;
        init_pair(p, short(cf), short(cb));
        pairs_[key] = p;
        return p;
    }

    void defineKeys() {
        // Control and Alt forms: terminfo's extended names first, then the
        // xterm sequences a multiplexer sends where terminfo has none.
        struct K {
            const char* cap;
            const char* xterm;
            int code;
        };
        static const K keys[] = {
            {"kLFT5", "\033[1;5D", K_CTRL_LEFT}, {"kRIT5", "\033[1;5C", K_CTRL_RIGHT},
            {"kHOM5", "\033[1;5H", K_CTRL_HOME}, {"kEND5", "\033[1;5F", K_CTRL_END},
            {"kPRV5", "\033[5;5~", K_CTRL_PGUP}, {"kNXT5", "\033[6;5~", K_CTRL_PGDN},
            {"kDN3", "\033[1;3B", K_ALT_DOWN}, {"kUP3", "\033[1;3A", K_ALT_UP},
        };
        int own = KEY_MAX + 100;
        for (const K& k : keys) {
            char* s = tigetstr(k.cap);
            int code = 0;
            if (s && s != reinterpret_cast<char*>(-1)) code = key_defined(s);
            if (code <= 0) {
                code = key_defined(k.xterm);
                if (code <= 0) {
                    code = own++;
                    define_key(k.xterm, code);
                }
            }
            extra_[code] = k.code;
        }
        // Home and End as some terminals send them without terminfo naming them.
        for (auto [seq, code] : {std::pair{"\033[1~", KEY_HOME}, {"\033[4~", KEY_END}, {"\033[H", KEY_HOME},
                                 {"\033[F", KEY_END}, {"\033OH", KEY_HOME}, {"\033OF", KEY_END}})
            if (key_defined(seq) <= 0) define_key(seq, code);
    }

    std::optional<int> mapCode(int c) {
        auto it = extra_.find(c);
        if (it != extra_.end()) return it->second;
        switch (c) {
            case KEY_UP: return K_UP;
            case KEY_DOWN: return K_DOWN;
            case KEY_LEFT: return K_LEFT;
            case KEY_RIGHT: return K_RIGHT;
            case KEY_HOME: return K_HOME;
            case KEY_END: return K_END;
            case KEY_PPAGE: return K_PGUP;
            case KEY_NPAGE: return K_PGDN;
            case KEY_IC: return K_INS;
            case KEY_DC: return K_DEL;
            case KEY_BACKSPACE: return K_BS;
            case KEY_BTAB: return K_SH_TAB;
            case KEY_ENTER: return K_ENTER;
            case KEY_RESIZE: return std::nullopt;
        }
        if (c == KEY_F(1)) return K_F1;
        if (c >= KEY_F(2) && c <= KEY_F(10)) return -(c - KEY_F(1));
        if (c == KEY_F(11)) return -40;
        if (c == KEY_F(12)) return -41;
        return std::nullopt;
    }

    std::optional<int> mapChar(wint_t ch) {
        if (ch == 27) {
            // Esc alone, or Esc and a character: Alt and that key.
            timeout(0);
            wint_t next = 0;
            int rc = get_wch(&next);
            if (rc == ERR) return K_ESC;
            if (rc == OK && next < 128 && std::isalpha(int(next))) return altLetter(char(std::toupper(int(next))));
            if (rc == KEY_CODE_YES && int(next) == KEY_DOWN) return K_ALT_DOWN;
            if (rc == KEY_CODE_YES && int(next) == KEY_UP) return K_ALT_UP;
            // Not an Alt form: the key after Esc is a key of its own.
            if (rc == KEY_CODE_YES) ungetch(int(next));
            else unget_wch(wchar_t(next));
            return K_ESC;
        }
        if (ch == 127) return K_BS;
        if (ch == '\r' || ch == '\n') return K_ENTER;
        if (ch < 32) return int(ch);  // the control keys are the console's codes
        char buf[8] = {};
        std::mbstate_t st{};
        size_t n = std::wcrtomb(buf, wchar_t(ch), &st);
        if (n == size_t(-1)) return std::nullopt;
        int code = xb::unicodeToCp850(char32_t(ch));
        (void)n;
        if (isCharKey(code)) return code;
        return std::nullopt;
    }

    static int altLetter(char c) {
        // 256 + the keyboard's scan code of the letter.
        static const int codes[26] = {286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,
                                      305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300};
        return codes[c - 'A'];
    }

    std::FILE* tty_ = nullptr;
    SCREEN* screen_ = nullptr;
    int rows_ = 25, cols_ = 80;
    bool colours_ = false, sixteen_ = false, whiteIsDefault_ = false, first_ = true;
    std::vector<Cell> shown_;
    std::map<int, short> pairs_;
    short next_ = 1;
    std::map<int, int> extra_;
};

}  // namespace

std::string cursesColourNote() { return gColourNote; }

std::unique_ptr<Backend> makeCursesBackend(bool mono) { return std::make_unique<CursesBackend>(mono); }

}  // namespace pyx::term
