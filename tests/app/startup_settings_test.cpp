// The settings texts of the start-up: PYX.INI's sections run through the
// sandbox (refused lines logged to the error log and skipped), the language
// they name applied, and QVL.INI.
#include <filesystem>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/mainvars.h"
#include "app/registerall.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/openbook.h"
#include "system/errorlog.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using xb::Value;

// Each test starts from freshly declared variables, an empty data directory and no loaded language
// texts. The message hook turns boxes into list entries, so a test can check both that a box came
// and that none did.
class StartSettings : public ::testing::Test {
protected:
    void SetUp() override {
        app::installProgramHooks();
        // The process id in the name keeps test processes running at the same time apart. Removing
        // the directory first clears what an earlier run with the same id left behind.
        dir = fs::temp_directory_path() / ("pyx_startset_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        app::declareAppsysVariables();
        // This has to follow declareAppsysVariables, which sets c_DatP to an empty string. In the
        // other order the tables and the error log would not go to the test directory.
        c_DatP = dir.string() + "/";
        app::declareMainVariables();
        app::declareUserVariables();
        app::declareTextListShells();
        lang::unloadAll();
        // The hook holds a pointer to this fixture, so TearDown replaces it before the object is
        // gone. An entry has the form title|text.
        xb::setMessageHook([this](xb::MsgKind, const std::string& text, const std::string& title) {
            boxes.push_back(title + "|" + text);
        });
    }
    void TearDown() override {
        xb::setMessageHook({});
        lang::setLanguageDir({});
        lang::unloadAll();
        // The tables are closed before their directory is deleted, so that no open area refers to
        // a removed file.
        dbe::DBCLOSEALL();
        fs::remove_all(dir);
    }

    // The messages of the error log, in order.
    std::vector<std::string> errorLog() {
        std::vector<std::string> out;
        // Both spellings are tried because file names may be case-sensitive. Without a log file
        // the list is empty, which means that nothing was logged.
        if (!fs::exists(dir / "ERLOG.DBF") && !fs::exists(dir / "ErLog.DBF")) return out;
        int area = 0;
        OpenArgs a;
        // Reading must not create the log, or looking for a message would change what is being
        // checked.
        a.lCreate = false;
        a.nArea = &area;
        if (EL_USE(true, a) < 1) return out;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) out.push_back(dbe::fieldGet("Meldung").str());
        OpenArgs c;
        // Opening receives the area number through a pointer, while closing is given the number
        // itself.
        c.nArea = area;
        EL_USE(false, c);
        return out;
    }
    // Part of a message is enough, so the tests depend on the refused name and not on the full
    // wording. The log is opened and read anew at each call.
    bool logged(const std::string& part) {
        for (const std::string& m : errorLog())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    fs::path dir;
    std::vector<std::string> boxes;
};

TEST_F(StartSettings, LanguageLineIsAppliedAndLoadsItsTexts) {
    // The lower-case code shows the normalising: "en" becomes "EN", and that gives the library
    // name ZELng_EN.DLL.
    app::applyStartSettings("[START]\r\nxLng := \"en\"\r\n");
    EXPECT_EQ(xLng, "EN");
    EXPECT_EQ(c_LangDll, "ZELng_EN.DLL");
    EXPECT_EQ(AppLanguage, "EN");
    EXPECT_EQ(llr("PROGEND_I"), "End of program");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StartSettings, UnregisteredCallAndForeignAssignmentAreRefusedLoggedAndSkipped) {
    // The old directory is kept for comparison, because a refused assignment must leave the
    // variable exactly as it was.
    const std::string before = c_DatP;
    app::applyStartSettings(
        "[START]\r\n"
        "RUNSHELL(\"/C del *.*\")\r\n"
        "c_DatP := \"/tmp/\"\r\n"
        "xLng := \"EN\"\r\n");
    EXPECT_EQ(c_DatP, before);
    EXPECT_EQ(xLng, "EN") << "the lines after a refused one still run";
    EXPECT_TRUE(logged("RUNSHELL")) << "the refused call is in the error log";
    EXPECT_TRUE(logged("c_DatP")) << "the refused assignment is in the error log";
}

TEST_F(StartSettings, AnyLanguageCodeIsAcceptedAndReadsTheGermanTexts) {
    // "fr" still gives its own library name, ZELng_FR.DLL, while the texts come from the German
    // set. The missing French texts raise no box.
    app::applyStartSettings("[START]\r\nxLng := \"fr\"\r\n");
    EXPECT_EQ(c_LangDll, "ZELng_FR.DLL");
    EXPECT_EQ(llr("PROGEND_I"), "Programmende");
    EXPECT_TRUE(boxes.empty());
}

// Qt's own dialogs and buttons follow the program's language: the texts Qt
// gives its standard buttons are looked up in the translation installed then.
TEST_F(StartSettings, QtsOwnTextsFollowTheLanguage) {
    // Qt needs an application object before a widget such as the button box below can be built.
    gui::ensureApplication();
    struct Case {
        const char* ini;
        const char* cancel;
        const char* open;
    };
    const Case cases[] = {
        {"[START]\r\nxLng := \"DE\"\r\n", "Abbrechen", "&Öffnen"},
        {"[START]\r\nxLng := \"EN\"\r\n", "Cancel", "&Open"},
        // A code without texts of its own reads the German texts: Qt too.
        {"[START]\r\nxLng := \"XX\"\r\n", "Abbrechen", "&Öffnen"},
    };
    // The order German, English, unknown code matters: the last row must switch back from English
    // to German, so a translation left over from the row before would fail the check.
    for (const Case& c : cases) {
        app::applyStartSettings(std::string(c.ini));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), c.cancel) << c.ini;
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open").toStdString(), c.open) << c.ini;
        // The box is built anew in each pass, so its button takes the text of the language just
        // applied. This checks a real widget beside the two direct lookups.
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), c.cancel) << c.ini;
    }
}

