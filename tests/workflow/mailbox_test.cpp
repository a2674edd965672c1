// The mailbox window from the main menu over real rows: the tabs' rows
// newest first, the date search, the filters per tab, archiving and
// restoring, deleting a full title and restoring it.
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "app/mainmenu.h"
#include "platform/gui/menu.h"
#include "platform/xbase/rtl.h"
#include "system/winsvc.h"
#include "ui/tabpgctrl.h"
#include "ui/vykbrowse.h"
#include "workflow/mailbox.h"
#include "workflow/recvdlg.h"
#include "workflow_env.h"

namespace pyx {
namespace {

using test::ymd;
using workflow::Postfach;
using xb::Value;

std::string shots() {
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    return out + "/";
}

class Mailbox : public test::WorkflowTest {
protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        c_UsrNr = 8;
        xb::setPublic("vUserZR", Value(test::rightsOf("BERN", {{27, '3'}})));
        for (const char* n : {"uZ_PST_Pos", "uZ_PST_Gr", "uZ_WFR_Pos", "uZ_WFR_Gr"})
            xb::declarePublic(n, Value::array({Value(), Value()}));
        xb::declarePublic("uZ_PST_SpBr1", Value::array({Value(20), Value(174), Value(280), Value(120)}));
        xb::declarePublic("uZ_PST_SpBr2", Value::array({Value(174), Value(300), Value(120)}));
        xb::declarePublic("uZ_PST_SpBr3", Value::array({Value(20), Value(20), Value(174), Value(260), Value(120)}));
        // Bernd's received rows over three days, a sent one, one archived; Anna's own.
        naRow({8, "R", " ", "20240610", "080000", 7, 0, "Montag"});
        naRow({8, "R", "2", "20240611", "090000", 9, 0, "Dienstag frueh"});
        naRow({8, "R", " ", "20240611", "150000", 7, 0, "Dienstag spaet"});
        naRow({8, "R", "4", "20240612", "100000", 7, 1, "Urlaubsantrag", "", test::kUrlaub, ymd(2024, 7, 1), ymd(2024, 7, 2)});
        naRow({8, "S", "1", "20240611", "120000", 9, 0, "An Carla"});
        naRow({8, "A", "2", "20240601", "120000", 7, 0, "Alt", "", 0, {}, {}, 0, "R"});
        naRow({7, "R", " ", "20240612", "110000", 8, 0, "Annas"});
        main = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{640, 480});
        main->create();
        gui::SetAppWindow(main.get());
        openFromMenu();
        ASSERT_NE(box, nullptr);
    }
    // The main menu's mailbox entry, as the user picks it.
    void openFromMenu() {
        gui::XbpMenuBar* bar = gui::menuBar(main.get());
        app::Z_HPTMNU(bar);
        const std::string want = llr("Z4IS32");
        for (int m = 1; m <= bar->numItems(); ++m) {
            gui::XbpMenu* menu = bar->getItem(m)->submenu;
            for (int i = 1; menu && i <= menu->numItems(); ++i)
                if (menu->getItem(i)->caption == want) menu->getItem(i)->block(i, {}, nullptr);
        }
        gui::test::processQtEvents();
        box = workflow::lastMailbox();
    }
    void TearDown() override {
        if (workflow::lastMailbox()) workflow::closeMailbox(workflow::lastMailbox());
        gui::test::drain();
        gui::SetAppWindow(nullptr);
        main.reset();
        WorkflowTest::TearDown();
    }
    // The titles of a tab, top to bottom, read through its browse.
    std::vector<std::string> titles(int tab) {
        gui::XbpBrowse* b = box->browse(tab);
        const int col = tab == 1 ? 3 : tab == 2 ? 2 : 4;
        std::vector<std::string> out;
        for (int r = 1; r <= b->rowCount(); ++r) {
            const std::string t = xb::rtrim(b->cellText(r, col));
            if (t.empty()) break;
            out.push_back(t);
        }
        return out;
    }
    std::string current() { return xb::rtrim(dbe::workspace().area(box->oWFL->NA_).get("MsgTitle").str()); }
    void toTab(int n) {
        gui::XbpTabPage* p = n == 1 ? box->TbEingg : n == 2 ? box->TbAusgg : box->TbArchiv;
        box->oTPgGrp->activate(p);
        gui::test::processQtEvents();
    }
    // A right click on the browse's current row and the menu's item n,
    // picked with the keys once the menu is up.
    void menuItem(gui::XbpBrowse* b, int n) {
        QTimer pick;
        pick.setInterval(5);
        QObject::connect(&pick, &QTimer::timeout, [&] {
            auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!m) return;
            pick.stop();
            for (int i = 0; i < n; ++i) QTest::keyClick(m, Qt::Key_Down);
            QTest::keyClick(m, Qt::Key_Return);
        });
        pick.start();
        b->rbDown({}, {}, b);
        gui::test::processQtEvents();
    }
    // The row of the browse whose title column reads t (0: none).
    int rowOf(int tab, const std::string& t) {
        const std::vector<std::string> all = titles(tab);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == t) return int(i) + 1;
        return 0;
    }
    Postfach* box = nullptr;
    std::unique_ptr<gui::XbpDialog> main;
};

