// The presence and absence note dialog on Qt's offscreen platform: what it
// shows, which ends write the note, the remembered position, the restored
// user table, and a record another workstation holds.
#include "clockio_env.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/entries.h"
#include "clock/presencenote.h"
#include "common/texts.h"
#include "system/winsvc.h"
#include "ui/placement.h"

namespace pyx::test {
namespace {

// Gives null once the dialog has closed, so the tests call it again for each access instead of
// keeping the pointer.
AnAbwInfDlg* dlg() { return shownPresenceNoteDialog(); }
QLineEdit* edit() { return dlg() ? qobject_cast<QLineEdit*>(dlg()->AnAbInfoSLE->widget()) : nullptr; }

// Puts a known note on ANNA's record and a main window on the offscreen desktop. The helpers drive
// the open dialog through Qt events, then read back the note and the remembered position.
class PresenceNoteTest : public ClockIoTest {
protected:
    void SetUp() override {
        ClockIoTest::SetUp();
        setNote("ANNA", "Im Haus, Raum 12");
        // Two unset elements stand for "no position remembered yet", which is what makes the first
        // opening centre itself.
        xb::declarePublic("uZ_AAI_Pos", xb::Value::array(xb::Array(2)));
        owner = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 100});
        owner->clientSize = {900, 600};
        owner->create(nullptr, nullptr, {}, {}, {}, true);
        gui::SetAppWindow(owner.get());
    }
    void TearDown() override {
        // A test that stopped early may leave the dialog open, so it is closed while its owner
        // still exists.
        if (dlg()) closeBox();
        gui::SetAppWindow(nullptr);
        owner.reset();
        // A test's confirm handler may refer to that test's local variables, so it must not
        // outlive the test.
        setConfirmBox({});
        ClockIoTest::TearDown();
    }
    // Writes the note through the table already open here, then returns to the former record and
    // work area, so it can also be used while the dialog is open.
    void setNote(const std::string& id, const std::string& text) {
        const int before = dbe::SELECT();
        const int64_t rec = dbe::workspace().findAlias("UD")->recNo();
        dbe::DBSELECTAREA("UD");
        onUser(id);
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("ABWINFO", xb::Value(text));
        // Committed before the lock is released, so that a reader opening the file afterwards
        // finds the new text.
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        dbe::DBGOTO(rec);
        dbe::DBSELECTAREA(before);
    }
    // The note as another workstation reads it from the file.
    std::string storedNote(const std::string& id = "ANNA") {
        std::string out;
        const std::string file = dbe::workspace().findAlias("UD")->fileName();
        // The thread has a work area set of its own: DBCLOSEALL there leaves the fixture's tables
        // open. For the same reason the file name is fetched before the thread starts.
        std::thread([&] {
            dbe::DBUSEAREA(true, "", file, "UDX", true, true);
            while (!dbe::Eof() && xb::rtrim(dbe::fieldGet("ID").str()) != id) dbe::DBSKIP(1);
            // Character fields are padded with blanks to their width, hence the trimming before
            // any comparison.
            out = xb::rtrim(dbe::fieldGet("ABWINFO").str());
            dbe::DBCLOSEALL();
        }).join();
        return out;
    }
    void open() {
        AnAbInf(owner.get());
        gui::test::drain();
        ASSERT_NE(dlg(), nullptr);
    }
    void type(const QString& keys) {
        QTest::keyClicks(edit(), keys);
        gui::test::drain();
    }
    void click(gui::XbpPushButton* b) {
        QTest::mouseClick(static_cast<QPushButton*>(b->widget()), Qt::LeftButton);
        gui::test::drain();
    }
    // The key goes to the entry field, not to a button, so Enter and Esc are tested from where the
    // user types.
    void key(Qt::Key k) {
        QTest::keyClick(edit(), k);
        gui::test::drain();
        gui::test::drain();
    }
    void closeBox() {
        // Closes the top-level window, which takes the same close event path as the box in the
        // title bar.
        dlg()->widget()->window()->close();
        gui::test::drain();
    }
    gui::Point savedPos() {
        xb::Value v;
        EXPECT_TRUE(xb::getPublic("uZ_AAI_Pos", v));
        const auto& a = *v.arr();
        return {int(a[0].num()), int(a[1].num())};
    }
    std::unique_ptr<gui::XbpDialog> owner;
};

