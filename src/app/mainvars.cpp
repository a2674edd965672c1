/*
 * Holds the program-wide variables and makes them known by name to the xBase runtime. There are
 * two kinds: declareMainVariables and declareTextListShells bind names to C++ variables, so both
 * sides work on the same storage, while declareUserVariables creates settings that exist under
 * their names alone. The functions set the start values as well as the names, so a later call puts
 * the defaults back. The key tables and the list of assignable names are constant data beside
 * them.
 */
#include "app/mainvars.h"

#include "app/appsys.h"
#include "dialogs/textfiles.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "tables/globals.h"
#include "tables/period.h"

namespace pyx {

using xb::Value;

// These initial values are repeated in declareMainVariables, which sets them again at start-up; a
// changed default has to be changed in both places.
int xz_RAeTge = 8;
int xz_RAeTgeMo = 0;
bool xz_BzAV = false;
std::string xz_BzAvSyn;
std::string Ti_EZPV;
Value Ti_EZPE;
bool Ti_EZX = false;
std::string EZX_Separator = ";";
std::string EZX_Terminator = "\r\n";
std::string EZX_Dateiname = "Zeit.TXT";
std::string EZX_Bedingung = ".t.";
Value aEZXDef = Value::array();
bool xz_KSekRnd = false;
bool xz_MoBrGWo = false;
bool CardLog = false;

Value z_Dg = Value::array();
int z_UsrDGNr = 0;
Value z_BStaTxt = Value::array();
Value z_BTypTxt = Value::array();
Value z_BDEFTxt = Value::array();
Value z_BDxFldr = Value::array();
Value z_IwpZiel = Value::array();
std::string vUserZR;
std::string vSysZR;
bool Supervisor = false;
double vUserGZ1 = 0, vUserGZ2 = 0, vUserGZ3 = 0, vUserGZ4 = 0;
bool NOVELL = false;
std::string codDAT;
bool l_MitIWp = false;
Value l_IWPs = Value::array();
Value WFL_Antraege = Value::array();
std::string AppLanguage = "DE";
Value aWoTage = Value::array(), aDt1gKurz = Value::array(), aDtRichtung = Value::array(),
      aPrjSuDlg = Value::array(), aUsrSuDlg = Value::array();

namespace app {

// The position of a key is the position of its text in the list, so the order is part of the
// meaning: Monday comes first here.
const char* const kWoTageKeys[7] = {"IC_MONTAG",  "IC_DIENSTAG", "IC_MITTWOCH", "IC_DONNERSTAG",
                                    "IC_FREITAG", "IC_SAMSTAG",  "IC_SONNTAG"};
const char* const kDt1gKurzKeys[8] = {"A00N00", "A00N01", "A00N02", "A00N03",
                                      "A00N04", "A00N05", "A00N06", "A00N07"};
const char* const kDtRichtungKeys[4] = {"A00N08", "A00N09", "A00N10", "A00N11"};
const char* const kPrjSuDlgKeys[7] = {"PRSUDLG1_I", "PRSUDLG2_I", "PRSUDLG3_I", "PRSUDLG4_I",
                                      "PRSUDLG5_I", "PRSUDLG6_I", "IC_ALLEPRO"};
const char* const kUsrSuDlgKeys[10] = {"USRSUDLG1_I", "USRSUDLG2_I", "USRSUDLG3_I",   "USRSUDLG4_I",
                                       "USRSUDLG5_I", "USRSUDLG6_I", "IC_ALLEMA",     "UDSUGRUKFN_I",
                                       "IC_ALLEUSERID", "UDSDABTEFN_I"};
const char* const kXFileMsgKeys[22] = {"ZE06MP01_I", "ZEEX4ADT",  "ZEEX4BDT",  "REIMPORT_I",      "ZEXFILE01",
                                       "ZEXFILE02",  "ZEXFILE03", "ZEXFILE04", "ZEXFILE05",       "ZEXFILE06",
                                       "ZEXFILE07",  "ZEXFILE08", "ZEXFILE09", "ZEXFILE10",       "IC_UEBERSCHREIB",
                                       "IC_HINZUFUEGEN", "IC_ABBRECHEN", "ZEXFILE11", "ZEXFILE12", "ZEXFILE13",
                                       "ZEXFILE14",  "Z3RT03"};

// The fields are xBase expressions kept as text, not values. For a number 42, str(...,5,0) pads to
// five places and ltrim takes the blanks off again, which leaves "42". The two BZ fields give an
// empty text when EZE_Typ is not above 0, so the record keeps its six fields either way.
Value defaultExportFields() {
    return Value::array({Value("ltrim(str(UD->DNNR,5,0))"), Value("dtoc(EZE_Datum)"), Value("EZE_Zeit"),
                         Value("iif(EZE_Typ > 0, ltrim(str(BZ->NR,8,0)), '')"),
                         Value("iif(EZE_Typ > 0, rtrim(BZ->BEZ)        , '')"), Value("str(EZE_Typ, 1, 0)")});
}

// The names are spelled exactly as they are bound in declareMainVariables, apart from xLng, which
// is not bound there. A new option needs its name here as well as its binding. The list is built
// on the first call and lives until the program ends, so the returned reference stays valid.
const std::vector<std::string>& settingsAssignable() {
    static const std::vector<std::string> names = {
        "xLng",          "xz_ARZR",        "xz_RAeTge",     "xz_RAeTgeMo",   "xz_BzAV",
        "xz_BzAvSyn",    "Ti_EZPV",        "Ti_EZPE",       "Ti_EZX",        "EZX_Separator",
        "EZX_Terminator", "EZX_Dateiname", "EZX_Bedingung", "xz_KSekRnd",    "xz_MoBrGWo",
        "CardLog",       "z_NPAnfZ",       "z_NPEndZ"};
    return names;
}

namespace {

// Makes a list that already has n slots, but with no values in them yet.
Value emptyList(int n) { return Value::array(xb::Array(size_t(n))); }
// Each call makes a new array, so two settings never share one and a change to the first cannot
// show up in the second.
Value pair() { return emptyList(2); }
Value widths(std::initializer_list<int> w) {
    xb::Array a;
    for (int x : w) a.emplace_back(x);
    return Value::array(std::move(a));
}

}  // namespace

// Works in two passes: first all the start values, then the bindings, so a name never appears with
// a value left from before. The bindings take the addresses of variables with program lifetime; a
// local variable must not be bound this way.
void declareMainVariables() {
    xb::declarePrivate("offeneZE");
    xb::declarePrivate("zBDEm", Value(false));

    // System options: the record ones with the loader's defaults, then ours.
    resetSysParamDefaults();
    // Assigned after resetSysParamDefaults, so the value 1 stands whatever the loader's defaults
    // put there.
    xz_ARZR = 1;
    xz_RAeTge = 8;
    xz_RAeTgeMo = 0;
    xz_BzAV = false;
    xz_BzAvSyn.clear();
    Ti_EZPV.clear();
    // No value at all, which an expression can tell apart from an empty text or false.
    Ti_EZPE = Value();
    Ti_EZX = false;
    EZX_Separator = ";";
    EZX_Terminator = c_CRLF;
    EZX_Dateiname = "Zeit.TXT";
    EZX_Bedingung = ".t.";
    aEZXDef = Value::array();
    xz_KSekRnd = false;
    xz_MoBrGWo = false;

    z_Dg = Value::array();
    z_UsrDGNr = 0;
    z_BStaTxt = Value::array();
    z_BTypTxt = Value::array();
    z_BDEFTxt = Value::array();
    z_BDxFldr = Value::array();
    z_NPAnfZ.clear();
    z_NPEndZ.clear();
    z_IwpZiel = Value::array();
    userKZ.clear();
    // Four blanks rather than an empty text, the same start value as u_ID.
    vUserID = "    ";
    vUserZR.clear();
    vSysZR.clear();
    Supervisor = false;
    vUserGZ1 = vUserGZ2 = vUserGZ3 = vUserGZ4 = 0;
    NOVELL = false;
    exclusiv = false;
    // Empty means that no day is set yet; ChkUhrzeit fills it on its first tick.
    codDAT.clear();
    CardLog = false;
    l_MitIWp = false;
    l_IWPs = Value::array();
    WFL_Antraege = Value::array();

    xb::bindPublic("xz_ARZR", &xz_ARZR);
    xb::bindPublic("xz_RAeTge", &xz_RAeTge);
    xb::bindPublic("xz_RAeTgeMo", &xz_RAeTgeMo);
    xb::bindPublic("xz_BzAV", &xz_BzAV);
    xb::bindPublic("xz_BzAvSyn", &xz_BzAvSyn);
    xb::bindPublic("Ti_EZPV", &Ti_EZPV);
    xb::bindPublic("Ti_EZPE", &Ti_EZPE);
    xb::bindPublic("Ti_EZX", &Ti_EZX);
    xb::bindPublic("EZX_Separator", &EZX_Separator);
    xb::bindPublic("EZX_Terminator", &EZX_Terminator);
    xb::bindPublic("EZX_Dateiname", &EZX_Dateiname);
    xb::bindPublic("EZX_Bedingung", &EZX_Bedingung);
    xb::bindPublic("aEZXDef", &aEZXDef);
    xb::bindPublic("xz_KSekRnd", &xz_KSekRnd);
    xb::bindPublic("xz_MoBrGWo", &xz_MoBrGWo);
    xb::bindPublic("z_Dg", &z_Dg);
    xb::bindPublic("z_UsrDGNr", &z_UsrDGNr);
    xb::bindPublic("z_BStaTxt", &z_BStaTxt);
    xb::bindPublic("z_BTypTxt", &z_BTypTxt);
    xb::bindPublic("z_BDEFTxt", &z_BDEFTxt);
    xb::bindPublic("z_BDxFldr", &z_BDxFldr);
    xb::bindPublic("z_NPAnfZ", &z_NPAnfZ);
    xb::bindPublic("z_NPEndZ", &z_NPEndZ);
    xb::bindPublic("z_IwpZiel", &z_IwpZiel);
    xb::bindPublic("userKZ", &userKZ);
    xb::bindPublic("vUserID", &vUserID);
    xb::bindPublic("vUserZR", &vUserZR);
    xb::bindPublic("vSysZR", &vSysZR);
    xb::bindPublic("Supervisor", &Supervisor);
    xb::bindPublic("vUserGZ1", &vUserGZ1);
    xb::bindPublic("vUserGZ2", &vUserGZ2);
    xb::bindPublic("vUserGZ3", &vUserGZ3);
    xb::bindPublic("vUserGZ4", &vUserGZ4);
    xb::bindPublic("NOVELL", &NOVELL);
    // The four period variables are bound without being given a start value here; they keep what
    // they already hold.
    xb::bindPublic("PeriName", &PeriName);
    xb::bindPublic("PeriADat", &PeriADat);
    xb::bindPublic("PeriEDat", &PeriEDat);
    xb::bindPublic("AktPeri", &AktPeri);
    xb::bindPublic("exclusiv", &exclusiv);
    xb::declarePublic("oDZ");  // the clock object itself is C++ (appsys.h)
    xb::bindPublic("codDAT", &codDAT);
    xb::bindPublic("CardLog", &CardLog);
    xb::bindPublic("l_MitIWp", &l_MitIWp);
    xb::bindPublic("l_IWPs", &l_IWPs);
    xb::declarePublic("oMsgThread");  // the thread object is the completion's
    xb::bindPublic("WFL_Antraege", &WFL_Antraege);
}

// The date is read once, so that u_vDt, u_bDt and u_IWP_Periode agree even if midnight passes
// during the call.
void declareUserVariables() {
    const xb::Date today = xb::today();
    // Unlike bindPublic this hands over a value and not an address: there is no C++ variable
    // behind these names, and they are reached through the runtime by name.
    auto pub = [](const char* name, Value v) { xb::declarePublic(name, std::move(v)); };
    pub("u_ID", Value("    "));
    pub("u_USuTyp", Value(1));
    pub("u_USuInh", Value(""));
    pub("u_USuIgnInakt", Value(true));
    pub("u_PosUsrDlg", Value());
    pub("u_Bez", Value(std::string(26, ' ')));
    pub("u_Nr", Value(0));
    pub("u_PSuTyp", Value(1));
    pub("u_PSuInh", Value(""));
    pub("u_vDt", Value(today));
    pub("u_bDt", Value(today));
    for (const char* n : {"u_WoTg1", "u_WoTg2", "u_WoTg3", "u_WoTg4", "u_WoTg5", "u_WoTg6", "u_WoTg7"})
        pub(n, Value(false));
    pub("u_WiedT", Value(1));
    pub("u_WiedZ", Value(1));
    pub("u_FtA", Value(false));
    pub("u_IWP_LiArt", Value(""));
    // The first six characters of the date text are year and month: 15 March 2024 is "20240315"
    // and gives "202403".
    pub("u_IWP_Periode", Value(xb::dtos(today).substr(0, 6)));
    // The text of an xBase expression that is true for every record, not the logical value itself.
    pub("u_IWP_UsrSel", Value(".t."));
    pub("u_IWP_UsrTxt", Value(""));
    pub("u_IWP_Vorschau", Value(true));
    pub("u_IWP_Ziel", Value(""));
    // These start with no value, so code that reads them has to expect that besides a real
    // setting.
    for (const char* n : {"u_ST1_uD", "u_ST1_uP", "u_ZBT_uD", "u_ZBT_uE", "u_ZBT_uB"}) pub(n, Value());
    pub("uZ_nPRET", Value(1));
    pub("uZ_lPEAVor", Value(true));
    pub("uZ_WFlPruefMin", Value(5));
    pub("uZ_PBeTyp", Value(1));
    pub("uZ_PBeMSt", Value(false));
    pub("uZ_PBeVSt", Value(1));
    pub("uZ_PBeBSt", Value(1));
    pub("uZ_USDiME", Value(false));

    // pair() is called inside the loop, once per name; calling it once before the loop would hand
    // the same array to all of them.
    for (const char* n : {"u_IWP_Pos", "u_AnL_Pos", "u_BuP_Pos", "u_Grp_Pos", "u_KstU_Pos", "u_MoB_Pos",
                          "u_PRJ_Pos", "u_STZ_Pos", "u_TgB_Pos", "u_TBL_Pos", "u_TBu_Pos", "u_TBuVt_Pos",
                          "u_UPL_Pos", "u_WoB_Pos", "u_ZBu_Pos", "uZ_WLU_Pos", "uZ_PST_Pos", "uZ_WFR_Pos",
                          "uZ_PBe_Pos", "uZ_AAI_Pos", "u_AnL_Gr", "u_Grp_Gr", "u_STZ_Gr", "u_TgB_Gr",
                          "u_TBu_Gr", "u_UPL_Gr", "u_ZBu_Gr", "uZ_WLU_Gr", "uZ_PST_Gr", "uZ_WFR_Gr"})
        pub(n, pair());
    // No value here, not an empty pair as in the group above, so these three cannot be indexed
    // before something is assigned.
    for (const char* n : {"u_ST1_Pos", "u_ZBT_Gr", "u_ZBT_Pos"}) pub(n, Value());
    // The lists differ in length, from one number in u_Grp_SpBr to seven in u_TBu_SpBr and
    // u_ZBu_SpBr.
    pub("u_AnL_SpBr", widths({50, 180, 20, 250}));
    pub("u_Grp_SpBr", widths({338}));
    pub("u_STZ_SpBr", widths({160, 76, 38, 38, 160, 38}));
    pub("u_TgB_SpBr", widths({38, 40, 160, 44, 44, 300}));
    pub("u_TBu_SpBr", widths({30, 70, 30, 70, 200, 50, 215}));
    pub("u_ZBT_SpBr", widths({38, 38, 180, 44, 30, 256}));
    pub("u_ZBu_SpBr", widths({30, 70, 40, 40, 200, 50, 420}));
    pub("uZ_WLU_SpBr", widths({174, 280, 120}));
    pub("uZ_PST_SpBr1", widths({20, 174, 280, 120}));
    pub("uZ_PST_SpBr2", widths({174, 300, 120}));
    pub("uZ_PST_SpBr3", widths({20, 20, 174, 260, 120}));
}

// Gives the lists their slots before there are any texts, so that the names can already be used
// and the texts can be put in by index afterwards. A repeated call replaces the lists and drops
// texts already filled in.
void declareTextListShells() {
    aDt1gKurz = emptyList(8);
    aDtRichtung = emptyList(4);
    aWoTage = emptyList(7);
    aUsrSuDlg = emptyList(9);
    aPrjSuDlg = emptyList(7);
    aXFileMsg = emptyList(22);
    AppLanguage = "DE";
    xb::bindPublic("aDt1gKurz", &aDt1gKurz);
    xb::bindPublic("aDtRichtung", &aDtRichtung);
    xb::bindPublic("aWoTage", &aWoTage);
    xb::bindPublic("aUsrSuDlg", &aUsrSuDlg);
    xb::bindPublic("aPrjSuDlg", &aPrjSuDlg);
    xb::bindPublic("aXFileMsg", &aXFileMsg);
    xb::bindPublic("AppLanguage", &AppLanguage);
}

}  // namespace app
}  // namespace pyx
