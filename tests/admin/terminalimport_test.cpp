/*
 * Runs the terminal import on small record files and compares what it leaves in the tables and the
 * data directory. The fixture lays down four user records, an empty booking table and a stored
 * definition pointing at MELDUNG.BDE; a test then writes that file, calls ZBuImport and reads back
 * bookings, LTE dates, error log and backups. Two global hooks let a test watch the user searches
 * or stop a run at a given row. A stopped run leaves its backup marked with a .RUN file, which the
 * next run takes up, so several tests import twice. Two more go through the main menu entry.
 */
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// The terminal clock-record import: real record files, the staging table,
// the bookings it writes, LTE, the counts and the report, and the start
// with "/IZ".
#include "admin/terminalimport.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>

#include <fstream>

#include <QPlainTextEdit>
#include <QPushButton>

#include "admin/register.h"
#include "admin_env.h"
#include "app/entries.h"
#include "app/mainmenu.h"
#include "dialogs/filenames.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/menu.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/memvar.h"
#include "records/openbook.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/zebook.h"
#include "support/child_holder.h"
#include "users/selection.h"

namespace pyx::admintest {
namespace {

using admin::TerminalImportCounts;
using admin::ZBuImport;

// One terminal record: date DDMMYY, time HHMM, kind, card code.
std::string rec(const char* ddmmyy, const char* hhmm, char kind, const std::string& card) {
    // Columns counted from 1: date 5 to 10, time 11 to 14, kind 15, card 18 to 25, then CR LF. The
    // card is padded to 8 so that every record has the same length and columns appended after it
    // stay in place.
    return std::string("0001") + ddmmyy + hhmm + kind + "00" + xb::padr(card, 8) + "\r\n";
}

// Bookings are read from QVA2024.DBF, so the records of a test have to fall in 2024 to show up.
// The tests expect ZE to be the selected work area, and helpers that select another one go back to
// it.
class TerminalImport : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        records::registerPackFunctions();
        common::registerFileFunctions();
        // The night window decides whether a go in the morning belongs to the come of the evening
        // before: 06:00 lies inside it, 08:00 does not.
        z_NPAnfZ = "21:00";
        z_NPEndZ = "07:00";
        makeTable("QVI.DBF", {{"IID", 'C', 12, 0}, {"IName", 'C', 40, 0}, {"IInhalt", 'M', 10, 0}});
        OpenArgs u;
        u.lCreate = true;
        ASSERT_GT(UD_USE(true, u), 0);
        // The parameter nr becomes the default subject: BERT's bookings carry 55, those of users
        // with 0 carry 10. A rate fills field D of a new booking, which bookings() shows as "r";
        // ANNA is the one user who has it.
        auto user = [](const char* id, int b, const char* card, int nr, double rate) {
            dbe::DBAPPEND();
            dbe::fieldPut("ID", xb::Value(id));
            dbe::fieldPut("B", xb::Value(b));
            dbe::fieldPut("G", xb::Value(card));
            dbe::fieldPut("NR", xb::Value(nr));
            dbe::fieldPut("MK1", xb::Value(rate));
            dbe::fieldPut("NAME", xb::Value(id));
        };
        user("////", 0, "", 0, 0);
        user("ANNA", 1, "C0000001", 0, 40);
        user("BERT", 2, "C0000002", 55, 0);
        user("CARL", 3, "C0000003", 0, 0);
        DBCU();
        OpenArgs z;
        z.lCreate = true;
        ASSERT_GT(ZE_USE(true, z), 0);
        // Has to follow ZE_USE, because definition() ends by selecting the area ZE.
        definition("");
    }
    void TearDown() override {
        // The hooks are global and the tests' lambdas refer to local variables, so none may
        // outlive its test.
        admin::setTerminalImportStepHook({});
        admin::setTerminalImportLookupHook({});
        AdminTest::TearDown();
    }
    // The stored definition: its own control lines after the file name.
    void definition(const std::string& more) {
        // The table is built anew each time, so a test can change the definition repeatedly and
        // there is still one record for ZBU.IDD.
        std::filesystem::remove(dir + "QVI.DBF");
        makeTable("QVI.DBF", {{"IID", 'C', 12, 0}, {"IName", 'C', 40, 0}, {"IInhalt", 'M', 10, 0}});
        dbe::DBUSEAREA(true, "", dir + "QVI.DBF", "INX", false, false);
        dbe::DBAPPEND();
        dbe::fieldPut("IID", xb::Value("ZBU.IDD"));
        // Lines in the parameter come after the file name, still inside the control section. The
        // field section stays empty, so the import's own column layout applies, the one rec()
        // follows.
        dbe::fieldPut("IInhalt", xb::Value::memo("[STEUERUNG]\r\nix_Dateiname:=\"" + dir + "MELDUNG.BDE\"\r\n" +
                                                  more + "\r\n[FELDER]\r\n"));
        dbe::DBCOMMIT();
        dbe::DBCLOSEAREA();
        // Opening QVI took a new work area; the import and the helpers go on with ZE.
        dbe::DBSELECTAREA("ZE");
    }
    // Replaces an earlier file completely, and binary mode leaves the CR LF of the records as they
    // are.
    void file(const std::string& text) { std::ofstream(dir + "MELDUNG.BDE", std::ios::binary) << text; }

