#pragma once
// The second start-up step: the table engines and, with the server engine
// beside the program, the one server session of the process.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/vykthread.h"

#include "platform/xbase/value.h"

namespace pyx {

// ---- The engine registry of our table engine ----------------------------------
// Known engines: DBFDBE, NTXDBE, DELDBE, SDFDBE (built in); ADSDBE only when
// the server client is there (there is none on this machine). The compound
// DBFNTX is what the table engine opens files with.
bool DBELOAD(const std::string& name, bool hidden = false);
bool DBEBUILD(const std::string& name, const std::string& dataEngine, const std::string& indexEngine);
bool DBESETDEFAULT(const std::string& name);
std::string DBESETDEFAULT();  // the current default ("" before DBESYS)
// Item of a component of the default engine; returns the previous value.
xb::Value DBEINFO(int component, int item, const xb::Value& value = {});
std::vector<std::string> DBELIST();  // loaded engines and compounds, in order

// The value DbConnect of HKEY_LOCAL_MACHINE\Software\VYK software\<group>\Settings.
std::string IPCONNECT(const std::string& appGroup);
// Shows the connection failure box for a connection string; returns "".
std::string ADSCONERROR(const std::string& connectionString);
// The server client library's last error: its code, its text into text
// (at most 16384 characters), of the start-up's session. Without one: 0 and "".
int ADSLASTERROR(std::string& text);
// The server's rights check switch: there is none to switch off here.
bool AX_RightsCheck(bool on);

namespace app {
// Engine list DBESYS loads: name and flag, in order.
std::vector<std::pair<std::string, bool>> engineList(const std::string& exeDir);
// Connection string for a server location.
std::string connectionString(const std::string& location);
// The name of the server engine file beside the program.
inline constexpr const char* kServerEngineFile = "ADSDBE.DLL";

// The server client: opens a session from a connection string. There is none
// on this machine (DBESYS then finds no server engine file and stays with
// local tables); tests install a double. Also handed to the worker threads.
void setServerClient(SessionOpener opener);
// The session DBESYS opened (empty for local tables).
std::shared_ptr<ServerSession> serverSession();
// The plain message box DBESYS shows its failures in (text, title); the
// toolkit's by default.
void setDbeMessageBox(std::function<void(const std::string& text, const std::string& title)> box);
// Forgets the engines loaded and the session (for tests).
void resetEngines();
}  // namespace app

// DBESYS: loads the engines, makes the default one, opens the server session
// when the server engine is there (without one nothing else happens). May end
// the program (a session that does not connect).
void DBESYS();

}  // namespace pyx
