// The password change: the rules with the last failing one reported, the
// one-way save with today's date, the supervisor proving his own password,
// a record locked elsewhere, and the end after the fourth wrong entry.
#include "users/password.h"

#include <sys/wait.h>

#include <memory>

#include <QTimer>

#include "groups_env.h"
#include "records/rights.h"
#include "support/script.h"

namespace pyx::test {
namespace {

using users::layout::KwForm;

// Steps run one after the other from a timer while the dialog's own loop
// waits, whatever window is up. A script that is stuck closes the dialog, so
// the test reports it.
class PasswordScript : public Script {
public:
    // Dialog calls such as run() block until the dialog closes, so a script must be constructed
    // before them; the timer then works through the steps inside the dialog's loop.
    explicit PasswordScript(std::vector<Step> steps) : Script(std::move(steps), always, 30) {
        onStuck(600, [] {
            // The stuck handler may fire when no dialog is up, for instance when the first step
            // still waits for one, so it asks for the dialog before it posts a close to it.
            if (users::shownPasswordDialog())
                gui::PostAppEvent(gui::xbeP_Close, {}, {}, users::shownPasswordDialog());
        });
    }
};

// Looked up afresh at each use, because the steps are built before the dialog exists and a pointer
// captured at that time would be null.
KwForm* dlg() { return users::shownPasswordDialog(); }

// Sends real key events to the widget, so the text takes the field's own input path. Steps that
// depend on the result check editBuffer() afterwards instead of assuming the keys have arrived.
void typeInto(gui::XbpSLE* f, const std::string& text) {
    QTest::keyClicks(f->widget(), QString::fromStdString(text));
}

// Fixture with a user ANNA, whose password is "anna-alt", and a main window whose close is
// counted. Tests build a step list, hand it to a PasswordScript, call run(), and then compare the
// file, the boxes seen and the counters.
class Password : public UsersTest {
protected:
    void SetUp() override {
        UsersTest::SetUp();
        // The minimum length of a password: the status text of the dialog ends in ": 4", and an
        // entry of two characters is refused as too short.
        xPWm = 4;
        xPWD = 0;
        xPWGKi = false;
        addUser("ANNA", 5, {}, "anna-alt");
        // Replaces the main window's close, so that a test can count the request to end the
        // program and still go on to its checks.
        main->close = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) { ++mainClosed; };
    }
    // Leaves the record pointer on the user and returns the number of the work area, which the
    // dialog takes as its target. With an unknown id the pointer ends at end of file and nothing
    // is reported. The ID field is padded, hence the trim before comparing.
    int goTo(const char* id) {
        dbe::DBSELECTAREA("UD");
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (xb::alltrim(dbe::fieldGet("ID").str()) == id) break;
        return dbe::SELECT();
    }
    // Reads the stored password form of a user through a second, shared opening of the file under
    // the alias CHK. The record pointer of UD therefore stays where it is and the value comes from
    // the file, not from the dialog's area. An unknown id gives an empty string.
    std::string storedOf(const char* id) {
        const int prev = dbe::SELECT();
        dbe::DBUSEAREA(true, "", dir + "QVC.DBF", "CHK", true);
        std::string c;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (xb::alltrim(dbe::fieldGet("ID").str()) == id) {
                c = xb::alltrim(dbe::fieldGet("C").str());
                // A side result: the date of the record goes into the member lpa, so a test that
                // compares lpa has to call storedOf() for that user first.
                lpa = dbe::fieldGet("LPA").date();
            }
        // Closing acts on the selected area, so CHK must go before the caller's area is selected
        // again; the other way round would close the caller's table.
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(prev);
        return c;
    }
    // Runs the dialog for the user with the reference's stored form.
    void run(const char* id, const char* referenceId, bool otherUser) {
        // The reference is the stored form of the user who has to prove his password; the record
        // to change is that of id. They are the same user for an own change, and SUPV against ANNA
        // when the supervisor changes someone else's.
        const std::string reference = storedOf(referenceId);
        const int area = goTo(id);
        // Returns when the dialog has closed, so everything after run() in a test sees the final
        // state.
        users::runPasswordDialog(main.get(), otherUser, area, reference);
    }
    // Fills the three fields and presses OK.
    std::vector<Script::Step> enter(const std::string& first, const std::string& neu, const std::string& rep) {
        // A step that returns false is tried again on a later tick, and one that returns true
        // hands over to the next. Steps that act return true at once; steps that just compare
        // serve as waits. Tests insert their own step at index 1, so the wait for the dialog has
        // to stay first.
        return {
            [] { return dlg() != nullptr; },
            [first] {
                typeInto(dlg()->SupvKw, first);
                return true;
            },
            [] {
                // Leaving the field starts the check of the first password. The next step then
                // waits for OK to become enabled, which happens after a right entry, so a wrong
                // one leaves the script stuck here.
                QTest::keyClick(dlg()->SupvKw->widget(), Qt::Key_Tab);
                return true;
            },
            [] { return dlg()->BtnOK->isEnabled(); },
            [] {
                gui::SetAppFocus(dlg()->KwNeu);
                return true;
            },
            [neu] {
                // The next step compares the buffer with the full text, so the focus does not move
                // on while keys are still outstanding.
                typeInto(dlg()->KwNeu, neu);
                return true;
            },
            [neu] { return dlg()->KwNeu->editBuffer() == neu; },
            [] {
                gui::SetAppFocus(dlg()->KwWiederh);
                return true;
            },
            [rep] {
                typeInto(dlg()->KwWiederh, rep);
                return true;
            },
            [rep] { return dlg()->KwWiederh->editBuffer() == rep; },
            [] {
                // The event is posted, not handled here, so this step is over before OK does its
                // work. A test that needs the outcome while the dialog is up must add a step that
                // waits for it.
                gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->BtnOK);
                return true;
            },
        };
    }
    int mainClosed = 0;
    // Filled by storedOf() with the date of the record it found.
    xb::Date lpa;
};

