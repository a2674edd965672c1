// The receive dialog offscreen over real rows, and settling them: buttons and
// status line by box and status, approval with its one appointment, rejection,
// read, answer, and the refusals under a lock or on a settled row.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include "platform/dbe/os.h"
#include "platform/win/sysinfo.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "tables/prompt.h"
#include "workflow/recvdlg.h"
#include "workflow/senddlg.h"
#include "workflow/settle.h"
#include "workflow_env.h"

namespace pyx {
namespace {

using test::kInfo;
using test::kUrlaub;
using test::kUrlaubBooking;
using test::ymd;
using workflow::AntragEmpfang;
using xb::Value;

std::string shots() {
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    return out + "/";
}

std::string caption(gui::XbpStatic* s) { return s->caption.isText() ? s->caption.str() : std::string(); }

class Receive : public test::WorkflowTest {
protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        c_ExeP = std::string(PYX_SOURCE_DIR) + "/resources/sounds/";
        win::setSoundPlayer([this](const std::string& f) { played.push_back(f); });
        main = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{640, 480});
        main->create();
        gui::SetAppWindow(main.get());
        xb::declarePublic("uZ_WFR_Pos", Value::array({Value(), Value()}));
        xb::declarePublic("uZ_WFR_Gr", Value::array({Value(), Value()}));
    }
    void TearDown() override {
        setConfirmBox({});
        win::setSoundPlayer({});
        gui::test::drain();
        gui::SetAppWindow(nullptr);
        main.reset();
        WorkflowTest::TearDown();
    }
    // Opens the row in the receive dialog and runs act on it once shown; the
    // dialog then runs until act (or what it started) closed it.
    bool open(int64_t rec, const std::function<void(AntragEmpfang*)>& act, bool sound = false) {
        QTimer::singleShot(0, [&] {
            AntragEmpfang* d = workflow::shownReceiveDialog();
            ASSERT_NE(d, nullptr);
            act(d);
        });
        return workflow::WFlEmpfUI(rec, sound);
    }
    static void closeIt(AntragEmpfang* d) { gui::PostAppEvent(gui::xbeP_Close, {}, {}, d); }
    // Presses the reply button, then sends the prefilled reply.
    static void decide(AntragEmpfang* d, gui::XbpPushButton* b, std::string* title = nullptr) {
        b->activate({}, {}, b);
        auto v = workflow::shownSendDialogs();
        ASSERT_FALSE(v.empty());
        workflow::Senden* s = v.back();
        if (title) *title = s->BetreffSLE->editBuffer();
        s->BtnSenden->activate({}, {}, s->BtnSenden);
    }
    std::vector<std::string> played;
    std::unique_ptr<gui::XbpDialog> main;
};

