// The console on the in-memory screen: colours, cells, frames, saved areas,
// the keyboard with its type-ahead and hot keys, menus, entry fields, files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/term/term.h"
#include "support/temp_dir.h"

using namespace pyx::term;
namespace xb = pyx::xb;

namespace {

// SetUp starts the console on a MemoryScreen with its default size, and TearDown ends it again, so
// each test begins with a fresh screen. The tests feed keys through screen->script and look at the
// screen between keys through screen->beforeKey.
class TermTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto s = std::make_unique<MemoryScreen>();
        // The raw pointer is taken before the move, because s is null afterwards. The console owns
        // the screen from then on, so the pointer must not be used after end().
        screen = s.get();
        start(std::move(s));
    }
    void TearDown() override { end(); }
    MemoryScreen* screen = nullptr;
};

// The order of the letters does not matter: GR and RG both give 6. A plus on either side of the
// letter adds 8, so w+ is 7 + 8 = 15 and +g is 2 + 8 = 10. A star sets blink whether it stands at
// the foreground or the background.
TEST(TermColour, PairsInEitherCaseAndOrder) {
    struct Case {
        const char* pair;
        int fg, bg;
        bool blink;
    } cases[] = {
        {"W/N", 7, 0, false},   {"w+/b", 15, 1, false}, {"+W/B", 15, 1, false}, {"GR/N", 6, 0, false},
        {"rg/n", 6, 0, false},  {"BG/R", 3, 4, false},  {"GB/R", 3, 4, false},  {"RB/G", 5, 2, false},
        {"BR/W", 5, 7, false},  {"N/W*", 0, 7, true},   {"B*/N", 1, 0, true},   {"+r/+g", 12, 10, false},
    };
    for (const auto& c : cases) {
        Attr a = parsePair(c.pair);
        EXPECT_EQ(a.fg, c.fg) << c.pair;
        EXPECT_EQ(a.bg, c.bg) << c.pair;
        EXPECT_EQ(a.blink, c.blink) << c.pair;
    }
    // Pairs are counted from 0 and empty ones keep their place, so N/BG is number 4 here. An empty
    // pair and a number past the end both give empty text.
    EXPECT_EQ(colourPair("W/N,N/W,,,N/BG", 4), "N/BG");
    EXPECT_EQ(colourPair("W/N,N/W,,,N/BG", 2), "");
    EXPECT_EQ(colourPair("W/N", 1), "");
}

TEST(TermStart, RefusesScreensBelow80x25) {
    // The arguments are rows, then columns: the first screen is one row short, the second one
    // column short.
    EXPECT_THROW(start(std::make_unique<MemoryScreen>(24, 80)), TerminalError);
    EXPECT_THROW(start(std::make_unique<MemoryScreen>(25, 79)), TerminalError);
    // A refused start leaves no console running, so the good start further down needs no end()
    // before it.
    EXPECT_FALSE(running());
    try {
        start(std::make_unique<MemoryScreen>(20, 60));
    } catch (const TerminalError& e) {
        EXPECT_NE(std::string(e.what()).find("80x25"), std::string::npos);
    }
    start(std::make_unique<MemoryScreen>(30, 100));
    // Rows and columns count from 0, so the largest ones are 30 - 1 and 100 - 1.
    EXPECT_EQ(maxRow(), 29);
    EXPECT_EQ(maxCol(), 99);
    end();
}

