#pragma once
// Sections in settings texts held in one string: "[HEADER]" lines followed by
// entry lines, CR LF line ends, lines seen as at most 250 characters.
// Entries are stored expressions; they are read back only through the
// sandboxed evaluator, with the variables the caller's context may set.
#include <functional>
#include <string>
#include <string_view>

#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/value.h"

namespace pyx {

// What an entry may assign, per context of its text.
namespace sections {
xb::Sandbox startSandbox();       // [START]: xLng only
xb::Sandbox settingsSandbox();    // option sections: x*, xz_*, z_*, Ti_*
xb::Sandbox definitionSandbox();  // import and export definitions: ix_* and ix + field
xb::Sandbox valuesOnly();         // no assignment at all (calls by name)

// An entry the sandbox refused (a call of an unregistered function, an
// assignment outside the context's list) is skipped and handed here; by
// default it goes to standard error. The error log installs its writer.
using RefusedEntryLog = std::function<void(const std::string& entry, const xb::XbError& why)>;
void setRefusedEntryLog(RefusedEntryLog log);
}  // namespace sections

// True when a line of the text, trimmed and in upper case, equals header.
bool EXINISECT(std::string_view header, std::string_view text);
// The values of the section's entries in line order; ";" lines are skipped,
// an indented, empty or "[" line ends the section. Each entry is evaluated
// once, in order, under sandbox; a refused entry is skipped (and logged),
// any other failing entry stops the reading with its error.
xb::Array TXTINARR(std::string_view text, std::string_view header,
                   const xb::Sandbox& sandbox = sections::valuesOnly());
// Evaluates, in upper case, the first entry of the section that begins with
// name followed by a blank or ":"; true when it was evaluated. Only name
// itself may be assigned, and only when sandbox allows it.
bool SECTEVAR(std::string_view header, std::string_view name, std::string_view text,
              const xb::Sandbox& sandbox = sections::valuesOnly());
// The section as right-trimmed lines ending in CR LF, with the header line
// first when withHeader; "" when the section is missing.
std::string SECTCOPY(std::string_view header, std::string_view text, bool withHeader = true);
// The text with the section's body replaced by one line per entry (the
// section added at the end when missing). With quote, a text entry is written
// as a literal whose delimiter the text does not hold, so it reads back as
// that text and never as code; numbers and logicals are written as they
// read. Throws XbError(EG_ARG) for an entry that could not be read back as
// written: a line break or control character in it, a line over 250
// characters, or a value of another type.
std::string SECTSAVE(std::string_view text, std::string_view header, const xb::Array& entries,
                     bool quote = true);
// The text without the section's header and body.
std::string SECTDEL(std::string_view text, std::string_view header);

namespace common {
// Registers the six section functions for calls by name (the readers then
// assign nothing). Idempotent.
void registerSectionFunctions();
}  // namespace common

}  // namespace pyx
