/*
 * Asks a question in a window with a row of buttons, or through a text-mode console when one is
 * set. SICHER, SicherW and TIMEBOX all end in sicher(), which sorts out the loosely typed
 * arguments, has sicherGeometry() measure the window, creates the controls and waits in a modal
 * loop. The button handlers and the loop meet in a State on sicher()'s stack: the handlers set its
 * exit flag and the loop's condition reads it. Tone signals go through BEEP(), which uses a
 * replaceable player or the application's own beep.
 */
#include "dialogs/confirm.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <optional>

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include "common/timecalc.h"
#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/runtime.h"
#include "ui/modalloop.h"

namespace pyx {

namespace {
// Guards gPlayer, gHook and gConsole. The mutex is not recursive, so each reader copies the
// function out and calls it after unlocking; a callback that called one of the setters under the
// lock would block itself.
std::mutex gMu;
std::function<void(int, int)> gPlayer;
std::function<void(const std::vector<gui::XbpPushButton*>&)> gHook;

// Removes blanks at the end only; tabs and line ends stay.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Upper case of a code page 850 character (letters and the umlauts).
unsigned char upper850(unsigned char c) {
    // Upper and lower case ASCII letters lie 32 apart: 'j' (106) becomes 'J' (74).
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c == 0x84) return 0x8E;
    if (c == 0x94) return 0x99;
    if (c == 0x81) return 0x9A;
    return c;
}

// The character after the first '~', in upper case: "Ab~bruch" gives "B". Without a marker, or
// with one at the very end, the first character counts. An empty caption gives an empty string,
// which equals none of the one-character keys that taSicher() compares.
std::string hotKeyOf(const std::string& caption) {
    auto t = caption.find('~');
    if (t == std::string::npos || t + 1 >= caption.size()) return caption.empty() ? "" : std::string(1, char(upper850(caption[0])));
    return std::string(1, char(upper850(static_cast<unsigned char>(caption[t + 1]))));
}

// What the callbacks of one sicher() call share with its wait loop. They hold a reference to it,
// so it must outlive the window. chosen counts buttons from 1 and stays 0 while none was
// activated.
struct State {
    std::vector<gui::XbpPushButton*> buttons;
    bool exit = false;
    int chosen = 0;
};

// The key handler of every button of the window.
void taSicher(int key, gui::XbpPushButton* btn, State& st) {
    const int n = int(st.buttons.size());
    auto at = std::find(st.buttons.begin(), st.buttons.end(), btn);
    // A button that is not in the list yet has no place to move from, so its key is dropped.
    if (at == st.buttons.end()) return;
    int place = int(at - st.buttons.begin()) + 1;
    if (key == gui::xbeK_UP || key == gui::xbeK_LEFT) {
        --place;
    } else if (key == gui::xbeK_DOWN || key == gui::xbeK_RIGHT) {
        ++place;
    } else if (key == gui::xbeK_ENTER || key == gui::xbeK_PGDN) {
        // The press is posted as an event, so the button's activate handler does the work, and
        // this function returns without moving the focus.
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, btn);
        return;
    } else if (key == gui::xbeK_ESC) {
        // chosen is left alone, so Esc ends the box with 0.
        st.exit = true;
        return;
    } else if (key > 0 && key < 256 &&
               (std::isalnum(upper850(static_cast<unsigned char>(key))) || key == 0x84 || key == 0x94 || key == 0x81 ||
                key == 0x8E || key == 0x99 || key == 0x9A)) {
        // Both sides are compared in upper case: key 'n' becomes "N" and matches the cargo that
        // hotKeyOf() made from "~Nein". When two buttons share a letter, the first one wins.
        const std::string ch(1, char(upper850(static_cast<unsigned char>(key))));
        for (int i = 0; i < n; ++i)
            if (st.buttons[size_t(i)]->cargo.isText() && st.buttons[size_t(i)]->cargo.str() == ch) {
                gui::PostAppEvent(gui::xbeP_Activate, {}, {}, st.buttons[size_t(i)]);
                place = i + 1;
                break;
            }
    }
    // The focus runs in a circle. With three buttons, Left on the first gives place 0 and so 3,
    // and Right on the third gives 4 and so 1. A key that matched nothing leaves place as it was.
    if (place < 1) place = n;
    if (place > n) place = 1;
    gui::SetAppFocus(st.buttons[size_t(place - 1)]);
}

