#pragma once
// The project report's print and design jobs on the report generator: the
// list project "PBE" + kind + ".LST" in the user directory, fetched from the
// template store before every run (the shipped default when there is none).
#include <string>

#include "reports/printvars.h"
#include "reports/project/evaluation.h"

namespace pyx::reports::project {

// "PBE1.LST" .. "PBE3.LST"; a kind outside 1..3 counts as 1.
std::string projectFileOf(int nKind);

// The 30 report variables as (name, type) pairs.
DataDef PBEVARSTR();
// Sets the row variables from the current UG row; the 32 field
// declarations when lDefinitions, else an empty list.
DataDef PBEFLDSTR(ProjectReportState& s, bool lDefinitions = false);

// The designer on the project of the kind; the project goes back to the
// template store only when the designer saved it.
void PBeGestalten(ProjectReportState& s, int nKind);
// Prints or previews the UG rows with the project of the kind.
void PBeDrucken(ProjectReportState& s, bool lPreview, bool lChooseDestination, bool lSelectProject, int nKind);

}  // namespace pyx::reports::project
