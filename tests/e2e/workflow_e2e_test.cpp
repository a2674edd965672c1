// The workflow through the whole program on a pyxsetup data directory: a
// leave request of ADA to her superior SUPV waits in the mailbox and the
// request subjects stand in PYX.INI; SUPV logs in, the message check shows
// the request in the receive dialog, SUPV approves and sends the prefilled
// reply. Afterwards the appointment is in SE, the copy is approved and ADA
// holds the notice in her received box.
#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/store.h"
#include "workflow/recvdlg.h"
#include "workflow/senddlg.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::shown;
using test::WindowDriver;

// Called for each picture; create_directories does nothing when the directory is already there.
std::string shotDir() {
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots/";
    fs::create_directories(out);
    return out;
}

class WorkflowProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_wfl");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        const xb::Date today = xb::today();
        year = std::to_string(xb::civil(today).year);
        // The leave runs from the 20th to the 24th day after today, five days with both ends
        // counted.
        from = xb::addDays(today, 20);
        to = xb::addDays(today, 24);
        test::Seed seed(data);
        ASSERT_GT(UD_USE(true), 0);
        dbe::ordSetFocus(1);
        ASSERT_TRUE(dbe::DBSEEK(xb::Value("SUPV"), false));
        // Read while the table still stands on SUPV: ADD_REC moves it to the new record. The
        // number then links ADA to her superior in BV and fills the owner and partner fields of
        // the messages.
        supv = dbe::fieldGet("B").num();
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("ID", xb::Value("ADA"));
        dbe::fieldPut("B", xb::Value(31));
        dbe::fieldPut("BV", xb::Value(supv));
        dbe::fieldPut("VORNAME", xb::Value("Ada"));
        dbe::fieldPut("NAME", xb::Value("Albers"));
        dbe::fieldPut("E", xb::Value(true));
        DBCU();
        ASSERT_TRUE(seed.subjects(year, {{{"NR", xb::Value(90.0)}, {"BEZ", xb::Value("Urlaubsantrag")}},
                                         {{"NR", xb::Value(91.0)}, {"BEZ", xb::Value("Urlaub")}}}));
        ASSERT_TRUE(seed.appointments(year));
        // The pair ties the request subject to the subject booked on approval: the message carries
        // 90 in TANr, and the appointment is expected with 91.
        ASSERT_TRUE(seed.settingsText("[ANTRAEGE]\r\n{90,91}\r\n"));
        int area = 0;
        ASSERT_GT(NA_USE(true, {.lCreate = true, .nArea = &area}), 0);
        const std::string sent = xb::dtos(today);
        // One request is two records: ADA's sent copy, "S" with status "1", and SUPV's received
        // copy, "R" with a blank status. Each names the other side as partner, and the approval
        // has to change the second.
        for (auto [owner, box, status, partner] : {std::tuple{31.0, "S", "1", supv}, std::tuple{supv, "R", " ", 31.0}}) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("MsgO", xb::Value(owner));
            dbe::fieldPut("MsgD", xb::Value(box));
            dbe::fieldPut("MsgStatus", xb::Value(status));
            dbe::fieldPut("MsgDate", xb::Value(sent));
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
        // The tables are closed before the program starts in its child process, which opens them
        // for itself.
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when data may still be empty and there is
        // nothing to remove.
        if (!data.empty()) fs::remove_all(data);
    }
    std::string data, year;
    xb::Date from, to;
    double supv = 0;
};

// The script works in the child process, so the test sees its exit status and the reported lines.
// What the approval wrote is then read from the tables in the test's own process.
TEST_F(WorkflowProgram, TheCheckShowsTheRequestAndSupvApprovesIt) {
    const test::ChildResult r = test::runProgramWith(data, [](WindowDriver& d) {
        d.addLogin("SUPV", test::kSupvPassword);
        d.add("receive dialog", [&d] {
            auto* w = shown<workflow::AntragEmpfang>();
            // The dialog may be up before its buttons can be used; a click on the disabled button
            // would be lost and the reply would not open.
            if (!w || !w->BewilligenBtn->isEnabled()) return false;
            w->widget()->window()->grab().save(QString::fromStdString(shotDir() + "workflow_program_receive.png"));
            d.report("shown: " + xb::rtrim(w->Betreff->caption.str()));
            QTest::mouseClick(static_cast<QPushButton*>(w->BewilligenBtn->widget()), Qt::LeftButton);
            return true;
        });
        d.add("reply", [&d] {
            auto* s = shown<workflow::Senden>();
            if (!s) return false;
            // The subject is reported as the dialog filled it in; the step types nothing and sends
            // the reply as it stands.
            d.report("reply: " + s->BetreffSLE->editBuffer());
            QTest::mouseClick(static_cast<QPushButton*>(s->BtnSenden->widget()), Qt::LeftButton);
            return true;
        });
        d.add("report", [] {
            QMessageBox* b = WindowDriver::messageBox();
            if (!b) return false;
            // The report box has to be confirmed before the receive dialog can go, which the last
            // step waits for.
            b->buttons().front()->click();
            return true;
        });
        d.add("end", [&d] {
            // Closing the main window has to wait until both the dialog and the box are gone, or
            // the settling could be cut short.
            if (shown<workflow::AntragEmpfang>() || WindowDriver::messageBox()) return false;
            d.report("settled");
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
    });
    ASSERT_EQ(r.status, 0) << r.output;
    // Two blanks after the colon: the caption begins with one of its own, and rtrim cuts the right
    // end.
    EXPECT_NE(r.output.find("shown:  Urlaubsantrag: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("reply: Bewilligt: Urlaubsantrag"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("settled"), std::string::npos) << r.output;

    c_DatP = data;
    int area = 0;
    ASSERT_GT(SE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}), 0);
    // SetUp made the appointment table without entries, so the first record is the one the
    // approval wrote.
    dbe::DBGOTOP();
    ASSERT_FALSE(dbe::Eof());
    // Field A joins the user's code with the last day, field B the subject's code with the first
    // day. The subject is 91, the leave, and not the 90 of the request.
    EXPECT_EQ(dbe::fieldGet("A").str(), UCod(31) + DCOD(to));
    EXPECT_EQ(dbe::fieldGet("B").str(), CODBEZNR(91) + DCOD(from));
    ASSERT_GT(NA_USE(true, {.lCreate = false, .nArea = &area}), 0);
    bool approved = false, notice = false;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        // SetUp gave SUPV one received copy, with a blank status; "4" is the approved state.
        if (dbe::fieldGet("MsgO").num() == supv && dbe::fieldGet("MsgD").str() == "R")
            approved = dbe::fieldGet("MsgStatus").str() == "4";
        // ADA began with a sent copy and no received one, so an "R" record of hers can come from
        // the reply alone.
        if (dbe::fieldGet("MsgO").num() == 31 && dbe::fieldGet("MsgD").str() == "R") notice = true;
    }
    EXPECT_TRUE(approved);
    EXPECT_TRUE(notice);
    dbe::DBCLOSEALL();
    c_DatP.clear();
}

}  // namespace
}  // namespace pyx
