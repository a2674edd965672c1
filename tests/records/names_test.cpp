// Weekday and month names in the program's language, the month number of a
// name, subject symbols, info texts and the AND of group bit sets.
#include "records/names.h"

#include "booking_env.h"

#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx::test {
namespace {

using xb::Value;

// Adds the run time's standard functions to the booking environment. The expression texts below
// need them, because evalText has to find left, stod and ctod by name.
class Names : public BookingTest {
protected:
    void SetUp() override {
        BookingTest::SetUp();
        xb::registerStandardFunctions();
    }
};

TEST_F(Names, WeekdayAndMonthNamesComeFromTheLanguageLibrary) {
    struct Case {
        xb::Date day;
        const char* weekday;
        const char* month;
    };
    const Case cases[] = {
        {ymd(2024, 3, 17), "Sonntag", "März"},     {ymd(2024, 1, 1), "Montag", "Januar"},
        {ymd(2024, 2, 27), "Dienstag", "Februar"}, {ymd(2024, 4, 10), "Mittwoch", "April"},
        {ymd(2024, 5, 30), "Donnerstag", "Mai"},   {ymd(2024, 6, 14), "Freitag", "Juni"},
        {ymd(2024, 7, 6), "Samstag", "Juli"},      {ymd(2024, 8, 1), "Donnerstag", "August"},
        {ymd(2024, 9, 1), "Sonntag", "September"}, {ymd(2024, 10, 3), "Donnerstag", "Oktober"},
        {ymd(2024, 11, 1), "Freitag", "November"}, {ymd(2024, 12, 31), "Dienstag", "Dezember"},
    };
    for (const Case& c : cases) {
        // Expected names go through xb::T because of the umlaut in März; the pure ASCII names in
        // the later tests are compared as they stand.
        EXPECT_EQ(vykDOW(c.day), xb::T(c.weekday)) << c.weekday;
        EXPECT_EQ(vykMonth(c.day), xb::T(c.month)) << c.month;
    }
    // The column blocks of the booking lists take two letters of the weekday.
    EXPECT_EQ(xb::evalText("left(vykDOW(stod('20240315')),2)").str(), "Fr");
    // The upper-case spelling must find the same function, so lookup by name ignores case.
    EXPECT_EQ(xb::evalText("VYKMONTH(stod('20240315'))").str(), xb::T("März"));
}

TEST_F(Names, TheRunTimesOwnNameStandsInForAMissingText) {
    useLanguage("EN");  // has no IC_MAI
    EXPECT_EQ(vykMonth(ymd(2024, 5, 30)), "May");
    EXPECT_EQ(vykMonth(ymd(2024, 6, 30)), "Juni");
    lang::unloadAll();  // no library at all
    EXPECT_EQ(vykDOW(ymd(2024, 3, 15)), "Friday");
    EXPECT_EQ(vykMonth(ymd(2024, 12, 1)), "December");
}

TEST_F(Names, TheEmptyDateHasNoName) {
    // An empty date must not fall through to the run time's own name; the result is an empty text.
    EXPECT_EQ(vykDOW(xb::Date{}), "");
    EXPECT_EQ(vykMonth(xb::Date{}), "");
    EXPECT_EQ(xb::evalText("vykDOW(ctod(''))").str(), "");
}

TEST_F(Names, MonthNumberOfAMonthName) {
    struct Case {
        std::string name;
        int want;
    };
    // Blanks around the name and its case don't count, the umlaut included, but the whole name
    // must match: "Mär" and "Märze" give 0.
    const Case cases[] = {
        {xb::T("  märz "), 3}, {xb::T("MÄRZ"), 3}, {"januar", 1}, {"Dezember", 12},
        {xb::T("Mär"), 0},     {xb::T("Märze"), 0}, {"", 0},       {"Mai", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(c2Month(c.name), c.want) << c.name;

    // A month the library lacks matches nothing, not even the empty name.
    useLanguage("EN");
    EXPECT_EQ(c2Month("Mai"), 0);
    // A missing text must not be compared as an empty one, or this call would return 5 for May.
    EXPECT_EQ(c2Month(""), 0);
    EXPECT_EQ(c2Month(" juni"), 6);
}

TEST_F(Names, SymbolOfASubject) {
    dbe::DBCREATE(dir + "BZ.DBF", Structure{{"NR", 'N', 8, 0}, {"BEZ", 'C', 48, 0}, {"FZS", 'C', 1, 0}});
    dbe::DBUSEAREA(true, "", dir + "BZ.DBF", "BZ", false);
    const int bz = dbe::SELECT();
    dbe::DBAPPEND();
    dbe::fieldPut("BEZ", Value("Urlaub"));
    // Moves away from BZ, so the next two calls must find the table through their argument, once
    // as an area number and once as an alias.
    dbe::DBSELECTAREA(20);
    // FZS is still blank in the appended record, so the first letter of BEZ stands in: "Urlaub"
    // gives "U".
    EXPECT_EQ(FZSYMBOL(bz), "U");
    EXPECT_EQ(FZSYMBOL("BZ"), "U");
    dbe::DBSELECTAREA(bz);
    dbe::fieldPut("FZS", Value("*"));
    // A filled FZS wins over the name, and a Nil argument means the current area.
    EXPECT_EQ(FZSYMBOL(Value()), "*");
    dbe::fieldPut("FZS", Value(" "));
    dbe::fieldPut("BEZ", Value(""));
    // With both fields blank the result is one blank, not an empty text.
    EXPECT_EQ(FZSYMBOL(bz), " ");
}

TEST_F(Names, InfoTextsJoined) {
    struct Case {
        const char* first;
        const char* second;
        const char* want;
    };
    // Both parts are trimmed. A hyphen at the end of the first is dropped and the parts are joined
    // directly; otherwise one blank goes between them, even when a part is empty. "a - " trims to
    // "a -", loses the hyphen and keeps its inner blank, hence "a b".
    const Case cases[] = {
        {"Montage-", "arbeiten", "Montagearbeiten"},
        {"  Montage-  ", "  arbeiten ", "Montagearbeiten"},
        {"Projekt", "Nord", "Projekt Nord"},
        {" Projekt ", " Nord ", "Projekt Nord"},
        {"", "Nord", " Nord"},
        {"   ", " Nord", " Nord"},
        {"Projekt", "", "Projekt "},
        {"-", "Nord", "Nord"},
        {"a - ", "b", "a b"},  // the hyphen ends the text only after trimming
    };
    for (const Case& c : cases) EXPECT_EQ(INFOSTR(c.first, c.second), c.want) << c.first << "|" << c.second;
}

TEST_F(Names, BitwiseAndOfTwoGroupSets) {
    struct Case {
        double a, b, want;
    };
    // 65535 fills bits 0 to 15 and 65536 is bit 16, so they share nothing. 12.9 with 10 gives 8:
    // 1100 and 1010 have bit 3 in common.
    const Case cases[] = {
        {4294967295.0, 65536, 65536}, {65535, 65536, 0},         {4294967295.0, 4294967295.0, 4294967295.0},
        {0, 4294967295.0, 0},         {2863311530.0, 1431655765.0, 0}, {0xF0F0F0F0u, 0xFF00FF00u, 0xF000F000u},
        {12.9, 10, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(VYKNUMAND(c.a, c.b), c.want) << c.a << " & " << c.b;
    // Outside the 32 bits: the low 32 bits count, a negative number in two's complement.
    EXPECT_EQ(VYKNUMAND(4294967296.0 + 5, 7), 5);
    // -1 has 32 one bits, so the other operand comes back unchanged.
    EXPECT_EQ(VYKNUMAND(-1, 12345), 12345);
}

}  // namespace
}  // namespace pyx::test
