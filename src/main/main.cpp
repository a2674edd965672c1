// PYX32: the program. Started in the data directory; its one optional
// parameter is "/IZ" (import terminal records and end) or a user id or card
// code (log-off by parameter, where the workstation allows it).
//
// "--help" and "--version" print the usage or the version and end 0 before
// anything is opened: no table, no display.
//
// PYX_READY_FD, when set, names a descriptor that gets the line "login" once
// the first login dialog is shown and waits for input (the start-up
// benchmark reads it); nothing else changes.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Stable text: the manual page is made from it.
constexpr const char* kUsage =
    "usage: PYX32                the program, with its login\n"
    "       PYX32 /IZ[year]      imports the terminal file MELDUNG.BDE into the bookings\n"
    "                            of the year (without one: the year of yesterday)\n"
    "                            and ends\n"
    "       PYX32 ID|CARDCODE    closes that employee's open booking and ends: the\n"
    "                            log-off of a card reader, allowed where the settings\n"
    "                            text PYX.INI sets CardLog := .T. in [TRM_INIT]\n"
    "       PYX32 --help | --version\n"
    "\n"
    "PYX32 opens its tables in the directory it is started in, the data directory.\n"
    "The pyx32 launcher changes to it first: the directory PYX32_DATA names, else\n"
    "the first line of /etc/pyx32/datadir. Without a display (neither DISPLAY nor\n"
    "WAYLAND_DISPLAY set) a run with a parameter shows no window; its messages go\n"
    "to standard error and to the error log ERLOG.DBF.\n"
    "\n"
    "Exit statuses:\n"
    "  0  done: every line booked or counted; the booking closed or nothing open\n"
    "  1  the call was refused, nothing read or changed: the parameter named\n"
    "     nobody or was empty, not allowed on this workstation, a definition\n"
    "     file refused, a terminal backup or its marker the import cannot open\n"
    "  2  not done, nothing lost, run again: the booking is still open (another\n"
    "     workstation holds its lock); lines kept for the next run; a damaged\n"
    "     or stale index another workstation's lock kept from being rebuilt\n"
    "     (the next run rebuilds it)\n"
    "  3  a damaged file, or a line the import could not book: repair it (the\n"
    "     message names the file and the cause)\n"
    "  4  the log-off was done but its error-log entry could not be written\n"
    "  5  the disk is full or a write was refused: make room and run again\n"
    "  6  another import runs on this data directory; its file was left untouched\n"
    "  7  the database server was not reached or was lost: run again once it\n"
    "     answers (nothing written half)\n"
    "  98 the reorganisation of the tables ran and ended the program\n";

// True when the run was only asked for its usage or version (printed).
bool answeredOption(int argc, char** argv) {
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("PYX32 %s\n", PYX_VERSION);
        return true;
    }
    return false;
}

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
    if (answeredOption(argc, argv)) return 0;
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
