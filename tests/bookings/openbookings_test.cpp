// The open-bookings check over real tables: which bookings it lists with
// which fault, in which order, for whom; its list printed through the
// shipped default project into a PDF read with pdftotext; and its temporary
// table, which it erases without touching another instance's.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include <QApplication>
#include <QPushButton>

#include "app/entries.h"
#include "app/mainmenu.h"
#include "bookings/openbookings.h"
#include "common/texthelp.h"
#include "platform/gui/menu.h"
#include "platform/report/ll.h"
#include "platform/xbase/rtl.h"
#include "support/bookings_env.h"
#include "support/printing.h"
#include "support/report_env.h"
#include "support/robot.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/period.h"
#include "tables/store.h"
#include "ui/datesle.h"
#include "ui/modalloop.h"
#include "users/paramdlg.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::ymd;

// Calls the button's handler directly instead of sending a click; a button without a handler is
// left alone.
void press(gui::XbpPushButton* b) {
    if (b->activate) b->activate({}, {}, b);
}

constexpr double kMontage = 1;
constexpr double kLong = 2;
// Long enough to show whether a name is cut: the temporary table and the printed row are both
// compared with the full text.
constexpr const char* kLongName = "Wartung der Hydraulikpresse in Halle 3 Nordseite";
constexpr double kGone = 99;  // a subject the subject table does not hold