TEST_F(TermTest, WritesClearsFramesAndRestoresExactly) {
    setColor("+W/B,N/W");
    // Columns 78 and 79 are the last two of 80, so there is room for "ab" and the c is dropped.
    say(3, 78, "abc");  // cut at the right edge
    EXPECT_EQ(rowText(3, 78), "ab");
    EXPECT_EQ(cellAt(3, 78).attr, (Attr{15, 1, false}));
    // The area is saved before the frame is drawn. Its right edge will overwrite the b in column
    // 79, which the restore has to bring back.
    Saved s = saveScreen(2, 70, 4, 79);
    setColor("GR*/N");
    dispBox(2, 70, 4, 79, 2);
    EXPECT_EQ(cellAt(2, 70).ch, 201);
    EXPECT_EQ(cellAt(2, 71).ch, 205);
    EXPECT_EQ(cellAt(4, 79).ch, 188);
    EXPECT_EQ(cellAt(3, 79).ch, 186);
    EXPECT_EQ(cellAt(3, 78).ch, 'a');  // the inside is left
    EXPECT_EQ(cellAt(2, 70).attr, (Attr{6, 0, true}));
    // The last argument picks the line style: the top left corner is 201 in style 2 and 218 in
    // style 1, drawn over the same cells.
    dispBox(2, 70, 4, 79, 1);
    EXPECT_EQ(cellAt(2, 70).ch, 218);
    EXPECT_EQ(cellAt(4, 70).ch, 192);
    EXPECT_EQ(cellAt(2, 75).ch, 196);
    // Without a count the whole area is blanked; columns 72 to 79 are inclusive, which makes 8
    // blanks.
    scroll(3, 72, 3, 79);
    EXPECT_EQ(rowText(3, 72), std::string(8, ' '));
    restScreen(s);
    EXPECT_EQ(rowText(3, 78), "ab");
    EXPECT_EQ(cellAt(3, 78).attr, (Attr{15, 1, false}));
    // A cell that nothing had written before the save goes back to the default cell, not to a
    // blank in the current colour.
    EXPECT_EQ(cellAt(2, 70), Cell{});
}

TEST_F(TermTest, TypeaheadComesFirstAndClearingKeepsLastKeyAndHotKeys) {
    screen->script = {'a'};
    // F4 is read before the 'a' that already waits in the script, as type-ahead comes before the
    // screen's own keys.
    keyboard({K_F4, K_ENTER});
    EXPECT_EQ(inkey(-1), K_F4);
    EXPECT_EQ(lastKey(), K_F4);
    keyboard({K_RIGHT, K_LEFT});  // replaces what was left
    EXPECT_EQ(typeahead(), (std::vector<int>{K_RIGHT, K_LEFT}));
    clearTypeahead();
    EXPECT_TRUE(typeahead().empty());
    // The last key is the last one read, so the cleared arrow keys leave no trace in it.
    EXPECT_EQ(lastKey(), K_F4);
    // With a handler set, F5 is a hot key and survives clearing, while the letters around it go.
    setKey(K_F5, [](const std::string&, int, const std::string&) {});
    keyboard({'x', K_F5, 'y'});
    clearTypeahead();
    EXPECT_EQ(typeahead(), std::vector<int>{K_F5});
    clearTypeahead();
    // An empty function takes the handler away. F5 is still in the type-ahead, and now that it is
    // an ordinary key the next clearing drops it.
    setKey(K_F5, {});
    clearTypeahead();
    EXPECT_TRUE(typeahead().empty());
    // A poll finds no key the user has not pressed yet; a key pressed early it finds.
    EXPECT_EQ(inkey(0), 0);
    EXPECT_EQ(inkey(-1), 'a');
    // kEarly marks the key after it as already pressed, which lets a read with a time limit find
    // it.
    screen->script = {MemoryScreen::kEarly, 'b'};
    EXPECT_EQ(inkey(0.1), 'b');
    // A read without limit on a script that has run out throws instead of hanging the test.
    EXPECT_THROW(inkey(-1), ScriptEnded);
}

