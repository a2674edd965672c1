// The help calls over the program's help books: the single help object, the
// menu and login help with their answer, the box when a page cannot be shown,
// a dialog's help page, and a page for every dialog built so far.
#include "menu_env.h"

#include <algorithm>
#include <iterator>
#include <regex>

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

// A dialog without a page of its own, opened from a window that has one
// (the split dialog from the booking list), shows that window's page; a
// control inside it too.
TEST_F(HelpTest, ADialogWithoutAPageShowsThePageOfItsOwner) {
    app::AUFRUFHILFE("pyxhilfe.chm", "PYX-Hilfe");
    gui::XbpDialog list(gui::AppDesktop(), nullptr, gui::Point{10, 10}, gui::Size{300, 200});
    list.create();
    app::setHelpTopic(&list, "monatsbericht.htm");
    gui::XbpDialog split(gui::AppDesktop(), &list, gui::Point{20, 20}, gui::Size{200, 100});
    split.create();
    gui::XbpPushButton ok(split.drawingArea(), nullptr, gui::Point{5, 5}, gui::Size{60, 24});
    ok.create();
    EXPECT_TRUE(gui::showHelpFor(&ok));
    EXPECT_NE(app::AUFRUFHILFE()->shownPage().find("monatsbericht.htm"), std::string::npos);
    gui::XbpDialog alone(gui::AppDesktop(), nullptr, gui::Point{20, 20}, gui::Size{200, 100});
    alone.create();
    EXPECT_FALSE(gui::showHelpFor(&alone)) << "nothing to show: no page up the parents or the owners";
}

TEST_F(HelpTest, EveryBuiltDialogHasItsPage) {
    // The main window and the login are the dialogs with help pages so far.
    gui::XbpHelp program("pyxhilfe.chm");
    gui::XbpHelp login("pyxlogin.chm");
    EXPECT_FALSE(program.pageOf(app::START_TOPIC).empty());
    EXPECT_FALSE(login.pageOf(app::LOGIN_HELP_TOPIC).empty());
}

// Every topic a window of the program names, read from the sources: its page
// is in the book of each language, the place inside it exists, and every link
// of a page leads to a page of the same book.
TEST_F(HelpTest, EveryNamedPageExistsInEveryLanguage) {
    namespace fs = std::filesystem;
    auto readAll = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::vector<std::pair<std::string, std::string>> topics;  // {book, topic}
    const std::regex call(R"re(setHelpTopic\([^;]*?"([^"]+)"\))re");
    for (const auto& e : fs::recursive_directory_iterator(std::string(PYX_SOURCE_DIR) + "/src")) {
        if (e.path().extension() != ".cpp") continue;
        const std::string text = readAll(e.path());
        for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m)
            topics.emplace_back(app::HELP_FILE, (*m)[1].str());
    }
    topics.emplace_back(app::HELP_FILE, app::START_TOPIC);
    topics.emplace_back(app::LOGIN_HELP_FILE, app::LOGIN_HELP_TOPIC);
    // The scan finds the calls: a dialog's topic and one with a place in it.
    auto named = [&](const std::string& t) {
        return std::any_of(topics.begin(), topics.end(), [&](const auto& p) { return p.second == t; });
    };
    ASSERT_TRUE(named("ben_grupp.htm"));
    ASSERT_TRUE(named("buchennachtraegl.htm#zeitbuchungen"));
    ASSERT_TRUE(named("tagesbericht.HTM"));

    const std::regex link(R"re(href="([^"#:]*)(#([^"]*))?")re");
    for (const char* code : {"DE", "EN"}) {
        lang::setCurrentLibrary(std::string("ZELng_") + code + ".DLL");
        for (const auto& [book, topic] : topics) {
            gui::XbpHelp help(book);
            const std::string page = help.pageOf(topic);
            ASSERT_FALSE(page.empty()) << code << " " << topic;
            EXPECT_NE(page.find(std::string("/") + code + "/"), std::string::npos) << code << " " << topic;
            const std::string html = readAll(page);
            EXPECT_NE(html.find("<h1"), std::string::npos) << page;
            if (const size_t hash = topic.find('#'); hash != std::string::npos)
                EXPECT_NE(html.find("id=\"" + topic.substr(hash + 1) + "\""), std::string::npos) << code << " " << topic;
            for (std::sregex_iterator m(html.begin(), html.end(), link), end; m != end; ++m) {
                const std::string target = (*m)[1].str();
                if (target.empty()) {
                    // A place in the page itself.
                    if ((*m)[3].matched)
                        EXPECT_NE(html.find("id=\"" + (*m)[3].str() + "\""), std::string::npos)
                            << page << " links to #" << (*m)[3].str();
                    continue;
                }
                const std::string linked = help.pageOf(target);
                EXPECT_FALSE(linked.empty()) << page << " links to " << target;
                if ((*m)[3].matched && !linked.empty())
                    EXPECT_NE(readAll(linked).find("id=\"" + (*m)[3].str() + "\""), std::string::npos)
                        << page << " links to " << target << "#" << (*m)[3].str();
            }
        }
    }
    lang::setCurrentLibrary(c_LangDll);
}

// No page speaks of a window as missing from the program.
TEST_F(HelpTest, NoPageSaysAFeatureIsMissing) {
    namespace fs = std::filesystem;
    for (const auto& e : fs::recursive_directory_iterator(std::string(PYX_SOURCE_DIR) + "/resources/help")) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string html((std::istreambuf_iterator<char>(in)), {});
        for (const char* phrase : {"nicht verfügbar", "noch nicht enthalten", "not available", "not yet included"})
            EXPECT_EQ(html.find(phrase), std::string::npos) << e.path() << ": " << phrase;
    }
}

// A page says of a key what its window does with it (the key tables send
// those keys): the label wizard's Esc goes back a page, and the login that
// shows the last user is left for another one by Shift+Tab.
TEST_F(HelpTest, APageSaysWhatItsWindowDoesWithAKey) {
    struct Said {
        const char* page;
        const char* text;
    };
    const Said said[] = {
        {"DE/pyxhilfe/etiketten.htm", "<kbd>Esc</kbd> geht wie <b>Zurück</b> eine Seite zurück"},
        {"EN/pyxhilfe/etiketten.htm", "<kbd>Esc</kbd> goes back a page"},
        {"DE/pyxlogin/pyxstart.htm", "<kbd>Umschalt+Tab</kbd>"},
        {"EN/pyxlogin/pyxstart.htm", "<kbd>Shift+Tab</kbd>"},
    };
    for (const Said& s : said) {
        std::ifstream in(std::string(PYX_SOURCE_DIR) + "/resources/help/" + s.page, std::ios::binary);
        const std::string html((std::istreambuf_iterator<char>(in)), {});
        const std::string plain = std::regex_replace(html, std::regex("\\s+"), " ");
        EXPECT_NE(plain.find(s.text), std::string::npos) << s.page << " does not say: " << s.text;
    }
}

TEST_F(HelpTest, HelpFileInTheProgramDirectoryWhenThere) {
    EXPECT_EQ(app::helpFileName(dir, "pyxhilfe.chm"), "pyxhilfe.chm");
    std::ofstream(dir + "pyxhilfe.chm") << "x";
    EXPECT_EQ(app::helpFileName(dir, "pyxhilfe.chm"), dir + "pyxhilfe.chm");
}

}  // namespace
}  // namespace pyx::test
