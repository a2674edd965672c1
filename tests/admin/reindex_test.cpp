// The maintenance run: every table of the current period packed and
// reindexed, the workstation registry and the mailbox tidied, failures
// reported, and the program ended through its end routine.
#include "admin/reindex.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <fstream>

#include <signal.h>
#include <sys/prctl.h>

#include <gmock/gmock.h>

#include "admin_env.h"
#include "app/appsys.h"
#include "dialogs/confirm.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "records/progend.h"
#include "support/child_holder.h"
#include "system/winsvc.h"
#include "tables/groups.h"
#include "tables/store.h"
#include "ui/modalloop.h"

namespace pyx::admintest {
namespace {

using admin::ReindexSink;
using admin::runReindex;

// What one run left behind, filled by the callbacks that run() hands to runReindex. Status texts
// are all kept in order, while the protocol holds just the last text passed.
struct RunSeen {
    int result = 0;
    std::vector<std::string> status;
    std::string protocol;
    int questions = 0;
};

// Reads byte for byte, without line-end conversion, so two results can be compared to show that a
// table did not change. A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Fixture for the maintenance run: seedAll() lays out the tables, run() executes and records,
// live() and indexesMatch() look at the files afterwards.
class Reindex : public AdminTest {
protected:
    // The base set-up comes first, as the clock and the data directory belong to it. Retention
    // starts at 0, the setting under which no message is deleted for its age, so tests that seed
    // old messages keep them.
    void SetUp() override {
        AdminTest::SetUp();
        today = clock.day;
        xz_WfSvTge = 0;
    }
    // The hook installed by the failing-pack test captures that test's local variables by
    // reference. It has to be gone before another test packs a table.
    void TearDown() override {
        dbe::testhooks::packWritten = nullptr;
        AdminTest::TearDown();
    }

    // The sink's callbacks refer to the local r, which is sound because runReindex uses them while
    // this function is still active. Afterwards all work areas are closed, so the checks reopen
    // the files from disk.
    RunSeen run(std::function<bool(int)> retry = {}) {
        RunSeen r;
        ReindexSink s;
        s.status = [&](const std::string& t) { r.status.push_back(t); };
        s.protocol = [&](const std::string& t) { r.protocol = t; };
        // The question number passed to retry starts at 1. With no retry given, the comma
        // expression still counts the question but answers false, so an unexpected question ends
        // the run and also shows up in the count.
        s.retryWorkstations = [&] { return retry ? retry(++r.questions) : (++r.questions, false); };
        r.result = runReindex(s);
        dbe::DBCLOSEALL();
        return r;
    }

