#pragma once
// VykMemoEdit: a modal window with one multi-line field over a text. It has
// no buttons: the close box ends the editing. The result tells whether the
// user changed the text; only then is the edited text handed back in cText.
#include <optional>
#include <string>

#include "platform/gui/types.h"
#include "platform/xbase/value.h"

namespace pyx {

namespace gui {
class XbpWindow;
}

// oParent: the window the editor is centred over (callers pass the desktop);
// aPos is not used. cTitle empty or blank: "Inhalt bearbeiten". lPlain true
// keeps the toolkit's look of the field; anything but a logical counts as
// false. Ctrl+R removes the soft line breaks (character 141 before a line
// end) from the field's text. The program's end event closes it as the close
// box does.
bool VykMemoEdit(gui::XbpWindow* oParent, gui::XbpWindow* oOwner, std::optional<gui::Point> aPos, gui::Size aSize,
                 const std::string& cTitle, std::string& cText, const xb::Value& lPlain = {});

// The text without its soft line breaks.
std::string removeSoftBreaks(const std::string& cText);

}  // namespace pyx
