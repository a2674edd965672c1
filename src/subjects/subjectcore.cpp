/*
 * Does the work behind the subject dialogs without opening windows: it forms display texts, sorts
 * booking groups into two lists and back, copies subjects under a new prefix and raises their
 * status. The two runs over the table share one pattern: prefixRecords gathers the record numbers
 * first, then each record is visited by number, so writes cannot disturb the walk. Database calls
 * act on the currently selected area, which is why the runs select the subject table again after
 * calls that may have left it. Callers get counts back and supply progress and questions as
 * callbacks.
 */
#include "subjects/subjectcore.h"

#include <algorithm>
#include <cmath>

#include "common/texthelp.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "platform/dbe/dbe.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/counters.h"
#include "records/pack.h"
#include "tables/access.h"
#include "tables/rechelp.h"

namespace pyx::subjects {

namespace {

// Reads from the selected area, so that area must be the right one before the call; a value that
// is not text gives an empty string.
std::string fieldText(const char* name) {
    const xb::Value v = dbe::fieldGet(name);
    return v.isText() ? v.str() : std::string();
}

// Records (in name order) whose upper-case name begins with prefix; the
// current area is the subject table, order 2 active.
std::vector<int64_t> prefixRecords(const std::string& prefix) {
    std::vector<int64_t> recs;
    // Every name begins with an empty prefix, so without this test the whole table would be taken.
    if (prefix.empty()) return recs;
    // The search goes to the first name with the prefix, or to end of file if there is none. As
    // the order sorts by name, the matches lie together and the first other name ends the loop.
    // The prefix must already be in upper case.
    dbe::DBSEEK(xb::Value(prefix), false);
    while (!dbe::Eof()) {
        const std::string name = xb::upper(fieldText("BEZ"));
        if (name.compare(0, prefix.size(), prefix) != 0) break;
        recs.push_back(dbe::RECNO());
        dbe::DBSKIP(1);
    }
    return recs;
}

std::string cut(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    return s;
}

bool upperLess(const std::string& a, const std::string& b) { return xb::upper(a) < xb::upper(b); }

}  // namespace

// ---- Form texts ---------------------------------------------------------------------------

std::string pictured(double value, const char* picture) {
    return xb::alltrim(xb::transform(xb::Value(value), lang::readablePicture(picture)));
}

// A missing date gives no text, whereas two equal dates still give a 0 with its unit;
// durationDeviation leaves a zero difference empty.
std::string dayDeviation(xb::Date planned, xb::Date actual) {
    if (planned.empty() || actual.empty()) return {};
    return std::to_string(xb::dateDiff(actual, planned)) + " " + llr("Z4KB01");
}

// Gives the difference and its share of the planned time. With 600 minutes planned and 750 actual,
// 750 / 600 - 1 makes "(+25%)"; 450 actual makes "(-25%)". The sign is written as text, so the
// percentage itself is computed as a positive number in both branches.
std::string durationDeviation(const std::string& planned, const std::string& actual) {
    const std::string zs = xb::alltrim(planned), zi = xb::alltrim(actual);
    if (!(ZVAL(zs) > 0 && ZVAL(zi) > 0)) return {};
    const std::string diff = ZEITas(zi, "-", zs);
    if (ZVAL(diff) == 0) return {};
    const double ms = DNMIN(zs), mi = DNMIN(zi);
    // Guards the division below.
    if (ms <= 0) return {};
    const bool shorter = ZV(zs, ">", zi).value_or(false);
    const double pct = shorter ? 100.0 * (1.0 - mi / ms) : 100.0 * (mi / ms - 1.0);
    const long rounded = long(xb::roundHalfAway(pct, 0));
    return diff + (shorter ? " (-" : " (+") + std::to_string(rounded) + "%)";
}

// The order of the tests matters: group 1 outweighs other groups in the set, and the leader counts
// only when the set is empty.
std::string rightsSummaryKey(const GroupSet& set, double leader) {
    const bool none = set.part[0] == 0 && set.part[1] == 0 && set.part[2] == 0 && set.part[3] == 0;
    if (none) return leader == 0 ? "BURE1FI_I" : "BURE2FI_I";
    if (set.has(1)) return "BURE3FI_I";
    return "BURE4FI_I";
}

std::string plannedValue(const std::string& planned, double rate) {
    return pictured(ZEITnDEZ(xb::alltrim(planned)) * rate, kValuePicture);
}

// Cuts off decimals and forces the rank into the list of statuses. With 5 entries, 0 becomes 1, 3
// stays 3 and 7 becomes 5; an empty list gives 0, meaning no entry.
int shownStatus(double reihung, int count) {
    if (count < 1) return 0;
    const int n = int(reihung);
    return std::clamp(n, 1, count);
}

// ---- Group lists ----------------------------------------------------------------------------

GroupLists groupLists(const GroupSet& set) {
    // One nil element stays when the table holds no group in use (the load's
    // own fallback only fills an empty array).
    xb::Value display = xb::Value::array();
    xb::Value names = xb::Value::array(xb::Array{xb::Value()});
    LADEGRPN8(display, names, kMaxGroups, xb::Value(true), xb::Value(true), xb::Value(true));
    std::vector<GroupEntry> all;
    const xb::Array& arr = *names.arr();
    // The group number is the array position plus one, so blank names are skipped without
    // renumbering the groups behind them.
    for (size_t i = 0; i < arr.size() && i < size_t(kMaxGroups); ++i)
        if (arr[i].isText() && !xb::alltrim(arr[i].str()).empty()) all.push_back({arr[i].str(), int(i + 1)});
    if (all.empty()) all.push_back({xb::padr(llr("BURE3FI_I"), 30), 1});

    GroupLists out;
    // kept starts as the full set and loses each group that appears in a list. What remains are
    // groups the user cannot see, and setOfLists carries them over. With groups 1 to 5 named and
    // the set 1, 3, 9, the lists show 1 and 3 as allowed and kept holds 9.
    out.kept = set;
    for (const GroupEntry& e : all) {
        (set.has(e.group) ? out.may : out.mayNot).push_back(e);
        out.kept.set(e.group, false);
    }
    auto byName = [](const GroupEntry& a, const GroupEntry& b) {
        return a.name != b.name ? a.name < b.name : a.group < b.group;
    };
    std::sort(out.may.begin(), out.may.end(), byName);
    std::sort(out.mayNot.begin(), out.mayNot.end(), byName);
    return out;
}

// Moves the entries at the marked positions, counted from 1, and returns how many went. Double
// marks count once and positions outside the list are ignored. The two vectors must be different
// objects, since an entry is inserted into one by reference to the other.
int moveEntries(std::vector<GroupEntry>& from, std::vector<GroupEntry>& to, const std::vector<int>& marked) {
    std::vector<int> pos = marked;
    std::sort(pos.begin(), pos.end());
    pos.erase(std::unique(pos.begin(), pos.end()), pos.end());
    std::vector<size_t> taken;
    for (int p : pos) {
        if (p < 1 || size_t(p) > from.size()) continue;
        const GroupEntry& e = from[size_t(p) - 1];
        const std::string up = xb::upper(e.name);
        const bool present =
            std::any_of(to.begin(), to.end(), [&](const GroupEntry& t) { return xb::upper(t.name) == up; });
        // Two groups of one name: the second stays where it is rather than
        // vanish from both lists.
        if (present) continue;
        // Inserting before the first greater name keeps the target sorted without regard to case.
        auto at = std::find_if(to.begin(), to.end(), [&](const GroupEntry& t) { return upperLess(e.name, t.name); });
        to.insert(at, e);
        taken.push_back(size_t(p) - 1);
    }
    // Erased from the back, so that the remaining indexes stay valid: with 0 and 2 taken, removing
    // 2 first leaves 0 where it was.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) from.erase(from.begin() + long(*it));
    return int(taken.size());
}

// The reverse of groupLists: starts from the hidden groups and applies both lists, so an unchanged
// pair of lists gives back the original set.
GroupSet setOfLists(const GroupLists& lists) {
    GroupSet s = lists.kept;
    for (const GroupEntry& e : lists.may) s.set(e.group, true);
    for (const GroupEntry& e : lists.mayNot) s.set(e.group, false);
    return s;
}

// Group g stands at index g - 1, so the set 1, 3 begins with "101".
std::string groupBits(const GroupSet& set) {
    std::string bits(size_t(kMaxGroups), '0');
    for (int g = 1; g <= kMaxGroups; ++g)
        if (set.has(g)) bits[size_t(g) - 1] = '1';
    return bits;
}

// ---- Structure copy -------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> pairsInUse(
    const std::array<std::pair<std::string, std::string>, 3>& pairs) {
    std::vector<std::pair<std::string, std::string>> used;
    for (const auto& p : pairs) {
        // The first incomplete pair ends the list, even if a later one is filled in. An empty
        // replacement counts as incomplete, so a pair cannot be used to delete text. The texts
        // themselves are passed on untrimmed.
        if (xb::alltrim(p.first).empty() || xb::alltrim(p.second).empty()) break;
        used.push_back(p);
    }
    return used;
}

