// The user form as SUPV first meets it: on a data directory fresh from
// pyxsetup (no leave kinds, models, subjects or groups yet) a new user made
// by keys is saved in the group the form shows, and the empty table boxes
// let the focus go on; a change still in the focused field is not lost when
// the form is closed.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "userform_env.h"

namespace pyx::test {
namespace {

using users::SDUserForm;

QWidget* typingWidget(gui::XbpWindow* w) {
    QWidget* t = w->widget();
    if (auto* cb = qobject_cast<QComboBox*>(t); cb && cb->lineEdit()) return cb->lineEdit();
    return t->focusProxy() ? t->focusProxy() : t;
}

// Puts the focus on a control and lets its events run.
void focusOn(gui::XbpWindow* w) {
    gui::SetAppFocus(w);
    runLoop(5);
}

class FreshUserForm : public UserFormTest {
public:
    void SetUp() override {
        data = makeDataDir("pyx_userform_fresh");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        prepare(data);
    }
};

class FreshUserFormNew : public FreshUserForm {
public:
    SDUserForm* d = nullptr;
    void SetUp() override {
        FreshUserForm::SetUp();
        d = open(c_UsrID);
        ASSERT_NE(d, nullptr);
        runLoop(10);
        focusOn(d->Anrede);
        QTest::keyClick(typingWidget(d->Anrede), Qt::Key_N, Qt::ControlModifier);
        runLoop();
        ASSERT_TRUE(d->neu);
        typeInto(d->ID, "mus0", d->Name);
        typeInto(d->Name, "Muster", d->Vorname);
    }
};

TEST_F(FreshUserFormNew, ANewUserIsSavedInTheGroupTheFormShows) {
    ASSERT_EQ(d->LBxGrpMitgl->numItems(), 1);
    EXPECT_EQ(d->LBxGrpMitgl->getItem(1), llr("BURE3FI_I"));
    Boxes boxes;
    QTest::keyClick(typingWidget(d->Vorname), Qt::Key_S, Qt::ControlModifier);
    runLoop();
    for (const std::string& t : boxes.texts) ADD_FAILURE() << t;
    ASSERT_FALSE(d->neu);
    EXPECT_EQ(xb::rtrim(formField(d, "ID").str()), "MUS0");
    // Group 1, the first bit of A.
    EXPECT_EQ(formField(d, "A").num(), 2147483648.0);
    EXPECT_EQ(formField(d, "UDH").num(), 0.0);
    shoot(d, "user_form_fresh_directory");
}

TEST_F(FreshUserFormNew, TheEmptyLeaveKindAndModelBoxesLetTheFocusGo) {
    // Out of each box as Tab or a click leaves it.
    for (gui::XbpWindow* box :
         {static_cast<gui::XbpWindow*>(d->UrlAnspArtCB), static_cast<gui::XbpWindow*>(d->ZeitmodellCB)}) {
        focusOn(box);
        ASSERT_EQ(gui::SetAppFocus(), box);
        focusOn(d->Anrede);
        EXPECT_EQ(gui::SetAppFocus(), d->Anrede) << "the empty box holds the focus";
    }
    answerSicher(2);
}

TEST_F(UserFormTest, ClosingTheFormWithTheChangeStillInTheFocusedFieldAsksAndSavesIt) {
    SDUserForm* d = open(c_UsrID);
    ASSERT_NE(d, nullptr);
    runLoop(5);
    focusOn(d->Tel);
    ASSERT_EQ(gui::SetAppFocus(), d->Tel);
    QTest::keyClicks(typingWidget(d->Tel), "0815");
    runLoop(3);
    ASSERT_FALSE(d->geaendert) << "reported only when the field is left";
    int asked = 0;
    setSicherHook([&asked](const std::vector<gui::XbpPushButton*>& b) {
        ++asked;
        if (!b.empty()) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, b[0]);
    });
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
    runLoop();
    EXPECT_TRUE(users::shownUserForms().empty());
    EXPECT_EQ(asked, 1);
    int area = 0;
    UD_USE(true, {.nArea = &area});
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value(xb::padr("SUPV", 4))));
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("TEL").str()), "0815");
    UD_USE(false, {.nArea = area});
}

// The same for the text typed into a combo box's entry part.
TEST_F(UserFormTest, ClosingTheFormWithTextStillInAComboBoxAsksAndSavesIt) {
    struct Case {
        const char* name;
        gui::XbpCombobox* SDUserForm::*box;
        const char* field;
        const char* typed;
        const char* stored;
    } cases[] = {
        {"department", &SDUserForm::ComboAbt, "ABTEILUNG", "Montage", "Montage"},
        {"default subject", &SDUserForm::ComboVorgab, "NR", "Montage", "4711"},
        {"time model", &SDUserForm::ZeitmodellCB, "MNR", "001, Normal", "001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDUserForm* d = open(c_UsrID);
        ASSERT_NE(d, nullptr);
        runLoop(5);
        gui::XbpCombobox* box = d->*c.box;
        focusOn(box);
        QTest::keyClicks(typingWidget(box), c.typed);
        runLoop(3);
        int asked = 0;
        setSicherHook([&asked](const std::vector<gui::XbpPushButton*>& b) {
            ++asked;
            if (!b.empty()) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, b[0]);
        });
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
        runLoop();
        setSicherHook({});
        EXPECT_TRUE(users::shownUserForms().empty());
        EXPECT_EQ(asked, 1);
        int area = 0;
        UD_USE(true, {.nArea = &area});
        dbe::ordSetFocus(1);
        ASSERT_TRUE(dbe::DBSEEK(xb::Value(xb::padr("SUPV", 4))));
        const xb::Value v = dbe::fieldGet(c.field);
        EXPECT_EQ(v.isNum() ? xb::alltrim(xb::str(v.num(), 10, 0)) : xb::alltrim(v.str()), c.stored);
        UD_USE(false, {.nArea = area});
    }
}

}  // namespace
}  // namespace pyx::test
