// The file and print dialogs, driven as a user would: a path chosen comes
// back as the file system names it, a cancelled dialog gives nothing.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QAbstractPrintDialog>
#include <QFileDialog>
#include <QTimer>

#include "platform/gui/filedialog.h"
#include "platform/gui/printer.h"
#include "support/guitest.h"
#include "support/temp_dir.h"

namespace pyx::gui::test {
namespace {

// Runs `act` on the first modal dialog of type D that comes up.
template <class D>
class ModalDriver {
public:
    // A dialog's call blocks until the dialog is closed, so the driver must exist before that
    // call. Its timer has interval 0 and fires in the dialog's own event loop, which is where act
    // gets its turn.
    explicit ModalDriver(std::function<void(D*)> act) : act_(std::move(act)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The cast gives null while no modal window is up or it is of another type; the driver
            // then waits for a later tick.
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || done_) return;
            // Set before act_ runs, because act_ may process events and let the timer fire again
            // while it is still at work.
            done_ = true;
            seen = d;
            act_(d);
        });
        timer_.start();
    }
    bool done() const { return done_; }
    D* seen = nullptr;

private:
    std::function<void(D*)> act_;
    QTimer timer_;
    bool done_ = false;
};

class FileDialogTest : public GuiTest {
protected:
    void SetUp() override {
        const std::string tmpl = pyx::test::makeTempDir("pyx-filedlg-test-");
        ASSERT_FALSE(tmpl.empty());
        dir = std::string(tmpl) + "/";
        std::ofstream(dir + "EXPORT.TXT") << "x";
        std::ofstream(dir + "werte.csv") << "y";
        cwd = std::filesystem::current_path();
    }
    void TearDown() override {
        // The current directory belongs to the whole process. It is put back first, so that the
        // directory removed next is not the current one.
        std::filesystem::current_path(cwd);
        std::filesystem::remove_all(dir);
        GuiTest::TearDown();
    }
    std::string dir;
    std::filesystem::path cwd;
};

TEST_F(FileDialogTest, OpenReturnsTheChosenFileAndCancelNothing) {
    auto owner = makeDialog({200, 100});
    XbpFileDialog fd(AppDesktop(), owner.get());
    fd.create();
    fd.title = "Datei w\x84hlen";  // code page 850 "ä"
    fd.fileFilters = {{"Texte (*.txt)", "*.TXT"}, {"CSV (*.csv)", "*.CSV"}};

    QString title;
    QStringList filters;
    ModalDriver<QFileDialog> pick([&](QFileDialog* d) {
        title = d->windowTitle();
        filters = d->nameFilters();
        d->selectFile(QString::fromStdString(dir + "EXPORT.TXT"));
        // accept() is protected in QFileDialog but public in QDialog, hence the cast.
        static_cast<QDialog*>(d)->accept();
    });
    // Returns only after the dialog is closed; pick does its work during this call.
    std::optional<std::string> got = fd.open(dir);
    ASSERT_TRUE(pick.done());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(std::filesystem::path(*got), std::filesystem::path(dir + "EXPORT.TXT"));
    EXPECT_EQ(title, QString::fromUtf8("Datei wählen"));
    ASSERT_EQ(filters.size(), 2);
    // Masks match lower-case names too.
    EXPECT_TRUE(filters[1].contains("*.csv")) << filters[1].toStdString();
    // The dialog leaves the current directory as it was.
    EXPECT_EQ(std::filesystem::current_path(), cwd);

    // pick still exists and its timer still runs, but it has acted once and leaves this second
    // dialog alone.
    ModalDriver<QFileDialog> cancel([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(fd.open(dir + "*.TXT").has_value());
    EXPECT_TRUE(cancel.done());
}

TEST_F(FileDialogTest, SaveAsAddsTheDefaultExtensionToATypedName) {
    XbpFileDialog fd;
    fd.defExtension = "txt";
    ModalDriver<QFileDialog> type([&](QFileDialog* d) {
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        // A name without an extension, as a user would type it over the suggested one.
        d->selectFile("PROJEKT");
        static_cast<QDialog*>(d)->accept();
    });
    std::optional<std::string> got = fd.saveAs(dir + "PROJEKT.TXT");
    ASSERT_TRUE(got.has_value());
    // The extension is added as defExtension spells it, "txt", and not taken from the suggested
    // PROJEKT.TXT.
    EXPECT_EQ(std::filesystem::path(*got), std::filesystem::path(dir + "PROJEKT.txt"));
    EXPECT_FALSE(std::filesystem::exists(*got));  // choosing writes nothing
}

TEST(PrinterTest, AnUnknownPrinterCannotBeOpenedAndHasNoStatus) {
    ensureApplication();
    XbpPrinter p;
    // The name contains a control character, so that no installed printer will match it.
    EXPECT_FALSE(p.create("no such printer \x01"));
    EXPECT_FALSE(p.isCreated());
    EXPECT_EQ(p.status(), XBPPRN_STATUS_NOTAVAILABLE);
    // Depends on the machine: where no printer is installed the loop has nothing to check.
    for (const std::string& name : XbpPrinter::list()) {
        XbpPrinter q;
        EXPECT_TRUE(q.create(name)) << name;
        EXPECT_EQ(q.devName(), name);
    }
}

TEST(PrinterTest, ACancelledPrintDialogGivesNoPrinterAndAcceptedOneGivesOne) {
    ensureApplication();
    XbpPrintDialog pd;
    pd.create();
    pd.title = "Drucken";
    QString seenTitle;
    // Driven through the abstract base class, so the test does not depend on which print dialog Qt
    // puts up.
    ModalDriver<QAbstractPrintDialog> cancel([&](QAbstractPrintDialog* d) {
        seenTitle = d->windowTitle();
        d->reject();
    });
    EXPECT_EQ(pd.display(), nullptr);
    ASSERT_TRUE(cancel.done());
    EXPECT_EQ(seenTitle, "Drucken");

    ModalDriver<QAbstractPrintDialog> ok([](QAbstractPrintDialog* d) { d->accept(); });
    // The caller owns the printer; the null pointer after a cancel is the only sign that none was
    // chosen.
    std::unique_ptr<XbpPrinter> p = pd.display();
    ASSERT_TRUE(ok.done());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isCreated());
    EXPECT_NE(p->qprinter(), nullptr);
}

}  // namespace
}  // namespace pyx::gui::test
