// The user form through the whole program: SUPV logs in, the menu opens the
// form on him, a new user is typed into the real widgets and saved, the form
// closes and the program ends; the user table holds the new user.
#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/usercheck.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "startup_env.h"
#include "tables/catalogue.h"
#include "tables/evaluation.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "users/userform.h"
#include "windowdriver.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::typingTarget;
using test::userForm;
using test::WindowDriver;

class UserFormProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_uf");
        ASSERT_FALSE(data.empty());
        // The subject, model, leave kind and groups the form offers.
        c_DatP = data;
        exclusiv = false;
        xb::registerStandardFunctions();
        const int year = xb::dateYear(xb::today());
        PeriADat = xb::makeDate(year, 1, 1);
        auto add = [](int (*use)(bool, const OpenArgs&), std::vector<std::pair<const char*, xb::Value>> fields) {
            int area = 0;
            ASSERT_GT(use(true, {.nArea = &area}), 0);
            dbe::DBAPPEND();
            for (auto& [f, v] : fields) dbe::fieldPut(f, v);
            dbe::DBCOMMIT();
            use(false, {.nArea = area});
        };
        add(&BZ_USE, {{"NR", xb::Value(4711)}, {"BEZ", xb::Value("Montage")}});
        add(&MO_USE, {{"MNR", xb::Value("001")}, {"MODELL", xb::Value("Normal")}});
        add(&UA_USE, {{"UANR", xb::Value(1)}, {"URLANSPART", xb::Value("Standard")}});
        int gr = 0;
        ASSERT_GT(GR_USE(true, {.nArea = &gr}), 0);
        SpeiGrpn8(xb::Value::array({xb::Value("Alle"), xb::Value("Lager")}), gr);
        GR_USE(false, {.nArea = gr});
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    test::ChildResult run(const std::function<void(WindowDriver&)>& script) {
        return test::runProgramWith(data, script);
    }
    std::string data;
};

TEST_F(UserFormProgram, TheMenuOpensTheFormAndANewUserTypedThereIsStored) {
    const test::ChildResult r = run([](WindowDriver& d) {
        d.addLogin("SUPV", test::kSupvPassword);
        d.add("main window", [] {
            gui::XbpWindow* main = gui::SetAppWindow();
            return c_Logged && !WindowDriver::loginDialog() && main && main->isVisible();
        });
        d.add("menu", [] { return test::triggerMenu("ZE04MP01_I"); });
        d.add("form", [&d] {
            users::SDUserForm* f = userForm();
            if (!f || !f->isVisible()) return false;
            d.report("form on " + f->ID->editBuffer());
            return true;
        });
        d.add("lists filled", [] { return userForm()->ZeitmodellCB->numItems() > 0 && userForm()->ComboVorgab->numItems() > 0; });
        d.add("new user", [] {
            users::SDUserForm* f = userForm();
            dbe::WorkspaceSwitch sw(*gui::eventWorkspace(f));
            users::beginNewUser(f);
            return true;
        });
        struct Field {
            gui::XbpWindow* (*of)(users::SDUserForm*);
            const char* text;
        };
        const std::vector<Field> fields = {
            {[](users::SDUserForm* f) -> gui::XbpWindow* { return f->ID; }, "mus0"},
            {[](users::SDUserForm* f) -> gui::XbpWindow* { return f->Name; }, "Muster"},
            {[](users::SDUserForm* f) -> gui::XbpWindow* { return f->Vorname; }, "Max"},
            {[](users::SDUserForm* f) -> gui::XbpWindow* { return f->ComboVorgab; }, "Montage"},
            {[](users::SDUserForm* f) -> gui::XbpWindow* { return f->ZeitmodellCB; }, "001"},
            {[](users::SDUserForm* f) -> gui::XbpWindow* { return f->UrlAnspArtCB; }, "Sta"},
        };
        for (const Field& fl : fields) {
            d.add(std::string("focus ") + fl.text, [fl] {
                gui::SetAppFocus(fl.of(userForm()));
                return true;
            });
            d.add(std::string("type ") + fl.text, [fl] {
                QWidget* t = typingTarget(fl.of(userForm()));
                if (!t->hasFocus()) return false;
                QTest::keyClicks(t, fl.text);
                return true;
            });
            d.add(std::string("leave ") + fl.text, [] {
                gui::SetAppFocus(userForm()->Anrede);
                return true;
            });
        }
        d.add("shown", [&d] {
            users::SDUserForm* f = userForm();
            d.report("id " + f->ID->editBuffer() + " model " + f->ZeitmodellCB->editBuffer() + " kind " +
                     f->UrlAnspArtCB->editBuffer());
            return true;
        });
        d.add("Lager", [] {
            users::SDUserForm* f = userForm();
            if (f->LBxKGrpMgl->numItems() < 1) return false;
            f->LBxKGrpMgl->setData({f->LBxKGrpMgl->numItems()});
            QTest::mouseClick(f->BtnMitgl->widget(), Qt::LeftButton);
            return true;
        });
        d.add("save", [&d] {
            users::SDUserForm* f = userForm();
            if (f->LBxGrpMitgl->numItems() < 2) return false;
            dbe::WorkspaceSwitch sw(*gui::eventWorkspace(f));
            dbe::DBSELECTAREA(f->QVC);
            d.report(std::string("saved ") + (users::UsrPruefen(f, true) ? "yes" : "no"));
            return true;
        });
        d.add("close", [] {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, userForm());
            return true;
        });
        d.add("closed", [&d] {
            if (userForm()) return false;
            d.report("form closed");
            return true;
        });
        d.add("end", [] {
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("form on SUPV"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("id MUS0 model 001, Normal kind Standard"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("saved yes"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("form closed"), std::string::npos) << r.output;

    c_DatP = data;
    int area = 0;
    ASSERT_GT(UD_USE(true, {.nArea = &area}), 0);
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("MUS0")));
    EXPECT_EQ(dbe::fieldGet("B").num(), 2);
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "Muster");
    EXPECT_EQ(dbe::fieldGet("NR").num(), 4711);
    EXPECT_EQ(dbe::fieldGet("MNR").str(), "001");
    EXPECT_EQ(dbe::fieldGet("UAANR").num(), 1);
    EXPECT_EQ(dbe::fieldGet("STDPWOCHE").str(), "38:30");
    EXPECT_TRUE(dbe::fieldGet("E").logical());
    EXPECT_EQ(dbe::fieldGet("A").num(), 3221225472.0);
    EXPECT_TRUE(dbe::fieldGet("LTE").date().empty());
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("////")));
    EXPECT_EQ(dbe::fieldGet("B").num(), 3);
    UD_USE(false, {.nArea = area});
    c_DatP.clear();
}

}  // namespace
}  // namespace pyx
