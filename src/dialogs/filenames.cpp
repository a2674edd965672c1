// File names and paths.
#include "dialogs/filenames.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include "dialogs/confirm.h"
#include "dialogs/filequestion.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/hook.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"

namespace pyx {

namespace {

std::string slashes(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

size_t lastSeparator(std::string_view s) { return s.find_last_of("/\\"); }

// The last path component (after the last separator).
std::string_view lastComponent(std::string_view s) {
    const size_t sep = lastSeparator(s);
    return sep == std::string_view::npos ? s : s.substr(sep + 1);
}

// Holds the replacement for the question window. While it is empty, askFileQuestion goes to SICHER
// instead.
xb::SettableHook<FileQuestionFn> gQuestion;

}  // namespace

void setFileQuestion(FileQuestionFn fn) { gQuestion.set(std::move(fn)); }

// Returns the number of the chosen button. The hook is fetched once into a local, so the function
// tested is the one called. An answer from SICHER that is not a number counts as 0, the same as
// Esc.
int askFileQuestion(const FileQuestion& q) {
    if (const FileQuestionFn fn = gQuestion.get()) return fn(q);
    xb::Array captions;
    for (const std::string& b : q.buttons) captions.push_back(xb::Value(b));
    const xb::Value chosen = SICHER({}, {}, xb::Value(q.title), xb::Value(q.text), xb::Value(q.defaultButton), {},
                                    xb::Value::array(std::move(captions)), xb::Value(q.tone), q.owner);
    return chosen.isNum() ? int(chosen.num()) : 0;
}

std::string PFAD(std::string_view name) {
    const std::string s = xb::alltrim(name);
    const size_t sep = lastSeparator(s);
    if (sep == std::string::npos) return {};
    return slashes(s.substr(0, sep + 1));
}

// Cuts at the first point, while DATEIERW looks for the last one: "a/b.c.txt" gives "b" here and
// "txt" there. CHKFNAME relies on this difference to find names with more than one point.
std::string DATEINAME(std::string_view name) {
    const std::string part = xb::alltrim(lastComponent(name));
    const size_t dot = part.find('.');
    return dot == std::string::npos ? part : part.substr(0, dot);
}

std::string DATEIERW(std::string_view name) {
    // Only the last component: a point in a directory name is no extension.
    const std::string_view part = lastComponent(name);
    const size_t dot = part.rfind('.');
    if (dot == std::string_view::npos) return {};
    // Longer extensions are cut, not rejected: "x.html" gives "htm".
    return std::string(part.substr(dot + 1, 3));
}

std::string ENTFERW(std::string_view name) {
    const std::string_view part = lastComponent(name);
    const size_t dot = part.rfind('.');
    // The limit of 4 is the point plus three characters. "a/b.txt" has 5 - 1 = 4 and loses its
    // last four characters; "a/b.html" has 6 - 1 = 5 and stays whole. As part is the tail of name,
    // the same count can be cut from the end of name.
    if (dot == std::string_view::npos || part.size() - dot > 4) return slashes(name);
    return slashes(name.substr(0, name.size() - (part.size() - dot)));
}

std::string LAUFWERK(std::string_view name) {
    if (name.size() >= 2 && name[1] == ':') return std::string(name.substr(0, 2));
    return {};
}

std::string FILE2IID(std::string_view name) { return xb::upper(lastComponent(name)); }

double FSIZE(std::string_view name) {
    const std::string path = dbe::resolveFile(slashes(name));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    ::close(fd);
    // A failed seek gives -1, which is reported as 0 like a file that does not open.
    return end < 0 ? 0 : double(end);
}

std::string AKTPFAD() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return {};
    std::string s = xb::rtrim(buf);
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

namespace {

bool listed(const xb::Value& list, const std::string& ext) {
    for (const xb::Value& e : *list.arr())
        if (e.isText() && xb::upper(e.str()) == xb::upper(ext)) return true;
    return false;
}

// Tries the directory as written first, then the path dbe::resolveFile gives for it. The closing
// slashes are taken off for the second try, but a lone "/" stays, so the root never becomes an
// empty name.
bool directoryExists(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        std::string bare = dir;
        while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
        d = ::opendir(dbe::resolveFile(bare).c_str());
    }
    if (!d) return false;
    ::closedir(d);
    return true;
}

// The result is false whether or not a window is shown, so that CHKFNAME can return it directly.
// Only a logical .T. in messages opens the window.
bool refuse(const char* text, const xb::Value& messages) {
    if (messages.isLogical() && messages.logical()) {
        FileQuestion q;
        q.title = "Fehler";
        q.text = xb::T(text);
        q.buttons = {xb::padc("OK", 10)};
        q.tone = 2;
        askFileQuestion(q);
    }
    return false;
}

}  // namespace

bool CHKFNAME(std::string& name, const xb::Value& forbidden, const xb::Value& allowed, const xb::Value& messages,
              const xb::Value& strictArg) {
    // Any value that is not logical, nil included, means strict.
    const bool strict = strictArg.isLogical() ? strictArg.logical() : true;
    // The directory keeps its case (Linux names are case-sensitive); the
    // file's own name goes into upper case.
    const std::string trimmed = slashes(xb::alltrim(name));
    const std::string dir = PFAD(trimmed);
    // PFAD gets text that is already trimmed and has only "/", so dir is an exact prefix of
    // trimmed and its length is where the file name starts. The caller's name is changed here,
    // before the checks, and stays changed after a refusal.
    name = dir + xb::upper(trimmed.substr(dir.size()));

    const std::string ext = DATEIERW(name);
    // A name without an extension skips both lists. The allowed list is looked at first; the
    // forbidden one can then still refuse an extension that passed.
    if (!ext.empty()) {
        bool wrong = false;
        if (allowed.isArray() && allowed.arr()) wrong = !listed(allowed, ext);
        if (!wrong && forbidden.isArray() && forbidden.arr()) wrong = listed(forbidden, ext);
        if (wrong) return refuse("Falsche Dateinamenserweiterung", messages);
    }
    const std::string base = DATEINAME(name);
    if (strict && !dir.empty() && !directoryExists(dir)) return refuse("Verzeichnis NICHT gefunden!", messages);
    static const std::string kAllowed = "1234567890_ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char c : base)
        if (kAllowed.find(c) == std::string::npos) return refuse("Ungültiges Zeichen im Namen!", messages);
    // Putting the parts together again shows what they lost. "A.B.TXT" comes back as "A.TXT" and
    // "A.HTML" as "A.HTM", so both are refused, as is a name with no point at all.
    if (strict && dir + base + "." + ext != name) return refuse("Ungültiger Dateiname!", messages);
    return true;
}

bool safeNamePart(std::string_view part) {
    if (part.empty()) return false;
    for (char c : part) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

bool safeFileName(std::string_view name) {
    if (xb::alltrim(name).empty()) return false;
    // The byte is taken as unsigned: as a signed char, any byte from 0x80 up would be negative and
    // so count as a control character.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    const std::string s = slashes(name);
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        // Components are trimmed before the comparison, so ".. " is refused as well, while "a..b"
        // passes because only a whole component counts.
        if (xb::alltrim(std::string_view(s).substr(start, end - start)) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace pyx

