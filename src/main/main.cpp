// PYX32: the program. Started in the data directory; its one optional
// parameter is "/IZ" (import terminal records and end) or a user id or card
// code (log-off by parameter, where the workstation allows it).
#include <optional>
#include <string>

#include "app/mainproc.h"
#include "main/program.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"

int main(int argc, char** argv) {
    pyx::gui::initApplication(argc, argv);
    std::optional<std::string> param;
    if (argc > 1) param = pyx::xb::utf8ToCp850(argv[1]);
    pyx::registerProgram();
    pyx::app::runProgram(param);
}