TEST_F(Receive, ButtonsAndStatusLineByBoxAndStatus) {
    c_UsrNr = 8;
    struct Case {
        const char* what;
        test::NaRow row;
        std::string title;
        int approve;  // 0 hidden, 1 disabled, 2 enabled
        int reject;
        std::string status;
        const char* shot;
    } cases[] = {
        {"open request", {8, "R", " ", "20240612", "100000", 7, 1, "Urlaubsantrag", "Bitte", kUrlaub, ymd(2024, 7, 1), ymd(2024, 7, 12)},
         llr("ZDVT01"), 2, 2, "", "workflow_receive_request.png"},
        {"approved request", {8, "R", "4", "20240612", "100000", 7, 1, "Urlaubsantrag", "", kUrlaub, ymd(2024, 7, 1), ymd(2024, 7, 12)},
         llr("ZDVT01"), 1, 1, llr("ZDVT12") + " Mi 12.06.24 11:22:33", "workflow_receive_approved.png"},
        {"sent request", {8, "S", "1", "20240612", "100000", 7, 1, "Urlaubsantrag", "", kUrlaub, ymd(2024, 7, 1), ymd(2024, 7, 12)},
         llr("ZDVT10"), 0, 0, "", nullptr},
        {"archived received request", {8, "A", "5", "20240612", "100000", 7, 1, "Urlaubsantrag", "", kUrlaub, ymd(2024, 7, 1), ymd(2024, 7, 12), 0, "R"},
         llr("ZDVT01"), 0, 0, llr("ZDVT13") + " Mi 12.06.24 11:22:33", nullptr},
        {"new message", {8, "R", " ", "20240612", "100000", 7, 0, "Hallo", "Text"}, llr("ZDVT02"), 2, 2, "",
         "workflow_receive_message.png"},
        {"read message", {8, "R", "2", "20240612", "100000", 7, 0, "Hallo", "Text"}, llr("ZDVT02"), 1, 2,
         llr("ZDVT14") + " Mi 12.06.24 11:22:33", nullptr},
        {"archived sent message", {8, "A", "1", "20240612", "100000", 7, 0, "Hallo", "Text", 0, {}, {}, 0, "S"},
         llr("ZDVT11"), 0, 0, "", nullptr},
    };
    auto state = [](gui::XbpPushButton* b) { return !b->isVisible() ? 0 : b->isEnabled() ? 2 : 1; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t rec = naRow(c.row);
        if (c.row.status != " " && c.row.status != "1") {
            dbe::DBSELECTAREA("NA");
            dbe::DBGOTO(rec);
            ASSERT_TRUE(dbe::RLOCK());
            dbe::fieldPut("StatusDate", Value(ymd(2024, 6, 12)));
            dbe::fieldPut("StatusTime", Value("112233"));
            DBCU();
        }
        const bool settled = open(rec, [&](AntragEmpfang* d) {
            EXPECT_EQ(d->getTitle(), c.title);
            EXPECT_EQ(caption(d->Sender), " Berg Anna");
            EXPECT_EQ(caption(d->Versandzeit), "Mittwoch 12.06.24 10:00:00");
            EXPECT_EQ(state(d->BewilligenBtn), c.approve);
            EXPECT_EQ(state(d->AblehnenBtn), c.reject);
            EXPECT_EQ(caption(d->Statusinfo), c.status);
            EXPECT_FALSE(d->Nachricht->editable);
            if (c.row.type == 1) EXPECT_EQ(caption(d->Betreff), " Urlaubsantrag: Mo  1. - Fr 12.7.24");
            if (c.row.box == "S") EXPECT_EQ(caption(d->SenderFn), llr("ZDZN01") + ":");
            if (c.shot) d->widget()->window()->grab().save(QString::fromStdString(shots() + c.shot));
            closeIt(d);
        });
        EXPECT_FALSE(settled);
        EXPECT_EQ(field(rec, "MsgStatus").str(), c.row.status);  // opening reads, never marks
    }
}

TEST_F(Receive, ApprovalBooksOneAppointmentAndAnswersTheRequester) {
    c_UsrNr = 8;
    userKZ = UCod(8);
    const int64_t sent = naRow({7, "S", "1", "20240612", "100000", 8, 1, "Urlaubsantrag", "", kUrlaub, ymd(2024, 7, 1), ymd(2024, 7, 12), 8});
    const int64_t rec = requestTo(8);
    clock.at(15, 40);
    gui::test::BoxAnswerer boxes;
    std::string title;
    const bool settled = open(rec, [&](AntragEmpfang* d) { decide(d, d->BewilligenBtn, &title); });
    EXPECT_TRUE(settled);
    EXPECT_EQ(title, llr("ZDVT03") + ": Urlaubsantrag  1. - 12.7.24 Berg Anna");
    EXPECT_EQ(field(rec, "MsgStatus").str(), "4");
    EXPECT_EQ(field(rec, "StatusDate").date(), ymd(2024, 6, 12));
    EXPECT_EQ(field(rec, "StatusTime").str(), "154000");
    EXPECT_EQ(field(rec, "StatusP").num(), 8);
    EXPECT_EQ(field(sent, "MsgStatus").str(), "1");
    // One appointment of the requester over the whole period, entered by the approver.
    ASSERT_EQ(seCount(), 1);
    dbe::WorkArea* se = dbe::workspace().findAlias("SE");
    se->goTop();
    EXPECT_EQ(se->get("A").str(), UCod(7) + DCOD(ymd(2024, 7, 12)));
    EXPECT_EQ(se->get("B").str(), CODBEZNR(kUrlaubBooking) + DCOD(ymd(2024, 7, 1)));
    EXPECT_EQ(se->get("D").str().substr(0, 7), UCod(8) + DCOD(ymd(2024, 6, 12)));
    // The notice went to the requester as a message.
    dbe::WorkArea* na = dbe::workspace().findAlias("NA");
    bool notice = false;
    for (na->goTop(); !na->eof(); na->skip(1))
        if (na->get("MsgO").num() == 7 && na->get("MsgD").str() == "R")
            notice = xb::rtrim(na->get("MsgTitle").str()) == title && na->get("MsgType").num() == 0;
    EXPECT_TRUE(notice);
}