    // Every table the run covers, each with deleted rows.
    void seedAll() {
        // A single station dated today, so the age limit does not remove it and the registry still
        // has its row after the run.
        makeRegistry({station("WS1", "PYX", 1, false, today)});
        auto a = [](const std::string& s) { return Row{{"A", xb::Value(s)}}; };
        auto stored = [](const std::string& id) { return Row{{"IID", xb::Value(id)}}; };
        // The last argument lists the rows to mark deleted, counted from 1: {2} marks ZBU.IDD, so
        // PYX.INI and OLD.LST must remain.
        fill(IN_USE, std::nullopt, {stored("PYX.INI"), stored("ZBU.IDD"), stored("OLD.LST")}, {2});
        fill(VC_USE, std::nullopt,
             {{{"ArbPlatz", xb::Value("WS2")}, {"IID", xb::Value("PYX.INI")}},
              {{"ArbPlatz", xb::Value("WS1")}, {"IID", xb::Value("PYX.INI")}}},
             {1});
        // The keys are deliberately out of order. With row 2 deleted, EEEEE, DDDDD, AAAAA, CCCCC
        // must remain; a run that sorted the table instead of packing it would yield AAAAA first.
        fill(UW_use, std::nullopt, {a("EEEEE"), a("BBBBB"), a("DDDDD"), a("AAAAA"), a("CCCCC")}, {2});
        fill(SE_USE, "2024", {{{"A", xb::Value("SE3")}, {"B", xb::Value("b3")}},
                              {{"A", xb::Value("SE1")}, {"B", xb::Value("b1")}},
                              {{"A", xb::Value("SE2")}, {"B", xb::Value("b2")}}}, {1});
        // Two rows go, the first and the third (ZE5 and ZE4). This leaves ZE1, ZE2, ZE3, so the
        // pack has to close a gap at the start and another in the middle.
        fill(ZE_USE, "2024", {a("ZE5"), a("ZE1"), a("ZE4"), a("ZE2"), a("ZE3")}, {1, 3});
        fill(BZ_USE, "2024", {{{"NR", xb::Value(30)}, {"BEZ", xb::Value("Drei")}},
                              {{"NR", xb::Value(10)}, {"BEZ", xb::Value("Eins")}},
                              {{"NR", xb::Value(20)}, {"BEZ", xb::Value("Zwei")}}}, {2});
        auto user = [](const std::string& id, int b) {
            return Row{{"ID", xb::Value(id)}, {"B", xb::Value(b)}, {"NAME", xb::Value(id)}};
        };
        // ABCD is the user whose booking info table is seeded below. The rows //// and ZZZZ have
        // none, which lets a test check that the run creates no file for them. MMMM is the deleted
        // row.
        fill(UD_USE, std::nullopt, {user("////", 0), user("ZZZZ", 9), user("ABCD", 1), user("MMMM", 5)}, {4});
        fill(BI_USE, "ABCD2024", {{{"NR", xb::Value("003")}}, {{"NR", xb::Value("001")}}, {{"NR", xb::Value("002")}}},
             {1});
        auto msg = [](int o, const std::string& box, const std::string& date) {
            return Row{{"MsgO", xb::Value(o)}, {"MsgD", xb::Value(box)}, {"MsgDate", xb::Value(date)}};
        };
        fill(NA_USE, std::nullopt, {msg(1, "E", "20240101"), msg(2, "E", "20240102"), msg(1, "A", "20230101")}, {2});
    }

    // The live rows' values of a field in physical order; fails on a row
    // still marked deleted.
    std::vector<std::string> live(const std::string& file, const std::string& field) {
        // Numbers are turned into whole-number text and strings lose their trailing blanks, so
        // both kinds of field can be compared with plain string lists.
        std::vector<std::string> out;
        for (auto& r : rowsOf(file, true)) {
            EXPECT_FALSE(r.at("*DELETED").logical()) << file;
            const xb::Value& v = r.at(field);
            out.push_back(v.isNum() ? std::to_string(int(v.num())) : xb::rtrim(v.str()));
        }
        return out;
    }

    // Each index of the table, reopened, holds every record once in key order.
    void indexesMatch(const OpenFn& use, std::optional<std::string> base, int64_t n) {
        // The open function stores the work area number here through the pointer, and the number
        // is needed again to call it with false at the end. Without lCreate a missing table fails
        // the assertion and is not made anew.
        int area = 0;
        OpenArgs a;
        a.cBase = base;
        a.lCreate = false;
        a.nArea = &area;
        ASSERT_GT(use(true, a), 0);
        ASSERT_GT(dbe::ORDCOUNT(), 0);
        // Orders are numbered from 1. Each is put in focus before the walk, so that DBGOTOP and
        // DBSKIP follow that index and not the physical sequence.
        for (int i = 1; i <= dbe::ORDCOUNT(); ++i) {
            dbe::ordSetFocus(i);
            EXPECT_TRUE(dbe::ordCheck(i).ok) << dbe::ordCheck(i).problem;
            int64_t seen = 0;
            // The count alone would not prove completeness. With n = 2, an index listing record 1
            // twice gives seen = 2, but the set then holds one record number and the second check
            // fails.
            std::set<int64_t> recs;
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                ++seen;
                recs.insert(dbe::RECNO());
            }
            EXPECT_EQ(seen, n) << dbe::ORDBAGNAME(i);
            EXPECT_EQ(int64_t(recs.size()), n);
        }
        OpenArgs c;
        c.nArea = area;
        use(false, c);
    }

