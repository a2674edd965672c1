// Roads through the real program on a real X server: xserver.sh starts Xvfb
// with the openbox window manager and runs these cases with
// PYX_XSERVER_DISPLAY set; the program runs as a process of its own on the
// xcb platform and gets its keys and clicks through the X server (xdotool).
// A picture of the screen after each step goes to <build>/xscreens/. The
// clicks go to screen points: openbox places the windows alike every run.
// Without the variable (the offscreen runs) the cases are skipped.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/usersettings.h"
#include "records/zebook.h"
#include "support/report_env.h"
#include "support/seed.h"
#include "support/shifted_clock.h"
#include "support/startup_env.h"
#include "support/xsession.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class XServerRoads : public ::testing::Test, protected test::XSession {
protected:
    void SetUp() override {
        if (display.empty()) GTEST_SKIP() << "runs under xserver.sh only";
        data = test::makeDataDir("pyx_xserver");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        year = std::to_string(xb::civil(xb::today()).year);
        test::Seed seed(data);
        // The supervisor may clock (right 5 at level 2); default subject 4711.
        ASSERT_TRUE(seed.supervisorRight(4, '2'));
        ASSERT_TRUE(seed.supervisor({{"NR", xb::Value(4711)}}));
        ASSERT_TRUE(seed.subjects(year, {{{"NR", xb::Value(4711.0)}, {"BEZ", xb::Value("Montage")}, {"BZA", xb::Value(1.0)}},
                                         {{"NR", xb::Value(4712.0)}, {"BEZ", xb::Value("Wartung")}, {"BZA", xb::Value(1.0)}}}));
    }
    // SUPV's clocking right (right 5) at the level given: '1' is what a new
    // employee gets (the arrival dialog only confirms his default subject),
    // '2' lets him choose the subject.
    void clockingRight(char level) {
        test::Seed seed(data);
        ASSERT_TRUE(seed.supervisorRight(4, level));
    }
    // SUPV's presence note as stored.
    std::string note() {
        c_DatP = data;
        std::string n;
        if (UD_USE(true) > 0) {
            dbe::ordSetFocus(1);
            if (dbe::DBSEEK(xb::Value("SUPV"), false)) n = xb::alltrim(dbe::fieldGet("ABWINFO").str());
        }
        dbe::DBCLOSEALL();
        c_DatP.clear();
        return n;
    }
    // A message from SUPV to himself in his received box, unread: the
    // message check shows it after the login.
    void receivedMessage() {
        c_DatP = data;
        int area = 0;
        ASSERT_GT(NA_USE(true, {.lCreate = true, .nArea = &area}), 0);
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("MsgO", xb::Value(1));
        dbe::fieldPut("MsgD", xb::Value("R"));
        dbe::fieldPut("MsgStatus", xb::Value(" "));
        dbe::fieldPut("MsgDate", xb::Value(xb::dtos(xb::today())));
        dbe::fieldPut("MsgTime", xb::Value("080000"));
        dbe::fieldPut("MsgP", xb::Value(2));
        dbe::fieldPut("MsgType", xb::Value(2));
        dbe::fieldPut("MsgTitle", xb::Value("Besprechung"));
        dbe::fieldPut("MsgText", xb::Value("Morgen um 9 Uhr"));
        DBCU();
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    void TearDown() override {
        stop();
        if (!data.empty()) fs::remove_all(data);
    }
    void login(const std::string& step) {
        ASSERT_TRUE(XSession::login("SUPV", test::kSupvPassword, step))
            << "the login did not reach the main window: " << loginFailure;
        shot(step + "_main_window");
    }
    bool ended() {
        return XSession::ended();
    }

    // Subject number and whether closed, of every booking of this year.
    std::vector<std::pair<int, bool>> bookings() {
        std::vector<std::pair<int, bool>> out;
        c_DatP = data;
        int area = 0;
        if (ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) > 0)
            for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
                dbe::DBGOTO(r);
                if (dbe::Deleted()) continue;
                const std::string b = dbe::fieldGet("B").str();
                out.push_back({int(ZBUBEZNR()), !xb::alltrim(b.substr(std::min<size_t>(4, b.size()))).empty()});
            }
        dbe::DBCLOSEALL();
        c_DatP.clear();
        return out;
    }

    // A closed or open booking of SUPV (user 1), written before the start.
    void book(xb::Date d, const char* start, const char* end, double subject) {
        c_DatP = data;
        int area = 0;
        ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}), 0);
        ASSERT_TRUE(ERZEUGZE(0));
        ASSERT_TRUE(ZE_WRREC(true, {xb::Value(UCod(1)), xb::Value(d), xb::Value(start), xb::Value(end),
                                    xb::Value(subject)}));
        DBCU();
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    // "start-end subject" of every booking of the year, sorted.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        c_DatP = data;
        int area = 0;
        if (ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) > 0)
            for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
                dbe::DBGOTO(r);
                if (!dbe::Deleted())
                    out.push_back(ZBuAnfZAn() + "-" + ZBuEndZAn() + " " + std::to_string(int(ZBUBEZNR())));
            }
        dbe::DBCLOSEALL();
        c_DatP.clear();
        std::sort(out.begin(), out.end());
        return out;
    }
    // A day of this year before today (today itself on the first of January).
    xb::Date earlierDay() const {
        const xb::Date t = xb::today();
        return xb::civil(xb::addDays(t, -1)).year == xb::civil(t).year ? xb::addDays(t, -1) : t;
    }
    // On 1 January the earlier day is today: the program then starts with
    // its clock late in the day, so that the day's bookings (and their
    // corrections) lie before its now.
    void startAfterTheEarlierDay() {
        if (earlierDay() != xb::today()) return;
        ASSERT_FALSE(test::faketimeLibrary().empty()) << "libfaketime is missing (scripts/install-deps.sh)";
        start({}, test::clockAt(xb::today(), "23:00:00"));
    }

    // A message from ADA (user 31) to SUPV, as her send stores it: her sender
    // copy and SUPV's received copy, each newer than the one before.
    void sendFromAda(int n) {
        c_DatP = data;
        int area = 0;
        ASSERT_GT(NA_USE(true, {.lCreate = false, .nArea = &area}), 0);
        char time[8];
        std::snprintf(time, sizeof time, "%02d0000", 7 + n);
        for (auto [owner, box, status, partner] : {std::tuple{31, "S", "1", 1}, std::tuple{1, "R", " ", 31}}) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("MsgO", xb::Value(owner));
            dbe::fieldPut("MsgD", xb::Value(box));
            dbe::fieldPut("MsgStatus", xb::Value(status));
            dbe::fieldPut("MsgDate", xb::Value(xb::dtos(xb::today())));
            dbe::fieldPut("MsgTime", xb::Value(time));
            dbe::fieldPut("MsgP", xb::Value(partner));
            dbe::fieldPut("MsgType", xb::Value(0));
            dbe::fieldPut("MsgTitle", xb::Value("Rueckruf " + std::to_string(n)));
            dbe::fieldPut("MsgText", xb::Value("Bitte zurueckrufen"));
            DBCU();
        }
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    // SUPV's received copies still unread.
    int unreadOfSupv() {
        c_DatP = data;
        int n = 0, area = 0;
        if (NA_USE(true, {.lCreate = false, .nArea = &area}) > 0)
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
                n += dbe::fieldGet("MsgO").num() == 1 && dbe::fieldGet("MsgD").str() == "R" &&
                     dbe::fieldGet("MsgStatus").str() == " ";
        dbe::DBCLOSEALL();
        c_DatP.clear();
        return n;
    }

    std::string year;
};

