#include "system/localsecrets.h"

#include <cstdlib>
#include <fstream>

#include "platform/xbase/codepage.h"

namespace pyx::system {

namespace {
std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}
}  // namespace

std::string localMachineIniPath() {
    const char* p = std::getenv("PYX_LOCAL_MACHINE_INI");
    return p && *p ? p : "/etc/pyx/secrets.ini";
}

std::optional<std::string> localMachineValue(std::string_view section, std::string_view key) {
    std::ifstream f(localMachineIniPath());
    if (!f) return std::nullopt;
    std::string line, current;
    while (std::getline(f, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[' && t.back() == ']') {
            current = trim(std::string_view(t).substr(1, t.size() - 2));
            continue;
        }
        size_t eq = t.find('=');
        if (eq == std::string::npos || !sameName(current, section)) continue;
        if (sameName(trim(std::string_view(t).substr(0, eq)), key))
            return xb::utf8ToCp850(trim(std::string_view(t).substr(eq + 1)));
    }
    return std::nullopt;
}

}  // namespace pyx::system