namespace {

struct Prefixes {
    std::string source;  // as typed (trimmed)
    std::string target;
    size_t matchLen = 0;
    size_t restFrom = 0;  // 0-based start of the kept rest
};

// Splits both texts at their first star and decides where the kept rest of a name begins. Normally
// that is behind the source prefix: "AB*" to "XYZ*" turns "AB01" into "XYZ01". If only the target
// has a star, the target's length counts instead, so "AB" to "XYZ*" overwrites three characters
// and "AB01" becomes "XYZ1".
Prefixes prefixesOf(const std::string& sourceText, const std::string& targetText) {
    Prefixes p;
    std::string target = xb::alltrim(targetText);
    const size_t ts = target.find('*');
    const bool targetPattern = ts != std::string::npos;
    if (targetPattern) target.resize(ts);
    std::string source = xb::alltrim(sourceText);
    const size_t ss = source.find('*');
    if (ss != std::string::npos) {
        source.resize(ss);
        p.matchLen = source.size();
        p.restFrom = p.matchLen;
    } else {
        p.matchLen = source.size();
        p.restFrom = targetPattern ? target.size() : p.matchLen;
    }
    p.source = source;
    p.target = target;
    return p;
}

std::string applyPairs(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    // The pairs work one after another on the same text, so a later pair also sees what an earlier
    // one put in: A to B followed by B to C turns A into C.
    for (const auto& [search, repl] : pairs) text = rSwS(text, search, repl, true);
    return text;
}

}  // namespace

