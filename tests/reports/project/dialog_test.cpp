// The project report dialog offscreen on the fixture's tables: its defaults,
// the evaluation with the figures it shows, the rights that hide buttons and
// cells, and what closing leaves behind.
#include <filesystem>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "project_env.h"

#include "bookings/subjectsle.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "print/filestore.h"
#include "reports/project/dialog.h"
#include "support/robot.h"
#include "tables/dirs.h"
#include "tables/store.h"
#include "ui/datesle.h"
#include "ui/modalloop.h"
#include "ui/progressbar.h"

namespace pyx {
namespace {

using namespace reports::project;

// Handles the events the focus changes queued, as the window's loop would.
void pumpEvents() {
    QApplication::processEvents();
    // Qt's own events come first, then the application queue is drained until AppEvent reports
    // xbe_None. Handling one event can queue another, which the same loop picks up.
    xb::Value mp1, mp2;
    gui::XbpWindow* obj = nullptr;
    for (int n = gui::AppEvent(mp1, mp2, obj, 1); n != gui::xbe_None; n = gui::AppEvent(mp1, mp2, obj, 1))
        gui::HandleEvent(obj, n, mp1, mp2);
}

// Captions that hold no text count as empty, and padding is cut, so the figures can be compared as
// plain strings.
std::string cap(gui::XbpStatic* s) { return xb::alltrim(s->caption.isText() ? s->caption.str() : std::string()); }

// Runs the real dialog through its modal loop. A test passes its checks to run(), which executes
// them while the dialog is open and returns after it has closed; whatever must outlive the dialog
// is copied into locals of the test, and the message boxes shown meanwhile are found in boxes.
class ProjectDialog : public test::ProjectTest {
protected:
    void TearDown() override {
        // The hook stays installed after run(), so it is removed here before another test can open
        // the dialog with it.
        setModalHook<PROJEKTBERICHT>({});
        ProjectTest::TearDown();
    }
    // Runs the dialog with the hook, which ends it with its close event.
    void run(std::function<void(PROJEKTBERICHT&)> body) {
        scope.reset();  // the dialog declares its own
        // A failed ASSERT inside the body returns only from the body. The close event is posted
        // all the same, so the modal loop ends and the test does not hang.
        setModalHook<PROJEKTBERICHT>([body](PROJEKTBERICHT& d) {
            body(d);
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, &d);
        });
        test::Robot robot(dir);
        PrjBerDlg();
        // The robot lives only as long as this call, so its boxes are copied for checks made after
        // the dialog has closed.
        boxes = robot.boxes;
        // The test and the base TearDown get a fresh scope in place of the one released above.
        scope = std::make_unique<xb::PrivateScope>();
    }
    static void shot(PROJEKTBERICHT& d, const char* name) {
        // Screenshots are written only when PYX_SHOTS names a directory; unset or empty, the call
        // does nothing.
        if (const char* dir = std::getenv("PYX_SHOTS"); dir && *dir)
            d.widget()->window()->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }
    std::vector<test::Robot::Box> boxes;
};

TEST_F(ProjectDialog, OpensWithTheDefaultsAndEvaluatesIntoTheFigures) {
    // The to-date default follows this clock, while the from-date default is the first day of the
    // year.
    clock.day = xb::makeDate(2024, 6, 12);
    bool ran = false;
    std::string ugFile;
    run([&](PROJEKTBERICHT& d) {
        ran = true;
        shot(d, "project_report_opened");
        EXPECT_EQ(d.getTitle(), " " + llr("PRBERICHTFT_I"));
        EXPECT_EQ(d.BerArtCB->editBuffer(), llr("PRBDETAIL"));
        EXPECT_EQ(d.Betreff->editBuffer(), "*");
        EXPECT_FALSE(d.StatusChk->isChecked());
        EXPECT_FALSE(d.StatusVon->isEnabled());
        EXPECT_FALSE(d.StatusBis->isEnabled());
        EXPECT_EQ(d.vonDt->editBuffer(), xb::dtoc(xb::makeDate(2024, 1, 1)));
        EXPECT_EQ(d.bisDt->editBuffer(), xb::dtoc(xb::makeDate(2024, 6, 12)));
        EXPECT_EQ(d.Mitarbeiter->caption.str(), " " + llr("IC_ALLEMA"));
        // Output has nothing to work on before an evaluation, so these four start disabled.
        for (gui::XbpWindow* w : {(gui::XbpWindow*)d.BtnDesign, (gui::XbpWindow*)d.AusgabeWahl,
                                  (gui::XbpWindow*)d.BtnDrucken, (gui::XbpWindow*)d.BtnExport})
            EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(d.controls().size(), 54u);
        EXPECT_FALSE(d.BtnDesign->isVisible()) << "design is for supervisors";
        EXPECT_TRUE(d.BtnExport->isVisible());

        // The pattern takes in the two ALPHA subjects, with 30:00 planned and 8:00 booked between
        // them.
        d.Betreff->setData(xb::Value("ALPHA*"));
        d.BtnOK->activate({}, {}, d.BtnOK);
        shot(d, "project_report_evaluated");
        EXPECT_TRUE(d.BtnDrucken->isEnabled());
        // 8:00 of 30:00 is 26.67 %. The caption rounds it to 26,7 while the whole-number
        // comparison of the bar sees 26.
        EXPECT_EQ(int(d.Balken->current()), 26);
        EXPECT_EQ(cap(d.FertigProz), "26,7%");
        EXPECT_EQ(cap(d.RestProz), "73,3%");
        EXPECT_EQ(cap(d.SollDauer), "30:00");
        EXPECT_EQ(cap(d.IstDauer), "8:00");
        EXPECT_EQ(cap(d.RestDauer), "22:00");
        // The planned hourly value is 2000 / 30 = 66,67. The actual one divides the planned value,
        // not the 750 earned, by the hours done: 2000 / 8 = 250,00, which is 375 % of 66,67.
        EXPECT_EQ(cap(d.SollMW), "66,67");
        EXPECT_EQ(cap(d.IstMW), "250,00");
        EXPECT_EQ(cap(d.ProzVonSoll), "=> 375,00%");
        EXPECT_EQ(cap(d.SollWert), "2000,00");
        EXPECT_EQ(cap(d.IstWert), "750,00");
        // What remains is 2000 - 750 = 1250. Both revenues subtract the same cost of 305: 2000 -
        // 305 = 1695 planned and 750 - 305 = 445 actual.
        EXPECT_EQ(cap(d.RestWert), "1250,00");
        EXPECT_EQ(cap(d.Kosten), "305,00");
        EXPECT_EQ(cap(d.SollErloes), "1695,00");
        EXPECT_EQ(cap(d.IstErloes), "445,00");
        // The variable belongs to the scope the dialog runs in, so it is read before closing.
        xb::Value t2;
        xb::getVariable("BerichtTitel2", t2);
        EXPECT_NE(t2.str().find(llr("PRBZEITR")), std::string::npos) << t2.str();

        // Lower rights write only their cells.
        struct Case {
            int nRecht;
            bool values, cost, revenue;
        } cases[] = {{0, false, false, false}, {1, false, true, false}, {2, true, false, false}};
        // Level 1 fills only the cost and level 2 only the values. Revenue stays untouched in
        // both, as it would reveal the one figure from the other.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.nRecht);
            // Every cell is set to 0,00 first. None of the figures passed below comes out as 0,00,
            // so a cell that still shows it was not written.
            for (gui::XbpStatic* s : {d.SollMW, d.IstMW, d.ProzVonSoll, d.SollWert, d.IstWert, d.RestWert, d.Kosten,
                                      d.SollErloes, d.IstErloes})
                s->setCaption("0,00");
            PrDaten(&d, c.nRecht, "8:00", "30:00", 750, 2000.0 / 30, 2000, 305);
            EXPECT_EQ(cap(d.SollWert) != "0,00", c.values);
            EXPECT_EQ(cap(d.IstMW) != "0,00", c.values);
            EXPECT_EQ(cap(d.Kosten) != "0,00", c.cost);
            EXPECT_EQ(cap(d.IstErloes) != "0,00", c.revenue);
        }
        ugFile = d.UGADatei;
        // The extension's case matters on some file systems, so either spelling will do while the
        // dialog is open.
        EXPECT_TRUE(std::filesystem::exists(ugFile + ".DBF") || std::filesystem::exists(ugFile + ".dbf"));
    });
    ASSERT_TRUE(ran);
    // Closing has to delete the working table, and no temporary file whose name starts with
    // ADLE_PB may stay behind.
    EXPECT_FALSE(std::filesystem::exists(ugFile + ".DBF"));
    for (const auto& e : std::filesystem::directory_iterator(c_TmpP))
        EXPECT_NE(e.path().filename().string().rfind("ADLE_PB", 0), 0u) << e.path();
    // The evaluation works with the employee table, so its record pointer must be back on the
    // signed-in user afterwards.
    dbe::WorkArea& ud = dbe::workspace().area(dbe::SELECT("UD"));
    EXPECT_EQ(xb::alltrim(ud.get("ID").str()), "ADLE");
}

