// pyxsetup DATADIR: makes a fresh data directory with every table the
// program expects to find, the workstation registry and the system-parameter
// record, the system record and the supervisor SUPV of the user table, the
// 128 group records and every index file.
// pyxsetup --server LOCATION: makes the same data set in an empty database
// on the server (built in a private directory first, then moved there and
// checked table by table); a database that holds tables is refused.
//
// The supervisor's password comes from PYX_SUPV_PASSWORD or is asked on the
// terminal without echo; none is built in. A directory that already holds
// tables is refused. The tables are built in a private directory inside
// DATADIR and moved into place only when all of them open; on any failure
// nothing is left behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <filesystem>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/pgsession.h"
#include "movedir.h"
#include "platform/dbe/dbe.h"
#include "platform/win/registry.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/resources.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/periods.h"
#include "records/rights.h"
#include "records/sysparam.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "tables/period.h"
#include "tables/store.h"
#include "tables/workstation.h"

namespace pyx {
namespace {

// Builds a complete starter data set as local files and either leaves them in a directory or
// copies them to a server. Setup::run() checks the target, obtains the password, builds in a
// staging directory through the global path c_DatP, reopens what was built and only then links the
// files into place. The server form runs that same sequence in a temporary directory and hands the
// result to movedir::moveDirectory(). Errors travel as Failure exceptions to the two entry
// functions, and on the way Setup's destructor removes what was recorded so far. The table
// functions work on globals and on the currently selected work area, so the order of opening,
// appending and closing matters.
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
// Compared with the length in code page 850, where each character takes one byte, so this is a
// count of characters and not of UTF-8 bytes.
constexpr int kMinPassword = 8;
// Length of the plain rights string before coding: 4 positions of id and 96 of level.
constexpr int kRightsLength = 100;
// 2^31 is one more than the largest signed 32-bit integer (2147483647), so it is held as a double,
// which represents it exactly.
constexpr double kGroupOne = 2147483648.0;  // group 1: the top bit of A

// Carries the message without the program name; the catch blocks in setupServer() and run() add
// the "pyxsetup: " prefix and choose the exit status.
struct Failure {
    std::string message;
};

// Throwing instead of exiting lets the stack unwind, so that Setup's destructor can take back a
// half-made directory.
[[noreturn]] void fail(std::string message) { throw Failure{std::move(message)}; }

std::string errnoText() { return std::strerror(errno); }

// stat() follows symbolic links, so a link to a directory counts as one; a path that cannot be
// examined gives false.
bool isDirectory(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Ignores the case of ASCII letters in name only, so ext has to be given in lower case: "QVC.DBF"
// ends with ".dbf", while ".DBF" as ext would match nothing.
bool lowerEndsWith(const std::string& name, const char* ext) {
    const size_t n = std::strlen(ext);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != ext[i]) return false;
    }
    return true;
}

// The names are collected completely before the caller acts on them, so publish() and undo() can
// unlink entries without disturbing a running directory scan. Hidden names are included; a
// directory that cannot be opened gives an empty list.
std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    return names;
}

// The table files already in the directory (data, memo and index files).
std::vector<std::string> tablesIn(const std::string& dir) {
    std::vector<std::string> found;
    for (const std::string& n : entriesOf(dir))
        if (lowerEndsWith(n, ".dbf") || lowerEndsWith(n, ".ntx") || lowerEndsWith(n, ".dbt"))
            found.push_back(n);
    return found;
}

// ---- The supervisor's password ---------------------------------------------

// Reads one line from the terminal with echo off; nothing when no terminal.
std::optional<std::string> askHidden(int tty, const char* prompt) {
    termios old {};
    // When tcgetattr() fails the descriptor has no terminal settings to change or restore, and the
    // line is read as it comes.
    const bool isTerm = ::tcgetattr(tty, &old) == 0;
    if (isTerm) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still shows the newline in spite of ECHO being off, so the next prompt starts on
        // a new line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    (void)!::write(tty, prompt, std::strlen(prompt));
    std::string line;
    char c;
    // Tells an empty line from the end of input: Enter alone gives an empty string, while end of
    // input before the first character gives nullopt.
    bool got = false;
    while (::read(tty, &c, 1) == 1) {
        got = true;
        if (c == '\n' || c == '\r') break;
        line += c;
    }
    // The saved settings must be put back before either return, otherwise the user's shell would
    // be left without echo.
    if (isTerm) ::tcsetattr(tty, TCSAFLUSH, &old);
    if (!got) return std::nullopt;
    return line;
}

