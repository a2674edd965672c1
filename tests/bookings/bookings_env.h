#pragma once
// Fixture of the booking tests: a fresh data directory with the real user,
// time-booking and subject tables of 2024 (ZE area 3, BZ area 5, UD area 2),
// the program's own language texts, a clock set by the test, the logged-in
// user's program-wide variables, and message boxes answered and recorded on
// Qt's offscreen platform.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appdir.h"
#include "support/lock_holder.h"
#include "support/test_clock.h"
#include "platform/gui/guitest.h"

#include "app/permissions.h"
#include "bookings/register.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/prompt.h"

namespace pyx::test {

struct BkClock : SetClock {
    BkClock() : SetClock(14 * 3600 + 5 * 60, ymd(2024, 6, 12)) {}
};

struct SubjectRow {
    double nr = 0;
    std::string name;
    double rank = 0;    // REIHUNG
    double leader = 0;  // BV
    double groups = 0;  // BZA
    std::string info1, info2;
};

class BookingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    void SetUp() override {
        dir = useFreshDataDir("pyxbk");
        ASSERT_FALSE(dir.empty());
        xb::setClock(&clock);
        xb::compile("1");  // index keys need the evaluator linked in
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
        records::registerPackFunctions();
        records::registerBookingFunctions();
        app::registerRightsFunctions();
        tables::registerVariables();
        bookings::registerFolder();
        lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
        PeriName = "2024";
        PeriADat = ymd(2024, 1, 1);
        PeriEDat = ymd(2024, 12, 31);
        AktPeri = true;
        xb::declarePublic("Supervisor", xb::Value(false));
        xb::declarePublic("vUserZR", xb::Value(rightsOf("ANNA")));
        xb::declarePublic("vSysZR", xb::Value(rightsOf("////", {}, '3')));
        xb::declarePublic("c_UsrNr", xb::Value(7));
        for (const char* g : {"vUserGZ1", "vUserGZ2", "vUserGZ3", "vUserGZ4"}) xb::declarePublic(g, xb::Value(0));
        vUserID = "ANNA";
        c_UsrID = "ANNA";
        userKZ = UCod(7);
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

    // The user table with the system record and the users; area 2, order 1.
    void openUD(std::vector<std::pair<std::string, double>> users = {{"ANNA", 7}}) {
        ASSERT_GT(UD_USE(true, {.lCreate = true}), 0);
        addUser("////", 0);
        for (auto& [id, nr] : users) addUser(id, nr);
        dbe::ordSetFocus(1);
        dbe::DBGOTOP();
    }
    int64_t addUser(const std::string& id, double nr, const std::string& first = "Anna",
                    const std::string& last = "Berg") {
        dbe::DBSELECTAREA("UD");
        dbe::DBAPPEND();
        EXPECT_FALSE(dbe::NETERR());
        dbe::fieldPut("ID", xb::Value(id));
        dbe::fieldPut("B", xb::Value(nr));
        dbe::fieldPut("VORNAME", xb::Value(first));
        dbe::fieldPut("NAME", xb::Value(last));
        dbe::fieldPut("E", xb::Value(true));
        const int64_t r = dbe::RECNO();
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        return r;
    }
    // Puts the user area on the user with that id.
    int onUser(const std::string& id) {
        dbe::WorkArea* a = dbe::workspace().findAlias("UD");
        EXPECT_NE(a, nullptr);
        const int prev = a->ordSetFocus(1);
        std::string key = id;
        key.resize(4, ' ');
        EXPECT_TRUE(a->seek(xb::Value(key))) << id;
        a->ordSetFocus(prev);
        return a->number();
    }

    void openZE() { ASSERT_GT(ZE_USE(true, {.cBase = "2024"}), 0); }
    // Appends a booking of the user number, committed and unlocked.
    int64_t book(double user, xb::Date day, const char* start, const char* end, double subject = 1,
                 std::string infoCode = "   ") {
        dbe::DBSELECTAREA("ZE");
        EXPECT_TRUE(ERZEUGZE(0));
        ZeParts p{xb::Value(UCod(user)), xb::Value(day), xb::Value(start), xb::Value(end), xb::Value(subject)};
        if (std::string_view(end).empty()) p.end = xb::Value("  ");
        EXPECT_TRUE(ZE_WRREC(true, p));
        std::string b = dbe::fieldGet("B").str();
        b.resize(6, ' ');
        dbe::fieldPut("B", xb::Value(b + infoCode));
        const int64_t r = dbe::RECNO();
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        return r;
    }

    void openBZ(const std::vector<SubjectRow>& rows = {}) {
        ASSERT_GT(BZ_USE(true, {.cBase = "2024"}), 0);
        for (const auto& r : rows) addSubject(r);
        dbe::ordSetFocus(1);
        dbe::DBGOTOP();
    }
    int64_t addSubject(const SubjectRow& s) {
        dbe::DBSELECTAREA("BZ");
        dbe::DBAPPEND();
        EXPECT_FALSE(dbe::NETERR());
        dbe::fieldPut("NR", xb::Value(s.nr));
        dbe::fieldPut("BEZ", xb::Value(s.name));
        dbe::fieldPut("BZI", xb::Value(CODBEZNR(s.nr)));
        dbe::fieldPut("REIHUNG", xb::Value(s.rank));
        dbe::fieldPut("BV", xb::Value(s.leader));
        dbe::fieldPut("BZA", xb::Value(s.groups));
        dbe::fieldPut("INFO1", xb::Value(s.info1));
        dbe::fieldPut("INFO2", xb::Value(s.info2));
        const int64_t r = dbe::RECNO();
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        return r;
    }

    std::string dir;
    BkClock clock;
};

// Answers every message box that comes up while it lives, records it and
// presses the button choose picks (by text; empty: the default button).
// Boxes may reuse one address, so each is marked when answered.
class Boxes {
public:
    explicit Boxes(std::function<QString(const gui::test::SeenBox&)> choose = {}) : choose_(std::move(choose)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    std::vector<gui::test::SeenBox> seen;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("bkAnswered").toBool()) return;
        box->setProperty("bkAnswered", true);
        gui::test::SeenBox s;
        s.title = box->windowTitle();
        s.text = box->text();
        s.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) s.buttons << b->text();
        if (box->defaultButton()) s.defaultButton = box->defaultButton()->text();
        seen.push_back(s);
        const QString want = choose_ ? choose_(s) : QString();
        QAbstractButton* press = box->defaultButton();
        for (QAbstractButton* b : box->buttons())
            if (!want.isEmpty() && b->text() == want) press = b;
        if (press)
            press->click();
        else
            box->reject();
    }
    std::function<QString(const gui::test::SeenBox&)> choose_;
    QTimer timer_;
};

// The texts of the program's language for a key, as a message box shows them.
inline QString qtext(const std::string& cp850) { return QString::fromStdString(xb::cp850ToUtf8(cp850)); }

}  // namespace pyx::test