// Offers two ways into the check. scan() calls the search directly and returns the rows it wrote;
// fromMenu() goes the whole way from the menu entry through the parameter dialog to the PDF, and
// leaves what was seen on the way in dialogs, boxes and choices. Both work on the users and
// bookings stored by SetUp.
class OpenBookings : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        // The base class has made the data directory by now. The paths end in a slash because file
        // names are appended to them directly.
        c_TmpP = dir + "tmp/";
        c_UsrP = dir + "usr/";
        fs::create_directories(c_TmpP);
        fs::create_directories(c_UsrP);
        pdfDir = dir + "pdf/";
        fs::create_directories(pdfDir);
        // A fatal failure in a called function only ends that function; the wrapper makes it end
        // SetUp too.
        ASSERT_NO_FATAL_FAILURE(test::preparePrinting());
        // These two variables hold the range the dialog remembers. They start on the clock's day,
        // so a changed value later shows that a run stored its own range.
        xb::declarePublic("u_vDt", xb::Value(ymd(2024, 6, 12)));
        xb::declarePublic("u_bDt", xb::Value(ymd(2024, 6, 12)));

        // An empty list adds the system record alone. The four employees follow with a department
        // each, which makes five records for the progress fractions.
        openUD({});
        addUser("ANNA", 7, "Anna", "Berg", "Verkauf");
        addUser("BEN", 8, "Ben", "Adler", "Einkauf");
        addUser("CARL", 9, "Carl", "Zander", "verkauf");
        addUser("DORA", 10, "Dora", "Roth", "Verkauf", false);
        openBZ({{kMontage, "Montage"}, {kLong, kLongName}});
        openZE();
        // Anna: before the range, three faults in it, a sound one, one after it.
        book(7, ymd(2024, 5, 31), "08:00", "");
        book(7, ymd(2024, 6, 3), "08:00", "");
        // Three faults are told apart: a start without an end is open, a start equal to its end is
        // a zero booking, and a blank start is a missing start, with or without an end.
        book(7, ymd(2024, 6, 5), "08:00", "08:00");
        book(7, ymd(2024, 6, 5), "09:00", "12:00");
        // Both times are blank, which counts as a missing start, and the unknown subject must give
        // a row with an empty subject name, not drop the row.
        book(7, ymd(2024, 6, 7), "", "", kGone);
        book(7, ymd(2024, 6, 10), "07:00", "");
        // Ben: no start but an end; Carl: open on the last day; Dora (no
        // longer active) open; the system record's number 0 never searched.
        book(8, ymd(2024, 6, 4), "", "10:00");
        book(9, ymd(2024, 6, 7), "13:00", "", kLong);
        book(10, ymd(2024, 6, 6), "10:00", "10:00");
        book(0, ymd(2024, 6, 4), "08:00", "");
        // Storing the bookings left ZE selected; the tests begin on the user table.
        dbe::DBSELECTAREA("UD");
    }
    // The hook and the application window are cleared before the window is destroyed, so neither
    // outlives what it refers to. The base class removes the directory last.
    void TearDown() override {
        setModalHook<users::UsrPrjDatDlg>({});
        gui::SetAppWindow(nullptr);
        mainWin.reset();
        ll::llSetReportsDir({});
        BookingsTest::TearDown();
    }

    void addUser(const std::string& id, double nr, const std::string& first, const std::string& last,
                 const std::string& dept, bool active = true) {
        dbe::DBSELECTAREA("UD");
        const int64_t r = BookingsTest::addUser(id, nr, first, last);
        dbe::DBGOTO(r);
        // The base method has already unlocked the new record, so it must be locked again before
        // further fields are written.
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("ABTEILUNG", xb::Value(dept));
        dbe::fieldPut("E", xb::Value(active));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    // A booking of the user number; an empty start or end is stored blank.
    void book(double user, xb::Date day, const char* start, const char* end, double subject = kMontage) {
        dbe::DBSELECTAREA("ZE");
        ASSERT_TRUE(ERZEUGZE(0));
        // A blank time is stored as two blanks, the width of a packed time.
        TimeBookingParts p{xb::Value(UCod(user)), xb::Value(day), xb::Value(*start ? start : "  "),
                           xb::Value(*end ? end : "  "), xb::Value(subject)};
        ASSERT_TRUE(ZE_WRREC(true, p));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    // Right 41 decides whether the check may cover all employees or only the user's own bookings.
    // Right 16 is granted in both cases, so the two settings differ in that one point.
    void grantChoice(bool on) {
        xb::setPublic("vUserZR", xb::Value(test::rightsOf("ANNA", on ? std::map<int, char>{{41, '2'}, {16, '1'}}
                                                                      : std::map<int, char>{{16, '1'}})));
    }

    // Runs the check from the main menu's entry: the parameter dialog answered
    // with the range (OK), then cancelled; what the dialog showed is kept.
    std::vector<std::string> fromMenu(xb::Date from, xb::Date to, int runs = 1) {
        // Assigning a new window destroys that of an earlier call, so a test may run the check
        // more than once.
        mainWin = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{640, 480});
        mainWin->create();
        gui::SetAppWindow(mainWin.get());
        gui::XbpMenuBar* bar = gui::menuBar(mainWin.get());
        app::Z_HPTMNU(bar);
        // The entry is found by its language text, not by its position. The part of a caption from
        // the tab on is cut off before comparing; a caption without a tab is compared whole.
        const std::string want = llr("ZE06MP05_I");
        const gui::MenuItem* entry = nullptr;
        int number = 0;
        for (int m = 1; m <= bar->numItems() && !entry; ++m) {
            gui::XbpMenu* menu = bar->getItem(m)->submenu;
            for (int i = 1; menu && i <= menu->numItems(); ++i)
                if (menu->getItem(i)->caption.substr(0, menu->getItem(i)->caption.find('\t')) == want) {
                    entry = menu->getItem(i);
                    // Items count from 1. The number is kept because the entry's code block takes
                    // it as its first argument.
                    number = i;
                }
        }
        // EXPECT and an early return are used because ASSERT works only in functions that return
        // void.
        EXPECT_NE(entry, nullptr);
        if (!entry) return {};
        // Counts the dialogs answered so far. The check shows its dialog again after each run, so
        // with runs at 1 the first is confirmed and the second cancelled, which ends the loop.
        int shown = 0;
        setModalHook<users::UsrPrjDatDlg>([&](users::UsrPrjDatDlg& d) {
            // Lets pending events run first, so that the dialog is fully built when it is read and
            // photographed.
            QCoreApplication::processEvents();
            // Recorded before the range is typed in, so an entry holds what the program itself had
            // put into the dialog.
            dialogs.push_back({xb::cp850ToUtf8(d.UsrTxt->caption.str()), d.UsrBtn->widget() != nullptr,
                               d.vDt->editBuffer(), d.bDt->editBuffer(), xb::cp850ToUtf8(d.getTitle())});
            if (shown == 0) shootDialog(d);
            if (shown++ < runs) {
                d.vDt->setData(xb::Value(xb::dtoc(from)));
                d.bDt->setData(xb::Value(xb::dtoc(to)));
                press(d.BtnOK);
            } else {
                press(d.BtnCancel);
            }
        });
        // The robot has to exist before the entry runs, since it answers the choice, message and
        // print dialogs that come up inside that call.
        test::Robot robot(pdfDir);
        robot.destination = 1;  // the preview, saved as PDF
        robot.answers = answers;
        entry->block(number, {}, nullptr);
        // The hook refers to local variables of this call and must be gone before they are.
        setModalHook<users::UsrPrjDatDlg>({});
        boxes = robot.boxes;
        choices = robot.choices;
        return robot.pdfs;
    }
    static void shootDialog(users::UsrPrjDatDlg& d) {
        const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
        // The picture is for looking at only and no test compares it. The folder is made first
        // because saving an image does not create one.
        fs::create_directories(out);
        d.widget()->window()->grab().save(QString::fromStdString(out + "/openbookings_params.png"));
    }

    // The rows of the list: the PDF's lines that hold a date.
    static std::vector<std::string> rows(const std::string& pdf) {
        std::vector<std::string> out;
        std::istringstream in(ll::test::pdfText(pdf));
        std::string line;
        // A row date has a two-digit year followed by a blank or the line end. The period line and
        // the footer match as well, so lines with a spaced dash or the fixed clock time 14:05:00
        // are left out.
        const std::regex date(R"(\d\d\.\d\d\.\d\d(\s|$))");
        while (std::getline(in, line))
            if (std::regex_search(line, date) && line.find(" - ") == std::string::npos &&
                line.find("14:05:00") == std::string::npos)
                out.push_back(line);
        return out;
    }
    std::vector<std::string> tempFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(c_TmpP)) out.push_back(e.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to be comparable with a
        // fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The rows the search wrote, in the table's index order.
    struct Row {
        // Name, day and start keep the padding of the table, so a test can check their width; the
        // other texts are trimmed.
        std::string dept, id, name, day, start, subject;
        int fault;
    };
    // The criterion is an expression evaluated for the employees: .t. takes everyone, ID=="ANNA"
    // one. Tables are opened and closed within the call, so a test can scan several times in a
    // row.
    std::vector<Row> scan(const std::string& crit, xb::Date from, xb::Date to, OpenBookingsScan* result = nullptr,
                          std::function<int(const std::string&, double)> progress = {}) {
        int bz = 0, ze = 0, tmp = 0;
        std::string file;
        EXPECT_TRUE(OBU_USE(true, bz, ze, tmp, file));
        // The user table is open since SetUp; only the subject, booking and temporary tables come
        // from OBU_USE.
        const int ud = dbe::SELECT("UD");
        const OpenBookingsScan r = OFFBUCHSCAN(ud, ze, tmp, crit, from, to, std::move(progress));
        if (result) *result = r;
        std::vector<Row> out;
        dbe::WorkArea& t = dbe::workspace().area(tmp);
        // Moving by skip follows the active index, so the rows come in the order of the list and
        // not in the order they were written.
        for (t.goTop(); !t.eof(); t.skip(1))
            out.push_back({xb::rtrim(t.get("ABTEILUNG").str()), xb::rtrim(t.get("KENNUNG").str()), t.get("NAME").str(),
                           t.get("DATUM").str(), t.get("BEGINN").str(), xb::rtrim(t.get("BETREFF").str()),
                           int(t.get("FEHLER").num())});
        OBU_USE(false, bz, ze, tmp, file);
        return out;
    }

    struct Shown {
        std::string userText;
        // True when the employee search button has a widget, that is, when the dialog offered a
        // choice of employees.
        bool search;
        std::string from, to, title;
    };
    std::string pdfDir;
    std::unique_ptr<gui::XbpDialog> mainWin;
    std::vector<Shown> dialogs;
    std::vector<test::Robot::Box> boxes;
    std::deque<int> answers;                        // the choice box's buttons, by number
    std::vector<std::vector<std::string>> choices;  // captions of each choice box
};

