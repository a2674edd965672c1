#include "platform/gui/help.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/window_p.h"
#include "platform/lang/lang.h"

namespace pyx::gui {

namespace fs = std::filesystem;

namespace {
std::mutex gMu;
std::string gRoot;
std::vector<XbpHelpLabel*> gScopes;  // GUI thread only

// The window's title names the book and the page shown ("PYX-Hilfe – Periode
// wechseln"), so the user sees where F1 led; the page's own title begins with
// the program's name, which the book's title already holds.
QString titleFor(const std::string& book, const QString& pageTitle) {
    QString page = pageTitle.trimmed();
    const QString dash = QStringLiteral(" \u2013 ");
    if (const int at = page.indexOf(dash); at >= 0 && at < 12) page = page.mid(at + dash.size());
    return page.isEmpty() ? detail::qt(book) : detail::qt(book) + dash + page;
}

// Over the window the help was asked from, wholly on that window's screen:
// a help opened from a window low on the screen must not hang below it.
void placeOnScreen(QWidget* top) {
    QWidget* from = QApplication::activeWindow();
    if (from == top) from = nullptr;
    QScreen* screen = from ? from->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    // The frame the window manager adds is not known before the first show:
    // keep room for a title bar and borders.
    const QSize frame(top->width() + 16, top->height() + 40);
    QPoint at = from ? from->frameGeometry().topLeft() + QPoint(40, 40) : avail.center() - QPoint(frame.width(), frame.height()) / 2;
    at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - frame.height())));
    top->move(at);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A topic names a page by itself: no separators, no "..".
bool safeName(const std::string& s) {
    return !s.empty() && s.find('/') == std::string::npos && s.find('\\') == std::string::npos &&
           s.find("..") == std::string::npos;
}

// The file in dir whose name matches without regard to case.
std::string findNoCase(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return {};
    const std::string want = lower(name);
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec) && lower(e.path().filename().string()) == want) return e.path().string();
    return {};
}
}  // namespace

std::string helpRoot() {
    {
        std::lock_guard lock(gMu);
        if (!gRoot.empty()) return gRoot;
    }
    if (const char* r = std::getenv("PYX_RESOURCES"); r && *r) return (fs::path(r) / "help").string();
    std::string lang = lang::languageDir();
    while (!lang.empty() && lang.back() == '/') lang.pop_back();
    return (fs::path(lang).parent_path() / "help").string();
}

void setHelpRoot(std::string dir) {
    std::lock_guard lock(gMu);
    gRoot = std::move(dir);
}

struct XbpHelp::Window {
    QWidget* top = nullptr;
    QTextBrowser* browser = nullptr;
};

XbpHelp::XbpHelp(std::string file, std::string t) : helpFile(std::move(file)), title(std::move(t)) {}

XbpHelp::~XbpHelp() {
    if (win_) {
        Window* w = win_;
        onGui([w] { delete w->top; });
        delete win_;
    }
}

std::string XbpHelp::bookDir() const {
    std::string book = helpFile;
    for (char& c : book)
        if (c == '\\') c = '/';
    book = fs::path(book).stem().string();
    if (!safeName(book)) return {};
    const fs::path root = helpRoot();
    // The book in the program's language, else the German one, else a book
    // directly below the root.
    std::string code = lang::codeOfLibrary(lang::currentLibrary());
    if (code.empty()) code = lang::kFallbackCode;
    std::vector<fs::path> places{root / code};
    if (code != lang::kFallbackCode) places.push_back(root / lang::kFallbackCode);
    places.push_back(root);
    for (const fs::path& at : places) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(at, ec))
            if (e.is_directory(ec) && lower(e.path().filename().string()) == lower(book)) return e.path().string();
    }
    return {};
}

std::string XbpHelp::pageOf(const std::string& topic) const {
    std::string dir = bookDir();
    // "page.htm#part" names a place inside a page: the file is the page.
    std::string name = topic.substr(0, topic.find('#'));
    if (dir.empty() || !safeName(name)) return {};
    if (lower(fs::path(name).extension().string()) != ".html" && lower(fs::path(name).extension().string()) != ".htm")
        name += ".html";
    return findNoCase(dir, name);
}

QWidget* XbpHelp::window() const { return win_ ? win_->top : nullptr; }

bool XbpHelp::showHelp(const std::string& topic) {
    std::string page = pageOf(topic);
    const bool found = !page.empty();
    if (!found) {
        std::string dir = bookDir();
        page = dir.empty() ? std::string() : findNoCase(dir, "index.html");
    }
    shown_ = page;
    onGui([&] {
        if (!win_) win_ = new Window;
        if (!win_->top) {
            win_->top = new QWidget(nullptr, Qt::Window);
            win_->top->setProperty(kHelpWindowProperty, true);
            win_->top->resize(640, 480);
            auto* lay = new QVBoxLayout(win_->top);
            lay->setContentsMargins(0, 0, 0, 0);
            win_->browser = new QTextBrowser(win_->top);
            win_->browser->setOpenLinks(true);
            lay->addWidget(win_->browser);
            // Esc closes the help as its close box does.
            QWidget* top = win_->top;
            auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), top);
            QObject::connect(esc, &QShortcut::activated, top, [top] { top->close(); });
            QTextBrowser* browser = win_->browser;
            const std::string book = title;
            QObject::connect(browser, &QTextBrowser::sourceChanged, top,
                             [top, browser, book] { top->setWindowTitle(titleFor(book, browser->documentTitle())); });
        }
        win_->top->setWindowTitle(detail::qt(title));
        if (!win_->top->isVisible()) placeOnScreen(win_->top);
        if (!page.empty()) {
            QUrl url = QUrl::fromLocalFile(QString::fromStdString(page));
            if (found && topic.find('#') != std::string::npos)
                url.setFragment(QString::fromStdString(topic.substr(topic.find('#') + 1)));
            win_->browser->setSource(url);
            win_->top->setWindowTitle(titleFor(title, win_->browser->documentTitle()));
        }
        else win_->browser->setPlainText(QStringLiteral("?"));
        win_->top->show();
        win_->top->raise();
        win_->top->activateWindow();
    });
    return found;
}

bool showHelpFor(XbpWindow* w) {
    XbpHelpLabel* label = nullptr;
    for (XbpWindow* at = w; at && !label; at = at->parent()) label = at->helpLink;
    if (!label && !gScopes.empty()) label = gScopes.back();
    // A dialog without a page of its own shows the page of the window it
    // was opened from.
    for (XbpWindow* top = w; top && !label; top = top->owner()) {
        while (top->parent() && !top->isTopLevel()) top = top->parent();
        for (XbpWindow* at = top->owner(); at && !label; at = at->parent()) label = at->helpLink;
    }
    if (!label) return false;
    XbpHelp* help = label->helpObject;
    if (!help)
        if (XbpDialog* d = parentDialog(w)) help = d->helpObject;
    return help && help->showHelp(label->topic);
}

HelpScope::HelpScope(XbpHelpLabel* label) {
    onGui([label] { gScopes.push_back(label); });
}

HelpScope::~HelpScope() {
    onGui([] {
        if (!gScopes.empty()) gScopes.pop_back();
    });
}

}  // namespace pyx::gui
