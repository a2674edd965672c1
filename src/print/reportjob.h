#pragma once
// What every report and list job does around the report generator: the job
// itself, the project fetched into the user directory and the design stored
// back.
#include <optional>
#include <string>

#include "platform/xbase/memvar.h"

namespace pyx {

// One report generator job for one design or print: the library opened and
// the handle in the private hJob; closed with the library on every path. A
// list job also sets the list options (20, and 10 unless told not to) and
// starts the variable and field declarations.
class ReportJob {
public:
    explicit ReportJob(bool listJob = false, bool option10 = true);
    ~ReportJob();
    ReportJob(const ReportJob&) = delete;
    ReportJob& operator=(const ReportJob&) = delete;
    xb::PrivateScope& scope() { return scope_; }
    int handle = 0;

private:
    xb::PrivateScope scope_;
};

// The project in the user directory: the store's copy, else the shipped
// default. Returns VCTRL's result, which a store-back after a design needs.
std::string fetchProject(const std::string& file);

// The whole file, or nothing when it is not there.
std::optional<std::string> fileContent(const std::string& path);

// Opens the designer on the user directory's copy of the project. Only a file
// the designer saved changed goes back to the store: one it left as it was
// (the store's copy or the shipped default) would otherwise reach every
// workstation as a design of this one.
void designProject(int handle, int kind, const std::string& file, const std::string& version);

}  // namespace pyx
