// The background message check on its own thread over real rows: one new
// copy in the receive dialog with the sound, the next without; three in the
// list, oldest first; the memory of what was announced; one run at interval
// 0; stopping while a dialog is open.
#include <atomic>

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include "platform/win/sysinfo.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "system/winsvc.h"
#include "workflow/check.h"
#include "workflow/recvdlg.h"
#include "workflow_env.h"

namespace pyx {
namespace {

using workflow::AntragEmpfang;
using workflow::MsgThread;
using xb::Value;

std::string shots() {
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    return out + "/";
}

// A clock whose sleeps pass time, so the thread's first wait ends.
class RunningClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return seconds.load(); }
    xb::Date today() override { return test::ymd(2024, 6, 12); }
    void sleepHundredths(int n) override {
        double s = seconds.load();
        while (!seconds.compare_exchange_weak(s, s + n / 100.0)) {
        }
    }
    std::atomic<double> seconds{14 * 3600.0};
};

class Check : public test::WorkflowTest {
protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        testWs = &dbe::workspace();
        xb::setClock(&running);
        c_UsrNr = 8;
        c_ExeP = std::string(PYX_SOURCE_DIR) + "/resources/sounds/";
        win::setSoundPlayer([this](const std::string& f) {
            std::lock_guard l(mu);
            played.push_back(f);
        });
        main = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{640, 480});
        main->create();
        gui::SetAppWindow(main.get());
        xb::declarePublic("uZ_WFlPruefMin", Value(0));
        for (const char* n : {"uZ_WFR_Pos", "uZ_WFR_Gr", "uZ_WLU_Pos", "uZ_WLU_Gr"})
            xb::declarePublic(n, Value::array({Value(), Value()}));
        xb::declarePublic("uZ_WLU_SpBr", Value::array({Value(174), Value(280), Value(120)}));
    }
    void TearDown() override {
        if (th) {
            th->setInterval(0);
            runUntil([&] { return !th->active(); });
            th.reset();
        }
        win::setSoundPlayer({});
        gui::test::drain();
        gui::SetAppWindow(nullptr);
        main.reset();
        WorkflowTest::TearDown();
    }
    // Handles events as the program's loop does until cond holds.
    bool runUntil(const std::function<bool()>& cond, int ms = 8000) {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < ms) {
            Value mp1, mp2;
            gui::XbpWindow* obj = nullptr;
            const int ev = gui::AppEvent(mp1, mp2, obj, 1);
            if (ev != 0 && obj) gui::HandleEvent(obj, ev, mp1, mp2);
        }
        return cond();
    }
    // Acts on every receive dialog the check opens, in order.
    void onDialogs(std::vector<std::function<void(AntragEmpfang*)>> acts) {
        actions = std::move(acts);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            AntragEmpfang* d = workflow::shownReceiveDialog();
            // A new dialog may take the place of the last one in memory.
            if (!d || (d == lastSeen && d->nRecno == lastRec && d->lRunDlg) || !d->lRunDlg || next >= actions.size())
                return;
            if (d == lastSeen && d->nRecno == lastRec) return;
            lastSeen = d;
            lastRec = d->nRecno;
            sounds.push_back(d->sound);
            actions[next++](d);
        });
        poll.start(5);
    }
    MsgThread* msg() { return dynamic_cast<MsgThread*>(th.get()); }
    int64_t newFor8(const char* time, const char* title) {
        // Inside a dialog of the check its workspace is current: write as the test.
        dbe::WorkspaceSwitch own(*testWs);
        return naRow({8, "R", " ", "20240612", time, 7, 0, title, "Text", 0, {}, {}, 8});
    }
    static void read(AntragEmpfang* d) { d->BewilligenBtn->activate({}, {}, d->BewilligenBtn); }
    static void leave(AntragEmpfang* d) { gui::PostAppEvent(gui::xbeP_Close, {}, {}, d); }

    RunningClock running;
    dbe::Workspace* testWs = nullptr;
    std::mutex mu;
    std::vector<std::string> played;
    std::vector<bool> sounds;
    std::unique_ptr<gui::XbpDialog> main;
    std::shared_ptr<VykThread> th;
    QTimer poll;
    std::vector<std::function<void(AntragEmpfang*)>> actions;
    size_t next = 0;
    AntragEmpfang* lastSeen = nullptr;
    int64_t lastRec = 0;
};