// The password as the system stores texts (code page 850).
std::string supervisorPassword() {
    std::string utf8;
    // A variable that is set but empty still counts as given: it ends in the "must not be empty"
    // failure below and does not lead to the prompt.
    if (const char* env = std::getenv("PYX_SUPV_PASSWORD")) {
        utf8 = env;
    } else {
        // /dev/tty is the controlling terminal itself, so the question works even when standard
        // input or output is redirected.
        const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty < 0)
            fail("no password for the supervisor SUPV: set PYX_SUPV_PASSWORD or run pyxsetup on a terminal");
        const auto first = askHidden(tty, "Password for the supervisor SUPV: ");
        // The second prompt is skipped when the first ended without input, because the check below
        // fails in that case anyway.
        const auto second = first ? askHidden(tty, "The same password again: ") : std::nullopt;
        ::close(tty);
        if (!first || !second) fail("no password was entered for the supervisor SUPV");
        if (*first != *second) fail("the two passwords differ; nothing was made");
        utf8 = *first;
    }
    if (utf8.empty()) fail("the supervisor's password must not be empty");
    // Measured after conversion so that accented letters count once: "Größe12" takes 9 bytes in
    // UTF-8 but has 7 characters, and is refused.
    if (xb::utf8ToCp850(utf8).size() < size_t(kMinPassword))
        fail("the supervisor's password must have at least " + std::to_string(kMinPassword) + " characters");
    // The UTF-8 bytes of non-ASCII characters are all 0x80 or above, so this test hits only the
    // ASCII control characters and DEL.
    for (unsigned char c : utf8)
        if (c < 0x20 || c == 0x7f) fail("the supervisor's password must not hold control characters");
    const std::string cp850 = xb::utf8ToCp850(utf8);
    // Converting there and back shows whether a character was lost or replaced; without this the
    // stored password would silently differ from the one typed.
    if (xb::cp850ToUtf8(cp850) != utf8)
        fail("the supervisor's password holds characters the system cannot store");
    return cp850;
}

// ---- Building the tables ------------------------------------------------------

// A rights string coded for the record with this id: the owner's id in
// positions 1-4, every right at the level after it.
std::string codedRights(const std::string& id, char level) {
    // Padding before the cut gives exactly 4 characters for a shorter id too, so the level
    // positions start at the same offset in each record.
    std::string plain = (id + "    ").substr(0, 4);
    plain.append(kRightsLength - 4, level);
    std::string coded;
    // Codes the 100 characters in ten pieces of 10, each with the same two values derived from id.
    // For "SUPV" and level '3' the first piece is "SUPV333333" and the other nine are
    // "3333333333". Because the id enters the coding, the string of one record does not fit
    // another.
    for (size_t i = 0; i < plain.size(); i += 10)
        coded += PWCOD(plain.substr(i, 10), STE(id, 1), STE(id, 2));
    return coded;
}

// Accepts only TOR_CREATED; a result saying that an existing table was opened is a failure here,
// since the staging directory starts empty.
void expectCreated(const char* what, int result) {
    if (result != TOR_CREATED)
        fail(std::string("the table ") + what + " could not be made (" + std::to_string(result) + ")");
}

// Open arguments that ask for the table to be created; base is passed on for tables that need one
// and stays unset otherwise.
OpenArgs creating(std::optional<std::string> base = std::nullopt) {
    OpenArgs a;
    a.cBase = std::move(base);
    a.lCreate = true;
    return a;
}

// Works on the currently selected work area, so the table must have been opened just before.
// Fields not named here are not written.
void appendRow(const std::vector<std::pair<const char*, xb::Value>>& fields) {
    if (!ADD_REC(1)) fail("a record could not be appended");
    for (const auto& [name, v] : fields) dbe::fieldPut(name, v);
}

