/*
 * Reads and rewrites the bracketed sections of a settings text held in memory. The reading
 * functions split the text into lines, find the header and walk the lines below it; TXTINARR and
 * SECTEVAR evaluate what they find within a sandbox, and log and pass over refused entries.
 * SECTSAVE and SECTDEL cut the text around the old section with splitAround and return a new text,
 * leaving the storing to the caller. The log function is the one piece of shared state and is
 * guarded by a mutex.
 */
#include "common/sections.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "common/texthelp.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace {
namespace x = xb;

constexpr std::string_view kCrLf = "\r\n";
// Has to agree with the line length at which splitLines250 cuts.
constexpr size_t kMaxLine = 250;

std::mutex gLogMu;
sections::RefusedEntryLog gLog;

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// An empty line counts as beginning with white space.
bool startsWhite(std::string_view line) { return line.empty() || isWhite(line.front()); }
bool startsBracket(std::string_view line) { return !line.empty() && line.front() == '['; }

std::string trimmedUpper(std::string_view line) { return x::upper(x::alltrim(line)); }

// Index of the first line that, trimmed and in upper case, is the header.
long findHeader(const std::vector<std::string>& lines, std::string_view header) {
    // Just the line is converted, so the header must arrive trimmed and in upper case: "[Main]"
    // matches nothing, "[MAIN]" finds either spelling.
    for (size_t i = 0; i < lines.size(); ++i)
        if (trimmedUpper(lines[i]) == header) return long(i);
    return -1;
}

void logRefused(const std::string& entry, const x::XbError& e) {
    // The function is copied under the lock and called outside it, so a log function may itself
    // call setRefusedEntryLog without a deadlock.
    sections::RefusedEntryLog log;
    {
        std::lock_guard lock(gLogMu);
        log = gLog;
    }
    if (log) {
        log(entry, e);
        return;
    }
    fprintf(stderr, "settings entry refused: %s (%s)\n", entry.c_str(), e.description.c_str());
}

// These two codes mean one entry was not permitted, and the reader carries on without it; other
// errors go up to the caller.
bool refusal(const x::XbError& e) { return e.genCode == x::EG_REFUSED || e.genCode == x::EG_NOFUNC; }

// The written form of one entry; throws when it would not read back as one
// line holding exactly that value.
std::string entryLine(const x::Value& v, bool quote) {
    std::string line;
    if (v.isText()) {
        const std::string& s = v.str();
        // Read as unsigned: as a signed char, a character above 0x7f such as an umlaut would be
        // negative and be refused as a control character.
        for (unsigned char c : s)
            if (c < 0x20 || c == 0x7f)
                throw x::XbError(x::EG_ARG, "a settings entry cannot hold a line break or control character",
                                 "SECTSAVE");
        // With quote, an empty text becomes a pair of quotes and passes the checks below; without
        // it the line is empty and is refused.
        if (!quote)
            line = s;
        else if (s.find('"') == std::string::npos)
            line = "\"" + s + "\"";
        else
            line = x::quoteText(s);  // another delimiter, or pieces joined: always exactly the text
    } else if (v.isNum()) {
        line = x::alltrim(x::str(v));
    } else if (v.isLogical()) {
        line = v.logical() ? ".T." : ".F.";
    } else {
        throw x::XbError(x::EG_ARG, "a settings entry must be a text, a number or a logical", "SECTSAVE");
    }
    line = x::rtrim(line);
    // A longer line would be read back as several lines, its pieces as entries of their own.
    if (line.size() > kMaxLine)
        throw x::XbError(x::EG_ARG, "a settings entry is longer than a settings line", "SECTSAVE");
    // A written line must stay an entry: never a header, a comment or the end of the section.
    if (line.empty() || startsWhite(line) || startsBracket(line) || line.front() == ';')
        throw x::XbError(x::EG_ARG, "a settings entry cannot begin with a blank, \"[\" or \";\"", "SECTSAVE");
    return line;
}