TEST_F(Check, OneNewCopyThenTheNextAfterSettlingWithoutSound) {
    const int64_t first = newFor8("100000", "Erste");
    int64_t second = 0;
    onDialogs({[&](AntragEmpfang* d) {
                   EXPECT_EQ(d->nRecno, first);
                   second = newFor8("110000", "Zweite");  // arrives meanwhile
                   read(d);
               },
               [&](AntragEmpfang* d) {
                   EXPECT_EQ(d->nRecno, second);
                   leave(d);
               }});
    workflow::WFlStart(th);
    ASSERT_TRUE(runUntil([&] { return msg()->steps == 1 && !th->active(); }));
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(sounds, (std::vector<bool>{true, false}));
    EXPECT_EQ(played, std::vector<std::string>{c_ExeP + "post.wav"});
    EXPECT_EQ(field(first, "MsgStatus").str(), "2");
    EXPECT_EQ(field(second, "MsgStatus").str(), " ");
    // What was announced is remembered: the unsettled copy waits for a newer one.
    EXPECT_EQ(msg()->list.cLastMessage, "   8" "20240612" "100000" "   7" "R");
}

TEST_F(Check, AnUnsettledCopyIsAnnouncedAgainOnlyWithANewerOne) {
    xb::setPublic("uZ_WFlPruefMin", Value(0.01));  // a step every 0.6 seconds
    const int64_t first = newFor8("100000", "Erste");
    onDialogs({[&](AntragEmpfang* d) { leave(d); }});
    size_t listed = 0;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        MsgThread* m = msg();
        if (!m || !m->list.oWin) return;
        listed = m->list.aMessages.arr()->size();
        workflow::WFlStop(th);
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, m->list.oWin);
    });
    t.start(5);
    workflow::WFlStart(th);
    ASSERT_TRUE(runUntil([&] { return msg()->steps >= 3; }));
    EXPECT_EQ(next, 1u);  // the later steps announced nothing
    EXPECT_EQ(listed, 0u);
    // With a newer copy both come again, in the list.
    newFor8("110000", "Neuer");
    ASSERT_TRUE(runUntil([&] { return !th->active(); }));
    EXPECT_EQ(listed, 2u);
    EXPECT_EQ(next, 1u);
    EXPECT_EQ(field(first, "MsgStatus").str(), " ");
}

TEST_F(Check, ThreeNewCopiesGoToTheListOldestFirst) {
    newFor8("090000", "Alt");
    newFor8("100000", "Mitte");
    naRow({8, "R", " ", "20240612", "110000", 9, 0, "Neu", "Text", 0, {}, {}, 8});
    naRow({8, "R", "2", "20240612", "120000", 7, 0, "Gelesen"});
    naRow({8, "S", "1", "20240612", "130000", 7, 0, "Gesendet"});
    std::vector<std::string> seen;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        MsgThread* m = msg();
        if (!m || !m->list.oWin || !seen.empty()) return;
        for (const Value& r : *m->list.aMessages.arr())
            seen.push_back((*r.arr())[0].str() + "|" + xb::rtrim((*r.arr())[1].str()) + "|" + (*r.arr())[2].str());
        m->list.oWin->widget()->window()->grab().save(QString::fromStdString(shots() + "workflow_new_messages.png"));
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, m->list.oWin);
    });
    t.start(5);
    workflow::WFlStart(th);
    ASSERT_TRUE(runUntil([&] { return msg()->steps == 1 && !th->active(); }));
    EXPECT_EQ(seen, (std::vector<std::string>{"Berg Anna|Alt|Mi 12.06.24 09:00:00", "Berg Anna|Mitte|Mi 12.06.24 10:00:00",
                                              "Lind Carla|Neu|Mi 12.06.24 11:00:00"}));
    EXPECT_EQ(played.size(), 1u);
    // Closing the list makes its newest row the last announced one.
    EXPECT_EQ(msg()->list.cLastMessage, "   8" "20240612" "110000" "   9" "R");
}

