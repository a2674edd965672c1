// The options dialog's rules and its save on real files, without a window:
// the date-format and night-window checks, the status section rewrite, the
// status boxes following their status, and the save that locks both stores
// first, writes only what changed and leaves everything as it was when a
// part fails.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "admin/optionsave.h"
#include "admin/statuslist.h"
#include "admin/sysparamsave.h"
#include "admin_env.h"
#include "common/sections.h"
#include "platform/dbe/dbe.h"
#include "platform/win/registry.h"
#include "platform/xbase/codepage.h"
#include "print/filestore.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "support/child_holder.h"
#include "system/localsecrets.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/store.h"

namespace pyx::admintest {
namespace {

using admin::changedOptionFields;
using admin::dateFormatOk;
using admin::followedStatus;
using admin::nightWindowValue;
using admin::OptionSave;
using admin::optionSnapshot;
using admin::saveOptions;
using admin::statusSectionText;

const std::string kIni =
    "[START]\r\nxLng:=\"DE\"\r\n\r\n[BETREFFSTATUS]\r\n\"offen\"\r\n\"in Arbeit\"\r\n\r\n[DIENSTGEBER]\r\n{\"Firma 1\",1}\r\n";

class OptionSaveTest : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        records::registerProgramState();
        c_UsrID = "SUPV";
        makeTable("QVX.DBF", sysParamStructure(),
                  {{{"Lng", xb::Value("DE")}, {"DtFormat", xb::Value("dd.mm.yy")}, {"PRJARS", xb::Value(2)},
                    {"PrjBVS", xb::Value(3)}, {"SLD1TITL", xb::Value("Gleitzeit")}, {"WfSvTge", xb::Value(90)},
                    {"BEndZVT", xb::Value("G!6!")}, {"TimeServ", xb::Value("")}}});
        XVARLOAD();
        fill(IN_USE, {}, {{{"IID", xb::Value("PYX.INI")}, {"IInhalt", xb::Value(kIni)}}});
        machineDir = dir + "machine/";
        std::filesystem::create_directories(machineDir);
        ::setenv("PYX_REGISTRY_MACHINE_DIR", machineDir.c_str(), 1);
        ::unsetenv("PYX_LOCAL_MACHINE_INI");
    }
    void TearDown() override {
        ::unsetenv("PYX_REGISTRY_MACHINE_DIR");
        AdminTest::TearDown();
    }
    Row nv() { return rowsOf("QVX.DBF").at(0); }
    std::string nvText(const std::string& f) { return xb::rtrim(nv().at(xb::upper(f)).str()); }
    std::string ini() {
        std::string s;
        EXPECT_EQ(IN_READ("PYX.INI", s), 1);
        return s;
    }
    std::string fileBytes(const std::string& name) {
        std::ifstream f(dir + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::string machineDir;
};

TEST(OptionRules, DateFormats) {
    const std::pair<const char*, bool> cases[] = {
        {"dd.mm.yy", true},   {"mm-dd-yy", true},    {"yy/mm/dd", true},    {"dd. mm. yy", true},
        {"dd.mm.yyyy", false}, {"dddd.mm.yy", false}, {"d.m.yy", false},    {"dd.mm.y", false},
        {"dd.dd.yy", false},   {"", false},           {"mm/yy/ddxx", true}, {"yy.mm.ddd.", false}};
    for (const auto& [f, ok] : cases) EXPECT_EQ(dateFormatOk(f), ok) << f;
}

TEST(OptionRules, NightWindow) {
    EXPECT_EQ(nightWindowValue(true, "21:00", "07:00"), std::optional<std::string>("G!9!"));
    EXPECT_EQ(nightWindowValue(true, "07:00", "21:00"), std::nullopt);
    EXPECT_EQ(nightWindowValue(true, "22:00", "22:00"), std::nullopt);
    // Off: empty whatever the fields hold.
    EXPECT_EQ(nightWindowValue(false, "07:00", "21:00"), std::optional<std::string>(""));
    EXPECT_EQ(admin::recipientList(" SUPV, AB12 "), "SUPV,AB12");
}

TEST(OptionRules, StatusSectionIsRewrittenByteForByteBetweenItsNeighbours) {
    EXPECT_EQ(statusSectionText(kIni, {"offen", "in Arbeit", "geprüft"}),
              "[START]\r\nxLng:=\"DE\"\r\n\r\n[BETREFFSTATUS]\r\n\"offen\"\r\n\"in Arbeit\"\r\n\"geprüft\"\r\n\r\n"
              "[DIENSTGEBER]\r\n{\"Firma 1\",1}\r\n");
    // Without the section: header and lines at the end.
    EXPECT_EQ(statusSectionText("[START]\r\nxLng:=\"EN\"\r\n", {"a", "b"}),
              "[START]\r\nxLng:=\"EN\"\r\n[BETREFFSTATUS]\r\n\"a\"\r\n\"b\"\r\n");
    // A text with a double quote reads back as typed.
    const std::string written = statusSectionText(kIni, {"Status \"A\"", "ok"});
    const xb::Array back = TXTINARR(written, "[BETREFFSTATUS]");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].str(), "Status \"A\"");
    EXPECT_EQ(back[1].str(), "ok");
}

