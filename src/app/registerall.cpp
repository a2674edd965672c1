/*
 * Wires the program together in two stages that each run once. registerAll makes functions and
 * variables callable by name, then runs the registrations other folders handed in through
 * addRegistration. installProgramHooks calls registerAll first and then gives the lower layers
 * their callbacks for boxes, progress, logging, sound, monitors and the program's end. The helpers
 * at the top, such as BusyProgress and qtMonitors, are what those callbacks use.
 */
#include "app/registerall.h"
#include "app/runguard.h"

#include "app/pgsession.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <mutex>
#include <vector>

#include "app/appsys.h"
#include "app/dbesys.h"
#include "app/entries.h"
#include "app/permissions.h"
#include "app/zlogin.h"
#include "common/calendar.h"
#include "common/holidays.h"
#include "common/progress.h"
#include "common/sections.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "dialogs/textfiles.h"
#include "models/register.h"
#include "platform/gui/app.h"
#include "platform/gui/msgbox.h"
#include "platform/win/monitors.h"
#include "platform/win/sysinfo.h"
#include "platform/xbase/rtl.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/rights.h"
#include "records/sysparam.h"
#include "records/tebook.h"
#include "records/yearfiles.h"
#include "records/zebook.h"
#include "system/errorlog.h"
#include "system/servicefunctions.h"
#include "system/vykthread.h"
#include "system/winsvc.h"
#include "tables/globals.h"
#include "tables/prompt.h"
#include "tables/rechelp.h"
#include "tables/workstation.h"
#include "ui/busy.h"

