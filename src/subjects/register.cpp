#include "subjects/register.h"

#include "app/entries.h"
#include "app/permissions.h"
#include "subjects/subjectdlg.h"
#include "subjects/subjecttools.h"

namespace pyx::subjects {

void registerFolder() {
    app::registerEntry("ProjSDDlg", [](app::EntryCall&) {
        ProjSDDlg();
        return xb::Value();
    });
    // (owner, title, criterion by reference, its text by reference, subject
    // area, status check); the owner is the call's window.
    app::registerEntry("ProjSuDlg", [](app::EntryCall& c) {
        auto arg = [&c](size_t i) { return i < c.args.size() ? c.args[i] : xb::Value(); };
        std::string krit = arg(2).isText() ? arg(2).str() : std::string();
        std::string text = arg(3).isText() ? arg(3).str() : std::string();
        const bool found = ProjSuDlg(c.owner, arg(1), &krit, &text, app::areaArg(arg(4)), arg(5));
        return xb::Value(found);
    });
}

}  // namespace pyx::subjects
