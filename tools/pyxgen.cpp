// pyxgen [options] DATADIR: fills a data directory that pyxsetup made with a
// realistic organisation: user groups, employees with their default subject,
// hourly rate and rights, subjects under a few projects, appointments
// (holidays and training days) and the time bookings of every working day
// with a lunch break, changes of subject and, in the production group, the
// occasional week of night shifts across midnight; working-time models (a
// full day with a lunch break for everybody, the night shift assigned for
// the weeks of night shifts), so that timesheet lines come from the model.
//
//   --employees N   employees to add (default 12)
//   --weeks W       bookings of the last W weeks up to yesterday (default 4)
//   --year YYYY     bookings of that whole calendar year instead
//   --seed S        seed of the random choices (default 1)
//   --passwords     give every employee a password of its own and print it
//                   once; without it they share one random password that is
//                   never shown, so none of them can log in
//
// Everything goes through the system's own open functions, counters, packers
// and record writers. A directory that already holds employees is refused.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/holidays.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/resources.h"
#include "platform/xbase/rtl.h"
#include "records/counters.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "tables/period.h"
#include "tables/store.h"

namespace pyx {
namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kRightsLength = 100;

struct Failure {
    std::string message;
};
namespace fs = std::filesystem;

[[noreturn]] void fail(std::string message) { throw Failure{std::move(message)}; }

struct Options {
    std::string dir;
    int employees = 12;
    int weeks = 4;
    int year = 0;  // 0: the last weeks
    unsigned seed = 1;
    bool passwords = false;
};

// ---- The organisation -----------------------------------------------------------

// The departments. Group 1 is every employee's group, as for a user made in
// the user form, and its name says so; department d is group d + 1.
const char* const kAllGroup = "Alle Mitarbeiter";
const char* const kGroups[] = {"Verwaltung", "Entwicklung", "Produktion", "Vertrieb"};
constexpr int kProduction = 3;  // department with night shifts
int groupOf(int department) { return department + 1; }

const char* const kFirst[] = {"Anna",  "Lukas",  "Marie",  "Jonas",   "Sophie", "Felix",  "Lena",   "Paul",
                              "Julia", "Moritz", "Laura",  "Tobias",  "Clara",  "Simon",  "Hannah", "David",
                              "Eva",   "Stefan", "Nina",   "Michael", "Sarah",  "Thomas", "Katrin", "Andreas"};
const char* const kLast[] = {"Müller",  "Schmidt", "Schneider", "Fischer", "Weber",   "Meyer",  "Wagner",
                             "Becker",  "Schulz",  "Hoffmann",  "Koch",    "Richter", "Klein",  "Wolf",
                             "Schröder", "Neumann", "Schwarz",  "Braun",   "Zimmermann", "Krüger", "Hartmann",
                             "Lange",   "Werner",  "Krause"};

struct SubjectDef {
    const char* name;
    int project;  // UGNR
    int group;    // department that may book it, 0 every employee
    bool productive;
};

// Projects 100 (internal), 200-400 (customers), 900 (absences).
const SubjectDef kSubjects[] = {
    {"Allgemeine Verwaltung", 100, 1, false},  {"Buchhaltung", 100, 1, false},
    {"Personalwesen", 100, 1, false},          {"Kundenportal - Entwicklung", 200, 2, true},
    {"Kundenportal - Test", 200, 2, true},     {"Lagersystem - Entwicklung", 300, 2, true},
    {"Lagersystem - Wartung", 300, 2, true},   {"Fertigung Linie 1", 400, 3, true},
    {"Fertigung Linie 2", 400, 3, true},       {"Qualitätsprüfung", 400, 3, true},
    {"Kundenbesuche", 500, 4, true},           {"Angebote", 500, 4, false},
    {"Besprechung", 100, 0, false},            {"Schulung", 100, 0, false},
    {"Urlaub", 900, 0, false},
    // The general subject: the arrival of a user without a default subject
    // or a booking offers it by this name.
    {"Allgemein", 100, 0, false},
};
constexpr int kMeeting = 12, kTraining = 13, kHoliday = 14;

struct Employee {
    std::string id, first, last, password;
    double nr = 0;
    int group = 1;
    double rate = 0;
    std::vector<int> subjects;  // indexes into kSubjects, the first the default
    std::string code;           // UCod of nr
    int startMinute = 480;      // usual arrival
    std::set<long> away;        // day numbers of appointments
    xb::Date lastBooked;
    xb::Date nightUntil;     // last evening of a night-shift week
    std::vector<std::pair<xb::Date, xb::Date>> nightWeeks;  // Monday to Thursday of each
    bool nightOpen = false;  // last night's shift goes on after midnight
};

// ---- Helpers ------------------------------------------------------------------------

std::string cp850(const std::string& utf8) { return xb::utf8ToCp850(utf8); }

std::string hhmm(int minutes) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

// The id: first letter of the first name and three of the surname, upper
// case, ASCII; a digit replaces the last letters while it is taken.
std::string makeId(const std::string& first, const std::string& last, std::set<std::string>& taken) {
    std::string letters;
    for (const std::string& s : {first.substr(0, 1), last})
        for (unsigned char c : s)
            if (std::isalpha(c)) letters += char(std::toupper(c));
    while (letters.size() < 4) letters += 'X';
    std::string id = letters.substr(0, 4);
    for (int n = 1; taken.count(id) || id == "SUPV"; ++n) {
        const std::string num = std::to_string(n);
        id = letters.substr(0, 4 - std::min<size_t>(num.size(), 4)) + num;
    }
    taken.insert(id);
    return id;
}

// An employee's rights string coded for the record with this id: the
// owner's id in positions 1-4, every right at level 1, and the login right
// (the last) at level 2, which admits him on every workstation.
std::string codedRights(const std::string& id) {
    std::string plain = (id + "    ").substr(0, 4);
    plain.append(kRightsLength - 5, '1');
    plain += '2';
    std::string coded;
    for (size_t i = 0; i < plain.size(); i += 10) coded += PWCOD(plain.substr(i, 10), STE(id, 1), STE(id, 2));
    return coded;
}

// Ten letters and digits, none that reads like another (0/O, 1/l/I).
std::string freshPassword(std::random_device& rd) {
    static const char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string s;
    for (int i = 0; i < 10; ++i) s += kChars[rd() % (sizeof kChars - 1)];
    return s;
}

// The stored forms of the passwords, hashed in parallel: each one costs the
// full key-derivation work on purpose.
std::vector<std::string> storedForms(const std::vector<std::string>& plain) {
    std::vector<std::string> out(plain.size());
    const unsigned n = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 8));
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < n; ++w)
        workers.emplace_back([&, w] {
            for (size_t i = w; i < plain.size(); i += n) out[i] = PWSCOD(plain[i]);
        });
    for (auto& t : workers) t.join();
    return out;
}