TEST_F(StartSettings, MissingLanguageLibraryShowsItsBoxOnceAndTextsAreEmpty) {
    lang::setLanguageDir(dir.string());  // no language files there
    // std::nullopt stands for an absent PYX.INI. The language then stays at its default DE, which
    // is why the box names ZELng_DE.DLL.
    app::applyStartSettings(std::nullopt);
    // The size is asserted first, since reading boxes[0] of an empty list would be undefined.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error loading language resource|Error ZELng_DE.DLL");
    EXPECT_EQ(llr("PROGEND_I"), "");
}

TEST_F(StartSettings, TerminalSectionAndListSections) {
    app::applyStartSettings(
        "[START]\r\nxLng := \"DE\"\r\n\r\n"
        "[DIENSTGEBER]\r\n{\"Acme\", 7}\r\n\r\n"
        "[BETREFFSTATUS]\r\n\"neu\"\r\n\"alt\"\r\n\r\n"
        "[TRM_INIT]\r\nTi_EZX := .T.\r\nCardLog := .T.\r\nxz_RAeTge := 3\r\n\r\n"
        "[ANTRAEGE]\r\n\"Urlaub\"\r\n");
    // The lists are read only after this call, which fills in defaults. What the sections supplied
    // must survive it, as the sizes 1 and 2 below show against the defaults 3 and 4.
    app::fillLanguageTexts();
    EXPECT_TRUE(Ti_EZX);
    EXPECT_TRUE(CardLog);
    EXPECT_EQ(xz_RAeTge, 3);
    ASSERT_EQ(z_Dg.arr()->size(), 1u);
    // The outer index picks the row and the inner one the column: the line {"Acme", 7} is row 0,
    // and its column 0 is "Acme".
    EXPECT_EQ((*(*z_Dg.arr())[0].arr())[0].str(), "Acme");
    ASSERT_EQ(z_BStaTxt.arr()->size(), 2u);
    EXPECT_EQ((*z_BStaTxt.arr())[1].str(), "alt");
    ASSERT_EQ(WFL_Antraege.arr()->size(), 1u);
    // Export on without field lines: the six default fields.
    ASSERT_EQ(aEZXDef.arr()->size(), 6u);
    EXPECT_EQ((*aEZXDef.arr())[5].str(), "str(EZE_Typ, 1, 0)");
    Value text;
    // Only the existence of the variable is checked, not its value.
    EXPECT_TRUE(xb::getPublic("xDtFormat", text));
}