TEST(PasswordRules, TheLastFailingRuleIsTheOneReported) {
    // The rule check gets the stored form, not the clear text, so "equal to the reference" has to
    // be found by checking the entry against this coded value.
    const std::string ref = PWSCOD("alt-1");
    struct Case {
        const char* name;
        // The entries are std::string, built with an explicit length where they hold a chr(0);
        // from a plain literal "ne\0u-2" would end after "ne" and fail as too short instead.
        std::string neu, rep;
        int rule;
    } cases[] = {
        {"good", "neu-22", "neu-22", 0},
        {"equal to the reference", "alt-1", "alt-1", 1},
        {"equal only in other case passes", "ALT-1", "ALT-1", 0},
        {"repetition differs", "neu-22", "neu-23", 2},
        {"too short", "abc", "abc", 3},
        {"too short and different: too short", "abc", "abd", 3},
        {"equal and short", "alt", "alt", 3},
        {"chr(0) inside", std::string("ne\0u-2", 6), std::string("ne\0u-2", 6), 4},
        {"chr(0), short and different", std::string("a\0", 2), "b", 4},
    };
    // With a minimum of 4, "abc" against "abd" breaks rule 2 (different) and rule 3 (too short)
    // and yields 3; "a" plus chr(0) against "b" breaks 2, 3 and 4 and yields 4. The higher number
    // wins, and 0 means that no rule failed.
    for (const Case& c : cases) EXPECT_EQ(users::passwordRuleError(c.neu, c.rep, ref, 4), c.rule) << c.name;
    EXPECT_STREQ(users::passwordRuleKey(3), "PWZUKURZ_I");
}

