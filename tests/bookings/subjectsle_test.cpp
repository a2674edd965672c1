// The subject entry field offscreen: its focus-leave rule, its keys, the
// history of the subjects booked last, the search button, and the subject
// check as its valid block.
#include <filesystem>

#include <QPixmap>

#include "app/entries.h"
#include "bookings/subjectcheck.h"
#include "bookings/subjectsle.h"
#include "platform/gui/constants.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"
#include "platform/xbase/rtl.h"
#include "records/sysparam.h"
#include "support/bookings_env.h"
#include "ui/vykbutton.h"

namespace pyx {
namespace {

using test::ymd;

// Fixture with a dialog holding two subject fields, one with the history button and one without,
// and a plain field to move the focus to. The fields' valid blocks just count their runs, so a
// test can tell whether leaving the field triggered a check.
class SubjectField : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        // Entries are registered program-wide and one test replaces the search entry, so the
        // defaults are set again for each test.
        app::registerDefaultEntries();
        openUD();
        openZE();
        std::vector<test::SubjectRow> rows;
        // The two-digit numbers make the alphabetical order of the names equal to their numeric
        // order. Twelve of these subjects are used by the longest history test.
        for (int i = 1; i <= 14; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Betreff %02d", i);
            rows.push_back({double(i), name, 0, 0, 1});
        }
        rows.push_back({20, "ABACUS", 0, 0, 1});
        rows.push_back({21, "ABC", 0, 0, 1});
        openBZ(rows);
        onUser("ANNA");  // the history shows her bookings
        nPrjBVS = 50;
        xb::setPublic("vUserGZ1", xb::Value(1));
        dlg = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 300}, gui::Size{0, 0});
        dlg->clientSize = {420, 300};
        dlg->setTitle("Betreff");
        dlg->create();
        field = make(true, 240);
        other = make(false, 120);
        next = new gui::XbpSLE(dlg->drawingArea(), nullptr, gui::Point{20, 40}, gui::Size{200, 22});
        next->create();
        QWidget* win = dlg->widget()->window();
        win->activateWindow();
        // The window system activates a window in its own time, so this processes events until it
        // has happened. The limit of 200 rounds keeps a platform that never activates it from
        // hanging the test.
        for (int i = 0; i < 200 && !win->isActiveWindow(); ++i) gui::test::processQtEvents(1);
        gui::SetAppFocus(field);
        // Events posted by the set-up are worked off here, so that a test starts with an empty
        // queue.
        gui::test::drain();
    }
    void TearDown() override {
        // The dialog goes before the base fixture, because its fields hold the area numbers of
        // tables opened in the set-up.
        dlg.reset();
        BookingsTest::TearDown();
    }
    // Builds a field the way a booking dialog would: table, order, column and the blocks are set
    // before create().
    BetreffSLE* make(bool withHistory, int y) {
        auto* f = new BetreffSLE(dlg->drawingArea(), dlg.get(), gui::Point{20, y}, gui::Size{260, 22}, {}, {},
                                 xb::Value(withHistory));
        f->nWorkarea = dbe::SELECT("BZ");
        f->nOrder = 2;
        f->cFldName = "BEZ";
        f->nUD = dbe::SELECT("UD");
        f->nZE = dbe::SELECT("ZE");
        // Typed text is raised to upper case before the search, which is how a lower-case entry
        // finds its subject.
        f->bSeekConvert = [](const std::string& s) { return xb::Value(xb::upper(s)); };
        f->bValid = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) { ++validated; };
        f->create();
        return f;
    }
    // Handling a key can post further events, such as a focus change, so they are worked off
    // before the caller looks at the result.
    void key(gui::XbpWindow* w, int k) {
        w->handleEvent(gui::xbeP_Keyboard, xb::Value(k), {});
        gui::test::drain();
    }
    // Moves the focus from the field to w and hands the field its focus loss.
    bool leaveTo(gui::XbpWindow* w) {
        gui::SetAppFocus(w);
        gui::test::processQtEvents();
        // Taken before the focus loss is handed over, since the valid block may put the focus back
        // into the field.
        const bool moved = gui::SetAppFocus() == w;
        field->handleEvent(gui::xbeP_KillInputFocus, {}, {});
        return moved;
    }
    // The list box counts its items from 1. A closed list gives an empty result.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        gui::XbpListBox* l = field->historyList();
        if (l)
            for (int i = 1; i <= l->numItems(); ++i) out.push_back(l->getItem(i));
        return out;
    }
    // Names come padded to 48 characters, the width of the name column, so expected rows are built
    // the same way.
    static std::string name(int i) {
        char b[32];
        std::snprintf(b, sizeof b, "Betreff %02d", i);
        return xb::padr(b, 48);
    }
    // Stores a picture of the dialog for viewing. Nothing is compared with it.
    void shot(const std::string& file) {
        const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(out);
        gui::test::processQtEvents(5);
        dlg->widget()->window()->grab().save(QString::fromStdString(out + "/" + file));
    }

    std::unique_ptr<gui::XbpDialog> dlg;
    // These three pointers are never deleted here and must not be used once dlg has been reset.
    BetreffSLE* field = nullptr;
    BetreffSLE* other = nullptr;
    gui::XbpSLE* next = nullptr;
    // Raised by the valid block of either field.
    int validated = 0;
};