// The bar starts on item 1, Right takes it to 2, F3 runs its handler without ending the menu,
// Right goes on to 3, End stays there and Enter returns 3.
TEST_F(TermTest, HotKeysRunWhileAMenuWaits) {
    std::vector<std::string> calls;
    setKey(K_F3, [&](const std::string& proc, int, const std::string& var) { calls.push_back(proc + "|" + var); });
    prompt(0, 0, " Eins ");
    prompt(0, 8, " Zwei ");
    prompt(0, 16, " Drei ", "Message of three");
    setMessageRow(24);
    screen->script = {K_RIGHT, K_F3, K_RIGHT, K_END};
    // The hook runs before the key is handled, so at End the screen shows the state after the
    // second Right, with the message of item 3.
    screen->beforeKey = [&](int k) {
        if (k == K_END) EXPECT_EQ(rowText(24, 0, 15), "Message of three");
    };
    screen->script.push_back(K_ENTER);
    EXPECT_EQ(menuTo(1), 3);
    // The handler is told which command was waiting; a menu passes an empty variable name.
    EXPECT_EQ(calls, std::vector<std::string>{"MENUTO|"});
    // A finished menu uses up its prompts, so they have to be set again for each menuTo.
    EXPECT_EQ(promptCount(), 0);
    // Letters choose, Esc gives 0.
    prompt(1, 0, " Alpha ");
    prompt(1, 9, " Beta ");
    screen->script = {'b'};
    EXPECT_EQ(menuTo(), 2);
    prompt(1, 0, " Alpha ");
    screen->script = {K_ESC};
    EXPECT_EQ(menuTo(), 0);
    // The handler holds a reference to the local calls and must not outlive this test.
    setKey(K_F3, {});
    EXPECT_FALSE(hasKey(K_F3));
}

TEST_F(TermTest, ListMenuSkipsUnselectableAndAsksTheHandler) {
    // The fifth pair colours the items that cannot be chosen; the two empty ones before it keep
    // the places right.
    setColor("W/B,N/W,,,R/B");
    std::vector<std::string> items{"Eins", "Zwei", "Drei", "Vier"};
    xb::Value sel = xb::Value::array({xb::Value(true), xb::Value(false), xb::Value(true), xb::Value(true)});
    std::vector<int> modes;
    screen->beforeKey = [&](int) {
        EXPECT_EQ(cellAt(6, 2).attr, parsePair("R/B"));  // "Zwei" cannot be chosen
    };
    screen->script = {K_DOWN, 'q', K_ENTER};
    // Down goes from item 1 straight to 3. The handler answers 2 for 'q', which goes on waiting,
    // and 1 for Enter, which returns the current item.
    int r = achoice(5, 2, 8, 10, items, sel,
                    [&](int mode, int, int) {
                        modes.push_back(mode);
                        return lastKey() == K_ENTER ? 1 : 2;
                    });
    EXPECT_EQ(r, 3);  // Down passed over "Zwei"
    EXPECT_EQ(modes, (std::vector<int>{3, 3}));
    // Action 3 moves to the next item with the key's first letter.
    screen->beforeKey = {};
    screen->script = {'v', K_ENTER};
    r = achoice(5, 2, 8, 10, items, true, [&](int mode, int, int) { return lastKey() == K_ENTER ? 1 : 3; });
    EXPECT_EQ(r, 4);
    // The script is used up, so a wait for a key would throw ScriptEnded. An empty list and one
    // with nothing to choose return 0 without waiting.
    EXPECT_EQ(achoice(5, 2, 8, 10, {}, true, {}), 0);
    EXPECT_EQ(achoice(5, 2, 8, 10, items, false, {}), 0);
}

TEST_F(TermTest, EntryFieldsValidateAndMoveOn) {
    xb::Value a("    "), b("xx");
    int checks = 0;
    // The fields hold pointers to a and b and write into them, so both values must outlive gets.
    std::vector<Get> gets{getFor(3, 1, "a", &a, 4,
                                 [&] {
                                     ++checks;
                                     EXPECT_EQ(getActive()->name, "a");
                                     return a.str().rfind("ok", 0) == 0;
                                 }),
                          getFor(4, 1, "b", &b, 2)};
    // "no" fails the first check and the cursor stays in the field; Home, "ok" and Enter pass the
    // second. In the next field 'y' replaces the whole "xx", as overtyping alone would have left
    // "yx".
    screen->script = {'n', 'o', K_ENTER, K_HOME, 'o', 'k', K_ENTER, 'y', K_ENTER};
    EXPECT_TRUE(readModal(gets));
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(a.str(), "ok  ");
    EXPECT_EQ(b.str(), "y ");
    // The active field is set while a check runs and null once the read is over.
    EXPECT_EQ(getActive(), nullptr);
    screen->script = {'z', K_ESC};
    EXPECT_FALSE(readModal(gets));
}

