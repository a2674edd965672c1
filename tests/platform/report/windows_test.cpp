// The layer's windows on the offscreen platform: designer, preview, progress
// box, print options, project chooser and first label place.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "platform/report/internal.h"
#include "support/report_env.h"

namespace pyx::ll::test {
namespace {

// Keeps a picture of the window in the build directory for a person to look at; no check depends
// on it.
void shot(QWidget* w, const std::string& name) {
    std::string dir = std::string(PYX_BINARY_DIR) + "/screenshots";
    fs::create_directories(dir);
    w->grab().save(QString::fromStdString(dir + "/report_" + name + ".png"));
}

// Runs fn on the next modal window of that object name (polled while a
// modal loop runs); counts how often it ran.
struct OnModal {
    int ran = 0;
    // Must be called before the call that opens the window, since that call blocks in its own
    // event loop and only a timer can still act. The timer holds this object's address, so the
    // object has to outlive the armed window. Each call serves one window; arm again for the next.
    void arm(const QString& name, std::function<void(QWidget*)> fn) {
        auto* t = new QTimer;
        t->setInterval(20);
        QObject::connect(t, &QTimer::timeout, [this, t, name, fn] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w->objectName() != name) return;
            // Stopped before fn runs: the wait below and any dialog fn opens run the event loop,
            // and a further tick would call fn a second time.
            t->stop();
            t->deleteLater();
            ++ran;
            QTest::qWait(30);  // laid out and shown
            // fn usually closes the window, which may destroy it. The guarded pointer turns null
            // in that case, so the clean-up below does not touch a dead widget.
            QPointer<QWidget> alive(w);
            fn(w);
            // A failed check must not leave the modal loop running.
            if (alive && alive->isVisible())
                if (auto* d = qobject_cast<QDialog*>(alive.data())) d->reject();
        });
        t->start();
    }
};

// Finds a child by object name and type. A missing one is recorded as a failure but still returned
// as null, because ASSERT cannot be used in a function with a result. A null name matches any
// child of type T.
template <class T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_TRUE(c) << name;
    return c;
}

void click(QWidget* w, const char* name) {
    if (auto* b = child<QPushButton>(w, name)) b->click();
}

// Sends the mouse events straight to the widget, one after the other and without the event queue.
// The position is relative to w, so for an item view w must be its viewport.
void doubleClick(QWidget* w, QPoint pos) {
    QPoint global = w->mapToGlobal(pos);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                           QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // The last button argument is the state after the event: the left button is held on a
        // press and nothing is held on a release.
        bool down = t != QEvent::MouseButtonRelease;
        QMouseEvent e(t, QPointF(pos), QPointF(global), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(w, &e);
    }
}

// Fills in and confirms Qt's own file dialog, whose name field is called fileNameEdit. The folder
// is set first and the bare file name typed after it, as a user would do.
void acceptFileDialog(QWidget* w, const std::string& file) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_TRUE(fd);
    fd->setDirectory(QString::fromStdString(fs::path(file).parent_path().string()));
    auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(edit);
    edit->setText(QString::fromStdString(fs::path(file).filename().string()));
    // accept() is protected in QFileDialog but public in QDialog. The call through the base still
    // reaches QFileDialog's version, as it is virtual.
    static_cast<QDialog*>(fd)->accept();
}

class WindowsTest : public ReportTest {
protected:
    // Opens a job with one variable and two fields. The tests depend on the order, Stunden being
    // the second field, and on the sample values, which designer and print show when nothing else
    // is defined.
    int declared() {
        int h = open();
        LLDEFINEVARIABLESTART(h);
        LLDEFINEFIELDSTART(h);
        LLDEFINEVARIABLEEXT(h, "DbaBn", "Buchungsjournal", LL_TEXT, 0);
        LLDEFINEFIELDEXT(h, "EBZ->BEZ", "Baustelle Nord", LL_TEXT, 0);
        LLDEFINEFIELDEXT(h, "Stunden", "  7.50", LL_NUMERIC, 0);
        return h;
    }
};