// The organisation's region for its public holidays.
constexpr const char* kRegionCountry = "de";
constexpr const char* kRegionState = "BY";

bool isWeekday(xb::Date d) {
    const int dow = xb::dateDow(d);
    return dow >= 2 && dow <= 6;
}

std::string year4(int y) { return std::to_string(y); }

OpenArgs yearArgs(int year, bool create, int* area = nullptr) {
    OpenArgs a;
    a.cBase = year4(year);
    a.lCreate = create;
    if (area) a.nArea = area;
    return a;
}

// ---- The generator --------------------------------------------------------------

class Generator {
public:
    explicit Generator(Options o) : o_(std::move(o)), rnd_(o_.seed) {}

    void run() {
        const auto t0 = std::chrono::steady_clock::now();
        plan();
        openUsers();
        makeGroups();
        makeSubjects();
        makeEmployees();
        makeLabelTemplate();
        makeAppointments();
        makeWorkflow();
        makeHolidays();
        makeBookings();
        makeModels();
        dbe::DBCLOSEALL();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%s: %d employees, %zu subjects, %ld appointments and %ld time bookings (%s to %s) in %.1f s\n",
                    o_.dir.c_str(), int(staff_.size()), subjectNr_.size(), appointments_, bookings_,
                    xb::dtos(from_).c_str(), xb::dtos(to_).c_str(), secs);
        if (o_.passwords) {
            std::printf("The employees' passwords (shown only this once):\n");
            for (const Employee& e : staff_) {
                std::string name = e.first + " " + e.last;
                size_t shown = 0;  // characters, not bytes
                for (unsigned char c : name) shown += (c & 0xC0) != 0x80;
                name.append(shown < 28 ? 28 - shown : 0, ' ');
                std::printf("  %-4s  %s  %s\n", e.id.c_str(), name.c_str(), e.password.c_str());
            }
        }
    }

