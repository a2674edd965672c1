#pragma once
// The subject status list of the options dialog: the list box with the
// status texts, its entry field and buttons, and the two boxes that choose
// the archive-from and the booking-ban status from the same texts.
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/lists.h"

namespace pyx::admin {

class Optionen;

// Adds the text "Neu" after the marked item (at the end when none is
// marked), marks it and puts it into the entry field for typing over.
bool LbStatNeu(gui::XbpListBox* oLB, gui::XbpSLE* oEdit);
// Replaces the marked item by the entry field's text, trimmed; false (and
// nothing changed) when none is marked or the field is empty.
bool LbStatAend(gui::XbpListBox* oLB, gui::XbpSLE* oEdit);
// Once the dialog holds changes: both status boxes get the list box's texts
// and each keeps showing its status, followed to its new place.
void UpdStaCBs(Optionen* oDlg);

// The position (from 1) a box shows after its items oldItems became
// newItems: where its text stands now, else its old position; never past
// the new list's end. 0 only when the new list is empty.
int followedStatus(const std::vector<std::string>& oldItems, const std::string& shown,
                   const std::vector<std::string>& newItems);

// The status a stored position stands for in a list of n texts: 0 and
// positions past the list show the last one.
int shownStatus(int stored, int n);

// The items of a combo box's list.
std::vector<std::string> comboItems(gui::XbpCombobox* box);
// Fills a combo box's list and shows item n (none when 0).
void fillCombo(gui::XbpCombobox* box, const std::vector<std::string>& items, int n);

}  // namespace pyx::admin
