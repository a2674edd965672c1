// APPSYS on Qt's offscreen platform: the splash window, the invisible main
// window as the application window, and its close before any login.
#include <gtest/gtest.h>

#include "app/appsys.h"
#include "app/mainwin.h"
#include "app/registerall.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/dialog.h"
#include "records/progend.h"
#include "support/startup_env.h"

namespace pyx {
namespace {

// Runs APPSYS in a child process, because it sets up windows for the whole process and closing the
// main one ends it. Both tests create the application and register the program's parts before
// calling APPSYS. The first collects its findings as lines of text for the parent to search. The
// second makes each end hook of interest write to the pipe, so that empty output proves none of
// them ran.
TEST(Appsys, MakesTheSplashAndAnInvisibleMainWindowAsTheApplicationWindow) {
    const test::ChildResult r = test::runChild([](int fd) {
        gui::ensureApplication();
        app::registerAll();
        app::APPSYS();
        gui::XbpWindow* main = gui::SetAppWindow();
        gui::XbpDialog* splash = app::splashWindow();
        const gui::Size desktop = gui::AppDesktop()->currentSize();
        // The expected place is computed from the same desktop size, so the comparison holds on a
        // screen of any size.
        const app::SplashGeometry g = app::splashGeometry(desktop);
        std::string out;
        out += std::string("main is NewForm ") + (dynamic_cast<app::NewForm*>(main) ? "yes" : "no") + "\n";
        out += std::string("main visible ") + (main && main->isVisible() ? "yes" : "no") + "\n";
        out += "main size " + std::to_string(main->currentSize().w) + "x" + std::to_string(main->currentSize().h) + "\n";
        out += std::string("splash ") + (splash ? "up" : "none") + "\n";
        if (splash) {
            const gui::Point p = splash->currentPos();
            out += std::string("splash placed ") + (p == g.pos ? "yes" : "no") + "\n";
        }
        out += std::string("deleted hidden ") + (dbe::Workspace::defaults().deleted ? "yes" : "no") + "\n";
        // Written in one piece before _exit, which skips destructors and exit handlers, so no
        // window clean-up can affect the status.
        test::writeTo(fd, out);
        ::_exit(0);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("main is NewForm yes"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("main visible no"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("main size 540x360"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("splash up"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("splash placed yes"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("deleted hidden yes"), std::string::npos) << r.output;
}

TEST(Appsys, ClosingTheMainWindowBeforeALoginEndsWithoutAMessageOrSavedSettings) {
    const test::ChildResult r = test::runChild([](int fd) {
        gui::ensureApplication();
        app::registerAll();
        app::APPSYS();
        records::ProgEndHooks h;
        h.saveSettings = [fd] { test::writeTo(fd, "saved\n"); };
        // Left without output, since releasing the workstation is not what this test judges.
        h.releaseWorkstation = [] {};
        h.showEndMessage = [fd](const records::EndMessage&) { test::writeTo(fd, "message\n"); };
        records::setProgEndHooks(h);
        gui::XbpWindow* main = gui::SetAppWindow();
        main->show();
        // The close is handled inside this call, which must not return: "went on" in the output
        // would show that it did.
        gui::HandleEvent(main, gui::xbeP_Close, {}, {});
        test::writeTo(fd, "went on\n");
    });
    EXPECT_EQ(r.status, records::exitStatusFor(records::kEndWindowClosed));
    EXPECT_EQ(r.output, "") << "no message, no settings, no further step";
}

}  // namespace
}  // namespace pyx
