#include "admin/register.h"

#include "admin/reindex.h"
#include "app/entries.h"

namespace pyx::admin {

void registerFolder() {
    app::registerEntry("ZneuNtx", [](app::EntryCall&) {
        ZneuNtx();
        return xb::Value();
    });
}

}  // namespace pyx::admin