    // A booking already there (closed when end is given).
    void booking(int user, xb::Date day, const char* start, const char* end, double subject) {
        dbe::DBSELECTAREA("ZE");
        ASSERT_TRUE(ADD_REC(1));
        TimeBookingParts p{.user = xb::Value(double(user)),
                           .date = xb::Value(day),
                           .start = xb::Value(start),
                           .subject = xb::Value(subject)};
        // Left unset for a null end, which makes it an open booking that a later go can close.
        if (end) p.end = xb::Value(end);
        ASSERT_TRUE(ZE_WRREC(true, p));
        DBCU();
    }
    // "user dd.mm start-end subject [rate]" of every booking, in file order.
    std::vector<std::string> bookings() {
        std::vector<std::string> out;
        for (auto& r : rowsOf("QVA2024.DBF")) {
            // The fields are packed: A holds the user in 3 characters, the day in 4 and the start
            // in 2; B holds the subject in 4 and the end in 2. Each part has its own decoding
            // function.
            const std::string a = r.at("A").str(), b = r.at("B").str();
            const std::string day = xb::dtos(DDEC(a.substr(3, 4)));
            // From a day such as 20240312 positions 6 and 4 give "12.03". A missing start or end
            // decodes to blanks around the colon, so an open booking reads "08:00-  :  ".
            std::string s = std::to_string(Udec(a.substr(0, 3))) + " " + day.substr(6, 2) + "." + day.substr(4, 2) +
                            " " + ZDEC(a.substr(7, 2)) + "-" + ZDEC(b.substr(4, 2)) + " " +
                            std::to_string(long(DECBEZNR(b.substr(0, 4))));
            if (xb::alltrim(r.at("D").str()).size()) s += " r";
            out.push_back(s);
        }
        return out;
    }
    xb::Date lte(const char* id) {
        for (auto& r : rowsOf("QVC.DBF"))
            if (xb::rtrim(r.at("ID").str()) == id) return r.at("LTE").date();
        // An id that is not in the table gives the same empty date as a user without LTE, so a
        // misspelt id would pass a test for "not set".
        return {};
    }
    std::vector<std::string> errorLog() {
        std::vector<std::string> out;
        // The log table need not exist yet; that counts as an empty log. The texts come back in
        // code page 850, so comparisons with umlauts convert them first.
        if (!exists("ERLOG.DBF")) return out;
        for (auto& r : rowsOf("ERLOG.DBF")) out.push_back(xb::rtrim(r.at("MELDUNG").str()));
        return out;
    }
    // Names are IZ, the date as YYMMDD and a running number, for example IZ240315.001. The prefix
    // "IZ2" leaves out the staging files IZ_TMP, and the .RUN markers are skipped. Sorting is
    // needed because a directory is listed in no fixed order.
    std::vector<std::string> backups() {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (const std::string n = e.path().filename().string(); n.rfind("IZ2", 0) == 0 && !n.ends_with(".RUN"))
                out.push_back(n);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The backups whose run has not ended: the next run takes them up.
    std::vector<std::string> unfinished() {
        // The marker's suffix is cut off, so the result can be compared directly with backups().
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (const std::string n = e.path().filename().string(); n.ends_with(".RUN"))
                out.push_back(n.substr(0, n.size() - 4));
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The cases run in order on one data directory, so the backups of a day
// number on from .001 (a mode-1 run leaves none) until the day changes.
TEST_F(TerminalImport, EveryKindOfRecordTurnsIntoTheBookingsClockingWouldMake) {
    struct Case {
        const char* name;
        std::string control;  // the definition's own control lines
        xb::Date day;
        bool fromMenu;  // with a window: the busy window and the boxes
        std::function<void()> before;
        std::string records;
        std::vector<std::string> after;
        // The first four are expected values of writeFaults, outsidePeriod, userNotFound and
        // goWithoutCome. The last counts processed records, not bookings: four records of BERT
        // make three bookings but count 4.
        int faults, outside, unknown, goNoCome, rows;
        std::vector<std::string> lte;       // "id yyyymmdd" of every user whose LTE is set
        std::vector<std::string> searched;  // the ids the user table was searched for
        std::string backup;                 // the backup left, "" for none
        std::string report;                 // the report; {backup} for the backup's path
    };
    const xb::Date mar15 = xb::makeDate(2024, 3, 15), mar16 = xb::makeDate(2024, 3, 16);
    // Follows the count line as soon as something failed or was left out; a run without such cases
    // reports the count alone.
    const std::string saved = "\r\n\r\nDie eingelesenen Sätze sind gesichert in: {backup}\r\n";
    // The first two cases differ in the go time. 06:00 is inside the night window, so the booking
    // is split at midnight into 22:00-24:00 and 00:00-06:00; 08:00 is past it, so the come stays
    // open although both records count as processed. A go with no booking that day makes one
    // without a start, while a go after a closed booking makes none and is counted. In the seventh
    // case 2561 is no valid time and becomes the one write fault, and the record of 2023 is
    // outside the period.
    const std::vector<Case> cases = {
        {"night split: come 22:00, go 06:00 next day", "", mar15, false, {},
         rec("310124", "2200", 'B', "C0000001") + rec("010224", "0600", 'A', "C0000001"),
         {"1 31.01 22:00-24:00 10 r", "1 01.02 00:00-06:00 10 r"}, 0, 0, 0, 0, 2, {"ANNA 20240201"}, {"C0000001"},
         "IZ240315.001", "2 Sätze verarbeitet!"},
        {"go at 08:00 after the night window leaves the booking open", "", mar15, false, {},
         rec("310124", "2200", 'B', "C0000001") + rec("010224", "0800", 'A', "C0000001"),
         {"1 31.01 22:00-  :   10 r"}, 0, 0, 0, 0, 2, {"ANNA 20240201"}, {"C0000001"}, "IZ240315.002",
         "2 Sätze verarbeitet!"},
        {"a go as the day's first event", "", mar15, false, {}, rec("120324", "1200", 'A', "C0000002"),
         {"2 12.03   :  -12:00 10"}, 0, 0, 0, 0, 1, {"BERT 20240312"}, {"C0000002"}, "IZ240315.003",
         "1 Sätze verarbeitet!"},
        {"a go after the day's last booking was closed", "", mar15, false,
         [&] { booking(1, xb::makeDate(2024, 3, 12), "08:00", "09:00", 10); },
         rec("120324", "1200", 'A', "C0000001"), {"1 12.03 08:00-09:00 10"}, 0, 0, 0, 1, 1, {"ANNA 20240312"},
         {"C0000001"}, "IZ240315.004", "1 Sätze verarbeitet!" + saved + "\r\nGehen-Buchungen ohne Kommen: 1"},
        {"come while open: closed and continued; the default subject; duty away", "", mar15, false, {},
         rec("120324", "0800", 'B', "C0000002") + rec("120324", "1000", 'B', "C0000002") +
             rec("120324", "1100", 'D', "C0000002") + rec("120324", "1500", 'A', "C0000002"),
         {"2 12.03 08:00-10:00 55", "2 12.03 10:00-11:00 55", "2 12.03 11:00-15:00 14"}, 0, 0, 0, 0, 4,
         {"BERT 20240312"}, {"C0000002"}, "IZ240315.005", "4 Sätze verarbeitet!"},
        {"the file's order does not matter: rows go by user, date and time", "", mar15, false, {},
         rec("130324", "1500", 'A', "C0000003") + rec("120324", "0700", 'B', "C0000003") +
             rec("120324", "1500", 'A', "C0000003") + rec("130324", "0700", 'B', "C0000003"),
         {"3 12.03 07:00-15:00 10", "3 13.03 07:00-15:00 10"}, 0, 0, 0, 0, 4, {"CARL 20240313"}, {"C0000003"},
         "IZ240315.006", "4 Sätze verarbeitet!"},
        {"two unknown cards searched once, a line outside the period, a bad time", "", mar15, false, {},
         rec("120324", "0800", 'B', "XXXX") + rec("120324", "0900", 'B', "XXXX") +
             rec("120323", "0800", 'B', "C0000001") + rec("120324", "2561", 'B', "C0000001"),
         {}, 1, 1, 2, 0, 0, {}, {"XXXX", "C0000001"}, "IZ240315.007",
         "0 Sätze verarbeitet!" + saved +
             "\r\n1 FEHLER!\r\nSätze außerhalb der Abrechnungsperiode: 1\r\nSätze ohne bekannten Benutzer: 2"},
        {"only header lines (mode 1)", "ix_KennZeilen:=2\r\nix_Modus:=1", mar15, true, {},
         rec("120324", "0800", 'B', "C0000001") + rec("120324", "0900", 'B', "C0000002"), {}, 0, 0, 0, 0, 0, {},
         {}, "", "0 Sätze verarbeitet!"},
        {"only empty lines (mode 1)", "ix_Modus:=1", mar15, true, {}, "\r\n\r\n\r\n", {}, 0, 0, 0, 0, 0, {}, {},
         "", "0 Sätze verarbeitet!"},
        {"a new day numbers its backups from .001 again", "", mar16, false, {},
         rec("150324", "0800", 'B', "C0000001"), {"1 15.03 08:00-  :   10 r"}, 0, 0, 0, 0, 1, {"ANNA 20240315"},
         {"C0000001"}, "IZ240316.001", "1 Sätze verarbeitet!"},
    };
    gui::ensureApplication();
    gui::XbpDialog owner(gui::AppDesktop(), nullptr, gui::Point{10, 10}, gui::Size{200, 100});
    owner.create();
    std::vector<std::string> searched;
    // Shows how often the user table is really searched: a card met twice in a file must appear
    // here once. The ids are trimmed because the record pads them to 8.
    admin::setTerminalImportLookupHook([&](const std::string& id) { searched.push_back(xb::rtrim(id)); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbe::DBSELECTAREA("ZE");
        // Bookings of the case before would otherwise be continued or closed by this one's
        // records.
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            ASSERT_TRUE(REC_LOCK(1));
            dbe::DBDELETE();
        }
        DBCU();
        dbe::DBSELECTAREA("UD");
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            ASSERT_TRUE(REC_LOCK(1));
            // LTE is emptied for all users, because the check further down lists everyone who has
            // a date.
            dbe::fieldPut("LTE", xb::Value(xb::Date{}));
        }
        DBCU();
        // Besides storing the control lines this selects ZE again after the loop over UD.
        definition(c.control);
        clock.day = c.day;
        // Comes after the clean-up, which would delete the booking it makes.
        if (c.before) c.before();
        file(c.records);
        searched.clear();
        // Backups and log entries of earlier cases remain, so the state before the run is noted
        // and just the difference is judged.
        const auto backupsBefore = backups();
        const size_t logBefore = errorLog().size();
        TerminalImportCounts n;
        int r;
        std::vector<std::string> shown;
        {
            BoxAnswerer boxes;
            r = ZBuImport("ZBU.IDD", c.fromMenu ? &owner : nullptr, &n);
            // Copied out because the answerer ends with this block, before the checks.
            shown = boxes.texts;
        }
        // The return value counts write faults alone. The seventh case returns 1 although one more
        // record was outside the period and two had no known user.
        EXPECT_EQ(r, c.faults);
        EXPECT_EQ(n.writeFaults, c.faults);
        EXPECT_EQ(n.outsidePeriod, c.outside);
        EXPECT_EQ(n.userNotFound, c.unknown);
        EXPECT_EQ(n.goWithoutCome, c.goNoCome);
        EXPECT_EQ(n.rows, c.rows);
        EXPECT_EQ(bookings(), c.after);
        std::vector<std::string> lte;
        for (auto& u : rowsOf("QVC.DBF"))
            if (!u.at("LTE").date().empty())
                lte.push_back(xb::rtrim(u.at("ID").str()) + " " + xb::dtos(u.at("LTE").date()));
        EXPECT_EQ(lte, c.lte);
        EXPECT_EQ(searched, c.searched);

        std::vector<std::string> made;
        for (const std::string& b : backups())
            if (std::find(backupsBefore.begin(), backupsBefore.end(), b) == backupsBefore.end()) made.push_back(b);
        EXPECT_EQ(made, c.backup.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.backup});
        EXPECT_FALSE(exists("MELDUNG.BDE"));  // moved to its backup

        // The backup's full path depends on the test directory, so the 8 characters of the
        // placeholder are replaced here.
        std::string report = c.report;
        if (const size_t at = report.find("{backup}"); at != std::string::npos)
            report.replace(at, 8, dir + c.backup);
        EXPECT_EQ(xb::cp850ToUtf8(n.report), report);
        // Wider than the return value: a single go without come returns 0 and still keeps the
        // staging table and writes to the log.
        const bool faulty = c.faults + c.outside + c.unknown + c.goNoCome > 0;
        EXPECT_EQ(exists("IZ_TMP.DBF"), faulty);  // the staging files stay only after faults
        const auto log = errorLog();
        if (c.fromMenu) {
            EXPECT_EQ(shown, std::vector<std::string>{report});
            EXPECT_EQ(log.size(), logBefore);
        } else {
            EXPECT_TRUE(shown.empty());
            if (!faulty) {
                EXPECT_EQ(log.size(), logBefore);  // a run without faults is not kept
            } else {
                ASSERT_GT(log.size(), logBefore);
                // The first new entry is the title, " : " and the report up to its first line
                // break, for example the title followed by "0 Sätze verarbeitet!".
                EXPECT_EQ(xb::cp850ToUtf8(log[logBefore]), xb::cp850ToUtf8(llr("Z3RT01")) + " : " +
                                                               report.substr(0, report.find("\r\n")));
            }
        }
    }
    admin::setTerminalImportLookupHook({});
}

TEST_F(TerminalImport, AlternatingModeOpensAndClosesWhateverTheKinds) {
    // With this setting the kinds A, A, B, B are ignored and each record switches the state: 07:00
    // opens, 09:00 closes, 10:00 opens, 16:00 closes.
    definition("ix_SatzArt:=3");
    file(rec("120324", "0700", 'A', "C0000001") + rec("120324", "0900", 'A', "C0000001") +
         rec("120324", "1000", 'B', "C0000001") + rec("120324", "1600", 'B', "C0000001"));
    EXPECT_EQ(ZBuImport("ZBU.IDD"), 0);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"1 12.03 07:00-09:00 10 r", "1 12.03 10:00-16:00 10 r"}));
}

