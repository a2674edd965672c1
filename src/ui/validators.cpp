/*
 * Reads a field's edit buffer, judges it, writes the normalised text back with setData() and
 * returns whether the entry stands. DATUM, Zeit, Dauer and Zahl return false at once, with nothing
 * changed, while the focus is still on the field; after that, holdFocus() brings the user back
 * when an entry needs another look. A value can be corrected in the field and still be refused, so
 * callers must go by the result and not by the text. MleChkLen, Gross and MAXINT do their work
 * without that focus test. The date interpreter and the warning tone are shared settings.
 */
#include "ui/validators.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

#include "common/texthelp.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace {

// Borrowed, not owned: the interpreter set here must outlive its use. Null brings back the default
// one.
const DatumInt* g_interpreter = nullptr;
std::function<void()> g_beep;

bool flag(const xb::Value& v, bool dflt) { return v.isLogical() ? v.logical() : dflt; }

void holdFocus(gui::XbpSLE* f) { gui::SetAppFocus(f); }

// Two places, leading blanks turned into zeros.
std::string two(double n) { return xb::strtran(xb::str(n, 2, 0), " ", "0"); }

bool isBlank(const std::string& s) { return xb::alltrim(s).empty(); }

// Spaces pass too, and so does an empty string, since all_of is true for no characters.
bool onlyTimeCharacters(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == ':' || c == ' '; });
}

void beep() {
    // An empty function brings back the application's own tone.
    if (g_beep) g_beep();
    else QApplication::beep();
}

}  // namespace

const DatumInt& dateInterpreter() {
    if (g_interpreter) return *g_interpreter;
    static const DatumInt fallback;
    return fallback;
}
void setDateInterpreter(const DatumInt* interpreter) { g_interpreter = interpreter; }
void setValidatorBeep(std::function<void()> b) { g_beep = std::move(b); }

bool DATUM(gui::XbpSLE* f, const xb::Value& lEmptyOk, const xb::Value& dMin, const xb::Value& dMax,
           gui::XbpWindow* oCancel, std::function<bool(xb::Date)> bValid, const xb::Value& aMsg) {
    const std::string b = f->editBuffer();
    gui::XbpWindow* focus = gui::SetAppFocus();
    // Called without an argument, SetAppFocus() tells who has the focus now. Leaving for the
    // cancel button must not raise a message, so the text is not even read.
    if (focus == f || (oCancel && focus == oCancel)) return false;
    const bool emptyOk = flag(lEmptyOk, true);
    xb::Date e = dateInterpreter().c2d(b);
    if (e.empty() && emptyOk) return true;
    if (e.empty()) {
        // The proposal is the lower bound if there is one, else the upper bound, else today.
        xb::Date put = dMin.isDate() ? dMin.date() : dMax.isDate() ? dMax.date() : xb::today();
        f->setData(xb::Value(xb::dtoc(put)));
        std::string title = xb::T("Fehler"), text = xb::T("Datum muss folgendes Format haben:");
        if (aMsg.isArray() && aMsg.arr()->size() >= 2) {
            title = xb::toText((*aMsg.arr())[0]);
            text = xb::toText((*aMsg.arr())[1]);
        }
        INFO(f, title, text + xb::dateSettings().format);
        // The user stays in the field: he never typed the date put there.
        holdFocus(f);
        return false;
    }
    bool result = true;
    if (b != xb::dtoc(e)) f->setData(xb::Value(xb::dtoc(e)));
    if (dMin.isDate() || dMax.isDate()) {
        // A date out of range is moved to the nearer bound but still refused, so the user sees the
        // change. With bounds 10 and 20 January, an entry of 25 January puts the 20th in the field
        // and gives false.
        if (dMin.isDate() && dMax.isDate()) {
            result = dMin.date() <= e && e <= dMax.date();
            if (!result) e = e < dMin.date() ? dMin.date() : dMax.date();
        } else if (dMin.isDate()) {
            result = e >= dMin.date();
            if (!result) e = dMin.date();
        } else {
            result = e <= dMax.date();
            if (!result) e = dMax.date();
        }
        if (!result) {
            f->setData(xb::Value(xb::dtoc(e)));
            holdFocus(f);
        }
    }
    if (bValid) {
        // The callback gets the date after any move to a bound, and its answer becomes the result.
        result = bValid(e);
        if (!result) holdFocus(f);
    }
    return result;
}

