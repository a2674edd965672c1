#pragma once
namespace pyx::workflow {
// Registers the workflow's entries (WflSendUI, PostDlg, WFlStart, WFlStop)
// and its functions callable by name.
void registerFolder();
}  // namespace pyx::workflow