TEST(OptionRules, StatusBoxesFollowTheirStatus) {
    const std::vector<std::string> base = {"offen", "in Arbeit", "fertig"};
    // Added after "offen": "in Arbeit" moves to 3.
    EXPECT_EQ(followedStatus(base, "in Arbeit", {"offen", "Neu", "in Arbeit", "fertig"}), 3);
    // Its text changed: the same place.
    EXPECT_EQ(followedStatus(base, "in Arbeit", {"offen", "in Prüfung", "fertig"}), 2);
    // Moved up.
    EXPECT_EQ(followedStatus(base, "fertig", {"offen", "fertig", "in Arbeit"}), 2);
    // A status before it deleted: followed to its new place.
    EXPECT_EQ(followedStatus(base, "fertig", {"in Arbeit", "fertig"}), 2);
    // The shown one deleted: the one now at its place, or the last.
    EXPECT_EQ(followedStatus(base, "in Arbeit", {"offen", "fertig"}), 2);
    EXPECT_EQ(followedStatus(base, "fertig", {"offen", "in Arbeit"}), 2);
    // Stored 0 or past the list: the last status.
    EXPECT_EQ(admin::shownStatus(0, 3), 3);
    EXPECT_EQ(admin::shownStatus(99, 3), 3);
    EXPECT_EQ(admin::shownStatus(2, 3), 2);
}

// Only the options that differ from the snapshot, and only those of pages the
// rights show.
TEST_F(OptionSaveTest, ChangedFieldsAreThoseThatDifferAndThatTheRightsShow) {
    const xb::NamedValues snap = optionSnapshot();
    for (const auto& [n, v] : snap) EXPECT_FALSE(xb::nameMatches(n, "xEm*")) << n;
    xz_BEndZVT = "G!9!";  // technical
    xz_WfSvTge = 30;      // workflow (right 62)
    nPrjBVS = 1;
    EXPECT_EQ(changedOptionFields(snap, 3, true, true), (std::set<std::string>{"BEndZVT", "PrjBVS", "WfSvTge"}));
    EXPECT_EQ(changedOptionFields(snap, 3, false, true), (std::set<std::string>{"BEndZVT"}));
    EXPECT_EQ(changedOptionFields(snap, 3, true, false), (std::set<std::string>{"PrjBVS", "WfSvTge"}));
    EXPECT_TRUE(changedOptionFields(snap, 3, false, false).empty());
    admin::wiederherst(snap);
    EXPECT_EQ(xz_BEndZVT, "G!6!");
    EXPECT_EQ(xz_WfSvTge, 90);
}

