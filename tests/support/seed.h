#pragma once
// Fills a data directory made by pyxsetup before a test starts the program
// on it: the supervisor's record, subjects and closed bookings of a year, the
// year's appointment table. Each call returns false when a table does not
// open or a record does not lock, so a test can ASSERT on it.
#include <string>
#include <utility>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/evaluation.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "tables/store.h"

namespace pyx::test {

using SeedFields = std::vector<std::pair<const char*, xb::Value>>;

struct SeedBooking {
    double user;
    xb::Date day;
    const char *start, *end;
    double subject;
};

class Seed {
public:
    // Opens the directory shared, as the program will.
    explicit Seed(const std::string& data) {
        c_DatP = data;
        exclusiv = false;
        xb::compile("1");
        records::registerPackFunctions();
    }
    // Closes every table, so the program finds nothing held.
    ~Seed() {
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    Seed(const Seed&) = delete;
    Seed& operator=(const Seed&) = delete;

    // Writes fields of a user's record; leaves the user table selected on it.
    bool user(const std::string& id, const SeedFields& fields) {
        if (UD_USE(true) <= 0) return false;
        dbe::ordSetFocus(1);
        if (!dbe::DBSEEK(xb::Value(id), false) || !dbe::RLOCK()) return false;
        put(fields);
        DBCU();
        return true;
    }
    bool supervisor(const SeedFields& fields) { return user("SUPV", fields); }

    // Sets one right of a user (0-based in his decoded rights) to the level
    // given.
    bool userRight(const std::string& id, size_t index, char level) {
        if (UD_USE(true) <= 0) return false;
        dbe::ordSetFocus(1);
        if (!dbe::DBSEEK(xb::Value(id), false) || !dbe::RLOCK()) return false;
        std::string rights;
        const std::string coded = dbe::fieldGet("D").str();
        for (size_t i = 0; i < coded.size(); i += 10)
            rights += PWDEC(coded.substr(i, 10), STE(id, 1), STE(id, 2));
        if (index >= rights.size()) return false;
        rights[index] = level;
        std::string recoded;
        for (size_t i = 0; i < rights.size(); i += 10)
            recoded += PWCOD(rights.substr(i, 10), STE(id, 1), STE(id, 2));
        dbe::fieldPut("D", xb::Value(recoded));
        DBCU();
        return true;
    }
    bool supervisorRight(size_t index, char level) { return userRight("SUPV", index, level); }

    // Appends one record to the selected table.
    static bool append(const SeedFields& fields) {
        if (!ADD_REC(1)) return false;
        put(fields);
        DBCU();
        return true;
    }

    // Subjects of the year; each row needs "NR", its packed "BZI" is added.
    bool subjects(const std::string& year, const std::vector<SeedFields>& rows) {
        int area = 0;
        if (BZ_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}) <= 0) return false;
        for (const SeedFields& row : rows) {
            SeedFields all = row;
            for (const auto& [name, value] : row)
                if (std::string(name) == "NR") all.emplace_back("BZI", xb::Value(CODBEZNR(value.num())));
            if (!append(all)) return false;
        }
        return true;
    }

    // Bookings of the year through the booking writer, each committed.
    bool bookings(const std::string& year, const std::vector<SeedBooking>& rows) {
        int area = 0;
        if (ZE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}) <= 0) return false;
        for (const SeedBooking& b : rows) {
            if (!ERZEUGZE(0)) return false;
            if (!ZE_WRREC(true, {xb::Value(UCod(b.user)), xb::Value(b.day), xb::Value(b.start), xb::Value(b.end),
                                 xb::Value(b.subject)}))
                return false;
            dbe::DBCOMMIT();
            dbe::DBUNLOCK();
        }
        return true;
    }

    // What the employee form offers beside the subjects: the working-time
    // model "001, Normal", the leave kind 1 "Standard" and the user groups
    // "Alle" and "Lager".
    bool employeeFormChoices() {
        int area = 0;
        if (MO_USE(true, {.nArea = &area}) <= 0 || !append({{"MNR", xb::Value("001")}, {"MODELL", xb::Value("Normal")}}))
            return false;
        if (UA_USE(true, {.nArea = &area}) <= 0 ||
            !append({{"UANR", xb::Value(1)}, {"URLANSPART", xb::Value("Standard")}}))
            return false;
        if (GR_USE(true, {.nArea = &area}) <= 0) return false;
        return SpeiGrpn8(xb::Value::array({xb::Value("Alle"), xb::Value("Lager")}), area);
    }

    // The year's appointment table, made when missing.
    bool appointments(const std::string& year) {
        int area = 0;
        return SE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}) > 0;
    }

    // The stored settings text PYX.INI.
    bool settingsText(const std::string& text) {
        int area = 0;
        if (IN_USE(true, {.lCreate = true, .nArea = &area}) <= 0) return false;
        return append({{"IID", xb::Value("PYX.INI")}, {"IName", xb::Value("PYX.INI")}, {"IInhalt", xb::Value(text)}});
    }

    // Fields of the system-parameter record (the options' technical page,
    // e.g. "DisTime", the seconds a timed window stays).
    bool systemParameters(const SeedFields& fields) {
        int area = 0;
        if (NV_USE(true, {.nArea = &area}) <= 0) return false;
        dbe::DBGOTOP();
        if (dbe::Eof()) return append(fields);
        if (!dbe::RLOCK()) return false;
        put(fields);
        DBCU();
        return true;
    }

private:
    static void put(const SeedFields& fields) {
        for (const auto& [name, value] : fields) dbe::fieldPut(name, value);
    }
};

}  // namespace pyx::test
