// The rights tab, the toolbar and the keys on the real user form over a
// pyxsetup directory: a new user made by keys, his rights set with the level
// buttons and saved with Ctrl+S typed in an entry field; the delete and the
// import elements.
#include <fstream>

#include "app/permissions.h"
#include "dialog_env.h"
#include "dialogs/confirm.h"
#include "dialogs/filenames.h"
#include "print/filestore.h"
#include "support/startup_env.h"
#include "ui/tabpgctrl.h"
#include "ui/toolbar.h"
#include "userform_env.h"
#include "users/rightscat.h"
#include "users/usertoolbar.h"

namespace pyx::test {
namespace {

using users::SDUserForm;
using xb::Value;

// A key for a control, handled as the program's event loop handles it.
void keyTo(gui::XbpWindow* w, int key) {
    gui::PostAppEvent(gui::xbeP_Keyboard, Value(key), {}, w);
    runLoop(5);
}

bool elementOn(SDUserForm* d, int id) {
    VYKsymbolleiste* bar = users::userToolbarOf(d);
    const int i = bar ? bar->exist(id) : 0;
    return i > 0 && VYKsymbolleiste::recordOf(bar->Symbol[size_t(i) - 1])->enabled;
}

// Moves the rights list to the row of a position.
void rightsRowOf(SDUserForm* d, int pos) {
    gui::XbpBrowse* b = d->rightsBrowse;
    const xb::Array& rows = *(*b->cargo.arr())[1].arr();
    for (size_t i = 0; i < rows.size(); ++i)
        if (int((*rows[i].arr())[0].num()) == pos) {
            const int64_t now = int64_t((*b->cargo.arr())[0].num());
            inForm(d, [&] { return b->skipBlock(int64_t(i) + 1 - now, b); });
            return;
        }
    ADD_FAILURE() << "no row " << pos;
}

TEST_F(UserFormTest, ANewUserByKeysWithRightsFromTheLevelButtons) {
    Boxes opening;
    SDUserForm* d = open(c_UsrID);
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 200 && d->ComboVorgab->numItems() == 0; ++i) handleQueuedEvents(1);
    ASSERT_NE(users::userToolbarOf(d), nullptr);
    EXPECT_FALSE(elementOn(d, users::kTbSave));
    EXPECT_TRUE(elementOn(d, users::kTbNew));
    EXPECT_TRUE(elementOn(d, users::kTbDelete));
    EXPECT_TRUE(elementOn(d, users::kTbImport));

    // Ctrl+N typed in an entry field reaches the form and its toolbar.
    keyTo(d->Anrede, gui::xbeK_CTRL_N);
    ASSERT_TRUE(d->neu);
    typeInto(d->ID, "mus0", d->Name);
    typeInto(d->Name, "Muster", d->Vorname);
    typeInto(d->Vorname, "Max", d->Anrede);
    typeInto(d->ComboVorgab, "Montage", d->Anrede);
    typeInto(d->ZeitmodellCB, "001", d->Anrede);
    EXPECT_TRUE(elementOn(d, users::kTbSave));

    // Level 2 on the login right, 1 on the clock right.
    rightsRowOf(d, 100);
    EXPECT_TRUE(d->BtnRe2->isEnabled());
    click(d->BtnRe2);
    rightsRowOf(d, 5);
    click(d->BtnRe1);
    EXPECT_EQ(d->AktRecht->caption.str(), " " + llr("RESTECHUH_I"));
    shoot(d, "user_form_toolbar");
    d->dialog->tabs->activate(d->TabPgRech);
    handleQueuedEvents(5);
    shoot(d, "user_form_rights_tab");

