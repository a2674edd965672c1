// The open protocol of the table families: open shared or exclusively,
// create a missing file, fill a new year file, open or build the indexes.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <random>

#include "platform/dbe/dbe.h"
#include "platform/dbe/files.h"
#include "platform/xbase/atomicfile.h"
#include "platform/xbase/error.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {

std::mutex gCarryMu;
CarryOverFn gCarry[3];

CarryOverFn carryFn(CarryTable t) {
    std::lock_guard lock(gCarryMu);
    return gCarry[int(t)];
}

// A name no other creator uses: base + "~" + pid and a counter, in capitals
// like every file the engine creates.
std::string stagedName(const std::string& cPath, const std::string& base) {
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}();
    char tag[32];
    snprintf(tag, sizeof tag, "~%X%X%X", unsigned(getpid()), salt & 0xfff, counter++);
    return dbe::newFileName(cPath + base + tag + c_ExtD);
}

// Puts the staged file in place. Without replace it never overwrites: when
// another creator was first, false with errno EEXIST.
bool publish(const std::string& staged, const std::string& final, bool replace) {
    if (dbe::onServer(staged)) return dbe::renameServerTable(staged, final, replace);
    if (replace) return ::rename(staged.c_str(), final.c_str()) == 0;
    return xb::renameNoReplace(staged, final);
}

enum class Made { Created, OtherWasFirst, CreateFailed, CarryFailed };

// The memo file the engine makes beside a data file with memo fields.
std::string memoOf(const std::string& dataFile) { return detail::withoutExt(dataFile) + ".DBT"; }

void dropStaged(const std::string& staged) {
    detail::eraseFile(staged);
    detail::eraseFile(memoOf(staged));
}

// Creates the data file under a private name, fills it from the previous
// year when asked, and only then puts it in place, so no other workstation
// sees a half-made file and two creators never replace each other's file.
Made makeFile(const detail::MemberSpec& m, const detail::BaseInfo& base, const std::string& cPath,
              const std::string& cFile, const std::string& cDriver, bool replace) {
    const std::string staged = stagedName(cPath, base.fileBase);
    if (!m.creat(staged, cDriver)) {
        dropStaged(staged);
        return Made::CreateFailed;
    }
    if (m.carries && base.carryWanted) {
        if (auto fn = carryFn(m.carry)) {
            CarryOver job{m.carry, base.period, base.date, cPath, staged, cDriver};
            if (!fn(job)) {
                dropStaged(staged);
                return Made::CarryFailed;
            }
        }
    }
    const std::string final = dbe::newFileName(cFile);
    // A file made anew replaces the old one only while nobody holds it open;
    // holding it exclusively keeps others out until the new one is in place.
    int probe = 0;
    if (replace && detail::fileExists(final)) {
        const bool held = xb::guarded(
            [&] {
                dbe::DBUSEAREA(true, cDriver, final, "", false, false);
                return dbe::NETERR();
            },
            [](const xb::XbError&) { return true; });
        if (held) {
            dropStaged(staged);
            return Made::CreateFailed;
        }
        probe = dbe::SELECT();
    }
    const bool published = publish(staged, final, replace);
    const int err = errno;
    if (probe) {
        dbe::DBSELECTAREA(probe);
        dbe::DBCLOSEAREA();
    }
    errno = err;
    if (published) {
        // A memo file follows its data file, under the same name.
        if (!dbe::onServer(staged) && detail::fileExists(memoOf(staged)))
            ::rename(memoOf(staged).c_str(), dbe::newFileName(memoOf(final)).c_str());
        return Made::Created;
    }
    const bool otherFirst = errno == EEXIST;
    dropStaged(staged);
    return otherFirst ? Made::OtherWasFirst : Made::CreateFailed;
}

}  // namespace

void setCarryOver(CarryTable table, CarryOverFn fn) {
    std::lock_guard lock(gCarryMu);
    gCarry[int(table)] = std::move(fn);
}

namespace detail {

OpenArgs withoutBase(const DateOpenArgs& a) {
    OpenArgs o;
    o.cPath = a.cPath;
    o.cSelect = a.cSelect;
    o.lCreate = a.lCreate;
    o.nArea = a.nArea;
    o.cAlias = a.cAlias;
    o.lExclusive = a.lExclusive;
    o.lRecreate = a.lRecreate;
    o.cDriver = a.cDriver;
    return o;
}

int openMember(const MemberSpec& m, bool lOpen, const BaseInfo& base, const OpenArgs& a) {
    const int previous = dbe::SELECT();
    const int given = a.nArea.in().value_or(AREA_DEFAULT);
    const int nArea = given < 0 ? m.area : given;

    if (!lOpen) {
        dbe::DBSELECTAREA(nArea);
        if (dbe::SELECT() == nArea) dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(previous);
        return 0;
    }

    const std::string cPath = a.cPath ? preparePath(*a.cPath) : withSeparator(c_DatP);
    const bool lAll = !a.cSelect.has_value();
    const std::string cSelect = a.cSelect.value_or("");
    const bool lCreate = a.lCreate.value_or(m.lCreate);
    const std::string cAlias = a.cAlias.in().value_or(m.alias);
    const bool lExclusive = a.lExclusive.value_or(exclusiv);
    const bool lRecreate = a.lRecreate.value_or(false);
    const std::string cDriver = a.cDriver.value_or("");
    dbe::DBSELECTAREA(nArea);

    // A base built from ids or stored fields never leads out of the directory.
    if (!validBase(base.fileBase)) return TOR_NOTOPEN;

    const std::string cFile = cPath + base.fileBase + c_ExtD;
    auto open = [&] { return D_USE(cFile, cAlias, lExclusive, 5, nArea == 0, cDriver); };

    int result = TOR_NOTOPEN;
    bool created = false;
    if (!lRecreate) result = open();
    if ((result < 0 && lCreate) || lRecreate) {
        // The new file replaces whatever this area holds.
        if (lRecreate && nArea > 0) dbe::DBCLOSEAREA();
        const Made made = makeFile(m, base, cPath, cFile, cDriver, lRecreate);
        // The carry-over works in areas of its own.
        dbe::DBSELECTAREA(nArea);
        switch (made) {
            case Made::Created:
            {
                created = true;
                const int r = open();
                result = r == DUSE_OPEN ? TOR_CREATED : r;
                break;
            }
            case Made::OtherWasFirst:
                result = open();
                break;
            case Made::CreateFailed:
                result = TOR_CREATFAIL;
                break;
            case Made::CarryFailed:
                result = TOR_CARRYFAIL;
                break;
        }
    }
    if (result <= 0) return result;

    a.cAlias.set(dbe::ALIAS());
    a.nArea.set(dbe::SELECT());

    if (m.ilist) {
        const IndexList list = m.ilist(base.listBase, cPath, lAll, cSelect);
        if (!list.empty()) {
            // A new file gets its indexes built afresh: index files left
            // over under these names belong to no record of it.
            bool refused = (lRecreate || created) && !I_MAKE(list);
            result = TOR_INDEXFAIL;
            if (!refused && I_USE(list, !cDriver.empty())) result = created ? TOR_CREATED : TOR_OPENED;
        }
    }
    if (result < 1) dbe::DBCLOSEAREA();
    return result;
}

}  // namespace detail

}  // namespace pyx
