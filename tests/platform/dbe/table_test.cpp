// Data files: creating, field types, deleting and packing, names, errors.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fixture.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"

using namespace dbetest;
using namespace pyx;

namespace {

// One field of each type the reopening test covers, plus a text field of 300. A single width byte
// ends at 255, so that field can only come back whole if the wide form of the descriptor works.
dbe::Structure everyType() {
    return {{"NAME", 'C', 20, 0},  {"AMOUNT", 'N', 10, 2}, {"COUNT", 'N', 5, 0}, {"DAY", 'D', 8, 0},
            {"ACTIVE", 'L', 1, 0}, {"NOTE", 'M', 10, 0},   {"TEXT", 'C', 300, 0}};
}

class TableTest : public DbeTest {};

TEST_F(TableTest, EveryFieldTypeSurvivesCloseAndReopen) {
    dbe::DBCREATE(path("types.dbf"), everyType());
    dbe::DBUSEAREA(true, "", path("types.dbf"), "T", false);
    ASSERT_FALSE(dbe::NETERR());
    // The marked ends show a cut or shifted field: 300 is 256 + 44, so code that took just the low
    // byte of the width would stop after 44 characters and lose the Z.
    std::string wide(300, 'w');
    wide[0] = 'A';
    wide[299] = 'Z';
    // The text runs past 700 bytes, while a dBASE III memo block is 512, so reading it back has to
    // cross a block boundary. The line break inside must come through unchanged.
    const std::string note = "a memo\r\nwith two lines and more than one block: " + std::string(700, 'm');
    dbe::DBAPPEND();
    dbe::fieldPut("name", xb::Value("Müller"));
    dbe::fieldPut("AMOUNT", xb::Value(-1234.5));
    dbe::fieldPut("COUNT", xb::Value(42));
    dbe::fieldPut("DAY", xb::Value(xb::makeDate(2024, 2, 29)));
    dbe::fieldPut("ACTIVE", xb::Value(true));
    dbe::fieldPut("NOTE", xb::Value::memo(note));
    dbe::fieldPut("TEXT", xb::Value(wide));
    dbe::DBAPPEND();  // a blank second record
    dbe::DBCOMMIT();
    dbe::DBCLOSEAREA();

    // Opened this time by bare name, without extension and with an empty alias: the extension is
    // supplied and the alias is taken from the file name.
    dbe::DBUSEAREA(true, "", path("TYPES"), "", true);
    ASSERT_FALSE(dbe::NETERR());
    EXPECT_EQ(dbe::ALIAS(), "TYPES");
    EXPECT_EQ(dbe::LASTREC(), 2);
    // The expected structure is spelled out again instead of calling everyType(), so a change to
    // that helper alone makes the comparison fail.
    EXPECT_EQ(dbe::dbStruct(), (dbe::Structure{{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"COUNT", 'N', 5, 0},
                                               {"DAY", 'D', 8, 0}, {"ACTIVE", 'L', 1, 0}, {"NOTE", 'M', 10, 0},
                                               {"TEXT", 'C', 300, 0}}));
    dbe::DBGOTO(1);
    // Width counts bytes, not letters. strlen gives the byte length of the literal, so the padding
    // is right even where the umlaut takes two bytes, as in UTF-8: 7 bytes and 13 blanks.
    EXPECT_EQ(dbe::fieldGet("NAME").str(), std::string("Müller") + std::string(20 - std::strlen("Müller"), ' '));
    xb::Value amount = dbe::fieldGet("AMOUNT");
    EXPECT_DOUBLE_EQ(amount.num(), -1234.5);
    // A number read from a field carries the field's width and decimals along with its value, and
    // these come from the structure, not from the digits stored.
    EXPECT_EQ(amount.numInfo().width, 10);
    EXPECT_EQ(amount.numInfo().dec, 2);
    EXPECT_DOUBLE_EQ(dbe::fieldGet("COUNT").num(), 42);
    EXPECT_EQ(dbe::fieldGet("DAY").date(), xb::makeDate(2024, 2, 29));
    EXPECT_TRUE(dbe::fieldGet("ACTIVE").logical());
    EXPECT_TRUE(dbe::fieldGet("NOTE").isMemo());
    EXPECT_EQ(dbe::fieldGet("NOTE").str(), note);
    EXPECT_EQ(dbe::fieldGet("TEXT").str(), wide);

    dbe::DBGOTO(2);
    // A record appended and never filled reads as the blank of each type: spaces at full width for
    // text, 0 for numbers, an empty date, false and an empty memo.
    EXPECT_EQ(dbe::fieldGet("NAME").str(), std::string(20, ' '));
    EXPECT_DOUBLE_EQ(dbe::fieldGet("AMOUNT").num(), 0);
    EXPECT_TRUE(dbe::fieldGet("DAY").date().empty());
    EXPECT_FALSE(dbe::fieldGet("ACTIVE").logical());
    EXPECT_EQ(dbe::fieldGet("NOTE").str(), "");
}

TEST_F(TableTest, TheFileIsTheDbaseThreeLayout) {
    dbe::DBCREATE(path("lay.dbf"), dbe::Structure{{"A", 'C', 300, 0}, {"N", 'N', 7, 2}});
    std::ifstream in(path("LAY.DBF"), std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), {});
    // Three blocks of 32 bytes, the file header and two field descriptors, and then one terminator
    // byte. The size must be settled here because the checks below index up to byte 96.
    ASSERT_GE(b.size(), 32u * 3 + 1);
    EXPECT_EQ(uint8_t(b[0]), 0x03);
    // Both lengths are stored low byte first. The header is 32 + 64 + 1 = 97 bytes; the record is
    // 308, one byte for the deletion flag and then the two fields.
    EXPECT_EQ(uint8_t(b[8]) | uint8_t(b[9]) << 8, 32 + 2 * 32 + 1);       // header length
    EXPECT_EQ(uint8_t(b[10]) | uint8_t(b[11]) << 8, 1 + 300 + 7);        // record length
    EXPECT_EQ(std::string(b.data() + 32, 1), "A");
    EXPECT_EQ(b[32 + 11], 'C');
    // For 300 the byte at 16 holds 44 and the byte at 17 holds 1, giving 44 + 256. In the numeric
    // field below, the same second byte really is the number of decimals.
    EXPECT_EQ(uint8_t(b[32 + 16]) + 256 * uint8_t(b[32 + 17]), 300);     // wide C: decimals byte holds the high part
    EXPECT_EQ(b[64 + 11], 'N');
    EXPECT_EQ(uint8_t(b[64 + 16]), 7);
    EXPECT_EQ(uint8_t(b[64 + 17]), 2);
    EXPECT_EQ(uint8_t(b[96]), 0x0D);
}

