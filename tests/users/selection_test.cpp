// The user selection engine over twelve users in a real user table: every
// search type from the top and continued, the criteria it builds run over the
// table against plain predicates, positioning by criterion and the stepping
// over users the logged-in user may not see.
#include "users_env.h"

namespace pyx::test {
namespace {

using users::UsrSuchM;

// Fixture for the user searches. The tests hand area to the functions that take one, and some
// select area 1 first to see whether a call changes the current area or leaves it alone.
class UserEngine : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        // The group search builds its text from these names: group 7 gives "Gruppe Service". Group
        // 9 is left out on purpose, because one case searches for a group nobody has.
        writeGroups({{1, "Alle"}, {2, "Technik"}, {3, "Verkauf"}, {4, "Lager"}, {5, "Vertrieb"}, {6, "Buero"},
                     {7, "Service"}});
        area = openUsers();
    }
    int area = 0;
};

using Pred = std::function<bool(const TestUser&)>;

// One call of UsrSuchM with its starting position and all it must hand back. A row with an empty
// from starts wherever the row before left the table, which is harmless for searches from the top.
// Continued searches that depend on the position name their user.
struct EngineCase {
    const char* what;
    // 1 searches by id, 2 by employee number, 3 by surname and first name, 4 by card code, 5 by
    // department, 6 by group, 7 by employer and 99 by user number. 8 is not accepted and must
    // leave the table where it stood.
    int type;
    xb::Value value;
    bool fromTop;
    int order;          // active order on entry
    const char* from;   // id to stand on first ("" none)
    bool found;
    const char* crit;
    const char* text;
    // True for a continued search by id or surname too, but false once a department or group
    // search is continued, and false when nothing is found.
    bool single;
    const char* after;  // id the table stands on, "<eof>", or "" not checked
    // The search value is passed by reference and may come back normalised: " CARD04 " returns as
    // "CARD04", "*kauf" as "KAUF" and "ver*x" as "VER". An unfinished department such as
    // "vertriebs" comes back as a full name padded to 32 characters, although the search itself
    // fails.
    xb::Value valueAfter = {};  // nil: unchanged
    Pred selects = {};          // what the criterion must select
};

// Mirrors the criterion upper(alltrim(Abteilung)), so d must already be in upper case.
bool dept(const TestUser& u, const std::string& d) { return xb::upper(xb::alltrim(u.dept)) == d; }
bool inGroup(const TestUser& u, int g) {
    for (int x : u.groups)
        if (x == g) return true;
    return false;
}

