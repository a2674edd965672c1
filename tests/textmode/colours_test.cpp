// Colour codes and strings, the colour table, the sample blocks and the
// sample screen, cell by cell.
#include "dialogs/messages.h"
#include "textmode_env.h"

using namespace tmtest;

namespace {

TEST(ColourCodes, NumbersAndCodesBothWays) {
    // Indexed by number plus 8: -8 to -1 are the blinking colours, 0 to 7 the dark ones and 8 to
    // 15 the bright ones. So -2 stands at index 6 as "RG*", and 14 at index 22 as "+RG".
    const char* table[24] = {"N*", "B*", "G*", "BG*", "R*", "RB*", "RG*", "W*", "N",  "B",  "G",  "BG",
                             "R",  "RB", "RG", "W",   "+N", "+B",  "+G",  "+BG", "+R", "+RB", "+RG", "+W"};
    for (int n = -8; n <= 15; ++n) {
        EXPECT_EQ(tm::FARBZEI(xb::Value(n)), table[n + 8]);
        EXPECT_EQ(tm::FARBNR(xb::Value(table[n + 8])), n);
    }
    // A code must match the table exactly in letter order, case, blanks and place of the mark.
    // What does not match gives 0, the same as a genuine "N", so the result alone cannot tell the
    // two apart.
    for (const char* zero : {"N", "GR", "BR", "b", "+w", " B", "B ", "W+", "*B", ""})
        EXPECT_EQ(tm::FARBNR(xb::Value(zero)), 0) << zero;
    EXPECT_EQ(tm::FARBNR(xb::Value(3)), 0);
    // Numbers outside -8 to 15 and fractions fall back to "N" instead of being rounded or clipped.
    for (double n : {16.0, -9.0, 2.5, -0.5})
        EXPECT_EQ(tm::FARBZEI(xb::Value(n)), "N") << n;
    EXPECT_EQ(tm::FARBZEI(xb::Value("3")), "N");
}

TEST(ColourStrings, InversNichtaktHgf) {
    // Without a comma INVERS swaps the halves, "W+/B" to "B/W+", and takes a missing background as
    // N, while NICHTAKT returns the text unchanged. With a comma the later pair is taken as it
    // stands, so "W/N," gives an empty string from both. Values that are not text get fixed
    // defaults, opposite for the two functions.
    struct Case {
        xb::Value in;
        const char* invers;
        const char* nichtakt;
    } cases[] = {
        {xb::Value("W/N,N/W"), "N/W", "N/W"},
        {xb::Value("W/N,N/W,,,N/W"), "N/W", "N/W"},
        {xb::Value("W+/B"), "B/W+", "W+/B"},
        {xb::Value("W/N,"), "", ""},
        {xb::Value("W"), "N/W", "W"},
        {xb::Value("W/B"), "B/W", "W/B"},
        {xb::Value(7), "W/N", "N/W"},
        {xb::Value(), "W/N", "N/W"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tm::INVERS(c.in), c.invers) << (c.in.isText() ? c.in.str() : "non-text");
        EXPECT_EQ(tm::NICHTAKT(c.in), c.nichtakt) << (c.in.isText() ? c.in.str() : "non-text");
    }
    // HGF gives the background of the first pair, with its blink mark if it has one. Without a
    // slash the whole text comes back.
    EXPECT_EQ(tm::HGF("W+/B,N/W"), "B");
    EXPECT_EQ(tm::HGF("W"), "W");
    EXPECT_EQ(tm::HGF("GR*/N"), "N");
    EXPECT_EQ(tm::HGF("W/B*,N/W"), "B*");
}

class ColourScreenTest : public ConsoleTest {};

TEST_F(ColourScreenTest, ColourTableColumnsAndRestore) {
    term::setColor("W/B");
    // Placed where the first cell of the table will be drawn, so the check at the end shows that
    // the screen under it is put back.
    term::say(3, 4, "under the table");
    const std::string before = term::setColor();
    const struct {
        const char* back;
        const char* label;
    } cols[8] = {{"W", "auf weiß"}, {"B", "auf blau"}, {"GR", " braun  "}, {"BG", " türkis "},
                 {"G", "auf grün"}, {"BR", " magenta"}, {"R", " auf rot"}, {"N", " schwarz"}};
    const char* fores[8] = {"n", "b", "gr", "bg", "g", "br", "r", "w"};
    int seen = 0;
    // The table is on the screen only until a key arrives, so its cells have to be checked in this
    // hook, just before the key is delivered.
    screen_->beforeKey = [&](int) {
        ++seen;
        for (int c = 0; c < 8; ++c) {
            // Columns are 8 wide and 9 apart, which leaves one blank between them: column 0 starts
            // at 4, column 7 at 4 + 63 = 67.
            int x = 4 + 9 * c;
            for (int i = 0; i < 8; ++i) {
                // Rows 3 to 10 hold the dark foregrounds and rows 12 to 19 the bright ones in the
                // same order, with row 11 blank between them.
                expectCells(3 + i, x, cols[c].label, std::string(fores[i]) + "/" + cols[c].back);
                expectCells(12 + i, x, cols[c].label, "+" + std::string(fores[i]) + "/" + cols[c].back);
            }
            EXPECT_EQ(at(11, x, 8), std::string(8, ' '));
            // Character 223 is the upper half block of code page 850. Drawn in the bright shade on
            // the dark one, it shows both shades of the column's background colour in a single
            // row.
            EXPECT_EQ(at(20, x, 8), std::string(8, char(223)));
            expectColour(20, x, 8, "+" + std::string(cols[c].back) + "/" + cols[c].back);
        }
        EXPECT_EQ(at(5, 67, 8), T(" schwarz"));  // the last column ends at 74
        EXPECT_EQ(at(5, 75, 5), "     ");
        EXPECT_EQ(at(3, 0, 4), "    ");
    };
    keys({'x'});
    tm::FARBEN();
    // Proves that the hook ran; without this the cell checks inside it could be skipped unnoticed.
    EXPECT_EQ(seen, 1);
    expectCells(3, 4, "under the table", "W/B");
    EXPECT_EQ(term::setColor(), before);
}

TEST_F(ColourScreenTest, FarbbalkLeavesItsColour) {
    tm::FARBBALK(3, "R", T(" türkis "));
    // Column 3 starts at 4 + 27 = 31, and row 5 is the third row of the table, hence the
    // foreground gr. The colour left behind is that of the bar in the last row.
    expectCells(5, 31, " türkis ", "gr/r");
    EXPECT_EQ(term::setColor(), "+R/R");
}

TEST_F(ColourScreenTest, BlocksAndLabels) {
    // 14 is the foreground and 1 the background in the numbering of FARBZEI, giving "+RG/B". The
    // block is three rows of five cells with " ABC " in the middle one.
    EXPECT_EQ(tm::FBLOCK(11, 0, 14, 1), "+RG/B");
    expectCells(11, 0, "     ", "+RG/B");
    expectCells(12, 0, " ABC ", "+RG/B");
    expectCells(13, 0, "     ", "+RG/B");
    EXPECT_EQ(term::setColor(), "+RG/B");
    // A negative background number gives the blinking variant: -7 is "B*".
    EXPECT_EQ(tm::FBLOCK(16, 0, 0, -7), "N/B*");
    expectColour(17, 0, 5, "N/B*");

    // The label ends in the row just above the block, so a block at row 11 has it in row 10. The
    // last argument chooses bright or normal white.
    tm::BLOCKTXT(1, 11, 0, true);
    expectCells(10, 0, "Normal", "+W/N");
    // This label takes two rows, so it starts two rows above the block, at 14, and still ends
    // directly over it.
    tm::BLOCKTXT(2, 16, 0, false);
    expectCells(14, 0, "Hervorge-", "W/N");
    expectCells(15, 0, "hoben", "W/N");
    tm::BLOCKTXT(3, 20, 0, true);
    expectCells(19, 0, "Nichtaktiv", "+W/N");
    EXPECT_EQ(term::setColor(), "+W/N");
    // Row 1 is where a label for a block at row 2 would go; comparing its cells shows that kind 4
    // draws nothing there.
    std::vector<term::Cell> before;
    for (int c = 0; c < 80; ++c) before.push_back(term::cellAt(1, c));
    tm::BLOCKTXT(4, 2, 0, true);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(term::cellAt(1, c), before[size_t(c)]);
}

// One cell of a section with the colour expected there.
struct Probe {
    int row, col;
    const char* text;
    std::string colour;
};

TEST_F(ColourScreenTest, SampleScreenSections) {
    // The parts of the string differ on purpose, so a probe can tell which one was used: the first
    // for the status text, the second for the highlighted menu word.
    setVar("f_STAT", "N/BG,+W/R,,,N/BG");
    setVar("f_LItit", "+W/BG");
    setVar("f_LItin", "B/BG");
    setVar("f_LIras", "+BG/B");
    setVar("f_BLdat", "W/B,+W/R,,,BG/B");
    auto invers = [](const char* v) { return tm::INVERS(xb::Value(colourVar(v))); };
    // The expected colours are read while this table is built, so the setVar calls have to come
    // before it.
    struct Section {
        const char* name;
        std::vector<Probe> probes;
    } sections[] = {
        {"Tisch", {{2, 39, " BILDSCHIRM ", colourVar("f_SW")}, {5, 16, "TISCH_text", colourVar("f_TISCH")},
                   {6, 16, "TISCH_AktEingabe", invers("f_TISCH")}}},
        {"Status", {{4, 15, "Statuszeile", "N/BG"}, {4, 36, "  Menü  ", "+W/R"}}},
        {"Warnung", {{13, 21, " WARNUNG ", colourVar("f_WARN")}, {14, 21, "Vorsicht!", colourVar("f_WARN")},
                     {16, 20, " ", colourVar("f_SW")}}},
        {"Meldung", {{8, 19, " MELDUNG ", colourVar("f_MELD")}, {9, 19, "AktEingab", invers("f_MELD")}}},
        {"Anweisung", {{19, 15, "Obere Anweisungszeile", colourVar("f_ANWZ")},
                       {19, 57, "Farbsystem läuft...", colourVar("f_LAUF")}, {20, 23, "F1", colourVar("f_FT")},
                       {20, 41, " A ", colourVar("f_NT")}, {20, 57, "aR", colourVar("f_HK")},
                       {20, 15, "Tasten: ", colourVar("f_ANWZ")}}},
        {"Läuft", {{19, 57, "Farbsystem läuft...", colourVar("f_LAUF")}}},
        {"Tasten", {{20, 41, " A ", colourVar("f_NT")}}},
        {"Menü", {{5, 44, "Titel", colourVar("f_MEtit")}, {6, 37, "wählbar      ", colourVar("f_ME_wb")},
                  {7, 37, "nicht wählbar", colourVar("f_MEnwb")}, {8, 37, "aktuell      ", colourVar("f_MEakt")},
                  {9, 37, "gewählt      ", colourVar("f_MEgew")}, {10, 37, "akt.u.gewählt", colourVar("f_MEgak")}}},
        {"Blatt", {{12, 36, "BLATT-Titel", colourVar("f_BLtit")}, {13, 36, "Feld:", colourVar("f_BLATT")},
                   {13, 42, "Daten", "W/B"}, {14, 42, "AktEingabe", "+W/R"}, {15, 42, "NichtAktEin", "BG/B"}}},
        {"Liste", {{6, 59, "Titel:Liste1", "+W/BG"}, {12, 59, "Nicht aktiv", "B/BG"}, {7, 64, "│", "+BG/B"},
                   {10, 64, "│", "+BG/B"}, {9, 59, "AktF:", colourVar("f_LIakt")},
                   {9, 65, " AktEing ", invers("f_LIdat")}, {16, 59, "akt. gewählt   ", colourVar("f_LIgak")}}},
    };
    for (const auto& s : sections) {
        SCOPED_TRACE(s.name);
        term::setColor("W/N");
        // Cleared before every section, because some share cells: "Läuft" and "Tasten" would
        // otherwise pass on what "Anweisung" had drawn.
        term::cls();
        term::setColor("R/G");
        EXPECT_TRUE(tm::SREFRESH(xb::Value(T(s.name))));
        EXPECT_EQ(term::setColor(), "R/G");
        for (const auto& p : s.probes) expectCells(p.row, p.col, p.text, p.colour);
    }
    // Only its own section: the status line alone leaves the desk blank.
    term::setColor("W/N");
    term::cls();
    tm::SREFRESH(xb::Value("Status"));
    // Row 5 is where the desk writes "TISCH_text", and column 11 of row 2 is the corner of its
    // frame.
    EXPECT_EQ(at(5, 16, 10), std::string(10, ' '));
    EXPECT_EQ(at(2, 11, 1), " ");
}

TEST_F(ColourScreenTest, WholeSampleAndTheDeskAlone) {
    tm::SREFRESH(xb::Value("Alles"));
    expectCells(4, 15, "Statuszeile", colourVar("f_STAT"));
    expectCells(8, 19, " MELDUNG ", colourVar("f_MELD"));
    expectCells(2, 39, " BILDSCHIRM ", colourVar("f_SW"));
    // In code page 850, 218 and 217 are the upper left and lower right corners of a single frame,
    // and 201 is the upper left corner of a double one. The desk thus spans rows 2 to 22 and
    // columns 11 to 79.
    EXPECT_EQ(term::cellAt(2, 11).ch, 218);
    EXPECT_EQ(term::cellAt(22, 79).ch, 217);
    EXPECT_EQ(term::cellAt(13, 19).ch, 201);  // the warning's double frame
    // The desk alone blanks what lies on it.
    tm::SREFRESH(xb::Value("Tisch"));
    expectCells(4, 15, "           ", colourVar("f_TISCH"));
    expectCells(8, 19, "         ", colourVar("f_TISCH"));
    expectCells(5, 16, "TISCH_text", colourVar("f_TISCH"));
    EXPECT_EQ(term::cellAt(6, 57).ch, ' ');  // the list's frame went too
}

TEST_F(ColourScreenTest, RefusedSectionNamesDrawNothing) {
    term::setColor("W/N");
    term::cls();
    // Shows that a refused name does not clear the screen either. Row 7 is left out of the blank
    // check and tested on its own.
    term::say(7, 60, "marker");
    term::setColor("B/G");
    // Names must match exactly: other case, extra blanks, an unknown or empty name and values that
    // are not text are refused.
    for (const xb::Value& v : {xb::Value("alles"), xb::Value("Tisch "), xb::Value(" Liste"), xb::Value("MENÜ"),
                               xb::Value(""), xb::Value("Sonstiges"), xb::Value(5), xb::Value()}) {
        // The result is true even when nothing was drawn, so a caller cannot recognise a refused
        // name by it.
        EXPECT_TRUE(tm::SREFRESH(v));
        EXPECT_EQ(term::setColor(), "B/G");
        for (int r = 0; r < 25; ++r)
            if (r != 7) EXPECT_EQ(term::rowText(r), std::string(80, ' ')) << r;
        EXPECT_EQ(at(7, 60, 6), "marker");
    }
}

}  // namespace

