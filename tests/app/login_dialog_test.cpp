// The real login dialog on the offscreen platform: keys typed into its fields
// with QTest, checked against a real user table, the identity set by the
// login procedure only after a check passed, the clock on the application
// timer, the captions, texts, title and focus rules.

#include <QApplication>
#include <QPixmap>
#include <QTest>

#include "app/login.h"
#include "app/zlogin.h"
#include "login_env.h"
#include "support/posted_steps.h"
#include "ui/modalloop.h"

namespace pyx::test {
namespace {

// Gives the Qt widget of the window that has the application focus, or null when none has it. Keys
// sent through it test the focus rules too, since they land wherever the dialog has put the focus.
QWidget* focused() {
    gui::XbpWindow* w = gui::SetAppFocus();
    return w ? w->widget() : nullptr;
}

// Runs the modal login from inside: script stores the steps in a hook, zlogin opens the dialog and
// blocks, and the steps type keys and post further steps to the dialog's own loop. The results go
// into locals of the test, which are checked once zlogin has returned.
class LoginDialog : public LoginEnv {
protected:
    void SetUp() override {
        LoginEnv::SetUp();
        add({.id = "ANNA", .nr = 10, .password = "Geheim42", .rights = rightsOf("ANNA", '1', {{100, '2'}}),
             .employer = 3});
        add({.id = "BO", .nr = 11, .password = "Sonne7", .rights = rightsOf("BO", '1', {{100, '2'}})});
        // The owner is a real dialog, so the tests can see it hidden during the login and shown
        // again afterwards.
        owner = makeDialog({400, 300});
        dbe::ordSetFocus(1);
    }
    // The hooks are global and hold functions that refer to the test's own variables, so they are
    // cleared before anything else goes. The owner is destroyed while the environment still
    // stands.
    void TearDown() override {
        setModalHook<app::LoginVYK>({});
        app::setNewPasswordHook({});
        owner.reset();
        LoginEnv::TearDown();
    }
    // The steps run once the dialog stands.
    void script(std::function<void(app::LoginVYK&)> f) {
        // The steps are copied into the hook because it runs later, within zlogin. The dialog's
        // address is kept for the posted steps, which run after the hook has returned.
        setModalHook<app::LoginVYK>([this, f](app::LoginVYK& d) {
            dlg = &d;
            f(d);
        });
    }
    // The default of four blanks stands for no preset id, so the focus starts in the id field. The
    // 68 is the number of the picture the dialog looks up.
    bool zlogin(const xb::Value& preset = xb::Value("    ")) {
        return app::ZLogin(owner.get(), preset, xb::Value("P:Y:X"), xb::Value(1), xb::Value(68), xb::Value(4));
    }
    // A static's caption need not be text; anything else gives an empty string here.
    std::string caption(gui::XbpStatic* s) { return s->caption.isText() ? s->caption.str() : std::string(); }
    // A last step: a dialog still open is a failure of the steps before, not a hang.
    void escapeIfOpen() {
        // After a good login the dialog may be gone by the time this step runs, so it is tested
        // for being alive before its status is read.
        if (!gui::isLive(dlg) || dlg->status() != gui::XBP_STAT_CREATE) return;
        // Notes the state before Esc closes the dialog, so the failed expectation can print it. Of
        // the password it tells the length only.
        leftOpen = "left open with the prompt \"" + caption(dlg->Anmeldeaufforderung_Dt) + "\", id \"" +
                   dlg->UserID->editBuffer() + "\", password of " +
                   std::to_string(dlg->UserPW->editBuffer().size()) + " characters";
        // Esc ends the modal loop, so zlogin returns false and the test fails with the note above
        // instead of waiting for ever.
        gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(gui::xbeK_ESC), {}, dlg->UserID);
    }
    std::string leftOpen;

