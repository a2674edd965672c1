#pragma once
// The text-mode colour system and the text-mode building blocks: colour
// variables f_* and colour files, the colour table, the sample screen, the
// colour-pair chooser and the scheme editor; drop-down menus, the pick list
// over a table, the file picker and the option lists. They draw on the
// console of platform/term, which must be running.
#include <string>
#include <vector>

#include "platform/term/term.h"
#include "platform/xbase/value.h"

namespace pyx::textmode {

// ---- Colour variables and files -------------------------------------------------
// Every colour variable by name, in the order of the scheme.
const std::vector<std::string>& colourVariableNames();
// Declares the colour variables (once; a later call keeps their values) with
// the built-in colour scheme and sets faerbig from the console. Then loads
// the standard file of the kind of screen ("VYKcolor.XPF" / "VYKmono.XPF" in
// the current directory) when it exists; a missing one leaves the colours as
// they are and says so through MELDE when tellMissing is set.
// Returns false when the standard file was missing or unreadable.
bool makeColourVariables(bool tellMissing = true);
// Gives every colour variable its built-in value (colour or monochrome).
void setBuiltInScheme(bool colour);
// The value of a colour variable ("" when it does not exist).
std::string colourOf(const std::string& name);
bool faerbig();

// Routes MELDE / OK and SICHER to console boxes while the console runs;
// removeConsoleBoxes puts the windows back.
void installConsoleBoxes();
void removeConsoleBoxes();

// Loads the f_* variables of a colour file; false when it cannot be read.
bool loadColourFile(const std::string& file);

int FARBNR(const xb::Value& code);
std::string FARBZEI(const xb::Value& number);
void FARBEN();
void FARBBALK(int nCol, const std::string& cBack, const std::string& cLabel);
std::string FBLOCK(int nRow, int nCol, int nFore, int nBack);
void BLOCKTXT(int nKind, int nRow, int nCol, bool lActive);
std::string INVERS(const xb::Value& colour);
std::string NICHTAKT(const xb::Value& colour);
std::string HGF(const std::string& colour);
void FARBSICH();
void FARBLADE();
void FARBSTDD();

// ---- Sample screen, chooser, editor ------------------------------------------------
bool SREFRESH(const xb::Value& section);
std::string FARBWAHL(const xb::Value& kind, const xb::Value& colour);
void VYKCSYS(const xb::Value& file = {});

// ---- Menus ------------------------------------------------------------------------
int MNUFEN(const xb::Value& top, const xb::Value& left, const xb::Value& texts, const xb::Value& selectable = {},
           const xb::Value& start = {}, const xb::Value& flag = {}, const xb::Value& shadow = {},
           const xb::Value& removeAfter = {});
int taMnuFEN(int mode, int item, int rowInWindow);
void CHANGEMNU(int key, int& menu, int menus);
bool ANXEN(std::string& mark, std::string& previous);
bool KNOPF(int button, int buttons, std::string& mark, std::string& previous);

// ---- Pick list over a table --------------------------------------------------------
xb::Value DBchoice(const xb::Value& top, const xb::Value& left, const xb::Value& bottom, const xb::Value& right,
                   const xb::Value& fields, const xb::Value& accept = {}, const xb::Value& indexSearch = {},
                   const xb::Value& restore = {}, const xb::Value& orders = {});
int64_t DBcSKIP(int64_t n);
void TBPOSKOR(term::Browse& browse, bool force = false);

// ---- File picker --------------------------------------------------------------------
std::string MFILESEL(int nTop, int nLeft, int nBottom, const std::string& cMask, const std::string& cTitle,
                     bool lRestore);
int TAMFILES(int mode, int item = 0, int rowInWindow = 0);
// The box MFILESEL draws after its adjustments, for a number of files.
struct PickerBox {
    int top, left, bottom;
};
PickerBox mfileselBox(int nTop, int nLeft, int nBottom, int files);

// ---- Option lists and index search ---------------------------------------------------
int OPTDARST(int r, int c, const std::vector<std::string>& texts);
int OPTSETZE(int r, int c, const std::vector<std::string>& texts, int chosen);
int OPTAKTIV(int r, int c, const std::vector<std::string>& texts);
bool CHKITFLD(const xb::Value& area, const xb::Value& order, const xb::Value& unused, const std::string& expr,
              const xb::Value& varName = {}, const xb::Value& varExpr = {});
bool ALTRUNTER(bool on, const xb::Value& handler = {});

// Registers every routine above for calls by name (the sandbox's list).
void registerTextModeFunctions();

}  // namespace pyx::textmode
