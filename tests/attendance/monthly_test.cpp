// The monthly attendance list over real tables: the day cells of bookings,
// appointments, holidays and models, who gets a row and in which order, the
// list from the main menu through the parameter dialog to the preview PDF,
// and the temporary table that never stays behind.
#include <filesystem>
#include <sstream>

#include <QApplication>
#include <QCoreApplication>

#include "app/mainmenu.h"
#include "attendance/monthly.h"
#include "attendance_env.h"
#include "platform/gui/menu.h"
#include "platform/report/ll.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "support/printing.h"
#include "support/report_env.h"
#include "support/robot.h"
#include "support/textfit.h"
#include "tables/store.h"
#include "ui/busy.h"
#include "ui/datesle.h"
#include "ui/modalloop.h"
#include "users/paramdlg.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::ymd;
using xb::Value;

// Checks the monthly attendance list at two levels: the cells the fill writes into the temporary
// table AM, and the whole run from menu or ALM_OPEN to the PDF. Each test first writes employees,
// bookings, appointments and holidays, because the fill reads them from the tables. The level
// tests call goes through the fixture's fill helper, which opens the areas, runs MOANWNEU and
// reads AM back before closing it. The runs share the public rights, the user id and the temporary
// directory, so they also check that no file and no work area is left over.
constexpr double kMontage = 2, kUrlaub = 3, kArzt = 4, kBehoerde = 5, kSchulung = 6;

class Monthly : public test::AttendanceTest {
protected:
    void SetUp() override {
        AttendanceTest::SetUp();
        // An assertion inside a called function ends only that function; this wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(test::preparePrinting());
        // Montage and Schulung count as productive, the other three as absences. Montage has no
        // symbol, and its cells show the plain x, whereas Schulung shows its S in the same place.
        subject({kMontage, "Montage", true, 0, 0, "", "", ""});
        subject({kUrlaub, "Urlaub", false, 5, 0, "U", "", ""});
        subject({kArzt, "Arzt", false, 7, 0, "A", "", ""});
        subject({kBehoerde, "Behoerde", false, 8, 0, "", "", ""});  // symbol: first letter
        subject({kSchulung, "Schulung", true, 0, 0, "S", "", ""});
        // Model 001: Monday to Friday 06:00-20:00, the weekend free.
        model("001", {{"01", 5, "06:00", "20:00", "07:00", "09:00", "15:00"}, {"02", 2, "", "", "", "", ""}});
        // Model 002: every night 22:00-06:00.
        model("002", {{"01", 7, "22:00", "06:00", "22:00", "23:00", "05:00"}});
        xb::setPublic("vUserZR", Value(test::rightsOf("ANNA", {{24, '2'}, {41, '2'}})));
        main = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{640, 480});
        main->create();
        main->setTitle("PYX32");
        gui::SetAppWindow(main.get());
    }
    void TearDown() override {
        // The hook installed by a test refers to that test's local variables, so it must not
        // outlive the test, even one that stopped early.
        setModalHook<users::UsrPrjDatDlg>({});
        // The application window is unset before the dialog is destroyed, so nothing keeps a
        // pointer to it.
        gui::SetAppWindow(nullptr);
        main.reset();
        ll::llSetReportsDir({});
        AttendanceTest::TearDown();
    }
    // One stretch of a model: the number of days it covers and its times, written unchanged to the
    // MP fields of the same order. Empty times make the days free, as in model 001, whose 5
    // working and 2 free days fill a week.
    struct Rule {
        const char* slot;
        int days;
        const char* from;
        const char* to;
        const char* kvon;
        const char* kbis;
        const char* gvon;
    };
    // Writes one MO row and one MP row for each stretch, tied together by the model number.
    // ADD_REC appends to the selected area, so MP is selected again in every round.
    void model(const char* nr, std::vector<Rule> rules) {
        dbe::DBSELECTAREA("MO");
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("MNr", Value(nr));
        dbe::fieldPut("Modell", Value(std::string("Modell ") + nr));
        dbe::fieldPut("MStT", Value(1));
        DBCU();
        for (const Rule& r : rules) {
            dbe::DBSELECTAREA("MP");
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("MNR", Value(nr));
            dbe::fieldPut("MPeri", Value(r.slot));
            dbe::fieldPut("MPTage", Value(r.days));
            dbe::fieldPut("WVon", Value(r.from));
            dbe::fieldPut("WBis", Value(r.to));
            dbe::fieldPut("KVon", Value(r.kvon));
            dbe::fieldPut("KBis", Value(r.kbis));
            dbe::fieldPut("GVon", Value(r.gvon));
            DBCU();
        }
    }
    // The default of two blanks is a holiday without a religion; the tests expect it for employees
    // who have none entered.
    void holiday(xb::Date d, const char* religion = "  ") {
        dbe::DBSELECTAREA("FT");
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("Datum", Value(d));
        dbe::fieldPut("Religion", Value(religion));
        dbe::fieldPut("Feiertag", Value("Feiertag"));
        DBCU();
    }

    // Runs the fill into a fresh AM; the rows as {B, cells}.
    std::vector<std::pair<double, std::vector<std::string>>> fill(xb::Date start, const std::string& crit = ".t.",
                                                                  bool* result = nullptr) {
        // Does by hand what a list run needs: opens the areas, creates AM, hands both to the fill,
        // and copies the rows out before AM is closed. The result pointer may be null when a test
        // does not care whether the fill reported success.
        attendance::MonthAreas a;
        EXPECT_TRUE(attendance::ALM_USE(true, a));
        std::string file = c_TmpP + "T_AM";
        int am = 0;
        std::string alias = "AM";
        EXPECT_TRUE(TF_USE(true, file, &am, &alias, attendance::amStructure()));
        a.am = am;
        // The employees are read through the fixture's own UD area, so its records are the ones
        // the test has just written.
        a.ud = dbe::SELECT("UD");
        dbe::DBSELECTAREA(a.ud);
        // Order 4 makes the fill meet the employees by name, which gives the rows their order.
        dbe::ordSetFocus(4);
        const bool r = attendance::MOANWNEU(main.get(), "Test", start, crit, a);
        if (result) *result = r;
        std::vector<std::pair<double, std::vector<std::string>>> out;
        dbe::DBSELECTAREA(am);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            std::vector<std::string> cells;
            // All 31 columns are read, even for a shorter period, so the tests can check that the
            // surplus ones are blank.
            for (int n = 1; n <= 31; ++n) cells.push_back(dbe::fieldGet("Tag" + std::to_string(n)).str());
            out.push_back({dbe::fieldGet("B").num(), cells});
        }
        // Closed in reverse order of opening. UD belongs to the fixture, so it stays open and only
        // gets its order 1 back.
        TF_USE(false, file, am);
        attendance::ALM_USE(false, a);
        dbe::DBSELECTAREA("UD");
        dbe::ordSetFocus(1);
        return out;
    }
    std::vector<std::string> tempFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(c_TmpP)) out.push_back(e.path().filename().string());
        return out;
    }

    std::unique_ptr<gui::XbpDialog> main;
};

