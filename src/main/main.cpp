// PYX32: the program. Started in the data directory; its one optional
// parameter is "/IZ" (import terminal records and end) or a user id or card
// code (log-off by parameter, where the workstation allows it).
//
// PYX_READY_FD, when set, names a descriptor that gets the line "login" once
// the first login dialog is shown and waits for input (the start-up
// benchmark reads it); nothing else changes.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <QTimer>

#include "app/login.h"
#include "app/mainproc.h"
#include "main/program.h"
#include "platform/gui/app.h"
#include "platform/gui/msgbox.h"
#include "platform/win/heap.h"
#include "platform/xbase/codepage.h"
#include "ui/modalloop.h"

namespace {

void reportLoginReady() {
    const char* env = std::getenv("PYX_READY_FD");
    if (!env || !*env) return;
    const int fd = std::atoi(env);
    if (fd < 3) return;
    pyx::setModalHook<pyx::app::LoginVYK>([fd](pyx::app::LoginVYK&) {
        // Posted, so it runs once the dialog's own events have been handled.
        QTimer::singleShot(0, [fd] {
            static bool done = false;
            if (done) return;
            done = true;
            (void)!::write(fd, "login\n", 6);
            ::close(fd);
        });
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with EFBIG, reported as any write error.
    ::signal(SIGXFSZ, SIG_IGN);
    pyx::win::keepFreedMemory();
    // A run with a parameter (the unattended import, a card reader's log-off)
    // shows no window: without a display it runs offscreen.
    const bool headless = argc > 1 && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
                          !std::getenv("QT_QPA_PLATFORM");
    if (headless) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pyx::gui::initApplication(argc, argv);
    // Nobody can answer a box there: it must not stop the run.
    if (headless) pyx::gui::setUnattended(true);
    std::optional<std::string> param;
    if (argc > 1) param = pyx::xb::utf8ToCp850(argv[1]);
    pyx::registerProgram();
    reportLoginReady();
    pyx::app::runProgram(param);
}
