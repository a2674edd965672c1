// Sending from the main menu's entries through the real send dialog, and the
// rows a send stores in the mailbox table, field by field.
#include <fcntl.h>
#include <unistd.h>

#include <QImage>

#include "platform/dbe/os.h"
#include "tables/prompt.h"

#include "app/mainmenu.h"
#include "platform/gui/menu.h"
#include "platform/xbase/rtl.h"
#include "ui/datesle.h"
#include "workflow/senddlg.h"
#include "workflow/store.h"
#include "workflow_env.h"

namespace pyx {
namespace {

using test::ymd;
using test::kUrlaub;
using test::kUrlaubBooking;
using test::kInfo;
using workflow::Senden;
using xb::Value;

// Creates the screenshot folder under the build directory if needed and returns its path with a
// closing slash, so that callers just append a file name.
std::string shots() {
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    return out + "/";
}

class Send : public test::WorkflowTest {
protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        xb::setPublic("vUserZR", Value(test::rightsOf("ANNA", {{27, '3'}})));
        main = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{640, 480});
        main->create();
        gui::SetAppWindow(main.get());
    }
    // The order matters: open send dialogs are ended and their pending events handled while the
    // main window still exists, and the application window is cleared before that window is
    // destroyed, so nothing keeps a pointer to it.
    void TearDown() override {
        for (Senden* s : workflow::shownSendDialogs()) workflow::endSend(s, false);
        gui::test::drain();
        gui::SetAppWindow(nullptr);
        main.reset();
        WorkflowTest::TearDown();
    }
    // Runs the main menu's entry with that caption key.
    void menuEntry(const char* key) {
        // Fills the menu bar, then searches the submenus for the translated caption and runs the
        // first match's block directly. Item numbers start at 1, and a bar item may have no
        // submenu. A missing entry is reported without ending the test, which is why callers check
        // dialog() for null before they use it.
        gui::XbpMenuBar* bar = gui::menuBar(main.get());
        app::Z_HPTMNU(bar);
        const std::string want = llr(key);
        for (int m = 1; m <= bar->numItems(); ++m) {
            gui::XbpMenu* menu = bar->getItem(m)->submenu;
            for (int i = 1; menu && i <= menu->numItems(); ++i)
                if (menu->getItem(i)->caption == want) {
                    menu->getItem(i)->block(i, {}, nullptr);
                    gui::test::processQtEvents();
                    return;
                }
        }
        ADD_FAILURE() << "no menu entry " << key;
    }
    // Gives the last of the shown send dialogs, or null when none is open. Tests use this both to
    // reach a new dialog and to prove that one was refused or has closed.
    Senden* dialog() {
        auto v = workflow::shownSendDialogs();
        return v.empty() ? nullptr : v.back();
    }
    void press(Senden* d) { d->BtnSenden->activate({}, {}, d->BtnSenden); }
    // Rows of the owner in the box, as "title|type|status|partner|statusP".
    std::vector<std::string> rowsOf(double owner, const char* box) {
        // Walks the whole mailbox table and so moves its record pointer to the end. A received
        // copy with a blank status shows that blank between the bars: "Besprechung|0| |7|9".
        std::vector<std::string> out;
        dbe::WorkArea* a = dbe::workspace().findAlias("NA");
        for (a->goTop(); !a->eof(); a->skip(1))
            if (a->get("MsgO").num() == owner && a->get("MsgD").str() == box)
                out.push_back(xb::rtrim(a->get("MsgTitle").str()) + "|" + xb::str(a->get("MsgType").num(), 1, 0) + "|" +
                              a->get("MsgStatus").str() + "|" + xb::alltrim(xb::str(a->get("MsgP").num(), 4, 0)) +
                              "|" + xb::alltrim(xb::str(a->get("StatusP").num(), 4, 0)));
        return out;
    }
    std::unique_ptr<gui::XbpDialog> main;
};

