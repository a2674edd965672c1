// Where default projects are, which printers there are, texts and owners.
#include <QApplication>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/gui/app.h"
#include "platform/gui/handles.h"
#include "platform/gui/window.h"
#include "platform/lang/lang.h"
#include "platform/report/internal.h"
#include "platform/xbase/atomicfile.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/resources.h"

namespace fs = std::filesystem;

namespace pyx::ll {

namespace {
// Locates default report projects, copies them to where they are wanted, names the printers and
// provides owner windows, texts and message boxes for dialogs. A directory set by the program wins
// over the searched one, and the lookup and copy functions go through the same choice. That
// setting is the state shared here, guarded by the mutex.
std::mutex gMu;
// Empty means that no directory was set, so setting an empty one brings the search back.
std::string gDir;

std::string searchDir() {
    if (std::string dir = xb::resourceDir("reports"); !dir.empty()) return dir;
    std::error_code ec;
    // The last resort is relative to the working directory and is not tested for existence.
    return (fs::current_path(ec) / "resources" / "reports").string();
}

bool pdfPrinterOn() {
    const char* off = std::getenv("PYX_NO_PDF_PRINTER");
    // Only the exact value "1" turns the PDF entry off; unset or "0" leaves it on.
    return !(off && std::string(off) == "1");
}
}  // namespace

std::string llReportsDir() {
    {
        // The lock covers just the copy of the setting and is released before the directory
        // search.
        std::lock_guard lock(gMu);
        if (!gDir.empty()) return gDir;
    }
    return searchDir();
}

void llSetReportsDir(std::string dir) {
    std::lock_guard lock(gMu);
    gDir = std::move(dir);
}

std::string llDefaultProject(const std::string& fileName) {
    // Any directory in the name is dropped, so only the reports directory itself is searched.
    // Upper case on both sides lets "LIST.PRJ" find "list.prj".
    std::string name = fs::path(fileName).filename().string();
    if (name.empty() || name == "." || name == "..") return {};
    std::string want = xb::upperName(name);
    std::error_code ec;
    // If the directory cannot be opened, the loop has no entries and the result is empty.
    for (const auto& e : fs::directory_iterator(llReportsDir(), ec)) {
        if (!e.is_regular_file(ec)) continue;
        if (xb::upperName(e.path().filename().string()) == want) return e.path().string();
    }
    return {};
}

bool llCopyDefaultProject(const std::string& target) {
    std::error_code ec;
    // A target with content is left alone and counts as success; an empty one is filled like a
    // missing one.
    if (fs::exists(target, ec) && fs::file_size(target, ec) > 0) return true;
    std::string src = llDefaultProject(target);
    if (src.empty()) return false;
    std::ifstream in(src, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return false;
    // The copy gets the permissions of the shipped project, as a file copy would.
    const auto srcPerms = fs::status(src, ec).permissions();
    if (ec) return false;
    // The mask keeps the permission bits and drops the file type: a source with 0644 gives a copy
    // created with 0644.
    return bool(xb::writeAtomically(target, text, xb::FileMode{.created = mode_t(srcPerms) & 07777}));
}

std::vector<std::string> llPrinterNames() {
    return gui::onGui([] {
        std::vector<std::string> out;
        for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(n.toStdString());
        // Added last, so the system's printers come first in the list.
        if (pdfPrinterOn()) out.push_back(LL_PDF_PRINTER);
        return out;
    });
}

std::string llDefaultPrinterName() {
    return gui::onGui([] {
        // Tried in order: the system default, the first printer available, the PDF entry, and
        // finally an empty name, which llHasDefaultPrinter reads as none.
        QString def = QPrinterInfo::defaultPrinterName();
        if (!def.isEmpty()) return def.toStdString();
        QStringList all = QPrinterInfo::availablePrinterNames();
        if (!all.isEmpty()) return all.front().toStdString();
        return pdfPrinterOn() ? std::string(LL_PDF_PRINTER) : std::string();
    });
}

bool llHasDefaultPrinter() { return !llDefaultPrinterName().empty(); }

namespace detail {

QWidget* ownerWidget(int hWnd) {
    // Zero stands for the application window. The result is the top-level window around the
    // widget, or null if there is no usable one.
    gui::XbpWindow* w = hWnd ? gui::windowFromValue(xb::Value(hWnd)) : gui::SetAppWindow();
    if (!w || !gui::isLive(w) || w->isDesktop() || !w->widget()) return nullptr;
    return w->widget()->window();
}

std::string llText(const char* key, const char* fallback) {
    std::string t = lang::text(key);
    // Only the looked-up text is converted from code page 850; the fallback is returned as given
    // and so must already be UTF-8.
    return t.empty() ? std::string(fallback) : xb::cp850ToUtf8(t);
}

void message(QWidget* owner, const std::string& utf8, const std::string& title) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(utf8), QMessageBox::Ok,
                    owner);
    box.setObjectName("llMessage");
    // Blocks until the user closes the box.
    box.exec();
}

}  // namespace detail
}  // namespace pyx::ll
