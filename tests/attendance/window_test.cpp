// The attendance window offscreen over real tables: opened from the main
// menu, its columns, search, keys, presence filters, refresh, the automatic
// refresh switch and its worker, the restriction and the print to PDF.
#include <filesystem>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include "app/appsys.h"
#include "app/mainmenu.h"
#include "attendance/restrict.h"
#include "attendance/rows.h"
#include "attendance/window.h"
#include "attendance_env.h"
#include "platform/gui/menu.h"
#include "platform/report/ll.h"
#include "platform/win/sysinfo.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "support/child_holder.h"
#include "support/printing.h"
#include "support/report_env.h"
#include "support/robot.h"
#include "tables/store.h"
#include "ui/toolbar.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using attendance::AnwListe;
using test::ymd;
using xb::Value;

// Two subjects share the name "Wartung" and differ in cost centre, 12 and 30, so a name alone
// cannot decide the restriction. kKomma carries a comma inside its name, the same sign that
// separates name and location in the status text.
constexpr double kMontage = 2, kWartung12 = 3, kWartung30 = 4, kArzt = 5, kKomma = 6;

// Qt's events, for at least ms milliseconds (one pass when 0); the
// program's queued events stay queued.
void processQtEventsFor(int ms = 0) {
    QElapsedTimer t;
    t.start();
    do QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (t.elapsed() < ms);
}

// Handles queued toolkit events as the program's loop would, until cond holds
// or the time is up.
bool runUntil(const std::function<bool()>& cond, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before an event is fetched, so nothing is handled when it already
    // holds.
    while (!cond() && t.elapsed() < ms) {
        Value mp1, mp2;
        gui::XbpWindow* obj = nullptr;
        // The short time-out lets the call come back without an event, so the condition and the
        // time limit are checked again even when the queue is empty.
        const int ev = gui::AppEvent(mp1, mp2, obj, 2);
        if (ev != 0 && obj) gui::HandleEvent(obj, ev, mp1, mp2);
    }
    // Asked once more, as the time may have run out while the last event made it true. Callers
    // also pass a condition that is always false just to run the queue for a fixed time.
    return cond();
}

std::string shots() {
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    // Creating a directory that already exists is no error, so each caller may ask for the path.
    // The returned path ends in a slash and takes the file name directly.
    fs::create_directories(out);
    return out + "/";
}

