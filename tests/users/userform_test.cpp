// The user form on a real data directory: a new user typed into the real
// widgets and saved, shown again after the form was closed; the id rules;
// the check before leaving a record; the rates; the workspace of its own.
#include <fstream>

#include <QListWidget>

#include "support/labelcover.h"
#include "support/textfit.h"
#include "userform_env.h"
#include "users/rightscat.h"
#include "users/usertable.h"

namespace pyx::test {
namespace {

using users::SDUserForm;

TEST_F(UserFormTest, ANewUserTypedIntoTheFormIsStoredAndShownAgainAfterReopening) {
    Boxes opening;
    SDUserForm* d = open(c_UsrID);
    for (auto& t : opening.texts) ADD_FAILURE() << t;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(xb::rtrim(formField(d, "ID").str()), "SUPV");
    EXPECT_TRUE(d->isVisible());
    // The table lists have filled on their threads.
    for (int i = 0; i < 200 && (d->ZeitmodellCB->numItems() == 0 || d->UrlAnspArtCB->numItems() == 0 ||
                                d->ComboVorgab->numItems() == 0);
         ++i)
        handleQueuedEvents(1);
    ASSERT_GT(d->ZeitmodellCB->numItems(), 0);

    inForm(d, [&] {
        users::beginNewUser(d);
        return 0;
    });
    handleQueuedEvents();
    ASSERT_TRUE(d->neu);
    EXPECT_TRUE(d->ID->isEnabled());
    EXPECT_EQ(d->SLEStdpw->editBuffer(), "38:30");
    typeInto(d->ID, "mus0", d->Name);
    EXPECT_EQ(d->ID->editBuffer(), "MUS0");
    typeInto(d->Name, "Muster", d->Vorname);
    typeInto(d->Vorname, "Max", d->Anrede);
    typeInto(d->ComboVorgab, "Montage", d->Anrede);
    typeInto(d->ZeitmodellCB, "001", d->Anrede);
    EXPECT_EQ(d->ZeitmodellCB->editBuffer(), "001, Normal");
    typeInto(d->UrlAnspArtCB, "Sta", d->Anrede);
    EXPECT_EQ(d->UrlAnspArtCB->editBuffer(), "Standard");
    // "Lager" moved into the member list with "<".
    ASSERT_EQ(d->LBxKGrpMgl->numItems(), 1);
    EXPECT_EQ(d->LBxKGrpMgl->getItem(1), "Lager");
    d->LBxKGrpMgl->setData({1});
    click(d->BtnMitgl);
    EXPECT_EQ(d->LBxGrpMitgl->numItems(), 2);
    EXPECT_TRUE(d->geaendert);

    Boxes boxes;
    const bool saved = inForm(d, [&] { return users::UsrPruefen(d, true); });
    EXPECT_TRUE(saved) << (boxes.texts.empty() ? "" : boxes.texts.front());
    EXPECT_FALSE(d->neu);
    EXPECT_FALSE(d->geaendert);
    EXPECT_FALSE(d->ID->isEnabled());

    // What the table holds, read afresh.
    int area = 0;
    UD_USE(true, {.nArea = &area});
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("MUS0")));
    EXPECT_EQ(dbe::fieldGet("B").num(), 2);
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "Muster");
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("VORNAME").str()), "Max");
    EXPECT_EQ(dbe::fieldGet("NR").num(), 4711);
    EXPECT_EQ(dbe::fieldGet("MNR").str(), "001");
    EXPECT_EQ(dbe::fieldGet("UAANR").num(), 1);
    EXPECT_EQ(dbe::fieldGet("STDPWOCHE").str(), "38:30");
    EXPECT_TRUE(dbe::fieldGet("E").logical());
    EXPECT_EQ(dbe::fieldGet("A").num(), 3221225472.0);
    EXPECT_EQ(dbe::fieldGet("UDH").num(), 0);
    EXPECT_EQ(dbe::fieldGet("UDI").num(), 0);
    EXPECT_EQ(dbe::fieldGet("UDJ").num(), 0);
    EXPECT_TRUE(dbe::fieldGet("LTE").date().empty());
    // Its rights string belongs to it: no right, not supervisor-equivalent.
    const std::string rights = app::EUSRZR(area);
    EXPECT_EQ(rights.substr(0, 4), "MUS0");
    EXPECT_EQ(rights.substr(8, 2), "10");
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("////")));
    EXPECT_EQ(dbe::fieldGet("B").num(), 3);
    UD_USE(false, {.nArea = area});

    // Closed and opened again on the new user: all where it was.
    users::UserSDDlgEnd(d);
    handleQueuedEvents();
    EXPECT_TRUE(users::shownUserForms().empty());
    d = open("MUS0");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ID->editBuffer(), "MUS0");
    EXPECT_EQ(d->Name->editBuffer(), "Muster");
    EXPECT_EQ(d->Vorname->editBuffer(), "Max");
    EXPECT_EQ(d->ComboVorgab->editBuffer(), "Montage");
    EXPECT_EQ(d->ZeitmodellCB->editBuffer(), "001, Normal");
    EXPECT_EQ(d->UrlAnspArtCB->editBuffer(), "Standard");
    EXPECT_EQ(d->SLEStdpw->editBuffer(), "38:30");
    EXPECT_TRUE(d->E->getData());
    EXPECT_EQ(d->LBxGrpMitgl->numItems(), 2);
    EXPECT_EQ(d->LBxKGrpMgl->numItems(), 0);
    EXPECT_NE(d->Mitarbeitername->caption.str().find("Max Muster"), std::string::npos);
    EXPECT_FALSE(d->geaendert);
}