    // Day of the test clock. Ages are built from its day number, so a row 91 days old is dated
    // today.jd - 91 whatever day the clock shows.
    xb::Date today;
};

TEST_F(Reindex, EveryTableIsPackedItsOrderKeptAndItsIndexesRebuilt) {
    seedAll();
    // Any non-zero value will do: the check after the run that it is 0 shows that the run resets
    // it.
    c_UsrNr = 7;
    RunSeen r = run();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.questions, 0);
    EXPECT_EQ(c_UsrNr, 0);
    // The expected lists are the seeded rows minus the deleted ones, in their original sequence.
    // Comparing whole lists catches a lost row, a surviving deleted one and a changed order alike.
    EXPECT_EQ(live("QVI.DBF", "IID"), (std::vector<std::string>{"PYX.INI", "OLD.LST"}));
    EXPECT_EQ(live("QVV.DBF", "IID"), (std::vector<std::string>{"PYX.INI"}));
    EXPECT_EQ(live("QVW.DBF", "A"), (std::vector<std::string>{"EEEEE", "DDDDD", "AAAAA", "CCCCC"}));
    EXPECT_EQ(live("QVB2024.DBF", "A"), (std::vector<std::string>{"SE1", "SE2"}));
    EXPECT_EQ(live("QVA2024.DBF", "A"), (std::vector<std::string>{"ZE1", "ZE2", "ZE3"}));
    EXPECT_EQ(live("QVD2024.DBF", "NR"), (std::vector<std::string>{"30", "20"}));
    EXPECT_EQ(live("QVC.DBF", "ID"), (std::vector<std::string>{"////", "ZZZZ", "ABCD"}));
    EXPECT_EQ(live("ABCD2024.DBF", "NR"), (std::vector<std::string>{"001", "002"}));
    EXPECT_EQ(live("QVN.DBF", "MSGDATE"), (std::vector<std::string>{"20240101", "20230101"}));
    EXPECT_EQ(live("PYX.DBF", "ARBPLATZ"), (std::vector<std::string>{"WS1"}));
    EXPECT_FALSE(exists("////2024.DBF"));
    EXPECT_FALSE(exists("ZZZZ2024.DBF"));  // a user without booking infos gets no file

    // Each count is the number of live rows left in that table, for example 5 - 2 = 3 for the time
    // bookings. An index still pointing at a removed record would not match it.
    indexesMatch(IN_USE, std::nullopt, 2);
    indexesMatch(VC_USE, std::nullopt, 1);
    indexesMatch(UW_use, std::nullopt, 4);
    indexesMatch(SE_USE, "2024", 2);
    indexesMatch(ZE_USE, "2024", 3);
    indexesMatch(BZ_USE, "2024", 2);
    indexesMatch(UD_USE, std::nullopt, 3);
    indexesMatch(BI_USE, "ABCD2024", 2);
    indexesMatch(NA_USE, std::nullopt, 2);

    // The exact text also fixes the sequence of the tables. Lines are separated by \r\n with none
    // after the last, and tidying the registry adds no line of its own.
    EXPECT_EQ(r.protocol,
              "Reorganisation begonnen...\r\n"
              "Vorlagen bearbeitet.\r\n"
              "Vorlagenversionen bearbeitet.\r\n"
              "Arbeitsplatzberechtigungen bearbeitet.\r\n"
              "Terminbuchungen bearbeitet.\r\n"
              "Zeitbuchungen bearbeitet.\r\n"
              "Betreffe bearbeitet.\r\n"
              "Benutzer bearbeitet.\r\n"
              "Buchungsinfos bearbeitet.\r\n"
              "Postfach bearbeitet.");
    // Looked up anywhere in the list, because the texts around it are not fixed by this test. The
    // number is padded on the left, and the spaces are part of the expected text.
    EXPECT_NE(std::find(r.status.begin(), r.status.end(), "Buchungsinfos    3 wird bearbeitet"), r.status.end());
    EXPECT_EQ(r.status.back(), "Reorganisation erfolgreich beendet.");
}

