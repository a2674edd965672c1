// The road of a leave request between two workstations: on a pyxsetup data
// directory ADA works under SUPV and the request subjects stand in PYX.INI.
// ADA's program and SUPV's program run at the same time, each in its own
// process, and meet only through the shared tables: ADA sends the request
// from the menu, SUPV's check shows it, he approves and sends the prefilled
// reply, ADA's check shows the notice, a free message goes the same way, a
// request SUPV would send himself is refused, and each mailbox lists its
// copies. On the leave's first day the attendance list shows ADA on leave.
// Then two programs of SUPV settle the same received copy at the same moment.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/appsys.h"
#include "attendance/window.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/browse.h"
#include "platform/gui/controls.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/usersettings.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/still_clock.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/store.h"
#include "ui/datesle.h"
#include "ui/tabpgctrl.h"
#include "users/usersearch.h"
#include "workflow/mailbox.h"
#include "workflow/records.h"
#include "workflow/recvdlg.h"
#include "workflow/senddlg.h"
#include "workflow/settle.h"
#include "workflow/store.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::qt;
using test::shown;
using test::WindowDriver;

constexpr const char* kAdaPassword = "Sonne-31";
constexpr double kAda = 31;

std::string shotDir() {
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots/";
    fs::create_directories(out);
    return out;
}

void shot(QWidget* w, const std::string& name) {
    w->window()->grab().save(QString::fromStdString(shotDir() + name + ".png"));
}

// A rights string of the id, coded as the user table keeps it.
std::string codedRights(std::string plain, const std::string& id) {
    std::string out;
    for (size_t i = 0; i < plain.size(); i += 10) out += PWCOD(plain.substr(i, 10), STE(id, 1), STE(id, 2));
    return out;
}

// A program started beside the test, its pipe still open.
struct Running {
    pid_t pid = -1;
    int fd = -1;
};

Running start(const std::function<void(int)>& body) {
    int p[2];
    if (::pipe(p) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        body(p[1]);
        ::_exit(100);
    }
    ::close(p[1]);
    return {pid, p[0]};
}

test::ChildResult finish(Running r) {
    test::ChildResult out;
    if (r.pid < 0) return out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(r.fd, buf, sizeof buf)) > 0) out.output.append(buf, size_t(n));
    ::close(r.fd);
    int st = 0;
    ::waitpid(r.pid, &st, 0);
    out.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return out;
}

// The lines of the output that begin with the prefix, the prefix cut.
std::vector<std::string> linesOf(const std::string& out, const std::string& prefix) {
    std::vector<std::string> r;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) r.push_back(line.substr(prefix.size()));
        at = end + 1;
    }
    return r;
}

std::string utf8(const std::string& cp850) { return xb::cp850ToUtf8(cp850); }

// A box's text on one line of the pipe, its line ends as "/".
std::string oneLine(QString text) { return text.replace("\r\n", "/").replace('\n', '/').toStdString(); }

// ---- Steps of the drivers --------------------------------------------------------------------

// Signs between the drivers of the two programs: files in the data
// directory, which neither program reads.
void mark(const std::string& data, const std::string& name) { std::ofstream(data + "road." + name) << "x"; }
bool marked(const std::string& data, const std::string& name) { return fs::exists(data + "road." + name); }

bool idle() {
    return c_Logged && !WindowDriver::loginDialog() && !WindowDriver::messageBox() && !workflow::shownReceiveDialog() &&
           gui::SetAppWindow() && gui::SetAppWindow()->isVisible();
}

// The menu entry of the main window, once nothing else is up.
WindowDriver::Step menu(const std::string& key) {
    return [key] { return idle() && test::triggerMenu(key); };
}

workflow::Senden* sendDialog() {
    auto v = workflow::shownSendDialogs();
    return v.empty() || !v.back()->isVisible() ? nullptr : v.back();
}

// Types into a control as the user does: focus, all selected, the keys.
void typeInto(gui::XbpWindow* c, const std::string& text) {
    QWidget* t = test::typingTarget(c);
    t->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(t)) {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
    }
    QTest::keyClicks(t, QString::fromStdString(utf8(text)));
}

