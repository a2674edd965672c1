#pragma once
// Import of a text file into the current work area, one record per line, laid
// out by an import definition (".IDD"): its section assigns the ix_ control
// variables and, per target field N, the variable ixN the text of an
// expression for the field's value (usually built from FELD). Entries and
// expressions run through the sandboxed evaluator and may assign only the
// import's own ix variables.
#include <functional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {

namespace gui {
class XbpWindow;
}

// Called per line with the target-field array aDbS (rows {name, value,
// length, decimals}): true when the line's record exists and the work area
// stands on it.
using ImportFind = std::function<bool(const xb::Value& aDbS)>;
// Called per written record, still locked, with aDbS and whether it is new;
// false: the line is faulty (a new record is deleted again, an existing one
// gets its former values back).
using ImportCheck = std::function<bool(const xb::Value& aDbS, bool isNew)>;

struct ImportCounts {
    int added = 0;      // lines that appended a record
    int changed = 0;    // lines that locked an existing record
    int faulty = 0;
    int skipped = 0;    // past the header lines: condition false, blank, or an unterminated last line
    bool cancelled = false;
};

struct ImportOptions {
    // Fields the import never writes, whatever the definition assigns.
    std::vector<std::string> protectedFields;
    // Receives the counts of the run.
    ImportCounts* counts = nullptr;
    // Defaults of control variables in place of the engine's own (e.g.
    // {"ix_Dateiname", "BZ_IMP.TXT"}); the definition still assigns them.
    std::vector<std::pair<std::string, xb::Value>> controlDefaults;
    // Fields written into appended records only: a record the line matched
    // keeps them, whatever the line holds.
    std::vector<std::string> newOnlyFields;
    // Asked in place of the existence hook when set: 1 the line's record
    // exists and the work area stands on it, 0 a new record, -1 the line is
    // refused (faulty, nothing written; reason says why).
    std::function<int(const xb::Value& aDbS, std::string& reason)> findOrRefuse;
    // The store id of the definition, named when the store lacks it.
    std::string definitionId;
};

// Imports the file the definition names (ix_Dateiname, default "IMPORT.TXT"),
// first moving it to its backup name when ix_Modus > 0. A line is faulty, and
// logged with its reason, when an expression fails, a value does not suit its
// field, the line has fewer fields than the definition reads, the record
// cannot be appended or locked, or the check block refuses it; the stored
// record is then as it was. Shows progress per line and a summary at the end.
// Returns the number of faulty lines.
int TXTINDBF(const std::string& definition, const xb::Value& section = {}, ImportFind find = {},
             ImportCheck check = {}, const xb::Value& title = {}, gui::XbpWindow* owner = nullptr,
             const xb::Value& msgs = {}, const ImportOptions& options = {});

// Field n of the current line DATENSATZ split at ix_Separator; "" when the
// line has fewer fields. A field that begins with a double quote runs to its
// closing quote ("" inside stands for one quote): separators inside it do not
// split, and the quotes are not part of the field.
std::string FELD(long n);
// The current work area has a field of that name (trimmed, any case), type,
// length and decimals.
bool HATFELD(const xb::Value& name, const xb::Value& type, const xb::Value& length, const xb::Value& decimals);
// Seeks key in the given work area (number or alias) under the given order
// (number or name), then puts back that area's order and the selected area;
// the sought area stays on the found record (at its end when not found).
bool POSDS(const xb::Value& area, const xb::Value& order, const xb::Value& key);

// The backup name of an import file for a date and number: its directory,
// id, yymmdd, ".", three digits.
std::string importBackupName(const std::string& file, const std::string& id, xb::Date day, int number);

}  // namespace pyx
