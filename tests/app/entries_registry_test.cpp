// The registry of feature entries: names without case, replacement by later
// folders, the defaults of features not built yet (a box, no data), and the
// defaults that read the real tables (subject names, the template store).
#include "menu_env.h"

#include "platform/xbase/codepage.h"
#include "system/vykthread.h"

namespace pyx::test {
namespace {

using xb::Value;

using EntriesTest = MenuTest;

TEST_F(EntriesTest, NamesMatchWithoutCaseAndLaterFoldersReplaceTheDefault) {
    EXPECT_TRUE(app::hasEntry("zeitbu"));
    EXPECT_TRUE(app::isDefaultEntry("ZEITBU"));
    keepDefault("ZeitBu");
    // The handler below refers to this local variable, so it must not be called after the test has
    // returned.
    std::string seen;
    app::registerEntry("ZEITBU", [&seen](app::EntryCall& c) {
        seen = c.args.at(0).str();
        return Value();
    });
    EXPECT_FALSE(app::isDefaultEntry("ZeitBu"));
    // Registering the defaults again must not undo a replacement; the call below proves it, as its
    // argument reaches the new handler.
    app::registerDefaultEntries();  // keeps the replacement
    app::ZeitBu("BERT");
    EXPECT_EQ(seen, "BERT");
    EXPECT_FALSE(app::hasEntry("NoSuchEntry"));
    // Calling an unknown name is no error but yields nil, so hasEntry is the way to tell whether
    // an entry exists.
    EXPECT_TRUE(app::callEntry("NoSuchEntry").isNil());
}

TEST_F(EntriesTest, FeaturesNotBuiltYetSayItAndShowNoData) {
    gui::XbpDialog main(gui::AppDesktop(), nullptr, gui::Point{10, 10}, gui::Size{200, 100});
    main.create();
    gui::SetAppWindow(&main);
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"ZeitBu", [] { app::ZeitBu("ANNA"); }},
        {"SysPar", [] { app::SysPar(); }},
        {"WochenBer", [] { app::WochenBer("ANNA"); }},
        {"ZBuImport", [] { app::ZBuImport("ZBU.IDD"); }},
        {"PostDlg", [] { app::PostDlg(); }},
        {"AnweLi", [] { app::AnweLi(Value::array(), xb::Date{2460000}); }},
    };
    for (const auto& c : cases) {
        // A fresh answerer for each case starts with an empty list, so exactly one box can be
        // required of each call.
        gui::test::BoxAnswerer answer;
        c.call();
        ASSERT_EQ(answer.seen.size(), 1u) << c.name;
        EXPECT_EQ(answer.seen[0].title.toStdString(), c.name);
        EXPECT_EQ(answer.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("ENTRYNV_I")));
    }
    // No attendance rows are made up.
    const Value rows = app::ErzAnwLi(clock.day);
    // The result is an array even without rows; this is asserted before its contents are reached
    // through arr().
    ASSERT_TRUE(rows.isArray());
    EXPECT_TRUE(rows.arr()->empty());
    gui::SetAppWindow(nullptr);
}

TEST_F(EntriesTest, SubjectNameFromTheSubjectTable) {
    openBZ({{12, "Projekt Nord"}, {13, "Projekt Sued"}});
    dbe::ordSetFocus(2);
    // Record 2 and the second order are set so that a change would show: looking up subject 12 has
    // to reach record 1, yet area, record and order must be as before afterwards.
    dbe::DBGOTO(2);
    openUD();  // another area current
    const int area = dbe::SELECT();
    EXPECT_EQ(app::EBEZ(12).substr(0, 12), "Projekt Nord");
    // Names come padded to 48 characters, here 12 letters and 36 blanks. An unknown number gives
    // 48 blanks, not an empty string.
    EXPECT_EQ(app::EBEZ(12).size(), 48u);
    EXPECT_EQ(app::EBEZ(99), std::string(48, ' '));
    EXPECT_EQ(dbe::SELECT(), area);
    dbe::DBSELECTAREA("BZ");
    EXPECT_EQ(dbe::RECNO(), 2);
    EXPECT_EQ(dbe::ordSetFocus(), 2);
}

TEST_F(EntriesTest, SubjectNameWithoutAnOpenSubjectTable) {
    openBZ({{7, "Werkstatt"}});
    BZ_USE(false);
    EXPECT_EQ(app::EBEZ(7).substr(0, 9), "Werkstatt");
    EXPECT_EQ(dbe::SELECT("BZ"), 0);  // opened for the call and closed again
}

TEST_F(EntriesTest, TemplateStoreReadsStoredTexts) {
    std::string text = "unchanged";
    // The three results differ in what happens to the text: -1 without a table leaves it
    // unchanged, 0 for an unknown id empties it, and 1 fills it with the stored content.
    EXPECT_EQ(app::IN_READ("PYX.INI", text), -1);  // no table
    EXPECT_EQ(text, "unchanged");

    dbe::DBCREATE(dir + "QVI.DBF", dbe::Structure{{"IID", 'C', 16, 0},
                                                  {"IName", 'C', 96, 0},
                                                  {"IVersion", 'C', 14, 0},
                                                  {"ID", 'C', 4, 0},
                                                  {"IInhalt", 'M', 10, 0}});
    dbe::DBUSEAREA(true, "", dir + "QVI.DBF", "IN", true, false);
    // PYX.INI is the second record, so a read that simply took the first one would return the
    // wrong text.
    for (auto [id, content] : std::vector<std::pair<const char*, const char*>>{
             {"QVL.INI", "[IWPLASU]\r\n"}, {"PYX.INI", "[START]\r\nxLng := \"EN\"\r\n"}}) {
        dbe::DBAPPEND();
        dbe::fieldPut("IID", Value(id));
        dbe::fieldPut("IInhalt", Value(content));
    }
    dbe::DBCOMMIT();
    dbe::DBCLOSEAREA();

    EXPECT_EQ(app::IN_READ("PYX.INI", text), 1);
    EXPECT_EQ(text, "[START]\r\nxLng := \"EN\"\r\n");
    // The id is a leading part of PYX.INI, which a seek by partial key would accept.
    EXPECT_EQ(app::IN_READ("PYX.IN", text), 0);  // exactly the id
    EXPECT_EQ(text, "");
    EXPECT_EQ(dbe::SELECT("QVI"), 0);  // closed again
}

TEST_F(EntriesTest, MessageCheckStopEndsTheRepetition) {
    auto th = std::make_shared<VykThread>();
    th->setInterval(100);
    app::WFlStop(th);
    // Either no interval or an interval of 0 counts as stopped.
    EXPECT_FALSE(th->interval().has_value() && *th->interval() > 0);
    std::shared_ptr<VykThread> none;
    app::WFlStop(none);  // nothing to stop
    app::WFlStart(none);
    EXPECT_EQ(none, nullptr);  // no message check without the mailbox
}

}  // namespace
}  // namespace pyx::test
