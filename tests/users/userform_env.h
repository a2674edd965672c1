#pragma once
// Fixture of the user form tests: a data directory made by pyxsetup with a
// subject 4711 "Montage", the model "001" "Normal", leave kind 1, groups 1
// "Alle" and 2 "Lager", SUPV logged in; helpers that drive the form's real
// widgets and run the events they cause, and look at the form's own tables.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "app/appsys.h"
#include "app/entries.h"
#include "app/eventloop.h"
#include "app/mainvars.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "dialog_env.h"
#include "dialogs/confirm.h"
#include "models/register.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/handles.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "support/startup_env.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/evaluation.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "users/register.h"
#include "users/userform.h"

namespace pyx::test {
// The user form's helpers may share names with helpers of other folders
// that the same test program links. Inline functions of one name are one
// function to the linker: without optimisation, where they are not inlined,
// a test would get the other one (once the keys it typed were never
// handled). Their own namespace keeps them apart.
inline namespace userform {

// Takes Qt's events and handles the program's queued events (and those they
// cause), for a number of rounds.
inline void handleQueuedEvents(int rounds = 30) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        xb::Value mp1, mp2;
        gui::XbpWindow* obj = nullptr;
        int n = 0;
        while ((n = gui::AppEvent(mp1, mp2, obj, 1)) != gui::xbe_None) gui::HandleEvent(obj, n, mp1, mp2);
    }
}

// The same, each event handled as the program's own loop handles it (which
// also hands a control's form keys to its dialog).
inline void runLoop(int rounds = 30) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        xb::Value mp1, mp2;
        gui::XbpWindow* obj = nullptr;
        int n = 0;
        while ((n = gui::AppEvent(mp1, mp2, obj, 1)) != gui::xbe_None) app::dispatchEvent(n, mp1, mp2, obj);
    }
}

// Types into a control's widget the way a user does, then leaves it.
inline void typeInto(gui::XbpWindow* w, const std::string& text, gui::XbpWindow* next) {
    gui::SetAppFocus(w);
    handleQueuedEvents(3);
    QWidget* target = w->widget();
    if (QWidget* proxy = target->focusProxy()) target = proxy;
    QTest::keyClicks(target, QString::fromStdString(text));
    handleQueuedEvents(3);
    gui::SetAppFocus(next);
    handleQueuedEvents(5);
}

// Presses a button as a click does: through the event queue, so its action
// runs where the form's events run.
inline void click(gui::XbpPushButton* b) {
    gui::PostAppEvent(gui::xbeP_Activate, {}, {}, b);
    handleQueuedEvents(5);
}

// The record the form shows, read in the form's own workspace.
inline xb::Value formField(users::SDUserForm* d, const char* field) {
    dbe::WorkspaceSwitch sw(*gui::eventWorkspace(d));
    return dbe::workspace().area(d->QVC).get(field);
}

// Runs fn in the form's workspace (as the form's events run).
template <class Fn>
auto inForm(users::SDUserForm* d, Fn fn) {
    dbe::WorkspaceSwitch sw(*gui::eventWorkspace(d));
    dbe::DBSELECTAREA(d->QVC);
    return fn();
}

}  // namespace userform

class UserFormTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    void SetUp() override {
        data = makeDataDir("pyx_userform");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        prepare(data);
        addFixtures();
    }

    // The program's set-up on the data directory, SUPV logged in.
    static void prepare(const std::string& dir) {
        c_DatP = dir;
        c_TmpP = dir;
        exclusiv = false;
        c_oSession = nullptr;
        xb::compile("1");
        xb::registerStandardFunctions();
        records::registerPackFunctions();
        app::registerRightsFunctions();
        app::registerDefaultEntries();
        users::registerFolder();
        lang::setLanguageDir(PYX_SOURCE_DIR "/resources/lang");
        lang::loadLibrary("ZELng_DE.DLL");
        lang::setCurrentLibrary("ZELng_DE.DLL");
        app::declareAppsysVariables();
        c_LangDll = "ZELng_DE.DLL";
        LangDllLoad();
        app::declareMainVariables();
        app::declareUserVariables();
        c_DatP = dir;
        c_TmpP = dir;
        exclusiv = false;
        c_oSession = nullptr;
        const int year = xb::dateYear(xb::today());
        PeriADat = xb::makeDate(year, 1, 1);
        PeriEDat = xb::makeDate(year, 12, 31);
        PeriName = std::to_string(year);
        dbe::SETDELETED(true);
        setTonePlayer([](int, int) {});
        loginAs("SUPV", true, std::string(100, '3'));
        // The subject check of the bookings folder, as far as the form needs it.
        app::registerEntry("Betreff", [](app::EntryCall& c) {
            auto* cb = dynamic_cast<gui::XbpCombobox*>(gui::windowFromValue(c.args[0]));
            const int bz = int(c.args[2].num());
            dbe::WorkArea& a = dbe::workspace().area(bz);
            for (a.goTop(); !a.eof(); a.skip(1))
                if (xb::upper(xb::alltrim(a.get("BEZ").str())) == xb::upper(xb::alltrim(cb->editBuffer())))
                    return xb::Value(true);
            return xb::Value(false);
        });
    }
    void TearDown() override {
        users::endAllUserForms();
        handleQueuedEvents(3);
        setSicherHook({});
        dbe::DBCLOSEALL();
        lang::unloadAll();
        lang::setLanguageDir({});
        c_LangDll.clear();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }

    // The identity of a logged-in user: id, supervisor flag and rights.
    static void loginAs(const std::string& id, bool supervisor, std::string rights) {
        c_UsrID = xb::padr(id, 4);
        Supervisor = supervisor;
        rights.resize(100, '0');
        vUserZR = xb::padr(id, 4) + rights.substr(4);
        vSysZR = "////" + std::string(96, '3');
        int area = 0;
        UD_USE(true, {.nArea = &area});
        dbe::ordSetFocus(1);
        c_UsrNr = dbe::DBSEEK(xb::Value(xb::padr(id, 4))) ? int(dbe::fieldGet("B").num()) : 0;
        z_UsrDGNr = int(dbe::fieldGet("DGNR").num());
        UD_USE(false, {.nArea = area});
    }

    // Appends a user (main workspace), committed.
    void addUser(const std::string& id, double nr, const std::string& name, const std::string& first,
                 double boss = 0, bool active = true) {
        int area = 0;
        UD_USE(true, {.nArea = &area});
        dbe::DBAPPEND();
        dbe::fieldPut("ID", xb::Value(id));
        dbe::fieldPut("B", xb::Value(nr));
        dbe::fieldPut("NAME", xb::Value(name));
        dbe::fieldPut("VORNAME", xb::Value(first));
        dbe::fieldPut("BV", xb::Value(boss));
        dbe::fieldPut("E", xb::Value(active));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        UD_USE(false, {.nArea = area});
    }

    void addFixtures() {
        int area = 0;
        ASSERT_GT(BZ_USE(true, {.nArea = &area}), 0);
        dbe::DBAPPEND();
        dbe::fieldPut("NR", xb::Value(4711));
        dbe::fieldPut("BEZ", xb::Value("Montage"));
        dbe::DBCOMMIT();
        BZ_USE(false, {.nArea = area});
        area = 0;
        ASSERT_GT(MO_USE(true, {.nArea = &area}), 0);
        dbe::DBAPPEND();
        dbe::fieldPut("MNR", xb::Value("001"));
        dbe::fieldPut("MODELL", xb::Value("Normal"));
        dbe::DBCOMMIT();
        MO_USE(false, {.nArea = area});
        area = 0;
        ASSERT_GT(UA_USE(true, {.nArea = &area}), 0);
        dbe::DBAPPEND();
        dbe::fieldPut("UANR", xb::Value(1));
        dbe::fieldPut("URLANSPART", xb::Value("Standard"));
        dbe::DBCOMMIT();
        UA_USE(false, {.nArea = area});
        area = 0;
        ASSERT_GT(GR_USE(true, {.nArea = &area}), 0);
        SpeiGrpn8(xb::Value::array({xb::Value("Alle"), xb::Value("Lager")}), area);
        GR_USE(false, {.nArea = area});
    }

    // Opens the form on the id; the newest form.
    users::SDUserForm* open(const std::string& id) {
        users::UserSDDlg(id);
        handleQueuedEvents(5);
        auto forms = users::shownUserForms();
        return forms.empty() ? nullptr : forms.back();
    }

    std::string data;
};

// Answers the save question of UsrPruefen with button n (1 yes, 2 no).
inline void answerSicher(int n) {
    setSicherHook([n](const std::vector<gui::XbpPushButton*>& b) {
        if (int(b.size()) >= n) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, b[size_t(n) - 1]);
    });
}

}  // namespace pyx::test
