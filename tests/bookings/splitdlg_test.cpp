// The split dialog and its part dialog offscreen, driven while the split
// dialog's own loop runs: what they show, where they open, what a cancel
// keeps, and a split entered through the part dialog down to the stored
// bookings.
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "bookings/split.h"
#include "bookings/splitpart.h"
#include "bookings/subjectsle.h"
#include "dialogs/browsecols.h"
#include "platform/gui/constants.h"
#include "platform/gui/msgbox.h"
#include "platform/xbase/rtl.h"
#include "support/bookings_env.h"
#include "support/script.h"
#include "tables/prompt.h"
#include "ui/validators.h"
#include "ui/vykbrowse.h"

namespace pyx {
namespace {

using test::ymd;

// A message box up pauses the steps (the Boxes answer it).
using Script = test::BoxPausedScript;

ZeitBuTeilen* split() { return shownSplitDialog(); }
Teilbuchung* part() { return shownSplitPartDialog(); }

// Turns an action on the split dialog into a script step. While the dialog is not up the step
// returns false, which leaves it to be tried again; once it is up the action runs a single time.
// The action is captured by copy, because the step runs long after this call has returned.
Script::Step onSplit(std::function<void(ZeitBuTeilen*)> f) {
    return [f] {
        if (!split()) return false;
        f(split());
        return true;
    };
}
// The same for the part dialog. After an OK that leads to another part the following step may meet
// a part dialog again, so such a step should check which part it has before it.
Script::Step onPart(std::function<void(Teilbuchung*)> f) {
    return [f] {
        if (!part()) return false;
        f(part());
        return true;
    };
}
// Goes through a real mouse click on the Qt widget, so the button's own handling is tested along
// with the action behind it.
void press(gui::XbpPushButton* b) { QTest::mouseClick(static_cast<QPushButton*>(b->widget()), Qt::LeftButton); }

// Takes the whole window, not just the given control. The pictures are for looking at; no test
// compares them.
void shot(gui::XbpWindow* w, const std::string& file) {
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    w->widget()->window()->grab().save(QString::fromStdString(out + "/" + file));
}

// Each test starts with one booking of the clock's day, 08:00 to 12:00 on subject 1, and with the
// public variables in which the dialog keeps place, size and column widths between calls.
class SplitDialog : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        openUD();
        openBZ({{1, "Projekt X"}, {2, "Projekt Y"}});
        openZE();
        for (const char* n : {"u_ZBT_uD", "u_ZBT_uE", "u_ZBT_uB"}) xb::declarePublic(n, xb::Value(false));
        // Declared without a value, which means nothing stored yet: the dialog then has to choose
        // its own place and size.
        for (const char* n : {"u_ZBT_Pos", "u_ZBT_Gr"}) xb::declarePublic(n, xb::Value());
        // One width for each of the six columns of the parts list; the first test expects them
        // back unchanged.
        xb::declarePublic("u_ZBT_SpBr", widths({38, 38, 180, 44, 30, 256}));
        xb::declarePublic("nPrjBVS", xb::Value(9));
        // Rights for Anna, whose booking all the tests here split.
        xb::declarePublic("vUserZR", xb::Value(test::rightsOf("ANNA", {{11, '3'}, {42, '3'}}, '3')));
        rec = book(7, clock.day, "08:00", "12:00", 1);
    }
    static xb::Value widths(std::vector<int> w) {
        xb::Array a;
        for (int x : w) a.push_back(xb::Value(x));
        return xb::Value::array(std::move(a));
    }
    // The script has to be set up before ZBuTeilen is called, since that call runs the dialog's
    // loop and returns only when the dialog has ended. Areas are prepared as a caller would leave
    // them: user on Anna, BZ on subject 1, ZE on the booking.
    void run(std::vector<Script::Step> steps, test::Boxes* boxes = nullptr, xb::Date day = {}) {
        std::unique_ptr<test::Boxes> own;
        // A test that does not care about message boxes gets this one, so that no box stops the
        // script for good.
        if (!boxes) own = std::make_unique<test::Boxes>();
        Script script(std::move(steps));
        onUser("ANNA");
        dbe::DBSELECTAREA("BZ");
        dbe::ordSetFocus(1);
        dbe::DBSEEK(xb::Value(1.0), false);
        dbe::DBSELECTAREA("ZE");
        dbe::DBGOTO(rec);
        int bi = 0;
        ZBuTeilen(nullptr, nullptr, xb::Value(false), xb::Value("ZE"), xb::Value("BZ"), xb::Value("UD"), bi);
        // A dialog that closes too early would otherwise let the expectations in the remaining
        // steps drop out unnoticed.
        EXPECT_TRUE(script.done()) << "the dialog ended before the script";
        EXPECT_EQ(split(), nullptr);
    }
    // Lists the records in file order as "08:00-12:00 1". It leaves ZE selected with the pointer
    // on its last record; run() sets both anew.
    std::vector<std::string> bookings() {
        std::vector<std::string> out;
        dbe::DBSELECTAREA("ZE");
        for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
            dbe::DBGOTO(r);
            out.push_back(ZBuAnfZAn() + "-" + ZBuEndZAn() + " " + std::to_string(int(ZBUBEZNR())));
        }
        return out;
    }
    // The booking to be split. A test may point it to another one before it calls run().
    int64_t rec = 0;
};

