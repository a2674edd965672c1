// User settings files and the file of named variables under them.
//
// File layout (bytes, code page 850 as held in memory):
//   "PYXVARS 1\n", then one entry per variable: a name and a value, "\n".
//   name   := "N" <len> ":" <bytes>
//   value  := "C" <len> ":" <bytes>            text
//           | "M" <len> ":" <bytes>            memo
//           | "N" <len> ":" <width>,<dec>,<number>
//           | "D" <len> ":" <yyyymmdd or empty>
//           | "L" <len> ":" ("T" | "F")
//           | "U0:"                            no value (inside arrays)
//           | "A" <count> ":" value*           array
// Reading never evaluates anything: the file only ever yields plain values.
#include "records/usersettings.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/dbe/dbe.h"
#include "platform/xbase/atomicfile.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/workstation.h"

namespace pyx {

namespace records {

namespace {

constexpr std::string_view kMagic = "PYXVARS 1\n";
constexpr int kMaxDepth = 32;

void putChunk(std::string& out, char tag, std::string_view payload) {
    out += tag;
    out += std::to_string(payload.size());
    out += ':';
    out += payload;
}

void putValue(std::string& out, const xb::Value& v) {
    switch (v.type()) {
        case xb::Type::Character:
            putChunk(out, 'C', v.str());
            break;
        case xb::Type::Memo:
            putChunk(out, 'M', v.str());
            break;
        case xb::Type::Numeric:
        {
            const auto& n = v.numInfo();
            char buf[64];
            snprintf(buf, sizeof buf, "%d,%d,%.17g", int(n.width), int(n.dec), n.v);
            putChunk(out, 'N', buf);
            break;
        }
        case xb::Type::Date:
            putChunk(out, 'D', v.date().empty() ? std::string() : xb::dtos(v.date()));
            break;
        case xb::Type::Logical:
            putChunk(out, 'L', v.logical() ? "T" : "F");
            break;
        case xb::Type::Array:
        {
            const auto& a = v.arr();
            out += 'A';
            out += std::to_string(a ? a->size() : 0);
            out += ':';
            if (a)
                for (const auto& e : *a) putValue(out, e);
            break;
        }
        default:  // nil, and code blocks, which no file may carry
            out += "U0:";
            break;
    }
}

bool storable(const xb::Value& v) {
    switch (v.type()) {
        case xb::Type::Character: case xb::Type::Memo: case xb::Type::Numeric: case xb::Type::Date:
        case xb::Type::Logical: case xb::Type::Array:
            return true;
        default:
            return false;
    }
}

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool atEnd() const { return pos_ >= s_.size(); }