TEST_F(Monthly, DayCellsOfBookingsAppointmentsHolidaysAndModels) {
    // Today is Wednesday 12 June 2024, 14:05; the period starts Monday 3 June.
    employee({"MOD", 20, "Mona", "Modell", true, false, 0, "", {}, 0, "001"});
    // Half presence, half leave. The first character of the cell is for presence, the second for
    // absence, which gives xU.
    book(20, ymd(2024, 6, 3), "08:00", "12:00", kMontage);
    book(20, ymd(2024, 6, 3), "13:00", "17:00", kUrlaub);
    // The absence comes first on this day, yet the cell must read xA: the places do not follow the
    // order of the bookings.
    book(20, ymd(2024, 6, 4), "08:00", "12:00", kArzt);
    book(20, ymd(2024, 6, 4), "12:00", "16:00", kMontage);
    // Two absences of equal length, but only one place for them: the cell shows the A of Arzt.
    book(20, ymd(2024, 6, 5), "08:00", "10:00", kArzt);
    book(20, ymd(2024, 6, 5), "10:00", "12:00", kBehoerde);
    holiday(ymd(2024, 6, 7));
    // Work on a holiday: the cell shows the presence and still carries the holiday flag.
    book(20, ymd(2024, 6, 7), "08:00", "12:00", kMontage);
    // Leave on a Saturday that the model makes free leaves the cell blank; the same leave on
    // Monday the 10th shows its U.
    appointment(20, ymd(2024, 6, 8), ymd(2024, 6, 8), kUrlaub);    // Saturday: free
    appointment(20, ymd(2024, 6, 10), ymd(2024, 6, 10), kUrlaub);  // Monday
    appointment(20, ymd(2024, 6, 11), ymd(2024, 6, 11), kSchulung);
    // A booking without an end counts as presence here, since it belongs to the current day.
    book(20, ymd(2024, 6, 12), "08:00", "", kMontage);              // clocked in now
    holiday(ymd(2024, 6, 20));
    employee({"NOM", 21, "Nils", "Ohne"});
    book(21, ymd(2024, 6, 3), "08:00", "12:00", kUrlaub);
    employee({"NGT", 22, "Nina", "Nacht", true, false, 0, "", {}, 0, "002"});
    // A shift from 22:00 to 06:00 is stored as two bookings split at midnight. The 3rd has an
    // evening part, the 4th only the morning part of the night before.
    book(22, ymd(2024, 6, 3), "00:00", "06:00", kMontage);
    book(22, ymd(2024, 6, 3), "22:00", "24:00", kMontage);
    book(22, ymd(2024, 6, 4), "00:00", "06:00", kMontage);

    const auto rows = fill(ymd(2024, 6, 3));
    ASSERT_EQ(rows.size(), 3u);
    auto cellsOf = [&](double nr) {
        for (const auto& [b, cells] : rows)
            if (b == nr) return cells;
        return std::vector<std::string>();
    };
    const auto mod = cellsOf(20);
    ASSERT_EQ(mod.size(), 31u);
    // A cell has nine characters: two for the marks, one for the holiday flag, three for the model
    // number, and the kind of day as the last, 1 for a working day and 0 for a free one. The 6th
    // is past and without bookings, so it shows a question mark; the 13th is still to come and
    // stays blank.
    struct Case {
        int day;  // of June
        const char* pair;
        char holiday, kind;
    } cases[] = {
        {3, "xU", '0', '1'}, {4, "xA", '0', '1'}, {5, " A", '0', '1'}, {6, " ?", '0', '1'},
        {7, "x ", '1', '1'}, {8, "  ", '0', '0'}, {9, "  ", '0', '0'}, {10, " U", '0', '1'},
        {11, "S ", '0', '1'}, {12, "x ", '0', '1'}, {13, "  ", '0', '1'}, {20, "  ", '1', '1'},
    };
    for (const Case& c : cases) {
        // The first column is the start of the period, 3 June, so the 3rd is index 0 and the 20th
        // is index 17.
        const std::string& cell = mod[size_t(c.day - 3)];
        // Asserted before the cell is taken apart, since the last character is read by its index.
        ASSERT_EQ(cell.size(), 9u) << c.day;
        EXPECT_EQ(cell.substr(0, 2), c.pair) << "June " << c.day;
        EXPECT_EQ(cell[2], c.holiday) << "June " << c.day;
        EXPECT_EQ(cell.substr(3, 3), "001") << "June " << c.day;
        EXPECT_EQ(cell[8], c.kind) << "June " << c.day;
    }
    // 3 June to 2 July: 30 days, the 31st column blank.
    EXPECT_NE(xb::alltrim(mod[29]), "");
    EXPECT_EQ(xb::alltrim(mod[30]), "");

    const auto nom = cellsOf(21);
    EXPECT_EQ(nom[0], "x 0      ");  // no model: any closed day is presence
    EXPECT_EQ(nom[1], "  0      ");  // and no "?"

    const auto ngt = cellsOf(22);
    // The night belongs to the day it starts on. The 4th has only the hours after midnight, so it
    // counts as a working day without presence.
    EXPECT_EQ(ngt[0].substr(0, 2), "x ");  // marked by its evening shift
    EXPECT_EQ(ngt[1].substr(0, 2), " ?");  // only the end of the night before
}