TEST_F(ProjectDialog, BelowRightsThreeNoExportAndAToDateOutsideThePeriodIsRefused) {
    rights({{41, '3'}, {42, '3'}, {48, '1'}, {52, '3'}}, true);
    run([&](PROJEKTBERICHT& d) {
        EXPECT_FALSE(d.BtnExport->isVisible());
        EXPECT_TRUE(d.BtnDesign->isVisible());
        // The current period is 2024, so a to-date of 5 January 2025 falls outside it. UG staying
        // 0 shows that no result table was opened.
        d.bisDt->setData(xb::Value(xb::dtoc(xb::makeDate(2025, 1, 5))));
        d.BtnOK->activate({}, {}, d.BtnOK);
        EXPECT_EQ(d.UG, 0) << "no evaluation";
        EXPECT_FALSE(d.BtnDrucken->isEnabled());
    });
    ASSERT_FALSE(boxes.empty());
    // Language texts are in code page 850 and the recorded box text is UTF-8, hence the conversion
    // before searching.
    EXPECT_NE(boxes.back().text.find(xb::cp850ToUtf8(llr("NUAKTPER_I"))), std::string::npos) << boxes.back().text;
}

TEST_F(ProjectDialog, WithoutRight41TheUserIsEvaluatedAlone) {
    rights({{42, '3'}, {51, '3'}, {52, '3'}});
    // A stored kind outside the list opens the first one.
    xb::declarePublic("uZ_PBeTyp", xb::Value(7));
    run([&](PROJEKTBERICHT& d) {
        EXPECT_EQ(d.BerArtCB->editBuffer(), llr("PRBDETAIL"));
        EXPECT_EQ(d.Mitarbeiter->caption.str(), " Adler Anna, 11");
        EXPECT_FALSE(d.BtnUsrWahl->isEnabled());
        d.BtnOK->activate({}, {}, d.BtnOK);
        // The subject is still the default "*": Anna Adler's 5:30 on subject 100 and 1:00 on 101
        // make 6:30, without the hours of BERG.
        EXPECT_EQ(cap(d.IstDauer), "6:30");
    });
}