TEST_F(SubjectField, ButtonsAreBitmapButtonsBesideTheField) {
    auto* pull = dynamic_cast<VykPushButton*>(field->oPullBtn);
    ASSERT_NE(pull, nullptr);
    ASSERT_NE(field->oFavoBtn, nullptr);
    ASSERT_NE(field->oSuchBtn, nullptr);
    EXPECT_EQ(other->oFavoBtn, nullptr);
    // Expected left edge, width and first bitmap number. The field ends at 20 + 260 = 280, so the
    // buttons start at 283, 302 and 321.
    struct Btn {
        VykPushButton* b;
        int x, w, bmp;
    } btns[] = {{pull, 20 + 260 + 3, 17, 90}, {field->oFavoBtn, 20 + 260 + 3 + 19, 17, 93},
                {field->oSuchBtn, 20 + 260 + 3 + 38, 20, 96}};
    for (const auto& b : btns) {
        EXPECT_EQ(b.b->currentPos().x, b.x) << b.bmp;
        // The field starts at 240 and is 22 high, so a button 20 high at 241 leaves one unit free
        // above and below.
        EXPECT_EQ(b.b->currentPos().y, 241) << b.bmp;
        EXPECT_EQ(b.b->currentSize().w, b.w) << b.bmp;
        EXPECT_EQ(b.b->currentSize().h, 20) << b.bmp;
        EXPECT_EQ(b.b->nBmpStandard, b.bmp);
        // The three states use consecutive bitmaps, for the first button 90, 91 and 92.
        EXPECT_EQ(b.b->nBmpHilite, b.bmp + 1);
        EXPECT_EQ(b.b->nBmpPressed, b.bmp + 2);
        // The buttons are left out of the tab order, so Tab goes from the field on to the next
        // input.
        EXPECT_FALSE(b.b->tabStop);
    }
    // It stands at 302, the place of the history button in the other field, instead of 321.
    EXPECT_EQ(other->oSuchBtn->currentPos().x, 20 + 260 + 3 + 19) << "without history the search button moves up";
    EXPECT_EQ(field->oFavoBtn->toolTipText, llr("Z4LT00") + " [Alt+H]");
    EXPECT_EQ(field->oSuchBtn->toolTipText, llr("BZBETRSUCH") + " " + llr("IC_STRF"));
    EXPECT_EQ(field->bufferLength, 48);
}

