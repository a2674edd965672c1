#pragma once
// The checks of the mailbox's send and settle, apart from the dialogs that
// show their refusals: each takes the values entered (or the row as read)
// and gives a refusal, or nothing when the send or the decision may go on.
// No window and no box here; store.cpp and settle.cpp show what these
// return.
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::dbe {
class WorkArea;
}

namespace pyx::workflow {

// ---- Send ---------------------------------------------------------------------------------
// The entry of the send dialog a refusal is about.
enum class SendField { subject, period, recipients };

// Which check refused; each has its fixed text (key empty).
enum class SendCheck {
    requestEntries,  // no request subject, no sound period or no recipient
    noDecider,       // none of the recipients can approve the request
    messageEntries,  // no recipient, or neither subject nor text
};

struct SendRefusal {
    SendCheck check;
    std::string key;  // text key of the message (empty: the check's fixed text)
    SendField field;
    bool operator==(const SendRefusal&) const = default;
};

// The texts of the refusals.
std::string requestEntryError();
std::string messageEntryError();
std::string noDeciderError();
std::string sendRefusalText(const SendRefusal& r);

// A request subject as configured: its number and its rule (above 0: the
// period must lie after today).
struct RequestKind {
    double nr = 0;
    double rule = 0;
    bool operator==(const RequestKind&) const = default;
};
// The row of the request-subject list (rows {number, rule, ...}) at the
// position of subject among the dialog's items; none when there is no such
// item or row.
std::optional<RequestKind> requestKindOf(const xb::Value& list, const std::vector<std::string>& items,
                                         const std::string& subject);

// A request: a configured subject, both days real dates, the first not after
// the last, a recipient; a period after today where the rule asks for it;
// then someone among the recipients who decides.
std::optional<SendRefusal> requestRefusal(const std::optional<RequestKind>& kind, xb::Date from, xb::Date to,
                                          bool recipients, bool deciding, xb::Date today);

// A message: a recipient, and a subject or a text that is not blank.
std::optional<SendRefusal> messageRefusal(bool recipients, const std::string& subject, const std::string& text);

// ---- Settle -------------------------------------------------------------------------------
// Which check refused a decision.
enum class SettleCheck {
    settled,       // the row is no longer open for this decision
    noSubjectRow,  // the request subject is not configured any more
};

struct SettleRefusal {
    SettleCheck check;
    std::string key;  // text key of the message
    bool operator==(const SettleRefusal&) const = default;
};

// What a decision looks at in a mailbox row.
struct MailRow {
    bool gone = true;   // end of the table or a deleted row
    double owner = 0;   // MsgO
    std::string box;    // MsgD: "S" sent, "R" received
    double partner = 0; // MsgP
    std::string status; // MsgStatus
};
// The current row of the area.
MailRow mailRowOf(dbe::WorkArea& a);

// May user decide on the row: his own received copy, from another user,
// status blank; for an answer a read (2) or answered (4) one counts too.
bool rowOpen(const MailRow& row, double user, bool answer);
std::optional<SettleRefusal> settleRefusal(const MailRow& row, double user, bool answer);

// An approval books the request's subject: the subject row of the request
// (bookingSubject, -1 when the list has none) must still be configured.
std::optional<SettleRefusal> approvalRefusal(double bookingSubject);

}  // namespace pyx::workflow
