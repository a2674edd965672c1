/*
 * Checks how a dialog tracks unsaved changes: AendChk reports a change and enables the save
 * button, AendReset ends the change period, disables the button and may reload the fields. The
 * fixture supplies a dialog with a disabled button and one field linked to a string, so a reload
 * shows up as the stored text replacing the typed one. Further tests put a toolbar in the button's
 * place and use the mixin beside a plain window class.
 */
#include "ui/stddlg.h"

#include <map>

#include "support/uitest.h"

namespace pyx::test {
namespace {

// Logs each call as 'e' or 'd' with the button id, so a test can check order and repetition as
// well as the final state.
struct RecordingBar : SaveButtonBar {
    std::vector<std::pair<char, int>> calls;
    bool enable(int id) override {
        calls.push_back({'e', id});
        return true;
    }
    bool disable(int id) override {
        calls.push_back({'d', id});
        return true;
    }
};

class StddDlgTest : public UiTest {
protected:
    void SetUp() override {
        dlg = std::make_unique<VykXbpDialog>(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{300, 200});
        dlg->create();
        ok = new gui::XbpPushButton(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{80, 24});
        ok->create();
        ok->disable();
        dlg->BtnOk = ok;
        field = new gui::XbpSLE(dlg->drawingArea(), nullptr, gui::Point{10, 60}, gui::Size{120, 22});
        // With an argument the link stores it, without one it only reads; the setData() below
        // therefore loads "Meier" into the field.
        field->dataLink = [this](std::vector<xb::Value>& a) {
            if (!a.empty()) stored = a[0].str();
            return xb::Value(stored);
        };
        field->create();
        field->setData();
    }
    std::unique_ptr<VykXbpDialog> dlg;
    gui::XbpPushButton* ok = nullptr;
    gui::XbpSLE* field = nullptr;
    std::string stored = "Meier";
};

TEST_F(StddDlgTest, FreshDialogIsItsOwnMainDialogAndUnchanged) {
    VykXbpDialog d;
    EXPECT_EQ(d.HptDlg, &d);
    EXPECT_FALSE(d.neu);
    EXPECT_FALSE(d.geaendert);
}

TEST_F(StddDlgTest, FirstChangeEnablesSaveButtonOnce) {
    EXPECT_FALSE(dlg->AendChk(false));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(dlg->geaendert);

    EXPECT_TRUE(dlg->AendChk(true));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(dlg->geaendert);

    // Switched once per change period: a button disabled meanwhile stays so.
    ok->disable();
    EXPECT_TRUE(dlg->AendChk(true));
    EXPECT_FALSE(ok->isEnabled());
    // The result echoes the argument, while geaendert stays set: an unchanged field does not undo
    // an earlier change, only AendReset does.
    EXPECT_FALSE(dlg->AendChk(false));
    EXPECT_TRUE(dlg->geaendert);
}

TEST_F(StddDlgTest, ResetDisablesAndReloadsUnlessToldNot) {
    dlg->editControls = std::vector<gui::XbpWindow*>{field};
    struct Case {
        xb::Value arg;
        bool reloads;
    };
    // Just a logical false suppresses the reload; no value, a number and true all lead to it.
    for (const Case& c : {Case{xb::Value(), true}, Case{xb::Value(1), true}, Case{xb::Value(true), true},
                          Case{xb::Value(false), false}}) {
        // Fills only the edit buffer. The linked string stays "Meier", which is how a reload can
        // be told from none.
        field->setData(xb::Value("typed"));
        dlg->neu = true;
        dlg->AendChk(true);
        ASSERT_TRUE(ok->isEnabled());
        dlg->AendReset(c.arg);
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(dlg->neu);
        EXPECT_FALSE(dlg->geaendert);
        EXPECT_EQ(field->editBuffer(), c.reloads ? "Meier" : "typed");
        // The next change enables the button again.
        EXPECT_TRUE(dlg->AendChk(true));
        EXPECT_TRUE(ok->isEnabled());
        // Closes the period opened by the check above, so the next case starts unchanged.
        dlg->AendReset(false);
    }
}

TEST_F(StddDlgTest, ResetWithoutEditControlsOnlyResets) {
    field->setData(xb::Value("typed"));
    dlg->AendChk(true);
    dlg->AendReset();
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(dlg->geaendert);
    EXPECT_EQ(field->editBuffer(), "typed");
}

TEST_F(StddDlgTest, ToolbarSaveButtonIsSwitchedInsteadOfBtnOk) {
    RecordingBar bar;
    dlg->SymbolLeiste = &bar;
    dlg->SpeicherBtnID = 408;
    dlg->AendChk(true);
    dlg->AendChk(true);
    EXPECT_FALSE(ok->isEnabled());
    dlg->AendReset(false);
    dlg->AendReset(false);
    // The second AendChk adds no 'e' because the period is already open, whereas AendReset
    // disables every time, even with nothing to reset.
    EXPECT_EQ(bar.calls, (std::vector<std::pair<char, int>>{{'e', 408}, {'d', 408}, {'d', 408}}));

    // Without an id the dialog falls back to BtnOk, although the toolbar is still set.
    dlg->SpeicherBtnID = 0;
    bar.calls.clear();
    dlg->AendChk(true);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(bar.calls.empty());
}

// A logic class over its own window class with the mixin beside it.
TEST_F(StddDlgTest, MixinBesideAnotherWindowClass) {
    struct Form : gui::XbpDialog, VykStddDlg {
        // The mixin is not a window itself, so init has to be given the one it serves.
        Form() { VykStddDlg::init(this); }
    } form;
    form.create(gui::AppDesktop(), nullptr, gui::Point{0, 0}, gui::Size{200, 100});
    auto* b = new gui::XbpPushButton(form.drawingArea(), nullptr, gui::Point{5, 5}, gui::Size{60, 20});
    b->create();
    b->disable();
    form.BtnOk = b;
    form.AendChk(true);
    EXPECT_TRUE(b->isEnabled());
}

}  // namespace
}  // namespace pyx::test
