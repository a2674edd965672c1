// The colour-scheme editor: a menu line of five groups of colour roles over
// the sample screen; a role's colours are set in the colour-pair chooser.
#include <algorithm>

#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "textmode/textmode.h"

namespace pyx::textmode {

using xb::T;

namespace {

// One editable colour role. var names the colour variable that is read and written, kind goes to
// FARBWAHL unchanged, and section tells SREFRESH which part of the sample screen to redraw after a
// change. text and section are kept untranslated; T() is applied at the point of use.
struct Role {
    const char* text;
    const char* var;
    int kind;
    const char* section;
};

// col serves twice: as the column of the prompt in the menu line and as the left edge of the
// drop-down window, so the window opens right under its prompt.
struct Group {
    const char* prompt;
    int col;
    std::vector<Role> roles;
};

// The position in this table is the menu number: VYKCSYS reads entry topChoice - 1 and treats 5 as
// the last group and 6 as the title prompt. A group added here needs those two numbers changed as
// well. The table is built on the first call and shared afterwards.
const std::vector<Group>& groups() {
    static const std::vector<Group> g = {
        {" Layout ", 0,
         {{"Status", "f_STAT", 2, "Status"}, {"Tisch", "f_TISCH", 2, "Tisch"}, {"Meldung", "f_MELD", 3, "Meldung"},
          {"Warnung", "f_WARN", 3, "Warnung"}, {"Läuft", "f_LAUF", 1, "Läuft"},
          {"Anweisung", "f_ANWZ", 2, "Anweisung"}}},
        {" Tasten ", 8, {{"Normal", "f_NT", 1, "Tasten"}, {"Funktion", "f_FT", 1, "Tasten"}, {"HotKey", "f_HK", 1, "Tasten"}}},
        {" Menü ", 16,
         {{"Titel", "f_MEtit", 1, "Menü"}, {"Wählbar", "f_ME_wb", 1, "Menü"},
          {"Aktuell ungewählt", "f_MEakt", 1, "Menü"}, {"Nicht wählbar", "f_MEnwb", 1, "Menü"},
          {"Gewählt", "f_MEgew", 1, "Menü"}, {"Aktuell Gewählt", "f_MEgak", 1, "Menü"}}},
        {" Blatt ", 22, {{"Blatt", "f_BLATT", 2, "Blatt"}, {"Daten", "f_BLdat", 2, "Blatt"}, {"Titel", "f_BLtit", 1, "Blatt"}}},
        {" Liste ", 29,
         {{"Daten", "f_LIdat", 2, "Liste"}, {"Titel", "f_LItit", 1, "Liste"}, {"Wählbar", "f_LI_wb", 1, "Liste"},
          {"Aktuell ungewählt", "f_LIakt", 1, "Liste"}, {"Nicht wählbar", "f_LInwb", 1, "Liste"},
          {"Gewählt", "f_LIgew", 1, "Liste"}, {"Aktuell Gewählt", "f_LIgak", 1, "Liste"}}},
    };
    return g;
}

// An empty replacement removes the character, which derive uses to drop a '*'.
std::string replaceAll(std::string s, char from, const char* to) {
    std::string out;
    for (char c : s) {
        if (c == from) out += to;
        else out += c;
    }
    return out;
}

void setVar(const char* name, const std::string& v) { xb::setVariable(name, xb::Value(v)); }

// The colours computed from others after a change of one of them.
void derive(const std::string& changed) {
    // Names are compared in upper case, so the table's "f_BLdat" matches "F_BLDAT". The new colour
    // must already be stored, because the colours are looked up again by name here.
    const std::string u = xb::upperName(changed);
    if (u == "F_BLDAT" || u == "F_BLTIT") {
        setVar("f_BLtin", HGF(colourOf("f_BLdat")) + "/" + HGF(colourOf("f_BLtit")));
        setVar("f_BLras", replaceAll(HGF(colourOf("f_BLtit")), '*', "+") + "/" + HGF(colourOf("f_BLATT")));
    }
    if (u == "F_LIDAT" || u == "F_LITIT") {
        // The '*' is dropped for f_LItin but becomes '+' in f_LIras: an HGF result of "W*" would
        // enter the first as "W" and the second as "W+".
        setVar("f_LItin", replaceAll(HGF(colourOf("f_LIdat")), '*', "") + "/" + HGF(colourOf("f_LItit")));
        setVar("f_LIras", replaceAll(HGF(colourOf("f_LItit")), '*', "+") + "/" + HGF(colourOf("f_LIdat")));
    }
}

// Adapter between the key table and the hot-key interface: a handler is called with three
// arguments, while the colour functions take none.
void fileKey(void (*fn)(), const std::string&, int, const std::string&) { fn(); }

}  // namespace

void VYKCSYS(const xb::Value& file) {
    xb::PrivateScope scope;
    std::string user;
    {
        xb::Value v;
        if (xb::getVariable("vUserID", v) && v.isText()) user = xb::rtrim(v.str());
    }
    // A text argument wins over the name built from the user. Otherwise "SUPV" gives "VYKcolor"
    // and a user "ABC" gives "ABC_COL". The variable is private to this scope, so functions called
    // from here can see it until VYKCSYS returns.
    scope.declare("cDateiVorg", xb::Value(file.isText() ? file.str() : user == "SUPV" ? std::string("VYKcolor")
                                                                                      : user + "_COL"));
    const std::string before = term::setColor(colourOf("f_SW"));
    using namespace std::placeholders;
    const std::pair<int, void (*)()> keys[] = {
        {term::K_F3, FARBEN}, {term::K_F4, FARBSICH}, {term::K_F5, FARBLADE}, {term::K_F6, FARBSTDD}};
    std::vector<std::pair<int, term::HotKeyFn>> saved;
    // setKey hands back the handler that was bound before; each is kept with its key so that both
    // ways out can put it back.
    for (auto [key, fn] : keys) saved.push_back({key, term::setKey(key, std::bind(fileKey, fn, _1, _2, _3))});

    term::setMessageRow(term::maxRow());
    int topChoice = 1;
    const int last = term::maxRow(), right = term::maxCol();
    // Key bindings, message row and colour outlive this function, so an exception has to undo them
    // just as the normal exit does.
    try {
        while (true) {
            term::setColor(colourOf("f_SW"));
            term::cls();
            term::say(last - 1, 0, "F3=Farbtabelle  F4=Speichern  F5=Laden  F6=Standard");
            SREFRESH(xb::Value("Alles"));
            term::setColor(colourOf("f_STAT"));
            for (const auto& g : groups()) term::prompt(0, g.col, T(g.prompt));
            term::prompt(0, right - 13, "VYK-FARBSYSTEM", T("Farben der Textbildschirme einstellen"));
            // The screen and prompts are rebuilt on each pass, and the last choice is handed back
            // in so that the bar reopens where the user left it.
            topChoice = term::menuTo(topChoice);
            if (topChoice == 0) break;
            // The sixth prompt is the title at the right edge. It has no roles behind it, so
            // choosing it just redraws, and groups() is not indexed past its end.
            if (topChoice == 6) continue;
            const Group& g = groups()[size_t(topChoice - 1)];
            std::vector<xb::Value> items;
            for (const auto& r : g.roles) items.push_back(xb::Value(T(r.text)));
            const xb::Value itemArr = xb::Value::array(items);
            int item = 0;
            // item lives outside this loop so that the window reopens on the role edited last.
            while (true) {
                xb::Value fl;
                xb::getVariable("faerbig", fl);
                item = MNUFEN(xb::Value(1), xb::Value(g.col), itemArr, xb::Value(true), xb::Value(item), fl,
                              xb::Value(true));
                if (item == 0) {
                    // A result of 0 covers Esc as well as the arrow keys, because taMnuFEN aborts
                    // on all three. The last key tells them apart: an arrow moves on to the
                    // neighbouring group, Esc just closes the window.
                    const int k = term::lastKey();
                    if (k == term::K_RIGHT) {
                        // The queued keys are read by the next menuTo. From group 3, Right and
                        // Enter move to group 4 and open it. From group 5 the bar moves to the
                        // title, which has no window, so no Enter is sent.
                        if (topChoice == 5) term::keyboard({term::K_RIGHT});
                        else term::keyboard({term::K_RIGHT, term::K_ENTER});
                    } else if (k == term::K_LEFT) {
                        // Left of the first group wraps to the last prompt, the title, again
                        // without Enter.
                        if (topChoice == 1) term::keyboard({term::K_END});
                        else term::keyboard({term::K_LEFT, term::K_ENTER});
                    }
                    break;
                }
                const Role& r = g.roles[size_t(item - 1)];
                std::string chosen = FARBWAHL(xb::Value(r.kind), xb::Value(colourOf(r.var)));
                // The chooser's result counts just when it was left with Enter; after another key
                // the role keeps its colour.
                if (term::lastKey() == term::K_ENTER) {
                    // The order matters: derive reads the stored colour, and SREFRESH should draw
                    // after the derived colours have been set.
                    setVar(r.var, chosen);
                    derive(r.var);
                    SREFRESH(xb::Value(T(r.section)));
                }
            }
        }
    } catch (...) {
        term::setMessageRow(-1);
        for (auto& [key, fn] : saved) term::setKey(key, fn);
        term::setColor(before);
        throw;
    }
    term::setMessageRow(-1);
    for (auto& [key, fn] : saved) term::setKey(key, fn);
    term::setColor(before);
    term::refresh();
}

}  // namespace pyx::textmode