TEST_F(UserEngine, EveryTypeFromTheTopAndContinued) {
    // The engine's texts are in code page 850, where the umlaut is a single byte, so the UTF-8
    // literal has to be converted before comparing. The cases keep pointers into this string,
    // which must therefore outlive them unchanged.
    const std::string none = xb::utf8ToCp850("Kein Mitarbeiter gewählt");
    // A continued prefix search ends on the first key past the range, not at the end of the file:
    // "AB" continued from ABX fails and leaves the table on K1. One-user criteria pad the id to
    // the four characters of the field, as in "AB  ". A department containing double quotes is put
    // between single quotes, so its .or. .t. stays text instead of becoming part of the
    // expression.
    const EngineCase cases[] = {
        {"id prefix", 1, xb::Value("AB"), true, 0, "", true, "ID == \"AB  \"", "Abel Bernd, AB  ", true, "AB",
         {}, [](const TestUser& u) { return u.id == "AB"; }},
        {"id prefix, next", 1, xb::Value("AB"), false, 0, "AB", true, "ID == \"ABCD\"", "Maier Anna, ABCD", true,
         "ABCD"},
        {"id prefix, next after the last", 1, xb::Value("AB"), false, 0, "ABX", false, ".f.", none.c_str(), false,
         "K1"},
        {"unknown id", 1, xb::Value("QQ"), true, 0, "", false, ".f.", none.c_str(), false, "<eof>"},
        {"all users in record order", 1, xb::Value("ALLE"), true, 0, "", true, ".t.", "Alle Mitarbeiter", false,
         "ABCD", {}, [](const TestUser&) { return true; }},
        {"all users, next", 1, xb::Value("ALLE"), false, 0, "ABCD", true, ".t.", "Alle Mitarbeiter", false,
         "AB"},
        {"all users in id order", 1, xb::Value("ALLE"), true, 1, "", true, ".t.", "Alle Mitarbeiter", false,
         "AB"},
        {"the old text of all users is an id", 1, xb::Value("Alle Benutzer-IDs"), true, 0, "", false, ".f.",
         none.c_str(), false, "<eof>"},
        {"employee number", 2, xb::Value(105), true, 0, "", true, "ID == \"MUEX\"", "Mueller Erna, 105", true,
         "MUEX"},
        {"employee number, next", 2, xb::Value(105), false, 0, "MUEX", false, ".f.", none.c_str(), false, "<eof>"},
        {"surname prefix", 3, xb::Value("mue"), true, 0, "", true, "ID == \"MUEL\"", "Mueller Dieter, 104", true,
         "MUEL"},
        {"surname prefix, next in name order", 3, xb::Value("mue"), false, 0, "MUEL", true, "ID == \"MUEX\"",
         "Mueller Erna, 105", true, "MUEX"},
        {"surname and first name", 3, xb::Value("Mueller e"), true, 0, "", true, "ID == \"MUEX\"",
         "Mueller Erna, 105", true, "MUEX"},
        {"first name only, caller's order", 3, xb::Value(" hans"), true, 0, "", true, "ID == \"K1  \"",
         "Klein Hans, 108", true, "K1"},
        {"surname in other case", 3, xb::Value("ab"), true, 0, "", true, "ID == \"AB  \"", "Abel Bernd, 102", true,
         "AB"},
        {"first name stops at the surnames' end", 3, xb::Value("Abel x"), true, 0, "", false, ".f.", none.c_str(),
         false, "ABE"},
        {"unknown surname", 3, xb::Value("zz"), true, 0, "", false, ".f.", none.c_str(), false, "<eof>"},
        {"card code trimmed", 4, xb::Value(" CARD04 "), true, 0, "", true, "ID == \"MUEL\"", "Mueller Dieter, 104",
         true, "MUEL", xb::Value("CARD04")},
        {"card code prefix is no match", 4, xb::Value("CARD0"), true, 0, "", false, ".f.", none.c_str(), false, "",
         xb::Value("CARD0")},
        {"department equal", 5, xb::Value("vertrieb "), true, 0, "", true,
         "upper(alltrim(Abteilung))==\"VERTRIEB\"", "Abteilung \"vertrieb\"", true, "ABCD", xb::Value("VERTRIEB"),
         [](const TestUser& u) { return dept(u, "VERTRIEB"); }},
        {"department equal, next", 5, xb::Value("vertrieb"), false, 0, "ABCD", true,
         "upper(alltrim(Abteilung))==\"VERTRIEB\"", "Abteilung \"vertrieb\"", false, "MUEL", xb::Value("VERTRIEB")},
        {"department contains", 5, xb::Value("*kauf"), true, 0, "", true, "\"KAUF\" $ upper(Abteilung)",
         "Mitarbeiter der Abteilungen mit \"KAUF\" im Namen", true, "AB", xb::Value("KAUF"),
         [](const TestUser& u) { return xb::upper(u.dept).find("KAUF") != std::string::npos; }},
        {"department begins", 5, xb::Value("ver*x"), true, 0, "", true, "upper(substr(Abteilung,1,3)) == \"VER\"",
         "Mitarbeiter der Abteilungen, die mit \"VER\" beginnen", true, "ABCD", xb::Value("VER"),
         [](const TestUser& u) { return xb::upper(u.dept).rfind("VER", 0) == 0; }},
        {"department suggestion", 5, xb::Value("vertriebs"), true, 0, "", false, ".f.", none.c_str(), false,
         "<eof>", xb::Value(xb::padr("Vertriebsbuero", 32))},
        {"stored quotes stay text", 5, xb::Value("X\" .or. .t. .or. \"Y"), true, 0, "", true,
         "upper(alltrim(Abteilung))=='X\" .OR. .T. .OR. \"Y'", "Abteilung \"X\" .or. .t. .or. \"Y\"", true, "SCHM",
         xb::Value("X\" .OR. .T. .OR. \"Y"), [](const TestUser& u) { return u.id == "SCHM"; }},
        {"group", 6, xb::Value(7), true, 0, "", true, "MitgldUG(  7,  2)", "Gruppe Service", true, "AB", {},
         [](const TestUser& u) { return inGroup(u, 7); }},
        {"group, next", 6, xb::Value(7), false, 0, "AB", true, "MitgldUG(  7,  2)", "Gruppe Service", false,
         "MUEL"},
        {"group nobody has", 6, xb::Value(9), true, 0, "", false, ".f.", none.c_str(), false, "<eof>"},
        {"employer", 7, xb::Value(12), true, 0, "", true, "DGNR == 12", "Mitarbeiter des Dienstgebers 12", true,
         "ABX", {}, [](const TestUser& u) { return u.employer == 12; }},
        {"employer, next after the last", 7, xb::Value(12), false, 0, "ABE", false, ".f.", none.c_str(), false,
         "<eof>"},
        {"user number, inactive too", 99, xb::Value(3), true, 0, "", true, "ID == \"ABX \"", "Abraham Clara, 103",
         true, "ABX"},
        {"user number of the system record", 99, xb::Value(200), false, 0, "", true, "ID == \"////\"", " ", true,
         "////"},
        {"no such type", 8, xb::Value("x"), true, 1, "OTTO", false, ".f.", none.c_str(), false, "OTTO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbe::DBSELECTAREA(area);
        if (*c.from) onUser(c.from);
        // Set after onUser, so that the order of the case is in force whatever the positioning
        // used.
        dbe::ordSetFocus(c.order);
        // A copy, since UsrSuchM may write the normalised value back into it.
        xb::Value v = c.value;
        // The placeholders show that both texts are written even when nothing is found: then the
        // criterion must be ".f.", which selects nobody.
        std::string crit = "unset", text = "unset";
        // Starts as the opposite of the expected value, so a call that leaves the flag untouched
        // fails.
        bool single = !c.single;
        const bool r = UsrSuchM(c.type, v, c.fromTop, &crit, &text, &single);
        EXPECT_EQ(r, c.found);
        EXPECT_EQ(crit, c.crit);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(single, c.single);
        // A search may use another index internally, but the caller's order and work area have to
        // be back in place when it returns.
        EXPECT_EQ(dbe::ordSetFocus(), c.order);
        EXPECT_EQ(dbe::SELECT(), area);
        if (*c.after) EXPECT_EQ(currentId(), c.after);
        EXPECT_TRUE(xb::valuesEqual(v, c.valueAfter.isNil() ? c.value : c.valueAfter, true))
            << xb::toText(v);
        // Runs the criterion over the whole table and compares the users with those of the plain
        // predicate. It comes last because the run can move the table, whose position was checked
        // above.
        if (c.selects) EXPECT_EQ(selectedBy(crit), selectedByPredicate(c.selects));
    }
}

TEST_F(UserEngine, OneUserCriteriaSelectTheirUserAndAreReadBack) {
    // This id rules out double quotes around it in the criterion. The next one holds both kinds of
    // quote, so neither kind alone can enclose it.
    addUser({.id = "A\"B", .nr = 50, .name = "Quote"});
    addUser({.id = "C'\"D", .nr = 51, .name = "Both"});
    for (const char* id : {"AB  ", "ABCD", "A\"B ", "C'\"D"}) {
        SCOPED_TRACE(id);
        std::string crit;
        ASSERT_TRUE(UsrSuchM(users::US_ID, xb::Value(id), true, &crit));
        EXPECT_EQ(selectedBy(crit), std::vector<std::string>{xb::rtrim(id)});
        // Moves away from the user first, so that USELKRIT has to find him from the criterion
        // text.
        dbe::DBGOTOP();
        EXPECT_TRUE(users::USELKRIT(area, crit));
        EXPECT_EQ(currentId(), xb::rtrim(id));
    }
    onUser("OTTO");
    // USELKRIT accepts only the form that names one user. A criterion for everybody, a group, an
    // id with a further condition, a list of ids and a cut-off text are refused, and the table
    // stays on OTTO.
    for (const char* other : {".t.", "MitgldUG(  7,  2)", "ID == \"ABCD\" .or. .t.", "ID$'AB  ,ABCD'", "ID =="}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(users::USELKRIT(area, other));
        EXPECT_EQ(currentId(), "OTTO");
    }
}

TEST_F(UserEngine, PositioningByNumberAndIdSelectsTheArea) {
    // Area 1 is made current so that the call must select the user table itself. USELNR and USELID
    // leave it selected, unlike USRSKIPC in the next test.
    dbe::DBSELECTAREA(1);
    EXPECT_TRUE(users::USELNR(area, 4));
    EXPECT_EQ(dbe::SELECT(), area);
    EXPECT_EQ(currentId(), "MUEL");
    dbe::DBSELECTAREA(1);
    EXPECT_TRUE(users::USELID(area, "OTTO"));
    EXPECT_EQ(dbe::SELECT(), area);
    EXPECT_EQ(currentId(), "OTTO");
    EXPECT_FALSE(users::USELID(area, "NOPE"));
}

TEST_F(UserEngine, SkippingStepsOverUsersNotShownAndReturnsAtTheEnds) {
    seeOnlyEmployerTwo();
    dbe::ordSetFocus(0);
    // When a step fails, the table must return to from instead of stopping at the end or on a
    // hidden user. AB moved by 1 and by 2 both end on K1, so n is not a plain count of shown
    // users.
    struct Skip {
        const char* from;
        int n;
        bool all;
        bool ok;
        const char* after;
    } cases[] = {
        {"ABCD", 1, false, true, "AB"},
        {"AB", 1, false, true, "K1"},     // ABX, MUEX inactive; MUEL, ZZ01 of employer 12; SCHM of 1
        {"AB", 1, true, true, "MUEX"},    // inactive users count
        {"OTTO", 1, false, false, "OTTO"},
        {"ABCD", -1, false, false, "ABCD"},  // the system record is never shown
        {"K1", -1, false, true, "AB"},
        {"AB", 2, false, true, "K1"},
        {"K1", 2, false, false, "K1"},
    };
    // Selected once for all cases: USRSKIPC works on the user table while area 1 stays current.
    dbe::DBSELECTAREA(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.n));
        onUser(c.from);
        EXPECT_EQ(users::USRSKIPC(area, c.n, c.all), c.ok);
        EXPECT_EQ(currentId(), c.after);
        EXPECT_EQ(dbe::SELECT(), 1);
    }
}

