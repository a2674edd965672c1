/*
 * Turns language files into tables of texts by upper-case key and answers lookups from them.
 * loadLibrary maps a library name to a file through codeOfLibrary and fileOfLibrary, parses it
 * with parseTexts and adds the subsystem files beside it. loadResource and text then read from
 * memory alone, so a library must be loaded before its texts are found. The directory, the loaded
 * tables and the current library's name are shared between threads behind one mutex. The number
 * helpers at the end depend on the current library's name, not on its texts being loaded.
 */
#include "platform/lang/lang.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/xbase/codepage.h"
#include "platform/xbase/resources.h"

namespace pyx::lang {

namespace fs = std::filesystem;

namespace {
// Guards the three variables below. It is not recursive, so a function releases it before calling
// another one that locks; text, for instance, takes it twice in a row.
std::mutex gMu;
std::string gDir;  // set by tests
std::map<std::string, std::map<std::string, std::string>> gLibs;  // by upper-case file name
std::string gCurrent;

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

bool isBlank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

std::string searchDir() {
    if (std::string dir = xb::resourceDir("lang", std::string(kFallbackCode) + ".txt"); !dir.empty()) return dir;
    std::error_code ec;
    // Given an error code, current_path reports a failure by an empty path instead of throwing;
    // the result is then the relative resources/lang.
    return (fs::current_path(ec) / "resources" / "lang").string();
}

bool validKey(std::string_view k) {
    if (k.empty()) return false;
    for (char c : k)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Works in one pass, so a doubled backslash followed by n gives a backslash and the letter n, not
// a line feed. An unknown escape and a backslash at the very end stay as they are.
std::string unescape(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == 'n') { r += '\n'; ++i; continue; }
            if (n == 'r') { r += '\r'; ++i; continue; }
            if (n == 't') { r += '\t'; ++i; continue; }
            if (n == '\\') { r += '\\'; ++i; continue; }
        }
        r += s[i];
    }
    return r;
}
}  // namespace

std::string languageDir() {
    {
        std::lock_guard lock(gMu);
        if (!gDir.empty()) return gDir;
    }
    return searchDir();
}

void setLanguageDir(std::string dir) {
    std::lock_guard lock(gMu);
    gDir = std::move(dir);
}

std::string codeOfLibrary(std::string_view fileName) {
    std::string u = upper(fileName);
    const std::string pre = "ZELNG_", post = ".DLL";
    // The length check comes first: it keeps the compares in range and refuses a name with nothing
    // between prefix and ending. "ZELng_EN.DLL" has 12 characters, more than 6 + 4, and leaves
    // substr(6, 2), which is "EN".
    if (u.size() <= pre.size() + post.size() || u.compare(0, pre.size(), pre) != 0 ||
        u.compare(u.size() - post.size(), post.size(), post) != 0)
        return {};
    std::string code = u.substr(pre.size(), u.size() - pre.size() - post.size());
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return {};  // no paths
    return code;
}

std::string fileOfLibrary(std::string_view fileName) {
    std::string code = codeOfLibrary(fileName);
    if (code.empty()) return {};
    fs::path dir = languageDir();
    std::error_code ec;
    fs::path own = dir / (code + ".txt");
    if (fs::is_regular_file(own, ec)) return own.string();
    fs::path fallback = dir / (std::string(kFallbackCode) + ".txt");
    if (fs::is_regular_file(fallback, ec)) return fallback.string();
    return {};
}

ParsedTexts parseTexts(std::string_view utf8) {
    ParsedTexts out;
    size_t lineNo = 0, pos = 0;
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;  // a byte-order mark
    while (pos <= utf8.size()) {
        size_t end = utf8.find('\n', pos);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view line = utf8.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (isBlank(line) || line.front() == '#') {
            if (end == utf8.size()) break;
            continue;
        }
        // The first '=' separates, so a text may hold more of them. The key is not trimmed: a
        // blank before the '=' fails validKey and makes the line an error.
        size_t eq = line.find('=');
        std::string key = eq == std::string_view::npos ? std::string() : upper(line.substr(0, eq));
        if (!validKey(key)) {
            out.errors.push_back("line " + std::to_string(lineNo) + ": no KEY=Text");
        } else if (out.texts.count(key)) {
            out.errors.push_back("line " + std::to_string(lineNo) + ": " + key + " given twice");
        } else {
            out.texts[key] = xb::utf8ToCp850(unescape(line.substr(eq + 1)));
        }
        if (end == utf8.size()) break;
    }
    return out;
}

