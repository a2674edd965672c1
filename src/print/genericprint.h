#pragma once
// The generic prints: the records of the current work area as a list report
// (DBAUSGABE, DBAGESTALTEN, DBADRUCK, ZDBAUSGABE), a composed text line by
// line (TXTAUSGABE, TXAGESTALTEN, TXADRUCK, ZTXTAUSGABE), the default-printer
// check every print calls first, and a bare report job. Texts are code page
// 850; they reach the report generator in code page 1252.
#include <string>

#include "platform/xbase/value.h"

namespace pyx {
namespace gui {
class XbpWindow;
}

// Arguments of DBAUSGABE and ZDBAUSGABE in their order; a value of another
// type than a member's counts as not given where the member is a Value.
struct TablePrintArgs {
    gui::XbpWindow* oOwner = nullptr;
    xb::Value lVorschau;           // .T.: preview first; no logical: preview
    bool lAusgabewahl = false;     // the user chooses the destination
    std::string cVorlage;          // project file ("*": a mask for the file dialog)
    bool lGestaltbar = true;       // choice box and designer allowed
    std::string cBerichtname, cTitel, cUntertitel, cFusszeile;
    std::string cDruckbedingung;   // "" is ".T."
    std::string cLaufbedingung;    // "" is ".T."
    xb::Value nVarBereich;         // nil: no variables from a work area
    xb::Value nKopien;             // no number: 1
    xb::Value acBtnTxt;            // {preview, print, design, cancel}
    xb::Value aWechsel;            // group-change expressions
};

// -1 no project named, -2 the project is missing and may not be designed,
// 1 the designer was opened at least once, else 0.
int DBAUSGABE(const TablePrintArgs& a);
// The designer on the project, declarations sampled from the current record.
void DBAGESTALTEN(const std::string& cVorlage, const xb::Value& nVarBereich, const xb::Value& nKopien,
                  const xb::Value& aWechBed);
// Preview or print from the current record on, in the area's order.
void DBADRUCK(const std::string& cVorlage, const xb::Value& lVorschau, bool lAusgabewahl,
              const std::string& cDruckbedingung, const std::string& cLaufbedingung, const xb::Value& nVarBereich,
              const xb::Value& nKopien, const xb::Value& aWechBed);
// DBAUSGABE on c_UsrP + the bare project name, fetched before (VCTRL) and
// stored back after a design (VSAVE).
int ZDBAUSGABE(TablePrintArgs a);

struct TextPrintArgs {
    gui::XbpWindow* oOwner = nullptr;
    xb::Value lVorschau;
    std::string cVorlage;
    bool lGestaltbar = true;
    std::string cBerichtname, cTitel, cUntertitel, cFusszeile;
    std::string cDruckbedingung, cLaufbedingung;
    xb::Value acBtnTxt;  // {preview, print, design, cancel}
};

// The text is the variable AusgabeTxt (lines separated by CR LF). -1 no
// project named, 2 the project is missing and may not be designed, 1 the last
// design left the project in place, else 0.
int TXTAUSGABE(const TextPrintArgs& a);
// True when the project exists after the designer closed.
bool TXAGESTALTEN(const std::string& cVorlage);
void TXADRUCK(const std::string& cVorlage, const xb::Value& lVorschau, const std::string& cDruckbedingung,
              const std::string& cLaufbedingung);
int ZTXTAUSGABE(TextPrintArgs a);

// True, after telling the user, when there is no default printer (the report
// generator's). Title and text: nil (or no text) for the defaults.
bool NOSTDDPRINTER(const xb::Value& cTitel = {}, const xb::Value& cText = {});
// Loads the report generator and opens a job; the caller closes both.
int LLDUMMYJOB();

namespace print {
// AusgabeTxt cut into lines: at CR LF (a final one opens no line), a line over
// 255 characters wrapped after its last blank within 255 (cut when none).
std::vector<std::string> textLines(const std::string& text);
}  // namespace print

}  // namespace pyx