TEST_F(PresenceNoteTest, ShowsTheNoteSelectedAndOkWritesIt) {
    open();
    EXPECT_EQ(dlg()->getTitle(), llr("ZE2T01"));
    EXPECT_EQ(dlg()->Rahmen->caption.str(), llr("ZE2N01"));
    EXPECT_EQ(dlg()->BtnOK->caption.str(), llr("IC_OK"));
    EXPECT_EQ(dlg()->BtnCancel->caption.str(), llr("IC_ABBRUCH_TN"));
    EXPECT_EQ(dlg()->getModalState(), gui::XBP_DISP_APPMODAL);
    // Equal smallest and largest sizes mean the dialog cannot be resized.
    EXPECT_EQ(dlg()->minSize(), dlg()->maxSize());
    EXPECT_EQ(dlg()->AnAbInfoSLE->editBuffer(), "Im Haus, Raum 12");
    EXPECT_EQ(gui::SetAppFocus(), dlg()->AnAbInfoSLE);
    // The mark runs from 1 to one past the last character: the note has 16 characters, so a full
    // selection is (1, 17).
    EXPECT_EQ(dlg()->AnAbInfoSLE->queryMarked(), std::make_pair(1, 17));
    // First opening: centred over the main window, and remembered so.
    EXPECT_EQ(dlg()->currentPos(), ZENTRPOS(dlg(), owner.get()));

    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    dlg()->widget()->window()->grab().save(QString::fromStdString(out + "/presence_note_dialog.png"));

    type("Urlaub bis 3.2.");  // replaces the selected text
    // Taken before the click, because dlg() is null once OK has closed the dialog.
    const gui::Point at = dlg()->currentPos();
    click(dlg()->BtnOK);
    EXPECT_EQ(dlg(), nullptr);
    EXPECT_EQ(storedNote(), "Urlaub bis 3.2.");
    EXPECT_EQ(savedPos(), at);
}

TEST_F(PresenceNoteTest, OnlyOkAndEnterWriteAChangedNote) {
    struct End {
        const char* what;
        std::function<void()> act;
        bool writes;
    };
    // The actions call dlg() when they run, not when the table is built, so each one reaches the
    // dialog opened in its own round.
    const std::vector<End> ends = {
        {"OK", [&] { click(dlg()->BtnOK); }, true},
        {"Enter", [&] { key(Qt::Key_Return); }, true},
        {"Cancel", [&] { click(dlg()->BtnCancel); }, false},
        {"Esc", [&] { key(Qt::Key_Escape); }, false},
        {"close box", [&] { closeBox(); }, false},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(e.what);
        // Resets the note in each round; otherwise the text written by the Enter round would still
        // be there when Cancel is checked.
        setNote("ANNA", "alt");
        open();
        type(QString("neu ") + e.what);
        dlg()->setPos({40, 50});
        e.act();
        EXPECT_EQ(dlg(), nullptr);
        EXPECT_EQ(storedNote(), e.writes ? std::string("neu ") + e.what : "alt");
        // The position is remembered after all five ends, including those that discard the text.
        EXPECT_EQ(savedPos(), (gui::Point{40, 50}));
    }
}

TEST_F(PresenceNoteTest, OkWithoutChangeKeepsAnotherWorkstationsNote) {
    open();
    // The dialog still shows "Im Haus, Raum 12". Writing that back on OK would destroy the newer
    // text, so an unchanged field must not be stored.
    setNote("ANNA", "von anderswo");  // written elsewhere while the dialog is open
    click(dlg()->BtnOK);
    EXPECT_EQ(storedNote(), "von anderswo");
}

TEST_F(PresenceNoteTest, FindsTheUserAndPutsTheTableBack) {
    // Leaves UD on another user's record, under order 2, and with a different area selected. The
    // dialog has to move to ANNA to do its work, and the three checks at the end prove that
    // record, order and area are put back.
    dbe::DBSELECTAREA("UD");
    onUser("BERT");
    dbe::ordSetFocus(2);
    const int64_t bert = dbe::RECNO();
    dbe::DBSELECTAREA("BZ");
    open();
    EXPECT_EQ(dlg()->AnAbInfoSLE->editBuffer(), "Im Haus, Raum 12");
    type("Homeoffice");
    click(dlg()->BtnOK);
    EXPECT_EQ(storedNote("ANNA"), "Homeoffice");
    // Shows that the text did not land on the record UD stood on when the dialog opened.
    EXPECT_EQ(storedNote("BERT"), "");
    EXPECT_EQ(dbe::ALIAS(), "BZ");
    dbe::WorkArea* ud = dbe::workspace().findAlias("UD");
    EXPECT_EQ(ud->recNo(), bert);
    EXPECT_EQ(ud->ordNumber(), 2);
}

