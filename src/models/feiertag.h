#pragma once
// Public holidays by religion from table FT (one row per date and religion
// code; a blank code holds for everybody). A half holiday begins at StartZ;
// its frame ends RahmenD later, on the day's own clock (20:00 + 6:00 is 26:00).
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {

// True when FT in the area (0: the area of alias "FT") has a row for the date
// whose code is blank or the given one. False without an open FT. The
// selected area is kept.
bool Feiertag(xb::Date date, const std::string& religion, int area = 0);

// The holidays of a period, loaded once, asked day by day.
class LbFeiertag {
public:
    // One FT row of the loaded period.
    struct Row {
        xb::Date datum;
        std::string religion;
        std::string name;     // trailing blanks removed
        std::string startZ;   // as stored
        std::string rahmenZ;  // StartZ + RahmenD zero-padded, "" unless StartZ is a time
        int typ = 0;
    };

    LbFeiertag() { init(); }
    LbFeiertag& init();

    // Loads the rows of the period from FT in the area; true when an area
    // with a table was given, whether rows were found or not. Reading none
    // keeps the list loaded before.
    bool lade(int area, xb::Date first, xb::Date last);
    // Sets the day's members for the date and religion, and with
    // followingDay those of the next day (only from the loaded period).
    void finde(xb::Date Datum_, const std::string& Religion_, bool followingDay = true);
    // The day (or with followingDay the next day) is a holiday from its
    // start on: a whole-day holiday from midnight.
    bool pruefe(const std::string& time, bool followingDay = false) const;
    // The time lies in the holiday's frame [start, frame end).
    bool imRahmen(const std::string& time, bool followingDay = false) const;

    bool lIstFeiertag = false;
    std::string cBezeichnung;
    std::string cStartZ;
    std::string cRahmenZ;
    int nLATyp = 1;
    bool lHalberFTg = false;
    bool lFolgIstFeiertag = false;
    std::string cFolgBezeichnung;
    std::string cFolgStartZ;
    std::string cFolgRahmenZ;
    int nFolgLATyp = 1;
    bool lFolgHalberFTg = false;
    xb::Value cargo;

protected:
    std::vector<Row> aFeiertageDerPeriode;
    bool lHatFeiertage = false;

private:
    // Index of the row for the date under the religion rule, from position
    // `from` on; -1 when none.
    int find(xb::Date d, const std::string& religion, size_t from) const;
};

}  // namespace pyx
