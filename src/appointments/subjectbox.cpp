/*
 * Puts a combo box over the subject table where the layout had a plain one, with a link that turns
 * the current subject into the box's text.
 */
#include "appointments/subjectbox.h"

#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"

namespace pyx {

DbComboBox* subjectBoxInPlaceOf(gui::XbpCombobox* layoutBox, gui::Point pos, gui::Size size, int BZ_,
                                bool keepLeading, gui::PresParams pp) {
    auto* cb = new DbComboBox(layoutBox->parent(), nullptr, pos, size, std::move(pp));
    // The parent is taken from the old box above, so the delete must come after it.
    delete layoutBox;
    cb->alias = dbe::workspace().area(BZ_).alias();
    cb->GleicheVorhanden = false;
    cb->tabStop = true;
    cb->dataLink = [BZ_, keepLeading](std::vector<xb::Value>& args) -> xb::Value {
        if (!args.empty() && args[0].isText()) return args[0];
        // The link outlives this call, so the area is looked up afresh and a closed one gives
        // empty text.
        dbe::WorkArea* bz = dbe::workspace().findArea(BZ_);
        if (!bz || bz->eof()) return xb::Value(std::string());
        const std::string name = bz->get("BEZ").str();
        return xb::Value(keepLeading ? xb::rtrim(name) : xb::alltrim(name));
    };
    return cb;
}

}  // namespace pyx