TEST_F(TerminalImport, TheDateIsReadAsDDMMYYWhateverTheDateFormat) {
    xDtFormat = "mm/dd/yyyy";
    xb::setDateFormat("mm/dd/yyyy");
    // 050324 tells the two orders apart: read month first it would be 3 May, and it has to become
    // 5 March.
    file(rec("050324", "0800", 'B', "C0000001"));
    EXPECT_EQ(ZBuImport("ZBU.IDD"), 0);
    // The format is a global setting. The check before it is an EXPECT, so a failure there still
    // reaches this line.
    xb::setDateFormat("dd.mm.yy");
    EXPECT_EQ(bookings(), (std::vector<std::string>{"1 05.03 08:00-  :   10 r"}));
    EXPECT_EQ(lte("ANNA"), xb::makeDate(2024, 3, 5));
}

TEST_F(TerminalImport, LTEHoldsEachUsersLatestRecordAndAFaultFreeRunLeavesNothingBehind) {
    definition("ix_Modus:=1");
    file(rec("110324", "0800", 'B', "C0000001") + rec("120324", "0800", 'B', "C0000002") +
         rec("130324", "1700", 'A', "C0000001"));
    EXPECT_EQ(ZBuImport("ZBU.IDD"), 0);
    // ANNA has records on 11 and 13 March with BERT's between them; the later date has to win.
    EXPECT_EQ(lte("ANNA"), xb::makeDate(2024, 3, 13));
    EXPECT_EQ(lte("BERT"), xb::makeDate(2024, 3, 12));
    EXPECT_EQ(lte("CARL"), xb::Date{});
    EXPECT_TRUE(backups().empty());  // mode 1: erased after a run without faults
    EXPECT_FALSE(exists("IZ_TMP.DBF"));
    EXPECT_TRUE(errorLog().empty());
}

