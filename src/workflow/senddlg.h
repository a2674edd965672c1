#pragma once
// The send dialog: a new request or message, or the reply of a decision on
// a received row. Modeless; it stores through storeSend and tells its owner
// by an application event whether it sent (user + 6) or was closed (user + 5).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/constants.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"

namespace pyx {
class DTpSLE;
}

namespace pyx::workflow {

class Workflow;

inline constexpr int kEvSent = gui::xbeP_User + 6;
inline constexpr int kEvClosed = gui::xbeP_User + 5;

namespace layout {
class Senden : public gui::XbpDialog {
public:
    Senden(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
           std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {},
           bool lIstAntrag = false);
    Senden& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                   std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                   std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    std::string className() const override { return "Senden"; }

    gui::XbpPushButton* BtnEmpfaenger = nullptr;
    gui::XbpStatic* Empfaenger = nullptr;
    gui::XbpStatic* NaBetreffFn = nullptr;
    gui::XbpSLE* BetreffSLE = nullptr;
    gui::XbpCombobox* BetreffCB = nullptr;
    gui::XbpStatic* ZeitraumFn = nullptr;
    DTpSLE* AnDtVon = nullptr;
    gui::XbpStatic* bisFn = nullptr;
    DTpSLE* AnDtBis = nullptr;
    gui::XbpMLE* NachrichtMLE = nullptr;
    gui::XbpPushButton* BtnSenden = nullptr;
    bool lIstAntrag = false;
};
}  // namespace layout

class Senden : public layout::Senden {
public:
    using layout::Senden::Senden;
    ~Senden() override;
    Senden& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                   std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                   std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::unique_ptr<Workflow> wfl;
    gui::XbpWindow* oOwner = nullptr;
    // A decision's reply: claim runs before it is stored. Settled: the
    // decision can no longer be made, the dialog closes unsent; NotNow: the
    // row is taken elsewhere for the moment, the dialog stays with its
    // entries for another try. unclaim runs when storing failed.
    enum class Claim { Go, Settled, NotNow };
    std::function<Claim()> claim;
    std::function<void()> unclaim;
    gui::XbpWindow* focusBefore = nullptr;
    int areaBefore = 0;
    bool ended = false;
};

// Opens the dialog; nullptr when the workflow tables or the request subjects
// are not there. cVorgang "1" answer, "4" approval, "5" rejection, none: new.
Senden* WflSendUI(bool lAntrag, const std::string& cTitel = {}, std::optional<std::string> cVorgang = {},
                  double nPartner = 0, gui::XbpWindow* oOwner = nullptr, const std::vector<double>& aEmpfZus = {});
// The recipient choice of a message; false when cancelled.
bool WFLEMPFWAHL(Senden* oDlg, Workflow& wfl);
// The send button: checks and stores; true when the sender copy is stored.
bool WFLSENDEN(Senden* oDlg, Workflow& wfl, bool lAntrag);
// Ends the dialog: closes the context, destroys the window, tells the owner
// (sent: user + 6, else user + 5).
void endSend(Senden* oDlg, bool sent);

// The keys of the workflow dialogs: Esc closes the dialog as its close box
// does, from whichever control has the focus; Enter presses the focused one
// of the buttons given when it is enabled.
void workflowDialogKeys(gui::XbpDialog* d, std::vector<gui::XbpPushButton*> buttons);

// The send dialogs now open, oldest first (tests, the receive dialog).
std::vector<Senden*> shownSendDialogs();

}  // namespace pyx::workflow
