#pragma once
// What the program stored in a data directory, read back in the test
// process while the program may still run (the tables opened shared and
// closed again after each read).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx::test {

class Stored {
public:
    Stored(std::string data, std::string year) : data_(std::move(data)), year_(std::move(year)) {}

    // "subject from-to" (yyyymmdd) of every live appointment, sorted.
    std::vector<std::string> appointments() const {
        std::vector<std::string> out;
        read([&] {
            int area = 0;
            if (SE_USE(true, {.cBase = year_, .lCreate = false, .nArea = &area}) > 0)
                forLive([&] {
                    out.push_back(std::to_string(int(TBUBEZNR())) + " " + xb::dtos(TBuAnfDt()) + "-" +
                                  xb::dtos(TBuEndDt()));
                });
        });
        std::sort(out.begin(), out.end());
        return out;
    }
    // "start-end subject" of every live time booking, sorted.
    std::vector<std::string> bookings() const {
        std::vector<std::string> out;
        read([&] {
            int area = 0;
            if (ZE_USE(true, {.cBase = year_, .lCreate = false, .nArea = &area}) > 0)
                forLive([&] { out.push_back(ZBuAnfZAn() + "-" + ZBuEndZAn() + " " + std::to_string(int(ZBUBEZNR()))); });
        });
        std::sort(out.begin(), out.end());
        return out;
    }
    // Every live booking-info text of the user in the year, as stored
    // (trailing blanks removed), in record order.
    std::vector<std::string> infos(const std::string& user) const {
        std::vector<std::string> out;
        read([&] {
            int area = 0;
            if (BI_USE(true, {.cBase = user + year_, .lCreate = false, .nArea = &area}) > 0)
                forLive([&] { out.push_back(xb::rtrim(dbe::fieldGet("INFO").str())); });
        });
        return out;
    }

private:
    template <class F>
    void read(F f) const {
        c_DatP = data_;
        f();
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    template <class F>
    static void forLive(F f) {
        for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
            dbe::DBGOTO(r);
            if (!dbe::Deleted()) f();
        }
    }
    std::string data_, year_;
};

}  // namespace pyx::test
