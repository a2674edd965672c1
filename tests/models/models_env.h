#pragma once
// Fixture of the working-time model tests: a fresh data directory (the table
// fixture, today 15 March 2024), the German texts, an application for the
// warning boxes, and writers of users, models, rule rows, assignments and
// holidays into the real tables.
#include <map>
#include <string>
#include <vector>

#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "support/guitest.h"
#include "tables/tables_env.h"

namespace pyx::test {

using xb::Value;
using Fields = std::map<std::string, Value>;

class ModelsTest : public TablesTest {
protected:
    static void SetUpTestSuite() {
        gui::ensureApplication();
        lang::setLanguageDir({});
        c_LangDll = "ZELng_DE.DLL";
        LangDllLoad();
    }
    void SetUp() override {
        TablesTest::SetUp();
        setNoticeSink(showNotice);  // the model functions' notices in their boxes, as the program shows them
        ASSERT_GT(UD_USE(true, {.lCreate = true, .nArea = &ud}), 0);
        ASSERT_GT(MO_USE(true, {.lCreate = true, .nArea = &mo}), 0);
        ASSERT_GT(MP_USE(true, {.lCreate = true, .nArea = &mp}), 0);
        ASSERT_GT(MK_USE(true, {.cBase = ymd(2024, 1, 1), .lCreate = true, .nArea = &mk}), 0);
        dbe::DBSELECTAREA(mo);
        dbe::ordSetFocus(1);
    }
    void TearDown() override {
        setNoticeSink({});
        TablesTest::TearDown();
    }

    // Appends a record to the table in the area, fields as given.
    static void add(int area, const Fields& f) {
        dbe::DBSELECTAREA(area);
        ASSERT_TRUE(ADD_REC(1));
        for (const auto& [n, v] : f) dbe::fieldPut(n, v);
        DBCU();
    }
    void user(const char* id, const char* mnr, const char* religion = "  ") {
        add(ud, {{"ID", Value(id)}, {"B", Value(1)}, {"MNR", Value(mnr)}, {"RELIGION", Value(religion)}});
    }
    // A model header; start type 1 needs no start date.
    void model(const char* nr, const char* name, int startType = 1, xb::Date start = {}, int days = 0,
               const char* cond = "") {
        add(mo, {{"MNr", Value(nr)},
                 {"Modell", Value(name)},
                 {"MStT", Value(startType)},
                 {"MStDat", Value(start)},
                 {"MoTage", Value(days)},
                 {"KV_SondBed", Value(cond)}});
    }
    void rule(const char* nr, const char* slot, int days, const char* kvon = "", const char* kbis = "",
              const char* gvon = "") {
        add(mp, {{"MNR", Value(nr)},
                 {"MPeri", Value(slot)},
                 {"MPTage", Value(days)},
                 {"KVon", Value(kvon)},
                 {"KBis", Value(kbis)},
                 {"GVon", Value(gvon)}});
    }
    // Mondays to Fridays working, the weekend free.
    void weekdayModel(const char* nr, const char* name = "Woche") {
        model(nr, name);
        rule(nr, "01", 5, "07:00", "09:00", "15:00");
        rule(nr, "02", 2);
    }
    // An assignment into the year file of area (default: this fixture's 2024).
    void assign(const char* id, xb::Date von, xb::Date bis, const char* mnr, int wvg = 1, int area = 0) {
        add(area ? area : mk, {{"ID", Value(id)}, {"VON", Value(von)}, {"BIS", Value(bis)}, {"MNR", Value(mnr)},
                               {"WVG", Value(wvg)}});
    }
    // Opens another year's assignment file (created) in a free area.
    int mkYear(int year) {
        int a = 0;
        EXPECT_GT(MK_USE(true, {.cBase = ymd(year, 1, 1), .lCreate = true, .nArea = &a, .cAlias = ""}), 0);
        return a;
    }
    // Positions the user table on the user.
    void onUser(const char* id) {
        dbe::DBSELECTAREA(ud);
        dbe::ordSetFocus(1);
        ASSERT_TRUE(dbe::DBSEEK(Value(id), false)) << id;
    }

    int ud = 0, mo = 0, mp = 0, mk = 0;
};

}  // namespace pyx::test