// In a box of many rows a delete from the context menu puts the cursor on
// the row above by the key, not by walking the box from its first row.
TEST_F(Mailbox, ADeleteInALongBoxRepositionsByKeyFromTheMenu) {
    workflow::closeMailbox(box);
    gui::test::drain();
    for (int i = 0; i < 400; ++i) {
        char t[8];
        std::snprintf(t, sizeof t, "%06d", 100000 + i * 10);
        naRow({8, "R", "2", "20240501", t, 7, 0, "Nr " + std::to_string(i)});
    }
    openFromMenu();
    ASSERT_NE(box, nullptr);
    gui::XbpBrowse* b = box->browse(1);
    b->goBottom();
    b->forceStable();
    b->up();
    b->forceStable();
    ASSERT_EQ(current(), "Nr 1");  // the rows of May, newest first, end with Nr 0
    const int64_t rec = dbe::workspace().area(box->oWFL->NA_).recNo();
    int64_t skips = 0;
    auto inner = b->skipBlock;
    b->skipBlock = [&](int64_t n, gui::XbpBrowse* self) {
        ++skips;
        return inner(n, self);
    };
    gui::test::BoxAnswerer yes;
    menuItem(b, 2);
    gui::test::drain();
    ASSERT_EQ(yes.seen.size(), 1u);
    EXPECT_EQ(xb::T(yes.seen[0].text.toStdString()), llr("ZDZT23"));
    {
        dbe::WorkArea* na = dbe::workspace().findAlias("NA");
        na->goTo(rec);
        EXPECT_TRUE(na->deleted());
    }
    EXPECT_EQ(current(), "Nr 2");
    EXPECT_LT(skips, 6 * b->rowCount()) << "the box was walked row by row";
}

