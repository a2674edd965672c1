#pragma once
// Fixture of the journal tests: the booking fixture's data directory with
// today at 15 May 2024, employees ANNA (7) and BERT (8), four subjects, the
// report generator's shipped projects and a PDF directory for the previews.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QTimer>

#include "support/bookings_env.h"
#include "support/robot.h"

#include "app/mainmenu.h"
#include "platform/gui/dialog.h"
#include "platform/gui/menu.h"
#include "platform/gui/window.h"
#include "platform/report/ll.h"
#include "platform/xbase/memvar.h"
#include "reports/register.h"
#include "support/printing.h"
#include "support/report_env.h"
#include "tables/dirs.h"
#include "tables/globals.h"

namespace pyx::test {

class JournalsTest : public BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        reports::registerFolder();
        clock.day = ymd(2024, 5, 15);
        clock.at(18, 0);
        c_UsrP = dir;
        c_TmpP = dir;
        pdfDir = dir + "pdf/";
        std::filesystem::create_directory(pdfDir);
        printWithShippedReports();
        xb::declarePublic("Supervisor", xb::Value(true));
        openUD({{"ANNA", 7}});
        addUser("BERT", 8, "Bert", "Adler");
        put("UD", "ANNA", {{"KST", xb::Value(5)}, {"MK1", xb::Value(50)}, {"DNNR", xb::Value(107)}});
        put("UD", "BERT", {{"KST", xb::Value(7)}, {"MK1", xb::Value(40)}, {"DNNR", xb::Value(108)}});
        openBZ({{1, "Projektarbeit"}, {2, "Verwaltung"}, {3, "Schulung"}, {4, "Urlaub"}});
        subject(1, {{"KST", xb::Value(5)}, {"PW1", xb::Value(90)}});
        subject(2, {{"KST", xb::Value(9)}, {"PW1", xb::Value(60)}});
        openZE();
    }
    void TearDown() override {
        ll::llSetReportsDir({});
        BookingsTest::TearDown();
    }
    // Sets fields of the user (by id) in the area of the alias.
    void put(const std::string& alias, const std::string& id, std::vector<std::pair<std::string, xb::Value>> f) {
        onUser(id);
        dbe::DBSELECTAREA(alias);
        ASSERT_TRUE(dbe::RLOCK());
        for (auto& [n, v] : f) dbe::fieldPut(n, v);
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    void subject(double nr, std::vector<std::pair<std::string, xb::Value>> f) {
        dbe::DBSELECTAREA("BZ");
        dbe::DBGOTOP();
        while (!dbe::Eof() && dbe::fieldGet("NR").num() != nr) dbe::DBSKIP(1);
        ASSERT_FALSE(dbe::Eof());
        ASSERT_TRUE(dbe::RLOCK());
        for (auto& [n, v] : f) dbe::fieldPut(n, v);
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    static std::string pdfText(const std::string& pdf) { return ll::test::pdfText(pdf); }
    // The first page of a preview as a picture beside the screenshots.
    static void keepPage(const std::string& pdf, const std::string& name) {
        const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(out);
        const std::string cmd = "pdftoppm -r 70 -png -singlefile -f 1 -l 1 '" + pdf + "' '" + out + "/" + name +
                                "' >/dev/null 2>&1";
        (void)std::system(cmd.c_str());
    }
    static std::vector<std::string> linesOf(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string l;
        while (std::getline(in, l)) out.push_back(l);
        return out;
    }
    // Runs the main menu's entry of that caption (its accelerator mark left
    // out) on a main window of the test; false when the menu has none.
    bool runMenuEntry(const std::string& caption) {
        auto plain = [](std::string s) {
            s.erase(std::remove(s.begin(), s.end(), '~'), s.end());
            return s;
        };
        gui::XbpDialog main(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{640, 480});
        main.create();
        gui::XbpWindow* before = gui::SetAppWindow(&main);
        gui::XbpMenuBar* bar = gui::menuBar(&main);
        app::Z_HPTMNU(bar);
        const gui::MenuItem* entry = nullptr;
        int number = 0;
        for (int m = 1; m <= bar->numItems() && !entry; ++m) {
            gui::XbpMenu* menu = bar->getItem(m)->submenu;
            for (int i = 1; menu && i <= menu->numItems() && !entry; ++i)
                if (plain(menu->getItem(i)->caption) == plain(caption)) {
                    entry = menu->getItem(i);
                    number = i;
                }
        }
        if (entry && entry->block) entry->block(number, {}, nullptr);
        gui::SetAppWindow(before);
        return entry != nullptr;
    }
    std::string pdfDir;
};

// A list's dialog ends on its own close event only: a close event of
// another window while it is open leaves it open. shown gives the dialog
// while it is open; run opens it and returns once it has ended.
template <class Dialog>
void expectOnlyItsOwnCloseEndsIt(Dialog* (*shown)(), const std::function<void()>& run) {
    // A window of its own, not shown, whose close event goes through the
    // dialog's loop.
    gui::XbpDialog other(gui::AppDesktop(), nullptr, gui::Point{0, 0}, gui::Size{120, 80}, {}, false);
    other.create();
    int step = 0;
    bool openAfter = false;
    QTimer t;
    t.setInterval(30);
    QObject::connect(&t, &QTimer::timeout, [&] {
        Dialog* d = shown();
        if (step == 1) {
            openAfter = d != nullptr;
            if (!d) t.stop();
        }
        if (!d) return;
        if (QWidget* m = QApplication::activeModalWidget(); m && m != d->widget()->window()) return;
        if (step++ == 0) {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, &other);
        } else {
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnCancel);
            t.stop();
        }
    });
    t.start();
    run();
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(shown(), nullptr);
}

}  // namespace pyx::test
