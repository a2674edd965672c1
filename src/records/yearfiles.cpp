// Year files: the working period's tables and the year carry-over.
#include "records/yearfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/dbe/files.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/netvar.h"
#include "records/pack.h"
#include "records/periods.h"
#include "records/progend.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "tables/prompt.h"

namespace pyx {

namespace {

int yearOf(xb::Date d) { return xb::dateYear(d); }
std::string year4(int y) { return xb::str(double(y), 4, 0); }

// The same day one year earlier, 29 February becoming 28 February.
xb::Date yearBefore(xb::Date d) {
    const xb::Civil c = xb::civil(d);
    const int y = c.year - 1;
    return xb::makeDate(y, c.month, std::min(c.day, xb::daysInMonth(y, c.month)));
}

std::string fileBaseOf(const CarryOver& job) {
    switch (job.table) {
        case CarryTable::SE: return "QVB" + job.period;
        case CarryTable::BZ: return "QVD" + job.period;
        case CarryTable::MK: return "QVR" + job.period;
    }
    return {};
}

// A year's file, on the file system or as a table of the server session.
bool fileExists(const std::string& path) { return dbe::tableFileExists(path); }

// The previous year's file of a carry-over, open shared without an index in
// a new work area under its file name.
class PreviousYear {
public:
    explicit PreviousYear(const CarryOver& job) {
        OpenArgs a;
        a.cPath = job.cPath;
        a.cSelect = "0";
        a.lCreate = false;
        a.nArea = &area_;
        a.cAlias = std::string();
        a.lExclusive = false;
        switch (job.table) {
            case CarryTable::SE:
                a.cBase = year4(std::stoi(job.period) - 1);
                result_ = SE_USE(true, a);
                break;
            case CarryTable::BZ:
                a.cBase = year4(std::stoi(job.period) - 1);
                result_ = BZ_USE(true, a);
                break;
            case CarryTable::MK:
            {
                DateOpenArgs d;
                d.cBase = yearBefore(job.date);
                d.cPath = a.cPath;
                d.cSelect = a.cSelect;
                d.lCreate = a.lCreate;
                d.nArea = &area_;
                d.cAlias = std::string();
                d.lExclusive = false;
                result_ = MK_USE(true, d);
                break;
            }
        }
        table_ = job.table;
    }
    ~PreviousYear() {
        if (result_ <= 0) return;
        try {
            switch (table_) {
                case CarryTable::SE: SE_USE(false, {.nArea = area_}); break;
                case CarryTable::BZ: BZ_USE(false, {.nArea = area_}); break;
                case CarryTable::MK: MK_USE(false, {.nArea = area_}); break;
            }
        } catch (const std::exception&) {
        }
    }
    int result() const { return result_; }
    int area() const { return area_; }

private:
    CarryTable table_ = CarryTable::SE;
    int area_ = 0;
    int result_ = TOR_NOTOPEN;
};

// The new year file, open exclusively in a new work area.
class NewYear {
public:
    explicit NewYear(const CarryOver& job) {
        if (D_USE(job.newFile, "", true, 5, true, job.cDriver) == DUSE_OPEN) area_ = dbe::SELECT();
    }
    ~NewYear() {
        if (!area_) return;
        try {
            dbe::DBSELECTAREA(area_);
            dbe::DBCLOSEAREA();
        } catch (const std::exception&) {
            // the carry-over has failed already; the private file goes anyway
        }
    }
    int area() const { return area_; }

private:
    int area_ = 0;
};

using Criterion = std::function<bool(dbe::WorkArea&)>;

// The common course of the carry-overs: every row of the previous year that
// meets the criterion is appended to the new file with all its fields.
// makeCriterion runs once both files are open (the subjects read their
// archive status then); an empty criterion copies nothing.
bool carry(const CarryOver& job, const std::function<Criterion()>& makeCriterion) {
    const int previousArea = dbe::SELECT();
    bool ok = false;
    {
        NewYear target(job);
        if (!target.area()) {
            dbe::DBSELECTAREA(previousArea);
            return false;
        }
        PreviousYear source(job);
        if (source.result() == TOR_MISSING) {
            ok = true;  // first year of use: nothing to copy
        } else if (source.result() > 0) {
            ok = true;
            const Criterion wanted = makeCriterion();
            if (wanted) {
                auto& ws = dbe::workspace();
                dbe::WorkArea& from = ws.area(source.area());
                dbe::WorkArea& to = ws.area(target.area());
                // Fields by name: a field the new layout lacks is left out.
                std::vector<std::pair<int, int>> map;
                for (int i = 1; i <= from.fieldCount(); ++i)
                    if (const int j = to.fieldPos(from.fieldName(i))) map.emplace_back(i, j);
                int failures = 0;
                for (from.goTop(); !from.eof(); from.skip(1)) {
                    if (!wanted(from)) continue;
                    const std::vector<xb::Value> row = from.record();
                    dbe::DBSELECTAREA(target.area());
                    if (ADD_REC(10)) {
                        for (const auto& [i, j] : map) to.put(j, row[size_t(i - 1)]);
                    } else {
                        ++failures;
                    }
                    dbe::DBSELECTAREA(source.area());
                }
                dbe::DBSELECTAREA(target.area());
                DBCU();
                ok = failures == 0;
            }
        }
        // Exists but did not open: copying nothing would lose the year's rows for good.
    }
    dbe::DBSELECTAREA(previousArea);
    return ok;
}

// Waits, in short steps, until a holder before us has put its filled file in
// place or given it up.
bool waitForPending(const std::string& pending, const std::string& finalFile) {
    for (int i = 0; i < 200; ++i) {
        if (fileExists(finalFile)) return true;
        // Gone because it was put in place between the two looks: the year stands.
        if (!fileExists(pending)) return fileExists(finalFile);
        xb::clock().sleepHundredths(5);
    }
    return fileExists(finalFile);
}

IndexList indexesOf(const CarryOver& job) {
    switch (job.table) {
        case CarryTable::SE: return SE_ILIST(job.period, job.cPath, true);
        case CarryTable::BZ: return BZ_ILIST(job.period, job.cPath, true);
        case CarryTable::MK: return MK_ILIST(fileBaseOf(job), job.cPath, true);
    }
    return {};
}

// The index files of the year, built from the filled private file before it
// is put in place: a workstation that opens the year the moment it appears
// finds them there instead of building them under the creator's hands.
void buildIndexes(const CarryOver& job) {
    const int previousArea = dbe::SELECT();
    {
        NewYear file(job);
        if (file.area()) I_MAKE(indexesOf(job));
    }
    dbe::DBSELECTAREA(previousArea);
}

bool underCreationLock(const CarryOver& job, bool (*fill)(const CarryOver&)) {
    const std::string base = fileBaseOf(job);
    const std::string finalFile = job.cPath + base + c_ExtD;
    records::YearCreationLock lock(job.cPath, base);
    if (!lock.ok()) return false;  // without the lock two creators could both copy
    // Another workstation made the year while we waited: its file stands, and
    // the private file of ours stays empty and is discarded.
    if (fileExists(finalFile)) return true;
    if (const std::string pending = lock.filled(); !pending.empty() && waitForPending(pending, finalFile))
        return true;
    bool ok = false;
    try {
        ok = fill(job);
        if (ok) buildIndexes(job);
    } catch (const std::exception&) {
        ok = false;  // a full disk, a damaged file: the private file is discarded
    }
    lock.setFilled(ok ? job.newFile : std::string());
    return ok;
}

std::mutex gDialogsMu;
records::YearFileDialogs gDialogs;

records::YearFileDialogs dialogs() {
    std::lock_guard lock(gDialogsMu);
    return gDialogs;
}

bool askYesNo(gui::XbpWindow* owner, const std::string& title, const std::string& text) {
    const auto d = dialogs();
    if (d.askYesNo) return d.askYesNo(owner, title, text);
    return confirmBox(text, title, XBPMB_YESNO, XBPMB_WARNING_STYLE) == XBPMB_RET_YES;
}

void showError(gui::XbpWindow* owner, const std::string& title, const std::string& text) {
    const auto d = dialogs();
    if (d.showError) return d.showError(owner, title, text);
    xb::showMessage(xb::MsgKind::Error, text, title);
}

void showInfo(gui::XbpWindow* owner, const std::string& title, const std::string& text) {
    const auto d = dialogs();
    if (d.showInfo) return d.showInfo(owner, title, text);
    xb::showMessage(xb::MsgKind::Info, text, title);
}

std::string appName() {
    xb::Value v;
    if (xb::getPublic("c_AppName", v) && v.isText()) return v.str();
    return "PYX32";
}

std::string periodName(xb::Date d) {
    const xb::Value v = EPERINAM(d);
    return v.isText() ? v.str() : std::string();
}

}  // namespace

// ---- Carry-overs ------------------------------------------------------------

bool SE_JAUET(const CarryOver& job) {
    return carry(job, [] {
        const int thisYear = yearOf(xb::today());
        return Criterion([thisYear](dbe::WorkArea& a) {
            const std::string code = xb::substr(a.get("A").str(), 4, 4);
            return yearOf(DDEC(code)) >= thisYear;
        });
    });
}

bool BZ_JAUET(const CarryOver& job) {
    bool noStatus = false;
    const bool ok = carry(job, [&] {
        const xb::Value status = NetVar("PRJARS", true);
        if (!status.isNum()) {
            noStatus = true;
            return Criterion();
        }
        const double archived = status.num();
        if (archived <= 1) return Criterion();  // nothing counts as active
        return Criterion([archived](dbe::WorkArea& a) { return a.get("REIHUNG").num() < archived; });
    });
    return ok && !noStatus;
}

bool MK_JAUET(const CarryOver& job) {
    const int newYear = yearOf(job.date);
    return carry(job, [newYear] {
        return Criterion([newYear](dbe::WorkArea& a) { return yearOf(a.get("BIS").date()) >= newYear; });
    });
}

namespace records {

YearCreationLock::YearCreationLock(const std::string& cPath, const std::string& fileBase) {
    const std::string name = dbe::newFileName(cPath + fileBase + ".LCK");
    // Year files on the server: the lock and its note are the server's, so
    // every workstation of the database meets them.
    if (dbe::onServer(name)) {
        if (dbe::lockServerName(name)) server_ = name;
        return;
    }
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) return;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    int r;
    do {
        r = ::fcntl(fd_, F_OFD_SETLKW, &fl);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

YearCreationLock::~YearCreationLock() {
    if (!server_.empty()) dbe::unlockServerName(server_);
    if (fd_ >= 0) ::close(fd_);  // closing the description releases its lock
}

std::string YearCreationLock::filled() const {
    if (!server_.empty()) return dbe::serverNameNote(server_);
    if (fd_ < 0) return {};
    char buf[4096];
    const ssize_t n = ::pread(fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

void YearCreationLock::setFilled(const std::string& file) {
    if (!server_.empty()) {
        dbe::setServerNameNote(server_, file);
        return;
    }
    if (fd_ < 0) return;
    if (::ftruncate(fd_, 0) != 0) return;
    if (!file.empty()) (void)!::pwrite(fd_, file.data(), file.size(), 0);
}

void installYearCarryOvers() {
    setCarryOver(CarryTable::SE, [](const CarryOver& job) { return underCreationLock(job, SE_JAUET); });
    setCarryOver(CarryTable::BZ, [](const CarryOver& job) { return underCreationLock(job, BZ_JAUET); });
    setCarryOver(CarryTable::MK, [](const CarryOver& job) { return underCreationLock(job, MK_JAUET); });
}

void setYearFileDialogs(YearFileDialogs d) {
    std::lock_guard lock(gDialogsMu);
    gDialogs = std::move(d);
}

}  // namespace records

// ---- The working period -----------------------------------------------------

double AUFPYX(xb::Date date, gui::XbpWindow* owner) {
    const xb::Date today = xb::today();
    const std::string year = year4(yearOf(date));
    const bool createBookings = yearOf(date) == yearOf(today);

    PeriName = periodName(date);
    int r = ZE_USE(true, {.cBase = PeriName, .lCreate = createBookings});
    if (r < 1) {
        const double err = XX_USERR(-3, r);
        if (AktPeri) return err;
        // A period nobody booked in has no tables: said plainly, the program
        // goes on. A file that is there and does not open is named.
        const std::string file = "QVA" + PeriName + c_ExtD;
        if (!fileExists(c_DatP + file)) {
            showInfo(owner, appName(), lang::text("PERIKEINE_I") + " " + PeriName + ".");
        } else {
            const std::string title = appName() + " " + lang::text("IC_BEENDEN") + "?";
            if (askYesNo(owner, title, file + " " + lang::text("PYXUSE1DT_I"))) QVEnde(true);
        }
        // Back to today's period, all three of its tables: bookings, appointments
        // and subjects must come from one year.
        const double back = AUFPYX(today, owner);
        return back > 0 ? 0 : back;
    }

    r = SE_USE(true, {.cBase = year});
    if (r < 1) {
        const double err = XX_USERR(-4, r);
        BZ_USE(true, {.cBase = year});
        return err;
    }

    r = BZ_USE(true, {.cBase = year});
    if (r < 1) {
        const double err = XX_USERR(-5, r);
        showError(owner, lang::text("IC_ERROR"),
                  lang::text("IC_USEERROR") + xb::str(double(dbe::SELECT()), 2, 0) + "(" + year + ")/" +
                      xb::ltrim(xb::str(err, 10, 1)));
        QVEnde(err);
    }
    return r;
}

bool ZEUSENEU(xb::Date date, gui::XbpWindow* owner) {
    if (date < PeriADat || date > PeriEDat) return AUFPYX(date, owner) > 0;
    return false;
}

}  // namespace pyx
