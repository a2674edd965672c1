// The options dialog through the whole program, as a new installation's
// supervisor uses it: Einstellungen/Optionen from the menu, the date format,
// the night window and the subject status list changed, OK; the record and
// PYX.INI hold them and the next start shows them. The import definition is
// edited from its button and stored with CR LF lines.
// With PYX_SCREENSHOT_DIR set, the four pages and the editor are saved there.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "admin/options.h"
#include "app/appsys.h"
#include "common/sections.h"
#include "common/texts.h"
#include "dialogs/listbox.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/globals.h"
#include "ui/anchored.h"
#include "ui/tabpgctrl.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;

// Does nothing unless PYX_SCREENSHOT_DIR is set and the control has a widget. The picture is of
// the whole top-level window around the control, so a nested field such as the editor's can be
// passed as well.
void shot(gui::XbpWindow* w, const std::string& name) {
    const char* d = std::getenv("PYX_SCREENSHOT_DIR");
    if (!d || !w || !w->widget()) return;
    w->widget()->window()->grab().save(QString::fromStdString(std::string(d) + "/" + name + ".png"));
}

admin::Optionen* dlg() { return admin::shownOptionsDialog(); }

// Takes code page 850 text and turns it into UTF-8 first, so that an umlaut becomes one QChar and
// one key event. The field is emptied beforehand; otherwise the typed characters would mix with
// the value already shown.
void typeInto(gui::XbpSLE* f, const std::string& text) {
    gui::SetAppFocus(f);
    f->setData(xb::Value(std::string()));
    for (QChar ch : QString::fromStdString(xb::cp850ToUtf8(text)))
        QTest::sendKeyEvent(QTest::Click, f->widget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The step keeps the bare pointer and runs after this function has returned, so key must outlive
// the script; the callers pass string literals. A false from triggerMenu leaves the step waiting
// to be tried again.
void menuEntry(WindowDriver& d, const char* key) {
    d.add(std::string("menu ") + key, [key] { return test::triggerMenu(key); });
}

// A step that returns false is tried again later, so the second one holds the script back until
// the login flag is set, the login dialog is gone and the main window is visible. Menu steps added
// after it rely on that.
void loginAndMain(WindowDriver& d) {
    d.addLogin("SUPV", test::kSupvPassword);
    d.add("main window", [] {
        if (!c_Logged || WindowDriver::loginDialog()) return false;
        gui::XbpWindow* main = gui::SetAppWindow();
        return main && main->isVisible();
    });
}

void endProgram(WindowDriver& d) {
    d.add("end", [] {
        gui::SetAppWindow()->widget()->window()->close();
        return true;
    });
}

// Finds the open definition editor by its field type among the direct children of visible dialogs'
// drawing areas. Null means that no editor is open, which the steps use both to wait for it and to
// see that it has closed.
VykXbpMLE* editorField() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* x = dynamic_cast<gui::XbpDialog*>(gui::XbpWindow::fromWidget(w));
        if (!x || !w->isVisible() || !x->drawingArea()) continue;
        for (gui::XbpWindow* c : x->drawingArea()->childList())
            if (auto* m = dynamic_cast<VykXbpMLE*>(c)) return m;
    }
    return nullptr;
}

// The data directory lives as long as one test, so two program runs inside a test share it and the
// second finds what the first one saved. The helpers open its tables from the test's own process,
// between and after the runs.
class OptionsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_opt");
        ASSERT_FALSE(data.empty());
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    // Reads the record the table stands on after opening, keyed by upper-case field name; field
    // numbers start at 1. The table is opened shared and read-only and closed again before
    // returning.
    std::map<std::string, xb::Value> nv() {
        std::map<std::string, xb::Value> row;
        dbe::DBUSEAREA(true, "", data + "QVX.DBF", "NVCHK", true, true);
        for (int i = 1; i <= dbe::FCOUNT(); ++i) row[xb::upper(dbe::FIELDNAME(i))] = dbe::FIELDGET(i);
        dbe::DBCLOSEAREA();
        return row;
    }
    std::string stored(const std::string& id) {
        std::string content = "<none>";
        dbe::DBUSEAREA(true, "", data + "QVI.DBF", "INCHK", true, true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
            if (xb::rtrim(dbe::fieldGet("IID").str()) == id) content = dbe::fieldGet("IInhalt").str();
        dbe::DBCLOSEAREA();
        return content;
    }
    std::string data;
};

