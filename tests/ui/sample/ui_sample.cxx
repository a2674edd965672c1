// A wizard with an anchored label, entry fields and a progress bar, and the
// busy window half-way, drawn for screenshots: --wizard FILE --busy FILE.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstring>

#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/controls.h"
#include "platform/xbase/codepage.h"
#include "ui/busy.h"
#include "ui/progressbar.h"
#include "ui/wizard.h"

using namespace pyx;
using namespace pyx::gui;

int main(int argc, char** argv) {
    const char* wizShot = nullptr;
    const char* busyShot = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--wizard") == 0) wizShot = argv[i + 1];
        if (std::strcmp(argv[i], "--busy") == 0) busyShot = argv[i + 1];
    }
    initApplication(argc, argv);

    VykWizDlg wiz(AppDesktop(), nullptr, Point{20, 250});
    wiz.create();
    wiz.Titel->setCaption(xb::T("Buchung aufteilen"));
    wiz.Subtitel->setData(xb::Value(xb::T("Die Dauer auf zwei Projekte verteilen")));
    auto* da = wiz.drawingArea();
    auto [low, high] = wiz.free();
    auto* label = new VykXbpStatic(da, nullptr, Point{20, high - 40}, Size{120, 20});  // beside the field
    label->caption = xb::Value(xb::T("Beginn:"));
    label->topBound = false;
    label->bottomBound = true;  // keeps its distance to the bottom, under the band
    label->create();
    auto* field = new XbpSLE(da, nullptr, Point{150, high - 40}, Size{80, 22});
    field->create();
    field->setData(xb::Value("08:30"));
    auto* bar = new ProgressBar(da, nullptr, Point{20, low + 20}, Size{302, 20});
    bar->color = GRA_CLR_DARKGREEN;
    bar->create();
    bar->increment(xb::Value(60));
    wiz.show();

    InArb busy(&wiz, &wiz);
    busy.create();
    busy.start(xb::T("Export der Buchungen"), {}, 0);

    bool saved = true;
    QTimer::singleShot(300, [&] {
        busy.zeige({}, xb::T("Satz 120 von 240"), xb::Value(0.5));
        QApplication::processEvents();
        if (wizShot) saved = wiz.widget()->window()->grab().save(QString::fromLocal8Bit(wizShot)) && saved;
        if (busyShot) saved = busy.widget()->window()->grab().save(QString::fromLocal8Bit(busyShot)) && saved;
        bar->destroy();
        PostAppEvent(xbeP_Quit);
    });
    xb::Value mp1, mp2;
    XbpWindow* obj = nullptr;
    for (int n = 0; n != xbeP_Quit;) {
        n = AppEvent(mp1, mp2, obj);
        HandleEvent(obj, n, mp1, mp2);
    }
    return saved ? 0 : 1;
}
