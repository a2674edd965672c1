// The main window completed as the start-up's last steps leave it: shown
// with its toolbar, date label, status bar, clock, tooltips and the clock
// buttons' actions; the resize action through the window's own events.
#include "mainwin_env.h"

#include <QApplication>
#include <QTest>
#include <QTextBrowser>

#include "support/guitest.h"

#include "app/appsys.h"
#include "app/entries.h"
#include "app/eventloop.h"
#include "app/helpcalls.h"
#include "app/mainmenu.h"
#include "platform/gui/help.h"
#include "platform/xbase/codepage.h"
#include "tables/dirs.h"
#include "tables/workstation.h"
#include "ui/toolbar.h"

namespace pyx::test {
namespace {

using gui::Point;
using gui::Size;

// 15 March 2024 is a Friday, which the expected date label spells out, so changing this date means
// changing that text too.
const xb::Date kToday = ymd(2024, 3, 15);

// Reports error 0 at all times. The station test only needs an object for c_oSession to point to,
// so that the status bar takes its client/server form.
class FakeSession : public Session {
public:
    int getLastError() override { return 0; }
};

// Replaces four program entries with recorders, so a test can see what a button, a key or the
// start-up called without the real clocking or message check running. A test sets bookings, clock,
// rights and session first and then calls complete(), because the window reads them while it is
// being completed.
class MainCompletion : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        c_AppName = "Zeiterfassung";
        c_HwID = "WS-07";
        // Counts the call and answers false in one expression: the first call raises the counter
        // to 1, and 1 < 0 is false. The entry for clocking out works the same way.
        app::registerEntry("StUhrKom", [this](app::EntryCall&) { return xb::Value(bool(++clockIns < 0)); });
        app::registerEntry("StUhrGeh", [this](app::EntryCall&) { return xb::Value(bool(++clockOuts < 0)); });
        app::registerEntry("AktBI", [this](app::EntryCall& c) {
            infoOwner = c.owner;
            return xb::Value();
        });
        // Keeps the address of the caller's thread pointer, not a copy of it, so a test can check
        // that the entry was handed the very member of state.
        app::registerEntry("WFlStart", [this](app::EntryCall& c) {
            ++messageStarts;
            threadArg = c.thread;
            return xb::Value();
        });
    }
    // The tooltip is released while the form still exists. c_oSession may still hold the address
    // of a session local to a test body that has ended, so it is cleared before the next test can
    // read it.
    void TearDown() override {
        app::setEventLoopServices({});
        if (form && form->oTooltip) form->oTooltip.reset();
        MainWindowTest::TearDown();
        c_oSession = nullptr;
    }
    // Builds the window in the order the steps depend on: create it, make it the application
    // window, complete it with state, then work off the events this queued. Without the last step
    // a test would look at sizes and captions before their events had been handled. The returned
    // form stays owned by the fixture.
    app::NewForm& complete() {
        form = std::make_unique<app::NewForm>(gui::AppDesktop(), nullptr, Point{50, 50}, Size{540, 360},
                                              gui::PresParams{}, false);
        form->create();
        gui::SetAppWindow(form.get());
        EXPECT_TRUE(app::completeMainWindow(*form, state));
        dispatchPending();
        return *form;
    }
    // Hands the queued events to their windows, as the event loop does.
    static void dispatchPending() {
        pumpEvents();
        xb::Value a, b;
        gui::XbpWindow* o = nullptr;
        // Handling one event may queue others, so the count is read anew each round. The limit of
        // 1000 ends the loop even if the queue keeps refilling.
        for (int i = 0; i < 1000 && gui::pendingAppEvents() > 0; ++i) {
            const int ev = gui::AppEvent(a, b, o, 1);
            gui::HandleEvent(o, ev, a, b);
            pumpEvents(1);
        }
    }
    // Positions count upwards from the parent's bottom edge, so the gap above a window is the
    // parent's height less its y and its own height: in a parent 300 high, a window at y 240 and
    // 20 high lies 40 below the top.
    static int topDistance(gui::XbpWindow* w) {
        return w->parent()->currentSize().h - w->currentPos().y - w->currentSize().h;
    }

    app::MainWindowState state;
    int clockIns = 0, clockOuts = 0, messageStarts = 0;
    gui::XbpWindow* infoOwner = nullptr;
    std::shared_ptr<VykThread>* threadArg = nullptr;
};

