/*
 * Decides whether a user ID may be stored and turns failed checks into refusals the form can show.
 * The character rule is the base: the rule for new IDs builds on it, and the import applies it
 * directly. The duplicate test looks in the user table and restores its position, while the number
 * and lock checks only judge results the caller passes in. An empty optional means the save may go
 * on.
 */
#include "users/userrules.h"

#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"

namespace pyx::users {

bool userIdCharsOk(const std::string& cID) {
    // The cast matters where char is signed: bytes from 0x80 up, such as umlauts, would otherwise
    // be negative and fail as control characters.
    for (char c : cID)
        if (c == ',' || c == '\'' || c == '"' || c == '/' || static_cast<unsigned char>(c) < ' ') return false;
    return !xb::alltrim(cID).empty();
}

bool userIdAcceptable(const std::string& cID) {
    const std::string id = xb::alltrim(cID);
    if (id.size() < 4 || !userIdCharsOk(cID)) return false;
    // The numeric value of the fourth character of the id as typed.
    const char c = cID.size() >= 4 ? cID[3] : ' ';
    // "MEA1" is refused, "MEA0" and "MEAN" pass.
    return !(c >= '1' && c <= '9');
}

bool USRDOPID(const std::string& cID, int nArea) {
    const int before = dbe::SELECT();
    if (nArea > 0) dbe::DBSELECTAREA(nArea);
    const int order = dbe::ordSetFocus(1);
    const int64_t rec = dbe::RECNO();
    bool r = false;
    if (dbe::DBSEEK(xb::Value(cID))) {
        if (dbe::RECNO() != rec) {
            r = true;
        } else {
            // The seek stopped on the current record itself, so another holder of the same ID
            // would follow directly in this order.
            dbe::DBSKIP(1);
            const xb::Value id = dbe::fieldGet("ID");
            r = !dbe::Eof() && (id.isText() ? id.str() : std::string()) == xb::padr(cID, 4);
        }
    }
    dbe::ordSetFocus(order);
    dbe::DBGOTO(rec);
    dbe::DBSELECTAREA(before);
    return r;
}

std::optional<UserRefusal> userIdRefusal(const std::string& typed) {
    if (userIdAcceptable(typed)) return std::nullopt;
    return UserRefusal{UserCheck::idIncomplete, textKey("UDSDIDUNVOLL"), UserField::id};
}

std::optional<UserRefusal> userIdTakenRefusal(int area, const std::string& typed) {
    if (!USRDOPID(typed, area)) return std::nullopt;
    return UserRefusal{UserCheck::idTaken, textKey("UDSDIDDOPP"), UserField::id};
}

std::optional<UserRefusal> userNumberRefusal(double number, bool locked) {
    // Comes first because the caller tries no lock without a number and then passes locked as
    // false.
    if (number <= 0) return UserRefusal{UserCheck::noNumber, textKey("UDSDDANISPE"), UserField::record};
    if (!locked) return UserRefusal{UserCheck::newNotLocked, textKey("UDSDDANISPE"), UserField::record};
    return std::nullopt;
}

std::optional<UserRefusal> userLockRefusal(bool locked) {
    if (locked) return std::nullopt;
    return UserRefusal{UserCheck::recordBusy, textKey("IC_DASBEARB"), UserField::record};
}

}  // namespace pyx::users
