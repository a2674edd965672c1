/*
 * A zero-interval timer looks at the active modal window on each tick, picks an answer by its
 * object name, or its class name if it has none, and queues that answer to run after the tick. The
 * choice box takes another way: a hook records its captions and posts the button press. Tests set
 * the public fields beforehand and read the recorded lists afterwards; both ways run only while
 * events are being served.
 */
#include "support/robot.h"

#include <cstdlib>
#include <filesystem>
#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

#include "dialogs/confirm.h"
#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/xbase/codepage.h"

namespace pyx::test {

Robot::Robot(std::string pdfDir) : pdfDir_(std::move(pdfDir)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
    setSicherHook([this](const std::vector<gui::XbpPushButton*>& bs) {
        std::vector<std::string> caps;
        for (auto* b : bs) {
            std::string c = b->caption.isText() ? xb::cp850ToUtf8(b->caption.str()) : std::string();
            std::erase(c, '~');
            caps.push_back(c);
        }
        choices.push_back(caps);
        if (!bs.empty()) shoot(bs[0]->widget()->window(), "choice");
        // Without a queued answer the last button is pressed: with answers {1} and two boxes of
        // three buttons, the first gets button 1 and the second button 3. A number outside the
        // range is used up but presses nothing.
        const int n = answers.empty() ? int(bs.size()) : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (n >= 1 && n <= int(bs.size())) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, bs[size_t(n - 1)]);
    });
}

Robot::~Robot() {
    // The hook captures this, so it must be gone before the object is.
    setSicherHook({});
    if (const char* dir = std::getenv("PYX_PRINT_SHOTS"); dir && *dir)
        for (const std::string& p : pdfs) {
            // The error code keeps a failed copy, such as a PDF that was never written, from
            // throwing out of the destructor.
            std::error_code ec;
            std::filesystem::copy_file(p, std::string(dir) + p.substr(p.find_last_of('/')),
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
}

// Splits at the last slash: "/tmp/a/x.pdf" gives the directory "/tmp/a/" and the name "x.pdf".
// Without a slash the whole path is the name.
void Robot::answerFileDialog(QFileDialog* fd, const std::string& path) {
    const auto slash = path.find_last_of('/');
    fd->setDirectory(QString::fromStdString(path.substr(0, slash + 1)));
    const QString name = QString::fromStdString(path.substr(slash + 1));
    fd->selectFile(name);
    if (auto* edit = fd->findChild<QLineEdit*>()) edit->setText(name);
    // accept() is protected in QFileDialog but public in QDialog; being virtual, the call still
    // reaches the file dialog's own version.
    static_cast<QDialog*>(fd)->accept();
}

void Robot::tick() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    QString name = w->objectName();
    if (name.isEmpty()) name = w->metaObject()->className();
    // Handled ahead of the pyxRobot mark, because this window has to be looked at on every tick,
    // not once.
    if (name == "llProgress") {
        if (auto* bar = w->findChild<QProgressBar*>()) {
            if (progress.empty() || progress.back() != bar->value()) progress.push_back(bar->value());
            if (cancelAt >= 0 && bar->value() >= cancelAt) {
                // Reset first so Cancel is pressed once. With cancelAt 50 and values 40 then 60,
                // the press comes at 60.
                cancelAt = -1;
                if (auto* b = w->findChild<QPushButton*>("llProgressCancel")) b->click();
            }
        }
        return;
    }
    if (w->property("pyxRobot").toBool()) return;
    // The mark stays on the widget, so the next tick does not record and answer the same window
    // again.
    w->setProperty("pyxRobot", true);
    windows.push_back(name.toStdString());
    {
        std::string shot = name.toStdString();
        // Unnamed message boxes share one class name, so the title is added to tell their shots
        // apart: "Error 12" gives "QMessageBoxError12".
        if (auto* box = qobject_cast<QMessageBox*>(w))
            for (QChar c : box->windowTitle())
                if (c.isLetterOrNumber()) shot += c.unicode() < 128 ? char(c.unicode()) : '_';
        shoot(w, shot);
    }
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
        QAbstractButton* b = box->defaultButton();
        if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
        if (b) QTimer::singleShot(0, b, [b] { b->click(); });
    } else if (name == "llDesigner") {
        QTimer::singleShot(0, w, [this, w] {
            if (inDesigner) inDesigner();
            if (saveDesign)
                if (auto* b = w->findChild<QPushButton*>("llSave")) b->click();
            if (auto* b = w->findChild<QPushButton*>("llCloseDesigner")) b->click();
        });
    } else if (name == "llPreview") {
        QTimer::singleShot(0, w, [w] {
            if (auto* b = w->findChild<QPushButton*>("llSavePdf")) b->click();
            if (auto* b = w->findChild<QPushButton*>("llClose")) b->click();
        });
    } else if (name == "llPdfDialog") {
        auto* fd = qobject_cast<QFileDialog*>(w);
        // Static, so the numbers run on across Robots of one process and a later one does not
        // reuse a file name.
        static int serial = 0;
        // Joined without a separator, so pdfDir_ has to end in a slash.
        const std::string path = pdfDir_ + "out" + std::to_string(++serial) + ".pdf";
        pdfs.push_back(path);
        QTimer::singleShot(0, fd, [fd, path] { answerFileDialog(fd, path); });
    } else if (name == "llFileDialog") {
        auto* fd = qobject_cast<QFileDialog*>(w);
        const std::string path = fileChoice;
        QTimer::singleShot(0, fd, [fd, path] {
            if (path.empty()) {
                fd->reject();
            } else {
                answerFileDialog(fd, path);
            }
        });
    } else if (name == "llFirstPlace") {
        auto* d = qobject_cast<QDialog*>(w);
        QTimer::singleShot(0, d, [d] { d->accept(); });
    } else if (name == "llPrintOptions") {
        auto* d = qobject_cast<QDialog*>(w);
        const int index = destination;
        QTimer::singleShot(0, d, [d, index] {
            if (auto* c = d->findChild<QComboBox*>("llDest")) c->setCurrentIndex(index);
            d->accept();
        });
    }
}

void Robot::shoot(QWidget* w, const std::string& name) {
    const char* dir = std::getenv("PYX_PRINT_SHOTS");
    if (!dir || !*dir) return;
    // Shared by the whole process: a second window of the same name is not grabbed, even under
    // another Robot.
    static std::set<std::string> taken;
    if (!taken.insert(name).second) return;
    w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

}  // namespace pyx::test