// Six employees at 10:00 cover the cases the window tells apart: ANNA, BERT and FRED are present,
// EMIL is present after an earlier absence booking, CARL has left and DORA has no booking but a
// note. Tests refer to them by row number, 1 to 6 in that alphabetical order, so adding or
// renaming an employee shifts the expectations.
class Window : public test::AttendanceTest {
protected:
    void SetUp() override {
        AttendanceTest::SetUp();
        // A fatal failure inside a called function ends just that function; the macro makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(test::preparePrinting());
        // These public variables carry the window's placement from one opening to the next. Empty
        // values stand for nothing stored yet, which lets the closing test recognise that numbers
        // were written.
        xb::declarePublic("u_AnL_Pos", Value::array({Value(), Value()}));
        xb::declarePublic("u_AnL_Gr", Value::array({Value(), Value()}));
        // Four widths are given although the browse has five columns; closing the window stores
        // five.
        xb::declarePublic("u_AnL_SpBr", Value::array({Value(50), Value(180), Value(20), Value(250)}));
        subject({kMontage, "Montage", true, 0, 12, "", "", ""});
        subject({kWartung12, "Wartung", true, 0, 12, "", "Halle", "Nord"});
        subject({kWartung30, "Wartung", true, 0, 30, "", "Halle", "Sued"});
        subject({kArzt, "Arzt", false, 7, 0, "", "", ""});
        subject({kKomma, "Wartung, Pressen", true, 0, 30, "", "", ""});
        // ANNA is logged in and sees everybody (the window's override).
        employee({"ANNA", 7, "Anna", "Berg", true, false, 0, "", {}, 1});
        // The last field is the employer number the restriction filters by: 1 for ANNA and DORA, 2
        // for BERT, CARL and EMIL, 3 for FRED.
        employee({"BERT", 8, "Bert", "Maier", true, false, 0, "", {}, 2});
        employee({"CARL", 9, "Carl", "Mann", true, false, 0, "", {}, 2});
        employee({"DORA", 10, "Dora", "Marx", true, false, 0, "Kur", {}, 1});
        employee({"EMIL", 11, "Emil", "Ende", true, false, 0, "", {}, 2});
        employee({"FRED", 12, "Fred", "Frei", true, false, 0, "", {}, 3});
        clock.at(10, 0);
        book(7, clock.day, "07:30", "", kMontage);
        book(8, clock.day, "08:00", "", kWartung12);
        // Ended at 09:30, before the clock's 10:00, so CARL counts as gone.
        book(9, clock.day, "08:00", "09:30", kWartung30);
        // EMIL's absence subject ends at 09:00 and the open booking starts then; the later one
        // decides, so the row counts as present.
        book(11, clock.day, "06:00", "09:00", kArzt);
        book(11, clock.day, "09:00", "", kKomma);
        book(12, clock.day, "08:15", "", kWartung30);
        main = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{640, 480});
        main->create();
        // The attendance window hands the focus to the application window on Esc, so one must be
        // set before it is opened.
        gui::SetAppWindow(main.get());
    }
    void TearDown() override {
        // A window left open by the test is closed through its own close event while the main
        // dialog still exists, which also ends a running refresh worker.
        if (AnwListe* w = attendance::lastWindow()) {
            gui::HandleEvent(w, gui::xbeP_Close, {}, {});
            processQtEventsFor();
        }
        // The players installed by tests write into their local variables, which are gone by now,
        // so none may stay installed.
        win::setSoundPlayer({});
        // The global pointer is cleared before the dialog behind it is destroyed.
        gui::SetAppWindow(nullptr);
        main.reset();
        ll::llSetReportsDir({});
        AttendanceTest::TearDown();
    }

    // Without an interval the automatic refresh is off; Value(1) opens the window with the worker
    // running. The caller does not own the returned window, which ends with its close event.
    AnwListe* open(Value interval = {}) {
        AnwListe* w = attendance::AnweLi(attendance::ErzAnwLi(clock.day, Value(true)), clock.day, interval, Value(true));
        processQtEventsFor();
        return w;
    }
    static std::vector<std::string> ids(AnwListe* w) {
        std::vector<std::string> out;
        // Reads the window's row array and not the browse, so rows scrolled out of view are
        // included.
        for (const Value& r : *w->aAnweLi.arr()) out.push_back(xb::alltrim(r.str().substr(0, 4)));
        return out;
    }
    static bool enabled(AnwListe* w, int id) {
        // exist counts from 1 and gives 0 for an unknown id, hence the step back for the index. A
        // missing button reports as not enabled.
        const int pos = w->toolbar->exist(id);
        auto* rec = pos ? VYKsymbolleiste::recordOf(w->toolbar->Symbol[size_t(pos - 1)]) : nullptr;
        return rec && rec->enabled;
    }
    // A caption that holds no text is returned as an empty string, the same as a cleared status
    // line.
    static std::string status(AnwListe* w) { return w->AnwText->caption.isText() ? w->AnwText->caption.str() : ""; }
    // Puts the whole text into the field at once and calls the search with the key that would have
    // come last. Enter looks below the current row, other keys search from the top.
    static void type(AnwListe* w, const std::string& text, int key) {
        w->SleSuch->setData(Value(text));
        attendance::AnL_Suchen(key, w->SleSuch, w->oBrowse, w->aAnweLi);
    }

    // Owned by the fixture and released in TearDown, after the attendance window has been closed.
    std::unique_ptr<gui::XbpDialog> main;
};