TEST_F(XServerRoads, ClockingInByF8ChangingAndOutFromTheMenu) {
    // F8: the arrival dialog on the default subject; Enter books it and the
    // program ends ("Kommen und beenden").
    login("a1");
    key("F8");
    ASSERT_TRUE(window("Buchen in Echtzeit")) << "F8 opened no arrival dialog";
    shot("a2_arrival_f8");
    key("Return");
    ASSERT_TRUE(ended()) << "F8 did not end the program after the booking";
    auto b = bookings();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], (std::pair{4711, false})) << "open on the default subject";

    // The menu: change of subject (Zeiterfassung/Projektwechsel) to "Wartung".
    login("b1");
    key("alt+z");
    shot("b2_menu");
    key("Down");  // "w" marks two entries
    key("Return");
    ASSERT_TRUE(window("Buchen in Echtzeit")) << "the menu opened no change dialog";
    key("ctrl+a");
    type("Wart");
    key("Tab");
    shot("b3_change_typed");
    key("Return");
    ASSERT_TRUE(gone("Buchen in Echtzeit"));
    shot("b4_changed");
    // Within the minute of the arrival the change takes that booking over.
    b = bookings();
    ASSERT_GE(b.size(), 1u);
    ASSERT_LE(b.size(), 2u);
    if (b.size() == 2) EXPECT_EQ(b[0], (std::pair{4711, true}));
    EXPECT_EQ(b.back(), (std::pair{4712, false}));
    const size_t rows = b.size();
    // Zeiterfassung/Gehen: the clock-out window closes after its countdown.
    // Keys typed at once after the change dialog closed are dropped: the user pauses first.
    ASSERT_TRUE(unguarded()) << "the guard after the change dialog did not end";
    activate("Zeiterfassung");
    key("alt+z");
    key("g");
    std::this_thread::sleep_for(1s);
    shot("b5_clock_out");
    for (int i = 0; i < 100 && !bookings().back().second; ++i) std::this_thread::sleep_for(100ms);
    b = bookings();
    ASSERT_EQ(b.size(), rows);
    EXPECT_EQ(b.back(), (std::pair{4712, true})) << "closed by the clock-out";
    shot("b6_after_clock_out");
    ASSERT_TRUE(running());
}

