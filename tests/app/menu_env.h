#pragma once
// Fixture of the menu, toolbar, entry and help tests: a fresh data directory
// with the real user, booking and subject tables, the program's own language
// files and help books, a clock set by the test, the rights of the logged-in
// user as plain strings, the end of the program turned into an exception, and
// the message boxes answered and recorded on Qt's offscreen platform.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/data_dir.h"

#include "app/entries.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help.h"
#include "platform/gui/menu.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/openbook.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/sysparam.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "support/guitest.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/period.h"

namespace pyx::test {

inline xb::Date menuYmd(int y, int m, int d) { return xb::makeDate(y, m, d); }

class MenuClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return seconds; }
    xb::Date today() override { return day; }
    void sleepHundredths(int) override {}
    void at(int h, int m, int s = 0) { seconds = h * 3600 + m * 60 + s; }
    double seconds = 10 * 3600;
    xb::Date day = menuYmd(2024, 6, 12);
};

// A plain rights string: "////", then the level of rights 5-100 (rest), with
// the given rights set.
inline std::string menuRights(std::map<int, char> levels = {}, char rest = '0') {
    std::string s = "////" + std::string(96, rest);
    for (auto [n, c] : levels) s[size_t(n) - 1] = c;
    return s;
}

// QVEnde reached: the exit status it would quit with.
struct ProgramEnded {
    int status;
};

class MenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    void SetUp() override {
        dir = useFreshDataDir("pyxmenu");
        ASSERT_FALSE(dir.empty());
        PeriName = "2024";
        PeriADat = xb::makeDate(2024, 1, 1);
        PeriEDat = xb::makeDate(2024, 12, 31);
        AktPeri = true;
        c_UsrID = "ANNA";
        userKZ = UCod(7);
        z_NPAnfZ = "21:00";
        z_NPEndZ = "04:00";
        xz_SMnuWVg = false;
        xPWUee = true;
        xb::setClock(&clock);
        xb::compile("1");  // index keys need the evaluator linked in
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
        records::registerPackFunctions();
        records::registerBookingFunctions();
        app::registerRightsFunctions();
        app::registerDefaultEntries();

        lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
        gui::setHelpRoot(std::string(PYX_SOURCE_DIR) + "/resources/help");

        declare("Supervisor", xb::Value(false));
        declare("vUserZR", xb::Value(menuRights({}, '3')));
        declare("vSysZR", xb::Value(menuRights({}, '3')));
        declare("u_ID", xb::Value("ANNA"));
        declare("l_MitIWp", xb::Value(false));
        declare("NOVELL", xb::Value(false));
        declare("CardLog", xb::Value(false));
        declare("c_CRLF", xb::Value("\r\n"));

