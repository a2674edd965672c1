// The real options dialog offscreen, opened through the menu's entry on a
// data directory of the set-up tool: pages by rights, the fields' rules, OK
// and Cancel, the status list and the stored-text buttons.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "admin/defedit.h"
#include "admin/optionsave.h"
#include "admin/statuslist.h"
#include "common/sections.h"
#include "common/texthelp.h"
#include "dialogs/listbox.h"
#include "options_env.h"
#include "support/child_holder.h"
#include "support/labelcover.h"
#include "tables/store.h"
#include "ui/tabpgctrl.h"

namespace pyx::admintest {
namespace {

using admin::Optionen;

bool tabShown(gui::XbpTabPage* p) { return !p->tabHidden() && p->isVisible(); }

TEST_F(OptionsDialogTest, PagesFollowTheRights) {
    struct Case {
        std::initializer_list<int> rights;
        bool admin, tech;
    };
    for (const Case& c : {Case{{62}, true, false}, Case{{63}, false, true}, Case{{}, false, false}}) {
        vUserZR = rightsWith(c.rights);
        Supervisor = false;
        Optionen* d = open();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(tabShown(d->TabEigenePar));
        EXPECT_EQ(tabShown(d->TabAdminPar), c.admin);
        EXPECT_EQ(tabShown(d->TabWFlPar), c.admin);
        EXPECT_EQ(tabShown(d->TabTechPar), c.tech);
        EXPECT_FALSE(d->BtnOk->isEnabled());
        EXPECT_EQ(d->getTitle(), c_AppID + " - Optionen");
        EXPECT_TRUE(screen.boxes.empty()) << screen.boxes[0].text;  // the archive status was read
        cancel(d);
    }
}

TEST_F(OptionsDialogTest, PollIntervalIsClampedWhenTheFieldIsLeft) {
    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->WFlPruefMinSLE->editBuffer(), "5,0");
    type(d->WFlPruefMinSLE, "0");
    leave(d->WFlPruefMinSLE, d->BtnCancel);
    EXPECT_EQ(d->WFlPruefMinSLE->editBuffer(), "0,1");
    EXPECT_TRUE(d->BtnOk->isEnabled());
    type(d->WFlPruefMinSLE, "500");
    leave(d->WFlPruefMinSLE, d->BtnCancel);
    EXPECT_EQ(cVal(d->WFlPruefMinSLE->editBuffer()), 240);
    EXPECT_LE(d->WFlPruefMinSLE->editBuffer().size(), 4u);
    cancel(d);
}

// Only the radio pair chosen: OK stays off (Enter does not press it); Cancel
// restores the variable.
TEST_F(OptionsDialogTest, TheRadioPairAloneLeavesOkOffAndCancelRestoresIt) {
    ASSERT_FALSE(xz_WfInf2Vg);
    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    click(d->AnVgNurInfo2Rb);
    EXPECT_TRUE(xz_WfInf2Vg);
    EXPECT_FALSE(d->BtnOk->isEnabled());
    const std::string before = fileBytes("QVX.DBF");
    gui::SetAppFocus(d->WFlPruefMinSLE);
    QTest::keyClick(d->WFlPruefMinSLE->widget(), Qt::Key_Return);
    serve(100);
    EXPECT_NE(admin::shownOptionsDialog(), nullptr);  // still open: OK was not pressed
    cancel(d);
    EXPECT_FALSE(xz_WfInf2Vg);
    EXPECT_EQ(fileBytes("QVX.DBF"), before);
}

// A ticked box changes its variable at once; Cancel puts it back and the
// record is byte for byte as before. No snapshot file is ever written.
TEST_F(OptionsDialogTest, ATickedBoxThenCancelRestoresTheVariableAndLeavesNVAlone) {
    const bool was = xPWGKi;
    const std::string before = fileBytes("QVX.DBF");
    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    click(d->GroKlChB);
    EXPECT_EQ(xPWGKi, !was);
    EXPECT_TRUE(d->BtnOk->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(c_TmpP + xb::rtrim(c_UsrID) + ".tmp"));
    cancel(d);
    EXPECT_EQ(xPWGKi, was);
    EXPECT_EQ(fileBytes("QVX.DBF"), before);
    EXPECT_TRUE(std::filesystem::is_empty(c_TmpP));
}

TEST_F(OptionsDialogTest, TheNightBoxFillsItsDefaultTimes) {
    xz_BEndZVT = "";
    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->vonZeit->isEnabled());
    EXPECT_FALSE(d->NachtArbChB->isChecked());
    click(d->NachtArbChB);
    EXPECT_TRUE(d->vonZeit->isEnabled());
    EXPECT_EQ(d->vonZeit->editBuffer(), "21:00");
    EXPECT_EQ(d->bisZeit->editBuffer(), "07:00");
    // A window from 07:00 to 21:00 is refused and the focus goes to its start.
    type(d->vonZeit, "07:00");
    type(d->bisZeit, "21:00");
    boxes.script = {QMessageBox::Ok};
    ok(d);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, llr("OPNACHMI_FT"));
    EXPECT_EQ(gui::SetAppFocus(), d->vonZeit);
    EXPECT_NE(admin::shownOptionsDialog(), nullptr);
    cancel(d);
    EXPECT_EQ(xz_BEndZVT, "");
}

