#pragma once
// The receive dialog: one mailbox row as received, sent or archived, with
// the decisions that belong to a received row. Runs its own event loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

namespace pyx::dbe {
class Workspace;
}

namespace pyx::workflow {

class Workflow;

namespace layout {
class AntragEmpfang : public gui::XbpDialog {
public:
    AntragEmpfang(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                  std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                  std::optional<bool> visible = {});
    AntragEmpfang& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                          std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                          std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    std::string className() const override { return "AntragEmpfang"; }

    gui::XbpStatic* SenderFn = nullptr;
    gui::XbpStatic* Sender = nullptr;
    gui::XbpStatic* VersandzeitFn = nullptr;
    gui::XbpStatic* Versandzeit = nullptr;
    gui::XbpStatic* BetreffFn = nullptr;
    gui::XbpStatic* Betreff = nullptr;
    gui::XbpMLE* Nachricht = nullptr;
    gui::XbpStatic* Statusinfo = nullptr;
    gui::XbpPushButton* BewilligenBtn = nullptr;
    gui::XbpPushButton* AblehnenBtn = nullptr;
};
}  // namespace layout

class AntragEmpfang : public layout::AntragEmpfang {
public:
    AntragEmpfang(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                  std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                  std::optional<bool> visible = {});
    AntragEmpfang& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                          std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                          std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    // The run's state (the dialog's blocks read it).
    Workflow* wfl = nullptr;
    int64_t nRecno = 0;
    std::string cVorgang;
    bool OK = false;
    bool lRunDlg = true;
    bool quitAsked = false;  // ends as on the application's quit, at the loop's next turn
    std::string box, homeBox, cStatus;
    bool request = false;
    bool sound = false;  // the arrival sound was played
};

// Shows row nRecno_ of the mailbox; true when it was settled meanwhile.
// ws: the workspace of the calling thread's tables when the dialog runs on
// the GUI thread for a worker (nullptr: the calling thread's own).
// unasked: the message check opens it, not the user; it waits until he
// pauses typing and then comes to the front.
bool WFlEmpfUI(int64_t nRecno_, bool lSound, dbe::Workspace* ws = nullptr, bool unasked = false);

// The replies of the decisions: open the send dialog prefilled.
void WFLBEWILLBEST(AntragEmpfang* dlg, Workflow& wfl);
void WFLABLEHNBEST(AntragEmpfang* dlg, Workflow& wfl);
void WFLANTWORTEN(AntragEmpfang* dlg, Workflow& wfl);

// The subject line of an approval ("ZDVT03") or a rejection ("ZDVT04").
std::string decisionTitle(const char* key, Workflow& wfl);

// The receive dialog open last (innermost), nullptr when none.
AntragEmpfang* shownReceiveDialog();
// Asks every open receive dialog to end as on the application's quit (its
// place not stored); each does so when its loop turns next, in the tables of
// its own thread. GUI thread.
void quitReceiveDialogs();
// The sound file played at the last arrival (tests).
std::string lastArrivalSound();

}  // namespace pyx::workflow
