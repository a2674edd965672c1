/*
 * Sets up the global state that user searches and imports read, and gives tests a known set of
 * users to compare against. SetUp prepares the directory, functions, texts and public variables; a
 * test then calls openUsers, which appends each user through addUser. The helpers that move or
 * select afterwards look the table up by its alias UD, so they need it open. Much of the state is
 * process-wide, so TearDown closes the tables and unloads the texts before it removes the
 * directory.
 */
#pragma once
// Fixture of the selection tests: a fresh data directory with the real user
// table (system record and twelve users of every kind the searches tell
// apart), the group names, the period's subject table, the program's own
// language texts and the search text lists filled from them.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/data_dir.h"

#include "app/mainvars.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "users/selection.h"

namespace pyx::test {

// The defaults describe an active user of employer 1 without groups, so a row names only what
// differs. Rows use designated initializers, which must follow the order of these members.
struct TestUser {
    std::string id;
    double nr = 0;  // B
    std::string name, first;
    double dnnr = 0;
    std::string dept;
    double employer = 1;
    bool active = true;
    std::vector<int> groups;
    std::string card;
    xb::Date entry{}, leave{};
    std::string pw;  // C as stored
};

// Builds the 100 characters of plain rights: the id cut or padded to 4, then 96 times rest. A
// level pair counts positions from 1 over the whole text, so {41, '3'} sets index 40. Numbers must
// lie within 5 and 100: 1 to 4 would overwrite the id, and the range is not checked.
inline std::string padRights(const std::string& id, std::vector<std::pair<int, char>> levels, char rest = '0') {
    std::string s = id;
    s.resize(4, ' ');
    s += std::string(96, rest);
    for (auto [n, c] : levels) s[size_t(n) - 1] = c;
    return s;
}

// The twelve users (and the system record first).
inline std::vector<TestUser> twelveUsers() {
    // The values lie close together on purpose of comparison: AB begins the ids ABX, ABE and ABCD,
    // employer 2 is also a digit of 12, and departments differ only in case. The department of
    // SCHM contains quotes and an .OR. condition, which must be searched as plain text and not
    // become part of a criterion.
    return {
        {.id = "////", .nr = 200, .employer = 0},
        {.id = "ABCD", .nr = 1, .name = "Maier", .first = "Anna", .dnnr = 101, .dept = "VERTRIEB", .employer = 2,
         .groups = {5}, .card = "CARD01", .pw = "coded-anna"},
        {.id = "AB", .nr = 2, .name = "Abel", .first = "Bernd", .dnnr = 102, .dept = "Verkauf", .employer = 2,
         .groups = {5, 7}},
        {.id = "ABX", .nr = 3, .name = "Abraham", .first = "Clara", .dnnr = 103, .dept = "Vertrieb Nord",
         .employer = 12, .active = false, .leave = xb::makeDate(2024, 3, 31)},
        {.id = "MUEL", .nr = 4, .name = "Mueller", .first = "Dieter", .dnnr = 104, .dept = "vertrieb",
         .employer = 12, .groups = {7}, .card = "CARD04"},
        {.id = "MUEX", .nr = 5, .name = "Mueller", .first = "Erna", .dnnr = 105, .dept = "Einkauf", .employer = 2,
         .active = false},
        {.id = "SCHM", .nr = 6, .name = "Schmidt", .first = "Franz", .dnnr = 106,
         .dept = "X\" .OR. .T. .OR. \"Y", .employer = 1},
        {.id = "ZZ01", .nr = 7, .name = "Zander", .first = "Greta", .dnnr = 107, .dept = "VERKAUF", .employer = 12,
         .entry = xb::makeDate(2024, 7, 1)},
        {.id = "K1", .nr = 8, .name = "Klein", .first = "Hans", .dnnr = 108, .dept = "Lager", .employer = 2,
         .groups = {33}},
        {.id = "NONM", .nr = 9, .dnnr = 109, .dept = "", .employer = 2},
        {.id = "LANG", .nr = 10, .name = "Lang", .first = "Ina", .dnnr = 110, .dept = "Vertriebsbuero",
         .employer = 12, .groups = {32, 128}},
        {.id = "OTTO", .nr = 11, .name = "Otto", .first = "Jan", .dnnr = 111, .dept = "Vertrieb", .employer = 2},
        {.id = "ABE", .nr = 12, .name = "abendroth", .first = "Kai", .dnnr = 112, .dept = "Verkauf Sued",
         .employer = 12},
    };
}

class SelectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    // The order matters: the language library is loaded and made current before LangDllLoad, and
    // the texts must be there before fillLists looks them up. A failed ASSERT here keeps the test
    // body from running, while TearDown still does its work.
    void SetUp() override {
        dir = useFreshDataDir("pyxusers");
        ASSERT_FALSE(dir.empty());
        xb::compile("1");
        // Deleted records are hidden from the walks and counts of the tests.
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
        xb::registerStandardFunctions();
        records::registerPackFunctions();
        app::registerRightsFunctions();
        tables::registerVariables();
        users::registerSelectionFunctions();
        lang::setLanguageDir(PYX_SOURCE_DIR "/resources/lang");
        ASSERT_TRUE(lang::loadLibrary("ZELng_DE.DLL"));
        lang::setCurrentLibrary("ZELng_DE.DLL");
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
        fillLists();
        // Tests start as a supervisor with level 3 in every right. Those that need less change
        // these variables with setPublic, as seeOnlyEmployerTwo does.
        xb::declarePublic("Supervisor", xb::Value(true));
        xb::declarePublic("vUserZR", xb::Value(padRights("SUPV", {}, '3')));
        xb::declarePublic("vSysZR", xb::Value(padRights("////", {}, '3')));
        xb::declarePublic("c_UsrNr", xb::Value(1));
        xb::declarePublic("z_UsrDGNr", xb::Value(2));
        for (const char* g : {"vUserGZ1", "vUserGZ2", "vUserGZ3", "vUserGZ4"}) xb::declarePublic(g, xb::Value(0));
        userKZ = UCod(1);
    }
    // Tables are closed first so that no open file stands in the way of removing the directory.
    // The error code keeps a failed removal from throwing.
    void TearDown() override {
        dbe::DBCLOSEALL();
        dbe::DBSELECTAREA(1);
        lang::unloadAll();
        lang::setLanguageDir({});
        c_LangDll.clear();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The counts 10 and 7 are passed by hand and must not exceed the length of the key lists,
    // since the loop reads by plain pointer.
    static void fillLists() {
        auto fill = [](xb::Value& list, const char* const* keys, int n) {
            xb::Array a;
            for (int i = 0; i < n; ++i) a.push_back(xb::Value(llr(keys[i])));
            list = xb::Value::array(std::move(a));
        };
        fill(aUsrSuDlg, app::kUsrSuDlgKeys, 10);
        fill(aPrjSuDlg, app::kPrjSuDlgKeys, 7);
    }

    // Supervisor off: the logged-in user sees only employees of employer 2.
    void seeOnlyEmployerTwo() {
        xb::setPublic("Supervisor", xb::Value(false));
        xb::setPublic("vUserZR", xb::Value(padRights("ABCD", {{41, '3'}})));
        xb::setPublic("z_UsrDGNr", xb::Value(2));
    }

    // The user table (alias UD, area 2) holding the users; order 1 set.
    int openUsers(const std::vector<TestUser>& users = twelveUsers()) {
        // The check is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value. If opening fails, the function therefore goes on.
        int area = AREA_DEFAULT;
        EXPECT_GT(UD_USE(true, {.lCreate = true, .nArea = &area}), 0);
        for (const auto& u : users) addUser(u);
        dbe::ordSetFocus(1);
        dbe::DBGOTOP();
        return area;
    }
    // Selects UD and leaves it selected, standing on the new record. The record is committed
    // before its lock is released. A failed ASSERT ends only this function, not the test that
    // called it.
    void addUser(const TestUser& u) {
        dbe::DBSELECTAREA("UD");
        dbe::DBAPPEND();
        ASSERT_FALSE(dbe::NETERR());
        dbe::fieldPut("ID", xb::Value(u.id));
        dbe::fieldPut("B", xb::Value(u.nr));
        dbe::fieldPut("NAME", xb::Value(u.name));
        dbe::fieldPut("VORNAME", xb::Value(u.first));
        dbe::fieldPut("DNNR", xb::Value(u.dnnr));
        dbe::fieldPut("ABTEILUNG", xb::Value(u.dept));
        dbe::fieldPut("DGNR", xb::Value(u.employer));
        dbe::fieldPut("E", xb::Value(u.active));
        dbe::fieldPut("G", xb::Value(u.card));
        dbe::fieldPut("ETE", xb::Value(u.entry));
        dbe::fieldPut("ATD", xb::Value(u.leave));
        dbe::fieldPut("C", xb::Value(u.pw));
        GroupSet set;
        for (int g : u.groups) set.set(g);
        writeGroupSet(set, kUserGroupFields);
        // Rights are stored coded together with the id, so id and D must be written to match.
        // Every user starts with level 0 throughout.
        dbe::fieldPut("D", xb::Value(app::CODUSRZR(padRights(u.id, {}, '0'), u.id)));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    // Group names: record n is group n.
    void writeGroups(const std::vector<std::pair<int, std::string>>& names) {
        // Gaps are filled with unnamed records so that record and group numbers agree: names for 5
        // and 7 give seven records, with 1 to 4 and 6 empty and InVw false. If a number occurs
        // twice, the later name wins.
        int area = 0;
        ASSERT_GT(GR_USE(true, {.lCreate = true, .nArea = &area}), 0);
        int last = 0;
        for (auto& [n, _] : names) last = std::max(last, n);
        for (int i = 1; i <= last; ++i) {
            dbe::DBAPPEND();
            std::string nm;
            for (auto& [n, s] : names)
                if (n == i) nm = s;
            dbe::fieldPut("Gruppe", xb::Value(nm));
            dbe::fieldPut("InVw", xb::Value(!nm.empty()));
        }
        dbe::DBCOMMIT();
        dbe::DBCLOSEAREA();
    }
    // Moves the UD area onto the user (order 1 by id); restores the order.
    void onUser(const std::string& id) {
        dbe::WorkArea* a = dbe::workspace().findAlias("UD");
        ASSERT_NE(a, nullptr);
        const int prev = a->ordSetFocus(1);
        // The key is padded to the full 4 characters so that "AB" is searched as "AB  " and cannot
        // stop at ABCD.
        std::string key = id;
        key.resize(4, ' ');
        ASSERT_TRUE(a->seek(xb::Value(key))) << id;
        a->ordSetFocus(prev);
    }
    std::string currentId() {
        dbe::WorkArea* a = dbe::workspace().findAlias("UD");
        // The marker has five characters and so cannot be mistaken for an id of four.
        if (!a || a->eof()) return "<eof>";
        return xb::rtrim(a->get("ID").str());
    }
    // The ids of the users (system record included) the criterion selects, in
    // record order.
    std::vector<std::string> selectedBy(const std::string& crit) {
        // The criterion is compiled once and evaluated for each record against the selected area,
        // so UD is selected before the loop and stays selected. Order 0 gives the sequence of
        // appending, the same as in selectedByPredicate. Order and record are put back.
        dbe::WorkArea& a = dbe::workspace().area(dbe::SELECT("UD"));
        const int64_t rec = a.recNo();
        const int order = a.ordSetFocus(0);
        const xb::ExprPtr e = xb::compile(crit);
        std::vector<std::string> ids;
        dbe::DBSELECTAREA("UD");
        for (a.goTop(); !a.eof(); a.skip(1))
            if (xb::eval(e).logical()) ids.push_back(xb::rtrim(a.get("ID").str()));
        a.ordSetFocus(order);
        a.goTo(rec);
        return ids;
    }
    // Gives the expected ids from the list in memory, without the table. The result is comparable
    // with selectedBy only if openUsers was called with its default users.
    std::vector<std::string> selectedByPredicate(const std::function<bool(const TestUser&)>& pred) {
        std::vector<std::string> ids;
        for (const auto& u : twelveUsers())
            if (pred(u)) ids.push_back(u.id);
        return ids;
    }

    // Ends with a separator: tests append file names to it directly.
    std::string dir;
};

}  // namespace pyx::test
