#pragma once
// The data directory the user-form programs start on: a set-up one with a
// subject of this year, a working-time model, a leave kind and two user
// groups for the form to offer; removed after the test.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "users/userform.h"

namespace pyx::test {

// The new user Max Muster (MUS0) as typed into the form: id, surname, first
// name, default subject and working-time model.
inline std::vector<UserFormEntry> musterTyped() {
    return {
        {[](users::SDUserForm* f) -> gui::XbpWindow* { return f->ID; }, "mus0"},
        {[](users::SDUserForm* f) -> gui::XbpWindow* { return f->Name; }, "Muster"},
        {[](users::SDUserForm* f) -> gui::XbpWindow* { return f->Vorname; }, "Max"},
        {[](users::SDUserForm* f) -> gui::XbpWindow* { return f->ComboVorgab; }, "Montage"},
        {[](users::SDUserForm* f) -> gui::XbpWindow* { return f->ZeitmodellCB; }, "001"},
    };
}

class UserFormData : public ::testing::Test {
protected:
    void SetUp() override {
        data = makeDataDir(std::string("pyx_e2e_") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name());
        ASSERT_FALSE(data.empty());
        xb::registerStandardFunctions();
        Seed seed(data);
        ASSERT_TRUE(seed.subjects(std::to_string(xb::dateYear(xb::today())),
                                  {{{"NR", xb::Value(4711)}, {"BEZ", xb::Value("Montage")}}}));
        ASSERT_TRUE(seed.employeeFormChoices());
    }
    void TearDown() override {
        if (!data.empty()) std::filesystem::remove_all(data);
    }
    // After the program: the user table of the data directory, opened
    // beside it in the test, on the user with that id; false when it is not there.
    bool storedUser(const std::string& id) {
        c_DatP = data;
        if (UD_USE(true, {.nArea = &userArea}) <= 0) return false;
        dbe::ordSetFocus(1);
        return dbe::DBSEEK(xb::Value(id));
    }
    // Closes the tables storedUser opened.
    void storedUserDone() {
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    ChildResult run(const std::function<void(WindowDriver&)>& script) { return runProgramWith(data, script); }
    std::string data;
    int userArea = 0;  // the user table's work area while storedUser holds it
};

}  // namespace pyx::test