TEST_F(Password, OwnChangeStoresTheOneWayFormAndTodaysDate) {
    Supervisor = false;
    vUserID = "ANNA";
    BoxAnswerer boxes;
    std::string title, label, status;
    // Blanks are typed around the old and the new password but not around the repetition. The
    // change goes through only if both the check and the comparison of the two new entries ignore
    // them.
    auto steps = enter("  anna-alt ", "  neu-Kennwort ", "neu-Kennwort");
    // Goes in behind the wait for the dialog and ahead of the typing, so it sees the untouched
    // dialog. It returns true only while OK is disabled, so a dialog that offered OK from the
    // start would stop the script here.
    steps.insert(steps.begin() + 1, [&] {
        title = dlg()->getTitle();
        label = dlg()->SupvFn->caption.str();
        status = dlg()->Statustext->caption.str();
        return !dlg()->BtnOK->isEnabled();
    });
    PasswordScript s(steps);
    run("ANNA", "ANNA", false);
    EXPECT_TRUE(s.done()) << "stopped at step " << s.at();
    EXPECT_EQ(title, llr("PWEIGENES"));
    EXPECT_EQ(label, llr("PWALT_I"));
    EXPECT_EQ(status, llr("Z4KA01") + ": " + llr("Z4KC01") + ". " + llr("PWMINLAE_I") + ": 4");
    // An ASSERT, because the next line reads the first box and must not run on an empty list.
    ASSERT_EQ(boxes.seen.size(), 1u);
    // The language texts are in code page 850 and the box holds Unicode, so both sides are brought
    // to UTF-8 before comparing; otherwise umlauts would differ.
    EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("PWGESPEICHERT_I")));
    // This call also fills lpa, which is compared with today's date at the end.
    const std::string c = storedOf("ANNA");
    EXPECT_TRUE(PWSCHK("neu-Kennwort", c, false)) << "blanks around are not part of it";
    EXPECT_EQ(c.find("neu-Kennwort"), std::string::npos) << "never in clear";
    EXPECT_FALSE(PWSCHK("anna-alt", c, false));
    EXPECT_EQ(lpa, xb::today());
}

// The new password equals the one ANNA already has. That is allowed here because the "equal to the
// reference" rule compares with the supervisor's stored form, and the reference passed to run() is
// SUPV's.
TEST_F(Password, ASupervisorProvesHisOwnPasswordAndMayGiveTheUsersOldOne) {
    BoxAnswerer boxes;
    std::string title, label;
    auto steps = enter(kSupvPassword, "anna-alt", "anna-alt");
    steps.insert(steps.begin() + 1, [&] {
        title = dlg()->getTitle();
        label = dlg()->SupvFn->caption.str();
        return true;
    });
    PasswordScript s(steps);
    // The record to write is ANNA's while the password to prove is SUPV's; the last two checks
    // make sure the two were not mixed up.
    run("ANNA", "SUPV", true);
    EXPECT_TRUE(s.done()) << "stopped at step " << s.at();
    EXPECT_EQ(title, llr("Z4KT00"));
    // The first field is the supervisor's own password, labelled as in the user form.
    EXPECT_EQ(label, llr("UDSDSUPV"));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("PWGESPEICHERT_I")));
    EXPECT_TRUE(PWSCHK("anna-alt", storedOf("ANNA"), false));
    EXPECT_TRUE(PWSCHK(kSupvPassword, storedOf("SUPV"), false)) << "the supervisor's own is untouched";
}

TEST_F(Password, ARuleViolationShowsOneBoxAndKeepsTheDialog) {
    const std::string before = storedOf("ANNA");
    BoxAnswerer boxes;
    // "ab" and "xy" differ and are both shorter than 4, so rules 2 and 3 fail together. The single
    // box must then show the text for too short, the later rule.
    auto steps = enter(kSupvPassword, "ab", "xy");
    // OK was merely posted, so the script waits for the box before it cancels; otherwise Cancel
    // could come before the rules were checked.
    steps.push_back([&] { return boxes.seen.size() == 1; });
    steps.push_back([] {
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->BtnCancel);
        return true;
    });
    PasswordScript s(steps);
    run("ANNA", "SUPV", true);
    EXPECT_TRUE(s.done()) << "stopped at step " << s.at();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("PWZUKURZ_I")));
    EXPECT_EQ(storedOf("ANNA"), before);
}

