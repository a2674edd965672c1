// The subject labels: the label print job on real tables printed through the
// layer's PDF printer (read with pdftotext), the named templates of the file
// store, and the wizard driven through its real windows offscreen, opened
// through the entry the subject dialog's toolbar calls.
#include <QApplication>
#include <QTest>

#include "app/entries.h"
#include "bookings/bookhelpers.h"
#include "common/texthelp.h"
#include "platform/gui/constants.h"
#include "platform/gui/controls.h"
#include "platform/gui/lists.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/copies.h"
#include "print/labeljob.h"
#include "print/labeltemplates.h"
#include "print/labelwizard.h"
#include "print/register.h"
#include "print_env.h"
#include "support/child_holder.h"
#include "support/report_env.h"
#include "support/robot.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "users/selection.h"

namespace pyx::test {
namespace {

using ll::test::pdfText;
using ll::test::pdfWords;
using xb::Value;

// A label project of n columns and m rows that prints "L<BEZ>".
std::string grid(int cols, int rows) {
    std::string p = "[Project]\nKind=Label\nLastModified=07.03.2015, 13:05:09\nPage=A4,Portrait,10,10,10,10\n"
                    "[Grid]\nCells=" + std::to_string(cols) + "," + std::to_string(rows) + ",90,60,5\n"
                    "[Text]\nBand=Label\nRect=2,2,80,6\nValue=\"L\" + Trim(BEZ)\n";
    std::string out;
    for (char c : p) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class LabelTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        pdfDir = dir + "pdf/";
        std::filesystem::create_directory(pdfDir);
        ::unsetenv("PYX_NO_PDF_PRINTER");
        std::filesystem::copy_file(std::string(PYX_SOURCE_DIR) + "/resources/reports/PRET.LBL", dir + "defaults/PRET.LBL");
        users::registerSelectionFunctions();
        common::registerTextFunctions();
        bookings::registerBookHelpers();
        print::registerFolder();
        xb::declarePublic("uZ_nPRET", Value(1));
        xb::declarePublic("uZ_lPEAVor", Value(true));
        ASSERT_GT(UD_USE(true, {.lCreate = true}), 0);
        int nr = 0;
        for (const char* name : {"Berger", "Huber", "Moser"}) {
            dbe::DBAPPEND();
            dbe::fieldPut("B", Value(double(++nr)));
            dbe::fieldPut("ID", Value(std::string(name).substr(0, 4)));
            dbe::fieldPut("NAME", Value(std::string(name)));
            dbe::fieldPut("VORNAME", Value(std::string("Eva")));
        }
        dbe::DBCOMMIT();
        UD_USE(false);
        ASSERT_GT(BZ_USE(true, {.lCreate = true}), 0);
        // number, name, leader
        const std::vector<std::tuple<int, const char*, int>> subjects = {
            {101, "Werkhalle", 1}, {50, "Archiv", 2}, {205, "Dach", 3}, {150, "Bad \"Ost\"", 1}};
        for (const auto& [n, b, lead] : subjects) {
            dbe::DBAPPEND();
            dbe::fieldPut("NR", Value(double(n)));
            dbe::fieldPut("BEZ", Value(std::string(b)));
            dbe::fieldPut("BV", Value(double(lead)));
            dbe::fieldPut("INFO1", Value("Info " + std::to_string(n)));
        }
        dbe::DBCOMMIT();
        BZ_USE(false);
    }
    void TearDown() override {
        if (shownLabelWizard()) gui::PostAppEvent(gui::xbeP_Close, {}, {}, shownLabelWizard()->oDlg);
        pumpUntil([] { return shownLabelWizard() == nullptr; });
        PrintTest::TearDown();
    }
    // Handles the program's events until done answers true (or a time-out).
    static bool pumpUntil(const std::function<bool()>& done, int ms = 8000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            Value mp1, mp2;
            gui::XbpWindow* obj = nullptr;
            const int n = gui::AppEvent(mp1, mp2, obj, 1);
            if (n != gui::xbe_None) gui::HandleEvent(obj, n, mp1, mp2);
        }
        return true;
    }
    // The table D of names for the job's own tests, at its first record.
    void names(const std::vector<std::string>& v) {
        dbe::DBCREATE(dir + "D.DBF", dbe::Structure{{"BEZ", 'C', 12, 0}, {"N", 'N', 2, 0}});
        dbe::DBUSEAREA(true, "", dir + "D.DBF", "D", false);
        int i = 0;
        for (const std::string& s : v) {
            dbe::DBAPPEND();
            dbe::fieldPut("BEZ", Value(s));
            dbe::fieldPut("N", Value(double(++i)));
        }
        dbe::DBCOMMIT();
        dbe::DBGOTOP();
    }
    VykEtikett job(const std::string& file) {
        VykEtikett o(mainWin.get());
        o.cVorlage = file;
        o.lAusgabewahl = false;
        o.lVorschau = false;
        o.lGestaltbar = false;
        return o;
    }
    // Words of every page of the PDF that begin with L.
    std::vector<std::vector<std::string>> labels(const std::string& pdf) {
        std::vector<std::vector<std::string>> out;
        for (const auto& page : pdfWords(pdf)) {
            out.emplace_back();
            std::vector<ll::test::Word> ws;
            for (const auto& w : page)
                if (!w.text.empty() && w.text[0] == 'L') ws.push_back(w);
            // In place order: by row, then by column.
            std::sort(ws.begin(), ws.end(), [](const auto& a, const auto& b) {
                return std::abs(a.y - b.y) > 1 ? a.y < b.y : a.x < b.x;
            });
            for (const auto& w : ws) out.back().push_back(w.text);
        }
        return out;
    }
    std::string pdfDir;
};

