// Writing the system options back into the system-parameter record.
#include "admin/sysparamsave.h"

#include <QApplication>

#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "records/sysparam.h"
#include "tables/state_env.h"

namespace pyx::sttest {
namespace {

using admin::XVARSAVE;
using admin::XVarSaveArgs;

// Each test starts with the variables at their defaults and a QVX.DBF of one record, filled with
// values the tests do not write themselves. A field that was kept therefore still reads DE, 7 or
// alt and can be told from one that was saved.
class XVarSave : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        resetSysParamDefaults();
        makeTable("QVX.DBF", sysParamStructure(),
                  {{{"Lng", xb::Value("DE")}, {"PRJARS", xb::Value(7)}, {"WfSvTge", xb::Value(90)},
                    {"SLD1TITL", xb::Value("alt")}, {"BEndZVT", xb::Value("G!6!")}}});
    }
    void TearDown() override {
        // The options live outside the fixture, so values a test assigned would reach the next
        // test without this reset.
        resetSysParamDefaults();
        StateTest::TearDown();
    }
    // The table is read afresh at each call, so a map taken before a save does not show that save.
    // Keys are upper case although the structure spells Lng or WfSvTge, and at() throws for any
    // other spelling.
    std::map<std::string, xb::Value> record() { return rowsOf("QVX.DBF").at(0); }
    std::string text(const std::string& f) { return xb::rtrim(record().at(f).str()); }
};

TEST_F(XVarSave, WritesEveryOptionAndClosesTheTableItOpened) {
    xLng = "EN";
    xEpoche = 1950;
    xDtFormat = "mm/dd/yyyy";
    xPWD = 30;
    xAutoInst = false;
    xz_BEndZVT = "";
    // Blanks go around the commas and inside an entry alike: "AB CD" is stored as "ABCD".
    xz_WfAnIDs = "  SUPV , AB CD ";
    xz_WfReIDs = " X1,  Y2 ";
    xz_WfSvTge = 0;
    nPrjBVS = 4;
    // The save opens and closes a work area of its own, and the caller's selection has to survive
    // that.
    const int before = dbe::SELECT();
    ASSERT_TRUE(XVARSAVE({}));
    EXPECT_EQ(dbe::SELECT(), before);
    EXPECT_EQ(dbe::SELECT("NV"), 0);  // closed again
    auto r = record();
    EXPECT_EQ(r.at("LNG").str(), "EN");
    EXPECT_EQ(r.at("EPOCHE").num(), 1950);
    EXPECT_EQ(xb::rtrim(r.at("DTFORMAT").str()), "mm/dd/yyyy");
    EXPECT_EQ(r.at("PWD").num(), 30);
    EXPECT_FALSE(r.at("AUTOINST").logical());
    EXPECT_EQ(r.at("BENDZVT").str(), "    ");  // no night window
    EXPECT_EQ(xb::rtrim(r.at("WFANIDS").str()), "SUPV,ABCD");
    EXPECT_EQ(xb::rtrim(r.at("WFREIDS").str()), "X1,Y2");
    EXPECT_EQ(r.at("WFSVTGE").num(), 0);
    EXPECT_EQ(r.at("PRJBVS").num(), 4);
    EXPECT_EQ(r.at("PRJARS").num(), 7);  // no archive status given: kept
    EXPECT_EQ(xz_WfAnIDs, "  SUPV , AB CD ");  // the variable itself stays as typed

    // What the start-up reads back is what was written.
    resetSysParamDefaults();
    // The reset just above discards the values assigned in this test, so what is compared next
    // comes from the record.
    XVARLOAD();
    EXPECT_EQ(xLng, "EN");
    EXPECT_EQ(xz_WfAnIDs, "SUPV,ABCD");
    EXPECT_EQ(xz_WfSvTge, 0);
}

TEST_F(XVarSave, ArchiveStatusIsWrittenOnlyAsANumber) {
    // All four rows work on the same record, so their order matters: the first two expect the 7
    // from SetUp and must run before 0 and 5 replace it. The 0 shows that zero counts as a given
    // status, unlike an empty value or the text "3".
    for (auto [given, stored] : std::vector<std::pair<xb::Value, double>>{
             {xb::Value(), 7}, {xb::Value("3"), 7}, {xb::Value(0.0), 0}, {xb::Value(5.0), 5}}) {
        XVarSaveArgs a;
        a.nArchStatus = given;
        ASSERT_TRUE(XVARSAVE(a));
        EXPECT_EQ(record().at("PRJARS").num(), stored);
    }
}

TEST_F(XVarSave, OnlyTheNamedFieldsAreWritten) {
    xLng = "EN";
    xz_WfSvTge = 12;
    XVarSaveArgs a;
    // The lower-case name still matches the field WFSVTGE. PRJARS is not in the set, so even a
    // numeric archive status leaves its 7 alone.
    a.fields = std::set<std::string>{"wfsvtge"};
    a.nArchStatus = xb::Value(1.0);
    ASSERT_TRUE(XVARSAVE(a));
    EXPECT_EQ(record().at("WFSVTGE").num(), 12);
    EXPECT_EQ(record().at("LNG").str(), "DE");
    EXPECT_EQ(record().at("PRJARS").num(), 7);
}