TEST_F(Monthly, PeriodFromThe31stAndWhoGetsARowInNameOrder) {
    // The period ends one day before the same day of the next month, and a day that month lacks is
    // cut to its last one. 31 January gives 28 February 2023 and so ends on the 27th; in the leap
    // year 2024 it ends on the 28th.
    EXPECT_EQ(attendance::periodEnd(ymd(2023, 1, 31)), ymd(2023, 2, 27));
    EXPECT_EQ(attendance::periodEnd(ymd(2024, 1, 31)), ymd(2024, 2, 28));
    EXPECT_EQ(attendance::periodEnd(ymd(2024, 6, 1)), ymd(2024, 6, 30));
    employee({"ZED", 30, "Zora", "Adler"});
    employee({"ANNA", 7, "Anna", "Zeh"});
    // Number 31 has user 7 as superior, which matters once the rights are reduced. Number 32 is
    // inactive and 33 has UDK set; neither may get a row.
    employee({"MID", 31, "Max", "Mitte", true, false, 7});
    employee({"OFF", 32, "Olaf", "Aus", false});
    employee({"HID", 33, "Hans", "Hidden", true, true});
    bool ok = false;
    const auto rows = fill(ymd(2023, 1, 31), ".t.", &ok);
    EXPECT_TRUE(ok);
    std::vector<double> order;
    for (const auto& r : rows) order.push_back(r.first);
    EXPECT_EQ(order, (std::vector<double>{30, 31, 7}));  // Adler, Mitte, Zeh
    // 31 January to 27 February are 28 days, so index 27 holds the last filled cell and index 28
    // is blank.
    EXPECT_NE(xb::alltrim(rows[0].second[27]), "");
    EXPECT_EQ(xb::alltrim(rows[0].second[28]), "");

    // Without right 24 at level 2: the user and those below him only.
    xb::setPublic("vUserZR", Value(test::rightsOf("ANNA")));
    order.clear();
    for (const auto& r : fill(ymd(2024, 6, 1))) order.push_back(r.first);
    // User 7 sees herself and number 31, who reports to her. Adler, number 30, drops out, and the
    // name order remains.
    EXPECT_EQ(order, (std::vector<double>{31, 7}));

    // A criterion selecting nobody, or one the sandbox refuses: no rows, false.
    for (const char* crit : {"ID == 'NOBODY'", "ERASE('x')", "ID ==="}) {
        // The three criteria fail in different ways: a valid one that matches nobody, a call that
        // is not permitted, and an expression that breaks off. For the caller they must look
        // alike.
        EXPECT_TRUE(fill(ymd(2024, 6, 1), crit, &ok).empty()) << crit;
        EXPECT_FALSE(ok) << crit;
    }
    // The own criterion takes a quote in the id as text.
    EXPECT_EQ(attendance::ownCriterion("ANNA"), "ID == \"ANNA\"");
    // The id holds both kinds of quotes, so neither can simply be put around it. The criterion
    // must still be read as a comparison with an id that nobody has.
    const std::string odd = attendance::ownCriterion("A'\"B");
    EXPECT_TRUE(fill(ymd(2024, 6, 1), odd, &ok).empty()) << odd;
}

