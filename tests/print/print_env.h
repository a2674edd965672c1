/*
 * Holds the shared state of a test in process-wide settings: SetUp points the data layer, user
 * directory, clock and language loader at values owned by the fixture, and TearDown undoes the
 * pointers before those owners die. In between, the tests drive the store functions and then look
 * at the result by other means: files through slurp and spit, table rows through a second,
 * separately opened work area. Boxes is created by the test itself, just before the call that
 * should raise a message.
 */
#pragma once
// Fixture of the print tests: a fresh data directory with the file store's
// two tables, a user directory apart from it, a clock set by the test, the
// program's language files, and message boxes answered on Qt's offscreen
// platform.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/data_dir.h"

#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/lang/lang.h"
#include "platform/report/ll.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/runtime.h"
#include "support/answered_boxes.h"
#include "support/guitest.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/store.h"

namespace pyx::test {

// Time stands still until a test moves it, so stamps made from this clock can be compared as exact
// strings.
class PrintClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return seconds; }
    xb::Date today() override { return day; }
    void sleepHundredths(int h) override {
        // One hundredth is 10000 microseconds, so h = 30 sleeps 0.3 s. Left off, waits return at
        // once; tests with a second process turn it on so that waiting for a lock takes real time.
        if (realSleeps) ::usleep(useconds_t(h) * 10000);
    }
    void at(int h, int m, int s) { seconds = h * 3600 + m * 60 + s; }
    // Together with the day below this gives the stamp 20150307130509 that the store tests expect.
    double seconds = 13 * 3600 + 5 * 60 + 9;
    xb::Date day = xb::makeDate(2015, 3, 7);
    bool realSleeps = false;
};

// A file that cannot be opened gives an empty string, the same as an empty file; check exists()
// where the difference matters. Binary mode keeps line ends as stored.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void spit(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Answers every message box that comes up while it lives with its default
// button (or its first), recording title and text.
class Boxes {
public:
    struct Seen {
        std::string title, text;
    };
    std::vector<Seen> seen;

private:
    // The callback writes to seen through this, so seen must stay declared before answer_: it is
    // then built first and destroyed last.
    AnsweredBoxes answer_{[this](const gui::test::SeenBox& s) {
                              seen.push_back({s.title.toStdString(), s.text.toStdString()});
                              // An empty string leaves the choice to the box's default button; the
                              // first button is named only when there is no default.
                              return s.defaultButton.isEmpty() && !s.buttons.isEmpty() ? s.buttons.first() : QString();
                          },
                          AnsweredBoxes::NoDefault::Leave};
};

class PrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    void SetUp() override {
        dir = useFreshDataDir("pyxprint");
        ASSERT_FALSE(dir.empty());
        usr = dir + "usr/";
        std::filesystem::create_directory(usr);
        c_UsrP = usr;
        // No shipped defaults unless a test puts one there.
        std::filesystem::create_directory(dir + "defaults");
        ll::llSetReportsDir(dir + "defaults");
        c_HwID = "WS1";
        c_UsrID = "ANNA";
        // Only a pointer is handed over, so TearDown has to take it back before the clock member
        // is destroyed.
        xb::setClock(&clock);
        xb::compile("1");
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
        lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
        mainWin = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{0, 0}, gui::Size{640, 480});
        mainWin->create();
        gui::SetAppWindow(mainWin.get());
        // Read during SetUp, so a derived fixture must clear it in its constructor; in the test
        // body it is too late.
        if (makeTables) {
            // The directory is fresh, so any result but TOR_CREATED stops the set-up. Each table
            // is closed again, leaving tests to open it as they need.
            ASSERT_EQ(IN_USE(true, {.lCreate = true}), TOR_CREATED);
            IN_USE(false);
            ASSERT_EQ(VC_USE(true, {.lCreate = true}), TOR_CREATED);
            VC_USE(false);
        }
    }

    void TearDown() override {
        // The application window is unset first so that it never points to a destroyed dialog.
        gui::SetAppWindow(nullptr);
        mainWin.reset();
        // Tables are closed before their files are removed below.
        dbe::DBCLOSEALL();
        xb::setClock(nullptr);
        c_UsrP.clear();
        ll::llSetReportsDir({});
        std::filesystem::remove_all(dir);
    }

    // Rows of IN (deleted ones left out) as "IID=content".
    std::vector<std::string> storeRows() {
        std::vector<std::string> out;
        const int before = dbe::SELECT();
        // No index is opened here, so rows come in the order they were appended, which the
        // expected lists rely on.
        dbe::DBUSEAREA(true, "", dir + "QVI.DBF", "INCHK", true, true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            if (dbe::Deleted()) continue;
            std::string id = dbe::fieldGet("IID").str();
            while (!id.empty() && id.back() == ' ') id.pop_back();
            // The id has lost its padding blanks, but the content is passed on untouched.
            out.push_back(id + "=" + dbe::fieldGet("IInhalt").str());
        }
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(before);
        return out;
    }

    // Rows of VC (deleted ones left out) as "host|id|version", trimmed.
    std::vector<std::string> versionRows() {
        std::vector<std::string> out;
        const int before = dbe::SELECT();
        dbe::DBUSEAREA(true, "", dir + "QVV.DBF", "VCCHK", true, true);
        auto t = [](std::string s) {
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (!dbe::Deleted())
                out.push_back(t(dbe::fieldGet("ArbPlatz").str()) + "|" + t(dbe::fieldGet("IID").str()) + "|" +
                              t(dbe::fieldGet("IVersion").str()));
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(before);
        return out;
    }

    // Gives the field untrimmed, or an empty string when no undeleted record has exactly this id.
    // The scan does not stop at a match, so the last one would win.
    std::string field(const std::string& id, const char* name) {
        std::string out;
        dbe::DBUSEAREA(true, "", dir + "QVI.DBF", "INCHK", true, true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            std::string v = dbe::fieldGet("IID").str();
            while (!v.empty() && v.back() == ' ') v.pop_back();
            if (v == id && !dbe::Deleted()) out = dbe::fieldGet(name).str();
        }
        dbe::DBCLOSEAREA();
        return out;
    }

    bool makeTables = true;
    std::unique_ptr<gui::XbpDialog> mainWin;
    std::string dir, usr;
    PrintClock clock;
};

}  // namespace pyx::test