// The save of a new user with the id typed: what it says, and whether the
// counter of the system record moved.
struct IdCase {
    const char* id;
    const char* key;  // the message, "" when stored
};

TEST_F(UserFormTest, TheIdOfANewUserFollowsTheRulesAndTakenIdsAreRefused) {
    const std::vector<IdCase> cases = {
        {"ABC", "UDSDIDUNVOLL"},  {" ABC", "UDSDIDUNVOLL"}, {"ABC1", "UDSDIDUNVOLL"},
        {"ABC5", "UDSDIDUNVOLL"}, {"ABC9", "UDSDIDUNVOLL"}, {"SUPV", "UDSDIDDOPP"},
        {"ABCD", ""},             {"ABC0", ""},             {"ABCD", "UDSDIDDOPP"},
        // Characters a criterion of ids cannot carry.
        {"A,BC", "UDSDIDUNVOLL"}, {"A'BC", "UDSDIDUNVOLL"}, {"A\"BC", "UDSDIDUNVOLL"},
        {"AB/C", "UDSDIDUNVOLL"},
    };
    SDUserForm* d = open(c_UsrID);
    ASSERT_NE(d, nullptr);
    double counter = 2;
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.id);
        inForm(d, [&] { return users::UsrNeu(d); });
        ASSERT_TRUE(d->neu);
        d->ID->setData(xb::Value(std::string(c.id)));
        d->Name->setData(xb::Value(std::string("Probe")));
        d->AendChk(true);
        Boxes boxes;
        const bool ok = inForm(d, [&] { return users::UsrPruefen(d, true); });
        handleQueuedEvents(2);
        if (*c.key) {
            EXPECT_FALSE(ok);
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], llr(c.key));
            EXPECT_TRUE(d->neu) << "the new record stays for another try";
            // Drop it: the next case begins anew.
            d->geaendert = false;
            inForm(d, [&] { return users::UsrPruefen(d, false); });
        } else {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(boxes.texts.empty());
            ++counter;
        }
        EXPECT_EQ(inForm(d, [&] {
                      dbe::WorkArea& a = dbe::workspace().area(d->QVC);
                      const int64_t rec = a.recNo();
                      const int o = a.ordSetFocus(1);
                      a.seek(xb::Value("////"));
                      const double b = a.get("B").num();
                      a.ordSetFocus(o);
                      a.goTo(rec);
                      return b;
                  }),
                  counter);
    }
    // Refused tries leave no record behind.
    EXPECT_EQ(inForm(d, [&] {
                  int n = 0;
                  dbe::WorkArea& a = dbe::workspace().area(d->QVC);
                  for (a.goTop(); !a.eof(); a.skip(1)) ++n;
                  return n;
              }),
              4);  // ////, SUPV, ABCD, ABC0
}