// The clock-out window closes on its countdown while the user still reads
// it; he then types his note and a blank, blind. Nothing of it may reach the
// main window: no arrival dialog, no booking.
TEST_F(XServerRoads, KeysTypedAfterTheClockOutWindowClosedItselfStartNothing) {
    book(xb::today(), "00:00", "  ", 4711);
    login("f1");
    key("alt+z");
    key("g");
    ASSERT_TRUE(window("Buchen in Echtzeit")) << "Gehen opened no clock-out window";
    shot("f2_clock_out");
    ASSERT_TRUE(gone("Buchen in Echtzeit", 10s)) << "the countdown did not close the window";
    // 30 characters at 4 keys a second, then the blank.
    type("morgen um 9 Uhr ok. Bis dann x", 250);
    key("space");
    std::this_thread::sleep_for(2s);
    shot("f3_after_typing");
    EXPECT_EQ(count("Buchen in Echtzeit"), 0) << "the keys opened an arrival dialog";
    const auto b = bookings();
    ASSERT_EQ(b.size(), 1u) << "the keys booked";
    EXPECT_EQ(b[0], (std::pair{4711, true}));
    EXPECT_EQ(note(), "");
    // The guard is over once the user paused: the main window's keys work.
    key("F8");
    EXPECT_TRUE(window("Buchen in Echtzeit", 5s)) << "F8 after the pause opened no arrival dialog";
    key("Escape");
    ASSERT_TRUE(running());
}

// A click into the note within the countdown holds the window: the note typed
// after the countdown would have run out is stored with Enter.
TEST_F(XServerRoads, AClickWithinTheCountdownHoldsTheClockOutWindowForTheNote) {
    book(xb::today(), "00:00", "  ", 4711);
    login("g1");
    key("alt+z");
    key("g");
    ASSERT_TRUE(window("Buchen in Echtzeit")) << "Gehen opened no clock-out window";
    clickIn("Buchen in Echtzeit", 248, 216);  // the note field
    std::this_thread::sleep_for(4s);
    shot("g2_held");
    ASSERT_EQ(count("Buchen in Echtzeit"), 1) << "the click did not hold the window";
    key("ctrl+a");
    type("morgen um 9 Uhr ok.", 250);
    key("Return");
    ASSERT_TRUE(gone("Buchen in Echtzeit", 5s)) << "Enter did not close the window";
    EXPECT_EQ(note(), "morgen um 9 Uhr ok.");
    const auto b = bookings();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], (std::pair{4711, true}));
}

// A new employee (clocking right at its first level) with a default subject:
// F8 opens the arrival dialog that only confirms the subject; Enter books it
// and the program ends.
TEST_F(XServerRoads, ANewUserBooksTheArrivalWithF8AndEnter) {
    clockingRight('1');
    login("h1");
    key("F8");
    ASSERT_TRUE(window("Buchen in Echtzeit")) << "F8 opened no arrival dialog";
    shot("h2_arrival");
    key("Return");
    ASSERT_TRUE(XSession::ended(10s)) << "Enter did not book and end the program";
    const auto b = bookings();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], (std::pair{4711, false})) << "open on the default subject";
}

