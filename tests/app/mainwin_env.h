#pragma once
// Fixture of the main-window tests: real widgets on the offscreen platform,
// a fresh data directory with the real booking and subject tables of 2024,
// the program's language texts, a clock the test sets, and the main window
// made the application window with its status bar and date label.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/data_dir.h"

#include <QCoreApplication>

#include "app/completion.h"
#include "app/mainrefresh.h"
#include "app/mainvars.h"
#include "app/mainwin.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/openbook.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "support/test_clock.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx::test {

// Time moves only when the test moves it (or sleeps on its own thread); the
// window's background threads (tooltip, message check) really wait a moment
// instead, so they neither spin nor push the test's clock on by hours.
class MainClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return seconds; }
    xb::Date today() override { return day; }
    void sleepHundredths(int h) override {
        if (std::this_thread::get_id() == owner) {
            seconds = seconds + h / 100.0;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void at(xb::Date d, int h, int m) {
        day = d;
        seconds = h * 3600 + m * 60;
    }
    std::atomic<double> seconds = 8 * 3600;
    xb::Date day = ymd(2024, 3, 15);
    std::thread::id owner = std::this_thread::get_id();
};

// A rights string: owner id, then the level of every right (right 5 as given).
inline std::string rightsWith(int right5) {
    std::string r = "SUPV" + std::string(96, '3');
    r[4] = char('0' + right5);
    return r;
}

inline void pumpEvents(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    void SetUp() override {
        dir = useFreshDataDir("pyxmain");
        ASSERT_FALSE(dir.empty());
        PeriName = "2024";
        AktPeri = true;
        xb::setClock(&clock);
        xb::setMessageHook([this](xb::MsgKind, const std::string& text, const std::string&) { shown.push_back(text); });
        xb::compile("1");  // index keys need the evaluator linked in
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
        records::registerPackFunctions();
        records::registerBookingFunctions();
        lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
        c_UsrID = "SUPV";
        userKZ = UCod(1);
        z_NPAnfZ = "21:00";
        z_NPEndZ = "04:00";
        codDAT = DCOD(clock.day);
        xb::declarePublic("vUserZR", xb::Value(rightsWith(1)));
        xb::declarePublic("vSysZR", xb::Value(rightsWith(3)));
        openTables();
    }

    void TearDown() override {
        gui::SetTimerEvent(0);
        gui::SetAppWindow(nullptr);
        form.reset();
        discard();
        dbe::DBCLOSEALL();
        xb::setMessageHook(nullptr);
        xb::setClock(nullptr);
        lang::unloadAll();
        lang::setLanguageDir({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void openTables() {
        int bz = 0;
        ASSERT_GT(BZ_USE(true, {.cBase = "2024", .nArea = &bz}), 0);
        dbe::DBSELECTAREA("BZ");
        dbe::DBAPPEND();
        dbe::fieldPut("NR", xb::Value(12.0));
        dbe::fieldPut("BEZ", xb::Value("Projekt Alpha"));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        ASSERT_GT(ZE_USE(true, {.cBase = "2024"}), 0);
        ASSERT_EQ(dbe::ALIAS(), "ZE");
    }

    // One booking of the logged-in user through the record writers, committed.
    void book(xb::Date day, const char* start, const char* end, double subject = 12) {
        dbe::DBSELECTAREA("ZE");
        ASSERT_TRUE(ERZEUGZE(0));
        TimeBookingParts p{xb::Value(userKZ),  xb::Value(day), xb::Value(start), xb::Value(*end ? end : "  "),
                           xb::Value(subject), xb::Value(),    xb::Value()};
        ASSERT_TRUE(ZE_WRREC(true, p));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }

    // The main window as start-up and completion leave it (status bar and
    // date label in place), the application window.
    app::NewForm& makeForm(gui::Size size = {540, 360}) {
        form = std::make_unique<app::NewForm>(gui::AppDesktop(), nullptr, gui::Point{50, 50}, size, gui::PresParams{},
                                              false);
        form->create();
        gui::SetAppWindow(form.get());
        form->oStatusLeiste = std::make_unique<app::Statusleiste>(form.get());
        form->oStatusLeiste->create();
        form->oDatum = new VykXbpStatic(form->drawingArea(), nullptr, gui::Point{120, 0}, gui::Size{320, 32});
        form->oDatum->caption = xb::Value(app::dateLabelText());
        form->oDatum->create();
        return *form;
    }

    std::string statusText() const { return form->oStatusLeiste->AktUserStatus->caption.str(); }
    static std::string captionOf(gui::XbpStatic* s) { return s->caption.isText() ? s->caption.str() : ""; }

    static void discard() {
        xb::Value a, b;
        gui::XbpWindow* o = nullptr;
        pumpEvents(2);
        for (int i = 0; i < 1000 && gui::pendingAppEvents() > 0; ++i) gui::AppEvent(a, b, o, 1);
    }

    std::string dir;
    MainClock clock;
    std::vector<std::string> shown;
    std::unique_ptr<app::NewForm> form;
};

}  // namespace pyx::test
