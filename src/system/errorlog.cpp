/*
 * Writes log messages to a log table or to a text file. LOG2DBF opens the table through EL_USE,
 * which creates it when it is missing, cuts the message into pieces of the field's width, adds a
 * record for each piece and closes the table again, all within one call. LOG2TXT appends a single
 * entry to a file under a lock. Run-time errors on the table path are caught and become result
 * codes, so logging does not throw them at its caller. The functions at the end make the log
 * callable by name and send the failures of threads to it.
 */
#include "system/errorlog.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "platform/dbe/dbe.h"
#include "platform/dbe/files.h"
#include "platform/gui/thread.h"
#include "platform/xbase/atomicfile.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "system/srvtime.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "tables/workstation.h"

namespace pyx {

namespace {

using xb::Value;

// "\" as "/", one trailing "/" unless empty.
std::string withSeparator(std::string path) {
    // An empty path stays empty, because a lone "/" would turn a relative file name into one in
    // the root directory. "C:\Dat" becomes "C:/Dat/".
    for (char& c : path)
        if (c == '\\') c = '/';
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Trimming comes first: a blank at the end would otherwise stand before the added separator and
// become part of the directory name.
std::string preparePath(const std::string& path) { return withSeparator(xb::alltrim(path)); }

// A base name that keeps the file in its directory.
bool plainBase(std::string_view base) {
    // Letters, digits, "_", "-" and "$" pass, so "Log-1" is accepted, while "a/b", "a.b" and an
    // empty name are not. The character is unsigned because isalnum is undefined for negative
    // values.
    if (base.empty() || base.find("..") != std::string_view::npos) return false;
    for (unsigned char c : base)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '$') return false;
    return true;
}

bool isBlank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

// Takes off blanks but no line ends, since LOG2DBF still needs the CR LF pairs in the text it has
// left.
std::string rtrimSpaces(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

bool createOnce(const std::string& file, const std::string& driver) {
    return xb::guarded(
        [&] {
            dbe::DBCREATE(file, errorLogStructure(), driver);
            return true;
        },
        [](const xb::XbError&) { return false; });
}

// OtherWasFirst is no failure: the table is there and can be opened, but EL_USE then reports it as
// opened, not as created.
enum class Made { Created, OtherWasFirst, Failed };

// Creates the file under a private name and only then puts it in place
// without replacing anything: when two writers find it missing at once, the
// second one's file is dropped and both write into the first one's.
Made createMissing(const std::string& file, const std::string& driver) {
    // Process number and counter keep the private names of processes and threads on one machine
    // apart. For process 0x1234 and counter 0, ErLog.dbf is first made as ErLog~12340.dbf.
    static std::atomic<unsigned> counter{0};
    const std::string final = dbe::newFileName(file);
    const size_t slash = final.rfind('/');
    // The private file lies in the directory of the final one, since a rename cannot cross file
    // systems.
    const std::string dir = slash == std::string::npos ? std::string() : final.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? final : final.substr(slash + 1);
    // The dot is looked for in the name alone, so one in a directory name is not taken for the
    // start of the extension. The tag goes before the extension, which therefore stays the same.
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    char tag[40];
    std::snprintf(tag, sizeof tag, "~%X%X", unsigned(getpid()), counter++);
    const std::string staged = dbe::newFileName(dir + stem + tag + ext);
    bool made = false;
    for (int attempt = 0; attempt < 2 && !made; ++attempt) made = createOnce(staged, driver);
    if (!made) {
        // A failed attempt may have left part of a file behind, so the private name is cleared
        // before giving up.
        dbe::eraseTableFile(staged);
        return Made::Failed;
    }
    // On a server the tables are moved there, never over an existing one.
    if (dbe::onServer(staged)) {
        if (dbe::renameServerTable(staged, final, false)) return Made::Created;
        // errno is read before the private file is erased, because the calls made for that may
        // overwrite it.
        const bool exists = errno == EEXIST;
        dbe::eraseTableFile(staged);
        return exists ? Made::OtherWasFirst : Made::Failed;
    }
    if (xb::renameNoReplace(staged, final)) return Made::Created;
    const bool exists = errno == EEXIST;
    ::unlink(staged.c_str());
    return exists ? Made::OtherWasFirst : Made::Failed;
}

// Looks in the structure of the current work area without regard to case. 0 means there is no such
// field, and LOG2DBF then writes nothing.
int fieldWidth(std::string_view name) {
    for (const auto& f : dbe::dbStruct())
        if (xb::upperName(f.name) == xb::upperName(name)) return f.width;
    return 0;
}

// Expects a control character: the common ones get a letter, the others two hex digits, so 0x07
// becomes \x07.
void escapeControl(std::string& out, unsigned char c) {
    switch (c) {
    case '\r': out += "\\r"; break;
    case '\n': out += "\\n"; break;
    case '\t': out += "\\t"; break;
    case 0x1B: out += "\\e"; break;
    default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(c));
        out += buf;
    }
    }
}

// Bytes from 0x80 up do not count as control characters, so umlauts and other non-ASCII text pass
// unchanged.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The pieces of the log's own messages keep their backslashes (paths, codes);
// only what a terminal would act on is shown as an escape.
std::string escapeControls(std::string_view piece) {
    std::string out;
    out.reserve(piece.size());
    for (unsigned char c : piece) {
        if (isControl(c))
            escapeControl(out, c);
        else
            out += char(c);
    }
    return out;
}

}  // namespace

