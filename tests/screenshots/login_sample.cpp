// The login dialog over a data directory made by pyxsetup, drawn for the
// screenshot script:
//   login_sample DATADIR --shot fresh.png --refused refused.png [--screen screen.png]
// The first picture shows the dialog with "SUPV" typed and a few password
// characters; the second the same dialog after a wrong password.
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/login.h"
#include "app/permissions.h"
#include "app/zlogin.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/xbp.h"
#include "platform/lang/lang.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "records/sysparam.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/modalloop.h"

using namespace pyx;

namespace {

const char* argAfter(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return nullptr;
}

// Lets Qt lay out and paint, then runs f.
void later(int ms, std::function<void()> f) { QTimer::singleShot(ms, qApp, std::move(f)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: login_sample DATADIR --shot FILE --refused FILE [--screen FILE]\n");
        return 2;
    }
    const char* shot = argAfter(argc, argv, "--shot");
    const char* refused = argAfter(argc, argv, "--refused");
    const char* screen = argAfter(argc, argv, "--screen");
    gui::initApplication(argc, argv);

    c_DatP = std::string(argv[1]) + "/";
    exclusiv = false;
    xb::compile("1");
    dbe::Workspace::defaults().deleted = true;
    dbe::SETDELETED(true);
    lang::setLanguageDir(PYX_SOURCE_DIR "/resources/lang");
    c_LangDll = "ZELng_DE.DLL";
    LangDllLoad();
    if (UD_USE(true) < 1) {
        std::fprintf(stderr, "login_sample: no user table in %s\n", argv[1]);
        return 1;
    }
    dbe::ordSetFocus(1);
    xb::declarePublic("vSysZR", xb::Value(app::ESYSZR()));

    // A main window for the dialog to hide while it is open.
    gui::XbpDialog owner(gui::AppDesktop(), nullptr, gui::Point{40, 40}, gui::Size{300, 200});
    owner.setTitle("PYX32");
    owner.create(nullptr, nullptr, {}, {}, {}, false);
    gui::SetAppWindow(&owner);

    bool saved = true;
    setModalHook<app::LoginVYK>([&](app::LoginVYK& dlg) {
        app::LoginVYK* d = &dlg;
        QTest::keyClicks(d->UserID->widget(), "supv");
        later(150, [&saved, d, shot, refused, screen] {
            QTest::keyClicks(gui::SetAppFocus()->widget(), "falsch");
            later(400, [&saved, d, shot, refused, screen] {
                if (shot) saved = d->widget()->window()->grab().save(shot) && saved;
                QTest::keyClick(gui::SetAppFocus()->widget(), Qt::Key_Return);
                later(400, [&saved, d, refused, screen] {
                    if (refused) saved = d->widget()->window()->grab().save(refused) && saved;
                    if (screen) saved = QGuiApplication::primaryScreen()->grabWindow(0).save(screen) && saved;
                    gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(gui::xbeK_ESC), {}, d->UserPW);
                });
            });
        });
    });
    app::ZLogin(&owner, xb::Value("    "), xb::Value("P:Y:X"), xb::Value(1), xb::Value(68), xb::Value(4));
    UD_USE(false);
    if (!saved) std::fprintf(stderr, "login_sample: a picture could not be saved\n");
    return saved ? 0 : 1;
}