namespace pyx::app {

namespace {

// Two flags, because registerAll may run alone first and the hooks must still be installed by a
// later installProgramHooks.
std::once_flag gRegistered;
std::once_flag gHooked;

// Guards both gRan and the list of later registrations, which have to be read and changed
// together.
std::mutex gLaterMu;
bool gRan = false;
// A local static is built on first use, so addRegistration also works while other files' globals
// are still being initialised.
std::vector<void (*)()>& laterRegistrations() {
    static std::vector<void (*)()> v;
    return v;
}

// A long run's progress in the busy window.
class BusyProgress : public Progress {
public:
    explicit BusyProgress(gui::XbpWindow* owner) : owner_(owner) {}
    ~BusyProgress() override { finish(); }
    void start(const std::string& title, const std::string& text) override {
        // A second start while the window is up is ignored, and the first title stays.
        if (win_) return;
        // Without an owner the application window stands in for the first argument only; the
        // second stays null.
        win_ = std::make_unique<InArb>(owner_ ? owner_ : gui::SetAppWindow(), owner_);
        win_->create();
        win_->start(title, text);
        title_ = title;
    }
    // Returns false once zeige gives a negative value. Without a window it returns true, so a run
    // that never called start is not stopped.
    bool step(const std::string& text) override {
        if (!win_) return true;
        return win_->zeige(title_, text, xb::Value()) >= 0;
    }
    // May be called repeatedly, as the destructor calls it again. After it, start can open a new
    // window.
    void finish() override {
        if (win_) win_->destroy();
        win_.reset();
    }

private:
    gui::XbpWindow* owner_;
    std::unique_ptr<InArb> win_;
    std::string title_;
};

std::vector<win::MonitorDesc> qtMonitors() {
    std::vector<win::MonitorDesc> out;
    // Screens can be asked for only once a Qt application object exists.
    if (!QGuiApplication::instance()) return win::defaultMonitors();
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        win::MonitorDesc d;
        const QRect g = s->geometry(), a = s->availableGeometry();
        // Right and bottom are the first pixels outside the screen: a width of 1920 at left 0
        // gives 1920, whereas QRect::right() would give 1919.
        d.monitor = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        d.work = {a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
        d.primary = s == primary;
        d.device = s->name().toStdString();
        out.push_back(std::move(d));
    }
    return out;
}

void logToErrorLog(const std::string& text) { LOG2DBF(xb::Value(text), xb::Value(2), xb::Value(c_AppID)); }

}  // namespace

void registerAll() {
    std::call_once(gRegistered, [] {
        xb::registerStandardFunctions();
        installServerClient();
        tables::registerVariables();
        tables::registerStateVariables();
        tables::registerHelperFunctions();
        records::registerPackFunctions();
        records::registerRightsFunctions();
        records::registerNameFunctions();
        records::registerAppointmentFunctions();
        records::registerTimeBookingFunctions();
        records::registerBookingFunctions();
        records::registerProgramState();
        common::registerCalendarAndTextFunctions();
        common::registerTextFunctions();
        common::registerTimeFunctions();
        common::registerHolidayAndTimeFunctions();
        common::registerMessageFunctions();
        common::registerLanguageFunctions();
        common::registerFileFunctions();
        common::registerSectionFunctions();
        common::registerDialogHelperFunctions();
        models::registerFolder();
        system::registerServiceFunctions();
        system::registerWinServiceFunctions();
        system::registerThreadAndLogFunctions();
        registerRightsFunctions();
        registerDefaultEntries();
        std::vector<void (*)()> later;
        {
            // Setting gRan and copying the list under one lock means that a function handed in at
            // the same time is either in the copy or run by addRegistration itself, never lost and
            // never run twice.
            std::lock_guard lock(gLaterMu);
            gRan = true;
            later = laterRegistrations();
        }
        // Runs after the lock is released, because a registration may call addRegistration, which
        // takes the same non-recursive mutex. It must not call registerAll, since entering the
        // same call_once again from inside would not return.
        for (auto fn : later) fn();
    });
}

// A function already in the list is not run again, even after registerAll has finished. A new one
// handed in while registerAll is still working through its copy runs at once on the caller's
// thread, possibly before the rest of that copy.
void addRegistration(void (*fn)()) {
    {
        std::lock_guard lock(gLaterMu);
        auto& v = laterRegistrations();
        if (std::find(v.begin(), v.end(), fn) != v.end()) return;
        v.push_back(fn);
        if (!gRan) return;
    }
    fn();
}

void installProgramHooks() {
    // Stays outside the call_once below, and comes first so that all names are registered before a
    // hook can be used.
    registerAll();
    std::call_once(gHooked, [] {
        records::installYearCarryOvers();
        // The three callbacks are the question, the error box and the information box; only the
        // question returns an answer.
        records::setYearFileDialogs({
            [](gui::XbpWindow* owner, const std::string& title, const std::string& text) {
                return JA(owner, title, text);
            },
            [](gui::XbpWindow* owner, const std::string& title, const std::string& text) {
                Fehler(owner, title, text);
            },
            [](gui::XbpWindow* owner, const std::string& title, const std::string& text) { INFO(owner, title, text); },
        });
        setConfirmBox([](const std::string& text, const std::string& title, int buttons, int style) {
            return gui::ConfirmBox(nullptr, text, title, buttons, style);
        });
        setFileErrorLog(logToErrorLog);
        sections::setRefusedEntryLog([](const std::string& entry, const xb::XbError& why) {
            logToErrorLog("Refused settings entry: " + entry + " (" + why.description + ")");
        });
        setProgressFactory([](gui::XbpWindow* owner) -> std::unique_ptr<Progress> {
            return std::make_unique<BusyProgress>(owner);
        });
        setNoticeSink(showNotice);
        // The globals are read each time the source is asked, so a later change of date format or
        // epoch reaches threads that ask after it.
        setThreadSettingsSource([] {
            ThreadSettings s;
            s.dateFormat = xDtFormat;
            s.epoch = xEpoche;
            return s;
        });
        system::logThreadFailuresToErrorLog();
        // The sound's name is ignored and a beep stands in for it. It is posted to the GUI thread
        // because the player may be called from another thread.
        win::setSoundPlayer([](const std::string&) {
            gui::postToGuiThread([] { QApplication::beep(); });
        });
        win::setMonitorSource(qtMonitors);

        records::ProgEndHooks h;
        h.showEndMessage = [](const records::EndMessage& m) { showEndMessage(m.title, m.text); };
        // The session is looked up when the program ends, not now, so one opened after this call
        // is found and having none is no problem.
        h.disconnectSession = [] {
            if (auto s = serverSession()) s->disconnect();
        };
        records::setProgEndHooks(std::move(h));
    });
}

}  // namespace pyx::app
