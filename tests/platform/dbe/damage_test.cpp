// Damaged and foreign-written files: an index whose pages are damaged is
// rebuilt where the table may be written and named where it may not; a
// table cut short of its count or with an overwritten header is refused with
// its name, one longer than its count read up to it; the headers declare
// code page 850; an index left behind by another program's edit in place is
// rebuilt on open.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/dbe/ntx.h"
#include "support/damage.h"
#include "support/file_times.h"
#include "support/fuse_mount.h"

using namespace dbetest;
using namespace pyx;

namespace {

std::string readAll(const std::string& p) { return test::fileBytes(p); }
void writeAll(const std::string& p, const std::string& s) { test::putFileBytes(p, s); }
using test::damage::rd16;
using test::damage::rd32;

// Moves a file's modification time by seconds.
void shiftTime(const std::string& p, int seconds) { ASSERT_TRUE(test::shiftModificationTime(p, seconds)) << p; }

struct timespec mtime(const std::string& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mtim;
}
bool notBefore(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// Runs a python3 program (an xBase reader and writer that is not ours);
// its standard output.
// The program file goes into dir, so tests side by side keep theirs apart.
std::string python(const std::string& dir, const std::string& program) {
    const std::string file = dir + "reader.py";
    writeAll(file, program);
    std::string out;
    if (FILE* p = ::popen(("/usr/bin/python3 " + file + " 2>&1").c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

class DamageTest : public DbeTest {
protected:
    // 300 records keyed "k000".."k299" in a shuffled order: a tree of a
    // branch root over leaves.
    void makeTable() {
        dbe::DBCREATE(path("T.DBF"), dbe::Structure{{"K", 'C', 6, 0}, {"D", 'D', 8, 0}, {"NO", 'N', 6, 0}});
        dbe::DBUSEAREA(true, "", path("T.DBF"), "", false);
        for (int i = 0; i < 300; ++i) {
            char k[8];
            std::snprintf(k, sizeof k, "k%03d", (i * 7) % 300);
            dbe::DBAPPEND();
            dbe::fieldPut("K", xb::Value(k));
            dbe::fieldPut("NO", xb::Value(i + 1));
        }
        dbe::DBCREATEINDEX(path("T.NTX"), "K");
        dbe::DBCLOSEAREA();
    }
    std::string k() { return dbe::Eof() ? std::string("<eof>") : dbe::fieldGet("K").str().substr(0, 4); }
};

struct IndexDamage {
    const char* name;
    std::function<void(std::string& ntx)> apply;
};

const std::vector<IndexDamage>& indexDamages() {
    namespace d = test::damage;
    static const std::vector<IndexDamage> list = {
        {"root item count", d::rootItemCount},
        {"page pointer", d::pagePointer},
        {"page pointer off the page grid", [](std::string& n) {
             const size_t root = d::ntxRoot(n);
             d::wr32(n, root + d::rd16(n, root + 4), 1500);
         }},
        {"item offset", d::itemOffset},
    };
    return list;
}

TEST_F(DamageTest, AnIndexWithADamagedRootIsRebuiltOnOpenWhereTheTableMayBeWritten) {
    for (const IndexDamage& d : indexDamages()) {
        SCOPED_TRACE(d.name);
        makeTable();
        std::string ntx = readAll(path("T.NTX"));
        ASSERT_EQ(rd16(ntx, rd32(ntx, 4)) > 0, true);
        ASSERT_NE(rd32(ntx, rd32(ntx, 4) + rd16(ntx, rd32(ntx, 4) + 2)), 0u) << "the root is no branch page";
        d.apply(ntx);
        writeAll(path("T.NTX"), ntx);

        dbe::DBUSEAREA(true, "", path("T.DBF"), "", true);
        EXPECT_NO_THROW(dbe::ORDLISTADD(path("T.NTX")));
        EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
        EXPECT_TRUE(dbe::DBSEEK(xb::Value("k123")));
        EXPECT_EQ(dbe::fieldGet("NO").num(), 1 + (123 * 43) % 300);  // 7 * 43 = 301
        dbe::DBGOTOP();
        EXPECT_EQ(k(), "k000");
        dbe::DBCLOSEALL();
    }
}

TEST_F(DamageTest, AnIndexWithADamagedRootThatCannotBeRebuiltIsNamedWithTheDamage) {
    for (const IndexDamage& d : indexDamages()) {
        SCOPED_TRACE(d.name);
        makeTable();
        std::string ntx = readAll(path("T.NTX"));
        d.apply(ntx);
        writeAll(path("T.NTX"), ntx);
        dbe::DBUSEAREA(true, "", path("T.DBF"), "", true, true);  // read-only
        try {
            dbe::ORDLISTADD(path("T.NTX"));
            ADD_FAILURE() << "opened";
        } catch (const xb::XbError& e) {
            EXPECT_EQ(e.genCode, dbe::EG_CORRUPTION);
            EXPECT_EQ(e.filename, path("T.NTX"));
            EXPECT_NE(e.description.find("damaged index file"), std::string::npos) << e.description;
        }
        dbe::DBCLOSEALL();
    }
}

// Below the root: a leaf's item count, a leaf's item offset, keys out of
// order, keys out of reach. A small index is looked at whole on open.
TEST_F(DamageTest, AnIndexDamagedBelowItsRootIsRebuiltOnOpenWhereTheTableMayBeWritten) {
    namespace d = test::damage;
    const std::vector<IndexDamage> leafDamages = {
        {"leaf item count", [](std::string& n) { d::wr16(n, d::rd32(n, d::ntxRoot(n) + d::rd16(n, d::ntxRoot(n) + 2)), 0x7FFF); }},
        {"leaf item offset", [](std::string& n) {
             const size_t leaf = d::rd32(n, d::ntxRoot(n) + d::rd16(n, d::ntxRoot(n) + 2));
             d::wr16(n, leaf + 2, 1020);
         }},
        {"keys out of order", [](std::string& n) {
             const size_t leaf = d::rd32(n, d::ntxRoot(n) + d::rd16(n, d::ntxRoot(n) + 2));
             const size_t item = leaf + d::rd16(n, leaf + 2);
             n.replace(item + 8, 4, "zzzz");  // the first key of the first leaf
         }},
        // A split whose new page never reached the disk: the leaf it halved
        // is sound, its other half out of reach, the header's count as before.
        {"leaf cut to half its keys", [](std::string& n) {
             const size_t leaf = d::rd32(n, d::ntxRoot(n) + d::rd16(n, d::ntxRoot(n) + 2));
             d::wr16(n, leaf, uint16_t(d::rd16(n, leaf) / 2));
         }},
    };
    for (const IndexDamage& dmg : leafDamages) {
        SCOPED_TRACE(dmg.name);
        makeTable();
        std::string ntx = readAll(path("T.NTX"));
        ASSERT_LE(ntx.size(), size_t(dbe::NtxIndex::kWalkedPages * dbe::NtxIndex::kPage));
        dmg.apply(ntx);
        writeAll(path("T.NTX"), ntx);
        dbe::DBUSEAREA(true, "", path("T.DBF"), "", true);
        EXPECT_NO_THROW(dbe::ORDLISTADD(path("T.NTX")));
        EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
        dbe::DBGOTOP();
        EXPECT_EQ(k(), "k000");
        EXPECT_TRUE(dbe::DBSEEK(xb::Value("k123")));
        dbe::DBCLOSEALL();
    }
}

TEST_F(DamageTest, AKeyExpressionOfAnotherTypeThanTheKeySizeIsADamagedIndexNamedWithItsFile) {
    makeTable();
    std::string ntx = readAll(path("T.NTX"));
    ASSERT_EQ(ntx.substr(22, 2), std::string("K\0", 2));
    test::damage::keyExpression("D")(ntx);  // a date key in keys of 6 bytes
    writeAll(path("T.NTX"), ntx);
    dbe::DBUSEAREA(true, "", path("T.DBF"), "", true);
    try {
        dbe::ORDLISTADD(path("T.NTX"));
        ADD_FAILURE() << "opened";
    } catch (const xb::XbError& e) {
        EXPECT_EQ(e.genCode, dbe::EG_CORRUPTION);
        EXPECT_EQ(e.filename, path("T.NTX"));
        EXPECT_NE(e.description.find("key type"), std::string::npos) << e.description;
    }
}

// An append writes its record before the count, so a file shorter than its
// count was cut: the open refuses it, shared and exclusive, naming the file
// and how much is left, where read as a shorter table it would hide records.
TEST_F(DamageTest, ATableCutShortOfItsCountIsRefusedWithTheFile) {
    struct Cut {
        const char* name;
        std::function<void(std::string&)> apply;
        int left;  // whole records left of 300
    };
    const Cut cuts[] = {
        {"last record cut short", test::damage::cutShort(3), 299},
        {"cut inside record 150", test::damage::cutInsideRecord(150), 149},
        {"cut between records 200 and 201",
         [](std::string& d) { d.resize(test::damage::dbfRecordAt(d, 201)); }, 200},
    };
    makeTable();
    const std::string sound = readAll(path("T.DBF"));
    ASSERT_EQ(sound.back(), '\x1A');
    for (const Cut& c : cuts) {
        std::string dbf = sound;
        c.apply(dbf);
        writeAll(path("T.DBF"), dbf);
        for (bool shared : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (shared ? ", shared" : ", exclusive"));
            try {
                dbe::DBUSEAREA(true, "", path("T.DBF"), "", shared);
                ADD_FAILURE() << "opened with " << dbe::LASTREC() << " records";
            } catch (const xb::XbError& e) {
                EXPECT_EQ(e.genCode, dbe::EG_CORRUPTION);
                EXPECT_EQ(e.filename, path("T.DBF"));
                EXPECT_NE(e.description.find("cut short: " + std::to_string(c.left) + " of 300 records"),
                          std::string::npos)
                    << e.description;
            }
            dbe::DBCLOSEALL();
        }
    }
}

// An append that stopped after its record and before its count leaves the
// file longer than the count: read up to the count, shared and exclusive,
// and the next append takes the place after it.
TEST_F(DamageTest, ATableLongerThanItsCountIsReadUpToItsCount) {
    makeTable();
    const std::string sound = readAll(path("T.DBF"));
    ASSERT_EQ(sound.back(), '\x1A');
    const size_t len = rd16(sound, 10);
    const std::string last = sound.substr(test::damage::dbfRecordAt(sound, 300), len);
    const std::pair<const char*, std::string> tails[] = {
        {"a whole record", last + "\x1A"},
        {"half a record", last.substr(0, len / 2)},
    };
    for (const auto& [name, tail] : tails) {
        for (bool shared : {true, false}) {
            SCOPED_TRACE(std::string(name) + (shared ? ", shared" : ", exclusive"));
            writeAll(path("T.DBF"), sound.substr(0, sound.size() - 1) + tail);
            dbe::DBUSEAREA(true, "", path("T.DBF"), "", shared);
            int n = 0;
            EXPECT_NO_THROW({
                for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) ++n;
                dbe::DBGOBOTTOM();
            });
            EXPECT_EQ(n, 300);
            EXPECT_EQ(dbe::LASTREC(), 300);
            EXPECT_EQ(dbe::RECNO(), 300);
            dbe::DBAPPEND();
            EXPECT_FALSE(dbe::NETERR());
            EXPECT_EQ(dbe::RECNO(), 301);
            dbe::DBCLOSEALL();
            const std::string after = readAll(path("T.DBF"));
            EXPECT_EQ(rd32(after, 4), 301u);
            EXPECT_GE(after.size(), test::damage::dbfRecordAt(after, 302));
        }
    }
}

TEST_F(DamageTest, AFieldNameOverwrittenInTheHeaderIsRefusedWithTheFileAndTheField) {
    for (const char* garbage : {"\x01\xFF\x80", "K\x1B[", "9AB"}) {
        makeTable();
        std::string dbf = readAll(path("T.DBF"));
        dbf.replace(32 + 32, 3, garbage);  // the second field's name
        writeAll(path("T.DBF"), dbf);
        try {
            dbe::DBUSEAREA(true, "", path("T.DBF"), "", true);
            ADD_FAILURE() << "opened";
        } catch (const xb::XbError& e) {
            EXPECT_EQ(e.genCode, dbe::EG_CORRUPTION);
            EXPECT_EQ(e.filename, path("T.DBF"));
            EXPECT_NE(e.description.find("field name 2"), std::string::npos) << e.description;
        }
        dbe::DBCLOSEALL();
    }
}

TEST_F(DamageTest, AMemoFileCutShortIsNamedWhereItsTextIsMissingAndWrittenAnew) {
    dbe::DBCREATE(path("M.DBF"), dbe::Structure{{"ID", 'C', 4, 0}, {"NOTE", 'M', 10, 0}});
    dbe::DBUSEAREA(true, "", path("M.DBF"), "", false);
    for (const char* id : {"A", "B"}) {
        dbe::DBAPPEND();
        dbe::fieldPut("ID", xb::Value(id));
        dbe::fieldPut("NOTE", xb::Value::memo(std::string("text of ") + id));
    }
    dbe::DBCLOSEAREA();
    const std::string dbt = readAll(path("M.DBT"));

    std::string cut = dbt;
    test::damage::memoCut(cut);
    writeAll(path("M.DBT"), cut);
    dbe::DBUSEAREA(true, "", path("M.DBF"), "", true);
    dbe::DBGOTO(2);
    try {
        dbe::fieldGet("NOTE");
        ADD_FAILURE() << "read";
    } catch (const xb::XbError& e) {
        EXPECT_EQ(e.genCode, dbe::EG_CORRUPTION);
        EXPECT_EQ(e.filename, path("M.DBT"));
    }
    ASSERT_TRUE(dbe::RLOCK());
    dbe::fieldPut("NOTE", xb::Value::memo("new text"));
    dbe::DBUNLOCK();
    EXPECT_EQ(dbe::fieldGet("NOTE").str(), "new text");
    dbe::DBCLOSEAREA();

    cut = dbt;
    test::damage::memoHeaderCut(cut);
    writeAll(path("M.DBT"), cut);
    try {
        dbe::DBUSEAREA(true, "", path("M.DBF"), "", true);
        ADD_FAILURE() << "opened";
    } catch (const xb::XbError& e) {
        EXPECT_EQ(e.genCode, dbe::EG_CORRUPTION);
        EXPECT_EQ(e.filename, path("M.DBT"));
        EXPECT_NE(e.description.find("damaged memo file"), std::string::npos) << e.description;
    }
}

TEST_F(DamageTest, EveryHeaderTheEngineWritesDeclaresCodePage850AndAnotherReaderDecodesItSo) {
    dbe::DBCREATE(path("CP.DBF"), dbe::Structure{{"NAME", 'C', 12, 0}, {"NR", 'N', 4, 0}});
    EXPECT_EQ(readAll(path("CP.DBF"))[29], '\x02');
    dbe::DBUSEAREA(true, "", path("CP.DBF"), "", false);
    for (const char* name : {"M\x81ller", "Gro\xE1", "L\x94we"}) {  // cp850 bytes: ü ß ö
        dbe::DBAPPEND();
        dbe::fieldPut("NAME", xb::Value(name));
    }
    dbe::DBGOTO(2);
    dbe::DBDELETE();
    dbe::DBPACK();  // writes the header afresh
    dbe::DBCLOSEAREA();
    EXPECT_EQ(readAll(path("CP.DBF"))[29], '\x02');

    // A reader of its own: the header's language driver, then the names in
    // the code page it names.
    const std::string out = python(dir,
        "import struct\n"
        "d = open('" + path("CP.DBF") + "', 'rb').read()\n"
        "n, hl, rl = struct.unpack('<IHH', d[4:12])\n"
        "cp = {0x02: 'cp850', 0x01: 'cp437', 0x03: 'cp1252'}.get(d[29], 'ascii')\n"
        "for i in range(n):\n"
        "    r = d[hl + i * rl: hl + (i + 1) * rl]\n"
        "    print(r[1:13].decode(cp).rstrip())\n");
    EXPECT_EQ(out, "Müller\nLöwe\n");
}

TEST_F(DamageTest, ATableThatDeclaresNoCodePageIsReadAsBefore) {
    dbe::DBCREATE(path("NC.DBF"), dbe::Structure{{"NAME", 'C', 12, 0}});
    dbe::DBUSEAREA(true, "", path("NC.DBF"), "", false);
    dbe::DBAPPEND();
    dbe::fieldPut("NAME", xb::Value("M\x81ller"));
    dbe::DBCLOSEAREA();
    std::string dbf = readAll(path("NC.DBF"));
    dbf[29] = 0;
    writeAll(path("NC.DBF"), dbf);
    dbe::DBUSEAREA(true, "", path("NC.DBF"), "", false);
    EXPECT_EQ(dbe::fieldGet("NAME").str(), std::string("M\x81ller      "));
    dbe::DBAPPEND();
    dbe::fieldPut("NAME", xb::Value("L\x94we"));
    dbe::DBCLOSEAREA();
    dbe::DBUSEAREA(true, "", path("NC.DBF"), "", true);
    dbe::DBGOTO(2);
    EXPECT_EQ(dbe::fieldGet("NAME").str(), std::string("L\x94we        "));
    dbe::DBCLOSEAREA();
    // The append's header rewrite declares cp850 from then on.
    EXPECT_EQ(readAll(path("NC.DBF"))[29], '\x02');
}

// Another program edits a key field in place: the record count stays, the
// index does not know. The table then is newer than its index.
TEST_F(DamageTest, AKeyEditedInPlaceByAnotherProgramIsFoundAtItsNewPlace) {
    makeTable();
    shiftTime(path("T.NTX"), -5);  // the index as written a while before the edit
    const std::string out = python(dir,
        "import struct\n"
        "f = open('" + path("T.DBF") + "', 'r+b')\n"
        "h = f.read(32)\n"
        "n, hl, rl = struct.unpack('<IHH', h[4:12])\n"
        "for i in range(n):\n"
        "    f.seek(hl + i * rl)\n"
        "    r = f.read(rl)\n"
        "    if r[1:5] == b'k007':\n"
        "        f.seek(hl + i * rl + 1)\n"
        "        f.write(b'z999  ')\n"
        "        print(i + 1)\n"
        "f.close()\n");
    ASSERT_EQ(out, "2\n");
    dbe::DBUSEAREA(true, "", path("T.DBF"), "", true);
    dbe::ORDLISTADD(path("T.NTX"));
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("z999")));
    EXPECT_EQ(dbe::RECNO(), 2);
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("k007")));
    dbe::DBGOBOTTOM();
    EXPECT_EQ(k(), "z999");
    EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
}

