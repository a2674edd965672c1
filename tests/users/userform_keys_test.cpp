// Keys typed into the user form's real widgets, the events run by the
// program's own event loop (which hands a control's form keys to its
// dialog): each key acts once wherever the focus is, Esc closes the form
// from any control.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "platform/gui/browse.h"
#include "ui/tabpgctrl.h"
#include "userform_env.h"
#include "users/usertoolbar.h"

namespace pyx::test {
namespace {

using users::SDUserForm;

QWidget* typingWidget(gui::XbpWindow* w) {
    QWidget* t = w->widget();
    if (auto* cb = qobject_cast<QComboBox*>(t); cb && cb->lineEdit()) return cb->lineEdit();
    return t->focusProxy() ? t->focusProxy() : t;
}

class UserFormKeys : public UserFormTest {
protected:
    SDUserForm* d = nullptr;

    void SetUp() override {
        UserFormTest::SetUp();
        d = open(c_UsrID);
        ASSERT_NE(d, nullptr);
        runLoop(5);
    }
    // Puts the focus on a control as a click does, its tab page shown first.
    QWidget* focusOn(gui::XbpWindow* w) {
        for (gui::XbpTabPage* page : {d->TabPgStam, d->TabPgLohn, d->TabPgGrup, d->TabPgRech})
            for (gui::XbpWindow* p = w; p; p = p->parent())
                if (p == page) {
                    inForm(d, [&] {
                        d->dialog->tabs->activate(page);
                        return 0;
                    });
                }
        runLoop(3);
        gui::SetAppFocus(w);
        runLoop(3);
        QWidget* t = QApplication::focusWidget();
        return t ? t : typingWidget(w);
    }
    int64_t records() {
        return inForm(d, [] { return dbe::LASTREC(); });
    }
    struct Place {
        const char* name;
        gui::XbpWindow* (*of)(SDUserForm*);
    };
    static std::vector<Place> places() {
        return {
            {"tree", [](SDUserForm* f) -> gui::XbpWindow* { return f->TreeView1; }},
            {"rights list", [](SDUserForm* f) -> gui::XbpWindow* { return f->rightsBrowse; }},
            {"Telefon", [](SDUserForm* f) -> gui::XbpWindow* { return f->Tel; }},
            {"Abteilung", [](SDUserForm* f) -> gui::XbpWindow* { return f->ComboAbt; }},
        };
    }
};

TEST_F(UserFormKeys, CtrlNAndCtrlSActOnceFromTheTreeTheRightsListAndTheEntryFields) {
    for (const Place& p : places()) {
        SCOPED_TRACE(p.name);
        gui::XbpWindow* w = p.of(d);
        QWidget* t = focusOn(w);
        ASSERT_TRUE(w->hasInputFocus());
        // Ctrl+N: one new record (a second one would drop the first and append again).
        const int64_t before = records();
        QTest::keyClick(t, Qt::Key_N, Qt::ControlModifier);
        runLoop();
        EXPECT_TRUE(d->neu);
        EXPECT_EQ(records(), before + 1);
        // Ctrl+S on the new user without an id: one refusal.
        typeInto(d->Name, "Muster", d->Vorname);
        ASSERT_TRUE(d->geaendert);
        t = focusOn(w);
        Boxes boxes;
        QTest::keyClick(t, Qt::Key_S, Qt::ControlModifier);
        runLoop();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], llr("UDSDIDUNVOLL"));
        // Drop the new record unasked for the next place.
        d->geaendert = false;
        inForm(d, [&] { return users::UsrPruefen(d, false); });
        runLoop(3);
        ASSERT_FALSE(d->neu);
    }
}

// Esc closes the form from whichever control has the focus, as its close
// box does; nothing was changed, so nothing is asked.
TEST_F(UserFormKeys, EscInAControlClosesTheFormAsItsCloseBoxDoes) {
    for (const Place& p : places()) {
        SCOPED_TRACE(p.name);
        if (users::shownUserForms().empty()) {
            d = open(c_UsrID);
            ASSERT_NE(d, nullptr);
            runLoop(5);
        }
        Boxes boxes;
        QTest::keyClick(focusOn(p.of(d)), Qt::Key_Escape);
        runLoop();
        EXPECT_TRUE(users::shownUserForms().empty());
        EXPECT_TRUE(boxes.texts.empty());
    }
}

TEST_F(UserFormKeys, NumberFieldsAreRightAlignedAndTheListBoxesMarkTheirTextOnFocus) {
    for (gui::XbpSLE* f : {d->SLEMk1, d->SLEMk2, d->SLEStdpw, d->SLEDnnr, d->SLEKst, d->Zastd, d->Eustd})
        EXPECT_TRUE(static_cast<QLineEdit*>(f->widget())->alignment() & Qt::AlignRight) << f->dataLink.operator bool();
    EXPECT_FALSE(static_cast<QLineEdit*>(d->Name->widget())->alignment() & Qt::AlignRight);
    // Texts each box takes when it is left again.
    struct Box {
        gui::XbpCombobox* box;
        const char* text;
        bool marks;
    };
    std::vector<Box> boxes = {{d->ComboAbt, "Vertrieb", true},
                              {d->ComboVorges, "Vertrieb", true},
                              {d->ZeitmodellCB, "001, Normal", true},
                              {d->UrlAnspArtCB, "Standard", true},
                              {d->ComboVorgab, "Montage", false}};
    if (d->ComboDg->numItems() > 0) boxes.push_back({d->ComboDg, "", true});
    for (Box b : boxes) {
        const std::string text = *b.text ? b.text : b.box->getItem(1);
        focusOn(d->Anrede);
        b.box->gui::XbpCombobox::setData(xb::Value(text));
        focusOn(b.box);
        auto* e = static_cast<QLineEdit*>(typingWidget(b.box));
        EXPECT_EQ(e->selectedText().toStdString(), b.marks ? text : "") << text;
    }
    Boxes unexpected;
    focusOn(d->Anrede);
    for (const std::string& t : unexpected.texts) ADD_FAILURE() << t;
    answerSicher(2);  // the texts set here are not kept
}

}  // namespace
}  // namespace pyx::test
