/*
 * Makes the attendance functions callable by entry name, filling in what a caller leaves out.
 */
#include "attendance/register.h"

#include "app/entries.h"
#include "attendance/monthly.h"
#include "attendance/rows.h"
#include "attendance/window.h"
#include "platform/xbase/runtime.h"

namespace pyx::attendance {

namespace {
// An index past the end yields an empty Value, so an entry may be called with fewer arguments.
xb::Value arg(const app::EntryCall& c, size_t i) { return i < c.args.size() ? c.args[i] : xb::Value(); }
}  // namespace

void registerFolder() {
    app::registerEntry("ErzAnwLi", [](app::EntryCall& c) {
        // Without a date as first argument the list is built for today.
        const xb::Value d = arg(c, 0);
        return ErzAnwLi(d.isDate() ? d.date() : xb::clock().today(), arg(c, 1));
    });
    app::registerEntry("AnweLi", [](app::EntryCall& c) {
        const xb::Value d = arg(c, 1);
        AnweLi(arg(c, 0), d.isDate() ? d.date() : xb::clock().today(), arg(c, 2), arg(c, 3));
        return xb::Value();
    });
    app::registerEntry("MoAnwLi", [](app::EntryCall&) {
        MoAnwLi();
        return xb::Value();
    });
}

}  // namespace pyx::attendance