// The system record holds the counters in B as a fresh data directory makes
// it (a number no user has yet), and has no card, like a user without one.
TEST_F(TerminalImport, ABlankCardCodeBooksNobodyNotTheSystemRecordNorAUserWithoutCard) {
    dbe::DBSELECTAREA("UD");
    // Places UD on the system record, whose card field is blank like the code in the first line of
    // the file.
    ASSERT_TRUE(users::UsrSuchM(users::US_ID, xb::Value("////"), true));
    ASSERT_TRUE(dbe::DBRLOCK(dbe::RECNO()));
    dbe::fieldPut("B", xb::Value(9));
    DBCU();
    dbe::DBSELECTAREA("ZE");
    definition("ix_Modus:=1");
    file(rec("120324", "0800", 'B', "") + rec("120324", "0900", 'B', "C0000001"));
    TerminalImportCounts n;
    EXPECT_EQ(ZBuImport("ZBU.IDD", nullptr, &n), 0);
    // A blank code counts as an unknown user. Had it matched the system record, a booking for
    // number 9 would be in the list below.
    EXPECT_EQ(n.userNotFound, 1);
    EXPECT_EQ(bookings(), std::vector<std::string>{"1 12.03 09:00-  :   10 r"});
    EXPECT_EQ(lte("////"), xb::Date{});
    EXPECT_EQ(lte("ANNA"), xb::makeDate(2024, 3, 12));
}

