#pragma once
// Fixture of the rights tests: a fresh data directory with the real user
// table (the system record "////" and the users a test adds, rights strings
// stored coded), the program-wide variables the tests read, a clock set by
// the test, a language library of the test's own, and the refusal boxes
// answered and recorded on Qt's offscreen platform.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appdir.h"
#include "support/test_clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/permissions.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/guitest.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/pack.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/period.h"

namespace pyx::test {

struct RightsClock : SetClock {
    RightsClock() : SetClock(10 * 3600, ymd(2024, 6, 12)) {}  // a Wednesday
};

// A rights string: the id, then level digits for rights 5-100 (default "0"),
// with the given rights set.
inline std::string rights(const std::string& id, std::map<int, char> levels = {}, char rest = '0') {
    return rightsOf(id, std::move(levels), rest);
}

struct UserRow {
    std::string id;
    double nr = 0;       // B
    double boss = 0;     // BV
    double employer = 1; // DGNR
    std::string plainRights;  // stored coded for the row's own id unless codedFor is set
    std::string codedFor;
    xb::Date closing{};  // ZASTDSTT
};

// Answers every message box that comes up while it lives and records title
// and text. Boxes of one caller may reuse one address, so each box is marked
// as answered rather than remembered by pointer.
class BoxRecorder {
public:
    explicit BoxRecorder(std::function<void(const std::string&, const std::string&)> onBox = {})
        : onBox_(std::move(onBox)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    std::vector<std::string> titles, texts;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("rightsAnswered").toBool()) return;
        box->setProperty("rightsAnswered", true);
        titles.push_back(box->windowTitle().toStdString());
        texts.push_back(box->text().toStdString());
        if (onBox_) onBox_(titles.back(), texts.back());
        if (QAbstractButton* b = box->defaultButton()) b->click();
        else box->accept();
    }
    std::function<void(const std::string&, const std::string&)> onBox_;
    QTimer timer_;
};

class RightsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    void SetUp() override {
        dir = useFreshDataDir("pyxrights");
        ASSERT_FALSE(dir.empty());
        xb::setClock(&clock);
        xb::compile("1");  // index keys need the evaluator linked in
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
        records::registerPackFunctions();
        app::registerRightsFunctions();
        tables::registerVariables();
        writeLanguage();
        xb::declarePublic("Supervisor", xb::Value(false));
        xb::declarePublic("vUserZR", xb::Value(""));
        xb::declarePublic("vSysZR", xb::Value(rights("////", {}, '3')));
        xb::declarePublic("c_UsrNr", xb::Value(0));
        xb::declarePublic("z_UsrDGNr", xb::Value(1));
        for (const char* g : {"vUserGZ1", "vUserGZ2", "vUserGZ3", "vUserGZ4"}) xb::declarePublic(g, xb::Value(0));
        xb::declarePublic("xz_RAeTge", xb::Value(8));
        xb::declarePublic("xz_RAeTgeMo", xb::Value(0));
    }
    void TearDown() override {
        dbe::DBCLOSEALL();
        dbe::DBSELECTAREA(1);
        xb::setClock(nullptr);
        lang::unloadAll();
        lang::setLanguageDir({});
        c_LangDll.clear();
        gui::test::discard();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void writeLanguage() {
        const std::string langDir = dir + "lang";
        std::filesystem::create_directories(langDir);
        std::ofstream(langDir + "/DE.txt")
            << "ZUGRVERW_I=Zugriff verweigert\nZUGRIFF_I=Zugriff \nNIERLAUB_I=nicht erlaubt!\n"
               "DZTGESP_I=derzeit gesperrt!\nZUGRART_I=in dieser Art \nNURVORGE_I=Nur für Vorgesetzte!\n"
               "NIVORAUS_I=Nicht im Voraus!\nNUAKTPER_I=Nur aktuelle Periode!\n"
               "ZUGRNIGE_I=Nicht an diesem Arbeitsplatz!\nBURE3FI_I=Keine Gruppe\nIC_ALLE=Alle\n";
        lang::setLanguageDir(langDir);
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
    }

    // The user table with its system record; area 2, alias UD, order 1.
    void openUD(const std::vector<UserRow>& users = {}, const std::string& sysRights = rights("////", {}, '3')) {
        ASSERT_GT(UD_USE(true, {.lCreate = true}), 0);
        ASSERT_EQ(dbe::ALIAS(), "UD");
        addUser({.id = "////", .nr = 0, .plainRights = sysRights});
        for (const auto& u : users) addUser(u);
        dbe::ordSetFocus(1);
        dbe::DBGOTOP();
    }
    int64_t addUser(const UserRow& u) {
        dbe::DBSELECTAREA("UD");
        dbe::DBAPPEND();
        EXPECT_FALSE(dbe::NETERR());
        dbe::fieldPut("ID", xb::Value(u.id));
        dbe::fieldPut("B", xb::Value(u.nr));
        dbe::fieldPut("BV", xb::Value(u.boss));
        dbe::fieldPut("DGNR", xb::Value(u.employer));
        dbe::fieldPut("ZASTDSTT", xb::Value(u.closing));
        const std::string plain = u.plainRights.empty() ? rights(u.id) : u.plainRights;
        dbe::fieldPut("D", xb::Value(app::CODUSRZR(plain, u.codedFor.empty() ? u.id : u.codedFor)));
        const int64_t r = dbe::RECNO();
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        return r;
    }
    // Moves the UD area to the user with that id (order 1) and returns its area.
    int onUser(const std::string& id) {
        dbe::WorkArea* a = dbe::workspace().findAlias("UD");
        EXPECT_NE(a, nullptr);
        const int prev = a->ordSetFocus(1);
        EXPECT_TRUE(a->seek(xb::Value(id))) << id;
        a->ordSetFocus(prev);
        return a->number();
    }

    void loginAs(const std::string& plainRights, double nr = 0, double employer = 1) {
        xb::setPublic("vUserZR", xb::Value(plainRights));
        xb::setPublic("c_UsrNr", xb::Value(nr));
        xb::setPublic("z_UsrDGNr", xb::Value(employer));
    }
    void systemRights(const std::string& s) { xb::setPublic("vSysZR", xb::Value(s)); }

    // The texts of the boxes shown while fn runs; each box is answered with
    // its default button.
    template <class F>
    std::vector<std::string> boxesOf(F&& fn) {
        BoxRecorder answer;
        fn();
        for (const auto& t : answer.titles) EXPECT_EQ(t, "Zugriff verweigert");
        return answer.texts;
    }

    std::string dir;
    RightsClock clock;
};

}  // namespace pyx::test