// Unlike escapeControls this doubles the backslash, so the result can be read back without doubt:
// a real line feed gives \n, while a backslash followed by n in the text gives \\n.
std::string logSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isControl(c))
            escapeControl(out, c);
        else if (c == '\\')
            out += "\\\\";
        else
            out += char(c);
    }
    return out;
}

const Structure& errorLogStructure() {
    static const Structure s = {
        {"Datum", 'D', 8, 0}, {"Zeit", 'C', 8, 0}, {"AppID", 'C', 8, 0}, {"Prio", 'N', 1, 0}, {"Meldung", 'C', 96, 0},
    };
    return s;
}

// Creates the table directly under its final name, without the private name of createMissing.
// EL_USE takes this way when lRecreate is set.
bool EL_CREAT(const std::string& cFile, const std::string& cDriver) {
    for (int attempt = 0; attempt < 2; ++attempt)
        if (createOnce(cFile, cDriver)) return true;
    return false;
}

int EL_USE(bool lOpen, const OpenArgs& a) {
    const int previous = dbe::SELECT();
    const int given = a.nArea.in().value_or(AREA_DEFAULT);
    // A negative number selects the log's own area EL_AREA. 0 is kept and later tells D_USE to
    // open in a new area.
    const int nArea = given < 0 ? EL_AREA : given;

    if (!lOpen) {
        dbe::DBSELECTAREA(nArea);
        // Closes only when the selection really moved to nArea; otherwise DBCLOSEAREA would hit
        // whatever table is current.
        if (dbe::SELECT() == nArea) dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(previous);
        return 0;
    }

    const std::string cBase = a.cBase.value_or("ErLog");
    const std::string cPath = a.cPath ? preparePath(*a.cPath) : withSeparator(c_DatP);
    const bool lCreate = a.lCreate.value_or(true);
    const std::string cAlias = a.cAlias.in().value_or("EL");
    const bool lExclusive = a.lExclusive.value_or(exclusiv);
    const bool lRecreate = a.lRecreate.value_or(false);
    const std::string cDriver = a.cDriver.value_or("");
    // From here on the selection is not put back, even on failure. On success the log is the
    // current area, which LOG2DBF relies on for its field width and new records; a caller that
    // needs its old area must keep it.
    dbe::DBSELECTAREA(nArea);

    // A base name never leads out of the directory.
    if (!plainBase(cBase)) return TOR_NOTOPEN;
    const std::string cFile = cPath + cBase + c_ExtD;
    const bool newArea = nArea == 0;

    int result = TOR_NOTOPEN;
    // With lRecreate this first opening is left out, and the result stays at not open until the
    // new table is opened below.
    if (!lRecreate) result = D_USE(cFile, cAlias, lExclusive, 5, newArea, cDriver);
    if ((result == TOR_MISSING && lCreate) || lRecreate) {
        Made made;
        if (lRecreate)
            made = EL_CREAT(cFile, cDriver) ? Made::Created : Made::Failed;
        else
            made = createMissing(cFile, cDriver);
        if (made == Made::Failed) {
            result = TOR_CREATFAIL;
        } else {
            result = D_USE(cFile, cAlias, lExclusive, 5, newArea, cDriver);
            // Created is reported just when this call made the file; a table that another writer
            // put in place first counts as opened.
            if (result == TOR_OPENED && made == Made::Created) result = TOR_CREATED;
        }
    }
    // Alias and area number go back to the caller only after success. They are the real ones, so
    // an area given as 0 comes back as the number needed for closing.
    if (result > 0) {
        a.cAlias.set(dbe::ALIAS());
        a.nArea.set(dbe::SELECT());
    }
    return result;
}

