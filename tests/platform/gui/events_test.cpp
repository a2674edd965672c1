// The pulled event queue: loops over AppEvent, nested modal loops, timers,
// workers calling the layer, modal states.
#include <atomic>
#include <thread>

#include <QLineEdit>
#include <QMouseEvent>
#include <QThread>

#include "platform/dbe/dbe.h"
#include "platform/xbase/codepage.h"
#include "support/guitest.h"

namespace pyx::gui::test {
namespace {

// Presses a push button as the mouse does.
void clickButton(XbpPushButton* b) { static_cast<QAbstractButton*>(b->widget())->click(); }

TEST_F(GuiTest, LoopUntilCloseEndsWhenAButtonPostsIt) {
    auto dlg = makeDialog({200, 100});
    auto* ok = new XbpPushButton(dlg->drawingArea(), nullptr, Point{10, 10}, Size{80, 24});
    ok->caption = "OK";
    ok->create();
    int activations = 0;
    ok->activate = [&](const xb::Value&, const xb::Value&, XbpWindow*) {
        ++activations;
        // Goes to the end of the queue, so the loop gets the activation first and the close after
        // it, in the order checked below.
        PostAppEvent(xbeP_Close, {}, {}, dlg.get());
    };
    discard();
    // Only scheduled here; the click happens once AppEvent() lets Qt process its events.
    QTimer::singleShot(0, [&] { clickButton(ok); });

    std::vector<int> seen;
    xb::Value mp1, mp2;
    XbpWindow* obj = nullptr;
    int n = 0;
    // The guard bounds the loop, so that with a stream of events and no close the test fails
    // instead of running on.
    for (int guard = 0; n != xbeP_Close && guard < 10000; ++guard) {
        n = AppEvent(mp1, mp2, obj);
        // AppEvent() only fetches an event; this call runs the slot. Without it the button's
        // activate slot would not post the close.
        HandleEvent(obj, n, mp1, mp2);
        if (n == xbeP_Activate || n == xbeP_Close) seen.push_back(n);
    }
    EXPECT_EQ(n, xbeP_Close);
    EXPECT_EQ(obj, dlg.get());
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(seen, (std::vector<int>{xbeP_Activate, xbeP_Close}));
}

TEST_F(GuiTest, TheCloseBoxPostsCloseAndLeavesTheWindowOpen) {
    auto dlg = makeDialog({100, 100});
    discard();
    int closes = 0;
    dlg->close = [&](const xb::Value&, const xb::Value&, XbpWindow*) { ++closes; };
    // Does what the close box does. Qt would hide the window, but here the request becomes an
    // event and the program decides, so the window must still be visible afterwards.
    dlg->widget()->close();
    xb::Value a, b;
    XbpWindow* o = nullptr;
    EXPECT_EQ(nextEvent(a, b, o), xbeP_Close);
    EXPECT_EQ(o, dlg.get());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(dlg->widget()->isVisible());
}

TEST_F(GuiTest, ModalLoopInsideATimerCallbackReturns) {
    auto main = makeDialog({300, 200});
    discard();
    bool innerDone = false;
    int ticks = 0;
    SetTimerEvent(1, [&] {
        ++ticks;
        // Switches the timer off from within its own block, so the block runs once although two
        // loops go on after it.
        SetTimerEvent(0);
        // A modal dialog with its own loop, ended by its button.
        XbpDialog inner(AppDesktop(), main.get(), Point{50, 50});
        inner.clientSize = {150, 80};
        inner.create();
        inner.setModalState(XBP_DISP_APPMODAL);
        auto* btn = new XbpPushButton(inner.drawingArea(), nullptr, Point{10, 10}, Size{60, 24});
        btn->create();
        btn->activate = [&](const xb::Value&, const xb::Value&, XbpWindow*) {
            // Addressed to the inner dialog. The inner loop ends on it, and the outer loop does
            // not look for a close.
            PostAppEvent(xbeP_Close, {}, {}, &inner);
        };
        QTimer::singleShot(0, [btn] { clickButton(btn); });
        xb::Value a, b;
        XbpWindow* o = nullptr;
        int n = 0;
        for (int guard = 0; n != xbeP_Close && guard < 10000; ++guard) {
            n = AppEvent(a, b, o);
            HandleEvent(o, n, a, b);
        }
        // Modality ends before the window is destroyed, so that the main dialog takes input again.
        inner.setModalState(XBP_DISP_MODELESS);
        inner.destroy();
        // True only if the close ended the loop; running into the guard leaves it false.
        innerDone = n == xbeP_Close;
        // Posted after the inner loop has ended, so only the outer loop can receive it and end on
        // it.
        PostAppEvent(xbeP_User + 7, 1, {}, main.get());
    });
    xb::Value a, b;
    XbpWindow* o = nullptr;
    int n = 0;
    for (int guard = 0; n != xbeP_User + 7 && guard < 10000; ++guard) {
        // The timeout lets the call return even when nothing arrives, so the guard can count on.
        n = AppEvent(a, b, o, 100);
        HandleEvent(o, n, a, b);
    }
    EXPECT_TRUE(innerDone);
    EXPECT_EQ(n, xbeP_User + 7);  // the outer loop goes on after the timer's loop returned
    EXPECT_EQ(o, main.get());
    EXPECT_EQ(ticks, 1);
}

TEST_F(GuiTest, TimerTicksOnlyWhileTheLoopWaitsAndNotInsideItself) {
    int ticks = 0;
    int nested = 0;
    SetTimerEvent(1, [&] {
        ++ticks;
        if (ticks == 1) {
            // A loop inside the block: the timer does not run again in it.
            xb::Value a, b;
            XbpWindow* o = nullptr;
            // Five waiting calls give the timer its chance to fire again; nested must still be 1
            // after them.
            for (int i = 0; i < 5; ++i) AppEvent(a, b, o, 1);
            nested = ticks;
        }
        if (ticks == 3) PostAppEvent(xbeP_User, {}, {}, nullptr);
    });
    xb::Value a, b;
    XbpWindow* o = nullptr;
    int n = 0;
    // The loop fetches without HandleEvent(): the timer block runs while AppEvent() waits, not as
    // a dispatched event.
    for (int guard = 0; n != xbeP_User && guard < 10000; ++guard) n = AppEvent(a, b, o, 100);
    EXPECT_EQ(n, xbeP_User);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(nested, 1);
    // The event posted on the third tick ends the loop before a fourth one.
    EXPECT_EQ(ticks, 3);
    // Switched off, the block is gone and returned.
    EXPECT_TRUE(bool(SetTimerEvent(0)));
    EXPECT_FALSE(bool(SetTimerEvent(0)));
}

TEST_F(GuiTest, AppEventTimesOutWithNoEvent) {
    discard();
    xb::Value a = 5, b = 6;
    // A pointer that is not null and is never dereferenced; it shows that a timeout resets the
    // output arguments instead of leaving old values in them.
    XbpWindow* o = reinterpret_cast<XbpWindow*>(this);
    EXPECT_EQ(AppEvent(a, b, o, 1), xbe_None);
    EXPECT_TRUE(a.isNil());
    EXPECT_EQ(o, nullptr);
}

TEST_F(GuiTest, PostedEventsComeInOrderAndTheLastIsKeptForOtherThreads) {
    auto dlg = makeDialog({100, 100});
    discard();
    PostAppEvent(xbeP_User + 1, 11, 12, dlg.get());
    // Posted without a window, so the null read below also shows that the window of the first
    // event does not linger.
    PostAppEvent(xbeP_User + 2, 21);
    xb::Value a, b;
    XbpWindow* o = nullptr;
    EXPECT_EQ(AppEvent(a, b, o, 10), xbeP_User + 1);
    EXPECT_EQ(a.num(), 11);
    EXPECT_EQ(b.num(), 12);
    EXPECT_EQ(o, dlg.get());
    EXPECT_EQ(AppEvent(a, b, o, 10), xbeP_User + 2);
    EXPECT_EQ(o, nullptr);

    // Taken here because the worker has to name the GUI thread; without a thread number
    // LastAppEvent() answers for the calling thread.
    const int gui = ThreadId();
    int seen = 0;
    xb::Value sa;
    std::thread([&] {
        xb::Value x, y;
        XbpWindow* w = nullptr;
        seen = LastAppEvent(x, y, w, gui);
        // Carried out in locals and compared after join(), when the worker can no longer write to
        // them.
        sa = x;
        EXPECT_EQ(LastAppEvent(x, y, w), xbe_None);  // this thread took none
    }).join();
    EXPECT_EQ(seen, xbeP_User + 2);
    EXPECT_EQ(sa.num(), 21);
}

TEST_F(GuiTest, EventsOfADeletedWindowAreDropped) {
    auto dlg = makeDialog({100, 100});
    auto* btn = new XbpPushButton(dlg->drawingArea(), nullptr, Point{1, 1}, Size{30, 20});
    btn->create();
    discard();
    // Still in the queue when its window is deleted below; delivering it would hand out a dangling
    // pointer.
    PostAppEvent(xbeP_Activate, {}, {}, btn);
    dlg.reset();  // deletes the button with it
    // btn points to a deleted object by now, so it may only be compared as an address, which is
    // what this relies on.
    EXPECT_FALSE(isLive(btn));
    xb::Value a, b;
    XbpWindow* o = nullptr;
    EXPECT_EQ(AppEvent(a, b, o, 1), xbe_None);
}

TEST_F(GuiTest, KeyHandlersAreAProgramWideRegistry) {
    int called = 0;
    // With a key alone the call only asks for the handler and changes nothing.
    EXPECT_FALSE(bool(SetAppEvent(xbeK_F1)));
    SetAppEvent(xbeK_F1, [&](int key, const xb::Value&, XbpWindow*) { called = key; });
    AppEventBlock h = SetAppEvent(xbeK_F1);
    ASSERT_TRUE(bool(h));
    // Calls the handler directly; the registry is tested here, not the delivery of key events.
    h(xbeK_F1, {}, nullptr);
    EXPECT_EQ(called, xbeK_F1);
    EXPECT_TRUE(bool(SetAppEvent(xbeK_F1, {})));  // removed; the old one comes back
    EXPECT_FALSE(bool(SetAppEvent(xbeK_F1)));
}

TEST_F(GuiTest, AWorkerThreadsCallIsCarriedOutOnTheGuiThread) {
    auto dlg = makeDialog({200, 100});
    auto* sle = new XbpSLE(dlg->drawingArea(), nullptr, Point{10, 10}, Size{150, 22});
    sle->create();
    discard();
    QThread* ranOn = nullptr;
    std::thread worker([&] {
        sle->setData(xb::Value(xb::T("vom Hintergrund: Größe")));
        runOnGuiThread([&] { ranOn = QThread::currentThread(); });
        // Posted after both calls, so its arrival tells the loop that the worker has nothing more
        // to ask for.
        PostAppEvent(xbeP_User + 3);
    });
    xb::Value a, b;
    XbpWindow* o = nullptr;
    int n = 0;
    // The worker's calls are carried out while this thread takes events. Joining before the loop
    // would leave nobody to run them.
    for (int guard = 0; n != xbeP_User + 3 && guard < 10000; ++guard) n = AppEvent(a, b, o, 100);
    worker.join();
    EXPECT_EQ(n, xbeP_User + 3);
    EXPECT_EQ(ranOn, qApp->thread());
    EXPECT_EQ(static_cast<QLineEdit*>(sle->widget())->text(), QString::fromUtf8("vom Hintergrund: Größe"));
    // The Qt field holds Unicode and the edit buffer the program's code page, so the text is
    // checked on both sides of the conversion.
    EXPECT_EQ(sle->editBuffer(), xb::T("vom Hintergrund: Größe"));
}

// A window of a worker's workspace runs its loop on the GUI thread with that
// workspace switched in (the message check's dialogs): work posted meanwhile,
// as a menu entry posts a form, runs in the GUI thread's own workspace.
TEST_F(GuiTest, WorkPostedDuringAnotherWorkspacesLoopRunsInTheGuiThreadsOwn) {
    dbe::Workspace& own = dbe::workspace();
    dbe::Workspace worker;
    dbe::Workspace* ranIn = nullptr;
    {
        // Holds until the end of the block, so the worker's workspace is current for the whole
        // loop below.
        dbe::WorkspaceSwitch loop(worker);
        // Only queued here; it runs inside AppEvent(), at a moment when the worker's workspace is
        // switched in.
        postToGuiThread([&] { ranIn = &dbe::workspace(); });
        xb::Value a, b;
        XbpWindow* o = nullptr;
        for (int guard = 0; !ranIn && guard < 100; ++guard) AppEvent(a, b, o, 5);
        EXPECT_EQ(&dbe::workspace(), &worker) << "the loop keeps its own";
    }
    // A pointer comparison: the posted work must have seen the very workspace that was current
    // before the switch.
    EXPECT_EQ(ranIn, &own);
}

TEST_F(GuiTest, AWorkerCreatesAndPaintsAWindowThroughTheGuiThread) {
    std::unique_ptr<XbpStatic> tip;
    // Written by the worker and read by the loop at the same time, hence atomic.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        tip = std::make_unique<XbpStatic>(AppDesktop(), AppDesktop(), Point{10, 10}, Size{0, 0});
        tip->create();
        // The window starts with no size and needs one before it is drawn on. The box then fills
        // it, since 59, 19 is the last pixel of 60 x 20.
        tip->setSize({60, 20});
        PresSpace* ps = tip->lockPS();
        GraSetAttrArea(ps, AreaAttrs{XBPSYSCLR_INFOBACKGROUND});
        GraBox(ps, {0, 0}, {59, 19}, GRA_OUTLINEFILL);
        tip->unlockPS();
        // Set last, so that the loop does not stop while a call of the worker is still waiting for
        // it.
        done = true;
    });
    // The GUI thread takes events while the worker's calls come in.
    xb::Value a, b;
    XbpWindow* o = nullptr;
    for (int guard = 0; !done && guard < 100000; ++guard) AppEvent(a, b, o, 1);
    worker.join();
    ASSERT_EQ(tip->status(), XBP_STAT_CREATE);
    // Qt allows widgets only on the GUI thread, so the widget must belong there although a worker
    // asked for it.
    EXPECT_EQ(tip->widget()->thread(), qApp->thread());
    tip->show();
    // The picture was drawn before the window was shown and has to be there still.
    QImage img = tip->widget()->grab().toImage();
    EXPECT_EQ(img.pixelColor(30, 10), *colorOf(XBPSYSCLR_INFOBACKGROUND));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));  // the outline in the line colour
}

