// The pick list, its skip function and realignment, the option lists and the
// index search of an entry field, on a real DBF with NTX orders.
#include <sys/wait.h>

#include "platform/xbase/dates.h"
#include "textmode_env.h"

using namespace tmtest;
namespace dbe = pyx::dbe;

namespace {

class PickTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        dbe::DBCREATE("NAMEN.DBF", dbe::Structure{{"NAME", 'C', 10, 0}, {"ORT", 'C', 8, 0}});
        dbe::DBUSEAREA(true, "", "NAMEN.DBF", "NM", false);
        const char* rows[][2] = {{"Berta", "Essen"}, {"Anna", "Dorf"}, {"Carl", "Bonn"}, {"Bruno", "Aachen"},
                                 {"Dora", "Celle"}};
        for (auto& r : rows) {
            dbe::DBAPPEND();
            dbe::fieldPut("NAME", xb::Value(r[0]));
            dbe::fieldPut("ORT", xb::Value(r[1]));
        }
        dbe::DBCOMMIT();
        dbe::DBCREATEINDEX("NMNAME", "upper(NAME)");
        dbe::DBCREATEINDEX("NMORT", "ORT");
        dbe::DBCLOSEAREA();
        dbe::DBUSEAREA(true, "", "NAMEN.DBF", "NM", true);
        dbe::ORDLISTADD("NMNAME");
        dbe::ORDLISTADD("NMORT");
        dbe::ordSetFocus(0);
        dbe::DBGOTOP();
    }
    static xb::Value fields() { return xb::Value::array({xb::Value("NAME"), xb::Value("ORT")}); }
    static std::string name() { return dbe::fieldGet("NAME").str(); }
    xb::Value choice(const xb::Value& accept = {}, const xb::Value& search = {}, const xb::Value& orders = {},
                     const xb::Value& flds = fields()) {
        return tm::DBchoice(xb::Value(5), xb::Value(10), xb::Value(9), xb::Value(40), flds, accept, search, {},
                            orders);
    }
};

TEST_F(PickTest, SkipFunction) {
    dbe::DBGOTO(2);
    EXPECT_EQ(tm::DBcSKIP(5), 3);
    EXPECT_EQ(dbe::RECNO(), 5);
    EXPECT_EQ(tm::DBcSKIP(1), 0);
    EXPECT_EQ(dbe::RECNO(), 5);
    dbe::DBGOTO(3);
    EXPECT_EQ(tm::DBcSKIP(-5), -2);
    EXPECT_EQ(dbe::RECNO(), 1);
    EXPECT_EQ(tm::DBcSKIP(0), 0);
    dbe::DBGOTO(6);  // the end position
    EXPECT_EQ(tm::DBcSKIP(2), 0);
    dbe::DBCREATE("LEER.DBF", dbe::Structure{{"NAME", 'C', 10, 0}});
    dbe::DBUSEAREA(true, "", "LEER.DBF", "LE", false);
    EXPECT_EQ(tm::DBcSKIP(1), 0);
    EXPECT_EQ(tm::DBcSKIP(-1), 0);
}

TEST_F(PickTest, ShowsRowsAndHighlightsTheCurrentCell) {
    term::setColor("W/B,+W/R");
    bool looked = false;
    screen_->beforeKey = [&](int k) {
        if (k != term::K_ENTER) return;
        looked = true;
        expectCells(5, 10, "Berta     ", "W/B");
        expectCells(6, 10, "Anna      ", "+W/R");  // current row, first column
        expectCells(6, 20, " Dorf    ", "W/B");
        expectCells(9, 10, "Dora       Celle   ", "W/B");
    };
    keys({term::K_DOWN, term::K_ENTER});
    EXPECT_EQ(choice().str(), "Anna      ");
    EXPECT_TRUE(looked);
    EXPECT_EQ(dbe::RECNO(), 2);
}