// Esc in the windows whose keys give it no meaning of its own closes them as
// their close box does; in the attendance list it hands the focus back to
// the main window. The timesheet list takes Ctrl+N once.
TEST_F(XServerRoads, EscClosesTheWindowsReachedFromTheMainWindow) {
    receivedMessage();
    login("i1");
    ASSERT_TRUE(window("Nachricht empfangen")) << "the message check showed no message";
    activate("Nachricht empfangen");
    key("Escape");
    EXPECT_TRUE(gone("Nachricht empfangen", 5s)) << "Esc left the receive dialog open";
    activate("Zeiterfassung");

    key("F1");
    ASSERT_TRUE(window("PYX-Hilfe")) << "F1 opened no help";
    key("Escape");
    EXPECT_TRUE(gone("PYX-Hilfe", 5s)) << "Esc left the help open";
    activate("Zeiterfassung");

    key("alt+p");
    key("p");
    ASSERT_TRUE(window("Postfach")) << "the menu opened no mailbox";
    activate("Postfach");
    key("Escape");
    EXPECT_TRUE(gone("Postfach", 5s)) << "Esc left the mailbox open";
    activate("Zeiterfassung");

    key("ctrl+F2");
    ASSERT_TRUE(window("Anwesenheitsliste")) << "Ctrl+F2 opened no attendance list";
    activate("Anwesenheitsliste");
    key("Escape");
    EXPECT_TRUE(active("Zeiterfassung", 5s)) << "Esc left the focus in " << activeTitle();
    EXPECT_EQ(count("Anwesenheitsliste"), 1) << "the attendance list stays open";
    activate("Zeiterfassung");

    key("alt+s");
    key("p");
    ASSERT_TRUE(window("Betreffe")) << "the menu opened no subject master data";
    activate("Betreffe");
    key("ctrl+p");
    ASSERT_TRUE(window("Betreff-Etiketten drucken")) << "Ctrl+P opened no label wizard";
    activate("Betreff-Etiketten drucken");
    key("Escape");
    EXPECT_TRUE(gone("Betreff-Etiketten drucken", 5s)) << "Esc left the label wizard open";
    activate("Betreffe");
    key("Escape");
    EXPECT_TRUE(gone("Betreffe", 5s)) << "Esc left the subject master data open";
    activate("Zeiterfassung");

    key("alt+z");
    key("s");
    ASSERT_TRUE(window("Stundenzettel")) << "the menu opened no timesheet";
    activate("Stundenzettel");
    key("ctrl+n");
    ASSERT_TRUE(window("Stundenzettel bearbeiten")) << "Ctrl+N opened no line dialog";
    key("Escape");
    ASSERT_TRUE(gone("Stundenzettel bearbeiten", 5s));
    settle();  // a second dialog of a Ctrl+N taken twice is up by now
    EXPECT_EQ(count("Stundenzettel bearbeiten"), 0) << "Ctrl+N opened a second line dialog";
    shot("i2_timesheet_after_ctrl_n");
    activate("Stundenzettel");
    key("Escape");
    EXPECT_TRUE(gone("Stundenzettel", 5s)) << "Esc left the timesheet open";
    ASSERT_TRUE(running());
}

// F9 ("Buchen und beenden") with a booking open: the clock-out window,
// closed with Enter, and the program ends with the booking closed.
TEST_F(XServerRoads, F9BooksTheClockOutAndEnds) {
    book(xb::today(), "00:00", "  ", 4711);
    login("c1");
    key("F9");
    ASSERT_TRUE(window("Buchen in Echtzeit")) << "F9 opened no clock-out window";
    shot("c2_f9_clock_out");
    key("Return");
    ASSERT_TRUE(ended()) << "F9 did not end the program after the booking";
    const auto b = bookings();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], (std::pair{4711, true})) << "closed by F9";
}