TEST_F(Window, OpenedFromTheMainMenuOverTodaysRows) {
    // None of the others is below ANNA in the hierarchy; right 21 at level 2 is what opens the
    // list to everybody when no override is given.
    xb::setPublic("vUserZR", Value(test::rightsOf("ANNA", {{21, '2'}})));
    gui::XbpMenuBar* bar = gui::menuBar(main.get());
    app::Z_HPTMNU(bar);
    const std::string want = llr("ZE02MP05_I");
    const gui::MenuItem* entry = nullptr;
    int number = 0;
    // Menus and items count from 1. The entry is found by the start of its caption, so anything
    // following the text does not matter, and its position is kept because the block expects it.
    for (int m = 1; m <= bar->numItems() && !entry; ++m) {
        gui::XbpMenu* menu = bar->getItem(m)->submenu;
        for (int i = 1; menu && i <= menu->numItems(); ++i)
            if (menu->getItem(i)->caption.rfind(want, 0) == 0) {
                entry = menu->getItem(i);
                number = i;
            }
    }
    // The entry is dereferenced next, so a missing one must end the test here.
    ASSERT_NE(entry, nullptr);
    entry->block(number, {}, nullptr);
    processQtEventsFor();
    AnwListe* w = attendance::lastWindow();
    ASSERT_NE(w, nullptr);
    // The menu opens without an interval: automatic refresh off, 30 seconds.
    EXPECT_FALSE(w->lAANotw);
    EXPECT_EQ(w->nAASek_, 30);
    EXPECT_EQ(w->getTitle(), attendance::anwTitle(clock.day));
    EXPECT_EQ(ids(w), (std::vector<std::string>{"ANNA", "BERT", "CARL", "DORA", "EMIL", "FRED"}));
    gui::XbpBrowse* b = w->oBrowse;
    EXPECT_EQ(b->cellText(1, 1), "ANNA");
    EXPECT_EQ(xb::alltrim(b->cellText(1, 2)), "Berg Anna");
    EXPECT_EQ(b->cellText(1, 3), "41");
    // The third column holds the picture number derived from the status: 41 for ANNA's open
    // booking, 42 for CARL in row 3 and 44 for DORA in row 4.
    EXPECT_EQ(b->cellText(1, 4), "07:30 - ... Montage");
    // The status column leaves out the lead "A : ", which the picture beside it already expresses.
    EXPECT_EQ(b->cellText(3, 3), "42");
    EXPECT_EQ(b->cellText(4, 3), "44");
    EXPECT_EQ(b->cellText(4, 5), "Kur");
    EXPECT_EQ(status(w), llr("IC_ALLEMA"));
    w->widget()->window()->grab().save(QString::fromStdString(shots() + "attendance_window.png"));
}

TEST_F(Window, SearchPerColumnEnterAndApostrophe) {
    AnwListe* w = open();
    gui::XbpBrowse* b = w->oBrowse;
    // The browse's current column decides what the search compares with; column 2 is the name.
    b->setColPos(2);
    type(w, "ma", 'a');
    EXPECT_EQ(attendance::currentRow(b), 2);  // Maier
    // Enter goes on from the row below the cursor: Maier in row 2, then Mann in 3, then Marx in 4,
    // where it stays for want of another match.
    type(w, "ma", gui::xbeK_ENTER);
    EXPECT_EQ(attendance::currentRow(b), 3);  // Mann
    type(w, "ma", gui::xbeK_ENTER);
    EXPECT_EQ(attendance::currentRow(b), 4);  // Marx
    type(w, "ma", gui::xbeK_ENTER);
    EXPECT_EQ(attendance::currentRow(b), 4);  // no wrap
    // Over the picture column the search text is compared with the status lead, so "- :" finds
    // CARL, the one row with that lead.
    b->setColPos(3);
    type(w, "- :", ':');
    EXPECT_EQ(attendance::currentRow(b), 3);
    b->setColPos(1);
    type(w, "em", 'm');
    EXPECT_EQ(attendance::currentRow(b), 5);
    // The absence-note column compares with the start of the row.
    b->setColPos(5);
    type(w, "dora", 'a');
    EXPECT_EQ(attendance::currentRow(b), 4);
    b->setColPos(4);
    // BERT and CARL both start at 08:00. The search begins at the top again although the cursor
    // stands on row 4, so BERT in row 2 is found.
    type(w, "08:00", '0');
    EXPECT_EQ(attendance::currentRow(b), 2);

    test::Boxes boxes;
    // An apostrophe is refused: a box appears, the field is emptied and the cursor stays on the
    // row found before.
    type(w, "o'", '\'');
    processQtEventsFor(50);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("ALNIERL")));
    EXPECT_EQ(w->SleSuch->editBuffer(), "");
    EXPECT_EQ(attendance::currentRow(b), 2);
}

