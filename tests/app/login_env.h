#pragma once
// Fixture of the login tests: a fresh data directory with the real user
// table UD (and UW for the work-place permissions), users with real coded
// rights strings and stored passwords, the program's own language texts, an
// injected clock and the message boxes answered and recorded.
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/data_dir.h"

#include "app/usercheck.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/sysparam.h"
#include "records/tebook.h"
#include "support/guitest.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "tables/workstation.h"

namespace pyx::test {

class LoginClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return seconds; }
    xb::Date today() override { return day; }
    void sleepHundredths(int h) override { seconds += h / 100.0; }
    double seconds = 8 * 3600 + 15 * 60 + 30;
    xb::Date day = xb::makeDate(2024, 3, 14);  // a Thursday
};

// A decoded rights string of the record id: the id, then every right at
// `fill`, with the levels given.
inline std::string rightsOf(const std::string& id, char fill, std::map<int, char> levels = {}) {
    std::string r = xb::padr(id, 4) + std::string(96, fill);
    for (auto [n, c] : levels) r[size_t(n - 1)] = c;
    return r;
}

inline std::string coded(const std::string& plain, const std::string& id) {
    std::string out;
    for (size_t i = 0; i < plain.size(); i += 10)
        out += PWCOD(plain.substr(i, 10), STE(id, 1), STE(id, 2));
    return out;
}

// The login tests' user row: tests/app/rights_env.h has a row of its own
// under the same name in the same test program, and two classes of one name
// are one to the linker (without optimisation the other's destructor ran on
// this one and crashed). Its own namespace keeps them apart.
inline namespace login {
struct UserRow {
    std::string id;
    double nr = 0;
    std::string password;  // "" stores the empty password
    std::string rights;    // decoded; coded for the row's own id unless codedFor says otherwise
    bool active = true;
    std::string card;
    double groups[4] = {0, 0, 0, 0};
    double employer = 0;
    std::string codedFor;
};
}  // namespace login

// Presses OK on every message box that comes up while it lives and keeps
// what each showed. (Two boxes one after the other may share an address, so
// each visible box is answered at once, whatever it was before.)
class BoxOk {
public:
    BoxOk() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            seen.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
            if (QAbstractButton* b = box->defaultButton() ? box->defaultButton() : box->buttons().value(0)) b->click();
        });
        timer_.start();
    }
    struct Box {
        std::string title, text;
    };
    std::vector<Box> seen;

private:
    QTimer timer_;
};

class LoginEnv : public gui::test::GuiTest {
protected:
    static void SetUpTestSuite() {
        GuiTest::SetUpTestSuite();
        // Stored passwords cost a PBKDF2 run each: code the test's few once.
        for (const char* pw : {"Geheim42", "Sonne7", "Gr\x81\xe1" "e9"}) storedFor()[pw] = PWSCOD(pw);
    }
    static std::map<std::string, std::string>& storedFor() {
        static std::map<std::string, std::string> m;
        return m;
    }

    void SetUp() override {
        dir = useFreshDataDir("pyxlogin");
        ASSERT_FALSE(dir.empty());
        xb::setClock(&clock);
        xb::compile("1");  // index keys need the evaluator linked in
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
        lang::setLanguageDir(PYX_SOURCE_DIR "/resources/lang");
        ASSERT_TRUE(lang::loadLibrary("ZELng_DE.DLL"));
        lang::setCurrentLibrary("ZELng_DE.DLL");
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
        xPWGKi = false;
        xPWm = 4;
        c_HwCod = "AB";
        c_HwID = "WS-TEST";
        c_AppID = "P:Y:X";
        app::resetLoginRefusals();
        app::setNewPasswordPrompt({});

        // The identity of a user logged in before (as at a change of user).
        c_UsrID = "ALT";
        vUserID = "ALT ";
        userKZ = UCod(77);
        xb::declarePublic("c_UsrNr", xb::Value(77));
        xb::declarePublic("Supervisor", xb::Value(false));
        xb::declarePublic("vUserZR", xb::Value(rightsOf("ALT", '1')));
        xb::declarePublic("vSysZR", xb::Value(rightsOf("////", '3')));
        for (int i = 1; i <= 4; ++i) xb::declarePublic("vUserGZ" + std::to_string(i), xb::Value(7.0));
        xb::declarePublic("z_UsrDGNr", xb::Value(5));

        ASSERT_EQ(UD_USE(true, {.lCreate = true}), 2);
        add({.id = "////", .nr = 2, .rights = rightsOf("////", '3')});
        ASSERT_EQ(dbe::SELECT(), dbe::SELECT("UD"));
    }