TEST_F(LabelTest, AnswersOfTheChoiceAndWhatIsPrinted) {
    names({"A", "B", "C"});
    Robot robot(pdfDir);
    VykEtikett o = job("");
    EXPECT_EQ(DBETIKETT(o), 1);
    o.cVorlage = usr + "NONE.LBL";
    EXPECT_EQ(DBETIKETT(o), 2);
    EXPECT_TRUE(robot.windows.empty());

    spit(usr + "G.LBL", grid(2, 4));
    o.cVorlage = usr + "G.LBL";
    o.nKopien = 0;  // one label a record
    EXPECT_EQ(DBETIKETT(o), 0);
    // Not designable: printed at once, without the choice box.
    EXPECT_TRUE(robot.choices.empty());
    ASSERT_EQ(robot.pdfs.size(), 1u);
    EXPECT_EQ(labels(robot.pdfs[0]), (std::vector<std::vector<std::string>>{{"LA", "LB", "LC"}}));

    // Designable: the choice box, with the built-in captions when the first own one is empty.
    dbe::DBGOTOP();
    o.lGestaltbar = true;
    o.acBtnTxt = Value::array({Value(""), Value("Los"), Value("Malen"), Value("Weg")});
    robot.answers = {3};
    EXPECT_EQ(DBETIKETT(o), 0);
    ASSERT_EQ(robot.choices.size(), 1u);
    EXPECT_EQ(robot.choices[0], (std::vector<std::string>{"Drucken", "Gestalten", "Abbrechen"}));
    EXPECT_EQ(robot.pdfs.size(), 1u);
}

