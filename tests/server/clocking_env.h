#pragma once
// A database of the test cluster made ready for clocking through the
// program, as the clock tests do it on files.
#include <string>
#include <utility>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/zebook.h"
#include "server/server_env.h"
#include "support/seed.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace servertest {

// The clock tests' set-up, on the server: the supervisor clocks (right 5 at
// level 2, default subject 4711), with two subjects of the year.
inline double prepareClocking(const std::string& location, const std::string& year) {
    using namespace pyx;
    auto s = servertest::attach(nullptr, location);
    if (!s) return 0;
    double userNr = 0;
    {
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        pyx::test::Seed seed(location + "/");
        if (seed.supervisorRight(4, '2') && seed.supervisor({{"NR", xb::Value(4711)}, {"DNNR", xb::Value(17)}}))
            userNr = dbe::fieldGet("B").num();
        seed.subjects(year, {{{"NR", xb::Value(4711.0)}, {"BEZ", xb::Value("Assembly")}, {"BZA", xb::Value(1.0)}},
                             {{"NR", xb::Value(4712.0)}, {"BEZ", xb::Value("Wartung")}, {"BZA", xb::Value(1.0)}}});
    }
    servertest::detach(s);
    return userNr;
}

// The time bookings of the year on the server, "A|B" in record order.
inline std::vector<std::string> bookingRows(const std::string& location, const std::string& year) {
    using namespace pyx;
    auto s = servertest::attach(nullptr, location);
    if (!s) return {"<no connection>"};
    std::vector<std::string> out;
    {
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        c_DatP = location + "/";
        int area = 0;
        if (ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) > 0)
            for (int64_t n = 1; n <= dbe::LASTREC(); ++n) {
                dbe::DBGOTO(n);
                out.push_back(dbe::fieldGet("A").str() + "|" + dbe::fieldGet("B").str());
            }
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    servertest::detach(s);
    return out;
}

}  // namespace servertest