// Moving to one of the field's own buttons or to its history list is not a leave. If the check ran
// there, a half-typed name would be refused before the user could choose one.
TEST_F(SubjectField, FocusToItsOwnControlsRunsNoValidBlock) {
    for (gui::XbpWindow* own : {static_cast<gui::XbpWindow*>(field->oPullBtn),
                                static_cast<gui::XbpWindow*>(field->oFavoBtn),
                                static_cast<gui::XbpWindow*>(field->oSuchBtn)}) {
        ASSERT_TRUE(leaveTo(own)) << own->className();
        EXPECT_EQ(validated, 0) << own->className();
        gui::SetAppFocus(field);
        gui::test::drain();
    }
    BuHisto(dlg->drawingArea(), field);
    ASSERT_NE(field->historyList(), nullptr);
    // The list is open at this point, so the focus loss belongs to it and must not count as
    // leaving the field.
    field->handleEvent(gui::xbeP_KillInputFocus, {}, {});
    EXPECT_EQ(validated, 0) << "the history list";
    key(field->historyList(), BetreffSLE::kAltH);
    EXPECT_EQ(field->historyList(), nullptr);
    EXPECT_EQ(gui::SetAppFocus(), field);
    // Reset so that the next two leaves are counted from zero.
    validated = 0;
    ASSERT_TRUE(leaveTo(next));
    EXPECT_EQ(validated, 1);
    // leaveTo() hands the focus loss to the first field in any case, so the button of the second
    // field is judged as a foreign control.
    ASSERT_TRUE(leaveTo(other->oPullBtn));
    EXPECT_EQ(validated, 2) << "another field's button is not the field's own";
}

// The empty event queue at the end shows that the key has not even posted something that would act
// later.
TEST_F(SubjectField, AltHWithoutHistoryButtonDoesNothing) {
    gui::SetAppFocus(other);
    gui::test::drain();
    other->setData(xb::Value("ab"));
    key(other, BetreffSLE::kAltH);
    EXPECT_EQ(other->historyList(), nullptr);
    EXPECT_EQ(other->editBuffer(), "ab");
    EXPECT_EQ(gui::SetAppFocus(), other);
    EXPECT_EQ(gui::pendingAppEvents(), 0u);
}

TEST_F(SubjectField, CtrlFRunsTheSearchWhichIsNotThereYet) {
    field->setData(xb::Value("ABC"));
    test::Boxes boxes;
    key(field, BetreffSLE::kCtrlF);
    // The default entry does no search but shows one box, and leaves text and focus as they were.
    ASSERT_EQ(boxes.seen.size(), 1u) << "the search entry's default says so";
    EXPECT_EQ(field->editBuffer(), "ABC");
    EXPECT_EQ(gui::SetAppFocus(), field);

    // A search that chooses writes the chosen name, unchecked.
    app::registerEntry("ProjSuDlg", [](app::EntryCall&) {
        dbe::ordSetFocus(1);
        EXPECT_TRUE(dbe::DBSEEK(xb::Value(20)));
        return xb::Value(true);
    });
    const int before = dbe::SELECT();
    key(field, BetreffSLE::kCtrlF);
    EXPECT_EQ(xb::rtrim(field->editBuffer()), "ABACUS");
    // The selection made for the search is undone afterwards.
    EXPECT_EQ(dbe::SELECT(), before);
    EXPECT_EQ(validated, 0);
    // Puts the default search back, as the registration would outlast this test.
    app::registerDefaultEntries();
}

TEST_F(SubjectField, HistoryHoldsDistinctNamesNewestFirst) {
    // Newest first: A, B, A.
    book(7, ymd(2024, 6, 10), "08:00", "09:00", 1);
    book(7, ymd(2024, 6, 11), "08:00", "09:00", 2);
    book(7, ymd(2024, 6, 12), "08:00", "09:00", 1);
    // As late as the newest day and later in the hour, this booking would head the list if the
    // user were not taken into account.
    book(8, ymd(2024, 6, 12), "10:00", "11:00", 5);  // another user
    key(field, BetreffSLE::kAltH);
    ASSERT_NE(field->historyList(), nullptr);
    EXPECT_EQ(rows(), (std::vector<std::string>{name(1), name(2)}));
    EXPECT_EQ(gui::SetAppFocus(), field->historyList());
    const gui::Point lp = field->historyList()->currentPos();
    EXPECT_EQ(lp.x, 20);
    // Positions grow upward from the lower edge, so a list 160 high below a field at 240 starts at
    // 80.
    EXPECT_EQ(lp.y, 240 - 160);
    EXPECT_EQ(field->historyList()->currentSize().h, 160);
    shot("betreffsle_history.png");

    // Built once per dialog: a later booking does not change it.
    key(field->historyList(), BetreffSLE::kAltH);
    // The booking for subject 3 is newer than the ones shown, so it would come first if the list
    // were read again.
    book(7, ymd(2024, 6, 12), "10:00", "11:00", 3);
    BuHisto(dlg->drawingArea(), field);
    EXPECT_EQ(rows(), (std::vector<std::string>{name(1), name(2)}));

    // Choosing a row writes it into the field, unchecked.
    field->historyList()->setData({2});
    field->historyList()->handleEvent(gui::xbeP_ItemSelected, {}, {});
    gui::test::drain();
    EXPECT_EQ(field->historyList(), nullptr);
    EXPECT_EQ(xb::rtrim(field->editBuffer()), xb::rtrim(name(2)));
    EXPECT_EQ(gui::SetAppFocus(), field);
    EXPECT_EQ(validated, 0);
}