TEST_F(Monthly, FromTheMenuThroughTheDialogToThePreview) {
    employee({"ANNA", 7, "Anna", "Zeh", true, false, 0, "", {}, 0, "001"});
    employee({"BERT", 8, "Bert", "Adler"});
    book(8, ymd(2024, 6, 3), "08:00", "12:00", kMontage);
    holiday(ymd(2024, 6, 7));
    appointment(7, ymd(2024, 6, 4), ymd(2024, 6, 5), kUrlaub);
    // Right 24 at level 2 lets Bert, who does not report to Anna, appear in her list.
    xb::setPublic("vUserZR", Value(test::rightsOf("ANNA", {{24, '2'}})));
    gui::XbpMenuBar* bar = gui::menuBar(main.get());
    app::Z_HPTMNU(bar);
    const std::string want = llr("MONATSANWESENHEITSLISTE");
    const gui::MenuItem* entry = nullptr;
    int number = 0;
    // Menus and entries count from 1. An item without a submenu is skipped, and the caption only
    // has to begin with the wanted text, so anything that follows it does not matter.
    for (int m = 1; m <= bar->numItems() && !entry; ++m) {
        gui::XbpMenu* menu = bar->getItem(m)->submenu;
        for (int i = 1; menu && i <= menu->numItems(); ++i)
            if (menu->getItem(i)->caption.rfind(want, 0) == 0) {
                entry = menu->getItem(i);
                // The position is kept because the entry's action takes it as its first argument.
                number = i;
            }
    }
    ASSERT_NE(entry, nullptr);
    int shown = 0;
    std::string firstDate, title, userLabel, dateLabel;
    std::vector<std::string> titleCut;
    // Called each time the dialog would wait for a user. The first call records the texts, sets
    // the date and presses OK; the second presses Cancel, without which the dialog would keep
    // coming back after each print.
    setModalHook<users::UsrPrjDatDlg>([&](users::UsrPrjDatDlg& d) {
        // Lets the dialog lay itself out and paint before its title is measured and the picture is
        // taken.
        QCoreApplication::processEvents();
        if (shown++ == 0) {
            firstDate = d.vDt->editBuffer();
            // Captions are held in code page 850 and are converted before they are compared with
            // UTF-8 text or measured in Qt.
            userLabel = xb::cp850ToUtf8(d.UsrFn->caption.str());
            dateLabel = xb::cp850ToUtf8(d.DatFN->caption.str());
            title = d.getTitle();
            titleCut = test::cutPainted(d.Titel->widget(),
                                        QString::fromStdString(xb::cp850ToUtf8(d.Titel->caption.str())));
            const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
            fs::create_directories(out);
            d.widget()->window()->grab().save(QString::fromStdString(out + "/monthly_params.png"));
            d.vDt->setData(Value(xb::dtoc(ymd(2024, 6, 1))));
            if (d.BtnOK->activate) d.BtnOK->activate({}, {}, d.BtnOK);
        } else {
            if (d.BtnCancel->activate) d.BtnCancel->activate({}, {}, d.BtnCancel);
        }
    });
    const std::string pdfDir = dir + "pdf/";
    fs::create_directories(pdfDir);
    test::Robot robot(pdfDir);
    robot.destination = 1;
    // Returns only after the dialog has been cancelled, so the values recorded by the hook are
    // complete on the next line.
    entry->block(number, {}, nullptr);
    // Removed here because the hook refers to this test's local variables.
    setModalHook<users::UsrPrjDatDlg>({});
    EXPECT_EQ(shown, 2);  // the dialog comes back after the print
    // The test clock stands on 12 June 2024, so the dialog offers the first of that month.
    EXPECT_EQ(firstDate, xb::dtoc(ymd(2024, 6, 1)));
    EXPECT_EQ(title, llr("MALTITL_FT"));
    EXPECT_EQ(userLabel, "Mitarbeiter:");
    EXPECT_EQ(dateLabel, "Beginn:");
    // The message is built only when the check fails, so taking the first cut text cannot touch an
    // empty list.
    EXPECT_TRUE(titleCut.empty()) << "the title line is cut: " << titleCut.front();
    ASSERT_EQ(robot.pdfs.size(), 1u);
    const std::string text = ll::test::pdfText(robot.pdfs[0]);
    EXPECT_NE(text.find(llr("MALTITL_FT") + " Juni 2024"), std::string::npos) << text;
    const size_t adler = text.find("Adler Bert"), zeh = text.find("Zeh Anna");
    ASSERT_NE(adler, std::string::npos) << text;
    ASSERT_NE(zeh, std::string::npos) << text;
    EXPECT_LT(adler, zeh);
    // Cut down to the line that starts with Anna's name, so the marks below cannot come from
    // Bert's row or from the heading. Her U comes from the leave on 4 and 5 June.
    std::istringstream in(text.substr(zeh));
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find(" U"), std::string::npos) << line;
    EXPECT_NE(line.find("?"), std::string::npos) << line;   // the 3rd, a working day without bookings
    EXPECT_NE(line.find("-"), std::string::npos) << line;   // the weekend
    EXPECT_NE(line.find("*"), std::string::npos) << line;   // the holiday
    // Makes a picture of the first page for viewing; its result is not part of the test.
    std::system(("pdftoppm -png -r 70 -f 1 -l 1 '" + robot.pdfs[0] + "' '" + std::string(PYX_BINARY_DIR) +
                 "/screenshots/monthly_print'")
                    .c_str());
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_FALSE(ownAreasOpen());
}

