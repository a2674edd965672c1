#pragma once
// List-box helpers: a list box as an ordered list of texts.
#include <string>
#include <vector>

namespace pyx {
namespace gui {
class XbpListBox;
}

// Empties the list, then appends the texts (texts first, list second).
void LBOXFILL(const std::vector<std::string>& texts, gui::XbpListBox* lb);
// Appends the texts; with unique, skips texts already there (any letter
// case) and inserts the others in upper-case order.
void LBoxAdd2(gui::XbpListBox* lb, const std::vector<std::string>& texts, bool unique = false);
std::vector<std::string> LBoxMarked(gui::XbpListBox* lb);
// Deletes every marked item; with none marked says so and returns false.
bool LBoxDelMark(gui::XbpListBox* lb);
// Deletes the first marked item and marks its successor (or the new last).
bool LBoxDelItem(gui::XbpListBox* lb);
std::vector<std::string> LBoxInh(gui::XbpListBox* lb);
// Moves the first marked text one place up (-1) or down (+1); it stays marked.
bool LBoxMove(gui::XbpListBox* lb, int step);

}  // namespace pyx