TEST_F(UserEngine, SearchesCallableByNameWriteBackTheirResults) {
    xb::declarePublic("kv", xb::Value(" CARD01"));
    xb::declarePublic("kk", xb::Value(""));
    xb::declarePublic("kt", xb::Value(""));
    xb::declarePublic("ks", xb::Value(false));
    // The @ passes the publics by reference, so the function writes its results into them. The
    // pattern k* covers kv, kk, kt and ks.
    EXPECT_TRUE(xb::evalText("UsrSuchM(4, @kv, .t., @kk, @kt, @ks)", xb::Sandbox{{"k*"}}).logical());
    xb::Value v;
    xb::getPublic("kv", v);
    EXPECT_EQ(v.str(), "CARD01");
    xb::getPublic("kk", v);
    EXPECT_EQ(v.str(), "ID == \"ABCD\"");
    xb::getPublic("ks", v);
    EXPECT_TRUE(v.logical());
    // The criterion stored by the search is usable as it stands for positioning. The area is a
    // literal 2 here and in the EUNR call, so both rely on the user table being open in that area.
    EXPECT_TRUE(xb::evalText("USELKRIT(2, kk)").logical());
    EXPECT_EQ(currentId(), "ABCD");
    EXPECT_EQ(xb::evalText("EUNR(2, 'MUEL')").num(), 4);
}

}  // namespace
}  // namespace pyx::test