// Expects password already in code page 850, as supervisorPassword() returns it, since it goes
// straight into PWSCOD().
void makeUsers(const std::string& password, xb::Date today) {
    expectCreated("QVC (users)", UD_USE(true, creating()));
    // The system record: the counters start at the first number free.
    appendRow({{"ID", xb::Value("////")},
               {"B", xb::Value(2)},
               {"NR", xb::Value(1)},
               {"D", xb::Value(codedRights("////", '3'))}});
    // The rights are coded again with this record's own id; the string of the "////" record could
    // not be reused although the level is the same.
    appendRow({{"ID", xb::Value("SUPV")},
               {"NAME", xb::Value("Supervisor")},
               {"B", xb::Value(1)},
               {"A", xb::Value(kGroupOne)},
               {"C", xb::Value(PWSCOD(password))},
               {"D", xb::Value(codedRights("SUPV", '3'))},
               {"E", xb::Value(true)},
               {"CE", xb::Value(true)},
               {"LPA", xb::Value(today)}});
    DBCU();
    UD_USE(false);
}

// The record number serves as the group number, so exactly kMaxGroups rows have to be appended to
// an empty table, in use or not.
void makeGroups() {
    expectCreated("QVO (groups)", GR_USE(true, creating()));
    // Record k is group k; none is in use yet, so the lists show "all".
    for (int k = 1; k <= kMaxGroups; ++k) appendRow({{"Gruppe", xb::Value("")}, {"InVw", xb::Value(false)}});
    DBCU();
    GR_USE(false);
}

void makeSysParam() {
    // The row below is filled from globals, so they must be set to their defaults first; otherwise
    // the record would take whatever they held before.
    resetSysParamDefaults();
    dbe::DBCREATE(c_DatP + "QVX" + c_ExtD, sysParamStructure());
    int area = 0;
    OpenArgs o;
    // The open function gets the address of area and reports there which work area it used; the
    // closing call further down passes that number back.
    o.nArea = &area;
    if (NV_USE(true, o) < 1) fail("the table QVX (system parameters) could not be opened");
    // Most values are the defaults just set, the others are fixed here. BEndZVT joins two times
    // coded by ZCOD() in one text, 21:00 first and 04:00 second.
    appendRow({{"Lng", xb::Value(xLng)},
               {"Epoche", xb::Value(xEpoche)},
               {"BzSynChk", xb::Value(xz_BzSynChk)},
               {"BzSyntax", xb::Value(xz_BzSyntax)},
               {"PWUEE", xb::Value(xPWUee)},
               {"DtFormat", xb::Value(xDtFormat)},
               {"AutoInst", xb::Value(xAutoInst)},
               {"DisTime", xb::Value(xz_DisTime)},
               {"IDvg", xb::Value(xIDvg)},
               {"lwci", xb::Value(xz_lwci)},
               {"PWGKi", xb::Value(xPWGKi)},
               {"PWD", xb::Value(xPWD)},
               {"PWm", xb::Value(xPWm)},
               {"AlleUZR", xb::Value(xAlleUZR)},
               {"AllePZR", xb::Value(xz_AllePZR)},
               {"SMnuWVg", xb::Value(xz_SMnuWVg)},
               {"PrjBVS", xb::Value(nPrjBVS)},
               // Archived from the status the carry-over assumes without the table.
               {"PRJARS", xb::Value(99)},
               {"BTypVg", xb::Value(xz_BTypVg)},
               {"EbTm", xb::Value(xz_EbTm)},
               {"BEndZVT", xb::Value(*ZCOD("21:00") + *ZCOD("04:00"))},
               {"TimeServ", xb::Value(xz_TimeServ)},
               {"Wf2An", xb::Value(xz_Wf2An)},
               {"WfAnIDs", xb::Value(xz_WfAnIDs)},
               {"WfInf2An", xb::Value(xz_WfInf2An)},
               {"Wf2Vg", xb::Value(xz_Wf2Vg)},
               {"WfInf2Vg", xb::Value(xz_WfInf2Vg)},
               {"WfRe2Vg", xb::Value(xz_WfRe2Vg)},
               {"WfRe2Be", xb::Value(xz_WfRe2Be)},
               {"WfReIDs", xb::Value(xz_WfReIDs)},
               {"WfSvTge", xb::Value(xz_WfSvTge)},
               {"DBV", xb::Value(1.0)},
               {"LAPN", xb::Value(0)},
               {"LKLN", xb::Value(0)}});
    DBCU();
    // Fresh arguments for closing: nArea now carries the number itself instead of an address to
    // fill.
    OpenArgs c;
    c.nArea = area;
    NV_USE(false, c);
}

