#pragma once
// The main procedure: steps 1 to 31 of the start-up (variables, options,
// settings text PYX.INI, language, workstation, user table, a start with a
// parameter, login, period tables, workstation record, QVL.INI), then the
// main window's completion and the event loop. Every end goes through QVEnde.
#include <functional>
#include <optional>
#include <string>

#include "platform/xbase/expr.h"
#include "platform/xbase/value.h"

namespace pyx {

namespace gui {
class XbpWindow;
}

namespace app {

// What MAIN calls of the other parts of the program. An empty member takes the
// program's own; tests put doubles in.
struct MainServices {
    // IN_READ(id, text by reference): 1 found, 0 not stored, -1 no table.
    std::function<int(const std::string& id, std::string& text)> readStoredText;
    // Loads the language library c_LangDll; false when it cannot be loaded.
    std::function<bool()> loadLanguage;
    // NURZBUIMPORT(parameter) and USRABMELDEN(area, parameter): each may end the program.
    std::function<void(const std::string& param)> importOnly;
    std::function<void(int area, const std::string& param)> logoffUser;
    // ESYSZR() over the user table, current in its area.
    std::function<std::string()> systemRights;
    // ZLogin(main window, c_UsrID, c_AppID, 1, 68, c_IdLen): sets the
    // logged-in identity itself; true when a user logged in.
    std::function<bool(gui::XbpWindow* main)> login;
    // AUFPYX(date) and the pack-and-reindex run after a failed one.
    std::function<double(xb::Date)> openPeriod;
    std::function<void()> packAndReindex;
    // Steps 32 to 43: the main window completed and shown.
    std::function<void(gui::XbpWindow* main)> completeMainWindow;
    // The help of the login (F1 while the login dialog is open).
    std::function<void()> loginHelp;
};
void setMainServices(MainServices services);
MainServices mainServices();  // with the defaults filled in

// The sandbox of the [START] and [TRM_INIT] lines: the registered functions,
// and assignment only to the settings variables (mainvars.h).
xb::Sandbox startSettingsSandbox();

// Steps 13 to 15 on a settings text: [START] evaluated, language applied
// (step 14), then the other sections. Refused lines are logged and skipped.
void applyStartSettings(const std::optional<std::string>& pyxIni);
// Step 14 alone: xLng upper-cased, c_LangDll, the library loaded (message box
// when it cannot be), AppLanguage.
void applyLanguage();
// Step 16: the language texts into the lists and their defaults.
void fillLanguageTexts();
// Step 17: the tooltip texts of the three clock buttons.
struct ClockTooltips {
    std::string EZB1, EZB2, EZB3;
};
ClockTooltips clockButtonTooltips();
// Step 31 on a QVL.INI text.
void applyQvlIni(const std::optional<std::string>& qvlIni);

// Steps 1 to 31 (without the completion). param: the first command-line
// argument, if any. Ends the program through QVEnde where a step fails.
void startupSteps(const std::optional<std::string>& param);

// MAIN: steps 1 to 31, the completion, the event loop; never returns.
[[noreturn]] void MAIN(const std::optional<std::string>& param = std::nullopt);

// The whole program: APPSYS, DBESYS, MAIN. For the program's main().
[[noreturn]] void runProgram(const std::optional<std::string>& param);

}  // namespace app
}  // namespace pyx
