#pragma once
// Real toolkit windows on Qt's offscreen platform for the window-class tests.
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

namespace pyx::test {

inline void processQtEvents(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Drops the toolkit events the windows queued.
inline void discardEvents() {
    xb::Value a, b;
    gui::XbpWindow* o = nullptr;
    processQtEvents(2);
    for (int i = 0; i < 1000 && gui::pendingAppEvents() > 0; ++i) gui::AppEvent(a, b, o, 1);
}

// Answers the message boxes that come up while it lives: records title and
// text of each and presses its default button.
class BoxAnswerer {
public:
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon;
    };
    // press: the button to press; none: the default button.
    explicit BoxAnswerer(QMessageBox::StandardButton press = QMessageBox::NoButton) : press_(press) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    std::vector<Seen> seen;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == last_) return;
        last_ = box;
        seen.push_back({box->windowTitle(), box->text(), box->icon()});
        QAbstractButton* b = press_ != QMessageBox::NoButton ? box->button(press_) : box->defaultButton();
        if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
        if (b) b->click();
    }
    QMessageBox::StandardButton press_;
    QTimer timer_;
    QMessageBox* last_ = nullptr;
};

class UiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }
    void TearDown() override { discardEvents(); }
    std::unique_ptr<gui::XbpDialog> makeDialog(gui::Size client, bool visible = true) {
        auto d = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 100});
        d->clientSize = client;
        d->create(nullptr, nullptr, {}, {}, {}, visible);
        return d;
    }
    // A pane of the given size inside a dialog: the parent area the tests resize.
    gui::XbpStatic* makePane(gui::XbpDialog& d, gui::Size s) {
        auto* p = new gui::XbpStatic(d.drawingArea(), nullptr, gui::Point{0, 0}, s);
        p->create();
        return p;
    }
};

}  // namespace pyx::test