TEST_F(TerminalImport, CancelAfterTenOfFiftyCountsTheFortyLeftAsWriteFaults) {
    std::string lines;
    for (int i = 0; i < 50; ++i) {
        char t[5];
        // Ten minutes apart from 06:00: i = 7 gives 0710, i = 49 gives 1410. The buffer takes four
        // digits and the terminating null.
        std::snprintf(t, sizeof t, "%02d%02d", 6 + i / 6, (i % 6) * 10);
        // Even lines come and odd lines go, so 50 records make 25 closed bookings and the first
        // ten make five.
        lines += rec("120324", t, i % 2 ? 'A' : 'B', "C0000001");
    }
    file(lines);
    // Returning false cancels the run. The rows not reached count as write faults, here 50 - 10 =
    // 40.
    admin::setTerminalImportStepHook([](int row, int) { return row < 10; });
    TerminalImportCounts n;
    EXPECT_EQ(ZBuImport("ZBU.IDD", nullptr, &n), 40);
    EXPECT_EQ(n.rows, 10);
    EXPECT_EQ(bookings().size(), 5u);
    EXPECT_NE(n.report.find("\r\n40 FEHLER!"), std::string::npos) << n.report;
    const auto log = errorLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind(llr("Z3RT01") + " : ", 0), 0u) << log[0];
    EXPECT_EQ(backups().size(), 1u);  // kept, with every record
    EXPECT_TRUE(exists("IZ_TMP.DBF"));

    // The next run takes the backup up: the ten rows booked are counted, the
    // forty left are booked, and the backup's run has ended.
    EXPECT_EQ(unfinished(), backups());
    // Without this the second run would be cancelled at the same row.
    admin::setTerminalImportStepHook({});
    TerminalImportCounts again;
    EXPECT_EQ(ZBuImport("ZBU.IDD", nullptr, &again), 0);
    EXPECT_EQ(again.alreadyBooked, 10);
    // Rows booked by the earlier run are included: 10 found again and 40 new.
    EXPECT_EQ(again.rows, 50);
    EXPECT_EQ(bookings().size(), 25u);
    EXPECT_TRUE(unfinished().empty());
    // Taking a backup up again works on that file and makes no second one.
    EXPECT_EQ(backups().size(), 1u);
}

// A file read again (here in place, as mode 0 reads it) books nothing a
// second time, in every processing mode: each line is counted as booked.
TEST_F(TerminalImport, AFileReadAgainBooksNothingTwiceInEveryMode) {
    auto withEnd = [](const char* ddmmyy, const char* start, const char* end, const std::string& card) {
        std::string r = rec(ddmmyy, start, 'B', card);
        // Replaces the line end by a filler in column 26 and the end time in columns 27 to 30. The
        // definition for complete bookings reads it from there: "1200" gives substr 27,2 = "12"
        // and substr 29,2 = "00", joined to "12:00".
        return r.substr(0, r.size() - 2) + "X" + end + "\r\n";
    };
    struct Case {
        const char* name;
        std::string control;
        std::string records;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"clock events: night split, come while open, duty away, a go as the first event", "",
         rec("310124", "2200", 'B', "C0000001") + rec("010224", "0600", 'A', "C0000001") +
             rec("120324", "0800", 'B', "C0000002") + rec("120324", "1000", 'B', "C0000002") +
             rec("120324", "1100", 'D', "C0000002") + rec("120324", "1500", 'A', "C0000002") +
             rec("120324", "1200", 'A', "C0000003"),
         {"1 31.01 22:00-24:00 10 r", "1 01.02 00:00-06:00 10 r", "2 12.03 08:00-10:00 55", "2 12.03 10:00-11:00 55",
          "2 12.03 11:00-15:00 14", "3 12.03   :  -12:00 10"}},
        {"alternating events", "ix_SatzArt:=3",
         rec("120324", "0700", 'A', "C0000001") + rec("120324", "0900", 'A', "C0000001") +
             rec("120324", "1000", 'B', "C0000001") + rec("120324", "1600", 'B', "C0000001"),
         {"1 12.03 07:00-09:00 10 r", "1 12.03 10:00-16:00 10 r"}},
        {"complete bookings", "ix_SatzArt:=1\r\nixEndZ:='substr(Datensatz,27,2)+\":\"+substr(Datensatz,29,2)'",
         withEnd("120324", "0800", "1200", "C0000001") + withEnd("120324", "1300", "1700", "C0000001"),
         {"1 12.03 08:00-12:00 10 r", "1 12.03 13:00-17:00 10 r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbe::DBSELECTAREA("ZE");
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            ASSERT_TRUE(REC_LOCK(1));
            dbe::DBDELETE();
        }
        DBCU();
        // Mode 0 leaves the file where it is, so the second call reads the same lines again.
        definition("ix_Modus:=0\r\n" + c.control);
        file(c.records);
        // Each record ends with one line feed, so this is the number of records: 7, 4 and 2 for
        // the three cases.
        const long lines = long(std::count(c.records.begin(), c.records.end(), '\n'));
        TerminalImportCounts first, second;
        EXPECT_EQ(ZBuImport("ZBU.IDD", nullptr, &first), 0);
        EXPECT_EQ(first.alreadyBooked, 0);
        EXPECT_EQ(bookings(), c.after);
        EXPECT_TRUE(exists("MELDUNG.BDE"));  // read in place, kept
        EXPECT_EQ(ZBuImport("ZBU.IDD", nullptr, &second), 0);
        // Lines are counted, not bookings: the first case has seven lines for six bookings, and
        // all seven must be recognised.
        EXPECT_EQ(second.alreadyBooked, lines);
        // On the second pass the bookings are already closed. A go must be recognised as the one
        // that closed them, not counted as lacking its come.
        EXPECT_EQ(second.goWithoutCome, 0);
        EXPECT_EQ(bookings(), c.after);
        EXPECT_NE(second.report.find(llr("Z3RT12") + ": " + std::to_string(lines)), std::string::npos)
            << second.report;
    }
}

