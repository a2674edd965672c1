#pragma once
// Stand-ins for the small Windows system calls: user and computer name, logon
// check, temporary path, environment paths, sound and the program's version.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pyx::win {

// The host name up to its first dot; "" when the system gives none.
std::string computerName();

// GetUserNameA: the name of the effective user from the user database. On success
// buffer holds the name and its terminating zero and size its length with the zero;
// false when the name cannot be read or does not fit into size.
bool GETUSERNAMEA(std::string& buffer, uint32_t& size);

// LogonUserA: there is no network logon to check against here, so no credentials
// are accepted; token stays 0.
bool LOGONUSERA(std::string_view user, std::string_view domain, std::string_view password, uint32_t logonType,
                uint32_t provider, uintptr_t& token);

// ---- Temporary directory ---------------------------------------------------
// The system's temporary directory: $TMPDIR when it names an existing directory,
// else /tmp/; always ending in "/".
std::string systemTempDir();
// GetTempPathA: the temporary directory of this process, a private directory
// (mode 0700) made on first use under systemTempDir() and removed at the process's
// end (or by removePrivateTempDir). Returns the length of the path and puts it into
// buffer when it is shorter than bufferLength; returns the length it needs (with
// the terminating zero) and leaves buffer alone when not; 0 on failure.
uint32_t GETTEMPPATHA(uint32_t bufferLength, std::string& buffer);
// Removes the private directory with everything in it; the next GETTEMPPATHA
// makes a new one. Only the process that made it removes it.
void removePrivateTempDir();

// ---- Environment -------------------------------------------------------------
// An environment variable's value ("" when unset).
std::string getEnv(const char* name);
// The users' roaming application-data folder (the APPDATA of Windows): $APPDATA,
// else $XDG_DATA_HOME, else ~/.local/share; without a trailing "/".
std::string appDataPath();

// ---- Sound -------------------------------------------------------------------
// The GUI layer installs a player (the toolkit's beep or a real wave player); it
// must return at once. Without one a bell goes to a terminal on stderr, or nothing.
using SoundPlayer = std::function<void(const std::string& file)>;
void setSoundPlayer(SoundPlayer player);
inline constexpr uint32_t SND_ASYNC = 0x0001;
inline constexpr uint32_t SND_FILENAME = 0x20000;
// PlaySoundA: starts the sound and returns at once.
bool PLAYSOUNDA(std::string_view file, uintptr_t module, uint32_t flags);

// ---- Version resource ----------------------------------------------------------
// The text entries of the program's version resource as {name, value} pairs; the
// version is the build's (CMake project version).
std::vector<std::pair<std::string, std::string>> versionResourceEntries();

}  // namespace pyx::win
