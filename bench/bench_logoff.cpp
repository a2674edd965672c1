// The card-reader log-off ("PYX32 supv", as a terminal starts it) on a
// booking table of 300 records and on one of 414,000, its open booking
// closed in every round (put back open between rounds, outside the time).
// Its checks of the booking index must not grow with the table: the large
// table's log-off within 1.5 times the small one's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "summary.h"
#include "support/cardlog_dir.h"
#include "support/program_start.h"
#include "support/table_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace pyx;

// Bookings of other employees on earlier days, written in one exclusive open.
bool addBookings(const test::CardLogDir& d, int n) {
    const std::string saved = c_DatP;
    c_DatP = d.dir;
    int area = 0;
    bool ok = ZE_USE(true, {.cBase = d.year, .nArea = &area, .lExclusive = true}) > 0;
    const xb::Date today = xb::today();
    const int dayOfYear = int(today.jd - xb::makeDate(xb::civil(today).year, 1, 1).jd);
    for (int i = 0; ok && i < n; ++i) {
        const xb::Date day{today.jd - 1 - (dayOfYear > 1 ? i % dayOfYear : 0)};
        ok = ADD_REC(1) && ZE_WRREC(true, {xb::Value(d.userNr + 1 + i % 997), xb::Value(day), xb::Value("08:00"),
                                           xb::Value("16:00"), xb::Value(4711.0)});
    }
    if (ok) DBCU();
    // Built anew, as the reorganisation leaves it: full pages, the index
    // under 8 MB.
    if (ok) dbe::DBREINDEX();
    dbe::DBCLOSEALL();
    c_DatP = saved;
    return ok;
}

struct Table {
    test::CardLogDir d;
    std::string dbf;
    std::string first;  // record 1 (the open booking) as it stands before a round
    size_t at = 0;
};

void reopenBooking(const Table& t) {
    const int fd = ::open(t.dbf.c_str(), O_WRONLY);
    if (fd < 0 || ::pwrite(fd, t.first.data(), t.first.size(), off_t(t.at)) != ssize_t(t.first.size())) {
        std::fprintf(stderr, "bench_logoff: cannot put the booking back\n");
        std::exit(1);
    }
    ::close(fd);
    // As the program's own writers leave it: the index no older than its table.
    for (const auto& e : fs::directory_iterator(t.d.dir))
        if (e.path().extension() == ".NTX") ::utimensat(AT_FDCWD, e.path().c_str(), nullptr, 0);
}

double logOffSeconds(const Table& t) {
    reopenBooking(t);
    const auto t0 = std::chrono::steady_clock::now();
    const test::ProgramRun r = test::startProgram(t.d.dir, {test::kCardLogUser});
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r.status != 0 || test::firstBookingEnd(t.d.dir, t.d.year) == "  :  ") {
        std::fprintf(stderr, "bench_logoff: the log-off did not close the booking (%d): %s\n", r.status,
                     r.err.c_str());
        std::exit(1);
    }
    return s;
}

Table make(const std::string& stem, int others) {
    Table t;
    t.d = test::makeCardLogDir(stem);
    if (t.d.dir.empty() || !addBookings(t.d, others)) {
        std::fprintf(stderr, "bench_logoff: no data directory\n");
        std::exit(1);
    }
    t.dbf = dbe::resolveFile(t.d.dir + "QVA" + t.d.year + ".DBF");
    const std::string b = test::fileBytes(t.dbf);
    t.at = test::damage::dbfRecordAt(b, 1);
    t.first = b.substr(t.at, test::damage::rd16(b, 10));
    return t;
}

}  // namespace

int main() {
    const Table small = make("pyx_bench_logoff_small", 300);
    const Table large = make("pyx_bench_logoff_large", 414000);
    // Taking turns, the best of each.
    double s = 1e9, l = 1e9;
    for (int round = 0; round < 7; ++round) {
        s = std::min(s, logOffSeconds(small));
        l = std::min(l, logOffSeconds(large));
    }
    std::printf("log-off: 300 bookings %.1f ms, 414,000 bookings %.1f ms\n", s * 1000, l * 1000);
    benchsummary::goal("card-reader log-off: 414,000 bookings / 300", l / s, "x", 1.5, true);
    std::error_code ec;
    fs::remove_all(small.d.dir, ec);
    fs::remove_all(large.d.dir, ec);
    return 0;
}