// SECTSAVE step 2 and SECTDEL step 1: head (up to the header), tail (from
// the line that ended the old body); whether the header was found.
bool splitAround(std::string_view text, std::string_view header, bool headerInHead, std::string& head,
                 std::string& tail) {
    // Three stages: up to the header lines go to head, then the old body is dropped, then the rest
    // goes to tail. With "[A]", "1", "", "[B]" and header "[A]", head gets "[A]", "1" is dropped,
    // and tail starts with the empty line. Comment lines inside the old body go with it. Without a
    // match the whole text ends up in head.
    bool found = false, passed = false;
    for (const std::string& raw : splitLines250(text)) {
        const std::string line = x::rtrim(raw);
        if (!found) {
            if (x::upper(line) == header) {
                found = true;
                // SECTDEL leaves the header out as well; SECTSAVE keeps it and puts the new body
                // behind it.
                if (!headerInHead) continue;
            }
            head += line;
            head += kCrLf;
        } else if (!passed) {
            if (startsWhite(line) || startsBracket(line)) {
                passed = true;
                tail += line;
                tail += kCrLf;
            }
        } else {
            tail += line;
            tail += kCrLf;
        }
    }
    return found;
}

}  // namespace

namespace sections {

// The strings are the names an entry may assign; SECTEVAR tests its name against them with
// sandboxAllows.
x::Sandbox startSandbox() { return {{"xLng"}}; }
x::Sandbox settingsSandbox() { return {{"x*", "xz_*", "z_*", "Ti_*"}}; }
x::Sandbox definitionSandbox() { return {{"ix*"}}; }
x::Sandbox valuesOnly() { return {}; }

void setRefusedEntryLog(RefusedEntryLog log) {
    // The same lock as in logRefused, which may be copying the function on another thread. An
    // empty function sends refusals to stderr again.
    std::lock_guard lock(gLogMu);
    gLog = std::move(log);
}

}  // namespace sections

bool EXINISECT(std::string_view header, std::string_view text) {
    return findHeader(splitLines250(text), header) >= 0;
}

x::Array TXTINARR(std::string_view text, std::string_view header, const x::Sandbox& sandbox) {
    x::Array out;
    const auto lines = splitLines250(text);
    const long h = findHeader(lines, header);
    if (h < 0) return out;
    for (size_t i = size_t(h) + 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Comment lines are skipped without ending the section, whereas an empty or indented line
        // ends it.
        if (!line.empty() && line.front() == ';') continue;
        if (startsWhite(line) || startsBracket(line)) break;
        const std::string entry = x::alltrim(line);
        try {
            out.push_back(x::evalText(entry, sandbox));
        } catch (const x::XbError& e) {
            // A refused entry leaves no gap: if the second of three is refused, the array has two
            // elements and the third moves up.
            if (!refusal(e)) throw;
            logRefused(entry, e);
        }
    }
    return out;
}

bool SECTEVAR(std::string_view header, std::string_view name, std::string_view text, const x::Sandbox& sandbox) {
    const auto lines = splitLines250(text);
    const long h = findHeader(lines, header);
    if (h < 0 || name.empty()) return false;
    for (size_t i = size_t(h) + 1; i < lines.size(); ++i) {
        const std::string line = trimmedUpper(lines[i]);
        // The name must be followed by a blank or a colon, so "XLNG" does not match "XLNGX := 1".
        // The length test comes first because the character after the name is read. Name and line
        // are compared in upper case, so name has to be passed that way.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
            (line[name.size()] == ' ' || line[name.size()] == ':')) {
            if (!x::sandboxAllows(sandbox, name)) {
                logRefused(line, x::XbError(x::EG_REFUSED, "assignment not allowed here", std::string(name)));
                return false;
            }
            try {
                // The caller's sandbox has allowed the name; the evaluation is narrowed to that
                // one name, so the line cannot assign another. The upper-cased line is evaluated,
                // so a quoted "de" arrives as "DE".
                x::evalText(line, x::Sandbox{{std::string(name)}});
            } catch (const x::XbError& e) {
                if (!refusal(e)) throw;
                logRefused(line, e);
                return false;
            }
            return true;
        }
        // The line is already trimmed, so here an indented line does not end the section, unlike
        // in TXTINARR.
        if (line.empty() || line.front() == '[') return false;
    }
    return false;
}

