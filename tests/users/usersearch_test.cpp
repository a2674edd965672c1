// The user search dialog on the offscreen platform over the twelve users:
// what each kind of search hands back, stepping through matches, the
// retries between id and name, group names, users the logged-in user may
// not choose, and the kind and value kept from one login to the next.
#include "users/usersearch.h"

#include "dialog_env.h"
#include "records/usersettings.h"
#include "support/guitest.h"
#include "tables/dirs.h"
#include "ui/modalloop.h"

namespace pyx::test {
namespace {

using users::UDSuchDlg;

// Drives the modal user search from inside its own loop and checks what MitarbSuchen leaves
// behind: a result of 0, 1 or 2, the criterion, u_ID and the record the table stands on. A test
// hands run a script that queues steps; run installs it as a modal hook and returns once the
// dialog has closed. Kind, value and the option for inactive users travel through public
// variables, so SetUp declares them first, and a second run in a test starts with what the first
// one stored.
class UserSearch : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        writeGroups({{1, "Alle"}, {2, "Technik"}, {3, "Verkauf"}, {4, "Lager"}, {5, "Vertrieb"}, {6, "Buero"},
                     {7, "Service"}});
        area = openUsers();
        xb::declarePublic("u_USuTyp", xb::Value(1));
        xb::declarePublic("u_USuInh", xb::Value(""));
        xb::declarePublic("u_USuIgnInakt", xb::Value(true));
        xb::declarePublic("u_ID", xb::Value("    "));
        xb::declarePublic("u_UPL_Pos", xb::Value::array({xb::Value(), xb::Value()}));
        xb::declarePublic("u_UPL_Gr", xb::Value::array({xb::Value(), xb::Value()}));
        owner = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 100},
                                                 gui::Size{640, 480});
        owner->create();
    }
    void TearDown() override {
        // The title test leaves its last hook installed, and that hook refers to locals that are
        // gone by now, so it is taken out here.
        setModalHook<users::UDSuchDlg>({});
        owner.reset();
        SelectionTest::TearDown();
    }
    // Runs the dialog with the steps; a dialog still open afterwards is
    // closed with Back so a failing step cannot hang the test.
    int run(std::function<void(UDSuchDlg&, Steps&)> script, bool ignoreRights = false) {
        // The script queues its steps, and Back is queued behind them before the start. Back takes
        // effect just where the script left the dialog open, and run then returns 0.
        setModalHook<users::UDSuchDlg>([&](UDSuchDlg& d) {
            dlg = &d;
            script(d, steps);
            steps.then([&d] { press(d.BtnAbbr); });
            steps.start();
        });
        // A known area is selected first so that a test can tell whether the search gave the
        // selection back.
        dbe::DBSELECTAREA(1);
        const int r = users::MitarbSuchen(owner.get(), xb::Value("Mitarbeiterauswahl"), crit, text, area,
                                          ignoreRights);
        setModalHook<users::UDSuchDlg>({});
        // After OK the Back step may still be queued with a reference to a dialog that has ended;
        // it is dropped before the next run queues its own steps.
        steps.clear();
        gui::test::discard();
        return r;
    }
    // Types text into the search field as the user would.
    void type(UDSuchDlg& d, const std::string& s) {
        // The field opens with the value kept from the last search; without emptying it the keys
        // would be added to that text.
        d.SLESuchbegr->setData(xb::Value(""));
        QTest::keyClicks(d.SLESuchbegr->widget(), QString::fromStdString(s));
    }
    void chooseKind(UDSuchDlg& d, int kind) {
        QTest::mouseClick(d.radio(kind)->widget(), Qt::LeftButton, {}, QPoint(6, 10));
    }
    std::string shown(UDSuchDlg& d) { return d.StaSucherg->caption.str(); }

    int area = 0;
    std::unique_ptr<gui::XbpDialog> owner;
    UDSuchDlg* dlg = nullptr;
    Steps steps;
    // Marker values: a search that ends with 0 must leave both as they are. They are not reset
    // between runs of one test.
    std::string crit = "before", text = "before text";
};