TEST_F(LabelTest, CopiesSheetBreaksAndConditions) {
    struct Case {
        const char* what;
        int copies;
        std::function<int()> block;
        std::string run, print;
        std::vector<std::vector<std::string>> want;
    };
    const std::vector<Case> cases = {
        // 3 records, 3 copies on sheets of 4: breaks amid a record's copies lose none.
        {"copies", 3, nullptr, "", "", {{"LA", "LA", "LA", "LB"}, {"LB", "LB", "LC", "LC"}, {"LC"}}},
        {"copy block 0 for B", 1, nullptr, "", "", {}},

        {"print condition", 1, nullptr, "", "N <> 2", {{"LA", "LC"}}},
    };
    names({"A", "B", "C"});
    spit(usr + "G.LBL", grid(2, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbe::DBGOTOP();
        Robot robot(pdfDir);
        VykEtikett o = job(usr + "G.LBL");
        o.nKopien = c.copies;
        o.Laufbedingung = c.run;
        o.Druckbedingung = c.print;
        std::vector<std::vector<std::string>> want = c.want;
        if (std::string(c.what).find("copy block") != std::string::npos) {
            o.copyBlock = [] { return dbe::fieldGet("BEZ").str().substr(0, 1) == "B" ? 0 : 2; };
            want = {{"LA", "LA", "LC", "LC"}};
        }
        DbEDruck(o);
        ASSERT_EQ(robot.pdfs.size(), 1u);
        EXPECT_EQ(labels(robot.pdfs[0]), want);
        if (std::string(c.what).find("copy block") != std::string::npos) {
            ASSERT_FALSE(robot.progress.empty());
            EXPECT_EQ(robot.progress.back(), 100);  // the record without labels still counts
        }
    }
}

// A run that places no label spends no sheet: the printer is not asked.
TEST_F(LabelTest, ARunConditionFalseAtOnceSaysThereIsNothingToPrint) {
    names({"A", "B", "C"});
    spit(usr + "G.LBL", grid(2, 2));
    dbe::DBGOTOP();
    Robot robot(pdfDir);
    VykEtikett o = job(usr + "G.LBL");
    o.Laufbedingung = "BEZ = 'X'";
    DbEDruck(o);
    EXPECT_TRUE(robot.pdfs.empty());
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_EQ(robot.boxes[0].text, "Es gibt nichts zu drucken.");
}

TEST_F(LabelTest, EmptyAreaPrintsNothingAndThePreviewChoiceStays) {
    names({});
    spit(usr + "G.LBL", grid(2, 2));
    Robot robot(pdfDir);
    robot.destination = 1;  // the preview in the options dialog
    VykEtikett o = job(usr + "G.LBL");
    o.lAusgabewahl = true;
    DbEDruck(o);
    EXPECT_TRUE(o.lVorschau);
    ASSERT_EQ(robot.pdfs.size(), 1u);  // the (empty) preview saved as PDF
    EXPECT_EQ(labels(robot.pdfs[0]), (std::vector<std::vector<std::string>>{{}}));
}

TEST_F(LabelTest, ATemplateThatCannotBeOpenedIsReported) {
    names({"A"});
    spit(usr + "BAD.LBL", "no project");
    Robot robot(pdfDir);
    VykEtikett o = job(usr + "BAD.LBL");
    DbEDruck(o);
    EXPECT_TRUE(robot.pdfs.empty());
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_NE(robot.boxes[0].text.find("BAD.LBL"), std::string::npos) << robot.boxes[0].text;
}

// Answers every yes/no box with Yes while it lives.
class YesBoxes {
public:
    YesBoxes() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            if (box->property("pyxYes").toBool()) return;
            box->setProperty("pyxYes", true);
            QAbstractButton* yes = box->defaultButton();
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::YesRole) yes = b;
            if (!yes && !box->buttons().isEmpty()) yes = box->buttons().first();
            if (yes) QTimer::singleShot(0, yes, [yes] { yes->click(); });
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// ---- Templates ----------------------------------------------------------------------------

class TemplateTest : public LabelTest {
protected:
    // IN records with these ids and names.
    void stored(const std::vector<std::pair<std::string, std::string>>& rows) {
        int area = 0;
        ASSERT_GT(IN_USE(true, {.nArea = &area}), 0);
        for (const auto& [id, name] : rows) {
            dbe::DBAPPEND();
            dbe::fieldPut("IID", Value(id));
            dbe::fieldPut("IName", Value(name));
            dbe::fieldPut("IInhalt", Value("content of " + id));
            dbe::fieldPut("IVersion", Value(std::string("20150307130509")));
        }
        dbe::DBCOMMIT();
        IN_USE(false, {.nArea = area});
    }
    LabelWizard* open() {
        app::callEntry("PrEtiDru", {}, mainWin.get());
        pumpUntil([] { return shownLabelWizard() != nullptr; }, 2000);
        return shownLabelWizard();
    }
    gui::XbpCombobox* templateBox(LabelWizard* w) {
        return dynamic_cast<gui::XbpCombobox*>(w->aSeiten[0]->childList()[0]);
    }
    gui::XbpPushButton* button(LabelWizard* w, int n) {
        return dynamic_cast<gui::XbpPushButton*>(w->aSeiten[0]->childList()[size_t(n - 1)]);
    }
    // Adds a template through the new button and the naming dialog.
    bool addThroughDialog(LabelWizard* w, const std::string& name, bool copy = false) {
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, button(w, copy ? 3 : 2));
        if (!pumpUntil([] { return shownNamingDialog() != nullptr; }, 2000)) return false;
        PrDVNa1g* d = shownNamingDialog();
        if (const char* dir = std::getenv("PYX_PRINT_SHOTS"); dir && *dir)
            d->widget()->window()->grab().save(QString::fromStdString(std::string(dir) + "/naming_dialog.png"));
        d->BerName->setData(Value(name));
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnOK);
        pumpUntil([d] { return shownNamingDialog() != d; }, 1500);
        return shownNamingDialog() == nullptr;
    }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const std::string& r : storeRows()) out.push_back(r.substr(0, r.find('=')));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(TemplateTest, NumbersNamesAndLookUps) {
    struct Case {
        std::vector<int> have;
        std::string next;
    };
    const std::vector<Case> cases = {{{}, "PRET0001.LBL"}, {{1, 2, 4}, "PRET0003.LBL"}, {{1, 2, 3}, "PRET0004.LBL"},
                                     {{2}, "PRET0001.LBL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        std::filesystem::remove(dir + "QVI.DBF");
        std::filesystem::remove(dir + "QVI.DBT");
        std::filesystem::remove(dir + "QVI.NTX");
        ASSERT_EQ(IN_USE(true, {.lCreate = true}), TOR_CREATED);
        IN_USE(false);
        std::vector<std::pair<std::string, std::string>> rows = {{"ALI.LST", "Liste"}};
        for (int n : c.have) rows.push_back({print::templateId("PRET", n), "T" + std::to_string(n)});
        stored(rows);
        LabelWizard* w = open();
        ASSERT_TRUE(w);
        if (c.have.empty()) {
            EXPECT_EQ(DVNAMEN(w->oDlg->IN_, "PRET"), std::vector<std::string>{""});
            EXPECT_FALSE(button(w, 3)->isEnabled());
        }
        EXPECT_EQ(DVBERINAME(w->oDlg->IN_, "PRET", 77), "");
        EXPECT_EQ(DVDATEI(w->oDlg->IN_, "PRET", "nobody"), "");
        ASSERT_TRUE(addThroughDialog(w, "Ordner"));
        EXPECT_EQ(DVDATEI(w->oDlg->IN_, "PRET", "  ORDNER "), usr + c.next);
        EXPECT_EQ(templateBox(w)->editBuffer(), "Ordner");
        EXPECT_TRUE(button(w, 3)->isEnabled());
        // A new template starts as the shipped subject label, with its stamp.
        EXPECT_EQ(field(c.next, "IInhalt"), slurp(dir + "defaults/PRET.LBL"));
        EXPECT_EQ(xb::rtrim(field(c.next, "IVersion")), LLVERSION(slurp(dir + "defaults/PRET.LBL")));
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, w->oDlg);
        ASSERT_TRUE(pumpUntil([] { return shownLabelWizard() == nullptr; }));
    }
    // Names are unique regardless of case and outer blanks; an empty name once.
    LabelWizard* w = open();
    ASSERT_TRUE(w);
    Boxes boxes;
    EXPECT_FALSE(addThroughDialog(w, " oRDNER "));
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, shownNamingDialog());
    pumpUntil([] { return shownNamingDialog() == nullptr; });
    EXPECT_TRUE(addThroughDialog(w, ""));
    EXPECT_FALSE(addThroughDialog(w, "  "));
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, shownNamingDialog());
    pumpUntil([] { return shownNamingDialog() == nullptr; });
    EXPECT_EQ(boxes.seen.size(), 2u);
}