// Tests both sides of the limit: a row exactly 90 days old stays and one of 91 days goes. A row
// with an empty date goes as well, and the rows that stay must have KORRENDE set.
TEST_F(Reindex, WorkstationRowsOlderThanNinetyDaysGoAndEveryOtherEndsCleanly) {
    makeRegistry({station("KEEP90", "PYX", 1, false, xb::Date{today.jd - 90}),
                  station("DROP91", "PYX", 2, false, xb::Date{today.jd - 91}),
                  station("EMPTY", "PYX", 3, false, xb::Date{}),
                  station("TODAY", "PYX", 4, false, today)});
    run();
    auto rows = rowsOf("PYX.DBF", true);
    // Must stop the test on a wrong count, since the lines below index rows[0] and rows[1].
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(xb::rtrim(rows[0].at("ARBPLATZ").str()), "KEEP90");
    EXPECT_EQ(xb::rtrim(rows[1].at("ARBPLATZ").str()), "TODAY");
    for (auto& row : rows) EXPECT_TRUE(row.at("KORRENDE").logical());
}

// Each message is written as its box letter followed by its date. The A message is 400 days old
// and survives every setting, while an E message goes once it is older than the retention.
TEST_F(Reindex, UnarchivedMessagesOlderThanTheRetentionAreDeleted) {
    const std::string yesterday = xb::dtos(xb::Date{today.jd - 1});
    const std::string before = xb::dtos(xb::Date{today.jd - 2});
    const std::string lastYear = xb::dtos(xb::Date{today.jd - 400});
    struct Case {
        int days;
        std::vector<std::string> kept;
    };
    // With 0 nothing is deleted. With 1, yesterday's message stays and the one from two days ago
    // goes. With 3, two days is still within the limit, so just the E message of 400 days goes.
    for (const Case& c : std::vector<Case>{
             {0, {"E" + lastYear, "E" + before, "E" + yesterday, "A" + lastYear, "S" + xb::dtos(today)}},
             {1, {"E" + yesterday, "A" + lastYear, "S" + xb::dtos(today)}},
             {3, {"E" + before, "E" + yesterday, "A" + lastYear, "S" + xb::dtos(today)}}}) {
        // Each case needs a fresh message table, or the rows left by the previous retention would
        // mix with the new ones. The registry is likewise rebuilt here and removed at the end of
        // the pass.
        std::filesystem::remove(dir + "QVN.DBF");
        makeRegistry();
        std::vector<Row> rows;
        // The seeding order is the same as in the expected lists, so the comparison also shows
        // that the survivors keep their order. The first character becomes MsgD and the remaining
        // eight MsgDate.
        for (std::string m : {"E" + lastYear, "E" + before, "E" + yesterday, "A" + lastYear, "S" + xb::dtos(today)})
            rows.push_back({{"MsgD", xb::Value(m.substr(0, 1))}, {"MsgDate", xb::Value(m.substr(1))}});
        fill(NA_USE, std::nullopt, rows);
        xz_WfSvTge = c.days;
        run();
        std::vector<std::string> kept;
        for (auto& row : rowsOf("QVN.DBF", true)) kept.push_back(row.at("MSGD").str() + row.at("MSGDATE").str());
        EXPECT_EQ(kept, c.kept) << "retention " << c.days;
        std::filesystem::remove(dir + "PYX.DBF");
    }
}