TEST_F(Receive, RejectionAndSubjectZeroBookNothing) {
    c_UsrNr = 8;
    const int64_t r1 = requestTo(8, ymd(2024, 7, 1), ymd(2024, 7, 2), kInfo);
    const int64_t r2 = requestTo(8);
    {
        gui::test::BoxAnswerer boxes;
        EXPECT_TRUE(open(r1, [&](AntragEmpfang* d) { decide(d, d->BewilligenBtn); }));
    }
    {
        gui::test::BoxAnswerer boxes;
        EXPECT_TRUE(open(r2, [&](AntragEmpfang* d) { decide(d, d->AblehnenBtn); }));
    }
    EXPECT_EQ(field(r1, "MsgStatus").str(), "4");
    EXPECT_EQ(field(r2, "MsgStatus").str(), "5");
    EXPECT_EQ(seCount(), 0);
}

TEST_F(Receive, TwoDecidersBookTheRequestOnce) {
    const int64_t forBernd = requestTo(8);
    const int64_t forCarla = requestTo(9);
    gui::test::BoxAnswerer boxes;
    c_UsrNr = 8;
    workflow::Workflow w8;
    EXPECT_EQ(workflow::WFLBEWILLIGEN(nullptr, w8, forBernd), 0);
    c_UsrNr = 9;
    workflow::Workflow w9;
    EXPECT_EQ(workflow::WFLBEWILLIGEN(nullptr, w9, forCarla), 0);
    EXPECT_EQ(field(forCarla, "MsgStatus").str(), "4");
    EXPECT_EQ(seCount(), 1);
}

TEST_F(Receive, ASecondApprovalOfTheSameCopyIsToldAndWritesNothing) {
    c_UsrNr = 8;
    const int64_t rec = requestTo(8);
    // Two workstations have the copy open; each context has its own areas.
    workflow::Workflow first, second;
    ASSERT_TRUE(workflow::mayDecide(second, rec, false));
    EXPECT_EQ(workflow::WFLBEWILLIGEN(nullptr, first, rec), 0);
    clock.at(16, 0);
    gui::test::BoxAnswerer boxes;
    EXPECT_EQ(workflow::WFLBEWILLIGEN(nullptr, second, rec), workflow::kSettledAlready);
    gui::test::drain();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(xb::T(boxes.seen[0].text.toStdString()), llr("WFLERLEDIGT_I"));
    EXPECT_EQ(seCount(), 1);
    EXPECT_EQ(field(rec, "StatusTime").str(), "140500");
}

TEST_F(Receive, AReplyToACopyDecidedElsewhereMeanwhileIsNotSent) {
    c_UsrNr = 8;
    const int64_t rec = requestTo(8);
    // Another workstation has the copy open as well (a context of its own).
    workflow::Workflow elsewhere;
    gui::test::BoxAnswerer boxes;
    const bool settled = open(rec, [&](AntragEmpfang* d) {
        d->AblehnenBtn->activate({}, {}, d->AblehnenBtn);
        auto v = workflow::shownSendDialogs();
        ASSERT_FALSE(v.empty());
        // While the rejection is being written, the other one approves.
        EXPECT_EQ(workflow::WFLBEWILLIGEN(nullptr, elsewhere, rec), 0);
        v.back()->BtnSenden->activate({}, {}, v.back()->BtnSenden);
        EXPECT_TRUE(workflow::shownSendDialogs().empty());
        closeIt(d);
    });
    gui::test::drain();
    EXPECT_FALSE(settled);
    std::vector<std::string> texts;
    for (const auto& b : boxes.seen) texts.push_back(xb::T(b.text.toStdString()));
    EXPECT_EQ(texts, std::vector<std::string>{llr("WFLERLEDIGT_I")});
    // The approval stands; no rejection notice went out.
    EXPECT_EQ(field(rec, "MsgStatus").str(), "4");
    EXPECT_EQ(naCount(), 1);
    EXPECT_EQ(seCount(), 1);
}

TEST_F(Receive, OnlyTheOwnerOfAReceivedCopySettlesIt) {
    const int64_t rec = requestTo(8);
    c_UsrNr = 9;  // not the owner
    workflow::Workflow w;
    gui::test::BoxAnswerer boxes;
    EXPECT_EQ(workflow::WFLABLEHNEN(nullptr, w, rec), workflow::kSettledAlready);
    EXPECT_FALSE(workflow::WFLGELESEN(nullptr, w, rec));
    gui::test::drain();
    EXPECT_EQ(field(rec, "MsgStatus").str(), " ");
    // A request subject no longer configured is refused.
    c_UsrNr = 8;
    const int64_t odd = requestTo(8, ymd(2024, 7, 1), ymd(2024, 7, 2), 4711);
    EXPECT_EQ(workflow::WFLBEWILLIGEN(nullptr, w, odd), workflow::kNoSubjectRow);
    gui::test::drain();
    EXPECT_EQ(field(odd, "MsgStatus").str(), " ");
    EXPECT_EQ(seCount(), 0);
}

