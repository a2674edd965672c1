// Drop-down menu windows, menu-line moves, check boxes and radio buttons,
// and the file picker.
#include <cstring>

#include "textmode_env.h"

using namespace tmtest;

namespace {

// Shared by the menu and file picker tests. A test paints pattern(), keeps all() as a snapshot,
// runs the menu and compares again, so one cell not put back fails the test.
class MenuTest : public ConsoleTest {
protected:
    // Fills the screen with a pattern, so that what a window leaves behind shows.
    void pattern() {
        term::setColor("G/N");
        for (int r = 0; r < 25; ++r) term::say(r, 0, std::string(80, '.'));
    }
    // Reads 25 x 80 = 2000 cells row by row, so the cell at (r, c) has index r * 80 + c and two
    // snapshots compare with one EXPECT_EQ.
    std::vector<term::Cell> all() {
        std::vector<term::Cell> v;
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) v.push_back(term::cellAt(r, c));
        return v;
    }
    static xb::Value items(std::initializer_list<const char*> t) {
        xb::Array a;
        for (const char* s : t) a.push_back(xb::Value(T(s)));
        return xb::Value::array(a);
    }
};

TEST_F(MenuTest, WindowGeometryWithShadow) {
    pattern();
    auto before = all();
    bool looked = false;
    // The window stands only while MNUFEN waits for a key, so the drawing has to be checked from
    // this hook. The looked flag proves that the hook ran; without it a menu that read no key
    // would skip these checks unnoticed.
    screen_->beforeKey = [&](int) {
        looked = true;
        // Frame rows 1 to 5, columns 0 to 10 (w = 7 + 2).
        EXPECT_EQ(term::cellAt(1, 0).ch, 218);
        EXPECT_EQ(term::cellAt(1, 10).ch, 191);
        EXPECT_EQ(term::cellAt(5, 0).ch, 192);
        EXPECT_EQ(term::cellAt(5, 10).ch, 217);
        expectColour(1, 0, 11, colourVar("f_MEtit"));
        // Entries are padded to the longest one, "Meldung" with 7 characters, and the highlight
        // covers the padding too. With no start entry given, the first one is highlighted.
        expectCells(2, 2, "Status ", colourVar("f_MEakt"));
        expectCells(3, 2, "Tisch  ", colourVar("f_ME_wb"));
        // Read from column 1 to show the blank on each side of the entry: 1 + 7 + 1 = 9 columns
        // between the borders at 0 and 10.
        expectCells(4, 1, " Meldung ", colourVar("f_ME_wb"));
        // The shadow: one column right, one row below, in f_SW.
        expectCells(6, 1, std::string(11, ' '), colourVar("f_SW"));
        // The shadow starts one row below the top of the frame, so (1, 11) keeps its dot while
        // rows 2 to 6 are covered.
        for (int r = 2; r <= 6; ++r) expectCells(r, 11, " ", colourVar("f_SW"));
        expectCells(6, 0, ".", "G/N");
        expectCells(7, 1, ".", "G/N");
        expectCells(1, 11, ".", "G/N");
        expectCells(2, 12, ".", "G/N");
    };
    // Called without an argument, setColor returns the current colour. It is taken after pattern()
    // has set its own, so the last check sees whether the menu put it back.
    const std::string colour = term::setColor();
    keys({term::K_ESC});
    EXPECT_EQ(tm::MNUFEN(xb::Value(1), xb::Value(0), items({"Status", "Tisch", "Meldung"})), 0);
    EXPECT_TRUE(looked);
    EXPECT_EQ(term::lastKey(), 27);
    EXPECT_EQ(all(), before);
    EXPECT_EQ(term::setColor(), colour);
}