// Replacements touch the kept rest, not the new prefix. A name no longer than the skipped part
// becomes the bare target.
std::string copiedName(const std::string& bez, const std::string& source, const std::string& target,
                       const std::vector<std::pair<std::string, std::string>>& pairs) {
    const Prefixes p = prefixesOf(source, target);
    const std::string rest = p.restFrom < bez.size() ? bez.substr(p.restFrom) : std::string();
    return p.target + applyPairs(rest, pairs);
}

CopyResult copySubjects(int bzArea, int udArea, const CopyRequest& req,
                        const std::function<void(int, int)>& progress) {
    CopyResult res;
    const Prefixes p = prefixesOf(req.source, req.target);
    // Refused before an area is selected, so the caller's position is untouched and ran stays
    // false.
    if (p.target.empty() || p.matchLen == 0) return res;
    res.ran = true;
    const auto pairs = pairsInUse(req.pairs);

    dbe::DBSELECTAREA(bzArea);
    const int order = dbe::ordSetFocus();
    dbe::ordSetFocus(2);
    // The sources are gathered first, so that copies whose names begin with
    // the source prefix are not copied again.
    const std::vector<int64_t> sources = prefixRecords(xb::upper(p.source));
    xb::Value image = dbe::DBSTRUCT();
    const int bezWidth = 48;
    const int total = int(sources.size());
    int done = 0;
    for (int64_t rec : sources) {
        dbe::DBSELECTAREA(bzArea);
        dbe::DBGOTO(rec);
        // Source values are read before ADD_REC, which makes the new record the current one.
        LIESDS2A(image);
        const std::string bez = fieldText("BEZ");
        const std::string info1 = applyPairs(fieldText("INFO1"), pairs);
        const std::string info2 = applyPairs(fieldText("INFO2"), pairs);
        // Shortened before the check, so that nameTaken sees the name as it will be stored; two
        // long names that agree after the cut count as the same.
        const std::string newName = cut(copiedName(bez, req.source, req.target, pairs), bezWidth);
        bool ok = false;
        if (!nameTaken(bzArea, newName, 0)) {
            const xb::Value nr = holeNVar(xb::Value("NR"), {}, xb::Value(udArea), xb::Value(bzArea));
            dbe::DBSELECTAREA(bzArea);
            // The number comes first: without a valid one no record is appended. Both failures
            // count the subject as not copied and the run goes on.
            if (nr.isNum() && nr.num() > 0 && ADD_REC(10)) {
                xb::Array& rows = *image.arr();
                auto setRow = [&](const char* name, const xb::Value& v) {
                    // FLDARRPOS counts from 1 and an unknown field is left out; the second element
                    // of a row holds the value to be written.
                    const int i = FLDARRPOS(image, name);
                    if (i > 0) (*rows[size_t(i) - 1].arr())[1] = v;
                };
                setRow("BEZ", xb::Value(newName));
                if (!pairs.empty()) {
                    setRow("INFO1", xb::Value(cut(info1, 48)));
                    setRow("INFO2", xb::Value(cut(info2, 256)));
                }
                // Writes the whole source image, including its number. The fields below must
                // therefore follow it, or the copy would end up with the source's values again.
                SCHREIBDS(image);
                dbe::fieldPut("NR", nr);
                dbe::fieldPut("BZI", xb::Value(CODBEZNR(nr.num())));
                if (req.leader > 0) dbe::fieldPut("BV", xb::Value(req.leader));
                if (req.groups) writeGroupSet(*req.groups, kSubjectGroupFields);
                dbe::fieldPut("PSTART", xb::Value(xb::clock().today()));
                dbe::DBCOMMIT();
                if (res.firstCopy == 0) res.firstCopy = dbe::RECNO();
                ok = true;
            }
        }
        ok ? ++res.copied : ++res.notCopied;
        if (progress) progress(++done, total);
    }
    dbe::DBSELECTAREA(bzArea);
    DBCU();
    // Chooses where the table stands afterwards: on the first target name if more subjects were
    // copied than failed, otherwise behind the last source. Both need order 2, so the former order
    // is set back after this.
    if (res.copied > res.notCopied) {
        dbe::DBSEEK(xb::Value(xb::upper(p.target)), false);
    } else if (!sources.empty()) {
        // Where the walk over the sources ended: after the last of them.
        dbe::DBGOTO(sources.back());
        dbe::DBSKIP(1);
    }
    dbe::ordSetFocus(order);
    return res;
}