// Another workstation holds the received row when the approval's reply is
// sent: the retry question is declined, the reply stays open with its text
// and nothing is stored; sent again once the row is free, it approves.
TEST_F(Receive, AReplyMeetingALockStaysOpenWithItsTextForAnotherTry) {
    c_UsrNr = 8;
    userKZ = UCod(8);
    const int64_t rec = requestTo(8);
    std::unique_ptr<test::LockHolder> holder;
    int asked = 0;
    setConfirmBox([&](const std::string&, const std::string&, int, int) {
        ++asked;
        return XBPMB_RET_NO;
    });
    test::Boxes boxes;
    int64_t rowsWhileOpen = -1;
    std::string textWhileOpen;
    const bool settled = open(rec, [&](AntragEmpfang* d) {
        d->BewilligenBtn->activate({}, {}, d->BewilligenBtn);
        auto v = workflow::shownSendDialogs();
        ASSERT_EQ(v.size(), 1u);
        workflow::Senden* s = v.back();
        s->NachrichtMLE->setData(Value("Schönen Urlaub"));
        // The row is taken elsewhere after the reply was written.
        holder = std::make_unique<test::LockHolder>(dbe::workspace().findAlias("NA")->fileName(), rec, false);
        ASSERT_TRUE(holder->ok());
        s->BtnSenden->activate({}, {}, s->BtnSenden);
        v = workflow::shownSendDialogs();
        if (v.size() != 1) {
            ADD_FAILURE() << "the reply must stay open";
            closeIt(d);
            return;
        }
        textWhileOpen = v.back()->NachrichtMLE->getData().str();
        rowsWhileOpen = naCount();
        holder.reset();
        v.back()->BtnSenden->activate({}, {}, v.back()->BtnSenden);
    });
    gui::test::drain();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(textWhileOpen, "Schönen Urlaub");
    EXPECT_EQ(rowsWhileOpen, 1) << "nothing stored while the row was taken";
    std::vector<std::string> texts;
    for (const auto& b : boxes.seen) texts.push_back(xb::T(b.text.toStdString()));
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts[0], llr("WFLNICHTGESENDET_I"));
    EXPECT_TRUE(settled);
    EXPECT_TRUE(workflow::shownSendDialogs().empty());
    EXPECT_EQ(field(rec, "MsgStatus").str(), "4");
    EXPECT_EQ(seCount(), 1);
    ASSERT_EQ(naCount(), 3);  // the request, the notice's sender copy and the notice
    EXPECT_EQ(xb::rtrim(field(3, "MsgText").str()), "Schönen Urlaub");
}

// An answer is stored, then its row is held elsewhere so the status cannot
// be written: the user is told the answer went out and the row is still
// open, and the retry offered records it once the row is free.
TEST_F(Receive, AnAnswerOutWhoseStatusCannotBeWrittenOffersTheRetry) {
    c_UsrNr = 8;
    const int64_t rec = naRow({8, "R", " ", "20240612", "100000", 7, 0, "Frage", "Text", 0, {}, {}, 8});
    std::unique_ptr<test::LockHolder> holder;
    setConfirmBox([&](const std::string&, const std::string&, int, int) { return XBPMB_RET_NO; });
    std::vector<std::string> texts;
    std::string statusAtQuestion;
    test::Boxes boxes([&](const gui::test::SeenBox& b) {
        texts.push_back(xb::T(b.text.toStdString()));
        if (texts.back().rfind(llr("WFLNICHTGESPEICHERT_I"), 0) == 0) {
            statusAtQuestion = field(rec, "MsgStatus").str();
            holder.reset();  // the other workstation lets go; the retry is taken
        }
        return QString();
    });
    const bool settled = open(rec, [&](AntragEmpfang* d) {
        d->AblehnenBtn->activate({}, {}, d->AblehnenBtn);
        auto v = workflow::shownSendDialogs();
        ASSERT_EQ(v.size(), 1u);
        holder = std::make_unique<test::LockHolder>(dbe::workspace().findAlias("NA")->fileName(), rec, false);
        ASSERT_TRUE(holder->ok());
        v.back()->BtnSenden->activate({}, {}, v.back()->BtnSenden);
    });
    gui::test::drain();
    EXPECT_TRUE(settled);
    // The send report, then the question naming what happened and the code.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], llr("WFLNICHTGESPEICHERT_I") + "\r\n(" + llr("IC_ERROR") + " -4)");
    EXPECT_EQ(statusAtQuestion, " ");
    EXPECT_EQ(field(rec, "MsgStatus").str(), "4");
    EXPECT_EQ(naCount(), 3);  // one answer: its sender copy and the received one
}