TEST_F(WindowsTest, NewProjectDesignedSavedAndPreviewedShowsTheSampleValue) {
    int h = declared();
    std::string file = path("KUL.LST");
    OnModal designer;
    // Armed before LLDEFINELAYOUT, which does not return until the designer is closed.
    designer.arm("llDesigner", [&](QWidget* d) {
        shot(d, "designer_new");
        auto* tree = child<QTreeWidget>(d, "llDeclList");
        auto* items = child<QListWidget>(d, "llItems");
        int before = items->count();
        // The field "Stunden" under "Felder".
        QTreeWidgetItem* field = tree->topLevelItem(1)->child(1);
        ASSERT_EQ(field->text(0), "Stunden");
        // The sample was declared as 7.50 with leading blanks; the list shows it trimmed and with
        // the German comma.
        EXPECT_EQ(field->text(2), "7,50");
        QRect r = tree->visualItemRect(field);
        doubleClick(tree->viewport(), r.center());
        ASSERT_EQ(items->count(), before + 1);
        // The new column must also be the selected one, because the formula field edits the
        // current item.
        ASSERT_TRUE(items->currentItem());
        EXPECT_TRUE(items->currentItem()->text().contains("Stunden"));
        // A formula is checked as it is typed.
        auto* formula = child<QLineEdit>(d, "llFormula");
        auto* state = child<QLabel>(d, "llFormulaState");
        // The keys are added to the formula the new column already has, the field's name. The
        // refusal names the function in capitals.
        QTest::keyClicks(formula, "+ FErase(\"x\")");
        EXPECT_TRUE(state->text().contains("FERASE")) << state->text().toStdString();
        formula->setText("Stunden * 2");
        // setText() does not emit textEdited, which Qt keeps for input by the user, so the signal
        // is sent by hand to run the check.
        emit formula->textEdited(formula->text());
        EXPECT_EQ(state->text().toStdString(), detail::llText("LL_FORMULA_OK", ""));
        shot(d, "designer_column");
        click(d, "llSave");
    });
    EXPECT_EQ(LLDEFINELAYOUT(h, 0, "Gestalten", LL_PROJECT_LIST_NEW, file), LL_OK);
    EXPECT_EQ(designer.ran, 1);
    ASSERT_TRUE(fs::exists(file));
    std::string text = slurp(file);
    // rfind from position 0 tests that the text begins with this. The stamp after it is the real
    // time and is left out.
    EXPECT_EQ(text.rfind("[Project]\r\nKind=List\r\nLastModified=", 0), 0u);
    EXPECT_NE(text.find("Value=Stunden * 2\r\n"), std::string::npos);

    // Preview with the progress box, then saved as PDF from the preview.
    ASSERT_EQ(LLPRINTWITHBOXSTART(h, LL_PROJECT_LIST, file, LL_PRINT_PREVIEW, LL_BOXTYPE_CANCEL, 0, "Vorschau"), LL_OK);
    QWidget* box = detail::progressBox(h);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    LLPREVIEWSETTEMPPATH(h, dir);
    LLPRINT(h);
    // 70 lines are more than one A4 page holds and fewer than two, which gives the two pages
    // expected in the preview.
    for (int i = 0; i < 70; ++i) {
        int rc = LLPRINTFIELDS(h);
        if (rc == LL_WRN_REPEAT_DATA) {
            LLPRINT(h);
            rc = LLPRINTFIELDS(h);
        }
        EXPECT_EQ(rc, LL_OK);
        // 0 means go on. The percentage runs from 0 to 98.
        EXPECT_EQ(LLPRINTSETBOXTEXT(h, "Fortschritt", i * 100 / 70), 0);
        if (i == 35) shot(box, "progress");
    }
    while (LLPRINTFIELDSEND(h) == LL_WRN_REPEAT_DATA) {
    }
    ASSERT_EQ(LLPRINTEND(h, 0), LL_OK);
    // The end of the print closes the progress box; only then is the preview opened.
    EXPECT_FALSE(detail::progressBox(h));
    OnModal preview, pdf;
    std::string pdfFile = path("vorschau.pdf");
    preview.arm("llPreview", [&](QWidget* p) {
        auto* label = child<QLabel>(p, "llPageLabel");
        EXPECT_EQ(label->text(), "1 / 2");
        shot(p, "preview");
        click(p, "llNext");
        EXPECT_EQ(label->text(), "2 / 2");
        EXPECT_FALSE(child<QPushButton>(p, "llNext")->isEnabled());
        click(p, "llFirst");
        EXPECT_EQ(label->text(), "1 / 2");
        child<QComboBox>(p, "llZoom")->setCurrentIndex(2);
        // Armed inside the preview's handler because the file dialog opens on top of the preview,
        // in a second modal loop that runs within the click below.
        pdf.arm("llPdfDialog", [&](QWidget* f) {
            shot(f, "pdf_dialog");
            acceptFileDialog(f, pdfFile);
        });
        click(p, "llSavePdf");
        click(p, "llClose");
    });
    EXPECT_EQ(LLPREVIEWDISPLAY(h, file, dir, 0), LL_OK);
    EXPECT_EQ(preview.ran, 1);
    EXPECT_EQ(pdf.ran, 1);
    std::string out = pdfText(pdfFile);
    EXPECT_NE(out.find("15,00"), std::string::npos) << out;  // Stunden * 2 of the sample
    EXPECT_NE(out.find("Baustelle Nord"), std::string::npos);
    EXPECT_NE(out.find("Buchungsjournal"), std::string::npos);
    EXPECT_EQ(pdfPages(pdfFile), 2);
    // Renders the first page as a picture next to the screenshots; its result is not checked.
    run("pdftoppm -r 50 -png -f 1 -l 1 '" + pdfFile + "' '" + std::string(PYX_BINARY_DIR) + "/screenshots/report_pdf'");
    // Closing the preview leaves its file in place. It goes only with this call.
    EXPECT_EQ(LLPREVIEWDELETEFILES(h, file, dir), LL_OK);
    EXPECT_FALSE(fs::exists(detail::previewFile(file, dir)));
}