    void TearDown() override {
        app::setNewPasswordPrompt({});
        app::resetLoginRefusals();
        dbe::DBCLOSEALL();
        xb::setClock(nullptr);
        lang::unloadAll();
        lang::setLanguageDir({});
        c_LangDll.clear();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        GuiTest::TearDown();
    }

    // Appends a user to UD and leaves UD selected.
    int64_t add(const UserRow& u) {
        dbe::DBSELECTAREA("UD");
        EXPECT_TRUE(ADD_REC(1));
        const std::string stored =
            u.password.empty() ? std::string() : storedFor().count(u.password) ? storedFor()[u.password] : PWSCOD(u.password);
        dbe::fieldPut("ID", xb::Value(u.id));
        dbe::fieldPut("B", xb::Value(u.nr));
        dbe::fieldPut("C", xb::Value(stored));
        dbe::fieldPut("D", xb::Value(coded(u.rights, u.codedFor.empty() ? u.id : u.codedFor)));
        dbe::fieldPut("E", xb::Value(u.active));
        dbe::fieldPut("G", xb::Value(u.card));
        dbe::fieldPut("A", xb::Value(u.groups[0]));
        dbe::fieldPut("UDH", xb::Value(u.groups[1]));
        dbe::fieldPut("UDI", xb::Value(u.groups[2]));
        dbe::fieldPut("UDJ", xb::Value(u.groups[3]));
        dbe::fieldPut("DGNR", xb::Value(u.employer));
        const int64_t r = dbe::RECNO();
        DBCU();
        return r;
    }

    // Permits the user number on the workstation code in UW.
    void permit(double nr, const std::string& hwCode) {
        int area = 0;
        ASSERT_GT(UW_use(true, {.lCreate = true, .nArea = &area}), 0);
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("A", xb::Value(UCod(nr) + hwCode));
        DBCU();
        UW_use(false, {.nArea = area});
        dbe::DBSELECTAREA("UD");
    }

    static xb::Value pub(const char* name) {
        xb::Value v;
        xb::getPublic(name, v);
        return v;
    }

    // The program-wide identity, as one text to compare before and after.
    static std::string identity() {
        std::string s = c_UsrID + "|" + vUserID + "|" + userKZ;
        for (const char* n : {"c_UsrNr", "Supervisor", "vUserZR", "vUserGZ1", "vUserGZ2", "vUserGZ3", "vUserGZ4",
                              "z_UsrDGNr"})
            s += "|" + xb::toText(pub(n));
        return s;
    }

    // How many error-log records hold the text.
    int logged(const std::string& text) {
        const int before = dbe::SELECT();
        int n = 0;
        if (std::filesystem::exists(dbe::resolveFile(dir + "ErLog.DBF"))) {
            dbe::DBUSEAREA(true, "", dir + "ErLog.DBF", "ELREAD", false, true);
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
                if (dbe::fieldGet("Meldung").str().find(text) != std::string::npos) ++n;
            dbe::DBCLOSEAREA();
        }
        dbe::DBSELECTAREA(before);
        return n;
    }

    std::string dir;
    LoginClock clock;
};

}  // namespace pyx::test