    std::unique_ptr<gui::XbpDialog> owner;
    // Not owned, and it may point to a destroyed dialog once zlogin has returned.
    app::LoginVYK* dlg = nullptr;
    // The next steps, each run when the dialog's own loop takes its event, so
    // that it sees what the keys before it did.
    PostedSteps probe;
};

// Covers the whole way of a login by keyboard. The id is typed in lower case and must arrive as
// ANNA in both id variables.
TEST_F(LoginDialog, TypedIdAndPasswordLogInByEnter) {
    bool focusInId = false, focusMovedOn = false, ownerHidden = false;
    script([&](app::LoginVYK& d) {
        focusInId = gui::SetAppFocus() == d.UserID;
        ownerHidden = !owner->isVisible();
        QTest::keyClicks(d.UserID->widget(), "anna");
        // The move of the focus takes effect when the dialog's loop runs, so the password is typed
        // in a posted step and not straight after the id.
        probe.post([&] {
            // The fourth character of the id moved the focus on.
            focusMovedOn = gui::SetAppFocus() == dlg->UserPW;
            QTest::keyClicks(focused(), "Geheim42");
            QTest::keyClick(focused(), Qt::Key_Return);
            // A step of its own, so that the Enter before it is dealt with first; otherwise a
            // login about to succeed would be cancelled.
            probe.post([&] { escapeIfOpen(); });
        });
    });
    EXPECT_TRUE(zlogin()) << leftOpen;
    EXPECT_TRUE(focusInId);
    EXPECT_TRUE(focusMovedOn);
    EXPECT_TRUE(ownerHidden);
    EXPECT_TRUE(owner->isVisible()) << "shown again after the login";
    EXPECT_EQ(c_UsrID, "ANNA");
    EXPECT_EQ(vUserID, "ANNA");
    EXPECT_EQ(pub("c_UsrNr").num(), 10);
    // The 3 is the employer number given to ANNA's record in SetUp.
    EXPECT_EQ(pub("z_UsrDGNr").num(), 3);
    EXPECT_EQ(userKZ, UCod(10));
    EXPECT_EQ(dbe::ALIAS(), "UD");
    // Setting the interval to 0 hands back the action that was in force; an empty one shows that
    // none was left behind.
    EXPECT_FALSE(gui::SetTimerEvent(0)) << "the dialog's clock is off once it closed";
}

TEST_F(LoginDialog, AShortIdKeepsItsBlanksInTheStoredForm) {
    script([&](app::LoginVYK& d) {
        QTest::keyClicks(d.UserID->widget(), "bo");
        // Two characters do not fill the four places of the id, so the focus does not move on by
        // itself and Tab has to do it.
        QTest::keyClick(d.UserID->widget(), Qt::Key_Tab);
        probe.post([&] {
            QTest::keyClicks(focused(), "Sonne7");
            QTest::keyClick(focused(), Qt::Key_Return);
            probe.post([&] { escapeIfOpen(); });
        });
    });
    EXPECT_TRUE(zlogin()) << leftOpen;
    // The id is kept in two forms: padded to four characters in vUserID and trimmed in c_UsrID.
    EXPECT_EQ(vUserID, "BO  ");
    EXPECT_EQ(c_UsrID, "BO");
}

TEST_F(LoginDialog, AWrongPasswordIsRefusedAndTheDialogStaysOpen) {
    const std::string before = identity();
    bool stillOpen = false;
    std::string prompt, idAfter;
    int refusedWait = 0;
    script([&](app::LoginVYK& d) {
        QTest::keyClicks(d.UserID->widget(), "ANNA");
        // The keys go straight to the password field here, without regard to the focus, because
        // this test is about the refusal.
        QTest::keyClicks(d.UserPW->widget(), "Geheim41");
        QTest::keyClick(d.UserPW->widget(), Qt::Key_Return);
        probe.post([&] {
            // Everything about the open dialog is read inside the loop, as it is closed by the Esc
            // below before zlogin returns.
            stillOpen = gui::isLive(dlg) && dlg->status() == gui::XBP_STAT_CREATE;
            prompt = caption(dlg->Anmeldeaufforderung_Dt);
            idAfter = dlg->UserID->editBuffer();
            refusedWait = int(app::loginWaitSeconds());
            QTest::keyClick(dlg->UserPW->widget(), Qt::Key_Escape);
        });
    });
    EXPECT_FALSE(zlogin());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(idAfter, "ANNA") << "the entries stay";
    // The first refusal gives a wait of one second, the same number the prompt shows.
    EXPECT_EQ(refusedWait, 1);
    EXPECT_NE(prompt.find(xb::T("Anmeldung abgelehnt.")), std::string::npos) << prompt;
    EXPECT_NE(prompt.find(xb::T("Nächster Versuch in 1 s")), std::string::npos) << prompt;
    EXPECT_EQ(identity(), before) << "the identity of the user logged in before stays";
    EXPECT_TRUE(owner->isVisible()) << "a cancel shows the owner again when it was shown";
    EXPECT_EQ(logged("\"ANNA\""), 1);
}

TEST_F(LoginDialog, ThePresetIdPutsTheFocusIntoThePasswordField) {
    bool inPassword = false;
    std::string shownId, title, focusLater;
    script([&](app::LoginVYK& d) {
        // Read in the hook itself, before any key is typed, so it shows where the dialog has put
        // the focus on opening.
        inPassword = gui::SetAppFocus() == d.UserPW;
        shownId = d.UserID->editBuffer();
        title = d.getTitle();
        probe.post([&] {
            // Serves the failure message only: it tells which window had the focus when the
            // password was typed.
            focusLater = gui::SetAppFocus() == dlg->UserPW ? "UserPW" : gui::SetAppFocus() ? gui::SetAppFocus()->className() : "none";
            QTest::keyClicks(focused(), "Geheim42");
            probe.post([&] {
                // The OK button is clicked instead of pressing Enter, so this path to the check is
                // covered as well.
                QTest::mouseClick(dlg->ButtonOK->widget(), Qt::LeftButton);
                probe.post([&] { escapeIfOpen(); });
            });
        });
    });
    EXPECT_TRUE(zlogin(xb::Value("ANNA"))) << leftOpen << " focus " << focusLater;
    EXPECT_TRUE(inPassword);
    EXPECT_EQ(shownId, "ANNA");
    EXPECT_EQ(title, " P:Y:X Login");
    EXPECT_EQ(c_UsrID, "ANNA");
}

TEST_F(LoginDialog, CancelAndTheCloseBoxReturnFalse) {
    // Both ways out are taken with a valid id and password already typed in, so a cancel that
    // still ran the check would log ANNA in and change the identity.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "Cancel button" : "close box");
        const std::string before = identity();
        script([&](app::LoginVYK& d) {
            QTest::keyClicks(d.UserID->widget(), "ANNA");
            QTest::keyClicks(d.UserPW->widget(), "Geheim42");
            if (way == 0)
                QTest::mouseClick(d.ButtonCancel->widget(), Qt::LeftButton);
            else
                d.widget()->window()->close();
        });
        EXPECT_FALSE(zlogin());
        EXPECT_EQ(identity(), before);
    }
}

