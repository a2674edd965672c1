#pragma once
// Secrets of the local machine (the mail account's password), read from the
// local machine's settings file: $PYX_LOCAL_MACHINE_INI, else
// /etc/pyx/secrets.ini. An INI file in UTF-8: "[Section]" lines, "key=value"
// lines, ";" or "#" comments; sections and keys matched without case.
// Values never leave this reader except to the caller that asked for them.
#include <optional>
#include <string>
#include <string_view>

namespace pyx::system {

std::string localMachineIniPath();

// The value as code page 850 text; nullopt when the file, section or key is missing.
std::optional<std::string> localMachineValue(std::string_view section, std::string_view key);

// Where the values of the mail settings live in that file.
inline constexpr std::string_view kMailSection = "Mail";
inline constexpr std::string_view kMailPasswordKey = "Password";  // in place of xEmPw
inline constexpr std::string_view kServiceSection = "ServiceAccount";  // Address, Password, Server

}  // namespace pyx::system
