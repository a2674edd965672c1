#pragma once
// Base64 of the stored-password coding: the RFC 4648 alphabet, no "=" padding
// and no line breaks (n bytes give ceil(8n / 6) characters).
#include <string>
#include <string_view>

namespace pyx {

std::string B64COD(std::string_view bytes);
// Characters outside the alphabet ("=" padding of other encoders, blanks,
// line breaks) are skipped; bits left over at the end are dropped.
std::string B64DEC(std::string_view text);

}  // namespace pyx
