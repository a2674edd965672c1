#pragma once
// The program's language of a data directory made by pyxsetup: a [START]
// line before what PYX.INI holds, as an installer of that language writes it.
#include <string>

#include "platform/dbe/dbe.h"
#include "print/filestore.h"
#include "tables/globals.h"

namespace pyx::test {

// Call before the program starts on the directory; false when PYX.INI
// cannot be written.
inline bool installLanguage(const std::string& data, const std::string& code) {
    c_DatP = data;
    std::string ini;
    IN_READ("PYX.INI", ini);
    const bool saved = IN_SAVE("PYX.INI", "[START]\r\nxLng := \"" + code + "\"\r\n\r\n" + ini, "PYX.INI");
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return saved;
}

}  // namespace pyx::test