// The first step reads what is shown and resizes, the second looks at the layout after the resize,
// the third cancels. A cancel stores the dialog's place and size, but leaves the booking alone.
TEST_F(SplitDialog, ShowsTheBookingAndCancelKeepsPlaceSizeAndWidths) {
    std::string title, subtitle;
    std::vector<int> cols;
    gui::Size size;
    run({onSplit([&](ZeitBuTeilen* d) {
             title = d->Titel->caption.str();
             subtitle = d->Subtitel->editBuffer();
             cols = BroGetColWidth(d->parts);
             size = d->currentSize();
             EXPECT_EQ(d->getTitle(), llr("BUTEILEN"));
             EXPECT_EQ(gui::SetAppFocus(), d->parts);
             ASSERT_EQ(d->list.rows.size(), 1u);
             std::string s, e, dur, pct;
             // The list opens with one row that has only a start: end and duration are empty and
             // the percentage is 0. This is the row that counts as untouched.
             LIESZBTARDS(d->list.rows, 1, &s, &e, nullptr, &dur, &pct, nullptr, nullptr, nullptr);
             EXPECT_EQ(s + "|" + e + "|" + dur + "|" + pct, "08:00|     ||  0");
             // Smaller than allowed, so the dialog must stop at 540 by 320. The size set
             // afterwards, 640 by 360, lies above that limit and is the one expected in u_ZBT_Gr.
             d->setSize({300, 200});
             EXPECT_GE(d->currentSize().w, 540);
             EXPECT_GE(d->currentSize().h, 320);
             d->setSize({640, 360});
         }),
         onSplit([&](ZeitBuTeilen* d) {
             shot(d, "split_dialog.png");
             // The band's right edge, its x plus its width, must meet the right edge of the
             // drawing area.
             const gui::Point band = d->TitelHg->currentPos();
             EXPECT_EQ(band.x + d->TitelHg->currentSize().w, d->drawingArea()->currentSize().w)
                 << "the title band follows the window";
         }),
         onSplit([](ZeitBuTeilen* d) { press(d->BtnCancel); })});
    EXPECT_EQ(title, "08:00 - 12:00 Projekt X 4:00");
    // The wording for today, because the booking lies on the clock's day. Another day gets BUTVOM
    // in its place.
    EXPECT_EQ(subtitle, llr("BUTDIESE") + " " + llr("BUTVONHEUTE") + " " + vykDOW(clock.day) + " " + llr("BUTDEM") +
                            " " + xb::dtoc(clock.day) + " " + llr("BUTENTSPR"));
    EXPECT_EQ(cols, (std::vector<int>{38, 38, 180, 44, 30, 256}));
    EXPECT_GE(size.w, 540);
    EXPECT_GE(size.h, 320);
    xb::Value gr, pos;
    xb::getPublic("u_ZBT_Gr", gr);
    xb::getPublic("u_ZBT_Pos", pos);
    // Checked with ASSERT, as the next line reaches into the array.
    ASSERT_TRUE(gr.isArray());
    EXPECT_EQ((*gr.arr())[0].num(), 640);
    EXPECT_TRUE(pos.isArray());
    EXPECT_EQ(bookings(), std::vector<std::string>{"08:00-12:00 1"});
    EXPECT_TRUE(dbe::DBRLOCKLIST().arr()->empty()) << "the cancel released the booking";
}

