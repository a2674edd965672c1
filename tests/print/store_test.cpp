// The central file store (IN) and the per-workstation copies (VC): ids found
// exactly, stamps, refusals before a path is built, fetching and storing
// back, and the lost-update guards between workstations.
#include "print_env.h"

#include "print/copies.h"
#include "print/filestore.h"
#include "tables/access.h"

namespace pyx::test {
namespace {

using StoreTest = PrintTest;

TEST_F(StoreTest, TablesOpenWithTheirOneIndexOrNone) {
    EXPECT_TRUE(exists(dir + "QVI.NTX"));
    EXPECT_TRUE(exists(dir + "QVV.NTX"));
    EXPECT_TRUE(exists(dir + "QVI.DBT"));  // the content is a memo
    struct Case {
        std::optional<std::string> select;
        int orders;
    } cases[] = {{std::nullopt, 1}, {"1", 1}, {"", 0}, {"2", 0}};
    for (const auto& c : cases) {
        int area = 0;
        ASSERT_EQ(IN_USE(true, {.cSelect = c.select, .nArea = &area}), TOR_OPENED);
        EXPECT_EQ(dbe::ORDCOUNT(), c.orders);
        if (c.orders) EXPECT_EQ(dbe::ORDKEY(1), "IID");
        IN_USE(false, {.nArea = area});
    }
    int area = 0;
    ASSERT_EQ(VC_USE(true, {.nArea = &area}), TOR_OPENED);
    EXPECT_EQ(dbe::ORDKEY(1), "ArbPlatz + IID");
    VC_USE(false, {.nArea = area});
    // The pack-and-reindex run rebuilds each index on the open table.
    ASSERT_TRUE(IN_SAVE("B.LST", "b"));
    ASSERT_TRUE(IN_SAVE("A.LST", "a"));
    ASSERT_EQ(IN_USE(true, {.cSelect = "", .nArea = &area, .lExclusive = true}), TOR_OPENED);
    std::filesystem::remove(dir + "QVI.NTX");
    EXPECT_TRUE(IN_INDEX("QVI", dir));
    IN_USE(false, {.nArea = area});
    EXPECT_TRUE(exists(dir + "QVI.NTX"));
    std::string text;
    EXPECT_EQ(IN_READ("A.LST", text), 1);
    EXPECT_EQ(text, "a");
    ASSERT_EQ(VC_USE(true, {.cSelect = "", .nArea = &area, .lExclusive = true}), TOR_OPENED);
    std::filesystem::remove(dir + "QVV.NTX");
    EXPECT_TRUE(VC_INDEX("QVV", dir));
    VC_USE(false, {.nArea = area});
    EXPECT_TRUE(exists(dir + "QVV.NTX"));
    // Closing area 0 closes nothing.
    EXPECT_EQ(IN_USE(false, {.nArea = 0}), 0);
    // VC is created when missing unless told not to; IN never by default.
    std::filesystem::remove(dir + "QVV.DBF");
    EXPECT_EQ(VC_USE(true), TOR_CREATED);
    VC_USE(false);
    std::filesystem::remove(dir + "QVI.DBF");
    EXPECT_EQ(IN_USE(true), TOR_MISSING);
}

TEST_F(StoreTest, IdsAreFoundExactlyAndCaseCounts) {
    ASSERT_TRUE(IN_SAVE("ALI.LST2", "longer"));
    ASSERT_TRUE(IN_SAVE("ali.lst", "lower"));
    std::string text = "before";
    EXPECT_EQ(IN_READ("ALI.LST", text), 0);
    EXPECT_EQ(text, "");
    ASSERT_TRUE(IN_SAVE("ALI.LST", "upper"));
    EXPECT_EQ(IN_READ("ALI.LST", text), 1);
    EXPECT_EQ(text, "upper");
    EXPECT_EQ(IN_READ("ali.lst", text), 1);
    EXPECT_EQ(text, "lower");
    EXPECT_EQ(IN_READ("ALI.LST2", text), 1);
    EXPECT_EQ(text, "longer");
    // A second store of an id replaces its content, no new record.
    ASSERT_TRUE(IN_SAVE("ALI.LST", "again"));
    EXPECT_EQ(storeRows(), (std::vector<std::string>{"ALI.LST2=longer", "ali.lst=lower", "ALI.LST=again"}));
}

TEST_F(StoreTest, StampsNamesAndUserOfAStore) {
    // Default stamp from the workstation's clock.
    ASSERT_TRUE(IN_SAVE("PRET0001.LBL", "a", "Ordner", ""));
    EXPECT_EQ(field("PRET0001.LBL", "IVersion"), "20150307130509");
    EXPECT_EQ(field("PRET0001.LBL", "ID"), "ANNA");
    // An empty name keeps the stored one; a given version is written as it is.
    c_UsrID = "BERT";
    ASSERT_TRUE(IN_SAVE("PRET0001.LBL", "b", "", "20200101000000"));
    EXPECT_EQ(field("PRET0001.LBL", "IName").substr(0, 6), "Ordner");
    EXPECT_EQ(field("PRET0001.LBL", "IVersion"), "20200101000000");
    EXPECT_EQ(field("PRET0001.LBL", "ID"), "BERT");
    // A new record stored without a name has none.
    ASSERT_TRUE(IN_SAVE("PYX.INI", "[START]"));
    EXPECT_EQ(field("PYX.INI", "IName").find_first_not_of(' '), std::string::npos);
    // Content with line ends and bytes above 127 comes back unchanged.
    const std::string content = "[START]\r\nLNG=DE\r\n\x8e\x99\x9a\xe1\r\n";
    ASSERT_TRUE(IN_SAVE("PYX.INI", content));
    std::string text;
    EXPECT_EQ(IN_READ("PYX.INI", text), 1);
    EXPECT_EQ(text, content);
}

TEST_F(StoreTest, IdsTooLongOrNamingNoFileAreRefused) {
    // Seventeen characters: cut on storing, they would never be found again.
    const std::string id17 = "ABCDEFGHIJKL.LST";
    ASSERT_EQ(id17.size(), 16u);
    EXPECT_TRUE(IN_SAVE(id17, "16 fit"));
    EXPECT_FALSE(IN_SAVE(id17 + "X", "17 do not"));
    std::string text = "kept";
    EXPECT_EQ(IN_READ(id17 + "X", text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(storeRows(), (std::vector<std::string>{id17 + "=16 fit"}));

    struct Case {
        const char* id;
        bool valid;
    } cases[] = {{"ALI.LST", true},     {"PRET0001.LBL", true}, {"USR_1-A.IDD", true}, {"", false},
                 {"../ALI.LST", false}, {"A/B.LST", false},     {"A\\B.LST", false},   {"..", false},
                 {"A..LST", false},     {".ALI", false},        {"ALI LST", false},    {"ALI*.LST", false},
                 {"ALI:LST", false},    {"ALI.LST.", false}};
    for (const auto& c : cases) EXPECT_EQ(print::validStoreId(c.id), c.valid) << c.id;

    // No path is built from such an id: nothing is written anywhere.
    ASSERT_TRUE(IN_SAVE("ALI.LST", "x"));
    for (const char* id : {"../EVIL.LST", "SUB/EVIL.LST", "..", "EVIL LST"}) {
        EXPECT_EQ(VCTRL(id), "#") << id;
        EXPECT_FALSE(VDELIID(id)) << id;
    }
    EXPECT_FALSE(exists(dir + "EVIL.LST"));
    EXPECT_TRUE(std::filesystem::is_empty(usr));
}

TEST_F(StoreTest, ReadWithoutTableLeavesTheContentAndDeleteNeedsNoRecord) {
    ASSERT_TRUE(IN_SAVE("ALI.LST", "x"));
    int area = 0;
    ASSERT_EQ(IN_USE(true, {.nArea = &area}), TOR_OPENED);
    const int other = dbe::SELECT();
    dbe::DBSELECTAREA(0);  // another area is selected
    const int selected = dbe::SELECT();
    std::string text;
    EXPECT_EQ(IN_READ("ALI.LST", text, area), 1);
    EXPECT_EQ(dbe::SELECT(), selected);
    EXPECT_TRUE(IN_DEL("NONE.LST", area));
    EXPECT_TRUE(IN_DEL("ALI.LST", area));
    EXPECT_EQ(IN_READ("ALI.LST", text, area), 0);
    EXPECT_EQ(dbe::SELECT(), selected);
    IN_USE(false, {.nArea = other});

    std::filesystem::remove(dir + "QVI.DBF");
    text = "kept";
    EXPECT_EQ(IN_READ("ALI.LST", text), -1);
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(IN_SAVE("ALI.LST", "y"));
    EXPECT_FALSE(exists(dir + "QVI.DBF"));  // the store never creates its table
}

TEST_F(StoreTest, VersionStampOfAProject) {
    struct Case {
        const char* text;
        const char* stamp;
    } cases[] = {
        {"[Project]\r\nLastModified=3/7/2015 1:05:09 PM\r\n", "20150307130509"},
        {"LastModified=12/31/2014 12:00:00 AM\r\n", "20141231120000"},
        {"LastModified=12/31/2014 12:00:00 PM\r\n", "20141231240000"},
        {"LastModified=07.03.2015, 13:05:09\r\nPage=A4", "20150307130509"},
        {"LastModified=07.03.2015, 13:05:09", ""},  // no carriage return after it
        {"LastModified=07.03.2015, 13:05:09\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LLVERSION(c.text), c.stamp) << c.text;
    // Without the line: a stamp of the text alone.
    const std::string a = LLVERSION("no stamp here"), b = LLVERSION("no stamp there");
    EXPECT_EQ(a.size(), 14u);
    EXPECT_EQ(a, LLVERSION("no stamp here"));
    EXPECT_NE(a, b);
}

std::string project(const char* stamp, const std::string& body = "Value=DbaBn") {
    return std::string("[Project]\r\nKind=List\r\nLastModified=") + stamp + "\r\n" + body + "\r\n";
}

TEST_F(StoreTest, FetchWritesOnlyWhatThisWorkstationLacks) {
    // The user directory is the data directory: nothing is done.
    c_UsrP = c_DatP;
    EXPECT_EQ(VCTRL("ALI.LST"), "");
    c_UsrP = usr;
    // Not stored: "*", an existing file is left alone.
    spit(usr + "ALI.LST", "mine");
    EXPECT_EQ(VCTRL("ALI.LST"), "*");
    EXPECT_EQ(slurp(usr + "ALI.LST"), "mine");

    const std::string stored = project("07.03.2015, 13:05:09");
    ASSERT_TRUE(IN_SAVE("ALI.LST", stored, "", "20150307130509"));
    // Stored, but no row for this workstation: written even over the file.
    EXPECT_EQ(VCTRL("ALI.LST"), "20150307130509");
    EXPECT_EQ(slurp(usr + "ALI.LST"), stored);
    EXPECT_EQ(versionRows(), (std::vector<std::string>{"WS1|ALI.LST|20150307130509"}));
    // Current: nothing is written (a local change stays).
    spit(usr + "ALI.LST", "local change");
    EXPECT_EQ(VCTRL("ALI.LST"), "20150307130509");
    EXPECT_EQ(slurp(usr + "ALI.LST"), "local change");
    // Missing: written again.
    std::filesystem::remove(usr + "ALI.LST");
    EXPECT_EQ(VCTRL("ALI.LST"), "20150307130509");
    EXPECT_EQ(slurp(usr + "ALI.LST"), stored);
    // Another workstation stored a newer version: this copy is rewritten.
    const std::string newer = project("08.03.2015, 10:00:00", "Value=DbaT1");
    ASSERT_TRUE(IN_SAVE("ALI.LST", newer, "", "20150308100000"));
    EXPECT_EQ(VCTRL("ALI.LST"), "20150308100000");
    EXPECT_EQ(slurp(usr + "ALI.LST"), newer);
    EXPECT_EQ(versionRows(), (std::vector<std::string>{"WS1|ALI.LST|20150308100000"}));
    // The file cannot be written: "!", VC untouched.
    c_UsrP = dir + "missing/";
    c_HwID = "WS2";
    EXPECT_EQ(VCTRL("ALI.LST"), "!");
    EXPECT_EQ(versionRows().size(), 1u);
    // A table missing: "#".
    c_UsrP = usr;
    std::filesystem::remove(dir + "QVV.DBF");
    EXPECT_EQ(VCTRL("ALI.LST"), "#");
    EXPECT_FALSE(exists(dir + "QVV.DBF"));
}

TEST_F(StoreTest, WorkstationIdsAreCutToFifteen) {
    c_HwID = "WORKSTATION-0123456789";
    ASSERT_TRUE(IN_SAVE("ALI.LST", project("07.03.2015, 13:05:09"), "", "20150307130509"));
    EXPECT_EQ(VCTRL("ALI.LST"), "20150307130509");
    EXPECT_EQ(versionRows(), (std::vector<std::string>{"WORKSTATION-012|ALI.LST|20150307130509"}));
    spit(usr + "ALI.LST", "local");
    EXPECT_EQ(VCTRL("ALI.LST"), "20150307130509");  // found again under the cut id
    EXPECT_EQ(slurp(usr + "ALI.LST"), "local");
    EXPECT_TRUE(VC_SAVE("ALI.LST", c_HwID, "20990101000000"));
    EXPECT_EQ(versionRows(), (std::vector<std::string>{"WORKSTATION-012|ALI.LST|20990101000000"}));
}

TEST_F(StoreTest, StoreBackAfterDesign) {
    // Nothing kept, or a failed fetch: nothing to do.
    EXPECT_TRUE(VSAVE("ALI.LST", "", usr + "ALI.LST"));
    EXPECT_TRUE(VSAVE("ALI.LST", "   ", usr + "ALI.LST"));
    EXPECT_FALSE(VSAVE("ALI.LST", "!", usr + "ALI.LST"));
    EXPECT_FALSE(VSAVE("ALI.LST", "#", usr + "ALI.LST"));
    EXPECT_TRUE(storeRows().empty());

    // A first design: "*", stored as a new record with this workstation's row.
    spit(usr + "ALI.LST", project("07.03.2015, 13:05:09"));
    EXPECT_TRUE(VSAVE("ALI.LST", "*", usr + "ALI.LST"));
    EXPECT_EQ(field("ALI.LST", "IVersion"), "20150307130509");
    EXPECT_EQ(versionRows(), (std::vector<std::string>{"WS1|ALI.LST|20150307130509"}));

    // Unchanged by the designer: no table is even opened.
    std::filesystem::rename(dir + "QVI.DBF", dir + "QVI.OFF");
    EXPECT_TRUE(VSAVE("ALI.LST", "20150307130509", usr + "ALI.LST"));
    std::filesystem::rename(dir + "QVI.OFF", dir + "QVI.DBF");

    // Changed: stored with the file's own stamp.
    const std::string changed = project("09.03.2015, 08:00:00", "Value=DbaFz");
    spit(usr + "ALI.LST", changed);
    EXPECT_TRUE(VSAVE("ALI.LST", "20150307130509", usr + "ALI.LST"));
    std::string text;
    EXPECT_EQ(IN_READ("ALI.LST", text), 1);
    EXPECT_EQ(text, changed);
    EXPECT_EQ(versionRows(), (std::vector<std::string>{"WS1|ALI.LST|20150309080000"}));
    EXPECT_TRUE(storeRows().size() == 1);
}

TEST_F(StoreTest, StoreBackRefusedKeepsABackupAndSaysSo) {
    ASSERT_TRUE(IN_SAVE("ALI.LST", project("07.03.2015, 13:05:09"), "", "20150307130509"));
    ASSERT_EQ(VCTRL("ALI.LST"), "20150307130509");
    // Meanwhile another workstation stores its design.
    const std::string theirs = project("07.03.2015, 14:00:00", "Value=Theirs");
    ASSERT_TRUE(IN_SAVE("ALI.LST", theirs, "", "20150307140000"));
    const std::string mine = project("07.03.2015, 15:00:00", "Value=Mine");
    spit(usr + "ALI.LST", mine);
    Boxes boxes;
    EXPECT_FALSE(VSAVE("ALI.LST", "20150307130509", usr + "ALI.LST"));
    std::string text;
    ASSERT_EQ(IN_READ("ALI.LST", text), 1);
    EXPECT_EQ(text, theirs);  // not overwritten
    EXPECT_EQ(slurp(usr + "ANNA_BAK_ALI.LST"), mine);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, xb::cp850ToUtf8(llr("ZEWRERSP_I")) + "!");
    EXPECT_EQ(boxes.seen[0].text,
              "Geänderte Vorlagendatei konnte NICHT in der Datenbank gespeichert werden, und wurde als " + usr +
                  "ANNA_BAK_ALI.LST gesichert!");

    // A first design while another workstation stored the id meanwhile.
    spit(usr + "OBU1.LST", mine);
    EXPECT_FALSE(VSAVE("ALI.LST", "*", usr + "OBU1.LST"));
    EXPECT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(slurp(usr + "ANNA_BAK_OBU1.LST"), mine);
    // Tables that do not open: the same backup and box.
    std::filesystem::remove(dir + "QVV.DBF");
    EXPECT_FALSE(VSAVE("ALI.LST", "20150307140000", usr + "ALI.LST"));
    EXPECT_EQ(boxes.seen.size(), 3u);
    EXPECT_FALSE(exists(dir + "QVV.DBF"));
}

TEST_F(StoreTest, DeletingAnIdLeavesIdsSharingItsBeginning) {
    ASSERT_TRUE(IN_SAVE("ALI.LST", "a"));
    ASSERT_TRUE(IN_SAVE("ALI.LST2", "b"));
    for (const char* ws : {"WS1", "WS2", "WS3"}) ASSERT_TRUE(VC_SAVE("ALI.LST", ws, "20150307130509"));
    ASSERT_TRUE(VC_SAVE("ALI.LST2", "WS1", "20150307130509"));
    ASSERT_TRUE(VC_SAVE("ALI", "WS2", "20150307130509"));
    EXPECT_TRUE(VDELIID("ALI.LST"));
    EXPECT_EQ(storeRows(), (std::vector<std::string>{"ALI.LST2=b"}));
    EXPECT_EQ(versionRows(),
              (std::vector<std::string>{"WS1|ALI.LST2|20150307130509", "WS2|ALI|20150307130509"}));
    // Deleting an id that is not stored: nothing to do, done.
    EXPECT_TRUE(VDELIID("NONE.LST"));
}

// ---- Several processes ------------------------------------------------------

// Runs fn in a child process; its exit status.
template <class Fn>
pid_t child(Fn fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 1;
        try {
            rc = fn() ? 0 : 2;
        } catch (...) {
        }
        ::_exit(rc);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(StoreTest, TwoFirstStoresOfOneIdLeaveOneRecord) {
    clock.realSleeps = true;
    // Deterministic order: the other process holds the file lock while this
    // one looks the id up, and appends it before letting go.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t pid = child([&] {
        int area = 0;
        if (IN_USE(true, {.nArea = &area}) != TOR_OPENED || !dbe::FLOCK()) return false;
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1) return false;
        if (::read(go[0], &c, 1) != 1) return false;
        ::usleep(300000);  // the parent is waiting for the lock by now
        dbe::DBAPPEND();
        dbe::fieldPut("IID", xb::Value("ALM1.LST"));
        dbe::fieldPut("IInhalt", xb::Value("child"));
        DBCU();
        IN_USE(false, {.nArea = area});
        return true;
    });
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    EXPECT_TRUE(IN_SAVE("ALM1.LST", "parent"));
    EXPECT_EQ(waitFor(pid), 0);
    EXPECT_EQ(storeRows(), (std::vector<std::string>{"ALM1.LST=parent"}));

    // Two processes storing a new id at the same moment.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> kids;
    for (const char* who : {"one", "two"})
        kids.push_back(child([&, who] {
            char b;
            if (::read(start[0], &b, 1) != 1) return false;
            return IN_SAVE("OBU1.LST", who);
        }));
    ASSERT_EQ(::write(start[1], "xx", 2), 2);
    for (pid_t k : kids) EXPECT_EQ(waitFor(k), 0);
    const auto rows = storeRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[1] == "OBU1.LST=one" || rows[1] == "OBU1.LST=two") << rows[1];
    for (int fd : {ready[0], ready[1], go[0], go[1], start[0], start[1]}) ::close(fd);
}

TEST_F(StoreTest, TwoDesignersOfOneReportTheSecondKeepsItsBackup) {
    ASSERT_TRUE(IN_SAVE("ALI.LST", project("07.03.2015, 13:05:09"), "", "20150307130509"));
    const std::string usr2 = dir + "usr2/";
    std::filesystem::create_directory(usr2);
    ASSERT_EQ(VCTRL("ALI.LST"), "20150307130509");
    // The other workstation fetches, designs and stores back first.
    const pid_t pid = child([&] {
        c_UsrP = usr2;
        c_HwID = "WS2";
        c_UsrID = "BERT";
        const std::string kept = VCTRL("ALI.LST");
        spit(usr2 + "ALI.LST", project("07.03.2015, 14:00:00", "Value=Bert"));
        return kept == "20150307130509" && VSAVE("ALI.LST", kept, usr2 + "ALI.LST");
    });
    ASSERT_EQ(waitFor(pid), 0);
    spit(usr + "ALI.LST", project("07.03.2015, 14:30:00", "Value=Anna"));
    Boxes boxes;
    EXPECT_FALSE(VSAVE("ALI.LST", "20150307130509", usr + "ALI.LST"));
    EXPECT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(slurp(usr + "ANNA_BAK_ALI.LST").find("Value=Anna"), std::string::npos);
    std::string text;
    ASSERT_EQ(IN_READ("ALI.LST", text), 1);
    EXPECT_NE(text.find("Value=Bert"), std::string::npos);
    EXPECT_EQ(versionRows(),
              (std::vector<std::string>{"WS1|ALI.LST|20150307130509", "WS2|ALI.LST|20150307140000"}));
}

}  // namespace
}  // namespace pyx::test

