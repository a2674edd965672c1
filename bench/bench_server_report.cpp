// The month report of every employee (500 employees, a year file of about
// 500,000 time bookings) printed into the preview, on a data directory and
// on a private PostgreSQL cluster (Unix socket only) that the directory was
// moved into with pyxmove. Prints both times and their ratio; the goal is
// the server within 3 times the files.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>

#include "app/dbesys.h"
#include "app/pgsession.h"
#include "benchdata.h"
#include "benchgui.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/win/heap.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "reports/dayfigures.h"
#include "reports/printjobs.h"
#include "summary.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
namespace rp = pyx::reports;
namespace fs = std::filesystem;

constexpr int kEmployees = 500;
constexpr int kDays = 250;

// Fills the data directory that both sides are measured on. c_DatP is set first because the tables
// are found through it, and everything is closed at the end so that pyxmove, a separate process,
// meets finished files.
void fill(const std::string& dir) {
    pyx::c_DatP = dir;
    benchdata::appendEmployees(kEmployees);
    pyx::BZ_USE(true, {.cBase = "2024"});
    pyx::SE_USE(true, {.cBase = "2024"});
    pyx::ZE_USE(true, {.cBase = "2024"});
    benchdata::appendDayBookings(kEmployees, kDays, 2024, [](int, int, int) { return 1.0; });
    dbe::DBCLOSEALL();
}

// The month report of May for every employee, with the tables of c_DatP.
double monthReport() {
    rp::ReportAreas areas;
    // Opening the tables happens before the clock starts, so the ratio compares the printing and
    // not the opening.
    rp::WoBe_use("U001", areas);
    const auto t0 = std::chrono::steady_clock::now();
    {
        // The inner block ends the scope before the time is read, so releasing the print values is
        // counted too.
        xb::PrivateScope scope;
        rp::declarePrintValues(rp::KIND_MONTH_ALL, areas.UD);
        rp::WMBDRUCKEN(nullptr, rp::KIND_MONTH_ALL, areas, ".T.", xb::makeDate(2024, 5, 1), false);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Leaves no table open, so that the next call opens its own set under whatever c_DatP then
    // names.
    dbe::DBCLOSEALL();
    return s;
}

}  // namespace

int main() {
    pyx::win::keepFreedMemory();  // as the program does
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The process id keeps the directories of runs at the same time apart.
    const std::string base = (fs::temp_directory_path() / ("pyx-bench-srvrep-" + std::to_string(::getpid()))).string();
    // dir ends in a slash because table names are appended to it; the cluster path has none, since
    // further parts are added with their own.
    const std::string dir = base + "/data/", cluster = base + "/pg";
    fs::create_directories(dir);
    const std::string script = std::string(PYX_SOURCE_DIR) + "/tests/support/pgcluster.sh";
    if (std::system((script + " start " + cluster + " pyxbench >/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "the private cluster did not start\n");
        return 1;
    }
    ::setenv("PGPASSFILE", (cluster + "/pgpass").c_str(), 1);
    ::setenv("PGUSER", "pyx", 1);
    const std::string location = cluster + "/pyxbench";
    // From here on a failure sets rc instead of returning, so that the cluster is still stopped
    // and the directory removed at the end.
    int rc = 0;
    {
        pyx::c_UsrP = base + "/";
        pyx::c_TmpP = base + "/";
        pyx::PeriName = "2024";
        pyx::PeriADat = xb::makeDate(2024, 1, 1);
        pyx::PeriEDat = xb::makeDate(2024, 12, 31);
        pyx::exclusiv = false;
        xb::compile("1");
        pyx::records::registerPackFunctions();
        pyx::records::registerBookingFunctions();
        pyx::tables::registerVariables();
        xb::declarePublic("Supervisor", xb::Value(true));
        xb::declarePublic("xz_MoBrGWo", xb::Value(false));
        fill(dir);
        // The quotes keep each path a single argument for the shell. The move comes before both
        // measurements, so files and server hold the same bookings.
        const std::string move = std::string(PYX_BINARY_DIR) + "/tools/pyxmove '" + dir + "' '" + location + "' >/dev/null";
        if (std::system(move.c_str()) != 0) {
            std::fprintf(stderr, "pyxmove failed\n");
            rc = 1;
        } else {
            pyx::gui::ensureApplication();
            benchdata::closePreviews();
            pyx::c_DatP = dir;
            // The files are measured first, while no session is set and c_DatP still names the
            // directory.
            const double files = monthReport();
            auto session = pyx::app::openServerSession(pyx::app::connectionString(location));
            if (!session->isConnected()) {
                std::fprintf(stderr, "no session: %s\n", session->getLastErrorMessage().c_str());
                rc = 1;
            } else {
                // c_oSession is a plain pointer to an object that session owns. It is set before
                // the tables are opened through the server path, and cleared again before the
                // session is disconnected and destroyed.
                pyx::c_oSession = session.get();
                pyx::c_DatP = location + "/";
                const double server = monthReport();
                // The ratio is server over files: 2 s on files and 5 s on the server give 2.50,
                // within the goal of 3.
                std::printf("month report of %d employees: files %.2f s, server %.2f s, ratio %.2f (goal <= 3)\n",
                            kEmployees, files, server, server / files);
                benchsummary::goal("month report: server / files", server / files, "x", 3, true);
                pyx::c_oSession = nullptr;
                session->disconnect();
            }
        }
    }
    std::system((script + " stop " + cluster + " >/dev/null").c_str());
    // The cluster's own directory lies under base, so it has to be stopped before this removes its
    // files.
    fs::remove_all(base);
    return rc;
}