// ---- Status run -------------------------------------------------------------------------

std::string statusPrefix(const std::string& text) {
    // Trimming comes before the cut, so "ab*c" gives "AB", while "AB *" keeps the blank before the
    // star. A lone star gives an empty prefix, which changeStatus refuses.
    std::string s = xb::upper(xb::alltrim(text));
    const size_t star = s.find('*');
    if (star != std::string::npos) s.resize(star);
    return s;
}

StatusResult changeStatus(int bzArea, const std::string& text, int newStatus, bool confirmEach,
                          const StatusHooks& hooks) {
    StatusResult res;
    const std::string prefix = statusPrefix(text);
    if (prefix.empty()) {
        res.emptyPrefix = true;
        return res;
    }
    dbe::DBSELECTAREA(bzArea);
    const int64_t startRec = dbe::RECNO();
    dbe::ordSetFocus(2);
    const std::vector<int64_t> recs = prefixRecords(prefix);
    res.visited = !recs.empty();
    int done = 0;
    for (int64_t rec : recs) {
        dbe::DBSELECTAREA(bzArea);
        dbe::DBGOTO(rec);
        if (hooks.progress) hooks.progress(done++, int(recs.size()));
        const double rank = dbe::fieldGet("REIHUNG").num();
        // The status is only raised: with 3 as the new one, rank 1 becomes 3, while 3 and 4 are
        // counted as unchanged.
        if (!(rank < newStatus)) {
            ++res.unchanged;
            continue;
        }
        const std::string bez = fieldText("BEZ");
        if (hooks.showing) hooks.showing(xb::alltrim(bez));
        bool change = true;
        if (confirmEach) {
            // Answer 1 changes this record, 2 leaves it, 3 changes it and asks no more, 4 ends the
            // run before it. Other answers pass over the record without counting it. Without a
            // question hook the answer is taken as 1.
            const int answer = hooks.ask ? hooks.ask(bez) : 1;
            // The hook may have moved the area or record while asking, so both are set again
            // before the write.
            dbe::DBSELECTAREA(bzArea);
            dbe::DBGOTO(rec);
            if (answer == 2) {
                ++res.unchanged;
                continue;
            }
            if (answer == 4) {
                res.stopped = true;
                break;
            }
            if (answer == 3) confirmEach = false;
            else if (answer != 1) change = false;
        }
        if (!change) continue;
        // A record that cannot be locked is counted as failed and the run continues with the next.
        if (REC_LOCK(5)) {
            dbe::fieldPut("REIHUNG", xb::Value(double(newStatus)));
            // Committed before the lock goes, as every write.
            DBCU();
            ++res.changed;
        } else {
            ++res.failed;
        }
    }
    // Reports the full count even after a stop, so that the display ends complete.
    if (hooks.progress) hooks.progress(int(recs.size()), int(recs.size()));
    dbe::DBSELECTAREA(bzArea);
    dbe::DBGOTO(startRec);
    return res;
}

}  // namespace pyx::subjects
