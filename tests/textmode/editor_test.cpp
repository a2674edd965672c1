// Key scripts through the colour-pair chooser and the colour-scheme editor,
// and the colour files behind F4, F5 and F6.
#include <set>

#include "records/usersettings.h"
#include "textmode_env.h"

using namespace tmtest;

namespace {

class ChooserTest : public ConsoleTest {};

TEST_F(ChooserTest, OnePairWrapsAndSkipsInvisiblePairs) {
    struct Case {
        const char* colour;
        std::vector<int> keys;
        const char* want;
    } cases[] = {
        {"w/b", {13}, "W/B"},
        {"+W/B", {4, 13}, "N/B"},          // 15 -> 0
        {"N/B", {19, 13}, "+W/B"},         // 0 -> 15
        {"N/B", {4, 13}, "G/B"},           // foreground 1 on background 1 is passed over
        {"W/N", {24, 24, 13}, "W/G"},
        {"W/N", {5, 13}, "W/RG"},          // 0 -> 7 (offset + 7), W/W passed over
        {"W/W", {24, 13}, "W/N"},          // 7 -> 0
        {"W/B", {9, 271, 4, 13}, "+N/B"},  // Tab does nothing for kind 1
        {"W/B", {'*', 13}, "W/B*"},
        {"W/B*", {5, 13}, "W/RG"},         // a blinking start lies outside the range: Up gives 7, passed over
        {"W/B*", {24, 13}, "W/G*"},        // Down counts up through the blinking numbers
    };
    for (const auto& c : cases) {
        screen_->script.assign(c.keys.begin(), c.keys.end());
        EXPECT_EQ(tm::FARBWAHL(xb::Value(1), xb::Value(c.colour)), c.want) << c.colour;
        EXPECT_EQ(term::lastKey(), 13);
    }
}

TEST_F(ChooserTest, ThreePairsShareTheBlinkOffset) {
    screen_->beforeKey = [&](int k) {
        if (k != '*') return;
        expectCells(10, 0, "Normal", "+W/N");
        expectCells(12, 0, " ABC ", "W/B");
        expectCells(14, 0, "Hervorge-", "W/N");
        expectCells(17, 0, " ABC ", "N/W");
        expectCells(19, 0, "Nichtaktiv", "W/N");
        expectCells(21, 0, " ABC ", "N/BG");
        EXPECT_EQ(at(24, 0, 80), "LI,RE..Text  AUF,AB..Hintergrund  *..Blinkend  TAB=Weiter    RET=OK  ESC=Abbruch");
        screen_->beforeKey = {};
    };
    keys({'*', 9, 24, 9, 4, 13});
    EXPECT_EQ(tm::FARBWAHL(xb::Value(2), xb::Value("w/b,n/w,,x,n/bg")), "W/B*,N/N*,,,B/BG");
    // After the end the chooser's area and the help line are cleared in f_SW.
    expectCells(12, 0, "     ", colourVar("f_SW"));
    expectCells(24, 0, std::string(80, ' '), colourVar("f_SW"));
    EXPECT_EQ(term::setColor(), colourVar("f_SW"));
    // Shift+Tab goes backwards: from block 1 to block 3.
    keys({271, 4, 13});
    EXPECT_EQ(tm::FARBWAHL(xb::Value(3), xb::Value("W/N,N/W,,,N/W")), "W/N,N/W,,,B/W");
}

TEST_F(ChooserTest, EscAndFunctionKeys) {
    keys({4, 4, 27});
    EXPECT_EQ(tm::FARBWAHL(xb::Value(1), xb::Value("w/b")), "w/b");
    EXPECT_EQ(term::lastKey(), 27);
    // F4: the type-ahead gets Enter and then F4; the choice is taken first.
    keys({4, term::K_F4});
    EXPECT_EQ(tm::FARBWAHL(xb::Value(1), xb::Value("W/B")), "+N/B");
    EXPECT_EQ(term::lastKey(), 13);
    EXPECT_EQ(term::typeahead(), std::vector<int>{term::K_F4});
    term::clearTypeahead();
    // F3 shows the colour table and goes on waiting.
    bool table = false;
    screen_->beforeKey = [&](int k) {
        if (k == 'x') table = at(3, 4, 8) == T("auf weiß");
    };
    keys({term::K_F3, 'x', 13});
    EXPECT_EQ(tm::FARBWAHL(xb::Value(1), xb::Value("W/B")), "W/B");
    EXPECT_TRUE(table);
}

class EditorTest : public ConsoleTest {
protected:
    // Screens seen before each key, by key index.
    std::vector<std::vector<term::Cell>> shots;
    void record() {
        screen_->beforeKey = [this](int) {
            std::vector<term::Cell> v;
            for (int r = 0; r < 25; ++r)
                for (int c = 0; c < 80; ++c) v.push_back(term::cellAt(r, c));
            shots.push_back(v);
        };
    }
    static const term::Cell& cell(const std::vector<term::Cell>& s, int r, int c) { return s[size_t(r) * 80 + c]; }
    // True when the menu-line prompt at col is drawn in the bar colour of f_STAT.
    bool barOn(const std::vector<term::Cell>& s, int col) const {
        return cell(s, 0, col).attr == term::parsePair(tm::INVERS(xb::Value(colourVar("f_STAT"))));
    }
};

TEST_F(EditorTest, EscOnTheMenuLineEndsAtOnce) {
    term::setColor("GR/B,W/R");
    keys({term::K_ESC});
    tm::VYKCSYS();
    EXPECT_EQ(term::setColor(), "GR/B,W/R");
    for (int k : {term::K_F3, term::K_F4, term::K_F5, term::K_F6}) EXPECT_FALSE(term::hasKey(k));
    EXPECT_EQ(at(23, 0, 51), "F3=Farbtabelle  F4=Speichern  F5=Laden  F6=Standard");
    EXPECT_EQ(at(0, 66, 14), "VYK-FARBSYSTEM");
    expectCells(4, 15, "Statuszeile", colourVar("f_STAT"));
}

TEST_F(EditorTest, LeftInLayoutAndRightInListeGoOntoTheTitle) {
    record();
    keys({term::K_ENTER, term::K_LEFT, term::K_ESC});
    tm::VYKCSYS();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_TRUE(barOn(shots[2], 66));
    EXPECT_FALSE(barOn(shots[2], 29));
    EXPECT_EQ(cell(shots[1], 1, 0).ch, 218);        // the Layout drop-down was open
    EXPECT_EQ(cell(shots[2], 1, 0).ch, ' ');        // and no menu is open now
    shots.clear();
    keys({4, 4, 4, 4, term::K_ENTER, term::K_RIGHT, term::K_ESC});
    tm::VYKCSYS();
    ASSERT_EQ(shots.size(), 7u);
    EXPECT_EQ(cell(shots[5], 1, 29).ch, 218);  // "Liste" open under its prompt
    EXPECT_TRUE(barOn(shots[6], 66));
    EXPECT_EQ(cell(shots[6], 1, 29).ch, ' ');
    // Right in "Layout" opens "Tasten" at once; Left there opens "Layout" again.
    shots.clear();
    keys({term::K_ENTER, term::K_RIGHT, term::K_LEFT, term::K_ESC, term::K_ESC});
    tm::VYKCSYS();
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(cell(shots[2], 1, 8).ch, 218);
    EXPECT_EQ(cell(shots[3], 1, 0).ch, 218);
}

TEST_F(EditorTest, DropDownsStartOnItemZeroAndReopenOnTheChosenOne) {
    record();
    const term::Attr bar = term::parsePair(colourVar("f_MEakt"));
    // Open Layout, go to "Meldung", choose it, Esc in the chooser: the menu
    // opens on "Meldung"; Esc, then open Layout again: on the first item.
    keys({term::K_ENTER, 24, 24, term::K_ENTER, term::K_ESC, term::K_ESC, term::K_ENTER, term::K_ESC, term::K_ESC});
    const std::string meld = colourVar("f_MELD");
    tm::VYKCSYS();
    ASSERT_EQ(shots.size(), 9u);
    EXPECT_EQ(cell(shots[1], 2, 2).attr, bar);  // first opening: item 1
    EXPECT_EQ(cell(shots[5], 4, 2).attr, bar);  // reopened on item 3
    EXPECT_NE(cell(shots[5], 2, 2).attr, bar);
    EXPECT_EQ(cell(shots[7], 2, 2).attr, bar);  // a new opening starts at 0 again
    EXPECT_EQ(colourVar("f_MELD"), meld);       // Esc in the chooser changed nothing
}

TEST_F(EditorTest, AcceptedChoicesSetTheVariableAndTheDerivedColours) {
    setVar("f_LIdat", "W/B,N/BG,,,W/B");
    setVar("f_LItit", "+W/BG");
    setVar("f_BLdat", "W/B,+W/R,,,BG/B");
    setVar("f_BLtit", "B/W");
    setVar("f_BLATT", "N/W,N/BG,,,N/W");
    // Liste > Daten: blink on, Enter; Blatt > Daten: blink on, Enter.
    keys({4, 4, 4, 4, term::K_ENTER, term::K_ENTER, '*', term::K_ENTER, term::K_ESC, term::K_ESC});
    tm::VYKCSYS();
    EXPECT_EQ(colourVar("f_LIdat"), "W/B*,N/BG,,,W/B");
    EXPECT_EQ(colourVar("f_LItin"), "B/BG");    // the blink mark removed
    EXPECT_EQ(colourVar("f_LIras"), "BG/B*");
    keys({4, 4, 4, term::K_ENTER, 24, term::K_ENTER, '*', term::K_ENTER, term::K_ESC, term::K_ESC});
    tm::VYKCSYS();
    EXPECT_EQ(colourVar("f_BLdat"), "W/B*,+W/R,,,BG/B");
    EXPECT_EQ(colourVar("f_BLtin"), "B*/W");    // kept here
    EXPECT_EQ(colourVar("f_BLras"), "W/W");
    // The chosen colour is drawn in the sample at once.
    record();
    keys({term::K_ENTER, term::K_ENTER, 4, term::K_ENTER, 'x', term::K_ESC, term::K_ESC});
    tm::VYKCSYS();
    ASSERT_EQ(shots.size(), 7u);
    EXPECT_EQ(cell(shots[4], 4, 15).attr, term::parsePair(term::colourPair(colourVar("f_STAT"), 0)));
    EXPECT_EQ(cell(shots[4], 4, 15).ch, 'S');
}

TEST_F(EditorTest, FunctionKeysSaveTheSchemeUnderTheUsersName) {
    // Another user: F4 saves <id>_COL.XPF without a question.
    xb::setPublic("vUserID", xb::Value("HANS"));
    setVar("f_NT", "+RG/R");
    keys({term::K_F4, term::K_ESC});
    tm::VYKCSYS();
    xb::NamedValues vars;
    ASSERT_TRUE(pyx::records::readNamedVariables("HANS_COL.XPF", vars));
    EXPECT_EQ(vars.size(), tm::colourVariableNames().size());
    bool found = false;
    for (auto& [n, v] : vars) found = found || (xb::upperName(n) == "F_NT" && v.str() == "+RG/R");
    EXPECT_TRUE(found);
    // F4 in the chooser takes the colour first, then saves with it.
    keys({term::K_ENTER, term::K_ENTER, 4, term::K_F4, term::K_ESC, term::K_ESC});
    const std::string stat = colourVar("f_STAT");
    tm::VYKCSYS();
    EXPECT_NE(colourVar("f_STAT"), stat);
    ASSERT_TRUE(pyx::records::readNamedVariables("HANS_COL.XPF", vars));
    for (auto& [n, v] : vars)
        if (xb::upperName(n) == "F_STAT") EXPECT_EQ(v.str(), colourVar("f_STAT"));
    // An argument names the file.
    keys({term::K_F4, term::K_ESC});
    tm::VYKCSYS(xb::Value("EIGENE"));
    EXPECT_TRUE(std::filesystem::exists("EIGENE.XPF"));
}

TEST_F(EditorTest, SupervisorIsAskedForTheName) {
    xb::setPublic("vUserID", xb::Value("SUPV"));
    bool asked = false, proposed = false;
    screen_->beforeKey = [&](int k) {
        for (int r = 0; r < 25; ++r)
            if (term::rowText(r).find("Name der Farbdatei eingeben:") != std::string::npos) asked = true;
        if (at(24, 1, 12) == "VYKcolor.XPF") proposed = true;
    };
    keys({term::K_F4, term::K_ENTER, term::K_ENTER, term::K_ESC});
    tm::VYKCSYS();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(proposed);
    EXPECT_TRUE(std::filesystem::exists("VYKcolor.XPF"));
    // Esc in the entry writes nothing.
    std::filesystem::remove("VYKcolor.XPF");
    keys({term::K_F4, term::K_ENTER, term::K_ESC, term::K_ESC});
    tm::VYKCSYS();
    EXPECT_FALSE(std::filesystem::exists("VYKcolor.XPF"));
}

TEST_F(EditorTest, SavingTheSharedStandardFileKeepsItReadableForEveryone) {
    // The standard scheme every workstation loads, as pyxsetup puts it there.
    namespace fs = std::filesystem;
    {
        std::ofstream("VYKcolor.XPF") << "x";
    }
    fs::permissions("VYKcolor.XPF", fs::perms(0644));
    xb::setPublic("vUserID", xb::Value("SUPV"));
    keys({term::K_F4, term::K_ENTER, term::K_ENTER, term::K_ESC});
    tm::VYKCSYS();
    xb::NamedValues vars;
    ASSERT_TRUE(pyx::records::readNamedVariables("VYKcolor.XPF", vars));
    EXPECT_EQ(fs::status("VYKcolor.XPF").permissions(), fs::perms(0644));
    // A file made new by a save stays the saver's own.
    xb::setPublic("vUserID", xb::Value("HANS"));
    keys({term::K_F4, term::K_ESC});
    tm::VYKCSYS();
    EXPECT_EQ(fs::status("HANS_COL.XPF").permissions(), fs::perms(0600));
}

TEST_F(EditorTest, SupervisorNameMustBeABaseName) {
    xb::setPublic("vUserID", xb::Value("SUPV"));
    std::filesystem::create_directory("sub");
    // "sub/x.xpf" is refused and asked again; blanks inside a name are removed.
    std::vector<int> typed{term::K_F4, term::K_ENTER};
    for (char c : std::string("sub/x.xpf")) typed.push_back(c);  // the first key replaces the proposal
    typed.insert(typed.end(), {term::K_ENTER, term::K_ENTER /* refused */, term::K_ENTER /* request */});
    for (char c : std::string("ZW EI.XPF")) typed.push_back(c);
    typed.insert(typed.end(), {term::K_ENTER, term::K_ESC});
    screen_->script.assign(typed.begin(), typed.end());
    tm::VYKCSYS();
    EXPECT_FALSE(std::filesystem::exists("sub/x.xpf"));
    EXPECT_TRUE(std::filesystem::exists("ZWEI.XPF"));
}

TEST_F(EditorTest, MonochromeSavesTheStandardMonoFile) {
    xb::setPublic("faerbig", xb::Value(false));
    keys({term::K_F4, term::K_ESC});
    tm::VYKCSYS();
    EXPECT_TRUE(std::filesystem::exists("VYKmono.XPF"));
    EXPECT_FALSE(std::filesystem::exists("TEST_COL.XPF"));
}

TEST_F(EditorTest, AFailedWriteSaysSo) {
    std::filesystem::create_directory("TEST_COL.XPF");  // cannot be replaced by a file
    bool told = false;
    screen_->beforeKey = [&](int) {
        for (int r = 0; r < 25; ++r)
            if (term::rowText(r).find("nicht geschrieben") != std::string::npos) told = true;
    };
    keys({term::K_F4, term::K_ENTER, term::K_ESC});
    tm::VYKCSYS();
    EXPECT_TRUE(told);
}

class ColourFileTest : public ConsoleTest {
protected:
    void writeFile(const std::string& file, const std::string& stat) {
        const std::string keep = colourVar("f_STAT");
        setVar("f_STAT", stat);
        ASSERT_TRUE(pyx::records::saveNamedVariables(file, "f_*"));
        setVar("f_STAT", keep);
    }
};

TEST_F(ColourFileTest, LoadsOwnFileElseTheStandardAndLeavesTheTypeahead) {
    xb::PrivateScope scope;
    scope.declare("cDateiVorg", xb::Value("TEST_COL"));
    writeFile("VYKcolor.XPF", "R/G,,,,");
    tm::FARBLADE();  // no own file: the standard one, without a message
    EXPECT_EQ(colourVar("f_STAT"), "R/G,,,,");
    EXPECT_EQ(term::typeahead(), (std::vector<int>{term::K_RIGHT, term::K_LEFT}));
    writeFile("TEST_COL.XPF", "B/W,,,,");
    tm::FARBLADE();
    EXPECT_EQ(colourVar("f_STAT"), "B/W,,,,");
    expectCells(4, 15, "Statuszeile", "B/W");  // the sample drawn again
    term::clearTypeahead();
    setVar("f_STAT", "W/N");
    tm::FARBSTDD();
    EXPECT_EQ(colourVar("f_STAT"), "R/G,,,,");
    EXPECT_EQ(term::typeahead(), (std::vector<int>{term::K_RIGHT, term::K_LEFT}));
}

TEST_F(ColourFileTest, AColourFileSetsColourVariablesOnly) {
    xb::declarePublic("xDatPfad", xb::Value("/safe/"));
    xb::declarePublic("f_Extra", xb::Value("N/W"));
    // A file that names more than colour variables.
    xb::setPublic("xDatPfad", xb::Value("/elsewhere/"));
    setVar("f_STAT", "RB/G");
    setVar("f_Extra", "G/R");
    ASSERT_TRUE(pyx::records::saveNamedVariables("VYKcolor.XPF", "*"));
    xb::setPublic("xDatPfad", xb::Value("/safe/"));
    setVar("f_STAT", "W/N");
    setVar("f_Extra", "N/W");
    const std::string meld = colourVar("f_MELD");
    tm::FARBSTDD();
    xb::Value v;
    xb::getVariable("xDatPfad", v);
    EXPECT_EQ(v.str(), "/safe/");
    EXPECT_EQ(colourVar("f_STAT"), "RB/G");
    EXPECT_EQ(colourVar("f_Extra"), "G/R");
    EXPECT_EQ(colourVar("f_MELD"), meld);
}

TEST_F(ColourFileTest, SupervisorLoadRetriesAndEsc) {
    xb::setPublic("vUserID", xb::Value("SUPV"));
    xb::PrivateScope scope;
    scope.declare("cDateiVorg", xb::Value("VYKcolor"));
    writeFile("MEINE.XPF", "G/N,,,,");
    std::vector<int> typed{term::K_ENTER};  // the request
    for (char c : std::string("MEINE")) typed.push_back(c);  // without its extension: not found
    typed.insert(typed.end(), {term::K_ENTER, term::K_ENTER /* not found */, term::K_ENTER /* request */});
    typed.push_back(term::K_END);
    for (char c : std::string(".XPF")) typed.push_back(c);
    typed.push_back(term::K_ENTER);
    screen_->script.assign(typed.begin(), typed.end());
    bool notFound = false;
    screen_->beforeKey = [&](int) {
        for (int r = 0; r < 25; ++r)
            if (term::rowText(r).find("Datei nicht gefunden!") != std::string::npos) notFound = true;
    };
    term::setColor("W/B");
    tm::FARBLADE();
    EXPECT_TRUE(notFound);
    EXPECT_EQ(colourVar("f_STAT"), "G/N,,,,");
    EXPECT_EQ(term::setColor(), "W/B");
    // Esc: nothing loaded, the type-ahead kept.
    term::keyboard({});
    setVar("f_STAT", "W/N");
    screen_->beforeKey = {};
    keys({term::K_ENTER, term::K_ESC});
    tm::FARBLADE();
    EXPECT_EQ(colourVar("f_STAT"), "W/N");
    EXPECT_TRUE(term::typeahead().empty());
}

TEST_F(ColourFileTest, MissingMonochromeStandardSaysSo) {
    xb::setPublic("faerbig", xb::Value(false));
    bool told = false;
    screen_->beforeKey = [&](int) {
        for (int r = 0; r < 25; ++r)
            if (term::rowText(r).find("VYKmono.XPF Farbdatei NICHT GEFUNDEN!") != std::string::npos) told = true;
    };
    const std::string stat = colourVar("f_STAT");
    keys({term::K_ENTER});
    tm::FARBLADE();
    EXPECT_TRUE(told);
    EXPECT_EQ(colourVar("f_STAT"), stat);
    EXPECT_EQ(term::typeahead(), (std::vector<int>{term::K_RIGHT, term::K_LEFT}));
}

TEST_F(ColourFileTest, ShippedFilesHoldEveryColourVariable) {
    for (const char* f : {"VYKcolor.XPF", "VYKmono.XPF"}) {
        xb::NamedValues vars;
        ASSERT_TRUE(pyx::records::readNamedVariables(std::string(PYX_SOURCE_DIR) + "/resources/textmode/" + f, vars))
            << f;
        std::set<std::string> names;
        for (auto& [n, v] : vars) {
            names.insert(xb::upperName(n));
            EXPECT_TRUE(v.isText()) << n;
        }
        for (const auto& n : tm::colourVariableNames()) EXPECT_TRUE(names.count(xb::upperName(n))) << f << " " << n;
        EXPECT_EQ(names.size(), tm::colourVariableNames().size()) << f;
    }
}

}  // namespace

