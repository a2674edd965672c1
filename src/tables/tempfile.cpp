// Temporary tables: created from a field list with the local DBF driver,
// erased with their own files when closed.
#include "platform/dbe/dbe.h"
#include "platform/xbase/error.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {

const char* const kDriver = "DBFNTX";

// The files a temporary table of that base owns: its data and memo file, the
// index file named after the base, and the index files named base + digit
// that belong to no table of that name (base + "1" may be a table of its own,
// made when this name could not be created).
void eraseOwnFiles(const std::string& base) {
    detail::eraseFile(base + ".DBF");
    detail::eraseFile(base + c_ExtT);
    detail::eraseFile(base + c_ExtI);
    for (char digit = '1'; digit <= '9'; ++digit) {
        const std::string other = base + digit;
        if (!detail::fileExists(other + ".DBF")) detail::eraseFile(other + c_ExtI);
    }
}

// A temporary table's name is built from the temporary directory, a user id
// and a suffix: no part of it may step up a directory, and its last part
// must be a plain base name.
bool validName(const std::string& base) {
    size_t start = 0;
    while (start <= base.size()) {
        const size_t sep = base.find_first_of("/\\", start);
        const size_t end = sep == std::string::npos ? base.size() : sep;
        if (base.compare(start, end - start, "..") == 0) return false;
        if (sep == std::string::npos) return detail::validBase(base.substr(start));
        start = sep + 1;
    }
    return false;
}

}  // namespace

bool TF_USE(bool lOpen, std::string& cFile, Ref<int> nArea, Ref<std::string> cAlias,
            const Structure& aStruct) {
    if (!lOpen) {
        const auto& area = nArea.in();
        if (area && *area > 0) dbe::DBSELECTAREA(*area);
        dbe::DBCLOSEAREA();
        const std::string base = detail::withoutExt(cFile);
        if (!base.empty() && base.back() != '/' && base.back() != '\\' && validName(base))
            eraseOwnFiles(base);
        return false;
    }

    if (!validName(cFile)) return false;

    const auto& area = nArea.in();
    const bool reuse = area && *area > 0;
    if (reuse) {
        dbe::DBSELECTAREA(*area);
        dbe::DBCLOSEAREA();
    }
    std::string name = cFile;
    bool created = false;
    for (int pass = 0; pass < 9;) {
        created = xb::guarded(
            [&] {
                dbe::DBCREATE(name + ".DBF", aStruct, kDriver);
                return true;
            },
            [](const xb::XbError&) { return false; });
        if (created) break;
        ++pass;
        name = cFile + char('0' + pass);
    }
    if (!created) return false;

    const auto& alias = cAlias.in();
    dbe::DBUSEAREA(!reuse, kDriver, name + ".DBF", alias ? *alias : std::string(), false, false);
    cFile = name + ".DBF";
    const bool result = !dbe::NETERR();
    if (result) {
        nArea.set(dbe::SELECT());
        cAlias.set(dbe::ALIAS());
    }
    return result;
}

}  // namespace pyx
