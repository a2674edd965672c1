// Year files on real data directories: the carry-over into a new year file,
// by one workstation and by two at once, its failures, and the opening of the
// working period's tables.
#include "records/yearfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/progend.h"
#include "tables/tables_env.h"

namespace pyx::test {
namespace {

using xb::Value;

// A clock for several processes at once: its sleeps are short real ones, so
// a waiter lets the others run.
class YieldingClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return 8 * 3600; }
    xb::Date today() override { return ymd(2024, 3, 15); }
    void sleepHundredths(int) override { usleep(1000); }
};

class YearFilesTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        records::installYearCarryOvers();
    }

    // Appends rows to the year file of the table (created without carry-over),
    // each row given as field values by name; a row with "DELETED" is marked.
    void fill(int (*use)(bool, const OpenArgs&), const std::string& period,
              const std::vector<std::map<std::string, Value>>& rows) {
        int area = 0;
        ASSERT_GT(use(true, {.cBase = period, .cSelect = "0", .nArea = &area}), 0);
        for (const auto& row : rows) {
            ASSERT_TRUE(ADD_REC(1));
            for (const auto& [name, v] : row) {
                if (name == "DELETED")
                    dbe::DBDELETE();
                else
                    dbe::fieldPut(name, v);
            }
            DBCU();
        }
        use(false, {.nArea = area});
    }
    static std::map<std::string, Value> appointment(int user, xb::Date from, xb::Date to) {
        return {{"A", Value(UCod(user) + DCOD(to))}, {"B", Value(CODBEZNR(100 + user) + DCOD(from))}};
    }
    // Field values of every visible record of the table open in the current area.
    static std::vector<std::string> column(const char* field) {
        std::vector<std::string> v;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) {
            const Value f = dbe::fieldGet(field);
            v.push_back(f.isNum() ? xb::str(f) : f.isDate() ? xb::dtos(f.date()) : f.str());
        }
        std::sort(v.begin(), v.end());
        return v;
    }
    std::vector<std::string> stray() const {
        std::vector<std::string> v;
        for (const auto& f : files())
            if (f.find('~') != std::string::npos) v.push_back(f);
        return v;
    }
    // The system-parameter record with the archive status.
    void archiveStatus(double prjars) {
        dbe::DBCREATE(dir + "QVX.DBF", Structure{{"PRJARS", 'N', 2, 0}, {"PRJBVS", 'N', 3, 0}});
        dbe::DBUSEAREA(true, "", dir + "QVX.DBF", "", false);
        dbe::DBAPPEND();
        dbe::fieldPut("PRJARS", Value(prjars));
        dbe::DBCOMMIT();
        dbe::DBCLOSEAREA();
    }
};

TEST_F(YearFilesTest, AppointmentsEndingThisYearOrLaterAreCarriedIntoTheNewYear) {
    fill(SE_USE, "2023",
         {appointment(1, ymd(2023, 12, 1), ymd(2023, 12, 31)),   // ended: stays behind
          appointment(2, ymd(2023, 12, 20), ymd(2024, 1, 1)),    // runs into the new year
          appointment(3, ymd(2023, 5, 1), ymd(2025, 6, 30)),     // runs on for longer
          [] {
              auto r = appointment(4, ymd(2023, 7, 1), ymd(2024, 8, 1));
              r["DELETED"] = Value(true);  // marked deleted: hidden, not carried
              return r;
          }()});
    ASSERT_EQ(SE_USE(true), TOR_CREATED);
    EXPECT_EQ(dbe::LASTREC(), 2);
    EXPECT_EQ(column("A"), (std::vector<std::string>{UCod(2) + DCOD(ymd(2024, 1, 1)), UCod(3) + DCOD(ymd(2025, 6, 30))}));
    EXPECT_TRUE(dbe::DBSEEK(Value(UCod(3))));  // the new file's indexes hold the carried rows
    SE_USE();
    // The previous year keeps its rows.
    ASSERT_EQ(SE_USE(true, {.cBase = "2023"}), TOR_OPENED);
    EXPECT_EQ(column("A").size(), 3u);
    SE_USE();
    EXPECT_TRUE(stray().empty());
}

