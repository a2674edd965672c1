/*
 * Independent helpers for report jobs, sharing no state: they store a changed file, declare data
 * fields, reckon progress and check a date entry.
 */
#include "reports/journals/jobhelp.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/appsys.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/gui/app.h"
#include "platform/report/ll.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "print/copies.h"
#include "print/definedata.h"
#include "system/dateinput.h"
#include "system/srvtime.h"
#include "tables/dirs.h"

namespace pyx::reports::jobs {

// before is the content read earlier, empty if there was no file; a newly made file therefore
// counts as changed, while one that cannot be read now is not stored.
void storeIfDesigned(const std::string& id, const std::string& version, const std::string& path,
                     const std::optional<std::string>& before) {
    const std::optional<std::string> after = fileContent(path);
    if (after && after != before) VSAVE(id, version, path);
}

void declare(bool fields, const std::vector<std::pair<std::string, std::string>>& def) {
    std::vector<std::string> names, types;
    for (const auto& [n, t] : def) {
        names.push_back(n);
        types.push_back(t);
    }
    DEFINEDATA(fields, names, types, int(names.size()));
}

// Rounds down, so 2 of 3 gives 66; a total of 0 or less counts as finished.
int percent(double done, double total) {
    if (total <= 0) return 100;
    return std::clamp(int(done * 100 / total), 0, 100);
}

// A valid date is written back in the set format; empty text is refused like a wrong date, and the
// focus returns to the field.
bool dateFieldOk(gui::XbpWindow* owner, gui::XbpSLE* field) {
    const std::string text = xb::alltrim(field->editBuffer());
    const xb::Date d = text.empty() ? xb::Date{} : c_oDt ? c_oDt->c2d(text) : xb::ctod(text);
    if (!d.empty()) {
        field->setData(xb::Value(xb::dtoc(d)));
        return true;
    }
    Fehler(owner, llr("IC_ERROR"), llr("DATNOK") + xb::dateSettings().format);
    gui::SetAppFocus(field);
    return false;
}

}  // namespace pyx::reports::jobs