TEST_F(OptionsProgram, ANewSupervisorSetsTheOptionsAndTheNextStartShowsThem) {
    const test::ChildResult first = test::runProgramWith(data, [](WindowDriver& d) {
        loginAndMain(d);
        menuEntry(d, "LREFK1STTN_I");
        // The counter lives in the lambda and survives the retries, so a box standing in the way
        // is reported once and not on every try. Such a report also fails the test, which expects
        // no "box: " in the output.
        d.add("dialog", [&d, n = 0]() mutable {
            if (QMessageBox* box = WindowDriver::messageBox(); box && ++n == 1) d.report("box: " + box->text().toStdString());
            if (!dlg() || !dlg()->isVisible()) return false;
            d.report("options open");
            shot(dlg(), "options_own");
            return true;
        });
        d.add("technical page", [] {
            dlg()->tabs->activate(dlg()->TabTechPar);
            // Typed in capitals with a blank on both sides, while the record is later expected to
            // hold "dd.mm.yy": the program has to trim the entry and put it into lower case.
            typeInto(dlg()->Dtformat, " DD.MM.YY ");
            return true;
        });
        d.add("night end", [] {
            typeInto(dlg()->bisZeit, "07:00");
            return true;
        });
        // Moves the focus to another field so that the night end is left as a user would leave it;
        // the step that follows checks the text it then shows.
        d.add("leave night end", [] {
            gui::SetAppFocus(dlg()->TimeServer);
            return true;
        });
        d.add("technical shown", [&d, n = 0]() mutable {
            if (dlg()->bisZeit->editBuffer() != "07:00") {
                // Reports the 1st, 101st, 201st failed try and so on, enough to show what the
                // field holds without flooding the output.
                if (++n % 100 == 1) d.report("night end '" + dlg()->bisZeit->editBuffer() + "'");
                return false;
            }
            shot(dlg(), "options_technical");
            return true;
        });
        d.add("admin page", [] {
            dlg()->tabs->activate(dlg()->TabAdminPar);
            const std::vector<std::string> items = LBoxInh(dlg()->StatusLB);
            // The vector counts from 0 and the list box from 1, hence the + 1. "in Arbeit" is
            // selected before the new entry is asked for, and the new status is expected directly
            // behind it.
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i] == "in Arbeit") dlg()->StatusLB->setData({int(i) + 1});
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->StatNew);
            return true;
        });
        d.add("new status typed", [] {
            // The posted activation of StatNew is handled after its step has returned. Typing
            // waits until the focus has arrived in the edit field.
            if (gui::SetAppFocus() != dlg()->StatusEdit) return false;
            typeInto(dlg()->StatusEdit, xb::T("geprüft"));
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->StatSave);
            return true;
        });
        d.add("offen deleted", [] {
            // The new status must be in the list before "offen" is looked up, because an insertion
            // can shift the positions. Items are in the program's code page, so the umlaut literal
            // goes through xb::T for the comparison.
            const std::vector<std::string> items = LBoxInh(dlg()->StatusLB);
            if (std::find(items.begin(), items.end(), xb::T("geprüft")) == items.end()) return false;
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i] == "offen") dlg()->StatusLB->setData({int(i) + 1});
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->StatDel);
            return true;
        });
        d.add("admin shown", [&d] {
            const std::vector<std::string> items = LBoxInh(dlg()->StatusLB);
            // "offen" still being listed means that the deletion has not been handled yet. After
            // it the report reads "statuses in Arbeit|geprüft|abgeschlossen|archiviert|".
            if (std::find(items.begin(), items.end(), "offen") != items.end()) return false;
            std::string joined;
            for (const auto& s : items) joined += xb::cp850ToUtf8(s) + "|";
            d.report("statuses " + joined);
            shot(dlg(), "options_admin");
            dlg()->tabs->activate(dlg()->TabWFlPar);
            return true;
        });
        d.add("workflow shown", [] {
            shot(dlg(), "options_workflow");
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->BtnOk);
            return true;
        });
        d.add("saved", [&d] {
            // A box would keep the dialog from closing, so its text is reported and it is closed;
            // the run can then end and the test fails on the reported text instead of hanging
            // here.
            if (QMessageBox* box = WindowDriver::messageBox()) {
                d.report("box: " + box->text().toStdString());
                box->close();
                return false;
            }
            if (dlg()) return false;
            d.report("options closed");
            return true;
        });
        endProgram(d);
    });
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("options open"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("statuses in Arbeit|geprüft|abgeschlossen|archiviert|"), std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find("options closed"), std::string::npos) << first.output;
    EXPECT_EQ(first.output.find("box: "), std::string::npos) << first.output;

    const auto r = nv();
    EXPECT_EQ(xb::rtrim(r.at("DTFORMAT").str()), "dd.mm.yy");
    // Only the end of the night was typed; the start at 21:00 is the value the new data directory
    // came with.
    EXPECT_EQ(r.at("BENDZVT").str(), "G!9!");  // 21:00 to 07:00
    const xb::Array stati = TXTINARR(stored("PYX.INI"), "[BETREFFSTATUS]");
    // The size is asserted because the lines below index into the array.
    ASSERT_EQ(stati.size(), 4u) << stored("PYX.INI");
    EXPECT_EQ(stati[0].str(), "in Arbeit");
    EXPECT_EQ(stati[1].str(), xb::T("geprüft"));

    // The next start: the dialog shows what was saved; the import definition
    // is edited from its button.
    const test::ChildResult second = test::runProgramWith(data, [](WindowDriver& d) {
        loginAndMain(d);
        menuEntry(d, "LREFK1STTN_I");
        // The values are reported before anything is touched, so they are what the start loaded.
        // getItem counts from 1: item 2 is the status added in the first run.
        d.add("dialog again", [&d] {
            if (!dlg() || !dlg()->isVisible()) return false;
            d.report("date format " + dlg()->Dtformat->editBuffer() + " night " + dlg()->vonZeit->editBuffer() +
                     "-" + dlg()->bisZeit->editBuffer() + " second status " +
                     xb::cp850ToUtf8(dlg()->StatusLB->getItem(2)));
            dlg()->tabs->activate(dlg()->TabTechPar);
            // The timer fires once this step has returned to the event loop, and the button's
            // activation is posted from there.
            QTimer::singleShot(0, [] { gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->BtnZBuImp); });
            return true;
        });
        d.add("editor", [] {
            VykXbpMLE* m = editorField();
            if (!m) return false;
            // The text goes in as keyboard events, with a line feed sent as the Enter key. The
            // characters are plain ASCII, so their codes serve as key codes.
            for (char c : std::string("[STEUERUNG]\nix_Modus:=1\n"))
                gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(c == '\n' ? gui::xbeK_ENTER : int(c)), {}, m);
            return true;
        });
        d.add("editor typed", [] {
            VykXbpMLE* m = editorField();
            if (!m || m->getData().str().find("ix_Modus:=1") == std::string::npos) return false;
            shot(m, "definition_editor");
            // The field sits in the dialog's drawing area, so its parents are climbed until the
            // dialog itself is reached; the close event has to go to that one.
            gui::XbpWindow* p = m->parent();
            while (p && !dynamic_cast<gui::XbpDialog*>(p)) p = p->parent();
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, p);
            return true;
        });
        d.add("store question", [&d] {
            QMessageBox* box = WindowDriver::messageBox();
            if (!box) return false;
            d.report("question: " + box->text().toStdString());
            box->button(QMessageBox::Yes)->click();
            return true;
        });
        d.add("cancel", [] {
            // Cancel waits until the editor and its question are both gone.
            if (editorField() || WindowDriver::messageBox()) return false;
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->BtnCancel);
            return true;
        });
        d.add("closed", [] { return dlg() == nullptr; });
        endProgram(d);
    });
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("date format dd.mm.yy night 21:00-07:00 second status geprüft"), std::string::npos)
        << second.output;
    EXPECT_NE(second.output.find("question: "), std::string::npos) << second.output;
    // The definition is stored although the options dialog was cancelled, and both typed line ends
    // have become CR LF.
    EXPECT_EQ(stored("ZBU.IDD"), "[STEUERUNG]\r\nix_Modus:=1\r\n");
}

}  // namespace
}  // namespace pyx
