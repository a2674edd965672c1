// The booking export: the default definition's header and line, rights 51
// and 52, append and overwrite, a stored condition that cannot widen the
// period, and a failing field expression.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "admin/bookingexport.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "admin_env.h"
#include "app/permissions.h"
#include "common/calendar.h"
#include "common/holidays.h"
#include "common/texthelp.h"
#include "dialogs/files_env.h"
#include "platform/gui/constants.h"
#include "platform/gui/dialog.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "ui/modalloop.h"
#include "users/paramdlg.h"

namespace pyx::admintest {
namespace {

std::string rights(bool with51and52) {
    std::string r(100, '3');
    if (!with51and52) r[50] = r[51] = '0';
    return r;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

class BookingExport : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        char buf[4096];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        cwd = buf;
        ASSERT_EQ(::chdir(dir.c_str()), 0);
        records::registerPackFunctions();
        records::registerBookingFunctions();
        common::registerTextFunctions();
        common::registerCalendarAndTextFunctions();
        common::registerHolidayAndTimeFunctions();
        app::registerRightsFunctions();
        admin::registerExportFunctions();
        xb::declarePublic("Supervisor", xb::Value(true));
        xb::declarePublic("vUserZR", xb::Value(rights(true)));
        xb::declarePublic("vSysZR", xb::Value(rights(true)));
        makeTable("QVI.DBF", {{"IID", 'C', 12, 0}, {"IName", 'C', 40, 0}, {"IInhalt", 'M', 10, 0}});
        fill(UD_USE, std::nullopt,
             {{{"ID", xb::Value("////")}},
              {{"ID", xb::Value("JAEG")}, {"B", xb::Value(1)}, {"DNNR", xb::Value(7)},
               {"NAME", xb::Value(xb::T("Jäger"))}, {"VORNAME", xb::Value("Anna")}},
              {{"ID", xb::Value("ADAM")}, {"B", xb::Value(2)}, {"DNNR", xb::Value(8)},
               {"NAME", xb::Value("Adam")}, {"VORNAME", xb::Value("Bert")}}});
        fill(BZ_USE, "2024",
             {{{"NR", xb::Value(10)}, {"BEZ", xb::Value(xb::T("Straßenbau"))}, {"BZI", xb::Value(CODBEZNR(10))},
               {"WERT", xb::Value(true)}, {"ZS", xb::Value("    10:00")}, {"PW1", xb::Value(12.5)},
               {"PW2", xb::Value(0.0)}, {"PW3", xb::Value(3.0)}}});
        auto b = [](int user, int d, const char* from, const char* to) {
            return TimeBookingParts{.user = xb::Value(double(user)),
                                    .date = xb::Value(xb::makeDate(2024, 3, d)),
                                    .start = xb::Value(from),
                                    .end = xb::Value(to),
                                    .subject = xb::Value(10.0),
                                    .rate = xb::Value(40.0)};
        };
        int ze = 0;
        OpenArgs z;
        z.lCreate = true;
        z.nArea = &ze;
        ASSERT_GT(ZE_USE(true, z), 0);
        for (const TimeBookingParts& p : {b(1, 12, "08:00", "09:30"), b(1, 11, "13:00", "14:00"),
                                          b(2, 12, "07:00", "07:45"), b(1, 20, "08:00", "09:00")}) {
            ASSERT_TRUE(ADD_REC(1));
            ASSERT_TRUE(ZE_WRREC(true, p));
            DBCU();
        }
        OpenArgs c;
        c.nArea = ze;
        ZE_USE(false, c);
    }
    void TearDown() override {
        (void)!::chdir(cwd.c_str());
        AdminTest::TearDown();
    }
    void storeDefinition(const std::string& text) {
        dbe::DBUSEAREA(true, "", dir + "QVI.DBF", "INX", false, false);
        dbe::DBAPPEND();
        dbe::fieldPut("IID", xb::Value("ZBU.EDD"));
        dbe::fieldPut("IInhalt", xb::Value::memo(text));
        dbe::DBCOMMIT();
        dbe::DBCLOSEAREA();
    }
    admin::ExportResult run(xb::Date from, xb::Date to, bool ask = false) {
        int xu = 0, xb_ = 0, xz = 0;
        EXPECT_TRUE(admin::XZB_USE(true, xu, xb_, xz));
        admin::ExportResult r = admin::exportBookings(xu, xb_, xz, 2, ".t.", ".t.", from, to, nullptr, ask);
        admin::XZB_USE(false, xu, xb_, xz);
        EXPECT_EQ(dbe::SELECT("XU") + dbe::SELECT("XB") + dbe::SELECT("XZ"), 0);
        return r;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string cwd;
};

TEST_F(BookingExport, TheDefaultWritesItsHeaderAndFourteenFieldsALine) {
    const auto r = run(xb::makeDate(2024, 3, 1), xb::makeDate(2024, 3, 15));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.lines, 3);
    EXPECT_EQ(r.fileName, "ZBu.TXT");
    const std::string text = read("ZBu.TXT");
    const auto lines = split(text, '\n');
    ASSERT_EQ(lines.size(), 5u);  // header, three bookings, nothing after the last line end
    EXPECT_EQ(lines[0], "DNNR;Mitarbeiter;Betreff;Datum;AnfZeit;EndZeit;Dauer;dezimal;SollGes;MStdSatz;Produktiv;"
                        "PW1;PW2;PW3\r");
    // Employees in name order (Adam before Jäger), each one's bookings oldest first.
    EXPECT_EQ(lines[1].substr(0, 2), "8;");
    EXPECT_EQ(lines[2], "7;J\xE4ger Anna;Stra\xDF" "enbau;11.03.24;13:00;14:00;1:00;1;10.00;40.00;1;12.50;0.00;3.00\r");
    const auto f = split(lines[3], ';');
    ASSERT_EQ(f.size(), 14u);
    EXPECT_EQ(f[3], "12.03.24");
    EXPECT_EQ(f[6], "1:30");
    EXPECT_EQ(f[7], "1.50");
    EXPECT_EQ(lines[4], "");
}

// Another program renamed Jäger in place to a name before Adam's and kept
// the employee table's time older than its indexes: the export's walk in
// name order meets the old name's entry, the index is rebuilt, and the
// walk goes on with that employee: every booking of the period is written.
TEST_F(BookingExport, AnEmployeeRenamedInPlaceBehindTheWalkIsExportedAfterTheRebuild) {
    const std::string table = dbe::resolveFile(dir + "QVC.DBF");
    {
        std::ifstream in(table, std::ios::binary);
        std::string t((std::istreambuf_iterator<char>(in)), {});
        const size_t at = t.find(xb::T("Jäger"));
        ASSERT_NE(at, std::string::npos);
        t.replace(at, 5, "Aaler");
        std::ofstream(table, std::ios::binary | std::ios::trunc) << t;
        struct timespec older[2] = {{0, UTIME_OMIT}, {1000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, table.c_str(), older, 0), 0);
    }
    const auto r = run(xb::makeDate(2024, 3, 1), xb::makeDate(2024, 3, 15));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.lines, 3);
    const std::string text = read("ZBu.TXT");
    EXPECT_NE(text.find("7;Aaler Anna;"), std::string::npos) << text;
    EXPECT_NE(text.find("8;Adam Bert;"), std::string::npos) << text;
}