// Our own writers keep the index's time at or after the table's, so the
// next open does not take their writes for somebody else's.
TEST_F(DamageTest, OurWritesLeaveTheIndexNoOlderThanItsTable) {
    makeTable();
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        shiftTime(path("T.NTX"), -5);
        shiftTime(path("T.DBF"), -5);
        dbe::DBUSEAREA(true, "", path("T.DBF"), "", shared);
        dbe::ORDLISTADD(path("T.NTX"));
        dbe::DBGOTO(3);
        if (shared) ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("NO", xb::Value(999));  // not a key field: the index has nothing to write
        dbe::DBUNLOCK();
        dbe::DBCLOSEAREA();
        EXPECT_TRUE(notBefore(mtime(path("T.NTX")), mtime(path("T.DBF"))));
    }
}

// A writer whose index change failed closes without writing the failed
// change's header over the one on the disk: the count there stays that of
// the keys the disk's tree holds.
TEST_F(DamageTest, AFailedIndexChangeLeavesTheHeaderOnTheDiskAsItWasWhenTheWriterCloses) {
    makeTable();
    const off_t ntxSize = off_t(readAll(path("T.NTX")).size());
    const pid_t pid = spawn([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {rlim_t(ntxSize), rlim_t(ntxSize)};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        dbe::DBUSEAREA(true, "", path("T.DBF"), "", true);
        dbe::ORDLISTADD(path("T.NTX"));
        // Appends into the leaf of "k150" until it must split.
        for (int j = 0; j < 10; ++j) {
            char to[8];
            std::snprintf(to, sizeof to, "k150%c", 'a' + j);
            try {
                dbe::DBAPPEND();
                dbe::fieldPut("K", xb::Value(to));
                dbe::DBUNLOCK();
            } catch (const xb::XbError& e) {
                if (e.genCode != xb::EG_WRITE) return 5;
                try {
                    dbe::DBCLOSEALL();
                } catch (const xb::XbError&) {
                    return 6;
                }
                return 10 + j;  // the appends whose keys went in
            }
        }
        return 2;
    });
    const int rc = waitChild(pid);
    ASSERT_GE(rc, 10) << "the child's writes did not fail as planned";
    const std::string ntx = readAll(path("T.NTX"));
    EXPECT_EQ(rd32(ntx, 1004), uint32_t(300 + rc - 10));
}

