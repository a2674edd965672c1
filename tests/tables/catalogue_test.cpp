// Every table of the catalogue: the file its creation function writes (field
// names, types, widths, decimals, record length on disk) and the index list
// its list function gives for each selection text.
#include <sstream>

#include "tables_env.h"

namespace pyx::test {
namespace {

// Turns a layout text into field definitions, one per comma-separated row of name, type, width and
// decimals: "ID C 4 0" becomes field ID, type C, width 4, no decimals. A row lacking one of the
// four values is dropped without a message, so callers must compare the field count.
Structure parseLayout(const std::string& text) {
    Structure s;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row, ',')) {
        std::istringstream r(row);
        FieldDef f;
        if (!(r >> f.name >> f.type >> f.width >> f.dec)) continue;
        s.push_back(f);
    }
    return s;
}

std::string upper(std::string s) {
    // toupper is undefined for negative values other than EOF, which a plain char above 127 can
    // have; the cast prevents that.
    for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

struct LayoutCase {
    const char* table;
    // A pointer carries no default arguments, so the test must pass both strings, unlike direct
    // calls such as UD_CREAT(file).
    bool (*creat)(const std::string&, const std::string&);
    const char* layout;
    int fields;
    // Bytes per record, the deletion flag included: for EP, 1 + 13 = 14; for BI, 1 + 3 + 255 =
    // 259.
    int recordLength;
};

// One row per table, with fields in stored order, because the test compares by position. Adjacent
// literals join without a separator, so a continued line needs its closing comma; without it two
// fields would run together and the field count would drop. The count and record length are
// written out separately from the text, so a slip in a width shows up as well.
const LayoutCase kLayouts[] = {
    {"UD", UD_CREAT,
     "ID C 4 0,Anrede C 15 0,NAME C 20 0,VORNAME C 15 0,Adresse C 30 0,LKZ C 3 0,PLZ C 6 0,"
     "ORT C 24 0,TEL C 30 0,EMAIL C 96 0,GEBOREN D 8 0,RELIGION C 2 0,SVNR N 4 0,DNNR N 5 0,"
     "ETE D 8 0,LTE D 8 0,ABWINFO C 64 0,ABWIBIS D 8 0,ATD D 8 0,BEMERKUNG C 128 0,"
     "STDpWOCHE C 5 0,DG C 32 0,DGNR N 4 0,ABTEILUNG C 32 0,KST N 5 0,NR N 8 0,MK1 N 8 2,"
     "MK2 N 8 2,MK3 N 8 2,MK1ABD D 8 0,MNR C 3 0,UAANR N 2 0,UASTT D 8 0,EUSTD C 6 0,"
     "ZASTD C 7 0,ZASTDSTT D 8 0,NSCHG L 1 0,UDK L 1 0,BV N 4 0,LPA D 8 0,A N 10 0,B N 4 0,"
     "C C 56 0,D C 100 0,E L 1 0,CE L 1 0,F L 1 0,G C 42 0,UDH N 10 0,UDI N 10 0,UDJ N 10 0,"
     "UDL C 40 0,UDM C 3 0",
     53, 941},
    {"IZ", IZ_CREAT, "B N 4 0,Datum D 8 0,Start C 5 0,Ende C 5 0,Nr N 8 0,Info C 78 0", 6, 109},
    {"BI", BI_CREAT, "NR C 3 0,INFO C 255 0", 2, 259},
    {"ZE", ZE_CREAT, "A C 9 0,B C 9 0,C C 3 0,D C 4 0", 4, 26},
    {"SE", SE_CREAT, "A C 7 0,B C 8 0,C C 3 0,D C 9 0", 4, 28},
    {"MK", MK_CREAT, "ID C 4 0,VON D 8 0,BIS D 8 0,MNR C 3 0,WVG N 1 0,AMZ L 1 0,APT C 9 0", 7, 35},
    {"BZ", BZ_CREAT,
     "NR N 8 0,BEZ C 48 0,FZS C 1 0,INFO1 C 48 0,INFO2 C 256 0,PSTART D 8 0,PStartI D 8 0,"
     "ZS C 9 0,ZI C 9 0,ZID D 8 0,PFertigS D 8 0,PFertigI D 8 0,KST N 5 0,WERT L 1 0,"
     "UGNR N 8 0,BV N 4 0,BTYP N 1 0,REIHUNG N 2 0,PW1 N 8 2,PW2 N 8 2,PW3 N 8 2,"
     "ROHERTRAG N 11 2,MASCHINE C 10 0,SMngGut N 9 2,SMngFehl N 9 2,IMngGut N 9 2,"
     "IMngFehl N 9 2,LASB N 4 0,VGZH L 1 0,ZULA N 4 0,BZA N 10 0,BZB N 10 0,BZC N 10 0,"
     "BZD N 10 0,BZI C 4 0",
     35, 575},
    {"MO", MO_CREAT,
     "Modell C 48 0,MNr C 3 0,TW L 1 0,TZ L 1 0,MStT N 1 0,MStDat D 8 0,AMPWe L 1 0,"
     "AMPWeAbw C 5 0,SZ_Anf C 5 0,SZ_Anf_Sa C 5 0,NZ_Anf C 5 0,NZ_End C 5 0,BlockD C 5 0,"
     "BlockZAnf C 5 0,WZ_AZG C 5 0,WZ_KV C 5 0,WZ_KV_Max C 5 0,KV_SondBed C 70 0,"
     "KV_SB_iLA N 4 0,KV_SB_Info C 76 0,MoTage N 3 0,MAS N 4 0,FTE N 4 0,FZL N 4 0,"
     "FZA N 4 0,EBB N 4 0,NSD N 4 0,KCL N 3 0,VAK L 1 0,MsEbbAA L 1 0,FTNF L 1 0,FAiSZ L 1 0",
     32, 298},
    {"MP", MP_CREAT,
     "MNR C 3 0,MPeri C 2 0,MPTage N 2 0,WVon C 5 0,KVon C 5 0,KBis C 5 0,GVon C 5 0,"
     "GBis C 5 0,WBis C 5 0,RundgMin N 2 0,PauseTyp N 2 0,P1Von C 5 0,P1Bis C 5 0,P1bez L 1 0,"
     "P2Von C 5 0,P2Bis C 5 0,P2bez L 1 0,P3Von C 5 0,P3Bis C 5 0,P3bez L 1 0,PaTgMinD C 5 0,"
     "UikP L 1 0,Rahmen C 5 0,MaxNormD C 5 0,NormZuLA N 4 0,Nor2ZuLA N 4 0,Nor3ZuLA N 4 0,"
     "NZLA1G N 2 0,NZLA2G N 2 0,NZLA3G N 2 0,NorZuBeh L 1 0,SZ_Anf C 5 0,SZauchSF L 1 0,"
     "S1_End C 5 0,NZ_Anf C 5 0,NZ_End C 5 0,BlockD C 5 0,BlockZAnf C 5 0,FTNF L 1 0,"
     "TaZ N 4 0,TUS N 4 0,TUSMN N 4 0,S1No N 4 0,S1Ue N 4 0,S1UeMN N 4 0,SoZ N 4 0,"
     "SUS N 4 0,SUSMN N 4 0,NaZ N 4 0,NUS N 4 0,NUSMN N 4 0,BUS N 4 0,"
     "UBN1 N 4 0,UBU1 N 4 0,UBM1 N 4 0,UUM1 N 4 0,UBN2 N 4 0,UBU2 N 4 0,UBM2 N 4 0,UUM2 N 4 0,"
     "UBN3 N 4 0,UBU3 N 4 0,UBM3 N 4 0,UUM3 N 4 0,UBN4 N 4 0,UBU4 N 4 0,UBM4 N 4 0,UUM4 N 4 0,"
     "UBN5 N 4 0,UBU5 N 4 0,UBM5 N 4 0,UUM5 N 4 0,UBN6 N 4 0,UBU6 N 4 0,UBM6 N 4 0,UUM6 N 4 0",
     76, 290},
    {"FT", FT_CREAT, "Datum D 8 0,Religion C 2 0,Feiertag C 20 0,StartZ C 5 0,RahmenD C 5 0,FtgTyp N 1 0",
     6, 42},
    {"EP", EP_CREAT, "A C 13 0", 1, 14},
    {"EA", EA_CREAT, "Datum D 8 0,UNr N 4 0,Menue N 1 0,Mitarb C 51 0", 4, 65},
    {"NA", NA_CREAT,
     "MsgO N 4 0,MsgD C 1 0,MsgStatus C 1 0,MsgDate C 8 0,MsgTime C 6 0,MsgP N 4 0,"
     "MsgType N 1 0,MsgTitle C 64 0,MsgText C 256 0,TANr N 8 0,TAADt D 8 0,TAEDt D 8 0,"
     "StatusDate D 8 0,StatusTime C 6 0,StatusP N 4 0,MsgDD C 1 0",
     16, 389},
};

// GoogleTest finds this by argument-dependent lookup and prints the table name for a failing
// parameter instead of the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.table; }

// TablesTest already brings the GoogleTest base, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second base of the same type.
class Layouts : public TablesTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, CreationWritesTheStoredLayout) {
    const LayoutCase& c = GetParam();
    const Structure want = parseLayout(c.layout);
    ASSERT_EQ(int(want.size()), c.fields);
    const std::string file = dir + "T" + c.table + ".DBF";