TEST_F(XVarSave, AnAreaTheCallerHoldsIsUsedAndClosed) {
    int qvx = 0;
    OpenArgs o;
    o.nArea = &qvx;
    o.lExclusive = false;
    ASSERT_GT(NV_USE(true, o), 0);
    ASSERT_GT(qvx, 0);
    // XVARSAVE sets the caller's variable to 0 when it closes the area, so the number is copied
    // first to check the area itself.
    const int held = qvx;
    xLng = "EN";
    XVarSaveArgs a;
    a.QVX = &qvx;
    ASSERT_TRUE(XVARSAVE(a));
    EXPECT_EQ(qvx, 0);
    EXPECT_FALSE(dbe::workspace().area(held).used());
    EXPECT_EQ(text("LNG"), "EN");
}

TEST_F(XVarSave, WithoutTheTableNothingIsWrittenAndTheResultIsFalse) {
    std::filesystem::remove(dir + "QVX.DBF");
    EXPECT_FALSE(XVARSAVE({}));
}

// Another workstation holds the record: the retry question is asked; No
// writes nothing and says so, Yes once the lock is free writes.
TEST_F(XVarSave, ALockedRecordAsksAndNoIsNoSuccess) {
    // One pipe reports that the lock is held, the other tells the holder to let go.
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    int goFd[2];
    ASSERT_EQ(pipe(goFd), 0);
    const std::string file = dir + "QVX.DBF";
    Child holder([&] {
        // Opened shared, so that the save can open the table too and fails at the record lock, not
        // at the opening.
        dbe::DBUSEAREA(true, "", file, "", true, false);
        bool ok = dbe::RLOCK();
        char c = ok ? 'L' : 'F';
        (void)!::write(pipeFd[1], &c, 1);
        (void)!::read(goFd[0], &c, 1);  // hold until told
        dbe::DBCLOSEALL();
        return std::string(ok ? "ok" : "nolock");
    });
    char c = 0;
    // Blocks until the holder has reported; without it the save could run before the record is
    // locked.
    ASSERT_EQ(::read(pipeFd[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    xLng = "EN";
    screen.answers = {XBPMB_RET_NO};
    EXPECT_FALSE(XVARSAVE({}));
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_NE(screen.boxes[0].title.find("(R)"), std::string::npos);
    EXPECT_EQ(text("LNG"), "DE");
    EXPECT_EQ(dbe::SELECT("NV"), 0);

    // Yes after the other workstation let go: written.
    screen.onBox = [&] {
        // Runs while the question is up: the byte ends the holder's read, and the pause gives it
        // time to close its tables before Yes leads to another try.
        char g = 'g';
        (void)!::write(goFd[1], &g, 1);
        ::usleep(200000);
    };
    screen.answers = {XBPMB_RET_YES};
    EXPECT_TRUE(XVARSAVE({}));
    EXPECT_EQ(text("LNG"), "EN");
    EXPECT_EQ(holder.join(), "ok");
    for (int f : {pipeFd[0], pipeFd[1], goFd[0], goFd[1]}) ::close(f);
}

TEST_F(XVarSave, DataLinkedFieldsWriteIntoTheLockedRecord) {
    gui::ensureApplication();
    int qvx = 0;
    OpenArgs o;
    o.nArea = &qvx;
    o.lExclusive = false;
    ASSERT_GT(NV_USE(true, o), 0);
    gui::XbpDialog dlg(gui::AppDesktop(), nullptr, gui::Point{10, 10}, gui::Size{300, 200});
    dlg.create();
    auto* f = new gui::XbpSLE(dlg.drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{150, 22});
    // The link keeps the number by value, because the save sets qvx to 0 on closing.
    const int area = qvx;
    // Without an argument the link reads the field, with one it writes it first; both ways it
    // returns what the field then holds.
    f->dataLink = [area](std::vector<xb::Value>& a) {
        dbe::Workspace& ws = dbe::workspace();
        if (!a.empty()) ws.area(area).put("SLD1TITL", a[0]);
        return ws.area(area).get("SLD1TITL");
    };
    f->create();
    f->setData();
    // This changes the content of the control. The field gets it when the save goes through
    // editControls, otherwise it would still hold "alt".
    f->setData(xb::Value("Gleitzeit"));
    XVarSaveArgs a;
    a.QVX = &qvx;
    a.editControls = {f};
    ASSERT_TRUE(XVARSAVE(a));
    EXPECT_EQ(text("SLD1TITL"), "Gleitzeit");
}

}  // namespace
}  // namespace pyx::sttest
