#pragma once
// Fixture of the clocking tests: the booking fixture's data directory (real
// UD, ZE and BZ tables of 2024, the program's texts, a clock set by the
// test), the clock folder's commands in place of the entries' defaults, the
// logged-in user "ANNA" (number 7, default subject 4711) with the right to
// choose the subject, the end of the program turned into an exception, and
// steps run one per tick while a dialog's own loop waits for events.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/bookings_env.h"

#include "app/appsys.h"
#include "app/entries.h"
#include "app/mainvars.h"
#include "clock/arrival.h"
#include "clock/clockout.h"
#include "clock/commands.h"
#include "clock/engine.h"
#include "clock/register.h"
#include "platform/xbase/rtl.h"
#include "records/openbook.h"
#include "records/progend.h"
#include "records/sysparam.h"
#include "support/script.h"
#include "tables/access.h"
#include "ui/anchored.h"
#include "ui/vykbutton.h"

namespace pyx::test {

// QVEnde reached: the exit status it would quit with.
struct ClockProgramEnded {
    int status;
};


inline void clickButton(gui::XbpWindow* b) { QTest::mouseClick(static_cast<QPushButton*>(b->widget()), Qt::LeftButton); }

// A step on the arrival dialog once it is open.
inline Script::Step onArrival(std::function<void(Buchen&)> f) {
    return [f] {
        Buchen* d = shownArrivalDialog();
        if (!d) return false;
        f(*d);
        return true;
    };
}
inline Script::Step onClockOut(std::function<void(GehtInfo&)> f) {
    return [f] {
        GehtInfo* d = shownClockOutWindow();
        if (!d) return false;
        f(*d);
        return true;
    };
}

inline void screenshot(gui::XbpWindow* w, const std::string& name) {
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    w->widget()->window()->grab().save(QString::fromStdString(out + "/" + name + ".png"));
}

class ClockTest : public BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        app::registerDefaultEntries();
        clock::registerFolder();
        clock.day = ymd(2024, 6, 12);
        clock.at(8, 0);
        oDZ = std::make_unique<DatumZeit>();
        xz_DisTime = 0;
        xz_KSekRnd = false;
        nPrjBVS = 100;
        z_NPAnfZ = "21:00";
        z_NPEndZ = "07:00";
        Ti_EZPV.clear();
        Ti_EZX = false;
        codDAT.clear();
        CardLog = false;
        mayChoose(true);
        xb::setPublic("vUserGZ1", xb::Value(1));  // the subjects' group 1
        openUD();
        setUser("NR", xb::Value(4711));
        setUser("DNNR", xb::Value(17));
        openZE();
        openBZ({{4711, "Assembly", 0, 0, 1, "Hall 1", "Line 3"}, {4712, "Wartung", 0, 0, 1}});
        onUser("ANNA");

        records::ProgEndHooks hooks;
        hooks.saveSettings = [] {};
        hooks.releaseWorkstation = [] {};
        hooks.showEndMessage = [](const records::EndMessage&) {};
        hooks.closeTables = [] { dbe::DBCLOSEALL(); };
        hooks.disconnectSession = [] {};
        hooks.quit = [](int status) { throw ClockProgramEnded{status}; };
        records::setProgEndHooks(hooks);
    }
    void TearDown() override {
        for (const auto& [name, fn] : saved_) app::registerEntry(name, fn);
        saved_.clear();
        records::setProgEndHooks({});
        records::setExitStatus(-1);
        oDZ.reset();
        BookingsTest::TearDown();
    }

    // Rights 5 and 42: level 2 (choose and create subjects) or level 1 only
    // (the confirm-only arrival).
    void mayChoose(bool on) {
        xb::setPublic("vUserZR", xb::Value(rightsOf("ANNA", {{5, on ? '2' : '1'}, {42, on ? '2' : '0'}})));
    }
    void setUser(const char* field, const xb::Value& v) {
        onUser("ANNA");
        dbe::DBSELECTAREA("UD");
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut(field, v);
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    xb::Value userField(const char* field) {
        onUser("ANNA");
        dbe::DBSELECTAREA("UD");
        return dbe::fieldGet(field);
    }
    void setSubject(double nr, const char* field, const xb::Value& v) {
        dbe::DBSELECTAREA("BZ");
        dbe::ordSetFocus(1);
        ASSERT_TRUE(dbe::DBSEEK(xb::Value(nr), false));
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut(field, v);
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    xb::Value subjectField(double nr, const char* field) {
        dbe::DBSELECTAREA("BZ");
        dbe::ordSetFocus(1);
        EXPECT_TRUE(dbe::DBSEEK(xb::Value(nr), false));
        return dbe::fieldGet(field);
    }

    xb::Date today() const { return clock.day; }
    xb::Date yesterday() const { return xb::Date{clock.day.jd - 1}; }
    void at(int h, int m, int s = 0) { clock.seconds = h * 3600 + m * 60 + s; }

    // The bookings of the table in physical order, deleted ones left out.
    struct Row {
        int64_t recno;
        std::string user;
        xb::Date day;
        std::string start, end;
        double subject;
        std::string a, b, d;
    };
    std::vector<Row> rows() {
        std::vector<Row> out;
        dbe::WorkArea* ze = dbe::workspace().findAlias("ZE");
        const int order = ze->ordSetFocus(0);
        for (ze->goTop(); !ze->eof(); ze->skip()) {
            const int prev = dbe::SELECT();
            dbe::DBSELECTAREA("ZE");
            out.push_back({ze->recNo(), ZBuUsrCodAn(), ZBuDatumAn(), ZBuAnfZAn(), ZBuEndZAn(), ZBUBEZNR(),
                           ze->get("A").str(), ze->get("B").str(), ze->get("D").str()});
            dbe::DBSELECTAREA(prev);
        }
        ze->ordSetFocus(order);
        return out;
    }

    // An entry replaced for this test (the one before comes back after):
    // records every call's arguments and answers with result; the by-
    // reference argument `refIndex` (when >= 0) is set to refValue.
    struct Calls {
        std::vector<std::vector<xb::Value>> args;
    };
    Calls& fake(const std::string& name, xb::Value result = {}, int refIndex = -1, xb::Value refValue = {}) {
        auto c = std::make_shared<Calls>();
        calls_.push_back(c);
        bool kept = false;
        for (const auto& sv : saved_) kept = kept || sv.first == name;
        if (!kept) saved_.push_back({name, app::entryOf(name)});
        app::registerEntry(name, [c, result, refIndex, refValue](app::EntryCall& call) {
            c->args.push_back(call.args);
            if (refIndex >= 0 && size_t(refIndex) < call.args.size()) call.args[size_t(refIndex)] = refValue;
            return result;
        });
        return *c;
    }

    // The state of ANNA's bookings of today, ZE selected under order 1.
    int state() {
        dbe::DBSELECTAREA("ZE");
        dbe::ordSetFocus(1);
        return SUOFFZE(userKZ, DCOD(today()));
    }
    bool arrive(double sek = 0) {
        const int s = state();
        return EZBUCHEN(1, s, sek, {}, xb::Value(false), {}, userKZ + DCOD(today()));
    }
    bool leave(double sek = 0) {
        const int s = state();
        return EZBUCHEN(2, s, sek, {}, xb::Value(false), {}, userKZ + DCOD(today()));
    }

    std::vector<std::pair<std::string, app::EntryFn>> saved_;
    std::vector<std::shared_ptr<Calls>> calls_;
};

}  // namespace pyx::test