TEST_F(MenuTest, WindowGeometryWithoutShadowAndTheSavedRectangle) {
    pattern();
    auto before = all();
    // MNUFEN stores the rectangle of its window in the variable BSI, so the variable must be
    // declared before the call for the test to read it.
    xb::PrivateScope scope;
    xb::Value& bsi = scope.declare("BSI");
    screen_->beforeKey = [&](int) {
        expectCells(6, 1, ".", "G/N");
        expectCells(2, 11, ".", "G/N");
    };
    keys({term::K_LEFT});
    // The seventh argument switches the shadow off. Left ends the menu with 0 just as Esc does,
    // and only lastKey tells the two apart.
    EXPECT_EQ(tm::MNUFEN(xb::Value(1), xb::Value(0), items({"Status", "Tisch", "Meldung"}), {}, {}, {},
                         xb::Value(false)),
              0);
    EXPECT_EQ(term::lastKey(), term::K_LEFT);
    EXPECT_EQ(all(), before);
    ASSERT_TRUE(bsi.isArray());
    auto& r = *bsi.arr();
    // The order is top, left, bottom, right. Three entries from row 1 give the bottom 1 + 3 + 1 =
    // 5, and the width 7 gives the right edge 0 + 7 + 3 = 10.
    EXPECT_EQ(r[0].num(), 1);
    EXPECT_EQ(r[1].num(), 0);
    EXPECT_EQ(r[2].num(), 5);
    EXPECT_EQ(r[3].num(), 10);
    // An empty array: w = 2, the frame two rows high; nothing can be chosen.
    keys({'x'});
    EXPECT_EQ(tm::MNUFEN(xb::Value(3), xb::Value(5), xb::Value::array()), 0);
    EXPECT_EQ(r.size(), 5u);
    auto& e = *bsi.arr();
    EXPECT_EQ(e[0].num(), 3);
    EXPECT_EQ(e[2].num(), 5);   // T + 0 + 2
    EXPECT_EQ(e[3].num(), 9);   // L + 2 + 2
    EXPECT_EQ(all(), before);
    EXPECT_EQ(screen_->script.size(), 1u);  // no key was read
}

TEST_F(MenuTest, LettersChooseWithTheQueuedEnterAndTheWindowStays) {
    pattern();
    keys({'m'});
    // Only "m" is scripted. The letter moves the highlight to entry 3 and queues an Enter, which
    // the same menu then reads; that is why lastKey is 13 and the queue is empty afterwards.
    EXPECT_EQ(tm::MNUFEN(xb::Value(1), xb::Value(0), items({"Status", "Tisch", "Meldung"})), 3);
    EXPECT_EQ(term::lastKey(), 13);
    expectCells(4, 2, "Meldung", colourVar("f_MEakt"));
    expectCells(2, 2, "Status ", colourVar("f_ME_wb"));
    EXPECT_TRUE(term::typeahead().empty());
    // A lower-case letter reaches an upper-case entry; with argument 8 the window goes.
    pattern();
    // The snapshot is taken after repainting, because the window of the call above is still on the
    // screen.
    auto before = all();
    keys({'t'});
    EXPECT_EQ(tm::MNUFEN(xb::Value(1), xb::Value(0), items({"Status", "Tisch"}), {}, {}, {}, {}, xb::Value(true)), 2);
    EXPECT_EQ(all(), before);
    // A letter no entry begins with queues nothing; Space moves down.
    keys({'q', ' ', term::K_ENTER});
    // Had "q" queued an Enter, the result would be 1. Instead the highlight stays on 1, Space
    // moves it to 2 and the scripted Enter takes it.
    EXPECT_EQ(tm::MNUFEN(xb::Value(1), xb::Value(0), items({"Status", "Tisch", "Meldung"})), 2);
    // A letter of an entry that cannot be chosen still queues Enter: the
    // highlighted entry is taken.
    keys({'t'});
    // The fourth argument says for each entry whether it can be chosen. "Tisch" cannot, so the
    // highlight stays on "Status" and the queued Enter returns 1.
    EXPECT_EQ(tm::MNUFEN(xb::Value(1), xb::Value(0), items({"Status", "Tisch", "Meldung"}),
                         xb::Value::array({xb::Value(true), xb::Value(false), xb::Value(true)})),
              1);
    // Start on the given entry; Right leaves without a choice.
    keys({term::K_ENTER});
    EXPECT_EQ(tm::MNUFEN(xb::Value(1), xb::Value(0), items({"a", "b", "c"}), {}, xb::Value(3)), 3);
    keys({term::K_RIGHT});
    EXPECT_EQ(tm::MNUFEN(xb::Value(1), xb::Value(0), items({"a", "b", "c"})), 0);
    EXPECT_EQ(term::lastKey(), term::K_RIGHT);
}