// Returns EL_USE's positive result when all pieces were written, its result of 0 or less when the
// table could not be opened, and -1 when writing failed.
int LOG2DBF(const Value& cText, const Value& nPrio, const Value& cAppID, const Value& cBase) {
    dbe::KeepSelection keep;
    // Goes in as 0 to ask for a new area, and EL_USE writes the number it got back through the
    // pointer. The caller's own tables stay open, and the closing below knows its area.
    int area = 0;
    OpenArgs open;
    open.cBase = cBase.isText() ? cBase.str() : std::string("ErLog");
    open.nArea = &area;
    // What failed is noted: a run that cannot log says why on standard error.
    int result = xb::guarded([&] { return EL_USE(true, open); }, [](const xb::XbError& e) {
        noteOpenFailure(e);
        return TOR_NOTOPEN;
    });
    if (result <= 0) return result;

    const double prio = nPrio.isNum() ? nPrio.num() : 0.0;
    const std::string app = cAppID.isText() ? cAppID.str() : std::string();
    std::string rest;
    {
        // The message's own line ends (CR LF) divide it; any other control
        // character is shown as an escape before the text is cut to width.
        const std::string text = cText.isText() ? cText.str() : std::string();
        // Copies the text line by line and puts the CR LF pairs back unescaped, since the writing
        // loop below divides at them. A lone CR or LF is escaped and stays within its line; a
        // blank line leaves just its pair.
        for (size_t at = 0;;) {
            const size_t pair = text.find("\r\n", at);
            const std::string_view line =
                std::string_view(text).substr(at, pair == std::string::npos ? pair : pair - at);
            if (!isBlank(line)) rest += escapeControls(line);
            if (pair == std::string::npos) break;
            rest += "\r\n";
            at = pair + 2;
        }
    }

    const bool written = xb::guarded(
        [&] {
            // The width comes from the open table, not from errorLogStructure, so a table with
            // another width of this field gets pieces that fit it.
            const size_t width = size_t(std::max(0, fieldWidth("Meldung")));
            if (width < 1) return false;  // no piece would ever shorten the text
            // Each round takes one piece off the front. A message that is blank from the start
            // adds no record and still counts as written.
            while (!isBlank(rest)) {
                const size_t pair = rest.find("\r\n");
                // The piece ends at the line end, the width or the end of the text, whichever
                // comes first. With width 96 and a pair at 10, len is 10 and from is 12, which
                // steps over the pair.
                size_t len = std::min(pair == std::string::npos ? width : std::min(pair, width), rest.size());
                size_t from = pair == len ? len + 2 : len;
                // Cut at the width, a message goes on at a blank: a word or a
                // file name stays whole in one record, so that a search finds
                // it. A word longer than the width is cut where it must be.
                if (pair != len && len < rest.size()) {
                    // len is at least 1 here, so len - 1 cannot wrap around: it is 0 only when a
                    // pair stands at the front, and that case is excluded above. With width 10,
                    // "Datei kunde.dbf fehlt" is cut at the blank in place 5 and gives "Datei",
                    // "kunde.dbf" and "fehlt".
                    size_t cut = rest[len] == ' ' ? len : rest.rfind(' ', len - 1);
                    if (cut != std::string::npos && cut > 0) {
                        // The next piece starts behind the whole run of blanks; if nothing but
                        // blanks follows, the text is used up.
                        from = rest.find_first_not_of(' ', cut);
                        if (from == std::string::npos) from = rest.size();
                        while (cut > 0 && rest[cut - 1] == ' ') --cut;
                        // With nothing but blanks before the cut, the piece would be empty, so the
                        // cut goes back to the full width.
                        if (cut > 0)
                            len = cut;
                        else
                            from = len;
                    }
                }
                std::string piece = rest.substr(0, len);
                rest = rtrimSpaces(rest.substr(from));
                if (isBlank(piece)) continue;
                // The record must be added before the fields are put, as they go into the current
                // record. If none can be added, the remaining pieces are dropped, while those
                // already written stay.
                if (!ADD_REC(10)) return false;
                const DateTime now = workstationNow();
                dbe::fieldPut("Datum", Value(now.date));
                dbe::fieldPut("Zeit", Value(now.time));
                dbe::fieldPut("AppID", Value(app));
                dbe::fieldPut("Prio", Value(prio));
                dbe::fieldPut("Meldung", Value(piece));
            }
            return true;
        },
        [](const xb::XbError& e) {
            noteOpenFailure(e);
            return false;
        });
    if (!written) result = -1;

    // Runs after a failed write too, so the table does not stay open. An error while closing is
    // swallowed and leaves the result as it is.
    xb::guarded(
        [&] {
            DBCU();
            EL_USE(false, {.nArea = area});
            return true;
        },
        [](const xb::XbError&) { return false; });
    return result;
}