// The night window's times take digits without a colon, as every time
// field of the program does.
TEST_F(OptionsDialogTest, TheNightTimesTakeDigitsWithoutAColon) {
    xz_BEndZVT = "";
    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    click(d->NachtArbChB);
    type(d->vonZeit, "2230");
    leave(d->vonZeit, d->bisZeit);
    type(d->bisZeit, "6");
    leave(d->bisZeit, d->vonZeit);
    EXPECT_TRUE(boxes.seen.empty()) << (boxes.seen.empty() ? "" : boxes.seen[0].text);
    EXPECT_EQ(d->vonZeit->editBuffer(), "22:30");
    EXPECT_EQ(d->bisZeit->editBuffer(), "06:00");
    cancel(d);
}

// OK stores what was changed; the record's other fields, even ones another
// workstation changed meanwhile, stay; reopening shows the saved values.
TEST_F(OptionsDialogTest, OkSavesTheChangesAndReopeningShowsThem) {
    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    type(d->Dtformat, " DD.MM.YY ");
    type(d->AnDefIDs, " SUPV, AB12 ");
    type(d->Sld1titl, "Gleitzeit");
    leave(d->Sld1titl, d->BtnCancel);
    click(d->AntragAnDefCk);
    const bool wf2an = xz_Wf2An;
    // Meanwhile another workstation's save of a field this dialog leaves alone.
    std::thread([&] {
        dbe::DBUSEAREA(true, "", dir + "QVX.DBF", "", true, false);
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("PWm", xb::Value(8.0));
        dbe::DBCOMMIT();
        dbe::DBCLOSEALL();
    }).join();
    ok(d);
    EXPECT_TRUE(serve(300, [] { return admin::shownOptionsDialog() == nullptr; }));
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen[0].text;
    EXPECT_EQ(nvText("DtFormat"), "dd.mm.yy");
    EXPECT_EQ(nvText("WfAnIDs"), "SUPV,AB12");
    EXPECT_EQ(nvText("SLD1TITL"), "Gleitzeit");
    EXPECT_EQ(nv().at("WF2AN").logical(), wf2an);
    EXPECT_EQ(nv().at("PWM").num(), 8);  // not undone
    EXPECT_TRUE(std::filesystem::is_empty(c_TmpP));

    d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Dtformat->editBuffer(), "dd.mm.yy");
    EXPECT_EQ(d->AnDefIDs->editBuffer(), "SUPV, AB12");
    EXPECT_EQ(d->Sld1titl->editBuffer(), "Gleitzeit");
    EXPECT_EQ(d->AntragAnDefCk->isChecked(), wf2an);
    cancel(d);
}