// Without a stored place the dialog opens in the middle of the screen at the
// size it has once its controls are enclosed.
TEST_F(SplitDialog, OpensCentredOnTheScreenWithoutAStoredPlace) {
    gui::Point at, middle;
    run({onSplit([&](ZeitBuTeilen* d) {
             const gui::Size screen = gui::AppDesktop()->currentSize(), s = d->currentSize();
             at = d->currentPos();
             // Worked out from the size the open dialog really has, not from a fixed one. A dialog
             // 640 wide on a screen 1024 wide would have to stand at (1024 - 640) / 2 = 192.
             middle = {(screen.w - s.w) / 2, (screen.h - s.h) / 2};
         }),
         onSplit([](ZeitBuTeilen* d) { press(d->BtnCancel); })});
    EXPECT_EQ(at.x, middle.x);
    EXPECT_EQ(at.y, middle.y);
}

// Two refusals follow the subtitle check: a booking still without an end, and one that ends at
// 09:00 where it starts. Neither has time that could be divided.
TEST_F(SplitDialog, AnotherDayShowsVomAndAnOpenOrEmptyBookingDoesNotOpen) {
    dbe::DBSELECTAREA("ZE");
    rec = book(7, ymd(2024, 6, 10), "09:00", "11:00", 1);
    std::string subtitle;
    run({onSplit([&](ZeitBuTeilen* d) { subtitle = d->Subtitel->editBuffer(); }),
         onSplit([](ZeitBuTeilen* d) { press(d->BtnCancel); })});
    // Finding the text at position 0 makes this a comparison of the beginning only; the date and
    // the words after it are not looked at.
    EXPECT_EQ(subtitle.rfind(llr("BUTDIESE") + " " + llr("BUTVOM") + " " + vykDOW(ymd(2024, 6, 10)), 0), 0u);

    for (const char* end : {"", "09:00"}) {
        rec = book(7, ymd(2024, 6, 11), "09:00", end, 1);
        test::Boxes boxes;
        // Without steps nothing could close a dialog, so ZBuTeilen has to come back by itself
        // after its message.
        run({});
        ASSERT_EQ(boxes.seen.size(), 1u) << end;
        EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("BUTEILEN")));
        EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("BUTVOLLST")));
    }
}