TEST_F(PickTest, KeysMoveEndAndChoose) {
    keys({term::K_CTRL_PGDN, term::K_ENTER});
    EXPECT_EQ(choice().str(), "Dora      ");
    keys({term::K_CTRL_PGUP, term::K_ENTER});
    EXPECT_EQ(choice().str(), "Berta     ");
    // Down at the bottom hits it: a tone of 125 Hz.
    dbe::DBGOTO(5);
    keys({term::K_DOWN, term::K_ENTER});
    EXPECT_EQ(choice().str(), "Dora      ");
    ASSERT_FALSE(screen_->tones.empty());
    EXPECT_EQ(screen_->tones.back(), (std::pair<double, double>{125, 0}));
    // Esc after moving: "" and the record of the call.
    dbe::DBGOTO(2);
    keys({term::K_DOWN, term::K_DOWN, term::K_ESC});
    EXPECT_EQ(choice().str(), "");
    EXPECT_EQ(dbe::RECNO(), 2);
    // A function key or Tab ends with the current record, unchecked.
    int asked = 0;
    xb::Value never = xb::Value::block([&](std::vector<xb::Value>&) {
        ++asked;
        return xb::Value(false);
    });
    keys({term::K_DOWN, term::K_F2});
    EXPECT_EQ(choice(never).str(), "Carl      ");
    keys({term::K_TAB});
    EXPECT_EQ(choice(never).str(), "Carl      ");
    EXPECT_EQ(asked, 0);
    // Enter with a refusing check keeps the list open.
    int n = 0;
    xb::Value second = xb::Value::block([&](std::vector<xb::Value>&) { return xb::Value(++n >= 2); });
    keys({term::K_ENTER, term::K_UP, term::K_ENTER});
    EXPECT_EQ(choice(second).str(), "Anna      ");
    EXPECT_EQ(n, 2);
}

TEST_F(PickTest, FirstLetterSearchWithoutIndex) {
    // From the current record onwards; the same letter again finds the next;
    // after the last one the pointer goes to the last record.
    keys({'b', term::K_ENTER});
    EXPECT_EQ(choice().str(), "Bruno     ");
    dbe::DBGOTOP();
    keys({'b', 'b', term::K_ENTER});
    EXPECT_EQ(choice().str(), "Dora      ");
    dbe::DBGOTOP();
    keys({'z', term::K_ENTER});
    EXPECT_EQ(choice().str(), "Dora      ");
    dbe::DBGOTOP();
    keys({'c', term::K_ENTER});
    EXPECT_EQ(choice().str(), "Carl      ");
}

TEST_F(PickTest, IndexSearchAndColumnOrders) {
    dbe::ordSetFocus(1);
    dbe::DBGOTOP();
    keys({'c', term::K_ENTER});
    EXPECT_EQ(choice({}, xb::Value(true)).str(), "Carl      ");
    // Right onto the second column switches to its order; the order of the
    // call is set again at the end.
    dbe::DBGOTOP();
    int orderSeen = 0;
    screen_->beforeKey = [&](int k) {
        if (k == term::K_ENTER) orderSeen = dbe::ordSetFocus();
    };
    keys({term::K_RIGHT, 'c', term::K_ENTER});
    EXPECT_EQ(choice({}, xb::Value(true), xb::Value::array({xb::Value(1), xb::Value(2)})).str(), "Dora      ");
    EXPECT_EQ(orderSeen, 2);
    EXPECT_EQ(dbe::ordSetFocus(), 1);
    // An element that is not a number: no switch, and no restore either.
    dbe::DBGOTOP();
    keys({term::K_RIGHT, 'c', term::K_ENTER});
    EXPECT_EQ(choice({}, xb::Value(true), xb::Value::array({xb::Value(1), xb::Value("2")})).str(), "Carl      ");
    EXPECT_EQ(orderSeen, 1);
}