    // tag, then a decimal count and ':'.
    bool header(char& tag, size_t& count) {
        if (atEnd()) return false;
        tag = s_[pos_++];
        size_t n = 0;
        int digits = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            if (++digits > 10) return false;
            n = n * 10 + size_t(s_[pos_++] - '0');
        }
        if (digits == 0 || pos_ >= s_.size() || s_[pos_] != ':') return false;
        ++pos_;
        count = n;
        return true;
    }
    bool bytes(size_t n, std::string_view& out) {
        if (n > s_.size() - pos_) return false;
        out = s_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    bool value(xb::Value& out, int depth) {
        if (depth > kMaxDepth) return false;
        char tag;
        size_t n;
        if (!header(tag, n)) return false;
        if (tag == 'A') {
            // Every element takes at least three bytes: a count beyond that is damage.
            if (n > (s_.size() - pos_) / 3) return false;
            xb::Array a;
            a.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                xb::Value e;
                if (!value(e, depth + 1)) return false;
                a.push_back(std::move(e));
            }
            out = xb::Value::array(std::move(a));
            return true;
        }
        std::string_view p;
        if (!bytes(n, p)) return false;
        switch (tag) {
            case 'C':
                out = xb::Value(std::string(p));
                return true;
            case 'M':
                out = xb::Value::memo(std::string(p));
                return true;
            case 'U':
                out = xb::Value();
                return n == 0;
            case 'L':
                if (p != "T" && p != "F") return false;
                out = xb::Value(p == "T");
                return true;
            case 'D':
            {
                if (p.empty()) {
                    out = xb::Value(xb::Date{});
                    return true;
                }
                const xb::Date d = xb::stoDate(p);
                if (d.empty() || p.size() != 8) return false;
                out = xb::Value(d);
                return true;
            }
            case 'N':
            {
                const std::string t(p);
                int w = 0, dec = 0, used = 0;
                if (sscanf(t.c_str(), "%d,%d,%n", &w, &dec, &used) != 2 || used <= 0) return false;
                const char* num = t.c_str() + used;
                char* end = nullptr;
                errno = 0;
                const double v = strtod(num, &end);
                if (end == num || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
                if (w < -1 || w > 255 || dec < -1 || dec > 255) return false;
                out = xb::Value::number(v, w, dec);
                return true;
            }
            default:
                return false;
        }
    }
    bool entry(std::string& name, xb::Value& v) {
        char tag;
        size_t n;
        std::string_view p;
        if (!header(tag, n) || tag != 'N' || n == 0 || n > 64 || !bytes(n, p)) return false;
        name.assign(p);
        if (!value(v, 0)) return false;
        if (atEnd() || s_[pos_] != '\n') return false;
        ++pos_;
        return true;
    }

private:
    std::string_view s_;
    size_t pos_ = 0;
};

// Writes the whole text under a private name beside the file, then puts it in
// place, so a reader never sees half a file. A file replaced keeps who may read
// it (the standard colour files are shared by every workstation); a new one is
// private.
bool replaceFile(const std::string& file, const std::string& text) {
    return bool(xb::writeAtomically(file, text, xb::FileMode{.created = 0600, .kept = 0666}));
}

bool fitForFileName(std::string_view id) {
    if (id.find("..") != std::string_view::npos) return false;
    for (unsigned char c : id) {
        if (c < 0x20 || c == 0x7f) return false;
        switch (c) {
            case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
                return false;
            default:
                break;
        }
    }
    return true;
}

// Restores one settings file: only names of its family, only variables that
// exist, only with the same type. Silent on every failure.
void loadFamily(std::string_view suffix, std::string_view pattern) {
    const std::string file = userSettingsFile(suffix);
    if (file.empty()) return;
    struct stat st {};
    if (::stat(dbe::resolveFile(file).c_str(), &st) != 0) return;  // no file: nothing to do
    xb::NamedValues vars;
    readNamedVariables(file, vars);  // a damaged file still gives what came before the damage
    xb::restorePublics(vars, pattern);
}

}  // namespace

std::string userSettingsFile(std::string_view suffix) {
    const std::string id = xb::alltrim(c_UsrID);
    if (!fitForFileName(id)) return {};
    std::string dir = c_UsrP;
    for (char& c : dir)
        if (c == '\\') c = '/';
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + id + std::string(suffix);
}

bool saveNamedVariables(const std::string& file, std::string_view pattern) {
    std::string text(kMagic);
    for (const auto& [name, value] : xb::publicsMatching(pattern)) {
        if (!storable(value) || name.size() > 64) continue;
        putChunk(text, 'N', name);
        putValue(text, value);
        text += '\n';
    }
    return replaceFile(dbe::resolveFile(file), text);
}

bool readNamedVariables(const std::string& file, xb::NamedValues& out) {
    out.clear();
    std::ifstream in(dbe::resolveFile(file), std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    if (text.compare(0, kMagic.size(), kMagic) != 0) return false;
    Reader r(std::string_view(text).substr(kMagic.size()));
    while (!r.atEnd()) {
        std::string name;
        xb::Value v;
        if (!r.entry(name, v)) return false;
        out.emplace_back(std::move(name), std::move(v));
    }
    return true;
}

}  // namespace records

void uVarLoad() {
    try {
        records::loadFamily("_QV.XPF", "u_*");
        if (c_AppID == records::kPyxAppId) records::loadFamily("_PYX.XPF", "uZ_*");
    } catch (...) {
        // Settings are a convenience: a failure leaves the values as they are.
    }
}

void uVarSave(const std::string& app) {
    try {
        const std::string id = app.empty() ? c_AppID : app;
        if (const std::string f = records::userSettingsFile("_QV.XPF"); !f.empty())
            records::saveNamedVariables(f, "u_*");
        if (id == records::kPyxAppId)
            if (const std::string f = records::userSettingsFile("_PYX.XPF"); !f.empty())
                records::saveNamedVariables(f, "uZ_*");
    } catch (...) {
    }
}

}  // namespace pyx
