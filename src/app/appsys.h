#pragma once
// The first of the three start-up steps: every program-wide variable of the
// session with its default, the table engine's runtime settings, the splash
// window and the invisible main window made the application window. Reads
// no table and no setting.
#include <memory>
#include <string>

#include "platform/gui/types.h"
#include "platform/xbase/value.h"
#include "system/dateinput.h"
#include "system/srvtime.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/workstation.h"

namespace pyx {

namespace gui {
class XbpDialog;
class XbpWindow;
}  // namespace gui

// Variables of the session this step owns; the others of its table live with
// the folder that reads them first (c_DatP, c_TmpP, c_Ext*, c_oSession in
// tables/globals.h; c_UsrP, c_HwID in tables/dirs.h; c_AppID, c_HwCod in
// tables/workstation.h; c_DCType in system/monthfiles.h; c_LangDll in
// common/texts.h). All are registered by name.
extern std::string c_ExeP;      // program directory, ends with "/"
extern std::string c_CRLF;      // CHR(13) + CHR(10)
extern std::string c_AppName;   // display name; llr("IC_APPNAME") after start-up step 19
extern bool c_Logged;           // a user is logged in
extern int c_IdLen;             // width of the login's id entry, 4
extern int c_UsrNr;             // number of the logged-in user, 0
extern std::string c_hlpFile;   // help book
extern std::string c_hlpTitle;  // title of the help window
extern double QV_BtnHgF;        // RGB(240, 240, 240): the button panel's background
extern std::string c_AppGrp;    // registry group, "PYX" (set by DBESYS)

// The date interpreter of typed dates and the clock object (start-up steps 5,
// 6 and 16); empty until then.
extern std::unique_ptr<DatumInt> c_oDt;
extern std::unique_ptr<DatumZeit> oDZ;

namespace app {

// Declares the variables of this step with their defaults, in their order,
// and registers them by name. Called again, it puts the defaults back.
void declareAppsysVariables();

// Today and the time "hh:mm" from the clock object, the same reading the
// clock events are booked with; the run-time clock before start-up made one.
void clockNow(xb::Date& day, std::string& hhmm);

// The directory part of the running program's file name, with "/".
std::string exeDirectory();

// Where the splash window goes on a desktop of that size (toolkit coordinates).
struct SplashGeometry {
    gui::Point pos;
    gui::Size size;
};
SplashGeometry splashGeometry(gui::Size desktop);

// APPSYS: variables, runtime settings, splash window, main window object
// (invisible, the application window; closing it before a login ends the
// program with -8). Once per program.
void APPSYS();

// The main window APPSYS made is the application window (app::mainWindow()
// of mainwin.h). The splash window while it lives (nullptr once it lost the focus).
gui::XbpDialog* splashWindow();

}  // namespace app
}  // namespace pyx