// Typing into the search field keeps the rows in view: where the window has
// room for every row, the one found gets the cursor where it stands; in a
// window of three rows a row below them comes in at the bottom edge.
TEST_F(Window, TheRowFoundKeepsTheRowsAboveItInView) {
    AnwListe* w = open();
    gui::XbpBrowse* b = w->oBrowse;
    ASSERT_GE(b->rowCount(), 6) << "the window has room for every row";
    b->setColPos(2);
    // Sends real key strokes to the field's widget, so the whole path from the keyboard to the
    // search is run, unlike the helper type. The strokes end up in the program's queue, which is
    // emptied before anything is checked.
    auto typeKeys = [&](const char* keys) {
        gui::SetAppFocus(w->SleSuch);
        processQtEventsFor(20);
        QTest::keyClicks(w->SleSuch->widget(), keys);
        runUntil([&] { return gui::pendingAppEvents() == 0; }, 500);
        processQtEventsFor(20);
    };
    typeKeys("marx");
    EXPECT_EQ(attendance::currentRow(b), 4);
    EXPECT_EQ(b->rowPos(), 4) << "the row found stays in its place";
    EXPECT_EQ(b->shownRows(), 6);
    EXPECT_EQ(b->cellText(1, 1), "ANNA") << "the rows above it stay in view";

    const gui::Size big = w->currentSize();
    // The height of one row is estimated from the browse; the lower bound of 1 keeps the division
    // valid.
    const int rowH = b->widget()->height() / std::max(1, b->rowCount());
    // The minimum size is lowered first so that it does not hold the window above the height set
    // next.
    w->setMinSize({100, 60});
    // Takes away the height of all but three rows: with a row count of 10 the window loses seven
    // row heights.
    w->setSize({big.w, big.h - (b->rowCount() - 3) * rowH});
    // The new size reaches the browse through events, so the test waits for the smaller row count
    // instead of reading it at once.
    ASSERT_TRUE(runUntil([&] { return b->rowCount() < 5; }, 2000)) << b->rowCount();
    const int fit = b->rowCount();
    typeKeys("ende");
    EXPECT_EQ(attendance::currentRow(b), 5);
    EXPECT_EQ(b->rowPos(), std::min(fit, 5)) << "it comes in at the bottom edge";
    EXPECT_EQ(b->cellText(b->rowPos(), 1), "EMIL");
}

