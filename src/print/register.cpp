#include "print/register.h"

#include <algorithm>

#include "app/entries.h"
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

}  // namespace

void registerFolder() {
    app::registerEntry("IN_READ", readEntry);
    app::registerEntry("PrEtiDru", [](app::EntryCall& c) {
        PrEtiDru(c.owner);
        return xb::Value();
    });
}

}  // namespace pyx::print