namespace pyx::test {
namespace {

TEST_F(StoreTest, EveryTextKeyOfThisFolderHasATextInBothLanguages) {
    for (const char* lib : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        c_LangDll = lib;
        ASSERT_TRUE(LangDllLoad());
        for (const char* key : {"ZEWRERSP_I"}) EXPECT_FALSE(llr(key).empty()) << lib << " " << key;
    }
    EXPECT_EQ(llr("ZEWRERSP_I"), "Error while saving");
    c_LangDll = "ZELng_DE.DLL";
    EXPECT_EQ(llr("ZEWRERSP_I"), "Fehler beim Speichern");
}

}  // namespace
}  // namespace pyx::test

#include "app/entries.h"
#include "print/register.h"

namespace pyx::test {
namespace {

TEST_F(StoreTest, TheStartUpReadsTheStoreThroughThisFolder) {
    app::registerDefaultEntries();
    print::registerFolder();
    EXPECT_FALSE(app::isDefaultEntry("IN_READ"));
    ASSERT_TRUE(IN_SAVE("PYX.INI", "[START]\r\nLNG=EN\r\n"));
    ASSERT_TRUE(IN_SAVE("PYX.INI2", "other"));
    std::string text;
    EXPECT_EQ(app::IN_READ("PYX.INI", text), 1);
    EXPECT_EQ(text, "[START]\r\nLNG=EN\r\n");
    EXPECT_EQ(app::IN_READ("PYX.IN", text), 0);
    EXPECT_EQ(text, "");
    // In the caller's open table, which stays open and selected as it was.
    int area = 0;
    ASSERT_EQ(IN_USE(true, {.nArea = &area}), TOR_OPENED);
    EXPECT_EQ(app::IN_READ("PYX.INI2", text, xb::Value(area)), 1);
    EXPECT_EQ(text, "other");
    EXPECT_EQ(dbe::SELECT(), area);
    IN_USE(false, {.nArea = area});
    std::filesystem::remove(dir + "QVI.DBF");
    text = "kept";
    EXPECT_EQ(app::IN_READ("PYX.INI", text), -1);
    EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace pyx::test