// Another workstation archived (or deleted) the row while this window still
// shows it: the menu's action finds the row changed under its lock and leaves
// it as it is; an archive never turns into a restore.
TEST_F(Mailbox, AMenuActionOnARowChangedElsewhereLeavesIt) {
    workflow::Workflow other;  // the other workstation's areas
    ASSERT_TRUE(other.InitOK);
    dbe::WorkArea& o = dbe::workspace().area(other.NA_);
    auto elsewhere = [&](int64_t rec, const std::function<void()>& change) {
        o.goTo(rec);
        ASSERT_TRUE(o.rlock());
        change();
        o.commit();
        o.unlock();
    };
    gui::XbpBrowse* b = box->browse(1);
    const int64_t late = 3, early = 2;  // "Dienstag spaet", "Dienstag frueh"
    for (int r = rowOf(1, "Dienstag spaet"); r > 1; --r) b->down();
    b->forceStable();
    ASSERT_EQ(current(), "Dienstag spaet");
    elsewhere(late, [&] {
        o.put("MsgDD", Value("R"));
        o.put("MsgD", Value("A"));
    });
    {
        gui::test::BoxAnswerer none;
        menuItem(b, 1);
        gui::test::drain();
        EXPECT_TRUE(none.seen.empty());
    }
    EXPECT_EQ(field(late, "MsgD").str(), "A");
    EXPECT_EQ(field(late, "MsgDD").str(), "R");
    const std::vector<std::string> shown = titles(1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Dienstag spaet"), 0) << "the row left the tab";
    EXPECT_EQ(current(), "Dienstag frueh");
    // Deleted elsewhere while this window shows it: its delete is no restore.
    b->goTop();
    b->down();
    b->forceStable();
    ASSERT_EQ(current(), "Dienstag frueh");
    elsewhere(early, [&] { o.del(); });
    {
        gui::test::BoxAnswerer none;
        menuItem(b, 2);
        gui::test::drain();
        EXPECT_TRUE(none.seen.empty());
    }
    dbe::WorkArea* na = dbe::workspace().findAlias("NA");
    na->goTo(early);
    EXPECT_TRUE(na->deleted());
}

// A new message opened from the mailbox and read there: its row shows the
// open envelope as soon as the dialog has closed.
TEST_F(Mailbox, ARowSettledInItsReceiveDialogShowsItsNewState) {
    xb::declarePublic("uZ_WFR_Pos", Value::array({Value(), Value()}));
    gui::XbpBrowse* b = box->browse(1);
    b->goBottom();
    b->forceStable();
    ASSERT_EQ(current(), "Montag");
    const int row = rowOf(1, "Montag");
    ASSERT_EQ(b->cellText(row, 1), "320");
    QTimer::singleShot(0, [] {
        workflow::AntragEmpfang* d = workflow::shownReceiveDialog();
        ASSERT_NE(d, nullptr);
        d->BewilligenBtn->activate({}, {}, d->BewilligenBtn);  // "Gelesen"
    });
    b->itemSelected({}, {}, b);
    gui::test::drain();
    EXPECT_EQ(field(1, "MsgStatus").str(), "2");
    EXPECT_EQ(b->cellText(row, 1), "322");
}

TEST_F(Mailbox, TabsListTheOwnRowsNewestFirst) {
    EXPECT_EQ(box->getTitle(), llr("ZDZT01"));
    EXPECT_EQ(titles(1), (std::vector<std::string>{"Urlaubsantrag", "Dienstag spaet", "Dienstag frueh", "Montag"}));
    gui::XbpBrowse* b = box->browse(1);
    EXPECT_EQ(b->cellText(1, 1), "324");  // approved request
    EXPECT_EQ(b->cellText(2, 1), "320");
    EXPECT_EQ(xb::rtrim(b->cellText(1, 2)), "Berg Anna");
    EXPECT_EQ(b->cellText(1, 4), "Mi 12.06.24 10:00");
    box->widget()->window()->grab().save(QString::fromStdString(shots() + "workflow_mailbox.png"));
    toTab(2);
    EXPECT_EQ(titles(2), std::vector<std::string>{"An Carla"});
    EXPECT_EQ(box->ChkFiltAbs->caption.str(), llr("ZDZT11"));
    toTab(3);
    EXPECT_EQ(titles(3), std::vector<std::string>{"Alt"});
    EXPECT_EQ(box->browse(3)->cellText(1, 1), "329");
}

// Anna has one received row and nothing sent or archived: her empty tabs
// show no status or direction picture, only her received row does.
TEST_F(Mailbox, EmptyTabsShowNoMessagePictures) {
    workflow::closeMailbox(box);
    gui::test::drain();
    c_UsrNr = 7;
    openFromMenu();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(titles(1), std::vector<std::string>{"Annas"});
    EXPECT_EQ(box->browse(1)->cellText(1, 1), "320");
    toTab(2);
    EXPECT_TRUE(titles(2).empty());
    toTab(3);
    EXPECT_TRUE(titles(3).empty());
    gui::XbpBrowse* b = box->browse(3);
    for (int col : {1, 2}) {
        const int id = std::atoi(b->cellText(1, col).c_str());
        EXPECT_LE(id, 0) << "archive column " << col << " shows picture " << id;
    }
    box->widget()->window()->grab().save(QString::fromStdString(shots() + "workflow_mailbox_empty_archive.png"));
}

// Opened first from an application window near the top of the screen, the
// mailbox is placed for 800 x 400 but is taller: it still lies wholly on the
// screen, its title bar too, and keeps that place at the next opening.
TEST_F(Mailbox, FromAWindowNearTheTopOfTheScreenItLiesWhollyOnTheScreen) {
    workflow::closeMailbox(box);
    gui::test::drain();
    for (const char* n : {"uZ_PST_Pos", "uZ_PST_Gr"}) xb::setPublic(n, Value::array({Value(), Value()}));
    const int screenH = MONISIZEY(60);
    ASSERT_GT(screenH, 500);
    main->setPos(gui::Point{50, screenH - main->currentSize().h});
    for (int round = 1; round <= 2; ++round) {
        openFromMenu();
        ASSERT_NE(box, nullptr);
        const gui::Point p = box->currentPos();
        const gui::Size s = box->currentSize();
        EXPECT_GE(p.y, 0) << "opening " << round;
        EXPECT_LE(p.y + s.h, MONISIZEY(p.x)) << "opening " << round << ": the top lies above the screen";
        workflow::closeMailbox(box);
        gui::test::drain();
    }
    box = nullptr;
}

TEST_F(Mailbox, DateSearch) {
    struct Case {
        xb::Date day;
        bool found;
        const char* row;
    } cases[] = {
        {ymd(2024, 6, 20), true, "Urlaubsantrag"},   // later than the newest: the first row
        {ymd(2024, 6, 11), true, "Dienstag spaet"},  // the newest of that day
        {ymd(2024, 6, 9), true, "Montag"},           // earlier than the oldest: the last row
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box->DtSuche(1, c.day), c.found);
        EXPECT_EQ(current(), c.row);
    }
    // A day without rows lands on the newest row before it.
    naRow({8, "R", " ", "20240608", "080000", 7, 0, "Samstag"});
    EXPECT_TRUE(box->DtSuche(1, ymd(2024, 6, 9)));
    EXPECT_EQ(current(), "Samstag");
}

