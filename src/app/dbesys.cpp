#include "app/dbesys.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "app/appsys.h"
#include "dialogs/filenames.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/msgbox.h"
#include "platform/win/registry.h"
#include "platform/xbase/rtl.h"
#include "records/progend.h"
#include "tables/globals.h"

namespace pyx {

namespace {

const char* const kBuiltIn[] = {"DBFDBE", "NTXDBE", "DELDBE", "SDFDBE"};
constexpr const char* kBoxTitle = "Fehler/napaka/error - VYK.dbeSys";

struct Engines {
    std::vector<std::string> loaded;                                   // in order
    std::map<std::string, std::pair<std::string, std::string>> built;  // compound -> parts
    std::vector<std::string> order;                                    // loaded and built, in order
    std::string deflt;
    std::map<std::pair<int, int>, xb::Value> info;
};

std::mutex gMu;
Engines gEngines;
SessionOpener gClient;
std::shared_ptr<ServerSession> gSession;
std::function<void(const std::string&, const std::string&)> gBox;

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

bool isLoaded(const std::string& n) {
    return std::find(gEngines.loaded.begin(), gEngines.loaded.end(), n) != gEngines.loaded.end();
}

void box(const std::string& text, const std::string& title) {
    std::function<void(const std::string&, const std::string&)> b;
    {
        std::lock_guard lock(gMu);
        b = gBox;
    }
    if (b)
        b(text, title);
    else
        gui::MsgBox(text, title);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A failed start: the box has been shown; a silent end with a failure status.
[[noreturn]] void endFailed(int status = records::kExitError) {
    records::setExitStatus(status);
    QVEnde(xb::Value(records::kEndCancelled));
}

// A connection lost while the program runs: the end of a failed start,
// from inside the call that met the dead connection. That call may lie deep
// in a window a worker thread waits on (the message check's receive
// window), and such a thread can neither end nor be waited for now: once
// the end's own steps are done, the process leaves without destroying its
// static objects, which the waiting thread would meet half gone. Its output
// is flushed and its private directories removed first.
[[noreturn]] void endLost() {
    records::ProgEndHooks h = records::progEndHooks();
    h.quit = [](int status) {
        std::error_code ec;
        for (const std::string& d : {c_TmpP, dbe::privateTempDir()}) {
            const std::filesystem::path p = std::filesystem::path(d).lexically_normal();
            const std::string name = (p.has_filename() ? p : p.parent_path()).filename().string();
            if (name.rfind("pyx-", 0) == 0) std::filesystem::remove_all(p, ec);
        }
        std::fflush(nullptr);
        std::_Exit(status);
    };
    records::setProgEndHooks(std::move(h));
    endFailed(records::kExitServerLost);
}

}  // namespace

bool DBELOAD(const std::string& name, bool hidden) {
    const std::string n = upper(name);
    std::lock_guard lock(gMu);
    if (isLoaded(n)) return true;
    bool known = std::find(std::begin(kBuiltIn), std::end(kBuiltIn), n) != std::end(kBuiltIn);
    if (n == "ADSDBE") known = static_cast<bool>(gClient);  // only with a server client
    if (!known) return false;
    gEngines.loaded.push_back(n);
    gEngines.order.push_back(n);
    return true;
}

bool DBEBUILD(const std::string& name, const std::string& dataEngine, const std::string& indexEngine) {
    const std::string n = upper(name), d = upper(dataEngine), i = upper(indexEngine);
    std::lock_guard lock(gMu);
    // Our table engine has one compound: DBF data with NTX indexes.
    if (n != "DBFNTX" || d != "DBFDBE" || i != "NTXDBE" || !isLoaded(d) || !isLoaded(i)) return false;
    if (!gEngines.built.count(n)) gEngines.order.push_back(n);
    gEngines.built[n] = {d, i};
    return true;
}

bool DBESETDEFAULT(const std::string& name) {
    const std::string n = upper(name);
    std::lock_guard lock(gMu);
    if (!isLoaded(n) && !gEngines.built.count(n)) return false;
    gEngines.deflt = n;
    return true;
}

std::string DBESETDEFAULT() {
    std::lock_guard lock(gMu);
    return gEngines.deflt;
}

xb::Value DBEINFO(int component, int item, const xb::Value& value) {
    std::lock_guard lock(gMu);
    xb::Value& slot = gEngines.info[{component, item}];
    xb::Value prev = slot;
    if (!value.isNil()) slot = value;
    return prev;
}

std::vector<std::string> DBELIST() {
    std::lock_guard lock(gMu);
    return gEngines.order;
}

std::string IPCONNECT(const std::string& appGroup) {
    return win::QUERYREGISTRY(win::HKEY_LOCAL_MACHINE, "Software\\VYK software\\" + appGroup + "\\Settings",
                              "DbConnect");
}

int ADSLASTERROR(std::string& text) {
    text.clear();
    auto* s = dynamic_cast<ServerSession*>(c_oSession);
    if (!s) return 0;
    const int code = s->getLastError();
    if (code) text = s->getLastErrorMessage().substr(0, 16384);
    return code;
}

std::string ADSCONERROR(const std::string& connectionString) {
    std::string msg;
    int code = c_oSession ? c_oSession->getLastError() : 0;
    if (code == 5381) {
        std::string t;
        ADSLASTERROR(t);
        msg = t;
    } else {
        // The session interface carries no message text beside the code.
        msg = xb::ltrim(xb::str(xb::Value(code))) + " ";
    }
    msg += c_CRLF + c_CRLF + "(" + connectionString + ")";
    box("Verbindung zum ADS kann nicht hergestellt werden" + c_CRLF + c_CRLF + msg, "Programmende");
    return "";
}

bool AX_RightsCheck(bool) { return false; }

namespace app {

std::vector<std::pair<std::string, bool>> engineList(const std::string& exeDir) {
    std::vector<std::pair<std::string, bool>> list = {
        {"DBFDBE", true}, {"NTXDBE", true}, {"DELDBE", false}, {"SDFDBE", false}};
    if (fileExists(exeDir + kServerEngineFile)) list.emplace_back("ADSDBE", false);
    return list;
}

std::string connectionString(const std::string& location) { return "DBE=ADSDBE;SERVER=" + location; }

void setServerClient(SessionOpener opener) {
    {
        std::lock_guard lock(gMu);
        gClient = opener;
    }
    setSessionOpener(std::move(opener));
}

std::shared_ptr<ServerSession> serverSession() {
    std::lock_guard lock(gMu);
    return gSession;
}

void setDbeMessageBox(std::function<void(const std::string&, const std::string&)> b) {
    std::lock_guard lock(gMu);
    gBox = std::move(b);
}

void resetEngines() {
    std::lock_guard lock(gMu);
    gEngines = Engines{};
    gSession.reset();
    if (c_oSession) c_oSession = nullptr;
}

}  // namespace app

void DBESYS() {
    const auto list = app::engineList(c_ExeP);
    for (const auto& [name, flag] : list)
        if (!DBELOAD(name, flag)) box(name + " Database-Engine nicht geladen", kBoxTitle);
    if (!DBEBUILD("DBFNTX", "DBFDBE", "NTXDBE")) box("DBFNTX Database-Engine;konnte nicht erzeugt werden", kBoxTitle);

    const bool server = list.size() > 4;
    if (!server) {
        DBESETDEFAULT("DBFNTX");
        DBEINFO(2, 6, xb::Value(2));
        return;
    }

    DBESETDEFAULT("ADSDBE");
    c_AppGrp = "PYX";
    const std::string location = IPCONNECT(c_AppGrp);
    const bool configured = !location.empty();
    std::string conn;
    if (configured) {
        // The data directory gets its separator; the connection keeps the value.
        c_DatP = location;
        for (char& c : c_DatP)
            if (c == '\\') c = '/';
        if (c_DatP.back() != '/') c_DatP += '/';
        conn = app::connectionString(location);
    } else {
        conn = app::connectionString(AKTPFAD());
    }

    SessionOpener client;
    {
        std::lock_guard lock(gMu);
        client = gClient;
    }
    std::shared_ptr<ServerSession> session = client ? client(conn) : nullptr;
    {
        std::lock_guard lock(gMu);
        gSession = session;
    }
    c_oSession = session.get();
    if (!session || !session->isConnected()) {
        ADSCONERROR(conn);
        endFailed(records::kExitServerLost);
    }
    // A connection lost later gets the same box and the same end, at the
    // first call that meets it: no step goes on half done.
    session->whenLost([conn] {
        ADSCONERROR(conn);
        endLost();
    });
    if (configured) {
        // The server's own rights check stays on: there is no switch to turn it off.
        AX_RightsCheck(false);
        if (AX_RightsCheck(false)) {
            box("Error ADS AX_RightsCheck", "Programmende");
            endFailed();
        }
    }
}

}  // namespace pyx