// The way a user goes: a row is opened, the part dialog takes the first part, offers the next one
// from 09:30, and the split dialog stores both. Along the way the part dialog's duration check is
// run with a value too long, one of zero and one that fits.
TEST_F(SplitDialog, PartsEnteredThroughThePartDialogAreStoredByCtrlS) {
    int beeps = 0;
    setValidatorBeep([&] { ++beeps; });
    gui::Point splitTopLeft, partTopLeft;
    std::string clamped, tiny, percent;
    // A stored place does two jobs here: the split dialog has a given position, and the end of the
    // test can see that saving does not overwrite it.
    xb::setPublic("u_ZBT_Pos", xb::Value::array({xb::Value(11), xb::Value(220)}));
    run({onSplit([](ZeitBuTeilen* d) { d->parts->itemSelected({}, {}, d->parts); }),
         onPart([&](Teilbuchung* p) {
             // Frame geometry includes the window borders, so both corners are measured alike. The
             // part dialog is expected 100 to the right of and 180 below the split dialog.
             const QRect s = split()->widget()->window()->frameGeometry();
             const QRect q = p->widget()->window()->frameGeometry();
             splitTopLeft = {s.left(), s.top()};
             partTopLeft = {q.left(), q.top()};
             EXPECT_EQ(gui::SetAppFocus(), p->Betreff);
             EXPECT_EQ(p->Restzeit->caption.str(), "( " + llr("BUTRESTZ") + ": 4:00 )");
             // Too long a duration becomes the remaining time, with a beep.
             p->Dauer->setData(xb::Value("05:00"));
             // Marks the value as entered, as setData alone does not stand for typing.
             p->Dauer->changed = true;
             ZBTChkD(p, p->Dauer, p->cBuD, p->cRestD, p->Prozent);
             // Five hours do not fit into the four that remain. Duration, end and percentage are
             // all brought in line: 4:00, 08:00 + 4:00 = 12:00, and 100.
             clamped = xb::alltrim(p->Dauer->editBuffer()) + "|" + p->bisZ->editBuffer() + "|" + p->Prozent->editBuffer();
             p->Dauer->setData(xb::Value("00:00"));
             ZBTChkD(p, p->Dauer, p->cBuD, p->cRestD, p->Prozent);
             // A duration of zero is raised to one minute. Only the last three characters are
             // compared later, so the way the hour is written does not matter.
             tiny = xb::alltrim(p->Dauer->editBuffer());
             p->Dauer->setData(xb::Value("01:30"));
             ZBTChkD(p, p->Dauer, p->cBuD, p->cRestD, p->Prozent);
             // An hour and a half from 08:00 ends at 09:30. The share is 90 of 240 minutes, 37.5,
             // shown as 38.
             percent = p->bisZ->editBuffer() + "|" + p->Prozent->editBuffer();
             EXPECT_EQ(gui::SetAppFocus(), p->BuInfoTxt) << "the booking info comes next";
             p->BuInfoTxt->setData(xb::Value("Angebot"));
             shot(p, "split_part_dialog.png");
             press(p->BtnOK);
         }),
         onPart([](Teilbuchung* p) {
             EXPECT_EQ(p->vonZ->editBuffer(), "09:30");
             dbe::WorkArea* bz = dbe::workspace().findAlias("BZ");
             // Moves the subject table to the second project and lets the field load from it, in
             // place of a choice in the list.
             bz->goTo(2);
             p->Betreff->setData();
             // Key code 19 is Ctrl+S. No end was entered, so the part is taken up to the end of
             // the booking, 12:00, and no further part is offered.
             ZBT1_TA(p, 19);
         }),
         [] { return part() == nullptr; },
         onSplit([](ZeitBuTeilen* d) {
             EXPECT_EQ(d->list.rows.size(), 2u);
             shot(d, "split_dialog_parts.png");
             // Ctrl+S in the parts list stores the split and ends the dialog.
             ZBT_Brw_TA(d, d->parts, 19);
         })});
    // The beep counts into a local variable, so it is taken out again here.
    setValidatorBeep({});
    EXPECT_EQ(partTopLeft.x - splitTopLeft.x, 100);
    EXPECT_EQ(partTopLeft.y - splitTopLeft.y, 180);
    EXPECT_EQ(clamped, "4:00|12:00|100");
    EXPECT_GE(beeps, 2);
    EXPECT_EQ(tiny.substr(tiny.size() - 3), ":01");
    EXPECT_EQ(percent, "09:30|38");
    EXPECT_EQ(bookings(), (std::vector<std::string>{"08:00-09:30 1", "09:30-12:00 2"}));
    xb::Value pos;
    xb::getPublic("u_ZBT_Pos", pos);
    EXPECT_EQ((*pos.arr())[0].num(), 11) << "a save keeps the place stored before";
}

