// The colour editor's sample screen: a picture of a text-mode application in
// which every colour role appears in its current colour.
#include "platform/xbase/codepage.h"
#include "platform/xbase/memvar.h"
#include "textmode/textmode.h"

namespace pyx::textmode {

using xb::T;

namespace {

void col(const char* var) { term::setColor(colourOf(var)); }
void colText(const std::string& c) { term::setColor(c); }
void text(int r, int c, const std::string& t) { term::say(r, c, t); }
void clear(int t, int l, int b, int r) { term::scroll(t, l, b, r); }

}  // namespace

bool SREFRESH(const xb::Value& section) {
    // The colour returned here is set again at the end, so the caller goes on drawing in its own
    // colour.
    std::string before = term::setColor(colourOf("f_SW"));
    const std::string s = section.isText() ? section.str() : std::string();
    const bool all = s == "Alles";
    // The names pass through T before they are compared, like the umlaut texts drawn below, so the
    // section must arrive in the form T yields. A name that matches nothing draws no section.
    auto is = [&](std::initializer_list<const char*> names) {
        if (all) return true;
        for (const char* n : names)
            if (s == T(n)) return true;
        return false;
    };

    // The desk must be drawn first when everything is shown: its clear covers rows 4 to 20 and
    // columns 14 to 76, where all the later sections lie. For the same reason a call for "Tisch"
    // alone wipes them.
    if (is({"Tisch"})) {
        col("f_SW");
        term::dispBox(2, 11, 22, 79, 1);
        term::dispBox(3, 13, 21, 77, 1);
        text(2, 39, " BILDSCHIRM ");
        col("f_TISCH");
        clear(4, 14, 20, 76);
        text(5, 16, "TISCH_text");
        // The input line has no colour variable of its own; INVERS derives it from the desk
        // colour, so a change to f_TISCH shows in both lines.
        colText(INVERS(xb::Value(colourOf("f_TISCH"))));
        text(6, 16, "TISCH_AktEingabe");
    }
    if (is({"Status"})) {
        col("f_STAT");
        clear(4, 14, 4, 76);
        text(4, 15, "Statuszeile");
        colText(INVERS(xb::Value(colourOf("f_STAT"))));
        text(4, 36, T("  Menü  "));
    }
    if (is({"Warnung"})) {
        col("f_SW");
        // The shadow: a box of the same size, one row lower and one column further right. It is
        // drawn first, so only row 16 and column 33 of it stay visible.
        clear(14, 19, 16, 33);
        col("f_WARN");
        clear(13, 18, 15, 32);
        term::dispBox(13, 19, 15, 31, 2);
        text(13, 21, " WARNUNG ");
        text(14, 21, "Vorsicht!");
    }
    if (is({"Meldung"})) {
        col("f_SW");
        clear(9, 17, 11, 31);
        col("f_MELD");
        clear(8, 16, 10, 30);
        term::dispBox(8, 17, 10, 29, 2);
        text(8, 19, " MELDUNG ");
        colText(INVERS(xb::Value(colourOf("f_MELD"))));
        text(9, 19, "AktEingab");
    }
    if (is({"Anweisung", "Läuft", "Tasten"})) {
        col("f_ANWZ");
        clear(19, 14, 20, 76);
        text(19, 15, "Obere Anweisungszeile");
        col("f_LAUF");
        text(19, 57, T("Farbsystem läuft..."));
        col("f_ANWZ");
        // The whole line is drawn first and the three keys are then overwritten in their own
        // colours. Their columns follow from the text: "Tasten: " has 8 characters from column 15,
        // so F1 stands at 23. Changing the text means counting again.
        text(20, 15, "Tasten: F1=FunktionsTaste _A_=NormalTaste aR=HotKey(alt+R)");
        col("f_FT");
        text(20, 23, "F1");
        col("f_NT");
        text(20, 41, " A ");
        col("f_HK");
        text(20, 57, "aR");
    }
    if (is({"Menü"})) {
        col("f_MEtit");
        term::dispBox(5, 36, 11, 50, 1);
        text(5, 44, "Titel");
        col("f_ME_wb");
        clear(6, 37, 10, 47);
        // Each menu text is padded to 13 characters, so its bar fills columns 37 to 49, the inside
        // of the frame at 36 to 50.
        text(6, 37, T("wählbar      "));
        col("f_MEnwb");
        text(7, 37, T("nicht wählbar"));
        col("f_MEakt");
        text(8, 37, "aktuell      ");
        col("f_MEgew");
        text(9, 37, T("gewählt      "));
        col("f_MEgak");
        text(10, 37, T("akt.u.gewählt"));
    }
    if (is({"Blatt"})) {
        col("f_SW");
        clear(13, 36, 17, 54);
        col("f_BLATT");
        clear(12, 35, 16, 53);
        col("f_BLtit");
        term::dispBox(12, 35, 16, 53, 1);
        text(12, 36, "BLATT-Titel");
        col("f_BLATT");
        text(13, 36, "Feld:");
        col("f_BLdat");
        text(13, 42, "Daten");
        colText(INVERS(xb::Value(colourOf("f_BLdat"))));
        text(14, 42, "AktEingabe");
        colText(NICHTAKT(xb::Value(colourOf("f_BLdat"))));
        text(15, 42, "NichtAktEin");
    }
    if (is({"Liste"})) {
        col("f_LItit");
        term::dispBox(6, 57, 11, 75, 1);
        term::dispBox(12, 57, 17, 75, 1);
        text(6, 59, "Titel:Liste1");
        col("f_LItin");
        text(12, 59, "Nicht aktiv");
        col("f_LI_wb");
        clear(7, 58, 10, 74);
        clear(13, 58, 16, 74);
        text(7, 59, "Fld1: ");
        text(8, 59, "Fld2: ");
        text(14, 59, T("wählbar        "));
        col("f_LIras");
        // Character 179 is the single vertical line of the DOS code pages. It separates names from
        // data in the upper list and must follow the clear of that box.
        for (int r = 7; r <= 10; ++r) text(r, 64, std::string(1, char(179)));
        col("f_LIakt");
        text(9, 59, "AktF:");
        col("f_LIdat");
        text(7, 66, "Daten");
        colText(INVERS(xb::Value(colourOf("f_LIdat"))));
        text(9, 65, " AktEing ");
        col("f_LInwb");
        text(13, 59, T("nicht wählbar  "));
        col("f_LIgew");
        text(15, 59, T("gewählt        "));
        col("f_LIgak");
        text(16, 59, T("akt. gewählt   "));
    }
    term::setColor(before);
    term::refresh();
    return true;
}

}  // namespace pyx::textmode
