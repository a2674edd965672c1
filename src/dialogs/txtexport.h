#pragma once
// Export of the current work area to a text file, one line per record, laid
// out by an export definition (".EDD"): [STEUERUNG] assigns the ix_ control
// variables (file, separator, terminator, condition, header), [FELDER] lists
// one field expression per column. Definition entries, field expressions and
// the condition run through the sandboxed evaluator: they may assign only the
// export's own ix_ variables.
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

namespace gui {
class XbpWindow;
}

// One expression text per field of the current work area: delimited
// (trimmed texts, numbers without leading blanks) or fixed-width (the field
// widths); logicals as 1 or 0, dates in the date format, memos empty.
xb::Value EXFLDDEF(const xb::Value& fixed = {});

// How an export ended, for callers that need more than the count.
struct ExportOutcome {
    bool ok = true;         // false: the definition, an expression or a write failed
    std::string message;    // what failed
};

// Writes the records of the current work area (its order, filter and
// relations apply) for which ix_Bedingung and the extra condition hold.
// Returns the number of lines written to the file. An existing file is
// overwritten without a question only when interactive is .F.. A failure
// (no file, a definition entry or expression that fails, a write that fails)
// is shown instead of the success message when interactive, logged, and
// given in outcome; the file then holds the complete lines written before it.
// The work area is left on the record it stood on.
int DBFINTXT(const std::string& definition, const xb::Value& title = {}, const xb::Value& extraCond = {},
             const xb::Value& fixed = {}, gui::XbpWindow* owner = nullptr, const xb::Value& msgs = {},
             const xb::Value& interactive = {}, ExportOutcome* outcome = nullptr);

}  // namespace pyx
