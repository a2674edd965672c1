// The time-account protocol: month codes and period texts, the months on
// offer from the daily evaluation files, the print run over LM and LD, and
// the dialog as a user without right 41 meets it.
#include <QApplication>
#include <QTimer>

#include "journals_env.h"

#include "app/mainvars.h"
#include "common/texthelp.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "records/names.h"
#include "reports/journals/protocol.h"
#include "tables/access.h"
#include "tables/evaluation.h"

namespace pyx::test {
namespace {

// Tests the time-account protocol from its month codes up to the dialog and the menu entry. The
// fixture fills the public u_IWP_ variables, and its helpers write month rows into the yearly LM
// files and day rows into the monthly LD files that a run reads. A test calls the report functions
// directly or opens the dialog and presses its button, then checks the PDFs and message boxes the
// Robot collected. Rows, rights and public variables have to be in place before the run or the
// dialog starts.
class Protocol : public JournalsTest {
protected:
    void SetUp() override {
        JournalsTest::SetUp();
        for (const char* n : {"u_IWP_UsrSel", "u_IWP_UsrTxt", "u_IWP_Periode", "u_IWP_LiArt", "u_IWP_Ziel"})
            xb::declarePublic(n, xb::Value(""));
        xb::setPublic("u_IWP_UsrSel", xb::Value(".t."));
        xb::declarePublic("u_IWP_Pos", xb::Value::array({xb::Value(), xb::Value()}));
        l_IWPs = xb::Value::array({xb::Value(llr("IWPSTANDAR_I"))});
        z_IwpZiel = xb::Value::array({xb::Value(llr("IC_VORSCHAU")), xb::Value(llr("IC_DRUCKEN_TN"))});
        xb::setPublic("u_IWP_LiArt", (*l_IWPs.arr())[0]);
        // The stored choices are taken from the lists themselves, so that their texts match an
        // entry exactly. The first target is the preview, which gives the tests a PDF to read.
        xb::setPublic("u_IWP_Ziel", (*z_IwpZiel.arr())[0]);
    }
    // Adds one month row to LM plus the year, creating the file if needed, and closes the area
    // again so that the run under test opens the file itself. A failed ASSERT leaves this helper
    // but not the calling test.
    void monthRow(double user, const std::string& year, xb::Date start, const char* neu) {
        int a = 0;
        ASSERT_GT(LM_USE(true, {.cBase = "LM" + year, .lCreate = true, .nArea = &a, .cAlias = "TLM"}), 0);
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("B", xb::Value(xb::str(user, 4)));
        dbe::fieldPut("WRTANFDAT", xb::Value(start));
        // The period ends 30 days after its start: 1 May gives 31 May. A start in a shorter month
        // would reach into the next one.
        dbe::fieldPut("WRTENDDAT", xb::Value(xb::addDays(start, 30)));
        dbe::fieldPut("ZKTONEU", xb::Value(neu));
        DBCU();
        LM_USE(false, {.nArea = a});
    }
    // Adds one day row to LD plus the month code, such as LD202405. With user 0 it creates the
    // file and adds no row, which is how the tests get a month that exists but is empty.
    void dayRow(double user, const std::string& month, xb::Date day, const char* netto) {
        int a = 0;
        ASSERT_GT(LD_USE(true, {.cBase = "LD" + month, .lCreate = true, .nArea = &a, .cAlias = "TLD"}), 0);
        if (user > 0) {
            ASSERT_TRUE(ADD_REC(1));
            // The number is stored as text right-aligned to four places, so employee 7 becomes
            // three blanks and a 7; monthRow writes the same form.
            dbe::fieldPut("B", xb::Value(xb::str(user, 4)));
            dbe::fieldPut("TAG", xb::Value(day));
            dbe::fieldPut("SATZTYP", xb::Value("1"));
            dbe::fieldPut("NETTOD", xb::Value(netto));
            dbe::fieldPut("TAGINFO", xb::Value("Arbeitstag"));
            DBCU();
        }
        LD_USE(false, {.nArea = a});
    }
    // Builds the expected period text from the program's own month name, so the tests hold no
    // spelled-out month.
    std::string period(int y, int m) { return vykMonth(ymd(y, m, 1)) + " " + std::to_string(y); }
};

TEST_F(Protocol, MonthCodesAndPeriodTexts) {
    const std::string may = period(2024, 5);
    EXPECT_EQ(reports::c2jjjjmm(may, true), "202405");
    EXPECT_EQ(reports::c2jjjjmm(may, false), "2405");
    EXPECT_EQ(reports::JJMM2C("202405"), may);
    EXPECT_EQ(reports::JJMM2C("2405"), may);
    // A stored month code is taken as the code it is, not as January.
    EXPECT_EQ(reports::c2jjjjmm("202405", true), "202405");
    EXPECT_EQ(reports::c2jjjjmm("Nebel 2024", true), "202401") << "no month name: month 01";
    // Here the month name is valid but the year is not a number, and the result is no code at all,
    // unlike the unknown month name above.
    EXPECT_EQ(reports::c2jjjjmm(vykMonth(ymd(2024, 5, 1)) + " abcd", true), std::nullopt);
    EXPECT_EQ(reports::protocolProject(1), "IWP1.LST");
    // From a two-digit number on, here 12, the result is a wildcard pattern and not the name of
    // one project.
    EXPECT_EQ(reports::protocolProject(12), "IWP*.LST");
}

TEST_F(Protocol, TheEvaluatedMonthsComeNewestFirst) {
    gui::XbpCombobox combo(gui::AppDesktop());
    combo.create();
    // Without evaluation files the count is 0, yet the box holds one entry, the message that there
    // is no data. The return value, not numItems, tells the two apart.
    EXPECT_EQ(reports::IWP_Load("", &combo), 0);
    ASSERT_EQ(combo.numItems(), 1);
    EXPECT_EQ(combo.getItem(1), llr("IWPKEIDAT_I"));
    // The files are created out of date order, so neither creation order nor its reverse gives the
    // expected list. Empty files are enough, as the months come from the files and not from their
    // rows.
    for (const char* m : {"202312", "202405", "202401"}) dayRow(0, m, {}, "");
    EXPECT_EQ(reports::IWP_Load(period(2024, 1), &combo), 3);
    ASSERT_EQ(combo.numItems(), 3);
    EXPECT_EQ(combo.getItem(1), period(2024, 5));
    EXPECT_EQ(combo.getItem(2), period(2024, 1));
    EXPECT_EQ(combo.getItem(3), period(2023, 12));
    EXPECT_EQ(combo.editBuffer(), period(2024, 1));
    // A period that matches no entry selects the newest month instead of leaving the field empty.
    reports::IWP_Load("nothing like it", &combo);
    EXPECT_EQ(combo.editBuffer(), period(2024, 5));
}

TEST_F(Protocol, OnlyEmployeesWithBothRowsArePrinted) {
    // Employee 7 has both kinds of row, 8 a month row only and 9 day rows only. Each value occurs
    // once, so a time found in the PDF names the row it came from.
    monthRow(7, "2024", ymd(2024, 5, 1), "12:30");
    monthRow(8, "2024", ymd(2024, 5, 1), "99:99");
    dayRow(7, "202405", ymd(2024, 5, 2), "7:45");
    dayRow(7, "202405", ymd(2024, 5, 3), "8:15");
    dayRow(9, "202405", ymd(2024, 5, 3), "6:00");
    Robot robot(pdfDir);
    reports::IwpStart(nullptr, ".t.", std::string("202405"), 1, 1, 0);
    ASSERT_EQ(robot.pdfs.size(), 1u);
    keepPage(robot.pdfs[0], "protocol_page");
    const std::string text = pdfText(robot.pdfs[0]);
    EXPECT_NE(text.find("Berg"), std::string::npos) << text;
    EXPECT_NE(text.find("12:30"), std::string::npos) << text;
    EXPECT_NE(text.find("7:45"), std::string::npos) << text;
    EXPECT_NE(text.find("8:15"), std::string::npos) << text;
    EXPECT_EQ(text.find("Adler"), std::string::npos) << "a month row without day rows";
    EXPECT_EQ(text.find("99:99"), std::string::npos);
    EXPECT_EQ(text.find("6:00"), std::string::npos) << "day rows without a month row";
    EXPECT_TRUE(robot.boxes.empty());
}

// The boxes of a run that prints nothing are titled with the protocol's
// name as the window shows it, without the menu's hot-key marker.
TEST_F(Protocol, TheBoxesOfARunWithoutRowsBearTheNameAsShown) {
    monthRow(8, "2024", ymd(2024, 5, 1), "12:30");
    // The day file exists without rows and the LM file exists too, so the run gets as far as
    // finding no data and does not stop at a missing file.
    dayRow(0, "202405", ymd(2024, 5, 2), "");
    const std::string shown = xb::cp850ToUtf8(HKEXT(llr("LW01MP11_I")));
    // Guards the expected value itself: if HKEXT left the marker in, the title comparison below
    // could agree on a wrong text.
    ASSERT_EQ(shown.find('~'), std::string::npos);
    struct Case {
        const char* what;
        std::optional<std::string> month;
        const char* text;
    };
    for (const Case& c : {Case{"no evaluated month", std::nullopt, "IWPKEIDAT_I"},
                          Case{"a month without day rows", std::string("202405"), "IC_KEINEDATEN"}}) {
        SCOPED_TRACE(c.what);
        // A new Robot for each case starts with empty lists, so the count of one box belongs to
        // this case alone.
        Robot robot(pdfDir);
        reports::IwpStart(nullptr, ".t.", c.month, 1, 1, 0);
        EXPECT_TRUE(robot.pdfs.empty());
        ASSERT_EQ(robot.boxes.size(), 1u);
        EXPECT_EQ(robot.boxes[0].title, shown);
        EXPECT_EQ(robot.boxes[0].text, xb::cp850ToUtf8(llr(c.text)));
    }
}

TEST_F(Protocol, AMissingMonthlyFileIsNamedAndNotCreated) {
    // A day row without any monthRow call leaves LM2024 missing, which the run has to report by
    // its base name, without directory or extension.
    dayRow(7, "202405", ymd(2024, 5, 2), "7:45");
    Robot robot(pdfDir);
    reports::IwpStart(nullptr, ".t.", std::string("202405"), 1, 1, 0);
    EXPECT_TRUE(robot.pdfs.empty());
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_EQ(robot.boxes[0].title, xb::cp850ToUtf8(llr("IC_USEERROR")));
    EXPECT_EQ(robot.boxes[0].text, "LM2024");
    // Both spellings of the extension are checked because a case-sensitive file system treats them
    // as different files.
    EXPECT_FALSE(std::filesystem::exists(c_DatP + "LM2024.DBF"));
    EXPECT_FALSE(std::filesystem::exists(c_DatP + "LM2024.dbf"));
}

TEST_F(Protocol, AUserWithoutRight41GetsHisOwnProtocol) {
    addUser("AB", 12, "Bea", "Amsel");
    monthRow(12, "2024", ymd(2024, 5, 1), "3:30");
    monthRow(7, "2024", ymd(2024, 5, 1), "12:30");
    dayRow(12, "202405", ymd(2024, 5, 2), "7:10");
    dayRow(7, "202405", ymd(2024, 5, 2), "7:45");
    // The switch to AB covers the user ids, the number, the supervisor flag, the rights and the
    // current user record. Leaving one out would mix AB with ANNA, for whom the fixture was set
    // up.
    c_UsrID = "AB";
    vUserID = "AB";
    xb::setPublic("c_UsrNr", xb::Value(12));
    xb::setPublic("Supervisor", xb::Value(false));
    xb::setPublic("vUserZR", xb::Value(rightsOf("AB")));
    xb::setPublic("u_IWP_Periode", xb::Value("202405"));
    onUser("AB");
    Robot robot(pdfDir);
    reports::IWP* d = reports::iWrtgPtk();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ZeitRaum->editBuffer(), period(2024, 5)) << "the stored code shown as its period";
    EXPECT_EQ(d->UsrGruppe->caption.str(), " Amsel Bea") << "no personnel number, no \", 0\"";
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    d->widget()->window()->grab().save(QString::fromStdString(out + "/protocol_dialog.png"));
    // The button's handler is called directly and not through the event queue, so the preview is
    // there when the call returns.
    d->BtnOK->activate({}, {}, d->BtnOK);
    ASSERT_EQ(robot.pdfs.size(), 1u);
    const std::string text = pdfText(robot.pdfs[0]);
    EXPECT_NE(text.find("Amsel"), std::string::npos) << text;
    EXPECT_NE(text.find("7:10"), std::string::npos) << text;
    // The month and day rows of employee 7 exist for the same period, so her name is absent
    // because of the missing right and not for lack of data.
    EXPECT_EQ(text.find("Berg"), std::string::npos) << text;
    EXPECT_EQ(text.find("Sprache"), std::string::npos) << "no language code in the footer\n" << text;
    d->close({}, {}, d);
    EXPECT_EQ(reports::shownProtocolDialog(), nullptr);
}

// The main menu offers the protocol where the installation has it; its
// entry opens the dialog, whose OK previews the protocol.
TEST_F(Protocol, TheMenuEntryOpensTheDialog) {
    monthRow(7, "2024", ymd(2024, 5, 1), "12:30");
    dayRow(7, "202405", ymd(2024, 5, 2), "7:45");
    xb::setPublic("u_IWP_Periode", xb::Value("202405"));
    // The installation offers the protocol.
    xb::declarePublic("l_MitIWp", xb::Value(true));
    Robot robot(pdfDir);
    const bool found = runMenuEntry(llr("LW01MP11_I"));
    // The flag is put back before the first ASSERT, since a failed one leaves the test at once and
    // would skip the reset.
    xb::setPublic("l_MitIWp", xb::Value(false));
    ASSERT_TRUE(found);
    // The dialog outlives the menu call: runMenuEntry has returned and its main window is gone, so
    // the open dialog is fetched here.
    reports::IWP* d = reports::shownProtocolDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ZeitRaum->editBuffer(), period(2024, 5));
    d->BtnOK->activate({}, {}, d->BtnOK);
    ASSERT_EQ(robot.pdfs.size(), 1u);
    EXPECT_NE(pdfText(robot.pdfs[0]).find("7:45"), std::string::npos);
    d->close({}, {}, d);
    EXPECT_EQ(reports::shownProtocolDialog(), nullptr);
}

}  // namespace
}  // namespace pyx::test