        records::ProgEndHooks hooks;
        hooks.saveSettings = [] {};
        hooks.releaseWorkstation = [] {};
        hooks.showEndMessage = [](const records::EndMessage&) {};
        hooks.closeTables = [] { dbe::DBCLOSEALL(); };
        hooks.disconnectSession = [] {};
        hooks.quit = [](int status) { throw ProgramEnded{status}; };
        records::setProgEndHooks(hooks);
    }

    void TearDown() override {
        for (const auto& [name, fn] : saved_) app::registerEntry(name, fn);
        dbe::DBCLOSEALL();
        dbe::DBSELECTAREA(1);
        records::setProgEndHooks({});
        records::setExitStatus(-1);
        xb::setClock(nullptr);
        lang::unloadAll();
        lang::setLanguageDir({});
        c_LangDll.clear();
        gui::setHelpRoot({});
        gui::SetAppWindow(nullptr);
        gui::test::discard();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void declare(const char* name, xb::Value v) {
        if (!xb::setPublic(name, v)) xb::declarePublic(name, v);
    }
    void userRights(const std::string& plain) { declare("vUserZR", xb::Value(plain)); }

    // Replaces an entry for this test (the default comes back afterwards):
    // records every call with its arguments and answers with result.
    struct Calls {
        std::vector<std::vector<xb::Value>> args;
    };
    Calls& record(const std::string& name, xb::Value result = {}) {
        Calls& c = calls_[name];
        keepDefault(name);
        app::registerEntry(name, [&c, result](app::EntryCall& call) {
            c.args.push_back(call.args);
            return result;
        });
        return c;
    }
    int callsOf(const std::string& name) const {
        auto it = calls_.find(name);
        return it == calls_.end() ? 0 : int(it->second.args.size());
    }
    void keepDefault(const std::string& name) {
        for (const auto& sv : saved_)
            if (sv.first == name) return;
        saved_.push_back({name, app::entryOf(name)});
    }

    // The user table (area 2, alias UD) with the logged-in user "ANNA"
    // (number 7, default subject `subject`, active, may clock).
    void openUD(double subject = 12) {
        ASSERT_GT(UD_USE(true, {.lCreate = true}), 0);
        addUser("////", 0, 0, "");
        addUser("ANNA", 7, subject, "CARD-ANNA-0001");
        addUser("BERT", 8, 3, "CARD-BERT-0002");
        dbe::ordSetFocus(1);
    }
    void addUser(const std::string& id, double nr, double subject, const std::string& card, bool active = true) {
        dbe::DBSELECTAREA("UD");
        dbe::DBAPPEND();
        ASSERT_FALSE(dbe::NETERR());
        dbe::fieldPut("ID", xb::Value(id));
        dbe::fieldPut("B", xb::Value(nr));
        dbe::fieldPut("NR", xb::Value(subject));
        dbe::fieldPut("G", xb::Value(card));
        dbe::fieldPut("E", xb::Value(active));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    // The bookings of 2024 (area 3, alias ZE, order 1).
    void openZE() {
        ASSERT_GT(ZE_USE(true, {.cBase = "2024", .lCreate = true}), 0);
        ASSERT_EQ(dbe::ALIAS(), "ZE");
    }
    // The subjects of 2024 (alias BZ) with the given rows.
    void openBZ(const std::vector<std::pair<double, std::string>>& rows) {
        ASSERT_GT(BZ_USE(true, {.cBase = "2024", .lCreate = true}), 0);
        for (const auto& [nr, name] : rows) {
            dbe::DBAPPEND();
            dbe::fieldPut("NR", xb::Value(nr));
            dbe::fieldPut("BEZ", xb::Value(name));
            dbe::DBCOMMIT();
            dbe::DBUNLOCK();
        }
    }
    // Appends a booking of user number `user` through the writers.
    void book(double user, xb::Date day, const char* start, const char* end, double subject) {
        dbe::DBSELECTAREA("ZE");
        ASSERT_TRUE(ERZEUGZE(0));
        TimeBookingParts p{xb::Value(user),    xb::Value(day), xb::Value(start), xb::Value(*end ? end : "  "),
                           xb::Value(subject), xb::Value(),    xb::Value()};
        ASSERT_TRUE(ZE_WRREC(true, p));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    struct Row {
        std::string user;
        xb::Date day;
        std::string start, end;
        double subject;
    };
    // Every booking of the ZE table, in record order.
    std::vector<Row> bookings() {
        std::vector<Row> out;
        const int prev = dbe::SELECT();
        dbe::DBSELECTAREA("ZE");
        const int order = dbe::ordSetFocus();
        dbe::ordSetFocus(0);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            out.push_back({ZBuUsrCodAn(), ZBuDatumAn(), ZBuAnfZAn(), ZBuEndZAn(), ZBUBEZNR()});
        dbe::ordSetFocus(order);
        dbe::DBSELECTAREA(prev);
        return out;
    }

    std::string dir;
    MenuClock clock;
    std::map<std::string, Calls> calls_;
    std::vector<std::pair<std::string, app::EntryFn>> saved_;
};

}  // namespace pyx::test