TEST_F(OptionSaveTest, ASaveWritesTheChangedFieldsAndTheStatusSection) {
    const xb::NamedValues snap = optionSnapshot();
    xz_WfAnIDs = " SUPV, AB12 ";
    xDtFormat = "mm-dd-yy";
    OptionSave s;
    s.nvFields = changedOptionFields(snap, nPrjBVS, true, true);
    s.archStatus = xb::Value(3.0);
    s.nvFields->insert("PRJARS");
    s.statusTexts = std::vector<std::string>{"offen", "in Arbeit", xb::T("geprüft")};
    const auto r = saveOptions(s);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.nvWritten && r.iniWritten);
    EXPECT_EQ(nvText("WfAnIDs"), "SUPV,AB12");
    EXPECT_EQ(nvText("DtFormat"), "mm-dd-yy");
    EXPECT_EQ(nv().at("PRJARS").num(), 3);
    EXPECT_EQ(nvText("SLD1TITL"), "Gleitzeit");  // not edited: kept
    EXPECT_EQ(ini(), statusSectionText(kIni, {"offen", "in Arbeit", xb::T("geprüft")}));
    EXPECT_EQ(dbe::SELECT("NV"), 0);
    EXPECT_EQ(dbe::SELECT("IN"), 0);
}

// A user with neither right: nothing of NV or PYX.INI is touched.
TEST_F(OptionSaveTest, WithoutRightsNothingIsWritten) {
    const std::string before = fileBytes("QVX.DBF");
    OptionSave s;  // no NV fields, no status texts
    const auto r = saveOptions(s);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.nvWritten || r.iniWritten);
    EXPECT_EQ(fileBytes("QVX.DBF"), before);
    EXPECT_EQ(ini(), kIni);
}

// A field that cannot take its value: no field is written, the error is
// named, and the settings text (written after NV) stays as it was.
TEST_F(OptionSaveTest, AFailedFieldLeavesTheRecordAndTheSettingsTextAsTheyWere) {
    std::filesystem::remove(dir + "QVX.DBF");
    Structure bad = sysParamStructure();
    for (auto& f : bad)
        if (xb::upper(f.name) == "TIMESERV") f.type = 'N', f.width = 5, f.dec = 0;
    makeTable("QVX.DBF", bad, {{{"DtFormat", xb::Value("dd.mm.yy")}, {"WfSvTge", xb::Value(90)}}});
    const Row before = nv();
    const xb::NamedValues snap = optionSnapshot();
    xDtFormat = "yy/mm/dd";    // written before TimeServ
    xz_TimeServ = "zeit.lan";  // a text into a number field
    xz_WfSvTge = 7;            // written after it
    OptionSave s;
    s.nvFields = changedOptionFields(snap, nPrjBVS, true, true);
    s.statusTexts = std::vector<std::string>{"nur einer"};
    const auto r = saveOptions(s);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.nvWritten || r.iniWritten);
    EXPECT_NE(r.message.find("TimeServ"), std::string::npos) << r.message;
    const Row after = nv();
    for (const auto& [f, v] : before) EXPECT_EQ(xb::toText(after.at(f)), xb::toText(v)) << f;
    EXPECT_EQ(xb::rtrim(after.at("DTFORMAT").str()), "dd.mm.yy");
    EXPECT_EQ(ini(), kIni);
    EXPECT_EQ(dbe::SELECT("NV"), 0);
}