TEST_F(Send, RequestFromTheMenuToADecidingSuperiorAndAnInformedUser) {
    // The list is used in addition to the superior: user 8 decides and CARL is informed.
    xz_Wf2An = true;
    xz_WfInf2An = true;
    xz_WfAnIDs = "CARL";
    menuEntry("Z4IS33");
    Senden* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getTitle(), "Antrag");
    // The rules have fixed the recipients of a request, so the button for choosing them is
    // disabled. A plain message has it enabled.
    EXPECT_FALSE(d->BtnEmpfaenger->isEnabled());
    EXPECT_EQ(d->Empfaenger->caption.str(), " Kurz Bernd, Lind Carla");
    ASSERT_EQ(d->BetreffCB->numItems(), 2);
    EXPECT_EQ(d->BetreffCB->editBuffer(), "Urlaubsantrag");
    d->AnDtVon->setData(Value("01.07.24"));
    d->AnDtBis->setData(Value("12.07.24"));
    d->NachrichtMLE->setData(Value("Sommerurlaub"));
    d->widget()->window()->grab().save(QString::fromStdString(shots() + "workflow_send_request.png"));
    // The clock is set before the send because the rows take their time from it: 14:30 is stored
    // as "143000".
    clock.at(14, 30);
    gui::test::BoxAnswerer boxes;
    press(d);
    gui::test::drain();
    // The report counts received copies and not the sender's own: two messages here, three rows in
    // the table. The names come one to a line, without the leading blank and the comma of the
    // dialog's text.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title.toStdString(), "Senden");
    EXPECT_EQ(xb::T(boxes.seen[0].text.toStdString()),
              "Es wurden 2 Nachrichten gesendet.\r\n\r\nKurz Bernd\r\nLind Carla");
    EXPECT_TRUE(workflow::shownSendDialogs().empty());
    ASSERT_EQ(naCount(), 3);
    // Sender copy, then one received copy per recipient, in list order.
    struct Expect {
        // The sender copy names the first recipient, 8, as partner; the received copies name the
        // sender, 7. Type 1 marks the sender copy and the decider's copy, type 0 the copy of the
        // informed user, whose title also carries the period. StatusP is 8 in all three, the one
        // who decides.
        int64_t rec;
        double owner;
        const char* box;
        const char* status;
        double partner;
        int type;
        const char* title;
        double statusP;
    } rows[] = {
        {1, 7, "S", "1", 8, 1, "Urlaubsantrag", 8},
        {2, 8, "R", " ", 7, 1, "Urlaubsantrag", 8},
        {3, 9, "R", " ", 7, 0, "Urlaubsantrag, 01.07.24 - 12.07.24", 8},
    };
    for (const Expect& e : rows) {
        SCOPED_TRACE(e.rec);
        EXPECT_EQ(field(e.rec, "MsgO").num(), e.owner);
        EXPECT_EQ(field(e.rec, "MsgD").str(), e.box);
        EXPECT_EQ(field(e.rec, "MsgStatus").str(), e.status);
        EXPECT_EQ(field(e.rec, "MsgP").num(), e.partner);
        EXPECT_EQ(field(e.rec, "MsgType").num(), e.type);
        EXPECT_EQ(xb::rtrim(field(e.rec, "MsgTitle").str()), e.title);
        EXPECT_EQ(xb::rtrim(field(e.rec, "MsgText").str()), "Sommerurlaub");
        EXPECT_EQ(field(e.rec, "TANr").num(), kUrlaub);
        EXPECT_EQ(field(e.rec, "TAADt").date(), ymd(2024, 7, 1));
        EXPECT_EQ(field(e.rec, "TAEDt").date(), ymd(2024, 7, 12));
        EXPECT_EQ(field(e.rec, "MsgDate").str(), "20240612");
        EXPECT_EQ(field(e.rec, "MsgTime").str(), "143000");
        EXPECT_EQ(field(e.rec, "StatusP").num(), e.statusP);
        EXPECT_EQ(field(e.rec, "MsgDD").str(), " ");
    }
    // Only the sender copy starts with a status time, because its status is already "1". The
    // received copies keep an empty date and six blanks.
    EXPECT_EQ(field(1, "StatusDate").date(), ymd(2024, 6, 12));
    EXPECT_EQ(field(1, "StatusTime").str(), "143000");
    EXPECT_TRUE(field(2, "StatusDate").date().empty());
    EXPECT_EQ(field(2, "StatusTime").str(), "      ");
}

TEST_F(Send, MessageToOneUserPickedInTheDialog) {
    menuEntry("Z4IS34");
    Senden* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getTitle(), "Nachricht");
    EXPECT_EQ(d->Empfaenger->caption.str(), "");
    EXPECT_TRUE(d->BtnEmpfaenger->isEnabled());
    // Just the list is set, not the text of names that goes with it, so the report below ends
    // after its first line and names nobody.
    d->wfl->aAktEmpfNrn = {{9, false}};  // as the recipient choice leaves one pick
    d->BetreffSLE->setData(Value("Besprechung"));
    gui::test::BoxAnswerer boxes;
    press(d);
    gui::test::drain();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(xb::T(boxes.seen[0].text.toStdString()), "Es wurden 1 Nachrichten gesendet.\r\n");
    // The two copies differ in the last field: the received one names user 9 as the person to
    // process the message, the sender's own has 0.
    EXPECT_EQ(rowsOf(7, "S"), std::vector<std::string>{"Besprechung|0|1|9|0"});
    EXPECT_EQ(rowsOf(9, "R"), std::vector<std::string>{"Besprechung|0| |7|9"});
    // A plain message carries no subject number and no period, on either copy.
    EXPECT_EQ(field(2, "TANr").num(), 0);
    EXPECT_TRUE(field(2, "TAADt").date().empty());
    EXPECT_TRUE(field(1, "TAEDt").date().empty());
}