TEST_F(Receive, ReadAndAnswerAMessage) {
    c_UsrNr = 8;
    const int64_t a = naRow({8, "R", " ", "20240612", "100000", 7, 0, "Hallo", "Text", 0, {}, {}, 8});
    const int64_t b = naRow({8, "R", " ", "20240612", "100100", 7, 0, "Frage", "Text", 0, {}, {}, 8});
    EXPECT_TRUE(open(a, [&](AntragEmpfang* d) { d->BewilligenBtn->activate({}, {}, d->BewilligenBtn); }, true));
    EXPECT_EQ(field(a, "MsgStatus").str(), "2");
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], c_ExeP + "post.wav");
    gui::test::BoxAnswerer boxes;
    std::string title;
    EXPECT_TRUE(open(b, [&](AntragEmpfang* d) { decide(d, d->AblehnenBtn, &title); }));
    EXPECT_EQ(title, llr("ZDVT05") + ": Frage");
    EXPECT_EQ(field(b, "MsgStatus").str(), "4");
    EXPECT_EQ(played.size(), 1u);
}

// Closing the receive dialog while its reply is open asks first: No keeps
// both windows and the typed text; Yes closes both and stores nothing.
TEST_F(Receive, ClosingTheReceiveDialogAsksBeforeItDropsAnOpenReply) {
    c_UsrNr = 8;
    const int64_t rec = requestTo(8);
    const int64_t before = naCount();
    int questions = 0;
    bool keep = true;
    test::Boxes boxes([&](const gui::test::SeenBox& b) {
        if (xb::T(b.text.toStdString()) != llr("WFLANTWOFFEN_I")) return QString();
        ++questions;
        if (keep) return test::answerNo(b);
        for (const QString& t : b.buttons)
            if (t.contains("Ja") || t.contains("Yes")) return t;
        return QString();
    });
    bool keptOpen = false;
    std::string keptText;
    QTimer poll;
    EXPECT_FALSE(open(rec, [&](AntragEmpfang* d) {
        d->BewilligenBtn->activate({}, {}, d->BewilligenBtn);
        ASSERT_EQ(workflow::shownSendDialogs().size(), 1u);
        workflow::shownSendDialogs().back()->NachrichtMLE->setData(Value("Gern"));
        closeIt(d);  // as the window's close box does
        // Once the question was answered No: both windows are still there.
        QObject::connect(&poll, &QTimer::timeout, [&, d] {
            if (questions != 1 || QApplication::activeModalWidget() || !keep) return;
            keptOpen = workflow::shownReceiveDialog() == d && d->lRunDlg && workflow::shownSendDialogs().size() == 1;
            if (!workflow::shownSendDialogs().empty())
                keptText = workflow::shownSendDialogs().back()->NachrichtMLE->getData().str();
            keep = false;
            closeIt(d);
        });
        poll.start(5);
    }));
    poll.stop();
    gui::test::drain();
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(keptText, "Gern");
    EXPECT_TRUE(workflow::shownSendDialogs().empty());
    EXPECT_EQ(naCount(), before);
    EXPECT_EQ(field(rec, "MsgStatus").str(), " ");
    EXPECT_EQ(seCount(), 0);
}

// The receive dialog stays open beside the application window, and its own
// loop takes every event meanwhile: Ctrl+N typed on a button of that window
// must still reach the window's keys (clock in), as in the main loop.
TEST_F(Receive, DialogKeysOfTheApplicationWindowWorkWhileTheDialogIsOpen) {
    c_UsrNr = 8;
    const int64_t rec = naRow({8, "R", " ", "20240612", "100000", 7, 0, "Hallo", "Text"});
    auto* button = new gui::XbpPushButton(main->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{80, 24});
    button->caption = Value("Kommen");
    button->tabStop = true;
    button->create();
    std::vector<int> keys;
    main->keyboard = [&](const Value& k, const Value&, gui::XbpWindow*) {
        if (k.isNum()) keys.push_back(int(k.num()));
    };
    open(rec, [&](AntragEmpfang* d) {
        ASSERT_TRUE(gui::test::activate(main.get()));
        gui::SetAppFocus(button);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), button->widget());
        QTest::keyClick(button->widget(), Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(button->widget(), Qt::Key_S, Qt::ControlModifier);
        QTimer::singleShot(100, [d] { closeIt(d); });
    });
    EXPECT_EQ(keys, (std::vector<int>{14, 19})) << "Ctrl+N and Ctrl+S, each once";
}

}  // namespace
}  // namespace pyx