TEST_F(TemplateTest, CopyTakesTheStoredContentAndDeleteLeavesNothing) {
    stored({{"PRET0001.LBL", "Ordner"}, {"PRET0002.LBL", "Akte"}, {"PRET/../../X.LBL", "Boese"}});
    VC_SAVE("PRET0001.LBL", "WS1", "20150307130509");
    VC_SAVE("PRET0001.LBL", "WS2", "20150307130509");
    spit(usr + "PRET0001.LBL", "x");
    spit(usr + "PRET0001.LBV", "sketch");
    spit(dir + "X.LBL", "outside");
    LabelWizard* w = open();
    ASSERT_TRUE(w);
    // The copy of a template never fetched here: the store's content.
    templateBox(w)->setData(Value("Akte"));
    ASSERT_TRUE(addThroughDialog(w, "Akte 2", true));
    EXPECT_EQ(field("PRET0003.LBL", "IInhalt"), "content of PRET0002.LBL");

    templateBox(w)->setData(Value("Ordner"));
    {
        Boxes boxes;  // answers the question with its default: No
        EXPECT_FALSE(DVN_del(w->oDlg, templateBox(w)));
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    EXPECT_TRUE(exists(usr + "PRET0001.LBL"));
    // Yes: the record, every workstation's row and both files go.
    {
        YesBoxes yes;
        EXPECT_TRUE(DVN_del(w->oDlg, templateBox(w)));
    }
    EXPECT_EQ(ids(), (std::vector<std::string>{"PRET/../../X.LBL", "PRET0002.LBL", "PRET0003.LBL"}));
    for (const std::string& r : versionRows()) EXPECT_EQ(r.find("PRET0001"), std::string::npos) << r;
    EXPECT_FALSE(exists(usr + "PRET0001.LBL"));
    EXPECT_FALSE(exists(usr + "PRET0001.LBV"));
    EXPECT_EQ(templateBox(w)->editBuffer(), "Akte");
    // A tampered id erases nothing outside the user directory.
    templateBox(w)->setData(Value("Boese"));
    {
        YesBoxes yes;
        EXPECT_TRUE(DVN_del(w->oDlg, templateBox(w)));
    }
    EXPECT_TRUE(exists(dir + "X.LBL"));
}

// A clock whose waits let the test act in between, as another workstation
// would while this one waits for a lock.
class WaitingClock : public PrintClock {
public:
    void sleepHundredths(int) override {
        if (onWait) onWait();
    }
    std::function<void()> onWait;
};

// Another workstation stores a template under the name while this one waits
// for the store's file lock: the name is looked up again under the lock and
// refused, so no two templates carry one name.
TEST_F(TemplateTest, ANameTakenWhileWaitingForTheLockIsRefused) {
    stored({{"PRET0001.LBL", "Ordner"}});
    LabelWizard* w = open();
    ASSERT_TRUE(w);
    const std::string file = dir + "QVI.DBF";
    auto holder = std::make_unique<test::ChildHolder>([file] {
        dbe::DBUSEAREA(true, "", file, "", true, false);
        return dbe::FLOCK();
    });
    ASSERT_TRUE(holder->ok());
    WaitingClock waiting;
    waiting.onWait = [&] {
        if (!holder) return;
        holder.reset();
        test::ChildHolder other([file, this] {
            dbe::DBUSEAREA(true, "", file, "OTHER", true, false);
            if (dbe::NETERR()) return false;
            dbe::ORDLISTADD(dir + "QVI" + c_ExtI);
            if (!ADD_REC(1)) return false;
            dbe::fieldPut("IID", Value(std::string("PRET0002.LBL")));
            dbe::fieldPut("IName", Value(std::string("Akte")));
            DBCU();
            return true;
        });
        EXPECT_TRUE(other.ok());
    };
    xb::setClock(&waiting);
    Boxes boxes;
    EXPECT_FALSE(addThroughDialog(w, "akte "));
    xb::setClock(&clock);
    EXPECT_EQ(holder, nullptr) << "the lock was waited for";
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, xb::cp850ToUtf8(llr("Z4GT0V")));
    EXPECT_EQ(ids(), (std::vector<std::string>{"PRET0001.LBL", "PRET0002.LBL"}));
    EXPECT_EQ(DVNAMEN(w->oDlg->IN_, "PRET"), (std::vector<std::string>{"Akte", "Ordner"}));
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, shownNamingDialog());
    pumpUntil([] { return shownNamingDialog() == nullptr; });
}

