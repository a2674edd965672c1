#pragma once
// Splitting one finished time booking into consecutive parts on several
// subjects. The parts list holds one fixed-column text per part:
//
//   1-5 start "hh:mm" | 6-10 end (blanks: not set) | 11-58 subject name |
//   59-63 duration "h:mm" right-aligned | 64-66 percentage | 67-74 subject
//   number | 75-78 special wage type (LASB) | 79- booking-info text
//
// The first part rewrites the booking (its rate and C stay), every further
// part is appended with the user's standard rate of the booking's date.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/browse.h"
#include "platform/xbase/value.h"
#include "ui/wizard.h"

namespace pyx {

class VykXbpBrowse;

// The rows of a split and the row the browse stands on (1-based).
struct PartsList {
    int current = 1;
    std::vector<std::string> rows;
    std::function<void()> redisplay;  // shows the rows again
};

// Takes row nRow apart; a null pointer skips that value. The duration comes
// back without surrounding blanks, the special wage type as a number.
void LIESZBTARDS(const std::vector<std::string>& rows, int nRow, std::string* start, std::string* end,
                 std::string* subject, std::string* duration, std::string* percent, std::string* subjectNr,
                 std::string* info, double* lasb);

// Appends a row built from the values, each in its place and width; the
// info text loses trailing CR/LF characters. Returns the list.
std::vector<std::string>& SPDETSATZ(std::vector<std::string>& rows, const std::string& start, const std::string& end,
                                    const std::string& subject, const std::string& duration,
                                    const std::string& percent, double subjectNr, double lasb,
                                    const std::string& info);

// What a save did: ok when every row was stored; written once the booking
// was rewritten (then a second save must not run); the rows (1-based) not
// stored.
struct SplitOutcome {
    bool ok = false;
    bool written = false;
    std::vector<int> notStored;
};

// The rows are a gapless-or-gapped, ordered partition inside the booking
// from..to: every row has a start and an end, start before end, no row
// starts before the previous one ended, none leaves the booking.
bool splitRowsValid(const std::vector<std::string>& rows, const std::string& from, const std::string& to);

// Writes the parts for the booking on which the booking area (current work
// area) stands. infoArea by reference: 0 when the info table is not open; a
// table opened here is closed again unless lList.
SplitOutcome ZBUTEILSP(const std::vector<std::string>& rows, const xb::Value& UD_, const xb::Value& ZE_,
                       int& BI_, bool lList, const std::string& bookingFrom = {},
                       const std::string& bookingTo = {});

// The save entry: refuses rows that do not fit the booking, writes through
// ZBUTEILSP and, from the time-booking list, moves its cursor back over the
// appended rows and redraws it. outcome (optional) receives the details.
bool ZBTSave(const std::vector<std::string>& rows, const xb::Value& UD_, const xb::Value& ZE_, int& BI_,
             gui::XbpBrowse* oOwnBrw, SplitOutcome* outcome = nullptr);

// The split dialog's window.
class ZeitBuTeilen : public VykWizDlg {
public:
    ZeitBuTeilen(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                 std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                 std::optional<bool> visible = {});
    ZeitBuTeilen& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                         std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                         std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    VykXbpBrowse* parts = nullptr;  // the parts list
    PartsList list;
    std::unique_ptr<gui::XbpDialog> partDialog;  // the last split part dialog
};

// Opens the split dialog for the booking on which the current work area
// (ZE_) stands and returns when it has ended. atDefaultPos: the frame's
// default position instead of the remembered one (the clock engine).
void ZBuTeilen(gui::XbpWindow* owner, gui::XbpBrowse* oOwnBrw, const xb::Value& atDefaultPos, const xb::Value& ZE_,
               const xb::Value& BZ_, const xb::Value& UD_, int& BI_);

// Key handler of the parts list: Ctrl+S saves through the Save button.
void ZBT_Brw_TA(ZeitBuTeilen* oDlg, gui::XbpBrowse* oBr, int nKeyCode);

// The split dialog while it is open (nullptr otherwise).
ZeitBuTeilen* shownSplitDialog();

namespace bookings {
// The split functions callable by name and the split entry.
void registerSplitFunctions();
}  // namespace bookings

}  // namespace pyx