bool Zeit(gui::XbpSLE* f, const xb::Value& lEmptyOk, const xb::Value& lDigits) {
    std::string b = f->editBuffer();
    if (gui::SetAppFocus() == f) return false;
    const bool emptyOk = flag(lEmptyOk, true), digits = flag(lDigits, false);
    if (isBlank(b) && emptyOk) return true;
    // The original text is kept because b may be completed below; the write-back has to compare
    // with what the field really holds.
    const std::string b0 = b;
    long p = xb::at(":", b);
    bool readable = p > 0 && onlyTimeCharacters(b);
    if (p == 0 && digits && onlyTimeCharacters(b)) {
        b = xb::alltrim(b);
        const long l = long(b.size());
        // Each form built below is padded so that the colon is the third character: "930" becomes
        // " 9:30", "9" becomes " 9:00" and "12345" becomes "12:34".
        p = 3;
        readable = true;
        if (l == 3 || l == 4) b = xb::padl(xb::left(b, l - 2) + ":" + xb::right(b, 2), 5);
        else if (l == 1 || l == 2) b = xb::padl(b + ":00", 5);
        else b = xb::str(xb::val(xb::substr(b, 1, 2)), 2, 0) + ":" + xb::str(xb::val(xb::substr(b, 3, 2)), 2, 0);
    }
    if (!readable) {
        // Letters are no time, not even with digits completed: never "00:00".
        Fehler(f, xb::T("Fehler"), xb::T("Uhrzeit muss folgendes Format haben: 99:99 (Bereich 00:00-24:00)"));
        holdFocus(f);
        return false;
    }
    double h = xb::val(xb::left(b, p - 1));
    double m = xb::val(xb::substr(b, p + 1, 2));
    bool result;
    if (h >= 0 && h < 24) {
        result = m >= 0 && m < 60;
        if (!result) m = std::min(59.0, std::fabs(m));
    } else if (h == 24) {
        // Hour 24 stands only with minute 0; "24:15" is corrected to "24:00" and refused.
        result = m == 0;
        if (!result) m = 0;
    } else {
        result = false;
        // Too late an hour goes to the nearest end of the day that suits its minutes: "25:00"
        // becomes "24:00", "25:30" becomes "23:30".
        h = h > 24 ? (m == 0 ? 24 : 23) : 0;
    }
    const std::string n = two(h) + ":" + two(m);
    // A mere change of form is accepted: " 9:30" is rewritten as "09:30" with a true result, and
    // the focus may move on.
    if (n != b0) {
        f->setData(xb::Value(n));
        if (!result) holdFocus(f);
    }
    return result;
}

bool Dauer(gui::XbpSLE* f, const xb::Value& lEmptyOk, const xb::Value& lComplete, const xb::Value& cMin,
           const xb::Value& cMax, const xb::Value& lSeconds) {
    std::string b = f->editBuffer();
    if (gui::SetAppFocus() == f) return false;
    const bool emptyOk = flag(lEmptyOk, false), complete = flag(lComplete, false), secs = flag(lSeconds, false);
    const long w = f->bufferLength;
    const std::string form = secs ? "hh:mm:ss" : "hh:mm";
    const bool negative = b.find('-') != std::string::npos;
    const bool empty = isBlank(b);
    if (empty && emptyOk) return true;
    long p1 = xb::at(":", b), p2;
    bool readable;
    if (secs) {
        p2 = p1 > 0 ? xb::at(":", b, p1 + 1) : 0;
        readable = p1 > 0 && p2 > 0;
    } else {
        // Without seconds p2 stands one past the end, so the minutes below are cut by the same
        // formula: in "12:30" p1 is 3 and p2 is 6, which leaves two characters.
        p2 = long(b.size()) + 1;
        readable = p1 > 0;
    }
    if (!readable && complete) {
        if (secs && p1 > 0) {
            // One colon was typed where two are needed. "1:3045" is read as 1, 30 and 45, joined
            // to "13045" and split again below into "1:30:45".
            double hh = xb::val(xb::left(b, p1 - 1)), mm = xb::val(xb::substr(b, p1 + 1, 2)),
                   ss = xb::val(xb::substr(b, p1 + 3, 2));
            b = xb::str(hh, 10, 0) + two(mm) + two(ss);
        } else {
            double v = cVal(b);
            b = v == std::trunc(v) ? xb::str(v, 20, 0) : xb::strtran(DEZNZ(v), ":", "");
        }
        b = xb::alltrim(b);
        const long l = long(b.size());
        readable = true;
        if (l == 0) b = secs ? "0:00:00" : "0:00";
        else if (l <= 2) b += secs ? ":00:00" : ":00";
        else if (secs) b = xb::left(b, std::max(0L, l - 4)) + ":" + xb::substr(b, std::max(1L, l - 3), 2) + ":" + xb::right(b, 2);
        else b = xb::left(b, l - 2) + ":" + xb::right(b, 2);
        // The colons are counted from the end, because the hours may have any length: "1:30:45"
        // has 7 characters, so p1 is 2 and p2 is 5.
        p1 = long(b.size()) - (secs ? 5 : 2);
        p2 = secs ? long(b.size()) - 2 : long(b.size()) + 1;
        f->setData(xb::Value(b));
    }
    bool result = false, failed = false;
    if (!readable) {
        std::string text = secs ? "00:00:00" : empty ? "0:00" : xb::str(xb::val(b), 10, 0) + ":00";
        // The hour count of a long entry would be cut by padding; keep it whole.
        text = xb::alltrim(text);
        if (long(text.size()) < w) text = xb::padl(text, w);
        INFO(f, xb::T("Fehler"),
             xb::T("Zeitdauer muss folgendes Format haben '") + xb::padl("h", w - long(form.size())) + form + "'");
        f->setData(xb::Value(text));
        failed = true;
    } else {
        // Adding 0.0 turns a negative zero into plain zero, so the hour text has no stray sign;
        // the minus of "-0:30" is put back below from the flag taken off the typed text.
        double h = xb::val(xb::left(b, p1 - 1)) + 0.0;
        double m = xb::val(xb::substr(b, p1 + 1, p2 - p1 - 1));
        double s = secs ? xb::val(xb::substr(b, p2 + 1, 2)) : 0;
        result = m >= 0 && m <= 59;
        if (!result) m = std::min(59.0, std::fabs(m));
        // The hours get the width the field has left after ":mm" or ":mm:ss". In a field of 6,
        // "1:5" becomes "  1:05".
        const long hw = w - (secs ? 6 : 3);
        std::string ht = xb::ltrim(xb::str(h, hw, 0));
        if (negative && ht.find('-') == std::string::npos) ht = "-" + ht;
        std::string n = xb::padl(ht, hw) + ":" + two(m) + (secs ? ":" + two(s) : "");
        if (n != b) {
            b = n;
            f->setData(xb::Value(n));
            if (!result) failed = true;
        }
        // Once something has failed, later limits are skipped, so one entry gives at most one
        // correction or message. With completion on, the bound replaces the entry with a tone and
        // the result stays as it was; otherwise the text is kept, a message appears and the result
        // is false.
        auto limit = [&](const xb::Value& bound, bool over, const char* message) {
            if (failed || !bound.isText()) return;
            const double lim = DNMIN(xb::alltrim(bound.str())), cur = DNMIN(xb::alltrim(b));
            if (over ? lim < cur : lim > cur) {
                failed = true;
                if (complete) {
                    f->setData(xb::Value(xb::padl(bound.str(), w)));
                    beep();
                } else {
                    result = false;
                    INFO(f, xb::T("Fehler"), xb::T(message));
                }
            }
        };
        limit(cMax, true, "Wert ist zu groß!");
        limit(cMin, false, "Wert ist zu klein!");
    }
    // This follows failed and not the result: a duration replaced by its bound can return true
    // while the focus still goes back, so that the user notices the change.
    if (failed) holdFocus(f);
    return result;
}