TEST_F(Mailbox, FiltersStayWithTheirTab) {
    box->DtSuche(1, ymd(2024, 6, 11));
    box->ChkFiltDat->setData(true);
    box->ChgScope(1, true, std::nullopt);
    EXPECT_EQ(titles(1), (std::vector<std::string>{"Dienstag spaet", "Dienstag frueh"}));
    box->ChkFiltAbs->setData(true);
    box->ChgScope(1, std::nullopt, true);
    EXPECT_EQ(titles(1), std::vector<std::string>{"Dienstag spaet"});
    toTab(2);
    EXPECT_FALSE(box->ChkFiltDat->isChecked());
    EXPECT_EQ(titles(2), std::vector<std::string>{"An Carla"});
    toTab(1);
    EXPECT_TRUE(box->ChkFiltDat->isChecked());
    EXPECT_TRUE(box->ChkFiltAbs->isChecked());
    box->ChgScope(1, false, false);
    EXPECT_EQ(titles(1).size(), 4u);
}

TEST_F(Mailbox, ArchivingAsksWithTheDaysAndRestoringDoesNot) {
    EXPECT_EQ(workflow::archiveQuestion(), llr("ZDZT20") + " 90 " + llr("ZDZT21"));
    const int na = box->oWFL->NA_;
    EXPECT_EQ(workflow::menuCaptions(box, na)[0], llr("ZDZT13"));
    // The last row goes: the cursor stands on the row above it.
    box->browse(1)->goBottom();
    box->browse(1)->forceStable();
    ASSERT_EQ(current(), "Montag");
    gui::test::BoxAnswerer boxes;
    EXPECT_TRUE(workflow::NA_archiviere(box, box->browse(1), na));
    gui::test::drain();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(xb::T(boxes.seen[0].text.toStdString()), workflow::archiveQuestion());
    EXPECT_EQ(current(), "Dienstag frueh");
    EXPECT_EQ(titles(1).size(), 3u);
    EXPECT_EQ(field(1, "MsgD").str(), "A");
    EXPECT_EQ(field(1, "MsgDD").str(), "R");
    toTab(3);
    EXPECT_EQ(titles(3), (std::vector<std::string>{"Montag", "Alt"}));
    EXPECT_EQ(workflow::menuCaptions(box, na)[0], llr("ZDZT14"));
    gui::test::BoxAnswerer none;
    EXPECT_TRUE(workflow::NA_archiviere(box, box->browse(3), na));
    gui::test::drain();
    EXPECT_TRUE(none.seen.empty());
    EXPECT_EQ(field(1, "MsgD").str(), "R");
}

TEST_F(Mailbox, AFullTitleIsDeletedWithoutTheMarkAndRestoredWhole) {
    const std::string full(64, 'X');
    const int64_t rec = naRow({8, "R", "2", "20240613", "080000", 7, 0, full});
    const int64_t shortOne = 3;  // "Dienstag spaet"
    const int na = box->oWFL->NA_;
    dbe::WorkArea& a = dbe::workspace().area(na);
    dbe::SETDELETED(false);  // deleted rows shown, so they can be restored
    for (int64_t r : {rec, shortOne}) {
        a.goTo(r);
        gui::test::BoxAnswerer yes;
        EXPECT_TRUE(workflow::NA_delete(box, box->browse(1), na));
        gui::test::drain();
    }
    EXPECT_EQ(field(rec, "MsgTitle").str(), full);
    EXPECT_EQ(xb::rtrim(field(shortOne, "MsgTitle").str()), "*Dienstag spaet");
    a.goTo(rec);
    EXPECT_TRUE(a.deleted());
    EXPECT_EQ(workflow::menuCaptions(box, na)[1], llr("ZDZT15"));
    for (int64_t r : {rec, shortOne}) {
        a.goTo(r);
        EXPECT_TRUE(workflow::NA_delete(box, box->browse(1), na));
        EXPECT_FALSE(a.deleted());
    }
    EXPECT_EQ(field(rec, "MsgTitle").str(), full);
    EXPECT_EQ(xb::rtrim(field(shortOne, "MsgTitle").str()), "Dienstag spaet");
    dbe::SETDELETED(true);
}

}  // namespace
}  // namespace pyx