std::string SECTCOPY(std::string_view header, std::string_view text, bool withHeader) {
    const auto lines = splitLines250(text);
    const long h = findHeader(lines, header);
    if (h < 0) return {};
    std::string out;
    if (withHeader) {
        // The header is written in its trimmed upper-case form, not as it stood in the text.
        out += trimmedUpper(lines[size_t(h)]);
        out += kCrLf;
    }
    for (size_t i = size_t(h) + 1; i < lines.size(); ++i) {
        const std::string line = x::rtrim(lines[i]);
        // Comment and indented lines are copied too; an empty line or the next header ends the
        // copy and is left out.
        if (line.empty() || line.front() == '[') break;
        out += line;
        out += kCrLf;
    }
    return out;
}

std::string SECTSAVE(std::string_view text, std::string_view header, const x::Array& entries, bool quote) {
    // Every entry is checked before anything is built: a refused entry changes nothing.
    std::vector<std::string> body;
    body.reserve(entries.size());
    for (const auto& e : entries) body.push_back(entryLine(e, quote));
    std::string head, tail;
    // A section not found is added at the end of the text, header first.
    if (!splitAround(text, header, true, head, tail)) {
        head += header;
        head += kCrLf;
    }
    for (const auto& l : body) {
        head += l;
        head += kCrLf;
    }
    // The new body sits between the header and the line that ended the old one, so the sections
    // after it keep their order.
    return head + tail;
}

std::string SECTDEL(std::string_view text, std::string_view header) {
    std::string head, tail;
    // The result is not tested: without the section, head holds all lines and the text comes back
    // with its trailing blanks cut and its line ends rewritten.
    splitAround(text, header, false, head, tail);
    return head + tail;
}

namespace common {

namespace {
using Args = std::vector<x::Value>;

// A missing argument or one that is not a logical gives the default.
bool flag(const Args& a, size_t i, bool dflt) {
    const x::Value& v = x::argOrNil(a, i);
    return v.isLogical() ? v.logical() : dflt;
}

const x::Array& arrayArg(const Args& a, size_t i, const char* fn) {
    const x::Value& v = x::argOrNil(a, i);
    // argError has to leave by an exception, since the next line dereferences the array.
    if (!v.isArray() || !v.arr()) x::argError(fn, a);
    return *v.arr();
}

struct Entry {
    const char* name;
    x::NativeFn fn;
};
// Called by name, TXTINARR and SECTEVAR pass no sandbox, so the default from their declarations
// applies and a script cannot widen it.
const Entry kSections[] = {
    {"EXINISECT",
     [](Args& a) { return x::Value(EXINISECT(x::textArg(a, 0, "EXINISECT"), x::textArg(a, 1, "EXINISECT"))); }},
    {"TXTINARR",
     [](Args& a) {
         return x::Value::array(TXTINARR(x::textArg(a, 0, "TXTINARR"), x::textArg(a, 1, "TXTINARR")));
     }},
    {"SECTEVAR",
     [](Args& a) {
         return x::Value(SECTEVAR(x::textArg(a, 0, "SECTEVAR"), x::textArg(a, 1, "SECTEVAR"),
                                  x::textArg(a, 2, "SECTEVAR")));
     }},
    {"SECTCOPY",
     [](Args& a) {
         return x::Value(SECTCOPY(x::textArg(a, 0, "SECTCOPY"), x::textArg(a, 1, "SECTCOPY"), flag(a, 2, true)));
     }},
    {"SECTSAVE",
     [](Args& a) {
         return x::Value(SECTSAVE(x::textArg(a, 0, "SECTSAVE"), x::textArg(a, 1, "SECTSAVE"),
                                  arrayArg(a, 2, "SECTSAVE"), flag(a, 3, true)));
     }},
    {"SECTDEL",
     [](Args& a) { return x::Value(SECTDEL(x::textArg(a, 0, "SECTDEL"), x::textArg(a, 1, "SECTDEL"))); }},
};
}  // namespace

void registerSectionFunctions() {
    for (const Entry& e : kSections) x::registerFunction(e.name, e.fn);
}

}  // namespace common

}  // namespace pyx