// Enter on the part dialog's focused OK takes the part, Esc closes the part
// dialog and then the split dialog, which stores nothing.
TEST_F(SplitDialog, EnterAndEscPressTheButtonsOfThePartAndTheSplitDialog) {
    // Set when a wait gave up. The steps after it then pass without testing or just close the
    // dialog, so a key without effect ends in a failed test instead of an endless loop.
    bool stuck = false;
    int ticks = 0;
    // Context of the timer started in the last step. Once the guard is destroyed the timer can no
    // longer fire, and so cannot touch variables of a finished test.
    QObject guard;
    auto keyTo = [](gui::XbpWindow* d, Qt::Key k) {
        // Keys go to the widget with the focus, as from a keyboard; the dialog itself gets them
        // only when nothing has the focus.
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : d->widget(), k);
    };
    // Waits for cond; after a second it gives up and closes what is open.
    auto waitFor = [&](std::function<bool()> cond) -> Script::Step {
        return [&stuck, &ticks, cond] {
            if (cond()) {
                // The counter is shared by all waits, so it is set back on success as well as on
                // giving up.
                ticks = 0;
                return true;
            }
            if (++ticks < 50) return false;
            stuck = true;
            ticks = 0;
            // The part dialog goes first, since it lies over the split dialog. The step then
            // returns true so that the script moves on.
            if (part()) gui::PostAppEvent(gui::xbeP_Close, {}, {}, part());
            else if (split()) press(split()->BtnCancel);
            return true;
        };
    };
    run({onSplit([](ZeitBuTeilen* d) { d->parts->itemSelected({}, {}, d->parts); }),
         onPart([&](Teilbuchung* p) {
             p->Dauer->setData(xb::Value("01:30"));
             p->Dauer->changed = true;
             ZBTChkD(p, p->Dauer, p->cBuD, p->cRestD, p->Prozent);
             // OK needs the focus, because Return is sent to the focused widget.
             gui::SetAppFocus(p->BtnOK);
             keyTo(p, Qt::Key_Return);
         }),
         waitFor([] { return part() && part()->vonZ->editBuffer() == "09:30"; }),
         [&] {
             if (stuck) return true;
             if (!part()) return false;
             // Esc while the second part is offered: only that one is given up, the first stays in
             // the list.
             keyTo(part(), Qt::Key_Escape);
             return true;
         },
         waitFor([] { return part() == nullptr; }),
         onSplit([&](ZeitBuTeilen* d) {
             if (stuck) {
                 press(d->BtnCancel);
                 return;
             }
             std::string s, e;
             LIESZBTARDS(d->list.rows, 1, &s, &e, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
             EXPECT_EQ(s + "-" + e, "08:00-09:30") << "the part taken by Enter";
             keyTo(d, Qt::Key_Escape);
             // After this Esc no step is left that could notice a dialog still open. The timer
             // does it: 1.5 seconds later it closes the split dialog and marks the test as stuck.
             QTimer::singleShot(1500, &guard, [&stuck] {
                 if (!split()) return;
                 stuck = true;
                 press(split()->BtnCancel);
             });
         })});
    EXPECT_FALSE(stuck) << "a key left a dialog open";
    // The part taken into the list is lost with the cancel; the file still has the whole booking.
    EXPECT_EQ(bookings(), std::vector<std::string>{"08:00-12:00 1"});
}

// The clock of a lock or append that has to wait: runs the hook at the
// first wait only.
class WaitHookClock : public test::BkClock {
public:
    // Does not really wait. The hook is moved out and cleared before it is called, because a
    // moved-from function has no defined content, and because a wait inside the hook would
    // otherwise start it again.
    void sleepHundredths(int) override {
        if (!onFirstWait) return;
        auto f = std::move(onFirstWait);
        onFirstWait = {};
        f();
    }
    std::function<void()> onFirstWait;
};