// Every table of the data directory, each made and then opened through its
// own open function, which must find it without creating anything.
struct Table {
    // Shown in error messages, and its first three letters decide in buildTables() whether the
    // table was already made separately.
    const char* name;
    // The workstation and system-parameter entries ignore create, because their files are made by
    // DBCREATE() before this list is used.
    std::function<int(bool create)> open;  // result of the open function
};

// The order of this list is the order of creation and of the check afterwards. period and year
// select the files of the tables that exist per period or per year.
std::vector<Table> tables(const std::string& period, const std::string& year, xb::Date today) {
    // Wraps an ordinary open function with its optional base. Both are captured by value, because
    // the returned function outlives this call inside the Table entry.
    auto plain = [](int (*use)(bool, const OpenArgs&), std::optional<std::string> base = std::nullopt) {
        return [use, base](bool create) {
            OpenArgs a;
            a.cBase = base;
            a.lCreate = create;
            return use(true, a);
        };
    };
    return {
        {"QVC (users)", plain(UD_USE)},
        {"QVO (groups)", plain(GR_USE)},
        {"QVW (work places)", plain(UW_use)},
        {"IZ_tmp (import staging)", plain(IZ_USE)},
        {"QVF (holidays)", plain(FT_USE)},
        {"QVM (working-time models)", plain(MO_USE)},
        {"QVP (model rules)", plain(MP_USE)},
        {"QVN (mailbox)", plain(NA_USE)},
        {"QVI (file store)", plain(IN_USE)},
        {"QVV (file versions per workstation)", plain(VC_USE)},
        {"PYX (workstations)", [](bool) { return PC_use(true); }},
        {"QVX (system parameters)", [](bool) { return NV_USE(true); }},
        {"QVA (time bookings of the period)", plain(ZE_USE, period)},
        {"QVB (appointments of the year)", plain(SE_USE, year)},
        {"QVD (subjects of the year)", plain(BZ_USE, year)},
        {"QVR (model assignments of the year)",
         [today](bool create) {
             // This open function takes a date where the other yearly tables take the year as
             // text, so it cannot go through plain().
             DateOpenArgs a;
             a.cBase = today;
             a.lCreate = create;
             return MK_USE(true, a);
         }},
    };
}

// The shipped definition files (resources/store: $PYX_RESOURCES/store, else
// the nearest resources/store above the program) go into the new store.
std::string resourcesDir(const char* sub) { return pyx::xb::resourceDir(sub); }
std::string storeDefaultsDir() { return resourcesDir("store"); }

// The standard colour files of the text-mode screens (resources/textmode)
// lie in the data directory, where the colour system looks for them.
void copyColourFiles() {
    namespace fs = std::filesystem;
    // Resources that are absent are no error: without the directory nothing is copied, and a
    // single missing file is skipped. Only a copy that fails stops the setup. The files go to
    // c_DatP, which is the staging directory at this point, and are published together with the
    // tables.
    const std::string from = resourcesDir("textmode");
    std::error_code ec;
    if (from.empty() || !fs::is_directory(from, ec)) return;
    for (const char* name : {"VYKcolor.XPF", "VYKmono.XPF"}) {
        const fs::path f = fs::path(from) / name;
        if (!fs::is_regular_file(f, ec)) continue;
        if (!fs::copy_file(f, fs::path(c_DatP) / name, ec)) fail("cannot copy " + f.string() + ": " + ec.message());
    }
}