// Another workstation holds PYX.INI's record: nothing is written, NV neither.
TEST_F(OptionSaveTest, ALockedSettingsTextStopsTheSaveBeforeNVIsWritten) {
    const std::string file = dir + "QVI.DBF";
    test::ChildHolder holder([&] {
        dbe::DBUSEAREA(true, "", file, "", true, false);
        const bool ok = dbe::RLOCK();
        return ok;
    });
    ASSERT_TRUE(holder.ok());
    const std::string before = fileBytes("QVX.DBF");
    const xb::NamedValues snap = optionSnapshot();
    xz_WfSvTge = 5;
    OptionSave s;
    s.nvFields = changedOptionFields(snap, nPrjBVS, true, true);
    s.statusTexts = std::vector<std::string>{"a", "b"};
    screen.answers = {XBPMB_RET_NO};
    const auto r = saveOptions(s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, llr("OPINIGESP_I"));
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_NE(screen.boxes[0].title.find("(R)"), std::string::npos);
    EXPECT_EQ(fileBytes("QVX.DBF"), before);
    holder.release();
    EXPECT_EQ(ini(), kIni);
}

// The record held by another workstation: the retry question; No writes nothing.
TEST_F(OptionSaveTest, ALockedRecordAsksAndNoWritesNothing) {
    const std::string file = dir + "QVX.DBF";
    test::ChildHolder holder([&] {
        dbe::DBUSEAREA(true, "", file, "", true, false);
        const bool ok = dbe::RLOCK();
        return ok;
    });
    const std::string before = fileBytes("QVX.DBF");
    const xb::NamedValues snap = optionSnapshot();
    xDtFormat = "yy/mm/dd";
    OptionSave s;
    s.nvFields = changedOptionFields(snap, nPrjBVS, true, true);
    s.statusTexts = std::vector<std::string>{"a"};
    screen.answers = {XBPMB_RET_NO};
    const auto r = saveOptions(s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, llr("OPNVGESP_I"));
    holder.release();
    EXPECT_EQ(fileBytes("QVX.DBF"), before);
    EXPECT_EQ(ini(), kIni);
}

// Two administrators, each with the record as it was when their dialog
// opened, save at once: one the night window, the other the date format.
// Both end in NV.
TEST_F(OptionSaveTest, TwoAdministratorsSavingAtOnceKeepBothChanges) {
    sttest::Gate gate;
    auto admin = [&](int k) {
        return [&, k] {
            dbe::DBCLOSEALL();
            resetSysParamDefaults();
            XVARLOAD();
            const xb::NamedValues snap = optionSnapshot();
            gate.pass(k);
            if (k == 0) xz_BEndZVT = *nightWindowValue(true, "21:00", "07:00");
            else xDtFormat = "yy/mm/dd";
            OptionSave s;
            s.nvFields = changedOptionFields(snap, nPrjBVS, true, true);
            const auto r = saveOptions(s);
            return std::string(r.ok ? "ok" : "failed: " + r.message);
        };
    };
    sttest::Child a(admin(0)), b(admin(1));
    EXPECT_EQ(a.join(), "ok");
    EXPECT_EQ(b.join(), "ok");
    EXPECT_EQ(nv().at("BENDZVT").str(), "G!9!");
    EXPECT_EQ(nvText("DtFormat"), "yy/mm/dd");
}

// The mail password goes to the local machine's secrets file, readable only
// by its owner, and nowhere else; a place it cannot write is named.
TEST_F(OptionSaveTest, TheMailPasswordGoesOnlyToTheLocalSecrets) {
    OptionSave s;
    s.mailPassword = "Post-Geheim-9";
    auto r = saveOptions(s);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.passwordWritten);
    EXPECT_EQ(system::localMachineValue(system::kMailKey, system::kMailPasswordName),
              std::optional<std::string>("Post-Geheim-9"));
    const auto perms = std::filesystem::status(machineDir + "secrets.ini").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(fileBytes("QVX.DBF").find("Post-Geheim-9"), std::string::npos);

    const std::string blocked = dir + "blocked";
    std::ofstream(blocked) << "x";
    ::setenv("PYX_REGISTRY_MACHINE_DIR", (blocked + "/").c_str(), 1);
    r = saveOptions(s);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(blocked), std::string::npos) << r.message;
}

}  // namespace
}  // namespace pyx::admintest