TEST_F(PickTest, RealignmentAfterASeek) {
    dbe::ordSetFocus(1);
    dbe::DBGOTOP();
    term::Browse b(5, 10, 7, 40);
    b.skipBlock = tm::DBcSKIP;
    b.addColumn({"", [] { return dbe::fieldGet("NAME"); }, 10});
    b.forceStable();
    dbe::DBSEEK(xb::Value("D"));
    tm::TBPOSKOR(b, false);
    EXPECT_EQ(name(), "Dora      ");
    EXPECT_EQ(at(5 + b.rowPos - 1, 10, 4), "Dora");
    // A soft seek past the keys: the highlight ends on the last key not above it.
    dbe::ordSetFocus(0);
    dbe::DBGOTO(3);
    tm::TBPOSKOR(b, true);  // no order: only redraws
    EXPECT_EQ(dbe::RECNO(), 3);
}

// Another workstation renames a record between the rows the list shows above
// the record found and that record while the list redraws itself: the redraw
// then ends on the record after the one found, and the realignment moves the
// highlight back up to it.
TEST_F(PickTest, RealignmentMovesUpWhenAnotherProcessChangedTheKeys) {
    dbe::ordSetFocus(1);  // upper(NAME): Anna, Berta, Bruno, Carl, Dora
    dbe::DBGOTOP();
    bool armed = false, renamed = false, looked = false;
    auto renameBruno = [] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 1;
            try {
                dbe::setWorkspace(new dbe::Workspace);  // the parent's areas stay untouched
                dbe::DBUSEAREA(true, "", "NAMEN.DBF", "X", true);
                dbe::ORDLISTADD("NMNAME");
                dbe::ORDLISTADD("NMORT");
                dbe::DBGOTO(4);
                if (dbe::fieldGet("NAME").str() == "Bruno     " && dbe::RLOCK()) {
                    dbe::fieldPut("NAME", xb::Value("Zora"));
                    dbe::DBCOMMIT();
                    dbe::DBUNLOCK();
                    rc = 0;
                }
                dbe::DBCLOSEALL();
            } catch (...) {
            }
            ::_exit(rc);
        }
        int st = 1;
        return pid > 0 && ::waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    };
    // The second column: the place, read while each row is drawn. The
    // rename happens while the top row (Berta) is drawn after the seek.
    xb::Value place = xb::Value::block([&](std::vector<xb::Value>&) {
        if (armed && name() == "Berta     ") {
            armed = false;
            renamed = renameBruno();
        }
        return dbe::fieldGet("ORT");
    });
    screen_->beforeKey = [&](int k) {
        if (k == 'c') armed = true;
        if (k == term::K_ENTER) {
            // The rows of the list as it stands when the user confirms.
            looked = true;
            expectText(5, 10, "Berta      Essen");
            expectCells(6, 10, "Carl      ", "N/W");
            expectText(7, 10, "Dora       Celle");
            expectText(8, 10, "Zora       Aachen");
        }
    };
    term::setColor("W/N,N/W");
    // Down twice puts Bruno in the third row; "c" seeks Carl there.
    keys({term::K_DOWN, term::K_DOWN, 'c', term::K_ENTER});
    EXPECT_EQ(choice({}, xb::Value(true), {}, xb::Value::array({xb::Value("NAME"), place})).str(), "Carl      ");
    EXPECT_TRUE(renamed);
    EXPECT_TRUE(looked);
    EXPECT_EQ(dbe::RECNO(), 3);
}

TEST_F(PickTest, EmptyTable) {
    dbe::DBCREATE("LEER.DBF", dbe::Structure{{"NAME", 'C', 10, 0}});
    dbe::DBUSEAREA(true, "", "LEER.DBF", "LE", false);
    keys({term::K_ENTER});
    EXPECT_EQ(choice({}, {}, {}, xb::Value("NAME")).str(), "          ");
    keys({term::K_ESC});
    EXPECT_EQ(choice({}, {}, {}, xb::Value("NAME")).str(), "");
}

