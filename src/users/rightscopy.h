#pragma once
// Copying the rights string or the group membership of the user on display
// onto one other user picked in the user search. Only the target's record is
// written, under a record lock, and committed at once; the form goes on
// showing the source.
#include <cstdint>
#include <functional>
#include <string>

namespace pyx {
namespace gui {
class XbpWindow;
}

namespace users {

// What the copies need of the user form.
struct UserCopyForm {
    gui::XbpWindow* owner = nullptr;  // the form
    int area = 0;                     // its UD work area, standing on the source
    // Settles unsaved changes of the shown user; false: do not go on.
    std::function<bool()> check;
    // The user search with a title; true with the user table on the chosen
    // user whom the logged-in user may handle, false with it back where it was.
    std::function<bool(const std::string& title)> search;
};

// May the logged-in user copy rights onto the user on whose record work area
// nArea stands? A supervisor may onto anybody; anyone else never onto
// himself, "SUPV" or a supervisor-equivalent user.
bool mayCopyRightsOnto(int nArea);

// The target's new plain rights string: its id, then the source's levels
// (a foreign or empty source string counting as no rights). Without
// Supervisor every level is lowered to the logged-in user's own; lowered
// tells whether any was.
std::string copiedRights(const std::string& sourcePlain, const std::string& sourceId,
                         const std::string& targetId, bool& lowered);

// The rights copy (button on the rights tab) and the group copy (button on
// the group tab).
void UsrZrKopie(UserCopyForm& f);
void UsrGrpKopie(UserCopyForm& f);

}  // namespace users
}  // namespace pyx
