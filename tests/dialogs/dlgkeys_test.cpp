// Dialog ending, the standard key handlers and the tree helpers.
#include "dialogs/dlgkeys.h"
#include "platform/gui/lists.h"
#include "support/guitest.h"

namespace pyx {
namespace {

using gui::XbpTreeViewItem;

// Drives an OK/Cancel dialog with keys, ends it, and checks the tree and hot-key helpers without a
// window. The fixture builds a real dialog whose OK, Cancel and close callbacks append a word to a
// shared log. A key test calls DlgTA or STA and then run(), which empties the log, lets the queued
// events be handled and returns what fired; reading the log without run() would miss these events.
// The tree tests work on bare XbpTreeViewItem roots and compare captions and cargo.
class DlgKeysTest : public gui::test::GuiTest {
protected:
    void SetUp() override {
        dlg = std::make_unique<OkCancelDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 100});
        dlg->clientSize = {300, 200};
        dlg->create();
        field = new gui::XbpSLE(dlg->drawingArea(), nullptr, gui::Point{10, 150}, gui::Size{100, 24});
        field->tabStop = true;
        field->create();
        // The buttons are stored in the dialog's own members because DlgTA and STA are handed only
        // the dialog and still have to reach them.
        dlg->BtnOK = new gui::XbpPushButton(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{80, 24});
        dlg->BtnOK->create();
        dlg->BtnCancel = new gui::XbpPushButton(dlg->drawingArea(), nullptr, gui::Point{100, 10}, gui::Size{80, 24});
        dlg->BtnCancel->create();
        dlg->BtnOK->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) { log += "ok "; };
        dlg->BtnCancel->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) { log += "cancel "; };
        dlg->close = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) { log += "close "; };
        // The focus is set once the dialog is active, and whatever both steps left queued is
        // thrown away, so that the first run() reports only the test's own key.
        ASSERT_TRUE(gui::test::activate(dlg.get()));
        gui::SetAppFocus(field);
        gui::test::discard();
    }
    void TearDown() override {
        dlg.reset();
        GuiTest::TearDown();
    }
    std::string run() {
        log.clear();
        gui::test::drain();
        return log;
    }
    std::unique_ptr<OkCancelDialog> dlg;
    gui::XbpSLE* field = nullptr;
    std::string log;
};

TEST_F(DlgKeysTest, DlgTAAndSTA) {
    DlgTA(dlg.get(), gui::xbeK_ESC);
    EXPECT_EQ(run(), "cancel ");
    EXPECT_EQ(gui::SetAppFocus(), field);  // Esc does not move the focus
    DlgTA(dlg.get(), gui::xbeK_ENTER);
    EXPECT_EQ(run(), "ok ");
    // A key that is neither Enter nor Esc fires no callback.
    DlgTA(dlg.get(), 'A');
    EXPECT_EQ(run(), "");

    // Without the entry form, Enter and Ctrl+S fire OK, while Esc fires close and not the Cancel
    // button as in DlgTA. PgDn confirms only in an entry form. The handled field is the expected
    // return value of STA, false for a key it leaves alone.
    struct Case {
        int key;
        bool entryForm, handled;
        const char* log;
    } cases[] = {
        {gui::xbeK_ENTER, false, true, "ok "}, {gui::xbeK_CTRL_S, false, true, "ok "},
        {gui::xbeK_ESC, false, true, "close "}, {gui::xbeK_PGDN, false, false, ""},
        {'A', false, false, ""},                {gui::xbeK_PGDN, true, true, "ok "},
        {gui::xbeK_CTRL_S, true, true, "ok "},  {'A', true, false, ""},
    };
    for (const auto& c : cases) {
        // The focus goes back to the field for each row, because an earlier row may have moved it
        // and Enter in an entry form depends on it.
        gui::SetAppFocus(field);
        gui::test::discard();
        EXPECT_EQ(STA(dlg.get(), c.key, c.entryForm), c.handled) << c.key;
        EXPECT_EQ(run(), c.log) << c.key << " " << c.entryForm;
    }
    // Entry form: Enter on a field moves on, Enter on OK confirms.
    gui::SetAppFocus(field);
    gui::test::discard();
    // STA reports the key as handled although no callback fires.
    EXPECT_TRUE(STA(dlg.get(), gui::xbeK_ENTER, true));
    EXPECT_EQ(run(), "");
    gui::SetAppFocus(dlg->BtnOK);
    gui::test::discard();
    EXPECT_TRUE(STA(dlg.get(), gui::xbeK_ENTER, true));
    EXPECT_EQ(run(), "ok ");
}

TEST_F(DlgKeysTest, ParentDialogAndDlgEnde) {
    // The button sits inside a group, so PARENTDLG has to climb more than one parent to find the
    // dialog.
    auto* group = new gui::XbpStatic(dlg->drawingArea(), nullptr, gui::Point{150, 50}, gui::Size{100, 100});
    group->create();
    auto* inner = new gui::XbpPushButton(group, nullptr, gui::Point{5, 5}, gui::Size{50, 20});
    inner->create();
    EXPECT_EQ(PARENTDLG(inner), dlg.get());
    EXPECT_EQ(PARENTDLG(dlg.get()), dlg.get());
    // The dialog is made modal first, so that the modeless state checked below can only come from
    // DlgEnde.
    dlg->setModalState(gui::XBP_DISP_APPMODAL);
    DlgEnde(dlg.get(), nullptr);
    EXPECT_EQ(dlg->getModalState(), gui::XBP_DISP_MODELESS);
    // Only the widget is gone: the dialog object still belongs to the fixture and can be asked for
    // its state.
    EXPECT_EQ(dlg->widget(), nullptr);
}