TEST_F(Send, RefusalsWriteNothingAndKeepTheDialogOpen) {
    struct Case {
        const char* what;
        bool request;
        const char* from;
        const char* to;
        // Position in e.subjects counted from 1; 0 stands for a message, which brings its own
        // subject line.
        double subjectPos;
        bool recipients;
        const char* subject;
        const char* text;
        std::string error;
    } cases[] = {
        {"booking subject, period today", true, "12.06.24", "14.06.24", 1, true, "", "", workflow::requestEntryError()},
        {"last day before the first", true, "14.07.24", "12.07.24", 2, true, "", "", workflow::requestEntryError()},
        {"no period at all", true, "", "", 2, true, "", "", workflow::requestEntryError()},
        {"a date that is none", true, "31.02.24", "03.03.24", 2, true, "", "", workflow::requestEntryError()},
        {"message without subject and text", false, "", "", 0, true, "", "", workflow::messageEntryError()},
        {"message without recipients", false, "", "", 0, false, "Hallo", "", workflow::messageEntryError()},
    };
    // Today is 12.06.24, so the first case asks for a period starting today under the booking
    // subject. The other requests use "Dienstreise", which takes past dates, so that the wrong
    // period itself is the reason for the refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        workflow::Workflow w;
        w.nAbsender = 7;
        if (c.recipients) w.aAktEmpfNrn = {{8, false}};
        workflow::SendEntries e;
        e.request = c.request;
        e.subjects = {"Urlaubsantrag", "Dienstreise"};
        e.subject = c.request ? e.subjects[size_t(c.subjectPos - 1)] : c.subject;
        e.from = c.from;
        e.to = c.to;
        e.text = c.text;
        gui::test::BoxAnswerer boxes;
        const workflow::SendOutcome out = workflow::storeSend(nullptr, w, e);
        gui::test::drain();
        EXPECT_FALSE(out.stored);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(xb::T(boxes.seen[0].title.toStdString()), "Falsche oder fehlende Eingabe");
        EXPECT_EQ(xb::T(boxes.seen[0].text.toStdString()), c.error);
        // The table is shared by all the cases, so a row written by an earlier one would show up
        // here as well.
        EXPECT_EQ(naCount(), 0);
    }
    // Rule 0 takes a past period; a text without a subject line is a message.
    workflow::Workflow w;
    w.nAbsender = 7;
    w.aAktEmpfNrn = {{8, false}};
    {
        gui::test::BoxAnswerer boxes;
        // The entries are given in the order request, subject, from, to, text, subjects. This
        // period lies wholly before 12.06.24 and is accepted under "Dienstreise".
        EXPECT_TRUE(workflow::storeSend(nullptr, w, {true, "Dienstreise", "01.06.24", "03.06.24", "", {"Urlaubsantrag", "Dienstreise"}}).stored);
    }
    {
        gui::test::BoxAnswerer boxes;
        EXPECT_TRUE(workflow::storeSend(nullptr, w, {false, "", "", "", "nur Text", {}}).stored);
    }
    gui::test::drain();
    // Two sends to one recipient each, and each stores a sender copy and a received copy: 2 * 2 =
    // 4 rows.
    EXPECT_EQ(naCount(), 4);
}

TEST_F(Send, RequestNobodyMayDecideIsRefused) {
    // The rules then give the single entry 8i. There is a recipient but nobody who decides, which
    // is a different error from having no recipients.
    xz_WfInf2Vg = true;  // the superior is only informed, no list
    xz_WfAnIDs = "";
    menuEntry("Z4IS33");
    Senden* d = dialog();
    ASSERT_NE(d, nullptr);
    d->AnDtVon->setData(Value("01.07.24"));
    d->AnDtBis->setData(Value("02.07.24"));
    gui::test::BoxAnswerer boxes;
    press(d);
    gui::test::drain();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(xb::T(boxes.seen[0].text.toStdString()), workflow::noDeciderError());
    EXPECT_EQ(naCount(), 0);
    // It must be the same dialog object and not a new one, or what the user typed would be lost.
    EXPECT_EQ(dialog(), d);  // still open with its entries
}

