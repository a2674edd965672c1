#pragma once
// Writing the system options back into the one record of the
// system-parameter table NV (the options dialog's save).
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/window.h"
#include "platform/xbase/value.h"

namespace pyx::admin {

struct XVarSaveArgs {
    // The archive-from status; only a number is written (to PRJARS).
    xb::Value nArchStatus;
    // The work area in which the caller holds NV open; null or 0: opened
    // here. NV is closed at the end either way (0 is handed back).
    int* QVX = nullptr;
    // Data-linked entry fields (the balance titles and wage types), told to
    // write their entries into the locked record.
    std::vector<gui::XbpWindow*> editControls;
    // Only these fields (names without regard to case); none: every option.
    std::optional<std::set<std::string>> fields;
    // Receives what went wrong when the result is false ("" when nothing was
    // written because NV could not be opened).
    std::string* error = nullptr;
    // With QVX: NV stays open in that area and its record locked, so the
    // caller can put the record back when a later store of the same save
    // fails; the caller closes it.
    bool keepOpen = false;
};

// Writes the option variables into the record under its lock. False when NV
// could not be opened, or its record was not locked in 5 seconds and the
// retry question was answered No, or a field could not be written: in each
// case the record is left as it was (every field given or none).
bool XVARSAVE(const XVarSaveArgs& a = {});

// The NV field names XVARSAVE writes, in order (PRJARS among them).
const std::vector<std::string>& xvarSaveFields();
// The program-wide variable each of those fields is written from, by field
// name in the same order ("" for PRJARS, which the caller gives).
const std::vector<std::pair<std::string, std::string>>& xvarSaveVariables();

}  // namespace pyx::admin