TEST_F(YearFilesTest, SubjectsBelowTheArchiveStatusAreCarried) {
    std::vector<std::map<std::string, Value>> subjects;
    for (int status = 0; status <= 4; ++status)
        subjects.push_back({{"NR", Value(10 + status)}, {"BEZ", Value("S" + std::to_string(status))},
                            {"REIHUNG", Value(status)}});
    struct Case {
        double prjars;  // < 0: no system-parameter record (archive status 99)
        std::vector<std::string> carried;
    };
    const std::vector<Case> cases = {
        {1, {}},
        {3, {"10", "11", "12"}},
        {-1, {"10", "11", "12", "13", "14"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prjars);
        for (const auto& f : files()) std::filesystem::remove(dir + f);
        if (c.prjars >= 0) archiveStatus(c.prjars);
        fill(BZ_USE, "2023", subjects);
        ASSERT_EQ(BZ_USE(true), TOR_CREATED);
        std::vector<std::string> nr;
        for (auto& s : column("NR")) nr.push_back(xb::alltrim(s));
        EXPECT_EQ(nr, c.carried);
        BZ_USE();
    }
}

TEST_F(YearFilesTest, ModelAssignmentsStillValidInTheNewYearAreCarried) {
    int area = 0;
    ASSERT_EQ(MK_USE(true, {.cBase = ymd(2023, 6, 1), .nArea = &area}), TOR_CREATED);
    for (auto [id, bis] : {std::pair{"ANNA", ymd(2023, 12, 31)}, {"BOB ", ymd(2024, 1, 31)}, {"CARL", ymd(2030, 1, 1)}}) {
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("ID", Value(id));
        dbe::fieldPut("VON", Value(ymd(2023, 1, 1)));
        dbe::fieldPut("BIS", Value(bis));
        DBCU();
    }
    MK_USE(false, {.nArea = area});
    // 29 February of a leap year reaches back to 28 February of the year before.
    ASSERT_EQ(MK_USE(true, {.cBase = ymd(2024, 2, 29)}), TOR_CREATED);
    EXPECT_EQ(column("ID"), (std::vector<std::string>{"BOB ", "CARL"}));
    EXPECT_TRUE(dbe::DBSEEK(Value("CARL"), true));
    MK_USE();
}

TEST_F(YearFilesTest, TheFirstYearOfUseStartsEmpty) {
    EXPECT_EQ(SE_USE(true), TOR_CREATED);
    EXPECT_EQ(dbe::LASTREC(), 0);
    SE_USE();
    EXPECT_EQ(BZ_USE(true), TOR_CREATED);
    EXPECT_EQ(dbe::LASTREC(), 0);
}

TEST_F(YearFilesTest, APreviousYearThatCannotBeOpenedFailsTheCarryOverAndTheNextOpenTriesAgain) {
    fill(SE_USE, "2023", {appointment(2, ymd(2023, 12, 20), ymd(2024, 1, 1))});
    {
        Holder elsewhere(dir + "QVB2023.DBF", Holder::Mode::Exclusive);
        ASSERT_TRUE(elsewhere.ok());
        EXPECT_EQ(SE_USE(true), TOR_CARRYFAIL);
        EXPECT_FALSE(exists("QVB2024.DBF"));
        EXPECT_TRUE(stray().empty());
    }
    ASSERT_EQ(SE_USE(true), TOR_CREATED);
    EXPECT_EQ(dbe::LASTREC(), 1);
}

TEST_F(YearFilesTest, ACarryOverThatFailsHalfWayLeavesNoYearFile) {
    std::vector<std::map<std::string, Value>> many;
    for (int u = 1; u <= 400; ++u) many.push_back(appointment(u, ymd(2023, 12, 1), ymd(2024, 2, 1)));
    fill(SE_USE, "2023", many);
    // The disk fills up while the copy runs: a file may grow only so far.
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        _exit(SE_USE(true) == TOR_CARRYFAIL ? 0 : 1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_FALSE(exists("QVB2024.DBF"));
    EXPECT_TRUE(stray().empty());
    ASSERT_EQ(SE_USE(true), TOR_CREATED);
    EXPECT_EQ(dbe::LASTREC(), 400);
}

// Child processes that open the new year at the same moment; each reports
// its open result and the rows it then sees.
std::vector<std::pair<int, int>> openAtOnce(int children) {
    int go[2], back[2];
    EXPECT_EQ(pipe(go), 0);
    EXPECT_EQ(pipe(back), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < children; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            static YieldingClock clock;
            xb::setClock(&clock);
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1);
            const int r = SE_USE(true);
            const int n = r > 0 ? int(dbe::LASTREC()) : -1;
            char msg[32];
            const int len = snprintf(msg, sizeof msg, "%d %d\n", r, n);
            (void)!write(back[1], msg, size_t(len));
            _exit(0);
        }
        pids.push_back(pid);
    }
    close(go[0]);
    close(back[1]);
    close(go[1]);  // every child starts now
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(back[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(back[0]);
    for (pid_t p : pids) waitpid(p, nullptr, 0);
    std::vector<std::pair<int, int>> res;
    std::istringstream in(out);
    int r, rows;
    while (in >> r >> rows) res.emplace_back(r, rows);
    return res;
}

TEST_F(YearFilesTest, WorkstationsOpeningTheNewYearAtOnceGetOneCarryOverAndNoDuplicateRows) {
    std::vector<std::map<std::string, Value>> rows;
    for (int u = 1; u <= 60; ++u) rows.push_back(appointment(u, ymd(2023, 11, 1), ymd(2024, 1, 15)));
    fill(SE_USE, "2023", rows);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const auto& f : files())
            if (f.rfind("QVB2024", 0) == 0 || f.rfind("QVC2024", 0) == 0) std::filesystem::remove(dir + f);
        const auto res = openAtOnce(3);
        ASSERT_EQ(res.size(), 3u);
        int created = 0;
        for (auto [r, n] : res) {
            EXPECT_GT(r, 0);
            EXPECT_EQ(n, 60);  // no workstation ever sees a half-filled or doubled year
            created += r == TOR_CREATED;
        }
        EXPECT_EQ(created, 1);
        ASSERT_EQ(SE_USE(true), TOR_OPENED);
        const auto a = column("A");
        EXPECT_EQ(std::set<std::string>(a.begin(), a.end()).size(), 60u);
        SE_USE();
        EXPECT_TRUE(stray().empty());
    }
}