// Types into the field of the send dialog open now, one field a step: the
// keys reach the field through the program's own queue, so the next step
// waits until the field shows the text.
template <class Field>
void typeSteps(WindowDriver& d, const std::string& label, Field field, const std::string& text) {
    d.add(label, [field, text] {
        workflow::Senden* s = sendDialog();
        if (!s) return false;
        typeInto(field(s), text);
        return true;
    });
    d.add(label + " typed", [field, text] {
        workflow::Senden* s = sendDialog();
        return s && xb::rtrim(field(s)->editBuffer()) == text;
    });
}

void click(gui::XbpPushButton* b) { QTest::mouseClick(static_cast<QPushButton*>(b->widget()), Qt::LeftButton); }

std::string caption(gui::XbpStatic* s) { return s && s->caption.isText() ? utf8(xb::rtrim(s->caption.str())) : ""; }

// The rows of a mailbox tab as its browse shows them, top to bottom, the
// first four columns of each.
std::string mailboxRows(workflow::Postfach* box, int tab) {
    gui::XbpBrowse* b = box->browse(tab);
    std::string out;
    for (int r = 1; r <= b->rowCount(); ++r) {
        if (xb::rtrim(b->cellText(r, 2)).empty()) break;
        out += "[";
        for (int c = 1; c <= 4; ++c) out += (c > 1 ? "|" : "") + xb::rtrim(b->cellText(r, c));
        out += "]";
    }
    return utf8(out);
}

// Opens the mailbox from the menu, reports the received and the sent tab,
// takes their pictures and closes it again.
void mailboxSteps(WindowDriver& d, const std::string& who) {
    d.add(who + " mailbox", menu("Z4IS32"));
    d.add(who + " received tab", [&d, who] {
        workflow::Postfach* box = workflow::lastMailbox();
        if (!box || !box->isVisible()) return false;
        d.report(who + " received " + mailboxRows(box, 1));
        shot(box->widget(), "workflow_road_" + who + "_mailbox_received");
        box->oTPgGrp->activate(box->TbAusgg);
        return true;
    });
    d.add(who + " sent tab", [&d, who] {
        workflow::Postfach* box = workflow::lastMailbox();
        if (!box || box->activeTab() != 2) return false;
        d.report(who + " sent " + mailboxRows(box, 2));
        shot(box->widget(), "workflow_road_" + who + "_mailbox_sent");
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, box);
        return true;
    });
    d.add(who + " mailbox closed", [] { return !workflow::lastMailbox(); });
}

// The received message the check shows: reported, pictured, read ("Gelesen")
// and closed.
void readMessageSteps(WindowDriver& d, const std::string& who, const std::string& what) {
    d.add(who + " " + what, [&d, who, what] {
        workflow::AntragEmpfang* w = workflow::shownReceiveDialog();
        if (!w || !w->isVisible() || !w->BewilligenBtn->isEnabled()) return false;
        d.report(who + " shows " + what + ": " + caption(w->Betreff) + " | from" + caption(w->Sender) +
                 " | sound " + (w->sound ? "yes" : "no"));
        shot(w->widget(), "workflow_road_" + who + "_" + what);
        click(w->BewilligenBtn);
        return true;
    });
    d.add(who + " " + what + " read", [] {
        workflow::AntragEmpfang* w = workflow::shownReceiveDialog();
        if (w && !w->OK) return false;
        if (w) gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
        return true;
    });
    d.add(who + " " + what + " closed", [] { return !workflow::shownReceiveDialog(); });
}

// The box the program shows now: reported with its text and confirmed.
WindowDriver::Step answerBox(WindowDriver& d, const std::string& label) {
    return [&d, label] {
        QMessageBox* b = WindowDriver::messageBox();
        if (!b) return false;
        d.report(label + " " + oneLine(b->text()));
        b->buttons().front()->click();
        return true;
    };
}

WindowDriver::Step endProgram() {
    return [] {
        if (!idle() || sendDialog()) return false;
        gui::SetAppWindow()->widget()->window()->close();
        return true;
    };
}

// ---- The fixture -----------------------------------------------------------------------------

