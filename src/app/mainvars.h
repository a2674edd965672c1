#pragma once
// The program-wide variables the main procedure declares: system options not
// kept with the system-parameter record, the clock-event export and terminal
// settings, text lists, the logged-in user's data, and the per-user settings.
// The options read from the system-parameter record live with their loader
// (records/sysparam.h); userKZ, z_NPAnfZ, z_NPEndZ with the booking records.
// Every variable is registered by name; lists are xBase arrays.
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "records/openbook.h"
#include "records/sysparam.h"
#include "records/tebook.h"

namespace pyx {

// Set only by expression lines of [START] and [TRM_INIT].
extern int xz_RAeTge;             // days back bookings may be changed, 8
extern int xz_RAeTgeMo;           // extra days on Mondays, 0
extern bool xz_BzAV;              // default of the subject entry
extern std::string xz_BzAvSyn;    // syntax default of the subject entry
extern std::string Ti_EZPV;       // not empty: clock events also to the day-event table
extern xb::Value Ti_EZPE;         // clock-event output setting (no value)
extern bool Ti_EZX;               // clock events to the export file
extern std::string EZX_Separator; // ";"
extern std::string EZX_Terminator;// CR LF
extern std::string EZX_Dateiname; // "Zeit.TXT"
extern std::string EZX_Bedingung; // ".t."
extern xb::Value aEZXDef;         // field expressions of the export file
extern bool xz_KSekRnd;           // clock times rounded up to the next minute
extern bool xz_MoBrGWo;           // monthly report grouped by weeks
extern bool CardLog;              // clock events come from a card reader

// Text lists and program data.
extern xb::Value z_Dg;            // employers {name, number}
extern int z_UsrDGNr;             // employer number of the logged-in user
extern xb::Value z_BStaTxt;       // subject status texts
extern xb::Value z_BTypTxt;       // subject type texts
extern xb::Value z_BDEFTxt;
extern xb::Value z_BDxFldr;
extern xb::Value z_IwpZiel;       // output targets of the time-account protocol
extern std::string vUserZR;       // rights string of the logged-in user
extern std::string vSysZR;        // system rights string
extern bool Supervisor;           // the logged-in user is a supervisor
extern double vUserGZ1, vUserGZ2, vUserGZ3, vUserGZ4;  // group bits
extern bool NOVELL;
extern std::string codDAT;        // today packed (DCOD)
extern bool l_MitIWp;             // time-account protocol offered
extern xb::Value l_IWPs;          // its list kinds
extern xb::Value WFL_Antraege;    // request subjects
extern std::string AppLanguage;   // language passed to the report generator, "DE"
extern xb::Value aWoTage, aDt1gKurz, aDtRichtung, aPrjSuDlg, aUsrSuDlg;

namespace app {

// The language keys of the text lists, in their order.
extern const char* const kWoTageKeys[7];
extern const char* const kDt1gKurzKeys[8];
extern const char* const kDtRichtungKeys[4];
extern const char* const kPrjSuDlgKeys[7];
extern const char* const kUsrSuDlgKeys[10];
extern const char* const kXFileMsgKeys[22];
// The six default field expressions of the clock-event export.
xb::Value defaultExportFields();

// The variables that [START] and [TRM_INIT] lines may assign.
const std::vector<std::string>& settingsAssignable();

// Start-up step 2: the privates offeneZE and zBDEm (on the calling thread's
// outermost level) and the publics up to WFL_Antraege, with their defaults.
void declareMainVariables();
// Step 10: the per-user settings u_* and uZ_* with their defaults (u_vDt,
// u_bDt today, u_IWP_Periode of today).
void declareUserVariables();
// Step 12: the text-list shells, oHlp, AppLanguage "DE".
void declareTextListShells();

}  // namespace app
}  // namespace pyx