TEST_F(BookingExport, WithoutRights51And52TheRateAndPricesStayEmpty) {
    xb::declarePublic("vUserZR", xb::Value(rights(false)));
    const auto r = run(xb::makeDate(2024, 3, 11), xb::makeDate(2024, 3, 11));
    ASSERT_EQ(r.lines, 1);
    const auto f = split(split(read("ZBu.TXT"), '\n')[1], ';');
    ASSERT_EQ(f.size(), 14u);
    EXPECT_EQ(f[9], "");
    EXPECT_EQ(f[10], "1");
    EXPECT_EQ(f[11], "");
    EXPECT_EQ(f[12], "");
    EXPECT_EQ(f[13], "\r");
}

// A stored condition joined with ".or." still cannot let a booking outside
// the period through; ix_SatzNr counts what passed.
TEST_F(BookingExport, AStoredConditionNeverWidensThePeriod) {
    storeDefinition("[STEUERUNG]\r\nix_Dateiname:=\"OUT.TXT\"\r\nix_Bedingung:=\"ZBuAnfZAn()='08:00' .or. .t.\"\r\n"
                    "ix_Kennsatz:=\"\"\r\n\r\n[FELDER]\r\n\"ZBuDtStrAn()\"\r\n\"ZBuAnfZAn()\"\r\n");
    const auto r = run(xb::makeDate(2024, 3, 12), xb::makeDate(2024, 3, 12));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(read("OUT.TXT"), "12.03.24;07:00\r\n12.03.24;08:00\r\n");
}

