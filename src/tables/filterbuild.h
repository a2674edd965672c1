#pragma once
// The filter-expression builder: criteria rows {link, field label, operator
// text, value text} are checked and turned into one expression text that the
// evaluator compiles as a print condition.
//
// Filter field list: rows {label, field expression (alias->field), type letter,
// width, decimals}. Operator list: 11 texts, their positions meaning 1 equal,
// 2 not equal, 3 greater, 4 greater or equal, 5 less, 6 less or equal,
// 7 begins with, 8 contains, 9 occurs in, 10 is empty, 11 is not empty. Link
// list: position 1 and, 2 or.
//
// A value typed into a criteria row never becomes expression source: it goes
// into the expression as a quoted literal (xb::quoteText). Numbers are read
// with cVal, the text layer's reader of numbers typed with a point or a comma,
// called by name.
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

// 0 when every row passes; -i when row i's operator is refused for its field,
// +i when its value is; the first failing row decides.
int MAKROSELCHK(const xb::Value& aRows, const xb::Value& aFields, const xb::Value& aOps);
// The operator is allowed for the type of the field labelled cLabel.
bool MakroOpChk(const std::string& cLabel, const xb::Value& aFields, int nOp);
// The value text is valid for the type of the field labelled cLabel.
bool MakroWrtChk(const std::string& cLabel, const xb::Value& aFields, const std::string& cValue, int nOp);
// The filter expression of the rows, "" when no row gives a condition. Rows
// are joined by their links without parentheses (.and. binds before .or.).
std::string MAKRO(const xb::Value& aRows, const xb::Value& aFields, const xb::Value& aLinks, const xb::Value& aOps);
// ".and." for 1, ".or." for 2, else "".
std::string MAKROLNK(int nLink);
// The condition of one row, "" when the combination gives none.
std::string MAKROOP(const std::string& cField, const std::string& cType, int nOp, const std::string& cValue);

}  // namespace pyx
