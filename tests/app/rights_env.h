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

#include "support/answered_boxes.h"
#include "support/data_dir.h"
#include "support/fixture_texts.h"
#include "support/test_clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/permissions.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/pack.h"
#include "support/guitest.h"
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

// Answers every message box that comes up while it lives (its default
// button, or accepted) and records title and text.
class BoxRecorder {
public:
    explicit BoxRecorder(std::function<void(const std::string&, const std::string&)> onBox = {})
        : boxes_(
              [this, onBox = std::move(onBox)](const gui::test::SeenBox& s) {
                  titles.push_back(s.title.toStdString());
                  texts.push_back(s.text.toStdString());
                  if (onBox) onBox(titles.back(), texts.back());
                  return QString();
              },
              AnsweredBoxes::NoDefault::Accept) {}
    std::vector<std::string> titles, texts;

private:
    AnsweredBoxes boxes_;
};

class RightsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    void SetUp() override {
        dir = useFreshDataDir("pyxrights");
        ASSERT_FALSE(dir.empty());
        xb::setClock(&clock);
        prepareTables();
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
        releaseFixtureTexts(dir, [] { gui::test::discard(); });
    }

    void writeLanguage() {
        ASSERT_TRUE(useOwnTexts(dir,
                                "ZUGRVERW_I=Zugriff verweigert\nZUGRIFF_I=Zugriff \nNIERLAUB_I=nicht erlaubt!\n"
                                "DZTGESP_I=derzeit gesperrt!\nZUGRART_I=in dieser Art \nNURVORGE_I=Nur für Vorgesetzte!\n"
                                "NIVORAUS_I=Nicht im Voraus!\nNUAKTPER_I=Nur aktuelle Periode!\n"
                                "ZUGRNIGE_I=Nicht an diesem Arbeitsplatz!\nBURE3FI_I=Keine Gruppe\nIC_ALLE=Alle\n"));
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
        const std::string plain = u.plainRights.empty() ? rights(u.id) : u.plainRights;
        return appendCommitted("UD", {{"ID", xb::Value(u.id)},
                                      {"B", xb::Value(u.nr)},
                                      {"BV", xb::Value(u.boss)},
                                      {"DGNR", xb::Value(u.employer)},
                                      {"ZASTDSTT", xb::Value(u.closing)},
                                      {"D", xb::Value(app::CODUSRZR(plain, u.codedFor.empty() ? u.id : u.codedFor))}});
    }
    // Moves the UD area to the user with that id (order 1) and returns its area.
    int onUser(const std::string& id) { return onUserKey(id); }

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