TEST_F(TableTest, EveryByteSurvivesInCharacterFields) {
    dbe::DBCREATE(path("bytes.dbf"), dbe::Structure{{"ALL", 'C', 256, 0}});
    dbe::DBUSEAREA(true, "", path("bytes.dbf"), "", true);
    std::string all;
    // The values include the zero byte and the control characters, so any step that treats the
    // text as a C string would cut it. The width of 256 is an edge too: its low byte is 0 and the
    // high byte is 1.
    for (int c = 0; c < 256; ++c) all += char(c);
    dbe::DBAPPEND();
    dbe::fieldPut("ALL", xb::Value(all));
    dbe::DBUNLOCK();
    dbe::DBCLOSEAREA();
    dbe::DBUSEAREA(true, "", path("bytes.dbf"), "", true);
    // No move is needed before the read, since a table with records is on record 1 after opening.
    EXPECT_EQ(dbe::fieldGet("ALL").str(), all);
}

TEST_F(TableTest, NumbersAreWrittenAsTextRightAligned) {
    dbe::DBCREATE(path("num.dbf"), dbe::Structure{{"N", 'N', 6, 2}});
    dbe::DBUSEAREA(true, "", path("num.dbf"), "", false);
    struct Case {
        double v;
        const char* text;
    };
    // The field is 6 wide with 2 decimals. 123.456 is rounded to 123.46 and just fits; 12345.00
    // would need 8 characters, so the field is filled with asterisks instead of losing digits.
    const Case cases[] = {{1.5, "  1.50"}, {-2.5, " -2.50"}, {0, "  0.00"}, {123.456, "123.46"}, {12345.0, "******"}};
    for (const auto& c : cases) {
        dbe::DBAPPEND();
        dbe::fieldPut("N", xb::Value(c.v));
    }
    // Closing comes first so that the written records are in the file when it is read as plain
    // bytes.
    dbe::DBCLOSEAREA();
    std::ifstream in(path("NUM.DBF"), std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), {});
    const size_t hdr = 32 + 32 + 1;
    // A record takes 7 bytes, the deletion flag and 6 of text, so the second case starts at 65 + 7
    // + 1 = 73.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(b.substr(hdr + i * 7 + 1, 6), cases[i].text) << cases[i].v;
}

// Number fields as other programs leave them on the file read back as the C
// library reads that text, to the last bit: the usual forms and the odd ones.
TEST_F(TableTest, NumberFieldsReadAsTheirTextToTheLastBit) {
    constexpr int kWidth = 18;
    // Every text must be exactly kWidth bytes, as that many are copied to the file. Blanks, a lone
    // sign, a lone point and asterisks give 0; "12 34" stops at 12; 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, so the rounding is tested too.
    const char* const texts[] = {
        "           12.3400", "          -12.3400", "                  ", "        0.10000000",
        "   999999999999999", "  -0.00000000000001", "                -0", "               .25",
        "                5.", "  9007199254740993", "            1e3   ", "       12 34      ",
        "                 -", "                 .", "     +7           ", "***************** ",
        "0000000000000000.1", "  123456.789012345", "   0.3333333333333", "            -17.5 ",
        "               0.3", "           -0.0003", "              0.35"};
    dbe::DBCREATE(path("raw.dbf"), dbe::Structure{{"N", 'N', kWidth, 4}});
    dbe::DBUSEAREA(true, "", path("raw.dbf"), "", false);
    // Blank records are appended through the engine so that the record count and file length are
    // already right; the raw writes below then replace field bytes alone.
    for (size_t i = 0; i < std::size(texts); ++i) dbe::DBAPPEND();
    dbe::DBCLOSEAREA();
    {
        // Written past the engine, byte for byte, as another program would.
        std::fstream f(path("RAW.DBF"), std::ios::in | std::ios::out | std::ios::binary);
        const size_t hdr = 32 + 32 + 1, rec = 1 + kWidth;
        for (size_t i = 0; i < std::size(texts); ++i) {
            // The extra 1 steps over the deletion flag, which has to stay as the engine wrote it.
            f.seekp(std::streamoff(hdr + i * rec + 1));
            f.write(texts[i], kWidth);
        }
    }
    dbe::DBUSEAREA(true, "", path("raw.dbf"), "", true);
    for (size_t i = 0; i < std::size(texts); ++i) {
        dbe::DBGOTO(int64_t(i) + 1);
        const double want = std::strtod(std::string(texts[i], kWidth).c_str(), nullptr);
        const double got = dbe::FIELDGET(1).num();
        // Comparing the bytes is stricter than ==, which takes 0 and -0 as equal: the text "-0"
        // must come back with its sign.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << '"' << texts[i] << "\" " << got << " " << want;
    }
}