// The shipped default and the user's file share a name, but the user's file cannot be read as a
// project. The designer then shows a notice and opens the default's single column.
TEST_F(WindowsTest, DesignerStartsFromTheShippedDefaultAndCallsAForeignFileUnreadable) {
    std::ofstream(dir + "/defaults/IWP1.LST") << "[Project]\r\nKind=List\r\nLastModified=\r\nPage=A4,Portrait,15,15,15,15\r\n"
                                                 "[Column]\r\nHeading=\"Von\"\r\nWidth=30\r\nValue=EBZ->BEZ\r\n";
    int h = declared();
    std::string file = path("IWP1.LST");
    write("IWP1.LST", "not a project\n");
    OnModal designer;
    designer.arm("llDesigner", [&](QWidget* d) {
        auto* notice = child<QLabel>(d, "llNotice");
        EXPECT_EQ(notice->text().toStdString(), detail::llText("LL_FOREIGN", ""));
        auto* items = child<QListWidget>(d, "llItems");
        ASSERT_EQ(items->count(), 1);
        EXPECT_TRUE(items->item(0)->text().contains("EBZ->BEZ"));
        shot(d, "designer_foreign");
        click(d, "llCloseDesigner");
    });
    LLDEFINELAYOUT(h, 0, "Gestalten", LL_PROJECT_LIST, file);
    EXPECT_EQ(designer.ran, 1);
    // The line was written with a bare LF and is compared with CR LF, as write() stores it.
    EXPECT_EQ(slurp(file), "not a project\r\n");  // replaced on Save only
}

// A cancel does not interrupt a print call. It is told through the next LLPRINTSETBOXTEXT, whose
// answer is then no longer 0.
TEST_F(WindowsTest, CancelInTheProgressBoxEndsTheLoop) {
    int h = declared();
    std::string file = write("C.LST", "[Project]\nKind=List\nLastModified=\nPage=A4,Portrait,15,15,15,15\n"
                                      "[Column]\nHeading=\nWidth=50\nValue=Stunden\n");
    ASSERT_EQ(LLPRINTWITHBOXSTART(h, LL_PROJECT_LIST, file, LL_PRINT_PREVIEW, 0, 0, "Druck"), LL_OK);
    LLPREVIEWSETTEMPPATH(h, dir);
    LLPRINT(h);
    int printed = 0;
    for (int i = 0; i < 1000; ++i) {
        LLPRINTFIELDS(h);
        ++printed;
        // i is 9 at the tenth line, so the loop must stop with ten lines sent.
        if (i == 9) {
            auto* cancel = detail::progressBox(h)->findChild<QPushButton*>("llProgressCancel");
            ASSERT_TRUE(cancel);
            cancel->click();
        }
        if (LLPRINTSETBOXTEXT(h, "x", i / 10) != 0) break;
    }
    EXPECT_EQ(printed, 10);
    LLPRINTFIELDSEND(h);
    // The cancelled print is still ended in the normal way and answers OK.
    EXPECT_EQ(LLPRINTEND(h, 0), LL_OK);
}

