// pyxterm on a real terminal: a tmux pane of 80x25 under TERM=tmux-256color
// and TERM=screen, keys sent with send-keys, the pane captured and compared
// with the pictures in captures/: the text, and for the monochrome console
// the attributes of every cell as tmux holds them. Skipped when tmux is not
// installed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int st = ::pclose(p);
    if (status) *status = st;
    return out;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readFile(const std::string& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One cell of the pane as tmux holds it.
struct Cell {
    std::string ch = " ";  // UTF-8
    bool bold = false, reverse = false, blink = false, fg = false, bg = false;
    int fgColour = -1, bgColour = -1;  // 0-15 (256-colour numbers as they are), -1 the default
};
using Grid = std::vector<std::vector<Cell>>;

void applySgr(Cell& st, const std::string& params) {
    std::vector<int> p;
    std::stringstream in(params);
    for (std::string n; std::getline(in, n, ';');) p.push_back(n.empty() ? 0 : std::stoi(n));
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) st = Cell{};
        else if (v == 1) st.bold = true;
        else if (v == 22) st.bold = false;
        else if (v == 5) st.blink = true;
        else if (v == 25) st.blink = false;
        else if (v == 7) st.reverse = true;
        else if (v == 27) st.reverse = false;
        else if (v == 39) st.fg = false, st.fgColour = -1;
        else if (v == 49) st.bg = false, st.bgColour = -1;
        else if (v >= 30 && v <= 37) st.fg = true, st.fgColour = v - 30;
        else if (v >= 90 && v <= 97) st.fg = true, st.fgColour = v - 90 + 8;
        else if (v >= 40 && v <= 47) st.bg = true, st.bgColour = v - 40;
        else if (v >= 100 && v <= 107) st.bg = true, st.bgColour = v - 100 + 8;
        else if (v == 38 || v == 48) {
            (v == 38 ? st.fg : st.bg) = true;
            if (i + 2 < p.size() && p[i + 1] == 5) (v == 38 ? st.fgColour : st.bgColour) = p[i + 2];
            i += i + 1 < p.size() && p[i + 1] == 2 ? 4 : 2;  // 38;5;n or 38;2;r;g;b
        }
    }
}

// The cells of a pane captured with escape sequences (capture-pane -e):
// tmux carries the attributes on from cell to cell and over line ends, and
// leaves out the blank cells at the end of a line.
Grid parsePane(const std::string& s, int rows = 25, int cols = 80) {
    Grid g(size_t(rows), std::vector<Cell>(static_cast<size_t>(cols)));
    Cell st;
    int r = 0, c = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned char ch = static_cast<unsigned char>(s[i]);
        if (ch == '\n') {
            ++r;
            c = 0;
            ++i;
            continue;
        }
        if (ch == 0x1b && i + 1 < s.size() && s[i + 1] == '[') {
            size_t j = i + 2;
            while (j < s.size() && !std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
            if (j < s.size() && s[j] == 'm') applySgr(st, s.substr(i + 2, j - i - 2));
            i = j + 1;
            continue;
        }
        const size_t len = ch < 0x80 ? 1 : ch < 0xe0 ? 2 : ch < 0xf0 ? 3 : 4;
        if (r < rows && c < cols) {
            Cell& cell = g[size_t(r)][size_t(c)];
            cell = st;
            cell.ch = s.substr(i, len);
        }
        ++c;
        i += len;
    }
    return g;
}

// One letter a cell: . plain, b bold, r reverse, R both, k blinking, c
// coloured. A blank shows neither bold nor blinking, and curses is free to
// leave them off it.
char attrLetter(const Cell& c) {
    if (c.fg || c.bg) return 'c';
    if (c.ch == " " && !c.reverse) return '.';
    if (c.blink) return 'k';
    return c.bold ? (c.reverse ? 'R' : 'b') : (c.reverse ? 'r' : '.');
}

std::string attrPicture(const Grid& g) {
    std::string out;
    for (const auto& row : g) {
        for (const Cell& c : row) out += attrLetter(c);
        out += '\n';
    }
    return out;
}

size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (char ch : s) n += (static_cast<unsigned char>(ch) & 0xc0) != 0x80;
    return n;
}