// Lists the direct children only, in their order; deeper levels need a call of their own.
std::vector<std::string> captions(XbpTreeViewItem* it) {
    std::vector<std::string> out;
    for (auto* c : it->getChildItems()) out.push_back(c->caption);
    return out;
}

TEST(TreeHelpers, ScanTreeValDepthFirst) {
    XbpTreeViewItem root;
    EXPECT_EQ(SCANTREEVAL({}, xb::Value("x")), nullptr);
    // Two items carry "x": x1 below a, and x2 beside a. Depth first meets x1 before x2, whereas a
    // search level by level would return x2.
    XbpTreeViewItem* a = root.addItem("a", 0, 0, 0, xb::Value("a"));
    XbpTreeViewItem* deep = a->addItem("x1", 0, 0, 0, xb::Value("x"));
    root.addItem("x2", 0, 0, 0, xb::Value("x"));
    EXPECT_EQ(SCANTREEVAL(root.getChildItems(), xb::Value("x")), deep);
    EXPECT_EQ(SCANTREEVAL(root.getChildItems(), xb::Value(1)), nullptr);
}

TEST(TreeHelpers, C2TreeBuildsAndReuses) {
    XbpTreeViewItem root;
    std::string p = "A_B_C";
    C2TREE(&root, p, xb::Value("leaf"));
    // C2TREE takes its path by reference and uses it up, so p is filled again before the next
    // call.
    EXPECT_EQ(p, "");
    ASSERT_EQ(captions(&root), (std::vector<std::string>{"A"}));
    XbpTreeViewItem* a = root.getChildItems()[0];
    XbpTreeViewItem* b = a->getChildItems().at(0);
    XbpTreeViewItem* c = b->getChildItems().at(0);
    EXPECT_EQ(c->caption, "C");
    EXPECT_EQ(c->cargo.str(), "leaf");
    // Only the last part of the path receives the cargo; the levels made on the way stay NIL.
    EXPECT_TRUE(a->cargo.isNil());
    EXPECT_TRUE(b->cargo.isNil());

    // A and B are found again, so this call adds only D, next to C.
    p = "A_B_D";
    C2TREE(&root, p, xb::Value("d"));
    EXPECT_EQ(captions(b), (std::vector<std::string>{"C", "D"}));
    p = "A_B_C";
    C2TREE(&root, p, xb::Value("new"));
    EXPECT_EQ(captions(b), (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(c->cargo.str(), "leaf");  // not renewed

    XbpTreeViewItem r2;
    p = "X;Y";
    C2TREE(&r2, p, {}, xb::Value(";"));
    EXPECT_EQ(r2.getChildItems().at(0)->getChildItems().at(0)->caption, "Y");
    XbpTreeViewItem r3;
    p = "X_Y";
    C2TREE(&r3, p, {}, xb::Value(5));  // a number: "_"
    EXPECT_EQ(r3.getChildItems().at(0)->getChildItems().at(0)->caption, "Y");
    XbpTreeViewItem r4;
    // The empty part between the two separators makes no level of its own.
    p = "A__B";
    C2TREE(&r4, p);
    ASSERT_EQ(captions(&r4), (std::vector<std::string>{"A"}));
    EXPECT_EQ(captions(r4.getChildItems()[0]), (std::vector<std::string>{"B"}));
    XbpTreeViewItem r5;
    // The blank at the end of the whole path is dropped, but the one before the separator stays in
    // the caption.
    p = "A _B ";
    C2TREE(&r5, p);
    ASSERT_EQ(captions(&r5), (std::vector<std::string>{"A "}));
    EXPECT_EQ(captions(r5.getChildItems()[0]), (std::vector<std::string>{"B"}));
}

TEST(TreeHelpers, HotKRestSetsTheHandlers) {
    int hit = 0;
    // Ctrl+N comes with an empty handler, which must leave that key without one.
    HOTKREST({{gui::xbeK_CTRL_F, [&](int, const xb::Value&, gui::XbpWindow*) { ++hit; }}, {gui::xbeK_CTRL_N, {}}});
    auto h = gui::SetAppEvent(gui::xbeK_CTRL_F);
    ASSERT_TRUE(bool(h));
    h(gui::xbeK_CTRL_F, {}, nullptr);
    EXPECT_EQ(hit, 1);
    EXPECT_FALSE(bool(gui::SetAppEvent(gui::xbeK_CTRL_N)));
    // The handler refers to the local variable hit, so it is removed before the test returns; a
    // later Ctrl+F would otherwise write to a dead variable.
    gui::SetAppEvent(gui::xbeK_CTRL_F, {});
}

}  // namespace
}  // namespace pyx
