// A new user on a data directory made by pyxsetup: the settings as the
// start-up declares them, the user search opened, part of a surname typed,
// Enter, Enter. And the folder's registration: every function the selection
// makes callable by name is there, and the subject name entry is the real one.
#include "app/entries.h"
#include "app/mainvars.h"
#include "dialog_env.h"
#include "platform/xbase/functions.h"
#include "support/guitest.h"
#include "support/startup_env.h"
#include "ui/modalloop.h"
#include "users/register.h"
#include "users/usersearch.h"

namespace pyx::test {
namespace {

TEST(NewUser, FindsAnEmployeeByPartOfTheSurnameWithEnterEnter) {
    gui::ensureApplication();
    const std::string data = makeDataDir("pyx_users_new");
    ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
    c_DatP = data;
    exclusiv = false;
    xb::compile("1");
    xb::registerStandardFunctions();
    users::registerFolder();
    lang::setLanguageDir(PYX_SOURCE_DIR "/resources/lang");
    ASSERT_TRUE(lang::loadLibrary("ZELng_DE.DLL"));
    lang::setCurrentLibrary("ZELng_DE.DLL");
    c_LangDll = "ZELng_DE.DLL";
    ASSERT_TRUE(LangDllLoad());
    xb::Array texts;
    for (const char* k : app::kUsrSuDlgKeys) texts.push_back(xb::Value(llr(k)));
    aUsrSuDlg = xb::Value::array(texts);
    app::declareUserVariables();
    xb::declarePublic("Supervisor", xb::Value(true));

    int area = AREA_DEFAULT;
    ASSERT_GT(UD_USE(true, {.nArea = &area}), 0);
    for (auto [id, nr, name, first] : {std::tuple{"ANNA", 5, "Maierhofer", "Anna"}, std::tuple{"BEN", 6, "Berg", "Ben"}}) {
        dbe::DBAPPEND();
        dbe::fieldPut("ID", xb::Value(id));
        dbe::fieldPut("B", xb::Value(nr));
        dbe::fieldPut("NAME", xb::Value(name));
        dbe::fieldPut("VORNAME", xb::Value(first));
        dbe::fieldPut("E", xb::Value(true));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    Steps steps;
    setModalHook<users::UDSuchDlg>([&](users::UDSuchDlg& d) {
        steps.then([&d] { QTest::keyClicks(d.SLESuchbegr->widget(), "maier"); })
            .then([&d] { postKey(d.SLESuchbegr, gui::xbeK_ENTER); })
            .then([&d] { postKey(d.SLESuchbegr, gui::xbeK_ENTER); })
            .then([&d] { press(d.BtnAbbr); });  // only reached when Enter did not end it
        steps.start();
    });
    std::string crit, text;
    const int r = users::MitarbSuchen(nullptr, xb::Value(llr("IC_MAAUSWAHL")), crit, text, area);
    setModalHook<users::UDSuchDlg>({});
    steps.clear();
    gui::test::discard();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(variableText("u_ID"), "ANNA");
    EXPECT_EQ(crit, "ID == \"ANNA\"");
    xb::Value kind;
    xb::getVariable("u_USuTyp", kind);
    EXPECT_EQ(kind.num(), 3);  // the id search found the name instead
    dbe::DBCLOSEALL();
    lang::unloadAll();
    lang::setLanguageDir({});
    std::filesystem::remove_all(data);
}

TEST(NewUser, TheFolderRegistersItsFunctionsAndTheSubjectName) {
    app::registerDefaultEntries();
    users::registerFolder();
    for (const char* name : {"UsrSuchM", "USELNR", "USELID", "USELKRIT", "USRSKIPC", "UsrName", "EUID", "EUNR",
                             "EUSRPW", "ZEIGUSR", "MitgldUG", "CODAEPTK", "DECAEPTK", "DgNr", "Dienstgeber",
                             "PrjSuchM", "EBEZ", "ENR2BEZ", "PSELKTR", "PSELKST", "BZREL"})
        EXPECT_NE(xb::findFunction(name), nullptr) << name;
    EXPECT_FALSE(app::isDefaultEntry("EBEZ"));
    // Until their folders come, the subject check and search keep their defaults.
    EXPECT_TRUE(app::hasEntry("Betreff"));
    EXPECT_TRUE(app::hasEntry("ProjSuDlg"));
}

}  // namespace
}  // namespace pyx::test