TEST_F(Reindex, MissingAndUnavailableTablesAreReportedAndTheRunGoesOn) {
    seedAll();
    std::filesystem::remove(dir + "QVW.DBF");      // optional: no line
    std::filesystem::remove(dir + "QVB2024.DBF");  // the period's file: a failure
    const std::string ze = dir + "QVA2024.DBF";
    // The holder opens the time bookings in shared mode and keeps them open. That is enough to
    // stop the run from working on this table, and ok() tells whether the open succeeded.
    test::ChildHolder other([&] {
        dbe::DBUSEAREA(true, "", ze, "", true, false);
        return !dbe::NETERR();
    });
    ASSERT_TRUE(other.ok());
    // Taken once the holder has the file open and before the run, so any difference found later
    // comes from the run.
    const std::string zeBefore = slurp(ze);
    RunSeen r = run();
    other.release();

    // The result counts the failed tables: the missing QVB2024.DBF and the held QVA2024.DBF. The
    // absent QVW.DBF adds neither a failure nor a line to the protocol.
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.protocol,
              "Reorganisation begonnen...\r\n"
              "Vorlagen bearbeitet.\r\n"
              "Vorlagenversionen bearbeitet.\r\n"
              "Terminbuchungen konnte nicht bearbeitet werden!\r\n"
              "Zeitbuchungen konnte nicht bearbeitet werden!\r\n"
              "Betreffe bearbeitet.\r\n"
              "Benutzer bearbeitet.\r\n"
              "Buchungsinfos bearbeitet.\r\n"
              "Postfach bearbeitet.");
    // The literal goes through xb::T because of its umlaut, so that it is compared in the same
    // character encoding as the status text.
    EXPECT_EQ(r.status.back(), xb::T("Reorganisation unvollständig!"));
    EXPECT_EQ(slurp(ze), zeBefore);
    // This table comes after both failures in the sequence, so its packed rows show that the run
    // carried on.
    EXPECT_EQ(live("QVD2024.DBF", "NR"), (std::vector<std::string>{"30", "20"}));
}

// A pack that fails part-way leaves that table as it was and is reported.
TEST_F(Reindex, APackFailingPartWayLeavesItsTableIntact) {
    seedAll();
    const std::string ze = dir + "QVA2024.DBF";
    const std::string before = slurp(ze);
    bool armed = false;
    // The hook is reached by every pack, so it throws only while armed is set. The status callback
    // below sets the flag when the text starts with "Zeitbuchungen" and clears it at the next text
    // that does not, which limits the failure to one table.
    dbe::testhooks::packWritten = [&](int64_t) {
        if (armed) throw xb::XbError(xb::EG_WRITE, "disk full", "DBPACK", 28);
    };
    // The sink is built by hand because its status callback has to steer the hook, which run()
    // does not allow for.
    RunSeen r;
    ReindexSink s;
    s.status = [&](const std::string& t) { armed = t.rfind("Zeitbuchungen", 0) == 0; };
    s.protocol = [&](const std::string& t) { r.protocol = t; };
    r.result = runReindex(s);
    dbe::DBCLOSEALL();
    EXPECT_EQ(r.result, 1);
    // The reason given with the error appears in brackets after the message. The line breaks in
    // the search text make sure it forms a line of its own.
    EXPECT_NE(r.protocol.find("\r\nZeitbuchungen konnte nicht bearbeitet werden! (disk full)\r\n"), std::string::npos)
        << r.protocol;
    // Compared as raw bytes, so even the rows marked deleted must still be there: a half-finished
    // pack may not leave a trace in the file.
    EXPECT_EQ(slurp(ze), before);
    EXPECT_EQ(live("QVD2024.DBF", "NR"), (std::vector<std::string>{"30", "20"}));
}