TEST_F(LoginDialog, CaptionsFromTheLanguageAndTheDateLine) {
    std::map<std::string, std::string> seen;
    bool picture = false;
    script([&](app::LoginVYK& d) {
        // The captions are copied while the dialog stands, and Esc then ends it. The tilde in the
        // expected texts is part of the caption as it is stored.
        seen["prompt"] = caption(d.Anmeldeaufforderung_Dt);
        seen["user"] = caption(d.User_Fn);
        seen["password"] = caption(d.Passwort_Fn);
        seen["ok"] = d.ButtonOK->caption.str();
        seen["cancel"] = d.ButtonCancel->caption.str();
        seen["date"] = caption(d.Datum);
        seen["clock"] = caption(d.Uhrzeit);
        picture = d.Bild->isVisible();
        QTest::keyClick(d.UserID->widget(), Qt::Key_Escape);
    });
    EXPECT_FALSE(zlogin());
    EXPECT_EQ(seen["prompt"], "Bitte identifizieren Sie sich!");
    EXPECT_EQ(seen["user"], "~Benutzername :");
    EXPECT_EQ(seen["password"], "~Kennwort :");
    EXPECT_EQ(seen["ok"], "~Ok");
    EXPECT_EQ(seen["cancel"], "~Abbruch");
    EXPECT_EQ(seen["date"], xb::T("Donnerstag 14. März 2024"));
    EXPECT_EQ(seen["clock"], "08:15");
    // Whether picture 68 can be found depends on the resources at hand, so the expectation asks
    // the same lookup instead of assuming either answer.
    EXPECT_EQ(picture, !gui::bitmapResource(68).isNull()) << "no empty coloured square without the picture";
}