// Every record of the table as (key, record), read once in record order and
// once in index order: an index that lost keys shows as a difference.
using Entries = std::vector<std::pair<std::string, int64_t>>;
Entries byRecord() {
    Entries e;
    for (int64_t r = 1; r <= dbe::RECCOUNT(); ++r) {
        dbe::DBGOTO(r);
        e.emplace_back(dbe::fieldGet("K").str(), r);
    }
    std::sort(e.begin(), e.end());
    return e;
}
Entries byIndex() {
    Entries e;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) e.emplace_back(dbe::fieldGet("K").str(), dbe::RECNO());
    std::sort(e.begin(), e.end());
    return e;
}

// A page split whose new page cannot be written (the file may not grow)
// leaves an index that is not trusted: the next open rebuilds it (or names
// it, where the table is opened read-only), also after the same writer or
// another user that held the index open went on with changes that did fit,
// and also when the pages only went out as the writer closed its exclusive
// table.
TEST_F(DamageTest, AnIndexWhoseChangeFailedPartWayIsRebuiltOnTheNextOpen) {
    struct Case {
        const char* name;
        bool shared;
        bool otherWrites;  // a user that had it open all along writes after the failure
    };
    for (const Case& c : {Case{"shared, then a change that fits", true, false},
                          Case{"shared, then another user's change", true, true},
                          Case{"exclusive, pages out at the close", false, false}}) {
        SCOPED_TRACE(c.name);
        makeTable();
        const off_t ntxSize = off_t(readAll(path("T.NTX")).size());
        if (c.otherWrites) {
            dbe::DBUSEAREA(true, "", path("T.DBF"), "", true);
            dbe::ORDLISTADD(path("T.NTX"));
            ASSERT_TRUE(dbe::DBSEEK(xb::Value("k150")));  // its pages are in our cache
        }
        const pid_t pid = spawn([&] {
            // No file may grow past the index's size: the table is written in
            // place, the index cannot gain a page.
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim {rlim_t(ntxSize), rlim_t(ntxSize)};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            dbe::DBUSEAREA(true, "", path("T.DBF"), "", c.shared);
            dbe::ORDLISTADD(path("T.NTX"));
            bool failed = false;
            // Ten keys move into the leaf of "k150": it has no room for all.
            for (int j = 0; j < 10 && !failed; ++j) {
                char from[8], to[8];
                std::snprintf(from, sizeof from, "k2%02d", j);
                std::snprintf(to, sizeof to, "k150%c", 'a' + j);
                if (!dbe::DBSEEK(xb::Value(from))) return 3;
                try {
                    if (c.shared && !dbe::RLOCK()) return 4;
                    dbe::fieldPut("K", xb::Value(to));
                    if (c.shared) dbe::DBUNLOCK();
                    else dbe::DBGOTO(1);
                } catch (const xb::XbError& e) {
                    if (e.genCode != xb::EG_WRITE) return 5;
                    failed = true;
                }
            }
            if (c.shared) {
                if (!failed) return 2;
                // A change within its own leaf needs no new page.
                if (!dbe::DBSEEK(xb::Value("k260")) || !dbe::RLOCK()) return 6;
                dbe::fieldPut("K", xb::Value("k260z"));
                dbe::DBUNLOCK();
                dbe::DBCLOSEALL();
                return 0;
            }
            try {
                dbe::DBCLOSEALL();
            } catch (const xb::XbError& e) {
                return e.genCode == xb::EG_WRITE ? 0 : 5;
            }
            return 2;
        });
        ASSERT_EQ(waitChild(pid), 0) << "the child's writes did not fail as planned";
        if (c.otherWrites) {
            // A user that has it open meets entries that lead to records
            // holding other keys now: it rebuilds the index then and there,
            // and from the top again every record is found under its key.
            (void)byIndex();
            EXPECT_EQ(byIndex(), byRecord());
            ASSERT_TRUE(dbe::DBSEEK(xb::Value("k270")));
            ASSERT_TRUE(dbe::RLOCK());
            dbe::fieldPut("K", xb::Value("k270y"));
            dbe::DBUNLOCK();
            dbe::DBCLOSEALL();
        } else {
            dbe::DBUSEAREA(true, "", path("T.DBF"), "", true, true);  // read-only: not mended, named
            try {
                dbe::ORDLISTADD(path("T.NTX"));
                ADD_FAILURE() << "opened read-only as if sound";
            } catch (const xb::XbError& e) {
                EXPECT_EQ(e.genCode, dbe::EG_CORRUPTION);
                EXPECT_EQ(e.filename, path("T.NTX"));
            }
            dbe::DBCLOSEALL();
        }
        dbe::DBUSEAREA(true, "", path("T.DBF"), "", true);
        dbe::ORDLISTADD(path("T.NTX"));
        const Entries table = byRecord();
        EXPECT_EQ(byIndex(), table);
        EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
        dbe::DBCLOSEALL();
    }
}

}  // namespace