TEST_F(Password, ARecordLockedElsewhereAsksAndNoLeavesThePassword) {
    // Two pipes keep the processes in step: the child reports over ready once it has tried the
    // lock, and holds it until a byte arrives over go.
    int go[2], ready[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const std::string file = dir + "QVC.DBF";
    // A separate process takes the lock, so the dialog meets a record that is held by somebody
    // else.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child works in a workspace of its own and opens the file again under another alias,
        // instead of using the areas it inherited through the fork.
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        dbe::DBUSEAREA(true, "", file, "OTHER", true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (xb::alltrim(dbe::fieldGet("ID").str()) == "ANNA") break;
        // The outcome travels as one letter, 'L' for locked and 'x' for refused, since an
        // assertion in the child would not reach the test's result.
        const char c = dbe::RLOCK() ? 'L' : 'x';
        ::write(ready[1], &c, 1);
        // Waits here with the lock held until the parent writes its byte. The child then leaves
        // through _exit, which skips the exit handlers and destructors copied from the parent.
        char g;
        ::read(go[0], &g, 1);
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has reported, so the dialog cannot reach the record before it is
    // locked.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    const std::string before = storedOf("ANNA");
    auto steps = enter(kSupvPassword, "neu-1234", "neu-1234");
    // The lock question is asked after OK, so this waits until it has been recorded once. The
    // following step then finds the dialog still there.
    steps.push_back([this] { return retryQuestions.size() == 1; });
    steps.push_back([] { return dlg() != nullptr; });  // still open
    steps.push_back([] {
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->BtnCancel);
        return true;
    });
    PasswordScript s(steps);
    run("ANNA", "SUPV", true);
    // Sent after the dialog has ended, so the lock holds for the whole script; waiting for the
    // child then makes sure it is gone before the file is read again.
    const char g = 'g';
    ::write(go[1], &g, 1);
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(s.done()) << "stopped at step " << s.at();
    EXPECT_EQ(storedOf("ANNA"), before);
}

TEST_F(Password, OnlyWrongEntriesCountAndTheFourthEndsTheProgram) {
    BoxAnswerer boxes;
    int focusBack = 0;
    // Types into the first field and leaves it with Tab, then lets the
    // check (a slow key derivation) run.
    auto leave = [](const std::string& text) {
        // The counter sits behind a shared pointer because the steps are copied into the script,
        // and the step that resets it and the step that counts it must see the same number.
        auto wait = std::make_shared<int>(0);
        return std::vector<Script::Step>{
            [] {
                // The field may still hold the previous entry, so it is emptied first; otherwise
                // "falsch2" would be appended to "falsch1" and the buffer check would never match.
                // SetAppFocus() without an argument, in the next step, returns the window that has
                // the focus.
                gui::SetAppFocus(dlg()->SupvKw);
                dlg()->SupvKw->setData(xb::Value(""));
                return true;
            },
            [] { return gui::SetAppFocus() == dlg()->SupvKw; },
            [text] {
                typeInto(dlg()->SupvKw, text);
                return true;
            },
            [text] { return dlg()->SupvKw->editBuffer() == text; },
            [wait] {
                *wait = 0;
                // The first three wrong entries bring no box to wait for, so the next step simply
                // lets 40 ticks pass, or ends earlier when the dialog has gone.
                QTest::keyClick(dlg()->SupvKw->widget(), Qt::Key_Tab);
                return true;
            },
            [wait] { return ++*wait > 40 || !dlg(); },
        };
    };
    std::vector<Script::Step> steps{[] { return dlg() != nullptr; }};
    // Right, then Cancel-bound focus moves never count: right, wrong x3 keep it open.
    for (const char* t : {kSupvPassword, "falsch1", "falsch2", "falsch3"}) {
        for (auto& st : leave(t)) steps.push_back(st);
        steps.push_back([&focusBack] {
            // A dialog that closed too early keeps this step at false, so the script never gets
            // done and the test fails with the step number.
            if (!dlg()) return false;
            if (gui::SetAppFocus() == dlg()->SupvKw) ++focusBack;
            return true;
        });
    }
    // OK stays enabled from the right entry at the start, even after three wrong ones.
    steps.push_back([] { return dlg() != nullptr && dlg()->BtnOK->isEnabled(); });
    for (auto& st : leave("falsch4")) steps.push_back(st);
    // The last step from leave() waits for the check to finish. Here that check closes the dialog
    // and run() returns, so a remaining step would get no turn and s.done() would be false.
    steps.pop_back();  // the dialog's loop ends with the fourth wrong entry
    PasswordScript s(steps);
    run("ANNA", "SUPV", true);
    EXPECT_TRUE(s.done()) << "stopped at step " << s.at();
    EXPECT_EQ(focusBack, 3) << "each wrong entry takes the focus back";
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("PWBEEND")));
    EXPECT_EQ(mainClosed, 1) << "the close went to the main window, whose close ends the program";
    EXPECT_EQ(users::shownPasswordDialog(), nullptr);
}