// Another instance keeps its workstation table open: the question repeats
// while it does; giving up touches no table.
TEST_F(Reindex, ASecondInstanceKeepsTheQuestionAndGivingUpTouchesNothing) {
    seedAll();
    const std::string pc = dir + "PYX.DBF";
    test::ChildHolder other([&] {
        dbe::DBUSEAREA(true, "", pc, "", true, false);
        return !dbe::NETERR();
    });
    ASSERT_TRUE(other.ok());
    std::map<std::string, std::string> before;
    // Maps every path to its content, after the other instance has opened its file. Comparing the
    // maps therefore finds changed, removed and newly created files.
    for (auto& e : std::filesystem::directory_iterator(dir)) before[e.path().string()] = slurp(e.path().string());
    // Questions 1 and 2 are answered with retry, question 3 with giving up, which makes three
    // questions in all.
    RunSeen r = run([](int n) { return n < 3; });
    other.release();
    EXPECT_EQ(r.result, admin::kReindexGivenUp);
    EXPECT_EQ(r.questions, 3);
    // Not even the opening line of the protocol is written, as the question comes before any work
    // on the tables.
    EXPECT_TRUE(r.protocol.empty());
    std::map<std::string, std::string> after;
    for (auto& e : std::filesystem::directory_iterator(dir)) after[e.path().string()] = slurp(e.path().string());
    EXPECT_EQ(after, before);
}

// Loads each language library in turn and looks up every key, so a text missing in just one
// language is reported with that language and key.
TEST_F(Reindex, TextsOfThisFolderAreInBothLanguages) {
    for (const char* lang : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        c_LangDll = lang;
        ASSERT_TRUE(LangDllLoad());
        for (const char* k : {"REINBEGON_I", "REINWIRDG_I", "REINNICHT_I", "REINGELUN_I", "REINKOPFZ_I",
                              "REINNURAB_I", "REINFERTI_I", "REINUNVOL_I", "A02NIN", "A02NVC", "A02NUW", "A02NSE",
                              "A02NZE", "A02NBZ", "A02NUD", "A02NBI", "A02NNA", "ZE06MP04_I", "IC_BEENDEN_TN",
                              "IC_ACHTUNG", "IC_WIEDERHOLEN", "IC_ABBRECHEN", "Z3RT01", "Z3RT02", "Z3RT03",
                              "Z3RT04", "Z3RT06", "Z3RT07", "Z3RT08", "Z3RT09", "Z3RT10", "Z3RT11",
                              "ZEXFILE06", "IC_FILNFOUND", "IC_USEERROR", "ZE06MP02_I", "ZE06MP03_I"})
            EXPECT_FALSE(llr(k).empty()) << lang << " " << k;
    }
}

// ---- The window ----------------------------------------------------------------------------
// These end the program: each runs in a fresh process of its own (the end
// routine runs once a process), which exits with the status QVEnde chose
// when everything seen matched, and 1 otherwise (with the reason on stderr).

[[noreturn]] void quitChecked(int status, const std::string& problem) {
    // The word "mismatch" is what the death tests search for on stderr, so the reason appears in
    // the failure report of the parent process.
    if (!problem.empty()) std::fprintf(stderr, "mismatch: %s\n", problem.c_str());
    // Needed before _exit, which ends the process without running destructors or exit handlers and
    // does not flush the standard streams.
    std::fflush(stderr);
    ::_exit(problem.empty() ? status : 1);
}