void storeDefaultFiles() {
    namespace fs = std::filesystem;
    const std::string from = storeDefaultsDir();
    // The overloads with an error code return false instead of throwing a filesystem_error, which
    // the callers' handlers for Failure would not catch.
    std::error_code ec;
    if (from.empty() || !fs::is_directory(from, ec)) return;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(from, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    // Directory order is not defined, so sorting gives the same record order on every machine.
    std::sort(files.begin(), files.end());
    if (files.empty()) return;
    // Needs the file store to exist already, so this step comes after the tables have been made.
    // The opened table stays selected for all appends in the loop.
    if (IN_USE(true) <= 0) fail("the file store does not open");
    // The date as YYYYMMDD followed by midnight: on 5 March 2024 every file gets the version
    // "20240305000000".
    const std::string stamp = xb::dtos(xb::today()) + "000000";
    for (const fs::path& f : files) {
        std::string id = f.filename().string();
        // The cast to unsigned char is required, since toupper() is undefined for negative values,
        // which a plain char can hold for non-ASCII bytes.
        for (char& c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::FILE* in = std::fopen(f.c_str(), "rb");
        if (!in) fail("cannot read " + f.string());
        std::string content;
        char buf[4096];
        // Reads in blocks of 4096 bytes until fread() delivers nothing; append() with a length
        // keeps zero bytes in the content.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) content.append(buf, n);
        std::fclose(in);
        dbe::DBAPPEND();
        dbe::fieldPut("IID", xb::Value(id));
        dbe::fieldPut("IName", xb::Value(id));
        dbe::fieldPut("IVersion", xb::Value(stamp));
        dbe::fieldPut("ID", xb::Value(std::string("SUPV")));
        // The shipped files are taken as UTF-8 and stored in code page 850, as the supervisor's
        // password is.
        dbe::fieldPut("IInhalt", xb::Value(xb::utf8ToCp850(content)));
        dbe::DBCOMMIT();
    }
    dbe::DBCLOSEAREA();
}

void buildTables(const std::string& password) {
    // Taken once, so that the period, the year and the date in the supervisor's record agree even
    // when the build runs across midnight.
    const xb::Date today = xb::today();
    xz_ARZR = 1;
    // The period's name is used twice: as the global PeriName and as the base of the bookings
    // table in the list.
    const std::string period = EPERINAM(today).str();
    PeriName = period;
    const std::string year = std::to_string(xb::dateYear(today));

    // c_DatP must already point to the staging directory. These four tables come first because
    // they need records or an explicit structure, which the general loop below does not supply.
    makeUsers(password, today);
    makeGroups();
    dbe::DBCREATE(c_DatP + "PYX" + c_ExtD, workstationStructure());
    makeSysParam();
    const auto all = tables(period, year, today);
    for (const Table& t : all) {
        const std::string n = t.name;
        // rfind(prefix, 0) == 0 tests only the start of the name. Going on with these tables would
        // fail, as expectCreated() insists on a new creation.
        if (n.rfind("QVC", 0) == 0 || n.rfind("QVO", 0) == 0 || n.rfind("PYX", 0) == 0 || n.rfind("QVX", 0) == 0)
            continue;  // made above with their records
        expectCreated(t.name, t.open(true));
        dbe::DBCLOSEAREA();
    }
    // Everything is closed before the second pass, so that each table is really opened again from
    // its files and not found in a work area still open.
    dbe::DBCLOSEALL();
    for (const Table& t : all) {
        // With create false the result has to be TOR_OPENED; a table that would have to be made
        // again, or does not open, ends the setup before anything is published.
        const int r = t.open(false);
        if (r != TOR_OPENED) fail(std::string("the new table ") + t.name + " does not open (" + std::to_string(r) + ")");
        dbe::DBCLOSEAREA();
    }
    dbe::DBCLOSEALL();
    storeDefaultFiles();
    copyColourFiles();
    // Publishing moves the files by name, so none may still be open in a work area.
    dbe::DBCLOSEALL();
}

// ---- The directory ------------------------------------------------------------

class Setup {
public:
    // Trailing slashes are cut so that paths can be joined with "/" and makeDirectory() can find
    // the parent; a lone "/" is kept.
    explicit Setup(std::string dir) : dir_(std::move(dir)) {
        while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
    }
    // Runs after success too; by then run() has emptied the lists, so undo() only closes the work
    // areas.
    ~Setup() { undo(); }

    // The order limits what has to be taken back: the target is checked first, then the password
    // is obtained, and only after that is the first directory made. A refused target or password
    // therefore changes nothing on disk.
    void run() {
        struct stat st {};
        const bool exists = ::stat(dir_.c_str(), &st) == 0;
        if (exists && !S_ISDIR(st.st_mode)) fail(dir_ + " exists and is not a directory");
        if (exists) {
            auto found = tablesIn(dir_);
            std::sort(found.begin(), found.end());
            if (!found.empty())
                fail(dir_ + " already holds tables (" + found.front() + (found.size() > 1 ? ", ..." : "") +
                     "); nothing was changed");
        }
        const std::string password = supervisorPassword();

        if (!exists) makeDirectory();
        std::string staging = dir_ + "/.pyxsetup-XXXXXX";
        // mkdtemp() replaces the X's in the string itself and makes a directory only the owner can
        // enter. staging_ is set only after it succeeds, so undo() does not touch a directory that
        // was not made here.
        if (!::mkdtemp(staging.data())) fail("cannot write to " + dir_ + ": " + errnoText());
        staging_ = staging;

        // The table functions form their paths by putting the file name directly after c_DatP, so
        // the slash at the end is needed.
        c_DatP = staging_ + "/";
        exclusiv = true;
        // Turns an evaluator error into a Failure, the one type the entry functions catch around
        // this call.
        xb::guarded([&] { buildTables(password); },
                    [](const xb::XbError& e) -> void { fail("a table could not be made: " + e.description); });
        publish();
        // From here on the data set is kept: with both lists empty the destructor removes neither
        // the files nor the directories.
        moved_.clear();
        made_.clear();
    }

    // Both counts are filled by publish(), so they are zero until run() has succeeded.
    int tableCount() const { return tables_; }
    int indexCount() const { return indexes_; }

private:
    // Makes the directory and the parents it lacks, remembering each for undo.
    void makeDirectory() {
        std::vector<std::string> missing;
        // Climbs from the target to the nearest existing directory. For "/data/a/b" with only
        // "/data" present, missing becomes "/data/a/b", "/data/a"; the loop below goes backwards
        // and makes "/data/a" first.
        for (std::string p = dir_; !p.empty() && !isDirectory(p);) {
            missing.push_back(p);
            const auto slash = p.find_last_of('/');
            if (slash == std::string::npos || slash == 0) break;
            p = p.substr(0, slash);
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (::mkdir(it->c_str(), 0775) != 0) fail("cannot make the directory " + *it + ": " + errnoText());
            // Recorded one by one, so that a failure halfway removes exactly the directories made
            // so far.
            made_.push_back(*it);
        }
    }

    // Moves every file into the directory, never over a file already there.
    void publish() {
        for (const std::string& n : entriesOf(staging_)) {
            const std::string from = staging_ + "/" + n, to = dir_ + "/" + n;
            // link() fails when the target name exists, whereas rename() would replace it. It
            // works only within one file system, which is why staging lies inside dir_.
            if (::link(from.c_str(), to.c_str()) != 0)
                fail("cannot put " + n + " into " + dir_ + ": " + errnoText());
            // Noted as soon as the new name exists, so a failure on a later file takes this one
            // back as well.
            moved_.push_back(to);
            ::unlink(from.c_str());
            // Only index and .dbf files are counted; memo files and colour files are moved without
            // entering the totals.
            if (lowerEndsWith(n, ".ntx"))
                ++indexes_;
            else if (lowerEndsWith(n, ".dbf"))
                ++tables_;
        }
        ::rmdir(staging_.c_str());
        // An empty name tells undo() that there is no staging directory left to clear.
        staging_.clear();
    }

    void undo() {
        // Work areas are closed first, as a failure may come while tables in staging are still
        // open.
        dbe::DBCLOSEALL();
        for (const std::string& f : moved_) ::unlink(f.c_str());
        if (!staging_.empty()) {
            for (const std::string& n : entriesOf(staging_)) ::unlink((staging_ + "/" + n).c_str());
            ::rmdir(staging_.c_str());
        }
        // Reverse order removes the innermost directory first. rmdir() refuses a directory that is
        // not empty, so anything put there by others stays.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::rmdir(it->c_str());
    }

    std::string dir_;
    std::string staging_;
    std::vector<std::string> made_;   // directories made here
    std::vector<std::string> moved_;  // files already put in place
    int tables_ = 0, indexes_ = 0;
};

constexpr const char* kUsage = "usage: pyxsetup DATADIR\n       pyxsetup --server LOCATION\n";

// The data set made in a private directory and moved into the server.
int setupServer(const std::string& locationArg) {
    // Trailing slashes are dropped as they are for a directory, with a single "/" left alone.
    std::string location = locationArg;
    while (location.size() > 1 && location.back() == '/') location.pop_back();
    dbe::pg::Credentials cred;
    cred.user = win::QUERYREGISTRY(win::HKEY_LOCAL_MACHINE, app::kServerKey, "User");
    cred.password = win::QUERYREGISTRY(win::HKEY_LOCAL_MACHINE, app::kServerKey, "Password");
    std::string err;
    auto srv = dbe::pg::Server::connect(location, cred, err);
    if (!srv) {
        std::fprintf(stderr, "pyxsetup: cannot connect to %s: %s\n", location.c_str(), err.c_str());
        return kExitRefused;
    }
    // The server is checked before the password is asked and the local set is built, so a refusal
    // costs no work.
    std::vector<std::string> there;
    try {
        there = srv->tables();
    } catch (const xb::XbError& e) {
        std::fprintf(stderr, "pyxsetup: %s\n", e.what());
        return kExitRefused;
    }
    if (!there.empty()) {
        std::fprintf(stderr, "pyxsetup: the database %s already holds tables (%s%s); nothing was changed\n",
                     location.c_str(), there.front().c_str(), there.size() > 1 ? ", ..." : "");
        return kExitRefused;
    }
    // An empty TMPDIR is treated like an unset one and gives /tmp.
    const char* tmp = std::getenv("TMPDIR");
    std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/pyxsetup-server-XXXXXX";
    if (!::mkdtemp(work.data())) {
        std::fprintf(stderr, "pyxsetup: cannot make a private directory: %s\n", errnoText().c_str());
        return kExitRefused;
    }
    // Failures set rc instead of returning, so that the removal of the work directory and the
    // disconnect at the end are reached.
    int rc = 0;
    try {
        // The subdirectory "data" does not exist yet, so Setup makes it and removes it again if
        // the build fails. After success the files stay there as the source for the copy.
        Setup setup(work + "/data");
        setup.run();
        dbe::DBCLOSEALL();
        // The server is registered only after the local build is finished and closed, and taken
        // off again after the copy has closed its work areas.
        dbe::addThreadServer(srv);
        const movedir::Report rep = movedir::moveDirectory(work + "/data", *srv, location);
        dbe::DBCLOSEALL();
        dbe::removeThreadServer(srv.get());
        if (!rep.ok()) {
            movedir::printReport(rep, stderr);
            std::fprintf(stderr, "pyxsetup: the data set could not be put on the server completely\n");
            rc = kExitRefused;
        } else {
            std::printf("%s: %zu tables made on the server; the supervisor SUPV has the password given.\n",
                        location.c_str(), rep.tables.size());
        }
    } catch (const Failure& f) {
        std::fprintf(stderr, "pyxsetup: %s\n", f.message.c_str());
        rc = kExitRefused;
    }
    std::error_code ec;
    // Removes the local copy after success and failure alike; the error code form keeps a cleanup
    // problem from throwing.
    std::filesystem::remove_all(work, ec);
    srv->disconnect();
    return rc;
}

int run(int argc, char** argv) {
    // Options are looked at before the arguments are counted, so --help and --version work beside
    // other arguments. The first one that is decisive ends the loop: "--server -h" prints the
    // help.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("%s"
                        "Makes a fresh data directory with every table and the supervisor SUPV.\n"
                        "The supervisor's password (at least %d characters) comes from PYX_SUPV_PASSWORD\n"
                        "or is asked twice on the terminal.\n",
                        kUsage, kMinPassword);
            return 0;
        }
        if (a == "--version") {
            std::printf("pyxsetup %s\n", PYX_VERSION);
            return 0;
        }
        if (a == "--server") continue;
        // A directory whose name begins with a dash has to be written with a path, such as
        // "./-data".
        if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "pyxsetup: unknown option %s\n%s", a.c_str(), kUsage);
            return kExitUsage;
        }
    }
    // --server has to come first and the location second; the other way round the call falls
    // through to the usage message.
    if (argc == 3 && std::string(argv[1]) == "--server" && argv[2][0] != '\0') {
        xb::compile("1");
        return setupServer(argv[2]);
    }
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "%s", kUsage);
        return kExitUsage;
    }
    xb::compile("1");  // index keys are compiled by the evaluator
    try {
        // setup lives inside the try block, so when run() throws, its destructor has cleaned up
        // before the message is printed.
        Setup setup(argv[1]);
        setup.run();
        std::printf("%s: %d tables and %d index files made; the supervisor SUPV has the password given.\n",
                    argv[1], setup.tableCount(), setup.indexCount());
        return 0;
    } catch (const Failure& f) {
        std::fprintf(stderr, "pyxsetup: %s\n", f.message.c_str());
        return kExitRefused;
    }
}

}  // namespace
}  // namespace pyx

int main(int argc, char** argv) { return pyx::run(argc, argv); }
