#include "print/register.h"

#include <algorithm>

#include "app/entries.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/functions.h"
#include "print/filestore.h"
#include "print/labelwizard.h"

namespace pyx::print {

namespace {

xb::Value readEntry(app::EntryCall& c) {
    c.args.resize(std::max<size_t>(c.args.size(), 2));
    const std::string id = c.args[0].isText() ? c.args[0].str() : std::string();
    std::string text = c.args[1].isText() ? c.args[1].str() : std::string();
    std::optional<int> area;
    if (c.args.size() > 2 && c.args[2].isNum() && c.args[2].num() > 0) area = int(c.args[2].num());
    const int r = IN_READ(id, text, area);
    if (r >= 0) c.args[1] = xb::Value(text);
    return xb::Value(r);
}

// SELECT([alias]): the work-area number of the alias (0 when none is open
// under it), without an argument the selected one. Label variables reach
// their work areas through it.
xb::Value fnSelect(std::vector<xb::Value>& a) {
    if (!a.empty() && a[0].isText()) return xb::Value(dbe::SELECT(a[0].str()));
    return xb::Value(dbe::SELECT());
}

}  // namespace

void registerFolder() {
    if (!xb::findFunction("Select")) xb::registerFunction("Select", &fnSelect);
    app::registerEntry("IN_READ", readEntry);
    app::registerEntry("PrEtiDru", [](app::EntryCall& c) {
        PrEtiDru(c.owner);
        return xb::Value();
    });
}

}  // namespace pyx::print