TEST_F(Password, LeavingTheEmptyFirstFieldIsNoWrongEntry) {
    BoxAnswerer boxes;
    int stayed = 0;
    std::vector<Script::Step> steps{[] { return dlg() != nullptr; },
                                    [] { return gui::SetAppFocus() == dlg()->SupvKw; }};
    // Five times away from the empty field, as another window taking the
    // focus does: no count, no focus taken back, no end of the program.
    for (int i = 0; i < 5; ++i) {
        steps.push_back([] {
            gui::SetAppFocus(dlg()->SupvKw);
            return true;
        });
        steps.push_back([] { return gui::SetAppFocus() == dlg()->SupvKw; });
        steps.push_back([] {
            gui::SetAppFocus(dlg()->KwNeu);
            return true;
        });
        // Gives the dialog ten ticks to take the focus back before looking where it is. Each round
        // has a counter of its own.
        steps.push_back([&stayed, wait = std::make_shared<int>(0)] {
            if (++*wait < 10) return false;
            if (dlg() && gui::SetAppFocus() == dlg()->KwNeu) ++stayed;
            *wait = 0;
            return true;
        });
    }
    steps.push_back([] {
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->BtnCancel);
        return true;
    });
    PasswordScript s(steps);
    run("ANNA", "SUPV", true);
    EXPECT_TRUE(s.done()) << "stopped at step " << s.at();
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(stayed, 5) << "the focus stays where it went";
    EXPECT_EQ(mainClosed, 0) << "the program goes on";
}

TEST_F(Password, AWrongEntryLeftForCancelIsNoAttemptAndSavesNothing) {
    BoxAnswerer boxes;
    const std::string before = storedOf("ANNA");
    // The text is wrong and the field is left, just as in the test with Tab; the difference is
    // that the focus goes to Cancel. Posting the activate event instead would not move the focus
    // and would miss the case.
    PasswordScript s({[] { return dlg() != nullptr; },
              [] { return gui::SetAppFocus() == dlg()->SupvKw; },
              [] {
                  typeInto(dlg()->SupvKw, "falsch1");
                  return true;
              },
              [] { return dlg()->SupvKw->editBuffer() == "falsch1"; },
              [] {
                  // A click moves the focus to Cancel first, then activates it.
                  QTest::mouseClick(dlg()->BtnCancel->widget(), Qt::LeftButton);
                  return true;
              }});
    run("ANNA", "SUPV", true);
    EXPECT_TRUE(s.done()) << "stopped at step " << s.at();
    EXPECT_TRUE(boxes.seen.empty()) << "no message on the way to Cancel";
    EXPECT_EQ(users::shownPasswordDialog(), nullptr);
    EXPECT_EQ(mainClosed, 0);
    EXPECT_EQ(storedOf("ANNA"), before);
}

TEST_F(Password, FromTheMenuTheOwnRecordFromTheFormTheShownOne) {
    struct Case {
        bool otherUser;
        const char* shown;
    } cases[] = {{false, "[SUPV]"}, {true, "[ANNA]"}};
    for (const Case& c : cases) {
        // Set again for each case, as the call before may have moved the record pointer. It also
        // makes the first case telling: the pointer is on ANNA, yet the dialog must show SUPV, the
        // logged-in user.
        goTo("ANNA");
        std::string caption;
        PasswordScript s({[] { return dlg() != nullptr; },
                  [&] {
                      caption = dlg()->Benutzer->caption.str();
                      gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->BtnCancel);
                      return true;
                  }});
        users::KwAendern(main.get(), c.otherUser);
        EXPECT_TRUE(s.done());
        EXPECT_NE(caption.find(c.shown), std::string::npos) << caption;
        // goTo() left UD selected, and the call must leave it selected.
        EXPECT_EQ(dbe::SELECT(), dbe::SELECT("UD"));
    }
}

