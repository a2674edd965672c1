// The generation dialog offscreen, opened through its menu entry: its checks
// before a run keep what was typed and write nothing, a run serves the
// employees the user may handle, leaves out those whose closing date is
// reached and says so once, reports its count and keeps the settings.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/entries.h"
#include "app/mainmenu.h"
#include "appointments/carryover.h"
#include "appointments/engine.h"
#include "appointments_env.h"
#include "common/texthelp.h"
#include "platform/gui/menu.h"
#include "platform/xbase/rtl.h"
#include "ui/datesle.h"
#include "ui/dbcombobox.h"
#include "ui/modalloop.h"

namespace pyx {
namespace {

using test::qtext;
using test::Span;
using test::ymd;

// Drives the generation dialog with synthetic clicks and posted events, then compares the stored
// appointments, the message boxes and the public settings with what is expected. The fixture adds
// employees and a holiday that a run has to treat specially, and a modal hook that records each
// result window's caption and closes it, so that a run can return. Most tests open the dialog,
// fill it, then call its check directly or press OK; one skips the window and calls TBuGenerate
// itself. Events are drained after each step, because a window's reaction may still be waiting in
// the queue.
void press(gui::XbpPushButton* b) {
    QTest::mouseClick(static_cast<QPushButton*>(b->widget()), Qt::LeftButton);
    gui::test::drain();
}

class GenerationDialog : public test::AppointmentsTest {
protected:
    void SetUp() override {
        AppointmentsTest::SetUp();
        openTables();
        emp3 = addUser("EMP3", 3, "Olga", "Kern");
        // The closing date lies inside the run of 3 to 14 June, yet it takes EMP3 out of the whole
        // run: the test expects no rows for 3 and 4 June either.
        setField("UD", emp3, "ZASTDSTT", xb::Value(ymd(2013, 6, 5)));
        const int64_t gone = addUser("EMP4", 4, "Paul", "Alt");
        setField("UD", gone, "E", xb::Value(false));
        // A Wednesday, so a run that leaves out holidays has to split its first week there.
        addHoliday(ymd(2013, 6, 5), "");
        // Must be set before a test opens the dialog: this start selection covers all employees,
        // and the run test relies on it without choosing anyone.
        xb::setPublic("u_USuTyp", xb::Value(1.0));
        xb::setPublic("u_USuInh", xb::Value(llr("IC_ALLEUSERID")));
        // The caption is read while the window still exists. The close is posted, not called, so
        // the window ends through its own event loop after the hook has returned.
        setModalHook<TBuErzeugen>([this](TBuErzeugen& p) {
            results.push_back(p.TBu->caption.str());
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, &p);
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it must not outlive the test.
        setModalHook<TBuErzeugen>({});
        // A failed ASSERT leaves a test early with its dialog still open; it is closed here before
        // the base class tears down its environment.
        if (TBuVortrag* d = shownGenerationDialog()) {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
            gui::test::drain();
        }
        AppointmentsTest::TearDown();
    }
    TBuVortrag* open() {
        app::TBuVortragen(gui::SetAppWindow());
        gui::test::drain();
        return shownGenerationDialog();
    }
    // Puts the texts in unchecked, so that invalid input reaches the check under test just as a
    // user would have typed it.
    void fill(TBuVortrag* d, const std::string& from, const std::string& to, const std::string& subject) {
        d->Zeitraumvon->setData(xb::Value(from));
        d->Zeitraumbis->setData(xb::Value(to));
        d->BetreffCB->setData(xb::Value(subject));
    }
    void tickWorkdays(TBuVortrag* d) {
        const auto boxes = d->dayBoxes();
        // The first five boxes are Monday to Friday. A click toggles, so this counts on their
        // being unticked when the dialog opens. The position near the left edge replaces QTest's
        // default, the widget's centre, which can miss the tick box.
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(static_cast<QAbstractButton*>(boxes[size_t(i)]->widget()), Qt::LeftButton,
                              {}, QPoint(5, 10));
        gui::test::drain();
    }
    int64_t emp3 = 0;
    // One caption per result window shown; an empty list means that no run got as far as its
    // result.
    std::vector<std::string> results;
};

TEST_F(GenerationDialog, RefusedInputKeepsWhatWasTypedAndWritesNothing) {
    TBuVortrag* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    struct Row {
        const char* name;
        std::string from, to, subject;
        const char* key;
    };
    // Each row breaks one rule and leaves the other fields valid, so the expected message can come
    // from that rule alone.
    for (const Row& r : {Row{"to before from", "14.06.13", "03.06.13", "URLAUB", "TBUENDDAT_I"},
                         Row{"from outside the period", "03.06.12", "14.06.13", "URLAUB", "NUAKTPER_I"},
                         Row{"an unknown subject", "03.06.13", "14.06.13", "NIX", "TBUBETRFEHL"},
                         Row{"a subject of blanks", "03.06.13", "14.06.13", "   ", "TBUBETRFEHL"}}) {
        SCOPED_TRACE(r.name);
        test::Boxes boxes;
        fill(d, r.from, r.to, r.subject);
        EXPECT_FALSE(TBUVT1GCHK(d, d->BZ_));
        gui::test::drain();
        // The box list is new for each row. The last message is the one compared, and only by its
        // beginning, so text after the key's wording does no harm.
        ASSERT_GE(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen.back().text.startsWith(qtext(llr(r.key)))) << boxes.seen.back().text.toStdString();
        EXPECT_EQ(d->Zeitraumvon->editBuffer(), r.from);
        EXPECT_EQ(d->BetreffCB->editBuffer(), r.subject);
    }
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(spans(dbe::SELECT("SE")).empty());
}

// Opened from the main menu's entry, the window and its boxes are titled
// with the key's text without its hot-key marker.
TEST_F(GenerationDialog, FromTheMainMenuTheTitlesShowNoHotKeyMarker) {
    setRights({{7, '3'}, {41, '2'}});
    gui::XbpDialog main(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{640, 480});
    main.create();
    gui::XbpWindow* before = gui::SetAppWindow();
    // The local window stands in as application window while its menu is built and used.
    gui::SetAppWindow(&main);
    gui::XbpMenuBar* bar = gui::menuBar(&main);
    app::Z_HPTMNU(bar);
    const std::string want = llr("ZE01MP08_I");
    bool found = false;
    // Bars and menus count from 1. An entry without a submenu yields null and is skipped. The
    // caption need only begin with the wanted text, so anything that follows it is ignored.
    for (int m = 1; m <= bar->numItems(); ++m) {
        gui::XbpMenu* menu = bar->getItem(m)->submenu;
        for (int i = 1; menu && i <= menu->numItems(); ++i)
            if (menu->getItem(i)->caption.rfind(want, 0) == 0) {
                found = true;
                menu->getItem(i)->block(i, {}, nullptr);
            }
    }
    gui::test::drain();
    ASSERT_TRUE(found);
    TBuVortrag* d = shownGenerationDialog();
    ASSERT_NE(d, nullptr);
    const std::string shown = HKEXT(llr("TEBUVOFT_I"));
    // Without this, a marker left in the expected text and in the title alike would pass the
    // comparison below.
    ASSERT_EQ(shown.find('~'), std::string::npos);
    EXPECT_EQ(d->getTitle(), shown);
    {
        test::Boxes boxes;
        // An end before the start is refused, which brings up a message box whose title can be
        // compared.
        fill(d, "14.06.13", "03.06.13", "URLAUB");
        EXPECT_FALSE(TBUVT1GCHK(d, d->BZ_));
        gui::test::drain();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title.toStdString(), qtext(shown).toStdString());
    }
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
    gui::test::drain();
    // The window is a local object; leaving it registered would keep a pointer to it after the
    // test.
    gui::SetAppWindow(before);
}

TEST_F(GenerationDialog, ARunServesWhomTheUserMayHandleAndKeepsTheSettings) {
    TBuVortrag* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    tickWorkdays(d);
    QTest::mouseClick(static_cast<QAbstractButton*>(d->FtChB->widget()), Qt::LeftButton, {}, QPoint(5, 10));
    gui::test::drain();
    fill(d, "03.06.13", "14.06.13", "url");
    d->xSLE->setData(xb::Value(" 1"));
    test::Boxes boxes;
    press(d->BtnOK);
    // EMP3's closing date is reached: left out and named once.
    EXPECT_EQ(boxes.seen.size(), 1u);
    if (!boxes.seen.empty()) EXPECT_TRUE(boxes.seen[0].text.contains("EMP3")) << boxes.seen[0].text.toStdString();
    ASSERT_EQ(results.size(), 1u);
    // Nine is three employees times three spans.
    EXPECT_EQ(results[0], llr("IC_ESWURDEN") + "9 " + llr("TBUERZEUGT"));
    // Monday to Friday are ticked and holidays left out: 5 June cuts the first week into 3 to 4
    // and 6 to 7, the weekend of 8 and 9 June separates the weeks, and the second stays whole.
    const std::vector<Span> week{{ymd(2013, 6, 3), ymd(2013, 6, 4)},
                                 {ymd(2013, 6, 6), ymd(2013, 6, 7)},
                                 {ymd(2013, 6, 10), ymd(2013, 6, 14)}};
    EXPECT_EQ(spans(dbe::SELECT("SE"), 1), week);
    EXPECT_EQ(spans(dbe::SELECT("SE"), 2), week);
    EXPECT_EQ(spans(dbe::SELECT("SE"), 7), week);
    EXPECT_TRUE(spans(dbe::SELECT("SE"), 3).empty());
    EXPECT_TRUE(spans(dbe::SELECT("SE"), 4).empty()) << "inactive";
    EXPECT_TRUE(spans(dbe::SELECT("SE"), 0).empty()) << "the system record";
    EXPECT_EQ(shownGenerationDialog(), d) << "the dialog stays for the next run";
    // The settings the next opening shows.
    xb::Value v;
    xb::getPublic("u_WoTg5", v);
    EXPECT_TRUE(v.logical());
    xb::getPublic("u_WoTg6", v);
    EXPECT_FALSE(v.logical());
    xb::getPublic("u_FtA", v);
    EXPECT_TRUE(v.logical());
    xb::getPublic("u_PSuInh", v);
    // The subject is kept as typed, in lower case and shortened, while the start below comes back
    // as a date and not as text.
    EXPECT_EQ(v.str(), "url");
    xb::getPublic("u_vDt", v);
    EXPECT_EQ(v.date(), ymd(2013, 6, 3));
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
    gui::test::drain();
    EXPECT_EQ(shownGenerationDialog(), nullptr);
    // Read only after the dialog has closed.
    xb::getPublic("u_TBuVt_Pos", v);
    ASSERT_TRUE(v.isArray());
    EXPECT_TRUE((*v.arr())[0].isNum());
}

// An employee choice whose criterion does not compile writes nothing and
// says so; one that fails for some records leaves those out and counts them.
TEST_F(GenerationDialog, ACriterionThatCannotBeReadIsSaid) {
    TBuVortrag* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    tickWorkdays(d);
    fill(d, "03.06.13", "07.06.13", "URLAUB");
    struct Row {
        const char* criterion;
        const char* key;
        bool runs;  // the run itself goes on (and shows its count)
        std::string count;
    };
    // The first criterion breaks off after its bracket and stops the run before any result. The
    // second compiles but adds text to a number, which fails on evaluation, so the run finishes
    // with a count of 0.
    for (const Row& r : {Row{"E .and. (", "TBUKRITFEHL", false, ""},
                         Row{"NR + \"x\" == \"y\"", "TBUKRITAUSL", true, "0"}}) {
        SCOPED_TRACE(r.criterion);
        // The fixture's list would otherwise still hold captions from the row before.
        results.clear();
        d->nUsrMng = 2;
        d->cUsrSelKrit = r.criterion;
        test::Boxes boxes;
        press(d->BtnOK);
        ASSERT_GE(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.startsWith(qtext(llr(r.key)))) << boxes.seen[0].text.toStdString();
        EXPECT_EQ(results.size(), r.runs ? 1u : 0u);
        if (r.runs && !results.empty()) EXPECT_EQ(results[0], llr("IC_ESWURDEN") + r.count + " " + llr("TBUERZEUGT"));
        EXPECT_TRUE(spans(dbe::SELECT("SE")).empty());
        EXPECT_EQ(shownGenerationDialog(), d);
    }
}

TEST_F(GenerationDialog, WithoutRightElevenAtThreeTheClosingDateStillCountsForOneEmployee) {
    dbe::DBSELECTAREA("UD");
    AppointmentGenerationArgs a;
    int ud = 0, bz = 0, se = 0, ft = 0;
    // Fills in the four work area numbers; the call with false at the end is its counterpart.
    ASSERT_TRUE(TBUVORT_USE(true, ud, bz, se, ft));
    a.UD_ = ud;
    a.BZ_ = bz;
    a.SE_ = se;
    a.FT_ = ft;
    a.nUsrMng = 1;
    a.usuTyp = 1;
    a.usuInh = "EMP3";
    a.subject = "URLAUB";
    a.from = ymd(2013, 6, 3);
    a.to = ymd(2013, 6, 7);
    a.days = {true, true, true, true, true, false, false};
    // Puts UD on EMP3's record; this is repeated before the second run, since a run may move the
    // record pointer.
    ASSERT_TRUE(users::USELID(ud, "EMP3"));
    AppointmentGenerationResult r = TBuGenerate(a);
    EXPECT_EQ(r.total, 0);
    EXPECT_EQ(r.skipped, std::vector<std::string>{"EMP3"});
    setRights({{7, '3'}, {11, '3'}, {41, '3'}, {48, '3'}});
    ASSERT_TRUE(users::USELID(ud, "EMP3"));
    r = TBuGenerate(a);
    // With the right raised the closing date no longer counts. It is one appointment, 3 to 7 June,
    // because the arguments ask for no gap at the holiday.
    EXPECT_EQ(r.total, 1);
    EXPECT_TRUE(r.skipped.empty());
    // A subject that is gone writes nothing.
    a.subject = "GIBTESNICHT";
    r = TBuGenerate(a);
    EXPECT_FALSE(r.subjectFound);
    EXPECT_EQ(r.total, 0);
    TBUVORT_USE(false, ud, bz, se, ft);
}

}  // namespace
}  // namespace pyx