TEST_F(UserFormTest, TheCheckBeforeLeavingSavesDropsOrKeepsAsAnswered) {
    addUser("MAIR", 5, "Mair", "Anna");
    SDUserForm* d = open("MAIR");
    ASSERT_NE(d, nullptr);
    auto name = [&] {
        int area = 0;
        UD_USE(true, {.nArea = &area});
        dbe::ordSetFocus(1);
        dbe::DBSEEK(xb::Value("MAIR"));
        const std::string n = xb::rtrim(dbe::fieldGet("NAME").str());
        UD_USE(false, {.nArea = area});
        return n;
    };
    // Shown, unchanged: leaving is free, nothing asked.
    Boxes boxes;
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, false); }));
    // Changed, answer "no": the stored value comes back into the field.
    typeInto(d->Name, "X", d->Vorname);
    EXPECT_TRUE(d->geaendert);
    answerSicher(2);
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, false); }));
    EXPECT_EQ(d->Name->editBuffer(), "Mair");
    EXPECT_EQ(name(), "Mair");
    EXPECT_FALSE(d->geaendert);
    // Changed, answer "yes": saved (the field marks its text on entry, so
    // what is typed replaces it).
    typeInto(d->Name, "Y", d->Vorname);
    answerSicher(1);
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, false); }));
    EXPECT_EQ(name(), "Y");
    // Changed with the save command: saved without a question.
    setSicherHook({});
    typeInto(d->Name, "Z", d->Vorname);
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, true); }));
    EXPECT_EQ(name(), "Z");
    // New, untouched: dropped; the user shown before is current again.
    inForm(d, [&] {
        users::beginNewUser(d);
        return 0;
    });
    ASSERT_TRUE(d->neu);
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, false); }));
    EXPECT_FALSE(d->neu);
    EXPECT_EQ(xb::rtrim(formField(d, "ID").str()), "MAIR");
    // New twice in a row, then dropped: back to the user shown before both.
    inForm(d, [&] {
        users::beginNewUser(d);
        users::beginNewUser(d);
        return 0;
    });
    ASSERT_TRUE(d->neu);
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, false); }));
    EXPECT_EQ(xb::rtrim(formField(d, "ID").str()), "MAIR");
    EXPECT_FALSE(formField(d, "ID").str().empty());
    // New with a name typed, answer "yes" with no id: the save refuses and
    // the move must not happen.
    inForm(d, [&] {
        users::beginNewUser(d);
        return 0;
    });
    typeInto(d->Name, "Neu", d->Vorname);
    answerSicher(1);
    EXPECT_FALSE(inForm(d, [&] { return users::UsrPruefen(d, false); }));
    handleQueuedEvents(2);
    EXPECT_TRUE(d->neu);
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_EQ(boxes.texts.back(), llr("UDSDIDUNVOLL"));
    // ... answer "no": dropped.
    answerSicher(2);
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, false); }));
    EXPECT_FALSE(d->neu);
    EXPECT_EQ(xb::rtrim(formField(d, "ID").str()), "MAIR");
}

TEST_F(UserFormTest, ARateTypedWithCommaOrPointIsStoredWithTwoDecimalsAndShownWithAComma) {
    addUser("RATE", 5, "Rate", "Rita");
    SDUserForm* d = open("RATE");
    ASSERT_NE(d, nullptr);
    for (const char* typed : {"12.5", "12,5"}) {
        SCOPED_TRACE(typed);
        d->SLEMk1->setData(xb::Value(std::string()));
        typeInto(d->SLEMk1, typed, d->SLEMk2);
        EXPECT_EQ(d->SLEMk1->editBuffer(), "12,50");
        EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, true); }));
        EXPECT_DOUBLE_EQ(formField(d, "MK1").num(), 12.5);
        EXPECT_EQ(d->SLEMk1->editBuffer(), "12,50");
    }
}

TEST_F(UserFormTest, InTheEnglishProgramTheRateIsShownWithADecimalPoint) {
    ASSERT_TRUE(lang::loadLibrary("ZELng_EN.DLL"));
    lang::setCurrentLibrary("ZELng_EN.DLL");
    addUser("RATE", 5, "Rate", "Rita");
    SDUserForm* d = open("RATE");
    ASSERT_NE(d, nullptr);
    for (const char* typed : {"12.5", "12,5", "1,234.5"}) {
        SCOPED_TRACE(typed);
        d->SLEMk1->setData(xb::Value(std::string()));
        typeInto(d->SLEMk1, typed, d->SLEMk2);
        const std::string shown = typed[1] == ',' ? "1,234.50" : "12.50";
        EXPECT_EQ(d->SLEMk1->editBuffer(), shown);
        EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, true); }));
        EXPECT_DOUBLE_EQ(formField(d, "MK1").num(), typed[1] == ',' ? 1234.5 : 12.5);
        EXPECT_EQ(d->SLEMk1->editBuffer(), shown);
    }
    lang::setCurrentLibrary("ZELng_DE.DLL");
}