private:
    int pick(int n) { return int(rnd_() % unsigned(n)); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rnd_) < p; }

    // The days to book and the year files they fall into.
    void plan() {
        const xb::Date today = xb::today();
        if (o_.year) {
            from_ = xb::makeDate(o_.year, 1, 1);
            to_ = xb::makeDate(o_.year, 12, 31);
            if (from_.jd == 0) fail("the year " + std::to_string(o_.year) + " is no calendar year the system can hold");
        } else {
            to_ = xb::addDays(today, -1);
            from_ = xb::addDays(today, -7 * o_.weeks);
        }
        // The current year holds the organisation even before its first
        // booking (the last weeks end yesterday, on 1 January in the last
        // year), as the program's own change of year leaves it.
        const int last = o_.year ? xb::dateYear(to_) : std::max(xb::dateYear(to_), xb::dateYear(today));
        for (int y = xb::dateYear(from_); y <= last; ++y) years_.push_back(y);
    }

    void openUsers() {
        if (UD_USE(true) != TOR_OPENED) fail("the user table does not open: is this a data directory made by pyxsetup?");
        long users = 0;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (!dbe::Deleted()) ++users;
        if (users > 2) fail("the directory already holds employees; nothing was added");
        // The subjects of the first year are open under their alias for the counters.
        if (BZ_USE(true, yearArgs(years_.front(), true)) < TOR_OPENED)
            fail("the subjects of " + year4(years_.front()) + " do not open");
    }

    void makeGroups() {
        int area = 0;
        OpenArgs a;
        a.nArea = &area;
        if (GR_USE(true, a) < TOR_OPENED) fail("the group table does not open");
        xb::Array names;
        names.push_back(xb::Value(cp850(kAllGroup)));
        for (const char* g : kGroups) names.push_back(xb::Value(cp850(g)));
        if (!SpeiGrpn8(xb::Value::array(names), area)) fail("the group names could not be stored");
        OpenArgs c;
        c.nArea = area;
        GR_USE(false, c);
    }

    // Subject numbers come from the system counter once; every year file
    // gets the same subjects under the same numbers.
    void makeSubjects() {
        for (size_t i = 0; i < std::size(kSubjects); ++i) {
            const double nr = holeNVar(xb::Value("NR")).num();
            if (nr <= 0) fail("no subject number could be drawn");
            subjectNr_.push_back(nr);
            subjectCode_.push_back(CODBEZNR(nr));
        }
        for (size_t k = 0; k < years_.size(); ++k) {
            int area = 0;
            // The first year's subjects hold the alias BZ; a later year's
            // open under an alias of their own.
            OpenArgs later = yearArgs(years_[k], true, &area);
            later.cAlias = Ref<std::string>("BZ" + year4(years_[k]));
            if (k > 0 && BZ_USE(true, later) < TOR_OPENED)
                fail("the subjects of " + year4(years_[k]) + " do not open");
            if (k == 0) dbe::DBSELECTAREA("BZ");
            for (size_t i = 0; i < std::size(kSubjects); ++i) writeSubject(i, xb::makeDate(years_[k], 1, 1));
            DBCU();
            if (k > 0) {
                OpenArgs c;
                c.nArea = area;
                BZ_USE(false, c);
            }
        }
    }

    void writeSubject(size_t i, xb::Date start) {
        const SubjectDef& s = kSubjects[i];
        if (!ADD_REC(1)) fail("a subject could not be appended");
        dbe::fieldPut("NR", xb::Value(subjectNr_[i]));
        dbe::fieldPut("BZI", xb::Value(subjectCode_[i]));
        dbe::fieldPut("BEZ", xb::Value(cp850(s.name)));
        dbe::fieldPut("UGNR", xb::Value(double(s.project)));
        dbe::fieldPut("WERT", xb::Value(s.productive));
        // Cost centres by group (shared subjects belong to the
        // administration's) and a price per project, so that the cost-centre
        // transfer list has content at once.
        dbe::fieldPut("KST", xb::Value(double(100 * (s.group == 0 ? 1 : s.group))));
        dbe::fieldPut("PW1", xb::Value(double(50 + s.project / 10)));
        dbe::fieldPut("PSTART", xb::Value(start));
        // Productive subjects get a plan and a price, so that the project
        // report shows plan against actual at once.
        dbe::fieldPut("ZS", xb::Value(s.productive ? std::string("   400:00") : std::string(5, ' ') + "0:00"));
        if (s.productive) {
            dbe::fieldPut("PW1", xb::Value(85.0));
            dbe::fieldPut("REIHUNG", xb::Value(2.0));
        }
        dbe::fieldPut("ZI", xb::Value(std::string(5, ' ') + "0:00"));
        GroupSet g;
        g.set(s.group == 0 ? 1 : groupOf(s.group));
        writeGroupSet(g, kSubjectGroupFields);
    }

    void makeEmployees() {
        std::random_device rd;
        const std::string hidden = freshPassword(rd);
        std::set<std::string> ids;
        for (int i = 0; i < o_.employees; ++i) {
            Employee e;
            e.first = kFirst[pick(int(std::size(kFirst)))];
            e.last = kLast[pick(int(std::size(kLast)))];
            e.id = makeId(e.first, e.last, ids);
            e.group = 1 + (i % int(std::size(kGroups)));
            e.rate = 30 + pick(40) + pick(100) / 100.0;
            e.startMinute = 6 * 60 + 30 + 5 * pick(30);
            for (size_t k = 0; k < std::size(kSubjects); ++k)
                if (kSubjects[k].group == e.group) e.subjects.push_back(int(k));
            std::rotate(e.subjects.begin(), e.subjects.begin() + pick(int(e.subjects.size())), e.subjects.end());
            e.password = o_.passwords ? freshPassword(rd) : hidden;
            staff_.push_back(std::move(e));
        }
        std::vector<std::string> plain;
        for (const Employee& e : staff_) plain.push_back(e.password);
        if (!o_.passwords) plain.resize(1);
        const std::vector<std::string> stored = storedForms(plain);

        // Numbers first: the counter works on the system record.
        for (Employee& e : staff_) {
            e.nr = holeNVar(xb::Value("USERNR")).num();
            if (e.nr <= 0) fail("no user number could be drawn");
            e.code = UCod(e.nr);
        }
        dbe::DBSELECTAREA("UD");
        const xb::Date joined = xb::addDays(from_, -400);
        for (size_t i = 0; i < staff_.size(); ++i) {
            const Employee& e = staff_[i];
            if (!ADD_REC(1)) fail("an employee could not be appended");
            dbe::fieldPut("ID", xb::Value(e.id));
            dbe::fieldPut("B", xb::Value(e.nr));
            dbe::fieldPut("NAME", xb::Value(cp850(e.last)));
            dbe::fieldPut("VORNAME", xb::Value(cp850(e.first)));
            dbe::fieldPut("DNNR", xb::Value(double(1000 + e.nr)));
            dbe::fieldPut("ABTEILUNG", xb::Value(cp850(kGroups[e.group - 1])));
            dbe::fieldPut("ETE", xb::Value(joined));
            // A birth date for the report headings, from the number so that
            // the random data of a seed stay as they were.
            const long n = long(e.nr);
            dbe::fieldPut("GEBOREN", xb::Value(xb::addDays(from_, -(365L * (20 + n * 7 % 41) + n * 37 % 365))));
            dbe::fieldPut("STDpWOCHE", xb::Value(std::string("40:00")));
            dbe::fieldPut("NR", xb::Value(subjectNr_[size_t(e.subjects.front())]));
            dbe::fieldPut("MK1", xb::Value(e.rate));
            dbe::fieldPut("KST", xb::Value(double(100 * e.group)));
            dbe::fieldPut("MK1ABD", xb::Value(joined));
            dbe::fieldPut("C", xb::Value(stored[o_.passwords ? i : 0]));
            dbe::fieldPut("D", xb::Value(codedRights(e.id)));
            dbe::fieldPut("E", xb::Value(true));
            dbe::fieldPut("CE", xb::Value(true));
            dbe::fieldPut("LPA", xb::Value(xb::today()));
            GroupSet g;
            g.set(1);
            g.set(groupOf(e.group));
            writeGroupSet(g, kUserGroupFields);
        }
        DBCU();  // one commit: each costs a write to the disk
    }

    // A week or two of holiday now and then, a training day; the days are
    // kept off the time bookings.
    // The shipped subject label as the first template of the subjects' label
    // wizard (Stammdaten/Projekte, the printer button), so labels print at once.
    void makeLabelTemplate() {
        std::string content;
        if (const std::string dir = xb::resourceDir("reports", "PRET.LBL"); !dir.empty()) {
            std::ifstream in(fs::path(dir) / "PRET.LBL", std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            content = ss.str();
        }
        if (content.empty()) return;
        // The stamp of its "LastModified=dd.mm.yyyy, hh:mm:ss" line, as yyyymmddhhmmss.
        std::string stamp;
        if (const size_t at = content.find("LastModified="); at != std::string::npos && content.size() >= at + 33) {
            const std::string v = content.substr(at + 13, 20);
            stamp = v.substr(6, 4) + v.substr(3, 2) + v.substr(0, 2) + v.substr(12, 2) + v.substr(15, 2) + v.substr(18, 2);
        }
        int area = 0;
        if (IN_USE(true, {.lCreate = false, .nArea = &area}) < TOR_OPENED) fail("the template store does not open");
        if (!ADD_REC(1)) fail("the label template could not be appended");
        dbe::fieldPut("IID", xb::Value("PRET0001.LBL"));
        dbe::fieldPut("IName", xb::Value(cp850("Ordnerrücken")));
        dbe::fieldPut("ID", xb::Value("SUPV"));
        dbe::fieldPut("IInhalt", xb::Value(content));
        dbe::fieldPut("IVersion", xb::Value(stamp));
        DBCU();
        OpenArgs c;
        c.nArea = area;
        IN_USE(false, c);
    }

    // The request subjects (leave books a holiday, training nothing) in the
    // settings text, and a first mailbox: a leave request waiting for the
    // supervisor and a welcome message the first employees have read.
    void makeWorkflow() {
        if (staff_.empty()) return;
        const std::string ini = "[ANTRAEGE]\r\n; request subject, booking subject\r\n{" +
                                xb::alltrim(xb::str(subjectNr_[kHoliday], 8, 0)) + "," +
                                xb::alltrim(xb::str(subjectNr_[kHoliday], 8, 0)) + "}\r\n{" +
                                xb::alltrim(xb::str(subjectNr_[kTraining], 8, 0)) + ",0}\r\n";
        int in = 0;
        if (IN_USE(true, {.lCreate = false, .nArea = &in}) < TOR_OPENED) fail("the template store does not open");
        if (!ADD_REC(1)) fail("the settings text could not be appended");
        dbe::fieldPut("IID", xb::Value("PYX.INI"));
        dbe::fieldPut("IName", xb::Value("PYX.INI"));
        dbe::fieldPut("ID", xb::Value("SUPV"));
        dbe::fieldPut("IInhalt", xb::Value(ini));
        DBCU();
        OpenArgs ci;
        ci.nArea = in;
        IN_USE(false, ci);

        int na = 0;
        OpenArgs a;
        a.lCreate = true;
        a.nArea = &na;
        if (NA_USE(true, a) < TOR_OPENED) fail("the mailbox does not open");
        const std::string day = xb::dtos(to_);
        auto row = [&](double owner, const char* box, const char* status, double partner, int type,
                       const std::string& title, const std::string& text, xb::Date from, xb::Date last,
                       double tanr, double statusP) {
            if (!ADD_REC(1)) fail("a mailbox row could not be appended");
            dbe::fieldPut("MsgO", xb::Value(owner));
            dbe::fieldPut("MsgD", xb::Value(box));
            dbe::fieldPut("MsgStatus", xb::Value(status));
            dbe::fieldPut("MsgDate", xb::Value(day));
            dbe::fieldPut("MsgTime", xb::Value("080000"));
            dbe::fieldPut("MsgP", xb::Value(partner));
            dbe::fieldPut("MsgType", xb::Value(type));
            dbe::fieldPut("MsgTitle", xb::Value(cp850(title)));
            dbe::fieldPut("MsgText", xb::Value(cp850(text)));
            dbe::fieldPut("TANr", xb::Value(tanr));
            dbe::fieldPut("TAADt", xb::Value(from));
            dbe::fieldPut("TAEDt", xb::Value(last));
            dbe::fieldPut("StatusP", xb::Value(statusP));
            if (std::string(status) != " ") {
                dbe::fieldPut("StatusDate", xb::Value(to_));
                dbe::fieldPut("StatusTime", xb::Value("080000"));
            }
        };
        const Employee& e = staff_.front();
        const xb::Date first = xb::addDays(xb::today(), 14), last = xb::addDays(xb::today(), 18);
        const std::string holiday = kSubjects[kHoliday].name;
        row(e.nr, "S", "1", 1, 1, holiday, "Ich beantrage Urlaub.", first, last, subjectNr_[kHoliday], 1);
        row(1, "R", " ", e.nr, 1, holiday, "Ich beantrage Urlaub.", first, last, subjectNr_[kHoliday], 1);
        for (size_t i = 0; i < std::min<size_t>(3, staff_.size()); ++i) {
            row(1, "S", "1", staff_[i].nr, 0, "Willkommen", "Anträge und Nachrichten finden Sie im Postfach.", {}, {},
                0, 0);
            // Read already: a first login of an employee opens no dialog.
            row(staff_[i].nr, "R", "2", 1, 0, "Willkommen", "Anträge und Nachrichten finden Sie im Postfach.", {}, {},
                0, staff_[i].nr);
        }
        DBCU();
        OpenArgs c;
        c.nArea = na;
        NA_USE(false, c);
    }

    void makeAppointments() {
        userKZ = UCod(1);  // entered by the supervisor
        const long span = xb::dateDiff(to_, from_) + 1;
        for (size_t k = 0; k < years_.size(); ++k) {
            int area = 0;
            if (SE_USE(true, yearArgs(years_[k], true, &area)) < TOR_OPENED)
                fail("the appointments of " + year4(years_[k]) + " do not open");
            for (Employee& e : staff_) {
                const int holidays = span > 120 ? 3 : (chance(0.3) ? 1 : 0);
                for (int h = 0; h < holidays; ++h) addAppointment(e, years_[k], kHoliday, 5 + 5 * pick(2));
                if (chance(span > 120 ? 0.9 : 0.2)) addAppointment(e, years_[k], kTraining, 1);
            }
            DBCU();
            OpenArgs c;
            c.nArea = area;
            SE_USE(false, c);
        }
    }

    void addAppointment(Employee& e, int year, int subject, int days) {
        const xb::Date lo = std::max(from_, xb::makeDate(year, 1, 1));
        const xb::Date hi = std::min(to_, xb::makeDate(year, 12, 31));
        const long room = xb::dateDiff(hi, lo) + 1 - days;
        if (room < 1) return;
        xb::Date first = xb::addDays(lo, pick(int(room)));
        while (!isWeekday(first)) first = xb::addDays(first, 1);
        xb::Date last = first;
        for (int n = 1; n < days; ++n) {
            last = xb::addDays(last, 1);
            while (!isWeekday(last)) last = xb::addDays(last, 1);
        }
        if (last > hi) return;
        AppointmentParts p;
        p.user = xb::Value(e.nr);
        p.startDate = xb::Value(first);
        p.endDate = xb::Value(last);
        p.subject = xb::Value(subjectNr_[size_t(subject)]);
        if (!SE_ADREC(p)) fail("an appointment could not be written");
        for (xb::Date d = first; d <= last; d = xb::addDays(d, 1)) e.away.insert(long(d.jd));
        ++appointments_;
    }

    // The public holidays of the organisation's region (Bavaria) for every
    // year booked, in the holiday table the working-time models, the
    // timesheets and the attendance list read; nobody books on them.
    void makeHolidays() {
        static const std::map<int, const char*> names = {
            {1, "Neujahr"},           {3, "Heilige Drei Könige"}, {6, "Tag der Arbeit"},
            {10, "Mariä Himmelfahrt"}, {11, "Tag der Deutschen Einheit"}, {14, "Allerheiligen"},
            {16, "1. Weihnachtstag"}, {17, "2. Weihnachtstag"},   {18, "Karfreitag"},
            {20, "Ostermontag"},      {22, "Pfingstmontag"},      {23, "Christi Himmelfahrt"},
            {24, "Fronleichnam"}};
        int area = 0;
        if (FT_USE(true, {.lCreate = true, .nArea = &area}) < TOR_OPENED) fail("the holiday table does not open");
        for (int year : years_)
            for (xb::Date d = xb::makeDate(year, 1, 1); d <= xb::makeDate(year, 12, 31); d = xb::addDays(d, 1)) {
                const int code = ISDTFEIERTAG(d, kRegionCountry, kRegionState);
                if (code == 0) continue;
                const auto name = names.find(code);
                if (!ADD_REC(1)) fail("a public holiday could not be appended");
                dbe::fieldPut("Datum", xb::Value(d));
                dbe::fieldPut("Religion", xb::Value("  "));
                dbe::fieldPut("Feiertag", xb::Value(cp850(name != names.end() ? name->second : "Feiertag")));
                dbe::fieldPut("FtgTyp", xb::Value(1.0));
                holidays_.insert(long(d.jd));
            }
        DBCU();
        OpenArgs c;
        c.nArea = area;
        FT_USE(false, c);
    }

    void makeBookings() {
        for (size_t k = 0; k < years_.size(); ++k) {
            const int year = years_[k];
            int area = 0;
            if (ZE_USE(true, yearArgs(year, true, &area)) < TOR_OPENED)
                fail("the time bookings of " + year4(year) + " do not open");
            const xb::Date lo = std::max(from_, xb::makeDate(year, 1, 1));
            const xb::Date hi = std::min(to_, xb::makeDate(year, 12, 31));
            for (xb::Date d = lo; d <= hi; d = xb::addDays(d, 1)) {
                for (Employee& e : staff_) bookDay(e, d);
                if (o_.year && xb::dateDay(d) == xb::daysInMonth(xb::dateYear(d), xb::dateMonth(d)))
                    std::fprintf(stderr, "  bookings up to %s: %ld\n", xb::dtos(d).c_str(), bookings_);
            }
            DBCU();
            OpenArgs c;
            c.nArea = area;
            ZE_USE(false, c);
        }
        dbe::DBSELECTAREA("UD");
        dbe::ordSetFocus(1);
        for (const Employee& e : staff_) {
            if (e.lastBooked.empty()) continue;
            if (!dbe::DBSEEK(xb::Value(e.id))) fail("the employee " + e.id + " is not found again");
            dbe::fieldPut("LTE", xb::Value(e.lastBooked));
        }
        DBCU();
    }

    // The working-time models, after the bookings and without a random
    // choice, so a seed keeps its bookings: "001" the full day (core time
    // 08:00 to 16:30, lunch 12:00 to 12:30, Monday to Friday) for every
    // employee, "003" the night shift (22:00 to 06:00, break 02:00 to 02:30,
    // Monday to Thursday) assigned for each week of night shifts, "002" a
    // morning part-time model for whoever is given it later. The supervisor
    // gets the full day as well.
    void makeModels() {
        int mo = 0, mp = 0;
        if (MO_USE(true, {.lCreate = true, .nArea = &mo}) < TOR_OPENED) fail("the working-time models do not open");
        if (MP_USE(true, {.lCreate = true, .nArea = &mp}) < TOR_OPENED) fail("the model rules do not open");
        struct Row {
            const char* slot;
            int days;
            const char *wvon, *kvon, *kbis, *gvon, *gbis, *wbis, *p1von, *p1bis;
        };
        struct Model {
            const char* nr;
            const char* name;
            std::vector<Row> rows;
        };
        const Model models[] = {
            {"001", "Vollzeit 8 Stunden",
             {{"01", 5, "06:00", "07:30", "08:00", "16:30", "18:00", "20:00", "12:00", "12:30"},
              {"02", 2, "", "", "", "", "", "", "", ""}}},
            {"002", "Teilzeit vormittags",
             {{"01", 5, "06:00", "07:30", "08:00", "12:00", "13:00", "14:00", "", ""},
              {"02", 2, "", "", "", "", "", "", "", ""}}},
            {"003", "Nachtschicht",
             {{"01", 4, "21:00", "21:30", "22:00", "06:00", "06:30", "07:00", "02:00", "02:30"},
              {"02", 3, "", "", "", "", "", "", "", ""}}},
        };
        for (const Model& m : models) {
            dbe::DBSELECTAREA(mo);
            if (!ADD_REC(1)) fail("a working-time model could not be appended");
            dbe::fieldPut("MNr", xb::Value(m.nr));
            dbe::fieldPut("Modell", xb::Value(m.name));
            dbe::fieldPut("MStT", xb::Value(1.0));  // the cycle day is the weekday
            dbe::fieldPut("MoTage", xb::Value(7.0));
            dbe::DBSELECTAREA(mp);
            for (const Row& r : m.rows) {
                if (!ADD_REC(1)) fail("a model rule could not be appended");
                dbe::fieldPut("MNR", xb::Value(m.nr));
                dbe::fieldPut("MPeri", xb::Value(r.slot));
                dbe::fieldPut("MPTage", xb::Value(double(r.days)));
                const std::pair<const char*, const char*> times[] = {
                    {"WVon", r.wvon}, {"KVon", r.kvon}, {"KBis", r.kbis}, {"GVon", r.gvon},
                    {"GBis", r.gbis}, {"WBis", r.wbis}, {"P1Von", r.p1von}, {"P1Bis", r.p1bis}};
                for (const auto& [field, t] : times) dbe::fieldPut(field, xb::Value(std::string(t)));
            }
        }
        DBCU();
        MO_USE(false, {.nArea = mo});
        MP_USE(false, {.nArea = mp});

        dbe::DBSELECTAREA("UD");
        dbe::ordSetFocus(1);
        for (const Employee& e : staff_) {
            if (!dbe::DBSEEK(xb::Value(e.id))) fail("the employee " + e.id + " is not found again");
            dbe::fieldPut("MNR", xb::Value("001"));
        }
        // The supervisor books too: the model and, where he has none, the
        // first subject as his default, so that his lines have a subject.
        if (dbe::DBSEEK(xb::Value("SUPV"))) {
            dbe::fieldPut("MNR", xb::Value("001"));
            if (dbe::fieldGet("NR").num() == 0) dbe::fieldPut("NR", xb::Value(subjectNr_.front()));
        }
        DBCU();
        for (int year : years_) {
            int mk = 0;
            DateOpenArgs a;
            a.cBase = xb::makeDate(year, 1, 1);
            a.lCreate = true;
            a.nArea = &mk;
            if (MK_USE(true, a) < TOR_OPENED) fail("the model assignments of " + year4(year) + " do not open");
            for (const Employee& e : staff_)
                for (const auto& [first, last] : e.nightWeeks) {
                    if (xb::dateYear(first) != year) continue;
                    if (!ADD_REC(1)) fail("a model assignment could not be appended");
                    dbe::fieldPut("ID", xb::Value(e.id));
                    dbe::fieldPut("VON", xb::Value(first));
                    dbe::fieldPut("BIS", xb::Value(last));
                    dbe::fieldPut("MNR", xb::Value("003"));
                    dbe::fieldPut("WVG", xb::Value(1.0));
                }
            DBCU();
            DateOpenArgs c;
            c.nArea = mk;
            MK_USE(false, c);
        }
    }

    // One closed booking from start to end (minutes, 24:00 the end of the day).
    void book(Employee& e, xb::Date d, int start, int end, int subject) {
        TimeBookingParts p;
        p.user = xb::Value(e.nr);
        p.date = xb::Value(d);
        p.start = xb::Value(hhmm(start));
        p.subject = xb::Value(subjectNr_[size_t(subject)]);
        p.rate = xb::Value(e.rate);
        p.end = xb::Value(hhmm(end));
        if (!ZE_ADREC(xb::Value(false), xb::Value(true), p)) fail("a time booking could not be written");
        if (d > e.lastBooked) e.lastBooked = d;
        ++bookings_;
    }

    int jitter(int range) { return pick(2 * range + 1) - range; }

    void dayShift(Employee& e, xb::Date d) {
        const int arrive = e.startMinute + jitter(15);
        const int lunch = 12 * 60 + 5 * pick(7);
        const int back = lunch + 30 + 5 * pick(4);
        const int leave = std::min(arrive + 8 * 60 + (back - lunch) + jitter(40), 20 * 60);
        const int main = e.subjects.front();
        int other = e.subjects[size_t(pick(int(e.subjects.size())))];
        if (chance(0.15)) other = kMeeting;
        book(e, d, arrive, lunch, main);
        if (other != main && chance(0.5)) {
            const int change = back + 60 + 15 * pick(8);
            if (change < leave - 15) {
                book(e, d, back, change, main);
                book(e, d, change, leave, other);
                return;
            }
        }
        book(e, d, back, leave, main);
    }

    // A week of night shifts starts on a Monday now and then in production:
    // 22:00 to midnight Monday to Thursday, continued from 00:00 the next
    // morning (perhaps in the next year's file).
    void bookDay(Employee& e, xb::Date d) {
        const bool away = e.away.count(long(d.jd)) > 0;
        const bool morning = e.nightOpen;
        if (morning) {
            e.nightOpen = false;
            book(e, d, 0, 6 * 60 + jitter(10), e.subjects.front());
        }
        const int dow = xb::dateDow(d);
        if (holidays_.count(long(d.jd))) return;
        if (dow == 2 && e.group == kProduction && chance(0.15)) {
            e.nightUntil = xb::addDays(d, 3);
            e.nightWeeks.emplace_back(d, e.nightUntil);
        }
        if (d <= e.nightUntil) {
            const xb::Date next = xb::addDays(d, 1);
            if (!away && !e.away.count(long(next.jd)) && next <= to_) {
                book(e, d, 22 * 60, 24 * 60, e.subjects.front());
                e.nightOpen = true;
            }
            return;
        }
        if (morning || !isWeekday(d) || away || chance(0.02)) return;  // 2 %: ill
        dayShift(e, d);
    }

    Options o_;
    std::mt19937 rnd_;
    xb::Date from_, to_;
    std::vector<int> years_;
    std::vector<double> subjectNr_;
    std::vector<std::string> subjectCode_;
    std::vector<Employee> staff_;
    long appointments_ = 0, bookings_ = 0;
    std::set<long> holidays_;  // day numbers of public holidays
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&](long lo, long hi) -> std::optional<long> {
            if (i + 1 >= argc) return std::nullopt;
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            if (!end || *end || v < lo || v > hi) return std::nullopt;
            return v;
        };
        if (a == "--employees") {
            auto v = number(1, 9000);
            if (!v) return false;
            o.employees = int(*v);
        } else if (a == "--weeks") {
            auto v = number(1, 520);
            if (!v) return false;
            o.weeks = int(*v);
        } else if (a == "--year") {
            auto v = number(1600, 2500);
            if (!v) return false;
            o.year = int(*v);
        } else if (a == "--seed") {
            auto v = number(0, 0x7fffffff);
            if (!v) return false;
            o.seed = unsigned(*v);
        } else if (a == "--passwords") {
            o.passwords = true;
        } else if (!a.empty() && a[0] != '-' && o.dir.empty()) {
            o.dir = a;
        } else {
            return false;
        }
    }
    return !o.dir.empty();
}

