#pragma once
// The central file store (table IN): whole text files kept under an id, such
// as "PYX.INI" or "ALI.LST". Ids are file names without directory, at most 16
// characters; longer ones are refused rather than cut, so a read always finds
// what a store wrote.
#include <optional>
#include <string>
#include <string_view>

namespace pyx {

// 1 and the stored content when the id is stored, 0 and "" when it is not
// (or the id is no valid store id), -1 with content unchanged when the table
// cannot be opened. area: a work area where the caller holds IN open; the
// table is opened and closed here when none is given. The selected work area
// is left as it was.
int IN_READ(const std::string& id, std::string& content, std::optional<int> area = {});

// Stores content under the id; true when stored. An empty name leaves the
// stored name, an empty version writes the default stamp (the workstation's
// date and time, yyyymmddhhmmss). The lookup and a first append of the id
// run under the table's file lock, so two first stores leave one record.
bool IN_SAVE(const std::string& id, const std::string& content, const std::string& name = {},
             const std::string& version = {}, std::optional<int> area = {});

// Marks the record of the id deleted in the caller's open table (not
// committed); false only when the record could not be locked.
bool IN_DEL(const std::string& id, int area);

namespace print {

// The default stamp of a store at this moment (from xb::clock()).
std::string defaultStamp();

// An id the store keeps: 1 to 16 characters, dot-separated parts of letters,
// digits, "_" and "-" (no separator, no "..", nothing a file name of ours
// never holds). Ids name files in the user directory, so anything else is
// refused before a path is built.
bool validStoreId(std::string_view id);

// The store's write with an optional precondition: expected "*" requires the
// id still to be absent, any other text that the stored IVersion (trimmed)
// still equals it; checked under the lock that the write holds. Without a
// precondition this is IN_SAVE.
enum class StoreResult { Stored, Failed, Changed };
StoreResult storeChecked(const std::string& id, const std::string& content, const std::string& name,
                         const std::string& version, std::optional<int> area,
                         const std::optional<std::string>& expected);

}  // namespace print

}  // namespace pyx
