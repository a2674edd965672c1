#pragma once
// File names and paths: directory, base name, extension, drive, the key of a
// file in the template store, the size of a file, the current directory, and
// the check of a file name typed by a user.
//
// Paths are Linux paths: "/" separates directories, and "\" is accepted and
// taken as "/". A directory text ends with "/".
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx {

// Up to and including the last separator, trimmed; "" when there is none.
std::string PFAD(std::string_view name);
// The part after the last separator, trimmed, cut before its first point.
std::string DATEINAME(std::string_view name);
// Up to three characters after the last point of the last path component;
// "" when it has no point.
std::string DATEIERW(std::string_view name);
// The name without its extension when the last point of its last component
// has at most three characters after it; else unchanged.
std::string ENTFERW(std::string_view name);
// The first two characters when the second is ":"; else "".
std::string LAUFWERK(std::string_view name);
// The part after the last separator in upper case: the template-store id.
std::string FILE2IID(std::string_view name);
// Size in bytes; 0 when the file cannot be opened. Names are matched without
// case in their directory.
double FSIZE(std::string_view name);
// The current directory, ending with "/".
std::string AKTPFAD();
// Checks a typed file name; name is trimmed and its file-name part (not the
// directory) put in upper case, and the caller's variable gets that back.
// forbidden / allowed: arrays of extensions without point (anything else: no
// list). messages: show a refusal in the question window. strict (default
// .T.): the directory must exist and the name be directory, base, one point,
// extension.
bool CHKFNAME(std::string& name, const xb::Value& forbidden = {}, const xb::Value& allowed = {},
              const xb::Value& messages = {}, const xb::Value& strict = {});

// A part of a file name taken from an id or a stored field: not empty, only
// letters A-Z and a-z, digits, "_" and "-" (so no separator, no "..").
bool safeNamePart(std::string_view part);
// A file name from stored text: not empty, no control character (NUL
// included), and no ".." component.
bool safeFileName(std::string_view name);

namespace common {
// Registers the file-name, text-file, export and import functions for calls
// by name, and declares c_CRLF. Idempotent.
void registerFileFunctions();
}  // namespace common

}  // namespace pyx