bool Zahl(gui::XbpSLE* f, const xb::Value& cPicture, const xb::Value& nMin, const xb::Value& nMax) {
    const std::string b = f->editBuffer();
    if (gui::SetAppFocus() == f) return false;
    const std::string pic = cPicture.isText() ? cPicture.str() : std::string(size_t(f->bufferLength), '9');
    bool other = false;
    double z = cVal(b, &other);
    if (nMin.isNum()) z = std::max(nMin.num(), z);
    // The upper bound is applied last, so it wins if the two bounds contradict each other.
    if (nMax.isNum()) z = std::min(nMax.num(), z);
    const std::string n = xb::transform(xb::Value(z), lang::readablePicture(pic));
    // A clamped number is refused: "150" with a maximum of 100 leaves "100" in the field and gives
    // false. The second test accepts text that xb::val reads differently but that appears as typed
    // in the formatted number.
    const bool result = xb::val(b) == z || (!b.empty() && xb::at(b, n) > 0);
    f->setData(xb::Value(xb::ltrim(n)));
    if (!result || other) holdFocus(f);
    return result;
}

void MleChkLen(gui::XbpWindow* oDlg, int nKey, gui::XbpMLE* m, int nMaxLen, const xb::Value& aMsg) {
    std::string title = xb::T("Achtung"), text = xb::T("Die Eingabe ist zu lang!");
    if (aMsg.isArray() && aMsg.arr()->size() >= 2 && (*aMsg.arr())[0].isText() && (*aMsg.arr())[1].isText()) {
        title = (*aMsg.arr())[0].str();
        text = (*aMsg.arr())[1].str();
    }
    // Key codes outside 32 to 254 never trigger the length check, so editing keys still work in a
    // text that is too long.
    if (nKey <= 31 || nKey >= 255) return;
    if (long(m->getData().str().size()) <= nMaxLen) return;
    const int p = m->pos();
    // Marks what lies past the limit up to the cursor, or just the character before the cursor if
    // it stands further left. With a limit of 10, cursor 12 marks 11 to 12 and cursor 5 marks 4 to
    // 5.
    m->setMarked(std::min(nMaxLen + 1, p - 1), p);
    INFO(oDlg, title, text);
    m->deleteMarked();
    gui::SetAppFocus(m);
}

void Gross(gui::XbpSLE* f) {
    const std::string b = f->editBuffer();
    const std::string u = xb::upper(b);
    // Leaving unchanged text alone also leaves the cursor where it is; only a rewrite sends it to
    // the end.
    if (u == b) return;
    f->setData(xb::Value(u));
    f->onKeyboard(gui::xbeK_END);
}

// Clamps from above only and never refuses. The field is rewritten at each call, even if the value
// was within the limit, and the cursor goes to the end.
bool MAXINT(gui::XbpSLE* f, double nMax) {
    const double v = xb::val(f->editBuffer());
    f->setData(xb::Value(xb::ltrim(xb::toText(xb::Value(std::min(v, nMax))))));
    f->onKeyboard(gui::xbeK_END);
    return true;
}

}  // namespace pyx