// Another workstation: holds the place of the last part's record, and when
// told takes the lock of the whole file, until told to end.
class OtherWorkstation {
public:
    // Parent and child separate here. The parent returns with the child's number; the child never
    // leaves the constructor and ends only through _exit. If a pipe or the fork fails, pid_ stays
    // negative and ready() gives false.
    OtherWorkstation(std::string file, int64_t recno) {
        if (pipe(ask_) != 0 || pipe(answer_) != 0) return;
        pid_ = fork();
        if (pid_ != 0) return;
        bool ok = false;
        try {
            // Areas taken over from the parent are closed and the file is opened anew, so that the
            // lock belongs to this process.
            dbe::DBCLOSEALL();
            dbe::DBUSEAREA(true, "", file, "HOLD", true, false);
            ok = dbe::DBRLOCK(recno);
        } catch (...) {
        }
        // Answers first and then waits for an order: the first answer is about the record lock,
        // the next about the file lock. Each answer must be read once, so ready() has to come
        // before takeTheFile().
        for (;;) {
            (void)!write(answer_[1], ok ? "1" : "0", 1);
            char c = 0;
            // Only 'F' keeps the child running. Another character, or a pipe that is closed, ends
            // it.
            if (read(ask_[0], &c, 1) != 1 || c != 'F') ::_exit(0);
            ok = dbe::FLOCK();
        }
    }
    // Sends an order other than 'F' and collects the child, so no process outlives the test.
    ~OtherWorkstation() {
        if (pid_ <= 0) return;
        (void)!write(ask_[1], "x", 1);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool ready() { return reply(); }
    bool takeTheFile() {
        (void)!write(ask_[1], "F", 1);
        return reply();
    }

private:
    // Waits until the child has answered. Without a child, with a closed pipe or when the lock was
    // not obtained the result is false.
    bool reply() {
        char c = 0;
        return pid_ > 0 && read(answer_[0], &c, 1) == 1 && c == '1';
    }
    // Orders go out through ask_, answers come back through answer_; in each pair 0 is the reading
    // end and 1 the writing end.
    int ask_[2] = {-1, -1}, answer_[2] = {-1, -1};
    pid_t pid_ = -1;
};

// Three parts; the last append is refused: the other workstation holds its
// record and, while the append retries, the whole file. The retry question
// is answered No. The dialog names the part not stored and ends, and the
// parts before it are stored once.
TEST_F(SplitDialog, ASaveWhoseLastAppendIsRefusedNamesThePartAndEnds) {
    // Number 3 is the place of the third part: the booking is record 1 and the second part becomes
    // record 2.
    OtherWorkstation other(dbe::workspace().findAlias("ZE")->fileName(), 3);
    ASSERT_TRUE(other.ready());
    WaitHookClock waits;
    // The replacing clock shows the same day and time as the fixture's, so the booking remains one
    // of today.
    waits.day = clock.day;
    waits.seconds = clock.seconds;
    xb::setClock(&waits);
    bool fileTaken = false;
    // Leads the retry question to a real message box, so that it is seen and answered by the same
    // Boxes as the messages.
    setConfirmBox([](const std::string& text, const std::string& title, int buttons, int style) {
        return gui::ConfirmBox(nullptr, text, title, buttons, style);
    });
    gui::installMessageHook();
    // Chooses No wherever a box offers it, which ends the retries at the first question.
    test::Boxes boxes([](const gui::test::SeenBox& b) {
        return b.buttons.contains(test::qtext(llr("IC_NEIN"))) ? test::qtext(llr("IC_NEIN")) : QString();
    });
    run({onSplit([&](ZeitBuTeilen* d) {
            // Fills the list directly, as the part dialog is not the subject here. The percentages
            // fit the four hours: 90 of 240 minutes make 38, 60 make 25.
            d->list.rows.clear();
            SPDETSATZ(d->list.rows, "08:00", "09:30", "Projekt X", "1:30", " 38", 1, 0, "");
            SPDETSATZ(d->list.rows, "09:30", "11:00", "Projekt Y", "1:30", " 38", 2, 0, "");
            SPDETSATZ(d->list.rows, "11:00", "12:00", "Projekt X", "1:00", " 25", 1, 0, "");
            d->list.redisplay();
            // Set only now, right before OK, so that no earlier wait can use it up. The whole file
            // is thus locked during the retry and not before, when the first two parts have to get
            // through.
            waits.onFirstWait = [&] { fileTaken = other.takeTheFile(); };
            press(d->BtnOK);
        })},
        &boxes);
    xb::setMessageHook(nullptr);
    setConfirmBox({});
    // The fixture's clock comes back before the local one is destroyed.
    xb::setClock(&clock);
    EXPECT_TRUE(fileTaken) << "the other workstation held the whole file while the append retried";
    // The order matters: first the retry question, then the error of the append on ZE, last the
    // split's own warning naming the part by its times.
    ASSERT_EQ(boxes.seen.size(), 3u);
    EXPECT_EQ(boxes.seen[0].title, "Datenzugriff nicht gelungen! (A)");
    EXPECT_EQ(boxes.seen[1].text, test::qtext(llr("IC_ADDRECERROR") + " (ZE)"));
    EXPECT_EQ(boxes.seen[2].title, test::qtext(llr("BUTEILEN")));
    EXPECT_EQ(boxes.seen[2].text,
              test::qtext(llr("ZEWRERSP_I") + "!\n" + llr("BUTNICHTGESP") + "\n11:00 - 12:00"));
    EXPECT_EQ(boxes.seen[2].icon, QMessageBox::Warning);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"08:00-09:30 1", "09:30-11:00 2"}))
        << "the parts stored before are there once, the refused one not at all";
    EXPECT_TRUE(dbe::DBRLOCKLIST().arr()->empty());
}

}  // namespace
}  // namespace pyx