// A date column shows the date in the program's format (blank when empty), a
// number column the field's width and decimals, a logical T or F; each is as
// wide as its field, so the columns after it stand where they belong.
TEST_F(PickTest, DateNumberAndLogicalColumnsShowTheirFields) {
    dbe::DBCREATE("LEUTE.DBF", dbe::Structure{{"ID", 'C', 4, 0}, {"GEBOREN", 'D', 8, 0}, {"MK1", 'N', 8, 2},
                                              {"AKTIV", 'L', 1, 0}, {"ORT", 'C', 5, 0}});
    dbe::DBUSEAREA(true, "", "LEUTE.DBF", "LT", false);
    const xb::Date born = xb::makeDate(1980, 5, 12);
    dbe::DBAPPEND();
    dbe::fieldPut("ID", xb::Value("A1"));
    dbe::fieldPut("GEBOREN", xb::Value(born));
    dbe::fieldPut("MK1", xb::Value(35.74));
    dbe::fieldPut("AKTIV", xb::Value(true));
    dbe::fieldPut("ORT", xb::Value("Bonn"));
    dbe::DBAPPEND();
    dbe::fieldPut("ID", xb::Value("B2"));
    dbe::fieldPut("MK1", xb::Value(5.0));
    dbe::fieldPut("AKTIV", xb::Value(false));
    dbe::fieldPut("ORT", xb::Value("Ulm"));
    dbe::DBCOMMIT();
    dbe::DBGOTOP();
    const std::string date = xb::dtoc(born), none = xb::dtoc(xb::Date{});
    ASSERT_FALSE(xb::alltrim(date).empty());
    term::setColor("W/B,+W/R");
    bool looked = false;
    screen_->beforeKey = [&](int k) {
        if (k != term::K_ENTER) return;
        looked = true;
        expectText(5, 10, "A1   " + date + "    35.74 T Bonn ");
        expectText(6, 10, "B2   " + none + "     5.00 F Ulm  ");
    };
    keys({term::K_ENTER});
    const xb::Value flds = xb::Value::array(
        {xb::Value("ID"), xb::Value("GEBOREN"), xb::Value("MK1"), xb::Value("AKTIV"), xb::Value("ORT")});
    EXPECT_EQ(choice({}, {}, {}, flds).str(), "A1  ");
    EXPECT_TRUE(looked);
}

TEST_F(PickTest, OptionLists) {
    std::vector<std::string> opts{"~Erste", "Zw~eite", "Dri~tte"};
    setVar("f_BLATT", "N/W,N/BG,,,N/W");
    setVar("f_BLdat", "+W/B,+W/R,,,BG/B");
    term::setColor("R/G");
    EXPECT_EQ(tm::OPTDARST(5, 10, opts), 8);
    expectCells(5, 10, "( ) Erste", "N/W");
    expectCells(6, 10, "( ) Zweite", "N/W");
    EXPECT_EQ(term::setColor(), "R/G");
    EXPECT_EQ(tm::OPTSETZE(5, 10, opts, 2), 8);
    expectCells(5, 11, " ", "+W/B");
    EXPECT_EQ(term::cellAt(6, 11).ch, 254);
    expectColour(6, 11, 1, "+W/B");
    for (int none : {0, 4}) {
        tm::OPTSETZE(5, 10, opts, none);
        for (int r = 5; r <= 7; ++r) EXPECT_EQ(term::cellAt(r, 11).ch, ' ');
    }
    EXPECT_EQ(tm::OPTDARST(3, 3, {}), 3);
    EXPECT_EQ(tm::OPTSETZE(3, 3, {}, 1), 3);
    EXPECT_EQ(tm::OPTAKTIV(3, 3, {}), 3);
    EXPECT_EQ(term::promptCount(), 0);
    // The prompts lie on the hot-key letters: C+4, C+5, C+6 here.
    term::setColor("W/N,N/W");
    EXPECT_EQ(tm::OPTAKTIV(5, 10, opts), 8);
    screen_->beforeKey = [&](int) {
        expectCells(5, 14, "E", "W/N");
        expectCells(6, 16, "e", "N/W");  // the bar on option 2
        expectCells(7, 17, "t", "W/N");
    };
    keys({term::K_ENTER});
    EXPECT_EQ(term::menuTo(2), 2);
    screen_->beforeKey = {};
    tm::OPTAKTIV(5, 10, opts);
    keys({term::K_ESC});
    EXPECT_EQ(term::menuTo(), 0);
}

