#pragma once
// Fixture of the time-booking list tests: the booking fixture moved to the
// period of the list (useListYear of support/booking_tables.h), with the
// list's own layout variables.
#include <map>
#include <string>

#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "records/zebook.h"
#include "support/bookings_env.h"
#include "tables/catalogue.h"

namespace pyx::test {

class ZeitBuTest : public BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        useListYear();
        xb::declarePublic("u_ID", xb::Value(std::string("EMP1")));
        for (const char* v : {"u_ZBu_Pos", "u_ZBu_Gr"})
            xb::declarePublic(v, xb::Value::array({xb::Value(), xb::Value()}));
        xb::declarePublic("u_ZBu_SpBr", xb::Value::array({xb::Value(30), xb::Value(70), xb::Value(40), xb::Value(40),
                                                          xb::Value(200), xb::Value(50), xb::Value(420)}));
    }
};

}  // namespace pyx::test
