#pragma once
// Control sequences kept as plain text: a control character is written
// "&" + its code in three digits + "." ("&027." for escape), and templates
// take numbers at "&CHR." (the character) and "&STR." (the number as text).
#include <string>
#include <string_view>
#include <vector>

namespace pyx {

// Every character below code 32 in its readable form.
std::string SEQSTRING(std::string_view text);
// Every readable form "&ddd." back into its character (codes up to 255;
// "&300." stays as it is).
std::string MSEQ(std::string_view text);
// Fills "&CHR." and "&STR." (any case) from left to right with the values,
// the k-th marker with the k-th value; a missing value counts as 0. There are
// ten values: an eleventh marker and those after it stay as they stand.
std::string GSEQ(std::string_view tmpl, const std::vector<double>& values);

}  // namespace pyx
