// The table-filled combo box over a real table: the fill on its own thread,
// remembering typed values, and the completion when the focus leaves a box.
#include "ui/dbcombobox.h"

#include <stdlib.h>

#include <QComboBox>

#include <filesystem>

#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "support/temp_dir.h"
#include "support/uitest.h"

namespace pyx::test {
namespace {

class DbComboBoxTest : public UiTest {
protected:
    void SetUp() override {
        const std::string tmpl = pyx::test::makeTempDir("pyx-dbcombobox-");
        ASSERT_FALSE(tmpl.empty());
        dir = std::string(tmpl) + "/";
        dbe::DBCREATE(dir + "ABT.DBF", dbe::Structure{{"NAME", 'C', 20, 0}, {"AKTIV", 'L', 1, 0}});
        dbe::DBUSEAREA(true, "", dir + "ABT.DBF", "AB", true);
        const std::pair<const char*, bool> rows[] = {
            {"Vertrieb", true}, {"abteilung b", true}, {"Einkauf", false}, {"Vertrieb", false},
            {"Abteilung A", true}, {"Einkauf ", true}, {"EINKAUF", true}, {"Abteilung A", true},
        };
        for (auto [name, on] : rows) {
            dbe::DBAPPEND();
            dbe::fieldPut("NAME", xb::Value(name));
            dbe::fieldPut("AKTIV", xb::Value(on));
        }
        dbe::DBCOMMIT();
        dbe::DBGOTO(5);  // "Abteilung A"
        dlg = makeDialog({300, 200});
    }
    void TearDown() override {
        dlg.reset();
        UiTest::TearDown();
        dbe::DBCLOSEALL();
        std::filesystem::remove_all(dir);
    }
    DbComboBox* make(bool gleiche = true, std::optional<std::string> filter = {}) {
        auto* cb = new DbComboBox(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{200, 24});
        cb->dataLink = [](std::vector<xb::Value>& args) -> xb::Value {
            if (!args.empty()) return args[0];
            return xb::Value(xb::rtrim(dbe::workspace().findAlias("AB")->get("NAME").str()));
        };
        cb->GleicheVorhanden = gleiche;
        cb->filter = filter;
        cb->create();
        waitFill(cb);
        return cb;
    }
    static void waitFill(DbComboBox* cb) {
        ASSERT_NE(cb->fillThread(), nullptr);
        ASSERT_TRUE(cb->fillThread()->synchronize(1000));
        processQtEvents(5);
    }
    std::string dir;
    std::unique_ptr<gui::XbpDialog> dlg;
};

TEST_F(DbComboBoxTest, FillArrivesSortedWithoutRepeatsAndLeavesTheDialogsTableAlone) {
    dbe::ordSetFocus(0);
    const int area = dbe::SELECT();
    DbComboBox* cb = make();
    // Repeats dropped by exact comparison: case and a trailing blank differ.
    // Sorted without regard to case; repeats dropped by exact comparison, so
    // texts that differ in case stay.
    EXPECT_EQ(cb->getAllItems(), (std::vector<std::string>{"Abteilung A", "abteilung b", "Einkauf", "EINKAUF",
                                                            "Vertrieb"}));
    EXPECT_EQ(cb->editBuffer(), "Abteilung A");  // the current record's value at once
    EXPECT_EQ(dbe::SELECT(), area);
    EXPECT_EQ(dbe::RECNO(), 5);
}

TEST_F(DbComboBoxTest, SortedWithoutRegardToCaseAShorterTextFirst) {
    std::vector<std::string> got;
    {
        dbe::DBGOTOP();
        got = DbComboBox::collectValues(
            [](std::vector<xb::Value>&) { return xb::Value(dbe::fieldGet("NAME").str()); }, true, {});
    }
    ASSERT_FALSE(got.empty());
    for (size_t i = 1; i < got.size(); ++i) EXPECT_LE(xb::upper(got[i - 1]), xb::upper(got[i])) << i;
}

TEST_F(DbComboBoxTest, FilterOnlyWhenRepeatsAreKept) {
    DbComboBox* all = make(false, std::string("AKTIV"));
    EXPECT_EQ(all->getAllItems(), (std::vector<std::string>{"Abteilung A", "Abteilung A", "abteilung b", "Einkauf",
                                                             "EINKAUF", "Vertrieb"}));
    DbComboBox* ignored = make(true, std::string("AKTIV"));
    EXPECT_EQ(ignored->getAllItems().size(), 5u);
}

TEST_F(DbComboBoxTest, AFailedOpenOfTheCopyLeavesTheListEmpty) {
    auto* cb = new DbComboBox(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{200, 24});
    cb->alias = "NOSUCH";
    cb->create();
    waitFill(cb);
    EXPECT_EQ(cb->numItems(), 0);
}

TEST_F(DbComboBoxTest, GetDataRemembersANewValueAtItsSortedPlace) {
    auto* cb = new DbComboBox(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{200, 24});
    cb->autoFill = false;
    cb->dataLink = [](std::vector<xb::Value>& a) { return a.empty() ? xb::Value("") : a[0]; };
    cb->create();
    EXPECT_EQ(cb->fillThread(), nullptr);
    for (const char* t : {"ABC", "ABD", "XYZ"}) cb->addItem(t);
    struct Case {
        const char* typed;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"abd", {"ABC", "ABD", "XYZ"}},                  // equal apart from case: not added
        {"AB", {"ABC", "ABD", "AB", "XYZ"}},             // after the items that begin with it
        {"ZZ", {"ABC", "ABD", "AB", "XYZ", "ZZ"}},       // greater than all: at the end
        {"", {"ABC", "ABD", "AB", "XYZ", "ZZ", ""}},     // empty: at the end, once
        {"", {"ABC", "ABD", "AB", "XYZ", "ZZ", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        cb->gui::XbpCombobox::setData(xb::Value(c.typed));
        EXPECT_EQ(cb->getData().str(), c.typed);
        EXPECT_EQ(cb->getAllItems(), c.after);
    }
    cb->neueMerken = false;
    cb->gui::XbpCombobox::setData(xb::Value("QQ"));
    cb->getData();
    EXPECT_EQ(cb->numItems(), 6);
}

class InCBsuchenTest : public DbComboBoxTest {
protected:
    void SetUp() override {
        DbComboBoxTest::SetUp();
        other = new gui::XbpSLE(dlg->drawingArea(), nullptr, gui::Point{10, 100}, gui::Size{100, 22});
        other->create();
    }
    // The focus moves on to another control, then the box is checked.
    bool leave(gui::XbpCombobox* cb, std::optional<bool> lOpt = {}) {
        gui::SetAppFocus(other);
        processQtEvents();
        return inCBsuchen(cb, lOpt);
    }
    gui::XbpSLE* other = nullptr;
    DbComboBox* box() {
        auto* cb = new DbComboBox(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{200, 24});
        cb->autoFill = false;
        cb->create();
        for (const char* t : {"Abteilung A", "Abteilung B"}) cb->addItem(t);
        return cb;
    }
    // Types into the entry part without giving it a value.
    static void type(gui::XbpCombobox* cb, const std::string& text) {
        auto* c = static_cast<QComboBox*>(cb->widget());
        c->setEditText(QString::fromLatin1(text.c_str()));
    }
};

TEST_F(InCBsuchenTest, CompletesToTheFirstItemThatBeginsWithTheText) {
    DbComboBox* cb = box();
    cb->setData(xb::Value(""));
    type(cb, "abt");
    EXPECT_TRUE(leave(cb));
    EXPECT_EQ(cb->editBuffer(), "Abteilung A");
    // Leaving again: the text is complete; changed against the value before
    // editing.
    EXPECT_TRUE(leave(cb));
    cb->setData(xb::Value("Abteilung A"));
    EXPECT_FALSE(leave(cb));
}

TEST_F(InCBsuchenTest, NoItemBeginsWithTheText) {
    DbComboBox* cb = box();
    cb->setData(xb::Value("Abteilung A"));
    type(cb, "abx");
    EXPECT_FALSE(leave(cb));
    EXPECT_EQ(cb->editBuffer(), "AB");  // trimmed, upper-cased, last character dropped
    type(cb, "Lager");
    EXPECT_TRUE(leave(cb, false));
    EXPECT_EQ(cb->editBuffer(), "Lager");  // stays as typed
    cb->setData(xb::Value("Lagerhalle"));
    type(cb, "Lager");
    EXPECT_FALSE(leave(cb, false));  // a leading part of the value before
}

TEST_F(InCBsuchenTest, EmptyText) {
    DbComboBox* cb = box();
    cb->setData(xb::Value("Abteilung B"));
    type(cb, "");
    EXPECT_TRUE(leave(cb, false));
    EXPECT_EQ(cb->editBuffer(), "");
    cb->setData(xb::Value(""));
    EXPECT_FALSE(leave(cb, false));
    EXPECT_TRUE(leave(cb));
    EXPECT_EQ(cb->editBuffer(), "Abteilung A");
}

// A plain combo box (a status or type choice of a form) compares with the
// value the program gave it: passing through it with Tab changes nothing.
TEST_F(InCBsuchenTest, APlainBoxComparesWithTheValueItWasGiven) {
    auto* cb = new gui::XbpCombobox(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{200, 24});
    cb->create();
    for (const char* t : {"offen", "abgeschlossen"}) cb->addItem(t);
    cb->setData(xb::Value("offen"));
    EXPECT_FALSE(leave(cb));
    EXPECT_EQ(cb->editBuffer(), "offen");
    type(cb, "abg");
    EXPECT_TRUE(leave(cb));
    EXPECT_EQ(cb->editBuffer(), "abgeschlossen");
    EXPECT_TRUE(leave(cb));  // still another value than the one given
    cb->setData(xb::Value(""));
    EXPECT_TRUE(leave(cb));  // empty: the first item is taken
    EXPECT_EQ(cb->editBuffer(), "offen");
}

TEST_F(InCBsuchenTest, NothingHappensBetweenTheBoxsOwnParts) {
    DbComboBox* cb = box();
    cb->setData(xb::Value(""));
    type(cb, "abt");
    gui::SetAppFocus(cb);
    processQtEvents();
    if (gui::SetAppFocus() != cb) GTEST_SKIP() << "no input focus on this platform";
    EXPECT_FALSE(inCBsuchen(cb));
    EXPECT_EQ(cb->editBuffer(), "abt");
}

}  // namespace
}  // namespace pyx::test
