/*
 * Wraps platform calls for the user, paths, sound, monitors and version, reducing them to plain
 * values. The user name and the temporary path are read into a zero-filled buffer that is then cut
 * to its content. Monitor count, width and height all go through GETMONITORINFOARRAY, which
 * enumerates afresh at every call. registerWinServiceFunctions stands apart and passes on to the
 * diagnostics registration.
 */
#include "system/winsvc.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>

#include "platform/win/sysinfo.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/runtime.h"
#include "system/diagnostics.h"

namespace pyx {

namespace {

std::string str10(long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%10ld", n);
    return buf;
}

}  // namespace

std::string SYSUSRNAME() {
    std::string buffer(1024, '\0');
    uint32_t size = 1024;
    win::GETUSERNAMEA(buffer, size);
    // The call's result is not looked at: a buffer left untouched starts with a zero byte and
    // gives "".
    return buffer.substr(0, buffer.find('\0'));
}

bool CHECKLOGON(const std::string& user, const std::string& password, const std::string& domain) {
    uintptr_t token = 0;
    win::LOGONUSERA(user, domain, password, 3 /* network logon */, 0 /* default provider */, token);
    return token > 0;
}

std::string TMPPFAD() {
    // A path buffer as long as the platform's paths, not the 260 of old.
    std::string buffer(4096, '\0');
    win::GETTEMPPATHA(uint32_t(buffer.size()), buffer);
    size_t last = buffer.find_last_of("/\\");
    // Cutting after the last separator also drops the zero bytes that pad the buffer.
    return last == std::string::npos ? std::string() : buffer.substr(0, last + 1);
}

std::string ALLPFAD() { return win::getEnv("ALLUSERSPROFILE"); }

int PLAYWAV(const std::string& file) {
    std::string name = file.empty() ? std::string("VYK1.wav") : file;
    for (char& c : name)
        if (c == '\\') c = '/';
    struct stat st{};
    // A directory of that name counts as missing too.
    if (stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -2;
    win::PLAYSOUNDA(name, 0, win::SND_FILENAME | win::SND_ASYNC);
    return 0;
}

bool MONITORENUMPROC(win::HMONITOR monitor, win::HDC, const RECT*, void* data) {
    auto* list = static_cast<MonitorList*>(data);
    MONITORINFOEX info;
    // The Windows convention is that the caller states the structure's size before the call.
    info.cbSize = MONITORINFOEX::size();
    // An entry is added even without information, so MONICOUNT still counts that monitor.
    if (win::GETMONITORINFOA(monitor, info)) list->push_back(info);
    else list->push_back(std::nullopt);
    return true;
}

MonitorList GETMONITORINFOARRAY() {
    MonitorList list;
    win::ENUMDISPLAYMONITORS(0, nullptr, MONITORENUMPROC, &list);
    return list;
}

int MONICOUNT() { return int(GETMONITORINFOARRAY().size()); }

int MONISIZEX() {
    int sum = 0;
    for (const auto& m : GETMONITORINFOARRAY())
        if (m) sum += m->rcWork.right - m->rcWork.left;
    return sum;
}

int MONISIZEY(int x) {
    int height = 0;
    // The right edge is exclusive: with work areas 0 to 1920 and 1920 to 3840, x 1920 belongs to
    // the second.
    for (const auto& m : GETMONITORINFOARRAY())
        if (m && x >= m->rcWork.left && x < m->rcWork.right) height = m->rcWork.bottom - m->rcWork.top;
    return height;
}

void AnzahlMonitore() {
    const std::string text =
        "Gesamtbreite:" + str10(MONISIZEX()) + "\r\n" + xb::T("Höhe an Position 2000") + str10(MONISIZEY(2000));
    xb::showMessage(xb::MsgKind::Plain, text, "Anzahl Monitore: " + str10(MONICOUNT()));
}

std::string EXEVERSION() {
    auto entries = win::versionResourceEntries();
    return entries.size() >= 3 ? entries[2].second : std::string();
}

namespace system {

void registerWinServiceFunctions() {
    // The flag is static, so later calls, from whichever thread, do nothing.
    static std::once_flag once;
    std::call_once(once, [] { detail::registerDiagnosticsFunctions(); });
}

}  // namespace system

}  // namespace pyx