TEST_F(Window, FiltersKeysAndRefresh) {
    AnwListe* w = open();
    // Function keys have consecutive codes, so F1 plus 1 is F2; F3 and F8 are formed the same way.
    attendance::Anl_TA(w, gui::xbeK_F1 + 1);  // F2
    EXPECT_EQ(ids(w), (std::vector<std::string>{"ANNA", "BERT", "EMIL", "FRED"}));
    EXPECT_EQ(status(w), llr("ANNURANWMA"));
    // Once a filter has narrowed the list, the three narrowing buttons are off until a refresh, so
    // filters cannot be stacked on each other.
    for (int id : {attendance::kBtnPresent, attendance::kBtnAbsent, attendance::kBtnRestrict})
        EXPECT_FALSE(enabled(w, id)) << id;
    // Disabled: F3 does nothing.
    attendance::Anl_TA(w, gui::xbeK_F1 + 2);
    EXPECT_EQ(ids(w).size(), 4u);

    // The refresh brings every row back and enables the buttons again.
    std::vector<std::string> played;
    // Collects the file names in place of playing them, which makes the number of sounds
    // countable.
    win::setSoundPlayer([&](const std::string& f) { played.push_back(f); });
    c_ExeP = std::string(PYX_SOURCE_DIR) + "/resources/sounds/";
    attendance::Anl_TA(w, attendance::kRefreshKey);
    EXPECT_EQ(ids(w).size(), 6u);
    EXPECT_EQ(status(w), llr("IC_ALLEMA"));
    for (int id : {attendance::kBtnPresent, attendance::kBtnAbsent, attendance::kBtnRestrict})
        EXPECT_TRUE(enabled(w, id)) << id;
    // Going back from four rows to six is a change and plays one sound. The refresh after it finds
    // equal rows and adds none.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_NE(played[0].find("VYK1.wav"), std::string::npos);
    // Unchanged rows: no sound.
    attendance::Anl_TA(w, attendance::kRefreshKey);
    EXPECT_EQ(played.size(), 1u);

    // F3: the absent only; a filter that leaves nothing keeps everything.
    attendance::Anl_TA(w, gui::xbeK_F1 + 2);
    EXPECT_EQ(ids(w), (std::vector<std::string>{"CARL", "DORA"}));
    attendance::Anl_TA(w, attendance::kRefreshKey);
    {
        test::Boxes boxes;
        // The clock moves on before the refresh so that the bookings from 13:00 made below lie in
        // the past.
        clock.at(23, 0);
        dbe::DBSELECTAREA("ZE");
        // Everybody present: the absent-only filter has nothing to show.
        book(9, clock.day, "13:00", "", kMontage);
        book(10, clock.day, "13:00", "", kMontage);
        attendance::Anl_TA(w, attendance::kRefreshKey);
        const std::string before = status(w);
        // With CARL and DORA clocked in nobody is absent. The filter reports this in a box and
        // leaves rows, status text and buttons as they were.
        attendance::Anl_TA(w, gui::xbeK_F1 + 2);
        processQtEventsFor(50);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("ANLIKABWFI_I")));
        EXPECT_EQ(ids(w).size(), 6u);
        EXPECT_EQ(status(w), before);
        EXPECT_TRUE(enabled(w, attendance::kBtnAbsent));
    }

    // Switching the automatic refresh: the interval text, then empty.
    w->toolbar->Activate(attendance::kBtnRefresh);
    EXPECT_TRUE(w->lAANotw);
    EXPECT_EQ(status(w), llr("ALWIRDALLE") + " 30 " + llr("ALSEKAKTUA"));
    EXPECT_TRUE(w->oThAA->active());
    w->toolbar->Activate(attendance::kBtnRefresh);
    EXPECT_FALSE(w->lAANotw);
    EXPECT_EQ(status(w), "");
    // Switching off must also let the worker end, not just clear the flag; this waits a limited
    // time for it.
    EXPECT_TRUE(w->oThAA->synchronize(500));

    // Esc leaves the window open and the focus goes to the main window.
    attendance::Anl_TA(w, gui::xbeK_ESC);
    EXPECT_TRUE(gui::isLive(w));
    // Called without an argument, SetAppFocus returns the window that has the focus.
    EXPECT_EQ(gui::SetAppFocus(), main.get());

    // After midnight the refresh shows the new day.
    clock.day = ymd(2024, 6, 13);
    clock.at(0, 5);
    attendance::Anl_TA(w, attendance::kRefreshKey);
    // The window takes the day from the clock at each refresh and not from its opening, so date
    // and title move on together.
    EXPECT_EQ(w->datum, clock.day);
    EXPECT_EQ(w->getTitle(), attendance::anwTitle(clock.day));
    EXPECT_NE(w->getTitle().find(xb::dtoc(clock.day)), std::string::npos);
    // ANNA's booking of the 12th is still open but belongs to the old day, so the new day starts
    // without a status.
    EXPECT_EQ(attendance::rowPart(xb::Value((*w->aAnweLi.arr())[0]).str(), 32), "-");
}

