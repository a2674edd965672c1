// A sample window with the gradient toolbar, the plain-colour toolbar of the
// main window, the date field with its calendar open and the user-id field.
// With --shot FILE it saves a picture of the window and with --screen FILE
// one of the whole screen (the calendar drops down over the window), then
// ends; otherwise it runs until the window is closed.
#include <cstring>
#include <string>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "platform/gui/xbp.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "ui/datesle.h"
#include "ui/toolbar.h"
#include "ui/uidsle.h"

using namespace pyx;
using namespace pyx::gui;
using pyx::xb::T;
using pyx::xb::Value;

namespace {
// The main toolbar's buttons: 48 x 48 pictures from the program's bitmaps
// (nothing is drawn for a picture that is missing).
ToolbarElements mainElements() {
    auto b = [](int id, const char* tip) { return ToolbarElement{{id, id + 1, id + 2, 0}, T(tip), {}, true}; };
    const ToolbarElement sep = ToolbarElement::separator();
    return {b(201, "Zeiterfassung"), sep, b(205, "Tagesbericht"), b(209, "Wochenbericht"), b(213, "Monatsbericht"),
            b(217, "Buchungsprotokoll"), sep, b(221, "Projektbericht"), b(225, "Anwesenheitsliste"), sep,
            b(231, "Antrag senden"), b(234, "Nachricht senden"), sep, b(228, "Benutzer wechseln")};
}

XbpStatic* label(XbpWindow* parent, Point pos, const char* text) {
    auto* s = new XbpStatic(parent, nullptr, pos, Size{70, 22});
    s->caption = Value(T(text));
    s->options = XBPSTATIC_TEXT_VCENTER;
    s->create();
    return s;
}
}  // namespace

int main(int argc, char** argv) {
    const char* shot = nullptr;
    const char* screen = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--shot") == 0) shot = argv[i + 1];
        if (std::strcmp(argv[i], "--screen") == 0) screen = argv[i + 1];
    }
    initApplication(argc, argv);
    xb::setDateFormat("dd.mm.yyyy");

    XbpDialog dlg(AppDesktop(), nullptr, Point{40, 200});
    dlg.clientSize = {660, 300};
    dlg.taskList = true;
    dlg.setTitle(T("Beispiel: Symbolleisten und Datumsfeld"));
    dlg.setPresParam({{XBP_PP_COMPOUNDNAME, Value("8.Arial")}});
    dlg.create();
    XbpIWindow* da = dlg.drawingArea();

    // The gradient look along the top of the window.
    VYKsymbolleiste gradient(&dlg, Value(), mainElements(), 56, 48);
    gradient.create();

    // The main window's look on a pane below it.
    auto* pane = new XbpStatic(da, nullptr, Point{0, 300 - 56 - 70}, Size{660, 60});
    pane->create();
    VYKsymbolleiste plain(pane, Value(), mainElements(), 56, 48,
                          ToolbarLook(PresParams{{XBP_PP_BGCLR, Value(GraMakeRGBColor(240, 240, 240))}}));
    plain.nLinienFarbe = 0;
    plain.create();

    label(da, Point{16, 120}, "Datum:");
    auto* date = new DTpSLE(da, nullptr, Point{90, 120}, Size{90, 22});
    date->create();
    date->setData(Value(xb::dtoc(xb::makeDate(2026, 12, 16))));
    label(da, Point{16, 86}, "Benutzer:");
    auto* uid = new UIdSLE(da, nullptr, Point{90, 86}, Size{90, 22});
    uid->bufferLength = 4;
    uid->create();
    uid->setData(Value("SUPV"));

    dlg.show();
    SetAppWindow(&dlg);
    bool done = false;
    dlg.close = [&](const Value&, const Value&, XbpWindow*) { done = true; };

    // Open the calendar as F4 in the field does; take the pictures once it is down.
    QTimer::singleShot(400, [&] {
        SetAppFocus(date);
        PostAppEvent(xbeP_Keyboard, Value(xbeK_F4), {}, date);
    });
    if (shot || screen) {
        QTimer::singleShot(1400, [&] {
            if (screen) QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(screen));
            if (shot) {
                QWidget* w = dlg.widget()->window();
                QGuiApplication::primaryScreen()
                    ->grabWindow(0, w->frameGeometry().x(), w->frameGeometry().y(), w->frameGeometry().width(),
                                 w->frameGeometry().height())
                    .save(QString::fromLocal8Bit(shot));
            }
            PostAppEvent(DTP_EVENT_CANCEL1);
            done = true;
            PostAppEvent(xbeP_Close, {}, {}, &dlg);
        });
    }
    Value mp1, mp2;
    XbpWindow* obj = nullptr;
    while (!done) {
        const int ev = AppEvent(mp1, mp2, obj);
        HandleEvent(obj, ev, mp1, mp2);
    }
    return 0;
}