SicherConsoleFn gConsole;

// Returns a copy, so the caller can run the console for as long as the question stays open without
// holding gMu.
SicherConsoleFn sicherConsole() {
    std::lock_guard lock(gMu);
    return gConsole;
}

// Esc, closing through the frame and a time-out look the same to the caller: 0 when deflt is a
// number, otherwise .F., which is also what the second button gives.
xb::Value sicher(bool modal, const xb::Value& y, const xb::Value& x, const xb::Value& title, const xb::Value& message,
                 const xb::Value& deflt, const xb::Value& captionsArg, const xb::Value& tone, gui::XbpWindow* owner,
                 const xb::Value& timeout) {
    // The default button: a logical names the first or second, a number its
    // place; the captions "Ja" and "Nein" when none are given.
    int def = 1;
    if (deflt.isLogical()) def = deflt.logical() ? 1 : 2;
    else if (deflt.isNum()) def = std::max(1, int(deflt.num()));
    // An array element that is no text becomes an empty caption instead of being skipped, so that
    // button numbers keep matching the places in the caller's array.
    std::vector<std::string> captions;
    if (captionsArg.isArray())
        for (const auto& c : *captionsArg.arr()) captions.push_back(c.isText() ? c.str() : std::string());
    if (captions.empty()) captions = {"Ja", "Nein"};
    // Limited once the captions are known, because def indexes the button list below: 5 with two
    // captions becomes 2.
    def = std::min(def, int(captions.size()));
    // This path returns before any window is made, so position, owner and time-out go unused.
    if (auto console = sicherConsole()) {
        BEEP(tone.isNum() ? int(tone.num()) : 0);
        int chosen = console(title.isText() ? title.str() : std::string(),
                             message.isText() ? message.str() : std::string("Sind Sie sicher?"), captions, def);
        if (deflt.isNum()) return xb::Value(chosen);
        return xb::Value(chosen == 1);
    }
    gui::ensureApplication();
    // Called without an argument, SetAppFocus() reports the focus. It is kept so that the focus
    // can go back there at the end.
    gui::XbpWindow* focusBefore = gui::SetAppFocus();
    if (!owner) owner = gui::parentDialog(focusBefore);

    const gui::Size desk = gui::AppDesktop()->currentSize();
    // The frame's share of the window is taken from the owner dialog, since the new window does
    // not exist yet: an outer size of 410 x 330 around an area of 400 x 300 gives 10 and 30. With
    // no dialog as owner both stay 0.
    int frameW = 0, frameH = 0;
    QFont font = QApplication::font();
    if (auto* od = dynamic_cast<gui::XbpDialog*>(owner)) {
        const gui::Size outer = od->currentSize(), inner = od->drawingArea() ? od->drawingArea()->currentSize() : outer;
        frameW = outer.w - inner.w;
        frameH = outer.h - inner.h;
    }
    if (owner && owner->widget()) font = owner->widget()->font();
    QFontMetrics fm(font);
    // At least 1, because sicherGeometry() divides by fW. As an average width it makes the text
    // measures estimates.
    const int fH = fm.height(), fW = std::max(1, fm.averageCharWidth());

    const std::string titleText = title.isText() ? title.str() : std::string();
    const std::string msg = message.isText() ? message.str() : std::string("Sind Sie sicher?");
    QuestionWindowGeometry g = sicherGeometry(titleText, msg, captions, fW, fH, desk.w, desk.h, frameW, frameH, y, x);

    // Declared before dlg, so that it is destroyed after the window whose handlers refer to it.
    State st;
    auto dlg = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), owner, gui::Point{g.x, g.y},
                                                gui::Size{g.windowW, g.windowH});
    dlg->taskList = true;
    dlg->messageBox = true;
    dlg->clientSize = {g.areaW, g.areaH};
    dlg->setTitle(titleText);
    // Closing through the frame counts as Esc.
    dlg->close = [&st](const xb::Value&, const xb::Value&, gui::XbpWindow*) { st.exit = true; };
    dlg->create();
    if (modal && dlg->setModalState(gui::XBP_DISP_APPMODAL) != gui::XBP_DISP_MODELESS &&
        dlg->getModalState() != gui::XBP_DISP_APPMODAL)
        gui::MsgBox("Konnte nicht modal gesetzt werden!", "SicherW()");
    gui::XbpWindow* area = dlg->drawingArea();

    auto* icon = new gui::XbpStatic(area, nullptr, gui::Point{10, g.areaH - int(1.9 * fH) - 16}, gui::Size{32, 32});
    icon->type = gui::XBPSTATIC_TYPE_SYSICON;
    icon->clipSiblings = true;
    icon->caption = xb::Value(gui::XBPSTATIC_SYSICON_ICONINFORMATION);
    icon->create();
    // Y counts upwards from the bottom, so later lines get smaller values. With fH 16 and two
    // lines the area is 128 high, and the lines stand at 128 - 38 = 90 and 128 - 54 = 74.
    for (int i = 1; i <= g.lines; ++i) {
        auto* t = new gui::XbpStatic(area, nullptr, gui::Point{60, g.areaH - int((1.4 + i) * fH)},
                                     gui::Size{g.areaW - 68, fH});
        t->clipSiblings = true;
        t->caption = xb::Value(i <= int(g.text.size()) ? g.text[size_t(i - 1)] : std::string());
        t->create();
    }
    for (size_t i = 0; i < captions.size(); ++i) {
        // A caption without a marker gets one in front, so its first letter becomes the hot key.
        std::string cap = captions[i].find('~') != std::string::npos ? captions[i] : "~" + captions[i];
        auto* b = new gui::XbpPushButton(area, nullptr, gui::Point{g.buttonsOffset + int(i) * g.buttonStep, fH},
                                         gui::Size{g.buttonW, g.buttonH});
        b->caption = xb::Value(cap);
        b->tabStop = true;
        b->cargo = xb::Value(hotKeyOf(cap));
        // Copied for the capture below, as i moves on while the handler lives longer than the loop
        // pass.
        const int place = int(i) + 1;
        b->activate = [&st, place](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
            st.exit = true;
            st.chosen = place;
        };
        b->keyboard = [&st](const xb::Value& k, const xb::Value&, gui::XbpWindow* self) {
            taSicher(k.isNum() ? int(k.num()) : 0, static_cast<gui::XbpPushButton*>(self), st);
        };
        b->create();
        st.buttons.push_back(b);
    }
    dlg->toFront();
    // Needs the complete button list; captions is not empty and def lies between 1 and its size,
    // so the index is valid.
    gui::SetAppFocus(st.buttons[size_t(def - 1)]);
    BEEP(tone.isNum() ? int(tone.num()) : 0);
    st.chosen = 0;
    {
        // Copied under the lock and run after it, so that the hook may itself call the setters.
        std::function<void(const std::vector<gui::XbpPushButton*>&)> hook;
        {
            std::lock_guard lock(gMu);
            hook = gHook;
        }
        if (hook) hook(st.buttons);
    }

    const bool timed = timeout.isNum();
    const double start = xb::clock().secondsSinceMidnight();
    // A timed box holds on the user's first key or click in it (taken from
    // Qt before the time is judged): a key sent before the time ran out
    // answers the box instead of reaching the window below.
    std::optional<gui::InputWatch> watch;
    if (timed) watch.emplace(dlg.get());
    bool held = false, timedOut = false;
    // True while the box should stay. Once held is set, the time no longer counts. The exit flag
    // is read again after touched(), so that an answer given by then is not reported as a
    // time-out.
    const auto open = [&] {
        if (st.exit) return false;
        if (!timed) return true;
        if (!held && watch->touched()) held = true;
        if (st.exit) return false;
        timedOut = !held && WARTESEK(start) >= timeout.num();
        return !timedOut;
    };
    // The condition is asked once before the loop, so a box that the hook has already answered
    // does not wait.
    if (open()) runModal(10, [&](ModalEvent&) { return open(); });
    {
        // How the box went, for a test that drives the program over X.
        std::string how = timedOut ? "time" : "Esc";
        // With chosen at 0 the report stays "time" or "Esc"; otherwise it is the caption without
        // its marker, "Ja" for "~Ja".
        if (st.chosen >= 1 && size_t(st.chosen) <= captions.size()) {
            how = captions[size_t(st.chosen - 1)];
            how.erase(std::remove(how.begin(), how.end(), '~'), how.end());
        }
        gui::probeReport("box", {titleText, how});
    }
    // The watch was built on the dialog, so it goes first. The modal state is released before the
    // window is destroyed, and the focus is given back last.
    watch.reset();
    dlg->setModalState(gui::XBP_DISP_MODELESS);
    dlg->destroy();
    dlg.reset();
    // The window that had the focus may have been destroyed while the box was open.
    if (focusBefore && gui::isLive(focusBefore)) gui::SetAppFocus(focusBefore);
    if (deflt.isNum()) return xb::Value(st.chosen);
    return xb::Value(st.chosen == 1);
}
}  // namespace