TEST_F(XServerRoads, TheTimeBookingListCorrectsAndSplitsABooking) {
    const xb::Date d = earlierDay();
    book(d, "08:00", "09:00", 4711);
    book(d, "10:00", "11:00", 4711);
    startAfterTheEarlierDay();
    login("d1");
    key("alt+z");
    key("z");
    ASSERT_TRUE(window("Zeitbuchungen")) << "the menu opened no time-booking list";
    activate("Zeitbuchungen");
    shot("d2_list");
    // Enter on the latest booking: its dialog; a new end, saved with Enter.
    key("Return");
    ASSERT_TRUE(window("Zeitbuchung bearbeiten")) << "Enter opened no booking dialog";
    activate("Zeitbuchung bearbeiten");
    shot("d3_dialog");
    clickAt(582, 527);  // "Ende"
    key("ctrl+a");
    type("11:30");
    clickAt(665, 583);  // "Buchungsinfo"
    shot("d4_end_typed");
    clickAt(707, 635);  // "Ok"
    ASSERT_TRUE(gone("Zeitbuchung bearbeiten")) << "the correction was not saved";
    shot("d5_corrected");
    EXPECT_EQ(rows(), (std::vector<std::string>{"08:00-09:00 4711", "10:00-11:30 4711"}));
    // The scissors of the toolbar split the current booking.
    clickAt(517, 349);
    ASSERT_TRUE(window("Buchung aufteilen")) << "the toolbar opened no split dialog";
    activate("Buchung aufteilen");
    shot("d6_split");
    // Enter on the part row: the first part ends at 10:45. The part dialog
    // carries the split dialog's title.
    key("Return");
    ASSERT_TRUE(counted("Buchung aufteilen", 2)) << "Enter opened no part dialog";
    shot("d7_part");
    clickAt(620, 735);  // "Ende"
    key("ctrl+a");
    type("10:45");
    clickAt(758, 805);  // "Buchungsinfo"
    shot("d8_part_end_typed");
    clickAt(870, 856);  // "Weiter >"
    std::this_thread::sleep_for(1s);
    shot("d9_second_part");
    // The second part to the end of the booking (the button with the end).
    clickAt(687, 735);
    clickAt(758, 805);
    shot("d10_second_part_end");
    clickAt(870, 856);
    ASSERT_TRUE(counted("Buchung aufteilen", 1)) << "the last part did not close its dialog";
    shot("d11_parts");
    clickAt(821, 640);  // "Speichern"
    ASSERT_TRUE(gone("Buchung aufteilen")) << "the split was not saved";
    shot("d12_split_saved");
    EXPECT_EQ(rows(), (std::vector<std::string>{"08:00-09:00 4711", "10:00-10:45 4711", "10:45-11:30 4711"}));
}

TEST_F(XServerRoads, F3PrintsTheWeekToPdf) {
    book(xb::today(), "08:00", "12:15", 4711);
    const std::string pdf = data + "week.pdf";
    login("e1");
    key("F3");
    ASSERT_TRUE(window("Wochenbericht")) << "F3 opened no week window";
    activate("Wochenbericht");
    shot("e2_week");
    key("ctrl+p");
    std::this_thread::sleep_for(1s);
    shot("e3_choice");
    key("alt+d");  // "Drucken"
    ASSERT_TRUE(window("Vorschau")) << "the print went to no preview";
    shot("e4_preview");
    clickAt(920, 64);  // "Als PDF speichern"
    ASSERT_TRUE(window("Als PDF speichern")) << "no file dialog";
    shot("e5_file_dialog");
    key("ctrl+a");
    type(pdf);
    key("Return");
    ASSERT_TRUE(gone("Als PDF speichern"));
    for (int i = 0; i < 100 && !(fs::exists(pdf) && fs::file_size(pdf) > 0); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(fs::exists(pdf)) << "no PDF written";
    shot("e6_saved");
    clickAt(1016, 64);  // "Schliessen"
    ASSERT_TRUE(gone("Vorschau"));
    activate("Wochenbericht");
    key("Escape");
    ASSERT_TRUE(gone("Wochenbericht"));
    shot("e7_closed");
    ASSERT_TRUE(running());
    const std::string text = ll::test::pdfText(pdf);
    EXPECT_NE(text.find("Wochenbericht"), std::string::npos) << text;
    EXPECT_NE(text.find("Supervisor"), std::string::npos) << text;
    EXPECT_NE(text.find(xb::dtoc(xb::today())), std::string::npos) << text;
    EXPECT_NE(text.find("08:00 - 12:15"), std::string::npos) << text;
    EXPECT_NE(text.find("4,25"), std::string::npos) << text;
}

// A window of another program: a text field titled "Notizen" on the X
// display, its text written to the file at every change.
pid_t notesWindow(const std::string& display, const std::string& file) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    int argc = 1;
    char name[] = "notizen";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QLineEdit field;
    field.setWindowTitle("Notizen");
    field.resize(300, 40);
    QObject::connect(&field, &QLineEdit::textChanged, [file](const QString& t) {
        std::ofstream(file, std::ios::trunc) << t.toStdString();
    });
    field.show();
    app.exec();
    ::_exit(0);
}

