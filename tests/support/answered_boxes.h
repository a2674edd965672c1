#pragma once
// Answers every message box that comes up while it lives, records it and
// presses the button choose picks (by text; empty: the default button; a
// box without one is rejected, accepted or left as it is, as made). Boxes
// may reuse one address, so each is marked when answered.
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "support/guitest.h"

namespace pyx::test {

class AnsweredBoxes {
public:
    enum class NoDefault { Reject, Accept, Leave };
    explicit AnsweredBoxes(std::function<QString(const gui::test::SeenBox&)> choose = {},
                           NoDefault noDefault = NoDefault::Reject)
        : choose_(std::move(choose)), noDefault_(noDefault) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    std::vector<gui::test::SeenBox> seen;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("boxAnswered").toBool()) return;
        box->setProperty("boxAnswered", true);
        gui::test::SeenBox s;
        s.title = box->windowTitle();
        s.text = box->text();
        s.icon = box->icon();
        // Captions as the user reads them, without the mark of the access key.
        for (QAbstractButton* b : box->buttons()) s.buttons << b->text().remove('&');
        if (box->defaultButton()) s.defaultButton = box->defaultButton()->text().remove('&');
        seen.push_back(s);
        const QString want = choose_ ? choose_(s) : QString();
        QAbstractButton* press = box->defaultButton();
        for (QAbstractButton* b : box->buttons())
            if (!want.isEmpty() && b->text().remove('&') == want) press = b;
        if (press)
            press->click();
        else if (noDefault_ == NoDefault::Accept)
            box->accept();
        else if (noDefault_ == NoDefault::Reject)
            box->reject();
    }
    std::function<QString(const gui::test::SeenBox&)> choose_;
    NoDefault noDefault_;
    QTimer timer_;
};

}  // namespace pyx::test
