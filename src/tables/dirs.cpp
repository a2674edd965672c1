// Per-user directory, the registry's data directory and the workstation id.
#include "tables/dirs.h"

#include <sys/stat.h>

#include "platform/win/registry.h"
#include "platform/win/sysinfo.h"
#include "platform/xbase/rtl.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

// Works out the per-user directory, the registry's data directory and the workstation id from the
// environment and the registry. The functions return their results and leave the two globals here
// untouched.
std::string c_UsrP;
std::string c_HwID;

namespace {

constexpr const char* kSettingsKey = "Software\\VYK software\\PYX\\Settings";

// Any stat failure, a missing path included, counts as no directory.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string dataDirOf(win::HKEY root) {
    return detail::withSeparator(win::QUERYREGISTRY(root, kSettingsKey, "DataDir"));
}

}  // namespace

std::string USRPFAD(const xb::Value& lForce) {
    const bool force = lForce.isLogical() && lForce.logical();
    if (!c_oSession && !force) return {};
    std::string appData = win::appDataPath();
    for (char& c : appData)
        if (c == '\\') c = '/';
    std::string result = appData + "/PYXld/";
    // One level only; the per-user files go to APPDATA itself when it fails.
    if (!isDirectory(result) && ::mkdir(result.c_str(), 0700) != 0 && !isDirectory(result))
        result = appData;
    // Only the fallback can lack the slash; the test for empty comes first because back() on an
    // empty string is undefined.
    if (!result.empty() && result.back() != '/') result += '/';
    return result;
}

std::string ZDBPFAD() { return dataDirOf(win::HKEY_CURRENT_USER); }

std::string ZDBLMPFAD() { return dataDirOf(win::HKEY_LOCAL_MACHINE); }

std::string CLIENTID() {
    // Trimmed before the test, so that a name of blanks also falls through to the variable.
    std::string id = xb::alltrim(win::NETNAME());
    if (id.empty()) id = xb::alltrim(win::getEnv("MASCHINE"));
    return id;
}

}  // namespace pyx