// "*ETA*" in the subject field means names containing ETA: leaving the
// field takes it without the not-found box, and the evaluation finds BETA.
TEST_F(ProjectDialog, TheSubjectFieldTakesANamesContainingPattern) {
    bool ran = false;
    std::string caption, ist;
    run([&](PROJEKTBERICHT& d) {
        ran = true;
        // The field must hold the focus first, as its check runs on leaving it. Each focus change
        // only queues events, so they are pumped before the next step.
        gui::SetAppFocus(d.Betreff);
        pumpEvents();
        d.Betreff->setData(xb::Value("*ETA*"));
        gui::SetAppFocus(d.vonDt);
        pumpEvents();
        xb::Value v;
        // Read while the dialog is open, since its private variables are gone once run() returns.
        xb::getVariable("ProjektAuswahl", v);
        caption = v.isText() ? v.str() : std::string();
        d.BtnOK->activate({}, {}, d.BtnOK);
        ist = cap(d.IstDauer);
    });
    ASSERT_TRUE(ran);
    // The message is built only on failure, when there is a box, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front().title << ": " << boxes.front().text;
    EXPECT_NE(caption.find("\"ETA\""), std::string::npos) << caption;
    EXPECT_EQ(ist, "4:15") << "BETA's booking";
}

// The figure display's edge cases, in the dialog after an evaluation: no
// plan, more done than planned (the bar stays pink afterwards), part done.
TEST_F(ProjectDialog, TheFiguresOfNoPlanOverrunAndPartDone) {
    bool ran = false;
    run([&](PROJEKTBERICHT& d) {
        ran = true;
        d.Betreff->setData(xb::Value("BETA"));
        d.BtnOK->activate({}, {}, d.BtnOK);
        // The rows keep their order because the pink bar does: the third is back at 25 % but must
        // still find the bar pink from the 150 % before it. Without a plan the ratios show zero
        // rather than divide by it, and the remaining value and planned revenue are blank. On an
        // overrun the remaining percentage stops at 0,0 while the remaining time goes down to
        // -5:00.
        struct Case {
            const char *ist, *soll;
            double istGW, sollSMW, sollGW;
            int bar;
            bool pink;
            const char *done, *rest, *restDauer, *istMW, *prozVonSoll, *restWert, *sollErloes;
        } cases[] = {
            {"7:30", "0:00", 300, 0, 0, 0, false, "0,0%", "0,0%", "0:00", "0,00", "=> 0,00%", "", ""},
            {"15:00", "10:00", 300, 100, 1000, 150, true, "150,0%", "0,0%", "-5:00", "66,67", "=> 66,67%",
             "700,00", "900,00"},
            {"2:30", "10:00", 300, 100, 1000, 25, true, "25,0%", "75,0%", "7:30", "400,00", "=> 400,00%", "700,00",
             "900,00"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.ist) + " of " + c.soll);
            PrDaten(&d, 3, c.ist, c.soll, c.istGW, c.sollSMW, c.sollGW, 100);
            EXPECT_EQ(int(d.Balken->current()), c.bar);
            EXPECT_EQ(d.barPink, c.pink) << "pink once past 99 % and from then on";
            EXPECT_EQ(cap(d.FertigProz), c.done);
            EXPECT_EQ(cap(d.RestProz), c.rest);
            EXPECT_EQ(cap(d.RestDauer), c.restDauer);
            EXPECT_EQ(cap(d.IstMW), c.istMW);
            EXPECT_EQ(cap(d.ProzVonSoll), c.prozVonSoll);
            EXPECT_EQ(cap(d.RestWert), c.restWert);
            EXPECT_EQ(cap(d.SollErloes), c.sollErloes);
            // Actual revenue needs no plan: 300 - 100 = 200,00 in all three rows.
            EXPECT_EQ(cap(d.IstErloes), "200,00");
        }
    });
    ASSERT_TRUE(ran);
}