// The copy stamps of a template cannot be removed (their table held for
// itself or a row locked by another workstation): the deletion is refused
// with a message and the template, its stamps and its files stay.
TEST_F(TemplateTest, ADeletionWhoseCopyStampsCannotGoIsRefused) {
    stored({{"PRET0001.LBL", "Ordner"}, {"PRET0002.LBL", "Akte"}});
    VC_SAVE("PRET0001.LBL", "WS1", "20150307130509");
    VC_SAVE("PRET0001.LBL", "WS2", "20150307130509");
    spit(usr + "PRET0001.LBL", "x");
    const std::string vcFile = dir + "QVV.DBF";
    struct Case {
        const char* name;
        std::function<bool()> hold;
        const char* key;
    } cases[] = {
        {"the table held for itself",
         [vcFile] {
             dbe::DBUSEAREA(true, "", vcFile, "", false, false);
             return !dbe::NETERR();
         },
         "Z4GTVCAUF"},
        {"a stamp locked",
         [vcFile] {
             dbe::DBUSEAREA(true, "", vcFile, "", true, false);
             return dbe::RLOCK();
         },
         "Z4GTVCGESP"},
    };
    LabelWizard* w = open();
    ASSERT_TRUE(w);
    const std::vector<std::string> stamps = versionRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        templateBox(w)->setData(Value("Ordner"));
        test::ChildHolder other(c.hold);
        ASSERT_TRUE(other.ok());
        std::vector<std::string> seen;
        QTimer answer;
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("pyxSeen").toBool()) return;
            box->setProperty("pyxSeen", true);
            seen.push_back(box->text().toStdString());
            QAbstractButton* b = box->defaultButton();
            for (QAbstractButton* x : box->buttons())
                if (box->buttonRole(x) == QMessageBox::YesRole) b = x;
            if (b) QTimer::singleShot(0, b, [b] { b->click(); });
        });
        answer.start();
        EXPECT_FALSE(DVN_del(w->oDlg, templateBox(w)));
        answer.stop();
        other.release();
        bool told = false;
        for (const std::string& t : seen) told = told || t == xb::cp850ToUtf8(llr(c.key));
        EXPECT_TRUE(told);
        EXPECT_EQ(ids(), (std::vector<std::string>{"PRET0001.LBL", "PRET0002.LBL"}));
        EXPECT_EQ(versionRows(), stamps);
        EXPECT_TRUE(exists(usr + "PRET0001.LBL"));
        EXPECT_EQ(DVDATEI(w->oDlg->IN_, "PRET", "Ordner"), usr + "PRET0001.LBL");
    }
    // Free again: the template and its stamps go together.
    templateBox(w)->setData(Value("Ordner"));
    {
        YesBoxes yes;
        EXPECT_TRUE(DVN_del(w->oDlg, templateBox(w)));
    }
    EXPECT_EQ(ids(), std::vector<std::string>{"PRET0002.LBL"});
    for (const std::string& r : versionRows()) EXPECT_EQ(r.find("PRET0001"), std::string::npos) << r;
}

