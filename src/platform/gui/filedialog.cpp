/*
 * Shows a Qt file dialog set up from the public members and returns the chosen paths. open(),
 * openMany() and saveAs() differ only in the flags they pass to run(), which builds a new dialog
 * for each call, so changed settings count from the next call. Shown texts are converted from code
 * page 850, while paths keep the file system's encoding. An empty list from run() means the dialog
 * was cancelled.
 */
#include "platform/gui/filedialog.h"

#include <filesystem>

#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QWidget>

#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/codepage.h"

namespace pyx::gui {

namespace {
QString qtText(const std::string& cp850) { return QString::fromStdString(xb::cp850ToUtf8(cp850)); }
QString qtPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The masks of one entry in their own, lower and upper case: the toolkit
// matches file names without regard to case, the file system does not.
QString patterns(const std::string& masks) {
    // For "*.Txt;*.doc" the result is "*.Txt *.txt *.TXT *.doc *.DOC"; variants that are already
    // listed are left out.
    QStringList out;
    for (const QString& m : qtText(masks).split(QRegularExpression("[;, ]+"), Qt::SkipEmptyParts))
        for (const QString& v : {m, m.toLower(), m.toUpper()})
            if (!out.contains(v)) out << v;
    return out.join(' ');
}

// The owner is preferred to the parent. A window that is gone, is the desktop or has no widget is
// passed over, and with neither usable the dialog has no parent.
QWidget* parentWidget(XbpWindow* owner, XbpWindow* parent) {
    for (XbpWindow* w : {owner, parent})
        if (w && isLive(w) && !w->isDesktop() && w->widget()) return w->widget()->window();
    return nullptr;
}
}  // namespace

XbpFileDialog::XbpFileDialog(XbpWindow* parent, XbpWindow* owner, std::optional<Point>)
    : parent_(parent), owner_(owner) {}

XbpFileDialog& XbpFileDialog::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point>) {
    // A null argument keeps the window given to the constructor.
    if (parent) parent_ = parent;
    if (owner) owner_ = owner;
    return *this;
}

std::optional<std::string> XbpFileDialog::open(const std::string& defaultFile) {
    auto r = run(false, false, defaultFile);
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::vector<std::string> XbpFileDialog::openMany(const std::string& defaultFile) {
    return run(false, true, defaultFile);
}

std::optional<std::string> XbpFileDialog::saveAs(const std::string& defaultFile) {
    auto r = run(true, false, defaultFile);
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::vector<std::string> XbpFileDialog::run(bool save, bool many, const std::string& defaultFile) {
    return onGui([&] {
        std::error_code ec;
        // With an error code a failure does not throw but leaves cwd empty, and the restore at the
        // end is then skipped.
        const std::filesystem::path cwd = std::filesystem::current_path(ec);

        QFileDialog dlg(parentWidget(owner_, parent_));
        // Our own dialog, not the desktop's: the same everywhere, and it runs
        // in the program's event loop.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setOption(QFileDialog::HideNameFilterDetails);
        if (!title.empty()) dlg.setWindowTitle(qtText(title));
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving accepts a name that does not exist yet. Opening several files requires existing
        // ones whatever validatePath says.
        if (save)
            dlg.setFileMode(QFileDialog::AnyFile);
        else
            dlg.setFileMode(many ? QFileDialog::ExistingFiles
                                 : (validatePath ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
        if (!defExtension.empty()) {
            std::string ext = defExtension;
            // Both ".txt" and "txt" are accepted as the setting.
            if (ext.front() == '.') ext.erase(0, 1);
            dlg.setDefaultSuffix(qtText(ext));
        }

        // The default: a directory, a file name, a mask, or a directory with one of them.
        QString def = qtPath(defaultFile).replace('\\', '/');
        QString dir, name;
        // The part up to the last slash is the directory: "data\*.txt" gives "data/" and "*.txt".
        // Without a slash the whole text is the name, so a directory must end in one.
        const int slash = def.lastIndexOf('/');
        if (slash >= 0) {
            dir = def.left(slash + 1);
            name = def.mid(slash + 1);
        } else {
            name = def;
        }
        if (dir.isEmpty()) dir = QString::fromStdString(cwd.string());
        dlg.setDirectory(dir);

        QStringList filters;
        // A mask becomes the first filter, which is the one active at the start, and is cleared so
        // that it is not preselected as a file name.
        if (name.contains('*') || name.contains('?')) {
            filters << QString("%1 (%2)").arg(name, patterns(name.toStdString()));
            name.clear();
        }
        for (const auto& [desc, masks] : fileFilters)
            filters << QString("%1 (%2)").arg(qtText(desc), patterns(masks));
        if (!filters.isEmpty()) dlg.setNameFilters(filters);
        if (!name.isEmpty()) dlg.selectFile(name);

        std::vector<std::string> out;
        // The selection is read only after acceptance, as selectedFiles() can hold entries in a
        // cancelled dialog too.
        if (dlg.exec() == QDialog::Accepted)
            for (const QString& f : dlg.selectedFiles()) out.push_back(QFile::encodeName(f).toStdString());
        // Runs after a cancel as well; a failure to change back is ignored and the chosen paths
        // are still returned.
        if (restoreDir && !cwd.empty()) std::filesystem::current_path(cwd, ec);
        return out;
    });
}

}  // namespace pyx::gui