class WorkflowRoad : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_road");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        const int y = xb::civil(xb::today()).year;
        year = std::to_string(y);
        // A Monday to Friday in March, asked for on the Wednesday before.
        from = xb::makeDate(y, 3, 11);
        while (xb::dateDow(from) != 2) from = xb::addDays(from, 1);
        to = xb::addDays(from, 4);
        sendDay = xb::addDays(from, -5);
        test::Seed seed(data);
        ASSERT_TRUE(seed.supervisorRight(26, '3'));  // requests and messages
        ASSERT_TRUE(seed.supervisor({{"VORNAME", xb::Value("Sam")}, {"NAME", xb::Value("Chef")}}));
        supv = dbe::fieldGet("B").num();
        // ADA: an employee of her own rights, requests and messages allowed.
        std::string own = xb::padr("ADA", 4) + std::string(96, '1');
        own[99] = '2';  // the login on every workstation
        own[26] = '3';
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("ID", xb::Value("ADA"));
        dbe::fieldPut("B", xb::Value(kAda));
        dbe::fieldPut("BV", xb::Value(supv));
        dbe::fieldPut("VORNAME", xb::Value("Ada"));
        dbe::fieldPut("NAME", xb::Value("Albers"));
        dbe::fieldPut("E", xb::Value(true));
        dbe::fieldPut("C", xb::Value(PWSCOD(kAdaPassword)));
        dbe::fieldPut("D", xb::Value(codedRights(own, "ADA")));
        DBCU();
        ASSERT_TRUE(seed.subjects(year, {{{"NR", xb::Value(90.0)}, {"BEZ", xb::Value("Urlaubsantrag")}},
                                         {{"NR", xb::Value(91.0)}, {"BEZ", xb::Value("Urlaub")}}}));
        ASSERT_TRUE(seed.appointments(year));
        ASSERT_TRUE(seed.bookings(year, {}));
        ASSERT_TRUE(seed.settingsText("[ANTRAEGE]\r\n{90,91}\r\n"));
        int area = 0;
        ASSERT_GT(NA_USE(true, {.lCreate = true, .nArea = &area}), 0);
        dbe::DBCLOSEALL();
        // ADA's own setting: her check looks every six seconds.
        if (!xb::setPublic("uZ_WFlPruefMin", xb::Value(0.1))) xb::declarePublic("uZ_WFlPruefMin", xb::Value(0.1));
        ASSERT_TRUE(records::saveNamedVariables(data + "ADA_PYX.XPF", "uZ_WFlPruefMin"));
        c_DatP.clear();
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }

    // The whole program in a child, on the day given, driven by the script.
    std::function<void(int)> program(xb::Date day, const std::function<void(WindowDriver&)>& script) {
        const std::string dir = data;
        return [dir, day, script](int fd) {
            static test::DayClock clk(day, 9 * 3600);
            xb::setClock(&clk);
            test::startApplicationIn(dir);
            auto* d = new WindowDriver(fd);
            script(*d);
            test::driveProgram(*d);
        };
    }

    // ADA's leave request waiting in SUPV's received box, with her sender copy.
    void waitingRequest() {
        c_DatP = data;
        int area = 0;
        ASSERT_GT(NA_USE(true, {.lCreate = false, .nArea = &area}), 0);
        for (auto [owner, box, status, partner] :
             {std::tuple{kAda, "S", "1", supv}, std::tuple{supv, "R", " ", kAda}}) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("MsgO", xb::Value(owner));
            dbe::fieldPut("MsgD", xb::Value(box));
            dbe::fieldPut("MsgStatus", xb::Value(status));
            dbe::fieldPut("MsgDate", xb::Value(xb::dtos(sendDay)));
            dbe::fieldPut("MsgTime", xb::Value("080000"));
            dbe::fieldPut("MsgP", xb::Value(partner));
            dbe::fieldPut("MsgType", xb::Value(1));
            dbe::fieldPut("MsgTitle", xb::Value("Urlaubsantrag"));
            dbe::fieldPut("MsgText", xb::Value("Sommer"));
            dbe::fieldPut("TANr", xb::Value(90));
            dbe::fieldPut("TAADt", xb::Value(from));
            dbe::fieldPut("TAEDt", xb::Value(to));
            dbe::fieldPut("StatusP", xb::Value(supv));
            DBCU();
        }
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }

    // Every mailbox row as "owner|box|status|type|title", sorted.
    std::vector<std::string> mailboxTable() {
        std::vector<std::string> out;
        c_DatP = data;
        int area = 0;
        if (NA_USE(true, {.lCreate = false, .nArea = &area}) <= 0) return out;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            out.push_back(xb::alltrim(xb::str(dbe::fieldGet("MsgO").num(), 4, 0)) + "|" + dbe::fieldGet("MsgD").str() + "|" +
                          dbe::fieldGet("MsgStatus").str() + "|" + xb::str(dbe::fieldGet("MsgType").num(), 1, 0) + "|" +
                          utf8(xb::rtrim(dbe::fieldGet("MsgTitle").str())));
        dbe::DBCLOSEALL();
        c_DatP.clear();
        std::sort(out.begin(), out.end());
        return out;
    }
    // The appointments as "A|B".
    std::vector<std::string> appointments() {
        std::vector<std::string> out;
        c_DatP = data;
        int area = 0;
        if (SE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) <= 0) return out;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            out.push_back(dbe::fieldGet("A").str() + "|" + dbe::fieldGet("B").str());
        dbe::DBCLOSEALL();
        c_DatP.clear();
        return out;
    }

    std::string data, year;
    xb::Date sendDay, from, to;
    double supv = 0;
};