TEST_F(TableTest, WrongValuesAndUnlockedWritesAreRefused) {
    dbe::DBCREATE(path("t.dbf"), dbe::Structure{{"C", 'C', 5, 0}, {"N", 'N', 3, 0}});
    dbe::DBUSEAREA(true, "", path("t.dbf"), "", true);
    // Appending to a shared table leaves the new record locked for this user, which is why the
    // writes before DBUNLOCK need no RLOCK.
    dbe::DBAPPEND();
    ASSERT_FALSE(dbe::NETERR());
    try {
        dbe::fieldPut("N", xb::Value("abc"));
        // FAIL returns from the test at once, so a call that wrongly succeeds cannot slip past the
        // catch block.
        FAIL() << "text into a numeric field";
    } catch (const xb::XbError& e) {
        EXPECT_EQ(e.genCode, dbe::EG_DATATYPE);
    }
    dbe::fieldPut("C", xb::Value("hello"));
    dbe::DBUNLOCK();
    try {
        dbe::fieldPut("C", xb::Value("other"));
        FAIL() << "a shared record written without a lock";
    } catch (const xb::XbError& e) {
        EXPECT_EQ(e.genCode, dbe::EG_UNLOCKED);
    }
    // The refused write must leave the old value in place, both in the record and in what a read
    // returns.
    EXPECT_EQ(dbe::fieldGet("C").str(), "hello");
    ASSERT_TRUE(dbe::RLOCK());
    dbe::fieldPut("C", xb::Value("other"));
    dbe::DBUNLOCK();
    EXPECT_EQ(dbe::fieldGet("C").str(), "other");
}

TEST_F(TableTest, DeletedRecordsAreHiddenAndPackedAway) {
    dbe::DBCREATE(path("del.dbf"), dbe::Structure{{"K", 'C', 3, 0}});
    dbe::DBUSEAREA(true, "", path("del.dbf"), "", false);
    for (const char* k : {"aaa", "bbb", "ccc", "ddd"}) {
        dbe::DBAPPEND();
        dbe::fieldPut("K", xb::Value(k));
    }
    // The new index becomes the controlling order, so the moves and the seek below run through it
    // until ordSetFocus(0) returns to record order.
    dbe::DBCREATEINDEX(path("delk"), "K");
    dbe::DBGOTO(2);
    dbe::DBDELETE();
    EXPECT_TRUE(dbe::DELETED());
    dbe::DBGOTO(4);
    dbe::DBDELETE();

    // With the setting off the deleted records are still there.
    dbe::SETDELETED(false);
    dbe::DBGOTOP();
    int visible = 0;
    for (; !dbe::Eof(); dbe::DBSKIP()) ++visible;
    EXPECT_EQ(visible, 4);

    dbe::SETDELETED(true);
    std::string seen;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) seen += dbe::fieldGet("K").str();
    EXPECT_EQ(seen, "aaaccc");
    // The key of a deleted record counts as not found while deleted records are hidden, and the
    // failed seek leaves the area at the end of the file.
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("bbb")));
    EXPECT_TRUE(dbe::Eof());
    dbe::DBGOBOTTOM();
    EXPECT_EQ(dbe::fieldGet("K").str(), "ccc");
    dbe::ordSetFocus(0);
    dbe::DBGOBOTTOM();
    // Record 4 is deleted at this point, so going to the bottom in record order has to step back
    // to 3.
    EXPECT_EQ(dbe::RECNO(), 3);

    // Recalled records come back.
    dbe::SETDELETED(false);
    // Deleted records are shown again before moving to record 4, so the recall works on the record
    // itself with no hiding in play.
    dbe::DBGOTO(4);
    dbe::DBRECALL();
    dbe::SETDELETED(true);
    dbe::DBGOBOTTOM();
    EXPECT_EQ(dbe::RECNO(), 4);

    dbe::ordSetFocus(1);
    dbe::DBPACK();
    // Record 4 was recalled, so the pack drops record 2 alone and 4 records become 3.
    EXPECT_EQ(dbe::LASTREC(), 3);
    seen.clear();
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) seen += dbe::fieldGet("K").str() + std::to_string(dbe::RECNO());
    // The digits are the new record numbers: ccc moved from 3 to 2 and ddd from 4 to 3. The index
    // must point at the new places, or the keys and numbers would not pair up.
    EXPECT_EQ(seen, "aaa1ccc2ddd3");
    EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
    dbe::DBCLOSEAREA();
    struct stat st;
    ASSERT_EQ(::stat(path("DEL.DBF").c_str(), &st), 0);
    // A header of 65 bytes, three records of 4 bytes and one closing end-of-file byte make 78: the
    // file is really shortened, not just its record count.
    EXPECT_EQ(st.st_size, 32 + 32 + 1 + 3 * 4 + 1);
}

