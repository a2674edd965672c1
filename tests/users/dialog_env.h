#pragma once
// Driving the selection dialogs on Qt's offscreen platform: steps that run
// inside a dialog's own event loop one after the other, message boxes
// answered and recorded, pictures of the windows.
#include <filesystem>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/gui/app.h"
#include "platform/gui/xbp.h"
#include "support/answered_boxes.h"
#include "support/posted_steps.h"
#include "users_env.h"

namespace pyx::test {

// Steps run when the dialog's loop takes their event; the next one is
// posted after a step ran, so it sees the events the step caused.
using Steps = PostedSteps;

// Answers the message boxes shown while it lives, recording title and text.
class Boxes {
public:
    std::vector<std::string> titles, texts;

private:
    AnsweredBoxes answer_{[this](const gui::test::SeenBox& s) {
                              titles.push_back(xb::utf8ToCp850(s.title.toStdString()));
                              texts.push_back(xb::utf8ToCp850(s.text.toStdString()));
                              return QString();
                          },
                          AnsweredBoxes::NoDefault::Accept};
};

inline void press(gui::XbpPushButton* b) {
    if (b->activate) b->activate({}, {}, b);
}
inline void postKey(gui::XbpWindow* to, int key) { gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(key), {}, to); }

// Saves a picture of the window to <build>/screenshots/<name>.png.
inline void shoot(gui::XbpWindow* w, const std::string& name) {
    const std::string dir = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    QCoreApplication::processEvents();
    w->widget()->window()->grab().save(QString::fromStdString(dir + "/" + name + ".png"));
}

inline std::string variableText(const char* name) {
    xb::Value v;
    xb::getVariable(name, v);
    return v.isText() ? v.str() : std::string();
}

}  // namespace pyx::test