TEST_F(Monthly, CancelInTheBusyWindowPrintsNothingAndLeavesNothing) {
    employee({"ANNA", 7, "Anna", "Zeh"});
    employee({"BERT", 8, "Bert", "Adler"});
    bool shot = false;
    // The callback runs while a box is open. It first takes one picture of the busy window if that
    // is visible, then answers yes in either language; the ampersand that marks the shortcut key
    // is removed only for the comparison. A box without such a button gets an empty answer.
    test::Boxes boxes([&](const gui::test::SeenBox& b) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<InArb*>(gui::XbpWindow::fromWidget(w)) && w->isVisible() && !shot) {
                const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
                fs::create_directories(out);
                shot = w->grab().save(QString::fromStdString(out + "/monthly_busy.png"));
            }
        for (const QString& t : b.buttons)
            if (QString(t).remove('&') == "Ja" || QString(t).remove('&') == "Yes") return t;
        return QString();
    });
    const std::string pdfDir = dir + "pdf/";
    fs::create_directories(pdfDir);
    test::Robot robot(pdfDir);
    robot.destination = 1;
    // The close box of the busy window, pressed before its first step.
    gui::PostAppEvent(gui::xbeP_Close);
    // The close event is already in the queue when this call starts, so the busy window meets it
    // as soon as it handles events.
    attendance::ALM_OPEN(main.get(), "Liste", true, ymd(2024, 6, 1), dbe::SELECT("UD"), ".t.", "");
    QCoreApplication::processEvents();
    // The picture can only exist if the busy window was visible while a box was open.
    EXPECT_TRUE(shot);
    ASSERT_FALSE(boxes.seen.empty());
    EXPECT_TRUE(robot.pdfs.empty()) << boxes.seen[0].buttons.join("/").toStdString() << " " << boxes.seen[0].text.toStdString();
    // At least two boxes: the question whether to stop, answered with yes, and at the end the
    // message that there is nothing to print.
    ASSERT_GE(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen.back().text, test::qtext(llr("BUTKEINDAT")));
    EXPECT_TRUE(fs::is_empty(c_TmpP));
    EXPECT_FALSE(ownAreasOpen());
}