TEST_F(LoginDialog, WithoutThePictureItsPlaceStaysEmpty) {
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "picture present" : "picture missing");
        // Replaces the picture lookup: a null pixmap stands for a missing picture, a filled one
        // for a picture that was found. Both cases are thus tested whatever resources there are.
        gui::setBitmapResolver([present](int id) {
            QPixmap pm;
            if (present && id == 68) {
                pm = QPixmap(60, 61);
                pm.fill(Qt::blue);
            }
            return pm;
        });
        // Starts with the wrong answer, so the test fails if the steps are never run.
        bool shown = !present;
        script([&](app::LoginVYK& d) {
            shown = d.Bild->isVisible();
            QTest::keyClick(d.UserID->widget(), Qt::Key_Escape);
        });
        EXPECT_FALSE(zlogin());
        EXPECT_EQ(shown, present);
    }
    // The lookup is global, so the default has to come back before other tests open a dialog.
    gui::setBitmapResolver({});
}

TEST_F(LoginDialog, OwnTextsOnlyWithAFirstText) {
    struct Case {
        std::vector<std::string> texts;
        const char* prompt;
        const char* ok;
        const char* date;
    };
    // The first text decides about all of them. In the second case it is empty, so Los and the
    // slash are ignored too and the standard prompt, button and date line appear. In the first
    // case the sixth text takes the place of the point and blank after the day: 14/März.
    const Case cases[] = {
        {{"Wer sind Sie?", "Id", "PW", "Los", "Nein", "/"}, "Wer sind Sie?", "Los", "Donnerstag 14/M\xc3\xa4rz 2024"},
        {{"", "Id", "PW", "Los", "Nein", "/"}, "Bitte identifizieren Sie sich!", "~Ok", nullptr},
    };
    for (const Case& c : cases) {
        xb::Array a;
        for (const auto& t : c.texts) a.push_back(xb::Value(t));
        std::string prompt, ok, date;
        script([&](app::LoginVYK& d) {
            prompt = caption(d.Anmeldeaufforderung_Dt);
            ok = d.ButtonOK->caption.str();
            date = caption(d.Datum);
            QTest::keyClick(d.UserID->widget(), Qt::Key_Escape);
        });
        // LOGIN is called directly, as the helper zlogin has no place for a list of texts.
        EXPECT_FALSE(app::LOGIN(owner.get(), xb::Value(""), xb::Value("P"), {}, xb::Value(68), {},
                                xb::Value::array(a), {}, xb::Value("Z")));
        EXPECT_EQ(prompt, c.prompt);
        EXPECT_EQ(ok, c.ok);
        // No date text means the standard line, which is worked out by the same function with a
        // point as separator.
        if (c.date)
            EXPECT_EQ(date, xb::T(c.date));
        else
            EXPECT_EQ(date, app::loginDateLine(clock.day, false, "."));
    }
}

// Calls the clock action by hand at chosen times. At 08:16:59 the old 08:15 stays, at 08:17:00 it
// changes, at 08:17:01 and 23:59:59.5 it stays, and at 0.3 s after midnight it becomes 00:00.
TEST_F(LoginDialog, TheClockChangesOnlyOnAFullMinute) {
    std::vector<std::string> shown;
    script([&](app::LoginVYK& d) {
        // The dialog's clock action is the application timer's block.
        std::function<void()> tick = gui::SetTimerEvent(0);
        ASSERT_TRUE(tick);
        // Fetching the action has switched the timer off, so it is put back for the dialog to find
        // its clock running when it closes.
        gui::SetTimerEvent(100, tick);
        for (double at : {8 * 3600 + 16 * 60 + 59.0, 8 * 3600 + 17 * 60 + 0.0, 8 * 3600 + 17 * 60 + 1.0,
                          23 * 3600 + 59 * 60 + 59.5, 0.3}) {
            clock.seconds = at;
            // The one time below a second is the tick after midnight, so the date has to move on
            // with it.
            if (at < 1) clock.day = xb::addDays(clock.day, 1);
            tick();
            shown.push_back(caption(d.Uhrzeit));
        }
        // The clock has passed into the next day, yet the date line keeps the day on which the
        // dialog was opened.
        shown.push_back(caption(d.Datum));
        QTest::keyClick(d.UserID->widget(), Qt::Key_Escape);
    });
    EXPECT_FALSE(zlogin());
    EXPECT_EQ(shown, (std::vector<std::string>{"08:15", "08:17", "08:17", "08:17", "00:00",
                                               xb::T("Donnerstag 14. März 2024")}));
}

