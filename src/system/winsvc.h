#pragma once
// The Windows services the program reaches: registry, computer and user name,
// logon check, temporary and all-users paths, sound, monitors and the program's
// version. Each reports failure by its result only ("", 0, false or a negative
// code) and shows no message, except AnzahlMonitore, which is the message.
#include <optional>
#include <string>
#include <vector>

#include "platform/win/monitors.h"
#include "platform/win/registry.h"
#include "platform/win/sysinfo.h"

namespace pyx {

// Registry (the table catalogue below this folder uses them from pyx::win).
using win::HKEY;
using win::HKEY_CURRENT_USER;
using win::HKEY_LOCAL_MACHINE;
using win::NETNAME;
using win::QUERYREGISTRY;

// Thin wrappers, as the Windows calls.
using win::GETTEMPPATHA;
using win::REGCLOSEKEY;
using win::REGOPENKEYEXA;
using win::REGQUERYVALUEEXA;

// The name of the user the program runs as; "" when it cannot be read.
std::string SYSUSRNAME();
// True when the system accepts the credentials for a network logon. There is
// none to ask here, so it is always false (no feature calls it).
bool CHECKLOGON(const std::string& user, const std::string& password, const std::string& domain);
// The process's private temporary directory (mode 0700, removed at the end),
// ending in "/"; "" when none can be made. The start-up keeps it in c_TmpP.
std::string TMPPFAD();
// The environment variable ALLUSERSPROFILE ("" when not set).
std::string ALLPFAD();

// Starts playing a wave file and returns at once: 0 started, -2 the file does
// not exist. An empty name plays "VYK1.wav" of the current directory.
int PLAYWAV(const std::string& file = {});

// Monitors: one entry per monitor in enumeration order, empty when the system
// gave no information for it.
using win::MONITORINFOEX;
using win::RECT;
using MonitorList = std::vector<std::optional<MONITORINFOEX>>;
MonitorList GETMONITORINFOARRAY();
// The per-monitor step of the enumeration; data is the MonitorList being filled.
bool MONITORENUMPROC(win::HMONITOR monitor, win::HDC dc, const RECT* rect, void* data);
int MONICOUNT();
// Total width of the work areas of all monitors.
int MONISIZEX();
// Height of the work area of the (last enumerated) monitor whose horizontal
// range holds x; 0 when none does.
int MONISIZEY(int x);
// The diagnostic box with the three values.
void AnzahlMonitore();

// The program's version text from its version resource.
std::string EXEVERSION();

namespace system {
// Registers the functions of the system services in winsvc, diagnostics and
// monthfiles that stored text may call by name: the developer diagnostics.
// The Windows services and the month-file listing are for the program's own
// code only. Idempotent.
void registerWinServiceFunctions();
}  // namespace system

}  // namespace pyx