TEST_F(TermTest, BoxTakesButtonsByArrowAndLetter) {
    screen->script = {K_RIGHT, K_ENTER};
    screen->beforeKey = [&](int) {
        bool found = false;
        for (int r = 0; r < 25; ++r) found = found || rowText(r).find("Sind Sie sicher?") != std::string::npos;
        EXPECT_TRUE(found);
    };
    // The tilde marks a button's letter. Buttons count from 1, so Right and Enter give 2.
    EXPECT_EQ(messageBox("Frage", "Sind Sie sicher?", {"~Ja", "~Nein"}), 2);
    screen->beforeKey = {};
    // A letter picks its button without Enter, in lower case too, even though the box opens on
    // button 2.
    screen->script = {'j'};
    EXPECT_EQ(messageBox("Frage", "x", {"~Ja", "~Nein"}, 2), 1);
    screen->script = {K_ESC};
    EXPECT_EQ(messageBox("", "x", {}), 0);
    EXPECT_EQ(rowText(12), std::string(80, ' '));  // the screen under it is back
}

TEST(TermFiles, DirectoryListsOrdinaryFilesByMaskSortedAsText) {
    const std::string tmpl = pyx::test::makeTempDir("pyx-term-");
    ASSERT_FALSE(tmpl.empty());
    std::string d = tmpl;
    for (const char* f : {"b.xpf", "A.XPF", "C.Xpf", "notes.txt"}) std::ofstream(d + "/" + f) << "x";
    // A directory whose name fits the mask must stay out of the list.
    std::filesystem::create_directory(d + "/DIR.XPF");
    // The mask ignores case but the sorting does not: capitals come before small letters, so
    // "C.Xpf" stands before "b.xpf".
    EXPECT_EQ(directory(d + "/*.XPF"), (std::vector<std::string>{"A.XPF", "C.Xpf", "b.xpf"}));
    EXPECT_EQ(directory(d + "/*.*").size(), 4u);
    EXPECT_TRUE(directory(d + "/*.dbf").empty());
    EXPECT_TRUE(fileExists(d + "/A.XPF"));
    EXPECT_FALSE(fileExists(d + "/DIR.XPF"));
    EXPECT_FALSE(fileExists(""));
    std::filesystem::remove_all(d);
}

}  // namespace

