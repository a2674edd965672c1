#pragma once
// The Windows registry as a pair of INI files with the same key and value names:
//   current user:  $PYX_REGISTRY_USER_DIR, else $XDG_CONFIG_HOME/pyx/, else ~/.config/pyx/
//   local machine: $PYX_REGISTRY_MACHINE_DIR, else /etc/pyx/
// Each holds "registry.ini": a section per key path ("[Software\VYK software\PYX\Settings]"),
// a line "name=value" per string value ("@" is the key's default value). Key paths and
// value names are matched without case, "/" counts as "\". Files are UTF-8; the
// functions take and give code page 850 like all text inside the program.
// Secret values of the local machine (the mail account's password) live beside it
// in "secrets.ini" ($PYX_LOCAL_MACHINE_INI when set), mode 0600; reading looks
// there after "registry.ini". The mail password is the value Password of key Mail.
#include <cstdint>
#include <string>
#include <string_view>

namespace pyx::win {

using HKEY = uint32_t;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

// Windows error codes the wrappers return.
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_INVALID_PARAMETER = 87;
inline constexpr long ERROR_MORE_DATA = 234;

inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t REG_SZ = 1;

// ---- Thin wrappers: the Windows calls' arguments and results --------------------
// Opens root\subKey. The key exists when a section of that path, or below it, exists.
long REGOPENKEYEXA(HKEY root, std::string_view subKey, uint32_t options, uint32_t access, HKEY& result);
// data == nullptr: only type and needed size (terminating zero included) come back.
// A buffer smaller than *dataSize needs gives ERROR_MORE_DATA and the needed size.
// Otherwise *data receives the text and its terminating zero.
long REGQUERYVALUEEXA(HKEY key, std::string_view valueName, uint32_t* reserved, uint32_t& type,
                      std::string* data, uint32_t& dataSize);
long REGCLOSEKEY(HKEY key);

// ---- Services ----------------------------------------------------------------
// The value's text; "" when the key cannot be opened or the value is missing or empty.
std::string QUERYREGISTRY(HKEY root, std::string_view subKey, std::string_view valueName);
// The computer name as the registry stores it: the local machine's value
// ComputerName under System\CurrentControlSet\Control\ComputerName\ComputerName.
// Without it in the file, the registry answers with the system's host name.
std::string NETNAME();

// Writes a string value (creating the file, section and value as needed) in one
// atomic replace under a lock, so concurrent writers lose nothing. secret: for the
// local machine, into the 0600 secrets file (and out of the readable one).
// A value holding a line break or a zero byte is refused (ERROR_INVALID_PARAMETER).
// failedFile: on a failed write, the file (or the directory) that could not be written.
long regSetValue(HKEY root, std::string_view subKey, std::string_view valueName, std::string_view value,
                 bool secret = false, std::string* failedFile = nullptr);
long regDeleteValue(HKEY root, std::string_view subKey, std::string_view valueName);

// The directory of a hive's files (ending in "/"), following the environment each time.
std::string registryDir(HKEY root);

}  // namespace pyx::win
