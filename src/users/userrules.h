#pragma once
// The checks of one save of the user form, apart from the form that shows
// their refusals: each takes the values typed (the table where it must look,
// the outcome of a lock the save tried) and gives a refusal, or nothing when
// the save may go on. No window and no box here; USRSPEICHERN in
// userform_save.cpp shows what these return.
#include <optional>
#include <string>

namespace pyx::users {

// What of the user form a refusal is about.
enum class UserField {
    id,      // the id field
    record,  // the user record as a whole
};

// Which check refused; the form picks its box by it.
enum class UserCheck {
    idIncomplete,  // a new id too short, with a digit 1 to 9 fourth, or a character ids cannot carry
    idTaken,       // another user has the id
    noNumber,      // the counter handed out no user number for a new user
    newNotLocked,  // a new user's record could not be locked for its first save
    recordBusy,    // the record could not be locked: another workstation holds it
};

struct UserRefusal {
    UserCheck check;
    std::string key;  // text key of the message
    UserField field;
    bool operator==(const UserRefusal&) const = default;
};

// True when an id may be stored: not empty, and none of "," "'" '"' (a
// criterion lists ids between quotes, separated by commas), "/" (the system
// record's) or a control character. The form and the import both keep it.
bool userIdCharsOk(const std::string& cID);

// The id rule of a new user: four characters without the outer blanks, the
// fourth not a digit 1 to 9, none that userIdCharsOk refuses.
bool userIdAcceptable(const std::string& cID);

// True when a record other than the current one of nArea (0: the selected
// area) carries the id. Order, record and the selected area are put back.
bool USRDOPID(const std::string& cID, int nArea = 0);

// The id typed for a new user, by userIdAcceptable.
std::optional<UserRefusal> userIdRefusal(const std::string& typed);

// The id typed for a new user must be no other user's in the user table of
// area (standing on the new record).
std::optional<UserRefusal> userIdTakenRefusal(int area, const std::string& typed);

// The first save of a new user: the counter handed out number (above 0), and
// then the record was locked. Without a number no lock is tried.
std::optional<UserRefusal> userNumberRefusal(double number, bool locked);

// Every save writes only under the record's lock (and a new user's under the
// system record's too).
std::optional<UserRefusal> userLockRefusal(bool locked);

}  // namespace pyx::users