// The superior is only informed, and the id list names him too: his one
// entry decides, so the request is sent and he can approve it.
TEST_F(Send, AnInformedSuperiorAlsoOnTheListDecides) {
    xz_WfInf2Vg = true;
    xz_Wf2An = true;
    xz_WfInf2An = true;
    xz_WfAnIDs = "BERN";
    menuEntry("Z4IS33");
    Senden* d = dialog();
    ASSERT_NE(d, nullptr);
    // He is named once, although both the superior rule and the list lead to him.
    EXPECT_EQ(d->Empfaenger->caption.str(), " Kurz Bernd");
    d->AnDtVon->setData(Value("01.07.24"));
    d->AnDtBis->setData(Value("02.07.24"));
    gui::test::BoxAnswerer boxes;
    press(d);
    gui::test::drain();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(xb::T(boxes.seen[0].text.toStdString()), "Es wurden 1 Nachrichten gesendet.\r\n\r\nKurz Bernd");
    // Type 1 and StatusP 8 on both copies show that the merged entry counts as deciding.
    EXPECT_EQ(rowsOf(7, "S"), std::vector<std::string>{"Urlaubsantrag|1|1|8|8"});
    EXPECT_EQ(rowsOf(8, "R"), std::vector<std::string>{"Urlaubsantrag|1| |7|8"});
}