TEST_F(TerminalImport, BackupsNeverReplaceAFileAndAFailedMoveIsAFault) {
    // Takes the first number of the day, so the import has to move on to .002 and leave this
    // content alone.
    std::ofstream(dir + "IZ240315.001") << "older";
    file(rec("120324", "0800", 'B', "C0000001"));
    EXPECT_EQ(ZBuImport("ZBU.IDD"), 0);
    EXPECT_EQ(backups(), (std::vector<std::string>{"IZ240315.001", "IZ240315.002"}));
    std::ifstream older(dir + "IZ240315.001");
    std::string kept;
    older >> kept;
    EXPECT_EQ(kept, "older");

    // A file that cannot be moved away is not read, and says so.
    definition("");
    dbe::DBUSEAREA(true, "", dir + "QVI.DBF", "INX", false, false);
    ASSERT_TRUE(REC_LOCK(1));
    // A file under /proc can be read but not moved or removed, not even by root, so the move fails
    // whoever runs the test.
    dbe::fieldPut("IInhalt", xb::Value::memo("[STEUERUNG]\r\nix_Dateiname:=\"/proc/version\"\r\n"));
    DBCU();
    dbe::DBCLOSEAREA();
    dbe::DBSELECTAREA("ZE");
    TerminalImportCounts n;
    EXPECT_GT(ZBuImport("ZBU.IDD", nullptr, &n), 0);
    EXPECT_TRUE(n.fileOpenFailed);
    // One entry (the log splits a long text into records), naming the file.
    const auto log = errorLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind(llr("Z3RT01") + " : ", 0), 0u);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind(llr("Z3RT01") + " : ", 0) == 0; }),
              1);
    // The path may be cut at the border between two log records, so the pieces are joined before
    // searching.
    std::string text;
    for (const auto& l : log) text += l;
    EXPECT_NE(text.find("/proc/"), std::string::npos) << text;
}

// A backup another run is taking up (its marker locked) is left to that run;
// once that run has gone without ending it, the next run books it.
TEST_F(TerminalImport, ABackupAnotherRunIsTakingUpIsLeftAlone) {
    file(rec("120324", "0800", 'B', "C0000001") + rec("120324", "1600", 'A', "C0000001"));
    // Cancels at the first call. By then the come of 08:00 is booked and the go of 16:00 is not,
    // which leaves a backup with work still to do.
    admin::setTerminalImportStepHook([](int, int) { return false; });
    ZBuImport("ZBU.IDD");
    admin::setTerminalImportStepHook({});
    ASSERT_EQ(unfinished(), (std::vector<std::string>{"IZ240315.001"}));
    const std::string marker = dir + "IZ240315.001.RUN";
    test::ChildHolder other([&] {
        // The descriptor stays open on purpose: closing it would drop the flock. LOCK_NB lets the
        // holder report a failure instead of waiting.
        const int fd = ::open(marker.c_str(), O_RDONLY);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(other.ok());
    TerminalImportCounts n;
    EXPECT_EQ(ZBuImport("ZBU.IDD", nullptr, &n), 0);
    EXPECT_EQ(n.rows, 0);
    // The return value is 0 and no rows are counted, as in a run with nothing to do; the status is
    // what tells that a backup was left to someone else.
    EXPECT_EQ(n.status, records::kExitBusy);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"1 12.03 08:00-  :   10 r"}));
    EXPECT_EQ(unfinished(), (std::vector<std::string>{"IZ240315.001"}));
    other.release();
    EXPECT_EQ(ZBuImport("ZBU.IDD", nullptr, &n), 0);
    // The come of the cancelled run is recognised, so the go closes that booking instead of a
    // second one being opened.
    EXPECT_EQ(n.alreadyBooked, 1);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"1 12.03 08:00-16:00 10 r"}));
    EXPECT_TRUE(unfinished().empty());
}