// From 1 to 7 June, Anna's bookings of 31 May and 10 June fall outside and her 09:00 to 12:00 is
// sound, which leaves three of hers. With one each of Ben, Carl and Dora that makes six; user
// number 0 adds none.
TEST_F(OpenBookings, FaultsRangeAndOrderOfTheSearch) {
    OpenBookingsScan r;
    const auto got = scan(".t.", ymd(2024, 6, 1), ymd(2024, 6, 7), &r);
    EXPECT_EQ(r.found, 6);
    EXPECT_EQ(r.written, 6);
    ASSERT_EQ(got.size(), 6u);
    // Department, then name, in upper case; one employee latest first.
    struct Want {
        const char* id;
        const char* day;
        const char* start;
        const char* subject;
        int fault;
    } want[] = {
        {"BEN", "04.06.24", "", "Montage", OBU_NOSTART},  {"ANNA", "07.06.24", "", "", OBU_NOSTART},
        {"ANNA", "05.06.24", "08:00", "Montage", OBU_ZERO}, {"ANNA", "03.06.24", "08:00", "Montage", OBU_OPEN},
        {"DORA", "06.06.24", "10:00", "Montage", OBU_ZERO}, {"CARL", "07.06.24", "13:00", kLongName, OBU_OPEN},
    };
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].day, want[i].day);
        EXPECT_EQ(xb::rtrim(got[i].start), want[i].start);
        EXPECT_EQ(got[i].subject, want[i].subject);
        EXPECT_EQ(got[i].fault, want[i].fault);
    }
    EXPECT_EQ(got[0].dept, "Einkauf");
    // The name is last name, blank, first name, filled up to 36 characters; the 9 is the length of
    // Berg Anna.
    EXPECT_EQ(got[1].name, std::string("Berg Anna") + std::string(36 - 9, ' '));

    // Without a lower bound back to the start of the file; the to date bounds.
    const auto all = scan("ID==\"ANNA\"", {}, ymd(2024, 6, 5));
    // Only the upper bound applies: 5 June, 3 June and 31 May remain, while 7 and 10 June are too
    // late.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].day, "05.06.24");
    EXPECT_EQ(all[2].day, "31.05.24");
    // Anna has faulty bookings on 7 and 10 June but none in between, so both bounds must hold at
    // once.
    EXPECT_TRUE(scan("ID==\"ANNA\"", ymd(2024, 6, 8), ymd(2024, 6, 9)).empty());
}