TEST_F(WindowsTest, OptionsChoosingPreviewGiveTwo) {
    int h = declared();
    std::string file = write("O.LST", "[Project]\nKind=List\nLastModified=\nPage=A4,Portrait,15,15,15,15\n");
    ASSERT_EQ(LLPRINTWITHBOXSTART(h, LL_PROJECT_LIST, file, LL_PRINT_USERSELECT, 0, 0, "Druck"), LL_OK);
    // Set before the dialog opens, to show that confirming it keeps the number of copies.
    LLPRINTSETOPTION(h, LL_PRNOPT_COPIES, 3);
    OnModal opts;
    opts.arm("llPrintOptions", [&](QWidget* d) {
        auto* dest = child<QComboBox>(d, "llDest");
        // Chosen by the value stored with the entry, so the order of the list does not matter.
        dest->setCurrentIndex(dest->findData(LL_DESTINATION_PRV));
        shot(d, "options");
        child<QDialogButtonBox>(d, nullptr);
        qobject_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(LLPRINTOPTIONSDIALOG(h, 0, ""), LL_OK);
    EXPECT_EQ(LLPRINTGETOPTION(h, LL_PRNOPT_PRINTDLG_DEST), LL_DESTINATION_PRV);
    EXPECT_EQ(LLPRINTGETOPTION(h, LL_PRNOPT_COPIES), 3);
    // The second round is cancelled. It reports the abort, and the destination confirmed before
    // stays in force, as the preview file at the end shows.
    opts.arm("llPrintOptions", [&](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); });
    EXPECT_EQ(LLPRINTOPTIONSDIALOG(h, 0, ""), LL_ERR_USER_ABORTED);
    LLPREVIEWSETTEMPPATH(h, dir);
    LLPRINT(h);
    LLPRINTFIELDSEND(h);
    EXPECT_EQ(LLPRINTEND(h, 0), LL_OK);
    EXPECT_TRUE(fs::exists(detail::previewFile(file, dir)));  // preview, as chosen
}

TEST_F(WindowsTest, FileDialogOnAMaskTakesANewNameForNewProjects) {
    int h = declared();
    write("KUL1.LST", "[Project]\nKind=List\n");
    // The buffer goes in holding the mask and comes back holding the chosen path. It is filled
    // with zero bytes to the fixed length of 255, which must not change.
    std::string buf = path("KUL*.LST");
    buf.resize(255, '\0');
    OnModal fd;
    fd.arm("llFileDialog", [&](QWidget* d) {
        shot(d, "file_dialog");
        // The name is given without an ending; the layer adds .LST itself.
        acceptFileDialog(d, path("KUL2"));
    });
    ASSERT_EQ(LLSELECTFILEDLGTITLEEX(h, 0, "Liste w\xE4hlen", LL_PROJECT_LIST_NEW, buf, 255), LL_OK);
    EXPECT_EQ(buf.size(), 255u);
    EXPECT_EQ(buf.substr(0, buf.find('\0')), path("KUL2.LST"));
    EXPECT_EQ(buf.back(), '\0');
    fd.arm("llFileDialog", [&](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); });
    EXPECT_EQ(LLSELECTFILEDLGTITLEEX(h, 0, "x", LL_PROJECT_LIST, buf, 255), LL_ERR_USER_ABORTED);
}

