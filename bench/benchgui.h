#pragma once
// For the benchmarks that print into the report layer's preview.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace benchdata {

// Closes each preview as soon as it stands, so a print into the preview
// returns without a hand at the keyboard.
inline void closePreviews() {
    static QTimer* t = [] {
        auto* timer = new QTimer;
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w->objectName() == "llPreview")
                if (auto* b = w->findChild<QPushButton*>("llClose")) b->click();
        });
        timer->start();
        return timer;
    }();
    (void)t;
}

}  // namespace benchdata
