#pragma once
// A template store made anew in a data directory, holding only the settings
// text PYX.INI with the given text, as the program reads it at start.
#include <string>

#include "platform/dbe/dbe.h"
#include "platform/xbase/value.h"

namespace pyx::test {

inline void writeSettingsStore(const std::string& data, const std::string& text) {
    dbe::DBCREATE(data + "QVI.DBF", dbe::Structure{{"IID", 'C', 16, 0},
                                                   {"IName", 'C', 96, 0},
                                                   {"IVersion", 'C', 14, 0},
                                                   {"ID", 'C', 4, 0},
                                                   {"IInhalt", 'M', 10, 0}});
    dbe::DBUSEAREA(true, "", data + "QVI.DBF", "INT", false);
    dbe::DBAPPEND();
    dbe::fieldPut("IID", xb::Value("PYX.INI"));
    dbe::fieldPut("IInhalt", xb::Value(text));
    dbe::DBCOMMIT();
    dbe::DBCLOSEAREA();
}

}  // namespace pyx::test