// A pack writes the kept records into a new file first: a failure part-way
// leaves the table, its memo and its index exactly as they were, and the new
// file keeps the exclusive use against other processes.
TEST_F(TableTest, PackFailingPartWayLeavesTheFileIntact) {
    dbe::DBCREATE(path("p.dbf"), dbe::Structure{{"K", 'C', 6, 0}, {"NOTE", 'M', 10, 0}});
    dbe::DBUSEAREA(true, "", path("p.dbf"), "P", false);
    for (int i = 0; i < 5000; ++i) {
        dbe::DBAPPEND();
        char k[8];
        // Keys run against the record order, "005000" in record 1 down to "000001" in record 5000,
        // so index order and record order cannot be mistaken for each other.
        std::snprintf(k, sizeof k, "%06d", 5000 - i);
        dbe::fieldPut("K", xb::Value(std::string(k)));
        dbe::fieldPut("NOTE", xb::Value::memo("note " + std::to_string(i)));
        // This marks i = 0, 3, ... 4998, which is 1667 records, and leaves the 3333 expected after
        // the pack.
        if (i % 3 == 0) dbe::DBDELETE();
    }
    dbe::DBCREATEINDEX(path("pk"), "K");
    // The pending changes must be in the files before the snapshots are taken, because slurp reads
    // the files directly and not through the engine.
    dbe::DBCOMMIT();
    auto slurp = [&](const std::string& n) {
        std::ifstream f(path(n), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    const std::string before = slurp("P.DBF"), idxBefore = slurp("PK.NTX");

    // The hook throws at the first call with a count above 0, so the pack breaks off after its
    // writing has begun. 28 is the system's code for a full disk.
    dbe::testhooks::packWritten = [](int64_t n) {
        if (n > 0) throw xb::XbError(xb::EG_WRITE, "disk full", "DBPACK", 28);
    };
    EXPECT_THROW(dbe::DBPACK(), xb::XbError);
    // The hook is global and would make the second pack below fail as well, so it is cleared as
    // soon as the failure has been seen.
    dbe::testhooks::packWritten = nullptr;
    EXPECT_EQ(slurp("P.DBF"), before);
    EXPECT_EQ(slurp("PK.NTX"), idxBefore);
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++files;
    // The three are the table, its memo file and the index.
    EXPECT_EQ(files, 3);  // no temporary file left behind
    // The area must still be usable after the failure, with its old record count, since the next
    // pack runs on it without reopening.
    EXPECT_EQ(dbe::LASTREC(), 5000);

    dbe::DBPACK();
    EXPECT_EQ(dbe::LASTREC(), 3333);
    EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
    dbe::DBGOTOP();
    // Record 5000 was written with i = 4999, which leaves 1 when divided by 3, so it was not
    // deleted. It has the lowest key and comes first in index order.
    EXPECT_EQ(dbe::fieldGet("K").str(), "000001");  // record 5000, kept
    EXPECT_EQ(dbe::fieldGet("NOTE").str(), "note 4999");
    dbe::ordSetFocus(0);
    dbe::DBGOTO(1);
    // The old record 1 (i = 0) was deleted, so record 2 (i = 1) moves up to its place and must
    // bring its own memo text.
    EXPECT_EQ(dbe::fieldGet("NOTE").str(), "note 1");
    // Another process still finds the packed table in exclusive use.
    std::string file = path("p.dbf");
    pid_t pid = spawn([&] {
        dbe::DBUSEAREA(true, "", file, "", true);
        // The child reports through its exit code: 0 when the open was refused, which is the
        // result wanted here.
        return dbe::NETERR() ? 0 : 1;
    });
    EXPECT_EQ(waitChild(pid), 0);
    dbe::DBCLOSEAREA();
    dbe::DBUSEAREA(true, "", path("p.dbf"), "", true);
    EXPECT_EQ(dbe::LASTREC(), 3333);
}

TEST_F(TableTest, ZapEmptiesTableAndIndex) {
    dbe::DBCREATE(path("z.dbf"), dbe::Structure{{"K", 'C', 3, 0}});
    dbe::DBUSEAREA(true, "", path("z.dbf"), "", false);
    for (int i = 0; i < 10; ++i) {
        dbe::DBAPPEND();
        dbe::fieldPut("K", xb::Value(std::to_string(i)));
    }
    dbe::DBCREATEINDEX(path("zk"), "K");
    dbe::DBZAP();
    EXPECT_EQ(dbe::LASTREC(), 0);
    EXPECT_TRUE(dbe::Eof());
    // An empty table is at its beginning and its end at the same time.
    EXPECT_TRUE(dbe::Bof());
    // The keys must be gone from the index as well; a leftover "1" would lead the seek to a record
    // that no longer exists.
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("1")));
    dbe::DBAPPEND();
    dbe::fieldPut("K", xb::Value("new"));
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("new")));
    // Numbering starts again at 1, and the index kept open through the zap takes the new key
    // without being rebuilt.
    EXPECT_EQ(dbe::RECNO(), 1);
}

TEST_F(TableTest, PackAndZapNeedExclusiveUse) {
    dbe::DBCREATE(path("s.dbf"), dbe::Structure{{"K", 'C', 3, 0}});
    dbe::DBUSEAREA(true, "", path("s.dbf"), "", true);
    // Both calls have the same signature, so one loop checks them. The table is open shared, and
    // either must refuse before it changes anything.
    for (auto op : {&dbe::DBPACK, &dbe::DBZAP}) {
        try {
            op();
            FAIL();
        } catch (const xb::XbError& e) {
            EXPECT_EQ(e.genCode, xb::EG_SHARED);
        }
    }
}

TEST_F(TableTest, NamesAreMatchedWithoutCaseAndCreatedInCapitals) {
    dbe::DBCREATE(path("qva2024.dbf"), bookingLayout());
    EXPECT_TRUE(exists("QVA2024.DBF"));
    EXPECT_FALSE(exists("qva2024.dbf"));
    dbe::DBUSEAREA(true, "", path("Qva2024"), "ZE", true);
    ASSERT_FALSE(dbe::NETERR());
    dbe::DBCREATEINDEX(path("qva2024.ntx"), "A");
    // This record is here so that the count of 0 further down proves the second create replaced
    // the table.
    dbe::DBAPPEND();
    dbe::DBCLOSEAREA();
    EXPECT_TRUE(exists("QVA2024.NTX"));
    // A table created under the name of an existing file in other letters replaces it.
    dbe::DBCREATE(path("QvA2024.DbF"), bookingLayout());
    EXPECT_TRUE(exists("QVA2024.DBF"));
    // The count is the table and the index: creating under other letters reused the name and did
    // not add a third file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
    // A backslash in the path is taken as a directory separator.
    dbe::DBUSEAREA(true, "", dir + "\\qva2024.dbf", "", true);
    EXPECT_EQ(dbe::LASTREC(), 0);
    dbe::DBUSEAREA(false, "", path("qva2024"), "", true);  // the same area again
    dbe::ORDLISTADD(path("QVA2024"));
    EXPECT_EQ(dbe::ORDCOUNT(), 1);
}