TEST_F(MainCompletion, ShownWithTitleMinimumSizeToolbarAndThreads) {
    app::NewForm& f = complete();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.getTitle(), c_AppID + " Zeiterfassung");
    // The minimum size equals the size reached on completion, so the user can enlarge the window
    // but not shrink it.
    EXPECT_EQ(f.minSize(), f.currentSize());
    ASSERT_NE(state.oSymbolLeiste, nullptr);
    EXPECT_EQ(state.oSymbolLeiste->nLeistenhoehe, 56);
    EXPECT_EQ(state.oDlg, &f);
    EXPECT_EQ(state.oStatusLeiste, f.oStatusLeiste.get());
    EXPECT_EQ(app::mainWindowState(), &state);
    ASSERT_NE(f.oTooltip, nullptr);
    EXPECT_TRUE(f.oTooltip->active());
    EXPECT_EQ(messageStarts, 1);
    EXPECT_EQ(threadArg, &state.oMsgThread);
    EXPECT_TRUE(bool(app::eventLoopServices().rebuildToolbar));
    EXPECT_TRUE(bool(app::eventLoopServices().restartMessageCheck));
    ASSERT_NE(f.helpLink, nullptr);
    EXPECT_EQ(f.helpLink->topic, "einstieg.htm");
    EXPECT_TRUE(bool(gui::SetTimerEvent(0)));  // the clock runs
    // The clock buttons reach above the window's lower part: all of them inside.
    EXPECT_GE(f.drawingArea()->currentSize().h, f.EZB1->currentPos().y + f.EZB1->currentSize().h);
}

TEST_F(MainCompletion, EveryToolbarButtonLiesInsideTheWindow) {
    app::NewForm& f = complete();
    ASSERT_NE(state.oSymbolLeiste, nullptr);
    ASSERT_FALSE(state.oSymbolLeiste->Symbol.empty());
    const int width = f.drawingArea()->currentSize().w;
    for (gui::XbpStatic* b : state.oSymbolLeiste->Symbol)
        EXPECT_LE(b->currentPos().x + b->currentSize().w, width);
    // and it cannot be narrowed so far that they fall out again
    EXPECT_EQ(f.minSize(), f.currentSize());
}

// One run of the status bar test: whether a session is present, and the exact workstation caption
// expected then.
struct StationCase {
    bool session;
    const char* field;
};
class MainCompletionStation : public MainCompletion, public ::testing::WithParamInterface<StationCase> {};

TEST_P(MainCompletionStation, WorkstationFieldOfTheStatusBar) {
    FakeSession session;
    // Must come before complete(), which writes the caption. Without a session the pointer is left
    // alone.
    if (GetParam().session) c_oSession = &session;
    app::NewForm& f = complete();
    EXPECT_EQ(captionOf(f.oStatusLeiste->ArbPlatz), GetParam().field);
}
// The last argument names the two runs Local and Server in the test's name, in place of bare
// numbers.
INSTANTIATE_TEST_SUITE_P(Sessions, MainCompletionStation,
                         ::testing::Values(StationCase{false, " |  WS-07"}, StationCase{true, " | (c/s) WS-07"}),
                         [](const auto& info) { return std::string(info.param.session ? "Server" : "Local"); });

TEST_F(MainCompletion, FirstRefreshTicksAtOnce) {
    book(kToday, "08:00", "");
    clock.at(kToday, 9, 30);
    app::NewForm& f = complete();
    // No timer tick is waited for: the time is there right after completion. The duration runs
    // from the open booking's start, 08:00, to the clock's 09:30, which gives 1:30.
    EXPECT_EQ(captionOf(f.AktZeit), "09:30");
    EXPECT_EQ(captionOf(f.AktDauer), "1:30");
    EXPECT_EQ(statusText(), "SUPV  | 2024  | 08:00 -   :    Projekt Alpha");
    EXPECT_TRUE(f.EZB3->isEnabled());
    EXPECT_EQ(captionOf(f.oDatum), xb::T("Freitag 15. März 2024"));
}

TEST_F(MainCompletion, ClockButtonsRunClockInOutAndBookingInfo) {
    app::NewForm& f = complete();
    f.EZB1->handleEvent(gui::xbeP_Activate, {}, {});
    f.EZB3->handleEvent(gui::xbeP_Activate, {}, {});
    f.EZB2->handleEvent(gui::xbeP_Activate, {}, {});
    EXPECT_EQ(clockIns, 1);
    EXPECT_EQ(clockOuts, 1);
    // The entry must receive the main window as its owner, not the button that was pressed.
    EXPECT_EQ(infoOwner, &f);
}

