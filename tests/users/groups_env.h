#pragma once
#include <tuple>
// Fixture of the group, password and work-place tests: a data directory made
// by pyxsetup (128 blank group records, the supervisor SUPV), the user table
// and this year's subjects open as the start-up leaves them, the program's
// language files, a main window, a clock that does not sleep (lock retries
// run at once), and the program's end turned into an exception.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/entries.h"
#include "app/eventloop.h"
#include "app/mainvars.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "dialogs/confirm.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/rights.h"
#include "records/sysparam.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "support/program_events.h"
#include "support/startup_env.h"
#include "support/uitest.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "tables/prompt.h"

namespace pyx::test {

class QuickClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return 10 * 3600; }
    xb::Date today() override { return xb::makeDate(2024, 6, 12); }
    void sleepHundredths(int) override {}
};

struct ProgramEnded {
    int status;
};

inline std::string plainRights(char level) { return "////" + std::string(96, level); }

class UsersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    void SetUp() override {
        dir = makeDataDir("pyxusers");
        ASSERT_FALSE(dir.empty()) << "pyxsetup did not make the data directory";
        c_DatP = dir;
        c_TmpP = dir;
        exclusiv = false;
        c_oSession = nullptr;
        xb::setClock(&clock);
        xb::compile("1");
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
        records::registerPackFunctions();
        records::registerBookingFunctions();
        app::registerRightsFunctions();
        app::registerDefaultEntries();
        common::registerLanguageFunctions();
        lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
        gui::setHelpRoot(std::string(PYX_SOURCE_DIR) + "/resources/help");
        app::declareUserVariables();
        app::declareMainVariables();  // binds Supervisor, vUserZR, vSysZR by name
        Supervisor = true;
        vUserZR = plainRights('3');
        vSysZR = plainRights('3');
        c_UsrID = "SUPV";
        vUserID = "SUPV";
        setConfirmBox([this](const std::string& text, const std::string& title, int, int) {
            retryQuestions.push_back(title);
            return XBPMB_RET_NO;
        });

        records::ProgEndHooks hooks;
        hooks.saveSettings = [] {};
        hooks.releaseWorkstation = [] {};
        hooks.showEndMessage = [](const records::EndMessage&) {};
        hooks.closeTables = [] {};
        hooks.disconnectSession = [] {};
        hooks.quit = [](int status) { throw ProgramEnded{status}; };
        records::setProgEndHooks(hooks);

        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (n.size() == 11 && n.rfind("QVD", 0) == 0) year = n.substr(3, 4);
        }
        ASSERT_EQ(year.size(), 4u) << "pyxsetup made this year's subjects";
        ASSERT_GE(UD_USE(true), 1);
        OpenArgs bz;
        bz.cBase = year;
        ASSERT_GE(BZ_USE(true, bz), 1);
        dbe::DBSELECTAREA("UD");

        main = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 80});
        main->clientSize = {800, 600};
        main->setTitle("PYX32");
        main->create();
        gui::SetAppWindow(main.get());
    }

    void TearDown() override {
        serve(50);
        setConfirmBox({});
        setSicherHook({});
        dbe::DBCLOSEALL();
        dbe::DBSELECTAREA(1);
        records::setProgEndHooks({});
        gui::SetAppWindow(nullptr);
        main.reset();
        discardEvents();
        xb::setClock(nullptr);
        lang::unloadAll();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Serves the windows as the main window's event loop does, for ms or
    // until done() holds.
    bool serve(int ms, const std::function<bool()>& done = {}) { return test::serveProgramEvents(ms, done); }
    // A key typed into the widget of a window, then served.
    void key(gui::XbpWindow* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, int ms = 60) {
        QTest::keyClick(w->widget(), k, mods);
        serve(ms);
    }
    void typeText(gui::XbpWindow* w, const std::string& text) {
        QTest::keyClicks(w->widget(), QString::fromStdString(text));
        serve(60);
    }

    // Appends a user with the group words given.
    void addUser(const std::string& id, double nr, const GroupSet& groups, const std::string& password = "") {
        dbe::DBSELECTAREA("UD");
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("ID", xb::Value(id));
        dbe::fieldPut("NAME", xb::Value("Name " + id));
        dbe::fieldPut("VORNAME", xb::Value("Vorname"));
        dbe::fieldPut("B", xb::Value(nr));
        dbe::fieldPut("E", xb::Value(true));
        if (!password.empty()) dbe::fieldPut("C", xb::Value(PWSCOD(password)));
        writeGroupSet(groups, kUserGroupFields);
        DBCU();
    }
    // Appends a subject to the table in the current area.
    void addSubject(double nr, const GroupSet& groups) {
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("NR", xb::Value(nr));
        dbe::fieldPut("BEZ", xb::Value("Betreff " + std::to_string(int(nr))));
        writeGroupSet(groups, kSubjectGroupFields);
        DBCU();
    }
    // Writes name and in-use mark of the groups given, committed, in GR.
    void writeGroups(const std::vector<std::tuple<int, std::string, bool>>& groups) {
        int area = 0;
        OpenArgs o;
        o.nArea = &area;
        ASSERT_GE(GR_USE(true, o), 1);
        for (const auto& [k, name, inUse] : groups) {
            dbe::DBGOTO(k);
            ASSERT_TRUE(REC_LOCK(1));
            dbe::fieldPut("Gruppe", xb::Value(name));
            dbe::fieldPut("InVw", xb::Value(inUse));
            DBCU();
        }
        OpenArgs c;
        c.nArea = area;
        GR_USE(false, c);
        dbe::DBSELECTAREA("UD");
    }
    // Group k as its deletion leaves it: a blank name, its number still
    // inside the groups in use.
    void freeGroup(int k) { writeGroups({{k, "", true}}); }
    // Names the groups 1..n in GR ("G1", "G2", ...), in use.
    void nameGroups(int n) {
        std::vector<std::tuple<int, std::string, bool>> g;
        for (int k = 1; k <= n; ++k) g.emplace_back(k, "G" + std::to_string(k), true);
        writeGroups(g);
    }
    // {name, in use} of every record of GR.
    std::vector<std::pair<std::string, bool>> groupTable() {
        std::vector<std::pair<std::string, bool>> r;
        const int prev = dbe::SELECT();
        dbe::DBUSEAREA(true, "", dir + "QVO.DBF", "GRCHK", true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            r.push_back({xb::alltrim(dbe::fieldGet("Gruppe").str()), dbe::fieldGet("InVw").logical()});
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(prev);
        return r;
    }

    std::string dir, year;
    QuickClock clock;
    std::unique_ptr<gui::XbpDialog> main;
    std::vector<std::string> retryQuestions;
};

}  // namespace pyx::test
