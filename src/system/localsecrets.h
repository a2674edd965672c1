#pragma once
// Secrets of the local machine (the mail account's password): values of the
// local machine's registry stand-in, whose secrets file ($PYX_LOCAL_MACHINE_INI,
// else /etc/pyx/secrets.ini, mode 0600) holds them. Values never leave this
// reader except to the caller that asked for them.
#include <optional>
#include <string>
#include <string_view>

namespace pyx::system {

// The value as code page 850 text; nullopt when it is missing or empty.
std::optional<std::string> localMachineValue(std::string_view key, std::string_view name);

// Where the mail settings' secrets live.
inline constexpr std::string_view kMailKey = "Mail";
inline constexpr std::string_view kMailPasswordName = "Password";  // in place of xEmPw
inline constexpr std::string_view kServiceKey = "ServiceAccount";  // Address, Password, Server

}  // namespace pyx::system