// Centred over a narrow application window at the left edge of the screen,
// the new-messages list would begin left of the screen: it lies on it.
TEST_F(Check, TheListOverAWindowAtTheScreenEdgeLiesOnTheScreen) {
    main->setPosAndSize(gui::Point{0, 50}, gui::Size{300, 200});
    gui::test::drain();
    newFor8("090000", "Alt");
    newFor8("100000", "Mitte");
    std::optional<gui::Point> at;
    gui::Size size;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        MsgThread* m = msg();
        if (!m || !m->list.oWin || at) return;
        at = m->list.oWin->currentPos();
        size = m->list.oWin->currentSize();
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, m->list.oWin);
    });
    t.start(5);
    workflow::WFlStart(th);
    ASSERT_TRUE(runUntil([&] { return msg()->steps == 1 && !th->active(); }));
    ASSERT_TRUE(at.has_value());
    EXPECT_GE(at->x, 0);
    EXPECT_GE(at->y, 0);
    EXPECT_LE(at->y + size.h, MONISIZEY(at->x));
}

TEST_F(Check, StopWhileADialogIsOpenEndsAfterIt) {
    xb::setPublic("uZ_WFlPruefMin", Value(0.01));  // a step every 0.6 seconds
    newFor8("100000", "Erste");
    onDialogs({[&](AntragEmpfang* d) {
        workflow::WFlStop(th);
        leave(d);
    }});
    workflow::WFlStart(th);
    ASSERT_TRUE(runUntil([&] { return msg()->steps >= 1 && !th->active(); }));
    EXPECT_EQ(msg()->steps, 1);
    EXPECT_EQ(next, 1u);
}

// A step that gathered Bernd's copy and waited for the GUI thread through a
// change of user (the login is a loop beneath the step) shows Carla only
// what is hers; Bernd's copy stays new and is announced at his next login.
TEST_F(Check, AStepThatWaitedThroughAChangeOfUserShowsOnlyTheNewUsersCopies) {
    const int64_t bernds = newFor8("100000", "Fuer Bernd");
    int64_t carlas = 0;
    {
        dbe::WorkspaceSwitch own(*testWs);
        carlas = naRow({9, "R", " ", "20240612", "110000", 7, 0, "Fuer Carla", "Text", 0, {}, {}, 9});
    }
    std::vector<std::pair<int64_t, int>> shown;  // the copy and the user logged in when it showed
    auto note = [&](AntragEmpfang* d) {
        shown.emplace_back(d->nRecno, c_UsrNr);
        leave(d);
    };
    onDialogs({note, note, note});
    // The change of user's login runs while the step looks.
    std::optional<gui::HandlerScope> login;
    login.emplace();
    workflow::WFlStart(th);
    ASSERT_TRUE(runUntil([&] { return msg() && msg()->waitsForGui > 0; }))
        << "the step did not gather a copy for Bernd and wait";
    c_UsrNr = 9;
    login.reset();
    ASSERT_TRUE(runUntil([&] { return msg()->steps == 1 && !th->active(); }));
    EXPECT_EQ(shown, (std::vector<std::pair<int64_t, int>>{{carlas, 9}}));
    EXPECT_EQ(field(bernds, "MsgStatus").str(), " ");
    // Bernd logs in again: his copy is announced to him.
    c_UsrNr = 8;
    workflow::WFlStart(th);
    ASSERT_TRUE(runUntil([&] { return msg()->steps == 2 && !th->active(); }));
    EXPECT_EQ(shown, (std::vector<std::pair<int64_t, int>>{{carlas, 9}, {bernds, 8}}));
}

TEST_F(Check, NoUserNoStep) {
    c_UsrNr = 0;
    newFor8("100000", "Erste");
    onDialogs({[&](AntragEmpfang* d) {
        ADD_FAILURE() << "a dialog without a user";
        leave(d);
    }});
    workflow::WFlStart(th);
    ASSERT_TRUE(runUntil([&] { return msg()->steps == 1 && !th->active(); }));
    EXPECT_EQ(next, 0u);
}

}  // namespace
}  // namespace pyx