TEST_F(OpenBookings, CancelStopsAfterTheEmployeeInHandWithProgress) {
    std::vector<double> fractions;
    std::vector<std::string> names;
    OpenBookingsScan r;
    const auto got = scan(".t.", ymd(2024, 6, 1), ymd(2024, 6, 30), &r, [&](const std::string& n, double f) {
        fractions.push_back(f);
        names.push_back(n);
        // A return of 1 lets the search go on and -1 stops it, so the second call is the one that
        // cancels.
        return fractions.size() < 2 ? 1 : -1;
    });
    // The system record and Anna visited, then stopped: Anna's rows only.
    EXPECT_TRUE(r.cancelled);
    ASSERT_EQ(fractions.size(), 2u);
    EXPECT_DOUBLE_EQ(fractions[0], 1.0 / 5);
    EXPECT_DOUBLE_EQ(fractions[1], 2.0 / 5);
    // At two of five visited, the name passed is already that of the next employee. Ben is
    // announced, but none of his rows is written.
    EXPECT_EQ(names[1], "Adler Ben");
    // The range covers all of June, so the booking of 10 June joins Anna's three of the first
    // week.
    ASSERT_EQ(got.size(), 4u);
    for (const Row& row : got) EXPECT_EQ(row.id, "ANNA");
}