TEST_F(MenuTest, KeysTypedBeforeTheMenuAreDropped) {
    early('b');
    keys({term::K_ENTER});
    // If the early "b" were kept, it would jump to the second entry and give 2. The result 1 shows
    // that the menu emptied the queue before reading.
    EXPECT_EQ(tm::MNUFEN(xb::Value(1), xb::Value(0), items({"a", "b"})), 1);
}

// Left (19) and Right (4) step to the neighbouring menu, wrap round at the ends (1 to 5, 5 to 1)
// and queue an Enter. Esc and Enter leave both the number and the queue alone.
TEST_F(MenuTest, ChangeMnu) {
    struct Case {
        int key, menu, menus, want;
        bool queued;
    } cases[] = {{19, 1, 5, 5, true}, {19, 3, 5, 2, true}, {4, 5, 5, 1, true}, {4, 2, 5, 3, true},
                 {27, 2, 5, 2, false}, {13, 4, 5, 4, false}};
    for (const auto& c : cases) {
        // The Enter queued by the previous case must go, since CHANGEMNU lets a pending key decide
        // in place of the one passed.
        term::clearTypeahead();
        term::setLastKey(c.key);
        int m = c.menu;
        tm::CHANGEMNU(c.key, m, c.menus);
        EXPECT_EQ(m, c.want) << c.key << " " << c.menu;
        EXPECT_EQ(term::typeahead(), c.queued ? std::vector<int>{13} : std::vector<int>{});
    }
    // The pending key it drops decides.
    term::clearTypeahead();
    term::setLastKey(27);
    term::keyboard({term::K_LEFT});
    int m = 1;
    // Esc alone would leave m at 1, as in the table above. The pending Left replaces it and wraps
    // from 1 to 3.
    tm::CHANGEMNU(27, m, 3);
    EXPECT_EQ(m, 3);
}

// Space flips the mark, stores the new state in both strings and returns false. The letters j, Y
// and x set the mark and n clears it, leaving prev alone and returning true. With "q" or Up, the
// mark is put back from prev.
TEST_F(MenuTest, AnxenMarks) {
    struct Case {
        int key;
        const char* mark;
        const char* prev;
        const char* wantMark;
        const char* wantPrev;
        bool result;
    } cases[] = {
        {' ', " ", " ", "x", "x", false}, {' ', "x", "x", " ", " ", false}, {' ', "", "", "x", "x", false},
        {'j', " ", " ", "x", " ", true},  {'Y', " ", " ", "x", " ", true},  {'x', " ", " ", "x", " ", true},
        {'n', "x", "x", " ", "x", true},  {'q', "q", "x", "x", "x", true},  {term::K_UP, "x", " ", " ", " ", true},
    };
    for (const auto& c : cases) {
        term::setLastKey(c.key);
        std::string m = c.mark, p = c.prev;
        EXPECT_EQ(tm::ANXEN(m, p), c.result) << c.key;
        EXPECT_EQ(m, c.wantMark) << c.key;
        EXPECT_EQ(p, c.wantPrev) << c.key;
    }
}

