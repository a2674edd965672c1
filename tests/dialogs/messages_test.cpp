// Language texts and the message boxes: texts by key, owners, titles, icons,
// buttons, default buttons, results and the focus given back.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <QLineEdit>

#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/runtime.h"
#include "support/guitest.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using gui::test::BoxAnswerer;
using gui::test::SeenBox;

// ---- llr ----------------------------------------------------------------------------------
class Llr : public ::testing::Test {
protected:
    // Builds a private language folder holding just a German file, so the expected texts don't
    // depend on the installed ones. The order matters: texts left loaded by an earlier test are
    // dropped before the folder is switched, otherwise a load could be answered from the old ones.
    void SetUp() override {
        // The process id keeps test processes running at the same time from sharing, and removing,
        // one folder.
        dir = fs::temp_directory_path() / ("pyx_llr_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a test loads it. The doubled backslashes put the two characters \t into the file,
        // not a tab; turning them into a blank is left to the loader.
        std::ofstream(dir / "DE.txt", std::ios::binary) << "JA_I=Ja\nLEER_I=\nBLANK_I= \\t \\r\\n\nMIT_BLANK_I=Name: \n";
        lang::unloadAll();
        lang::setLanguageDir(dir.string());
    }
    void TearDown() override {
        lang::unloadAll();
        // The folder is process-wide state. Boxes sets none of its own, so a path left here would
        // send its load to a folder that no longer exists.
        lang::setLanguageDir({});
        c_LangDll.clear();
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(Llr, ReturnsTheTextWithoutItsTerminatingCharacter) {
    c_LangDll = "ZELng_DE.DLL";
    ASSERT_TRUE(LangDllLoad());
    EXPECT_EQ(llr("JA_I"), "Ja");
    EXPECT_EQ(llr("MIT_BLANK_I"), "Name: ");  // blanks inside a text stay
    EXPECT_EQ(llr("LEER_I"), "");             // only the terminating character
    EXPECT_EQ(llr("BLANK_I"), "");            // blanks only
    EXPECT_EQ(llr("FEHLT_I"), "");            // no such resource
    common::registerLanguageFunctions();
    // The by-name call takes its arguments as a vector of values and must give the same text as
    // the direct call above.
    std::vector<xb::Value> args{xb::Value("JA_I")};
    EXPECT_EQ(xb::callFunction("llr", args).str(), "Ja");
}

// The folder holds only DE.txt, so the IT load can succeed only by falling back to it. With that
// file gone, the FR load fails.
TEST_F(Llr, AnyLanguageCodeGetsTheGermanTextsAndNoLibraryNoTexts) {
    c_LangDll = "ZELng_IT.DLL";
    ASSERT_TRUE(LangDllLoad());
    EXPECT_EQ(llr("JA_I"), "Ja");
    fs::remove(dir / "DE.txt");
    c_LangDll = "ZELng_FR.DLL";
    EXPECT_FALSE(LangDllLoad());
    // No unloadAll ran in between, so this also shows that a failed load drops the texts of the
    // previous one: "Ja" must not linger.
    EXPECT_EQ(llr("JA_I"), "");
}

// ---- The boxes ----------------------------------------------------------------------------
class Boxes : public gui::test::GuiTest {
protected:
    // Sets up the two possible owners of a box, the main window and a dialog, and puts the focus
    // into the dialog's entry field. The tests compare box parents with these two windows and
    // check that the focus returns to the field.
    void SetUp() override {
        lang::unloadAll();
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
        main = makeDialog({400, 300}, {0, 0});
        main->setTitle("PYX32");
        gui::SetAppWindow(main.get());
        dlg = makeDialog({300, 200}, {450, 0});
        // The button and the field are plain pointers that the fixture does not own; TearDown
        // resets only the two dialogs.
        btn = new gui::XbpPushButton(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{80, 24});
        btn->create();
        field = new gui::XbpSLE(dlg->drawingArea(), nullptr, gui::Point{10, 60}, gui::Size{150, 22});
        field->tabStop = true;
        field->create();
        // Qt gives keyboard focus only within the active window, so activation comes before
        // setting the focus, and pending events are handled before it is checked.
        ASSERT_TRUE(gui::test::activate(dlg.get()));
        gui::SetAppFocus(field);
        gui::test::processQtEvents();
        // Called without an argument, SetAppFocus reports the current focus. If the field didn't
        // have it here, the later checks of the returned focus would mean nothing.
        ASSERT_EQ(gui::SetAppFocus(), field);
    }
    void TearDown() override {
        // Unregistered before main is destroyed, so the application window never points to a dead
        // dialog.
        gui::SetAppWindow(nullptr);
        dlg.reset();
        main.reset();
        // f_warn is a global that the icon test changes; left set, it would alter the icons in
        // later tests.
        f_warn = xb::Value();
        lang::unloadAll();
        c_LangDll.clear();
        GuiTest::TearDown();
    }
    QString q(const char* utf8) { return QString::fromUtf8(utf8); }
    std::unique_ptr<gui::XbpDialog> main, dlg;
    gui::XbpPushButton* btn = nullptr;
    gui::XbpSLE* field = nullptr;
};

// The single button is OK, yet the result is false: true is reserved for a wish to retry.
TEST_F(Boxes, FehlerWithoutOwnerIsAnOkBoxOfTheMainWindow) {
    BoxAnswerer answer;
    EXPECT_FALSE(Fehler(nullptr, llr("IC_ERROR"), llr("IC_TOLONG")));
    ASSERT_EQ(answer.seen.size(), 1u);
    const SeenBox& s = answer.seen[0];
    EXPECT_EQ(s.title, q("Fehler"));
    EXPECT_EQ(s.text, q("Die Eingabe ist zu lang!"));
    EXPECT_EQ(s.icon, QMessageBox::Warning);
    EXPECT_EQ(s.buttons, QStringList{"OK"});
    EXPECT_EQ(s.parent, main->widget());
    EXPECT_EQ(gui::SetAppFocus(), field);  // the focus is back where it was
}

// The owner passed is a button, but the parent of the box has to be the dialog around it. Of the
// three ways to leave the box, only the retry button gives true; closing counts like cancelling.
TEST_F(Boxes, FehlerWithRetryIsOwnedByTheButtonsDialog) {
    for (const char* press : {"Wiederholen", "Abbrechen", "<close>"}) {
        SCOPED_TRACE(press);
        BoxAnswerer answer([&](const SeenBox&) { return q(press); });
        const bool r = Fehler(btn, "Titel", "Nachricht", xb::Value(true));
        ASSERT_EQ(answer.seen.size(), 1u);
        const SeenBox& s = answer.seen[0];
        EXPECT_EQ(s.parent, dlg->widget());
        EXPECT_EQ(s.buttons, (QStringList{"Wiederholen", "Abbrechen"}));
        EXPECT_EQ(s.defaultButton, q("Wiederholen"));
        EXPECT_EQ(r, std::string(press) == "Wiederholen");
        EXPECT_EQ(gui::SetAppFocus(), field);
    }
    // A retry flag that is no logical gives the plain OK box.
    BoxAnswerer answer;
    EXPECT_FALSE(Fehler(btn, "Titel", "Nachricht", xb::Value(1)));
    EXPECT_EQ(answer.seen.at(0).buttons, QStringList{"OK"});
}

TEST_F(Boxes, InfoIsAnInformationBox) {
    BoxAnswerer answer;
    // The texts go in through xb::T and are compared with Unicode strings, so the umlauts must
    // survive the way into the box.
    INFO(field, xb::T("Übersicht"), xb::T("Größe geändert"));
    ASSERT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(answer.seen[0].title, q("Übersicht"));
    EXPECT_EQ(answer.seen[0].text, q("Größe geändert"));
    EXPECT_EQ(answer.seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(answer.seen[0].parent, dlg->widget());
    EXPECT_EQ(gui::SetAppFocus(), field);
}

// The flag must be a logical: the number 1 leaves "Nein" as default. Since the answerer presses
// the default button, the result follows it in each case.
TEST_F(Boxes, JaHasNoAsDefaultUnlessTheFlagIsTheLogicalTrue) {
    struct Case {
        xb::Value flag;
        const char* defaultButton;
    } cases[] = {{xb::Value(), "Nein"}, {xb::Value(true), "Ja"}, {xb::Value(1), "Nein"}, {xb::Value(false), "Nein"}};
    for (const auto& c : cases) {
        BoxAnswerer answer;  // presses the default button
        const bool r = JA(dlg.get(), "Frage", "Wirklich?", c.flag);
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].defaultButton, q(c.defaultButton));
        EXPECT_EQ(answer.seen[0].icon, QMessageBox::Question);
        EXPECT_EQ(answer.seen[0].buttons, (QStringList{"Ja", "Nein"}));
        EXPECT_EQ(r, std::string(c.defaultButton) == "Ja");
    }
    BoxAnswerer yes([&](const SeenBox&) { return q("Ja"); });
    EXPECT_TRUE(JA(nullptr, "Frage", "Wirklich?"));
    EXPECT_EQ(yes.seen.at(0).parent, main->widget());
    // The flag makes "Ja" the default here, so the false result shows that closing the box is a no
    // whatever the default is.
    BoxAnswerer closed([&](const SeenBox&) { return q("<close>"); });
    EXPECT_FALSE(JA(dlg.get(), "Frage", "Wirklich?", xb::Value(true)));
}

// The kind is matched against f_warn in value and type. "W" warns only while f_warn is "W"; with
// f_warn unset, the number 0 still warns, but a logical false does not pass for 0.
TEST_F(Boxes, OkPicksItsIconByTheMessageKind) {
    struct Case {
        const char* name;
        xb::Value kind;
        xb::Value warn;
        QMessageBox::Icon icon;
    } cases[] = {
        {"0", xb::Value(0), {}, QMessageBox::Warning},
        {"1", xb::Value(1), {}, QMessageBox::Information},
        {"none", xb::Value(), {}, QMessageBox::Information},
        {"f_warn of the import", xb::Value(0), xb::Value(0), QMessageBox::Warning},
        {"text equal to f_warn", xb::Value("W"), xb::Value("W"), QMessageBox::Warning},
        {"text unlike f_warn", xb::Value("M"), xb::Value("W"), QMessageBox::Information},
        {"text, no f_warn", xb::Value("W"), {}, QMessageBox::Information},
        {"logical", xb::Value(false), {}, QMessageBox::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f_warn = c.warn;
        BoxAnswerer answer;
        OK("Titel", "Text", c.kind);
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].icon, c.icon);
        EXPECT_EQ(answer.seen[0].parent, main->widget());
        EXPECT_EQ(answer.seen[0].buttons, QStringList{"OK"});
    }
    BoxAnswerer owned;
    OK("Titel", "Text", xb::Value(1), dlg.get());
    EXPECT_EQ(owned.seen.at(0).parent, dlg->widget());
    EXPECT_EQ(gui::SetAppFocus(), field);
}

// Each line is trimmed on its own, and an empty one drops out together with the line break: " eins
// " and " zwei " give "eins\r\nzwei", while one line alone gets no break. The other arguments vary
// in type and leave the title empty.
TEST_F(Boxes, MeldeJoinsTwoTrimmedLines) {
    struct Case {
        const char* first;
        const char* second;
        const char* shown;
    } cases[] = {
        {"  Daten gesichert  ", "", "Daten gesichert"},
        {"", "   nur die zweite  ", "nur die zweite"},
        {" eins ", " zwei ", "eins\r\nzwei"},
    };
    for (const auto& c : cases) {
        BoxAnswerer answer;
        MELDE(xb::Value(5), xb::Value("x"), c.first, c.second, xb::Value(1));
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].text, q(c.shown));
        EXPECT_EQ(answer.seen[0].title, QString());
        EXPECT_EQ(answer.seen[0].parent, main->widget());
    }
}

