// The help calls over the program's help books: the single help object, the
// menu and login help with their answer, the box when a page cannot be shown,
// a dialog's help page, and a page for every dialog built so far.
#include "menu_env.h"

#include "app/helpcalls.h"

namespace pyx::test {
namespace {

using xb::Value;

using HelpTest = MenuTest;

TEST_F(HelpTest, TheSingleHelpObjectKeepsItsFirstBook) {
    gui::XbpHelp* h = app::AUFRUFHILFE("pyxhilfe.chm", "PYX-Hilfe");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(app::AUFRUFHILFE("pyxlogin.chm", "other"), h);
    EXPECT_EQ(app::AUFRUFHILFE(), h);
    EXPECT_EQ(h->helpFile, "pyxhilfe.chm");
    EXPECT_EQ(h->title, "PYX-Hilfe");
}

TEST_F(HelpTest, MenuHelpAnswersWhetherThePageWasShown) {
    declare("c_hlpFile", Value("pyxhilfe.chm"));
    declare("c_hlpTitle", Value("PYX-Hilfe"));
    {
        gui::test::BoxAnswerer answer;
        EXPECT_TRUE(app::AUFRUFHILFE_MENU(app::START_TOPIC));
        EXPECT_TRUE(answer.seen.empty());
    }
    gui::test::BoxAnswerer answer;
    EXPECT_FALSE(app::AUFRUFHILFE_MENU("keineseite.htm"));
    ASSERT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(answer.seen[0].title.toStdString(), "Fehler");
    EXPECT_EQ(answer.seen[0].text.toStdString(), "Hilfe ist nicht installiert");
}

TEST_F(HelpTest, MissingBookGivesTheBox) {
    gui::setHelpRoot(dir);  // no books there
    declare("c_hlpFile", Value("pyxhilfe.chm"));
    gui::test::BoxAnswerer answer;
    EXPECT_FALSE(app::AUFRUFHILFE_MENU(app::START_TOPIC));
    EXPECT_EQ(answer.seen.size(), 1u);
}

TEST_F(HelpTest, LoginHelpOpensItsOwnBook) {
    gui::test::BoxAnswerer answer;
    EXPECT_TRUE(app::LOGINHILFE(app::LOGIN_HELP_TOPIC, app::LOGIN_HELP_FILE, app::LOGIN_HELP_TITLE));
    // The start page of the program help is not in the login book.
    EXPECT_FALSE(app::LOGINHILFE(app::START_TOPIC, app::LOGIN_HELP_FILE, app::LOGIN_HELP_TITLE));
    EXPECT_EQ(answer.seen.size(), 1u);
}

TEST_F(HelpTest, HtmlErrorTitleAndText) {
    struct Case {
        Value title, text;
        const char* wantTitle;
        const char* wantText;
    };
    const Case cases[] = {
        {Value(), Value(), "Fehler", "Hilfe ist nicht installiert"},
        {Value(3), Value("ignored"), "Fehler", "Hilfe ist nicht installiert"},
        {Value("Hilfe"), Value("Seite fehlt"), "Hilfe", "Seite fehlt"},
    };
    for (const auto& c : cases) {
        gui::test::BoxAnswerer answer;
        app::HTMLERROR(c.title, c.text);
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].title.toStdString(), c.wantTitle);
        EXPECT_EQ(answer.seen[0].text.toStdString(), c.wantText);
    }
}

TEST_F(HelpTest, ADialogShowsItsPageOnF1) {
    app::AUFRUFHILFE("pyxhilfe.chm", "PYX-Hilfe");
    gui::XbpDialog d(gui::AppDesktop(), nullptr, gui::Point{10, 10}, gui::Size{200, 100});
    d.create();
    gui::XbpHelpLabel* label = app::setHelpTopic(&d, app::START_TOPIC);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(d.helpLink, label);
    EXPECT_EQ(app::oHlp, label);
    EXPECT_EQ(label->topic, "einstieg.htm");
    EXPECT_EQ(label->helpObject, app::AUFRUFHILFE());
    EXPECT_TRUE(gui::showHelpFor(&d));
    EXPECT_NE(app::AUFRUFHILFE()->shownPage().find("einstieg.htm"), std::string::npos);
}

TEST_F(HelpTest, EveryBuiltDialogHasItsPage) {
    // The main window and the login are the dialogs with help pages so far.
    gui::XbpHelp program("pyxhilfe.chm");
    gui::XbpHelp login("pyxlogin.chm");
    EXPECT_FALSE(program.pageOf(app::START_TOPIC).empty());
    EXPECT_FALSE(login.pageOf(app::LOGIN_HELP_TOPIC).empty());
}

TEST_F(HelpTest, HelpFileInTheProgramDirectoryWhenThere) {
    EXPECT_EQ(app::helpFileName(dir, "pyxhilfe.chm"), "pyxhilfe.chm");
    std::ofstream(dir + "pyxhilfe.chm") << "x";
    EXPECT_EQ(app::helpFileName(dir, "pyxhilfe.chm"), dir + "pyxhilfe.chm");
}

}  // namespace
}  // namespace pyx::test