// ---- The wizard ----------------------------------------------------------------------------

class WizardTest : public TemplateTest {
protected:
    gui::XbpWindow* at(LabelWizard* w, int page, int n) { return w->aSeiten[size_t(page - 1)]->childList()[size_t(n - 1)]; }
    gui::XbpCombobox* combo(LabelWizard* w, int page, int n) { return dynamic_cast<gui::XbpCombobox*>(at(w, page, n)); }
    // Chooses the item of that text as the user would: the list's selection event follows.
    void choose(gui::XbpCombobox* c, const std::string& text) {
        for (int i = 1; i <= c->numItems(); ++i)
            if (c->getItem(i) == text) c->markItem(i);
        gui::PostAppEvent(gui::xbeP_ItemSelected, {}, {}, c);
        pumpUntil([] { return false; }, 30);
    }
    void forward(LabelWizard* w) {
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, w->oDlg->BtnOK);
        pumpUntil([] { return false; }, 60);
    }
    std::string caption(gui::XbpPushButton* b) { return b->caption.isText() ? b->caption.str() : ""; }
    void shot(LabelWizard* w, const std::string& name) {
        if (const char* d = std::getenv("PYX_PRINT_SHOTS"); d && *d)
            w->oDlg->widget()->window()->grab().save(QString::fromStdString(std::string(d) + "/" + name + ".png"));
    }
};