std::string fileText(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A message another user sends while SUPV works comes to the front: the
// window the message check opens is the active window and lies on top,
// whether SUPV works in a window of the program or types into another
// program's window (a second program's login, a toolkit that tells the
// window manager of each key). Keys he types while it comes go on into his
// window: the spaces among them do not press the read button. Space there
// afterwards reads the message.
TEST_F(XServerRoads, AMessageFromAnotherUserComesToTheFront) {
    c_DatP = data;
    {
        test::Seed seed(data);
        ASSERT_GT(UD_USE(true), 0);
        ASSERT_TRUE(test::Seed::append({{"ID", xb::Value("ADA")}, {"B", xb::Value(31)},
                                        {"VORNAME", xb::Value("Ada")}, {"NAME", xb::Value("Albers")}}));
        int area = 0;
        ASSERT_GT(NA_USE(true, {.lCreate = true, .nArea = &area}), 0);
    }
    // SUPV's check looks every six seconds.
    if (!xb::setPublic("uZ_WFlPruefMin", xb::Value(0.1))) xb::declarePublic("uZ_WFlPruefMin", xb::Value(0.1));
    ASSERT_TRUE(records::saveNamedVariables(data + "SUPV_PYX.XPF", "uZ_WFlPruefMin"));
    c_DatP.clear();
    book(earlierDay(), "08:00", "09:00", 4711);
    startAfterTheEarlierDay();
    login("m1");
    key("alt+z");
    key("z");
    ASSERT_TRUE(window("Zeitbuchungen")) << "the menu opened no time-booking list";
    // Another program the user types into: a text window of a toolkit
    // that tells the window manager of each key, as desktop programs do.
    const std::string notes = data + "notes.txt";
    const pid_t notesPid = notesWindow(display, notes);
    ASSERT_GT(notesPid, 0);
    ASSERT_TRUE(window("Notizen")) << "the other program shows no window";
    pause(500);
    struct Row {
        const char* what;
        const char* workingIn;  // the window the user works in when the message comes
        bool typing;            // he types into it while the message comes
        int messages;           // sent at once
        const char* opened;     // the window the check opens
    } rows[] = {
        {"own window, one message", "Zeitbuchungen", false, 1, "Nachricht empfangen"},
        {"typing in another program, one message", "Notizen", true, 1, "Nachricht empfangen"},
        {"typing in another program, two messages", "Notizen", true, 2, "Neue Nachrichten"},
    };
    int sent = 0, read = 0;
    std::string typed;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        activate(r.workingIn);
        ASSERT_TRUE(active(r.workingIn, 3s)) << "active: " << activeTitle();
        for (int i = 0; i < r.messages; ++i) sendFromAda(++sent);
        // Twelve seconds of typing outlast the check's six: the check finds
        // the message while he types.
        if (r.typing) {
            const std::string keys = "ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab";
            type(keys, 200);
            typed += keys;
            EXPECT_TRUE(waitFor([&] { return fileText(notes) == typed; }, 3s))
                << "the other program got \"" << fileText(notes) << "\"";
        }
        ASSERT_TRUE(window(r.opened, 20s)) << "the message check opened nothing; unread " << unreadOfSupv();
        EXPECT_EQ(unreadOfSupv(), sent - read) << "a typed key read the message";
        EXPECT_TRUE(active(r.opened, 5s)) << "active: " << activeTitle();
        EXPECT_TRUE(waitFor([&] { return topTitle() == r.opened; }, 3s)) << "on top: " << topTitle();
        shot(std::string("m2_") + std::to_string(sent));
        if (r.messages > 1) break;
        key("space");
        EXPECT_TRUE(gone(r.opened, 5s)) << "space did not read the message: " << describe(focus());
        EXPECT_EQ(unreadOfSupv(), sent - ++read);
    }
    ::kill(notesPid, SIGTERM);
    ::waitpid(notesPid, nullptr, 0);
}
}  // namespace
}  // namespace pyx