    ASSERT_TRUE(c.creat(file, ""));

    ASSERT_EQ(D_USE(file, "", true, 1, true), DUSE_OPEN);
    // These calls work on the selected area, so structure and record count are fetched before the
    // area is closed.
    const Structure got = dbe::dbStruct();
    EXPECT_EQ(dbe::LASTREC(), 0);
    dbe::DBCLOSEAREA();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        // Names alone are compared without regard to case; the layout texts spell some in mixed
        // case, such as Anrede.
        EXPECT_EQ(upper(got[i].name), upper(want[i].name));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].width, want[i].width);
        EXPECT_EQ(got[i].dec, want[i].dec);
    }
    // The length is checked in two steps: the layout must add up to the fixed number, and the
    // header on disk must hold the same. The header is read from the file after the table has been
    // closed.
    const int len = recordLength(want);
    EXPECT_EQ(len, c.recordLength);
    EXPECT_EQ(readHeader(file).recordLength, len);
}

// The table text becomes the test name suffix, so a new row needs a unique one made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryTable, Layouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.table); });

// ---- Index lists ------------------------------------------------------------

using ListFn = IndexList (*)(const std::string&, const std::string&, bool, const std::string&);

// One call of a list function and its expected result. A digit in select picks the entry at that
// position, counted from 1, and the order of the digits does not matter: "42" for UD gives entries
// 2 and 4 in list order. "0" and the empty text pick nothing, except in the lists that always
// return their one entry.
struct ListCase {
    const char* name;
    ListFn fn;
    const char* base;
    // When set, the full list comes back whatever select holds, as in UD_all with "0".
    bool all;
    const char* select;
    IndexList want;  // file names without the directory "D/"
};