TEST_F(WizardTest, PagesChecksAndThePrintRun) {
    LabelWizard* w = open();
    ASSERT_TRUE(w);
    shot(w, "wizard_page1_empty");
    // Page 1 without a name stays.
    forward(w);
    EXPECT_EQ(w->nSeite, 1);
    ASSERT_TRUE(addThroughDialog(w, "Ordner"));
    dynamic_cast<gui::XbpCheckbox*>(at(w, 1, 6))->setData(false);
    shot(w, "wizard_page1");
    forward(w);
    ASSERT_EQ(w->nSeite, 2);
    EXPECT_EQ(caption(w->oDlg->BtnCancel), llr("IC_ZURUECK_TN"));

    // The enabling chain: field, operator, then value and the next link.
    EXPECT_FALSE(at(w, 2, 6)->isEnabled());
    choose(combo(w, 2, 5), llr("Z4GI0E"));
    EXPECT_TRUE(at(w, 2, 6)->isEnabled());
    EXPECT_FALSE(at(w, 2, 7)->isEnabled());
    choose(combo(w, 2, 6), llr("Z4GI03"));
    EXPECT_TRUE(at(w, 2, 7)->isEnabled());
    EXPECT_TRUE(at(w, 2, 8)->isEnabled());
    EXPECT_FALSE(at(w, 2, 9)->isEnabled());
    // Row 8, the last: its operator enables only its value field.
    {
        gui::XbpWindow* op8 = at(w, 2, 34);
        op8->enable();
        choose(combo(w, 2, 34), llr("Z4GI01"));
        EXPECT_TRUE(at(w, 2, 35)->isEnabled());
        EXPECT_EQ(w->aSeiten[1]->childList().size(), 35u);
        choose(combo(w, 2, 34), " ");
        EXPECT_FALSE(at(w, 2, 35)->isEnabled());
        op8->disable();
    }
    // Row 2 with a bad value: reported with its number among the taken rows.
    choose(combo(w, 2, 8), llr("Z4GI0C"));
    choose(combo(w, 2, 9), llr("Z4GI0J"));
    choose(combo(w, 2, 10), llr("Z4GI01"));
    dynamic_cast<gui::XbpSLE*>(at(w, 2, 11))->setData(Value("kein Datum"));
    dynamic_cast<gui::XbpSLE*>(at(w, 2, 7))->setData(Value("100"));
    {
        Boxes boxes;
        forward(w);
        EXPECT_EQ(w->nSeite, 2);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_NE(boxes.seen[0].text.find(xb::cp850ToUtf8(llr("Z4GT0I") + " 2!")), std::string::npos)
            << boxes.seen[0].text;
    }
    shot(w, "wizard_page2");
    // Emptying the link disables the rest of the page; row 2 is then not taken.
    choose(combo(w, 2, 8), " ");
    EXPECT_FALSE(at(w, 2, 9)->isEnabled());
    forward(w);
    ASSERT_EQ(w->nSeite, 3);
    EXPECT_EQ(caption(w->oDlg->BtnOK), llr("IC_WEITER_TN"));
    // Copy mode 1 with 12 typed: still one label a subject, the summary says so.
    auto* box = w->aSeiten[2]->childList()[0];
    auto* copies = dynamic_cast<gui::XbpSLE*>(box->childList()[2]);
    copies->setData(Value("12"));
    forward(w);
    ASSERT_EQ(w->nSeite, 4);
    EXPECT_EQ(caption(w->oDlg->BtnOK), llr("IC_DRUCKEN_TN"));
    auto* summary = dynamic_cast<gui::XbpMLE*>(w->aSeiten[3]->childList()[0]);
    EXPECT_NE(summary->editBuffer().find(llr("Z4GT0L") + ": " + llr("Z4GT0M")), std::string::npos);
    EXPECT_EQ(w->oDlg->oEtikett.nKopien, 12);
    // Esc goes back a page.
    PEA_TA(w->oDlg, gui::xbeK_ESC);
    pumpUntil([] { return false; }, 60);
    ASSERT_EQ(w->nSeite, 3);
    EXPECT_FALSE(copies->isEnabled());
    QTest::mouseClick(box->childList()[1]->widget(), Qt::LeftButton);
    pumpUntil([] { return false; }, 60);
    EXPECT_TRUE(copies->isEnabled());
    copies->setData(Value("2"));
    shot(w, "wizard_page3");
    forward(w);
    ASSERT_EQ(w->nSeite, 4);
    EXPECT_NE(summary->editBuffer().find(llr("Z4GA0O") + " 2 " + llr("Z4GB0O")), std::string::npos)
        << summary->editBuffer();
    shot(w, "wizard_page4");

    // Print without preview: the wizard closes; subjects over 100 in name order, twice each, with their leader.
    Robot robot(pdfDir);
    forward(w);
    ASSERT_TRUE(pumpUntil([] { return shownLabelWizard() == nullptr; }));
    ASSERT_EQ(robot.pdfs.size(), 1u);
    const std::string text = pdfText(robot.pdfs[0]);
    auto count = [&](const std::string& s) {
        int n = 0;
        for (size_t p = text.find(s); p != std::string::npos; p = text.find(s, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Werkhalle"), 2) << text;
    EXPECT_EQ(count("Dach"), 2) << text;
    EXPECT_EQ(count("Bad \"Ost\""), 2) << text;
    EXPECT_EQ(count("Archiv"), 0) << text;
    EXPECT_LT(text.find("Bad"), text.find("Dach"));
    EXPECT_LT(text.rfind("Dach"), text.find("Werkhalle"));
    EXPECT_EQ(count("Berger Eva"), 4) << text;
    EXPECT_EQ(count("Moser Eva"), 2) << text;
    // The template and the choice come back at the next opening.
    Value nr, prv;
    xb::getPublic("uZ_nPRET", nr);
    xb::getPublic("uZ_lPEAVor", prv);
    EXPECT_EQ(nr.num(), 1);
    EXPECT_FALSE(prv.logical());
    w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(templateBox(w)->editBuffer(), "Ordner");
    EXPECT_FALSE(dynamic_cast<gui::XbpCheckbox*>(at(w, 1, 6))->isChecked());
    // With the preview checked the wizard stays on page 4 after printing.
    dynamic_cast<gui::XbpCheckbox*>(at(w, 1, 6))->setData(true);
    for (int i = 0; i < 3; ++i) forward(w);
    ASSERT_EQ(w->nSeite, 4);
    // The robot of the first print answers the windows of this one.
    const size_t before = robot.windows.size();
    auto previewed = [&] {
        return std::find(robot.windows.begin() + long(before), robot.windows.end(), "llPreview") != robot.windows.end();
    };
    forward(w);
    pumpUntil([&] { return previewed() && !QApplication::activeModalWidget(); }, 4000);
    EXPECT_TRUE(previewed());
    ASSERT_EQ(shownLabelWizard(), w);
    EXPECT_EQ(w->nSeite, 4);
    for (int i = 0; i < 3; ++i) {
        PEA_TA(w->oDlg, gui::xbeK_ESC);
        pumpUntil([] { return false; }, 40);
    }
    ASSERT_EQ(w->nSeite, 1);
    // Esc on page 1 closes.
    PEA_TA(w->oDlg, gui::xbeK_ESC);
    EXPECT_TRUE(pumpUntil([] { return shownLabelWizard() == nullptr; }));
}

TEST_F(WizardTest, AFailingOpenLeavesNoTableOpen) {
    // A subject table that is no table: the store and the users open first.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("QVD", 0) == 0 && e.path().extension() == ".DBF")
            spit(e.path().string(), "not a table");
    const int before = dbe::SELECT();
    Boxes boxes;
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(dbe::SELECT("EUD"), 0);
    EXPECT_EQ(dbe::SELECT("IN"), 0);
    EXPECT_EQ(dbe::SELECT(), before);
}

}  // namespace
}  // namespace pyx::test