TEST_F(Window, ClosingStoresPlacementAndStopsTheWorker) {
    AnwListe* w = open(Value(1));
    EXPECT_TRUE(w->lAANotw);
    // A shared copy keeps the thread object alive after the window is gone, so its state can still
    // be asked.
    std::shared_ptr<VykThread> th = w->oThAA;
    EXPECT_TRUE(runUntil([&] { return w->refreshes >= 1; }));
    gui::HandleEvent(w, gui::xbeP_Close, {}, {});
    // Checked straight after the close event without waiting: the close itself has to see the
    // worker ended.
    EXPECT_FALSE(th->active());
    // A key posted after the close reaches nothing.
    gui::PostAppEvent(gui::xbeP_Keyboard, Value(attendance::kRefreshKey), {}, w);
    processQtEventsFor(20);
    // The condition never holds, so this simply handles queued events for 50 milliseconds.
    runUntil([] { return false; }, 50);
    EXPECT_EQ(attendance::lastWindow(), nullptr);
    Value widths;
    ASSERT_TRUE(xb::getVariable("u_AnL_SpBr", widths));
    EXPECT_EQ(widths.arr()->size(), 5u);
    Value pos;
    ASSERT_TRUE(xb::getVariable("u_AnL_Pos", pos));
    EXPECT_TRUE((*pos.arr())[0].isNum());
}

TEST_F(Window, AnotherProcessClocksInAndTheNextRunShowsIt) {
    std::vector<std::string> played;
    win::setSoundPlayer([&](const std::string& f) { played.push_back(f); });
    c_ExeP = std::string(PYX_SOURCE_DIR) + "/resources/sounds/";
    AnwListe* w = open(Value(1));
    // One worker run must be over before the booking is made; otherwise the first refresh could
    // already contain it and there would be no change to detect.
    ASSERT_TRUE(runUntil([&] { return w->refreshes >= 1; }));
    EXPECT_EQ(attendance::rowPart(xb::Value((*w->aAnweLi.arr())[3]).str(), 32, 1), "-");  // DORA
    const int seen = w->refreshes;
    const std::string file = dir;
    // The booking is made in a child process, so the window can learn of it only through the table
    // files and not through shared memory.
    test::ChildHolder other([file, this] {
        int a = 0;
        // The table is opened under an alias of its own; a result of zero or less means it could
        // not be opened and the child reports failure.
        if (ZE_USE(true, {.cBase = "2024", .nArea = &a, .cAlias = std::string("BZE")}) <= 0) return false;
        // The blank second time leaves the booking open, which turns DORA's status from "-" to
        // "A".
        TimeBookingParts p{Value(UCod(10)), Value(clock.day), Value("09:55"), Value("  "), Value(kMontage)};
        const bool ok = ERZEUGZE(0) && ZE_WRREC(true, p);
        // The record is written out before the lock is released, so whoever gets the lock next
        // sees the complete booking.
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        return ok;
    });
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(runUntil([&] {
        // Both parts are needed: a run later than the one noted, and DORA's row changed in it.
        return w->refreshes > seen &&
               attendance::rowPart(xb::Value((*w->aAnweLi.arr())[3]).str(), 32, 1) == "A";
    }));
    // Several runs may pass while waiting, but just the one that brought a change plays the sound.
    EXPECT_EQ(played.size(), 1u);
}

