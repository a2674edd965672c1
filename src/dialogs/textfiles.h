#pragma once
// Text files: opening a file for writing with the question what to do when it
// exists, lines built from field expressions, writing through the caller's
// block buffer, opening for reading, reading one line or a whole file, and the
// developer's debug file. Files are byte streams; nothing is converted.
//
// A file handle is a number above 0; 0 means nothing was opened. Open modes
// are an access part (0 read, 1 write, 2 read and write) plus a sharing part
// (0 compatible, 16 exclusive, 32 deny writing, 48 deny reading, 64 deny
// nothing). Sharing is kept between the program's own processes and threads
// with locks on the file: 16, 32 and 48 exclude every other open, 0 and 64
// only an exclusive one. A refused open reports error 32.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/expr.h"
#include "platform/xbase/value.h"

namespace pyx {

namespace gui {
class XbpWindow;
}

inline constexpr const char* kCRLF = "\r\n";
inline constexpr int kBufSize = 512;

// ---- The file message array ---------------------------------------------------
// The 22 texts the file functions speak in, looked up by key with llr: built
// once at start-up after the language library is loaded.
extern xb::Value aXFileMsg;
xb::Value fileMessageArray();
// The text of element n (1-based) of a message array when it is used (an
// array whose first element is not empty), else the German text.
std::string fileMessage(const xb::Value& msgs, int n);

// ---- Handles ----------------------------------------------------------------------
// Closes a handle of EXDATEI or OIDATEI; false when it was not open or the
// close failed.
bool FCLOSE(int handle);
// The operating system's error number of the last file operation of this
// thread, as the program's callers test it (2 missing, 3 no such directory,
// 5 access denied, 32 sharing conflict; 0 none).
int FERROR();

// ---- Writing ------------------------------------------------------------------------
// Opens name for writing. When it exists and overwrite is false: interactive
// asks (overwrite, append, cancel), otherwise nothing is opened. Created
// becomes true only when the file was made anew. Error boxes only when
// interactive.
int EXDATEI(const std::string& name, bool* created = nullptr, const xb::Value& mode = {},
            const xb::Value& overwrite = {}, const xb::Value& interactive = {}, gui::XbpWindow* owner = nullptr,
            const xb::Value& msgs = {});
// One line: every expression's value (a text) followed by the separator, the
// last separator taken off, the terminator appended. While an expression is
// evaluated the private cFeldMakro holds its text. A value that is not a text
// is an error (XbError EG_ARG naming the expression).
std::string EXSATZ(const xb::Value& exprs, const std::string& sep, const std::string& term);
// The same with compiled expressions (texts for the error message).
std::string EXSATZ(const std::vector<xb::ExprPtr>& exprs, const std::string& sep, const std::string& term);
// Appends text to the caller's BUFFER and writes it in blocks of BUFSIZE
// bytes; the empty text writes the rest and closes the file. False when a
// write or the close failed (the unwritten text stays in BUFFER). BUFFER and
// BUFSIZE are the caller's variables, found by name.
bool INDATEI(int handle, std::string_view text);

// ---- Reading --------------------------------------------------------------------------
// Opens an existing file in mode (default 18: read and write, exclusive);
// an error shows the "OS-Fehler" window when showMessages.
int OIDATEI(const std::string& name, const xb::Value& mode = {}, const xb::Value& showMessages = {},
            const xb::Value& msgs = {});
// Reads the next line (without its terminator, default CR LF) into line;
// false at the end of the file (line then holds what followed the last
// terminator).
bool LISATZ(int handle, std::string& line, const std::string& term = kCRLF);
// The whole file as right-trimmed lines each followed by CR LF; "" when it
// does not open.
std::string LIDATEI(const std::string& name, const std::string& term = kCRLF, const xb::Value& showMessages = {});

// ---- Debug file -------------------------------------------------------------------------
// Appends to "VYK_DBG.TXT" in the current directory: CR LF and the text, or
// the text alone when sameLine.
void DBG2FILE(std::string_view text, bool sameLine = false);

// ---- Error log --------------------------------------------------------------------------
// Where the export and import log a line or an expression that failed, and a
// stored expression the sandbox refused. The error-log table of the system
// services installs its writer; until then entries go to standard error.
using FileErrorLog = std::function<void(const std::string& message)>;
void setFileErrorLog(FileErrorLog log);
void logFileError(const std::string& message);

}  // namespace pyx