TEST_F(MenuTest, KnopfQueues) {
    const std::string sq(1, char(254));
    // KNOPF takes the key from lastKey, not from an argument, and changes both strings in place.
    // The lambda therefore sets the key first, works on its own copies and hands them back through
    // mo and po.
    auto run = [&](int key, int k, int n, std::string m, std::string p, std::string& mo, std::string& po) {
        term::clearTypeahead();
        term::setLastKey(key);
        bool r = tm::KNOPF(k, n, m, p);
        mo = m;
        po = p;
        return r;
    };
    std::string m, p;
    EXPECT_FALSE(run(' ', 2, 4, " ", " ", m, p));
    EXPECT_EQ(m, sq);
    EXPECT_EQ(p, sq);
    // Pressing button 2 of 4: Up (5) to 1, "!" clears it and moves on to 2, Down (24) to 3, "!"
    // clears it and moves on to 4, "&" clears 4 and stays, Up to 3. The cursor ends on the field
    // after the pressed one.
    EXPECT_EQ(term::typeahead(), (std::vector<int>{5, '!', 24, '!', '&', 5}));
    EXPECT_FALSE(run('1', 1, 1, " ", " ", m, p));
    EXPECT_EQ(term::typeahead(), std::vector<int>{24});
    EXPECT_FALSE(run(127, 4, 4, " ", " ", m, p));
    EXPECT_EQ(term::typeahead(), (std::vector<int>{5, 5, 5, '!', '!', '!', 24}));
    // The clearing keys must queue nothing themselves, or each button passed on the walk would
    // start another walk. "!" returns true so that the entry moves on; "&" returns false and
    // stays.
    EXPECT_TRUE(run('!', 3, 4, sq, sq, m, p));
    EXPECT_EQ(m, " ");
    EXPECT_EQ(p, " ");
    EXPECT_TRUE(term::typeahead().empty());
    EXPECT_FALSE(run('&', 4, 4, sq, sq, m, p));
    EXPECT_EQ(m, " ");
    // These keys do not press the button: whatever stands in the field, here "z", is replaced by
    // the previous mark.
    for (int key : {int('0'), int('#'), int(term::K_UP), int(term::K_DOWN)}) {
        EXPECT_TRUE(run(key, 2, 4, "z", sq, m, p)) << key;
        EXPECT_EQ(m, sq) << key;
        EXPECT_TRUE(term::typeahead().empty());
    }
}

TEST_F(MenuTest, KnopfWalksAColumnOfButtons) {
    // Four one-character fields, each checked by KNOPF with its number.
    std::vector<xb::Value> marks(4, xb::Value(std::string(1, char(254))));
    std::vector<std::string> prev(4, std::string(1, char(254)));
    marks[0] = xb::Value(" ");
    prev[0] = " ";
    marks[2] = xb::Value(" ");
    prev[2] = " ";
    marks[3] = xb::Value(" ");
    prev[3] = " ";
    std::vector<term::Get> gets;
    for (int i = 0; i < 4; ++i) {
        // The check runs after this loop has ended, so i is captured by value. The entry fields
        // point into marks, which therefore must not grow from here on.
        gets.push_back(term::getFor(5 + i, 10, "k" + std::to_string(i), &marks[size_t(i)], 1, [&, i] {
            std::string m = marks[size_t(i)].str();
            bool r = tm::KNOPF(i + 1, 4, m, prev[size_t(i)]);
            marks[size_t(i)] = xb::Value(m);
            return r;
        }));
    }
    // Down to button 3 and press Space there, then end the entry.
    keys({term::K_DOWN, term::K_DOWN, ' ', term::K_CTRL_END});
    // Button 2 is marked at the start. Space on button 3 queues the clearing walk, which is read
    // before the scripted Ctrl-End, so button 2 is cleared without a scripted key returning to it.
    term::readModal(gets);
    const std::string sq(1, char(254));
    EXPECT_EQ(marks[0].str(), " ");
    EXPECT_EQ(marks[1].str(), " ");
    EXPECT_EQ(marks[2].str(), sq);
    EXPECT_EQ(marks[3].str(), " ");
}