// With width 10, "Sind Sie sicher?" is cut at the blank in position 8 and gives "Sind Sie" and
// "sicher?". An empty text gives one empty line, and a CR LF at the end adds one.
std::vector<std::string> wrapText(const std::string& text, int width) {
    std::vector<std::string> out;
    // With a width of 0 the hard cut below would take no characters and the loop would not end.
    width = std::max(1, width);
    size_t start = 0;
    while (true) {
        size_t end = text.find("\r\n", start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (int(para.size()) > width) {
            // The search starts at position width itself, so a word that ends exactly there still
            // fits. A blank at position 0 would only yield an empty line, so the text is cut hard
            // instead.
            size_t cut = para.rfind(' ', size_t(width));
            if (cut == std::string::npos || cut == 0) cut = size_t(width);
            out.push_back(para.substr(0, cut));
            para = para.substr(cut);
            if (!para.empty() && para[0] == ' ') para.erase(0, 1);
        }
        out.push_back(para);
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return out;
}

// Works out the measures without touching a window. With fW 8, fH 16, two short captions, a short
// title and the message "Sind Sie sicher?", the buttons need (2 * 17 - 1) * 8 = 264 pixels, which
// beats the minimum of 200; the area becomes 324 x 112.
QuestionWindowGeometry sicherGeometry(const std::string& title, const std::string& message,
                                      const std::vector<std::string>& captions, int fW, int fH, int dW, int dH,
                                      int frameW, int frameH, const xb::Value& y, const xb::Value& x) {
    QuestionWindowGeometry g;
    // The limit of 80 percent of the desktop binds the title's share; buttons and text can raise
    // the width again below.
    double width = std::min(std::max(200.0, 70.0 + double(title.size()) * fW), std::floor(dW * 0.8));
    int longest = 0;
    for (const auto& c : captions) longest = std::max(longest, int(c.size()));
    const int n = int(captions.size());
    longest = std::max(12, longest);
    g.buttonsWidth = (n * (longest + 5) - 1) * fW;
    width = std::max(double(g.buttonsWidth), width);
    // The first wrap uses the widest line allowed, 128 characters for a desktop of 1280 and fW 8,
    // and fixes the number of lines and with it the height.
    const int wrap = int(dW * 0.8 / fW);
    std::vector<std::string> wrapped = wrapText(message, wrap);
    g.lines = int(wrapped.size());
    size_t longestLine = 0;
    for (const auto& l : wrapped) longestLine = std::max(longestLine, rtrim(l).size());
    width = std::max(width, double(longestLine) * fW * 1.4);
    g.width = width;
    g.areaW = int(60 + width);
    g.areaH = (6 + g.lines) * fH;
    g.windowW = g.areaW + frameW;
    g.windowH = g.areaH + frameH;
    g.y = y.isNum() ? int(y.num()) : (dH - g.windowH) / 2;
    g.x = x.isNum() ? int(x.num()) : (dW + 1 - g.windowW) / 2;
    // Wrapped again for the final width: an area of 324 gives int(1.075 * 256 / 8) = 34
    // characters. The resize keeps text at the line count the height was made for.
    g.text = wrapText(message, int(1.075 * (g.areaW - 68) / fW));
    g.text.resize(size_t(g.lines));
    g.buttonsOffset = int((60 + width - g.buttonsWidth) / 2);
    g.buttonH = int(1.6 * fH);
    g.buttonW = (longest + 4) * fW;
    g.buttonStep = (longest + 5) * fW;
    return g;
}

// The unnamed argument is accepted for its position and ignored.
xb::Value SICHER(const xb::Value& y, const xb::Value& x, const xb::Value& title, const xb::Value& message,
                 const xb::Value& deflt, const xb::Value&, const xb::Value& captions, const xb::Value& tone,
                 gui::XbpWindow* owner, const xb::Value& timeout) {
    return sicher(false, y, x, title, message, deflt, captions, tone, owner, timeout);
}

xb::Value SicherW(const xb::Value& y, const xb::Value& x, const xb::Value& title, const xb::Value& message,
                  const xb::Value& deflt, const xb::Value&, const xb::Value& captions, const xb::Value& tone,
                  gui::XbpWindow* owner, const xb::Value& timeout) {
    return sicher(true, y, x, title, message, deflt, captions, tone, owner, timeout);
}

xb::Value TIMEBOX(double seconds, const xb::Value& title, const xb::Value& message, const xb::Value& deflt,
                  const xb::Value& captions, gui::XbpWindow* owner) {
    xb::Value caps = captions;
    // An empty array is replaced here as well, since sicher() would turn it into "Ja" and "Nein".
    if (!caps.isArray() || caps.arr()->empty()) caps = xb::Value::array({xb::Value("Ok")});
    return SICHER({}, {}, title, message, deflt, {}, caps, {}, owner, xb::Value(seconds));
}

// An unlisted kind gives an empty list, so the 0 that sicher() passes for a missing tone is
// silent.
std::vector<std::pair<int, int>> beepTones(int kind) {
    switch (kind) {
    case 1: return {{2000, 1}};
    case 2: return {{2000, 1}, {1000, 1}};
    case 3: return {{200, 2}, {150, 4}};
    case 4: return {{3333, 2}, {2222, 1}, {1111, 1}};
    case 5: return {{1500, 3}, {800, 3}, {1500, 2}};
    case 8: return {{1500, 2}, {800, 2}, {1500, 2}, {800, 2}};
    case 9: return {{100, 2}};
    default: return {};
    }
}

void setTonePlayer(std::function<void(int, int)> player) {
    std::lock_guard lock(gMu);
    gPlayer = std::move(player);
}

void BEEP(int kind) {
    std::function<void(int, int)> player;
    {
        std::lock_guard lock(gMu);
        player = gPlayer;
    }
    for (const auto& [hz, ticks] : beepTones(kind)) {
        if (player) {
            player(hz, ticks);
        } else {
            // The application's beep has no pitch, so hz is unused here. The wait turns ticks into
            // hundredths of a second, rounded down: 3 ticks give 300 / 18 = 16. It holds up the
            // caller.
            QApplication::beep();
            xb::clock().sleepHundredths(ticks * 100 / 18);
        }
    }
}

bool consoleNotice(const std::string& text) {
    auto console = sicherConsole();
    if (!console) return false;
    // The answer is dropped, as there is just one button.
    console("", text, {"OK"}, 1);
    return true;
}

void setSicherConsole(SicherConsoleFn fn) {
    std::lock_guard lock(gMu);
    gConsole = std::move(fn);
}

void setSicherHook(std::function<void(const std::vector<gui::XbpPushButton*>&)> hook) {
    std::lock_guard lock(gMu);
    gHook = std::move(hook);
}

}  // namespace pyx