// Gives the braced entries a type, so that rows with no entries and rows with several can be
// written alike.
IndexList L(std::initializer_list<IndexEntry> e) { return IndexList(e); }

// How the base enters a file name differs by table: ZE puts a prefix before it (QVA + 2024), NA a
// number after it (QVN + 1). Keys are compared as exact text, so case and blanks count. The entry
// order is the numbering that select refers to, so inserting an index in the middle would renumber
// those behind it.
const ListCase kLists[] = {
    // users: fixed names whatever the base
    {"UD_all", UD_ILIST, "XYZ", true, "0",
     L({{"QVC.NTX", "ID", false}, {"QVF.NTX", "B", false}, {"QVP.NTX", "G", false},
        {"QVQ.NTX", "upper(name+vorname)", false}})},
    {"UD_3", UD_ILIST, "QVC", false, "3", L({{"QVP.NTX", "G", false}})},
    {"UD_42", UD_ILIST, "QVC", false, "42", L({{"QVF.NTX", "B", false}, {"QVQ.NTX", "upper(name+vorname)", false}})},
    {"UD_empty", UD_ILIST, "QVC", false, "", L({})},
    // import staging: always its one entry
    {"IZ_none", IZ_ILIST, "IZ_tmp", false, "",
     L({{"IZ_tmp.NTX", "str(B,4,0) + dtos(Datum) + Start", false}})},
    {"IZ_0", IZ_ILIST, "IZ_tmp", false, "0",
     L({{"IZ_tmp.NTX", "str(B,4,0) + dtos(Datum) + Start", false}})},
    // booking infos: always its one entry
    {"BI_0", BI_ILIST, "SUPV2024", false, "0", L({{"SUPV2024.NTX", "NR", false}})},
    {"BI_none", BI_ILIST, "SUPV2024", false, "", L({{"SUPV2024.NTX", "NR", false}})},
    // time bookings: the first descending
    {"ZE_all", ZE_ILIST, "2024", true, "",
     L({{"QVA2024.NTX", "A", true}, {"QVG2024.NTX", "substr(B,1,4)+substr(A,4,4)", false}})},
    {"ZE_21", ZE_ILIST, "2024", false, "21",
     L({{"QVA2024.NTX", "A", true}, {"QVG2024.NTX", "substr(B,1,4)+substr(A,4,4)", false}})},
    {"ZE_2", ZE_ILIST, "2024", false, "2", L({{"QVG2024.NTX", "substr(B,1,4)+substr(A,4,4)", false}})},
    {"ZE_0", ZE_ILIST, "2024", false, "0", L({})},
    // appointments
    {"SE_all", SE_ILIST, "2023", true, "", L({{"QVB2023.NTX", "A", false}, {"QVC2023.NTX", "B", false}})},
    {"SE_2", SE_ILIST, "2023", false, "2", L({{"QVC2023.NTX", "B", false}})},
    // model assignments: the base carries the year
    {"MK_all", MK_ILIST, "QVR2024", true, "", L({{"QVR2024.NTX", "ID + dtos(BIS)", false}})},
    {"MK_0", MK_ILIST, "QVR2024", false, "0", L({})},
    // subjects: keys in lower case
    {"BZ_all", BZ_ILIST, "2024", true, "",
     L({{"QVD2024.NTX", "nr", false}, {"PYX2024.NTX", "upper(bez)", false}, {"QVI2024.NTX", "bzi", false}})},
    {"BZ_3", BZ_ILIST, "2024", false, "3", L({{"QVI2024.NTX", "bzi", false}})},
    {"BZ_321", BZ_ILIST, "2024", false, "321",
     L({{"QVD2024.NTX", "nr", false}, {"PYX2024.NTX", "upper(bez)", false}, {"QVI2024.NTX", "bzi", false}})},
    {"BZ_empty", BZ_ILIST, "2024", false, "", L({})},
    // model headers and rules
    {"MO_all", MO_ILIST, "QVM", true, "", L({{"QVM1.NTX", "MNR", false}, {"QVM2.NTX", "upper(MODELL)", false}})},
    {"MO_2", MO_ILIST, "QVM", false, "2", L({{"QVM2.NTX", "upper(MODELL)", false}})},
    {"MO_21", MO_ILIST, "QVM", false, "21", L({{"QVM1.NTX", "MNR", false}, {"QVM2.NTX", "upper(MODELL)", false}})},
    {"MP_all", MP_ILIST, "QVP", true, "", L({{"QVP1.NTX", "MNR + MPERI", false}})},
    {"MP_2", MP_ILIST, "QVP", false, "2", L({})},
    // holidays: always "QVH"
    {"FT_all", FT_ILIST, "OTHER", true, "", L({{"QVH.NTX", "DtoS(Datum) + Religion", false}})},
    {"FT_0", FT_ILIST, "QVF", false, "0", L({})},
    // day events and meal orders
    {"EP_all", EP_ILIST, "20240315", true, "", L({{"20240315.NTX", "substr(A,1,6)", false}})},
    {"EP_0", EP_ILIST, "20240315", false, "0", L({})},
    {"EA_12", EA_ILIST, "EA2024", false, "12",
     L({{"EA20241.NTX", "str(UNR,4,0) + DtoS(Datum)", false}, {"EA20242.NTX", "DtoS(Datum) + Mitarb", false}})},
    {"EA_2", EA_ILIST, "EA2024", false, "2", L({{"EA20242.NTX", "DtoS(Datum) + Mitarb", false}})},
    // mailbox: both descending, named after the base
    {"NA_all", NA_ILIST, "QVN", true, "",
     L({{"QVN1.NTX", "str(MsgO,4,0)+MsgD+MsgStatus+MsgDate+MsgTime", true},
        {"QVN2.NTX", "str(MsgO,4,0)+MsgD+MsgDate+MsgTime", true}})},
    {"NA_2", NA_ILIST, "QVN", false, "2", L({{"QVN2.NTX", "str(MsgO,4,0)+MsgD+MsgDate+MsgTime", true}})},
    {"NA_other_base", NA_ILIST, "BOX", false, "1",
     L({{"BOX1.NTX", "str(MsgO,4,0)+MsgD+MsgStatus+MsgDate+MsgTime", true}})},
    {"NA_empty", NA_ILIST, "QVN", false, "", L({})},
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class Lists : public ::testing::TestWithParam<ListCase> {};

TEST_P(Lists, SelectionGivesTheEntriesInListOrder) {
    const ListCase& c = GetParam();
    // The directory is put before the name unchanged, so it has to bring its own slash.
    const IndexList got = c.fn(c.base, "D/", c.all, c.select);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].file, "D/" + c.want[i].file);
        EXPECT_EQ(got[i].key, c.want[i].key);
        EXPECT_EQ(got[i].descending, c.want[i].descending);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTable, Lists, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameterized cases are registered as EveryTable/Lists, so this plain test can use the suite
// name Lists without mixing fixtures.
TEST(Lists, EmptyDirectoryGivesBareNames) {
    // at(0) throws on an empty list, which fails the test instead of reading past the end.
    EXPECT_EQ(ZE_ILIST("2024", "", false, "1").at(0).file, "QVA2024.NTX");
}

// The holiday data file and the users' second index share the base "QVF";
// the two extensions keep them apart.
TEST_F(TablesTest, HolidayFileAndUserIndexShareABaseOnly) {
    // With lCreate a missing table is built together with its indexes. The holiday data is QVF.DBF
    // with index QVH.NTX, and the users' table adds QVF.NTX; a holiday index named after its own
    // data file would land on that same name.
    ASSERT_EQ(FT_USE(true, {.lCreate = true}), TOR_CREATED);
    ASSERT_EQ(UD_USE(true, {.lCreate = true}), TOR_CREATED);
    EXPECT_TRUE(exists("QVF.DBF"));
    EXPECT_TRUE(exists("QVF.NTX"));
    EXPECT_TRUE(exists("QVH.NTX"));
}

}  // namespace
}  // namespace pyx::test