// A user with neither right saves only his poll interval: NV stays as it was.
TEST_F(OptionsDialogTest, WithoutRightsOkSavesOnlyThePollInterval) {
    vUserZR = rightsWith({});
    Supervisor = false;
    const std::string before = fileBytes("QVX.DBF");
    const std::string iniBefore = ini();
    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    type(d->WFlPruefMinSLE, "12,5");
    leave(d->WFlPruefMinSLE, d->BtnCancel);
    ok(d);
    EXPECT_TRUE(serve(300, [] { return admin::shownOptionsDialog() == nullptr; }));
    xb::Value v;
    ASSERT_TRUE(xb::getPublic("uZ_WFlPruefMin", v));
    EXPECT_EQ(v.num(), 12.5);
    EXPECT_EQ(fileBytes("QVX.DBF"), before);
    EXPECT_EQ(ini(), iniBefore);
}

TEST_F(OptionsDialogTest, WithoutTheRecordTheDialogDoesNotOpenAndSaysWhy) {
    std::filesystem::remove(dir + "QVX.DBF");
    app::SysPar();
    serve(100, [this] { return !boxes.seen.empty(); });
    EXPECT_EQ(admin::shownOptionsDialog(), nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, llr("OPNVFEHLT_I"));
}

// The status list through its buttons: the two boxes follow their status;
// the list never becomes empty; OK writes the section and the positions.
TEST_F(OptionsDialogTest, StatusListEditedThroughItsButtons) {
    z_BStaTxt = xb::Value::array({xb::Value("offen"), xb::Value("in Arbeit"), xb::Value("fertig")});
    nPrjBVS = 3;
    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->BuVerbotStatLB->editBuffer(), "fertig");
    EXPECT_EQ(d->ArchStatCB->editBuffer(), "fertig");  // NV's PRJARS 0 shows the last
    // "Neu" after "in Arbeit", typed over and stored.
    d->StatusLB->setData({2});
    press(d->StatNew);
    EXPECT_EQ(d->StatusLB->getItem(3), llr("IC_NEU_TN"));
    type(d->StatusEdit, xb::T("geprüft"));
    press(d->StatSave);
    EXPECT_EQ(LBoxInh(d->StatusLB),
              (std::vector<std::string>{"offen", "in Arbeit", xb::T("geprüft"), "fertig"}));
    EXPECT_EQ(d->BuVerbotStatLB->editBuffer(), "fertig");
    EXPECT_EQ(admin::comboItems(d->BuVerbotStatLB).size(), 4u);
    // "offen" deleted.
    d->StatusLB->setData({1});
    press(d->StatDel);
    EXPECT_EQ(LBoxInh(d->StatusLB), (std::vector<std::string>{"in Arbeit", xb::T("geprüft"), "fertig"}));
    // The booking ban moved up one place with "fertig" still shown.
    ok(d);
    EXPECT_TRUE(serve(300, [] { return admin::shownOptionsDialog() == nullptr; }));
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen[0].text;
    EXPECT_EQ(nv().at("PRJBVS").num(), 3);
    EXPECT_EQ(nv().at("PRJARS").num(), 3);
    const xb::Array back = TXTINARR(ini(), "[BETREFFSTATUS]");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].str(), xb::T("geprüft"));
    EXPECT_EQ(z_BStaTxt.arr()->size(), 3u);

    // Deleting down to one: the last stays.
    d = open();
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 5; ++i) {
        d->StatusLB->setData({1});
        press(d->StatDel);
    }
    EXPECT_EQ(d->StatusLB->numItems(), 1);
    cancel(d);
}

}  // namespace
}  // namespace pyx::admintest