TEST_F(BookingExport, AFailingFieldStopsTheExportAndSaysSo) {
    storeDefinition("[STEUERUNG]\r\nix_Dateiname:=\"OUT.TXT\"\r\n\r\n[FELDER]\r\n\"ZBuDtStrAn()\"\r\n"
                    "\"iif(ZBuAnfZAn()='08:00', 1/'x', 'ok')\"\r\n");
    const auto r = run(xb::makeDate(2024, 3, 1), xb::makeDate(2024, 3, 31));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(read("OUT.TXT"), "12.03.24;ok\r\n11.03.24;ok\r\n");  // Adam's line, Jäger's first
}

// An existing file is appended to without a header, or overwritten with
// it, as the user chooses.
TEST_F(BookingExport, AppendWritesNoHeaderOverwriteWritesItAgain) {
    pyx::test::ScriptedQuestion question;
    question.install();
    const xb::Date d = xb::makeDate(2024, 3, 11);
    ASSERT_EQ(run(d, d, true).lines, 1);
    EXPECT_TRUE(question.asked.empty());  // a new file: nothing to ask
    question.answers = {2};               // append
    ASSERT_EQ(run(d, d, true).lines, 1);
    auto lines = split(read("ZBu.TXT"), '\n');
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 5), "DNNR;");
    EXPECT_EQ(lines[1], lines[2]);
    question.answers = {1};  // overwrite
    ASSERT_EQ(run(d, d, true).lines, 1);
    lines = split(read("ZBu.TXT"), '\n');
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 5), "DNNR;");
    question.answers = {0};  // cancel: nothing written, and said so
    const auto r = run(d, d, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.lines, 0);
    EXPECT_EQ(split(read("ZBu.TXT"), '\n').size(), 3u);
    setFileQuestion({});
}

// From the menu, a user without right 41 at level 2 exports only the own
// bookings: the dialog comes preset with the user, then the busy window and
// the count.
TEST_F(BookingExport, FromTheMenuAUserExportsOnlyTheOwnBookings) {
    gui::ensureApplication();
    std::string r = rights(true);
    r[40] = '1';
    xb::declarePublic("vUserZR", xb::Value(r));
    xb::declarePublic("Supervisor", xb::Value(false));
    vUserID = "JAEG";
    xb::declarePublic("c_UsrNr", xb::Value(1));
    BoxAnswerer boxes;
    std::string preset;
    setModalHook<users::UsrPrjDatDlg>([&](users::UsrPrjDatDlg& d) {
        preset = d.UsrBtn ? d.UsrBtn->caption.str() : "";
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d.BtnOK);
    });
    gui::XbpDialog owner(gui::AppDesktop(), nullptr, gui::Point{10, 10}, gui::Size{200, 100});
    owner.create();
    admin::ZBuExDlg(&owner);
    setModalHook<users::UsrPrjDatDlg>({});
    const auto lines = split(read("ZBu.TXT"), '\n');
    ASSERT_EQ(lines.size(), 4u) << read("ZBu.TXT");  // header, Jäger's three bookings... of the chosen period
    for (size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 2), "7;");
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_NE(boxes.texts.back().find(" ZBu.TXT "), std::string::npos) << boxes.texts.back();
}

// From the menu, an export that fails part-way says so and then still gives
// the count of the lines written, so that the partial file is noticed.
TEST_F(BookingExport, FromTheMenuAFailedRunStillEndsWithTheCount) {
    gui::ensureApplication();
    storeDefinition("[STEUERUNG]\r\nix_Dateiname:=\"OUT.TXT\"\r\n\r\n[FELDER]\r\n\"ZBuDtStrAn()\"\r\n"
                    "\"iif(ZBuAnfZAn()='08:00', 1/'x', 'ok')\"\r\n");
    BoxAnswerer boxes;
    setModalHook<users::UsrPrjDatDlg>([&](users::UsrPrjDatDlg& d) {
        d.vDt->setData(xb::Value(xb::dtoc(xb::makeDate(2024, 3, 1))));
        d.bDt->setData(xb::Value(xb::dtoc(xb::makeDate(2024, 3, 31))));
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d.BtnOK);
    });
    gui::XbpDialog owner(gui::AppDesktop(), nullptr, gui::Point{10, 10}, gui::Size{200, 100});
    owner.create();
    admin::ZBuExDlg(&owner);
    setModalHook<users::UsrPrjDatDlg>({});
    EXPECT_EQ(read("OUT.TXT"), "12.03.24;ok\r\n11.03.24;ok\r\n");
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts.back().rfind("2 ", 0), 0u) << boxes.texts.back();
    EXPECT_NE(boxes.texts.back().find(" OUT.TXT "), std::string::npos) << boxes.texts.back();
}

}  // namespace
}  // namespace pyx::admintest
