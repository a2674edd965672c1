#pragma once
// Helpers for tests that drive real toolkit windows on Qt's offscreen platform.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/gui/xbp.h"

namespace pyx::gui::test {

inline void processQtEvents(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Handles every queued toolkit event (bounded, in case handling posts more).
inline void drain() {
    xb::Value a, b;
    XbpWindow* o = nullptr;
    for (int i = 0; i < 1000; ++i) {
        processQtEvents(1);
        if (pendingAppEvents() == 0) break;
        int n = AppEvent(a, b, o, 1);
        HandleEvent(o, n, a, b);
    }
}

// Drops every queued toolkit event without handling it.
inline void discard() {
    xb::Value a, b;
    XbpWindow* o = nullptr;
    processQtEvents(2);
    for (int i = 0; i < 1000 && pendingAppEvents() > 0; ++i) AppEvent(a, b, o, 1);
}

inline bool activate(XbpWindow* w) {
    QWidget* win = w->widget()->window();
    win->activateWindow();
    for (int i = 0; i < 200 && !win->isActiveWindow(); ++i) QCoreApplication::processEvents();
    return win->isActiveWindow();
}

// The next event, skipping those a test does not look at (pointer, focus,
// geometry), or xbe_None after a short wait.
inline int nextEvent(xb::Value& mp1, xb::Value& mp2, XbpWindow*& obj, bool handle = true) {
    for (int i = 0; i < 200; ++i) {
        int n = AppEvent(mp1, mp2, obj, 2);
        if (n == xbe_None) return n;
        switch (n) {
        case xbeM_Motion: case xbeM_Enter: case xbeM_Leave: case xbeP_SetInputFocus: case xbeP_KillInputFocus:
        case xbeP_SetDisplayFocus: case xbeP_KillDisplayFocus: case xbeP_Move: case xbeP_Resize:
            HandleEvent(obj, n, mp1, mp2);
            continue;
        default:
            if (handle) HandleEvent(obj, n, mp1, mp2);
            return n;
        }
    }
    return xbe_None;
}

// What a message box showed.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QWidget* parent = nullptr;
    QWidget* focusBefore = nullptr;
};

// Answers the message boxes that come up while it lives: records each and
// presses the button `choose` picks (by its text; empty: the default button).
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::function<QString(const SeenBox&)> choose = {}) : choose_(std::move(choose)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    std::vector<SeenBox> seen;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == last_) return;
        last_ = box;
        SeenBox s;
        s.title = box->windowTitle();
        s.text = box->text();
        s.icon = box->icon();
        // Captions as the user reads them, without the mark of the access key.
        for (QAbstractButton* b : box->buttons()) s.buttons << b->text().remove('&');
        if (box->defaultButton()) s.defaultButton = box->defaultButton()->text().remove('&');
        s.parent = box->parentWidget();
        seen.push_back(s);
        QString want = choose_ ? choose_(s) : QString();
        QAbstractButton* press = box->defaultButton();
        for (QAbstractButton* b : box->buttons())
            if (!want.isEmpty() && b->text().remove('&') == want) press = b;
        if (want == QStringLiteral("<close>")) {
            box->reject();
            return;
        }
        if (press) press->click();
    }
    std::function<QString(const SeenBox&)> choose_;
    QTimer timer_;
    QMessageBox* last_ = nullptr;
};

class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }
    void TearDown() override {
        SetTimerEvent(0);
        discard();
    }
    // A dialog whose drawing area has the given size, created and shown.
    std::unique_ptr<XbpDialog> makeDialog(Size client, Point pos = {100, 100}, bool visible = true) {
        auto d = std::make_unique<XbpDialog>(AppDesktop(), nullptr, pos);
        d->clientSize = client;
        d->create(nullptr, nullptr, {}, {}, {}, visible);
        return d;
    }
};

}  // namespace pyx::gui::test