namespace {

// A browse over numbers 1..n held in a counter, five columns of 10 characters.
class BrowseTest : public TermTest {
protected:
    // cur is the record position that the blocks below share with the test; tests also set it
    // directly to act as the program moving the data.
    int64_t cur = 1, n = 20;
    // The window has five rows, 2 to 6, and 40 columns. The blocks keep a pointer to the fixture,
    // so the browse must not outlive it.
    Browse make() {
        Browse b(2, 0, 6, 39);
        // The browse learns of the ends from the distance really moved: from 19 a skip of 5 is
        // held at 20 and returns 1, and from 1 a skip of -1 returns 0.
        b.skipBlock = [this](int64_t d) {
            int64_t to = std::clamp<int64_t>(cur + d, 1, n);
            int64_t moved = to - cur;
            cur = to;
            return moved;
        };
        b.goTopBlock = [this] { cur = 1; };
        b.goBottomBlock = [this] { cur = n; };
        // c is captured by value, as each column has to keep its own number after the loop.
        for (int c = 1; c <= 5; ++c)
            b.addColumn({"", [this, c] { return xb::Value("r" + std::to_string(cur) + "c" + std::to_string(c)); }, 10});
        return b;
    }
};

TEST_F(BrowseTest, MovesHitsTheEndsAndPans) {
    setColor("W/B,N/W");
    Browse b = make();
    b.forceStable();
    EXPECT_EQ(rowText(2, 0, 21), "r1c1       r1c2       ");
    EXPECT_EQ(cellAt(2, 0).attr, parsePair("N/W"));   // current cell
    EXPECT_EQ(cellAt(2, 11).attr, parsePair("W/B"));
    EXPECT_EQ(rowText(6, 0, 3), "r5c1");
    // On record 1 the skip back moves 0 records, and that sets hitTop.
    b.up();
    b.forceStable();
    EXPECT_TRUE(b.hitTop());
    b.pageDown();
    b.forceStable();
    EXPECT_EQ(cur, 6);
    b.goBottom();
    b.forceStable();
    EXPECT_EQ(rowText(6, 0, 4), "r20c1");
    // With record 20 in the last of five rows the first one shows 20 - 4 = 16.
    EXPECT_EQ(rowText(2, 0, 4), "r16c1");
    b.down();
    b.forceStable();
    EXPECT_TRUE(b.hitBottom());
    // Three columns of 10 with a blank between fit into 40; the fourth pans in.
    EXPECT_EQ(b.rightVisible(), 3);
    b.right();
    b.right();
    b.right();
    b.forceStable();
    EXPECT_EQ(b.colPos, 4);
    EXPECT_EQ(b.leftVisible, 2);
    EXPECT_EQ(rowText(6, 0, 4), "r20c2");
    // home() goes to the first visible column, here 2, while panHome() further down goes back to
    // column 1.
    b.home();
    b.forceStable();
    EXPECT_EQ(b.colPos, 2);
    b.panEnd();
    b.forceStable();
    EXPECT_EQ(b.colPos, 5);
    EXPECT_EQ(b.leftVisible, 3);
    // The window moves from columns 3 to 5 to columns 2 to 4, and the cursor is drawn along from 5
    // to 4 to stay visible.
    b.panLeft();
    b.forceStable();
    EXPECT_EQ(b.leftVisible, 2);
    EXPECT_EQ(b.colPos, 4);
    b.panHome();
    b.forceStable();
    EXPECT_EQ(b.leftVisible, 1);
    EXPECT_EQ(b.colPos, 1);
    b.end();
    EXPECT_EQ(b.colPos, 3);
}

TEST_F(BrowseTest, RowsPastTheDataAreBlankedInTheWindowOnly) {
    setColor("W/B,N/W");
    Browse b = make();
    b.forceStable();
    say(7, 0, "below the window");
    // The program moves to the last but one record: two rows of data, and
    // the three rows under them lose what the first page showed there.
    cur = 19;
    // The browse does not notice that cur was moved from outside; refreshAll() makes it read its
    // rows again.
    b.refreshAll();
    b.forceStable();
    EXPECT_EQ(rowText(2, 0, 4), "r19c1");
    EXPECT_EQ(rowText(3, 0, 4), "r20c1");
    for (int r = 4; r <= 6; ++r) {
        EXPECT_EQ(rowText(r, 0, 39), std::string(40, ' ')) << "row " << r;
        EXPECT_EQ(cellAt(r, 0).attr, parsePair("W/B")) << "row " << r;
    }
    EXPECT_EQ(rowText(7, 0, 15), "below the window");
    // Looking for further rows moved cur on to 20, so the browse has to bring it back to the
    // record of the current row.
    EXPECT_EQ(cur, 19);
}

TEST_F(BrowseTest, RedrawsStepByStep) {
    Browse b = make();
    int steps = 0;
    while (!b.stabilize()) ++steps;
    // One step to find the rows and five to draw them make six calls; the last returns true and is
    // not counted.
    EXPECT_EQ(steps, 5);  // finding the rows, then a row a step
    EXPECT_TRUE(b.stable());
}

}  // namespace