TEST_F(MainCompletion, OutsideTheCurrentPeriodTheButtonsDoNothingAndNoRefresh) {
    book(kToday, "08:00", "");
    // Set before completion, so the first refresh is left out too: despite the open booking the
    // status text ends after the user and the duration stays empty.
    AktPeri = false;
    app::NewForm& f = complete();
    f.EZB1->handleEvent(gui::xbeP_Activate, {}, {});
    EXPECT_EQ(clockIns, 0);
    EXPECT_EQ(statusText(), "SUPV |");
    EXPECT_EQ(captionOf(f.AktDauer), "");
}

TEST_F(MainCompletion, KeyReachesTheMenusHandler) {
    app::NewForm& f = complete();
    f.handleEvent(gui::xbeP_Keyboard, xb::Value(app::KEY_CTRL_N), {});
    EXPECT_EQ(clockIns, 1);
}

// On a real display the window system puts the focus on the first button
// when the window is shown: the menu's function keys work from there too,
// and Ctrl+N still clocks in once.
TEST_F(MainCompletion, FunctionKeysReachTheMenusHandlerFromAFocusedButton) {
    app::NewForm& f = complete();
    ASSERT_TRUE(gui::test::activate(&f));
    gui::SetAppFocus(f.EZB1);
    // Sends a real Qt key press to the focused widget, then passes the resulting events through
    // app::dispatchEvent, the program's own route, where dispatchPending() uses gui::HandleEvent.
    // The focus is checked before each key, since a key sent elsewhere would prove nothing about
    // the button.
    auto typeKey = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_EQ(target, f.EZB1->widget());
        QTest::keyClick(target, key, mods);
        pumpEvents();
        xb::Value a, b;
        gui::XbpWindow* o = nullptr;
        for (int i = 0; i < 100 && gui::pendingAppEvents() > 0; ++i) {
            const int ev = gui::AppEvent(a, b, o, 1);
            app::dispatchEvent(ev, a, b, o);
            pumpEvents(1);
        }
    };
    typeKey(Qt::Key_F10, Qt::NoModifier);
    EXPECT_EQ(infoOwner, &f) << "F10: the booking info";
    typeKey(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(clockIns, 1) << "Ctrl+N";
}

// F1 is the window's help: from the focused clock button it opens the main
// window's page, in the language the program runs in.
TEST_F(MainCompletion, F1OpensTheStartPageInTheProgramsLanguage) {
    app::NewForm& f = complete();
    ASSERT_TRUE(gui::test::activate(&f));
    // Puts the focus back on the button each time, because the help window shown in the round
    // before may have taken it.
    auto pressF1 = [&] {
        gui::SetAppFocus(f.EZB1);
        pumpEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        pumpEvents();
        xb::Value a, b;
        gui::XbpWindow* o = nullptr;
        for (int i = 0; i < 100 && gui::pendingAppEvents() > 0; ++i) {
            const int ev = gui::AppEvent(a, b, o, 1);
            app::dispatchEvent(ev, a, b, o);
            pumpEvents(1);
        }
    };
    gui::XbpHelp* help = app::AUFRUFHILFE();
    struct Case {
        const char* library;
        const char* page;
        const char* heading;
    };
    for (const Case c : {Case{"ZELng_DE.DLL", "/DE/pyxhilfe/einstieg.htm", "Das Hauptfenster"},
                         Case{"ZELng_EN.DLL", "/EN/pyxhilfe/einstieg.htm", "The main window"}}) {
        // The language changes while the window stays open, so the page has to be chosen at each
        // F1 and not once at completion.
        c_LangDll = c.library;
        ASSERT_TRUE(LangDllLoad());
        pressF1();
        const std::string shown = help->shownPage();
        // Guards the next line: with a shorter path the unsigned subtraction would wrap round and
        // substr would throw.
        ASSERT_GE(shown.size(), std::string(c.page).size()) << c.library;
        EXPECT_EQ(shown.substr(shown.size() - std::string(c.page).size()), c.page) << c.library;
        ASSERT_NE(help->window(), nullptr);
        EXPECT_TRUE(help->window()->isVisible());
        auto* browser = help->window()->findChild<QTextBrowser*>();
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->toPlainText().startsWith(QString::fromUtf8(c.heading))) << c.library;
        EXPECT_EQ(clockIns + clockOuts, 0) << "F1 books nothing";
        // Hidden again so that the visibility check of the next round proves a new opening.
        help->window()->hide();
    }
}

