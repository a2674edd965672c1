#pragma once
// Developer diagnostics: the state of the work areas and their relations, the
// listing of an array, the members of an error object, the geometry of a browse
// cell, and values and bytes as readable text. Boxes go through the run time's
// message hook (xb::showMessage), whose modal box gives the focus back when it
// closes; the work-area state goes to the debug file "VYK_DBG.TXT" in the
// current directory. The texts are fixed German texts, not looked up by key.
// The caller reference in the texts is the innermost open PYX_FN scope: its
// name, a blank and the line of the call it is making.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/error.h"
#include "platform/xbase/value.h"

namespace pyx {

// One message box per used work area (1 to 99) with the area's relations, each
// {expression, alias of the related area}; the current area is kept.
void SHOWALLRELS();
// Appends the current work area's alias, number, order, order count, record
// and record count as a new line block to the debug file.
void SHOWDB();
// The listing of an array, one entry a line (nested arrays as their own
// listing); shown in a box unless show is .F. (show of another type: shown).
// An empty title names the caller and the caller's caller.
std::string SHOWARRAY(const xb::Value& array, const xb::Value& title = {}, const xb::Value& show = {});

// The members an error object shows.
struct ErrorInfo {
    xb::Value args;  // array of the arguments, or nil
    bool canDefault = false;
    bool canRetry = false;
    bool canSubstitute = false;
    xb::Value cargo;
    std::string description;
    std::string filename;
    int genCode = 0;
    std::string operation;
    int osCode = 0;
    int severity = 2;  // error
    int subCode = 0;
    std::string subSystem = "BASE";
    int thread = 0;
    int tries = 0;
    static ErrorInfo from(const xb::XbError& e);
};
// A box listing the error's members; title of another type than text: "Fehler".
// Without an error object (nullptr) the box is empty.
void showError(const ErrorInfo* error, const xb::Value& title = {});
void showError(const xb::XbError& error, const xb::Value& title = {});

// What SHOWCOLSIZE needs of a browse (the GUI layer's browse provides it).
// Columns are numbered from 1; a cell rectangle is {left, bottom, right, top}.
class BrowseGeometry {
public:
    virtual ~BrowseGeometry() = default;
    virtual int colCount() const = 0;
    virtual int colWidth(int col) const = 0;
    virtual int colHeight(int col) const = 0;
    virtual std::array<int, 4> cellRect(int col, int row) const = 0;
};
// A box "Zellenkoordinaten" with the cell's rectangle and size, the column's
// size and the widths of all columns.
void SHOWCOLSIZE(const BrowseGeometry& browse, int row, int col);

// The codes of the characters, each right-aligned in 3, separated by ",".
std::string TOASCII(std::string_view text);
// The codes of the bytes: decimal in 3 places or, with hex .T., two hex digits;
// with zeroAsDot .T. a zero byte is "." without a comma. Flags of another type: .F.
std::string BIN2AOH(std::string_view text, const xb::Value& zeroAsDot = {}, const xb::Value& hex = {});
// TOASCII in a box "ShowASCII"; returns the text.
std::string SHOWASCII(std::string_view text);
// Text, the date in the current date format, the number in 14 places with 4
// decimals, ".T."/".F.", "NIL", else "'valtype: X'".
std::string all2Str(const xb::Value& v);

namespace detail {
// Called by system::registerWinServiceFunctions.
void registerDiagnosticsFunctions();
}  // namespace detail

}  // namespace pyx
