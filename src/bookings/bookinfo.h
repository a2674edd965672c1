#pragma once
// Booking-info texts: the free text of a time booking, kept in the
// booking-info table of the booking's user and period (file user id +
// period name). Characters 7-9 of the booking's field B hold the packed
// number (CODBINR) of its text, three blanks when it has none.
//
// Work areas are given as numbers or aliases (xb::Value); the info table's
// area is passed by reference where a routine may open the table. Each
// routine selects again the work area that was selected on entry.
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

// The key of the relation from a booking to its info record.
inline constexpr const char* kBiRelationKey = "substr(B,7,3)";
// The highest info number: as many nines as NR packs digits.
inline constexpr double kLastInfoNr = 999999;

// Opens the info table of the booking's user (alias "BI", never created)
// and reads the booking's text into text (blank-padded as stored; empty when
// the booking has none). The table stays open on the booking's info record
// (or at its end) and infoArea receives its area. False, text unchanged and
// nothing open, when the table could not be opened.
bool BI_LOAD(std::string& text, const xb::Value& userArea, const xb::Value& bookingArea, int& infoArea);

// Stores text (trailing CR/LF removed) for the booking. infoArea 0: the table
// is opened here (created when missing, default alias) and related to the
// booking area. Result 0 nothing stored, 1 stored without a new number (or
// nothing to store), 2 a new record appended (current in the info table; the
// caller writes its NR into the booking). Drawing a new number runs under the
// info table's file lock, so two workstations never draw the same one.
int BI_SAVEAN(const std::string& text, const xb::Value& userArea, const xb::Value& bookingArea, int& infoArea);

// Stores through BI_SAVEAN and writes a new number into the booking; then
// clears the booking area's relations and closes the info table (infoArea
// becomes 0). True when the text was stored and the booking carries its
// number.
bool BI_SAVE(const std::string& text, const xb::Value& userArea, const xb::Value& bookingArea, int& infoArea);

// The base name of a user's info file for a period; empty when the id or the
// period cannot name a file (separator, "..", characters no table name holds).
std::string biFileBase(const std::string& userId, const std::string& periodName);

// The info table of one user through which an export reads texts by number.
class oTbl_BI {
public:
    oTbl_BI() { init(); }
    ~oTbl_BI();
    oTbl_BI(const oTbl_BI&) = delete;
    oTbl_BI& operator=(const oTbl_BI&) = delete;

    bool offen = false;          // an info table is open
    std::string UsrID = "    ";  // not used by the methods
    int BI_ = 0;                 // its work area

    oTbl_BI& init();
    // A user id: opens that user's table of the period of date (EPERINAM;
    // no date: PeriName), never created, closing the one held before. No id:
    // closes the table held.
    void use(const std::string& userId = {}, xb::Date date = {});
    // The field (default INFO) of the record with the packed number; the
    // field's empty value when the number is empty or not there; an empty
    // text while no table is open.
    xb::Value read(const std::string& packedNr, const std::string& fieldName = {});
};

namespace bookings {
// Registers the booking-info functions for calls by name.
void registerBookInfo();
}  // namespace bookings

}  // namespace pyx
