// Subject master data through the whole program, as a new user would: the
// supervisor logs in on a fresh data directory, opens the subjects from the
// menu, creates one with Ctrl+N, names it and gives it a rate, saves with
// Ctrl+S, finds it again with Ctrl+F, edits and saves it, lets a group book
// on it and deletes it with Del; the subject table is reported after each step.
#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/usercheck.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "subjects/grouprights.h"
#include "subjects/subjectdlg.h"
#include "subjects/subjectsearch.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/globals.h"
#include "ui/toolbar.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;

// Every record of the subject table: "nr|name|rate|BZA|deleted" joined by ";".
std::string table() {
    // Borrows the work area that the program has open under the alias BZ, so this has to be called
    // from a driver step in the child.
    dbe::WorkArea* a = dbe::workspace().findAlias("BZ");
    if (!a) return "no table";
    // The program works on the same area, so its record position is kept and put back at the end;
    // otherwise a later save could hit another record.
    const int64_t was = a->recNo();
    std::string out;
    // Goes by record number, so records marked as deleted are listed too. An empty table gives an
    // empty string.
    for (int64_t r = 1; r <= a->lastRec(); ++r) {
        a->goTo(r);
        // INFO1 stands between BZA and the live or deleted mark. The rate is written with two
        // decimals and trimmed, so 45.5 reads "45.50".
        out += std::to_string(long(a->get("NR").num())) + "|" + xb::rtrim(a->get("BEZ").str()) + "|" +
               xb::alltrim(xb::str(a->get("PW1").num(), 8, 2)) + "|" + std::to_string(long(a->get("BZA").num())) + "|" +
               xb::rtrim(a->get("INFO1").str()) + "|" + (a->deleted() ? "deleted" : "live") + ";";
    }
    a->goTo(was);
    return out;
}

// Sends the key straight to the window's own widget, so w must not be null and the window with the
// focus plays no part.
void keyTo(gui::XbpWindow* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w->widget(), k, m); }

// Finds a button by its caption in the visible top-level windows. The caption comes in code page
// 850 and is converted for Qt; the "&" that marks the shortcut is taken out of the button's text,
// so "&Ja" matches "Ja". Null means that no such button is showing yet, and the calling step tries
// again.
QPushButton* visibleButton(const std::string& cp850) {
    const QString want = QString::fromStdString(xb::cp850ToUtf8(cp850));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->isVisible() && b->text().remove('&') == want) return b;
    return nullptr;
}

// Gives the test a fresh data directory without any subjects, so the first one created gets number
// 1. The whole course is a single test because each step builds on the record left by the one
// before.
class SubjectsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_subj");
        ASSERT_FALSE(data.empty());
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    std::string data;
};