// A date typed into the form's date fields: what is shown on leaving, whether
// the date message comes, and what the save stores. A mistyped date must not
// be taken silently for no date.
TEST_F(UserFormTest, ADateFieldStoresWhatWasTypedAndRefusesAnUnreadableDate) {
    // A refused date (message true) is neither shown nor stored as typed;
    // shown and stored are checked for the accepted ones.
    struct Case {
        const char* typed;
        bool message;
        const char* shown;
        xb::Date stored;
    };
    const std::vector<Case> cases = {
        {"24.12.91", false, "24.12.91", xb::makeDate(1991, 12, 24)},
        {"  .  .", false, "  .  .", xb::Date()},
        {"241291", false, "24.12.91", xb::makeDate(1991, 12, 24)},
        {"321326", true, nullptr, xb::Date()},
        {"12.13.91", true, nullptr, xb::Date()},
        {"abc", true, nullptr, xb::Date()},
    };
    addUser("DATE", 5, "Datum", "Dora");
    SDUserForm* d = open("DATE");
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        d->Geboren->setData(xb::Value(std::string()));
        Boxes boxes;
        typeInto(d->Geboren, c.typed, d->Svnr);
        if (c.message) {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.titles[0], llr("IC_ERROR"));
            EXPECT_EQ(boxes.texts[0].rfind(llr("DATNOK"), 0), 0u) << boxes.texts[0];
            EXPECT_NE(d->Geboren->editBuffer(), c.typed) << "the unreadable text does not stay as if taken";
            continue;
        }
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
        EXPECT_EQ(d->Geboren->editBuffer(), c.shown);
        EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, true); }));
        EXPECT_EQ(formField(d, "GEBOREN").date(), c.stored);
    }
    answerSicher(2);  // the refused entries are not saved on closing
}

TEST_F(UserFormTest, TheRightsStringIsWrittenOnlyWhileTheLevelButtonsAreShown) {
    addUser("MAIR", 5, "Mair", "Anna");
    SDUserForm* d = open("MAIR");
    ASSERT_NE(d, nullptr);
    xb::Array& rows = *(*d->rightsBrowse->cargo.arr())[1].arr();
    ASSERT_EQ(rows.size(), 39u);
    const int pos = int((*rows[0].arr())[0].num());
    auto storedLevel = [&] {
        return users::normalRights(inForm(d, [&] { return app::EUSRZR(d->QVC); }), "MAIR").substr(size_t(pos) - 1, 1);
    };
    EXPECT_EQ(storedLevel(), "0");
    // Without the level buttons (no right to change his rights) the save
    // leaves D as it is, whatever the rows say.
    (*rows[0].arr())[2] = xb::Value("2");
    d->BtnRe0->hide();
    d->AendChk(true);
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, true); }));
    EXPECT_EQ(storedLevel(), "0");
    d->BtnRe0->show();
    inForm(d, [&] { users::UsrZeigen(d); return 0; });
    (*(*(*d->rightsBrowse->cargo.arr())[1].arr())[0].arr())[2] = xb::Value("2");
    d->AendChk(true);
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, true); }));
    EXPECT_EQ(storedLevel(), "2");
    EXPECT_EQ(inForm(d, [&] { return app::EUSRZR(d->QVC); }).substr(0, 4), "MAIR");
}

// The rights grid's headings ("Max", "Mitarb.", "Recht") stand whole in the
// font the form draws them with, and the three columns still fit the grid.
TEST_F(UserFormTest, NoFieldCoversTheTextOfALabel) {
    SDUserForm* d = open(c_UsrID);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(test::labelsCoveredByControls(d), std::vector<std::string>{});
}

TEST_F(UserFormTest, TheRightsGridShowsItsHeadingsWhole) {
    addUser("MAIR", 5, "Mair", "Anna");
    SDUserForm* d = open("MAIR");
    ASSERT_NE(d, nullptr);
    auto* t = qobject_cast<QTableWidget*>(d->rightsBrowse->widget());
    ASSERT_NE(t, nullptr);
    handleQueuedEvents(3);
    t->grab().save(QString::fromUtf8(PYX_BINARY_DIR) + "/userform_rights.png");
    EXPECT_EQ(cutHeadings(t), std::vector<std::string>{});
    int sum = 0;
    for (int c = 0; c < t->columnCount(); ++c) sum += t->columnWidth(c);
    EXPECT_LE(sum, d->rightsBrowse->currentSize().w) << "no column pushed out of the grid";
}