namespace {

class EditorFileKeysTest : public EditorTest {};

TEST_F(EditorFileKeysTest, F5LoadsTheUsersFileAndF6TheStandardFromTheMenuLine) {
    xb::setPublic("vUserID", xb::Value("HANS"));
    const std::string keep = colourVar("f_STAT");
    setVar("f_STAT", "RB/W,,,,");
    ASSERT_TRUE(pyx::records::saveNamedVariables("HANS_COL.XPF", "f_*"));
    setVar("f_STAT", "G/B,,,,");
    ASSERT_TRUE(pyx::records::saveNamedVariables("VYKcolor.XPF", "f_*"));
    setVar("f_STAT", keep);
    record();
    // F5 on the menu line, then F6; Right and Left move the bar out and back.
    keys({term::K_F5, 'x', term::K_F6, 'y', term::K_ESC});
    tm::VYKCSYS();
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(cell(shots[1], 4, 15).attr, term::parsePair("RB/W"));  // the sample drawn again
    EXPECT_EQ(cell(shots[3], 4, 15).attr, term::parsePair("G/B"));
    EXPECT_EQ(colourVar("f_STAT"), "G/B,,,,");
    // The bar is back on "Layout", as at the start.
    EXPECT_EQ(cell(shots[4], 0, 1).attr, cell(shots[0], 0, 1).attr);
    EXPECT_EQ(cell(shots[4], 0, 9).attr, cell(shots[0], 0, 9).attr);
}

}  // namespace

namespace {

// A user id that is no plain file name never becomes a colour file: F4 and
// F5 in the editor say so and neither write nor read a file outside.
TEST_F(EditorTest, AUserIdThatIsNoFileNameMakesNoColourFile) {
    const std::string outside = std::filesystem::path(dir_).parent_path().string() + "/X_COL.XPF";
    std::filesystem::remove(outside);
    for (const char* id : {"../X", "A/B", "A B"}) {
        SCOPED_TRACE(id);
        xb::setPublic("vUserID", xb::Value(id));
        int told = 0;
        screen_->beforeKey = [&](int) {
            for (int r = 0; r < 25; ++r)
                if (xb::cp850ToUtf8(term::rowText(r)).find("Kein gültiger Name für eine Farbdatei") !=
                    std::string::npos) {
                    ++told;
                    break;
                }
        };
        keys({term::K_F4, term::K_ENTER, term::K_F5, term::K_ENTER, term::K_ESC});
        tm::VYKCSYS();
        EXPECT_EQ(told, 2);
        EXPECT_FALSE(std::filesystem::exists(outside));
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().find("_COL"), std::string::npos) << e.path();
    }
    std::filesystem::remove(outside);
}

}  // namespace
