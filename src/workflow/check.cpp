#include "workflow/check.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "app/appsys.h"
#include "app/helpcalls.h"
#include "common/texts.h"
#include "dialogs/browsecols.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/attention.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/error.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/progend.h"
#include "system/winsvc.h"
#include "tables/catalogue.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "users/lookups.h"
#include "workflow/records.h"
#include "workflow/recvdlg.h"

namespace pyx::workflow {

using namespace pyx::gui;
using xb::Value;

namespace {

Value pair(int a, int b) { return Value::array({Value(a), Value(b)}); }
double checkMinutes() {
    const Value v = xb::variableValue("uZ_WFlPruefMin");
    return v.isNum() ? v.num() : 5;
}

int openNA(int* area, const char* select) {
    OpenArgs a;
    a.cSelect = std::string(select);
    a.lCreate = false;
    a.nArea = area;
    static int seq = 0;
    a.cAlias = "WFCHK" + std::to_string(++seq);
    return xb::guarded([&] { return NA_USE(true, a); }, [](const xb::XbError&) { return -2; });
}

int openUD(int* area) {
    OpenArgs a;
    a.cSelect = std::string("2");
    a.lCreate = false;
    a.nArea = area;
    static int seq = 0;
    a.cAlias = "WFCHU" + std::to_string(++seq);
    return xb::guarded([&] { return UD_USE(true, a); }, [](const xb::XbError&) { return -2; });
}

bool isNew(dbe::WorkArea& a, int user = c_UsrNr) {
    return !a.eof() && a.get("MsgO").num() == double(user) && a.get("MsgD").str() == "R" &&
           a.get("MsgStatus").str() < "2";
}

xb::Array& rows(NewMessagesList& l) { return *l.aMessages.arr(); }

// The check's windows on the GUI thread. Their loops run beneath whatever
// the user does meanwhile, so the program's end must wait for them: the
// thread's step waits for its window, and the end for the thread.
std::atomic<bool> gEnding{false};       // no further window: the program ends
int gShown = 0;                         // windows of the check whose loops run (GUI thread)
NewMessagesList* gShownList = nullptr;  // the list among them
std::function<void()> gAfterShown;      // runs when the last has returned

// What a window of the check came to.
enum class Shown { Settled, NotSettled, OtherUser };

// Runs a window of the check on the GUI thread and gives its result; once
// the program ends, none opens and the result is false (nothing settled).
// The window runs a loop of its own: over the loop of a window the user has
// open (a modal form) it would take that loop's events, and the form would
// neither save nor close. The worker waits until the GUI thread is back in
// its outermost loop. The wait may outlast a change of user (the login is
// such a loop): what was gathered for another user than the one logged in
// now is not shown.
Shown shownOnGui(const std::function<bool()>& f, int forUser, MsgThread* mt = nullptr) {
    const bool fromWorker = !isGuiThread();
    for (;;) {
        const std::optional<Shown> r = onGui([&]() -> std::optional<Shown> {
            if (gEnding) return Shown::NotSettled;
            if (fromWorker && handlersRunning() > 0) {
                if (mt) ++mt->waitsForGui;
                return std::nullopt;
            }
            if (c_UsrNr != forUser) return Shown::OtherUser;
            ++gShown;
            struct Done {
                ~Done() {
                    if (--gShown > 0 || !gAfterShown) return;
                    const std::function<void()> then = std::move(gAfterShown);
                    gAfterShown = nullptr;
                    then();
                }
            } done;
            return f() ? Shown::Settled : Shown::NotSettled;
        });
        if (r) return *r;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

}  // namespace

std::string listDateText(const std::string& cDate, const std::string& cTime) {
    return VDZ2S(cDate, cTime, true, false);
}

// ---- The list --------------------------------------------------------------------------------

NewMessagesList& NewMessagesList::init() {
    NA = 0;
    aMessages = Value::array();
    nArRec = 0;
    cLastMessage.clear();
    return *this;
}

int64_t NewMessagesList::Skipper(int64_t n) {
    const int64_t count = int64_t(rows(*this).size());
    int64_t moved = n;
    if (nArRec + n < 1) moved = 1 - nArRec;
    if (nArRec + n > count) moved = count - nArRec;
    nArRec += moved;
    return moved;
}

NewMessagesList& NewMessagesList::addMsg(int na, int ud, bool refresh) {
    dbe::WorkArea& a = dbe::workspace().area(na);
    const double p = a.get("MsgP").num();
    std::string sender = llr("IC_NIGEFUNDEN") + " (" + num4(p) + ")";
    if (ud > 0) {
        dbe::WorkArea& u = dbe::workspace().area(ud);
        if (u.seek(Value(p))) sender = users::UsrName(ud);
    }
    rows(*this).push_back(Value::array({Value(sender), a.get("MsgTitle"),
                                        Value(listDateText(a.get("MsgDate").str(), a.get("MsgTime").str())),
                                        Value(double(a.recNo()))}));
    if (oBrowse) {
        oBrowse->lastPosBlock = double(std::max<size_t>(1, rows(*this).size()));
        if (refresh) oBrowse->refreshAll();
    }
    return *this;
}

NewMessagesList& NewMessagesList::chkMsg() {
    if (NA == 0) return *this;
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(NA);
    dbe::WorkArea& a = dbe::workspace().area(NA);
    a.ordSetFocus(1);
    if (a.seek(Value(num4(c_UsrNr) + "R ")) && msgKey(NA) != cLastMessage) {
        const std::string newest = msgKey(NA);
        while (isNew(a) && msgKey(NA) != cLastMessage) a.skip(1);
        a.skip(-1);
        int ud = 0;
        if (openUD(&ud) <= 0) ud = 0;
        dbe::DBSELECTAREA(NA);
        while (!a.bof() && msgKey(NA) != newest) {
            addMsg(NA, ud, false);
            a.skip(-1);
        }
        addMsg(NA, ud, true);
        cLastMessage = newest;
        if (ud > 0) UD_USE(false, {.nArea = ud});
    }
    dbe::DBSELECTAREA(prev);
    return *this;
}

NewMessagesList& NewMessagesList::delMsg(XbpDialog* win) {
    xb::Array& r = rows(*this);
    if (r.size() > 1) {
        if (nArRec >= 1 && size_t(nArRec) <= r.size()) r.erase(r.begin() + (nArRec - 1));
        nArRec = std::min<int64_t>(nArRec, int64_t(r.size()));
        if (oBrowse) {
            oBrowse->lastPosBlock = double(r.size());
            oBrowse->refreshAll();
        }
    } else {
        r.clear();
        if (win) PostAppEvent(xbeP_Close, {}, {}, win);
    }
    return *this;
}

NewMessagesList& NewMessagesList::hideMsg(int64_t recno) {
    int na = 0;
    if (openNA(&na, "1") <= 0) return *this;
    dbe::WorkArea& a = dbe::workspace().area(na);
    a.goTo(recno);
    if (!a.eof()) cLastMessage = msgKey(na);
    NA_USE(false, {.nArea = na});
    return *this;
}

NewMessagesList& NewMessagesList::show(dbe::Workspace* ws) {
    std::optional<dbe::WorkspaceSwitch> own;
    if (ws) own.emplace(*ws);
    XbpWindow* focusBefore = SetAppFocus();
    const int areaBefore = dbe::SELECT();
    // Asked to end from here on (showing it waits for a pause in typing).
    quitAsked = false;
    gShownList = this;
    auto* w = new XbpDialog(AppDesktop(), SetAppWindow(), {}, Size{600, 400}, withFont({}, "8.Arial CE"), false);
    oWin = w;
    w->taskList = true;
    w->icon = 80;
    w->setTitle(llr("ZDVT09"));
    bool running = true;
    w->close = [this, w, &running](const Value&, const Value&, XbpWindow*) {
        const Point p = w->currentPos();
        const Size s = w->currentSize();
        xb::putPublic("uZ_WLU_Pos", pair(p.x, p.y));
        xb::putPublic("uZ_WLU_Gr", pair(s.w, s.h));
        xb::Array widths;
        if (oBrowse)
            for (int x : BroGetColWidth(oBrowse)) widths.push_back(Value(x));
        xb::putPublic("uZ_WLU_SpBr", Value::array(std::move(widths)));
        running = false;
    };
    Value pos = xb::variableValue("uZ_WLU_Pos"), gr = xb::variableValue("uZ_WLU_Gr");
    if (!pairGiven(pos)) {
        const Point p = ZENTRPOS(w, SetAppWindow() ? SetAppWindow() : AppDesktop());
        pos = pair(p.x, p.y);
        gr = pair(600, 400);
        xb::putPublic("uZ_WLU_Pos", pos);
        xb::putPublic("uZ_WLU_Gr", gr);
    }
    if (!pairGiven(gr)) gr = pair(600, 400);
    // Centred over an application window near a screen edge, the list would
    // begin off the screen; a saved place may lie on a monitor now gone.
    pos = WINPOSKORR(pos, gr);
    w->create(nullptr, nullptr, Point{int((*pos.arr())[0].num()), int((*pos.arr())[1].num())},
              Size{int((*gr.arr())[0].num()), int((*gr.arr())[1].num())});
    auto* b = new VykXbpBrowse(w->drawingArea(), nullptr, {}, {}, {}, false);
    oBrowse = b;
    b->tabStop = true;
    // The list is the window's only control: Tab stays on it, the cursor row unmoved.
    b->tabWalksCells = false;
    b->cursorMode = XBPBRW_CURSOR_ROW;
    nArRec = 1;
    auto count = [this] { return int64_t(rows(*this).size()); };
    b->skipBlock = [this](int64_t n, XbpBrowse*) { return Skipper(n); };
    b->goTopBlock = [this](XbpBrowse*) { nArRec = 1; };
    b->goBottomBlock = [this, count](XbpBrowse*) { nArRec = std::max<int64_t>(1, count()); };
    b->posBlock = [this](XbpBrowse*) { return double(nArRec); };
    b->phyPosBlock = b->posBlock;
    b->goPosBlock = [this, count](double p, XbpBrowse*) {
        nArRec = std::clamp<int64_t>(int64_t(p), 1, std::max<int64_t>(1, count()));
    };
    b->firstPosBlock = 1;
    b->lastPosBlock = double(std::max<int64_t>(1, count()));
    auto cell = [this](size_t i) {
        return [this, i] {
            const xb::Array& r = rows(*this);
            if (nArRec < 1 || size_t(nArRec) > r.size()) return Value("");
            return (*r[size_t(nArRec - 1)].arr())[i];
        };
    };
    b->addColumn(cell(0), 174, llr("ZDVT06"));
    b->addColumn(cell(1), 280, llr("ZDVT08"));
    b->addColumn(cell(2), 120, llr("ZDVT07"));
    b->itemSelected = [this, w, ws](const Value&, const Value&, XbpWindow*) {
        const xb::Array& r = rows(*this);
        if (nArRec < 1 || size_t(nArRec) > r.size()) return;
        const int64_t rec = int64_t((*r[size_t(nArRec - 1)].arr())[3].num());
        if (WFlEmpfUI(rec, false, ws)) delMsg(w);
    };
    b->create();
    std::vector<int> widths;
    const Value sp = xb::variableValue("uZ_WLU_SpBr");
    if (sp.isArray())
        for (const Value& x : *sp.arr())
            if (x.isNum()) widths.push_back(int(x.num()));
    BROSETCOLWIDTH(b, widths);
    b->size();
    b->show();
    w->resize = [b](const Value&, const Value&, XbpWindow*) { b->size(); };
    // Esc closes the list as its close box does.
    w->keyboard = [w](const Value& mp1, const Value&, XbpWindow*) {
        if (mp1.isNum() && int(mp1.num()) == xbeK_ESC) PostAppEvent(xbeP_Close, {}, {}, w);
    };
    if (ws) setEventWorkspace(w, ws);
    app::setHelpTopic(w, "workflow.htm#empfang");
    showUnasked(w);
    SetAppFocus(b);
    PLAYWAV(c_ExeP + "post.wav");

    const int wait = int(checkMinutes() * 6000);
    // A wait that brings nothing looks for new messages.
    if (running && !quitAsked)
        runModalEvents(wait, [&](ModalEvent& ev) {
            if (ev.is(xbeP_Quit)) return false;
            if (ev.none())
                chkMsg();
            else
                ev.handle();
            return running && !quitAsked;
        });
    gShownList = nullptr;
    setEventWorkspace(w, nullptr);
    oBrowse = nullptr;
    oWin = nullptr;
    DlgEnde(w, focusBefore && isLive(focusBefore) ? focusBefore : nullptr, areaBefore);
    postToGuiThread([w] { delete w; });
    if (!rows(*this).empty()) hideMsg(int64_t((*rows(*this).back().arr())[3].num()));
    return *this;
}

// ---- The thread ------------------------------------------------------------------------------

void MsgThread::atEnd() {
    // The server session of this thread goes with it.
    ThReset(session);
    session.reset();
    preparedFor = {};
    VykThread::atEnd();
}

namespace {

// One look for the user logged in when it begins; false when a window found
// another user logged in by then (nothing shown, nothing remembered).
bool checkFor(MsgThread& mt, int user, dbe::Workspace* ws) {
    NewMessagesList& l = mt.list;
    int na = 0;
    if (openNA(&na, "1") <= 0) return true;
    l.NA = na;
    dbe::WorkArea& a = dbe::workspace().area(na);
    a.ordSetFocus(1);
    bool sameUser = true;
    const std::string seekKey = num4(user) + "R ";
    const std::string lastBefore = l.cLastMessage;
    if (a.seek(Value(seekKey)) && msgKey(na) != l.cLastMessage) {
        const int64_t rec = a.recNo();
        const std::string key = msgKey(na);
        l.cLastMessage = key;
        xb::Array found;
        for (; isNew(a, user); a.skip(1)) {
            found.insert(found.begin(), Value::array({a.get("MsgP"), a.get("MsgTitle"),
                                                      Value(listDateText(a.get("MsgDate").str(), a.get("MsgTime").str())),
                                                      Value(double(a.recNo()))}));
        }
        l.aMessages = Value::array(std::move(found));
        const size_t count = l.aMessages.arr()->size();
        if (count == 1) {
            a.goTo(rec);
            Shown last = shownOnGui([&] { return WFlEmpfUI(rec, true, ws, true); }, user, &mt);
            while (last == Shown::Settled) {
                if (!a.seek(Value(seekKey))) break;
                const int64_t next = a.recNo();
                last = shownOnGui([&] { return WFlEmpfUI(next, false, ws, true); }, user, &mt);
            }
            sameUser = last != Shown::OtherUser;
            l.cLastMessage = last == Shown::Settled ? std::string() : key;
        } else if (count > 1) {
            int ud = 0;
            if (openUD(&ud) > 0) {
                dbe::WorkArea& u = dbe::workspace().area(ud);
                for (Value& m : *l.aMessages.arr()) {
                    Value& who = (*m.arr())[0];
                    who = Value(u.seek(Value(who.num())) ? users::UsrName(ud) : llr("IC_NIGEFUNDEN"));
                }
                UD_USE(false, {.nArea = ud});
                sameUser = shownOnGui(
                               [&] {
                                   l.show(ws);
                                   return true;
                               },
                               user, &mt) != Shown::OtherUser;
            } else {
                shownOnGui(
                    [] {
                        Fehler(SetAppWindow(), "db.Liste neuer Nachrichten",
                               xb::T("Liste kann nicht dargestellt werden, da Userdatei nich geöffnet werden konnte."));
                        return true;
                    },
                    user, &mt);
            }
        }
        // The messages of the user who left stay new for his next login.
        if (!sameUser) {
            l.cLastMessage = lastBefore;
            l.aMessages = Value::array();
        }
    }
    NA_USE(false, {.nArea = l.NA});
    l.NA = 0;
    return sameUser;
}

}  // namespace

void WFLEGGCHK(VykThread& th) {
    auto* mt = dynamic_cast<MsgThread*>(&th);
    if (!mt) return;
    ++mt->steps;
    // Once the step is over (its windows closed), the probe hears of it.
    struct Reported {
        int step;
        ~Reported() { probeReport("check", {std::to_string(step)}); }
    } reported{mt->steps};
    const int prev = dbe::SELECT();
    if (c_UsrNr == 0) return;
    // One set-up (and one server session) per run of the thread.
    if (mt->preparedFor != std::this_thread::get_id()) {
        if (!ThSet(mt->session)) return;
        mt->preparedFor = std::this_thread::get_id();
    }
    dbe::Workspace* ws = &dbe::workspace();
    // A step ends with the user it began for: when another logged in while
    // it waited, it looks again for the one logged in now.
    for (int round = 0; round < 3; ++round) {
        const int user = c_UsrNr;
        if (user == 0 || checkFor(*mt, user, ws)) break;
    }
    if (prev > 0) dbe::DBSELECTAREA(prev);
}

void WFlStart(std::shared_ptr<VykThread>& th) {
    const int interval = int(checkMinutes() * 6000);
    gEnding = false;  // an end that returned (a test's quit hook)
    if (!th) {
        auto mt = std::make_shared<MsgThread>();
        th = mt;
        // The thread uses the tables and the GUI thread: it ends first.
        records::addEndStep("message check", [weak = std::weak_ptr<VykThread>(th)] { WFlEnd(weak.lock()); });
        th->setInterval(interval > 0 ? std::optional<int>(interval) : std::nullopt);
        STARTTH(*th, 0.5, [](VykThread& t) { WFLEGGCHK(t); });
        return;
    }
    th->nWarteSek = 0.5;
    th->setInterval(interval > 0 ? std::optional<int>(interval) : std::nullopt);
    if (!th->active()) {
        if (auto* mt = dynamic_cast<MsgThread*>(th.get())) mt->list.init();
        th->bAnweisung = [](VykThread& t) { WFLEGGCHK(t); };
        th->start();
    }
}

void WFlStop(const std::shared_ptr<VykThread>& th) {
    if (th) th->setInterval(0);
}

bool WFlEndWindows(std::function<void()> then) {
    if (gShown == 0) return false;
    gEnding = true;
    gAfterShown = std::move(then);
    quitReceiveDialogs();
    if (gShownList) gShownList->quitAsked = true;
    return true;
}

void WFlEnd(const std::shared_ptr<VykThread>& th) {
    gEnding = true;
    if (!th) return;
    th->setInterval(std::nullopt);
    th->terminate();
    // A step that waits for the GUI thread gets its answer (no window) here;
    // one whose window runs its loop beneath this end cannot end before it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(gui::Thread::kJoinLimit * 10);
    while (gShown == 0 && th->active() && std::chrono::steady_clock::now() < until) {
        runQueuedGuiCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!th->active()) return;
    Thread::logFailure("the message check did not end before the program's end");
    // The process ends without waiting for it again when the thread object goes.
    static auto* kept = new std::shared_ptr<VykThread>();
    *kept = th;
}

}  // namespace pyx::workflow