TEST_F(TableTest, OpenErrorsCarryTheOsCodes) {
    try {
        dbe::DBUSEAREA(true, "", path("missing.dbf"), "", true);
        FAIL();
    } catch (const xb::XbError& e) {
        // 2 is the system's code for a file that does not exist; the error carries it beside the
        // general code for a failed open.
        EXPECT_EQ(e.osCode, 2);
        EXPECT_EQ(e.genCode, xb::EG_OPEN);
    }
    dbe::DBCREATE(path("t.dbf"), dbe::Structure{{"K", 'C', 3, 0}});
    dbe::DBUSEAREA(true, "", path("t.dbf"), "", true);
    try {
        dbe::ORDLISTADD(path("missing.ntx"));
        FAIL();
    } catch (const xb::XbError& e) {
        EXPECT_EQ(e.osCode, 2);
    }
    try {
        dbe::DBCREATE(dir + "nodir/x.dbf", dbe::Structure{{"K", 'C', 3, 0}});
        FAIL();
    } catch (const xb::XbError& e) {
        EXPECT_EQ(e.genCode, xb::EG_CREATE);
    }
    try {
        // The file exists and can be opened, so the refusal comes from the driver name alone.
        dbe::DBUSEAREA(true, "ADSDBE", path("t.dbf"), "X", true);
        FAIL();
    } catch (const xb::XbError& e) {
        EXPECT_EQ(e.genCode, dbe::EG_UNSUPPORTED);
    }
    // The alias of an open area cannot be given twice.
    try {
        // The earlier open of t.dbf with an empty alias took "T" from the file name, so this
        // explicit "T" clashes with it.
        dbe::DBUSEAREA(true, "", path("t.dbf"), "T", true);
        FAIL();
    } catch (const xb::XbError& e) {
        EXPECT_EQ(e.genCode, dbe::EG_DUPALIAS);
    }
}

TEST_F(TableTest, CreateReplacesAFileNobodyHoldsAndRefusesOneInUse) {
    dbe::DBCREATE(path("r.dbf"), dbe::Structure{{"OLD", 'C', 3, 0}});
    dbe::DBUSEAREA(true, "", path("r.dbf"), "", true);
    dbe::DBAPPEND();
    dbe::DBUNLOCK();
    try {
        dbe::DBCREATE(path("r.dbf"), dbe::Structure{{"NEW", 'C', 3, 0}});
        FAIL();
    } catch (const xb::XbError& e) {
        // 32 is the Windows code for a sharing violation. Even a shared open of the table is
        // enough to block the create.
        EXPECT_EQ(e.osCode, 32);
    }
    dbe::DBCLOSEAREA();
    dbe::DBCREATE(path("r.dbf"), dbe::Structure{{"NEW", 'C', 3, 0}});
    dbe::DBUSEAREA(true, "", path("r.dbf"), "", true);
    // The field name tells the new structure from the old one, and the count shows that the old
    // record went with it.
    EXPECT_EQ(dbe::FIELDNAME(1), "NEW");
    EXPECT_EQ(dbe::LASTREC(), 0);
}