// "15.03.27" of the day, as typed into a date field.
std::string typed(xb::Date d) {
    const xb::Civil c = xb::civil(d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", c.day, c.month, c.year % 100);
    return buf;
}

TEST_F(WorkflowRoad, RequestApprovalNoticeMessagesAndMailboxesBetweenTwoPrograms) {
    const std::string dir = data, fromText = typed(from), toText = typed(to);
    const std::string sn = xb::alltrim(xb::str(supv, 4, 0));
    Running ada = start(program(sendDay, [dir, fromText, toText](WindowDriver& d) {
        d.addLogin("ADA", kAdaPassword);
        d.add("ada request", menu("Z4IS33"));
        d.add("ada request dialog", [&d, fromText, toText] {
            workflow::Senden* s = sendDialog();
            if (!s) return false;
            d.report("ada request to" + caption(s->Empfaenger));
            d.report("ada request subject " + utf8(s->BetreffCB->editBuffer()));
            return true;
        });
        typeSteps(d, "ada from", [](workflow::Senden* s) { return s->AnDtVon; }, fromText);
        typeSteps(d, "ada to", [](workflow::Senden* s) { return s->AnDtBis; }, toText);
        typeSteps(d, "ada text", [](workflow::Senden* s) { return s->NachrichtMLE; }, "Sommer am See");
        d.add("ada request filled", [&d] {
            workflow::Senden* s = sendDialog();
            if (!s) return false;
            d.report("ada request period " + s->AnDtVon->editBuffer() + " - " + s->AnDtBis->editBuffer());
            shot(s->widget(), "workflow_road_ada_request");
            click(s->BtnSenden);
            return true;
        });
        d.add("ada request report", answerBox(d, "ada report"));
        d.add("ada sent", [&d, dir] {
            if (sendDialog() || WindowDriver::messageBox()) return false;
            mark(dir, "sent");
            return true;
        });
        readMessageSteps(d, "ada", "notice");
        d.add("ada notice seen", [dir] {
            mark(dir, "notice");
            return true;
        });
        readMessageSteps(d, "ada", "message");
        mailboxSteps(d, "ada");
        d.add("ada end", endProgram());
    }));
    Running sam = start(program(sendDay, [dir, fromText, toText](WindowDriver& d) {
        d.add("supv waits for the request", [dir] { return marked(dir, "sent"); });
        d.addLogin("SUPV", test::kSupvPassword);
        d.add("supv request", [&d] {
            workflow::AntragEmpfang* w = workflow::shownReceiveDialog();
            if (!w || !w->isVisible() || !w->BewilligenBtn->isEnabled()) return false;
            d.report("supv shows request: " + caption(w->Betreff) + " | from" + caption(w->Sender) + " | sound " +
                     (w->sound ? "yes" : "no"));
            shot(w->widget(), "workflow_road_supv_request");
            click(w->BewilligenBtn);
            return true;
        });
        d.add("supv reply", [&d] {
            workflow::Senden* s = sendDialog();
            if (!s) return false;
            d.report("supv reply " + utf8(s->BetreffSLE->editBuffer()) + " to" + caption(s->Empfaenger));
            shot(s->widget(), "workflow_road_supv_reply");
            click(s->BtnSenden);
            return true;
        });
        d.add("supv reply report", answerBox(d, "supv report"));
        d.add("supv request settled", [] { return !workflow::shownReceiveDialog() && !sendDialog(); });
        // The free message, once ADA has read the notice.
        d.add("supv message", [dir] { return marked(dir, "notice") && menu("Z4IS34")(); });
        d.add("supv recipients", [] {
            workflow::Senden* s = sendDialog();
            if (!s) return false;
            click(s->BtnEmpfaenger);
            return true;
        });
        d.add("supv search", [] {
            auto* u = shown<users::UDSuchDlg>();
            if (!u) return false;
            QTest::mouseClick(u->RbID->widget(), Qt::LeftButton);
            typeInto(u->SLESuchbegr, "ADA");
            QTest::keyClick(test::typingTarget(u->SLESuchbegr), Qt::Key_Return);
            return true;
        });
        d.add("supv search found", [] {
            auto* u = shown<users::UDSuchDlg>();
            if (!u || !u->BtnOK->isEnabled()) return false;
            shot(u->widget(), "workflow_road_supv_search");
            click(u->BtnOK);
            return true;
        });
        d.add("supv message dialog", [&d] {
            workflow::Senden* s = sendDialog();
            if (!s || shown<users::UDSuchDlg>()) return false;
            d.report("supv message to" + caption(s->Empfaenger));
            return true;
        });
        typeSteps(d, "supv subject", [](workflow::Senden* s) { return s->BetreffSLE; }, "Besprechung Montag");
        typeSteps(d, "supv text", [](workflow::Senden* s) { return s->NachrichtMLE; }, "Um neun im Saal");
        d.add("supv message send", [] {
            workflow::Senden* s = sendDialog();
            if (!s) return false;
            shot(s->widget(), "workflow_road_supv_message");
            click(s->BtnSenden);
            return true;
        });
        d.add("supv message report", answerBox(d, "supv report"));
        // A request of his own: he has no superior and the id list names him.
        d.add("supv own request", [] { return !sendDialog() && menu("Z4IS33")(); });
        d.add("supv own request dialog", [&d, fromText, toText] {
            workflow::Senden* s = sendDialog();
            if (!s) return false;
            d.report("supv own request to" + caption(s->Empfaenger) + ".");
            return true;
        });
        typeSteps(d, "supv own from", [](workflow::Senden* s) { return s->AnDtVon; }, fromText);
        typeSteps(d, "supv own to", [](workflow::Senden* s) { return s->AnDtBis; }, toText);
        d.add("supv own request send", [] {
            workflow::Senden* s = sendDialog();
            if (!s) return false;
            shot(s->widget(), "workflow_road_supv_own_request");
            click(s->BtnSenden);
            return true;
        });
        d.add("supv own request refused", [&d] {
            QMessageBox* b = WindowDriver::messageBox();
            if (!b) return false;
            shot(b, "workflow_road_supv_own_request_refused");
            d.report("supv refused " + oneLine(b->text()));
            b->buttons().front()->click();
            return true;
        });
        d.add("supv own request stays", [&d] {
            workflow::Senden* s = sendDialog();
            if (WindowDriver::messageBox() || !s) return false;
            d.report("supv own request still open");
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, s);
            return true;
        });
        d.add("supv own request closed", [] { return !sendDialog(); });
        mailboxSteps(d, "supv");
        d.add("supv end", endProgram());
    }));
    const test::ChildResult a = finish(ada);
    const test::ChildResult s = finish(sam);
    ASSERT_EQ(a.status, 0) << a.output << "\n--- SUPV:\n" << s.output;
    ASSERT_EQ(s.status, 0) << s.output << "\n--- ADA:\n" << a.output;
    const std::string& ao = a.output;
    const std::string& so = s.output;
    // The texts of the period: "Mo 16. - Fr 20.3.26" in the receive
    // dialog, "16. - 20.3.26" in the notice; the mailbox's "Mi 11.03.26 09:00".
    const std::string d1 = std::to_string(xb::dateDay(from)), d2 = std::to_string(xb::dateDay(to));
    const std::string yy = typed(from).substr(6);
    const std::string notice = "Bewilligt: Urlaubsantrag " + d1 + ". - " + d2 + ".3." + yy + " Albers Ada";
    const std::string sentAt = "Mi " + typed(sendDay) + " 09:00";
    EXPECT_EQ(linesOf(ao, "ada request to"), std::vector<std::string>{" Chef Sam"}) << ao;
    EXPECT_EQ(linesOf(ao, "ada request subject "), std::vector<std::string>{"Urlaubsantrag"}) << ao;
    EXPECT_EQ(linesOf(ao, "ada request period "), std::vector<std::string>{fromText + " - " + toText}) << ao;
    EXPECT_EQ(linesOf(ao, "ada report "), std::vector<std::string>{"Es wurden 1 Nachrichten gesendet.//Chef Sam"}) << ao;
    EXPECT_EQ(linesOf(so, "supv shows request: "),
              std::vector<std::string>{" Urlaubsantrag: Mo " + d1 + ". - Fr " + d2 + ".3." + yy +
                                       " | from Albers Ada | sound yes"})
        << so;
    EXPECT_EQ(linesOf(so, "supv reply "), std::vector<std::string>{notice + " to Albers Ada"}) << so;
    EXPECT_EQ(linesOf(ao, "ada shows notice: "), std::vector<std::string>{" " + notice + " | from Chef Sam | sound yes"})
        << ao;
    // One user picked in the user search: a blank and the search's text.
    EXPECT_EQ(linesOf(so, "supv message to"), std::vector<std::string>{" Albers Ada, ADA"}) << so;
    EXPECT_EQ(linesOf(ao, "ada shows message: "),
              std::vector<std::string>{" Besprechung Montag | from Chef Sam | sound yes"})
        << ao;
    EXPECT_EQ(linesOf(so, "supv report "),
              (std::vector<std::string>{"Es wurden 1 Nachrichten gesendet.//Albers Ada",
                                        "Es wurden 1 Nachrichten gesendet./"}))
        << so;
    // His own request names nobody and is refused; the dialog keeps it.
    EXPECT_EQ(linesOf(so, "supv own request to"), std::vector<std::string>{"."}) << so;
    EXPECT_EQ(linesOf(so, "supv refused "), std::vector<std::string>{utf8(workflow::requestEntryError())}) << so;
    EXPECT_NE(so.find("supv own request still open"), std::string::npos) << so;
    // The mailboxes, newest first: ADA received the notice and the message,
    // both read (322), and sent the request; SUPV received the approved
    // request (324) and sent the two replies.
    EXPECT_EQ(linesOf(ao, "ada received "),
              std::vector<std::string>{"[322|Chef Sam|Besprechung Montag|" + sentAt + "][322|Chef Sam|" + notice + "|" +
                                       sentAt + "]"})
        << ao;
    EXPECT_EQ(linesOf(ao, "ada sent "), std::vector<std::string>{"[Chef Sam|Urlaubsantrag|" + sentAt + "|]"}) << ao;
    EXPECT_EQ(linesOf(so, "supv received "), std::vector<std::string>{"[324|Albers Ada|Urlaubsantrag|" + sentAt + "]"})
        << so;
    EXPECT_EQ(linesOf(so, "supv sent "),
              std::vector<std::string>{"[Albers Ada|Besprechung Montag|" + sentAt + "|][Albers Ada|" + notice + "|" +
                                       sentAt + "|]"})
        << so;

    // In the tables: the six copies, one appointment over the period.
    std::vector<std::string> copies = {
        "31|R|2|0|" + notice,  "31|R|2|0|Besprechung Montag", "31|S|1|1|Urlaubsantrag",
        sn + "|R|4|1|Urlaubsantrag", sn + "|S|1|0|" + notice, sn + "|S|1|0|Besprechung Montag",
    };
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(mailboxTable(), copies);
    EXPECT_EQ(appointments(), std::vector<std::string>{UCod(kAda) + DCOD(to) + "|" + CODBEZNR(91) + DCOD(from)});

    // On the leave's first day SUPV's attendance list shows ADA on leave.
    const test::ChildResult day1 = finish(start(program(from, [](WindowDriver& d) {
        d.addLogin("SUPV", test::kSupvPassword);
        d.add("ctrl+f2", test::keyStep([] { return gui::SetAppWindow(); }, Qt::Key_F2, Qt::ControlModifier));
        d.add("attendance", [&d] {
            auto* w = shown<attendance::AnwListe>();
            if (!w) return false;
            for (const xb::Value& v : *w->aAnweLi.arr()) d.report("row " + utf8(xb::rtrim(v.str())));
            shot(w->widget(), "workflow_road_attendance");
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
            return true;
        });
        d.add("attendance closed", [] { return !shown<attendance::AnwListe>(); });
        d.add("end", endProgram());
    })));
    ASSERT_EQ(day1.status, 0) << day1.output;
    const std::vector<std::string> rows = linesOf(day1.output, "row ADA  Albers Ada");
    ASSERT_EQ(rows.size(), 1u) << day1.output;
    EXPECT_NE(rows[0].find("--> Urlaub [ " + fromText + " - " + toText + " ]"), std::string::npos) << rows[0];
}

