/*
 * Keeps the text-mode colours in public variables named f_..., fills them from a built-in table or
 * from .XPF files and saves them to such files. makeColourVariables comes first: it picks colour
 * or monochrome, declares the variables with built-in values and then loads the standard file over
 * them. FARBLADE and FARBSTDD load a file later and refresh the screen, FARBSICH saves. The code
 * functions translate between colour texts and numbers or cut pairs out of a colour string; the
 * colour chooser builds on them. FARBBALK, FBLOCK and BLOCKTXT leave the terminal in the colour
 * they drew with, so callers set their own afterwards.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "common/texthelp.h"
#include "dialogs/confirm.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "records/usersettings.h"
#include "textmode/textmode.h"

namespace pyx::textmode {

using xb::T;

namespace {

// One colour variable with its value for a colour and for a monochrome screen. A value is one pair
// or a comma list: in "N/BG,+W/R,,,N/BG" the first pair is the normal one, INVERS reads the second
// and NICHTAKT the last.
struct Scheme {
    const char* name;
    const char* colour;
    const char* mono;
};

// The built-in scheme; the shipped standard files hold the same values.
const Scheme kScheme[] = {
    {"f_SW", "W/N", "W/N"},
    {"f_STAT", "N/BG,+W/R,,,N/BG", "N/W,+W/N,,,N/W"},
    {"f_TISCH", "W/B,+W/R,,,W/B", "W/N,N/W,,,W/N"},
    {"f_MELD", "N/W,+W/B,,,N/W", "N/W,+W/N,,,N/W"},
    {"f_WARN", "+W/R,+RG/R,,,W/R", "+W/N,N/W,,,W/N"},
    {"f_LAUF", "+RG/B", "+W/N"},
    {"f_ANWZ", "N/BG,+W/BG,,,N/BG", "N/W,+W/N,,,N/W"},
    {"f_NT", "N/W", "N/W"},
    {"f_FT", "+W/R", "+W/N"},
    {"f_HK", "+RG/B", "+W/N"},
    {"f_MEtit", "+W/B", "+W/N"},
    {"f_ME_wb", "W/B", "W/N"},
    {"f_MEakt", "N/W", "N/W"},
    {"f_MEnwb", "+N/B", "+N/N"},
    {"f_MEgew", "+RG/B", "+W/N"},
    {"f_MEgak", "+RG/W", "+W/W"},
    {"f_BLATT", "N/W,N/BG,,,N/W", "N/W,W/N,,,N/W"},
    {"f_BLdat", "W/B,+W/R,,,BG/B", "W/N,N/W,,,+N/N"},
    {"f_BLtit", "B/W", "N/W"},
    {"f_BLtin", "B/W", "N/W"},
    {"f_BLras", "W/W", "W/W"},
    {"f_LIdat", "W/B,N/BG,,,W/B", "W/N,N/W,,,W/N"},
    {"f_LItit", "+W/BG", "+W/N"},
    {"f_LI_wb", "W/B", "W/N"},
    {"f_LIakt", "N/BG", "N/W"},
    {"f_LInwb", "+N/B", "+N/N"},
    {"f_LIgew", "+RG/B", "+W/N"},
    {"f_LIgak", "+RG/BG", "+W/W"},
    {"f_LItin", "B/BG", "N/N"},
    {"f_LIras", "BG/B", "N/N"},
};

// MELDE's text on the console while it runs (the program's message box otherwise).
void melde(const std::string& line1, const std::string& line2) {
    // Without a running terminal there is no console to draw on, so both lines go unchanged to the
    // program's message box.
    if (!term::running()) return MELDE({}, {}, line1, line2);
    auto trim = [](const std::string& t) {
        auto b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
        return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
    };
    std::string text = trim(line1);
    // A blank first line is dropped, so the second one does not start below an empty row.
    if (!text.empty()) {
        if (!line2.empty()) text += "\r\n" + trim(line2);
    } else {
        text = trim(line2);
    }
    xb::Value c;
    std::string colour = xb::getVariable("f_MELD", c) && c.isText() ? c.str() : std::string("N/W");
    term::Attr a = term::parsePair(term::colourPair(colour, 0));
    term::messageBox("", text, {"OK"}, 1, &a);
}

// gMade makes the variables be declared only once; gColour keeps the screen kind found last, for
// when the variable "faerbig" does not exist.
bool gMade = false;
bool gColour = true;

// A variable that is missing and one that holds no text are treated alike: both give the default.
std::string textVar(const char* name, const std::string& dflt = "") {
    xb::Value v;
    if (xb::getVariable(name, v) && v.isText()) return v.str();
    return dflt;
}

// Bottom-line entry of a colour-file name; returns the name with its blanks
// removed, the last key telling how the entry ended.
std::string enterFileName(const std::string& request, const std::string& proposal, bool putColourBack,
                          const std::string& colourBefore) {
    melde(request, "");
    std::string padded = proposal;
    // The field edits the full 78 characters, so the proposal is filled up with blanks; a longer
    // one is cut.
    padded.resize(78, ' ');
    int last = term::maxRow();
    // The two bottom rows are kept and put back at the end, since the entry clears and overwrites
    // the last one.
    term::Saved two = term::saveScreen(last - 1, 0, last, term::maxCol());
    term::scroll(last, 0, last, term::maxCol());
    term::devPos(last, 0);
    xb::Value var(padded);
    // The entry field edits var through its address, so var has to live until the text has been
    // read from it below.
    std::vector<term::Get> gets{term::getFor(last, 1, "cName", &var, 78)};
    int shape = term::cursorShape();
    term::readModal(gets);
    if (putColourBack) term::setColor(colourBefore);
    term::setCursor(shape);
    std::string name = DSFS(var.isText() ? var.str() : std::string());
    term::restScreen(two);
    return name;
}

// A file name the supervisor may give: a plain name in the current directory.
bool isBaseName(const std::string& name) {
    // Both kinds of slash are refused, and so is ".." anywhere in the name, even in "a..b". An
    // empty name fails too, so callers check for Esc before they complain about the name.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name != ".";
}

// The colour file of the scheme name in force; nullopt, after saying so,
// when that name (built from the user id or given by the caller) is no
// plain file name.
std::optional<std::string> schemeFile() {
    const std::string vorg = textVar("cDateiVorg", "VYKcolor");
    // A monochrome screen has one fixed file, so cDateiVorg is neither used nor checked there.
    if (!faerbig()) return std::string("VYKmono.XPF");
    if (!safeNamePart(vorg)) {
        melde(T("Kein gültiger Name für eine Farbdatei:"), vorg);
        return std::nullopt;
    }
    return vorg + ".XPF";
}

// The cursor shape shows whether typing inserts or overwrites.
void setEntryShape() { term::setCursor(term::readInsert() ? term::SC_INSERT : term::SC_NORMAL); }

}  // namespace

// Sets the whole table again, so values loaded from a file are replaced; the variable "faerbig"
// stays as it is.
void setBuiltInScheme(bool colour) {
    for (const auto& s : kScheme) xb::setPublic(s.name, xb::Value(std::string(colour ? s.colour : s.mono)));
}

// Built on the first call in the order of kScheme; the reference stays valid for the rest of the
// run.
const std::vector<std::string>& colourVariableNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& s : kScheme) v.push_back(s.name);
        return v;
    }();
    return names;
}

// The public variable wins over the detected screen kind, so a program can switch to the other
// scheme by setting it.
bool faerbig() {
    xb::Value v;
    return xb::getVariable("faerbig", v) ? v.logical() : gColour;
}

std::string colourOf(const std::string& name) { return textVar(name.c_str()); }

// True means that the file could be read, not that it held any colour. When reading fails the
// variables are left untouched.
bool loadColourFile(const std::string& file) {
    xb::NamedValues vars;
    if (!records::readNamedVariables(file, vars)) return false;
    // A colour file sets colour variables only, whatever else it names.
    xb::restorePublics(vars, "f_*");
    return true;
}

// False means that the standard file is missing or unreadable; the variables are then still usable
// with the values they had. A later call does not go back to the built-in values: it renews
// "faerbig" and loads the file again.
bool makeColourVariables(bool tellMissing) {
    // Without a terminal there is no screen to ask, and colour is assumed.
    gColour = term::running() ? term::colourScreen() : true;
    if (!gMade) {
        gMade = true;
        for (const auto& s : kScheme) {
            std::string name = s.name;
            if (xb::upperName(name) == "F_WARN") {
                // The warning colour is the message boxes' warning kind too.
                f_warn = xb::Value(std::string(gColour ? s.colour : s.mono));
                // The variable is bound to f_warn instead of declared on its own, so both names
                // reach one value.
                xb::bindPublic("f_WARN", &f_warn);
            } else {
                xb::declarePublic(name, xb::Value(std::string(gColour ? s.colour : s.mono)));
            }
        }
        xb::declarePublic("faerbig", xb::Value(gColour));
    } else {
        xb::setPublic("faerbig", xb::Value(gColour));
    }
    std::string std = gColour ? "VYKcolor.XPF" : "VYKmono.XPF";
    // Only a file that exists is read, and loading then happens as part of the condition: reaching
    // the end of the function means the colours are in place.
    if (!term::fileExists(dbe::resolveFile(std)) || !loadColourFile(std)) {
        if (tellMissing) melde(std + T(" Farbdatei NICHT GEFUNDEN!"), T("Die eingebauten Farben bleiben."));
        return false;
    }
    return true;
}

void installConsoleBoxes() {
    setSicherConsole([](const std::string& title, const std::string& text, const std::vector<std::string>& caps,
                        int focused) {
        // The colour is looked up each time a box opens, so a colour file loaded later takes
        // effect without installing the boxes again.
        std::string c = textVar("f_MELD", "N/W");
        term::Attr a = term::parsePair(term::colourPair(c, 0));
        std::vector<std::string> shown;
        for (auto& cap : caps) {
            std::string s = cap;
            // Blanks that centre a caption in a window button say nothing here.
            auto b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
            // Captions are trimmed but none is dropped, a blank one stays as it is, so the focused
            // number still points at the same button.
            shown.push_back(b == std::string::npos ? s : s.substr(b, e - b + 1));
        }
        return term::messageBox(title, text, shown, focused, &a);
    });
    setTonePlayer([](int hz, int ticks) {
        if (term::running()) term::tone(hz, ticks);
    });
}

void removeConsoleBoxes() {
    setSicherConsole({});
    setTonePlayer({});
}

// ---- Codes and numbers ---------------------------------------------------------------
namespace {
// The place in this table less 8 is the colour number: "R*" at 4 is -4, "R" at 12 is 4 and "+R" at
// 20 is 12. Starred codes are thus -8 to -1, plain ones 0 to 7 and bright ones 8 to 15. FARBNR,
// FARBZEI and the key handling of the chooser all depend on this order.
const char* kCodes[24] = {"N*", "B*", "G*", "BG*", "R*", "RB*", "RG*", "W*", "N",  "B",  "G",  "BG",
                          "R",  "RB", "RG", "W",   "+N", "+B",  "+G",  "+BG", "+R", "+RB", "+RG", "+W"};
}

// The comparison is exact, so lower case or a swapped spelling such as "GR" is not found. Unknown
// codes give 0, the same number as "N", and callers can't tell the two apart.
int FARBNR(const xb::Value& code) {
    if (!code.isText()) return 0;
    for (int i = 0; i < 24; ++i)
        if (code.str() == kCodes[i]) return i - 8;
    return 0;
}

std::string FARBZEI(const xb::Value& number) {
    if (!number.isNum()) return "N";
    double n = number.num();
    // Fractions and numbers outside the table give "N". The test has to precede the access below,
    // where -8 to 15 become the places 0 to 23.
    if (n != std::floor(n) || n < -8 || n > 15) return "N";
    return kCodes[int(n) + 8];
}

// From "N/W,+W/B,,,N/W" the second pair "+W/B" is taken. A single pair is swapped, "W/B" to "B/W",
// and a text with neither comma nor slash gives "N/W".
std::string INVERS(const xb::Value& colourIn) {
    std::string c = colourIn.isText() ? colourIn.str() : "N/W";
    auto comma = c.find(',');
    if (comma != std::string::npos) {
        std::string rest = c.substr(comma + 1);
        auto second = rest.find(',');
        return second == std::string::npos ? rest : rest.substr(0, second);
    }
    auto slash = c.find('/');
    if (slash != std::string::npos) return c.substr(slash + 1) + "/" + c.substr(0, slash);
    return "N/W";
}

// Takes what follows the last comma, so a list of two pairs gives its second one. A single pair is
// returned whole.
std::string NICHTAKT(const xb::Value& colourIn) {
    std::string c = colourIn.isText() ? colourIn.str() : "N/W";
    auto comma = c.rfind(',');
    return comma == std::string::npos ? c : c.substr(comma + 1);
}

// Only the first pair counts: "N/BG,+W/R,,,N/BG" gives "BG". Without a slash the whole first part
// is returned.
std::string HGF(const std::string& colour) {
    std::string c = colour.substr(0, colour.find(','));
    auto slash = c.find('/');
    return slash == std::string::npos ? c : c.substr(slash + 1);
}

// ---- Colour table and blocks -------------------------------------------------------------
void FARBEN() {
    // Screen and colour are both saved and put back, so the table can be shown in the middle of
    // other work, as the chooser does on F3. Any key closes it.
    term::Saved all = term::saveScreen(0, 0, term::maxRow(), term::maxCol());
    std::string before = term::setColor(textVar("f_SW", "W/N"));
    term::cls();
    static const struct {
        const char* back;
        const char* label;
    } cols[8] = {{"W", "auf weiß"}, {"B", "auf blau"}, {"GR", " braun  "}, {"BG", " türkis "},
                 {"G", "auf grün"}, {"BR", " magenta"}, {"R", " auf rot"}, {"N", " schwarz"}};
    for (int i = 0; i < 8; ++i) FARBBALK(i, cols[i].back, T(cols[i].label));
    term::inkey(-1);
    term::restScreen(all);
    term::setColor(before);
    term::refresh();
}

void FARBBALK(int nCol, const std::string& cBack, const std::string& cLabel) {
    static const char* fores[8] = {"n/", "b/", "gr/", "bg/", "g/", "br/", "r/", "w/"};
    // Each bar is 8 characters wide with one column between, so bar 0 starts in column 4 and bar 7
    // in 67. Plain colours fill rows 3 to 10, bright ones rows 12 to 19.
    int x = 4 + 9 * nCol;
    for (int i = 0; i < 8; ++i) {
        term::setColor(fores[i] + cBack);
        term::say(3 + i, x, cLabel);
        term::setColor("+" + std::string(fores[i]) + cBack);
        term::say(12 + i, x, cLabel);
    }
    // The closing row shows the bright shade of the background on the background itself, "+B/B"
    // for "B".
    term::setColor("+" + cBack + "/" + cBack);
    term::say(20, x, std::string(8, char(223)));
}

// Draws a sample three rows high and five columns wide and returns the pair it used, which the
// chooser stores as its result. Numbers FARBZEI does not know are drawn as "N"; 15 and -4 give
// "+W/R*".
std::string FBLOCK(int nRow, int nCol, int nFore, int nBack) {
    std::string c = FARBZEI(xb::Value(nFore)) + "/" + FARBZEI(xb::Value(nBack));
    term::setColor(c);
    term::say(nRow, nCol, "     ");
    term::say(nRow + 1, nCol, " ABC ");
    term::say(nRow + 2, nCol, "     ");
    return c;
}

// The caption stands above the block: one row for kinds 1 and 3, two for kind 2, which therefore
// needs nRow to be at least 2. Other kinds write nothing but still change the colour.
void BLOCKTXT(int nKind, int nRow, int nCol, bool lActive) {
    term::setColor(lActive ? "+W/N" : "W/N");
    if (nKind == 1) term::say(nRow - 1, nCol, "Normal");
    else if (nKind == 2) term::say(nRow - 2, nCol, "Hervorge-"), term::say(nRow - 1, nCol, "hoben");
    else if (nKind == 3) term::say(nRow - 1, nCol, "Nichtaktiv");
}

// ---- Colour files --------------------------------------------------------------------------
void FARBSICH() {
    const std::optional<std::string> scheme = schemeFile();
    if (!scheme) return;
    std::string file = *scheme;
    int shape = term::cursorShape();
    setEntryShape();
    // Only this user is asked for a name; for others the scheme's own file is used.
    if (textVar("vUserID") == "SUPV") {
        std::string before = term::setColor(textVar("f_ANWZ", "W/N"));
        std::string proposal = file;
        while (true) {
            file = enterFileName(T("Name der Farbdatei eingeben:"), proposal, true, before);
            term::setCursor(shape);
            // Esc is tested first, since an abandoned entry must leave the loop whatever the field
            // holds.
            if (term::lastKey() == term::K_ESC || isBaseName(file)) break;
            melde(T("Nur ein Dateiname im aktuellen Verzeichnis ist erlaubt:"), file);
            // The refused name is proposed again so it can be corrected. enterFileName has put the
            // earlier colour back, hence the entry colour is set once more.
            proposal = file;
            term::setColor(textVar("f_ANWZ", "W/N"));
        }
    }
    if (term::lastKey() == term::K_ESC) return;
    if (!records::saveNamedVariables(file, "f_*"))
        melde(T("Die Farbdatei konnte nicht geschrieben werden:"), file);
}

void FARBLADE() {
    const std::optional<std::string> scheme = schemeFile();
    if (!scheme) return;
    std::string file = *scheme;
    int shape = term::cursorShape();
    setEntryShape();
    std::string before = term::setColor(textVar("f_ANWZ", "W/N"));
    if (textVar("vUserID") == "SUPV") {
        std::string proposal = file;
        while (true) {
            file = enterFileName(T("Bitte gib den Dateinamen ein:"), proposal, false, before);
            term::setCursor(shape);
            // Leaving here changes no colour variable and skips the refresh; only the terminal
            // colour has to be put back.
            if (term::lastKey() == term::K_ESC) {
                term::setColor(before);
                return;
            }
            if (!isBaseName(file)) {
                melde(T("Nur ein Dateiname im aktuellen Verzeichnis ist erlaubt:"), file);
            } else if (!term::fileExists(dbe::resolveFile(file))) {
                melde(T("Datei nicht gefunden!"), "");
            } else {
                break;
            }
            proposal = file;
        }
    }
    // The test is needed again because users other than SUPV skip the loop, and their scheme file
    // may not exist.
    if (term::fileExists(dbe::resolveFile(file))) {
        if (!loadColourFile(file)) melde(T("Die Farbdatei ist beschädigt:"), file);
    } else if (faerbig()) {
        // On a colour screen the standard file replaces a missing scheme file. On a monochrome one
        // the scheme file already is the standard, so only the message below is left.
        if (!term::fileExists(dbe::resolveFile("VYKcolor.XPF")) || !loadColourFile("VYKcolor.XPF"))
            melde(T("VYKcolor.XPF Farbdatei NICHT GEFUNDEN!"), "");
    } else {
        melde(file + T(" Farbdatei NICHT GEFUNDEN!"), "");
    }
    SREFRESH(xb::Value("Alles"));
    term::setColor(before);
    term::keyboard({term::K_RIGHT, term::K_LEFT});
}

// Goes back to the standard file and ignores cDateiVorg. If it can't be loaded, the present
// colours stay, and the screen is refreshed all the same.
void FARBSTDD() {
    std::string std = faerbig() ? "VYKcolor.XPF" : "VYKmono.XPF";
    if (!term::fileExists(dbe::resolveFile(std)) || !loadColourFile(std))
        melde(std + T(" Farbdatei NICHT GEFUNDEN!"), "");
    SREFRESH(xb::Value("Alles"));
    term::keyboard({term::K_RIGHT, term::K_LEFT});
}

}  // namespace pyx::textmode
