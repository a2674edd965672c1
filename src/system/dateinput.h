#pragma once
// DatumInt: what a user types into a date field, turned into a date. It knows
// the layout of the date format and the short words a user may type instead
// of a date ("h" today, "vl" the last day of the previous month, "nfr" next
// week's Friday, ...). Today comes from the run time's clock.
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx {

class DatumInt {
public:
    // Every argument may be omitted: a format that is not text leaves the
    // thread's date format as it is (a text becomes the thread's format); a list
    // that is not an array of all its texts (8 short words, 7 weekday names
    // Monday first, 4 direction letters) takes the built-in words.
    explicit DatumInt(const xb::Value& format = {}, const xb::Value& shortWords = {},
                      const xb::Value& weekdays = {}, const xb::Value& directions = {});
    DatumInt& init(const xb::Value& format = {}, const xb::Value& shortWords = {},
                   const xb::Value& weekdays = {}, const xb::Value& directions = {});

    // The three parts in the order of the date format, divided by cSep; nothing
    // is filled up, trimmed or checked.
    std::string mkStr(std::string_view d, std::string_view m, std::string_view y) const;
    // The strict conversion: a date in the date format, or six or eight digits.
    // The empty date when the text is empty or holds no date.
    xb::Date c2d(std::string_view text) const;
    // The forgiving conversion: also relative words and incomplete dates, whose
    // missing parts come from today. Empty text and unknown words give today.
    xb::Date xc2d(std::string_view text) const;

    int nDPos = 0;
    int nMPos = 0;
    int nYPos = 0;
    bool lLong = false;
    std::string cSep;
    xb::Value cargo;

private:
    enum Part { D, M, Y };
    void order(Part out[3]) const;
    xb::Date digitsWithoutSeparator(const std::string& t) const;
    xb::Date withSeparators(const std::string& t) const;

    std::string onlySep;
    std::string cHeute, cMorgen, c1UebMor, cGestern, c1Vorges, c1Letztr;
    std::string cVorvor, cVorig, cNaechs, cUebNae;
    std::string cVorVorE, cVorVorL, cVorigeE, cVorigeL, cNaechsE, cNaechsL, cUebernE, cUebernL;
    std::string cMo, cDi, cMi, cDo, cFr, cSa, cSo;
};

}  // namespace pyx
