/*
 * Sets the session globals to their defaults, registers most of them by name, and puts up the
 * splash and main windows. APPSYS drives the sequence: it makes sure the toolkit exists, measures
 * the desktop, resets the variables, sets the table settings and only then creates windows. The
 * two windows are held in file-level pointers, which the callbacks, splashWindow and the exit
 * handler share. clockNow depends on the same globals, since its time source changes once oDZ is
 * filled.
 */
#include "app/appsys.h"

#include "app/mainwin.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/style.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/progend.h"
#include "system/monthfiles.h"
#include "system/winsvc.h"

namespace pyx {

std::string c_ExeP;
std::string c_CRLF = "\r\n";
std::string c_AppName = "PYX32";
bool c_Logged = false;
int c_IdLen = 4;
int c_UsrNr = 0;
std::string c_hlpFile;
std::string c_hlpTitle;
double QV_BtnHgF = 0;
std::string c_AppGrp;
std::unique_ptr<DatumInt> c_oDt;
std::unique_ptr<DatumZeit> oDZ;

namespace app {

namespace {
std::unique_ptr<gui::XbpDialog> gSplash;
std::unique_ptr<NewForm> gMain;
}  // namespace

// Refreshes oDZ before reading it, so date and time come from the same update. Both branches keep
// the first five characters of the time, so "08:15:42" gives "08:15".
void clockNow(xb::Date& day, std::string& hhmm) {
    if (oDZ) {
        oDZ->aktDtZ();
        day = oDZ->datum;
        hhmm = xb::left(oDZ->zeit, 5);
    } else {
        day = xb::today();
        hhmm = xb::left(xb::timeOfDay(), 5);
    }
}

std::string exeDirectory() {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure or an empty result gives an empty directory.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string p(buf, size_t(n));
    const auto slash = p.find_last_of('/');
    // Keeps the slash, so "/opt/pyx/prog" gives "/opt/pyx/" and a file name can be appended
    // directly.
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

SplashGeometry splashGeometry(gui::Size desktop) {
    SplashGeometry g;
    g.size = {128, 64};
    // Centred by integer division: a 1024 x 768 desktop gives (448, 352).
    g.pos = {(desktop.w - 128) / 2, (desktop.h - 64) / 2};
    return g;
}

void declareAppsysVariables() {
    c_ExeP = exeDirectory();
    c_DatP.clear();
    c_TmpP = TMPPFAD();
    c_UsrP.clear();
    c_ExtD = ".DBF";
    c_ExtI = ".NTX";
    c_ExtT = ".DBT";
    c_CRLF = "\r\n";
    c_oSession = nullptr;
    c_DCType = 0;
    c_AppID = "P:Y:X";
    c_AppName = "PYX32";
    c_Logged = false;
    c_IdLen = 4;
    // Four blanks, the same width as c_IdLen.
    c_UsrID = "    ";
    c_UsrNr = 0;
    c_HwID = std::string(15, ' ');
    c_HwCod.clear();
    c_oDt.reset();
    // With the clock object gone, clockNow falls back to the run-time clock.
    oDZ.reset();
    c_LangDll.clear();
    c_hlpFile.clear();
    c_hlpTitle.clear();
    QV_BtnHgF = gui::GraMakeRGBColor(240, 240, 240);

    // Registration passes the addresses of variables with static storage, so they stay valid until
    // static destruction.
    xb::bindPublic("c_ExeP", &c_ExeP);
    xb::bindPublic("c_DatP", &c_DatP);
    xb::bindPublic("c_TmpP", &c_TmpP);
    xb::bindPublic("c_UsrP", &c_UsrP);
    xb::bindPublic("c_ExtD", &c_ExtD);
    xb::bindPublic("c_ExtI", &c_ExtI);
    xb::bindPublic("c_ExtT", &c_ExtT);
    xb::bindPublic("c_CRLF", &c_CRLF);
    xb::declarePublic("c_oSession");  // the session object itself is C++
    xb::bindPublic("c_DCType", &c_DCType);
    xb::bindPublic("c_AppID", &c_AppID);
    xb::bindPublic("c_AppName", &c_AppName);
    xb::bindPublic("c_Logged", &c_Logged);
    xb::bindPublic("c_IdLen", &c_IdLen);
    xb::bindPublic("c_UsrID", &c_UsrID);
    xb::bindPublic("c_UsrNr", &c_UsrNr);
    xb::bindPublic("c_HwID", &c_HwID);
    xb::bindPublic("c_HwCod", &c_HwCod);
    xb::declarePublic("c_oDt");
    xb::bindPublic("c_LangDll", &c_LangDll);
    xb::bindPublic("c_hlpFile", &c_hlpFile);
    xb::bindPublic("c_hlpTitle", &c_hlpTitle);
    xb::bindPublic("QV_BtnHgF", &QV_BtnHgF);
}

// destroy() leaves the object in gSplash, so the pointer alone does not show that the window still
// exists; its status decides.
gui::XbpDialog* splashWindow() { return gSplash && gSplash->status() == gui::XBP_STAT_CREATE ? gSplash.get() : nullptr; }

namespace {

void showSplash(const SplashGeometry& g) {
    gSplash = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, g.pos, g.size);
    gSplash->titleBar = false;
    gSplash->sysMenu = false;
    gSplash->border = gui::XBPDLG_NO_BORDER;
    gSplash->create();
    auto* picture = new gui::XbpStatic(gSplash->drawingArea(), nullptr, gui::Point{0, 0}, g.size);
    picture->type = gui::XBPSTATIC_TYPE_BITMAP;
    picture->caption = xb::Value(2);
    picture->create();
    gSplash->killDisplayFocus = [](const xb::Value&, const xb::Value&, gui::XbpWindow* self) {
        // Destroyed later: the window is still inside its own callback here.
        gui::postToGuiThread([] {
            // The pointer is tested when the posted call runs, which may be after the exit handler
            // has released it.
            if (gSplash) gSplash->destroy();
        });
    };
    gSplash->show();
    gui::SetAppFocus(gSplash.get());
}

}  // namespace

void closeBeforeLogin(gui::XbpWindow* w) {
    if (w) w->hide();
    QVEnde(xb::Value(records::kEndWindowClosed));
}

void APPSYS() {
    gui::ensureApplication();
    // The windows outlive the end: the toolkit's own registry is gone by the
    // time static objects are destroyed, and the process ends anyway.
    static const bool kept = [] {
        // The static initialiser runs once, so a repeated APPSYS call does not register a second
        // handler.
        std::atexit([] {
            (void)gMain.release();
            (void)gSplash.release();
        });
        return true;
    }();
    (void)kept;
    const gui::Size desktop = gui::AppDesktop()->currentSize();
    const SplashGeometry splash = splashGeometry(desktop);

    declareAppsysVariables();

    dbe::Workspace::defaults().deleted = true;
    // The defaults and the current workspace hold separate settings, so the flag is set in both.
    dbe::workspace().settings.deleted = true;

    showSplash(splash);

    // The main window object: invisible until the completion shows it.
    const gui::Size size{540, 360};
    // The same centring as the splash: 1024 x 768 gives (242, 204).
    const gui::Point pos{(desktop.w - size.w) / 2, (desktop.h - size.h) / 2};
    gMain = std::make_unique<NewForm>(gui::AppDesktop(), nullptr, pos, size, gui::PresParams{}, false);
    gMain->icon = 1;
    gMain->taskList = true;
    gMain->close = [](const xb::Value&, const xb::Value&, gui::XbpWindow* self) { closeBeforeLogin(self); };
    gMain->create();
    gMain->setColorBG(0);
    gui::SetAppWindow(gMain.get());
    gMain->setFontCompoundName("");
}

}  // namespace app
}  // namespace pyx
