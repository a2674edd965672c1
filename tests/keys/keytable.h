#pragma once
// A window's keys as a table: each row opens (or finds) the window the way a
// user does, checks which control has the focus, sends one key through the X
// server and checks what follows. The rows of a table run one after another
// in one program session; a failing row leaves a picture of the screen in
// <build>/keyshots/ and the session is brought back to the main window for
// the next row.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/value.h"
#include "print/filestore.h"
#include "support/booked_days.h"
#include "support/seed.h"
#include "support/shifted_clock.h"
#include "support/startup_env.h"
#include "support/xsession.h"
#include "tables/globals.h"

namespace pyx::test::keys {

using namespace std::chrono_literals;

// What must follow a key: "" when it holds, else what the user saw instead.
using Check = std::function<std::string(XSession&)>;
using Action = std::function<void(XSession&)>;

struct Row {
    std::string name;     // what the row is about, for the failure and the picture
    Action open;          // brings the window up through its real caller; empty: it is up already
    std::string window;   // title (part) of the window the key goes to
    std::string kind;     // the focused control before the key ("" = not checked)
    std::string control;  // its caption or label (part)
    std::string key;      // xdotool's key name or chord; "type:<text>" types text
    Check then;           // what must follow
    bool backToMain = true;  // after the row, close what is open down to the main window
};

// ---- What follows -----------------------------------------------------------------

// A window with that title opens, once, and is the active one.
inline Check opens(std::string title) {
    return [title](XSession& s) -> std::string {
        if (!s.window(title, 10s)) return "no window \"" + title + "\" opened";
        if (!s.active(title, 5s)) return "\"" + title + "\" opened but \"" + s.activeTitle() + "\" is active";
        s.settle();  // a second window of a key acted on twice is up by now
        if (const int n = s.count(title); n != 1) return std::to_string(n) + " windows \"" + title + "\" (acted twice?)";
        return "";
    };
}
// The help window opens at the page with that title: its window title names
// the book and the page shown.
inline Check showsHelp(const std::string& page) { return opens("PYX-Hilfe \u2013 " + page); }
// The window with that title closes and the other one (by default the main
// window) is active again.
inline Check closes(std::string title, std::string under = "") {
    return [title, under](XSession& s) -> std::string {
        const std::string back = under.empty() ? s.mainTitle : under;
        if (!s.gone(title, 10s)) return "\"" + title + "\" is still open";
        if (!s.active(back, 5s)) return "\"" + s.activeTitle() + "\" is active, not \"" + back + "\"";
        return "";
    };
}
// The program got the row's key from the X server (it may have done
// nothing with it): a row whose key was dropped on the way fails here.
inline Check arrived() {
    return [](XSession& s) -> std::string {
        if (!s.keySent || s.keysGot(s.keyMark) > 0) return "";
        return "the key did not reach the program";
    };
}
// The stray-input guard after a timed window dropped the row's key.
inline Check droppedByGuard() {
    return [](XSession& s) -> std::string {
        if (std::string why = arrived()(s); !why.empty()) return why;
        return s.guardDropped(s.keyMark) ? "" : "the key was not dropped by the guard after the timed window";
    };
}
// Nothing opens or closes: the same window keeps the focus.
inline Check stays(std::string title) {
    return [title](XSession& s) -> std::string {
        if (std::string why = arrived()(s); !why.empty()) return why;
        s.settle();
        if (s.count(title) != 1) return "\"" + title + "\" is not open once";
        if (!titleMatches(s.activeTitle(), title)) return "\"" + s.activeTitle() + "\" is active";
        return "";
    };
}
// The focus moves to a control, visibly.
inline Check focusOn(std::string kind, std::string control) {
    return [kind, control](XSession& s) -> std::string {
        if (s.focusedOn(kind, control)) return "";
        return "the focus is on " + XSession::describe(s.focus()) + ", not on " + kind + " \"" + control + "\"";
    };
}
// The focus moves to a control of that kind that has neither a caption nor
// a label beside it (an icon button, a field whose label stands elsewhere):
// a control with a name is not taken for it.
inline Check focusOnUnnamed(std::string kind) {
    return [kind](XSession& s) -> std::string {
        const bool ok = XSession::waitFor(
            [&] {
                const Focus f = s.focus();
                return f.visible && f.kind == kind && f.name.empty();
            },
            5s);
        return ok ? "" : "the focus is on " + XSession::describe(s.focus()) + ", not on an unnamed " + kind;
    };
}
// The focus moves to a control of that kind labelled with a time of day
// (hh:mm): the arrival and booking-info dialogs label their input with the
// time of the booking, which a table does not know beforehand.
inline Check focusOnTimeLabelled(std::string kind) {
    return [kind](XSession& s) -> std::string {
        static const std::regex time("^[0-9]{2}:[0-9]{2}$");
        const bool ok = XSession::waitFor(
            [&] {
                const Focus f = s.focus();
                return f.visible && f.kind == kind && std::regex_match(f.name, time);
            },
            5s);
        return ok ? "" : "the focus is on " + XSession::describe(s.focus()) + ", not on a " + kind +
                             " labelled with a time";
    };
}
// A control as the focus probe names it: its kind and its caption or label
// (a part of it); an empty name is a control that has neither.
struct Control {
    std::string kind, name;
};

// The focus moves to that control.
inline Check focusOn(const Control& c) { return c.name.empty() ? focusOnUnnamed(c.kind) : focusOn(c.kind, c.name); }

// The focus is on that control and the control draws it (a button its
// focus frame), so the user sees where the next key goes.
inline Check focusShown(std::string kind, std::string control) {
    return [kind, control](XSession& s) -> std::string {
        if (!s.focusedOn(kind, control)) return focusOn(kind, control)(s);
        if (XSession::waitFor([&] { return s.focus().drawn; }, 2s)) return "";
        return kind + " \"" + control + "\" has the focus but shows no focus frame";
    };
}
// The same for a control as the focus probe names it.
inline Check focusShown(const Control& c) {
    return [c](XSession& s) -> std::string {
        if (std::string why = focusOn(c)(s); !why.empty()) return why;
        if (XSession::waitFor([&] { return s.focus().drawn; }, 2s)) return "";
        return c.kind + " \"" + c.name + "\" has the focus but shows no focus frame";
    };
}
// The focus moves to some control that shows it.
inline Check focusShown() {
    return [](XSession& s) -> std::string {
        if (XSession::waitFor([&] { return s.focus().visible && s.focus().kind != "none"; }, 3s)) return "";
        return "the focus is on " + XSession::describe(s.focus());
    };
}
// A control of that window has the focus and shows it, whichever it is.
inline Check focusVisibleIn(std::string title) {
    return [title](XSession& s) -> std::string {
        static const std::vector<std::string> controls = {"button", "field", "text", "combo",
                                                          "list",   "check", "radio", "tab"};
        const bool ok = XSession::waitFor(
            [&] {
                const Focus f = s.focus();
                return f.visible && f.window.find(title) != std::string::npos &&
                       std::find(controls.begin(), controls.end(), f.kind) != controls.end();
            },
            std::chrono::seconds(3));
        return ok ? "" : "the focus is on " + XSession::describe(s.focus()) + ", no visible control of \"" + title + "\"";
    };
}
// A second window with the title of the first opens (a dialog that takes
// its owner's title) with the focus on that control.
inline Check opensOver(std::string title, std::string kind, std::string control) {
    return [=](XSession& s) -> std::string {
        if (!s.counted(title, 2, 10s)) return std::to_string(s.count(title)) + " windows \"" + title + "\", not 2";
        s.settle();
        if (s.count(title) != 2) return std::to_string(s.count(title)) + " windows \"" + title + "\" (acted twice?)";
        return focusOn(kind, control)(s);
    };
}
// The same with the control named as the focus probe names it.
inline Check opensOver(std::string title, Control c) {
    return [=](XSession& s) -> std::string {
        if (std::string why = opensOver(title, c.kind, c.name)(s); !why.empty()) return why;
        return focusOn(c)(s);
    };
}
// Of two windows with that title the upper one closed.
inline Check closesOver(std::string title) {
    return [=](XSession& s) -> std::string {
        if (!s.counted(title, 1, 10s)) return std::to_string(s.count(title)) + " windows \"" + title + "\", not 1";
        s.settle();
        if (s.count(title) != 1) return "\"" + title + "\" is not open once";
        return s.activeTitle().find(title) != std::string::npos ? "" : "\"" + s.activeTitle() + "\" is active";
    };
}
// The program's box with that title went, answered by the row's key with
// that button (as the program reports it): not by its own countdown, not by
// another button or Esc.
inline Check answeredWith(std::string title, std::string button) {
    return [=](XSession& s) -> std::string {
        std::vector<std::string> how;
        XSession::waitFor(
            [&] {
                for (const auto& r : s.reports("box", s.keyMark))
                    if (!r.empty() && r[0].find(title) != std::string::npos) {
                        how = r;
                        return true;
                    }
                return false;
            },
            10s);
        if (how.empty()) return "the box \"" + title + "\" did not go";
        const std::string by = how.size() > 1 ? how[1] : "";
        if (by == button) return "";
        if (by == "time") return "the box \"" + title + "\" went by its countdown, not by the key";
        return "the box \"" + title + "\" was answered with \"" + by + "\", not \"" + button + "\"";
    };
}
// Several checks, in order; the first that fails says what went wrong.
inline Check all(std::vector<Check> checks) {
    return [checks](XSession& s) -> std::string {
        for (const auto& c : checks)
            if (std::string why = c(s); !why.empty()) return why;
        return "";
    };
}
// Nothing with that title is open.
inline Check noWindow(std::string title) {
    return [title](XSession& s) -> std::string {
        const int n = s.count(title);
        return n == 0 ? "" : std::to_string(n) + " windows \"" + title + "\" are open";
    };
}
// Exactly n windows with that title are open (a dialog and its message box
// or part dialog share a title).
inline Check openTimes(std::string title, int n) {
    return [title, n](XSession& s) -> std::string {
        if (s.counted(title, n, 8s)) return "";
        return std::to_string(s.count(title)) + " windows \"" + title + "\", not " + std::to_string(n);
    };
}
// Types into the focused control, as part of what follows a key.
inline Check typing(std::string text) {
    return [text](XSession& s) -> std::string {
        s.type(text);
        return "";
    };
}
// A condition on the tables (read in the test process) or elsewhere; a
// store behind a slow step (a password's hashing) may be given longer.
inline Check holds(std::string what, std::function<bool()> cond, std::chrono::milliseconds limit = 5s) {
    return [what, cond, limit](XSession&) -> std::string {
        return XSession::waitFor(cond, limit) ? std::string() : "not so: " + what;
    };
}

// ---- Tab walks --------------------------------------------------------------------

// Rows that press a key (Tab, shift+Tab) once for each control of `reached`,
// the controls it takes the focus to one after another. Each row checks
// that its key moved the focus (the program reported a new one) and onto
// which control, so a dropped key or another order fails the row.
inline void tabWalk(std::vector<Row>& rows, const std::string& window, const std::string& key,
                    const std::vector<Control>& reached, const std::string& what) {
    int n = 0;
    for (const Control& c : reached) {
        auto reports = std::make_shared<int>(0);
        rows.push_back({.name = what + " " + std::to_string(++n) + " reaches " + c.kind + " \"" + c.name + "\"",
                        .open = [reports](XSession& s) { *reports = s.focusReports(); },
                        .window = window,
                        .key = key,
                        .then = all({[reports](XSession& s) -> std::string {
                                         return s.focusReported(*reports, 3s) ? "" : "the key did not move the focus";
                                     },
                                     focusVisibleIn(window), focusOn(c)}),
                        .backToMain = false});
    }
}

// The controls a key reaches pressed `times` times in a round of controls
// (a window's Tab order) from order[from]: forward, or back for shift+Tab.
inline std::vector<Control> roundFrom(const std::vector<Control>& order, size_t from, int times, bool back = false) {
    std::vector<Control> reached;
    for (int i = 0; i < times; ++i) {
        from = back ? (from + order.size() - 1) % order.size() : (from + 1) % order.size();
        reached.push_back(order[from]);
    }
    return reached;
}

// ---- Opening ---------------------------------------------------------------------

// Keys pressed one after another (a menu walk: "alt+z", "z").
inline Action press(std::vector<std::string> keys) {
    return [keys](XSession& s) {
        s.activate(s.mainTitle);
        for (const auto& k : keys) s.key(k);
    };
}

// Tab until a control of that kind and name has the focus. Each Tab waits
// until the program reports the focus it moved to: a program still busy with
// the key before (a password check) takes the Tabs later, not fewer of them.
inline Action tabTo(std::string kind, std::string name, int most = 25) {
    return [kind, name, most](XSession& s) {
        for (int i = 0; i < most && !s.focusedOn(kind, name, 300ms); ++i) {
            const int before = s.focusReports();
            s.key("Tab");
            if (!s.focusReported(before)) break;  // Tab does not move it: the row's check tells where it is
        }
    };
}

// A click into the program's dropped-down list, dy pixels below its top, in
// the middle of its width. The pop-up is a window of the program's class
// with the program's name for a title.
inline Action clickInPopUp(int dy) {
    return [dy](XSession& s) {
        const std::string d = "DISPLAY=" + shellQuoted(s.display) + " xdotool ";
        std::istringstream ids(commandOutput(d + "search --onlyvisible --class PYX32 2>/dev/null"));
        std::string popUp;
        for (std::string id; std::getline(ids, id);)
            if (commandOutput(d + "getwindowname " + id + " 2>/dev/null") == "PYX32\n") popUp = id;
        if (popUp.empty()) return;
        std::map<std::string, int> g;
        std::istringstream lines(commandOutput(d + "getwindowgeometry --shell " + popUp + " 2>/dev/null"));
        for (std::string l; std::getline(lines, l);)
            if (const size_t eq = l.find('='); eq != std::string::npos) g[l.substr(0, eq)] = std::atoi(l.c_str() + eq + 1);
        s.clickAt(g["X"] + g["WIDTH"] / 2, g["Y"] + dy);
    };
}

// A day as the user types it into a date field: dd.mm.yy.
inline std::string typedDate(xb::Date d) {
    const auto c = xb::civil(d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", int(c.day), int(c.month), int(c.year) % 100);
    return buf;
}
inline std::string typedToday() { return typedDate(xb::today()); }

// The last day up to today on which the employee has bookings in today's
// year (the one the reports read), as the user types it, so that his daily
// report shows them and no box; a weekday may be a holiday, an appointment
// or a day off ill. Empty when he booked nothing in the last five weeks of
// the year (on its first days see bookedThisWeekAndMonth).
inline std::string lastWorkingDay(const std::string& data, const std::string& id) {
    const xb::Date today = xb::today();
    const xb::Date from = std::max(xb::addDays(today, -35), xb::makeDate(xb::dateYear(today), 1, 1));
    const auto days = bookedDays(data, id, from, today);
    return days.empty() ? std::string() : typedDate(days.front().day);
}

// ---- The session ------------------------------------------------------------------

class Table : public ::testing::Test, protected XSession {
protected:
    void SetUp() override {
        if (display.empty()) GTEST_SKIP() << "runs under xserver.sh only";
        shots = std::string(PYX_BINARY_DIR) + "/keyshots/";
        data = makeDataDir(std::string("pyx_keys_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
    }
    void TearDown() override {
        stop();
        if (!data.empty() && !::testing::Test::HasFailure()) std::filesystem::remove_all(data);
    }

    // The user the rows log in as, kept for a restart.
    void loginAs(const std::string& id, const std::string& password) {
        user = id;
        pass = password;
        ASSERT_TRUE(login(id, password)) << "the login of " << id << " did not reach the main window: " << loginFailure;
    }

    // Closes what is open (Esc, at most a few times) until only the main
    // window is left; when that does not work the program starts again.
    void backToMain() {
        for (int i = 0; i < 6 && running(); ++i) {
            const auto open = windows();
            if (open.size() == 1 && open[0].find(mainTitle) != std::string::npos) return;
            if (open.empty()) break;
            for (const auto& t : open)
                if (t.find(mainTitle) == std::string::npos) {
                    activate(t);
                    break;
                }
            key("Escape");
            settle();
        }
        const auto open = windows();
        if (running() && open.size() == 1 && open[0].find(mainTitle) != std::string::npos) return;
        stop();
        if (!user.empty()) login(user, pass);
    }

    // Makes the data directory an English installation (the language of the
    // settings text PYX.INI, kept with what pyxgen stored there); call before
    // the login.
    void switchToEnglish() {
        prependToStoredText("PYX.INI", "[START]\r\nxLng := \"EN\"\r\n\r\n");
        mainTitle = "Time recording";
    }

    // Puts a section before a settings text of the data directory's
    // template store (PYX.INI, QVL.INI); call before the login.
    void prependToStoredText(const std::string& id, const std::string& section) {
        c_DatP = data;
        std::string text;
        IN_READ(id, text);
        ASSERT_TRUE(IN_SAVE(id, section + text, id));
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }

    // The supervisor of a fresh data directory may choose the subject when
    // he clocks in (right 5 at level 2); the year has four subjects, two of
    // them beginning alike ("Kundenportal - ").
    void supervisorWithSubjects() {
        Seed seed(data);
        ASSERT_TRUE(seed.supervisorRight(4, '2'));
        ASSERT_TRUE(seed.subjects(year, {{{"NR", xb::Value(4711)}, {"BEZ", xb::Value("Montage")}, {"BZA", xb::Value(1)}},
                                         {{"NR", xb::Value(4712)}, {"BEZ", xb::Value("Wartung")}, {"BZA", xb::Value(1)}},
                                         {{"NR", xb::Value(4720)},
                                          {"BEZ", xb::Value("Kundenportal - Entwicklung")},
                                          {"BZA", xb::Value(1)}},
                                         {{"NR", xb::Value(4721)},
                                          {"BEZ", xb::Value("Kundenportal - Test")},
                                          {"BZA", xb::Value(1)}}}));
    }

    // The supervisor's booking 01:00-02:00 of today on 4711 (see
    // supervisorWithSubjects), so that the time-booking list opens on it.
    void supervisorBookedToday() {
        Seed seed(data);
        ASSERT_TRUE(seed.bookings(year, {{1, xb::today(), "01:00", "02:00", 4711}}));
    }

    // The rows edit and type hours of today, which must lie before the
    // program's now whatever the hour the suite runs at (after midnight
    // 01:00 of today is still to come): its clock starts late today.
    void startLateToday() {
        ASSERT_FALSE(faketimeLibrary().empty()) << "libfaketime is missing (scripts/install-deps.sh)";
        start({}, clockAt(xb::today(), "23:00:00"));
    }

    // The generated staff have sent the supervisor requests: what pops up
    // after the login is put away with its close box before the rows start,
    // once the program reports that its message check is through.
    void closeWhatPopsUp() {
        EXPECT_TRUE(closeWhatTheLoginBrings("alt+F4"))
            << "the message check after the login did not end; open: " << windows().size() << " windows";
    }

    // Runs the rows; each failing row is a failure of its own with a picture.
    void run(const std::string& table, const std::vector<Row>& rows) {
        int n = 0;
        for (const Row& r : rows) {
            ++n;
            const std::string label = table + " " + std::to_string(n) + " " + r.name;
            std::string why;
            if (!running()) why = "the program is not running";
            if (why.empty() && r.open) r.open(*this);
            if (why.empty() && !r.window.empty()) {
                if (!window(r.window, 10s))
                    why = "the window \"" + r.window + "\" is not open";
                // A dropped-down list (a pop-up without a title of its own)
                // keeps the keys: activating the row's window would close it.
                else if (!(focus().kind == "list" && focus().window.empty()) && !active(r.window, 3s))
                    activate(r.window);
            }
            if (why.empty() && !r.kind.empty() && !focusedOn(r.kind, r.control))
                why = "before the key the focus is on " + describe(focus()) + ", not on " + r.kind + " \"" +
                      r.control + "\"";
            if (why.empty()) {
                keyMark = probeLines();
                keySent = !r.key.empty();
                if (r.key.rfind("type:", 0) == 0)
                    type(r.key.substr(5));
                else if (!r.key.empty())
                    key(r.key);
                if (r.then) why = r.then(*this);
            }
            if (!why.empty()) {
                std::string file = label;
                for (char& c : file)
                    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                shot(file);
                ADD_FAILURE() << label << " [" << r.key << "]: " << why << " (picture keyshots/" << file << ".png)";
            }
            if (r.backToMain) backToMain();
        }
    }

    std::string user, pass;
    std::string year = std::to_string(xb::civil(xb::today()).year);  // the current period's tables
};

// Every table is a case of this suite: KeyTables.<table>.
using KeyTables = Table;

}  // namespace pyx::test::keys
