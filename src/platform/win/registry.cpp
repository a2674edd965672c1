/*
 * Keeps registry keys and their text values in INI files, with a directory for each root key.
 * Reads parse the files anew on each call; an opened handle stores just a root and a normalised
 * key path in a table under a mutex, so it sees later edits. Writes go through change(), which
 * locks the directory, edits the parsed lines in memory and replaces the file. The local machine
 * has a second file for secrets, consulted after the main one. Names and values are code page 850
 * at the interface and UTF-8 in the files.
 */
#include "platform/win/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/win/sysinfo.h"
#include "platform/xbase/atomicfile.h"
#include "platform/xbase/codepage.h"

namespace pyx::win {

namespace {

// Must stay in the form normKey produces (lower case, single backslashes), because it is compared
// directly with normalised paths.
constexpr const char* kComputerNameKey = "system\\currentcontrolset\\control\\computername\\computername";

// Empty when the variable is unset or empty; otherwise the result ends in "/", so callers append
// names directly.
std::string envDir(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return {};
    std::string s(v);
    if (s.back() != '/') s += '/';
    return s;
}

// Key path as compared: "/" as "\", no doubled, leading or trailing separators, ASCII lower case.
std::string normKey(std::string_view utf8) {
    // "/System//Control\" becomes "system\control". Bytes outside ASCII pass unchanged, so
    // accented letters are compared with their case.
    std::string out;
    for (char c : utf8) {
        if (c == '/') c = '\\';
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        out += c;
    }
    while (!out.empty() && (out.back() == '\\' || out.back() == ' ')) out.pop_back();
    size_t b = out.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : out.substr(b);
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Stripping "\r" lets files with CR LF line ends parse, since getline leaves that character on the
// line.
std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// The unnamed value of a key is stored under the name "@".
std::string valueNameInFile(std::string_view utf8Name) { return utf8Name.empty() ? std::string("@") : std::string(utf8Name); }

std::string unquote(const std::string& v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

// parseLine trims values, so a blank or tab at either end would be lost without quotes. A leading
// quote is wrapped too: "a" with its quotes is stored with two pairs, and unquote takes off just
// the outer one.
std::string quoteIfNeeded(const std::string& v) {
    if (v.empty()) return v;
    bool edge = v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t' || v.front() == '"';
    return edge ? "\"" + v + "\"" : v;
}

// raw is what gets written back, so comments, spacing and lines that are neither section nor value
// survive an edit; the other fields serve lookups.
struct IniLine {
    std::string raw;
    bool isSection = false;
    bool isValue = false;
    std::string key;    // normalised section path (sections)
    std::string name;   // lower-case value name (values)
    std::string value;  // unquoted value text, UTF-8 (values)
};

struct IniFile {
    bool exists = false;
    bool readable = true;
    std::vector<IniLine> lines;
};

IniLine parseLine(const std::string& raw) {
    IniLine l;
    l.raw = raw;
    std::string t = trim(raw);
    if (t.empty() || t[0] == ';' || t[0] == '#') return l;
    if (t.front() == '[' && t.back() == ']') {
        l.isSection = true;
        l.key = normKey(t.substr(1, t.size() - 2));
        return l;
    }
    // The split is at the first "=", so "a=b=c" gives the name "a" and the value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string::npos) return l;
    l.isValue = true;
    l.name = lowerAscii(trim(std::string_view(t).substr(0, eq)));
    l.value = unquote(trim(std::string_view(t).substr(eq + 1)));
    return l;
}

IniFile readIni(const std::string& path) {
    IniFile f;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A missing file counts as readable and empty, so a first write can create it; one that
        // exists but cannot be opened is reported as unreadable.
        f.exists = (access(path.c_str(), F_OK) == 0);
        f.readable = !f.exists;
        return f;
    }
    f.exists = true;
    std::string line;
    while (std::getline(in, line)) f.lines.push_back(parseLine(line));
    return f;
}

bool hasKey(const IniFile& f, const std::string& key) {
    if (key.empty()) return true;
    // A key also exists when only a deeper one has a section: "a\b" is found through "[a\b\c]".
    // The separator test keeps it from matching "[a\bc]".
    for (const auto& l : f.lines)
        if (l.isSection && (l.key == key || (l.key.size() > key.size() && l.key.compare(0, key.size(), key) == 0 &&
                                             l.key[key.size()] == '\\')))
            return true;
    return false;
}

std::optional<std::string> findValue(const IniFile& f, const std::string& key, const std::string& name) {
    std::optional<std::string> found;
    // A section may occur several times in the file; each header sets this flag afresh, so all its
    // parts are searched.
    bool in = key.empty();  // values before any section belong to the root key
    for (const auto& l : f.lines) {
        if (l.isSection) in = (l.key == key);
        else if (in && l.isValue && l.name == name) found = l.value;  // the last one counts
    }
    return found;
}

std::string mainFile(HKEY root) { return registryDir(root) + "registry.ini"; }
// The local machine's secrets file is also the one the mail settings are read
// from ($PYX_LOCAL_MACHINE_INI overrides it there too).
std::string secretFile(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE)
        if (const char* f = std::getenv("PYX_LOCAL_MACHINE_INI"); f && *f) return f;
    return registryDir(root) + "secrets.ini";
}

bool isRoot(HKEY k) { return k == HKEY_CURRENT_USER || k == HKEY_LOCAL_MACHINE; }

// The computer name's key and its parents, such as "system", can be opened although no file holds
// them, because lookup can supply the value itself.
bool isVirtualKey(HKEY root, const std::string& key) {
    if (root != HKEY_LOCAL_MACHINE) return false;
    std::string v = kComputerNameKey;
    return key == v || (v.size() > key.size() && v.compare(0, key.size(), key) == 0 && v[key.size()] == '\\');
}

struct OpenKey {
    HKEY root;
    std::string key;  // normalised
};

std::mutex gMu;
std::map<HKEY, OpenKey> gKeys;
HKEY gNext = 1;

// Returns a copy, so the caller can go on without the lock even if another thread closes the
// handle.
std::optional<OpenKey> resolve(HKEY h) {
    if (isRoot(h)) return OpenKey{h, {}};
    std::lock_guard lock(gMu);
    auto it = gKeys.find(h);
    if (it == gKeys.end()) return std::nullopt;
    return it->second;
}

// Reads the value from the hive's files; secrets only for the local machine.
std::optional<std::string> lookup(HKEY root, const std::string& key, const std::string& name, long& err) {
    err = ERROR_SUCCESS;
    IniFile m = readIni(mainFile(root));
    if (!m.readable) {
        err = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    if (auto v = findValue(m, key, name)) return v;
    if (root == HKEY_LOCAL_MACHINE) {
        // An unreadable secrets file has no lines, so its values count as not found, while an
        // unreadable main file gives access denied.
        IniFile s = readIni(secretFile(root));
        if (auto v = findValue(s, key, name)) return v;
        // Reached only when neither file sets the name, so a stored value overrides the system's.
        if (key == kComputerNameKey && name == "computername") {
            std::string host = computerName();
            if (!host.empty()) return host;
        }
    }
    return std::nullopt;
}

// Serialises writers of one hive across threads and processes.
class DirLock {
public:
    explicit DirLock(const std::string& dir) {
        // The lock is on the directory because the files in it are replaced by rename, which would
        // leave a lock on the old file. flock belongs to the open file, so opening anew here makes
        // threads of one process exclude each other as well.
        fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~DirLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

bool makeDirs(const std::string& dir, mode_t mode) {
    std::string cur;
    for (size_t i = 0; i < dir.size(); ++i) {
        cur += dir[i];
        // For "/etc/pyx/" this tries "/etc/" and then "/etc/pyx/"; the size test skips the bare
        // "/".
        if ((dir[i] == '/' || i + 1 == dir.size()) && cur.size() > 1) {
            if (mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
    }
    // EEXIST also arises when an ordinary file has the name, so the result is checked to be a
    // directory.
    struct stat st{};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

long errnoToWin(int e) { return (e == EACCES || e == EPERM || e == EROFS) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND; }

// Replaces the file's content in one rename; mode for a new file, or forced.
long writeIni(const std::string& path, const std::vector<IniLine>& lines, mode_t newMode, bool forceMode) {
    std::string text;
    for (const auto& l : lines) text += l.raw + "\n";
    const auto r = xb::writeAtomically(path, text,
                                       xb::FileMode{.created = newMode, .exact = true, .kept = forceMode ? mode_t{0} : mode_t{07777}});
    return r ? ERROR_SUCCESS : errnoToWin(r.err);
}

// Sets (value given) or removes (nullopt) one value in the lines; true when they changed.
bool editLines(std::vector<IniLine>& lines, const std::string& key, const std::string& displayKey,
               const std::string& nameInFile, const std::optional<std::string>& value) {
    // Setting a value first removes all its old lines, even from repeated sections, and then
    // inserts one new line. It therefore reports a change even when the text is the same.
    const std::string name = lowerAscii(nameInFile);
    bool changed = false;
    bool in = key.empty();
    long sectionEnd = -1;  // index after the last line of the key's section
    bool sectionSeen = key.empty();
    for (size_t i = 0; i < lines.size();) {
        IniLine& l = lines[i];
        if (l.isSection) {
            in = (l.key == key);
            if (in) sectionSeen = true;
        } else if (in && l.isValue && l.name == name) {
            lines.erase(lines.begin() + long(i));
            changed = true;
            continue;
        }
        // Erased lines never get here, so the index stays right for the shortened list.
        if (in) sectionEnd = long(i) + 1;
        ++i;
    }
    // Removing the last value leaves the section header, so the key itself still exists.
    if (!value) return changed;
    IniLine nl = parseLine(nameInFile + "=" + quoteIfNeeded(*value));
    if (!sectionSeen) {
        if (!lines.empty() && !trim(lines.back().raw).empty()) lines.push_back(parseLine(""));
        lines.push_back(parseLine("[" + displayKey + "]"));
        lines.push_back(nl);
        return true;
    }
    // Still negative only for the root key, when no line precedes the first section; the value
    // then goes to the top, where it belongs to the root.
    if (sectionEnd < 0) sectionEnd = 0;
    // Keep blank lines that close the section after the new value.
    while (sectionEnd > 0 && trim(lines[size_t(sectionEnd - 1)].raw).empty() && !lines[size_t(sectionEnd - 1)].isSection)
        --sectionEnd;
    // With "[a]", "x=1", "", "[b]", a new y in a has sectionEnd 3, stepped back to 2, and lands
    // right after "x=1".
    lines.insert(lines.begin() + sectionEnd, nl);
    return true;
}

// These characters would make the written line parse differently: "=" would end the name early, a
// line break would split it, and a leading "[", ";" or "#" could turn it into a section or
// comment.
bool validName(const std::string& utf8) {
    for (char c : utf8)
        if (c == '=' || c == '\n' || c == '\r' || c == '\0') return false;
    return utf8.empty() || (utf8[0] != '[' && utf8[0] != ';' && utf8[0] != '#');
}

// Sets the value, or deletes it when value is nullopt. root must be one of the two root keys;
// opened handles are refused.
long change(HKEY root, std::string_view subKey, std::string_view valueName, const std::optional<std::string>& value,
            bool secret, std::string* failedFile = nullptr) {
    if (!isRoot(root)) return ERROR_INVALID_HANDLE;
    std::string keyUtf8 = xb::cp850ToUtf8(subKey);
    std::string nameUtf8 = xb::cp850ToUtf8(valueName);
    // Arguments are checked before the directory is made, so a refused call leaves the disk
    // untouched.
    if (!validName(nameUtf8) || keyUtf8.find_first_of("[]\n\r") != std::string::npos ||
        keyUtf8.find('\0') != std::string::npos)
        return ERROR_INVALID_PARAMETER;
    std::string valUtf8;
    if (value) {
        // The explicit length 3 is needed to include the zero byte in the set.
        if (value->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return ERROR_INVALID_PARAMETER;
        valUtf8 = xb::cp850ToUtf8(*value);
    }
    std::string dir = registryDir(root);
    auto failedAt = [&](const std::string& where, long e) {
        if (failedFile) *failedFile = where;
        return e;
    };
    if (!makeDirs(dir, root == HKEY_CURRENT_USER ? 0700 : 0755)) return failedAt(dir, errnoToWin(errno));
    // Held until the function returns, so that no other writer using this lock can come between
    // reading the lines and writing them back. Readers take no lock and depend on the replacement
    // by rename.
    DirLock lock(dir);
    if (!lock.ok()) return failedAt(dir, errnoToWin(errno));

    // The caller's spelling is used only for a new section header; matching goes by the normalised
    // key.
    std::string display;
    for (char c : keyUtf8) display += (c == '/' ? '\\' : c);
    const std::string key = normKey(keyUtf8);
    const std::string nameInFile = valueNameInFile(nameUtf8);
    const bool machine = root == HKEY_LOCAL_MACHINE;

    std::string target = (machine && secret) ? secretFile(root) : mainFile(root);
    // The current user has no second file, so secret makes no difference there.
    std::string other = machine ? (secret ? mainFile(root) : secretFile(root)) : std::string();

    IniFile t = readIni(target);
    if (!t.readable) return failedAt(target, ERROR_ACCESS_DENIED);
    std::optional<std::string> fileValue;
    if (value) fileValue = valUtf8;
    // A delete that finds nothing leaves the file unwritten.
    if (editLines(t.lines, key, display, nameInFile, fileValue)) {
        bool forced = machine && secret;
        mode_t mode = (root == HKEY_CURRENT_USER || forced) ? 0600 : 0644;
        if (long e = writeIni(target, t.lines, mode, forced)) return failedAt(target, e);
    }
    // A value lives in one of the two files only.
    if (!other.empty()) {
        // The target is written first, so a failure here leaves the value in both files rather
        // than in neither. For a delete, this step removes it from the secrets file too.
        IniFile o = readIni(other);
        if (o.exists && o.readable && editLines(o.lines, key, display, nameInFile, std::nullopt)) {
            bool forced = (other == secretFile(root));
            if (long e = writeIni(other, o.lines, forced ? 0600 : 0644, forced)) return failedAt(other, e);
        }
    }
    return ERROR_SUCCESS;
}

}  // namespace

std::string registryDir(HKEY root) {
    if (root == HKEY_CURRENT_USER) {
        if (auto d = envDir("PYX_REGISTRY_USER_DIR"); !d.empty()) return d;
        // A relative XDG_CONFIG_HOME is ignored and HOME is tried next.
        if (auto d = envDir("XDG_CONFIG_HOME"); !d.empty() && d[0] == '/') return d + "pyx/";
        if (auto d = envDir("HOME"); !d.empty()) return d + ".config/pyx/";
        return "/nonexistent/.config/pyx/";
    }
    if (auto d = envDir("PYX_REGISTRY_MACHINE_DIR"); !d.empty()) return d;
    return "/etc/pyx/";
}

long REGOPENKEYEXA(HKEY root, std::string_view subKey, uint32_t options, uint32_t access, HKEY& result) {
    auto base = resolve(root);
    if (!base) return ERROR_INVALID_HANDLE;
    // For a root the base path is empty and normKey drops the leading separator; an empty subKey
    // opens the same key again.
    std::string key = normKey(base->key + "\\" + xb::cp850ToUtf8(subKey));
    if (!isVirtualKey(base->root, key)) {
        IniFile m = readIni(mainFile(base->root));
        if (!m.readable) return ERROR_ACCESS_DENIED;
        bool found = hasKey(m, key);
        if (!found && base->root == HKEY_LOCAL_MACHINE) found = hasKey(readIni(secretFile(base->root)), key);
        if (!found) return ERROR_FILE_NOT_FOUND;
    }
    std::lock_guard lock(gMu);
    HKEY h = gNext++;
    // Handles run from 1 to 0x7FFFFFFF and then start again at 1, so 0 is not given out.
    if (gNext >= 0x80000000u) gNext = 1;
    gKeys[h] = OpenKey{base->root, key};
    result = h;
    return ERROR_SUCCESS;
}

long REGQUERYVALUEEXA(HKEY key, std::string_view valueName, uint32_t* reserved, uint32_t& type, std::string* data,
                      uint32_t& dataSize) {
    auto k = resolve(key);
    if (!k) return ERROR_INVALID_HANDLE;
    long err = ERROR_SUCCESS;
    auto v = lookup(k->root, k->key, lowerAscii(valueNameInFile(xb::cp850ToUtf8(valueName))), err);
    if (!v) return err ? err : ERROR_FILE_NOT_FOUND;
    std::string text = xb::utf8ToCp850(*v);
    // Sizes count the closing zero byte: "ABC" needs 4. A null data asks for the size alone, and a
    // buffer that is too small gets the needed size with ERROR_MORE_DATA.
    uint32_t needed = uint32_t(text.size() + 1);
    type = REG_SZ;
    if (!data) {
        dataSize = needed;
        return ERROR_SUCCESS;
    }
    if (dataSize < needed) {
        dataSize = needed;
        return ERROR_MORE_DATA;
    }
    *data = text;
    *data += '\0';
    dataSize = needed;
    return ERROR_SUCCESS;
}

long REGCLOSEKEY(HKEY key) {
    if (isRoot(key)) return ERROR_SUCCESS;
    std::lock_guard lock(gMu);
    return gKeys.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// A missing key, a missing value and an error all give "".
std::string QUERYREGISTRY(HKEY root, std::string_view subKey, std::string_view valueName) {
    HKEY h = 0;
    if (REGOPENKEYEXA(root, subKey, 0, KEY_QUERY_VALUE, h) != ERROR_SUCCESS) return {};
    uint32_t type = 0;
    uint32_t size = 0;
    std::string buffer;
    // Called with size 0, this fails for an existing value but sets size to at least 1; for a
    // missing one size stays 0.
    REGQUERYVALUEEXA(h, valueName, nullptr, type, &buffer, size);
    std::string text;
    if (size > 0) {
        buffer.assign(size - 1, ' ');
        buffer += '\0';
        // If the value has grown since the first call, this one fails and the result is empty.
        if (REGQUERYVALUEEXA(h, valueName, nullptr, type, &buffer, size) == ERROR_SUCCESS)
            text = buffer.substr(0, buffer.find('\0'));
    }
    REGCLOSEKEY(h);
    return text;
}

std::string NETNAME() {
    return QUERYREGISTRY(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                         "ComputerName");
}

long regSetValue(HKEY root, std::string_view subKey, std::string_view valueName, std::string_view value, bool secret,
                 std::string* failedFile) {
    // An empty text is still a value and is written as "name="; only nullopt deletes.
    return change(root, subKey, valueName, std::string(value), secret, failedFile);
}

long regDeleteValue(HKEY root, std::string_view subKey, std::string_view valueName) {
    return change(root, subKey, valueName, std::nullopt, false);
}

}  // namespace pyx::win