TEST_F(MainCompletion, ResizeKeepsLogoPanelStatusBarAndDateLabelInPlace) {
    app::NewForm& f = complete();
    EXPECT_EQ(topDistance(f.oDatum), state.oSymbolLeiste->nLeistenhoehe + 4);
    const Size before = f.drawingArea()->currentSize();
    f.setSize({f.currentSize().w + 160, f.currentSize().h + 120});
    dispatchPending();
    const Size da = f.drawingArea()->currentSize();
    // The positions below are worked out from da, so the test stops here if the drawing area did
    // not grow by exactly the amount added to the window.
    ASSERT_EQ(da.w, before.w + 160);
    ASSERT_EQ(da.h, before.h + 120);
    // The logo is 258 wide and starts 258 before the right edge, so it stays flush with that edge.
    EXPECT_EQ(f.Logo->currentPos(), (Point{da.w - 258, 40}));
    EXPECT_EQ(f.Logo->currentSize(), (Size{258, 100}));
    EXPECT_EQ(f.BuBtn_Ra->currentPos(), (Point{0, 23}));
    // The panel starts at 23, just above the status bar's 22, and ends where the toolbar's 56
    // begin; all the extra height goes to it.
    EXPECT_EQ(f.BuBtn_Ra->currentSize(), (Size{116, da.h - 56 - 23}));
    const app::Statusleiste& s = *f.oStatusLeiste;
    EXPECT_EQ(s.Leiste->currentPos(), (Point{0, 0}));
    EXPECT_EQ(s.Leiste->currentSize(), (Size{da.w, 22}));
    // The right-hand 120 belong to the workstation field, which starts at da.w - 120; the user
    // field takes up the growth in width.
    EXPECT_EQ(s.AktUserStatus->currentSize(), (Size{da.w - 120, 20}));
    EXPECT_EQ(s.ArbPlatz->currentPos(), (Point{da.w - 120, 1}));
    EXPECT_EQ(s.size(), da);
    EXPECT_EQ(topDistance(f.oDatum), state.oSymbolLeiste->nLeistenhoehe + 4);
    EXPECT_EQ(state.oSymbolLeiste->Leiste->currentSize().w, da.w);
    // The button column stays where it was from the bottom-left corner.
    EXPECT_EQ(f.EZB1->currentPos(), (Point{22, 176}));
    EXPECT_EQ(f.AktDauer->currentPos(), (Point{22, 41}));
}

TEST_F(MainCompletion, NewUserEventRebuildsTheToolbar) {
    complete();
    const size_t before = state.oSymbolLeiste->Symbol.size();
    ASSERT_GT(before, 0u);
    app::eventLoopServices().rebuildToolbar();
    EXPECT_EQ(state.oSymbolLeiste->nLinienFarbe, 15);
    app::eventLoopServices().restartMessageCheck();
    // One start came from the completion and one from this call, so rebuilding the toolbar must
    // not start the check as well.
    EXPECT_EQ(messageStarts, 2);
}

// A user with the report and message rights gets more buttons than the one
// before him: after the change of user the change-of-user button at the end
// still lies inside the window, whole.
TEST_F(MainCompletion, AfterAChangeOfUserTheLastButtonLiesInsideTheWindow) {
    std::string few = rightsWith(1);
    // Rights are numbered from 1 and the string from 0, so right 20 is the character at index 19.
    for (int n : {20, 21, 27}) few[size_t(n) - 1] = '0';
    xb::setPublic("vUserZR", xb::Value(few));
    app::NewForm& f = complete();
    const size_t before = state.oSymbolLeiste->Symbol.size();
    xb::setPublic("vUserZR", xb::Value(rightsWith(1)));
    app::eventLoopServices().rebuildToolbar();
    // The rebuild may resize the window through queued events; the widths below count only once
    // these are handled.
    dispatchPending();
    // Without additional buttons the checks that follow would pass without testing a wider
    // toolbar.
    ASSERT_GT(state.oSymbolLeiste->Symbol.size(), before) << "the second user sees more buttons";
    gui::XbpWindow* last = state.oSymbolLeiste->Symbol.back();
    EXPECT_LE(last->currentPos().x + last->currentSize().w, f.drawingArea()->currentSize().w);
    EXPECT_LE(last->currentPos().x + last->currentSize().w, last->parent()->currentSize().w) << "the strip holds it";
    EXPECT_GE(f.minSize().w, f.currentSize().w) << "and the window cannot be narrowed over it again";
}

}  // namespace
}  // namespace pyx::test