namespace pyx::admintest {
namespace {

// A date format the rule refuses keeps the dialog open with its box; the
// corrected one and a cleared night box are saved.
TEST_F(OptionsDialogTest, ARefusedDateFormatKeepsTheDialogOpenTheCorrectedOneIsSaved) {
    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    type(d->Dtformat, "dd.mm.yyyy");
    leave(d->Dtformat, d->BtnCancel);
    boxes.script = {QMessageBox::Ok};
    ok(d);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, llr("DATNOK") + " dd.mm.yy, mm-dd-yy, yy/mm/dd ...");
    EXPECT_EQ(boxes.seen[0].title, d->getTitle());
    EXPECT_NE(admin::shownOptionsDialog(), nullptr);
    EXPECT_EQ(nvText("DtFormat"), "dd.mm.yy");
    type(d->Dtformat, "dd. mm. yy");
    click(d->NachtArbChB);  // off
    EXPECT_FALSE(d->vonZeit->isEnabled());
    ok(d);
    EXPECT_TRUE(serve(300, [] { return admin::shownOptionsDialog() == nullptr; }));
    EXPECT_EQ(nvText("DtFormat"), "dd. mm. yy");
    EXPECT_EQ(nvText("BEndZVT"), "");
    EXPECT_EQ(xz_BEndZVT, "");
}

TEST_F(OptionsDialogTest, NoFieldCoversTheTextOfALabel) {
    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(test::labelsCoveredByControls(d), std::vector<std::string>{});
    cancel(d);
}

// Another workstation holds the record: the retry question, No; the dialog
// stays open with its box and nothing is written.
TEST_F(OptionsDialogTest, ALockedRecordKeepsTheDialogOpenAndWritesNothing) {
    const std::string file = dir + "QVX.DBF";
    test::ChildHolder holder([&] {
        dbe::DBUSEAREA(true, "", file, "", true, false);
        return dbe::RLOCK();
    });
    ASSERT_TRUE(holder.ok());
    const std::string before = fileBytes("QVX.DBF");
    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    type(d->TimeServer, "zeit.lan");
    leave(d->TimeServer, d->BtnCancel);
    screen.answers = {XBPMB_RET_NO};
    boxes.script = {QMessageBox::Ok};
    ok(d);
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_NE(screen.boxes[0].title.find("(R)"), std::string::npos);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(boxes.seen[0].text.find(llr("OPNVGESP_I")), std::string::npos);
    EXPECT_NE(admin::shownOptionsDialog(), nullptr);
    holder.release();
    EXPECT_EQ(fileBytes("QVX.DBF"), before);
    cancel(d);
    EXPECT_EQ(xz_TimeServ, "");
}

}  // namespace
}  // namespace pyx::admintest

#include <sys/resource.h>

#include <csignal>

