// The modal loop: what it hands to the target and when, what ends it, and the
// hook a test sets for a window class.
#include "ui/modalloop.h"

#include <vector>

#include "support/uitest.h"

namespace pyx::test {
namespace {

// A window that notes the events it is handed; a class of its own for hooks.
class NotingDialog : public gui::XbpDialog {
public:
    using gui::XbpDialog::XbpDialog;
    void handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) override {
        handed.push_back(nEvent);
        gui::XbpDialog::handleEvent(nEvent, mp1, mp2);
    }
    std::vector<int> handed;
};
class OtherDialog : public gui::XbpDialog {
public:
    using gui::XbpDialog::XbpDialog;
};

constexpr int kFirst = gui::xbeP_User + 1, kSecond = gui::xbeP_User + 2, kThird = gui::xbeP_User + 3;

class ModalLoopTest : public UiTest {
protected:
    void SetUp() override {
        d.clientSize = {200, 100};
        d.create();
        discardEvents();
    }
    void TearDown() override {
        setModalHook<NotingDialog>({});
        setModalHook<OtherDialog>({});
        UiTest::TearDown();
    }
    NotingDialog d{gui::AppDesktop(), nullptr, gui::Point{100, 100}};
};

TEST_F(ModalLoopTest, RunModalHandsEachEventOnBeforeAskingAndStopsWhereAsked) {
    for (int e : {kFirst, kSecond, kThird}) gui::PostAppEvent(e, {}, {}, &d);
    std::vector<std::vector<int>> handedWhenAsked;
    runModal(0, [&](ModalEvent& ev) {
        handedWhenAsked.push_back(d.handed);
        return !ev.is(kSecond);
    });
    EXPECT_EQ(handedWhenAsked, (std::vector<std::vector<int>>{{kFirst}, {kFirst, kSecond}}));
    EXPECT_EQ(gui::pendingAppEvents(), 1u);  // the third waits for the next loop
}

TEST_F(ModalLoopTest, RunModalEventsLeavesHandingOnToTheStep) {
    for (int e : {kFirst, kSecond, kThird}) gui::PostAppEvent(e, {}, {}, &d);
    runModalEvents(0, [&](ModalEvent& ev) {
        if (!ev.is(kSecond)) ev.handle();  // the second is kept back
        return !ev.is(kThird);
    });
    EXPECT_EQ(d.handed, (std::vector<int>{kFirst, kThird}));
}

TEST_F(ModalLoopTest, AWaitThatBringsNothingIsAskedAboutAsNoEvent) {
    std::vector<int> asked;
    runModal(1, [&](ModalEvent& ev) {
        asked.push_back(ev.n);
        return false;
    });
    EXPECT_EQ(asked, (std::vector<int>{gui::xbe_None}));
    EXPECT_TRUE(d.handed.empty());
}

TEST_F(ModalLoopTest, TheHookOfAClassRunsForItsWindowsOnlyUntilRemoved) {
    int noting = 0, other = 0;
    setModalHook<NotingDialog>([&](NotingDialog& w) {
        EXPECT_EQ(&w, &d);
        ++noting;
    });
    setModalHook<OtherDialog>([&](OtherDialog&) { ++other; });
    runModalHook(d);
    EXPECT_EQ(noting, 1);
    EXPECT_EQ(other, 0);
    setModalHook<NotingDialog>({});
    runModalHook(d);
    EXPECT_EQ(noting, 1);
}

}  // namespace
}  // namespace pyx::test
