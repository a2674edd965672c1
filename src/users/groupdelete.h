#pragma once
// Deleting a user group: its bit cleared in every user record and in the
// booking rights of every subject of every year file, then the group taken
// out of the groups dialog's lists. Group 1 (everybody) cannot be deleted.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/xbase/value.h"

namespace pyx::gui {
class XbpBrowse;
class XbpStatic;
}  // namespace pyx::gui

namespace pyx::users {

class Benutzergruppen;

// What the clearing reports while it runs.
struct GroupClearSteps {
    // A table begins: the status text and its number of records.
    std::function<void(const std::string& text, int64_t records)> table;
    // One record of it was handled.
    std::function<void()> record;
};

struct GroupClearResult {
    int skipped = 0;     // records left unchanged (locked, retry declined)
    int unopened = 0;    // subject year files that could not be opened
    bool ok() const { return skipped == 0 && unopened == 0; }
};

// The mask that keeps every bit of a group word but group g's.
uint32_t groupClearMask(int g);

// Clears group g (2..128) in the user table open under the alias "UD" (opened
// for the call when it is not) and in every subject year file "QVD" + yyyy of
// the data directory, the one open under "BZ" worked in its own area and
// order. Each record is locked (5 s, then the retry question), written,
// committed and unlocked at once. The selected area and the records the "UD"
// and "BZ" areas stood on are kept.
GroupClearResult clearGroupBit(int g, const GroupClearSteps& steps = {});

// The delete of the groups dialog's current row (toolbar element 380, Del).
void GrpLoeschen(Benutzergruppen* oDlg, gui::XbpBrowse* oBrowse, gui::XbpStatic* oStatus, xb::Value& aGrpSort,
                 xb::Value& aGruppen);

}  // namespace pyx::users