// Whether a process waits for the lock on the lock file (its inode in /proc/locks).
bool someoneWaitsFor(const std::string& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return false;
    const std::string ino = ":" + std::to_string(st.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line))
        if (line.find("->") != std::string::npos && line.find(ino) != std::string::npos) return true;
    return false;
}

TEST_F(YearFilesTest, ACreatorThatWaitedForTheLockFindsTheYearMadeAndCopiesNothing) {
    fill(SE_USE, "2023", {appointment(2, ymd(2023, 12, 20), ymd(2024, 1, 1)),
                          appointment(3, ymd(2023, 12, 20), ymd(2024, 1, 2))});
    int go[2], back[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(back), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(go[1]);
        close(back[0]);
        char c;
        (void)!read(go[0], &c, 1);  // once the lock is held here (a forked child shares no lock then)
        const int r = SE_USE(true);
        const int n = r > 0 ? int(dbe::LASTREC()) : -1;
        const std::string msg = std::to_string(r) + " " + std::to_string(n);
        (void)!write(back[1], msg.data(), msg.size());
        _exit(0);
    }
    close(go[0]);
    close(back[1]);
    auto held = std::make_unique<records::YearCreationLock>(dir, "QVB2024");
    ASSERT_TRUE(held->ok());
    (void)!write(go[1], "g", 1);
    close(go[1]);
    bool waiting = false;
    for (int i = 0; i < 10000 && !(waiting = someoneWaitsFor(dbe::resolveFile(dir + "QVB2024.LCK"))); ++i)
        usleep(1000);
    EXPECT_TRUE(waiting);
    // Meanwhile the year is made elsewhere, with one row of its own (here
    // without a carry-over, which would wait for the lock held above).
    setCarryOver(CarryTable::SE, {});
    {
        int area = 0;
        ASSERT_EQ(SE_USE(true, {.cBase = "2024", .cSelect = "0", .nArea = &area}), TOR_CREATED);
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("A", Value("MADE   "));
        DBCU();
        SE_USE(false, {.nArea = area});
    }
    // The previous year is out of reach now: a creator that still copied
    // would fail its carry-over.
    Holder previousYear(dir + "QVB2023.DBF", Holder::Mode::Exclusive);
    ASSERT_TRUE(previousYear.ok());
    held.reset();
    char buf[64] = {};
    ASSERT_GT(read(back[0], buf, sizeof buf - 1), 0);
    close(back[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_STREQ(buf, "1 1");
    EXPECT_TRUE(stray().empty());
}

// ---- The working period -----------------------------------------------------

TEST_F(YearFilesTest, TheWorkingPeriodOfTodayIsOpenedAndCarriedOver) {
    fill(SE_USE, "2023", {appointment(2, ymd(2023, 12, 20), ymd(2024, 1, 1))});
    EXPECT_EQ(AUFPYX(clock.day), TOR_CREATED);
    EXPECT_EQ(PeriName, "2024");
    EXPECT_TRUE(AktPeri);
    EXPECT_EQ(dbe::ALIAS(3), "ZE");
    EXPECT_EQ(dbe::ALIAS(4), "SE");
    EXPECT_EQ(dbe::ALIAS(5), "BZ");
    dbe::DBSELECTAREA(4);
    EXPECT_EQ(dbe::LASTREC(), 1);
    EXPECT_TRUE(box.shown.empty());
    // A date inside the open period reopens nothing.
    EXPECT_FALSE(ZEUSENEU(ymd(2024, 12, 31)));
}

TEST_F(YearFilesTest, APastYearWithoutTablesIsSaidPlainlyAndTodaysTablesOpen) {
    // The working period is 2023, whose tables exist.
    for (auto use : {ZE_USE, SE_USE, BZ_USE}) {
        ASSERT_GT(use(true, {.cBase = "2023"}), 0);
        dbe::DBCLOSEAREA();
    }
    EXPECT_EQ(AUFPYX(ymd(2023, 5, 1)), TOR_OPENED);
    EXPECT_FALSE(AktPeri);
    // 2022 has no bookings file, and a past year's is never created: no
    // question whether to end the program over a file that never was.
    std::vector<std::string> infos;
    records::setYearFileDialogs({{}, {}, [&](gui::XbpWindow*, const std::string&, const std::string& x) {
                                     infos.push_back(x);
                                 }});
    EXPECT_EQ(AUFPYX(ymd(2022, 5, 1)), 0);
    EXPECT_TRUE(box.shown.empty());
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find(" 2022."), std::string::npos) << infos[0];
    EXPECT_FALSE(exists("QVA2022.DBF"));
    EXPECT_EQ(PeriName, "2024");
    EXPECT_TRUE(AktPeri);
    for (auto [area, file] : {std::pair{3, "QVA2024"}, {4, "QVB2024"}, {5, "QVD2024"}}) {
        dbe::DBSELECTAREA(area);
        EXPECT_NE(dbe::workspace().area().fileName().find(file), std::string::npos) << area;
    }
    // ZEUSENEU to the past year: it failed, so false.
    EXPECT_FALSE(ZEUSENEU(ymd(2022, 5, 1)));
    EXPECT_EQ(infos.size(), 2u);
    records::setYearFileDialogs({});
}

TEST_F(YearFilesTest, FailuresOfTheWorkingPeriodsTables) {
    // A bookings index of the current period that cannot be opened nor
    // built again (a directory in its place): -3.3, nothing shown. A damaged
    // one is built again.
    ASSERT_EQ(ZE_USE(true), TOR_CREATED);
    ZE_USE();
    const std::string index = dbe::resolveFile(dir + "QVA2024.NTX");
    std::filesystem::remove(index);
    std::filesystem::create_directory(index);
    const double r = AUFPYX(clock.day);
    EXPECT_NEAR(r, -3.3, 1e-9);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(exists("QVB2024.DBF"));  // nothing else opened
    std::filesystem::remove(index);

    // Appointments that cannot open: -4.0, the subjects opened all the same.
    SE_CREAT(dir + "QVB2024.DBF");
    {
        Holder elsewhere(dir + "QVB2024.DBF", Holder::Mode::Exclusive);
        EXPECT_NEAR(AUFPYX(clock.day), -4.0, 1e-9);
    }
    EXPECT_EQ(dbe::ALIAS(5), "BZ");

    // Subjects that cannot open end the program with their error number.
    BZ_USE(false);
    const pid_t pid = fork();
    if (pid == 0) {
        Holder elsewhere(dir + "QVD2024.DBF", Holder::Mode::Exclusive);
        std::string shown;
        records::setYearFileDialogs({{}, [&](gui::XbpWindow*, const std::string& t, const std::string& x) {
                                         shown = t + "|" + x;
                                     }});
        records::ProgEndHooks h;
        h.releaseWorkstation = [] {};
        h.quit = [&](int status) {
            const bool boxOk = shown.find("(2024)/-5.0") != std::string::npos;
            _exit(boxOk ? 40 + status : 99);
        };
        records::setProgEndHooks(h);
        AUFPYX(clock.day);
        _exit(98);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    // Held by another workstation: nothing is damaged, the run may be repeated.
    EXPECT_EQ(WEXITSTATUS(st), 40 + records::kExitKept);
}

// A past year's bookings file that is there but does not open: the question
// names it, and Yes ends the program normally.
TEST_F(YearFilesTest, YesToThePastPeriodQuestionEndsTheProgramNormally) {
    { std::ofstream(dir + "QVA2021.DBF", std::ios::binary) << "garbage"; }
    const pid_t pid = fork();
    if (pid == 0) {
        box.answers = {XBPMB_RET_YES};
        records::setYearFileDialogs({[](gui::XbpWindow*, const std::string&, const std::string& x) {
            if (x.rfind("QVA2021.DBF ", 0) != 0) _exit(97);
            return true;
        }});
        records::ProgEndHooks h;
        h.saveSettings = [] {};
        h.releaseWorkstation = [] {};
        h.quit = [](int status) { _exit(40 + status); };
        records::setProgEndHooks(h);
        AUFPYX(ymd(2021, 1, 1));
        _exit(99);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 40);
}

}  // namespace
}  // namespace pyx::test