// From the menu with the keyboard only: Enter takes the user from field to
// field, checks the first one on the way without pressing OK, and pressed on
// OK saves; Enter on Cancel saves nothing.
TEST_F(Password, EnterMovesThroughTheFieldsAndPressesTheFocusedButton) {
    // ANNA is logged in without supervisor rights, so KwAendern with false has to work on her
    // record and ask for her old password.
    Supervisor = false;
    vUserID = "ANNA";
    auto enterOn = [](gui::XbpWindow* w) {
        QTest::keyClick(w->widget(), Qt::Key_Return);
        return true;
    };
    // Makes a step from a function that is called anew on each try, as the fields do not exist
    // when the list is built. The lambdas passed in state their return type because only one
    // returning exactly XbpWindow* converts to this function pointer.
    auto focusIs = [](gui::XbpWindow* (*which)()) { return [which] { return gui::SetAppFocus() == which(); }; };
    {
        BoxAnswerer boxes;
        // Starts at a value that cannot pass, so the check for zero boxes also fails if the script
        // never gets as far as OK.
        size_t boxesBeforeOk = 99;
        PasswordScript s({[] { return dlg() != nullptr; },
                  [] {
                      typeInto(dlg()->SupvKw, "anna-alt");
                      return true;
                  },
                  [&] { return enterOn(dlg()->SupvKw); },
                  focusIs([]() -> gui::XbpWindow* { return dlg()->KwNeu; }),
                  [] { return dlg()->BtnOK->isEnabled(); },
                  [] {
                      typeInto(dlg()->KwNeu, "neu-Kennwort");
                      return true;
                  },
                  [&] { return enterOn(dlg()->KwNeu); },
                  focusIs([]() -> gui::XbpWindow* { return dlg()->KwWiederh; }),
                  [] {
                      typeInto(dlg()->KwWiederh, "neu-Kennwort");
                      return true;
                  },
                  [&] { return enterOn(dlg()->KwWiederh); },
                  focusIs([]() -> gui::XbpWindow* { return dlg()->BtnOK; }),
                  [&] {
                      // Taken right before Enter on OK. A box counted here would mean that Enter
                      // in one of the fields had already pressed the button.
                      boxesBeforeOk = boxes.seen.size();
                      return enterOn(dlg()->BtnOK);
                  }});
        // The record pointer is put on another user on purpose; the new password must still end up
        // in ANNA's record.
        goTo("SUPV");
        users::KwAendern(main.get(), false);
        EXPECT_TRUE(s.done()) << "stopped at step " << s.at();
        EXPECT_EQ(boxesBeforeOk, 0u) << "no box before OK";
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("PWGESPEICHERT_I")));
        EXPECT_TRUE(PWSCHK("neu-Kennwort", storedOf("ANNA"), false));
    }
    {
        BoxAnswerer boxes;
        PasswordScript s({[] { return dlg() != nullptr; },
                  [] {
                      // The password saved by the first block is the current one now, so the order
                      // of the two blocks matters. All entries would be valid, so it is Enter on
                      // Cancel alone that keeps them from being saved.
                      typeInto(dlg()->SupvKw, "neu-Kennwort");
                      typeInto(dlg()->KwNeu, "ganz-neu");
                      typeInto(dlg()->KwWiederh, "ganz-neu");
                      gui::SetAppFocus(dlg()->BtnCancel);
                      return true;
                  },
                  focusIs([]() -> gui::XbpWindow* { return dlg()->BtnCancel; }),
                  [&] { return enterOn(dlg()->BtnCancel); }});
        users::KwAendern(main.get(), false);
        EXPECT_TRUE(s.done()) << "stopped at step " << s.at();
        EXPECT_TRUE(boxes.seen.empty());
        EXPECT_TRUE(PWSCHK("neu-Kennwort", storedOf("ANNA"), false)) << "unchanged";
        EXPECT_EQ(mainClosed, 0);
    }
}

TEST_F(Password, ScreenshotOfTheDialog) {
    const char* out = getenv("PYX_SCREENSHOT_DIR");
    // Runs on request only: without the variable there is no folder to write to and the test is
    // skipped.
    if (!out) GTEST_SKIP() << "PYX_SCREENSHOT_DIR not set";
    bool saved = false;
    PasswordScript s({[] { return dlg() != nullptr; },
              [] {
                  typeInto(dlg()->SupvKw, "geheim");
                  return true;
              },
              [&] {
                  // Grabs the whole top-level window and must come before Cancel, which takes the
                  // dialog away.
                  saved = dlg()->widget()->window()->grab().save(QString(out) + "/password_dialog.png");
                  gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg()->BtnCancel);
                  return true;
              }});
    run("ANNA", "SUPV", true);
    EXPECT_TRUE(saved);
}

}  // namespace
}  // namespace pyx::test