// The first Enter searches, the second accepts. Result 1 is one user: u_ID gets the id filled to
// four characters, so K1 gives "K1  ". Result 2 is a set described by the criterion alone, and
// u_ID stays blank. As crit carries over from case to case, the expected criteria all differ, so a
// search that wrote nothing would fail.
TEST_F(UserSearch, ResultsOfEachKind) {
    struct Case {
        int kind;
        const char* typed;
        int result;
        const char* crit;
        const char* uid;  // u_ID afterwards
        const char* on;   // user the table stands on
    } cases[] = {
        {3, "mai", 1, "ID == \"ABCD\"", "ABCD", "ABCD"},
        {1, "alle", 2, ".t.", "    ", ""},
        {1, "K1", 1, "ID == \"K1  \"", "K1  ", "K1"},
        {2, "105x", 1, "ID == \"MUEX\"", "MUEX", "MUEX"},
        {4, "CARD04", 1, "ID == \"MUEL\"", "MUEL", "MUEL"},
        {5, "vertrieb", 2, "upper(alltrim(Abteilung))==\"VERTRIEB\"", "    ", "ABCD"},
        {6, "Service", 2, "MitgldUG(  7,  2)", "    ", "AB"},
        {7, "12", 2, "DGNR == 12", "    ", "ABE"},  // id order is active
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        xb::setPublic("u_ID", xb::Value("    "));
        xb::setPublic("u_USuTyp", xb::Value(c.kind));
        // The kept value has to be of the type its kind uses: a number for kinds 2, 6 and 7, text
        // for 1, 3, 4 and 5.
        xb::setPublic("u_USuInh", xb::Value(c.kind == 2 || c.kind >= 6 ? xb::Value(0) : xb::Value("")));
        Boxes boxes;
        const int r = run([&](UDSuchDlg& d, Steps& s) {
            s.then([&] { type(d, c.typed); })
                .then([&] { postKey(d.SLESuchbegr, gui::xbeK_ENTER); })
                .then([&] {
                    EXPECT_TRUE(d.BtnOK->isEnabled());
                    postKey(d.SLESuchbegr, gui::xbeK_ENTER);
                });
        });
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(crit, c.crit);
        EXPECT_EQ(variableText("u_ID"), c.uid);
        // An empty on means the position is not checked, as with alle, whose criterion .t. holds
        // for any record.
        if (*c.on) EXPECT_EQ(currentId(), c.on);
        EXPECT_EQ(dbe::SELECT(), 1);
        EXPECT_TRUE(boxes.texts.empty()) << (boxes.texts.empty() ? "" : boxes.titles[0] + ": " + boxes.texts[0]);
    }
}

TEST_F(UserSearch, BackAndEscapeChooseNothing) {
    onUser("OTTO");
    EXPECT_EQ(run([&](UDSuchDlg& d, Steps& s) {
                  s.then([&] {
                      // First call of a user: kind 1, empty field, box ticked, OK disabled.
                      EXPECT_TRUE(d.RbID->isChecked());
                      EXPECT_EQ(d.SLESuchbegr->editBuffer(), "");
                      EXPECT_TRUE(d.IgnInaktChB->isChecked());
                      EXPECT_FALSE(d.BtnOK->isEnabled());
                      shoot(&d, "users_search_dialog");
                  });
              }),
              0);
    EXPECT_EQ(crit, "before");
    EXPECT_EQ(currentId(), "OTTO");
    // Found, then Esc: nothing chosen, the table back where it stood.
    EXPECT_EQ(run([&](UDSuchDlg& d, Steps& s) {
                  s.then([&] { type(d, "MUEL"); })
                      .then([&] { press(d.BtnSuch); })
                      .then([&] { postKey(d.SLESuchbegr, gui::xbeK_ESC); });
              }),
              0);
    EXPECT_EQ(currentId(), "OTTO");
    EXPECT_EQ(text, "before text");
}

// The elements go to the window title, Static2 and Static3 in that order. An empty element falls
// back to the language text of its place; the number 12, being no array, gets all three language
// texts.
TEST_F(UserSearch, ATitleArrayFillsTheHeader) {
    struct Case {
        xb::Value title;
        const char *window, *head, *expl;
    } cases[] = {
        {xb::Value::array({xb::Value("Fenster"), xb::Value("Kopf"), xb::Value("Zeile")}), "Fenster", "Kopf", "Zeile"},
        {xb::Value::array({xb::Value("Fenster"), xb::Value(""), xb::Value("")}), "Fenster", "", ""},
        {xb::Value(12), "", "", ""},
    };
    for (const auto& c : cases) {
        std::string window, head, expl;
        setModalHook<users::UDSuchDlg>([&](UDSuchDlg& d) {
            window = d.getTitle();
            head = d.Static2->caption.str();
            expl = d.Static3->caption.str();
            steps.then([&d] { press(d.BtnAbbr); });
            steps.start();
        });
        EXPECT_EQ(users::MitarbSuchen(owner.get(), c.title, crit, text, area), 0);
        steps.clear();
        gui::test::discard();
        EXPECT_EQ(window, *c.window ? c.window : llr("UDSDSUCHFT_I"));
        EXPECT_EQ(head, *c.head ? c.head : llr("UDSDSUCHFT_I"));
        EXPECT_EQ(expl, *c.expl ? c.expl : llr("UDSUSUCHART"));
    }
}