void LOG2TXT(const std::string& cText, const std::string& cFile) {
    std::string file = cFile;
    // Without a file name the entry goes to the data directory, into a file named after the
    // application ID without its colons: "A:1" gives A1.log.
    if (xb::alltrim(file).empty()) {
        std::string app;
        for (char c : c_AppID)
            if (c != ':') app += c;
        file = withSeparator(c_DatP) + app + ".log";
    }
    for (char& c : file)
        if (c == '\\') c = '/';
    file = dbe::resolveFile(file);

    const DateTime now = workstationNow();
    // The line end stands before the entry, so each one starts on a new line even if the text
    // before it has none at its end.
    const std::string entry = "\r\n" + xb::dtos(now.date) + " " + now.time + ": " + cText;

    // Appended in place under a lock, so entries of several workstations
    // writing at once never overwrite each other.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // The zeroed start and length make the lock cover the whole file, however far it grows, and
    // the lock type used below requires a process number of 0.
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int locked;
    do {
        // Waits until the lock is free, and again after a signal. The lock belongs to this opening
        // of the file, not to the process, so it also holds off other threads of the same program.
        locked = ::fcntl(fd, F_OFD_SETLKW, &fl);
    } while (locked != 0 && errno == EINTR);
    size_t done = 0;
    // A long entry may need several writes; the lock, held until the file is closed, keeps its
    // parts together.
    while (done < entry.size()) {
        const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);  // releases the lock
}

// ---- Calls by name ----------------------------------------------------------------------

namespace {

const Value& arg(const std::vector<Value>& a, size_t i) { return xb::argOrNil(a, i); }

Value fnLOG2DBF(std::vector<Value>& a) { return Value(LOG2DBF(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3))); }

// Stored text names no file: it writes to the default text log only.
Value fnLOG2TXT(std::vector<Value>& a) {
    LOG2TXT(arg(a, 0).isText() ? arg(a, 0).str() : std::string());
    return Value();
}

Value fnSYST2STR(std::vector<Value>& a) { return Value(SYST2STR(arg(a, 0).isText() ? arg(a, 0).str() : "")); }

// An argument of the wrong type counts as one left out: DTZ2SYST then gets an empty optional.
Value fnDTZ2SYST(std::vector<Value>& a) {
    std::optional<xb::Date> d;
    std::optional<std::string> t;
    if (arg(a, 0).isDate()) d = arg(a, 0).date();
    if (arg(a, 1).isText()) t = arg(a, 1).str();
    return Value(DTZ2SYST(d, t));
}

Value fnN2BIN8(std::vector<Value>& a) { return Value(N2BIN8(arg(a, 0).num())); }

}  // namespace

namespace system {

void logThreadFailuresToErrorLog() {
    gui::Thread::setFailureLog([](const std::string& text) {
        // Standard error comes first, so the failure is seen even when the log table cannot be
        // opened; the result of LOG2DBF is not looked at.
        std::fprintf(stderr, "PYX32 thread: %s\n", text.c_str());
        LOG2DBF(Value("Thread : " + text), Value(2), Value(c_AppID));
    });
}

void registerThreadAndLogFunctions() {
    static std::once_flag once;
    // Further calls, also from several threads at once, do nothing after the first has registered
    // the names.
    std::call_once(once, [] {
        xb::registerFunction("LOG2DBF", fnLOG2DBF);
        xb::registerFunction("LOG2TXT", fnLOG2TXT);
        xb::registerFunction("SYST2STR", fnSYST2STR);
        xb::registerFunction("DTZ2SYST", fnDTZ2SYST);
        xb::registerFunction("N2BIN8", fnN2BIN8);
    });
}

}  // namespace system

}  // namespace pyx
