#pragma once
// The system options of the system-parameter record NV ("QVX", one record):
// the program-wide option variables with the defaults the start-up declares
// them with, and their loader XVARLOAD. Every workstation reads them once at
// start; the options dialog writes them back.
#include <string>

#include "platform/xbase/value.h"
#include "tables/structure.h"
#include "tables/workstation.h"  // xAutoInst, read by the registration

namespace pyx {

extern std::string xLng;        // language code, "DE"
extern int xEpoche;             // first year of the two-digit year window, 1935
extern bool xz_BzSynChk;        // check subject names against xz_BzSyntax
extern std::string xz_BzSyntax; // expression a subject name must satisfy, ".T."
extern std::string xDtFormat;   // date format, "dd.mm.yy"
extern bool xIDvg;              // prefill the login with the last user
extern bool xPWGKi;             // passwords compared without regard to case
extern int xPWD;                // password validity in days, 0 = no expiry
extern int xPWm;                // minimum password length, 4
extern bool xPWUee;             // menu entry ZE05MP01_I enabled
extern bool xAlleUZR;           // a new employee gets every right
extern int nPrjBVS;             // subjects bookable while REIHUNG is below it, 100
extern int xz_DisTime;          // seconds the timed information windows stay, 3
extern bool xz_lwci;            // user-id length from the card-code field
extern bool xz_AllePZR;         // subjects open to all users for booking
extern bool xz_SMnuWVg;         // switch the F9 key passes to the clock-in
extern int xz_BTypVg;           // default subject type
extern bool xz_EbTm;            // switch of the subject selection list
extern std::string xz_BEndZVT;  // night window: packed start and end time, "G!6!" (21:00-04:00)
extern std::string xEmId;       // mail account user
extern std::string xEmPw;       // mail account password: never read from the shared table
extern std::string xEmSMTP;     // mail server
extern std::string xEmFrom;     // sender address of mailed reports
extern std::string xz_TimeServ; // time server; "" = local clock
extern bool xz_Wf2An;           // requests go to the fixed recipients
extern std::string xz_WfAnIDs;  // fixed recipients of requests, "SUPV"
extern bool xz_WfInf2An;        // ... for information only
extern bool xz_Wf2Vg;           // requests go to the requester's superior
extern bool xz_WfInf2Vg;        // ... for information only
extern bool xz_WfRe2Vg;         // answers also to the superior
extern bool xz_WfRe2Be;         // answers also to the person who processed the request
extern std::string xz_WfReIDs;  // further recipients of answers
extern int xz_WfSvTge;          // days until unarchived mailbox rows are removed, 90; 0 = never

// Puts every option variable back to the default the start-up declares.
void resetSysParamDefaults();

// Copies the options of the NV record into the variables (opened shared in
// c_DatP, in a new work area, and closed again). Without the table, without
// its record, or for a field that is missing or of another type, the
// variable keeps its value. The mail password stays out: it lives in the
// local machine's secrets, where the mail layer reads it. cAppID is not read.
// A table file whose header or record is damaged, that counts no record or
// whose one record is deleted gives no options either: the variables keep
// their values and sysParamFault() names the file and the cause until the
// next load. The runs without a window (the import, the log-off) refuse on it.
void XVARLOAD(const std::string& cAppID = "");
const std::string& sysParamFault();

// The layout of NV a new data directory gets (the program itself never
// creates the file): every option field, the balance fields, DBV and the
// counters LAPN and LKLN.
const Structure& sysParamStructure();

namespace records {
// Registers the option variables and the period setting by name, the
// functions of the accounting periods (VORPERIJM, DATIARZR), gives the
// workstation registration its number source and coding and the period
// change its opener (AUFPYX). Idempotent.
void registerProgramState();
}  // namespace records

}  // namespace pyx
