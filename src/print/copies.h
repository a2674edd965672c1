#pragma once
// The copies of stored report projects in the user directory: VCTRL brings a
// stored project there before a report runs, VSAVE stores a designed one back,
// and table VC records which version each workstation holds.
#include <optional>
#include <string>

namespace pyx {

// Records version (empty: the default stamp) for the workstation and id;
// true when recorded. The workstation id is cut or padded to 15 characters.
// area: the caller's open VC (opened and closed here when none).
bool VC_SAVE(const std::string& id, const std::string& workstation, const std::string& version = {},
             std::optional<int> area = {});
// Marks every row of the id, of every workstation, deleted (not committed);
// false when a row could not be locked.
bool VC_DEL(const std::string& id, int area);

// Results of VCTRL besides a stored version.
inline constexpr const char* VCTRL_LOCAL = "";    // the user directory is the data directory
inline constexpr const char* VCTRL_NOTABLE = "#"; // IN or VC did not open, or the id names no file of ours
inline constexpr const char* VCTRL_NEW = "*";     // the id is not stored
inline constexpr const char* VCTRL_WRITEFAIL = "!";

// Brings the stored file of that id into c_UsrP, writing it only when this
// workstation's copy is missing or not recorded as the stored version. The
// result is kept by the caller for VSAVE. Areas: the caller's open IN and VC
// (both, or the tables are opened and closed here).
std::string VCTRL(const std::string& id, std::optional<int> inArea = {}, std::optional<int> vcArea = {});

// The version stamp of a project's content: its "LastModified=" value as
// yyyymmddhhmmss ("" when no line end follows it); a text without that
// line gets a stamp computed from the text alone.
std::string LLVERSION(const std::string& text);

// Stores the designed file back under the id when its stamp differs from the
// kept result, and only while the store still holds the version kept (for
// "*": the id is still absent). On failure the file is copied to
// "<user id>_BAK_<name>" beside it and an error box says so. True when nothing
// needed storing or the store succeeded.
bool VSAVE(const std::string& id, const std::string& kept, const std::string& file);

// Deletes the id from the store and every workstation's row of it.
bool VDELIID(const std::string& id);

}  // namespace pyx
