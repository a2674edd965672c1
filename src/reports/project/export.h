#pragma once
// The text export of the project report rows laid out by the definition
// PRJBER.EDD of the template store.
#include "platform/xbase/dates.h"
#include "reports/project/evaluation.h"

namespace pyx::reports::project {

enum class ExportResult { Written, Cancelled, Failed };

// Writes the rows of UG; lAusgabeWahl lets the user choose the file. The
// outcome's message has been shown to the user.
ExportResult UgaXport(ProjectReportState& oDlg, xb::Date vDt, xb::Date bDt, bool lAusgabeWahl);

// The name chosen for tests in place of the file dialog (empty: cancelled).
void setExportFileChooser(std::function<std::optional<std::string>(const std::string& proposed)> chooser);

}  // namespace pyx::reports::project