// Esc in the dropped-down history closes the list alone: the focus goes back
// to the field, and the dialog does not get the key (it would cancel).
TEST_F(SubjectField, EscInTheHistoryClosesTheListAndNotTheDialog) {
    book(7, ymd(2024, 6, 10), "08:00", "09:00", 1);
    int escapes = 0;
    // Counts the Esc keys that reach the dialog.
    dlg->keyboard = [&](const xb::Value& k, const xb::Value&, gui::XbpWindow*) {
        if (int(k.num()) == gui::xbeK_ESC) ++escapes;
    };
    key(field, BetreffSLE::kAltH);
    ASSERT_NE(field->historyList(), nullptr);
    key(field->historyList(), gui::xbeK_ESC);
    EXPECT_EQ(field->historyList(), nullptr);
    EXPECT_EQ(gui::SetAppFocus(), field);
    EXPECT_EQ(escapes, 0);
    // Esc in the field itself still reaches the dialog.
    key(field, gui::xbeK_ESC);
    EXPECT_EQ(escapes, 1);
}

TEST_F(SubjectField, HistoryShowsTheTenNewestOfTwelveSubjects) {
    // 25 bookings, oldest first, on 12 subjects: subject 1 + (i % 12).
    for (int i = 0; i < 25; ++i) {
        // Start times run from 06:00 to 17:00 and the day moves on after twelve bookings, so a
        // higher i is always a later booking.
        char start[8];
        std::snprintf(start, sizeof start, "%02d:00", 6 + i % 12);
        book(7, ymd(2024, 6, 1 + i / 12), start, "", 1 + (i % 12));
    }
    const std::vector<std::string> got = subjectHistory(dbe::SELECT("UD"), dbe::SELECT("ZE"), dbe::SELECT("BZ"));
    // Newest: i = 24 (subject 1), 23 (12), 22 (11) ... 15 (4).
    std::vector<std::string> want{name(1)};
    // Together with subject 1 these are ten names. Subjects 2 and 3 drop out, as their latest
    // bookings, i = 13 and 14, are older than the ten shown. Subject 1 appears once although it
    // was booked three times.
    for (int s = 12; s >= 4; --s) want.push_back(name(s));
    EXPECT_EQ(got, want);
    for (const auto& n : got) EXPECT_EQ(n.size(), 48u);
}

// Without bookings the list still opens, with one row of message text.
TEST_F(SubjectField, NoBookingsShowOneRow) {
    key(field, BetreffSLE::kAltH);
    EXPECT_EQ(rows(), std::vector<std::string>{llr("STDDBETRFI_I")});
    shot("betreffsle_history_empty.png");
}

