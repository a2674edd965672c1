#pragma once
// Fixture of the options dialog tests: a data directory made by pyxsetup
// (the system-parameter record, the template store, the supervisor), the
// options read from it as the start-up reads them, the language texts, a
// main window, boxes answered from a script, and a clock whose lock retries
// run at once. The dialog is opened through the menu's entry.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <deque>
#include <thread>

#include "admin/options.h"
#include "admin/register.h"
#include "app/entries.h"
#include "app/eventloop.h"
#include "app/mainproc.h"
#include "app/mainvars.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "dialogs/confirm.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "print/filestore.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/sysparam.h"
#include "support/program_events.h"
#include "support/startup_env.h"
#include "support/uitest.h"
#include "tables/globals.h"
#include "tables/state_env.h"

namespace pyx::admintest {

inline std::string rightsWith(std::initializer_list<int> granted) {
    std::string r = "////" + std::string(96, '0');
    for (int n : granted) r[size_t(n) - 1] = '3';
    return r;
}

// Answers the message boxes as they come: the next scripted button, else the
// default one; keeps title and text (code page 850) of each.
class ScriptedBoxes {
public:
    ScriptedBoxes() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    struct Seen {
        std::string title, text;
    };
    std::vector<Seen> seen;
    std::deque<QMessageBox::StandardButton> script;
    std::function<void()> onBox;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Boxes live on the stack: a new one may stand where the last one was.
        if (!box || !box->isVisible() || box->property("pyxAnswered").toBool()) return;
        box->setProperty("pyxAnswered", true);
        seen.push_back({xb::utf8ToCp850(box->windowTitle().toStdString()), xb::utf8ToCp850(box->text().toStdString())});
        if (onBox) onBox();
        QAbstractButton* b = nullptr;
        if (!script.empty()) {
            b = box->button(script.front());
            script.pop_front();
        }
        if (!b) b = box->defaultButton();
        if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
        if (b) b->click();
    }
    QTimer timer_;
};

// Typed as keys, letters beyond ASCII too.
inline void keyText(QWidget* w, const QString& text) {
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

class OptionsDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    void SetUp() override {
        dir = test::makeDataDir("pyxopts");
        ASSERT_FALSE(dir.empty()) << "pyxsetup did not make the data directory";
        c_DatP = dir;
        c_TmpP = dir + "tmp/";
        std::filesystem::create_directories(c_TmpP);
        exclusiv = false;
        c_oSession = nullptr;
        xb::setClock(&clock);
        xb::compile("1");
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
        records::registerPackFunctions();
        records::registerProgramState();
        app::registerRightsFunctions();
        app::registerDefaultEntries();
        common::registerLanguageFunctions();
        admin::registerFolder();
        lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
        app::declareUserVariables();
        app::declareMainVariables();
        resetSysParamDefaults();
        XVARLOAD();
        z_BStaTxt = xb::Value::array();
        app::fillLanguageTexts();
        Supervisor = true;
        vSysZR = rightsWith({62, 63});
        vUserZR = rightsWith({62, 63});
        c_UsrID = "SUPV";
        vUserID = "SUPV";
        screen.install();
        machineDir = dir + "machine/";
        std::filesystem::create_directories(machineDir);
        ::setenv("PYX_REGISTRY_MACHINE_DIR", machineDir.c_str(), 1);

        main = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 80});
        main->clientSize = {800, 600};
        main->setTitle("PYX32");
        main->create();
        gui::SetAppWindow(main.get());
    }

    void TearDown() override {
        if (admin::Optionen* d = admin::shownOptionsDialog()) {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
            serve(100, [] { return admin::shownOptionsDialog() == nullptr; });
        }
        serve(30);
        sttest::Screen::remove();
        dbe::DBCLOSEALL();
        dbe::DBSELECTAREA(1);
        gui::SetAppWindow(nullptr);
        main.reset();
        test::discardEvents();
        xb::setClock(nullptr);
        lang::unloadAll();
        resetSysParamDefaults();
        ::unsetenv("PYX_REGISTRY_MACHINE_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Serves the windows as the main window's event loop does, for ms or
    // until done() holds.
    bool serve(int ms, const std::function<bool()>& done = {}) { return test::serveProgramEvents(ms, done); }

    // The dialog as the menu entry opens it.
    admin::Optionen* open() {
        app::SysPar();
        serve(50);
        return admin::shownOptionsDialog();
    }
    void press(gui::XbpWindow* b) {
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, b);
        serve(60);
    }
    void click(gui::XbpWindow* w) {
        QTest::mouseClick(w->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(6, w->widget()->height() / 2));
        serve(60);
    }
    // Types into a field as a user does: focus, the text, then Tab away.
    void type(gui::XbpSLE* f, const std::string& text) {
        gui::SetAppFocus(f);
        serve(20);
        f->setMarked(1, f->bufferLength + 1);
        keyText(f->widget(), QString::fromStdString(xb::cp850ToUtf8(text)));
        serve(20);
    }
    void leave(gui::XbpSLE* f, gui::XbpWindow* to) {
        gui::SetAppFocus(to);
        serve(40);
        (void)f;
    }
    void ok(admin::Optionen* d) { press(d->BtnOk); }
    void cancel(admin::Optionen* d) {
        press(d->BtnCancel);
        serve(200, [] { return admin::shownOptionsDialog() == nullptr; });
    }

    std::string fileBytes(const std::string& name) {
        std::ifstream f(dir + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::map<std::string, xb::Value> nv() {
        std::map<std::string, xb::Value> row;
        std::thread([&] {
            dbe::DBUSEAREA(true, "", dir + "QVX.DBF", "", true, true);
            for (int i = 1; i <= dbe::FCOUNT(); ++i) row[xb::upper(dbe::FIELDNAME(i))] = dbe::FIELDGET(i);
            dbe::DBCLOSEALL();
        }).join();
        return row;
    }
    std::string nvText(const std::string& f) { return xb::rtrim(nv().at(xb::upper(f)).str()); }
    std::string ini() {
        std::string s;
        IN_READ("PYX.INI", s);
        return s;
    }

    std::string dir, machineDir;
    sttest::QuickClock clock;
    sttest::Screen screen;
    ScriptedBoxes boxes;
    std::unique_ptr<gui::XbpDialog> main;
};

}  // namespace pyx::admintest
