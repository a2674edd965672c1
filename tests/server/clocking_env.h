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
        c_DatP = location + "/";
        exclusiv = false;
        records::registerPackFunctions();
        if (UD_USE(true) > 0) {
            dbe::ordSetFocus(1);
            if (dbe::DBSEEK(xb::Value("SUPV"), false) && dbe::RLOCK()) {
                std::string rights;
                const std::string coded = dbe::fieldGet("D").str();
                for (size_t i = 0; i < coded.size(); i += 10)
                    rights += PWDEC(coded.substr(i, 10), STE("SUPV", 1), STE("SUPV", 2));
                rights[4] = '2';
                std::string recoded;
                for (size_t i = 0; i < rights.size(); i += 10)
                    recoded += PWCOD(rights.substr(i, 10), STE("SUPV", 1), STE("SUPV", 2));
                dbe::fieldPut("D", xb::Value(recoded));
                dbe::fieldPut("NR", xb::Value(4711));
                dbe::fieldPut("DNNR", xb::Value(17));
                userNr = dbe::fieldGet("B").num();
                DBCU();
            }
        }
        int area = 0;
        if (BZ_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}) > 0)
            for (auto [nr, name] : {std::pair{4711.0, "Assembly"}, std::pair{4712.0, "Wartung"}}) {
                if (!ADD_REC(1)) break;
                dbe::fieldPut("NR", xb::Value(nr));
                dbe::fieldPut("BEZ", xb::Value(name));
                dbe::fieldPut("BZI", xb::Value(CODBEZNR(nr)));
                dbe::fieldPut("BZA", xb::Value(1.0));
                DBCU();
            }
        dbe::DBCLOSEALL();
        c_DatP.clear();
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