// Unattended, a booking another process holds keeps its row and the
// employee's later rows for the next run: no question waits, the others are
// booked, and once the lock is gone the next run books the rest in order.
TEST_F(TerminalImport, ALockHeldElsewhereKeepsTheRowsForTheNextRunAndNobodyIsAsked) {
    booking(1, xb::makeDate(2024, 3, 12), "08:00", nullptr, 10);
    const std::string ze = dir + "QVA2024.DBF";
    test::ChildHolder other([&] {
        dbe::DBUSEAREA(true, "", ze, "", true, false);
        // The booking made above is the first record of a new table, hence number 1.
        dbe::DBGOTO(1);
        return dbe::RLOCK();
    });
    ASSERT_TRUE(other.ok());
    // ANNA's go of 12:00 meets the lock. Her come of 13:00 has to wait as well, because booked
    // first it would find the 08:00 booking still open and close it at 13:00. BERT's record does
    // not depend on her and goes through.
    file(rec("120324", "1200", 'A', "C0000001") + rec("120324", "0800", 'B', "C0000002") +
         rec("120324", "1300", 'B', "C0000001"));
    TerminalImportCounts n;
    EXPECT_EQ(ZBuImport("ZBU.IDD", nullptr, &n), 0);
    other.release();
    // Rows kept back are not faults, so the call returns 0 and the status reports them.
    EXPECT_EQ(n.kept, 2);
    EXPECT_EQ(n.status, records::kExitKept);
    EXPECT_TRUE(screen.boxes.empty());
    EXPECT_EQ(bookings(), (std::vector<std::string>{"1 12.03 08:00-  :   10", "2 12.03 08:00-  :   55"}));
    EXPECT_EQ(unfinished(), backups());
    EXPECT_FALSE(unfinished().empty());

    TerminalImportCounts next;
    EXPECT_EQ(ZBuImport("ZBU.IDD", nullptr, &next), 0);
    EXPECT_EQ(next.kept, 0);
    // BERT's row from the first run; the two kept rows of ANNA are booked now.
    EXPECT_EQ(next.alreadyBooked, 1);
    EXPECT_EQ(next.status, records::kExitOk);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"1 12.03 08:00-12:00 10", "2 12.03 08:00-  :   55",
                                                    "1 12.03 13:00-  :   10 r"}));
    EXPECT_TRUE(unfinished().empty());
}

// From the menu: the busy window while the file is read, then the count.
TEST_F(TerminalImport, FromTheMenuTheBusyWindowThenTheCount) {
    gui::ensureApplication();
    BoxAnswerer boxes;
    gui::XbpDialog owner(gui::AppDesktop(), nullptr, gui::Point{10, 10}, gui::Size{200, 100});
    owner.create();
    file(rec("120324", "0800", 'B', "C0000001") + rec("120324", "0900", 'B', "C0000002") +
         rec("120324", "1200", 'A', "C0000001"));
    std::string busyTitle;
    admin::setTerminalImportStepHook([&](int row, int) {
        // Looking once is enough, and by row 1 the busy window is on the screen. Returning true
        // lets the import go on.
        if (row != 1) return true;
        for (QWidget* w : QApplication::allWidgets()) {
            // Skips hidden widgets, child widgets and the owner's own window, which leaves the
            // busy window.
            if (!w->isWindow() || !w->isVisible() || w == owner.widget()->window()) continue;
            busyTitle = w->windowTitle().toStdString();
            QDir().mkpath(PYX_BINARY_DIR "/screenshots");
            // The picture is for looking at; no check depends on it.
            w->grab().save(PYX_BINARY_DIR "/screenshots/terminal_import_busy.png");
        }
        return true;
    });
    TerminalImportCounts n;
    EXPECT_EQ(ZBuImport("ZBU.IDD", &owner, &n), 0);
    EXPECT_EQ(n.rows, 3);
    EXPECT_EQ(busyTitle, xb::cp850ToUtf8(llr("Z3RT01")));
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_EQ(boxes.texts.back(), "3 " + xb::cp850ToUtf8(llr("Z3RT06")) + "!");
    EXPECT_EQ(bookings(), (std::vector<std::string>{"1 12.03 08:00-12:00 10 r", "2 12.03 09:00-  :   55"}));
}

// As a user with right 71 at level 2 chooses the entry of key in the main
// menu of main: the entry reaches its function by the registered name.
void chooseInMainMenu(gui::XbpDialog& main, const char* key) {
    admin::registerFolder();
    std::string rights = "////" + std::string(96, '0');
    // Index 70 is right 71, counted from 1 over the whole string of 100 characters including the
    // four slashes.
    rights[70] = '2';
    xb::declarePublic("vUserZR", xb::Value(rights));
    xb::declarePublic("vSysZR", xb::Value(rights));
    // Not a supervisor, so the entry has to be enabled through the right set above.
    xb::declarePublic("Supervisor", xb::Value(false));
    gui::SetAppWindow(&main);
    gui::XbpMenuBar* bar = gui::menuBar(&main);
    ASSERT_NE(bar, nullptr);
    app::Z_HPTMNU(bar);
    gui::XbpMenu* menu = nullptr;
    int item = 0;
    // Searches the submenus of the bar and stops at the first match. Whatever follows a tab in the
    // caption is cut off before comparing, and entries of the bar without a submenu are passed
    // over.
    for (int m = 1; m <= bar->numItems() && !item; ++m) {
        gui::XbpMenu* sub = bar->getItem(m)->submenu;
        for (int i = 1; sub && i <= sub->numItems() && !item; ++i)
            if (const std::string& c = sub->getItem(i)->caption; c.substr(0, c.find('\t')) == llr(key)) {
                menu = sub;
                item = i;
            }
    }
    // In a helper an ASSERT leaves just this function. The test itself goes on, and its checks on
    // boxes and bookings then fail too.
    ASSERT_GT(item, 0);
    ASSERT_TRUE(menu->isItemEnabled(item));
    // Runs the entry's code block with the item number and menu, without needing a mouse or key
    // event.
    menu->getItem(item)->block(item, xb::Value(), menu);
    // The dialog is a local variable of the calling test, so the global pointer to it must not
    // remain.
    gui::SetAppWindow(nullptr);
    for (const char* v : {"vUserZR", "vSysZR", "Supervisor"}) xb::releasePublic(v);
}

