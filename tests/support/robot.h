#pragma once
// Drives the windows of a print while it lives, on Qt's offscreen platform:
// the program's choice box (buttons pressed by number), the report
// generator's designer (saved and closed), file dialog, print options,
// progress box (values recorded, Cancel pressed on request), preview (saved
// as PDF, then closed) and message boxes (recorded, answered with their
// default button).
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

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
#include <QTimer>

#include "dialogs/confirm.h"
#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/xbase/codepage.h"

namespace pyx::test {

class Robot {
public:
    struct Box {
        std::string title, text;
    };
    explicit Robot(std::string pdfDir);
    ~Robot();

    std::deque<int> answers;                        // choice box buttons, by number
    std::vector<std::vector<std::string>> choices;  // captions of each choice box shown
    std::vector<std::string> windows;               // modal windows in the order they came
    std::vector<Box> boxes;
    std::vector<int> progress;                      // progress values, changes only
    std::vector<std::string> pdfs;                  // PDFs saved from previews
    int cancelAt = -1;                              // press Cancel at this progress value
    std::string fileChoice;                         // the file dialog's answer ("": cancel)
    int destination = 0;                            // print options: index of the destination
    std::function<void()> inDesigner;               // runs while the designer is open
    bool saveDesign = true;

private:
    static void answerFileDialog(QFileDialog* fd, const std::string& path);
    void tick();
    // With PYX_PRINT_SHOTS naming a directory, each window is grabbed there once.
    static void shoot(QWidget* w, const std::string& name);

    std::string pdfDir_;
    QTimer timer_;
};

}  // namespace pyx::test