TEST_F(GuiTest, AnApplicationModalWindowRefusesInputToTheOthers) {
    auto back = makeDialog({200, 100}, {10, 10});
    auto* backBtn = new XbpPushButton(back->drawingArea(), nullptr, Point{10, 10}, Size{80, 24});
    backBtn->create();
    auto front = makeDialog({200, 100}, {300, 10});
    auto* frontBtn = new XbpPushButton(front->drawingArea(), nullptr, Point{10, 10}, Size{80, 24});
    frontBtn->create();
    front->setModalState(XBP_DISP_APPMODAL);
    discard();

    // Sends real mouse events, since click() goes straight to the button and would not meet the
    // refusal of input. On release the set of held buttons is already empty.
    auto press = [](XbpPushButton* b) {
        QWidget* w = b->widget();
        QPointF p(5, 5);
        QMouseEvent down(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
        QApplication::sendEvent(w, &up);
    };
    std::vector<XbpWindow*> activated;
    auto record = [&](const xb::Value&, const xb::Value&, XbpWindow* o) { activated.push_back(o); };
    backBtn->activate = record;
    frontBtn->activate = record;
    press(backBtn);
    press(frontBtn);
    drain();
    // The press on the back window came first and left no trace; only the modal window's button
    // was activated.
    EXPECT_EQ(activated, (std::vector<XbpWindow*>{frontBtn}));

    front->setModalState(XBP_DISP_MODELESS);
    press(backBtn);
    drain();
    // One more entry and not two: the refused press is not made up for when modality ends.
    EXPECT_EQ(activated, (std::vector<XbpWindow*>{frontBtn, backBtn}));
}

TEST_F(GuiTest, AClickReachesOnlyTheWindowUnderThePointer) {
    auto dlg = makeDialog({300, 200});
    auto* group = new XbpStatic(dlg->drawingArea(), nullptr, Point{10, 10}, Size{200, 150});
    group->type = XBPSTATIC_TYPE_GROUPBOX;
    group->create();
    auto* label = new XbpStatic(group, nullptr, Point{10, 10}, Size{100, 20});
    label->create();
    discard();
    std::vector<std::pair<XbpWindow*, Point>> downs;
    auto record = [&](const xb::Value& pos, const xb::Value&, XbpWindow* o) {
        // A position that cannot be read becomes -1, -1 and fails the comparison below instead of
        // stopping the test here.
        downs.emplace_back(o, pointFrom(pos).value_or(Point{-1, -1}));
    };
    group->lbDown = record;
    label->lbDown = record;
    QWidget* w = label->widget();
    QPointF p(3, 15);  // 15 from the top of a 20 pixel high window: y 4 from its bottom
    QMouseEvent down(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    drain();
    // Exactly one: Qt offers a mouse press that a widget ignores to its parent, so the group box
    // would otherwise record the same click.
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].first, label);
    EXPECT_EQ(downs[0].second, (Point{3, 4}));
}