TEST_F(PickTest, IndexSearchOfAnEntryFieldCompletesThenAccepts) {
    dbe::DBUSEAREA(true, "", "NAMEN.DBF", "N2", true);
    dbe::ORDLISTADD("NMNAME");
    dbe::ORDLISTADD("NMORT");
    dbe::ordSetFocus(2);
    const int searched = dbe::SELECT();
    dbe::DBSELECTAREA("NM");
    const int current = dbe::SELECT();
    xb::Value entry(std::string(10, ' '));
    xb::declarePublic("cOrt", xb::Value(""));
    std::vector<bool> results;
    std::vector<term::Get> gets{term::getFor(3, 5, "entry", &entry, 10, [&] {
        bool r = tm::CHKITFLD(xb::Value(searched), xb::Value(1), {}, "NAME", xb::Value("cOrt"), xb::Value("ORT"));
        results.push_back(r);
        EXPECT_EQ(dbe::SELECT(), current);
        return r;
    })};
    keys({'b', 'r', term::K_ENTER, term::K_ENTER});
    EXPECT_TRUE(term::readModal(gets));
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(entry.str(), "Bruno     ");
    xb::Value ort;
    xb::getVariable("cOrt", ort);
    EXPECT_EQ(ort.str(), "Aachen  ");
    dbe::DBSELECTAREA(searched);
    EXPECT_EQ(dbe::ordSetFocus(), 2);
    EXPECT_EQ(name(), "Bruno     ");
}

TEST_F(PickTest, IndexSearchNotFoundWarns) {
    xb::Value entry(std::string(10, ' '));
    bool boxSeen = false;
    screen_->beforeKey = [&](int k) {
        for (int r = 0; r < 25; ++r)
            if (term::rowText(r).find("Die Eingabe wurde nicht gefunden") != std::string::npos) boxSeen = true;
    };
    dbe::ordSetFocus(2);
    dbe::DBGOTO(3);
    int asked = 0;
    std::vector<term::Get> gets{term::getFor(3, 5, "entry", &entry, 10, [&] {
        ++asked;
        return tm::CHKITFLD(xb::Value("NM"), xb::Value(1), {}, "NAME");
    })};
    keys({'z', term::K_ENTER, term::K_ENTER, term::K_ESC});
    EXPECT_FALSE(term::readModal(gets));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(boxSeen);
    ASSERT_FALSE(screen_->tones.empty());
    EXPECT_EQ(screen_->tones.back().first, 100);
    EXPECT_EQ(name(), "Anna      ");  // the first record of the searched order
    EXPECT_EQ(dbe::ordSetFocus(), 2);
}

TEST_F(PickTest, AltDownBinding) {
    int calls = 0;
    EXPECT_TRUE(tm::ALTRUNTER(false));  // nothing bound: still true
    EXPECT_TRUE(tm::ALTRUNTER(true, xb::Value::block([&](std::vector<xb::Value>&) {
        ++calls;
        return xb::Value();
    })));
    xb::Value v(std::string(3, ' '));
    std::vector<term::Get> gets{term::getFor(3, 5, "v", &v, 3)};
    keys({term::K_ALT_DOWN, term::K_ENTER});
    term::readModal(gets);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(tm::ALTRUNTER(false));
    EXPECT_FALSE(term::hasKey(term::K_ALT_DOWN));
}

}  // namespace