TEST_F(TableTest, CreateDoesNotWriteThroughALink) {
    // A link planted under the name must not make the create write elsewhere.
    std::ofstream(path("victim.txt")) << "keep";
    ASSERT_EQ(::symlink(path("victim.txt").c_str(), path("T.DBF").c_str()), 0);
    dbe::DBCREATE(path("T.DBF"), dbe::Structure{{"K", 'C', 3, 0}});
    std::ifstream in(path("victim.txt"));
    std::string s;
    in >> s;
    EXPECT_EQ(s, "keep");
    struct stat st;
    // lstat looks at the name itself. stat would follow a link and report the regular file behind
    // it, so the check would pass even with the link still in place.
    ASSERT_EQ(::lstat(path("T.DBF").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(TableTest, BadStructuresAreRefused) {
    // In order: no fields, a name starting with a digit, a name of 11 letters where 10 is the
    // limit, zero width, an unknown type, the same name in other case, and 4 decimals in a width
    // of 5, which leaves no place for a digit before the point.
    const dbe::Structure bad[] = {
        {},
        {{"1X", 'C', 3, 0}},
        {{"TOOLONGNAME", 'C', 3, 0}},
        {{"A", 'C', 0, 0}},
        {{"A", 'Q', 3, 0}},
        {{"A", 'C', 3, 0}, {"a", 'N', 3, 0}},
        {{"N", 'N', 5, 4}},
    };
    for (const auto& s : bad) {
        EXPECT_THROW(dbe::DBCREATE(path("bad.dbf"), s), xb::XbError);
    }
    // The refusal must come before anything is created, so no empty or half-written file stays
    // behind.
    EXPECT_FALSE(exists("BAD.DBF"));
    // Structure arrays as the callers hand them.
    xb::Value arr = xb::Value::array({xb::Value::array({xb::Value("name"), xb::Value("c"), xb::Value(10), xb::Value(0)}),
                                      xb::Value::array({xb::Value("Sum"), xb::Value("N"), xb::Value(8), xb::Value(2)})});
    // Names and type letters may come in small letters and the file name without extension;
    // DBSTRUCT then gives the names in capitals, "Sum" as "SUM".
    dbe::DBCREATE(path("arr"), arr);
    dbe::DBUSEAREA(true, "", path("arr"), "", true);
    xb::Value st = dbe::DBSTRUCT();
    ASSERT_EQ(st.arr()->size(), 2u);
    const auto& r2 = *(*st.arr())[1].arr();
    EXPECT_EQ(r2[0].str(), "SUM");
    EXPECT_EQ(r2[1].str(), "N");
    EXPECT_EQ(r2[2].num(), 8);
    EXPECT_EQ(r2[3].num(), 2);
}

// A clock that stands still on a day far from the real one, so a date taken from it cannot be
// confused with the machine's. Its sleep returns at once.
class FixedClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return 0; }
    xb::Date today() override { return xb::makeDate(2031, 7, 9); }
    void sleepHundredths(int) override {}
};

TEST_F(TableTest, TheHeaderDateIsTheDayOfTheLastChange) {
    FixedClock clock;
    // The runtime is handed the address of a local object, so the clock must be unset before this
    // function returns.
    xb::setClock(&clock);
    dbe::DBCREATE(path("d.dbf"), dbe::Structure{{"K", 'C', 3, 0}});
    dbe::DBUSEAREA(true, "", path("d.dbf"), "", true);
    EXPECT_EQ(dbe::LUPDATE(), xb::makeDate(2031, 7, 9));
    // Null puts the normal clock back, and the change that follows must replace the 2031 date in
    // the header.
    xb::setClock(nullptr);
    dbe::DBAPPEND();
    dbe::DBCOMMIT();
    EXPECT_EQ(dbe::LUPDATE(), xb::today());
}

TEST_F(TableTest, WorkAreasAliasesAndSelection) {
    dbe::DBCREATE(path("one.dbf"), dbe::Structure{{"K", 'C', 3, 0}});
    dbe::DBSELECTAREA(5);
    // With false as first argument the table opens in the selected area, here 5; with true a free
    // area is chosen, which leaves 5 alone.
    dbe::DBUSEAREA(false, "", path("one.dbf"), "FIVE", true);
    EXPECT_EQ(dbe::SELECT(), 5);
    dbe::DBUSEAREA(true, "", path("one.dbf"), "FIRST", true);
    EXPECT_EQ(dbe::SELECT(), 1);  // the lowest free area
    dbe::DBUSEAREA(true, "", path("one.dbf"), "", true);
    EXPECT_EQ(dbe::SELECT(), 2);
    EXPECT_EQ(dbe::ALIAS(), "ONE");
    EXPECT_EQ(dbe::SELECT("five"), 5);
    // An unknown alias gives 0 when asked for its number, while selecting it below throws.
    EXPECT_EQ(dbe::SELECT("nothing"), 0);
    EXPECT_EQ(dbe::ALIAS(5), "FIVE");
    dbe::DBSELECTAREA("FIRST");
    EXPECT_EQ(dbe::SELECT(), 1);
    EXPECT_THROW(dbe::DBSELECTAREA("nothing"), xb::XbError);
    // Opening into a used area replaces its table.
    dbe::DBUSEAREA(false, "", path("one.dbf"), "AGAIN", true);
    // The alias of the replaced table is released along with it, and the area number goes to the
    // new one.
    EXPECT_EQ(dbe::SELECT("FIRST"), 0);
    EXPECT_EQ(dbe::SELECT("AGAIN"), 1);
    dbe::DBCLOSEAREA();
    EXPECT_FALSE(dbe::USED());
    EXPECT_EQ(dbe::ALIAS(), "");
    dbe::DBCLOSEALL();
    EXPECT_EQ(dbe::SELECT("FIVE"), 0);
}

TEST_F(TableTest, FieldsReachTheEvaluatorThroughTheProvider) {
    dbe::DBCREATE(path("p.dbf"), dbe::Structure{{"NAME", 'C', 4, 0}});
    dbe::DBUSEAREA(true, "", path("p.dbf"), "UD", false);
    dbe::DBAPPEND();
    dbe::fieldPut("NAME", xb::Value("abcd"));
    // Moving to an empty area makes sure the provider finds the field by the alias it is given and
    // not by the current area.
    dbe::DBSELECTAREA(7);
    xb::FieldProvider* fp = xb::fieldProvider();
    // The provider registered with the runtime is the fixture's own workspace object, which is how
    // expressions get at its fields.
    ASSERT_EQ(fp, &ws);
    xb::Value v;
    EXPECT_TRUE(fp->isAlias("ud"));
    EXPECT_FALSE(fp->isAlias("ze"));
    EXPECT_TRUE(fp->getField("UD", "name", v));
    EXPECT_EQ(v.str(), "abcd");
    EXPECT_FALSE(fp->hasField("", "NAME"));  // area 7 is empty
    EXPECT_TRUE(fp->putField("ud", "NAME", xb::Value("wxyz")));
    dbe::DBSELECTAREA("UD");
    EXPECT_EQ(dbe::fieldGet("NAME").str(), "wxyz");
}

TEST_F(TableTest, WorkspacesKeepTheirOwnAreasAndSettings) {
    dbe::DBCREATE(path("w.dbf"), dbe::Structure{{"K", 'C', 3, 0}});
    dbe::DBSELECTAREA(3);
    dbe::DBUSEAREA(false, "", path("w.dbf"), "MAIN", true);
    dbe::SETDELETED(true);
    {
        dbe::Workspace other;
        // The switch makes the other workspace current until the closing brace. It is declared
        // after it and so destroyed first, which puts ws back before the other workspace goes
        // away.
        dbe::WorkspaceSwitch sw(other);
        EXPECT_EQ(xb::fieldProvider(), &other);
        // A new workspace starts at area 1, knows none of the aliases opened elsewhere and has its
        // own deleted setting, off at first.
        EXPECT_EQ(dbe::SELECT(), 1);
        EXPECT_EQ(dbe::SELECT("MAIN"), 0);
        EXPECT_FALSE(dbe::SETDELETED());
        dbe::DBSELECTAREA(3);
        dbe::DBUSEAREA(false, "", path("w.dbf"), "WIN", true);  // the same number, its own area
        EXPECT_EQ(dbe::ALIAS(), "WIN");
    }
    EXPECT_EQ(xb::fieldProvider(), &ws);
    EXPECT_EQ(dbe::SELECT(), 3);
    EXPECT_EQ(dbe::ALIAS(), "MAIN");
    EXPECT_TRUE(dbe::SETDELETED());
}

TEST_F(TableTest, TemporaryTablesLiveInThePrivateDirectoryAndLeaveWithTheirOwnFiles) {
    const std::string& tmp = dbe::privateTempDir();
    ASSERT_FALSE(tmp.empty());
    // File names are appended straight to this string, so the slash at the end is part of what
    // callers rely on.
    EXPECT_EQ(tmp.back(), '/');
    struct stat st;
    ASSERT_EQ(::stat(tmp.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string base = tmp + "ABCDTK";
    // The name begins with the table's own base name, so a clean-up that matched by prefix would
    // take this file too.
    std::ofstream(base + "1.DBF") << "not ours";
    dbe::DBCREATE(base, dbe::Structure{{"K", 'C', 3, 0}, {"M", 'M', 10, 0}});
    dbe::DBUSEAREA(true, "DBFNTX", base, "TK", false);
    // The mark belongs to the open area and takes effect on closing: table, memo and index are
    // removed, including an index created after the mark was set.
    dbe::dbSetTemporary();
    dbe::DBAPPEND();
    dbe::fieldPut("M", xb::Value::memo("text"));
    dbe::DBCREATEINDEX(base, "K");
    EXPECT_TRUE(std::filesystem::exists(base + ".NTX"));
    dbe::DBCLOSEAREA();
    EXPECT_FALSE(std::filesystem::exists(base + ".DBF"));
    EXPECT_FALSE(std::filesystem::exists(base + ".DBT"));
    EXPECT_FALSE(std::filesystem::exists(base + ".NTX"));
    EXPECT_TRUE(std::filesystem::exists(base + "1.DBF"));
    std::filesystem::remove(base + "1.DBF");
}

TEST_F(TableTest, NaturalOrderNavigation) {
    dbe::DBCREATE(path("n.dbf"), dbe::Structure{{"K", 'N', 3, 0}});
    dbe::DBUSEAREA(true, "", path("n.dbf"), "", false);
    EXPECT_TRUE(dbe::Eof());
    EXPECT_TRUE(dbe::Bof());
    // With no records the position is one past the last, 0 + 1.
    EXPECT_EQ(dbe::RECNO(), 1);
    for (int i = 1; i <= 5; ++i) {
        dbe::DBAPPEND();
        dbe::FIELDPUT(1, xb::Value(i * 10));
    }
    dbe::DBGOTOP();
    EXPECT_EQ(dbe::RECNO(), 1);
    dbe::DBSKIP(-1);
    EXPECT_TRUE(dbe::Bof());
    EXPECT_EQ(dbe::RECNO(), 1);
    dbe::DBSKIP(3);
    EXPECT_EQ(dbe::FIELDGET(1).num(), 40);
    dbe::DBSKIP(5);
    EXPECT_TRUE(dbe::Eof());
    // From record 4 a skip of 5 would reach 9, but the move stops one past the last record, at 6.
    EXPECT_EQ(dbe::RECNO(), 6);
    EXPECT_EQ(dbe::FIELDGET(1).num(), 0);  // the blank record
    dbe::DBSKIP(-1);
    EXPECT_EQ(dbe::RECNO(), 5);
    dbe::DBGOTO(99);
    EXPECT_TRUE(dbe::Eof());
    // DBSKIPPER returns the distance really moved. From the end position 6 a move of -10 stops at
    // record 1, which is -5.
    EXPECT_EQ(dbe::DBSKIPPER(-10), -5);
    EXPECT_EQ(dbe::RECNO(), 1);
    EXPECT_EQ(dbe::DBSKIPPER(2), 2);
    // From record 3 just two steps are possible. Unlike DBSKIP it stays on the last record and
    // does not go on to the end position.
    EXPECT_EQ(dbe::DBSKIPPER(10), 2);
    EXPECT_EQ(dbe::RECNO(), 5);
}

// A scan copies short text fields with one fixed-size move and records in
// 16-byte steps past their end: every width keeps its exact text and takes no
// byte of the field or record behind it, in record order and in index order,
// up to the last record of the file.
TEST_F(TableTest, TextFieldsOfEveryWidthReadBackExactlyInEitherOrder) {
    // The text widths lie on both sides of 16. A record of 66 bytes is four steps of 16 and 2
    // more, so a copy in such steps ends 14 bytes beyond the record.
    const dbe::Structure s{{"K", 'C', 4, 0},   {"W1", 'C', 1, 0}, {"W9", 'C', 9, 0},   {"W15", 'C', 15, 0},
                           {"W16", 'C', 16, 0}, {"N", 'N', 5, 0}, {"LAST", 'C', 15, 0}};  // 66 bytes a record
    constexpr int kRecords = 37;
    // Builds the expected text from record and field number, so it can be made again when reading:
    // record 1, field 2 starts at 7 + 6 = 13, the letter N. The start shifts with both numbers, so
    // bytes taken from a neighbour show up.
    auto text = [&](int r, int f) {
        const int width = s[size_t(f) - 1].width;
        std::string t;
        for (int i = 0; i < width; ++i) t += char('A' + (r * 7 + f * 3 + i) % 26);
        // Every third record is blank from the middle on, to check that trailing blanks are kept:
        // a width of 9 has 4 letters and 5 blanks, a width of 1 is blank altogether.
        if (r % 3 == 0) t.replace(size_t(width / 2), std::string::npos, size_t(width - width / 2), ' ');
        return t;
    };
    dbe::DBCREATE(path("w.dbf"), s);
    dbe::DBUSEAREA(true, "", path("w.dbf"), "W", false);
    for (int r = 1; r <= kRecords; ++r) {
        dbe::DBAPPEND();
        char k[8];
        // Record 1 gets "0108" and record 37 "0000". The fixed four digits make text order agree
        // with number order.
        std::snprintf(k, sizeof k, "%04d", (kRecords - r) * 3);  // the index runs backwards
        dbe::FIELDPUT(1, xb::Value(k));
        for (int f = 2; f <= 7; ++f) dbe::FIELDPUT(f, f == 6 ? xb::Value(r) : xb::Value(text(r, f)));
    }
    dbe::ORDCREATE(path("wk"), "", "K");
    dbe::DBCLOSEAREA();

    // Shared: the records come from the file's mapping.
    dbe::DBUSEAREA(true, "", path("w.dbf"), "W", true);
    dbe::ORDLISTADD(path("wk"));
    // Walks the table in the order now in force, checks fields 2 to 7 of each record against
    // text(), and returns the record numbers as visited so the caller can compare the order.
    auto scan = [&](bool indexOrder) {
        std::vector<int64_t> seen;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            const int r = int(dbe::RECNO());
            seen.push_back(r);
            SCOPED_TRACE("record " + std::to_string(r) + (indexOrder ? " in index order" : " in record order"));
            for (int f = 2; f <= 7; ++f) {
                if (f == 6)
                    EXPECT_EQ(dbe::FIELDGET(f).num(), r);
                else
                    EXPECT_EQ(dbe::FIELDGET(f).str(), text(r, f)) << "field " << f;
            }
        }
        return seen;
    };
    std::vector<int64_t> forward, backward;
    for (int r = 1; r <= kRecords; ++r) {
        forward.push_back(r);
        backward.push_back(kRecords + 1 - r);
    }
    EXPECT_EQ(scan(true), backward);
    dbe::ordSetFocus(0);
    EXPECT_EQ(scan(false), forward);
    // At the end: the blank record, each field its width of blanks.
    EXPECT_EQ(dbe::FIELDGET(7).str(), std::string(15, ' '));
    EXPECT_EQ(dbe::FIELDGET(2).str(), " ");
}

// The scan calls reach the current area through a pointer kept beside its
// number: it has to follow a change of area, an area made by opening a table
// into it, a filter evaluated in another area while a relation moves it, and a
// change of workspace.
TEST_F(TableTest, ScanCallsReadTheAreaThatIsCurrent) {
    dbe::DBCREATE(path("par.dbf"), dbe::Structure{{"ID", 'C', 3, 0}});
    dbe::DBCREATE(path("child.dbf"), dbe::Structure{{"NAME", 'C', 6, 0}, {"ID", 'C', 3, 0}});
    dbe::DBUSEAREA(true, "", path("child.dbf"), "CH", false);
    for (auto [name, id] : {std::pair{"two", "002"}, {"three", "003"}}) {
        dbe::DBAPPEND();
        dbe::fieldPut("NAME", xb::Value(name));
        dbe::fieldPut("ID", xb::Value(id));
    }
    // The relation set further down looks up the parent's ID in the child, and this index is what
    // it searches.
    dbe::DBCREATEINDEX(path("child"), "ID");
    dbe::DBSETFILTER("NAME <> 'none'");  // evaluated in the child while the parent is current
    const int child = dbe::SELECT();

    dbe::DBSELECTAREA(4);  // never used: its slot does not exist yet
    // An area without a table counts as being at its end, yet reading a field or skipping in it is
    // an error.
    EXPECT_TRUE(dbe::Eof());
    EXPECT_THROW(dbe::FIELDGET(1), xb::XbError);
    EXPECT_THROW(dbe::DBSKIP(), xb::XbError);
    dbe::DBUSEAREA(false, "", path("par.dbf"), "PA", false);
    for (const char* id : {"001", "002", "003"}) {
        dbe::DBAPPEND();
        dbe::FIELDPUT(1, xb::Value(id));
    }
    // From here on each move in the parent positions the child on the record with the same ID, or
    // at its end if there is none.
    dbe::DBSETRELATION("CH", nullptr, "ID");

    std::vector<std::string> seen;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        seen.push_back(dbe::FIELDGET(1).str());
        dbe::DBSELECTAREA(child);
        seen.push_back(dbe::Eof() ? "end" : dbe::FIELDGET(1).str());
        // The parent must be selected again before the loop goes on, because DBSKIP and Eof act on
        // the current area.
        dbe::DBSELECTAREA(4);
    }
    // No child has ID 001, so the child is at its end there. The names come back padded to their
    // width of 6.
    EXPECT_EQ(seen, (std::vector<std::string>{"001", "end", "002", "two   ", "003", "three "}));
    EXPECT_THROW(dbe::FIELDGET(2), xb::XbError);  // the parent has one field
    {
        dbe::Workspace other;
        dbe::WorkspaceSwitch sw(other);
        // The number is the parent's, but in this workspace the area is empty; a pointer left over
        // from the first workspace would find the parent's record here.
        dbe::DBSELECTAREA(4);
        EXPECT_TRUE(dbe::Eof());
        EXPECT_THROW(dbe::FIELDGET(1), xb::XbError);
    }
    // No area is selected after the switch back: the parent must be current again by itself.
    dbe::DBGOTOP();
    EXPECT_EQ(dbe::FIELDGET(1).str(), "001");
    EXPECT_FALSE(dbe::Eof());
}

}  // namespace
