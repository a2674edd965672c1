#pragma once
// Fixture of the workflow tests: the booking fixture's data directory (users,
// subjects of 2024, a clock the test sets, the German texts) with the mailbox
// and appointment tables beside them, the request subjects, the workflow
// options at their defaults, writers for mailbox rows, and the folder's
// entries registered.
#include <filesystem>
#include <string>

#include "app/appsys.h"
#include "app/mainvars.h"
#include "records/sysparam.h"
#include "support/bookings_env.h"
#include "support/guitest.h"
#include "tables/access.h"
#include "workflow/context.h"
#include "workflow/records.h"
#include "workflow/register.h"

namespace pyx::test {

constexpr double kUrlaub = 90, kUrlaubBooking = 91, kInfo = 92;

struct NaRow {
    double owner = 0;
    std::string box = "R", status = " ";
    std::string date = "20240612", time = "100000";
    double partner = 0;
    int type = 0;
    std::string title, text;
    double tanr = 0;
    xb::Date from, to;
    double statusP = 0;
    std::string dd;
};

class WorkflowTest : public BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        workflow::registerFolder();
        // Shared, as every workstation opens them.
        exclusivBefore = exclusiv;
        exclusiv = false;
        c_UsrNr = 7;
        c_AppID = "P:Y:X";
        c_TmpP = dir + "tmp/";
        std::filesystem::create_directories(c_TmpP);
        openUD({});
        // Anna (7) works under Bernd (8); Carla (9) is informed; SUPV (1).
        user("ANNA", 7, "Anna", "Berg", 8);
        user("BERN", 8, "Bernd", "Kurz");
        user("CARL", 9, "Carla", "Lind");
        user("SUPV", 1, "Super", "Visor");
        openBZ({{kUrlaub, "Urlaubsantrag"}, {kUrlaubBooking, "Urlaub"}, {kInfo, "Dienstreise"}});
        ASSERT_GT(SE_USE(true, {.cBase = "2024", .lCreate = true}), 0);
        ASSERT_GT(NA_USE(true, {.lCreate = true}), 0);
        WFL_Antraege = xb::Value::array({xb::Value::array({xb::Value(kUrlaub), xb::Value(kUrlaubBooking)}),
                                         xb::Value::array({xb::Value(kInfo), xb::Value(0)})});
        xz_Wf2Vg = true;
        xz_WfInf2Vg = false;
        xz_Wf2An = false;
        xz_WfInf2An = false;
        xz_WfAnIDs = "SUPV";
        xz_WfRe2Vg = false;
        xz_WfRe2Be = false;
        xz_WfReIDs = "";
        xz_WfSvTge = 90;
        dbe::DBSELECTAREA("UD");
        onUser("ANNA");
    }
    void TearDown() override {
        gui::test::discard();
        WFL_Antraege = xb::Value::array();
        BookingsTest::TearDown();
        exclusiv = exclusivBefore;
    }

    void user(const std::string& id, double nr, const std::string& first, const std::string& last, double boss = 0) {
        dbe::DBSELECTAREA("UD");
        const int64_t r = addUser(id, nr, first, last);
        dbe::DBGOTO(r);
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("BV", xb::Value(boss));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }

    int64_t naRow(const NaRow& n) {
        dbe::DBSELECTAREA("NA");
        dbe::DBAPPEND();
        EXPECT_FALSE(dbe::NETERR());
        dbe::fieldPut("MsgO", xb::Value(n.owner));
        dbe::fieldPut("MsgD", xb::Value(n.box));
        dbe::fieldPut("MsgStatus", xb::Value(n.status));
        dbe::fieldPut("MsgDate", xb::Value(n.date));
        dbe::fieldPut("MsgTime", xb::Value(n.time));
        dbe::fieldPut("MsgP", xb::Value(n.partner));
        dbe::fieldPut("MsgType", xb::Value(n.type));
        dbe::fieldPut("MsgTitle", xb::Value(n.title));
        dbe::fieldPut("MsgText", xb::Value(n.text));
        dbe::fieldPut("TANr", xb::Value(n.tanr));
        dbe::fieldPut("TAADt", xb::Value(n.from));
        dbe::fieldPut("TAEDt", xb::Value(n.to));
        dbe::fieldPut("StatusP", xb::Value(n.statusP));
        dbe::fieldPut("MsgDD", xb::Value(n.dd));
        const int64_t r = dbe::RECNO();
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        return r;
    }
    // A blank received request of Anna to the user owner.
    int64_t requestTo(double owner, xb::Date from = ymd(2024, 7, 1), xb::Date to = ymd(2024, 7, 12),
                      double tanr = kUrlaub) {
        return naRow({owner, "R", " ", "20240612", "100000", 7, 1, "Urlaubsantrag", "Bitte", tanr, from, to, owner});
    }

    // Every field of a mailbox row by name.
    xb::Value field(int64_t recno, const char* name) {
        dbe::WorkArea* a = dbe::workspace().findAlias("NA");
        a->goTo(recno);
        return a->get(name);
    }
    bool exclusivBefore = false;
    int64_t naCount() {
        dbe::WorkArea* a = dbe::workspace().findAlias("NA");
        return a->lastRec();
    }
    int64_t seCount() {
        dbe::WorkArea* a = dbe::workspace().findAlias("SE");
        int64_t n = 0;
        for (a->goTop(); !a->eof(); a->skip(1)) ++n;
        return n;
    }
};

// Answers message boxes with "No" where there is one, else the default.
inline QString answerNo(const gui::test::SeenBox& b) {
    for (const QString& t : b.buttons)
        if (t.contains("Nein") || t.contains("No")) return t;
    return {};
}

}  // namespace pyx::test