// The busy window comes up over the main window, then the box with the count.
TEST_F(TerminalImport, TheMainMenuEntryShowsTheBusyWindowThenTheCount) {
    gui::ensureApplication();
    admin::registerFolder();
    // The entry has to lead to the registered import and not to a default.
    EXPECT_FALSE(app::isDefaultEntry("ZBuImport"));
    gui::XbpDialog main(gui::AppDesktop(), nullptr, gui::Point{10, 10}, gui::Size{460, 330});
    main.create();

    file(rec("120324", "0800", 'B', "C0000001") + rec("120324", "0900", 'B', "C0000002") +
         rec("120324", "1200", 'A', "C0000001"));
    BoxAnswerer boxes;
    std::string busyTitle;
    bool overMain = false, withCancel = false;
    std::string busyText;
    // A value the hook must overwrite: expecting 0 later also proves that the hook ran for row 1.
    size_t boxesBefore = 99;
    admin::setTerminalImportStepHook([&](int row, int) {
        if (row != 1) return true;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w == main.widget()->window()) continue;
            busyTitle = w->windowTitle().toStdString();
            // The busy window has to belong to the main window, not just be visible beside it.
            overMain = w->parentWidget() && w->parentWidget()->window() == main.widget()->window();
            for (auto* b : w->findChildren<QPushButton*>()) withCancel = withCancel || b->isVisible();
            if (auto* m = w->findChild<QPlainTextEdit*>()) busyText = m->toPlainText().toStdString();
        }
        boxesBefore = boxes.texts.size();
        return true;
    });
    chooseInMainMenu(main, "ZE06MP02_I");
    // The lambda refers to variables of this test, so it is taken out as soon as the choice is
    // done.
    admin::setTerminalImportStepHook({});

    EXPECT_EQ(busyTitle, xb::cp850ToUtf8(llr("Z3RT01")));
    EXPECT_TRUE(overMain);
    EXPECT_TRUE(withCancel);
    EXPECT_EQ(busyText, xb::cp850ToUtf8(llr("Z3RT04")) + "...");
    EXPECT_EQ(boxesBefore, 0u);  // the count comes after the busy window
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"3 Sätze verarbeitet!"});
    EXPECT_EQ(bookings(), (std::vector<std::string>{"1 12.03 08:00-12:00 10 r", "2 12.03 09:00-  :   55"}));
    EXPECT_EQ(lte("ANNA"), xb::makeDate(2024, 3, 12));
    EXPECT_EQ(lte("BERT"), xb::makeDate(2024, 3, 12));
}

// Before the terminal has written anything the box names the file looked
// for, and nothing else: the file is no work area.
TEST_F(TerminalImport, TheMainMenuEntryWithoutARecordFileNamesTheFileItLookedFor) {
    gui::ensureApplication();
    // Makes sure there is no record file; remove() does not mind if none exists.
    std::filesystem::remove(dir + "MELDUNG.BDE");
    gui::XbpDialog main(gui::AppDesktop(), nullptr, gui::Point{10, 10}, gui::Size{460, 330});
    main.create();
    BoxAnswerer boxes;
    chooseInMainMenu(main, "ZE06MP02_I");
    // Comparing the whole list also rules out a second box, such as a count after the message.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Die Datei wurde nicht gefunden: " + dir + "MELDUNG.BDE"});
    EXPECT_TRUE(bookings().empty());
}

TEST_F(TerminalImport, TheYearAfterIZ) {
    struct Case {
        const char* param;
        // These are years, and they differ on 1 January alone.
        int today, yesterday, year;
    };
    // A year after /IZ is taken from 2001 up to today's: 2023 and 2001 are kept, while 2025 and
    // 1999 fall back to 2024. Without a year yesterday's counts, so "/IZ" on 1 January 2024 gives
    // 2023, where the last records belong; "/IZ2024" on that day still gives 2024.
    for (const Case& c : std::vector<Case>{{"/IZ2025", 2024, 2024, 2024}, {"/IZ1999", 2024, 2024, 2024},
                                           {"/iz", 2024, 2024, 2024}, {"X/IZ2024", 2024, 2024, 2024},
                                           {"/IZ2023", 2024, 2024, 2023}, {"/IZ", 2024, 2023, 2023},
                                           {"/IZ2024", 2024, 2023, 2024}, {"/IZ2001", 2024, 2024, 2001}})
        EXPECT_EQ(admin::importYear(c.param, c.today, c.yesterday), c.year) << c.param;
}

}  // namespace
}  // namespace pyx::admintest