TEST(FilePickerBox, Adjustments) {
    // The box is 16 columns wide, so left is at most 64 (64 + 15 = 79). Three names from row 5
    // need the bottom 5 + 3 + 1 = 9: 15 shrinks to that, while 0 is only raised to 5 + 2 = 7.
    // Thirty names with bottom 25 stop at row 21.
    struct Case {
        int top, left, bottom, files, wantLeft, wantBottom;
    } cases[] = {
        {5, 10, 0, 3, 10, 7},  {5, 10, 9, 3, 10, 9},   {5, 10, 15, 3, 10, 9}, {2, 10, 0, 30, 10, 4},
        {2, 10, 25, 30, 10, 21}, {2, 10, 18, 30, 10, 18}, {5, 70, 0, 3, 64, 7},  {5, 64, 0, 3, 64, 7},
        {-2, 0, 0, 30, 0, 21},
    };
    for (const auto& c : cases) {
        auto b = tm::mfileselBox(c.top, c.left, c.bottom, c.files);
        EXPECT_EQ(b.left, c.wantLeft) << c.top << "," << c.left << "," << c.bottom << "," << c.files;
        EXPECT_EQ(b.bottom, c.wantBottom) << c.top << "," << c.left << "," << c.bottom << "," << c.files;
    }
}

class FilePickerTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Mixed case tests the matching and the sort order, the 19-character name tests the cut to
        // 12, and other.dbf must not match the patterns used.
        for (const char* f : {"b.txt", "A.TXT", "C.TXT", "LANGERNAME12345.TXT", "other.dbf"}) touch(f);
        // A directory whose name fits the pattern. It must not be listed: the shrunken box below
        // counts four names, not five.
        std::filesystem::create_directory("D.TXT");
    }
};

TEST_F(FilePickerTest, ListsChoosesAndRestores) {
    pattern();
    auto before = all();
    screen_->beforeKey = [&](int k) {
        if (k != term::K_DOWN) return;
        // nTop 5, nBottom 0: raised to 7 by the first rule, so one name shows
        // at a time; column 70 becomes 64.
        EXPECT_EQ(term::cellAt(5, 64).ch, 218);
        EXPECT_EQ(term::cellAt(5, 79).ch, 191);
        EXPECT_EQ(term::cellAt(7, 64).ch, 192);
        EXPECT_EQ(term::cellAt(7, 79).ch, 217);
        EXPECT_EQ(at(5, 68, 9), " Dateien ");  // 64 + 7 - 7/2
        EXPECT_EQ(at(6, 66, 12), "A.TXT       ");
        EXPECT_EQ(term::cellAt(6, 64).ch, 179);
        EXPECT_EQ(at(8, 64, 1), ".");
        screen_->beforeKey = {};
    };
    early('z');  // typed before the box stood: read and dropped
    keys({term::K_DOWN, term::K_ENTER});
    // The lower-case pattern finds the upper-case names. Down moves from A.TXT to C.TXT, the
    // result is padded to 12 characters, and the last argument true has the screen restored.
    EXPECT_EQ(tm::MFILESEL(5, 70, 0, "*.txt", "Dateien", true), "C.TXT       ");
    EXPECT_EQ(term::lastKey(), term::K_ENTER);
    EXPECT_EQ(all(), before);

    keys({'l', term::K_ENTER});
    EXPECT_EQ(tm::MFILESEL(2, 0, 0, "*.TXT", "X", false), "LANGERNAME12");
    EXPECT_EQ(term::cellAt(2, 0).ch, 218);  // the box stays
    EXPECT_EQ(term::cellAt(4, 0).ch, 192);  // 30 > 20 does not apply: raised to nTop + 2
    // Sorted as text: capitals first; the longer name cut to 12.
    screen_->beforeKey = [&](int k) {
        if (k != term::K_ENTER) return;
        // Four names fill rows 3 to 6, so End puts the highlight on row 6, and the names start two
        // columns right of the border at 8.
        EXPECT_EQ(at(6, 10, 12), "b.txt       ");
        EXPECT_EQ(term::cellAt(7, 8).ch, 192);  // nBottom 12 shrinks to 2 + 4 + 1
    };
    keys({term::K_END, term::K_ENTER});
    EXPECT_EQ(tm::MFILESEL(2, 8, 12, "*.TXT", "X", true), "b.txt       ");
    screen_->beforeKey = {};
    // Space, Esc and F2 all end the picker with an empty result, so a caller has to look at
    // lastKey to tell them apart.
    for (int key : {32, int(term::K_ESC), int(term::K_F2)}) {
        keys({key});
        EXPECT_EQ(tm::MFILESEL(2, 0, 0, "*.TXT", "X", true), "") << key;
        EXPECT_EQ(term::lastKey(), key);
    }
}

