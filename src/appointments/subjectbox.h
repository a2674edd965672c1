#pragma once
// The subject box of the appointment dialogs: a combo box over the subject
// table that takes the place of the layout's plain one.
#include "platform/gui/types.h"
#include "ui/dbcombobox.h"

namespace pyx {

// Replaces `layoutBox` by a box at `pos` and `size` listing the subjects'
// names of work area `BZ_`, each once; the name is trimmed on both sides or,
// with `keepLeading`, only on the right. Returns the new box, which the
// caller stores where the layout's box stood.
DbComboBox* subjectBoxInPlaceOf(gui::XbpCombobox* layoutBox, gui::Point pos, gui::Size size, int BZ_,
                                bool keepLeading, gui::PresParams pp = {});

}  // namespace pyx