TEST_F(Monthly, NothingFilledOrNoTempTableLeavesNothingBehind) {
    // One collector serves all three runs, so the counts add up: one box after the first run, two
    // after the second, and at least four after the third, which brings two more.
    test::Boxes boxes;
    // No employee passes: the box, nothing printed, no file.
    attendance::ALM_OPEN(main.get(), "Liste", true, ymd(2024, 6, 1), dbe::SELECT("UD"), ".t.", "");
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen.back().text, test::qtext(llr("BUTKEINDAT")));
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_FALSE(ownAreasOpen());
    // An id that cannot stand in a file name: no AM, the seven tables closed.
    employee({"ANNA", 7, "Anna", "Zeh"});
    c_UsrID = "../x";
    // The id would become part of a path; with a separator in it the name comes back empty, and no
    // file may appear in the directory.
    EXPECT_EQ(attendance::amFileName(c_UsrID), "");
    attendance::ALM_OPEN(main.get(), "Liste", true, ymd(2024, 6, 1), dbe::SELECT("UD"), ".t.", "");
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen.back().text, test::qtext(llr("BUTKEINDAT")));
    EXPECT_FALSE(ownAreasOpen());
    EXPECT_TRUE(fs::is_empty(c_TmpP));
    // A table that cannot be opened: MALDATNIOEF, then BUTKEINDAT.
    c_UsrID = "ANNA";
    dbe::DBSELECTAREA("MP");
    // The fixture holds this table open, so it is closed before its file is replaced; the next
    // opening then has to read the broken content.
    dbe::DBCLOSEAREA();
    fs::remove(dir + "QVP.DBF");
    {
        std::ofstream f(dir + "QVP.DBF", std::ios::binary);
        f << "broken";
    }
    attendance::ALM_OPEN(main.get(), "Liste", true, ymd(2024, 6, 1), dbe::SELECT("UD"), ".t.", "");
    QCoreApplication::processEvents();
    ASSERT_GE(boxes.seen.size(), 4u);
    // The next to last box names the cause, the table that could not be opened; the last is the
    // same closing message as in the runs before. The areas opened before the failure must be
    // closed again as well.
    EXPECT_EQ(boxes.seen[boxes.seen.size() - 2].text, test::qtext(llr("MALDATNIOEF")));
    EXPECT_EQ(boxes.seen.back().text, test::qtext(llr("BUTKEINDAT")));
    EXPECT_FALSE(ownAreasOpen());
    EXPECT_TRUE(fs::is_empty(c_TmpP));
}

}  // namespace
}  // namespace pyx