// A message of the program while the console runs is the console's box, and
// the key that closes it is the user's; the screen comes back as it was.
TEST_F(ConsoleTest, MeldeWhileTheConsoleRunsIsAConsoleBox) {
    std::string seen;
    // The box is gone once its key is taken, so the screen is copied just before. The text is
    // turned into UTF-8 for the searches below.
    screen_->beforeKey = [&](int) {
        for (int r = 0; r < 25; ++r) seen += xb::cp850ToUtf8(term::rowText(r, 0, 79)) + "\n";
    };
    // Taken before the box opens, as raw screen text, and compared at the end with the same rows.
    const std::string before = [] {
        std::string s;
        for (int r = 0; r < 25; ++r) s += term::rowText(r, 0, 79);
        return s;
    }();
    keys({13});
    pyx::MELDE({}, {}, "Die Sicherung", "ist fertig");
    EXPECT_NE(seen.find("Die Sicherung"), std::string::npos) << seen;
    EXPECT_NE(seen.find("ist fertig"), std::string::npos) << seen;
    EXPECT_TRUE(screen_->script.empty()) << "the box took the key";
    std::string after;
    for (int r = 0; r < 25; ++r) after += term::rowText(r, 0, 79);
    EXPECT_EQ(after, before);
}

#include "platform/gui/msgbox.h"
#include "support/current_dir.h"
#include "support/temp_dir.h"

namespace {

// Without a running console a colour-file message is the program's message
// box (here unattended: written to standard error).
TEST(ColourFilesWithoutTheConsole, AMissingStandardFileIsTheProgramsMessage) {
    const std::string tmpl = pyx::test::makeTempDir("pyx-textmode-");
    ASSERT_FALSE(tmpl.empty());
    bool loaded = false;
    std::string said;
    {
        // The new directory is empty, so the standard colour file is sure to be missing. The block
        // ends before remove_all, so the directory is no longer the current one when it is
        // deleted.
        pyx::test::CurrentDir here(tmpl);
        ASSERT_FALSE(term::running());
        pyx::gui::setUnattended(true);
        testing::internal::CaptureStderr();
        loaded = tm::makeColourVariables(true);
        said = testing::internal::GetCapturedStderr();
        // Switched back here so that later tests in the same process do not run unattended.
        pyx::gui::setUnattended(false);
    }
    std::filesystem::remove_all(tmpl);
    EXPECT_FALSE(loaded);
    EXPECT_NE(said.find("VYKcolor.XPF Farbdatei NICHT GEFUNDEN!"), std::string::npos) << said;
    EXPECT_NE(said.find("Die eingebauten Farben bleiben."), std::string::npos) << said;
}

}  // namespace