// The child reports the subject table after each change, and the parent compares these lines when
// the child has ended. The steps wait for a state of the form, such as neu or geaendert, before
// they go on.
TEST_F(SubjectsProgram, CreateFindEditRightsAndDeleteFromTheMenu) {
    const test::ChildResult r = test::runChild([&](int fd) {
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        // Asks for the dialog anew on each use, as it does not exist while the steps are being
        // queued and is gone again after the close.
        auto form = [] { return subjects::shownSubjectDialog(); };
        auto step = [d](const std::string& n, std::function<bool()> f) { d->add(n, std::move(f)); };
        // Lets a number of tries pass so that typed keys can get from the queue into the field.
        // With ticks = 3 the step returns false, false, true.
        auto wait = [step](const std::string& n, int ticks) {
            step(n, [ticks, i = 0]() mutable { return ++i >= ticks; });
        };
        step("login", [] {
            QWidget* dlg = WindowDriver::loginDialog();
            if (!dlg) return false;
            WindowDriver::type(WindowDriver::idField(dlg), "SUPV");
            return true;
        });
        step("password", [] {
            QWidget* dlg = WindowDriver::loginDialog();
            // Holds the password back until the ID has arrived in its field and no waiting time is
            // left.
            if (!dlg || WindowDriver::idField(dlg)->text() != "SUPV" || app::loginWaitSeconds() > 0) return false;
            WindowDriver::type(WindowDriver::passwordField(dlg), test::kSupvPassword, true);
            return true;
        });
        step("main window", [] {
            gui::XbpWindow* main = gui::SetAppWindow();
            return c_Logged && !WindowDriver::loginDialog() && main && main->isVisible();
        });
        step("menu", [] { return test::triggerMenu("ZE04MP03_I"); });
        step("form open", [form, d] {
            if (!form()) return false;
            d->report("opened: " + table());
            // The form opens without a new record; Ctrl+N asks for one, and the next step waits
            // for neu.
            keyTo(form()->Bez, Qt::Key_N, Qt::ControlModifier);
            return true;
        });
        step("new", [form] { return form()->neu; });
        step("name", [form] {
            gui::SetAppFocus(form()->Bez);
            QTest::keyClicks(form()->Bez->widget(), "Montage Nord");
            return true;
        });
        wait("typed", 3);
        step("billing page", [form] {
            // Brings the page with the rate to the front before its field gets the focus.
            form()->TabPg2->maximize();
            form()->TabPg1->minimize();
            gui::SetAppFocus(form()->Pw1);
            // With the old content selected, the typed text replaces it instead of being added to
            // it. The rate is typed with a decimal comma and comes out of table() as 45.50.
            static_cast<QLineEdit*>(form()->Pw1->widget())->selectAll();
            QTest::keyClicks(form()->Pw1->widget(), "45,5");
            return true;
        });
        wait("rate typed", 3);
        step("save", [form] {
            // Tab leaves the field first, so that the entry is taken over before Ctrl+S reaches
            // the next field.
            keyTo(form()->Pw1, Qt::Key_Tab);
            keyTo(form()->Pw2, Qt::Key_S, Qt::ControlModifier);
            return true;
        });
        step("saved", [form, d] {
            // Both flags must be down: the record is no longer new and has no unsaved change.
            if (form()->neu || form()->geaendert) return false;
            d->report("saved: " + table());
            form()->TabPg1->maximize();
            form()->TabPg2->minimize();
            keyTo(form()->Bez, Qt::Key_F, Qt::ControlModifier);
            return true;
        });
        step("search open", [] {
            subjects::ProjektSu* s = subjects::shownSearchDialog();
            if (!s) return false;
            gui::SetAppFocus(s->SuchTxt);
            // Typed in small letters and without the second word, so the search has to ignore case
            // and accept part of the name.
            QTest::keyClicks(s->SuchTxt->widget(), "montage");
            return true;
        });
        wait("search typed", 3);
        step("search", [] {
            QTest::mouseClick(static_cast<QPushButton*>(subjects::shownSearchDialog()->BtnSuchen->widget()), Qt::LeftButton);
            return true;
        });
        step("found", [d] {
            subjects::ProjektSu* s = subjects::shownSearchDialog();
            // OK is enabled once the search has a result, which makes it the sign that gefBez can
            // be read.
            if (!s->BtnOK->widget()->isEnabled()) return false;
            d->report("found: " + s->gefBez->caption.str());
            QTest::mouseClick(static_cast<QPushButton*>(s->BtnOK->widget()), Qt::LeftButton);
            return true;
        });
        step("back in the form", [form] {
            if (subjects::shownSearchDialog()) return false;
            gui::SetAppFocus(form()->Info1);
            QTest::keyClicks(form()->Info1->widget(), "Halle 3");
            return true;
        });
        wait("info typed", 3);
        step("save edit", [form] {
            keyTo(form()->Info1, Qt::Key_Tab);
            keyTo(form()->Bez, Qt::Key_S, Qt::ControlModifier);
            return true;
        });
        step("edit saved", [form, d] {
            if (form()->geaendert) return false;
            d->report("edited: " + table());
            // The booking-rights button of the toolbar.
            VYKsymbolleiste* bar = form()->Symbolleiste;
            // exist() counts from 1 and Symbol from 0: a button in third place is Symbol[2].
            QWidget* b = bar->Symbol[size_t(bar->exist(subjects::kBtnRights)) - 1]->widget();
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            return true;
        });
        step("rights open", [d] {
            subjects::PrjBuRechte* r = subjects::shownRightsDialog();
            if (!r) return false;
            // Whatever the fresh data holds: one group changes sides.
            const bool in = r->NBuchberLB->numItems() > 0;
            d->report(std::string("moving ") + (in ? "in" : "out"));
            (in ? r->NBuchberLB : r->BuchberLB)->setData({1});
            QTest::mouseClick(static_cast<QPushButton*>((in ? r->BtnBuchber : r->BtnNBuchber)->widget()),
                              Qt::LeftButton);
            return true;
        });
        step("moved", [] {
            subjects::PrjBuRechte* r = subjects::shownRightsDialog();
            // OK becomes available after the move, so the click waits for it.
            if (!r->BtnOK->widget()->isEnabled()) return false;
            QTest::mouseClick(static_cast<QPushButton*>(r->BtnOK->widget()), Qt::LeftButton);
            return true;
        });
        step("rights saved", [form, d] {
            if (subjects::shownRightsDialog()) return false;
            d->report("rights: " + table());
            // Del in a field deletes text there: the toolbar's delete button.
            VYKsymbolleiste* bar = form()->Symbolleiste;
            QWidget* b = bar->Symbol[size_t(bar->exist(subjects::kBtnDelete)) - 1]->widget();
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            return true;
        });
        step("confirm delete", [] {
            QPushButton* yes = visibleButton(llr("IC_JA"));
            if (!yes) return false;
            QTest::mouseClick(yes, Qt::LeftButton);
            return true;
        });
        step("deleted", [d] {
            // A deleted record stays in the table and is just marked, so the mark in the listing
            // shows that the deletion is done.
            const std::string t = table();
            if (t.find("deleted") == std::string::npos) return false;
            d->report("after delete: " + t);
            // The dialog is closed by an event in the program's queue, and the next step waits
            // until it is gone before the main window is closed.
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, subjects::shownSubjectDialog());
            return true;
        });
        step("closed", [] { return subjects::shownSubjectDialog() == nullptr; });
        step("end", [] {
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string& out = r.output;
    // The line break right after the blank shows that the table had no record at all.
    EXPECT_NE(out.find("opened: \n"), std::string::npos) << out;
    EXPECT_NE(out.find("saved: 1|Montage Nord|45.50|"), std::string::npos) << out;
    EXPECT_NE(out.find("found: Montage Nord"), std::string::npos) << out;
    EXPECT_NE(out.find("edited: 1|Montage Nord|45.50|"), std::string::npos) << out;
    EXPECT_NE(out.find("|Halle 3|live;\n"), std::string::npos) << out;
    // The group moved: in, the first group's bit joins; out, the set is empty.
    const bool in = out.find("moving in") != std::string::npos;
    // 2147483648 is 2 to the power of 31, the highest bit of a 32-bit number. The whole value is
    // compared, so no other group may be in the set after the move.
    EXPECT_NE(out.find(in ? "rights: 1|Montage Nord|45.50|2147483648|Halle 3|live;"
                          : "rights: 1|Montage Nord|45.50|0|Halle 3|live;"),
              std::string::npos)
        << out;
    // The comparison stops before BZA, whose value depends on the direction of the move.
    EXPECT_NE(out.find("after delete: 1|Montage Nord|45.50|"), std::string::npos) << out;
    EXPECT_NE(out.find("|Halle 3|deleted;"), std::string::npos) << out;
}

}  // namespace
}  // namespace pyx
