// The user import and export on real tables: matching lines to users, the
// values new users get, the lines refused, and a round trip through the
// shipped definitions into a new data directory.
#include "users/userimport.h"

#include <fstream>
#include <iterator>

#include "dialog_env.h"
#include "dialogs/filenames.h"
#include "dialogs/txtexport.h"
#include "dialogs/txtimport.h"
#include "platform/xbase/functions.h"
#include "print/filestore.h"
#include "records/counters.h"
#include "support/startup_env.h"
#include "tables/access.h"
#include "users/rightscat.h"
#include "users/usersearch.h"

namespace pyx::test {
namespace {

using xb::Value;

// Binary mode keeps the CR LF pairs as they are, so the text can be written to another directory
// byte for byte. A file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The users of SelectionTest in an open table whose area number is kept in area, with a supervisor
// logged in. Tests that import several times compare counts with the figures of the latest run
// alone, so it must not be read as a running total.
class UserImport : public SelectionTest {
protected:
    int area = 0;
    ImportCounts counts;
    // The base goes first: it makes the data directory that openUsers needs and declares the
    // public variable Supervisor that is set here.
    void SetUp() override {
        SelectionTest::SetUp();
        area = openUsers();
        xb::setPublic("Supervisor", Value(true));
        common::registerFileFunctions();
    }
    // Imports the lines (";" separated) through the hooks, with a definition
    // reading the given columns.
    int import(const std::vector<std::string>& columns, const std::vector<std::string>& lines) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the import reads it. Binary mode keeps the CR LF written here from
        // being translated.
        std::ofstream(dir + "USR.TXT", std::ios::binary) << [&] {
            std::string s;
            for (const auto& l : lines) s += l + "\r\n";
            return s;
        }();
        // The definition is put together as text, one expression for each column, with FELD
        // counting from 1. Columns {"B", "ID"} give ixB := "val(FELD(1))" and ixID :=
        // "alltrim(FELD(2))", so the order of columns must be that of the values in the lines.
        std::string def = "[MITARBEITER]\r\nix_Dateiname := '" + dir + "USR.TXT'\r\nix_Modus := 0\r\n";
        for (size_t i = 0; i < columns.size(); ++i) {
            const std::string& c = columns[i];
            const std::string f = "FELD(" + std::to_string(i + 1) + ")";
            std::string e = "alltrim(" + f + ")";
            // Numeric and date columns need a conversion, as the line holds only text. A test that
            // reads a further column of such a type must add it here, or the column arrives as
            // trimmed text.
            if (c == "B" || c == "DNNR" || c == "DGNR" || c == "A") e = "val(" + f + ")";
            if (c == "GEBOREN" || c == "ETE") e = "stod(" + f + ")";
            def += "ix" + c + " := \"" + e + "\"\r\n";
        }
        dbe::DBSELECTAREA(area);
        ImportOptions o;
        // B is taken from a line only for a new user. A matched user keeps his number even when
        // the line carries another one, which FaultyLinesChangeNothing checks with "MUEL;77".
        o.newOnlyFields = {"B"};
        o.findOrRefuse = [](const Value& aS, std::string& why) { return users::UDexistOrRefuse(aS, why); };
        o.counts = &counts;
        Boxes boxes;
        return TXTINDBF(def, Value("[MITARBEITER]"), users::UDexist, users::SetUDdflt, {}, nullptr, {}, o);
    }
    dbe::WorkArea& ud() { return dbe::workspace().area(area); }
    // Every visible record's values, one line each.
    std::string tableText() {
        // Walks in record order, whatever index is set, so that two texts differ only if the data
        // does. Numbers are compared to four decimals. Deleted records are hidden by the fixture's
        // setting and do not show up here. Order and record are put back at the end.
        dbe::WorkArea& a = ud();
        const int64_t rec = a.recNo();
        const int order = a.ordSetFocus(0);
        std::string t;
        for (a.goTop(); !a.eof(); a.skip(1)) {
            for (const Value& v : a.record()) {
                if (v.isText()) t += v.str();
                else if (v.isNum()) t += xb::str(v.num(), 20, 4);
                else if (v.isDate()) t += xb::dtos(v.date());
                else if (v.isLogical()) t += v.logical() ? "T" : "F";
                t += "|";
            }
            t += "\n";
        }
        a.ordSetFocus(order);
        a.goTo(rec);
        return t;
    }
    // Leaves the table selected and standing behind its last record. A test that reads fields
    // afterwards has to move onto a user first, with onUser or UDexist.
    int userCount() {
        int n = 0;
        dbe::DBSELECTAREA(area);
        for (ud().goTop(); !ud().eof(); ud().skip(1)) ++n;
        return n;
    }
    // The number is passed by reference so that it runs on over several calls. Starting from 500,
    // the first user gets 501 and the next call continues where this one stopped.
    void addIds(const std::vector<std::string>& ids, double& nr) {
        for (const auto& id : ids) addUser({.id = id, .nr = ++nr, .name = "Taken", .first = id});
    }
};

// Follows the id through its stages for Muster Max: two letters of each name (MUMA), then MUM with
// a running fourth character, then MUSM, then MU and M around a running third character, and at
// last M with a three-digit count. Each stage is used up completely before the next is expected.
// Digits run before letters, and 0 is not among the running characters.
TEST_F(UserImport, NewIdsSkipTheTakenOnesInTheirOrder) {
    dbe::DBSELECTAREA(area);
    EXPECT_EQ(users::newUserId("Muster", "Max"), "MUMA");
    double nr = 500;
    std::vector<std::string> first = {"MUMA"};
    // The letter A yields MUMA a second time, so the table then holds this id twice under
    // different numbers. That does no harm here, since newUserId only has to find it taken.
    for (char c : std::string("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) first.push_back(std::string("MUM") + c);
    addIds(first, nr);
    dbe::DBSELECTAREA(area);
    EXPECT_EQ(users::newUserId("Muster", "Max"), "MUSM");
    std::vector<std::string> second = {"MUSM"};
    for (char c : std::string("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) second.push_back(std::string("MU") + c + "M");
    addIds(second, nr);
    dbe::DBSELECTAREA(area);
    EXPECT_EQ(users::newUserId("Muster", "Max"), "M001");
    addIds({"M001"}, nr);
    dbe::DBSELECTAREA(area);
    EXPECT_EQ(users::newUserId("Muster", "Max"), "M002");
    // Blanks of short names become "0".
    EXPECT_EQ(users::newUserId("Li", "A"), "LIA0");
    // Without any name all four places are blank, and each becomes "0".
    EXPECT_EQ(users::newUserId("", ""), "0000");
}

// Each import gives a different key to find the user by, and the user count at the end shows that
// no line was appended as a new user. The last line finds MUEX although she is inactive, so
// matching is not limited to active users.
TEST_F(UserImport, LinesFindTheirUserByNumberIdEmployeeNumberOrName) {
    const int before = userCount();
    // By number: ID and name of the line differ, the user is updated.
    import({"B", "ID", "NAME"}, {"4;MUEL;Mueller-Neu"});
    onUser("MUEL");
    EXPECT_EQ(xb::rtrim(ud().get("NAME").str()), "Mueller-Neu");
    // By id.
    import({"ID", "ABTEILUNG"}, {"OTTO;Lager"});
    onUser("OTTO");
    EXPECT_EQ(xb::rtrim(ud().get("ABTEILUNG").str()), "Lager");
    // Employee number 105 with another employer: the name rule decides and
    // finds Mueller Erna by name.
    import({"DNNR", "DGNR", "NAME", "VORNAME", "ORT"}, {"105;99;Mueller;Erna;Linz"});
    onUser("MUEX");
    EXPECT_EQ(xb::rtrim(ud().get("ORT").str()), "Linz");
    // This is the figure of the third import only; the two before it changed a user each as well.
    EXPECT_EQ(counts.changed, 1);
    EXPECT_EQ(userCount(), before);
}

// MAX1 has no birth date and MAX2 has 6 May 1980. The line with 19800506 must reach MAX2, although
// MAX1 has the same name and the lower number. A date that neither has makes a new user; the empty
// date of MAX1 does not count as a match.
TEST_F(UserImport, TheBirthDateTellsNamesakesApart) {
    addUser({.id = "MAX1", .nr = 40, .name = "Muster", .first = "Max"});
    addUser({.id = "MAX2", .nr = 41, .name = "Muster", .first = "Max"});
    onUser("MAX2");
    ASSERT_TRUE(REC_LOCK(1));
    dbe::fieldPut("GEBOREN", Value(xb::makeDate(1980, 5, 6)));
    DBCU();
    import({"NAME", "VORNAME", "GEBOREN", "ORT"}, {"Muster;Max;19800506;Graz"});
    onUser("MAX2");
    EXPECT_EQ(xb::rtrim(ud().get("ORT").str()), "Graz");
    onUser("MAX1");
    EXPECT_EQ(xb::rtrim(ud().get("ORT").str()), "");
    // Nobody born that day: a new user.
    const int before = userCount();
    import({"NAME", "VORNAME", "GEBOREN"}, {"Muster;Max;19990101"});
    EXPECT_EQ(userCount(), before + 1);
    EXPECT_EQ(counts.added, 1);
}

TEST_F(UserImport, ANewUserGetsNumberIdGroupAndDefaults) {
    import({"NAME", "VORNAME", "ETE"}, {"Muster;Max;20240301"});
    ASSERT_EQ(counts.added, 1);
    // UDexist takes rows of field name and value, and on success leaves the table on the user
    // found. The reads below depend on that position.
    ASSERT_TRUE(users::UDexist(Value::array({Value::array({Value("ID"), Value("MUMA")})})));
    dbe::WorkArea& a = ud();
    EXPECT_EQ(a.get("ID").str(), "MUMA");
    EXPECT_GT(a.get("B").num(), 0);
    EXPECT_EQ(a.get("A").num(), 2147483648.0);
    EXPECT_TRUE(a.get("E").logical());
    EXPECT_EQ(a.get("UAANR").num(), 1);
    // The line has no column for this field: its value follows the entry date given as ETE,
    // 20240301.
    EXPECT_EQ(a.get("UASTT").date(), xb::makeDate(2024, 3, 1));
    // The plain rights are 100 characters: the id in the first 4, then one level for each right at
    // its own position. 4 + 95 zeros + "2" means level 2 for right 100 and 0 for the rights 5 to
    // 99.
    EXPECT_EQ(app::EUSRZR(area), "MUMA" + std::string(95, '0') + "2");
    // Each new user a number of his own.
    const double first = a.get("B").num();
    import({"NAME", "VORNAME"}, {"Muster;Moritz"});
    ASSERT_TRUE(users::UDexist(Value::array({Value::array({Value("ID"), Value("MUMO")})})));
    EXPECT_NE(ud().get("B").num(), first);
}

// The defaults for new users must not reset what a matched user already has. OTTO is therefore
// made inactive with UAANR 3 beforehand, both unlike the defaults, and only his empty group field
// A is filled. ABCD is already in group 5 and keeps her groups.
TEST_F(UserImport, ExistingUsersKeepTheirFlagsAndOnlyGetAGroupWhenTheyHaveNone) {
    onUser("OTTO");
    ASSERT_TRUE(REC_LOCK(1));
    dbe::fieldPut("E", Value(false));
    dbe::fieldPut("UAANR", Value(3));
    DBCU();
    const std::string rights = app::EUSRZR(area);
    import({"ID", "ORT"}, {"OTTO;Wels"});
    onUser("OTTO");
    EXPECT_FALSE(ud().get("E").logical());
    EXPECT_EQ(ud().get("UAANR").num(), 3);
    EXPECT_EQ(app::EUSRZR(area), rights);
    EXPECT_EQ(ud().get("A").num(), 2147483648.0);  // had no group
    onUser("ABCD");
    const double groups = ud().get("A").num();
    import({"ID", "ORT"}, {"ABCD;Wels"});
    onUser("ABCD");
    EXPECT_EQ(ud().get("A").num(), groups);
}

// Each case is a single line that must be refused as a whole. Comparing the text of the entire
// table, not just one user, also catches a value written to the wrong record or a new record left
// behind.
TEST_F(UserImport, FaultyLinesChangeNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> columns;
        std::string line;
    };
    const std::vector<Case> cases = {
        // Matches nobody and has no name: it may not overwrite anyone.
        {"no name, no match", {"DNNR", "ORT"}, "999;Nirgendwo"},
        {"no name, id of nobody", {"ID", "ORT"}, "QQQQ;Nirgendwo"},
        // The system record is nobody's line.
        {"the system record's id", {"ID", "NAME", "VORNAME", "DNNR"}, "////;Neu;Nina;777"},
        {"the system record's number", {"B", "NAME", "VORNAME"}, "200;Neu;Nina"},
        // A matched user renamed to an id somebody has.
        {"id changed to a taken one", {"B", "ID"}, "4;OTTO"},
    };
    for (const Case& c : cases) {
        const std::string before = tableText();
        // The result counts the line although it was refused; only counts.faulty tells that
        // nothing was stored.
        EXPECT_EQ(import(c.columns, {c.line}), 1) << c.name;
        EXPECT_EQ(counts.faulty, 1) << c.name;
        EXPECT_EQ(tableText(), before) << c.name;
    }
    // The number of a matched user never changes.
    import({"ID", "B"}, {"MUEL;77"});
    onUser("MUEL");
    EXPECT_EQ(ud().get("B").num(), 4);
}

TEST_F(UserImport, WithoutAFreeNumberANewUserIsFaulty) {
    // No system record: no number can be drawn.
    dbe::DBSELECTAREA(area);
    // Order 1 is the one by id, which the search for "////" needs.
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(Value("////"), false));
    ASSERT_TRUE(REC_LOCK(1));
    dbe::DBDELETE();
    DBCU();
    // Counted after the deletion, so the system record is already out of the figure.
    const int before = userCount();
    Boxes boxes;
    EXPECT_EQ(import({"NAME", "VORNAME"}, {"Neu;Nina"}), 1);
    EXPECT_EQ(userCount(), before);
    // The same line raises both counters: it matched nobody and was taken as a new user, then
    // failed for want of a number. So counts.added is not the number of users gained, which is why
    // the table is counted as well.
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.faulty, 1);
}

// The rights in D are coded together with the id, so a new id needs them coded anew. The decoded
// text must start with MUE2 and still hold the levels set under MUEL.
TEST_F(UserImport, AChangedIdTakesTheRightsAlong) {
    onUser("MUEL");
    ASSERT_TRUE(REC_LOCK(1));
    dbe::fieldPut("D", Value(app::CODUSRZR(padRights("MUEL", {{7, '3'}, {41, '2'}, {9, '3'}, {10, '3'}}), "MUEL")));
    DBCU();
    import({"B", "ID"}, {"4;MUE2"});
    onUser("MUE2");
    const std::string r = app::EUSRZR(area);
    EXPECT_EQ(r.substr(0, 4), "MUE2");
    // Right n stands at index n - 1: right 7 at 6, right 41 at 40, and rights 9 and 10 at 8 and 9.
    EXPECT_EQ(r[6], '3');
    EXPECT_EQ(r[40], '2');
    EXPECT_EQ(r.substr(8, 2), "33");
    std::string shown;
    bool sup = false;
    const Value rows = users::ZRLISTE(area, shown, sup);
    EXPECT_TRUE(sup);
}

TEST_F(UserImport, ImportIsForSupervisorsOnly) {
    xb::setPublic("Supervisor", Value(false));
    std::ofstream(dir + "USR.TXT") << "Neu;Nina\r\n";
    const int before = userCount();
    Boxes boxes;
    dbe::DBSELECTAREA(area);
    users::UsrImport(nullptr);
    EXPECT_EQ(userCount(), before);
    ASSERT_EQ(boxes.texts.size(), 1u);
}

// The result is a row number counted from 1, and 0 means that the name is missing or the value is
// no array. Case and outer blanks do not matter, so " id " fits rows 1 and 3, and the later one
// wins.
TEST(UserImportFields, FeldImArrFindsTheLastRowOfTheName) {
    const Value a = Value::array({Value::array({Value("ID"), Value("X")}), Value::array({Value("NAME"), Value("a")}),
                                  Value::array({Value("ID  "), Value("Y")})});
    EXPECT_EQ(users::FeldImArr(a, " id "), 3);
    EXPECT_EQ(users::FeldImArr(a, "name"), 2);
    EXPECT_EQ(users::FeldImArr(a, "VORNAME"), 0);
    EXPECT_EQ(users::FeldImArr(Value(), "ID"), 0);
    // Stored expressions call it by name, in any case.
    users::registerUserImportFunctions();
    std::vector<Value> args = {a, Value("id")};
    EXPECT_EQ(xb::callFunction("feldimarr", args).num(), 3);
}

// The shipped definitions: users exported from one data directory, imported
// into a new one, come back with the same columns.
TEST(UserImportRoundTrip, ShippedDefinitionsCarryTheColumnsIntoANewDirectory) {
    gui::ensureApplication();
    const std::string src = makeDataDir("pyx_usrexp_src");
    ASSERT_FALSE(src.empty());
    const std::string dst = makeDataDir("pyx_usrexp_dst");
    ASSERT_FALSE(dst.empty());
    xb::compile("1");
    xb::registerStandardFunctions();
    app::registerRightsFunctions();
    users::registerSelectionFunctions();
    common::registerFileFunctions();
    exclusiv = false;
    xb::declarePublic("Supervisor", Value(true));
    xb::declarePublic("vUserZR", Value(padRights("SUPV", {}, '3')));
    xb::declarePublic("vSysZR", Value(padRights("////", {}, '3')));

    std::string edd, idd;
    // c_DatP selects the directory that the definitions and tables come from. It is set before
    // anything is opened, and changed to the second directory only after all tables of the first
    // are closed.
    c_DatP = src;
    ASSERT_EQ(IN_READ("USR.EDD", edd), 1) << "pyxsetup stores the default export definition";
    ASSERT_EQ(IN_READ("USR.IDD", idd), 1);
    int area = AREA_DEFAULT;
    ASSERT_GT(UD_USE(true, {.nArea = &area}), 0);
    struct U {
        const char *id, *name, *first;
        xb::Date born;
        double dnnr;
        xb::Date entry;
    };
    const std::vector<U> us = {{"MUMA", "Muster", "Max", xb::makeDate(1970, 1, 2), 17, xb::makeDate(2020, 4, 1)},
                               {"HUB0", "Huber", "Eva", xb::makeDate(1991, 12, 31), 18, xb::makeDate(2021, 5, 3)}};
    for (const U& u : us) {
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("ID", Value(u.id));
        dbe::fieldPut("NAME", Value(u.name));
        dbe::fieldPut("VORNAME", Value(u.first));
        dbe::fieldPut("GEBOREN", Value(u.born));
        dbe::fieldPut("DNNR", Value(u.dnnr));
        dbe::fieldPut("ETE", Value(u.entry));
        // The position in the list gives the number, 10 for Muster and 11 for Huber. The loop
        // variable must stay a reference into us, or the pointer difference has no meaning. The
        // export below selects B >= 10 and so leaves out the users with lower numbers.
        dbe::fieldPut("B", Value(double(&u - us.data() + 10)));
        DBCU();
    }
    // The shipped export writes USR.TXT to the current directory.
    const fs::path cwd = fs::current_path();
    fs::current_path(src);
    ExportOutcome out;
    const int n = DBFINTXT(edd, {}, Value(".and. B >= 10"), Value(true), nullptr, {}, Value(false), &out);
    EXPECT_TRUE(out.ok) << out.message;
    EXPECT_EQ(n, 2);
    const std::string text = slurp(src + "USR.TXT");
    UD_USE(false, {.nArea = area});
    dbe::DBCLOSEALL();

    c_DatP = dst;
    fs::current_path(dst);
    std::ofstream(dst + "USR.TXT", std::ios::binary) << text;
    area = AREA_DEFAULT;
    ASSERT_GT(UD_USE(true, {.nArea = &area}), 0);
    ImportCounts counts;
    ImportOptions o;
    o.counts = &counts;
    {
        Boxes boxes;
        std::string def;
        IN_READ("USR.IDD", def);
        o.newOnlyFields = {"B"};
        o.findOrRefuse = [](const Value& aS, std::string& why) { return users::UDexistOrRefuse(aS, why); };
        TXTINDBF(def, Value("[MITARBEITER]"), users::UDexist, users::SetUDdflt, {}, nullptr, {}, o);
    }
    // The working directory belongs to the whole process. It is put back before the directories
    // are removed, so the process does not stand in one of them.
    fs::current_path(cwd);
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.faulty, 0);
    dbe::DBSELECTAREA(area);
    for (const U& u : us) {
        ASSERT_TRUE(users::UDexist(Value::array({Value::array({Value("ID"), Value(u.id)})}))) << u.id;
        dbe::WorkArea& a = dbe::workspace().area(area);
        EXPECT_EQ(xb::rtrim(a.get("NAME").str()), u.name);
        EXPECT_EQ(xb::rtrim(a.get("VORNAME").str()), u.first);
        EXPECT_EQ(a.get("GEBOREN").date(), u.born);
        EXPECT_EQ(a.get("DNNR").num(), u.dnnr);
        EXPECT_EQ(a.get("ETE").date(), u.entry);
        // Only the presence of a number is checked, not that it is 10 or 11 as in the first
        // directory.
        EXPECT_GT(a.get("B").num(), 0);
    }
    dbe::DBCLOSEALL();
    std::error_code ec;
    fs::remove_all(src, ec);
    fs::remove_all(dst, ec);
}

}  // namespace
}  // namespace pyx::test