TEST_F(PresenceNoteTest, NoteIsAtMost64Characters) {
    open();
    // Six characters more than fit: the field takes the first 64 and drops the rest.
    type(QString(70, 'x'));
    click(dlg()->BtnOK);
    EXPECT_EQ(storedNote(), std::string(64, 'x'));
}

TEST_F(PresenceNoteTest, ReopensWhereItWasAndCorrectsAPositionOffTheScreens) {
    open();
    dlg()->setPos({200, 150});
    click(dlg()->BtnCancel);
    open();
    EXPECT_EQ(dlg()->currentPos(), (gui::Point{200, 150}));
    click(dlg()->BtnCancel);

    // Far outside any usual screen, as if remembered from a different monitor layout.
    xb::setPublic("uZ_AAI_Pos", xb::Value::array({xb::Value(50000), xb::Value(40000)}));
    open();
    // Shown within the screen, kept as it was until the dialog closes.
    const gui::Point shown = dlg()->currentPos();
    EXPECT_LE(shown.x + dlg()->currentSize().w, MONISIZEX());
    EXPECT_LE(shown.y + dlg()->currentSize().h, MONISIZEY(shown.x));
    EXPECT_GE(shown.x, 0);
    EXPECT_GE(shown.y, 0);
    // Correcting the display alone must not touch the remembered value; closing then stores the
    // corrected one.
    EXPECT_EQ(savedPos(), (gui::Point{50000, 40000}));
    click(dlg()->BtnCancel);
    EXPECT_EQ(savedPos(), shown);
}

TEST_F(PresenceNoteTest, ARecordHeldElsewhereAndDeclinedKeepsTheOldNote) {
    std::vector<std::string> asked;
    setConfirmBox([&](const std::string&, const std::string& title, int, int) {
        asked.push_back(title);
        return XBPMB_RET_NO;
    });
    dbe::DBSELECTAREA("UD");
    onUser("ANNA");
    // Holds the lock on ANNA's record, so the dialog's own attempt to lock it on OK fails and the
    // question appears.
    LockHolder other(dbe::workspace().findAlias("UD")->fileName(), dbe::RECNO(), false);
    ASSERT_TRUE(other.ok());
    open();
    type("neu");
    click(dlg()->BtnOK);
    EXPECT_EQ(dlg(), nullptr);
    // One question only: answering No ends the attempt, and the dialog closes without writing.
    EXPECT_EQ(asked.size(), 1u);
    other.release();
    EXPECT_EQ(storedNote(), "Im Haus, Raum 12");
}

TEST_F(PresenceNoteTest, MissingUserGivesTheErrorBoxAndNoDialog) {
    c_UsrID = "ZZZZ";
    // Collects the message boxes, so it must exist before the call that raises one.
    Boxes boxes;
    AnAbInf(owner.get());
    gui::test::drain();
    EXPECT_EQ(dlg(), nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title.toStdString(), xb::cp850ToUtf8(llr("IC_ERROR")));
    // The language texts are in code page 850 and the box holds Unicode. Lower-casing is done
    // before the conversion, while the text is still in the code page.
    EXPECT_EQ(boxes.seen[0].text.toStdString(), "ZZZZ " + xb::cp850ToUtf8(xb::lower(llr("IC_NIGEFUNDEN"))));
}

TEST_F(PresenceNoteTest, TheMainWindowsEntryOpensIt) {
    // The entry in app has the same name but is a separate function; it must lead to the same
    // dialog.
    app::AnAbInf(owner.get());
    gui::test::drain();
    ASSERT_NE(dlg(), nullptr);
    click(dlg()->BtnCancel);
}

TEST_F(PresenceNoteTest, EveryKeyHasTextsInBothLanguages) {
    for (const char* lng : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        c_LangDll = lng;
        ASSERT_TRUE(LangDllLoad());
        // These are the keys the tests above compare against; an empty result counts as a missing
        // text.
        for (const char* k : {"ZE2T01", "ZE2N01", "IC_OK", "IC_ABBRUCH_TN", "IC_ERROR", "IC_NIGEFUNDEN"})
            EXPECT_FALSE(llr(k).empty()) << lng << " " << k;
    }
}

}  // namespace
}  // namespace pyx::test
