/*
 * Wraps the report generator for the printing code. A ReportJob holds the library and one open job
 * from construction to destruction, and finish() ends a print run on that job. For a design,
 * fetchProject() comes first and yields the version string that designProject() later hands to
 * VSAVE with the changed file.
 */
#include "print/reportjob.h"

#include <fstream>
#include <iterator>

#include "common/texts.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/dialog.h"
#include "platform/report/ll.h"
#include "platform/xbase/codepage.h"
#include "print/copies.h"
#include "system/winsvc.h"
#include "tables/dirs.h"

namespace pyx {

ReportJob::ReportJob(bool listJob, bool option10) {
    ll::LLMODULEINIT();
    handle = ll::LLJOBOPEN(0);
    scope_.declare("hJob", xb::Value(double(handle)));
    if (!listJob) return;
    ll::LLSETOPTION(handle, ll::LL_OPTION_20, 1);
    if (option10) ll::LLSETOPTION(handle, ll::LL_OPTION_10, 1);
    ll::LLDEFINEVARIABLESTART(handle);
    ll::LLDEFINEFIELDSTART(handle);
}

ReportJob::~ReportJob() {
    // Reverse of the constructor's order: the job goes first, while the library is still open.
    ll::LLJOBCLOSE(handle);
    ll::LLMODULEEXIT();
}

int ReportJob::finish(int result, const RunEnd& end) {
    if (end.table) {
        result = ll::LLPRINTFIELDSEND(handle);
        while (result == ll::LL_WRN_REPEAT_DATA) result = ll::LLPRINTFIELDSEND(handle);
    }
    ll::LLPRINTEND(handle, 0);
    if (result == ll::LL_OK && end.preview) {
        ll::LLPREVIEWDISPLAY(handle, end.project, TMPPFAD(), end.window);
        ll::LLPREVIEWDELETEFILES(handle, end.project, TMPPFAD());
    }
    return result;
}

OwnerState::OwnerState(gui::XbpWindow* w) : dlg_(dynamic_cast<gui::XbpDialog*>(w)), state_(gui::XBP_DISP_MODELESS) {
    if (dlg_ && gui::isLive(dlg_)) state_ = dlg_->getModalState();
}

void OwnerState::restore() {
    // The owner may have been closed since the constructor ran, so it is checked again before its
    // pointer is used. An owner that is null or no dialog left dlg_ null, and nothing happens.
    if (dlg_ && gui::isLive(dlg_) && dlg_->getModalState() != state_) dlg_->setModalState(state_);
}

std::string to1252(const std::string& cp850) {
    // Plain ASCII reads the same in both code pages.
    for (unsigned char ch : cp850)
        if (ch >= 0x80) return xb::cp850ToCp1252(cp850);
    return cp850;
}

std::string padded(const std::string& path) {
    std::string s = path.substr(0, kPathBuffer);
    s.resize(kPathBuffer, '\0');
    return s;
}

// A path of 255 characters or more leaves padded() without a NUL; find() then gives npos and the
// whole buffer is returned.
std::string unpadded(const std::string& buffer) { return buffer.substr(0, buffer.find('\0')); }

std::string fetchProject(const std::string& file) {
    const std::string version = VCTRL(file);
    ll::llCopyDefaultProject(c_UsrP + file);
    return version;
}

std::optional<std::string> fileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void designProject(int handle, int kind, const std::string& file, const std::string& version) {
    const std::string path = c_UsrP + file;
    const std::optional<std::string> before = fileContent(path);
    ll::LLDEFINELAYOUT(handle, 0, to1252(llr("IC_DESIGN")), kind, padded(path));
    const std::optional<std::string> after = fileContent(path);
    // A file that did not exist before counts as changed, since an empty optional differs from any
    // content. One that cannot be read afterwards is not stored.
    if (after && after != before) VSAVE(file, version, path);
}

}  // namespace pyx