    Boxes boxes;
    keyTo(d->Name, gui::xbeK_CTRL_S);
    handleQueuedEvents();
    EXPECT_FALSE(d->neu);
    const std::string rights = inForm(d, [&] { return app::EUSRZR(d->QVC); });
    EXPECT_EQ(rights, "MUS0" + std::string("1000") + "10" + std::string(89, '0') + "2");
    EXPECT_EQ(xb::rtrim(formField(d, "ID").str()), "MUS0");
    EXPECT_FALSE(elementOn(d, users::kTbSave));
}

TEST_F(UserFormTest, TheDeleteKeyOnTheFormDeletesAfterTheQuestion) {
    addUser("VIC0", 30, "Victim", "Vera");
    SDUserForm* d = open("VIC0");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(xb::rtrim(formField(d, "ID").str()), "VIC0");
    answerSicher(1);
    Boxes boxes;
    // Typed in a control it is not passed on.
    keyTo(d->Name, gui::xbeK_DEL);
    EXPECT_EQ(xb::rtrim(formField(d, "ID").str()), "VIC0");
    keyTo(d, gui::xbeK_DEL);
    handleQueuedEvents();
    EXPECT_NE(xb::rtrim(formField(d, "ID").str()), "VIC0");
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_NE(boxes.texts.back().find("VIC0"), std::string::npos);
    int area = 0;
    UD_USE(true, {.nArea = &area});
    dbe::ordSetFocus(1);
    EXPECT_FALSE(dbe::DBSEEK(Value("VIC0"), false));
    UD_USE(false, {.nArea = area});
}

// The import element moves the user table through the lines it imports; the
// form must still edit and save the user it shows afterwards, and changes
// typed before it are settled by the check first.
TEST_F(UserFormTest, AfterAnImportTheFormStillEditsTheUserItShows) {
    addUser("MAIR", 5, "Mair", "Anna");
    addUser("OTTO", 6, "Otto", "Olaf");
    common::registerFileFunctions();
    std::ofstream(data + "USR.TXT", std::ios::binary) << "OTTO;Linz\r\n";
    ASSERT_TRUE(IN_SAVE("USR.IDD", "[MITARBEITER]\r\nix_Dateiname := '" + data +
                                       "USR.TXT'\r\nix_Modus := 0\r\n"
                                       "ixID := \"alltrim(FELD(1))\"\r\nixORT := \"alltrim(FELD(2))\"\r\n"));
    SDUserForm* d = open("MAIR");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(xb::rtrim(formField(d, "ID").str()), "MAIR");
    auto stored = [](const char* id, const char* field) {
        int area = 0;
        UD_USE(true, {.nArea = &area});
        dbe::ordSetFocus(1);
        const std::string v = dbe::DBSEEK(Value(id)) ? xb::rtrim(dbe::fieldGet(field).str()) : "?";
        UD_USE(false, {.nArea = area});
        return v;
    };
    auto clickElement = [d](int id) {
        VYKsymbolleiste* bar = users::userToolbarOf(d);
        const int i = bar->exist(id);
        ASSERT_GT(i, 0);
        QWidget* w = bar->Symbol[size_t(i) - 1]->widget();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        handleQueuedEvents();
    };

    // A change not saved yet: the import asks first; "No" drops it.
    typeInto(d->Name, "Geaendert", d->Vorname);
    ASSERT_TRUE(d->geaendert);
    int asked = 0;
    setSicherHook([&](const std::vector<gui::XbpPushButton*>& b) {
        ++asked;
        if (b.size() >= 2) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, b[1]);
    });
    {
        Boxes boxes;
        clickElement(users::kTbImport);
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stored("OTTO", "ORT"), "Linz") << "the import ran";
    EXPECT_EQ(xb::rtrim(formField(d, "ID").str()), "MAIR");
    EXPECT_EQ(d->Name->editBuffer(), "Mair");
    EXPECT_EQ(stored("MAIR", "NAME"), "Mair");

    // Edited and saved afterwards: only the user shown changes.
    typeInto(d->Name, "Mairhofer", d->Vorname);
    {
        Boxes boxes;
        keyTo(d->Name, gui::xbeK_CTRL_S);
        handleQueuedEvents();
    }
    EXPECT_FALSE(d->geaendert);
    EXPECT_EQ(stored("MAIR", "NAME"), "Mairhofer");
    EXPECT_EQ(stored("OTTO", "NAME"), "Otto");
    EXPECT_EQ(stored("OTTO", "VORNAME"), "Olaf");
    EXPECT_EQ(stored("OTTO", "ORT"), "Linz");
}

}  // namespace
}  // namespace pyx::test
