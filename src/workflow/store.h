#pragma once
// Storing one send: the sender copy and one received copy per recipient in
// the mailbox table, after the entries were checked.
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "workflow/mailrules.h"

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::workflow {

class Workflow;

// What the send dialog holds when the send button is pressed.
struct SendEntries {
    bool request = false;
    std::string subject;               // BetreffCB's entry or BetreffSLE
    std::string from, to;              // the date texts (request)
    std::string text;                  // NachrichtMLE
    std::vector<std::string> subjects; // BetreffCB's items (request)
};

struct SendOutcome {
    bool stored = false;              // the sender copy is in the table
    int copies = 0;                   // received copies stored
    std::vector<std::string> missed;  // recipients left without a copy
    std::string report;               // the report box's text, empty when refused
};

// Checks the entries (mailrules.h), stores the rows through the context's mailbox area and
// shows the error or the report box over owner. The outcome's stored is the
// result the send dialog closes on.
SendOutcome storeSend(gui::XbpWindow* owner, Workflow& wfl, const SendEntries& e);

}  // namespace pyx::workflow