// The kind is still 1, so AB is matched against the beginning of the ids, from AB over ABCD to
// ABX. The fifth press finds no further match: it raises the one box and leaves the fourth user
// shown and choosable.
TEST_F(UserSearch, SteppingThroughMatchesKeepsTheLastOne) {
    Boxes boxes;
    std::vector<std::string> seen;
    const int r = run([&](UDSuchDlg& d, Steps& s) {
        s.then([&] { type(d, "AB"); });
        for (int i = 0; i < 5; ++i)
            s.then([&] {
                press(d.BtnSuch);
                seen.push_back(shown(d));
            });
        s.then([&] {
            EXPECT_EQ(d.BtnSuch->caption.str(), llr("IC_WEITERSU_TN"));
            shoot(&d, "users_search_stepping");
            press(d.BtnOK);
        });
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"Abel Bernd, 102", "Maier Anna, 101", "abendroth Kai, 112",
                                              "Abraham Clara, 103", "Abraham Clara, 103"}));
    ASSERT_EQ(boxes.titles.size(), 1u);
    EXPECT_EQ(boxes.titles[0], llr("UDSUKEDAT_FT"));
    EXPECT_EQ(boxes.texts[0], "AB");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(variableText("u_ID"), "ABX ");
    EXPECT_EQ(crit, "ID == \"ABX \"");
}

