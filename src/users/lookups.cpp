/*
 * Reads names, IDs, numbers, periods and group bits from user records, builds and decodes change
 * stamps, and translates employer names and numbers. UsrName, ZEIGUSR and MitgldUG read the record
 * their area stands on and move nothing, so the caller must have positioned it. The functions that
 * seek hold a KeepSelection and select the area first; except for EUNR they also seek back to the
 * record they started from. CODAEPTK joins the parts that DECAEPTK cuts apart by fixed positions,
 * so the two must change together. The employer functions work on the array alone.
 */
#include "users/lookups.h"

#include <cmath>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "users/selection.h"

namespace pyx::users {

namespace {

// A positive number is taken as it is; otherwise the alias decides. Callers treat a result of 0 or
// less as no area and return their empty answer.
int areaOrAlias(int nArea, const char* alias) { return nArea > 0 ? nArea : dbe::SELECT(alias); }

std::string numText(double v) { return xb::alltrim(xb::str(v, 10, 0)); }

}  // namespace

std::string UsrName(int nArea, int nMode, bool lFirstNameFirst) {
    dbe::WorkArea& w = nArea > 0 ? dbe::workspace().area(nArea) : dbe::workspace().area();
    const std::string name = xb::alltrim(w.get("NAME").str());
    const std::string first = xb::alltrim(w.get("VORNAME").str());
    // A missing half of the name leaves no stray blank behind.
    std::string s = lFirstNameFirst ? first + " " + name : name + " " + first;
    // With one half empty the sum is just the other half, without the joining blank.
    if (first.empty() || name.empty()) s = first + name;
    // Never returns an empty text: with both halves blank the result starts with one blank, and
    // sep below stays empty, so mode 1 gives " " + ID.
    if (s.empty()) s = " ";
    const std::string sep = xb::alltrim(s).empty() ? "" : ", ";
    switch (nMode) {
        case 1: s += sep + w.get("ID").str(); break;
        case 2:
            // Without a personnel number the name stands alone, not as "Name, 0".
            if (w.get("DNNR").num() != 0) s += sep + numText(w.get("DNNR").num());
            break;
        case 3: s += sep + numText(w.get("DNNR").num()) + "/" + w.get("ID").str(); break;
        default: break;
    }
    return s;
}

std::string EUID(double nUserNr, int nArea) {
    dbe::KeepSelection sel;
    std::string id(4, ' ');
    const int area = areaOrAlias(nArea, "UD");
    if (area <= 0) return id;
    dbe::DBSELECTAREA(area);
    const int order = dbe::ordSetFocus();
    const xb::Value before = dbe::fieldGet("B");
    dbe::ordSetFocus(2);
    if (dbe::DBSEEK(xb::Value(nUserNr))) id = dbe::fieldGet("ID").str();
    // Sought while order 2 is still set, because the saved value is a user number; only then does
    // the old order return.
    dbe::DBSEEK(before);
    dbe::ordSetFocus(order);
    return id;
}

double EUNR(int nArea, const std::string& cID) {
    dbe::KeepSelection sel;
    const int area = areaOrAlias(nArea, "UD");
    if (area <= 0) return 0;
    dbe::DBSELECTAREA(area);
    return UsrSuchM(US_ID, xb::Value(cID), true) ? dbe::fieldGet("B").num() : 0;
}

std::string EUSRPW(const std::string& cID, int nArea) {
    dbe::KeepSelection sel;
    const int area = areaOrAlias(nArea, "UD");
    if (area <= 0) return {};
    dbe::DBSELECTAREA(area);
    const int order = dbe::ordSetFocus();
    const xb::Value before = dbe::fieldGet("ID");
    // Order 1 is sought by ID, so the saved ID has to be sought back before the order is reset.
    dbe::ordSetFocus(1);
    std::string pw;
    if (dbe::DBSEEK(xb::Value(cID))) pw = xb::alltrim(dbe::fieldGet("C").str());
    dbe::DBSEEK(before);
    dbe::ordSetFocus(order);
    return pw;
}

bool ZEIGUSR(int nArea, xb::Date dFrom, xb::Date dTo) {
    dbe::WorkArea& w = nArea > 0 ? dbe::workspace().area(nArea) : dbe::workspace().area();
    // Both comparisons are strict: with E set, an entry on dTo itself does not count, and without
    // it a leaving date equal to dFrom does not. An empty entry date shows the user, an empty
    // leaving date hides him.
    if (w.get("E").logical()) {
        const xb::Date entry = w.get("ETE").date();
        return entry.empty() || entry < dTo;
    }
    const xb::Date leave = w.get("ATD").date();
    return !leave.empty() && leave > dFrom;
}

bool MitgldUG(int nGroup, int nArea) {
    if (nGroup < 1 || nGroup > 128) return false;
    const int area = areaOrAlias(nArea, "UD");
    if (area <= 0) return false;
    static const char* const words[4] = {"A", "UDH", "UDI", "UDJ"};
    // Each field holds 32 groups, the lowest number in the highest bit. Group 40: k = 1 (UDH), p =
    // 8, bit = 2^24; group 32 is bit 2^0 of A, group 33 bit 2^31 of UDH.
    const int k = (nGroup - 1) / 32;
    const int p = nGroup - 32 * k;
    const double bit = std::ldexp(1.0, 32 - p);
    return VYKNUMAND(dbe::workspace().area(area).get(words[k]).num(), bit) > 0;
}

std::string CODAEPTK() {
    // One reading: when midnight passes between the two parts, read again.
    xb::Clock& c = xb::clock();
    double secs = c.secondsSinceMidnight();
    xb::Date day = c.today();
    const double after = c.secondsSinceMidnight();
    // A smaller second reading means that the day changed in between; the new date is then paired
    // with the later seconds.
    if (after < secs) {
        day = c.today();
        secs = after;
    }
    const int s = int(secs);
    char hhmm[8];
    std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", (s / 3600) % 24, (s / 60) % 60);
    return userKZ + DCOD(day) + ZCOD(hhmm).value_or("  ");
}

std::string DECAEPTK(const std::string& cStamp, int nArea, bool lWithName) {
    dbe::KeepSelection sel;
    const int area = areaOrAlias(nArea, "UD");
    if (area <= 0) return "???";
    dbe::DBSELECTAREA(area);
    const xb::Value before = dbe::fieldGet("B");
    // Padded to 9 so that the cuts below (3 user, 4 date, 2 time) stay within the text even for a
    // short or empty stamp.
    const std::string stamp = xb::padr(cStamp, 9);
    std::string who = "???";
    if (UsrSuchM(US_USERNR, xb::Value(double(Udec(stamp.substr(0, 3)))), true))
        who = lWithName ? UsrName(area, 1) : dbe::fieldGet("ID").str();
    const std::string s = who + " " + xb::dtoc(DDEC(stamp.substr(3, 4))) + " " + ZDEC(stamp.substr(7, 2));
    // Moves the record back, so who has to be complete before this.
    UsrSuchM(US_USERNR, before, true);
    return s;
}

double DgNr(const std::string& cDG, const xb::Value& aDG) {
    if (!aDG.isArray()) return 0;
    const std::string want = xb::upper(xb::alltrim(cDG));
    for (const xb::Value& row : *aDG.arr()) {
        // Rows that are no arrays or have fewer than two elements are passed over; the first
        // matching row wins.
        if (!row.isArray() || row.arr()->size() < 2) continue;
        const xb::Value& name = (*row.arr())[0];
        if (name.isText() && xb::upper(name.str()) == want) return (*row.arr())[1].num();
    }
    return 0;
}

std::string Dienstgeber(double nDG, const xb::Value& aDG) {
    if (!aDG.isArray()) return {};
    for (const xb::Value& row : *aDG.arr()) {
        if (!row.isArray() || row.arr()->size() < 2) continue;
        const xb::Value& nr = (*row.arr())[1];
        if (nr.isNum() && nr.num() == nDG) return (*row.arr())[0].isText() ? (*row.arr())[0].str() : "";
    }
    return {};
}

}  // namespace pyx::users