TEST_F(WindowsTest, FirstLabelPlaceChosenInTheDialog) {
    int h = open();
    std::string file = write("E.LBL", "[Project]\nKind=Label\nLastModified=\nPage=A4,Portrait,10,10,10,10\n"
                                      "[Grid]\nCells=2,4,90,60,5\n[Text]\nBand=Label\nRect=2,2,80,6\nValue=\"Etikett\" + Nr\n");
    ASSERT_EQ(startPdf(h, LL_PROJECT_LABEL, file, "e.pdf"), LL_OK);
    OnModal place;
    place.arm("llFirstPlace", [&](QWidget* d) {
        // The button numbers count from 1, so this is place index 3.
        click(d, "llPlace4");
        shot(d, "first_label");
        qobject_cast<QDialog*>(d)->accept();
    });
    ASSERT_EQ(LLPRINTSELECTOFFSETEX(h, 0), LL_OK);
    LLDEFINEVARIABLEEXT(h, "Nr", "1", LL_TEXT, 0);
    LLPRINT(h);
    ASSERT_EQ(LLPRINTEND(h, 0), LL_OK);
    // Place 4 starts at 10 + 95 = 105 mm across and 10 + 65 = 75 mm down. The label's text lies 2
    // mm further in, so both coordinates must exceed these limits.
    auto pages = pdfWords(path("e.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_FALSE(pages[0].empty());
    // Place 4: second column, second row.
    EXPECT_GT(pages[0][0].x * 25.4 / 72, 105);
    EXPECT_GT(pages[0][0].y * 25.4 / 72, 75);
}

TEST_F(WindowsTest, PrintingAMissingProjectSaysSoNamingIt) {
    int h = declared();
    OnModal msg;
    QString seen;
    msg.arm("llMessage", [&](QWidget* d) {
        // Copied while the box is open, as it is gone once the call returns.
        seen = qobject_cast<QMessageBox*>(d)->text();
        shot(d, "missing_project");
        qobject_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(LLPRINTWITHBOXSTART(h, LL_PROJECT_LIST, path("BUP1.LST"), LL_PRINT_PREVIEW, 0, 0, "x"), LL_ERR_NO_PROJECT);
    EXPECT_EQ(msg.ran, 1);
    EXPECT_TRUE(seen.contains("BUP1.LST"));
}

// A new label project begins with one text for each declared variable. Saving writes the project
// and, beside it under the ending LBV, a picture of the sheet.
TEST_F(WindowsTest, LabelDesignerSavesTheProjectAndASketch) {
    int h = open();
    LLDEFINEVARIABLEEXT(h, "SubjName", "Halle 3", LL_TEXT, 0);
    LLDEFINEVARIABLEEXT(h, "SubjNr", "P-100", LL_TEXT, 0);
    std::string file = path("PRET0001.LBL");
    OnModal designer;
    designer.arm("llDesigner", [&](QWidget* d) {
        auto* items = child<QListWidget>(d, "llItems");
        EXPECT_EQ(items->count(), 2);  // one text per declared name
        shot(d, "designer_label");
        click(d, "llSave");
    });
    LLDEFINELAYOUT(h, 0, "Etiketten", LL_PROJECT_LABEL_NEW, file);
    EXPECT_EQ(designer.ran, 1);
    detail::Project p;
    ASSERT_EQ(detail::readProject(file, p), detail::ReadResult::Ok);
    EXPECT_TRUE(p.label);
    EXPECT_GT(p.places(), 0);
    QImage sketch(QString::fromStdString(path("PRET0001.LBV")));
    ASSERT_FALSE(sketch.isNull());
    // A PNG file begins with one byte that is not text, followed by these three letters.
    EXPECT_EQ(slurp(path("PRET0001.LBV")).substr(1, 3), "PNG");
    EXPECT_GT(sketch.height(), sketch.width());  // an A4 sheet upright
}

// Without a system printer, a normal print goes to the layer's own PDF printer, which asks for a
// file name. With PYX_NO_PDF_PRINTER set, that way out is closed too.
TEST_F(WindowsTest, WithoutASystemPrinterPrintingGoesToTheLayersPdfPrinter) {
    unsetenv("PYX_NO_PDF_PRINTER");
    if (llDefaultPrinterName() != LL_PDF_PRINTER) GTEST_SKIP() << "a system printer is installed";
    int h = declared();
    std::string file = write("P.LST", "[Project]\nKind=List\nLastModified=\nPage=A4,Portrait,15,15,15,15\n"
                                      "[Column]\nHeading=\nWidth=50\nValue=EBZ->BEZ\n");
    ASSERT_EQ(LLPRINTWITHBOXSTART(h, LL_PROJECT_LIST, file, LL_PRINT_NORMAL, 0, 0, "Druck"), LL_OK);
    LLPRINT(h);
    LLPRINTFIELDS(h);
    LLPRINTFIELDSEND(h);
    OnModal pdf;
    // Armed only now, as the file name is asked for by LLPRINTEND and not at the start.
    pdf.arm("llPdfDialog", [&](QWidget* f) { acceptFileDialog(f, path("printed.pdf")); });
    EXPECT_EQ(LLPRINTEND(h, 0), LL_OK);
    EXPECT_EQ(pdf.ran, 1);
    EXPECT_NE(pdfText(path("printed.pdf")).find("Baustelle Nord"), std::string::npos);
    setenv("PYX_NO_PDF_PRINTER", "1", 1);
    ASSERT_EQ(LLPRINTWITHBOXSTART(h, LL_PROJECT_LIST, file, LL_PRINT_NORMAL, 0, 0, "Druck"), LL_OK);
    LLPRINT(h);
    LLPRINTFIELDS(h);
    EXPECT_EQ(LLPRINTEND(h, 0), LL_ERR_OUTPUT);  // no printer at all: said, not pretended
    // The environment belongs to the whole process, so the variable is removed again for the tests
    // that follow.
    unsetenv("PYX_NO_PDF_PRINTER");
}

TEST_F(WindowsTest, ExportWithoutQuietAndThePdfChoiceAskForTheFile) {
    int h = declared();
    std::string file = write("X.LST", "[Project]\nKind=List\nLastModified=\nPage=A4,Portrait,15,15,15,15\n"
                                      "[Column]\nHeading=\nWidth=50\nValue=EBZ->BEZ\n");
    // The export without "Export.Quiet" proposes its file and lets the user choose.
    ASSERT_EQ(LlPrintStart(h, LL_PROJECT_LIST, file, LL_PRINT_USERSELECT), LL_OK);
    LlPrintSetOptionString(h, LL_PRNOPTSTR_EXPORT, "PDF");
    LlXSetParameter(h, LL_PARAMETERFLAG_EXPORT, "PDF", "Export.File", "vorschlag.pdf");
    LlXSetParameter(h, LL_PARAMETERFLAG_EXPORT, "PDF", "Export.Path", dir);
    LLPRINT(h);
    LLPRINTFIELDS(h);
    OnModal ask;
    QString proposed;
    ask.arm("llPdfDialog", [&](QWidget* f) {
        // Read before acceptFileDialog overwrites the field with its own name.
        proposed = qobject_cast<QFileDialog*>(f)->findChild<QLineEdit*>("fileNameEdit")->text();
        acceptFileDialog(f, path("chosen.pdf"));
    });
    EXPECT_EQ(LLPRINTEND(h, 0), LL_OK);
    EXPECT_EQ(proposed, "vorschlag.pdf");
    EXPECT_TRUE(fs::exists(path("chosen.pdf")));
    // The proposed name is only a suggestion; nothing may be written under it once another was
    // chosen.
    EXPECT_FALSE(fs::exists(path("vorschlag.pdf")));
    // The options dialog's PDF choice; cancelling the file name writes nothing.
    ASSERT_EQ(LLPRINTWITHBOXSTART(h, LL_PROJECT_LIST, file, LL_PRINT_USERSELECT, 0, 0, "Druck"), LL_OK);
    OnModal opts;
    opts.arm("llPrintOptions", [&](QWidget* d) {
        auto* dest = child<QComboBox>(d, "llDest");
        dest->setCurrentIndex(dest->findData(LL_DESTINATION_PDF));
        qobject_cast<QDialog*>(d)->accept();
    });
    ASSERT_EQ(LLPRINTOPTIONSDIALOG(h, 0, ""), LL_OK);
    EXPECT_EQ(LLPRINTGETOPTION(h, LL_PRNOPT_PRINTDLG_DEST), LL_DESTINATION_PDF);
    LLPRINT(h);
    LLPRINTFIELDS(h);
    // The same counter is armed again, so ran reaches 2 over both prints.
    ask.arm("llPdfDialog", [&](QWidget* f) { qobject_cast<QDialog*>(f)->reject(); });
    // Cancelling the file name shows up here, at the end of the print, because that is where the
    // file is asked for.
    EXPECT_EQ(LLPRINTEND(h, 0), LL_ERR_USER_ABORTED);
    EXPECT_EQ(ask.ran, 2);
}

}  // namespace
}  // namespace pyx::ll::test
