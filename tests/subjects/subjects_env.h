#pragma once
// Fixture of the subject tests: the booking tests' data directory (UD area
// 2, BZ of 2024 area 5, real texts, a set clock), the group table with named
// groups, the status and type texts, the per-user settings the subject
// dialogs keep, and the subject folder's entries registered.
#include <deque>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dialogs/confirm.h"
#include "platform/gui/constants.h"
#include "platform/xbase/rtl.h"
#include "records/sysparam.h"
#include "subjects/register.h"
#include "support/bookings_env.h"
#include "support/script.h"
#include "tables/access.h"
#include "tables/groups.h"

namespace pyx::test {


inline void press(gui::XbpPushButton* b) {
    QTest::mouseClick(static_cast<QPushButton*>(b->widget()), Qt::LeftButton);
}

inline void shot(gui::XbpWindow* w, const std::string& file) {
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    w->widget()->window()->grab().save(QString::fromStdString(out + "/" + file));
}

// Answers the program's own question window (SICHER): records its buttons
// and presses the one pick chooses (1-based; 0: Esc).
class SicherAnswers {
public:
    explicit SicherAnswers(std::function<int(const std::vector<std::string>&)> pick) {
        setSicherHook([this, pick](const std::vector<gui::XbpPushButton*>& buttons) {
            std::vector<std::string> caps;
            for (auto* b : buttons) caps.push_back(b->caption.isText() ? b->caption.str() : std::string());
            asked.push_back(caps);
            const int n = pick(caps);
            if (n >= 1 && n <= int(buttons.size())) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, buttons[size_t(n) - 1]);
            else if (!buttons.empty())
                gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(gui::xbeK_ESC), {}, buttons.front());
        });
    }
    ~SicherAnswers() { setSicherHook({}); }
    std::vector<std::vector<std::string>> asked;
};

class SubjectsTest : public BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        subjects::registerFolder();
        xb::declarePublic("z_BStaTxt", xb::Value::array({xb::Value("offen"), xb::Value("in Arbeit"),
                                                         xb::Value("erledigt"), xb::Value("abgerechnet")}));
        xb::declarePublic("z_BTypTxt", xb::Value::array({xb::Value("Projekt"), xb::Value("Auftrag")}));
        xb::declarePublic("u_PRJ_Pos", xb::Value::array({xb::Value(), xb::Value()}));
        xb::declarePublic("u_PSuTyp", xb::Value(1));
        xb::declarePublic("nPrjBVS", xb::Value(3));
        nPrjBVS = 3;
        xz_AllePZR = false;
        allRights();
    }
    void TearDown() override {
        setSicherHook({});
        BookingsTest::TearDown();
    }
    void allRights() { xb::setPublic("vUserZR", xb::Value(rightsOf("ANNA", {}, '3'))); }
    void rights(std::map<int, char> levels, char rest = '3') {
        xb::setPublic("vUserZR", xb::Value(rightsOf("ANNA", std::move(levels), rest)));
    }

    // The group table: record k names group k (an empty name: not named but
    // in use, so later groups still load).
    void groups(const std::vector<std::string>& names) {
        int area = 0;
        OpenArgs o;
        o.lCreate = true;
        o.nArea = &area;
        ASSERT_GE(GR_USE(true, o), 1);
        for (const auto& n : names) {
            dbe::DBAPPEND();
            dbe::fieldPut("Gruppe", xb::Value(n));
            dbe::fieldPut("InVw", xb::Value(true));
            dbe::DBCOMMIT();
        }
        dbe::DBUNLOCK();
        OpenArgs c;
        c.nArea = area;
        GR_USE(false, c);
    }

    // A subject with its group set; the record number.
    int64_t subject(double nr, const std::string& name, const GroupSet& set = {}, double leader = 0,
                    double rank = 0) {
        const int64_t r = addSubject({nr, name, rank, leader});
        dbe::DBSELECTAREA("BZ");
        dbe::DBGOTO(r);
        EXPECT_TRUE(REC_LOCK(1));
        writeGroupSet(set, kSubjectGroupFields);
        DBCU();
        return r;
    }
    dbe::WorkArea& bz() { return *dbe::workspace().findAlias("BZ"); }
    xb::Value field(int64_t rec, const char* f) {
        dbe::WorkArea& a = bz();
        const int64_t was = a.recNo();
        a.goTo(rec);
        xb::Value v = a.get(f);
        a.goTo(was);
        return v;
    }
    std::string name(int64_t rec) { return xb::rtrim(field(rec, "BEZ").str()); }
    GroupSet setOf(int64_t rec) {
        GroupSet s;
        for (int i = 0; i < 4; ++i) s.part[i] = GroupSet::fromNumber(field(rec, kSubjectGroupFields.name[i]).num());
        return s;
    }
    // Live (not deleted) records whose name begins with prefix, in record order.
    std::vector<int64_t> named(const std::string& prefix) {
        std::vector<int64_t> out;
        dbe::WorkArea& a = bz();
        const int64_t was = a.recNo();
        for (int64_t r = 1; r <= a.lastRec(); ++r) {
            a.goTo(r);
            if (a.deleted()) continue;
            if (xb::rtrim(a.get("BEZ").str()).rfind(prefix, 0) == 0) out.push_back(r);
        }
        a.goTo(was);
        return out;
    }
    // The system record's counter for the next subject number.
    void counter(double next) {
        dbe::DBSELECTAREA("UD");
        dbe::ordSetFocus(1);
        ASSERT_TRUE(dbe::DBSEEK(xb::Value("////")));
        ASSERT_TRUE(REC_LOCK(1));
        dbe::fieldPut("Nr", xb::Value(next));
        DBCU();
    }
    double counterNow() {
        dbe::DBSELECTAREA("UD");
        dbe::ordSetFocus(1);
        EXPECT_TRUE(dbe::DBSEEK(xb::Value("////")));
        return dbe::fieldGet("Nr").num();
    }
};

}  // namespace pyx::test