// A key edited in place by another program that kept the table's time older
// than its index: a walk in name order meets the record under its old key,
// the index is rebuilt, and the walk goes on. Wherever the new key puts the
// record (behind the walk, ahead of it, at either end), forward and back,
// the walk meets every record once.
TEST_F(DamageTest, AWalkThatRebuildsTheIndexMeetsEveryRecordOnce) {
    const char* const names[] = {"Adam", "Berg", "Dorn", "Eck",  "Falk",   "Gross", "Horn",
                                 "Imm",  "Jung", "Kern", "Lang", "Mahler", "Meier", "Otto"};
    struct Case {
        const char* to;     // Meier's new name
        bool forward;
    };
    const Case cases[] = {{"Aaron", true}, {"Lanh", true}, {"Meiee", true}, {"Zorn", true},
                          {"Aaron", false}, {"Ecka", false}, {"Ott", false}, {"Zorn", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to) + (c.forward ? ", forward" : ", back"));
        dbe::DBCLOSEALL();
        std::filesystem::remove(path("E.DBF"));
        std::filesystem::remove(path("E.NTX"));
        dbe::DBCREATE(path("E.DBF"), dbe::Structure{{"N", 'C', 6, 0}});
        dbe::DBUSEAREA(true, "", path("E.DBF"), "", false);
        for (int i = 0; i < 14; ++i) {
            dbe::DBAPPEND();
            dbe::fieldPut("N", xb::Value(names[(i * 5) % 14]));
        }
        dbe::DBCREATEINDEX(path("E.NTX"), "N");
        dbe::DBCLOSEAREA();
        std::string t = readAll(path("E.DBF"));
        const size_t hl = rd16(t, 8), rl = rd16(t, 10);
        for (size_t i = 0; i < 14; ++i)
            if (t.substr(hl + i * rl + 1, 5) == "Meier") t.replace(hl + i * rl + 1, 6, (std::string(c.to) + "      ").substr(0, 6));
        writeAll(path("E.DBF"), t);
        shiftTime(path("E.DBF"), -100);
        dbe::DBUSEAREA(true, "", path("E.DBF"), "", true);
        dbe::ORDLISTADD(path("E.NTX"));
        std::vector<int64_t> met;
        if (c.forward)
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) met.push_back(dbe::RECNO());
        else
            for (dbe::DBGOBOTTOM(); !dbe::BOF(); dbe::DBSKIP(-1)) met.push_back(dbe::RECNO());
        std::sort(met.begin(), met.end());
        std::vector<int64_t> all(14);
        for (int i = 0; i < 14; ++i) all[size_t(i)] = i + 1;
        EXPECT_EQ(met, all);
        EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
    }
}