TEST_F(GuiTest, FocusLossIsHandledWhenTheNewFocusIsKnown) {
    auto dlg = makeDialog({200, 100});
    auto* a = new XbpSLE(dlg->drawingArea(), nullptr, Point{10, 60}, Size{100, 22});
    a->tabStop = true;
    a->create();
    auto* b = new XbpSLE(dlg->drawingArea(), nullptr, Point{10, 20}, Size{100, 22});
    b->tabStop = true;
    b->create();
    // Qt gives keyboard focus only within the active window, so nothing below could work without
    // this.
    ASSERT_TRUE(activate(dlg.get()));
    SetAppFocus(a);
    processQtEvents();
    EXPECT_EQ(SetAppFocus(), a);
    // Clears the events of the first focus change before the slots are set, so they see only the
    // change from a to b.
    drain();
    XbpWindow* focusDuringLoss = nullptr;
    int gained = 0;
    // Asks for the focus while the loss is being handled. The answer must already be b, so that a
    // field can decide by where the user went.
    a->killInputFocus = [&](const xb::Value&, const xb::Value&, XbpWindow*) { focusDuringLoss = SetAppFocus(); };
    b->setInputFocus = [&](const xb::Value&, const xb::Value&, XbpWindow*) { ++gained; };
    EXPECT_EQ(SetAppFocus(b), a);  // returns the window that had it
    drain();
    EXPECT_EQ(focusDuringLoss, b);
    EXPECT_EQ(gained, 1);
}

}  // namespace
}  // namespace pyx::gui::test
