#pragma once
// What the journal and list jobs share on the report generator: the job
// with its handle in the named value hJob, the project fetched into the user
// directory (the shipped default when the store has none), declarations
// from a definition and a guarded store-back after a design. The texts and
// path buffers of the generator are print/reportjob.h's.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/xbase/memvar.h"
#include "print/reportjob.h"

namespace pyx::reports::jobs {

// Stores the project back when the designer changed the file (a file it did
// not write, or one that is missing, is never stored).
void storeIfDesigned(const std::string& id, const std::string& version, const std::string& path,
                     const std::optional<std::string>& before);
void declare(bool fields, const std::vector<std::pair<std::string, std::string>>& def);
// Progress in percent, kept within 0-100.
int percent(double done, double total);

// The date typed into the field, written back as date text; an empty or
// invalid one shows the error box with the date format and puts the focus
// into the field (false).
bool dateFieldOk(gui::XbpWindow* owner, gui::XbpSLE* field);

}  // namespace pyx::reports::jobs
