// Subject labels through the whole program, as a new user meets them: SUPV
// logs in on a pyxsetup data directory with six subjects and their leaders,
// opens the subjects from the menu, presses the label button of the
// toolbar, creates the template "Ordner" in the wizard, filters on numbers
// greater than 100, asks for two labels a subject and prints to the layer's
// PDF printer; then once more with a value holding quotes, which matches
// nothing. The PDFs are read with pdftotext.
#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/mainproc.h"
#include "app/usercheck.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/lists.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"
#include "print/labeltemplates.h"
#include "print/labelwizard.h"
#include "records/pack.h"
#include "subjects/subjectdlg.h"
#include "subjects/subjectform.h"
#include "support/report_env.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/toolbar.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;
using test::modal;

// Clicks the middle of the control, which suits push buttons. Check boxes and radio buttons are
// clicked near their left edge instead, where the box is.
void click(gui::XbpWindow* w) { QTest::mouseClick(w->widget(), Qt::LeftButton, {}, w->widget()->rect().center()); }

// Page and control both count from 1: at(w, 2, 5) is aSeiten[1] and its childList()[4]. The
// numbers hang on the order of the children, so a control put in before another one shifts those
// behind it and the steps below must follow.
gui::XbpWindow* at(LabelWizard* w, int page, int n) { return w->aSeiten[size_t(page - 1)]->childList()[size_t(n - 1)]; }

// The item of that text chosen in the drop-down, as a click in its list does.
void choose(gui::XbpWindow* w, const std::string& text) {
    // The control must be a combobox, since the cast is not tested.
    auto* c = dynamic_cast<gui::XbpCombobox*>(w);
    // Items count from 1 up to and including numItems(). If no item has the text, nothing is
    // marked, yet the event below is still posted.
    for (int i = 1; i <= c->numItems(); ++i)
        if (c->getItem(i) == text) c->markItem(i);
    // The event is queued and not handled here. What depends on the choice changes later, which is
    // why the next step first waits for its control to be enabled.
    gui::PostAppEvent(gui::xbeP_ItemSelected, {}, {}, c);
}

class LabelsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_lbl");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        const std::string year = std::to_string(xb::civil(xb::today()).year);
        test::Seed seed(data);
        // Has to come before the appends: they are given fields but no table, and write to the one
        // opened here.
        ASSERT_GT(UD_USE(true), 0);
        // The numbers 501 and 502 are what the subjects below name in BV as their leader.
        for (auto [nr, id, name, first] : {std::tuple{501.0, "BERG", "Berger", "Eva"}, std::tuple{502.0, "MOSE", "Moser", "Karl"}})
            ASSERT_TRUE(test::Seed::append({{"B", xb::Value(nr)},
                                            {"ID", xb::Value(id)},
                                            {"NAME", xb::Value(name)},
                                            {"VORNAME", xb::Value(first)}}));
        std::vector<test::SeedFields> subjects;
        // Neither sorted by number nor by name. 50 and 90 fall below the limit of 100, and 101
        // lies just above it. The four that remain would be Werkhalle, Bad Ost, Dach, Zaun by
        // number but Bad Ost, Dach, Werkhalle, Zaun by name, so the PDF shows which order was
        // used. Each leader keeps two of the four.
        for (auto [nr, name, leader] : {std::tuple{50.0, "Archiv", 501.0}, std::tuple{101.0, "Werkhalle", 501.0},
                                        std::tuple{150.0, "Bad Ost", 502.0}, std::tuple{205.0, "Dach", 502.0},
                                        std::tuple{90.0, "Keller", 502.0}, std::tuple{300.0, "Zaun", 501.0}})
            subjects.push_back({{"NR", xb::Value(nr)}, {"BEZ", xb::Value(name)}, {"BV", xb::Value(leader)}});
        ASSERT_TRUE(seed.subjects(year, subjects));
        ::unsetenv("PYX_NO_PDF_PRINTER");
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    std::string data;
};