TEST_F(FilePickerTest, ALongTitleStaysInsideTheBorder) {
    struct Case {
        const char* title;
        int col;
        const char* shown;
    } cases[] = {
        {"Dateien", 14, " Dateien "},                      // 10 + 7 - 7/2, centred
        {"Textdateien im Ordner", 11, " Textdateien "},    // its first 12, trimmed, from column 11
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 11, " ABCDEFGHIJKL "},
    };
    // The box covers columns 10 to 25. The longest title shown takes 1 + 12 + 1 = 14 columns, 11
    // to 24, which just leaves both corners standing.
    for (const auto& c : cases) {
        screen_->beforeKey = [&](int) {
            EXPECT_EQ(term::cellAt(2, 10).ch, 218) << c.title;
            EXPECT_EQ(term::cellAt(2, 25).ch, 191) << c.title;
            EXPECT_EQ(at(2, c.col, int(std::strlen(c.shown))), c.shown) << c.title;
        };
        keys({term::K_ESC});
        EXPECT_EQ(tm::MFILESEL(2, 10, 0, "*.TXT", c.title, true), "") << c.title;
    }
}

TEST_F(FilePickerTest, NoFileShowsTheEmptyBox) {
    pattern();
    auto before = all();
    screen_->beforeKey = [&](int) {
        EXPECT_EQ(xb::cp850ToUtf8(at(10, 40, 27)), "┌═════════════════════════┐");
        EXPECT_EQ(xb::cp850ToUtf8(at(11, 40, 27)), "│ Keine Dateien vorhanden │");
        EXPECT_EQ(xb::cp850ToUtf8(at(12, 40, 27)), "└════ Weiter mit Taste.. ═┘");
    };
    keys({'q'});
    // Here the screen comes back although the last argument is false; that argument only keeps a
    // box that lists files.
    EXPECT_EQ(tm::MFILESEL(10, 40, 0, "*.none", "X", false), "");
    EXPECT_EQ(all(), before);
}

TEST_F(FilePickerTest, TamfilesActions) {
    struct Case {
        int mode, key, action;
    } cases[] = {{3, 27, 0}, {3, 13, 1}, {3, 'a', 3}, {3, 33, 3}, {3, 32, 0}, {3, 9, 0}, {3, -1, 0}, {0, 27, 2}, {1, 13, 2}};
    // Two keys are queued beforehand to show what happens to them: they are dropped for actions 0
    // to 2, while action 3, given for "a" and "!", leaves the queue filled. In modes 0 and 1 the
    // result is 2 for both Esc and Enter.
    for (const auto& c : cases) {
        term::keyboard({'x', 'y'});
        term::setLastKey(c.key);
        EXPECT_EQ(tm::TAMFILES(c.mode), c.action) << c.mode << " " << c.key;
        EXPECT_EQ(term::lastKey(), c.key);
        EXPECT_EQ(term::typeahead().empty(), c.action < 3);
    }
}

}  // namespace
