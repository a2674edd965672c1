#include "app/usercheck.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/bookingdates.h"
#include "app/login.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/sysparam.h"
#include "records/tebook.h"
#include "system/errorlog.h"
#include "tables/access.h"
#include "tables/dirs.h"
#include "tables/workstation.h"

namespace pyx::app {

namespace {

constexpr int kOrderId = 1;
constexpr int kOrderCard = 3;
constexpr int kIdWidth = 4;
constexpr double kMaxWait = 30;

// ---- Refusals and the wait after them ---------------------------------------------
std::mutex gMu;
int gRefusals = 0;
double gWaitUntil = 0;  // seconds on the run-time clock's day count
NewPasswordPrompt gPrompt;

double clockSeconds() {
    xb::Clock& c = xb::clock();
    return double(c.today().jd) * 86400.0 + c.secondsSinceMidnight();
}

void noteRefusal() {
    std::lock_guard lock(gMu);
    ++gRefusals;
    const double wait = std::min(kMaxWait, std::ldexp(1.0, std::min(gRefusals, 16) - 1));
    gWaitUntil = clockSeconds() + wait;
}

// The typed id as it may stand in the log: printable characters only.
std::string loggable(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        if (c >= 0x20 && c != 0x7f) out += char(c);
    return out.substr(0, 42);
}

// One error-log record per refusal; never the password.
void logRefusal(const std::string& typedId, const std::string& reason) {
    LOG2DBF(xb::Value(xb::T("Anmeldung abgelehnt: \"") + loggable(typedId) + "\" (" + reason + "), Arbeitsplatz " +
                      xb::alltrim(c_HwID)),
            xb::Value(1), xb::Value(c_AppID));
}

// ---- Program-wide variables by name ---------------------------------------------
// zErlaubt reads the logged-in user's string by name: while the candidate's
// rights are tested it stands there, and the former one is put back unless
// the login completes.
class CandidateRights {
public:
    explicit CandidateRights(const std::string& rights) {
        had_ = xb::getPublic("vUserZR", old_);
        xb::putPublic("vUserZR", xb::Value(rights));
    }
    ~CandidateRights() {
        if (!keep_) xb::putPublic("vUserZR", had_ ? old_ : xb::Value(std::string()));
    }
    void keep() { keep_ = true; }

private:
    xb::Value old_;
    bool had_ = false;
    bool keep_ = false;
};

double fieldNum(const char* name) {
    xb::Value v = dbe::fieldGet(name);
    return v.isNum() ? v.num() : 0;
}

std::string fieldText(const char* name) {
    xb::Value v = dbe::fieldGet(name);
    return v.isText() ? v.str() : std::string();
}

bool fieldLogical(const char* name) {
    xb::Value v = dbe::fieldGet(name);
    return v.isLogical() && v.logical();
}

// Seeks the entry in the user table: 1 to 4 characters as an id (padded to
// the field), then as a card code; a card code must equal the whole field,
// not only its beginning. The order is left as found.
bool seekUser(const std::string& entry) {
    if (entry.empty()) return false;
    if (entry.size() <= size_t(kIdWidth)) {
        dbe::ordSetFocus(kOrderId);
        if (dbe::DBSEEK(xb::Value(xb::padr(entry, kIdWidth)), false) && xb::rtrim(fieldText("ID")) == entry)
            return true;
    }
    dbe::ordSetFocus(kOrderCard);
    return dbe::DBSEEK(xb::Value(entry), false) && xb::rtrim(fieldText("G")) == entry;
}

// Writes the new password of the current user record; false when the record
// could not be locked.
bool storePassword(const std::string& password) {
    if (!REC_LOCK(5)) return false;
    dbe::fieldPut("C", xb::Value(PWSCOD(password)));
    dbe::fieldPut("LPA", xb::Value(xb::clock().today()));
    DBCU();
    return true;
}

}  // namespace

double loginWaitSeconds() {
    std::lock_guard lock(gMu);
    if (gRefusals == 0) return 0;
    return std::max(0.0, gWaitUntil - clockSeconds());
}

void resetLoginRefusals() {
    std::lock_guard lock(gMu);
    gRefusals = 0;
    gWaitUntil = 0;
}

void setNewPasswordPrompt(NewPasswordPrompt prompt) {
    std::lock_guard lock(gMu);
    gPrompt = std::move(prompt);
}

bool PWOK(int nArea, const std::string& cPW) {
    const int before = dbe::SELECT();
    dbe::DBSELECTAREA(nArea);
    const std::string stored = xb::alltrim(fieldText("C"));
    dbe::DBSELECTAREA(before);
    return PWSCHK(cPW, stored, xPWGKi);
}

bool IDuPWchk(const std::string& cID, const std::string& cPW, int nMode, const std::string& cAppGrp) {
    if (loginWaitSeconds() > 0) return false;

    const int area = dbe::SELECT();
    const int order = dbe::ordSetFocus();
    const std::string entry = xb::alltrim(xb::upper(cID));
    const std::string pw = xb::alltrim(cPW);

    bool found = false, candidate = false, passwordOk = false, ownRights = false, emptyPassword = false;
    std::string id, rights;
    double nr = 0;
    try {
        found = seekUser(entry);
        if (found) {
            id = fieldText("ID");
            nr = fieldNum("B");
            candidate = nr > 0 && id != "////" && fieldLogical("E");
        }
        if (candidate) {
            passwordOk = PWOK(area, pw);
            emptyPassword = xb::alltrim(fieldText("C")).empty();
        }
        if (passwordOk) {
            rights = EUSRZR(area);
            ownRights = rights.substr(0, kIdWidth) == id || id == "SUPV";
        }
    } catch (...) {
        dbe::ordSetFocus(order);
        throw;
    }
    dbe::ordSetFocus(order);

    if (!ownRights) {
        noteRefusal();
        const char* why = !found        ? "unbekannt"
                          : !candidate  ? "gesperrt"
                          : !passwordOk ? "Kennwort falsch"
                                        : "fremde Rechte";
        logRefusal(cID, why);
        return false;
    }

    // The login right (100): level 2 on any workstation, level 1 only on the
    // workstations UW permits. The supervisor's own account is never locked
    // out; a supervisor-equivalent user is tested like everyone else.
    const bool isSupv = id == "SUPV";
    const std::string userCode = UCod(nr);
    CandidateRights candidateRights(rights);
    bool ok = false;
    if (isSupv) {
        zErlaubt(100, 1, xb::Value(nMode == 1));
        ok = true;
    } else if (zErlaubt(100, 2, xb::Value(false))) {
        ok = true;
    } else {
        ok = zErlaubt(100, 1, xb::Value(true)) && HWERLAUBT(userCode, c_HwCod, true);
    }
    if (!ok) {
        logRefusal(cID, "keine Anmeldeberechtigung hier");
        return false;
    }

    // A user without a password sets one before he gets in.
    if (emptyPassword) {
        NewPasswordPrompt prompt;
        {
            std::lock_guard lock(gMu);
            prompt = gPrompt;
        }
        const std::string shownId = xb::rtrim(id);
        std::optional<std::string> fresh =
            prompt ? prompt(shownId) : askNewPassword(gui::parentDialog(gui::SetAppFocus()), shownId);
        if (!fresh) return false;
        if (!storePassword(*fresh)) {
            Fehler(nullptr, llr("IC_ERROR"), llr("LOGINPWNS_I"));
            return false;
        }
    }

    // Every check passed: the new identity replaces the former one at once.
    dbe::DBSELECTAREA(area);
    xb::putPublic("c_UsrNr", xb::Value(nr));
    userKZ = userCode;
    xb::putPublic("Supervisor", xb::Value(isSupv || istSupAeq(rights)));
    candidateRights.keep();
    xb::putPublic("vUserZR", xb::Value(rights));
    xb::putPublic("vUserGZ1", xb::Value(fieldNum("A")));
    xb::putPublic("vUserGZ2", xb::Value(fieldNum("UDH")));
    xb::putPublic("vUserGZ3", xb::Value(fieldNum("UDI")));
    xb::putPublic("vUserGZ4", xb::Value(fieldNum("UDJ")));
    resetLoginRefusals();
    (void)cAppGrp;
    return true;
}

}  // namespace pyx::app