TEST_F(SubjectField, SubjectCheckAsTheValidBlock) {
    // The valid block as the booking dialogs install it.
    int accepted = 0, refused = 0;
    // Replaces the counting block from the fixture. The field passes itself as the window, which
    // is why the cast to an entry field holds.
    field->bValid = [&](const xb::Value&, const xb::Value&, gui::XbpWindow* w) {
        const bool ok = Betreff(static_cast<gui::XbpSLE*>(w), dlg.get(), xb::Value(field->nWorkarea),
                                xb::Value(field->nUD));
        ok ? ++accepted : ++refused;
    };
    test::Boxes boxes;
    field->setData(xb::Value("abc"));
    leaveTo(next);
    EXPECT_EQ(accepted, 1);
    // The match ignores case, but the user's own spelling stays in the field.
    EXPECT_EQ(field->editBuffer(), "abc") << "an accepted text is not written back";
    EXPECT_EQ(gui::SetAppFocus(), next);

    // The accepted leave moved the focus away, so it has to return before the field can be left
    // again.
    gui::SetAppFocus(field);
    gui::test::drain();
    field->setData(xb::Value("AB"));
    leaveTo(next);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(xb::rtrim(field->editBuffer()), "ABACUS") << "completed";
    EXPECT_EQ(gui::SetAppFocus(), field) << "a refused subject keeps the focus";
    // No refocusing is needed here, because the refusal has already put the focus back.
    leaveTo(next);
    EXPECT_EQ(accepted, 2) << "the completed name is accepted at the next leave";

    // Empty and forced: refused silently, the focus back in the field.
    gui::SetAppFocus(field);
    gui::test::drain();
    field->setData(xb::Value(""));
    leaveTo(next);
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(gui::SetAppFocus(), field);
    EXPECT_TRUE(boxes.seen.empty());

    // Empty, the focus still in the field, not forced: accepted without a search.
    EXPECT_TRUE(Betreff(field, dlg.get(), xb::Value(field->nWorkarea), xb::Value(field->nUD), {}, {}, {},
                        xb::Value(false)));
    // Without the last argument the subject counts as required, so the same empty field is
    // refused.
    EXPECT_FALSE(Betreff(field, dlg.get(), xb::Value(field->nWorkarea), xb::Value(field->nUD)));
}

// The list of a field linked to the subject table: subjects below the rank
// limit where one is given, within the user's group masks as they were when
// the field was linked.
TEST_F(SubjectField, LinkedListShowsTheRanksBelowTheLimitWithinTheUsersGroups) {
    // The four rows sit on both sides of rank 50 and carry the masks 1, 1, 2 and 3. Their numbers
    // start at 30, so the loop below can skip the fixture's own subjects.
    addSubject({30, "RANG 49", 49, 0, 1});
    addSubject({31, "RANG 50", 50, 0, 1});
    addSubject({32, "GRUPPE 2", 0, 0, 2});
    addSubject({33, "GRUPPEN 1 UND 2", 0, 0, 3});
    const int bz = dbe::SELECT("BZ");
    struct Case {
        std::optional<double> limit;
        double groupsLinked, groupsAfter;
        std::vector<double> listed;
    };
    // A subject is listed when its mask shares a bit with the user's and its rank is below the
    // limit, if there is one. With mask 2, the rows with masks 2 and 3 remain. With mask 1 and
    // limit 50, rank 49 stays and rank 50 falls out.
    const Case cases[] = {
        {50, 1, 1, {30, 33}},
        {std::nullopt, 1, 1, {30, 31, 33}},
        {50, 2, 2, {32, 33}},
        {50, 1, 2, {30, 33}},  // a change of the masks after the link does not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit ? "limit " + std::to_string(*c.limit) : "no limit");
        xb::setPublic("vUserGZ1", xb::Value(c.groupsLinked));
        linkSubjectTable(other, bz, c.limit);
        // Changed between linking and listing, to show that the filter keeps the masks it was
        // given at the link.
        xb::setPublic("vUserGZ1", xb::Value(c.groupsAfter));
        EXPECT_EQ(other->nWorkarea, bz);
        EXPECT_EQ(other->nOrder, 2);
        EXPECT_EQ(other->cFldName, "BEZ");
        EXPECT_EQ(other->bSeekConvert("rang").str(), "RANG");
        std::vector<double> listed;
        dbe::DBSELECTAREA(bz);
        dbe::ordSetFocus(1);
        // The filter block judges the record the selected area stands on, so it is called once per
        // step. Order 1 runs by number, which gives the list in the order expected.
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
            if (dbe::fieldGet("NR").num() >= 30 && other->bListFilter()) listed.push_back(dbe::fieldGet("NR").num());
        EXPECT_EQ(listed, c.listed);
    }
}

}  // namespace
}  // namespace pyx