// Bytes this process has read so far (every read and pread counted).
long bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string word;
    long n = -1;
    while (io >> word)
        if (word == "rchar:") io >> n;
    return n;
}

// On a network file system (a FUSE mount stands for one: the engine maps no
// file there) a writer's open reads no more than it must: an index small
// enough to be walked whole in about one request, a larger one no further
// than its header and its root, whatever its size.
TEST_F(DamageTest, AWritersOpenOnANetworkFileSystemReadsNoMoreThanItMust) {
    if (bytesRead() < 0) GTEST_SKIP() << "no count of the bytes this process reads";
    const std::string under = dir + "under";
    std::filesystem::create_directories(under);
    pyx::test::FuseMount fuse(under);
    if (!fuse.mounted()) GTEST_SKIP() << fuse.why();
    // Declared after the mount, so the tables are closed before it goes.
    struct CloseFirst {
        ~CloseFirst() { dbe::DBCLOSEALL(); }
    } closeFirst;
    const std::string mnt = fuse.point();
    struct Size {
        int records;
        bool walked;
    };
    for (const Size sz : {Size{300, true}, Size{30000, false}}) {
        SCOPED_TRACE(sz.records);
        const std::string dbf = mnt + "/T" + std::to_string(sz.records) + ".DBF";
        const std::string ntx = mnt + "/T" + std::to_string(sz.records) + ".NTX";
        dbe::DBCREATE(dbf, dbe::Structure{{"K", 'C', 6, 0}});
        dbe::DBUSEAREA(true, "", dbf, "", false);
        for (int i = 0; i < sz.records; ++i) {
            char k[8];
            std::snprintf(k, sizeof k, "%06d", (i * 7919) % 1000003);
            dbe::DBAPPEND();
            dbe::fieldPut("K", xb::Value(k));
        }
        dbe::DBCREATEINDEX(ntx, "K");
        dbe::DBCLOSEAREA();
        const long size = long(std::filesystem::file_size(ntx));
        ASSERT_EQ(sz.walked, size <= 256 * 1024) << size;
        const long before = bytesRead();
        dbe::DBUSEAREA(true, "", dbf, "", true);
        dbe::ORDLISTADD(ntx);
        const long read = bytesRead() - before;
        // The table's header and a few index headers besides.
        constexpr long kHeaders = 16 * 1024;
        if (sz.walked) {
            EXPECT_GE(read, size);
            EXPECT_LE(read, size + kHeaders);
        } else {
            EXPECT_LE(read, kHeaders) << "of an index of " << size << " bytes";
        }
        EXPECT_TRUE(dbe::DBSEEK(xb::Value("007919")));
        dbe::DBCLOSEAREA();
    }
}
