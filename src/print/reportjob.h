#pragma once
// What every report and list job does around the report generator: the job
// itself, the project fetched into the user directory, the design stored
// back, and the texts and path buffers the generator takes.
#include <optional>
#include <string>

#include "platform/xbase/memvar.h"

namespace pyx {

namespace gui {
class XbpDialog;
class XbpWindow;
}  // namespace gui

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

    // How a print run ends.
    struct RunEnd {
        std::string project;   // the file printed, as the run's start was given it
        bool preview = false;  // the run goes to a preview, shown at the end
        bool table = true;     // a list's table is ended first; a label run has none
        int window = 0;        // the window the preview belongs to
    };
    // The tail of every print run: the table ended (asked again while the
    // generator has data to repeat), the print ended, and when the last
    // result is LL_OK and the run asked for a preview, the preview shown and
    // its files deleted. Returns that last result: the table end's, or the
    // run's own result when there is no table.
    int finish(int result, const RunEnd& end);

private:
    xb::PrivateScope scope_;
};

// The modal state of a job's owner, when it is a dialog, kept and set back
// (the generator's windows change it).
class OwnerState {
public:
    explicit OwnerState(gui::XbpWindow* w);
    void restore();

private:
    gui::XbpDialog* dlg_;
    int state_;
};

// The length of the path buffers the generator's file dialogs fill.
constexpr int kPathBuffer = 255;

// A text of this program's code page as the generator takes it (1252).
std::string to1252(const std::string& cp850);
// The path in a NUL-filled buffer of kPathBuffer characters (cut to fit).
std::string padded(const std::string& path);
// The path a buffer holds (up to its first NUL).
std::string unpadded(const std::string& buffer);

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
