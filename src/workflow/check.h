#pragma once
// The background message check: a worker thread that looks for new received
// copies of the logged-in user every few minutes and announces them (one in
// the receive dialog, several in the new-messages list). Its windows run on
// the GUI thread with the check's workspace switched in while the step waits,
// so no step starts while one is open.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/gui/dialog.h"
#include "platform/xbase/value.h"
#include "system/vykthread.h"
#include "ui/vykbrowse.h"

namespace pyx::dbe {
class Workspace;
}

namespace pyx::workflow {

class NewMessagesList {
public:
    NewMessagesList& init();
    // Shows the list and runs it until it is closed (GUI thread; ws the
    // check's workspace, nullptr: the calling thread's).
    NewMessagesList& show(dbe::Workspace* ws = nullptr);
    NewMessagesList& chkMsg();
    NewMessagesList& addMsg(int na, int ud, bool refresh);
    NewMessagesList& delMsg(gui::XbpDialog* win);
    NewMessagesList& hideMsg(int64_t recno);
    int64_t Skipper(int64_t n);

    int NA = 0;
    xb::Value aMessages = xb::Value::array();  // rows {sender, title, date text, recno}
    int64_t nArRec = 0;
    std::string cLastMessage;
    VykXbpBrowse* oBrowse = nullptr;
    gui::XbpDialog* oWin = nullptr;  // while shown
    bool quitAsked = false;          // ends as on the application's quit, at the loop's next turn
};

// The check's thread: it keeps one server session for its life.
class MsgThread : public VykThread {
public:
    NewMessagesList list;
    std::shared_ptr<ServerSession> session;
    std::thread::id preparedFor;  // ThSet ran on this thread
    int steps = 0;                // steps run (tests wait on it)
    std::atomic<int> waitsForGui{0};  // turns a window waited for a busy GUI thread

protected:
    void atEnd() override;
};

void WFlStart(std::shared_ptr<VykThread>& th);
void WFlStop(const std::shared_ptr<VykThread>& th);
// The main window's close while a window of the check runs its loop beneath
// it (GUI thread): asks those windows to end as on the application's quit,
// shows no further one, and runs then once the last has returned. False
// (then not kept) when none is open.
bool WFlEndWindows(std::function<void()> then);
// At the program's end, before the tables close: no further step or window,
// and the thread ended (bounded; queued calls of the thread for the GUI are
// answered meanwhile).
void WFlEnd(const std::shared_ptr<VykThread>& th);
// One step of the check.
void WFLEGGCHK(VykThread& th);

// The sender text of the list's element: the date text of a row.
std::string listDateText(const std::string& cDate, const std::string& cTime);

}  // namespace pyx::workflow
