// Option lists of text-mode sheets, the index search of an entry field and
// the Alt+Down binding.
#include <cctype>

#include "common/texthelp.h"
#include "dialogs/confirm.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "textmode/textmode.h"

namespace pyx::textmode {

namespace {

term::Attr standardOf(const char* var) { return term::parsePair(term::colourPair(colourOf(var), 0)); }

// Brings entry and stored value to one form, so that padding and case don't matter in the
// comparison. A value that is not text becomes an empty string.
std::string trimUpper(const xb::Value& v) {
    std::string s = v.isText() ? v.str() : std::string();
    auto b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    s = b == std::string::npos ? "" : s.substr(b, e - b + 1);
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

}  // namespace

// Draws the empty buttons with their texts, one per row. OPTSETZE fills in the mark and OPTAKTIV
// adds the hot keys, so all three need the same r, c and texts. Each returns the row after the
// list.
int OPTDARST(int r, int c, const std::vector<std::string>& texts) {
    term::Attr a = standardOf("f_BLATT");
    for (size_t i = 0; i < texts.size(); ++i) {
        int y = r + int(i);
        term::sayAttr(y, c, "( ) ", a);
        term::sayAttr(y, c + 4, HKEXT(texts[i]), a);
    }
    return r + int(texts.size());
}

// chosen counts from 1; the other rows get a blank, so an old mark disappears and 0 clears them
// all. Column c + 1 is the gap between the brackets.
int OPTSETZE(int r, int c, const std::vector<std::string>& texts, int chosen) {
    term::Attr a = standardOf("f_BLdat");
    for (size_t i = 0; i < texts.size(); ++i)
        term::sayAttr(r + int(i), c + 1, int(i) + 1 == chosen ? std::string(1, char(254)) : " ", a);
    return r + int(texts.size());
}

// Puts a prompt over the hot-key letter alone. A position of 1 lands on c + 4, where OPTDARST
// starts the text.
int OPTAKTIV(int r, int c, const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i)
        term::prompt(r + int(i), c + 3 + int(HKPOS(texts[i])), HOTKEY(texts[i]));
    return r + int(texts.size());
}

// Looks the entry up in an index and returns true when the field may be left. Work area and order
// are switched for the search and put back at the end; the record pointer of the searched area
// stays where the search left it.
bool CHKITFLD(const xb::Value& area, const xb::Value& order, const xb::Value&, const std::string& expr,
              const xb::Value& varName, const xb::Value& varExpr) {
    const int areaBefore = dbe::SELECT();
    term::Get* g = term::getActive();
    const std::string entry = trimUpper(g ? g->bufferValue() : xb::Value(""));
    if (area.isNum()) dbe::DBSELECTAREA(int(area.num()));
    else if (area.isText()) dbe::DBSELECTAREA(area.str());
    // Each work area has its own current order, so it is read after the switch of area and
    // restored before switching back.
    const int orderBefore = dbe::ordSetFocus();
    if (order.isNum()) dbe::ordSetFocus(int(order.num()));
    else if (order.isText()) dbe::ordSetFocus(order.str());
    bool ok = false;
    bool found = dbe::DBSEEK(xb::Value(entry));
    if (found) {
        xb::Value stored = xb::evalText(expr);
        // A seek can succeed on the beginning of a key. If "AB" finds "ABC", the field is filled
        // with "ABC" and the result is false; the next check finds both equal and returns true.
        if (trimUpper(stored) == entry) {
            ok = true;
        } else if (g) {
            // Completes the entry; a second confirmation accepts it.
            if (g->set) g->set(stored);
            g->reload();
        }
        // This also runs when the entry was just completed, so the dependent variable already fits
        // the found record.
        if (varName.isText() && !varName.str().empty() && varExpr.isText())
            xb::setVariable(varName.str(), xb::evalText(varExpr.str()));
    } else {
        // The message box may change the cursor shape, so it is kept across the call. The move to
        // the top takes the table off the end of file, where the failed seek left it.
        int old = term::cursorShape();
        SICHER({}, {}, xb::Value("Indexsuche"), xb::Value("Die Eingabe wurde nicht gefunden"),
               xb::Value(colourOf("f_WARN")), xb::Value(1), xb::Value::array({xb::Value("    OK    ")}), xb::Value(9));
        term::setCursor(old);
        dbe::DBGOTOP();
    }
    dbe::ordSetFocus(orderBefore);
    dbe::DBSELECTAREA(areaBefore);
    return ok;
}

bool ALTRUNTER(bool on, const xb::Value& handler) {
    if (on && handler.isBlock()) {
        xb::Value blk = handler;
        // The handler holds its own copy of the block, since it is called long after this function
        // has returned.
        term::setKey(term::K_ALT_DOWN, [blk](const std::string& proc, int line, const std::string& var) {
            std::vector<xb::Value> args{xb::Value(proc), xb::Value(line), xb::Value(var)};
            blk.call(args);
        });
    } else {
        // An empty handler unbinds the key. This also happens when on is true but no code block
        // was given.
        term::setKey(term::K_ALT_DOWN, {});
    }
    return true;
}

}  // namespace pyx::textmode