// A terminal workstation sets its own night window, read by the clock
// commands' search for a booking open since the day before.
TEST_F(StartSettings, TerminalSectionSetsTheNightWindow) {
    app::applyStartSettings("[TRM_INIT]\r\nz_NPAnfZ := \"22:00\"\r\nz_NPEndZ := \"06:30\"\r\n");
    EXPECT_EQ(z_NPAnfZ, "22:00");
    EXPECT_EQ(z_NPEndZ, "06:30");
    // Both names begin with z_NP, so one search shows that neither assignment was refused.
    EXPECT_FALSE(logged("z_NP"));
}

TEST_F(StartSettings, WithoutPyxIniTheListsTakeTheirDefaults) {
    // The export is switched on beforehand to show that the flag alone does not bring the six
    // default fields. They appear in the test with a settings text and are absent here.
    Ti_EZX = true;
    app::applyStartSettings(std::nullopt);
    app::fillLanguageTexts();
    EXPECT_EQ(xLng, "DE");
    ASSERT_EQ(z_Dg.arr()->size(), 3u);
    // Index 2 is the third default row, made up of the name "Firma 3" and the number 3.
    EXPECT_EQ((*(*z_Dg.arr())[2].arr())[0].str(), "Firma 3");
    EXPECT_EQ((*(*z_Dg.arr())[2].arr())[1].num(), 3);
    ASSERT_EQ(z_BStaTxt.arr()->size(), 4u);
    // Comparing with llr ties the entry to its text key, so a new wording in the language file
    // does not break the test.
    EXPECT_EQ((*z_BStaTxt.arr())[0].str(), llr("BSTA1FI_I"));
    ASSERT_EQ(z_BDEFTxt.arr()->size(), 1u);
    EXPECT_TRUE(WFL_Antraege.arr()->empty());
    EXPECT_TRUE(aEZXDef.arr()->empty()) << "no export fields without the settings text";
    EXPECT_EQ((*aWoTage.arr())[0].str(), "Montag");
    EXPECT_EQ(aUsrSuDlg.arr()->size(), 10u);
    Value kind;
    ASSERT_TRUE(xb::getPublic("u_IWP_LiArt", kind));
    EXPECT_EQ(kind.str(), llr("IWPSTANDAR_I"));
    // The pointer is asserted before the next line dereferences it.
    ASSERT_NE(c_oDt, nullptr);
    EXPECT_EQ(c_oDt->xc2d("h"), xb::today()) << "the date input knows the short words";
}

TEST_F(StartSettings, QvlIniTakesTheFirstListKindOnly) {
    // A value that differs from the default is stored first, so that the replacement by "Monat"
    // can be seen.
    xb::setPublic("u_IWP_LiArt", Value("saved"));
    app::applyQvlIni("[IWPLASU]\r\n\r\n[IWPDEF]\r\n\"Monat\"\r\n\"Woche\"\r\n");
    EXPECT_TRUE(l_MitIWp);
    // Two kinds are listed, but one entry remains. "Woche" is dropped, and "Monat" also becomes
    // the current kind.
    ASSERT_EQ(l_IWPs.arr()->size(), 1u);
    EXPECT_EQ((*l_IWPs.arr())[0].str(), "Monat");
    Value kind;
    xb::getPublic("u_IWP_LiArt", kind);
    EXPECT_EQ(kind.str(), "Monat");
}

TEST_F(StartSettings, WithoutQvlIniNothingChanges) {
    // The stored value must come through untouched. Starting from a default would not tell
    // "unchanged" from "set again".
    xb::setPublic("u_IWP_LiArt", Value("saved"));
    app::applyQvlIni(std::nullopt);
    EXPECT_FALSE(l_MitIWp);
    EXPECT_TRUE(l_IWPs.arr()->empty());
    Value kind;
    xb::getPublic("u_IWP_LiArt", kind);
    EXPECT_EQ(kind.str(), "saved");
}

}  // namespace
}  // namespace pyx