// The second run depends on the first: its name button is checked because the retry stored kind 3.
// Case does not matter either way, as abel finds Abel and k1 finds K1.
TEST_F(UserSearch, IdAndNameSearchesRetryEachOther) {
    // An id search that finds no id finds the surname and switches the kind.
    int r = run([&](UDSuchDlg& d, Steps& s) {
        s.then([&] { type(d, "abel"); }).then([&] { press(d.BtnSuch); }).then([&] { press(d.BtnOK); });
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(variableText("u_ID"), "AB  ");
    xb::Value kind;
    xb::getPublic("u_USuTyp", kind);
    EXPECT_EQ(kind.num(), 3);
    // And the reverse: a name search that finds no surname finds the id.
    r = run([&](UDSuchDlg& d, Steps& s) {
        s.then([&] { EXPECT_TRUE(d.RbName->isChecked()); })
            .then([&] { type(d, "k1"); })
            .then([&] { press(d.BtnSuch); })
            .then([&] { press(d.BtnOK); });
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(variableText("u_ID"), "K1  ");
    xb::getPublic("u_USuTyp", kind);
    EXPECT_EQ(kind.num(), 1);
}

// For kind 6 the kept value is a group number, while the field shows and takes the name: 5 opens
// as Vertrieb. Both Verkauf and Vertrieb fit ver, and the lower number wins; VERT fits group 5
// alone. The number reaches the criterion filled to three characters.
TEST_F(UserSearch, GroupsAreFoundByTheBeginningOfTheirName) {
    Boxes boxes;
    xb::setPublic("u_USuTyp", xb::Value(6));
    xb::setPublic("u_USuInh", xb::Value(5));
    int r = run([&](UDSuchDlg& d, Steps& s) {
        s.then([&] { EXPECT_EQ(d.SLESuchbegr->editBuffer(), "Vertrieb"); })
            .then([&] { type(d, "ver"); })
            .then([&] { press(d.BtnSuch); })
            .then([&] {
                // Group 3 comes first; nobody belongs to it.
                EXPECT_EQ(xb::rtrim(d.SLESuchbegr->editBuffer()), "Verkauf");
                EXPECT_FALSE(d.BtnOK->isEnabled());
                type(d, "VERT");
            })
            .then([&] { press(d.BtnSuch); })
            .then([&] { press(d.BtnOK); });
    });
    EXPECT_EQ(r, 2);
    EXPECT_EQ(crit, "MitgldUG(  5,  2)");
    EXPECT_EQ(text, "Gruppe Vertrieb");
    ASSERT_EQ(boxes.titles.size(), 1u);
    EXPECT_EQ(boxes.titles[0], llr("IC_NIGEFUNDEN"));
}

// A text cannot serve as a group number, so switching to kind 6 replaces abc by 1, the group Alle.
// Both runs end with Back, so kind and value are kept even when nothing is chosen.
TEST_F(UserSearch, ChangingTheKindFitsTheValue) {
    xb::setPublic("u_USuInh", xb::Value("abc"));
    run([&](UDSuchDlg& d, Steps& s) { s.then([&] { chooseKind(d, 6); }); });
    xb::Value v;
    xb::getPublic("u_USuInh", v);
    EXPECT_TRUE(v.isNum());
    EXPECT_EQ(v.num(), 1);
    run([&](UDSuchDlg& d, Steps& s) {
        s.then([&] {
            EXPECT_TRUE(d.RbBenutzer->isChecked());
            EXPECT_EQ(d.SLESuchbegr->editBuffer(), "Alle");
            EXPECT_EQ(d.StaSuchbegr->caption.str(), llr("UDSUGRUPFN_I") + ":");
        });
    });
}

TEST_F(UserSearch, AUserNotToBeSeenIsShownButCannotBeChosen) {
    seeOnlyEmployerTwo();
    Boxes boxes;
    const int r = run([&](UDSuchDlg& d, Steps& s) {
        xb::setPublic("u_USuTyp", xb::Value(3));
        s.then([&] { chooseKind(d, 3); })
            .then([&] { type(d, "mueller d"); })
            .then([&] { press(d.BtnSuch); })
            .then([&] {
                EXPECT_EQ(shown(d), "Mueller Dieter, 104");
                EXPECT_FALSE(d.BtnOK->isEnabled());
                postKey(d.SLESuchbegr, gui::xbeK_ENTER);  // searches again, chooses nothing
            })
            .then([&] { press(d.BtnOK); });
    });
    // OK was disabled, so its press did nothing and the 0 comes from the Back step that run adds.
    EXPECT_EQ(r, 0);
    EXPECT_EQ(crit, "before");
    // The box comes from Enter: with OK disabled it looks for a further match of mueller d and
    // finds none.
    EXPECT_EQ(boxes.titles, std::vector<std::string>{llr("UDSUKEDAT_FT")});
}

TEST_F(UserSearch, InactiveUsersAreSkippedWhenTheOptionIsSet) {
    // Alma is found before Berta, so a search that skips inactive users has to pass her by to
    // reach Berta.
    addUser({.id = "ZA", .nr = 20, .name = "Zorn", .first = "Alma", .dnnr = 120, .active = false});
    addUser({.id = "ZB", .nr = 21, .name = "Zorn", .first = "Berta", .dnnr = 121});
    addUser({.id = "QX", .nr = 22, .name = "Quast", .first = "Xaver", .dnnr = 122, .active = false});
    struct Case {
        const char* typed;
        bool skip;
        const char* who;
        int colour;
    } cases[] = {
        {"zorn", true, "Zorn Berta, 121", gui::GRA_CLR_BLUE},
        {"zorn", false, "Zorn Alma, 120", gui::GRA_CLR_PINK},
        {"quast", true, "Quast Xaver, 122", gui::GRA_CLR_PINK},  // no active one further on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.skip ? " skipping" : ""));
        xb::setPublic("u_USuTyp", xb::Value(3));
        xb::setPublic("u_USuIgnInakt", xb::Value(c.skip));
        std::string who;
        int colour = 0;
        run([&](UDSuchDlg& d, Steps& s) {
            s.then([&] {
                EXPECT_EQ(d.IgnInaktChB->isChecked(), c.skip);
                type(d, c.typed);
            }).then([&] {
                press(d.BtnSuch);
                who = shown(d);
                // setColorFG returns the colour that was set before, so this call serves to read
                // it; the blue it sets no longer matters to the test.
                colour = d.StaSucherg->setColorFG(gui::GRA_CLR_BLUE);
            });
        });
        EXPECT_EQ(who, c.who);
        EXPECT_EQ(colour, c.colour);
    }
}

// c_UsrP and c_UsrID are set before uVarSave. The publics are then overwritten, so what the last
// dialog shows must come from uVarLoad. The department is kept in capitals: typed Vertrieb, shown
// VERTRIEB.
TEST_F(UserSearch, KindAndValueSurviveANewLogin) {
    c_UsrP = dir;
    c_UsrID = "ABCD";
    const int r = run([&](UDSuchDlg& d, Steps& s) {
        s.then([&] { chooseKind(d, 5); })
            .then([&] { type(d, "Vertrieb"); })
            .then([&] { press(d.BtnSuch); })
            .then([&] { press(d.BtnOK); });
    });
    EXPECT_EQ(r, 2);
    uVarSave();
    xb::setPublic("u_USuTyp", xb::Value(1));
    xb::setPublic("u_USuInh", xb::Value(""));
    uVarLoad();
    run([&](UDSuchDlg& d, Steps& s) {
        s.then([&] {
            EXPECT_TRUE(d.RbAbt->isChecked());
            EXPECT_EQ(d.SLESuchbegr->editBuffer(), "VERTRIEB");
        });
    });
    // Back to blank, so that ABCD does not stay logged in after this test.
    c_UsrID = "    ";
}

}  // namespace
}  // namespace pyx::test