// One restriction: choice 1 filters by cost centre, choice 2 by employer number. Text is read as a
// leading number, so "12abc" means 12 and " 30" means 30, while "-3", "abc" and an empty text
// restrict nothing.
struct RestrictCase {
    int choice;
    const char* text;
    std::vector<std::string> ids;
};

TEST_F(Window, RestrictionByCostCentreAndEmployer) {
    AnwListe* w = open();
    const std::vector<std::string> all = ids(w);
    // ANNA Montage (12), BERT "Wartung" of 12, FRED "Wartung" of 30, EMIL
    // "Wartung, Pressen" (30); CARL left, DORA absent.
    const RestrictCase cases[] = {
        {1, "12abc", {"ANNA", "BERT"}},
        {1, " 30", {"EMIL", "FRED"}},
        {1, "-3", all},
        {1, "abc", all},
        {1, "", all},
        {2, " 2", {"BERT", "CARL", "EMIL"}},
        {2, "1", {"ANNA", "DORA"}},
    };
    for (const RestrictCase& c : cases) {
        // Each case starts from the full list, because a restriction works on the rows shown at
        // the moment.
        attendance::Anl_TA(w, attendance::kRefreshKey);
        ASSERT_EQ(ids(w), all);
        // Switches the buttons on explicitly, so the check below sees the effect of this case and
        // not a state left by the one before.
        attendance::ANL1BTNS(w, true);
        const bool narrowed = attendance::Krit1sch(w, c.choice, c.text);
        EXPECT_EQ(ids(w), c.ids) << c.choice << " '" << c.text << "'";
        // True is expected exactly when rows were dropped; input that restricts nothing returns
        // false and keeps the buttons enabled.
        EXPECT_EQ(narrowed, c.ids != all) << c.text;
        EXPECT_EQ(enabled(w, attendance::kBtnPresent), !narrowed) << c.text;
        *w->aAnweLi.arr() = xb::Array();  // the next refresh finds a change
    }
    attendance::Anl_TA(w, attendance::kRefreshKey);
    EXPECT_EQ(status(w), llr("IC_ALLEMA"));
    attendance::Krit1sch(w, 2, "2");
    EXPECT_EQ(status(w), " " + llr("ANLIA2FT_I") + " 2 " + llr("ANLIBFT_I"));
    // Nothing left: the box and every row back.
    attendance::Anl_TA(w, attendance::kRefreshKey);
    attendance::Anl_TA(w, attendance::kRefreshKey);
    test::Boxes boxes;
    // No subject has cost centre 99, so nobody would remain: a box is shown and the full list
    // stays.
    EXPECT_FALSE(attendance::Krit1sch(w, 1, "99"));
    processQtEventsFor(50);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("ANLIEINSDT") + "!"));
    EXPECT_EQ(ids(w), all);
    // The lookups behind the restriction open tables, and none of them may stay open afterwards.
    EXPECT_FALSE(ownAreasOpen());
}

TEST_F(Window, RestrictionDialogFromF8) {
    AnwListe* w = open();
    attendance::Anl_TA(w, gui::xbeK_F1 + 7);  // F8
    processQtEventsFor();
    attendance::WahlEinsch* d = attendance::shownRestriction();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getTitle(), llr("ANLIEINS_FT"));
    // The dialog starts with the cost centre chosen, and just the field of the current choice
    // accepts input.
    EXPECT_TRUE(d->SLEProjK->isEnabled());
    EXPECT_FALSE(d->SLEDgNum->isEnabled());
    d->widget()->window()->grab().save(QString::fromStdString(shots() + "attendance_restriction.png"));
    // This value is left behind on purpose: were it used after switching to the employer number,
    // the result would be ANNA and BERT instead of ANNA and DORA.
    d->SLEProjK->setData(Value("12"));
    d->RbDgNum->setData(true);
    // setData only sets the state of the radio button, so the slot that switches the choice and
    // the fields is called by hand.
    d->RbDgNum->selected(Value(true), {}, d->RbDgNum);
    EXPECT_EQ(d->nAuswahl, 2);
    EXPECT_FALSE(d->SLEProjK->isEnabled());
    EXPECT_TRUE(d->SLEDgNum->isEnabled());
    d->SLEDgNum->setData(Value("1"));
    d->BtnOK->activate({}, {}, d->BtnOK);
    // The dialog closes through queued events, so the rows are compared only after it has gone.
    ASSERT_TRUE(runUntil([] { return attendance::shownRestriction() == nullptr; }));
    // Only the employer-number field was read.
    EXPECT_EQ(ids(w), (std::vector<std::string>{"ANNA", "DORA"}));
    EXPECT_FALSE(enabled(w, attendance::kBtnRestrict));
}

