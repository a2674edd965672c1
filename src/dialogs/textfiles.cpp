// Text files and the debug file.
#include "dialogs/textfiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>

#include "common/texts.h"
#include "dialogs/filenames.h"
#include "dialogs/filequestion.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/error.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"

namespace pyx {

xb::Value aXFileMsg;

namespace {

// ---- Messages ---------------------------------------------------------------------
struct MsgDef {
    const char* key;
    const char* german;  // UTF-8; "" where the array has no German replacement
};
// The order is fixed: fileMessage finds an entry by its position counted from 1, and callers use
// plain numbers, such as 12 for the window title and 15 to 17 for the three buttons in EXDATEI.
// fileMessageArray builds its array in the same order, so an entry put in the middle would shift
// every later text in both.
const MsgDef kMessages[22] = {
    {textKey("ZE06MP01_I"), "Export"},
    {textKey("ZEEX4ADT"), "Datensätze wurden in die Datei"},
    {textKey("ZEEX4BDT"), "exportiert!"},
    {textKey("REIMPORT_I"), "Import"},
    {textKey("ZEXFILE01"), "Importdefinitionsdatei"},
    {textKey("ZEXFILE02"), "nicht gefunden!"},
    {textKey("ZEXFILE03"), "Datensätze NEU"},
    {textKey("ZEXFILE04"), "GEÄNDERT"},
    {textKey("ZEXFILE05"), "KEINE"},
    {textKey("ZEXFILE06"), "FEHLER"},
    {textKey("ZEXFILE07"), "Datei"},
    {textKey("ZEXFILE08"), "Datei öffnen"},
    {textKey("ZEXFILE09"), "Die Datei "},
    {textKey("ZEXFILE10"), " existiert bereits!"},
    {textKey("IC_UEBERSCHREIB"), "Überschreiben"},
    {textKey("IC_HINZUFUEGEN"), "Hinzufügen"},
    {textKey("IC_ABBRECHEN"), "Abbrechen"},
    {textKey("ZEXFILE11"), "Fehler beim Erzeugen der Datei "},
    {textKey("ZEXFILE12"), "Fehler beim Öffnen der Datei "},
    {textKey("ZEXFILE13"), "OS-Fehler "},
    {textKey("ZEXFILE14"), " beim Öffnen der Datei "},
    {textKey("Z3RT03"), ""},
};

// ---- Handles ----------------------------------------------------------------------
struct OpenFile {
    std::string path;
    std::string buf;  // read ahead
    size_t pos = 0;   // next unread byte of buf
};

// Guards gFiles, including the read buffers and positions inside it. A handle counts as open here
// only while it has an entry, whatever the system says about the descriptor.
std::mutex gFilesMu;
std::map<int, OpenFile> gFiles;
// The last error belongs to the thread, so FERROR reports what the calling thread did and not what
// another thread did in the meantime.
thread_local int tError = 0;

std::string slashes(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool directoryOf(const std::string& path) {
    const std::string dir = PFAD(path);
    if (dir.empty()) return true;
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Maps errno to the numbers FERROR reports. A missing file gives 2 when its directory exists or
// none is named, and 3 when the directory itself is missing. Codes without a case pass through
// unchanged.
int osCode(int err, const std::string& path) {
    switch (err) {
        case 0: return 0;
        case ENOENT: return directoryOf(path) ? 2 : 3;
        case ENOTDIR: return 3;
        case EACCES:
        case EPERM:
        case EROFS: return 5;
        case EWOULDBLOCK: return 32;
        case EEXIST: return 80;
        case EISDIR: return 5;
        default: return err;
    }
}

// Returns 0, the value for "no handle", so that openFile can record the error and return in one
// step.
int fail(int err, const std::string& path) {
    tError = osCode(err, path);
    return 0;
}

// Only the sharing bits count. For mode 18, 18 & 0x70 is 16, so the lock is exclusive; for mode 2
// the result is 0 and the lock is shared.
bool exclusiveSharing(int mode) {
    const int share = mode & 0x70;
    return share == 16 || share == 32 || share == 48;
}

// Opens path (creating it when asked) and takes the sharing lock of mode.
int openFile(const std::string& path, int mode, bool create) {
    int flags = O_CLOEXEC;
    // The low two bits choose the access: mode 18 gives 18 & 3 = 2, reading and writing.
    switch (mode & 3) {
        case 0: flags |= O_RDONLY; break;
        case 1: flags |= O_WRONLY; break;
        default: flags |= O_RDWR; break;
    }
    if (create) flags |= O_CREAT;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return fail(errno, path);
    // LOCK_NB makes a conflict fail at once instead of waiting; EWOULDBLOCK then becomes error 32.
    // The lock is advisory, so it holds off only programs that use flock as well.
    if (::flock(fd, (exclusiveSharing(mode) ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        // Saved before close, which may change errno.
        const int err = errno;
        ::close(fd);
        return fail(err, path);
    }
    {
        std::lock_guard lock(gFilesMu);
        gFiles[fd] = OpenFile{path, {}, 0};
    }
    tError = 0;
    return fd;
}

bool isOpen(int handle) {
    std::lock_guard lock(gFilesMu);
    return gFiles.count(handle) > 0;
}

// Puts the descriptor's offset back where reading stopped, before a write.
void dropReadAhead(int handle) {
    std::lock_guard lock(gFilesMu);
    auto it = gFiles.find(handle);
    if (it == gFiles.end()) return;
    OpenFile& f = it->second;
    // The system offset stands at the end of what was read ahead, not at what the caller has
    // consumed. With 100 bytes read and 10 consumed, it goes back by 90, so that the write lands
    // right after byte 10.
    if (f.pos < f.buf.size()) ::lseek(handle, -off_t(f.buf.size() - f.pos), SEEK_CUR);
    f.buf.clear();
    f.pos = 0;
}

// Writes all of data; the number of bytes written.
size_t writeAll(int handle, std::string_view data) {
    dropReadAhead(handle);
    size_t done = 0;
    // write may take only part of the data, so the rest is offered again. A result smaller than
    // data.size() tells the caller that writing stopped early.
    while (done < data.size()) {
        const ssize_t n = ::write(handle, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            tError = osCode(errno, {});
            break;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return done;
}

// The next byte of a handle, -1 at the end (or when it is not open).
int nextByte(int handle) {
    // The lock is held through the read as well, because the buffer being filled lives in the map
    // and FCLOSE in another thread could otherwise remove it.
    std::lock_guard lock(gFilesMu);
    auto it = gFiles.find(handle);
    if (it == gFiles.end()) return -1;
    OpenFile& f = it->second;
    if (f.pos >= f.buf.size()) {
        f.buf.resize(65536);
        ssize_t n;
        do {
            n = ::read(handle, f.buf.data(), f.buf.size());
        } while (n < 0 && errno == EINTR);
        f.buf.resize(n > 0 ? size_t(n) : 0);
        f.pos = 0;
        // A read error ends the data just as the end of the file does.
        if (n <= 0) return -1;
    }
    // Through unsigned char the byte 0xFF becomes 255 and cannot be mistaken for the -1 that marks
    // the end.
    return static_cast<unsigned char>(f.buf[f.pos++]);
}

bool flagOr(const xb::Value& v, bool def) { return v.isLogical() ? v.logical() : def; }
int numberOr(const xb::Value& v, int def) { return v.isNum() ? int(v.num()) : def; }

std::mutex gLogMu;
FileErrorLog gLog;

// The write buffer of the caller, private first, then public.
struct CallerVar {
    explicit CallerVar(const char* name) : name(name) {
        p = xb::findPrivate(name);
        if (!p) {
            // Neither a private nor a public has this name, so the call ends with an error before
            // anything is written.
            if (!xb::getVariable(name, copy))
                throw xb::XbError(xb::EG_NOVAR, std::string("variable does not exist: ") + name, "INDATEI");
            p = &copy;
            isCopy = true;
        }
    }
    void store() {
        if (isCopy) xb::setVariable(name, copy);
    }
    const char* name;
    xb::Value* p = nullptr;
    xb::Value copy;
    bool isCopy = false;
};

}  // namespace

// ---- Messages -------------------------------------------------------------------------

xb::Value fileMessageArray() {
    xb::Array a;
    for (const MsgDef& m : kMessages) a.push_back(xb::Value(llr(m.key)));
    return xb::Value::array(std::move(a));
}

std::string fileMessage(const xb::Value& msgs, int n) {
    // An array counts only when its first element is filled; otherwise the built-in German texts
    // are used for every number.
    const bool use = msgs.isArray() && msgs.arr() && !msgs.arr()->empty() && !(*msgs.arr())[0].empty();
    // A number beyond the end of the caller's array falls through to the German table, while an
    // element that is not text gives "".
    if (use && n >= 1 && size_t(n) <= msgs.arr()->size()) {
        const xb::Value& v = (*msgs.arr())[size_t(n) - 1];
        return v.isText() ? v.str() : std::string();
    }
    if (n < 1 || n > 22) return {};
    return xb::T(kMessages[n - 1].german);
}

// ---- Handles ----------------------------------------------------------------------------

bool FCLOSE(int handle) {
    {
        std::lock_guard lock(gFilesMu);
        // The entry goes before the descriptor is closed. After close, another thread could open a
        // file and get the same number, and a later erase would remove that thread's entry. The
        // handle is therefore gone even when close fails.
        if (!gFiles.erase(handle)) {
            tError = 6;  // invalid handle
            return false;
        }
    }
    if (::close(handle) != 0) {
        tError = osCode(errno, {});
        return false;
    }
    tError = 0;
    return true;
}

int FERROR() { return tError; }

// ---- Writing ----------------------------------------------------------------------------

int EXDATEI(const std::string& nameArg, bool* created, const xb::Value& modeArg, const xb::Value& overwriteArg,
            const xb::Value& interactiveArg, gui::XbpWindow* owner, const xb::Value& msgs) {
    const std::string title = fileMessage(msgs, 12);
    const bool overwrite = flagOr(overwriteArg, false);
    const bool interactive = flagOr(interactiveArg, true);
    const int mode = numberOr(modeArg, 2);
    if (created) *created = false;
    const std::string name = slashes(nameArg);
    const std::string path = dbe::resolveFile(name);

    // Takes the number of the pressed button: 1 makes the file anew, 2 appends, and anything else
    // returns 0. It stays 1 when the file does not exist or overwrite is set, so no question comes
    // up.
    int choice = 1;
    struct stat st {};
    if (!overwrite && ::stat(path.c_str(), &st) == 0) {
        if (interactive) {
            FileQuestion q;
            q.title = title;
            q.text = fileMessage(msgs, 13) + nameArg + fileMessage(msgs, 14);
            q.buttons = {fileMessage(msgs, 15), fileMessage(msgs, 16), fileMessage(msgs, 17)};
            q.tone = 1;
            q.owner = owner;
            choice = askFileQuestion(q);
        } else {
            // With nobody to ask, an existing file is left alone and the caller gets 0.
            choice = 0;
        }
    }
    if (choice == 1) {
        // Made anew: opened first and emptied only under the sharing lock, so
        // a file another workstation reads exclusively is never cut short.
        const int fd = openFile(path, 2, true);
        if (fd > 0 && ::ftruncate(fd, 0) != 0) {
            // FCLOSE sets the thread's error to its own outcome, so the ftruncate error is kept
            // and recorded again afterwards.
            const int err = errno;
            FCLOSE(fd);
            fail(err, path);
        } else if (fd > 0) {
            if (created) *created = true;
            return fd;
        }
        if (interactive) Fehler(owner, title, fileMessage(msgs, 18) + nameArg);
        return 0;
    }
    if (choice == 2) {
        // Only appending uses the caller's mode; a file made anew is opened with mode 2. The file
        // is not created here, so one that vanished after the question gives an error.
        const int fd = openFile(path, mode, false);
        if (fd > 0 && ::lseek(fd, 0, SEEK_END) >= 0) return fd;
        if (fd > 0) FCLOSE(fd);
        if (interactive) Fehler(owner, title, fileMessage(msgs, 19) + nameArg);
        return 0;
    }
    return 0;
}

std::string EXSATZ(const std::vector<xb::ExprPtr>& exprs, const std::string& sep, const std::string& term) {
    xb::PrivateScope scope;
    // While an expression is evaluated, the private cFeldMakro holds its source text, so code
    // called from the expression can read which one is running. The scope ends with the function.
    xb::Value& cFeldMakro = scope.declare("cFeldMakro");
    std::string line;
    for (const xb::ExprPtr& e : exprs) {
        cFeldMakro = xb::Value(xb::exprText(e));
        const xb::Value v = xb::eval(e);
        if (!v.isText())
            throw xb::XbError(xb::EG_ARG, "field expression gives no text: " + xb::exprText(e), "EXSATZ");
        line += v.str();
        line += sep;
    }
    // Takes off the separator after the last field: "A;B;" becomes "A;B". With no expressions,
    // line is shorter than a non-empty separator and stays empty, so only term is returned.
    line.resize(line.size() >= sep.size() ? line.size() - sep.size() : 0);
    return line + term;
}

std::string EXSATZ(const xb::Value& exprs, const std::string& sep, const std::string& term) {
    // All texts are compiled before the first is evaluated, so an element that is not text stops
    // the record before any expression has run. A value that is not an array gives no fields.
    std::vector<xb::ExprPtr> compiled;
    if (exprs.isArray() && exprs.arr())
        for (const xb::Value& e : *exprs.arr()) {
            if (!e.isText()) throw xb::XbError(xb::EG_ARG, "field expression is no text", "EXSATZ");
            compiled.push_back(xb::compile(e.str()));
        }
    return EXSATZ(compiled, sep, term);
}

// Collects output in the caller's BUFFER and writes it in blocks of BUFSIZE bytes. An empty text
// is the signal to finish: the rest is written and the handle closed, so a caller must end with
// such a call or the last bytes stay in BUFFER.
bool INDATEI(int handle, std::string_view text) {
    CallerVar buffer("BUFFER");
    CallerVar bufsize("BUFSIZE");
    if (!buffer.p->isText()) *buffer.p = xb::Value(std::string());
    std::string& buf = buffer.p->strRef();
    bool ok = true;
    if (text.empty()) {
        ok = isOpen(handle) && writeAll(handle, buf) == buf.size();
        // FCLOSE stands first in the condition so that the handle is closed even after a failed
        // write.
        ok = FCLOSE(handle) && ok;
        buffer.store();
        return ok;
    }
    const size_t block = bufsize.p->num() >= 1 ? size_t(bufsize.p->num()) : size_t(kBufSize);
    buf.append(text);
    // The comparison is strict, so a full block waits for more text. With a block of 4, 10 bytes
    // lead to two writes and leave 2, while 8 bytes lead to one write and leave 4.
    while (ok && buf.size() > block) {
        ok = isOpen(handle) && writeAll(handle, std::string_view(buf).substr(0, block)) == block;
        if (ok) buf.erase(0, block);
    }
    buffer.store();
    return ok;
}

// ---- Reading ------------------------------------------------------------------------------

int OIDATEI(const std::string& name, const xb::Value& modeArg, const xb::Value& showArg, const xb::Value& msgs) {
    // The default 18 means reading and writing under an exclusive lock, so opening fails while
    // another program holds a flock lock on the file.
    const int mode = numberOr(modeArg, 18);
    const bool show = flagOr(showArg, true);
    const std::string path = dbe::resolveFile(slashes(name));
    const int fd = openFile(path, mode, false);
    if (fd > 0) return fd;
    if (show) {
        FileQuestion q;
        q.title = fileMessage(msgs, 12);
        q.text = fileMessage(msgs, 20) + std::to_string(FERROR()) + fileMessage(msgs, 21) + name;
        q.buttons = {xb::padc("OK", 10)};
        q.tone = 8;
        askFileQuestion(q);
    }
    return 0;
}

// Reads one line without its terminator; an empty termArg means CR LF. At the end of the data it
// returns false, and line then holds whatever came after the last terminator.
bool LISATZ(int handle, std::string& line, const std::string& termArg) {
    const std::string term = termArg.empty() ? std::string(kCRLF) : termArg;
    line.clear();
    for (;;) {
        const int c = nextByte(handle);
        if (c < 0) return false;
        line += char(c);
        // The terminator is found wherever it ends, so CR CR LF still ends a
        // line after its first CR.
        if (line.size() >= term.size() && line.compare(line.size() - term.size(), term.size(), term) == 0) {
            line.resize(line.size() - term.size());
            return true;
        }
    }
}

// Gives the lines with trailing blanks removed and CR LF after each, whatever terminator the file
// uses. A file that cannot be opened gives "", the same as an empty one.
std::string LIDATEI(const std::string& name, const std::string& term, const xb::Value& showMessages) {
    const int h = OIDATEI(name, {}, xb::Value(flagOr(showMessages, true)));
    if (h < 1) return {};
    std::string out, line;
    while (LISATZ(h, line, term)) {
        out += xb::rtrim(line);
        out += kCRLF;
    }
    FCLOSE(h);
    return out;
}

// ---- Debug file ---------------------------------------------------------------------------

void DBG2FILE(std::string_view text, bool sameLine) {
    const std::string path = dbe::resolveFile("VYK_DBG.TXT");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    // The line break goes before the entry, not after it, so a later call with sameLine can
    // continue the line.
    std::string entry = sameLine ? std::string() : std::string(kCRLF);
    entry += text;
    size_t done = 0;
    while (done < entry.size()) {
        const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += size_t(n);
    }
    ::close(fd);
}

// ---- Error log ----------------------------------------------------------------------------

void setFileErrorLog(FileErrorLog log) {
    std::lock_guard lock(gLogMu);
    gLog = std::move(log);
}

void logFileError(const std::string& message) {
    FileErrorLog log;
    {
        // The function is copied under the lock and called after it is released, so a log function
        // may itself call setFileErrorLog without a deadlock.
        std::lock_guard lock(gLogMu);
        log = gLog;
    }
    if (log)
        log(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace pyx