// Row and column of the first cells that spell text (UTF-8), or {-1, -1}.
std::pair<int, int> locate(const Grid& g, const std::string& text) {
    std::vector<std::string> want;
    for (size_t i = 0; i < text.size();) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        const size_t len = ch < 0x80 ? 1 : ch < 0xe0 ? 2 : ch < 0xf0 ? 3 : 4;
        want.push_back(text.substr(i, len));
        i += len;
    }
    for (size_t r = 0; r < g.size(); ++r)
        for (size_t c = 0; c + want.size() <= g[r].size(); ++c) {
            size_t k = 0;
            while (k < want.size() && g[r][c + k].ch == want[k]) ++k;
            if (k == want.size()) return {int(r), int(c)};
        }
    return {-1, -1};
}

bool haveTmux() {
    int st = 0;
    run("tmux -V >/dev/null 2>&1", &st);
    return st == 0;
}

class TmuxTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!haveTmux()) GTEST_SKIP() << "tmux is not installed: the terminal captures are not checked";
        const std::string t = pyx::test::makeTempDir("pyx-tmux-");
        ASSERT_FALSE(t.empty());
        root_ = t;
        data_ = root_ + "/data";
        int st = 0;
        std::string out = run("PYX_SUPV_PASSWORD=Farbe-4711 " + std::string(PYXSETUP_PATH) + " " + data_ + " 2>&1", &st);
        ASSERT_EQ(st, 0) << out;
        socket_ = "pyxtest-" + std::to_string(::getpid());
        tmux("-f /dev/null new-session -d -x 80 -y 25 -s t");
        tmux("set -g status off");
        tmux("set -g escape-time 0");
    }
    void TearDown() override {
        if (!socket_.empty()) tmux("kill-server");
        if (!root_.empty()) fs::remove_all(root_);
    }
    std::string tmux(const std::string& args) { return run("tmux -u -L " + socket_ + " " + args + " 2>&1"); }

    // Starts pyxterm in the pane, in the data directory, under the TERM of the case.
    void start(const std::string& args) {
        std::string cmd = "cd " + data_ + " && env TERM=" + std::string(GetParam()) + " LC_ALL=C.UTF-8 " +
                          PYXTERM_PATH + " " + args + " >" + data_ + "/out.txt 2>" + data_ +
                          "/err.txt; echo $? >" + data_ + "/rc.txt";
        tmux("send-keys -t t " + quote(cmd) + " Enter");
    }
    std::string pane() { return tmux("capture-pane -p -t t"); }
    // Waits until the pane shows text (at most 10 s).
    bool waitFor(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (pane().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Waits until the pane no longer shows text (at most 10 s).
    bool waitGone(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (pane().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool waitEnd() {
        for (int i = 0; i < 500; ++i) {
            if (fs::exists(data_ + "/rc.txt") && !readFile(data_ + "/rc.txt").empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void keys(const std::string& k) { tmux("send-keys -t t " + k); }
    // The pane against captures/<name>.txt; the capture is kept in the build
    // tree to be looked at.
    void compare(const std::string& name) {
        std::string got = pane();
        fs::create_directories(std::string(PYX_BINARY_DIR) + "/screenshots/textmode");
        std::ofstream(std::string(PYX_BINARY_DIR) + "/screenshots/textmode/" + name + "-" + GetParam() + ".txt") << got;
        std::ofstream(std::string(PYX_BINARY_DIR) + "/screenshots/textmode/" + name + "-" + GetParam() + ".ansi")
            << tmux("capture-pane -p -e -t t");
        const std::string golden = std::string(PYX_SOURCE_DIR) + "/tests/textmode/captures/" + name + ".txt";
        if (!fs::exists(golden)) {
            std::ofstream(golden) << got;
            ADD_FAILURE() << golden << " was missing and is written now: look at it";
            return;
        }
        std::string want = readFile(golden);
        EXPECT_TRUE(got == want) << "pane of " << name << " under " << GetParam() << ":\n" << got << "\nexpected:\n"
                                 << want;
    }
    // The attributes of the pane against captures/<name>.attr (one letter a
    // cell, see attrLetter).
    void compareAttrs(const std::string& name, const Grid& g) {
        const std::string got = attrPicture(g);
        fs::create_directories(std::string(PYX_BINARY_DIR) + "/screenshots/textmode");
        std::ofstream(std::string(PYX_BINARY_DIR) + "/screenshots/textmode/" + name + "-" + GetParam() + ".attr") << got;
        const std::string golden = std::string(PYX_SOURCE_DIR) + "/tests/textmode/captures/" + name + ".attr";
        if (!fs::exists(golden)) {
            std::ofstream(golden) << got;
            ADD_FAILURE() << golden << " was missing and is written now: look at it";
            return;
        }
        EXPECT_TRUE(got == readFile(golden)) << "attributes of " << name << " under " << GetParam() << ":\n"
                                             << got << "\nexpected:\n" << readFile(golden);
    }
    Grid cells() { return parsePane(tmux("capture-pane -p -e -t t")); }
    // Keeps the pane in the build tree to be looked at.
    void save(const std::string& name) {
        fs::create_directories(std::string(PYX_BINARY_DIR) + "/screenshots/textmode");
        std::ofstream(std::string(PYX_BINARY_DIR) + "/screenshots/textmode/" + name + "-" + GetParam() + ".txt")
            << pane();
    }
    // Fills the data directory with a generated organisation.
    void generate() {
        int st = 0;
        std::string out = run(std::string(PYXGEN_PATH) + " --employees 8 --weeks 1 " + data_ + " 2>&1", &st);
        ASSERT_EQ(st, 0) << out;
    }
    std::string root_, data_, socket_;
};

// What a text on the pane must look like: every cell of it bold and/or
// reversed as given, and no colour.
struct Look {
    const char* before;  // what stands just before it, to tell it from others
    const char* text;
    bool bold, reverse;
    const char* why;
};

void expectLooks(const Grid& g, std::initializer_list<Look> looks) {
    for (const Look& l : looks) {
        auto [r, c] = locate(g, std::string(l.before) + l.text);
        if (r < 0) {
            ADD_FAILURE() << "\"" << l.before << l.text << "\" is not on the pane";
            continue;
        }
        c += int(utf8Length(l.before));
        for (size_t k = 0; k < utf8Length(l.text); ++k) {
            const Cell& cell = g[size_t(r)][size_t(c) + k];
            EXPECT_EQ(cell.bold, l.bold) << l.text << " (" << l.why << ") at " << r << "," << c + int(k);
            EXPECT_EQ(cell.reverse, l.reverse) << l.text << " (" << l.why << ") at " << r << "," << c + int(k);
            EXPECT_FALSE(cell.fg || cell.bg) << l.text << " is coloured at " << r << "," << c + int(k);
        }
    }
}

bool anyColour(const Grid& g) {
    for (const auto& row : g)
        for (const Cell& c : row)
            if (c.fg || c.bg) return true;
    return false;
}

TEST_P(TmuxTest, KeysArriveAsTheConsoleCodes) {
    start("'SREFRESH(\"Alles\")' 'INKEY(0)' 'INKEY(0)' 'INKEY(0)' 'INKEY(0)' 'INKEY(0)' 'INKEY(0)'");
    ASSERT_TRUE(waitFor("─ BILDSCHIRM ─")) << pane();
    keys("BTab");
    keys("C-NPage");
    keys("M-Down");
    keys("Escape");
    keys("F4");
    keys("ü");
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(readFile(data_ + "/out.txt"), ".T.\n271\n30\n416\n27\n-3\n129\n") << readFile(data_ + "/err.txt");
}

TEST_P(TmuxTest, EditorChooserAndColourTable) {
    start("'VYKCSYS()'");
    ASSERT_TRUE(waitFor("F3=Farbtabelle")) << pane();
    compare("editor");
    keys("Enter");  // Layout
    ASSERT_TRUE(waitFor("│ Anweisung │"));
    compare("editor-layout");
    keys("Enter");  // Status: the chooser
    ASSERT_TRUE(waitFor("RET=OK"));
    compare("chooser");
    keys("F3");
    ASSERT_TRUE(waitFor("auf blau"));
    compare("colour-table");
    keys("x");
    ASSERT_TRUE(waitFor("RET=OK"));
    // The menus drop keys typed ahead: each key waits for its screen.
    keys("Escape");
    ASSERT_TRUE(waitGone("RET=OK"));
    keys("Escape");
    ASSERT_TRUE(waitGone("│ Anweisung │"));
    keys("Escape");
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(readFile(data_ + "/rc.txt"), "0\n") << readFile(data_ + "/err.txt");
    EXPECT_EQ(readFile(data_ + "/out.txt"), "NIL\n");
    // pyxsetup put the standard colour files into the data directory.
    EXPECT_EQ(readFile(data_ + "/err.txt"), "");
}

// The monochrome console shows the monochrome scheme (VYKmono.XPF) with
// reverse and bold only: a pair on a light background with black letters is
// reversed, a "+" is bold, and no cell gets a colour.
TEST_P(TmuxTest, MonochromeEditorChooserAndColourTable) {
    start("--mono 'VYKCSYS()'");
    ASSERT_TRUE(waitFor("F3=Farbtabelle")) << pane();
    compare("editor");  // the same picture as on a colour screen
    Grid g = cells();
    compareAttrs("editor-mono", g);
    EXPECT_FALSE(anyColour(g));
    expectLooks(g, {
                       {"", " Layout ", true, false, "f_STAT enhanced +W/N: the current menu item"},
                       {"", " Tasten ", false, true, "f_STAT standard N/W"},
                       {"", "VYK-FARBSYSTEM", false, true, "f_STAT standard N/W"},
                       {"", " Statuszeile ", false, true, "f_STAT in the sample"},
                       {"", "TISCH_text", false, false, "f_TISCH standard W/N"},
                       {"", "TISCH_AktEingabe", false, true, "f_TISCH enhanced N/W"},
                       {"", " MELDUNG ", false, true, "f_MELD standard N/W"},
                       {"║ ", "AktEingab", true, false, "f_MELD enhanced +W/N"},
                       {"", " WARNUNG ", true, false, "f_WARN standard +W/N"},
                       {"", "Vorsicht!", true, false, "f_WARN standard +W/N"},
                       {"", "F3=Farbtabelle", false, false, "f_SW W/N"},
                   });
    keys("Enter");  // Layout
    ASSERT_TRUE(waitFor("│ Anweisung │"));
    g = cells();
    expectLooks(g, {
                       {"│ ", "Status   ", false, true, "f_MEakt N/W: the current item of the drop-down menu"},
                       {"│ ", "Tisch    ", false, false, "f_ME_wb W/N: a selectable item"},
                   });
    keys("Enter");  // Status: the chooser
    ASSERT_TRUE(waitFor("RET=OK"));
    g = cells();
    compareAttrs("chooser-mono", g);
    EXPECT_FALSE(anyColour(g));
    // The three samples of the role's pairs: N/W, +W/N and N/W.
    expectLooks(g, {
                       {"", " ABC ", false, true, "normal N/W"},
                       {"", "Hervorge-", false, false, "the label in f_SW"},
                   });
    keys("F3");
    ASSERT_TRUE(waitFor("auf blau"));
    g = cells();
    compareAttrs("colour-table-mono", g);
    EXPECT_FALSE(anyColour(g));
    expectLooks(g, {
                       {"    ", "auf weiß", false, true, "N/W"},
                       {"auf rot ", " schwarz", false, false, "N/N"},
                   });
    keys("x");
    ASSERT_TRUE(waitFor("RET=OK"));
    keys("Escape");
    ASSERT_TRUE(waitGone("RET=OK"));
    keys("Escape");
    ASSERT_TRUE(waitGone("│ Anweisung │"));
    keys("Escape");
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(readFile(data_ + "/rc.txt"), "0\n") << readFile(data_ + "/err.txt");
    // pyxsetup put the monochrome scheme into the data directory too.
    EXPECT_EQ(readFile(data_ + "/err.txt"), "");
}

// Every foreground on every background of the colour table in the colours
// it names, however few colour pairs the terminal has: with eight colours a
// "+" is bold, with sixteen the bright colour; white on black may be the
// terminal's own colours where no pair is left for it.
TEST_P(TmuxTest, ColourTableShowsEveryPair) {
    start("'FARBEN()'");
    ASSERT_TRUE(waitFor("auf blau")) << pane();
    const Grid g = cells();
    save("colour-table-pairs");
    const bool sixteen = std::string(GetParam()) != "screen";
    // The columns' backgrounds and the rows' foregrounds as terminal colours.
    const int back[8] = {7, 4, 3, 6, 2, 5, 1, 0};
    const int fore[8] = {0, 4, 3, 6, 2, 5, 1, 7};
    int wrong = 0;
    for (int col = 0; col < 8; ++col)
        for (int row = 0; row < 16; ++row) {
            const bool bright = row >= 8;
            const int r = bright ? 12 + row - 8 : 3 + row;
            const int wantFg = fore[row % 8] + (bright && sixteen ? 8 : 0), wantBg = back[col];
            for (int c = 4 + 9 * col; c < 12 + 9 * col; ++c) {
                const Cell& cell = g[size_t(r)][size_t(c)];
                if (cell.ch == " ") continue;
                const bool terminalWhite = !sixteen && wantFg == 7 && wantBg == 0 && !cell.fg && !cell.bg;
                const bool ok = (terminalWhite || (cell.fgColour == wantFg && cell.bgColour == wantBg)) &&
                                cell.bold == (bright && !sixteen);
                if (!ok && ++wrong <= 5)
                    ADD_FAILURE() << "row " << r << " column " << c << " \"" << cell.ch << "\": fg " << cell.fgColour
                                  << " bg " << cell.bgColour << (cell.bold ? " bold" : "") << ", wanted fg " << wantFg
                                  << " bg " << wantBg;
            }
        }
    EXPECT_EQ(wrong, 0);
    keys("x");
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(readFile(data_ + "/err.txt"), "");
}

TEST_P(TmuxTest, MenuAndFilePicker) {
    start("'MNUFEN(3, 10, {\"Status\", \"Tisch\", \"Meldung\", \"Warnung\"})' "
          "'MFILESEL(2, 40, 0, \"*.XPF\", \"Farben\", .T.)'");
    ASSERT_TRUE(waitFor("│ Meldung │")) << pane();
    compare("menu");
    keys("w");  // a letter chooses at once
    ASSERT_TRUE(waitFor("│ VYKcolor.XPF │")) << pane();
    compare("file-picker");
    keys("Down");
    keys("Enter");
    ASSERT_TRUE(waitEnd());
    std::string out = readFile(data_ + "/out.txt");
    EXPECT_EQ(out.substr(0, 2), "4\n") << out;
    EXPECT_EQ(out.size(), 2u + 13u) << out;  // a name of 12 characters
}

// The pick list over the employee table of a generated organisation, opened
// with its index by ID: a letter seeks in the index, and the list shows the
// records from the one found on in key order. Without the index the letter
// searches from the next record in record order.
TEST_P(TmuxTest, PickListSeeksInTheIndexOfARealTable) {
    generate();
    auto list = [](const char* search) {
        return "'DBchoice(3, 5, 12, 50, {\"ID\", \"NAME\", \"VORNAME\"}, , " + std::string(search) + ")'";
    };
    start("--table QVC.DBF --index QVC.NTX " + list(".T."));
    ASSERT_TRUE(waitFor("Supervisor")) << pane();
    Grid g = cells();
    auto idAt = [&](int r) {
        std::string id;
        for (int c = 5; c < 9; ++c) id += g[size_t(r)][size_t(c)].ch;
        return id;
    };
    std::vector<std::string> ids;
    for (int r = 3; r <= 12 && idAt(r) != "    "; ++r) ids.push_back(idAt(r));
    ASSERT_EQ(ids.size(), 10u) << pane();  // the placeholder, SUPV and the 8 employees
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << pane();
    const auto firstS = std::find_if(ids.begin(), ids.end(), [](const std::string& id) { return id[0] == 'S'; });
    ASSERT_NE(firstS, ids.end());
    keys("s");
    // The record found stands in the first row, highlighted; the rows past
    // the last record are blank.
    for (int i = 0; i < 100; ++i) {
        g = cells();
        if (idAt(3) == *firstS) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    save("picklist-index");
    ASSERT_EQ(idAt(3), *firstS) << pane();
    EXPECT_EQ(g[3][5].fgColour, 0) << "the found record is highlighted in N/W";
    EXPECT_EQ(g[3][5].bgColour, 7) << "the found record is highlighted in N/W";
    const size_t from = size_t(firstS - ids.begin());
    for (int r = 3; r <= 12; ++r) {
        const size_t k = from + size_t(r - 3);
        EXPECT_EQ(idAt(r), k < ids.size() ? ids[k] : std::string("    ")) << "row " << r << ":\n" << pane();
    }
    keys("Enter");
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(readFile(data_ + "/out.txt"), *firstS + "\n") << readFile(data_ + "/err.txt");

    // The same letter without the index: the next record in record order
    // whose ID begins with it (record 2, the supervisor).
    fs::remove(data_ + "/rc.txt");
    start("--table QVC.DBF " + list(".F."));
    ASSERT_TRUE(waitFor("Supervisor")) << pane();
    keys("s");
    keys("Enter");
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(readFile(data_ + "/out.txt"), "SUPV\n") << readFile(data_ + "/err.txt");
    EXPECT_NE(*firstS, "SUPV");
}

INSTANTIATE_TEST_SUITE_P(Terminals, TmuxTest, ::testing::Values("tmux-256color", "screen"),
                         [](const auto& info) { return std::string(info.param) == "screen" ? "screen" : "tmux256"; });

}  // namespace
