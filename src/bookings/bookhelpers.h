#pragma once
// Small functions the booking dialogs call from their code blocks and column
// expressions: the first-change flag, deleting a list's current record, the
// date check with the program's texts, a booking's duration for a list
// column and the message for a table function's result. Each is also
// registered callable by name with the same argument order (windows as the
// GUI layer's handles).
#include <string>

#include "platform/xbase/value.h"

namespace pyx {
namespace gui {
class XbpWindow;
class XbpSLE;
}  // namespace gui

// Sets flag at the first call with changed true and then enables the save
// button: the dialog's BtnOk (a VykStddDlg) when id is empty, else element id
// of the toolbar whose handle the dialog's cargo holds. Returns the flag;
// never clears it.
bool AeStatus(gui::XbpWindow* dlg, bool changed, bool& flag, const xb::Value& id = {});

// Asks (No preselected unless yesFirst) and deletes the current record of
// the current work area under a record lock (5 s, then Retry/Cancel), then
// stands on the next record, or on the one before when that was the last.
// Defaults: title IC_LOESCHEN_TN, text IC_DSLOESCHEN. True when deleted.
bool DS_LOESCHEN(gui::XbpWindow* owner, const xb::Value& title = {}, const xb::Value& text = {},
                 const xb::Value& yesFirst = {});

// DATUM with the error texts IC_ERROR / DATNOK.
bool zDatum(gui::XbpSLE* field, const xb::Value& emptyOk = {}, const xb::Value& lower = {},
            const xb::Value& upper = {}, gui::XbpWindow* skip = nullptr, const xb::Value& block = {});

// The duration of a booking, "h:mm" padded on the left to width (default 5):
// over midnight when the start is later than the end; an open booking of
// today runs to now; "0:00" when the start (or the end of an earlier day) is
// no time.
std::string BuDBer(xb::Date date, const std::string& start, const std::string& end, const xb::Value& width = {});

// The warning for a table open result below 1 (0 IC_USEERROR, -1
// IC_FILNFOUND, -2 .. -4 their texts, others none), followed by text.
void XX_ERRMSG(gui::XbpWindow* owner, double code, const std::string& title = {}, const xb::Value& text = {});

namespace bookings {
void registerBookHelpers();
}  // namespace bookings

}  // namespace pyx
