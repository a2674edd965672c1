#pragma once
// A data directory of the set-up tool set up for the card-reader log-off: the
// template store holds the settings text with CardLog on, and the
// supervisor's booking of today is open since 00:00. Copies of it are what
// the runs of the real program damage and read back.
#include <filesystem>
#include <string>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/zebook.h"
#include "support/startup_env.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/store.h"

namespace pyx::test {

struct CardLogDir {
    std::string dir;     // with its trailing "/"; empty when it could not be made
    std::string year;    // of today: the booking table QVA<year>
    double userNr = 0;   // the supervisor's number
};

// The id the log-off is started with.
inline constexpr const char* kCardLogUser = "supv";

// others: closed bookings of other employees on earlier days of the year
// written before (enough of them make the bookings' index large).
inline CardLogDir makeCardLogDir(const std::string& stem, int others = 0) {
    CardLogDir d;
    const std::string dir = makeDataDir(stem);
    if (dir.empty()) return d;
    const std::string saved = c_DatP;
    c_DatP = dir;
    exclusiv = false;
    xb::compile("1");
    d.year = std::to_string(xb::civil(xb::today()).year);
    bool ok = UD_USE(true) > 0;
    if (ok) {
        dbe::ordSetFocus(1);
        ok = dbe::DBSEEK(xb::Value("SUPV"), false);
        if (ok) d.userNr = dbe::fieldGet("B").num();
    }
    dbe::DBCLOSEALL();
    // Through the store's own open, so that its index stays current.
    ok = ok && IN_USE(true) > 0 && ADD_REC(1);
    if (ok) {
        dbe::fieldPut("IID", xb::Value("PYX.INI"));
        dbe::fieldPut("IInhalt", xb::Value("[TRM_INIT]\r\nCardLog := .T.\r\n"));
        DBCU();
    }
    dbe::DBCLOSEALL();
    int area = 0;
    ok = ok && ZE_USE(true, {.cBase = d.year, .lCreate = true, .nArea = &area}) > 0 && ERZEUGZE(0) &&
         ZE_WRREC(true, {xb::Value(d.userNr), xb::Value(xb::today()), xb::Value("00:00"), xb::Value("  "),
                         xb::Value(4711.0)});
    if (ok) DBCU();
    const xb::Date today = xb::today();
    const int dayOfYear = int(today.jd - xb::makeDate(xb::civil(today).year, 1, 1).jd);
    for (int i = 0; ok && i < others; ++i) {
        const xb::Date day{today.jd - 1 - (dayOfYear > 1 ? i % dayOfYear : 0)};
        ok = ERZEUGZE(0) && ZE_WRREC(true, {xb::Value(d.userNr + 1 + i % 97), xb::Value(day), xb::Value("08:00"),
                                            xb::Value("16:00"), xb::Value(4711.0)});
        if (ok) DBCU();
    }
    dbe::DBCLOSEALL();
    c_DatP = saved;
    if (!ok) {
        std::filesystem::remove_all(dir);
        return d;
    }
    d.dir = dir;
    return d;
}

// A copy of the directory from (with its trailing "/") named after name;
// with its trailing "/".
inline std::string copyDataDir(const std::string& from, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string dir =
        (fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))).string() + "/";
    fs::remove_all(dir);
    fs::copy(from, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    return dir;
}

// The end of the first booking of the year in dir: "  :  " while it is
// open, "<none>" when the table does not open. Opened in a workspace of its
// own, so that the caller's areas stay as they are.
inline std::string firstBookingEnd(const std::string& dir, const std::string& year) {
    std::string end = "<none>";
    dbe::Workspace ws;
    dbe::WorkspaceSwitch sw(ws);
    const std::string saved = c_DatP;
    c_DatP = dir;
    try {
        int area = 0;
        if (ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) > 0) {
            dbe::DBGOTO(1);
            if (!dbe::Eof()) end = ZBuEndZAn();
        }
    } catch (...) {
    }
    dbe::DBCLOSEALL();
    c_DatP = saved;
    return end;
}

// The error log of dir, its records' texts joined in the order written (a
// long entry goes on in the next record); empty when it does not open.
inline std::string errorLogText(const std::string& dir) {
    std::string out;
    const std::string f = dbe::resolveFile(dir + "ERLOG.DBF");
    if (!std::filesystem::exists(f)) return out;
    dbe::Workspace ws;
    dbe::WorkspaceSwitch sw(ws);
    try {
        dbe::DBUSEAREA(true, "", f, "ELCHK", true, true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) out += dbe::fieldGet("MELDUNG").str();
    } catch (...) {
    }
    dbe::DBCLOSEALL();
    return out;
}

}  // namespace pyx::test