namespace pyx::admintest {
namespace {

// While alive, no file of this process grows past its size now: a write
// beyond that end fails as on a full disk.
class FilesStopGrowing {
public:
    explicit FilesStopGrowing(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &was_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = was_;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FilesStopGrowing() {
        setrlimit(RLIMIT_FSIZE, &was_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    struct rlimit was_ {};
    void (*oldHandler_)(int) = nullptr;
};

// PYX.INI cannot be stored after the record was written: the record is put
// back, the box says that nothing was kept, the dialog stays open with the
// edited list; OK again, with room on the disk, stores both together.
TEST_F(OptionsDialogTest, AFailedStoreOfTheStatusListPutsTheRecordBack) {
    z_BStaTxt = xb::Value::array({xb::Value("offen"), xb::Value("in Arbeit"), xb::Value("fertig")});
    nPrjBVS = 3;
    // The settings text fills its memo blocks exactly: a longer list needs
    // a new block at the end of the memo file.
    std::string text = "[START]\r\n;\r\n\r\n[BETREFFSTATUS]\r\n\"offen\"\r\n\"in Arbeit\"\r\n\"fertig\"\r\n";
    text.insert(text.find(";") + 1, std::string(510 - text.size(), '-'));
    ASSERT_EQ(text.size(), 510u);
    ASSERT_TRUE(IN_SAVE("PYX.INI", text));
    const auto nvBefore = nv();
    const auto memoSize = std::filesystem::file_size(dir + "QVI.DBT");
    ASSERT_LT(std::filesystem::file_size(dir + "QVX.DBF"), memoSize);

    Optionen* d = open();
    ASSERT_NE(d, nullptr);
    d->StatusLB->setData({1});
    press(d->StatDel);  // "offen": the booking ban and the archive status move up
    d->StatusLB->setData({2});
    press(d->StatNew);
    type(d->StatusEdit, xb::T("geprüft und freigegeben"));
    press(d->StatSave);
    const std::vector<std::string> edited{"in Arbeit", "fertig", xb::T("geprüft und freigegeben")};
    ASSERT_EQ(LBoxInh(d->StatusLB), edited);
    boxes.script = {QMessageBox::Ok};
    {
        FilesStopGrowing full(memoSize);
        ok(d);
        serve(300, [&] { return !boxes.seen.empty(); });
    }
    ASSERT_EQ(boxes.seen.size(), 1u);
    const std::string said = boxes.seen[0].text;
    EXPECT_NE(said.find(llr("OPININICHT_I")), std::string::npos) << said;
    EXPECT_NE(said.find(llr("OPNVZURUECK_I")), std::string::npos) << said;
    EXPECT_EQ(said.find(llr("OPNVGESPEI_I")), std::string::npos) << said;
    ASSERT_NE(admin::shownOptionsDialog(), nullptr);
    const auto nvAfter = nv();
    for (const auto& [f, v] : nvBefore) EXPECT_EQ(xb::toText(nvAfter.at(f)), xb::toText(v)) << f;
    EXPECT_EQ(ini(), text);
    EXPECT_EQ(z_BStaTxt.arr()->size(), 3u);
    EXPECT_EQ(LBoxInh(d->StatusLB), edited);

    ok(d);
    EXPECT_TRUE(serve(300, [] { return admin::shownOptionsDialog() == nullptr; }));
    ASSERT_EQ(boxes.seen.size(), 1u) << boxes.seen.back().text;
    EXPECT_EQ(nv().at("PRJBVS").num(), 2);  // "fertig", now second
    EXPECT_EQ(nv().at("PRJARS").num(), 2);
    const xb::Array back = TXTINARR(ini(), "[BETREFFSTATUS]");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].str(), xb::T("geprüft und freigegeben"));
}

// The mail password that cannot be stored: the box names the file the
// password was to go to, wherever the settings place it.
TEST_F(OptionsDialogTest, AMailPasswordThatCannotBeStoredNamesItsFile) {
    const std::string blocked = dir + "blocked";
    std::ofstream(blocked) << "x";
    struct Case {
        const char* localIni;  // $PYX_LOCAL_MACHINE_INI, or none
        std::string named;
    } cases[] = {
        {"blocked/secrets.ini", blocked + "/secrets.ini"},
        {nullptr, blocked + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localIni ? c.localIni : "the machine directory");
        if (c.localIni) {
            ::setenv("PYX_LOCAL_MACHINE_INI", (dir + c.localIni).c_str(), 1);
            ::setenv("PYX_REGISTRY_MACHINE_DIR", machineDir.c_str(), 1);
        } else {
            ::unsetenv("PYX_LOCAL_MACHINE_INI");
            ::setenv("PYX_REGISTRY_MACHINE_DIR", (blocked + "/").c_str(), 1);
        }
        boxes.seen.clear();
        Optionen* d = open();
        ASSERT_NE(d, nullptr);
        type(d->MailPwSLE, "Post-Geheim-9");
        leave(d->MailPwSLE, d->BtnCancel);
        boxes.script = {QMessageBox::Ok};
        ok(d);
        serve(300, [&] { return !boxes.seen.empty(); });
        ASSERT_EQ(boxes.seen.size(), 1u);
        const std::string said = boxes.seen[0].text;
        EXPECT_NE(said.find(llr("OPMAILPWF_I") + " " + c.named), std::string::npos) << said;
        if (c.localIni) EXPECT_EQ(said.find(machineDir), std::string::npos) << said;
        EXPECT_EQ(said.find("Post-Geheim-9"), std::string::npos);
        cancel(d);
    }
    ::unsetenv("PYX_LOCAL_MACHINE_INI");
}

}  // namespace
}  // namespace pyx::admintest
