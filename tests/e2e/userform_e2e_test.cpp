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
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/catalogue.h"
#include "tables/evaluation.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "userform_data.h"
#include "users/userform.h"

namespace pyx {
namespace {

using test::typingTarget;
using test::userForm;
using test::WindowDriver;

using UserFormProgram = test::UserFormData;

// The steps call the form's own functions for starting and saving a user, and type the values into
// the widgets in between. What the widgets show is checked from the reported text, what was saved
// from the table after the program has ended.
TEST_F(UserFormProgram, TheMenuOpensTheFormAndANewUserTypedThereIsStored) {
    const test::ChildResult r = run([](WindowDriver& d) {
        d.addLogin("SUPV", test::kSupvPassword);
        d.addMainWindow();
        d.add("menu", [] { return test::triggerMenu("ZE04MP01_I"); });
        d.add("form", [&d] {
            users::SDUserForm* f = userForm();
            if (!f || !f->isVisible()) return false;
            d.report("form on " + f->ID->editBuffer());
            return true;
        });
        // The form can be visible before its choices are loaded. The typed model and subject have
        // to be found in these lists, so the script waits until both have entries.
        d.add("lists filled", [] { return userForm()->ZeitmodellCB->numItems() > 0 && userForm()->ComboVorgab->numItems() > 0; });
        d.add("new user", [] {
            users::SDUserForm* f = userForm();
            // The tables of the form belong to its own workspace. The switch makes that one
            // current as long as sw lives, which is to the end of this step, so it has to come
            // before the call.
            dbe::WorkspaceSwitch sw(*gui::eventWorkspace(f));
            users::beginNewUser(f);
            return true;
        });
        // Muster with the leave kind "Standard" besides.
        std::vector<test::UserFormEntry> typed = test::musterTyped();
        // The beginning is enough: the field completes "Sta" to "Standard". The widget is given as
        // a function because the form does not exist yet when the script is put together.
        typed.push_back({[](users::SDUserForm* f) -> gui::XbpWindow* { return f->UrlAnspArtCB; }, "Sta"});
        test::addUserFormTyping(d, typed);
        d.add("shown", [&d] {
            users::SDUserForm* f = userForm();
            // The fields are read back after typing: "mus0" has become "MUS0", and the model "001"
            // is shown with its name as "001, Normal".
            d.report("id " + f->ID->editBuffer() + " model " + f->ZeitmodellCB->editBuffer() + " kind " +
                     f->UrlAnspArtCB->editBuffer());
            return true;
        });
        d.add("Lager", test::joinLastGroup);
        d.add("save", [&d] {
            users::SDUserForm* f = userForm();
            // Saving waits until the group joined in the step before is listed, so that the
            // membership is saved with the user.
            if (f->LBxGrpMitgl->numItems() < 2) return false;
            dbe::WorkspaceSwitch sw(*gui::eventWorkspace(f));
            // The save works on the selected table, so the form's area is chosen first, and after
            // the switch, as the selection applies to the current workspace.
            dbe::DBSELECTAREA(f->QVC);
            d.report(std::string("saved ") + (users::UsrPruefen(f, true) ? "yes" : "no"));
            return true;
        });
        d.add("close", [] {
            // The closing is posted, so the step returns before the form goes away.
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, userForm());
            return true;
        });
        test::addUserFormClosed(d);
        d.addEnd();
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("form on SUPV"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("id MUS0 model 001, Normal kind Standard"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("saved yes"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("form closed"), std::string::npos) << r.output;

    // The field checks below read the record this call found, so the test stops here if the user
    // is missing.
    ASSERT_TRUE(storedUser("MUS0"));
    EXPECT_EQ(dbe::fieldGet("B").num(), 2);
    // Character fields are filled up with blanks to their full width, hence the trim.
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "Muster");
    // The form was given the name "Montage"; the table holds the number of that subject. In the
    // same way the model is stored as its bare number without the name.
    EXPECT_EQ(dbe::fieldGet("NR").num(), 4711);
    EXPECT_EQ(dbe::fieldGet("MNR").str(), "001");
    EXPECT_EQ(dbe::fieldGet("UAANR").num(), 1);
    // None of the typed entries holds these hours; the program filled them in.
    EXPECT_EQ(dbe::fieldGet("STDPWOCHE").str(), "38:30");
    EXPECT_TRUE(dbe::fieldGet("E").logical());
    EXPECT_EQ(dbe::fieldGet("A").num(), 3221225472.0);
    EXPECT_TRUE(dbe::fieldGet("LTE").date().empty());
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("////")));
    EXPECT_EQ(dbe::fieldGet("B").num(), 3);
    // Closes the tables and clears the data path before TearDown removes the directory.
    storedUserDone();
}

}  // namespace
}  // namespace pyx
