// The attendance rows over real tables with the clock set: the status text of
// every kind of day, the fixed columns, who gets a row, and the failure row.
#include <fstream>

#include "attendance/rows.h"
#include "attendance_env.h"
#include "platform/xbase/rtl.h"

namespace pyx {
namespace {

using test::ymd;
using xb::Value;

// The numbers key the subjects created in SetUp. kNameless stands for a subject with an empty
// name, which can be booked or scheduled but gives no text to show.
constexpr double kMontage = 2, kArzt = 3, kUrlaub = 4, kNameless = 5;

// Seeds four subjects and leaves employees, bookings and the clock to each test. The helpers build
// the list anew on every call, so a changed clock or table shows in the next rowOf without further
// steps.
class Rows : public test::AttendanceTest {
protected:
    void SetUp() override {
        AttendanceTest::SetUp();
        // The two location parts "Halle-" and "3" are expected as "Halle3" in the status: the
        // trailing hyphen joins them and is not printed.
        subject({kMontage, "Montage", true, 0, 12, "", "Halle-", "3"});
        subject({kArzt, "Arzt", false, 7, 0, "", "", ""});
        subject({kUrlaub, "Urlaub", false, 5, 0, "U", "", ""});
        subject({kNameless, "", false, 5, 0, "", "", ""});
    }
    std::vector<std::string> rows(xb::Date day, Value override = Value(true)) {
        // The returned array is held in v because the loop below walks the array inside it; it has
        // to live until the last row is copied.
        const Value v = attendance::ErzAnwLi(day, override);
        std::vector<std::string> out;
        for (const Value& r : *v.arr()) out.push_back(r.str());
        return out;
    }
    // The row of the user id (empty when none).
    std::string rowOf(const std::string& id, xb::Date day, Value override = Value(true)) {
        // The id column is four characters wide and padded, so it is trimmed before comparing. The
        // cut starts at 0 and therefore works for rows shorter than four characters too.
        for (const std::string& r : rows(day, override))
            if (xb::alltrim(r.substr(0, 4)) == id) return r;
        return {};
    }
    // rowPart counts from 1: position 32 is index 31, the first character behind the id and name
    // columns.
    static std::string status(const std::string& row) { return attendance::rowPart(row, 32); }
};

TEST_F(Rows, StatusTextsOfBookingsAndAppointments) {
    const xb::Date today = clock.day;  // 12.06.2024
    employee({"OPEN", 10, "Olga", "Offen"});
    book(10, today, "07:30", "", kMontage);
    employee({"DONE", 11, "Dirk", "Fertig"});
    book(11, today, "08:00", "12:00", kMontage);
    employee({"ARZT", 12, "Anton", "Arzt"});
    book(12, today, "07:30", "12:00", kMontage);
    // Two bookings on one day are drawn together: the first start 07:30, the last start 13:00 and
    // the open end of the last one give "07:30..13:00 - ...". The subject and the lead "-->" come
    // from the last booking.
    book(12, today, "13:00", "", kArzt);
    employee({"OLD", 13, "Otto", "Gestern"});
    // An open booking of the day before is not carried over, so today's row for OLD shows a bare
    // "-".
    book(13, ymd(2024, 6, 11), "08:00", "", kMontage);
    employee({"NONE", 14, "Nina", "Niemand"});

    // At 10:00 DONE still counts as present although its end is already entered, since 12:00 lies
    // ahead. The same row changes once the clock has passed that end.
    clock.at(10, 0);
    EXPECT_EQ(status(rowOf("OPEN", today)), "A : 07:30 - ... Montage, Halle3");
    EXPECT_EQ(status(rowOf("DONE", today)), "A : 08:00 - 12:00 Montage, Halle3");
    EXPECT_EQ(status(rowOf("ARZT", today)), "--> 07:30..13:00 - ... Arzt");
    EXPECT_EQ(status(rowOf("OLD", today)), "-");
    // A row without booking or note ends right after the status: 31 characters of fixed columns
    // plus "-" make 32. The size also proves the row exists, as rowOf returns an empty string for
    // a missing one.
    EXPECT_EQ(rowOf("NONE", today).size(), 32u);

    clock.at(12, 30);
    EXPECT_EQ(status(rowOf("DONE", today)), "- : 08:00 - 12:00 " + llr("ANLINIMEFI_I"));
    // Another day: the reference time is midnight, so a closed day is over.
    EXPECT_EQ(status(rowOf("OLD", ymd(2024, 6, 11))), "A : 08:00 - ... Montage, Halle3");
}

TEST_F(Rows, AppointmentsAreLookedUpByTheirEarliestEnd) {
    employee({"VAC", 20, "Vera", "Urlaub"});
    appointment(20, ymd(2024, 3, 1), ymd(2024, 3, 5), kUrlaub);
    employee({"TWO", 21, "Theo", "Zwei"});
    // Both appointments end after 8 March, but the one ending on the 12th comes first in the
    // lookup and has not begun. The other, from the 5th to the 20th, covers the day and is still
    // not reached.
    appointment(21, ymd(2024, 3, 10), ymd(2024, 3, 12), kUrlaub);
    appointment(21, ymd(2024, 3, 5), ymd(2024, 3, 20), kUrlaub);
    employee({"NON", 22, "Nora", "Namenlos"});
    appointment(22, ymd(2024, 3, 1), ymd(2024, 3, 31), kNameless);

    clock.day = ymd(2024, 3, 3);
    EXPECT_EQ(status(rowOf("VAC", clock.day)), "--> Urlaub [ 01.03.24 - 05.03.24 ]");
    // The appointment covers the whole of March, yet its subject has no name, so the row falls
    // back to "-".
    EXPECT_EQ(status(rowOf("NON", clock.day)), "-");
    clock.day = ymd(2024, 3, 8);
    // The one ending on the 12th is examined; it starts after the 8th.
    EXPECT_EQ(status(rowOf("TWO", clock.day)), "-");
    EXPECT_EQ(status(rowOf("VAC", clock.day)), "-");
}

TEST_F(Rows, ColumnsNameCutAndAbsenceNote) {
    const xb::Date today = clock.day;
    employee({"LONG", 30, "Maximilian", "Hohenzollern-Sigmaringen", true, false, 0, "Kur bis Ende Juni"});
    // The last field is the final day of the note. A note that ended yesterday is dropped, while
    // LAST shows that the final day itself still counts.
    employee({"GONE", 31, "Gerd", "Gestern", true, false, 0, "Seminar", ymd(2024, 6, 11)});
    employee({"LAST", 32, "Lena", "Heute", true, false, 0, "Seminar", today});
    employee({"WIDE", 33, "Wim", "Weit", true, false, 0, "Notiz"});
    // Name and location parts add up to 168 characters, to show that a long status does not push
    // the note out of its column.
    subject({40, std::string(48, 'S'), true, 0, 0, "", std::string(60, 'i'), std::string(60, 'j')});
    for (int i = 0; i < 4; ++i) book(33, today, i == 0 ? "06:00" : i == 1 ? "07:00" : i == 2 ? "08:00" : "09:00",
                                    i == 3 ? "" : "06:30", 40);

    const std::string row = rowOf("LONG", today);
    // Four characters of id, twenty of surname and four of first name, each followed by a blank,
    // make the 31 characters before the status.
    EXPECT_EQ(row.substr(0, 31), "LONG Hohenzollern-Sigmari Maxi ");
    EXPECT_EQ(row.substr(31, 1), "-");
    EXPECT_EQ(attendance::rowPart(row, 411), "Kur bis Ende Juni");
    EXPECT_EQ(row.size(), 410u + std::string("Kur bis Ende Juni").size());
    EXPECT_EQ(rowOf("GONE", today).size(), 32u);
    EXPECT_EQ(attendance::rowPart(rowOf("LAST", today), 411), "Seminar");

    const std::string wide = rowOf("WIDE", today);
    // Of the four bookings just the first and last start appear; 07:00 and 08:00 leave no trace in
    // the text.
    EXPECT_EQ(attendance::rowPart(wide, 32, 23), "A : 06:00..09:00 - ... ");
    EXPECT_EQ(attendance::rowPart(wide, 411), "Notiz");
}

TEST_F(Rows, WhoGetsARow) {
    // ANNA (7) is logged in; BERT is below her, CARL below BERT; DORA not.
    employee({"ANNA", 7, "Anna", "Berg"});
    employee({"BERT", 8, "Bert", "Unter", true, false, 7});
    employee({"CARL", 9, "Carl", "Ganzunten", true, false, 8});
    employee({"DORA", 10, "Dora", "Daneben"});
    // Inactive (INAK) and hidden (HIDE) employees get no row, not even when the override opens the
    // list to everybody.
    employee({"INAK", 11, "Ina", "Inaktiv", false});
    employee({"HIDE", 12, "Hugo", "Versteckt", true, true});
    auto ids = [&](Value override) {
        std::vector<std::string> out;
        for (const std::string& r : rows(clock.day, override)) out.push_back(xb::alltrim(r.substr(0, 4)));
        return out;
    };
    EXPECT_EQ(ids(Value(true)), (std::vector<std::string>{"ANNA", "BERT", "CARL", "DORA"}));
    // With false the list holds the user and the people below, followed down more than one level:
    // CARL reports to BERT, who reports to ANNA.
    EXPECT_EQ(ids(Value(false)), (std::vector<std::string>{"ANNA", "BERT", "CARL"}));
    // No override: right 21 at level 2 decides.
    EXPECT_EQ(ids(Value()), (std::vector<std::string>{"ANNA", "BERT", "CARL"}));
    // The override stays unset here, so the wider list can come from the changed rights alone.
    xb::setPublic("vUserZR", Value(test::rightsOf("ANNA", {{21, '2'}})));
    EXPECT_EQ(ids(Value()), (std::vector<std::string>{"ANNA", "BERT", "CARL", "DORA"}));
}

TEST_F(Rows, AnUnreadableTableGivesTheFailureRowAndLeavesNothingOpen) {
    employee({"ANNA", 7, "Anna", "Berg"});
    dbe::DBSELECTAREA("SE");
    dbe::DBCLOSEAREA();
    {
        // Truncating replaces the table by a few bytes that form no table header. The enclosing
        // block closes the stream, so the text is on disk before the list is built.
        std::ofstream f(dir + "QVB2024.DBF", std::ios::binary | std::ios::trunc);
        f << "not a table";
    }
    test::Boxes boxes;
    dbe::DBSELECTAREA("BZ");
    // The selected work area is noted because the list must hand it back unchanged, on the failure
    // path as well.
    const int before = dbe::SELECT();
    const Value v = attendance::ErzAnwLi(clock.day, Value(true));
    // This has to stop the test when it fails, since the next line reads the first element.
    ASSERT_EQ(v.arr()->size(), 1u);
    EXPECT_EQ((*v.arr())[0].str(), "!");
    EXPECT_FALSE(ownAreasOpen());
    EXPECT_EQ(dbe::SELECT(), before);
}

TEST_F(Rows, StatusPictures) {
    struct Case {
        const char* status;
        // Present gives 41, left 42 and an absence subject 43. Whatever matches none of these
        // leads, including an empty text and the failure row "!", gives 44.
        int bitmap;
    } cases[] = {{"A .", 41}, {"A :", 41}, {"-->", 43}, {"- :", 42}, {"-  ", 44}, {"-", 44}, {"", 44}, {"!", 44}};
    for (const Case& c : cases) EXPECT_EQ(attendance::AnwStat(c.status), c.bitmap) << c.status;
}

// The filter both the window and the restriction dialog narrow by: the rows
// kept in their order, or all of them when none would remain.
TEST(NarrowRows, KeepsTheAcceptedRowsOrAllWhenNoneRemain) {
    auto present = [](const std::string& r) { return attendance::rowPart(r, attendance::kStatusPos, 1) == "A"; };
    // The status position counts from 1, so one blank fewer puts the next character exactly on it.
    const std::string pad(attendance::kStatusPos - 1, ' ');
    const Value a1(pad + "A ."), a2(pad + "A :"), out(pad + "-  ");
    struct Case {
        const char* what;
        xb::Array rows;
        // The expected return value tells whether the filter was applied, not whether rows were
        // lost: with every row accepted it is true and the array stays the same.
        bool narrowed;
        xb::Array after;
    };
    const Case cases[] = {
        {"some kept, in their order", {a1, out, a2, out}, true, {a1, a2}},
        {"all kept", {a1, a2}, true, {a1, a2}},
        {"none kept", {out, out}, false, {out, out}},
        {"no rows", {}, false, {}},
        {"a row that is no text is no present one", {Value(1.0), a1}, true, {a1}},
    };
    for (const Case& c : cases) {
        // narrowRows changes the array in place, so it works on a copy and the constant case stays
        // intact.
        xb::Array rows = c.rows;
        EXPECT_EQ(attendance::narrowRows(rows, present), c.narrowed) << c.what;
        ASSERT_EQ(rows.size(), c.after.size()) << c.what;
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].str(), c.after[i].str()) << c.what << " " << i;
    }
}

}  // namespace
}  // namespace pyx