// Who is to process a message: with several recipients the second, on the
// sender copy and on every received copy; with one, that one when he is not
// only informed (a free pick), else nobody (a notice or an answer).
TEST_F(Send, TheProcessingPersonOfAMessage) {
    // For the picks 8, 9 and 1 the sender copy has the first, 8, as partner and the second, 9, as
    // the processing person, and all three received copies end in 9 too. With a single pick only
    // the received copy names him; the sender copy ends in 0.
    struct Case {
        const char* what;
        std::vector<workflow::Recipient> to;
        std::vector<std::string> sent, received;
    } cases[] = {
        {"one pick", {{9, false}}, {"Hallo|0|1|9|0"}, {"Hallo|0| |7|9"}},
        {"one informed recipient", {{9, true}}, {"Hallo|0|1|9|0"}, {"Hallo|0| |7|0"}},
        {"three picks", {{8, false}, {9, false}, {1, false}}, {"Hallo|0|1|8|9"},
         {"Hallo|0| |7|9", "Hallo|0| |7|9", "Hallo|0| |7|9"}},
        {"two informed recipients", {{8, true}, {9, true}}, {"Hallo|0|1|8|9"}, {"Hallo|0| |7|9", "Hallo|0| |7|9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows of earlier cases stay in the table, so each case reads from the record after the
        // last one that was there before its send.
        const int64_t before = naCount();
        menuEntry("Z4IS34");
        Senden* d = dialog();
        ASSERT_NE(d, nullptr);
        d->wfl->aAktEmpfNrn = c.to;
        d->BetreffSLE->setData(Value("Hallo"));
        gui::test::BoxAnswerer boxes;
        press(d);
        gui::test::drain();
        EXPECT_TRUE(workflow::shownSendDialogs().empty());
        // The rows of this send: the sender copy, then the received copies.
        std::vector<std::string> got;
        for (int64_t r = before + 1; r <= naCount(); ++r)
            got.push_back(xb::rtrim(field(r, "MsgTitle").str()) + "|" + xb::str(field(r, "MsgType").num(), 1, 0) + "|" +
                          field(r, "MsgStatus").str() + "|" + xb::alltrim(xb::str(field(r, "MsgP").num(), 4, 0)) + "|" +
                          xb::alltrim(xb::str(field(r, "StatusP").num(), 4, 0)));
        // Rows are compared in the order they were stored, so the sender copy has to be written
        // before the received ones.
        std::vector<std::string> want = c.sent;
        want.insert(want.end(), c.received.begin(), c.received.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(Send, ARequestSentToOneselfReachesNobody) {
    // SUPV without a superior sends; the list names only SUPV himself.
    c_UsrNr = 1;
    onUser("SUPV");
    menuEntry("Z4IS33");
    Senden* d = dialog();
    ASSERT_NE(d, nullptr);
    // The sender is left out of his own recipients, and here nobody else remains.
    EXPECT_TRUE(d->wfl->aAktEmpfNrn.empty());
    d->AnDtVon->setData(Value("01.07.24"));
    d->AnDtBis->setData(Value("02.07.24"));
    gui::test::BoxAnswerer boxes;
    press(d);
    gui::test::drain();
    ASSERT_EQ(boxes.seen.size(), 1u);
    // The period is valid, so the empty recipient list alone causes this refusal. It gives the
    // general entry error and not the one for a missing decider.
    EXPECT_EQ(xb::T(boxes.seen[0].text.toStdString()), workflow::requestEntryError());
    EXPECT_EQ(naCount(), 0);
}

TEST_F(Send, EmptyRequestSubjectListRefusesTheDialog) {
    // The list is emptied before the menu entry runs, because the check happens while the dialog
    // is being opened: one box appears and no dialog is left.
    WFL_Antraege = Value::array();
    gui::test::BoxAnswerer boxes;
    menuEntry("Z4IS33");
    gui::test::drain();
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(xb::T(boxes.seen[0].text.toStdString()), llr("WFLKEINEANTR_I"));
}

TEST_F(Send, RecipientLeftWithoutACopyIsNamed) {
    workflow::Workflow w;
    w.nAbsender = 7;
    w.aAktEmpfNrn = {{8, false}, {9, false}};
    // The names stand in the same order as the numbers in the list; the missed recipient is
    // reported by his name from here.
    w.cAktEmpfaenger = " Kurz Bernd, Lind Carla";
    // Another workstation holds the record the next append would take: the
    // first retry question is declined, the second is answered after it let go.
    const int fd = ::open(dbe::workspace().findAlias("NA")->fileName().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The table is empty, so the sender copy takes record 1 and the first received copy would be
    // record 2, the one locked here.
    ASSERT_TRUE(dbe::os::lock(fd, F_WRLCK, dbe::os::kRecordBase + 2, 1, false));
    // Closing the descriptor gives up the lock. Setting fd to -1 keeps the destructor from closing
    // it a second time, and the destructor closes it if the second question never comes.
    struct Holder {
        int fd = -1;
        void release() {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
        ~Holder() { release(); }
    };
    auto holder = std::make_unique<Holder>();
    holder->fd = fd;
    int asked = 0;
    // Declining the first question gives up user 8's copy. Nothing was appended, so user 9's copy
    // meets the same locked record and asks again; the lock has to be released before the answer
    // is yes, or the retry would fail as well.
    setConfirmBox([&](const std::string&, const std::string& title, int, int) {
        EXPECT_EQ(title, "Datenzugriff nicht gelungen! (A)");
        if (++asked == 1) return XBPMB_RET_NO;
        holder->release();
        return XBPMB_RET_YES;
    });
    gui::test::BoxAnswerer boxes;
    const workflow::SendOutcome out = workflow::storeSend(nullptr, w, {false, "Hallo", "", "", "", {}});
    gui::test::drain();
    // The send counts as stored although one recipient was missed: copies holds the received
    // copies that were written, missed the names of those who got none.
    EXPECT_TRUE(out.stored);
    EXPECT_EQ(out.copies, 1);
    EXPECT_EQ(out.missed, std::vector<std::string>{"Kurz Bernd"});
    EXPECT_NE(out.report.find("Es wurden 1 Nachrichten gesendet."), std::string::npos);
    EXPECT_NE(out.report.find(xb::T("Keine Nachricht erhielten:") + "\r\nKurz Bernd"), std::string::npos);
    // The handler refers to locals of this test, so it must be removed before they go out of
    // scope.
    setConfirmBox({});
    // Exactly two questions: one declined for user 8 and one confirmed for user 9. The sender copy
    // was stored without asking.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(rowsOf(8, "R").size(), 0u);
    EXPECT_EQ(rowsOf(9, "R").size(), 1u);
}

TEST_F(Send, SubjectLineAndTextAreBounded) {
    menuEntry("Z4IS34");
    Senden* d = dialog();
    ASSERT_NE(d, nullptr);
    // The subject line accepts 64 characters at most.
    EXPECT_EQ(d->BetreffSLE->bufferLength, 64);
    d->widget()->window()->grab().save(QString::fromStdString(shots() + "workflow_send_message.png"));
    gui::test::BoxAnswerer boxes;
    // Closing without sending must not store a row or show a box, and the dialog has to leave the
    // list of shown ones.
    d->close({}, {}, d);
    gui::test::drain();
    EXPECT_TRUE(workflow::shownSendDialogs().empty());
    EXPECT_EQ(naCount(), 0);
    EXPECT_TRUE(boxes.seen.empty());
}

}  // namespace
}  // namespace pyx
