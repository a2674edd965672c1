// PYX32: the program. Started in the data directory; its one optional
// parameter is "/IZ" (import terminal records and end) or a user id or card
// code (log-off by parameter, where the workstation allows it).
#include <cstdlib>
#include <optional>
#include <string>

#include "app/mainproc.h"
#include "main/program.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"

int main(int argc, char** argv) {
    // The unattended import shows no window: it also runs where no display is.
    if (argc > 1 && std::string(argv[1]).find("/IZ") != std::string::npos &&
        std::string(argv[1]).size() >= 3 && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pyx::gui::initApplication(argc, argv);
    std::optional<std::string> param;
    if (argc > 1) param = pyx::xb::utf8ToCp850(argv[1]);
    pyx::registerProgram();
    pyx::app::runProgram(param);
}
