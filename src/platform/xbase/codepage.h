#pragma once
// Code-page conversions at the edges of the program. Inside, text is code page 850.
#include <string>
#include <string_view>

namespace pyx::xb {

std::string cp850ToUtf8(std::string_view s);
// Characters with no code page 850 form become '?'.
std::string utf8ToCp850(std::string_view s);
std::string cp850ToCp1252(std::string_view s);
std::string cp1252ToCp850(std::string_view s);

// Unicode code point of a code page 850 byte, and the reverse (-1 when none).
char32_t cp850ToUnicode(unsigned char c);
int unicodeToCp850(char32_t u);

// A source literal written in UTF-8, as the program holds it (code page 850).
inline std::string T(std::string_view utf8) { return utf8ToCp850(utf8); }

}  // namespace pyx::xb
