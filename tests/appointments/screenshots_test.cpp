// Pictures of every appointment window as the user sees it, for looking at:
// build/screenshots/appointments_*.png, and the default reports' PDFs beside
// them. Each picture must have been written.
#include <filesystem>

#include <QPixmap>
#include <QWidget>

#include "app/entries.h"
#include "appointments/appointmentform.h"
#include "appointments/appointmentlist.h"
#include "appointments/appointmentwin.h"
#include "appointments/carryover.h"
#include "appointments_env.h"
#include "platform/report/ll.h"
#include "support/printing.h"
#include "support/report_env.h"
#include "support/robot.h"
#include "tables/dirs.h"
#include "tables/store.h"
#include "ui/datesle.h"
#include "ui/modalloop.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::ymd;

// Opens the appointment windows one after another on a few sample rows, saves a picture of each
// and collects the PDFs of three report previews. Modal windows are pictured from inside their
// hooks, because the call that opens them returns only once they are closed. The appointment
// window has to stay open until both of its own reports are printed, as they start from its
// toolbar.
const std::string kOut = std::string(PYX_BINARY_DIR) + "/screenshots/";

// Grabs the whole top-level window, not just the given part. The chain stops at the first failure:
// a null window gives false, and the size is asked only after a successful save, since file_size
// throws for a missing file.
bool shoot(gui::XbpWindow* w, const std::string& name) {
    fs::create_directories(kOut);
    // Lets pending layout and paint events run before the grab.
    QCoreApplication::processEvents();
    const std::string path = kOut + "appointments_" + name + ".png";
    return w && w->widget() && w->widget()->window()->grab().save(QString::fromStdString(path)) &&
           fs::file_size(path) > 0;
}

class Screenshots : public test::AppointmentsTest {};

TEST_F(Screenshots, EveryWindowAndDefaultReport) {
    c_TmpP = dir + "tmp/";
    c_UsrP = dir + "usr/";
    for (const std::string& d : {c_TmpP, c_UsrP}) fs::create_directories(d);
    ASSERT_NO_FATAL_FAILURE(test::preparePrinting());
    xb::declarePublic("Supervisor", xb::Value(true));
    openTables();
    const int64_t a = appoint(1, ymd(2013, 6, 3), ymd(2013, 6, 7));
    appoint(1, ymd(2013, 6, 17), ymd(2013, 6, 21), 2);
    appoint(1, ymd(2013, 7, 1), ymd(2013, 7, 1));
    appoint(2, ymd(2013, 6, 10), ymd(2013, 6, 14));

    app::TerminBu("EMP1");
    gui::test::drain();
    AppointmentListWindow* w = shownAppointmentWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(shoot(w, "window"));

    // The browse acts on the current record, so the area and row are set before the selection is
    // triggered.
    dbe::DBSELECTAREA(w->SE_);
    dbe::DBGOTO(a);
    w->oBrowse->itemSelected({}, {}, w->oBrowse);
    gui::test::drain();
    TermB1g* d = shownAppointmentDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(shoot(d, "change"));
    TBU1GENDE(d, nullptr);
    gui::test::drain();

    std::vector<std::string> pdfs;
    // Stays set for all three previews; its period, June and July, covers every appointment made
    // above.
    setModalHook<Terminliste>([&](Terminliste& r) {
        EXPECT_TRUE(shoot(&r, "report_dialog"));
        r.vonDt->setData(xb::Value(xb::dtoc(ymd(2013, 6, 1))));
        r.bisDt->setData(xb::Value(xb::dtoc(ymd(2013, 7, 31))));
        r.BtnVorschau->activate({}, {}, r.BtnVorschau);
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, &r);
    });
    for (int element : {TBU_LISTE, TBU_FORM}) {
        // A new robot for each print, so its list holds only that print's PDFs and none is added
        // twice.
        test::Robot robot(kOut);
        w->oSymbLei->Activate(element);
        pdfs.insert(pdfs.end(), robot.pdfs.begin(), robot.pdfs.end());
    }
    {
        test::Robot robot(kOut);
        app::TermBuUe("");
        pdfs.insert(pdfs.end(), robot.pdfs.begin(), robot.pdfs.end());
    }
    setModalHook<Terminliste>({});
    // Has to stop the test: the loop below indexes three files, and their order of list, form,
    // overview must match the names.
    ASSERT_EQ(pdfs.size(), 3u);
    const char* names[] = {"appointments_TBL1_LST.pdf", "appointments_TBL1_LBL.pdf", "appointments_TBL2_LST.pdf"};
    for (size_t i = 0; i < 3; ++i) fs::rename(pdfs[i], kOut + names[i]);
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
    gui::test::drain();

    // Set before the dialog opens, because it takes its ticked weekdays from these settings.
    for (const char* v : {"u_WoTg1", "u_WoTg2", "u_WoTg3", "u_WoTg4", "u_WoTg5"}) xb::setPublic(v, xb::Value(true));
    app::TBuVortragen(gui::SetAppWindow());
    gui::test::drain();
    TBuVortrag* g = shownGenerationDialog();
    ASSERT_NE(g, nullptr);
    g->Zeitraumvon->setData(xb::Value(xb::dtoc(ymd(2013, 6, 3))));
    g->Zeitraumbis->setData(xb::Value(xb::dtoc(ymd(2013, 6, 14))));
    g->BetreffCB->setData(xb::Value("URLAUB"));
    EXPECT_TRUE(shoot(g, "generation"));
    // Stays false if the result window never appears, so the check after the run catches that as
    // well as a failed picture.
    bool shot = false;
    setModalHook<TBuErzeugen>([&](TBuErzeugen& p) {
        shot = shoot(&p, "generation_result");
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, &p);
    });
    g->BtnOK->activate({}, {}, g->BtnOK);
    // The hook refers to a local variable and must be gone before the test returns.
    setModalHook<TBuErzeugen>({});
    EXPECT_TRUE(shot);
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, g);
    gui::test::drain();
}

}  // namespace
}  // namespace pyx
