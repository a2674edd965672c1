// Placeholder definitions while the layer is being filled in.
#include "platform/report/ll.h"

namespace pyx::ll {
namespace {
// Gives the layer's functions bodies that do no work, so that callers compile and link. Calls that
// need a job or do printing return the bad-state code through one helper, while queries return
// empty results or false. Nothing is stored, so the order of calls does not matter.
int notYet() { return LL_ERR_BAD_STATE; }
}
// Module start and end report success, so a caller gets past them and meets the error at its first
// real call.
int LLMODULEINIT() { return LL_OK; }
int LLMODULEEXIT() { return LL_OK; }
int LLJOBOPEN(int) { return notYet(); }
int LLJOBCLOSE(int) { return notYet(); }
int LLSETOPTION(int, int, int) { return notYet(); }
int LLSETPRINTERDEFAULTSDIR(int, const std::string&) { return notYet(); }
// The string passed by reference is left unchanged, so its content says nothing about the result.
int LLSELECTFILEDLGTITLEEX(int, int, const std::string&, int, std::string&, int) { return notYet(); }
int LLDEFINEVARIABLESTART(int) { return notYet(); }
int LLDEFINEFIELDSTART(int) { return notYet(); }
int LLDEFINEVARIABLEEXT(int, const std::string&, const std::string&, int, int) { return notYet(); }
int LLDEFINEFIELDEXT(int, const std::string&, const std::string&, int, int) { return notYet(); }
int LLDEFINELAYOUT(int, int, const std::string&, int, const std::string&) { return notYet(); }
int LLPRINTWITHBOXSTART(int, int, const std::string&, int, int, int, const std::string&) { return notYet(); }
int LlPrintStart(int, int, const std::string&, int) { return notYet(); }
int LlPrintSetOptionString(int, int, const std::string&) { return notYet(); }
int LlXSetParameter(int, int, const std::string&, const std::string&, const std::string&) { return notYet(); }
int LLPRINTSETOPTION(int, int, int) { return notYet(); }
int LLPRINTGETOPTION(int, int) { return notYet(); }
int LLPRINTOPTIONSDIALOG(int, int, const std::string&) { return notYet(); }
int LLPRINTSELECTOFFSETEX(int, int) { return notYet(); }
int LLPREVIEWSETTEMPPATH(int, const std::string&) { return notYet(); }
int LLPRINT(int) { return notYet(); }
int LLPRINTFIELDS(int) { return notYet(); }
int LLPRINTFIELDSEND(int) { return notYet(); }
int LLPRINTSETBOXTEXT(int, const std::string&, int) { return notYet(); }
int LlPrintResetProjectState(int) { return notYet(); }
int LLPRINTEND(int, int) { return notYet(); }
int LLPREVIEWDISPLAY(int, const std::string&, const std::string&, int) { return notYet(); }
int LLPREVIEWDELETEFILES(int, const std::string&, const std::string&) { return notYet(); }
int LLEXPRPARSE(int, const std::string&, bool) { return notYet(); }
int LLEXPREVALUATE(int, int, std::string& buffer, int) { return notYet(); }
int LLEXPRFREE(int, int) { return notYet(); }
std::string llErrorText(int) { return {}; }
int llLastError(int) { return notYet(); }
std::string llLastErrorText(int) { return {}; }
std::vector<Declaration> llDeclarations(int, bool) { return {}; }
// The empty braces give an optional without a value, which means no such declaration.
std::optional<Declaration> llDeclaration(int, bool, const std::string&) { return {}; }
// From here down the signatures are those defined in resources.cpp. A program can link only one
// definition of each, so a line here has to go when the working function is linked in.
std::string llReportsDir() { return {}; }
void llSetReportsDir(std::string) {}
std::string llDefaultProject(const std::string&) { return {}; }
bool llCopyDefaultProject(const std::string&) { return false; }
bool llHasDefaultPrinter() { return false; }
std::string llDefaultPrinterName() { return {}; }
std::vector<std::string> llPrinterNames() { return {}; }
}  // namespace pyx::ll
