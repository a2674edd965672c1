// The main procedure's event loop: forwarded dialog keys, key handlers, the
// new-user event, and the quit event ending normally.
#include <gtest/gtest.h>

#include "app/eventloop.h"
#include "app/registerall.h"
#include "records/progend.h"
#include "support/guitest.h"
#include "support/startup_env.h"

namespace pyx {
namespace {

using gui::test::GuiTest;
using xb::Value;

// Feeds single events into dispatchEvent and watches where they arrive. Keys that reach the dialog
// are noted in dialogKeys by its keyboard handler; since a dispatch may leave further events in
// the queue, runQueued works these off before a test compares. The two EventLoopEnd tests run in a
// child process because their calls end the program, and they judge that end by its status and by
// what the hooks wrote.
class EventLoop : public GuiTest {
protected:
    void SetUp() override {
        gui::test::discard();
        dlg = makeDialog({300, 200});
        sle = new gui::XbpSLE(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{100, 22});
        sle->create();
        dlg->keyboard = [this](const Value& key, const Value&, gui::XbpWindow*) { dialogKeys.push_back(int(key.num())); };
        // Repeated after the windows are made, so that events raised by creating them do not mix
        // with those of the test.
        gui::test::discard();
    }
    void TearDown() override {
        // The services and the handler for 65650 refer to local variables of a finished test, so
        // neither may stay registered.
        app::setEventLoopServices({});
        gui::SetAppEvent(65650, gui::AppEventBlock{});
        // Destroyed here because the member would otherwise live on past the base class's
        // TearDown.
        dlg.reset();
        GuiTest::TearDown();
    }
    // Takes the queued events and runs them through the loop's dispatch.
    void runQueued() {
        Value a, b;
        gui::XbpWindow* o = nullptr;
        // The count ends the loop if an event keeps queuing new ones, and the pending check keeps
        // AppEvent from waiting on an empty queue.
        for (int i = 0; i < 50 && gui::pendingAppEvents() > 0; ++i) {
            const int n = gui::AppEvent(a, b, o, 1);
            app::dispatchEvent(n, a, b, o);
        }
    }

    std::unique_ptr<gui::XbpDialog> dlg;
    gui::XbpSLE* sle = nullptr;
    std::vector<int> dialogKeys;
};

TEST_F(EventLoop, ForwardedKeysOnAControlReachTheDialogOnce) {
    for (int key : {6, 14, 15, 16, 19, 65570}) {
        dialogKeys.clear();
        app::dispatchEvent(gui::xbeP_Keyboard, Value(key), Value(), sle);
        runQueued();
        // Comparing the whole list catches both faults: a lost key gives an empty list, a key
        // handled twice gives two entries.
        EXPECT_EQ(dialogKeys, std::vector<int>{key}) << key;
    }
}

TEST_F(EventLoop, AKeyOnTheDialogItselfIsNotForwardedAgain) {
    app::dispatchEvent(gui::xbeP_Keyboard, Value(14), Value(), dlg.get());
    runQueued();
    EXPECT_EQ(dialogKeys, std::vector<int>{14}) << "handled once, by the dialog's own handling";
}

// A function key with a program-wide handler runs that handler only; one
// without is the control's own, which passes it on to its dialog once.
TEST_F(EventLoop, OtherKeysRunTheirRegisteredHandlerOnly) {
    std::vector<int> handled;
    gui::SetAppEvent(65650, [&](int key, const Value&, gui::XbpWindow* obj) {
        handled.push_back(key);
        // The handler is given the control that had the key, not its dialog.
        EXPECT_EQ(obj, sle);
    });
    app::dispatchEvent(gui::xbeP_Keyboard, Value(65650), Value(), sle);
    app::dispatchEvent(gui::xbeP_Keyboard, Value(65651), Value(), sle);  // no handler
    runQueued();
    EXPECT_EQ(handled, std::vector<int>{65650});
    EXPECT_EQ(dialogKeys, std::vector<int>{65651});
    EXPECT_FALSE(app::isForwardedKey(65650));
}

TEST_F(EventLoop, NewUserEventRebuildsTheToolbarAndRestartsTheMessageCheck) {
    std::vector<std::string> calls;
    // The first service is the toolbar, the second the message check, and they must run in that
    // order.
    app::setEventLoopServices({[&] { calls.push_back("toolbar"); }, [&] { calls.push_back("messages"); }});
    app::dispatchEvent(app::kNewUserEvent, Value(), Value(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"toolbar", "messages"}));
    calls.clear();
    // An ordinary key must not trigger the services again.
    app::dispatchEvent(gui::xbeP_Keyboard, Value(14), Value(), dlg.get());
    EXPECT_TRUE(calls.empty());
}

TEST(EventLoopEnd, QuitEventIsANormalEndThatSavesTheSettings) {
    const test::ChildResult r = test::runChild([](int fd) {
        records::ProgEndHooks h;
        h.saveSettings = [fd] { test::writeTo(fd, "saved\n"); };
        h.releaseWorkstation = [fd] { test::writeTo(fd, "released\n"); };
        h.showEndMessage = [fd](const records::EndMessage&) { test::writeTo(fd, "message\n"); };
        records::setProgEndHooks(h);
        app::dispatchEvent(gui::xbeP_Quit, Value(), Value(), nullptr);
    });
    EXPECT_EQ(r.status, 0);
    // The exact text proves three things: settings are saved before the workstation is released,
    // each happens once, and no end message appears.
    EXPECT_EQ(r.output, "saved\nreleased\n");
}

TEST(EventLoopEnd, ClosingTheMainWindowAfterTheLoginIsANormalEnd) {
    const test::ChildResult r = test::runChild([](int fd) {
        gui::ensureApplication();
        records::ProgEndHooks h;
        h.saveSettings = [fd] { test::writeTo(fd, "saved\n"); };
        h.releaseWorkstation = [] {};
        records::setProgEndHooks(h);
        gui::XbpDialog main(gui::AppDesktop(), nullptr, gui::Point{0, 0}, gui::Size{200, 100});
        main.create();
        // After a login the close saves the settings, unlike a close of the main window before
        // one.
        app::closeAfterLogin(&main);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "saved\n");
}

}  // namespace
}  // namespace pyx
