// Help books: a topic's page, the index for a missing page, names that step out.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <QTextBrowser>

#include "platform/gui/help.h"
#include "support/guitest.h"
#include "support/temp_dir.h"

namespace pyx::gui::test {
namespace {

// Runs help lookups against a small book in a temporary directory, which becomes the help root for
// the length of a test. The tests follow a topic from its name to the page file and on to the text
// browser that shows it, and from a control to the topic linked to it. The last test leaves the
// fixture aside and looks at the program's own books in the source tree.
class HelpTest : public GuiTest {
protected:
    void SetUp() override {
        const std::string tmpl = pyx::test::makeTempDir("pyx-help-test-");
        // With an empty root the paths below would start at "/", so the test must stop here.
        ASSERT_FALSE(tmpl.empty());
        root = tmpl;
        std::filesystem::create_directories(root + "/pyxhilfe");
        // The temporary stream closes at the end of the statement, so the page is on disk before
        // it is read.
        std::ofstream(root + "/pyxhilfe/index.html") << "<html><body>Index</body></html>";
        std::ofstream(root + "/pyxhilfe/Buchen.html") << "<html><body>Buchen</body></html>";
        // This file does exist one level above the book, so a refusal of "../secret" cannot come
        // from a missing file.
        std::ofstream(root + "/secret.html") << "<html><body>no</body></html>";
        setHelpRoot(root);
    }
    void TearDown() override {
        // The root is reset first, so that it does not name a deleted directory.
        setHelpRoot({});
        std::filesystem::remove_all(root);
        GuiTest::TearDown();
    }
    std::string root;
};

TEST_F(HelpTest, ExistingPageTrueMissingPageShowsTheIndexAndFalse) {
    XbpHelp help("PYXHILFE.HLP", "Hilfe");
    // Neither the book's name and extension nor the topic's case match the disk: "PYXHILFE.HLP"
    // finds pyxhilfe, "buchen" finds Buchen.html.
    EXPECT_TRUE(help.showHelp("buchen"));
    EXPECT_EQ(help.shownPage(), root + "/pyxhilfe/Buchen.html");
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_EQ(help.window()->findChild<QTextBrowser*>()->toPlainText(), "Buchen");
    EXPECT_FALSE(help.showHelp("Fehlt"));
    EXPECT_EQ(help.shownPage(), root + "/pyxhilfe/index.html");
    EXPECT_EQ(help.window()->findChild<QTextBrowser*>()->toPlainText(), "Index");
    // A topic cannot name a file outside its book.
    EXPECT_FALSE(help.showHelp("../secret"));
    EXPECT_EQ(help.shownPage(), root + "/pyxhilfe/index.html");
}

TEST_F(HelpTest, TopicWithAPlaceInsideThePageShowsThatPage) {
    XbpHelp help("pyxhilfe");
    EXPECT_TRUE(help.showHelp("Buchen.html#zeitbuchungen"));
    // The part after # is not in the page's path; only the browser's source keeps it.
    EXPECT_EQ(help.shownPage(), root + "/pyxhilfe/Buchen.html");
    EXPECT_EQ(help.window()->findChild<QTextBrowser*>()->source().fragment(), "zeitbuchungen");
    EXPECT_FALSE(help.showHelp("../secret.html#x"));
}

TEST_F(HelpTest, F1ShowsTheLabelTopicThroughTheDialogHelpObject) {
    XbpHelp help("pyxhilfe");
    auto dlg = makeDialog({200, 100});
    dlg->helpObject = &help;
    XbpHelpLabel label("Buchen");
    auto* b = new XbpPushButton(dlg->drawingArea(), nullptr, Point{10, 10}, Size{80, 24});
    b->create();
    // A help object alone is not enough: no window from the button upwards has a topic yet.
    EXPECT_FALSE(showHelpFor(b));
    dlg->drawingArea()->helpLink = &label;
    // The button has no link itself, so the topic comes from its parent, the drawing area, and the
    // help object from the dialog.
    EXPECT_TRUE(showHelpFor(b));
    EXPECT_EQ(help.shownPage(), root + "/pyxhilfe/Buchen.html");
}

TEST(HelpBooks, TheProgramsBooksHaveAnIndex) {
    for (const char* language : {"DE", "EN"})
        for (const char* book : {"pyxhilfe", "pyxlogin"})
            EXPECT_TRUE(std::filesystem::is_regular_file(std::string(PYX_SOURCE_DIR) + "/resources/help/" + language +
                                                         "/" + book + "/index.html"))
                << language << " " << book;
}

}  // namespace
}  // namespace pyx::gui::test