constexpr const char* kUsage =
    "usage: pyxgen [--employees N] [--weeks W | --year YYYY] [--seed S] [--passwords] DATADIR\n";

int run(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("%s"
                        "Fills a data directory made by pyxsetup with a generated organisation: employees\n"
                        "in groups, subjects under their projects, holidays, appointments and the time\n"
                        "bookings of the last weeks (--weeks) or of a whole year (--year).\n"
                        "--passwords gives every employee a password and prints them once.\n",
                        kUsage);
            return 0;
        }
        if (a == "--version") {
            std::printf("pyxgen %s\n", PYX_VERSION);
            return 0;
        }
    }
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "%s", kUsage);
        return kExitUsage;
    }
    struct stat st {};
    if (::stat(o.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "pyxgen: %s is no directory; make it with pyxsetup first\n", o.dir.c_str());
        return kExitRefused;
    }
    xb::compile("1");  // index keys are compiled by the evaluator
    records::registerBookingFunctions();
    c_DatP = o.dir + (o.dir.back() == '/' ? "" : "/");
    exclusiv = true;  // nobody else may work in the directory meanwhile
    xz_ARZR = 1;
    try {
        Generator g(o);
        xb::guarded([&] { g.run(); },
                    [](const xb::XbError& e) -> void { fail("a table could not be written: " + e.description); });
        return 0;
    } catch (const Failure& f) {
        dbe::DBCLOSEALL();
        std::fprintf(stderr, "pyxgen: %s\n", f.message.c_str());
        return kExitRefused;
    }
}

}  // namespace
}  // namespace pyx

int main(int argc, char** argv) { return pyx::run(argc, argv); }
