#pragma once
// The options dialog's OK and Cancel: DatPruef takes the entries over,
// checks the night-work window and the date format and saves; NachtArbAbfrag
// switches the two time fields; wiederherst puts the option variables back.
// What needs no window is here as plain functions, so the save is tested
// on real files without a dialog; the entries' checks are optionrules.h.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "admin/optionrules.h"
#include "platform/gui/window.h"
#include "platform/xbase/memvar.h"

namespace pyx::admin {

class Optionen;

// ---- Without a window ---------------------------------------------------------------
// The checks of the entries are in optionrules.h.

// The option variables a snapshot holds: every "x*" variable but the mail
// account's (xEm*), with their values now.
xb::NamedValues optionSnapshot();
// Sets every variable of the snapshot back to its value there.
void wiederherst(const xb::NamedValues& snapshot);

// The NV fields whose variable differs from the snapshot, among those a user
// with these rights can edit (62: administrative and workflow pages, 63:
// technical page). nPrjBVS is compared with prjBvsBefore.
std::set<std::string> changedOptionFields(const xb::NamedValues& snapshot, int prjBvsBefore, bool admin, bool tech);

// The settings text with its [BETREFFSTATUS] section rewritten from texts
// (each between quotes, a quote inside a text written so it reads back).
std::string statusSectionText(const std::string& ini, const std::vector<std::string>& texts);

// One save of the options: NV's record and, when given, the status texts in
// PYX.INI are both opened and locked first; then NV is written, then PYX.INI,
// then the mail password. ok false: message names what failed, and what had
// already been stored before it (so the caller can say so).
struct OptionSave {
    std::optional<std::set<std::string>> nvFields;  // none: NV is not touched
    std::vector<gui::XbpWindow*> editControls;      // data links into NV's record (balance fields)
    xb::Value archStatus;                           // PRJARS when a number
    std::optional<std::vector<std::string>> statusTexts;
    std::optional<std::string> mailPassword;
    int* QVX = nullptr;  // where NV is held open (0: opened here); closed afterwards
};
struct OptionSaveResult {
    bool ok = true;
    bool nvWritten = false;
    bool iniWritten = false;
    bool passwordWritten = false;
    std::string message;
};
OptionSaveResult saveOptions(const OptionSave& s);

// ---- The dialog's handlers ---------------------------------------------------------------
// OK: true when the entries passed and everything was saved; otherwise it
// has shown its message and the dialog stays open.
bool DatPruef(Optionen* oDlg);
void NachtArbAbfrag(Optionen* oDlg);

}  // namespace pyx::admin