TEST_F(Reindex, TheWindowShowsTheProtocolAndItsCloseBoxEndsWithStatus98) {
    // In this style the test program is started again and runs this test from its beginning, so
    // the seeding above the body takes place in the new process too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    seedAll();
    auto body = [&] {
            gui::ensureApplication();
            auto seen = std::make_shared<std::vector<std::string>>();
            std::string statusText, protocolText;
            bool buttonShown = false;
            // The hooks replace the steps of the end routine and record which were taken. They
            // must be set before ZneuNtx is called, because the program ends inside that call.
            records::ProgEndHooks h;
            h.saveSettings = [seen] { seen->push_back("save"); };
            h.releaseWorkstation = [] {};
            h.showEndMessage = [seen](const records::EndMessage&) { seen->push_back("box"); };
            h.quit = [&, seen](int status) {
                std::string p;
                // After a run without failures the settings are saved and no end message is shown,
                // so the list must hold "save" alone.
                if (*seen != std::vector<std::string>{"save"}) p += " end steps";
                if (statusText != "Reorganisation erfolgreich beendet.") p += " status '" + statusText + "'";
                if (protocolText.find("Postfach bearbeitet.") == std::string::npos) p += " protocol";
                if (!buttonShown) p += " button";
                quitChecked(status, p);
            };
            records::setProgEndHooks(h);
            // Called with the window once it is up. It copies the texts while the window still
            // exists, since the quit hook compares them later, and then posts the close event for
            // the window to handle.
            setModalHook<admin::Reindizierung>([&](admin::Reindizierung& w) {
                statusText = w.oStatus->caption.str();
                protocolText = w.FeldReindex->getData().str();
                buttonShown = w.BtnFertig->widget()->isVisible();
                // QPixmap::save does not create folders, so the folder has to exist before the
                // picture is written.
                QDir().mkpath(PYX_BINARY_DIR "/screenshots");
                w.widget()->window()->grab().save(PYX_BINARY_DIR "/screenshots/reindex.png");
                gui::PostAppEvent(gui::xbeP_Close, {}, {}, &w);
            });
            admin::ZneuNtx();
    };
    // The same exit status is expected after a clean run as after one with failures, so the status
    // alone does not tell them apart; the recorded end steps do.
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(records::kExitReindexErrors),
                ::testing::Not(::testing::HasSubstr("mismatch")));
}

// Started from a main window at the top of the screen, the taller window
// is moved down so that it lies wholly on the screen, its title bar too.
TEST_F(Reindex, OverAMainWindowAtTheTopOfTheScreenTheWindowLiesOnTheScreen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    seedAll();
    auto body = [&] {
            gui::ensureApplication();
            const int screenH = MONISIZEY(0);
            // Positions count from the lower edge of the screen. On a screen 1080 high the window
            // starts at 739, and 739 + 341 = 1080 puts its upper edge exactly at the top.
            gui::XbpDialog main(gui::AppDesktop(), nullptr, gui::Point{0, screenH - 341}, gui::Size{560, 341});
            main.create();
            // Makes this the main window over which the maintenance window is placed, the
            // situation under test.
            gui::SetAppWindow(&main);
            std::string where;
            records::ProgEndHooks h;
            h.saveSettings = [] {};
            h.releaseWorkstation = [] {};
            h.showEndMessage = [](const records::EndMessage&) {};
            h.quit = [&](int status) { quitChecked(status, where); };
            records::setProgEndHooks(h);
            setModalHook<admin::Reindizierung>([&](admin::Reindizierung& w) {
                const gui::Point p = w.currentPos();
                const gui::Size s = w.currentSize();
                // p.y is the lower edge and p.y + s.h the upper one. A window 400 high left at 739
                // would reach 1139 on a screen of 1080 and be reported.
                if (p.y < 0 || p.y + s.h > MONISIZEY(p.x))
                    where = "off the screen: y " + std::to_string(p.y) + " height " + std::to_string(s.h);
                gui::PostAppEvent(gui::xbeP_Close, {}, {}, &w);
            });
            admin::ZneuNtx();
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(records::kExitReindexErrors),
                ::testing::Not(::testing::HasSubstr("mismatch")));
}

TEST_F(Reindex, ItsButtonEndsWithStatus98AfterFailures) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    seedAll();
    // The period's table is required, so its absence makes the run end with a failure.
    std::filesystem::remove(dir + "QVA2024.DBF");
    auto body = [&] {
            gui::ensureApplication();
            auto seen = std::make_shared<std::vector<std::string>>();
            std::string statusText;
            records::ProgEndHooks h;
            h.saveSettings = [seen] { seen->push_back("save"); };
            h.releaseWorkstation = [] {};
            h.showEndMessage = [seen](const records::EndMessage&) { seen->push_back("box"); };
            h.quit = [&, seen](int status) {
                std::string p;
                // The reverse of the clean run: the end message is shown and the settings are not
                // saved.
                if (*seen != std::vector<std::string>{"box"}) p += " end steps";
                if (statusText != xb::T("Reorganisation unvollständig!")) p += " status";
                quitChecked(status, p);
            };
            records::setProgEndHooks(h);
            setModalHook<admin::Reindizierung>([&](admin::Reindizierung& w) {
                statusText = w.oStatus->caption.str();
                // The event is addressed to the button itself, so the run ends by way of its
                // action and not through the window's close box.
                gui::PostAppEvent(gui::xbeP_Activate, {}, {}, w.BtnFertig);
            });
            admin::ZneuNtx();
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(records::kExitReindexErrors),
                ::testing::Not(::testing::HasSubstr("mismatch")));
}

