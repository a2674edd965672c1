// Appointment and subject imports from text files laid out by definitions
// kept in the template store.
#include "admin/imports.h"
#include "admin/register.h"
#include "app/entries.h"
#include "app/mainvars.h"

#include <fstream>

#include "admin_env.h"
#include "dialogs/filenames.h"
#include "dialogs/files_env.h"
#include "platform/xbase/codepage.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "support/child_holder.h"

namespace pyx::admintest {
namespace {

using admin::FeldImArr;

// Fixture for the import tests. Each test writes a definition into the template table and a text
// file into the fresh data directory, runs the import, and reads the tables back. The progress
// display, the file error log and the message boxes are replaced by recorders, so a run can be
// checked for what it showed as well as for what it stored.
class Imports : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        // A definition's expressions, such as UCod(val(FELD(1))), are text that calls functions by
        // name, so the functions have to be registered before an import evaluates one.
        records::registerPackFunctions();
        records::registerAppointmentFunctions();
        common::registerFileFunctions();
        gui::ensureApplication();
        progress.install();
        // The log callback writes into this fixture's own vector, so TearDown has to unhook it
        // before the fixture is destroyed.
        setFileErrorLog([this](const std::string& m) { logged.push_back(m); });
        boxes = std::make_unique<pyx::test::Boxes>();
        // IID is 12 characters wide, which bounds the ids that the tests can store; the definition
        // itself goes into the memo field IInhalt.
        makeTable("QVI.DBF", {{"IID", 'C', 12, 0}, {"IName", 'C', 40, 0}, {"IInhalt", 'M', 10, 0}});
    }
    void TearDown() override {
        boxes.reset();
        setProgressFactory({});
        setFileErrorLog({});
        AdminTest::TearDown();
    }
    pyx::test::RecordedProgress progress;
    std::unique_ptr<pyx::test::Boxes> boxes;
    std::vector<std::string> logged;

