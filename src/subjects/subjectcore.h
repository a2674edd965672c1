#pragma once
// The record work of the subject tools without a window: the display texts
// of the subject form, the group lists of the booking rights, the structure
// copy and the status run (the name test is in subjectrules.h). The dialogs collect values and call
// these; every rule is tested here without a widget.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "subjects/subjectrules.h"
#include "tables/groups.h"

namespace pyx::subjects {

// ---- Form texts -----------------------------------------------------------------------
// Number pictures of the rates and the gross profit.
inline constexpr const char* kRatePicture = "@E 99,999.99";
inline constexpr const char* kGrossPicture = "@E 99,999,999.99";
inline constexpr const char* kValuePicture = "@E #9,999,999.99";
// The number under the picture without blanks around it.
std::string pictured(double value, const char* picture);
// Days from plan to actual and the word of Z4KB01 ("2 Tage", "-3 Tage");
// empty when either date is empty.
std::string dayDeviation(xb::Date planned, xb::Date actual);
// Actual against planned duration: "-2:00 (-20%)", "2:30 (+25%)"; empty
// when either is 0:00 or both are equal.
std::string durationDeviation(const std::string& planned, const std::string& actual);
// The text key of the booking-rights summary.
std::string rightsSummaryKey(const GroupSet& set, double leader);
// Planned duration (h:mm) in hours times the rate, under kValuePicture.
std::string plannedValue(const std::string& planned, double rate);
// Position (1..count) of the status text shown for a stored REIHUNG.
int shownStatus(double reihung, int count);

// ---- Group lists -----------------------------------------------------------------------
// One list entry: the group's name as stored and its number.
struct GroupEntry {
    std::string name;
    int group = 0;
};
struct GroupLists {
    std::vector<GroupEntry> may;     // groups that may book, by name
    std::vector<GroupEntry> mayNot;  // groups that may not
    GroupSet kept;                   // bits of groups shown in neither list
};
// The named groups 1..128 split by the set. Without any group in use the
// one entry llr("BURE3FI_I") stands for group 1.
GroupLists groupLists(const GroupSet& set);
// Moves the entries at the marked positions (from 1) of from into to, sorted
// there without regard to case. An entry whose name the target already holds
// (case ignored) stays where it is. Returns how many moved.
int moveEntries(std::vector<GroupEntry>& from, std::vector<GroupEntry>& to, const std::vector<int>& marked);
// The set the lists stand for: the kept bits and one bit per entry of may.
GroupSet setOfLists(const GroupLists& lists);
// "0"/"1" per group, 128 characters, group 1 first.
std::string groupBits(const GroupSet& set);

// ---- Structure copy ---------------------------------------------------------------------
struct CopyRequest {
    std::string source;  // a name, or a prefix followed by "*"
    std::string target;  // the new prefix, optionally followed by "*"
    std::array<std::pair<std::string, std::string>, 3> pairs;  // search, replacement
    double leader = 0;                  // > 0: BV of every copy
    std::optional<GroupSet> groups;     // the booking groups of every copy
};
struct CopyResult {
    bool ran = false;  // false: a prefix was missing, nothing read
    int copied = 0;
    int notCopied = 0;
    int64_t firstCopy = 0;  // record of the first copy made
};
// Copies the subjects whose names begin with the source prefix into new
// subjects (work areas of BZ and UD). progress(done, total) after each one.
CopyResult copySubjects(int bzArea, int udArea, const CopyRequest& req,
                        const std::function<void(int, int)>& progress = {});
// The pairs in use: the first one, two or three rows with both texts filled.
std::vector<std::pair<std::string, std::string>> pairsInUse(
    const std::array<std::pair<std::string, std::string>, 3>& pairs);
// The new name of a source name: target prefix + rest, the pairs applied to
// the rest.
std::string copiedName(const std::string& bez, const std::string& source, const std::string& target,
                       const std::vector<std::pair<std::string, std::string>>& pairs);

// ---- Status run -----------------------------------------------------------------------------
struct StatusResult {
    bool emptyPrefix = false;  // nothing visited, the error box's case
    bool visited = false;      // some subject began with the prefix
    bool stopped = false;      // the fourth answer ended the run
    int changed = 0;
    int unchanged = 0;
    int failed = 0;
};
struct StatusHooks {
    // Asks about one subject (its BEZ as stored): 1 yes, 2 no, 3 all, 4 stop,
    // other: pass over. Only asked while confirming.
    std::function<int(const std::string& bez)> ask;
    // The subject being changed (trimmed name), before asking.
    std::function<void(const std::string& name)> showing;
    std::function<void(int done, int total)> progress;
};
// Raises REIHUNG to newStatus for every subject whose upper-case name begins
// with the prefix of text and whose REIHUNG is lower. Each write is locked
// (5 s), committed and unlocked. The table stays in name order, back on the
// subject it stood on.
StatusResult changeStatus(int bzArea, const std::string& text, int newStatus, bool confirmEach,
                          const StatusHooks& hooks = {});
// The prefix of a typed text: trimmed, upper-cased, cut before the first "*".
std::string statusPrefix(const std::string& text);

}  // namespace pyx::subjects
