#pragma once
// The rights catalogue of the user form: the 39 rights an administrator sets
// on the rights tab, in the order the tab lists them, and the two operations
// between the catalogue rows and a user's stored rights string.
//
// A row is an array of eight elements:
//   1 position in the rights string (number)
//   2 the logged-in user's own level (one character "0".."3", from vUserZR)
//   3 the shown user's level (one character); the rights tab changes it
//   4 caption (indented with two or four blanks for sub-rights)
//   5..8 texts of levels 0..3 ("" where the right has no such level)
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::users {

// Row elements (from 1, as the rows are xBase arrays).
inline constexpr int kZrPos = 1, kZrOwn = 2, kZrShown = 3, kZrCaption = 4, kZrLevel0 = 5;
inline constexpr int kRightsWidth = 100;  // width of field D
inline constexpr int kCatalogueRows = 39;

// The catalogue positions in catalogue order.
const std::vector<int>& rightsCataloguePositions();

// The shown user's decoded rights string made sound: a string that is empty
// or begins with another id becomes id + 96 "0" (no right, no supervisor
// flag). id is taken as stored (four characters, blanks kept).
std::string normalRights(std::string_view decoded, std::string_view id);

// Builds the catalogue for the user record on which work area nArea of UD
// stands. cUsrZR_r: the decoded rights string of that user when field D is
// not empty, else the value passed in, normalised as above; lSupAeq: true
// when its positions 9-10 are "33".
xb::Value ZRLISTE(int nArea, std::string& cUsrZR_r, bool& lSupAeq);
inline xb::Value ZRLISTE(int nArea) {
    std::string s;
    bool b = false;
    return ZRLISTE(nArea, s, b);
}

// The plain rights string to store for the user record on which the selected
// work area stands: cID (as typed in the form) + positions 5-100 of the
// stored string (normalised, so a foreign or empty string gives "0"), each
// row's element 3 at its position, positions 9-10 "33" or "10".
std::string ZRAUSARR(std::string_view cID, const xb::Value& aRows, bool lSupAeq);

// The text keys the catalogue uses.
const std::vector<std::string>& rightsCatalogueKeys();

}  // namespace pyx::users
