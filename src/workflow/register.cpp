/*
 * Binds the workflow to entries called by name: the lambdas unpack the call's arguments or thread
 * and pass them on, while registerRecordFunctions adds the record functions and WFlEndWindows
 * becomes the end-windows hook.
 */
#include "workflow/register.h"

#include "app/entries.h"
#include "app/eventloop.h"
#include "workflow/check.h"
#include "workflow/mailbox.h"
#include "workflow/records.h"
#include "workflow/senddlg.h"

namespace pyx::workflow {

void registerFolder() {
    registerRecordFunctions();
    app::registerEntry("WflSendUI", [](app::EntryCall& c) {
        // A missing or non-logical first argument counts as false and opens a message.
        const bool request = !c.args.empty() && c.args[0].isLogical() && c.args[0].logical();
        WflSendUI(request);
        return xb::Value();
    });
    app::registerEntry("PostDlg", [](app::EntryCall&) { return xb::Value(PostDlg()); });
    app::registerEntry("WFlStart", [](app::EntryCall& c) {
        if (c.thread) WFlStart(*c.thread);
        return xb::Value();
    });
    app::registerEntry("WFlStop", [](app::EntryCall& c) {
        if (c.thread) WFlStop(*c.thread);
        return xb::Value();
    });
    app::setEndWindowsBeneath(WFlEndWindows);
}

}  // namespace pyx::workflow