TEST_F(OpenBookings, FromTheMenuTheDefaultListShowsTheRowsInOrder) {
    grantChoice(true);
    // A user who is no supervisor gets no choice box, so the run goes straight to the preview.
    xb::setPublic("Supervisor", xb::Value(false));
    const auto pdfs = fromMenu(ymd(2024, 6, 1), ymd(2024, 6, 7));
    ASSERT_EQ(pdfs.size(), 1u);
    const std::string text = ll::test::pdfText(pdfs[0]);
    const auto lines = rows(pdfs[0]);
    ASSERT_EQ(lines.size(), 6u) << text;
    // The same order as in the search, now read from the print. In Carl's row the long subject
    // name is looked for in place of the date.
    const char* order[][3] = {{"Adler Ben", "04.06.24", "ohne Beginn"},
                              {"Berg Anna", "07.06.24", "ohne Beginn"},
                              {"Berg Anna", "05.06.24", "Beginn = Ende"},
                              {"Berg Anna", "03.06.24", "ohne Ende (offen)"},
                              {"Roth Dora", "06.06.24", "Beginn = Ende"},
                              {"Zander Carl", kLongName, "ohne Ende (offen)"}};
    for (size_t i = 0; i < lines.size(); ++i)
        for (const char* part : order[i]) EXPECT_NE(lines[i].find(part), std::string::npos) << lines[i];
    EXPECT_NE(lines[2].find("08:00"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("Montage"), std::string::npos) << lines[2];
    EXPECT_NE(lines[0].find("Einkauf"), std::string::npos) << lines[0];
    // Title, employees, period and footer; the column heads.
    EXPECT_NE(text.find("Offene Buchungen"), std::string::npos) << text;
    EXPECT_NE(text.find("Alle Mitarbeiter"), std::string::npos) << text;
    EXPECT_NE(text.find("01.06.24 - 07.06.24"), std::string::npos) << text;
    // The footer carries the user's ID with the date and time of the test clock.
    EXPECT_NE(text.find("ANNA 12.06.24 14:05:00"), std::string::npos) << text;
    for (const char* head : {"Abteilung", "Kennung", "Name", "Datum", "Beginn", "Betreff", "Fehler"})
        EXPECT_NE(text.find(head), std::string::npos) << head;
    EXPECT_TRUE(fs::exists(c_UsrP + "OBU1.LST")) << "the default project was put in place";

    // Offered the employee search; the dialog came back with the range; the
    // range stays for the next dialog of this kind.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_TRUE(dialogs[0].search);
    EXPECT_EQ(dialogs[0].userText, " Alle Mitarbeiter");
    EXPECT_EQ(dialogs[0].title, xb::cp850ToUtf8(HKEXT(llr("ZE06MP05_I"))));
    EXPECT_EQ(dialogs[1].from, "01.06.24");
    EXPECT_EQ(dialogs[1].to, "07.06.24");
    xb::Value v;
    // SetUp stored 12 June here, so 7 June can only come from this run.
    ASSERT_TRUE(xb::getVariable("u_bDt", v));
    EXPECT_EQ(v.date(), ymd(2024, 6, 7));
    EXPECT_TRUE(tempFiles().empty()) << "the temporary table is gone";
    EXPECT_TRUE(boxes.empty());
}

// Quarterly periods: the bookings are kept by quarter, the subjects by year.
// The check reads the subject names of the year and makes no file of its own.
TEST_F(OpenBookings, WithQuarterlyPeriodsTheSubjectsOfTheYearArePrinted) {
    // The bookings table of the year is closed first, so that book() writes into the quarter's
    // table, which then has the alias ZE to itself.
    dbe::DBSELECTAREA("ZE");
    dbe::DBCLOSEAREA();
    xz_ARZR = 2;
    PeriName = "24Q2";
    PeriADat = ymd(2024, 4, 1);
    PeriEDat = ymd(2024, 6, 30);
    ASSERT_GT(ZE_USE(true, {.cBase = "24Q2", .lCreate = true}), 0);
    book(7, ymd(2024, 6, 3), "08:00", "");
    book(9, ymd(2024, 6, 4), "13:00", "", kLong);
    grantChoice(true);
    xb::setPublic("Supervisor", xb::Value(false));
    const auto pdfs = fromMenu(ymd(2024, 6, 1), ymd(2024, 6, 7));
    ASSERT_EQ(pdfs.size(), 1u);
    const auto lines = rows(pdfs[0]);
    // Only the two bookings of the quarter's table may appear; the six faults stored by SetUp are
    // in the year's table and must not show up.
    ASSERT_EQ(lines.size(), 2u) << ll::test::pdfText(pdfs[0]);
    EXPECT_NE(lines[0].find("Montage"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Wartung der Hydraulikpresse"), std::string::npos) << lines[1];
    EXPECT_FALSE(fs::exists(dir + "QVD24Q2.DBF")) << "no subject file of the quarter";
    // The setting is program-wide and is put back for the tests that follow.
    xz_ARZR = 1;
}

TEST_F(OpenBookings, OnlyASupervisorIsOfferedTheDesigner) {
    grantChoice(true);
    xb::setPublic("Supervisor", xb::Value(true));
    // Picks the first button of the choice box, the preview, so the supervisor's run ends in a PDF
    // like the other.
    answers = {1};
    const auto pdfs = fromMenu(ymd(2024, 6, 1), ymd(2024, 6, 7));
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0], (std::vector<std::string>{"Vorschau", "Gestalten", "Abbruch"}));
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(rows(pdfs[0]).size(), 6u);

    xb::setPublic("Supervisor", xb::Value(false));
    choices.clear();
    EXPECT_EQ(fromMenu(ymd(2024, 6, 1), ymd(2024, 6, 7)).size(), 1u);
    EXPECT_TRUE(choices.empty()) << "printed without a choice";
}

// Without the right, the dialog names the user in place of all employees and has no search button.
// The June range holds four of Anna's faulty bookings, latest first, so 10 June is on top.
TEST_F(OpenBookings, WithoutTheRightOnlyTheOwnBookings) {
    grantChoice(false);
    const auto pdfs = fromMenu(ymd(2024, 6, 1), ymd(2024, 6, 30));
    ASSERT_EQ(pdfs.size(), 1u);
    const auto lines = rows(pdfs[0]);
    ASSERT_EQ(lines.size(), 4u) << ll::test::pdfText(pdfs[0]);
    for (const std::string& l : lines) EXPECT_NE(l.find("Berg Anna"), std::string::npos) << l;
    EXPECT_NE(lines[0].find("10.06.24"), std::string::npos) << lines[0];
    ASSERT_FALSE(dialogs.empty());
    EXPECT_FALSE(dialogs[0].search);
    EXPECT_EQ(dialogs[0].userText, " Berg Anna");
}

TEST_F(OpenBookings, AnIdWithAQuoteStaysALiteral) {
    // The own-user criterion holds the id as a value: a quote in it neither
    // breaks the criterion nor selects anyone else.
    addUser("O'D", 11, "Ole", "Dahl", "Lager");
    book(11, ymd(2024, 6, 4), "08:00", "");
    // The ID serves twice: in the criterion for the own bookings and in the name of the temporary
    // table. A single quote has to pass in both.
    vUserID = c_UsrID = "O'D";
    grantChoice(false);
    const auto pdfs = fromMenu(ymd(2024, 6, 1), ymd(2024, 6, 30));
    ASSERT_EQ(pdfs.size(), 1u);
    const auto lines = rows(pdfs[0]);
    ASSERT_EQ(lines.size(), 1u) << ll::test::pdfText(pdfs[0]);
    EXPECT_NE(lines[0].find("Dahl Ole"), std::string::npos) << lines[0];
    EXPECT_TRUE(tempFiles().empty());
}

// No faulty booking lies on 8 or 9 June. The user gets one message and no print, and the temporary
// table is erased on this path too.
TEST_F(OpenBookings, NothingFoundTellsSoAndPrintsNothing) {
    grantChoice(true);
    const auto pdfs = fromMenu(ymd(2024, 6, 8), ymd(2024, 6, 9));
    EXPECT_TRUE(pdfs.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, xb::cp850ToUtf8(llr("OFBUKEINE_I")));
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(OpenBookings, IdsThatLeaveTheTemporaryDirectoryAreRefused) {
    // With this folder in place, the ID A/B would lead to a path that can be created, so only the
    // check of the ID itself keeps files out of it.
    fs::create_directories(c_TmpP + "A");
    for (const char* id : {"../X", "A/B", "..", "A.B", "O\"D", ""}) {
        SCOPED_TRACE(id);
        c_UsrID = id;
        int bz = 0, ze = 0, tmp = 0;
        std::string file;
        EXPECT_FALSE(OBU_USE(true, bz, ze, tmp, file));
        // The refusal must leave no booking or subject table open behind it, or the next ID in the
        // loop would start with tables still in use.
        EXPECT_EQ(dbe::SELECT("OBU_ZE"), 0) << "everything opened was closed";
        EXPECT_EQ(dbe::SELECT("OBU_BZ"), 0);
    }
    // The ID ../X would step from the tmp folder to its parent, which is where its table would
    // have appeared.
    EXPECT_FALSE(fs::exists(dir + "X_OB.DBF"));
    EXPECT_TRUE(fs::is_empty(c_TmpP + "A"));
}

TEST_F(OpenBookings, RowsThatCouldNotBeWrittenAreReportedNotHidden) {
    // The table the rows go to is held by another workstation's file lock,
    // so no row can be appended.
    std::string file = c_TmpP + "HELD";
    int tmp = 0;
    std::string alias = "HELD";
    ASSERT_TRUE(TF_USE(true, file, &tmp, &alias, obuStructure()));
    // The new table is closed and opened again in shared mode, so that another process can lock
    // its file while it stays open here.
    dbe::DBCLOSEAREA();
    dbe::DBUSEAREA(true, "DBFNTX", file, "HELD", true, false);
    tmp = dbe::SELECT();
    int bz = 0, ze = 0, tmpOwn = 0;
    std::string own;
    // Supplies the booking table for the search. Its own temporary table is not filled here; the
    // search is given the held one.
    ASSERT_TRUE(OBU_USE(true, bz, ze, tmpOwn, own));
    OpenBookingsScan r;
    {
        test::LockHolder other(file, 1, true);
        ASSERT_TRUE(other.ok());
        r = OFFBUCHSCAN(dbe::SELECT("UD"), ze, tmp, "ID==\"ANNA\"", ymd(2024, 6, 1), ymd(2024, 6, 7));
    }
    // Found counts the faults met and written the rows stored. They are kept apart so that a
    // failed append shows as a difference instead of a shorter list.
    EXPECT_EQ(r.found, 3);
    EXPECT_EQ(r.written, 0);

    // The report warns with both counts and prints what was written.
    dbe::DBSELECTAREA(tmp);
    // The lock ended with the block above, so a row can be appended now. It stands for the one row
    // that did get written.
    ASSERT_TRUE(ADD_REC(1));
    dbe::fieldPut("KENNUNG", xb::Value("ANNA"));
    dbe::fieldPut("NAME", xb::Value("Berg Anna"));
    dbe::fieldPut("DATUM", xb::Value("07.06.24"));
    dbe::fieldPut("FEHLER", xb::Value(1));
    DBCU();
    // With 3 found and 1 written, the warning must say that 2 of 3 are missing.
    r.written = 1;
    test::Robot robot(pdfDir);
    robot.destination = 1;
    OBUREPORT(nullptr, r, tmp, dbe::SELECT("UD"), "Berg Anna", ymd(2024, 6, 1), ymd(2024, 6, 7));
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_NE(robot.boxes[0].text.find("2 von 3"), std::string::npos) << robot.boxes[0].text;
    ASSERT_EQ(robot.pdfs.size(), 1u);
    EXPECT_EQ(rows(robot.pdfs[0]).size(), 1u);
    OBU_USE(false, bz, ze, tmpOwn, own);
}

// Another program instance of the same user with a temporary table of its
// own, open with its index and one row, while this instance runs the check.
class OtherInstance {
public:
    // Three pipes keep the processes in step: ready_ tells the test that the child's table stands,
    // go_ lets the child read it again, and back_ carries the result. If a pipe or the fork fails,
    // kid_ stays without a child and started() gives false.
    explicit OtherInstance(const std::string& base) {
        if (pipe(ready_) != 0 || pipe(go_) != 0 || pipe(back_) != 0) return;
        kid_ = fork();
        if (kid_ != 0) return;
        char ok = '0';
        try {
            // The child begins with copies of the parent's open areas and closes them, so the
            // table it makes is the only one it holds.
            dbe::DBCLOSEALL();
            std::string file = base;
            int area = 0;
            std::string alias = "MINE";
            if (TF_USE(true, file, &area, &alias, obuStructure())) {
                // The extension of four characters is replaced: ANNA_OB1.DBF gets the index
                // ANNA_OB1.NTX.
                dbe::DBCREATEINDEX(file.substr(0, file.size() - 4) + ".NTX", "upper(ABTEILUNG) + upper(NAME)");
                dbe::DBAPPEND();
                dbe::fieldPut("KENNUNG", xb::Value("MINE"));
                dbe::DBCOMMIT();
                // 2 means that the table was made under another name than asked for. started()
                // accepts only 1, as the test depends on the exact name being taken.
                ok = file == base + ".DBF" ? '1' : '2';
            }
        } catch (...) {
        }
        (void)!write(ready_[1], &ok, 1);
        // Waits here with table and index open until finish() writes, so the whole check runs
        // while this table is in use.
        char c;
        (void)!read(go_[0], &c, 1);
        char still = '0';
        try {
            dbe::DBGOTOP();
            // The row shows that the data survived, the order count that the index is still
            // attached.
            still = xb::rtrim(dbe::fieldGet("KENNUNG").str()) == "MINE" && dbe::ORDCOUNT() == 1 ? '1' : '0';
            dbe::DBCLOSEALL();
        } catch (...) {
        }
        (void)!write(back_[1], &still, 1);
        ::_exit(0);
    }
    bool started() {
        char ok = 0;
        // The test for a child comes first, because a read without one would have nobody to answer
        // it. Otherwise the read waits until the child has reported.
        return kid_ > 0 && read(ready_[0], &ok, 1) == 1 && ok == '1';
    }
    // Lets it read its table once more and end; true when the row was there.
    bool finish() {
        (void)!write(go_[1], "x", 1);
        char still = 0;
        const bool ok = read(back_[0], &still, 1) == 1 && still == '1';
        int status = 0;
        // Collects the ended child after its answer has been read, so no finished process is left
        // behind.
        waitpid(kid_, &status, 0);
        return ok;
    }

private:
    int ready_[2]{}, go_[2]{}, back_[2]{};
    pid_t kid_ = -1;
};

TEST_F(OpenBookings, AnotherInstancesTemporaryTableSurvives) {
    grantChoice(true);
    // The other instance holds "_OB1" (this one gets "_OB"), or holds "_OB"
    // itself (this one is given "_OB1").
    for (const char* theirs : {"ANNA_OB1", "ANNA_OB"}) {
        SCOPED_TRACE(theirs);
        dialogs.clear();
        // The child must hold its table before the check starts, so that the name is already taken
        // when the check looks for a free one.
        OtherInstance other(c_TmpP + theirs);
        ASSERT_TRUE(other.started());
        const auto pdfs = fromMenu(ymd(2024, 6, 1), ymd(2024, 6, 7));
        EXPECT_EQ(pdfs.size(), 1u);
        // Exactly the other instance's table and index may remain; the check's own files under the
        // neighbouring name must be gone.
        EXPECT_EQ(tempFiles(), (std::vector<std::string>{std::string(theirs) + ".DBF", std::string(theirs) + ".NTX"}));
        EXPECT_TRUE(other.finish()) << "its table is intact and still open";
        // Removed only after finish(), when the child has closed them, so the second round starts
        // with an empty folder.
        for (const std::string& f : tempFiles()) fs::remove(c_TmpP + f);
    }
}

}  // namespace
}  // namespace pyx
