/*
 * Checks the debugging helpers that turn bytes, values, arrays, error objects, browse cells and
 * work areas into text. Most of them show their text in a message box; HookedBoxes collects these
 * in shown, in order of appearance, so the tests compare titles and texts. SHOWDB appends to a
 * file in the current directory instead, which is why its test changes directory first. Helpers
 * called without a title or from a traced function take their heading from the call stack that
 * PYX_FN and PYX_LINE keep.
 */
#include "system/diagnostics.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dbe/dbe.h"
#include "platform/win/win_env.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/runtime.h"
#include "support/current_dir.h"
#include "support/hooked_boxes.h"

using namespace pyx;
using pyx::test::slurp;
using pyx::test::TempDir;
using xb::Value;
namespace fs = std::filesystem;

namespace {

using Boxes = test::HookedBoxes;
using Cwd = test::CurrentDir;

TEST(Diagnostics, CodesOfCharactersAndBytes) {
    // The length is passed because the zero byte would otherwise end the text after "A".
    const std::string bytes("A\0B", 3);
    // Decimal codes are padded to three columns, hex codes have two digits. The first flag writes
    // a zero byte as a dot with no comma after it, hence " 65,. 66"; the second flag selects hex.
    struct Case {
        std::string got, want;
    } cases[] = {
        {TOASCII("abc"), " 97, 98, 99"},
        {TOASCII(""), ""},
        {TOASCII("\xE1"), "225"},  // code page 850 byte, not a negative char
        {BIN2AOH(bytes), " 65,  0, 66"},
        {BIN2AOH(bytes, true), " 65,. 66"},
        {BIN2AOH(bytes, false, true), "41,00,42"},
        {BIN2AOH(bytes, true, true), "41,.42"},
        {BIN2AOH(bytes, Value("yes"), Value(1)), " 65,  0, 66"},  // flags of another type are .F.
        {BIN2AOH("\xFF\x0A", false, true), "FF,0A"},
        {BIN2AOH(""), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Diagnostics, ValuesAsText) {
    xb::setDateFormat("dd.mm.yy");
    // Numbers take 14 columns with four decimals. 1e12 would need 18 and is therefore shown as 14
    // stars.
    struct Case {
        Value v;
        std::string want;
    } cases[] = {
        {Value(12.5), "       12.5000"},
        {Value(-3), "       -3.0000"},
        {Value(1e12), "**************"},
        {Value(), "NIL"},
        {Value::array({Value(1)}), "'valtype: A'"},
        {Value::memo("text"), "'valtype: M'"},
        {Value::block([](std::vector<Value>&) { return Value(); }), "'valtype: B'"},
        {Value("abc "), "abc "},
        {Value(true), ".T."},
        {Value(false), ".F."},
        {Value(xb::makeDate(2024, 1, 15)), "15.01.24"},
    };
    for (const auto& c : cases) EXPECT_EQ(all2Str(c.v), c.want) << c.want;

    // Dates follow the thread's current format.
    xb::setDateFormat("yyyy-mm-dd");
    EXPECT_EQ(all2Str(Value(xb::makeDate(2024, 1, 15))), "2024-01-15");
    // The format belongs to the thread and would outlast this test.
    xb::setDateFormat("dd.mm.yy");
}

TEST(Diagnostics, ArrayListing) {
    Boxes boxes;
    // An inner array is listed in place, and its listing gets a line end of its own after that of
    // its last element. This explains the two line ends after 2.0000.
    const Value nested = Value::array({Value("x"), Value::array({Value(1), Value(2)})});
    EXPECT_EQ(SHOWARRAY(nested, Value("t"), Value(false)), "x\r\n        1.0000\r\n        2.0000\r\n\r\n");
    // A value that is no array is answered with a message naming its type, here N for a number.
    EXPECT_EQ(SHOWARRAY(Value(5), Value("t"), Value(false)), "Der Parameter hat den Typ: N");
    EXPECT_TRUE(boxes.shown.empty());

    const Value mixed = Value::array({Value(), Value(true), Value::array(), Value::memo("m")});
    // Without a third argument the listing is returned and also shown. An empty element is listed
    // by its type U here, while all2Str writes NIL for it.
    EXPECT_EQ(SHOWARRAY(mixed, Value("Titel")),
              "'valtype: U'\r\n.T.\r\nDas Array ist leer\r\n'valtype: M'\r\n");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Titel");
    EXPECT_EQ(boxes.shown[0].text, "'valtype: U'\r\n.T.\r\nDas Array ist leer\r\n'valtype: M'\r\n");

    // A third argument that is no logical value counts as left out, so a second box appears.
    EXPECT_EQ(SHOWARRAY(Value::array(), Value(), Value("not a flag")), "Das Array ist leer");
    EXPECT_EQ(boxes.shown.size(), 2u);
}

void inner(int& callLine) {
    PYX_FN("INNER");
    // PYX_LINE records the line it stands on, so it must directly follow this assignment. A line
    // put between them would make the expected title wrong.
    callLine = __LINE__ + 1;
    PYX_LINE();
    SHOWARRAY(Value::array({Value("a")}));
}

TEST(Diagnostics, EmptyTitleNamesTheCallerAndItsCaller) {
    Boxes boxes;
    int innerLine = 0;
    {
        // The outer frame must still be open when the title is built, since the title lists the
        // caller first and then the caller's caller, each with its last recorded line.
        PYX_FN("OUTER");
        const int outerLine = __LINE__ + 1;
        PYX_LINE();
        inner(innerLine);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title,
                  "VYK.dbg: INNER " + std::to_string(innerLine) + " <- OUTER " + std::to_string(outerLine));
    }
}

TEST(Diagnostics, ErrorObjectListing) {
    Boxes boxes;
    // Fields left unset here appear in the listing with their defaults, such as severity 2,
    // subCode 0 and subsystem BASE.
    ErrorInfo e;
    e.args = Value::array({Value("ZE"), Value(2)});
    e.canRetry = true;
    e.description = "Datei nicht gefunden";
    e.filename = "QVA2024.DBF";
    e.genCode = 21;
    e.operation = "DBUSEAREA";
    e.osCode = 2;
    e.thread = 1;
    e.tries = 3;
    showError(&e);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Fehler");
    // The lines end in "\n\r", unlike the "\r\n" of SHOWARRAY, and the tabs and blanks inside the
    // labels are part of the comparison. Numbers of the object itself take ten columns, those in
    // args the 14 of all2Str.
    EXPECT_EQ(boxes.shown[0].text,
              "e:args           :\tVALTYPE: C, Wert: ZE\n\r"
              "VALTYPE: N, Wert:         2.0000\n\r"
              "e:canDefault\t:.F.\n\r"
              "e:canRetry\t:.T.\n\r"
              "e:canSubstitute\t:.F.\n\r"
              "e:cargo        \t:NIL\n\r\n\r"
              "e:description\t:Datei nicht gefunden\n\r"
              "e:filename\t:QVA2024.DBF\n\r"
              "e:genCode\t:        21\n\r"
              "e:operation \t:DBUSEAREA\n\r"
              "e:osCode     \t:         2\n\r"
              "e:severity\t:         2\n\r"
              "e:subCode\t:         0\n\r"
              "e:subSystem\t:BASE\n\r"
              "e:thread     \t:         1\n\r"
              "e:tries      \t:         3\n\r");

    // Without arguments the next label follows on the label's line.
    xb::XbError err(xb::EG_OPEN, "kaputt", "OPEN", 5);
    showError(err, Value("Mein Titel"));
    EXPECT_EQ(boxes.shown[1].title, "Mein Titel");
    // rfind with start position 0 can match only at the beginning, so this tests how the text
    // starts.
    EXPECT_EQ(boxes.shown[1].text.rfind("e:args           :\te:canDefault\t:.F.\n\r", 0), 0u);
    EXPECT_NE(boxes.shown[1].text.find("e:osCode     \t:         5\n\r"), std::string::npos);

    // A null pointer still opens a box, with empty text, and a title that is no text is replaced
    // by "Fehler".
    showError(nullptr, Value(7));
    EXPECT_EQ(boxes.shown[2].title, "Fehler");
    EXPECT_EQ(boxes.shown[2].text, "");
}

// Computes its geometry from column and row, so the expected box can be worked out by hand. Cell
// 2, 2 is {200, 460, 280, 478}: the height is 478 - 460 = 18 and the width 280 - 200 = 80.
class FakeBrowse : public BrowseGeometry {
public:
    int colCount() const override { return 3; }
    int colWidth(int col) const override { return col * 40; }
    int colHeight(int) const override { return 300; }
    std::array<int, 4> cellRect(int col, int row) const override {
        return {col * 100, 500 - row * 20, col * 100 + col * 40, 500 - row * 20 + 18};
    }
};

TEST(Diagnostics, CellGeometryBox) {
    Boxes boxes;
    SHOWCOLSIZE(FakeBrowse(), 2, 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Zellenkoordinaten");
    EXPECT_EQ(boxes.shown[0].text,
              "       200,        460,        280,        478"
              "\n\rZelle  h: 18, b: 80"
              "\n\rSpalte b: 80, h: 300"
              "\n\r"
              "\n\rSpalte1:   40"
              "\n\rSpalte2:   80"
              "\n\rSpalte3:  120");
}

TEST(Diagnostics, ShowAsciiShowsAndReturnsTheCodes) {
    Boxes boxes;
    EXPECT_EQ(SHOWASCII("AB"), " 65, 66");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "ShowASCII");
    EXPECT_EQ(boxes.shown[0].text, " 65, 66");
}

// Work areas with real tables in a temporary directory.
class DiagnosticsTables : public ::testing::Test {
protected:
    // Open tables and the selected area outlive a single test, so each one starts with closed
    // areas and area 1 selected.
    void SetUp() override {
        dbe::DBCLOSEALL();
        dbe::DBSELECTAREA(1);
    }
    // Runs before dir_ is destroyed, so no table is still open when the directory object goes.
    void TearDown() override { dbe::DBCLOSEALL(); }

    // Creates the file and returns its path; the tests then open it with DBUSEAREA in the area
    // they need.
    std::string table(const std::string& name) {
        std::string file = dir_ / (name + ".DBF");
        dbe::DBCREATE(file, dbe::Structure{{"KEY", 'C', 4, 0}, {"N", 'N', 5, 0}});
        return file;
    }
    // Appends to the table open in the current area. Keys start at "1001", which fills the four
    // characters of KEY, so more than 8999 records would not fit.
    void fill(int records) {
        for (int i = 1; i <= records; ++i) {
            dbe::DBAPPEND();
            dbe::fieldPut("KEY", Value(std::to_string(1000 + i)));
            dbe::fieldPut("N", Value(i));
        }
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }

    TempDir dir_;
};

TEST_F(DiagnosticsTables, ShowDbAppendsTheAreaStateToTheDebugFile) {
    const std::string ud = table("QVC");
    dbe::DBSELECTAREA(3);
    dbe::DBUSEAREA(false, "", ud, "UD", false);
    fill(230);
    // Odd numbers index KEY, even ones the number as text. Four orders with the first in focus
    // give "1 (4)" in the expected block, and record 17 of 230 gives "17 (230)".
    for (int i = 1; i <= 4; ++i) dbe::ORDCREATE(dir_ / ("UD" + std::to_string(i) + ".NTX"), "", i % 2 ? "KEY" : "STR(N,5)");
    dbe::ordSetFocus(1);
    dbe::DBGOTO(17);

    // SHOWDB writes VYK_DBG.TXT to the current directory, so this must stand before the first
    // call.
    Cwd cwd(dir_.path());
    int line = 0;
    {
        PYX_FN("UD_TEST");
        line = __LINE__ + 1;
        PYX_LINE();
        SHOWDB();
        // The second call shows that the file is extended, not replaced. Both blocks name the same
        // line because PYX_LINE ran just once.
        SHOWDB();
    }
    const std::string block = "\r\nVYK.dbg: UD_TEST " + std::to_string(line) +
                              "\r\nAlias | Select | Order    | Record"
                              "\r\nUD    |      3 | 1 (4)    |17 (230)\r\n";
    EXPECT_EQ(slurp(dir_ / "VYK_DBG.TXT"), block + block);
    EXPECT_EQ(dbe::SELECT(), 3);
    EXPECT_EQ(dbe::RECNO(), 17);

    // An area without a table has nothing to count.
    fs::remove(dir_ / "VYK_DBG.TXT");
    dbe::DBSELECTAREA(4);
    SHOWDB();
    EXPECT_EQ(slurp(dir_ / "VYK_DBG.TXT"),
              "\r\nVYK.dbg:  0\r\nAlias | Select | Order    | Record\r\n      |      4 | 0 (0)    |0 (0)\r\n");
}

TEST_F(DiagnosticsTables, ShowAllRelsShowsEveryUsedAreaAndKeepsTheCurrent) {
    const std::string a = table("TA");
    const std::string b = table("TB");
    const std::string c = table("TC");
    // The areas are filled in the order 2, 5, 1, while the boxes are expected in the order 1, 2,
    // 5.
    dbe::DBSELECTAREA(2);
    dbe::DBUSEAREA(false, "", b, "B", false);
    fill(3);
    dbe::ORDCREATE(dir_ / "TB.NTX", "", "KEY");
    dbe::DBSELECTAREA(5);
    dbe::DBUSEAREA(false, "", c, "C", false);
    dbe::DBSELECTAREA(1);
    dbe::DBUSEAREA(false, "", a, "A", false);
    fill(2);
    // Links area 1 to area 2 through KEY, which is why TB got an index on that field. The box for
    // A lists the expression and then the alias of the target.
    dbe::DBSETRELATION(2, xb::compile("KEY"), "KEY");
    dbe::DBSELECTAREA(5);

    Boxes boxes;
    SHOWALLRELS();
    EXPECT_EQ(dbe::SELECT(), 5);
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].title, "dbg.1:A");
    EXPECT_EQ(boxes.shown[0].text, "KEY\r\nB\r\n\r\n");
    EXPECT_EQ(boxes.shown[1].title, "dbg.2:B");
    EXPECT_EQ(boxes.shown[1].text, "Das Array ist leer");
    EXPECT_EQ(boxes.shown[2].title, "dbg.5:C");
}

}  // namespace