// Giving up at the workstation question ends through the end routine too,
// as a failure, and leaves every table as it was.
TEST_F(Reindex, CancelAtTheWorkstationQuestionEndsThroughTheEndRoutine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    seedAll();
    const std::string pc = dir + "PYX.DBF";
    // The first pipe tells this process that the other one has tried to open the table, the second
    // keeps that one waiting until it may let go.
    int hold[2], go[2];
    ASSERT_EQ(pipe(hold), 0);
    ASSERT_EQ(pipe(go), 0);
    Child other([&] {
        // Also started by the re-run of this test in the ending process:
        // it must neither outlive that process nor hold its output open.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(2);
        dbe::DBUSEAREA(true, "", pc, "", true, false);
        // Written after the open attempt, so the reader on the other side cannot go on too early.
        // The read that follows blocks, and the table stays open meanwhile.
        char c = dbe::NETERR() ? 'F' : 'H';
        (void)!::write(hold[1], &c, 1);
        (void)!::read(go[0], &c, 1);
        dbe::DBCLOSEALL();
        return std::string("done");
    });
    char c = 0;
    // Waits for the holder's byte. Without it the run could start before the table is held, and
    // the question would not come up.
    ASSERT_EQ(::read(hold[0], &c, 1), 1);
    const std::string ze = slurp(dir + "QVA2024.DBF");
    auto body = [&] {
            gui::ensureApplication();
            setTonePlayer([](int, int) {});
            auto seen = std::make_shared<std::vector<std::string>>();
            int asked = 0;
            std::vector<std::string> captions;
            // Stands in for the user at each question. The captions are collected afresh every
            // time, so the later check sees the buttons of the last question and not those of
            // both.
            setSicherHook([&](const std::vector<gui::XbpPushButton*>& bs) {
                ++asked;
                captions.clear();
                for (auto* b : bs) captions.push_back(b->caption.str());
                auto* pick = asked < 2 ? bs[0] : bs[1];  // retry once, then cancel
                // Calls the button's action directly, passing the button as its own sender, just
                // as a click would lead to the chosen answer.
                pick->activate({}, {}, pick);
            });
            records::ProgEndHooks h;
            h.saveSettings = [seen] { seen->push_back("save"); };
            h.releaseWorkstation = [] {};
            h.showEndMessage = [seen](const records::EndMessage&) { seen->push_back("box"); };
            h.quit = [&, seen](int status) {
                std::string p;
                if (asked != 2) p += " asked " + std::to_string(asked);
                if (captions != std::vector<std::string>{"~Wiederholen", "~Abbrechen"}) p += " captions";
                if (*seen != std::vector<std::string>{"box"}) p += " end steps";  // no settings saved
                quitChecked(status, p);
            };
            records::setProgEndHooks(h);
            admin::ZneuNtx();
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(records::kExitReindexErrors),
                ::testing::Not(::testing::HasSubstr("mismatch")));
    (void)!::write(go[1], "g", 1);
    // The holder waits for the byte sent just before, so joining it earlier would block for ever.
    // The pipes are closed after it has finished, as it uses them until then.
    EXPECT_EQ(other.join(), "done");
    for (int f : {hold[0], hold[1], go[0], go[1]}) ::close(f);
    EXPECT_EQ(slurp(dir + "QVA2024.DBF"), ze);
}

}  // namespace
}  // namespace pyx::admintest
