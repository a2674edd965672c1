/*
 * Binds four entry names to the journal functions, so that a call by name with loosely typed
 * arguments reaches a typed C++ function. An argument that is missing or of the wrong type is
 * replaced by an empty text, an empty date or, for TagesBer, by c_UsrID. The entries return an
 * empty value, so a caller learns nothing of the outcome.
 */
#include "reports/journals/register.h"

#include "app/entries.h"
#include "platform/xbase/value.h"
#include "reports/journals/daily.h"
#include "reports/journals/journaldlg.h"
#include "reports/journals/protocol.h"
#include "reports/journals/transfer.h"
#include "tables/globals.h"

namespace pyx::reports {

namespace {

std::string textArg(const app::EntryCall& c, size_t i) {
    return c.args.size() > i && c.args[i].isText() ? c.args[i].str() : std::string();
}
xb::Date dateArg(const app::EntryCall& c, size_t i) {
    return c.args.size() > i && c.args[i].isDate() ? c.args[i].date() : xb::Date{};
}

}  // namespace

void registerJournals() {
    app::registerEntry("TagesBer", [](app::EntryCall& c) {
        // An empty text is still a text and goes through as it is.
        TagesBer(c.args.empty() || !c.args[0].isText() ? c_UsrID : c.args[0].str());
        return xb::Value();
    });
    app::registerEntry("BuchgPtk", [](app::EntryCall& c) {
        BuchgPtk(textArg(c, 0), dateArg(c, 1), dateArg(c, 2));
        return xb::Value();
    });
    app::registerEntry("KstUmbLi", [](app::EntryCall& c) {
        KstUmbLi(textArg(c, 0));
        return xb::Value();
    });
    app::registerEntry("iWrtgPtk", [](app::EntryCall&) {
        iWrtgPtk();
        return xb::Value();
    });
}

}  // namespace pyx::reports