// The export button with a definition that names a path: the box says why
// and where the export may write.
TEST_F(ProjectDialog, TheExportButtonRefusesADefinitionThatNamesAPath) {
    c_UsrP = dir;
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // Read back after the change, so it has the form in which the system itself reports the
    // directory.
    const std::string here = std::filesystem::current_path().string();
    int area = 0;
    // Both tables are created and closed again at once; they only have to exist before the
    // definition is saved and the export looks for it.
    ASSERT_GT(IN_USE(true, {.lCreate = true, .nArea = &area}), 0);
    IN_USE(false, {.nArea = area});
    ASSERT_GT(VC_USE(true, {.lCreate = true, .nArea = &area}), 0);
    VC_USE(false, {.nArea = area});
    ASSERT_TRUE(IN_SAVE("PRJBER.EDD", "[STEUERUNG]\nix_Dateiname := \"/tmp/PROJEKT.TXT\"\n\n[FELDER]\n"));
    // The dialog starts with the employee table selected, whatever area the calls above left
    // current.
    dbe::DBSELECTAREA("UD");
    run([&](PROJEKTBERICHT& d) {
        d.Betreff->setData(xb::Value("ALPHA*"));
        d.BtnOK->activate({}, {}, d.BtnOK);
        ASSERT_TRUE(d.BtnExport->isEnabled());
        d.BtnExport->activate({}, {}, d.BtnExport);
    });
    // The working directory belongs to the whole process. It is restored before the ASSERT, which
    // could otherwise leave later tests in the wrong place.
    std::filesystem::current_path(cwd);
    ASSERT_FALSE(boxes.empty());
    const std::string& text = boxes.back().text;
    EXPECT_NE(text.find("/tmp/PROJEKT.TXT"), std::string::npos) << text;
    EXPECT_NE(text.find(xb::cp850ToUtf8(llr("PRJXPFAD2_I"))), std::string::npos) << text;
    EXPECT_NE(text.find(here), std::string::npos) << "the current directory: " << text;
    EXPECT_EQ(text.find(xb::cp850ToUtf8(llr("ZEEX5DT_I"))), std::string::npos) << text;
}

}  // namespace
}  // namespace pyx