TEST_F(UserFormTest, PersonFieldLookupsTakeTheIdAfterTheFirstParenthesis) {
    addUser("ABCD", 5, "Maier", "Anna");
    addUser("ZZ", 6, "Otto (Chef)", "Jan");
    addUser("", 0, "", "");  // a new user's record before its save
    int area = 0;
    UD_USE(true, {.nArea = &area});
    dbe::ordSetFocus(4);
    dbe::DBGOTOP();
    const int64_t rec = dbe::RECNO();
    EXPECT_EQ(users::Usr_VorgNam(5, area), "Maier Anna (ABCD)");
    EXPECT_EQ(users::Usr_VorgNam(6, area), "Otto (Chef) Jan (ZZ  )");
    EXPECT_EQ(users::Usr_VorgNam(77, area), std::string(20, ' '));
    // Number 0 (no supervisor) is nobody, not the blank record.
    for (double nr : {0.0, -1.0}) EXPECT_EQ(users::Usr_VorgNam(nr, area), std::string(20, ' ')) << nr;
    // The system record's number names nobody.
    dbe::ordSetFocus(1);
    dbe::DBSEEK(xb::Value("////"));
    const double sysNr = dbe::fieldGet("B").num();
    dbe::DBGOTO(rec);
    dbe::ordSetFocus(4);
    EXPECT_EQ(users::Usr_VorgNam(sysNr, area), std::string(20, ' '));
    EXPECT_EQ(dbe::RECNO(), rec);
    EXPECT_EQ(dbe::ordSetFocus(), 4);

    EXPECT_EQ(users::Usr_UserNr("Maier Anna (ABCD)", area), 5);
    EXPECT_EQ(users::Usr_UserNr("ABCD", area), 5);
    // "(" twice: the four characters after the first one.
    EXPECT_EQ(users::Usr_UserNr("Otto (ABCD) Jan (ZZ  )", area), 5);
    EXPECT_EQ(users::Usr_UserNr("", area), 0);
    EXPECT_EQ(users::Usr_UserNr("   ", area), 0);
    // A text naming nobody keeps the value the edited record holds.
    EXPECT_EQ(users::Usr_UserNr("Niemand (QQQQ)", area, 6), 6);
    EXPECT_EQ(dbe::RECNO(), rec);
    UD_USE(false, {.nArea = area});
}

TEST_F(UserFormTest, TheOpeningCallOpensFourTablesAndAFailureClosesThemAgain) {
    int ud = 0, bz = 0, mo = 0, ua = 0;
    ASSERT_TRUE(users::USR_USE(true, ud, bz, mo, ua));
    EXPECT_EQ(dbe::SELECT(), ud);
    EXPECT_EQ(dbe::ordSetFocus(), 4);
    // Moving to a user moves the model and the leave kind with him.
    ASSERT_TRUE(dbe::RLOCK());
    dbe::fieldPut("MNR", xb::Value("001"));
    dbe::fieldPut("UAANR", xb::Value(1));
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
    dbe::DBGOTO(dbe::RECNO());
    EXPECT_EQ(xb::rtrim(dbe::workspace().area(mo).get("MODELL").str()), "Normal");
    EXPECT_EQ(xb::rtrim(dbe::workspace().area(ua).get("URLANSPART").str()), "Standard");
    EXPECT_TRUE(users::USR_USE(false, ud, bz, mo, ua));
    EXPECT_TRUE(dbe::workspace().usedAreas().empty());

    // A subject file that is no table: models and leave kinds are not tried.
    {
        std::ofstream bad(data + "QVD" + PeriName + ".DBF", std::ios::trunc);
        bad << "no table";
    }
    int u2 = 0, b2 = 0, m2 = 0, a2 = 0;
    const bool ok = users::USR_USE(true, u2, b2, m2, a2);
    EXPECT_FALSE(ok);
    EXPECT_EQ(m2, 0);
    EXPECT_EQ(a2, 0);
    EXPECT_TRUE(dbe::workspace().usedAreas().empty());
}

}  // namespace
}  // namespace pyx::test