bool loadLibrary(std::string_view fileName) {
    const std::string name = upper(fileName);
    {
        // The lock is dropped while the files are read, because languageDir takes it as well. Two
        // threads may therefore read the same library at once; the emplace at the end keeps the
        // table that got there first.
        std::lock_guard lock(gMu);
        if (gLibs.count(name)) return true;
    }
    std::string file = fileOfLibrary(fileName);
    if (file.empty()) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    ParsedTexts parsed = parseTexts(ss.str());
    // Each subsystem keeps its texts in a file of its own beside the main
    // one ("DE.d/users.txt"); a key the main file or an earlier file gives
    // keeps its first text.
    fs::path extra = fs::path(file).parent_path() / (fs::path(file).stem().string() + ".d");
    std::error_code ec;
    if (fs::is_directory(extra, ec)) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(extra, ec))
            if (e.is_regular_file(ec) && e.path().extension() == ".txt") files.push_back(e.path());
        // Directory order is unspecified, so sorting fixes which file wins when two of them give
        // the same key.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream part(f, std::ios::binary);
            std::stringstream ps;
            ps << part.rdbuf();
            for (auto& [k, v] : parseTexts(ps.str()).texts) parsed.texts.emplace(k, std::move(v));
        }
    }
    std::lock_guard lock(gMu);
    // Stored under the name asked for, not the file read: "ZELng_FR.DLL" without an FR.txt holds
    // the German texts under its own name.
    gLibs.emplace(name, std::move(parsed.texts));
    return true;
}

bool isLoaded(std::string_view fileName) {
    std::lock_guard lock(gMu);
    return gLibs.count(upper(fileName)) > 0;
}

// Also forgets the current library, so text gives "" until one is loaded and made current again.
// The directory from setLanguageDir stays.
void unloadAll() {
    std::lock_guard lock(gMu);
    gLibs.clear();
    gCurrent.clear();
}

std::optional<std::string> loadResource(std::string_view fileName, std::string_view type, std::string_view name) {
    if (upper(type) != kTextType) return std::nullopt;
    std::lock_guard lock(gMu);
    auto lib = gLibs.find(upper(fileName));
    if (lib == gLibs.end()) return std::nullopt;
    auto it = lib->second.find(upper(name));
    if (it == lib->second.end()) return std::nullopt;
    return it->second + kTerminator;
}

void setCurrentLibrary(std::string_view fileName) {
    std::lock_guard lock(gMu);
    gCurrent = std::string(fileName);
}

std::string currentLibrary() {
    std::lock_guard lock(gMu);
    return gCurrent;
}

std::string text(std::string_view key) {
    auto res = loadResource(currentLibrary(), kTextType, key);
    // The terminator is a line feed and counts as blank, so an empty text is caught here too.
    if (!res || isBlank(*res)) return {};
    return res->substr(0, res->size() - 1);
}

// With no current library the code is "" and the answer is true.
bool decimalComma() { return codeOfLibrary(currentLibrary()) != "EN"; }

std::string readableNumber(std::string text) {
    if (decimalComma())
        for (char& c : text)
            if (c == '.') c = ',';
    return text;
}

std::string readablePicture(std::string_view picture) {
    // The rest keeps its leading blank so that it can follow the functions directly. In a comma
    // language "999.99" becomes "@E 999.99" and "@Z 999" becomes "@ZE 999"; in English "@E 999"
    // loses its one function and comes back as "999".
    std::string functions, rest = picture.empty() ? std::string() : " " + std::string(picture);
    if (!picture.empty() && picture[0] == '@') {
        const size_t blank = picture.find(' ');
        const bool alone = blank == std::string_view::npos;
        functions = std::string(picture.substr(1, alone ? std::string_view::npos : blank - 1));
        rest = alone ? std::string() : std::string(picture.substr(blank));
    }
    // Removing E first keeps a picture that already has it from getting it twice.
    std::erase_if(functions, [](char c) { return c == 'E' || c == 'e'; });
    if (decimalComma()) functions += 'E';
    if (!functions.empty()) return "@" + functions + rest;
    return rest.empty() ? rest : rest.substr(1);
}

}  // namespace pyx::lang