TEST_F(LoginDialog, TheLayoutsPlacesAndFittedSize) {
    // Creates the dialog without the login procedure and its loop, so the title is still the
    // dialog's own and not the one made from the program name.
    app::LoginVYK d;
    d.create();
    EXPECT_EQ(d.drawingArea()->currentSize(), (gui::Size{392, 200}));
    EXPECT_EQ(d.UserID->currentPos(), (gui::Point{150, 92}));
    EXPECT_EQ(d.ButtonCancel->currentPos(), (gui::Point{280, 16}));
    EXPECT_EQ(d.getTitle(), "LoginVYK");
    EXPECT_FALSE(d.maxButton);
    EXPECT_FALSE(d.minButton);
    EXPECT_TRUE(d.isVisible());
    // Tab order is creation order.
    std::vector<gui::XbpWindow*> kids = d.drawingArea()->childList();
    // The count guards the two indexes below: a control added or moved in the layout shifts them
    // and changes the Tab order.
    ASSERT_EQ(kids.size(), 12u);
    EXPECT_EQ(kids[6], d.UserID);
    EXPECT_EQ(kids[8], d.UserPW);
    d.destroy();
}

// Two dialogs are open at once: the login finds no stored password and opens the second, whose
// hook then types three pairs of entries. Just the last pair is accepted, and the login goes on
// with it.
TEST_F(LoginDialog, TheFirstPasswordIsAskedTwiceAndStored) {
    const int64_t rec = add({.id = "KARL", .nr = 20, .rights = rightsOf("KARL", '1', {{100, '2'}})});
    std::vector<std::string> prompts;
    bool focusStartsInFirst = false;
    gui::XbpDialog* pwDialog = nullptr;
    // Relies on the prompt being the first child created in the password dialog.
    auto promptNow = [&] {
        return dynamic_cast<gui::XbpStatic*>(pwDialog->drawingArea()->childList()[0])->caption.str();
    };
    // Keys go to the field that has the focus; Enter in the first field moves
    // on to the second, Enter in the second tries the two.
    auto type = [](const char* text) {
        QTest::keyClicks(focused(), text);
        QTest::keyClick(focused(), Qt::Key_Return);
    };
    app::setNewPasswordHook([&](gui::XbpDialog& pd, gui::XbpSLE& first, gui::XbpSLE&) {
        pwDialog = &pd;
        focusStartsInFirst = gui::SetAppFocus() == &first;
        // Too short, then two that differ, then the same one twice.
        type("abc");
        // Each entry is posted from within the one before, so the dialog has moved the focus or
        // changed its prompt before the next keys come.
        probe.post([&] {
            type("abc");
            probe.post([&] {
                // Both entries were abc, so they agree; the refusal comes from three characters
                // being fewer than the minimum of four.
                prompts.push_back(promptNow());
                type("Sommer2024");
                probe.post([&] {
                    type("Sommer2025");
                    probe.post([&] {
                        prompts.push_back(promptNow());
                        // Goes into the first field again: after a refused pair the focus must be
                        // back there, or the two entries would not form a new pair.
                        type("Sommer2024");
                        probe.post([&] { type("Sommer2024"); });
                    });
                });
            });
        });
    });
    script([&](app::LoginVYK& d) {
        QTest::keyClicks(d.UserID->widget(), "KARL");
        // Enter with an empty password field is what leads to the question for a first password.
        QTest::keyClick(d.UserPW->widget(), Qt::Key_Return);
    });
    EXPECT_TRUE(zlogin());
    EXPECT_EQ(c_UsrID, "KARL");
    EXPECT_TRUE(focusStartsInFirst);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], xb::T("Das Kennwort ist zu kurz. Mindestlänge: 4"));
    EXPECT_EQ(prompts[1], xb::T("Die beiden Eingaben stimmen nicht überein."));
    // The record is looked up afresh, and the stored value is tested through the password check,
    // since it is not kept as typed.
    dbe::DBSELECTAREA("UD");
    dbe::DBGOTO(rec);
    EXPECT_TRUE(PWSCHK("Sommer2024", xb::alltrim(dbe::fieldGet("C").str()), false));
}

}  // namespace
}  // namespace pyx::test
