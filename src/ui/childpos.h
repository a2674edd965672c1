#pragma once
// A control's place among its parent's children, and the small actions the
// entry, combo box, toolbar and wizard classes install on their controls and
// tables.
#include <string>

#include "platform/xbase/error.h"

namespace pyx {

namespace gui {
class XbpWindow;
}

// 1-based index of o in its parent's child list (found by identity); 0 when
// o has no parent or is not in the list.
int childPos(const gui::XbpWindow* o);

// The error handler while a combo box closes its table: ends the attempt at
// once, without a message, by leaving the guarded section with the error.
[[noreturn]] void closeAttemptBreak(const xb::XbError& e);
// The ordering of a combo box's items: the upper-case forms in ascending order.
bool itemsInOrder(const std::string& a, const std::string& b);
// The default conversion of a typed search term before the seek: none.
std::string seekTermUnchanged(const std::string& cTerm);
// Skip action of a pull-down browse over the current work area: moves n
// records (backwards when negative) in the current order, stopping at either
// end; the number of records actually moved.
long browseSkip(long n);
// Go-to-position action: the record at relative position n (0 to 100) of the
// current order of the current work area.
void browseGoPosition(double n);
// Applied to every child of a toolbar strip before a rebuild: removes its
// window and takes it out of the strip; the object is deleted once the
// current event is done (a button's own action may be what rebuilds).
void destroyChild(gui::XbpWindow* oChild);
// The action of a wizard's cancel button: posts the close event that ends the
// dialog's event loop; nothing is written back.
void wizardCancel();

}  // namespace pyx
