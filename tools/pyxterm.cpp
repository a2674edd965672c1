// pyxterm [--user ID] [--mono] [--table FILE [--index FILE]...] [--hold] EXPR...
//
// Tries the text-mode routines on the terminal: starts the console in the
// current directory, evaluates each expression in order (the sandbox of
// stored expressions; assignments to f_* allowed), waits for a key with
// --hold, ends the console and prints each result on a line of its own.
// --table opens a table shared in the current work area; each --index adds
// an index file to it in the order given, and the first one controls.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/term/term.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "textmode/textmode.h"

using namespace pyx;

namespace {

constexpr const char* kUsage =
    "usage: pyxterm [--user ID] [--mono] [--table FILE [--index FILE]...] [--hold] EXPR...\n"
    "  --user ID     the user the colour files are saved for (default SUPV)\n"
    "  --mono        a monochrome console with the monochrome colour scheme\n"
    "  --table FILE  opens the table shared in the current work area\n"
    "  --index FILE  opens an index file of that table (repeatable; orders 1, 2, ...\n"
    "                in the order given, the first one controls)\n"
    "  --hold        waits for a key before the console ends\n"
    "Each EXPR is evaluated in order; the results are printed one per line.\n";

// Renders a value as the text printed for it. Character and memo data is held in code page 850 and
// becomes UTF-8 here. Arrays call this function again for each element, so nested arrays show as
// nested braces, and a type without a case of its own prints as "(block)".
std::string show(const xb::Value& v) {
    switch (v.type()) {
        case xb::Type::Nil: return "NIL";
        case xb::Type::Logical: return v.logical() ? ".T." : ".F.";
        case xb::Type::Character:
        case xb::Type::Memo: return xb::cp850ToUtf8(v.str());
        case xb::Type::Numeric: {
            double d = v.num();
            char buf[64];
            // Whole numbers below 1e15 in size print in full without decimals, so 3.0 gives "3".
            // Other values get at most ten significant digits, which hides binary rounding: 0.1 +
            // 0.2 gives "0.3", while 1e15 itself gives "1e+15".
            if (d == std::floor(d) && std::fabs(d) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", d);
            else std::snprintf(buf, sizeof buf, "%.10g", d);
            return buf;
        }
        case xb::Type::Date: return xb::dtos(v.date());
        case xb::Type::Array: {
            std::string s = "{";
            for (size_t i = 0; i < v.arr()->size(); ++i) s += (i ? ", " : "") + show((*v.arr())[i]);
            return s + "}";
        }
        default: return "(block)";
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string user = "SUPV", table;
    bool mono = false, hold = false;
    std::vector<std::string> exprs, indexes;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that takes a value matches only when another argument follows, and it takes
        // that argument whatever it looks like. As the last argument it falls through to the
        // unknown-option branch and exits with 2.
        if ((a == "--user" || a == "--table") && i + 1 < argc) {
            (a == "--user" ? user : table) = argv[++i];
        } else if (a == "--index" && i + 1 < argc) {
            indexes.push_back(argv[++i]);
        } else if (a == "--mono") {
            mono = true;
        } else if (a == "--hold") {
            hold = true;
        } else if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "pyxterm: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            exprs.push_back(xb::utf8ToCp850(a));
        }
    }

    xb::registerStandardFunctions();
    common::registerMessageFunctions();
    textmode::registerTextModeFunctions();
    xb::declarePublic("vUserID", xb::Value(xb::utf8ToCp850(user)));
    // Checked after the whole command line is read, so --index may come before --table.
    if (!indexes.empty() && table.empty()) {
        std::fprintf(stderr, "pyxterm: --index needs --table\n%s", kUsage);
        return 2;
    }
    if (!table.empty()) {
        // file follows the open in progress: it starts as the table and moves to each index in
        // turn, so the message names the one that failed.
        std::string failure, file = table;
        xb::guarded(
            [&] {
                dbe::DBUSEAREA(true, "", table, "", true);
                for (const std::string& f : indexes) {
                    file = f;
                    dbe::ORDLISTADD(f);
                }
                if (!indexes.empty()) {
                    // Order 1 is the first --index given. The move to the top comes after it, so
                    // that the expressions start at the first record in index order, not the first
                    // in the file.
                    dbe::ordSetFocus(1);
                    dbe::DBGOTOP();
                }
            },
            [&](const xb::XbError& e) -> void { failure = e.description; });
        if (!failure.empty()) {
            std::fprintf(stderr, "pyxterm: cannot open %s: %s\n", file.c_str(), failure.c_str());
            return 1;
        }
    }

    // The console starts only once the arguments and table are accepted, so the earlier messages
    // go to the ordinary screen.
    try {
        term::start(term::makeCursesBackend(mono));
    } catch (const term::TerminalError& e) {
        std::fprintf(stderr, "pyxterm: %s\n", e.what());
        return 1;
    }
    textmode::installConsoleBoxes();
    const bool standard = textmode::makeColourVariables(false);

    xb::Sandbox sandbox;
    sandbox.assignable = {"f_*"};
    std::vector<std::string> results;
    std::string error;
    // Results are turned into text at once but kept until the console has ended, since printing
    // now would disturb its screen. The first error stops the loop: if the second of three
    // expressions fails, the first result is still printed and the third is never evaluated.
    for (const std::string& e : exprs) {
        xb::guarded([&] { results.push_back(show(xb::evalText(e, sandbox))); },
                    [&](const xb::XbError& err) -> void {
                        error = xb::cp850ToUtf8(e) + ": " + err.description;
                    });
        if (!error.empty()) break;
    }
    // The wait is skipped after an error, so the message appears without a key press.
    if (hold && error.empty()) term::inkey(-1);
    // Undoes the setup in reverse: the boxes go while the console is still running.
    textmode::removeConsoleBoxes();
    term::end();

    // This note and the colour-file message below go to stderr and leave the exit status alone.
    if (const std::string note = term::cursesColourNote(); !note.empty())
        std::fprintf(stderr, "pyxterm: %s\n", note.c_str());
    if (!standard)
        std::fprintf(stderr, "pyxterm: %s not found here; the built-in colours were used\n",
                     mono ? "VYKmono.XPF" : "VYKcolor.XPF");
    // Only results go to stdout, so they can be redirected apart from the messages.
    for (const std::string& r : results) std::printf("%s\n", r.c_str());
    if (!error.empty()) {
        std::fprintf(stderr, "pyxterm: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