// Enter typed in the dialog's field takes the choice as OK does.
TEST_F(Window, EnterInTheRestrictionFieldRestrictsTheList) {
    AnwListe* w = open();
    attendance::Anl_TA(w, gui::xbeK_F1 + 7);  // F8
    processQtEventsFor();
    attendance::WahlEinsch* d = attendance::shownRestriction();
    ASSERT_NE(d, nullptr);
    d->RbDgNum->setData(true);
    d->RbDgNum->selected(Value(true), {}, d->RbDgNum);
    d->SLEDgNum->setData(Value("1"));
    // The focus has to be in the field first, as the key stroke below is sent to its widget and
    // must take the way of real typing.
    gui::SetAppFocus(d->SLEDgNum);
    processQtEventsFor();
    QTest::keyClick(d->SLEDgNum->widget(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([] { return attendance::shownRestriction() == nullptr; }));
    EXPECT_EQ(ids(w), (std::vector<std::string>{"ANNA", "DORA"}));
}

TEST_F(Window, PrintsTheShownRowsToPdf) {
    AnwListe* w = open();
    attendance::Anl_TA(w, gui::xbeK_F1 + 2);  // absent only
    const std::string pdfDir = dir + "pdf/";
    fs::create_directories(pdfDir);
    // The robot must exist before printing starts, since it answers the dialogs that come up
    // during the call and collects the files produced.
    test::Robot robot(pdfDir);
    robot.destination = 1;
    robot.answers = {1};
    w->toolbar->Activate(attendance::kBtnPrint);
    ASSERT_EQ(robot.pdfs.size(), 1u);
    const std::string text = ll::test::pdfText(robot.pdfs[0]);
    EXPECT_NE(text.find("CARL Mann Carl"), std::string::npos) << text;
    EXPECT_NE(text.find("DORA Marx Dora"), std::string::npos) << text;
    // The search is for id and surname together, because the id ANNA alone does appear in the
    // print, next to the date.
    EXPECT_EQ(text.find("ANNA Berg"), std::string::npos) << text;
    EXPECT_NE(text.find(llr("ANLIFT_I")), std::string::npos) << text;
    // The picture column must not reach the paper as the name of its file.
    EXPECT_EQ(text.find("St14Anwe.bmp"), std::string::npos) << text;
    EXPECT_NE(text.find("ANNA " + xb::dtoc(clock.day)), std::string::npos) << text;
    // The columns line up: the status starts in one column on both rows.
    const size_t c1 = text.find("CARL"), c2 = text.find("DORA");
    const size_t s1 = text.find("- :", c1), s2 = text.find('-', c2 + 20);
    // The distance from the preceding line break is the column within the line, so equal distances
    // mean both statuses start at the same place.
    EXPECT_EQ(s1 - text.rfind('\n', s1), s2 - text.rfind('\n', s2)) << text;
    // Turns the first page into an image for viewing. The result is not checked, so a missing
    // converter does not fail the test.
    std::system(("pdftoppm -png -r 60 -f 1 -l 1 '" + robot.pdfs[0] + "' '" + shots() + "attendance_print'").c_str());
}

}  // namespace
}  // namespace pyx