// Two workstations of SUPV show the same received request, both press
// "Bewilligen" and both send their reply at the same moment: the request is
// approved once, with one appointment and one notice, and the workstation
// that came second is told and writes nothing.
TEST_F(WorkflowRoad, TwoProgramsApproveTheSameCopyAtOnce) {
    waitingRequest();
    const std::string dir = data;
    auto supvProgram = [&](const std::string& me, const std::string& other) {
        return program(sendDay, [dir, me, other](WindowDriver& d) {
            d.addLogin("SUPV", test::kSupvPassword);
            d.add(me + " request", [me] {
                workflow::AntragEmpfang* w = workflow::shownReceiveDialog();
                if (!w || !w->isVisible() || !w->BewilligenBtn->isEnabled()) return false;
                click(w->BewilligenBtn);
                return true;
            });
            d.add(me + " reply", [dir, me] {
                if (!sendDialog()) return false;
                mark(dir, me + ".reply");
                return true;
            });
            // Both replies are open: both send now.
            d.add(me + " send", [dir, me, other] {
                if (!marked(dir, other + ".reply")) return false;
                click(sendDialog()->BtnSenden);
                return true;
            });
            // What comes then: boxes reported and confirmed until the
            // receive dialog is gone; one left open after a box is closed.
            d.add(me + " outcome", [&d, me] {
                static bool boxed = false;
                if (QMessageBox* b = WindowDriver::messageBox()) {
                    const bool told = b->text() == qt(llr("WFLERLEDIGT_I"));
                    d.report(me + (told ? " told" : " box " + oneLine(b->text())));
                    if (told) shot(b, "workflow_road_second_approval_told");
                    b->buttons().front()->click();
                    boxed = true;
                    return false;
                }
                workflow::AntragEmpfang* w = workflow::shownReceiveDialog();
                if (!w && !sendDialog()) return true;
                if (w && boxed && !sendDialog()) {
                    d.report(me + " closes the receive dialog");
                    gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
                    boxed = false;
                }
                return false;
            });
            d.add(me + " end", endProgram());
        });
    };
    Running first = start(supvProgram("first", "second"));
    Running second = start(supvProgram("second", "first"));
    const test::ChildResult r1 = finish(first);
    const test::ChildResult r2 = finish(second);
    ASSERT_EQ(r1.status, 0) << r1.output << "\n---\n" << r2.output;
    ASSERT_EQ(r2.status, 0) << r2.output << "\n---\n" << r1.output;
    const std::string both = r1.output + r2.output;
    const std::string sent = "box Es wurden 1 Nachrichten gesendet.//Albers Ada";
    // One stored its reply and approved; the other was told and nothing more.
    const bool firstWon = r1.output.find(sent) != std::string::npos;
    const std::string& winner = firstWon ? r1.output : r2.output;
    const std::string& loser = firstWon ? r2.output : r1.output;
    EXPECT_NE(winner.find(sent), std::string::npos) << both;
    EXPECT_EQ(winner.find(" told"), std::string::npos) << both;
    EXPECT_NE(loser.find(" told"), std::string::npos) << both;
    EXPECT_EQ(loser.find(" box "), std::string::npos) << both;
    const std::string sn = xb::alltrim(xb::str(supv, 4, 0));
    const std::string d1 = std::to_string(xb::dateDay(from)), d2 = std::to_string(xb::dateDay(to));
    const std::string notice = "Bewilligt: Urlaubsantrag " + d1 + ". - " + d2 + ".3." + typed(from).substr(6) + " Albers Ada";
    std::vector<std::string> copies = {"31|S|1|1|Urlaubsantrag", sn + "|R|4|1|Urlaubsantrag", "31|R| |0|" + notice,
                                       sn + "|S|1|0|" + notice};
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(mailboxTable(), copies) << both;
    EXPECT_EQ(appointments(), std::vector<std::string>{UCod(kAda) + DCOD(to) + "|" + CODBEZNR(91) + DCOD(from)});
}

}  // namespace
}  // namespace pyx