TEST_F(LabelsProgram, ANewUserPrintsSubjectLabelsFromTheSubjectDialog) {
    const std::string pdf1 = data + "labels1.pdf", pdf2 = data + "labels2.pdf";
    const test::ChildResult r = test::runChild([&](int fd) {
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        d->add("menu", [] { return test::triggerMenu("ZE04MP03_I"); });
        // Adds the steps of one pass through the wizard and runs none of them itself. The prefix
        // keeps the two passes apart in the output; quotes selects the filter and whether the pass
        // ends in a PDF or in a message box.
        auto print = [d](const std::string& what, const std::string& pdf, bool quotes) {
            d->add(what + " toolbar", [] {
                auto* f = subjects::shownSubjectDialog();
                if (!f || !f->Symbolleiste || !f->widget()->isVisible()) return false;
                VYKsymbolleiste* bar = f->Symbolleiste;
                // exist() gives a position counted from 1, the array counts from 0.
                click(bar->Symbol[size_t(bar->exist(subjects::kBtnLabels)) - 1]);
                return true;
            });
            // The template is created in the first pass alone. The second goes straight to page 1,
            // which waits until "Ordner" stands in the template field, so the wizard must offer it
            // again by itself.
            if (!quotes) {
                d->add(what + " new template", [] {
                    LabelWizard* w = shownLabelWizard();
                    if (!w) return false;
                    click(at(w, 1, 2));
                    return true;
                });
                d->add(what + " name", [] {
                    PrDVNa1g* n = shownNamingDialog();
                    if (!n) return false;
                    auto* e = static_cast<QLineEdit*>(n->BerName->widget());
                    // With everything selected, the typed name replaces whatever the field already
                    // holds.
                    e->selectAll();
                    e->setFocus();
                    e->selectAll();
                    QTest::keyClicks(e, "Ordner");
                    return true;
                });
                d->add(what + " save name", [] {
                    PrDVNa1g* n = shownNamingDialog();
                    // OK waits until the field holds exactly the typed name, otherwise the
                    // template could be saved under another one and page 1 would wait in vain.
                    if (!n || n->BerName->editBuffer() != "Ordner") return false;
                    click(n->BtnOK);
                    return true;
                });
            }
            d->add(what + " page 1", [d] {
                LabelWizard* w = shownLabelWizard();
                // A message box in the way is reported and answered, then the step asks to be
                // tried again. Several boxes in a row are thus cleared one per try.
                if (QMessageBox* box = WindowDriver::messageBox()) {
                    d->report("box: " + box->text().toStdString());
                    // A box without a default button is answered with its first one.
                    box->defaultButton() ? box->defaultButton()->click() : box->buttons().first()->click();
                    return false;
                }
                // One counter for both passes, since the static belongs to the lambda's code and
                // not to the single step. The state is written on tries 1, 41, 81 and so on, which
                // shows where a stuck run stands without flooding the output.
                static int n = 0;
                if (++n % 40 == 1)
                    d->report(std::string("state: ") + (w ? "wizard " : "none ") + (shownNamingDialog() ? "naming " : "") +
                              (w ? dynamic_cast<gui::XbpCombobox*>(at(w, 1, 1))->editBuffer() : std::string()) + " modal " +
                              (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName().toStdString() : std::string("-")));
                // The wizard may be there while the naming dialog is still open above it; page 1
                // is used only after that has closed.
                if (!w || shownNamingDialog()) return false;
                auto* tpl = dynamic_cast<gui::XbpCombobox*>(at(w, 1, 1));
                if (tpl->editBuffer() != "Ordner") return false;
                // With the preview switched off the print goes on to ask for a file name, which is
                // what the "file" step answers.
                auto* preview = dynamic_cast<gui::XbpCheckbox*>(at(w, 1, 6));
                // On the box itself: a click beside its short caption is no click on it.
                if (preview->isChecked())
                    QTest::mouseClick(preview->widget(), Qt::LeftButton, {}, QPoint(8, preview->widget()->height() / 2));
                // Read again after the click: if the box is still checked, the step is repeated
                // instead of going on with the preview on.
                if (preview->isChecked()) return false;
                click(w->oDlg->BtnOK);
                return true;
            });
            d->add(what + " page 2", [quotes] {
                LabelWizard* w = shownLabelWizard();
                if (!w || w->nSeite != 2) return false;
                choose(at(w, 2, 5), llr(quotes ? "Z4GI0F" : "Z4GI0E"));
                return true;
            });
            d->add(what + " operator", [quotes] {
                LabelWizard* w = shownLabelWizard();
                // Enabled only after the field chosen on page 2 has been taken in. The wizard
                // itself is not tested for null because the step before has already found it on
                // this page.
                if (!at(w, 2, 6)->isEnabled()) return false;
                choose(at(w, 2, 6), llr(quotes ? "Z4GI08" : "Z4GI03"));
                return true;
            });
            d->add(what + " value", [quotes] {
                LabelWizard* w = shownLabelWizard();
                if (!at(w, 2, 7)->isEnabled()) return false;
                auto* e = static_cast<QLineEdit*>(at(w, 2, 7)->widget());
                e->setFocus();
                // Put unchanged between the quotes of a filter expression, this text would close
                // the string early and add .t., which is true, so the subjects would match. Taken
                // as a plain value it matches none, and the message box expected below appears.
                QTest::keyClicks(e, quotes ? "a\" .or. .t. .or. \"" : "100");
                return true;
            });
            d->add(what + " to page 3", [] {
                click(shownLabelWizard()->oDlg->BtnOK);
                return true;
            });
            d->add(what + " copies", [] {
                LabelWizard* w = shownLabelWizard();
                // The click on OK in the step before does not guarantee the page has changed, so
                // the page number is waited for.
                if (w->nSeite != 3) return false;
                // The first control of page 3 is a group. Its children are indexed from 0 here,
                // unlike in at(): 0 is the radio button for a single label, 1 the one for several,
                // 2 the field for their number.
                QWidget* many = at(w, 3, 1)->childList()[1]->widget();
                QTest::mouseClick(many, Qt::LeftButton, {}, QPoint(8, many->height() / 2));
                return true;
            });
            d->add(what + " two", [] {
                LabelWizard* w = shownLabelWizard();
                gui::XbpWindow* copies = at(w, 3, 1)->childList()[2];
                auto* one = dynamic_cast<gui::XbpRadioButton*>(at(w, 3, 1)->childList()[0]);
                // Both signs are needed: the number field accepts typing and the other radio
                // button has been released. Typing earlier would be lost on a disabled field.
                if (!copies->isEnabled() || one->isChecked()) return false;
                auto* e = static_cast<QLineEdit*>(copies->widget());
                e->setFocus();
                e->selectAll();
                QTest::keyClicks(e, "2");
                return true;
            });
            d->add(what + " to page 4", [d, what] {
                LabelWizard* w = shownLabelWizard();
                auto* copies = dynamic_cast<gui::XbpSLE*>(at(w, 3, 1)->childList()[2]);
                // Reported before the page is left, so that a wrong number of labels can be traced
                // to the typing or to what the wizard made of it.
                d->report(what + " typed: [" + copies->editBuffer() + "] enabled " +
                          std::to_string(copies->widget()->isEnabled()));
                click(w->oDlg->BtnOK);
                return true;
            });
            d->add(what + " summary", [d, what] {
                LabelWizard* w = shownLabelWizard();
                if (w->nSeite != 4) return false;
                // Sets the text of the field beside the number the wizard will print with; both
                // should read 2.
                d->report(what + " copies field: [" + dynamic_cast<gui::XbpSLE*>(at(w, 3, 1)->childList()[2])->editBuffer() + "] " +
                          std::to_string(w->oDlg->oEtikett.nKopien));
                d->report(what + " summary: " +
                          xb::cp850ToUtf8(dynamic_cast<gui::XbpMLE*>(at(w, 4, 1))->editBuffer()));
                // The print's own dialogs open their loops: after this step.
                gui::XbpPushButton* b = w->oDlg->BtnOK;
                // The button's widget is the timer's context, so the click is dropped if the
                // widget is destroyed first.
                QTimer::singleShot(0, b->widget(), [b] { click(b); });
                return true;
            });
            d->add(what + " first place", [] {
                auto* dlg = qobject_cast<QDialog*>(modal("llFirstPlace"));
                if (!dlg) return false;
                // Accepted after the step has returned, for the same reason as the click on the
                // summary page.
                QTimer::singleShot(0, dlg, [dlg] { dlg->accept(); });
                return true;
            });
            if (quotes) {
                // No subject holds the value: the printer is not asked for a sheet.
                d->add(what + " nothing", [d, what] {
                    QMessageBox* box = WindowDriver::messageBox();
                    if (!box) return false;
                    d->report(what + " box: " + box->text().toStdString());
                    box->defaultButton() ? box->defaultButton()->click() : box->buttons().first()->click();
                    return true;
                });
                // Waits for both to go, so that the subject dialog is closed without a wizard or a
                // box above it.
                d->add(what + " ended", [] { return !shownLabelWizard() && !WindowDriver::messageBox(); });
                // The steps for the file name and the finished PDF are left out in this pass, as
                // no sheet is printed.
                return;
            }
            d->add(what + " file", [d, pdf] {
                static int n = 0;
                if (++n % 40 == 1) {
                    QWidget* m = QApplication::activeModalWidget();
                    d->report(std::string("file: ") + (m ? m->objectName().toStdString() + " " + m->metaObject()->className() : "-") +
                              (WindowDriver::messageBox() ? " box " + WindowDriver::messageBox()->text().toStdString() : ""));
                }
                return test::typePdfPath(pdf);
            });
            d->add(what + " printed", [d, what, pdf] {
                // The wizard must have gone as well, because the next pass opens a new one from
                // the toolbar and would otherwise find the old one.
                if (shownLabelWizard() || !fs::exists(pdf) || fs::file_size(pdf) == 0) return false;
                d->report(what + " pdf written");
                return true;
            });
        };
        // The order matters: the second pass relies on the template made in the first.
        print("first", pdf1, false);
        print("quotes", pdf2, true);
        d->add("close", [] {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, subjects::shownSubjectDialog());
            return true;
        });
        // The close event is only posted, so the end of the dialog is waited for before the main
        // window is closed.
        d->add("closed", [] { return subjects::shownSubjectDialog() == nullptr; });
        d->add("end", [] {
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    // Not fatal: the checks below still run and add their findings after a failed run.
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string& out = r.output;
    EXPECT_NE(out.find("first pdf written"), std::string::npos) << out;
    EXPECT_NE(out.find("quotes box: Es gibt nichts zu drucken."), std::string::npos) << out;
    const std::string text = ll::test::pdfText(pdf1);
    // Counts the places where s occurs in t; the search goes on one character after the last hit.
    auto count = [&](const std::string& t, const std::string& s) {
        int n = 0;
        for (size_t p = t.find(s); p != std::string::npos; p = t.find(s, p + 1)) ++n;
        return n;
    };
    // Greater than 100, in the order of the names, each twice, with its leader.
    for (const char* s : {"Werkhalle", "Bad Ost", "Dach", "Zaun"}) EXPECT_EQ(count(text, s), 2) << s << "\n" << text;
    for (const char* s : {"Archiv", "Keller"}) EXPECT_EQ(count(text, s), 0) << s << "\n" << text;
    // The last label of one subject must stand before the first of the next, so the two copies
    // also have to lie together. A missing name on the right would give npos and pass, but the
    // counts above already catch that.
    EXPECT_LT(text.rfind("Bad Ost"), text.find("Dach"));
    EXPECT_LT(text.rfind("Dach"), text.find("Werkhalle"));
    EXPECT_LT(text.rfind("Werkhalle"), text.find("Zaun"));
    // Two subjects for each leader times two labels gives four.
    EXPECT_EQ(count(text, "Berger Eva"), 4) << text;
    EXPECT_EQ(count(text, "Moser Karl"), 4) << text;
    // The quotes stay inside the value: no subject holds it, nothing printed.
    EXPECT_FALSE(fs::exists(pdf2));
}

}  // namespace
}  // namespace pyx
