#pragma once
// The mailbox window: the logged-in user's received, sent and archived rows
// on three tabs over one work area of the mailbox table, and the record
// operations of its context menu.
namespace pyx::workflow {
// Opens the window; false when the workflow tables did not open.
bool PostDlg();
}  // namespace pyx::workflow
