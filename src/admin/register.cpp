/*
 * Makes the folder's functions callable by name. registerFolder calls the registration of the
 * export and options functions, then adds one lambda per remaining entry; a lambda takes its
 * arguments from the EntryCall, runs the function when the entry is called and returns an
 * xb::Value, empty where there is no result.
 */
#include "admin/register.h"

#include "admin/bookingexport.h"
#include "admin/imports.h"
#include "admin/options.h"
#include "admin/reindex.h"
#include "admin/terminalimport.h"
#include "app/entries.h"
#include "platform/gui/app.h"

namespace pyx::admin {

namespace {
// A missing argument, or one that is no text, gives def, so entries can be called without
// arguments.
std::string textArg(const app::EntryCall& c, size_t i, const char* def) {
    return i < c.args.size() && c.args[i].isText() ? c.args[i].str() : std::string(def);
}
}  // namespace

void registerFolder() {
    registerExportFunctions();
    registerOptionsFunctions();
    app::registerEntry("ZneuNtx", [](app::EntryCall&) {
        ZneuNtx();
        return xb::Value();
    });
    // The menu's import has a window; only the start with "/IZ" runs unattended.
    app::registerEntry("ZBuImport", [](app::EntryCall& c) {
        return xb::Value(double(ZBuImport(textArg(c, 0, "ZBU.IDD"), c.owner ? c.owner : gui::SetAppWindow())));
    });
    app::registerEntry("NURZBUIMPORT", [](app::EntryCall& c) {
        NURZBUIMPORT(textArg(c, 0, ""));
        return xb::Value();
    });
    app::registerEntry("ZBuExDlg", [](app::EntryCall& c) {
        ZBuExDlg(c.owner ? c.owner : gui::SetAppWindow());
        return xb::Value();
    });
    app::registerEntry("TBuImport", [](app::EntryCall& c) {
        TBuImport(textArg(c, 0, "TBU.IDD"), c.owner);
        return xb::Value();
    });
    // The subject dialog's import: definition id, the dialog's subject area.
    app::registerEntry("PrjImport", [](app::EntryCall& c) {
        // Without a positive area number the import is not started and the entry returns 0.
        const int area = c.args.size() > 1 && c.args[1].isNum() ? int(c.args[1].num()) : 0;
        if (area <= 0) return xb::Value(0);
        return xb::Value(PrjImport(textArg(c, 0, "PRJ.IDD"), area, c.owner));
    });
}

}  // namespace pyx::admin