    // Appends a definition in a work area of its own and then selects the previous area again, so
    // a caller's table stays current. It never replaces a row: storing an id a second time would
    // leave two rows for it, so each test uses an id once.
    void store(const std::string& id, const std::string& text) {
        const int prev = dbe::SELECT();
        dbe::DBUSEAREA(true, "", dir + "QVI.DBF", "", false, false);
        dbe::DBAPPEND();
        dbe::fieldPut("IID", xb::Value(id));
        dbe::fieldPut("IInhalt", xb::Value::memo(text));
        dbe::DBCOMMIT();
        // The table was opened unshared, so it must be closed again before an import can open it.
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(prev);
    }
    // Binary mode keeps the CR LF ends and the code page bytes as given. The stream is a
    // temporary, so the file is flushed and closed when the statement ends, before an import reads
    // it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir + name, std::ios::binary) << text; }
    std::vector<std::string> files(const std::string& prefix) {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
        // Directory iteration has no defined order; sorting makes the result repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The result is a position counted from 1, or 0 for no match. Case and surrounding blanks do not
// matter, so "a " finds rows 1 and 3 and gives 3. The plain number in fourth place matches nothing
// but still counts, which puts NR at 5. A value that is no array gives 0.
TEST_F(Imports, FeldImArrFindsTheLastRowOfTheName) {
    auto row = [](const char* n) { return xb::Value::array({xb::Value(n), xb::Value(1)}); };
    const xb::Value a = xb::Value::array({row("A"), row("B"), row("A"), xb::Value(3), row("NR")});
    EXPECT_EQ(FeldImArr(a, "a "), 3);
    EXPECT_EQ(FeldImArr(a, " nr"), 5);
    EXPECT_EQ(FeldImArr(a, "C"), 0);
    EXPECT_EQ(FeldImArr(xb::Value(), "A"), 0);
}

// ---- Appointments ------------------------------------------------------------------------------

class AppointmentImport : public Imports {
protected:
    void SetUp() override {
        Imports::SetUp();
        OpenArgs a;
        a.lCreate = true;
        a.nArea = &se;
        ASSERT_GT(SE_USE(true, a), 0);
        // A line reads user;first day;last day;subject. Field A joins the user code with the last
        // day (field 3), field B the subject code with the first day (field 2), so the two dates
        // are crossed compared with their order in the line.
        store("TBU.IDD", "[TERMINE]\r\n"
                         "ix_Dateiname:=\"" + dir + "TBU.TXT\"\r\n"
                         "ix_Modus:=0\r\n"
                         "ixA:=\"UCod(val(FELD(1)))+DCOD(stod(FELD(3)))\"\r\n"
                         "ixB:=\"CODBEZNR(val(FELD(4)))+DCOD(stod(FELD(2)))\"\r\n");
    }
    // user, first day, last day (yyyymmdd), subject
    void plan(int user, const char* from, const char* to, int subject) {
        // SE_ADREC is given no area, so the appointment table is selected first. A failed ASSERT
        // here leaves only this helper, not the test that called it.
        dbe::DBSELECTAREA(se);
        ASSERT_TRUE(SE_ADREC({xb::Value(user), xb::Value(xb::stoDate(from)), xb::Value(xb::stoDate(to)),
                              xb::Value(subject)}));
        DBCU();
    }
    // "user:mmdd-mmdd:subject", sorted
    std::vector<std::string> appointments() {
        // Takes the packed fields apart: A is three characters of user code and four of last day,
        // B four of subject code and four of first day. User 1 with subject 55 from 10 to 14 March
        // becomes "1:0310-0314:55".
        std::vector<std::string> out;
        for (auto& r : rowsOf("QVB2024.DBF")) {
            const std::string a = r.at("A").str(), b = r.at("B").str();
            auto md = [](xb::Date d) { return xb::dtos(d).substr(4); };
            out.push_back(std::to_string(int(Udec(a.substr(0, 3)))) + ":" + md(DDEC(b.substr(4, 4))) + "-" +
                          md(DDEC(a.substr(3, 4))) + ":" + std::to_string(int(DECBEZNR(b.substr(0, 4)))));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    int se = 0;
};

TEST_F(AppointmentImport, NoAppointmentLosesADayOutsideTheImportedRange) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int, const char*, const char*, int>> before;
        std::vector<std::string> after;
    };
    // Every case imports 10 to 14 March for user 1 with subject 55. What overlaps is cut back to
    // the days outside: 8 to 11 becomes 8 to 9, 12 to 13 disappears, 13 to 20 becomes 15 to 20,
    // and 1 to 31 leaves a piece on each side. In the fourth case 16 to 18 does not overlap, and
    // the search must not end there, because 12 to 25 still has to be cut.
    const std::vector<Case> cases = {
        {"ends inside, inside, starts inside",
         {{1, "20240308", "20240311", 7}, {1, "20240312", "20240313", 8}, {1, "20240313", "20240320", 9}},
         {"1:0308-0309:7", "1:0310-0314:55", "1:0315-0320:9"}},
        {"starts inside only", {{1, "20240312", "20240320", 7}}, {"1:0310-0314:55", "1:0315-0320:7"}},
        {"encloses: split in two", {{1, "20240301", "20240331", 7}},
         {"1:0301-0309:7", "1:0310-0314:55", "1:0315-0331:7"}},
        {"an overlap after one that starts later",
         {{1, "20240316", "20240318", 6}, {1, "20240312", "20240325", 7}},
         {"1:0310-0314:55", "1:0315-0325:7", "1:0316-0318:6"}},
        {"another user and a day apart stay",
         {{2, "20240310", "20240314", 7}, {1, "20240301", "20240309", 8}},
         {"1:0301-0309:8", "1:0310-0314:55", "2:0310-0314:7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table, so that each case starts with its own rows only. The area is selected
        // again because the previous import may have left another one current.
        dbe::DBSELECTAREA(se);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            ASSERT_TRUE(REC_LOCK(1));
            dbe::DBDELETE();
        }
        DBCU();
        for (auto [u, f, t, s] : c.before) plan(u, f, t, s);
        write("TBU.TXT", "1;20240310;20240314;55\r\n");
        admin::TBuImport("TBU.IDD");
        EXPECT_EQ(appointments(), c.after);
    }
}

// The line for user 1 overlaps two appointments, and only the second is locked. The first could
// have been shortened to 8 to 9 March, yet it must stay whole: a line is carried out for all its
// overlaps or for none.
TEST_F(AppointmentImport, AnOverlapLockedElsewhereMakesTheLineFaultyAndChangesNothing) {
    plan(1, "20240308", "20240311", 7);
    plan(1, "20240313", "20240320", 9);
    const auto before = appointments();
    const std::string file = dir + "QVB2024.DBF";
    test::ChildHolder other([&] {
        dbe::DBUSEAREA(true, "", file, "", true, false);
        // Record numbers follow the order of appending in the new table, so record 2 is the
        // appointment from 13 to 20 March.
        dbe::DBGOTO(2);
        return dbe::RLOCK();
    });
    ASSERT_TRUE(other.ok());
    write("TBU.TXT", "1;20240310;20240314;55\r\n2;20240310;20240314;56\r\n");
    admin::TBuImport("TBU.IDD");
    other.release();
    std::vector<std::string> expected = before;
    expected.push_back("2:0310-0314:56");  // the other line still goes in
    // appointments() returns its strings sorted, so the added one has to be put in its place
    // before comparing.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(appointments(), expected);
}

// ---- Subjects ------------------------------------------------------------------------------------

class SubjectImport : public Imports {
protected:
    void SetUp() override {
        Imports::SetUp();
        OpenArgs u;
        u.lCreate = true;
        ASSERT_GT(UD_USE(true, u), 0);
        // The row "////" holds the next free subject number in NR. Starting at 100 keeps new
        // subjects apart from the fixed 5, 6 and 7.
        dbe::DBAPPEND();
        dbe::fieldPut("ID", xb::Value("////"));
        dbe::fieldPut("NR", xb::Value(100));
        DBCU();
        OpenArgs b;
        b.lCreate = true;
        b.nArea = &bz;
        ASSERT_GT(BZ_USE(true, b), 0);
        // "Alp" begins two of these names, so a lookup by partial name would hit one of them. BZA
        // 3 differs from the 0 or 2147483648 that the tests expect in new subjects, so it shows
        // that an existing row was updated and not replaced.
        for (auto [nr, name] : std::vector<std::pair<int, const char*>>{{5, "Beta"}, {6, "Alphabet"}, {7, "Alpha"}}) {
            dbe::DBAPPEND();
            dbe::fieldPut("NR", xb::Value(nr));
            dbe::fieldPut("BEZ", xb::Value(name));
            dbe::fieldPut("BZA", xb::Value(3.0));
            dbe::fieldPut("BZI", xb::Value(CODBEZNR(nr)));
        }
        DBCU();
    }
    // Field 1 is the number and field 2 the name; the mode is left to the test. Call it once per
    // test, as store() only appends.
    void definition(int modus) {
        store("PRJ.IDD", "[BETREFF]\r\n"
                         "ix_Dateiname:=\"" + dir + "BZ_IMP.TXT\"\r\n"
                         "ix_Modus:=" + std::to_string(modus) + "\r\n"
                         "ixNR:=\"val(FELD(1))\"\r\n"
                         "ixBEZ:=\"FELD(2)\"\r\n");
    }
    // "nr:name:bza", in number order
    std::vector<std::string> subjects() {
        std::vector<std::string> out;
        // BZA goes through long because 2147483648 is one more than a 32-bit int can hold. "!bzi"
        // is added when the packed BZI does not belong to NR, so each comparison of the list also
        // checks that code.
        for (auto& r : rowsOf("QVD2024.DBF"))
            out.push_back(std::to_string(int(r.at("NR").num())) + ":" + xb::rtrim(r.at("BEZ").str()) + ":" +
                          std::to_string(long(r.at("BZA").num())) + (r.at("BZI").str() == CODBEZNR(r.at("NR").num()) ? "" : "!bzi"));
        // stoi stops at the colon, so the order is numeric; as plain strings "100" would come
        // before "5".
        std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
            return std::stoi(a) < std::stoi(b);
        });
        return out;
    }
    int bz = 0;
};

TEST_F(SubjectImport, LinesMatchByNumberOrExactNameAndNewOnesTakeTheNextNumber) {
    definition(2);
    xz_AllePZR = true;
    // Numbers are drawn only for new subjects, in line order: Alp gets 100, Neu gets 101 and not
    // its own 77, and Doppelt gets 102. DOPPELT then finds that row and only changes the name.
    write("BZ_IMP.TXT",
          "0;alpha \r\n"      // the exact name of 7, in other case: updated
          "0;Alp\r\n"         // only the beginning of two names: a new subject
          "77;Neu\r\n"        // a number nobody has: new, with the next number
          "5;" + xb::T("Beta Fünf") + "\r\n"  // by number (the file holds code page 850)
          "\r\n"              // skipped
          "0;\r\n"            // neither number nor name: faulty
          "0;Doppelt\r\n"
          "0;DOPPELT\r\n");   // the second updates what the first made
    // The blank line is not counted as faulty; only "0;" is.
    const int faulty = admin::PrjImport("PRJ.IDD", bz);
    EXPECT_EQ(faulty, 1);
    EXPECT_EQ(subjects(), (std::vector<std::string>{"5:" + xb::T("Beta Fünf") + ":3", "6:Alphabet:3",
                                                    "7:alpha:3", "100:Alp:2147483648", "101:Neu:2147483648",
                                                    "102:DOPPELT:2147483648"}));
    // The import must come back with the subject table selected and its first order in focus.
    EXPECT_EQ(dbe::SELECT(), bz);
    EXPECT_EQ(dbe::ordSetFocus(), 1);
}

TEST_F(SubjectImport, TheBackupGoesOnlyAfterARunWithoutFaultyLines) {
    definition(1);
    xz_AllePZR = false;
    write("BZ_IMP.TXT", "0;Eins\r\n0;\r\n");
    EXPECT_EQ(admin::PrjImport("PRJ.IDD", bz), 1);
    EXPECT_EQ(files("IB").size(), 1u);  // kept: it holds the faulty line
    EXPECT_FALSE(exists("BZ_IMP.TXT"));
    write("BZ_IMP.TXT", "0;Zwei\r\n");
    EXPECT_EQ(admin::PrjImport("PRJ.IDD", bz), 0);
    EXPECT_EQ(files("IB").size(), 1u);  // this run's backup erased, the first one stays
    // Eins took 100, and the faulty line used up no number, so Zwei gets 101.
    EXPECT_EQ(subjects().back(), "101:Zwei:0");
}

// The box at the end of a run, worded by the program's own file messages;
// header lines are passed over before the condition is asked about them.
TEST_F(SubjectImport, TheSummaryCountsNewChangedAndFaultyLinesAfterTheHeaderLines) {
    const xb::Value savedMsgs = aXFileMsg;
    xb::Array msgs;
    // The summary is worded from this list, which has to follow the order of kXFileMsgKeys.
    for (const char* key : app::kXFileMsgKeys) msgs.emplace_back(llr(key));
    aXFileMsg = xb::Value::array(std::move(msgs));
    xz_AllePZR = false;
    struct Case {
        const char* name;
        std::string control;
        std::string lines;
        int faulty;
        std::string summary;
        std::vector<std::string> after;
    };
    // The cases build on each other, as the table is not emptied between them: the second expects
    // the first one's rows plus 103. In the first case the line "7" names an existing subject, but
    // without a name field it is faulty and Alpha stays as it was.
    const std::vector<Case> cases = {
        {"3 new, 1 changed, 2 faulty", "",
         "0;Neu1\r\n0;Neu2\r\n5;Beta neu\r\n0;Neu3\r\n"
         "0;\r\n"  // neither number nor name
         "7\r\n",  // the name's field is missing
         2, " Datensätze NEU:3  GEÄNDERT:1  2: FEHLER",
         {"5:Beta neu:3", "6:Alphabet:3", "7:Alpha:3", "100:Neu1:0", "101:Neu2:0", "102:Neu3:0"}},
        // The condition fails on a line beginning with "#": header lines
        // that reached it would be faulty.
        {"two header lines never reach the condition",
         "ix_KennZeilen:=2\r\nix_Bedingung:='iif(left(Datensatz,1)==\"#\",Datensatz+1>0,.t.)'\r\n",
         "#Nummer;Name\r\n#Stand 2024\r\n0;Kopf\r\n", 0, " Datensätze NEU:1  GEÄNDERT:0  KEINE FEHLER",
         {"5:Beta neu:3", "6:Alphabet:3", "7:Alpha:3", "100:Neu1:0", "101:Neu2:0", "102:Neu3:0", "103:Kopf:0"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new id for each case, because store() appends and would leave two definitions under
        // one id.
        const std::string id = "PRJ" + std::to_string(++n) + ".IDD";
        store(id, "[BETREFF]\r\nix_Dateiname:=\"" + dir + "BZ_IMP.TXT\"\r\nix_Modus:=0\r\n" + c.control +
                      "ixNR:=\"val(FELD(1))\"\r\nixBEZ:=\"FELD(2)\"\r\n");
        write("BZ_IMP.TXT", xb::T(c.lines));
        // Boxes add up over the cases, so the count before the run shows that it brought up
        // exactly one.
        const size_t shown = boxes->seen.size();
        EXPECT_EQ(admin::PrjImport(id, bz), c.faulty);
        ASSERT_EQ(boxes->seen.size(), shown + 1);
        EXPECT_EQ(boxes->seen.back().text.toStdString(), c.summary);
        EXPECT_EQ(boxes->seen.back().title.toStdString(), "Import der Betreffe");
        EXPECT_EQ(subjects(), c.after);
    }
    aXFileMsg = savedMsgs;
}

// A definition the store lacks: one box naming it, nothing read or written.
TEST_F(SubjectImport, AMissingDefinitionIsNamedAndNothingIsImported) {
    write("BZ_IMP.TXT", "0;Neu\r\n");
    const auto before = subjects();
    const size_t shown = boxes->seen.size();
    // The result counts faulty lines, so it is 0 here as well; only the box tells a missing
    // definition from a run without faults.
    EXPECT_EQ(admin::PrjImport("FEHLT.IDD", bz), 0);
    ASSERT_EQ(boxes->seen.size(), shown + 1);
    // The language texts are in code page 850 while the box's text is compared as UTF-8, hence the
    // conversion.
    EXPECT_EQ(boxes->seen.back().text.toStdString(),
              xb::cp850ToUtf8(llr("ZEXFILE01") + " FEHLT.IDD " + llr("ZEXFILE02")));
    EXPECT_EQ(boxes->seen.back().title.toStdString(), xb::cp850ToUtf8(llr("Z3RT11")));
    EXPECT_EQ(subjects(), before);
    EXPECT_TRUE(exists("BZ_IMP.TXT")) << "the file is not moved to a backup";
}

// Two workstations importing at once never give two subjects one number.
TEST_F(SubjectImport, TwoProcessesGetDistinctNumbers) {
    // The definitions have no ixNR, so lines match by name only. The names W1-0 to W2-19 are all
    // different, so each of the 40 lines must make a new subject.
    for (const char* w : {"1", "2"}) {
        store(std::string("PRJ") + w + ".IDD", "[BETREFF]\r\n"
                                              "ix_Dateiname:=\"" + dir + "BZ" + w + ".TXT\"\r\n"
                                              "ix_Modus:=0\r\n"
                                              "ixBEZ:=\"FELD(2)\"\r\n");
        std::string lines;
        for (int i = 0; i < 20; ++i) lines += std::string("0;W") + w + "-" + std::to_string(i) + "\r\n";
        write(std::string("BZ") + w + ".TXT", lines);
    }
    // Closes this process's tables first; each importer opens its own work areas.
    dbe::DBCLOSEALL();
    auto importer = [](std::string id) {
        // The id is captured by value, since importer's parameter is gone by the time the returned
        // function runs.
        return [id] {
            OpenArgs u;
            UD_USE(true, u);
            int area = 0;
            OpenArgs b;
            b.nArea = &area;
            BZ_USE(true, b);
            return std::to_string(admin::PrjImport(id, area));
        };
    };
    // Both are started before either is joined, so that the two imports can overlap.
    Child one(importer("PRJ1.IDD")), two(importer("PRJ2.IDD"));
    EXPECT_EQ(one.join(), "0");
    EXPECT_EQ(two.join(), "0");
    std::set<int> numbers;
    int rows = 0;
    for (auto& r : rowsOf("QVD2024.DBF")) {
        ++rows;
        numbers.insert(int(r.at("NR").num()));
    }
    EXPECT_EQ(rows, 3 + 40);
    EXPECT_EQ(int(numbers.size()), rows);
    // Forty new numbers from 100 end at 139, so beyond being distinct they leave no gap.
    EXPECT_EQ(*numbers.rbegin(), 139);
}

// The subject dialog reaches the import by name.
TEST_F(SubjectImport, TheSubjectDialogCallsItByName) {
    admin::registerFolder();
    definition(0);
    write("BZ_IMP.TXT", "0;ViaEntry\r\n");
    // The entry takes its arguments by position, the definition's id and then the subject table's
    // area, and hands back the count of faulty lines as a value.
    const xb::Value r = app::callEntry("PrjImport", {xb::Value("PRJ.IDD"), xb::Value(bz)});
    EXPECT_EQ(r.num(), 0);
    EXPECT_EQ(subjects().back(), "100:ViaEntry:2147483648");
    // After registerFolder these names too must lead to a registered function and no longer to the
    // default entry.
    EXPECT_FALSE(app::isDefaultEntry("TBuImport"));
    EXPECT_FALSE(app::isDefaultEntry("ZneuNtx"));
}

}  // namespace
}  // namespace pyx::admintest
