// The main window over seeded bookings (a closed one this morning and one
// running since noon), completed as at the start-up, and the clock buttons
// in each of their states; for a look at how they draw. With --shot FILE the
// main window is saved at its start-up size, with --resized FILE after the
// user widened it, with --tooltip FILE while the pointer rests on the
// clock-in button, with --buttons FILE the button states, with --screen FILE
// the whole screen, and the program ends.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "app/appsys.h"
#include "app/completion.h"
#include "app/mainrefresh.h"
#include "app/mainvars.h"
#include "app/mainwin.h"
#include "app/registerall.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/xbp.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"

using namespace pyx;
using pyx::gui::Point;
using pyx::gui::Size;
using pyx::xb::T;
using pyx::xb::Value;

namespace {

// Friday 15 March 2024, from 14:05 on: the sample always shows the same
// moment, and the time runs on so the tooltip's rest can pass.
class SampleClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return 14 * 3600 + 5 * 60 + started.elapsed() / 1000.0; }
    xb::Date today() override { return xb::makeDate(2024, 3, 15); }
    void sleepHundredths(int) override {}
    QElapsedTimer started;
};

void book(xb::Date day, const char* start, const char* end, double subject) {
    dbe::DBSELECTAREA("ZE");
    ERZEUGZE(0);
    ZE_WRREC(true, {.user = Value(userKZ), .date = Value(day), .start = Value(start),
                    .end = Value(*end ? end : "  "), .subject = Value(subject)});
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
}

void subject(double nr, const char* name) {
    dbe::DBSELECTAREA("BZ");
    dbe::DBAPPEND();
    dbe::fieldPut("NR", Value(nr));
    dbe::fieldPut("BEZ", Value(T(name)));
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
}

void save(QWidget* w, const char* file) {
    if (w && file) w->grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
    const char* shot = nullptr;
    const char* buttons = nullptr;
    const char* screen = nullptr;
    const char* resized = nullptr;
    const char* tooltip = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--shot") == 0) shot = argv[i + 1];
        if (std::strcmp(argv[i], "--buttons") == 0) buttons = argv[i + 1];
        if (std::strcmp(argv[i], "--screen") == 0) screen = argv[i + 1];
        if (std::strcmp(argv[i], "--resized") == 0) resized = argv[i + 1];
        if (std::strcmp(argv[i], "--tooltip") == 0) tooltip = argv[i + 1];
    }
    gui::initApplication(argc, argv);
    static SampleClock sampleClock;
    sampleClock.started.start();
    xb::setClock(&sampleClock);

    // A data directory of its own with the booking and subject tables.
    char dirTemplate[] = "/tmp/pyxmainwinXXXXXX";
    if (!mkdtemp(dirTemplate)) return 1;
    const std::string dir = std::string(dirTemplate) + "/";

    app::declareAppsysVariables();
    app::declareMainVariables();
    app::registerAll();
    c_DatP = dir;
    c_TmpP = dir;
    c_HwID = "WS-07";
    c_UsrID = "SUPV";
    userKZ = UCod(1);
    codDAT = DCOD(xb::today());
    PeriName = "2024";
    AktPeri = true;
    xb::declarePublic("vUserZR", Value("SUPV" + std::string(96, '3')));
    xb::declarePublic("vSysZR", Value("////" + std::string(96, '3')));
    lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
    c_LangDll = "ZELng_DE.DLL";
    LangDllLoad();
    c_AppName = T("Zeit- und Projekterfassung");
    xb::compile("1");
    dbe::SETDELETED(true);
    int area = 0;
    BZ_USE(true, {.cBase = "2024", .nArea = &area});
    subject(12, "Projekt Alpha: Entwurf");
    subject(14, "Kundenbesuch");
    ZE_USE(true, {.cBase = "2024"});
    const xb::Date today = xb::today();
    book(today, "07:30", "12:00", 14);
    book(today, "12:30", "", 12);

    // The main window as the start-up leaves it.
    app::NewForm form(gui::AppDesktop(), nullptr, Point{20, 180}, Size{540, 360}, {}, false);
    form.create();
    gui::SetAppWindow(&form);
    app::MainWindowState state;
    app::completeMainWindow(form, state);

    // The clock buttons in their states.
    gui::XbpDialog states(gui::AppDesktop(), nullptr, Point{600, 180});
    states.clientSize = {400, 132};
    states.setTitle(T("Schaltflächen: normal, Zeiger darüber, gedrückt, gesperrt"));
    states.create();
    struct Face {
        const char* label;
        xb::Value bitmaps;
    };
    const xb::Value start = xb::Value::array({301, 302, 303, {}});
    const xb::Value stop = xb::Value::array({312, 313, 314, 311});
    const char* labels[] = {"normal", "Zeiger darüber", "gedrückt", "gesperrt"};
    std::vector<VykPushButton*> faces;
    for (int i = 0; i < 4; ++i) {
        auto* b = new VykPushButton(states.drawingArea(), nullptr, Point{16 + i * 96, 36}, Size{72, 72},
                                    {i == 3 ? stop : start, "", {}, {}}, true);
        b->create();
        faces.push_back(b);
        auto* l = new gui::XbpStatic(states.drawingArea(), nullptr, Point{4 + i * 96, 10}, Size{96, 20});
        l->caption = Value(T(labels[i]));
        l->options = gui::XBPSTATIC_TEXT_CENTER;
        l->create();
    }
    faces[1]->widget()->setAttribute(Qt::WA_UnderMouse, true);
    static_cast<QPushButton*>(faces[2]->widget())->setDown(true);
    faces[3]->disable();

    if (shot || buttons || screen || resized || tooltip) {
        QTimer::singleShot(800, [&] {
            for (VykPushButton* b : faces) b->invalidateRect();
            QCoreApplication::processEvents();
            save(form.widget(), shot);
            save(states.widget(), buttons);
            if (screen) QGuiApplication::primaryScreen()->grabWindow(0).save(screen);
            // The pointer comes to rest over the clock-in button.
            QWidget* b = form.EZB1->widget();
            QCursor::setPos(b->mapToGlobal(QPoint(b->width() / 2, b->height() / 2)));
        });
        QTimer::singleShot(2800, [&] {
            // The main window with the tip that the tooltip thread put up.
            const QRect r = form.widget()->frameGeometry();
            if (tooltip) QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(tooltip);
            // Widened and heightened by the user: the resize action lays it out.
            QCursor::setPos(0, 0);
            form.setSize({form.currentSize().w + 120, form.currentSize().h + 60});
        });
        QTimer::singleShot(3600, [&] {
            save(form.widget(), resized);
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            std::_Exit(0);
        });
    }
    for (;;) {
        Value mp1, mp2;
        gui::XbpWindow* obj = nullptr;
        const int ev = gui::AppEvent(mp1, mp2, obj);
        if (ev == gui::xbeP_Close && (obj == &form || obj == &states)) break;
        gui::HandleEvent(obj, ev, mp1, mp2);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::_Exit(0);
}