TEST_F(Boxes, TitlesAndButtonsComeFromTheLanguageOfTheLibrary) {
    // SetUp has loaded the German texts, so they are dropped before the library name changes.
    lang::unloadAll();
    c_LangDll = "ZELng_EN.DLL";
    ASSERT_TRUE(LangDllLoad());
    BoxAnswerer answer;
    // Only title and message are passed in; the button captions must come from the loaded language
    // by themselves.
    Fehler(nullptr, llr("IC_ERROR"), llr("IC_TOLONG"), xb::Value(true));
    JA(nullptr, llr("IC_ACHTUNG"), "?");
    ASSERT_EQ(answer.seen.size(), 2u);
    EXPECT_EQ(answer.seen[0].title, "Error");
    EXPECT_EQ(answer.seen[0].text, "The entry is too long!");
    EXPECT_EQ(answer.seen[0].buttons, (QStringList{"Retry", "Cancel"}));
    EXPECT_EQ(answer.seen[1].title, "Attention");
    EXPECT_EQ(answer.seen[1].buttons, (QStringList{"Yes", "No"}));
}

TEST_F(Boxes, CalledByNameTheMainWindowOwnsTheBox) {
    common::registerMessageFunctions();
    BoxAnswerer answer([&](const SeenBox&) { return q("Wiederholen"); });
    // The first argument is an empty value in the owner's place, which must lead to the main
    // window just as nullptr does.
    std::vector<xb::Value> args{xb::Value(), xb::Value("T"), xb::Value("M"), xb::Value(true)};
    EXPECT_TRUE(xb::callFunction("fehler", args).logical());
    std::vector<xb::Value> okArgs{xb::Value("Titel"), xb::Value("Text"), xb::Value(0)};
    xb::callFunction("OK", okArgs);
    ASSERT_EQ(answer.seen.size(), 2u);
    EXPECT_EQ(answer.seen[0].parent, main->widget());
    EXPECT_EQ(answer.seen[1].icon, QMessageBox::Warning);
}

TEST_F(Boxes, RunTimeMessagesShowAsBoxesOnceTheHookIsIn) {
    gui::installMessageHook();
    BoxAnswerer answer;
    xb::showMessage(xb::MsgKind::Plain, "ZE_WRREC: Parameterfehler", "ZCOD.error");
    // Taken out before the checks: a failing ASSERT leaves the test at once, and the hook would
    // stay in for the tests after it.
    xb::setMessageHook(nullptr);
    ASSERT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(answer.seen[0].title, "ZCOD.error");
    EXPECT_EQ(answer.seen[0].text, "ZE_WRREC: Parameterfehler");
    EXPECT_EQ(answer.seen[0].parent, main->widget());
}

}  // namespace
}  // namespace pyx
