// A week of timesheet lines in the whole program, as a new user enters it:
// SUPV logs in, opens the timesheet from the menu and enters Monday to
// Friday, each day through the entry dialog (Insert) with a lunch break; a
// booking already stands on Wednesday afternoon. Ctrl+S writes nine lines
// and keeps the tenth with the warning; it is corrected and saved, and the
// window closes. The rate changes on the Wednesday. Then, in the window
// opened again, "*" makes the next Monday's lines from the working-time
// model around the booking of that morning, and they are saved too. ZE read
// back holds exactly these bookings.
#include <cstdlib>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "timesheets/timesheetform.h"
#include "timesheets/timesheetwin.h"
#include "ui/datesle.h"
#include "ui/vykbrowse.h"
#include "users/paramdlg.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;

// The supervisor's rate up to Tuesday and his rate from Wednesday on. SetUp stores both, and the
// expected bookings are built from the same constants.
constexpr double kRateBefore = 40.0, kRateFrom = 45.5;

// SetUp writes the subject, rates, working-time model and earlier bookings straight into the
// tables, the program then works on them, and stored() reads the bookings back in their packed
// form. The test compares these with strings made by booking(), so it checks the stored bytes and
// not just the times.
class TimesheetWeek : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_stzweek");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        year = xb::civil(xb::today()).year;
        // The first week of March of this year, whatever today is.
        mon = xb::makeDate(year, 3, 2);
        while (xb::dateDow(mon) != 2) mon = xb::addDays(mon, 1);
        // Day 2 of the week is Monday. The search starts on 2 March and goes at most six days on,
        // so the Monday lies between 2 and 8 March and the next one no later than 15 March. All
        // days stay within one year and need the tables of that year alone.
        wed = xb::addDays(mon, 2);
        nextMon = xb::addDays(mon, 7);

        // Table functions look for their files under this global; it is cleared again at the end
        // of SetUp, before the program is started.
        c_DatP = data;
        exclusiv = false;
        xb::compile("1");
        records::registerPackFunctions();
        int bz = 0;
        ASSERT_GT(BZ_USE(true, {.cBase = std::to_string(year), .lCreate = true, .nArea = &bz}), 0);
        // BZI holds the packed form of the number in NR. The bookings carry the same code, so the
        // two fields have to be changed together.
        append({{"NR", xb::Value(1.0)}, {"BEZ", xb::Value("ENTWICKLUNG")}, {"BZI", xb::Value(CODBEZNR(1))},
                {"REIHUNG", xb::Value(1.0)}});
        // The supervisor's rates around the Wednesday and his model.
        int ud = 0;
        ASSERT_GT(UD_USE(true, {.nArea = &ud}), 0);
        dbe::ordSetFocus(1);
        ASSERT_TRUE(dbe::DBSEEK(xb::Value("SUPV")));
        // The table is open to others too, so the record has to be locked before its fields are
        // written.
        ASSERT_TRUE(dbe::RLOCK());
        // MK1 counts from the day in MK1ABD, MK2 before it. Monday and Tuesday are thus booked at
        // 40.0, Wednesday and later days at 45.5.
        dbe::fieldPut("MK2", xb::Value(kRateBefore));
        dbe::fieldPut("MK1", xb::Value(kRateFrom));
        dbe::fieldPut("MK1ABD", xb::Value(wed));
        // This number ties the user to the model; the model record and its two periods below have
        // to carry the same "001".
        dbe::fieldPut("MNR", xb::Value("001"));
        dbe::fieldPut("NR", xb::Value(1.0));  // the default subject of the model's lines
        DBCU();
        int mo = 0, mp = 0;
        ASSERT_GT(MO_USE(true, {.nArea = &mo}), 0);
        append({{"MNr", xb::Value("001")}, {"Modell", xb::Value("Vollzeit")}, {"MStT", xb::Value(1.0)}});
        ASSERT_GT(MP_USE(true, {.nArea = &mp}), 0);
        // Five working days. The lines made from this period begin at KBis, 08:00, and end at
        // GVon, 16:30, with the break from 12:00 to 12:30 left out, which gives 08:00-12:00 and
        // 12:30-16:30 on a day without bookings.
        append({{"MNR", xb::Value("001")}, {"MPeri", xb::Value("01")}, {"MPTage", xb::Value(5.0)},
                {"KVon", xb::Value("07:30")}, {"KBis", xb::Value("08:00")}, {"GVon", xb::Value("16:30")},
                {"P1Von", xb::Value("12:00")}, {"P1Bis", xb::Value("12:30")}});
        // Two days without times complete the week of seven.
        append({{"MNR", xb::Value("001")}, {"MPeri", xb::Value("02")}, {"MPTage", xb::Value(2.0)}});
        // Wednesday afternoon and the next Monday morning are booked already.
        int ze = 0;
        ASSERT_GT(ZE_USE(true, {.cBase = std::to_string(year), .lCreate = true, .nArea = &ze}), 0);
        // The Wednesday booking lies inside the entered 12:30-16:30 and holds that line back at
        // the first save. The Monday one lies inside the model's morning and splits it into
        // 08:00-10:00 and 11:00-12:00.
        for (auto [day, from, to] : {std::tuple{wed, "14:00", "15:00"}, std::tuple{nextMon, "10:00", "11:00"}}) {
            ASSERT_TRUE(ERZEUGZE(0));
            ASSERT_TRUE(ZE_WRREC(true, {xb::Value(UCod(1)), xb::Value(day), xb::Value(from), xb::Value(to),
                                        xb::Value(1.0)}));
            dbe::DBCOMMIT();
            dbe::DBUNLOCK();
        }
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    // Fields go to the table selected at the moment, so a call has to follow the opening of its
    // own table directly. A failed assertion in here leaves this helper, not SetUp, but it still
    // marks the test as failed.
    static void append(std::initializer_list<std::pair<const char*, xb::Value>> fields) {
        ASSERT_TRUE(ADD_REC(1));
        for (const auto& [n, v] : fields) dbe::fieldPut(n, v);
        DBCU();
    }
    // Every booking of user 1 as its three packed fields, by day and start.
    std::map<std::string, std::string> stored() {
        c_DatP = data;
        std::map<std::string, std::string> out;
        int area = 0;
        EXPECT_GT(ZE_USE(true, {.cBase = std::to_string(year), .nArea = &area}), 0);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) {
            const std::string a = dbe::fieldGet("A").str();
            // The first three characters of A are the user code; deleted records and bookings of
            // other users are passed over.
            if (dbe::Deleted() || a.substr(0, 3) != UCod(1)) continue;
            // After the user code, A holds four characters for the day and two for the start.
            // Unpacked they make a readable key such as "20250303 08:00", which sorts by day and
            // then by time. Day and start have to identify a booking, since a second one with the
            // same pair would replace the first in the map.
            out[xb::dtos(DDEC(a.substr(3, 4))) + " " + ZDEC(a.substr(7, 2))] =
                a + "|" + dbe::fieldGet("B").str() + "|" + dbe::fieldGet("D").str();
        }
        dbe::DBCLOSEALL();
        c_DatP.clear();
        return out;
    }
    // What a line of the timesheet writes for user 1 on subject 1.
    static std::pair<std::string, std::string> booking(xb::Date day, const char* from, const char* to,
                                                       double rate) {
        // The key has the same form as in stored(), and the value joins the fields A, B and D with
        // bars. The three blanks after the end time belong to B and must stay for the comparison
        // to match. The results of ZCOD are used unchecked, so from and to have to be valid times.
        return {xb::dtos(day) + " " + from, UCod(1) + DCOD(day) + *ZCOD(from) + "|" + CODBEZNR(1) + *ZCOD(to) +
                                                 "   |" + CODSSATZ(rate)};
    }
    std::string data;
    int year = 0;
    xb::Date mon, wed, nextMon;
};

QLineEdit* lineEditOf(gui::XbpWindow* f) {
    // A field may be a line edit itself or contain one. The result is null when there is neither,
    // or no widget at all.
    QWidget* w = f->widget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
    return w ? w->findChild<QLineEdit*>() : nullptr;
}

// The field gets the focus as the toolkit gives it, then the text typed over
// what it held.
void typeInto(gui::XbpWindow* f, const std::string& text) {
    gui::SetAppFocus(f);
    QLineEdit* e = lineEditOf(f);
    // Selecting everything first makes the typed text replace the old content. For an empty text
    // no key would be sent, so Backspace removes the selection instead. The field must have a line
    // edit, as e is used without a check.
    e->selectAll();
    if (text.empty())
        QTest::keyClick(e, Qt::Key_Backspace);
    else
        QTest::keyClicks(e, QString::fromStdString(text));
}

// With PYX_SHOTS set, a picture of the window into that directory.
void shot(gui::XbpWindow* w, const char* name) {
    const char* dir = std::getenv("PYX_SHOTS");
    if (!dir || !w || !w->widget()) return;
    // The whole top-level window is taken, with its frame of other controls, not just the widget
    // passed in.
    w->widget()->window()->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

TEST_F(TimesheetWeek, AWeekEnteredSavedCorrectedAndTheNextMondayFromTheModel) {
    const test::ChildResult r = test::runChild([&](int fd) {
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        auto openWindow = [d](const char* what) {
            d->add(std::string("menu ") + what, [] {
                // Besides the login, this waits until no timesheet is shown and no message is
                // open, because the window is opened twice and the second call must not find the
                // first one.
                if (!c_Logged || WindowDriver::loginDialog() || WindowDriver::messageBox() || shownTimesheet())
                    return false;
                return test::triggerMenu("ZE01MP07_I");
            });
            d->add(std::string("window ") + what, [] {
                StundenZettel* w = shownTimesheet();
                return w && w->isVisible();
            });
        };
        // A key on the list, posted: what it opens runs a loop of its own.
        auto listKey = [](int nKey) {
            return [nKey] {
                StundenZettel* w = shownTimesheet();
                // A key is posted only when the list can take it: the window is there, and neither
                // the entry dialog nor a message stands in front of it.
                if (!w || shownTimesheetEntry() || WindowDriver::messageBox()) return false;
                gui::SetAppFocus(w->oBrowse);
                gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(double(nKey)), {}, w->oBrowse);
                return true;
            };
        };
        auto dialogUp = WindowDriver::activated(shownTimesheetEntry);
        // The entry of one span (break optional), field by field, and OK.
        auto enter = [&](const std::string& name, xb::Date day, const char* from, const char* to, const char* pFrom,
                         const char* pTo) {
            d->add(name + " dialog", dialogUp);
            // An empty day leaves the date as the dialog shows it, which the correction of the
            // Wednesday line uses.
            if (!day.empty())
                d->add(name + " date", [day] {
                    typeInto(shownTimesheetEntry()->Dt, xb::dtoc(day));
                    return true;
                });
            // The steps run later and keep just the pointer to the text. The callers pass string
            // literals, which last as long as the program; a temporary string would be gone by
            // then.
            d->add(name + " from", [from] {
                typeInto(shownTimesheetEntry()->vonZ, from);
                return true;
            });
            d->add(name + " to", [to] {
                typeInto(shownTimesheetEntry()->bisZ, to);
                return true;
            });
            // Start and end of the break go together: without a start, neither field is touched.
            if (*pFrom) {
                d->add(name + " break from", [pFrom] {
                    typeInto(shownTimesheetEntry()->PvonZ, pFrom);
                    return true;
                });
                d->add(name + " break to", [pTo] {
                    typeInto(shownTimesheetEntry()->PbisZ, pTo);
                    return true;
                });
            }
            d->add(name + " subject", [] {
                StdZettBe* e = shownTimesheetEntry();
                // The focus moves to the subject first, so the time field typed into before is
                // left in the usual way.
                gui::SetAppFocus(e->Betreff);
                e->Betreff->setData(xb::Value("ENTWICKLUNG"));
                return true;
            });
            d->add(name + " ok", [] {
                StdZettBe* e = shownTimesheetEntry();
                gui::SetAppFocus(e->BtnOK);
                QTest::mouseClick(static_cast<QPushButton*>(e->BtnOK->widget()), Qt::LeftButton);
                return true;
            });
            d->add(name + " taken", [d, name] {
                // The row count is read after the dialog has closed, when the new lines are in the
                // list; an open message box also holds the step back.
                if (shownTimesheetEntry() || WindowDriver::messageBox()) return false;
                d->report(name + " rows " + std::to_string(shownTimesheet()->liste.count()));
                return true;
            });
        };
        auto answerBox = [d](const char* what) {
            return [d, what] {
                QMessageBox* box = WindowDriver::messageBox();
                if (!box) return false;
                // The text of the box is reported before it is answered, because the box is gone
                // after the click.
                d->report(std::string(what) + " " + xb::utf8ToCp850(box->text().toStdString()));
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
                return true;
            };
        };
        auto windowClosed = [d](const char* what) {
            return [d, what] {
                if (shownTimesheet() || WindowDriver::messageBox()) return false;
                d->report(std::string(what) + " closed");
                return true;
            };
        };

        openWindow("week");
        const char* days[] = {"monday", "tuesday", "wednesday", "thursday", "friday"};
        for (int k = 0; k < 5; ++k) {
            d->add(std::string(days[k]) + " insert", listKey(gui::xbeK_INS));
            // The break divides a day into two lines, 08:00-12:00 and 12:30-16:30, so the list
            // grows by two a day from 2 rows on Monday to 10 on Friday.
            enter(days[k], xb::addDays(mon, k), "08:00", "16:30", "12:00", "12:30");
        }
        d->add("week shot", [] {
            shot(shownTimesheet(), "timesheet_week");
            return true;
        });
        // Nine of the ten lines are written. Wednesday 12:30-16:30 runs across the booking of
        // 14:00-15:00 and stays in the list.
        d->add("save", listKey(gui::xbeK_CTRL_S));
        d->add("warning", answerBox("warning"));
        d->add("left", [d] {
            if (WindowDriver::messageBox()) return false;
            // The written lines have left the list, so the first line is the one held back; its
            // day and times are reported to show that it is the right one.
            const TimesheetLine& l = shownTimesheet()->liste.lines.front();
            d->report("left " + std::to_string(shownTimesheet()->liste.count()) + " " + xb::dtos(l.date()) + " " +
                      l.from + "-" + l.to);
            return true;
        });
        d->add("enter", [] {
            StundenZettel* w = shownTimesheet();
            // Selecting the row opens a dialog with a loop of its own, so the call is put off
            // until this step has returned. The timer is bound to the list's widget and does not
            // fire if that is destroyed first.
            QTimer::singleShot(0, w->oBrowse->widget(), [w] { w->oBrowse->itemSelected({}, {}, w->oBrowse); });
            return true;
        });
        // Date and break are passed empty and stay untouched. The new end of 14:00 is the start of
        // the earlier booking, so nothing overlaps any more.
        enter("corrected", {}, "12:30", "14:00", "", "");
        d->add("save again", listKey(gui::xbeK_CTRL_S));
        d->add("saved", answerBox("saved"));
        // With no line left after the save the window closes by itself; the step waits for that,
        // as the window is opened anew next.
        d->add("week closed", windowClosed("week"));

        openWindow("model");
        d->add("star", listKey('*'));
        // A member cannot be captured by its name alone, so the date is copied into the step under
        // the same name.
        d->add("parameters", [nextMon = nextMon] {
            auto* p = test::shown<users::UsrPrjDatDlg>();
            if (!p) return false;
            QWidget* win = p->widget()->window();
            win->activateWindow();
            // Activation is requested above but may take effect later. The step is tried again
            // until the window is active, since typing relies on the focus being there.
            if (!win->isActiveWindow()) return false;
            typeInto(p->vDt, xb::dtoc(nextMon));
            return true;
        });
        d->add("parameters to", [nextMon = nextMon] {
            auto* p = test::shown<users::UsrPrjDatDlg>();
            // The same date in both fields limits the generated lines to this one Monday.
            typeInto(p->bDt, xb::dtoc(nextMon));
            return true;
        });
        d->add("generate", [] {
            auto* p = test::shown<users::UsrPrjDatDlg>();
            gui::SetAppFocus(p->BtnOK);
            shot(p, "timesheet_model_parameters");
            auto* ok = static_cast<QPushButton*>(p->BtnOK->widget());
            // The click is put off so that the step ends before the dialog starts its work, which
            // may take over the event loop. The picture is taken before that, while the dialog
            // still stands.
            QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
            return true;
        });
        d->add("generated", [d] {
            StundenZettel* w = shownTimesheet();
            if (test::shown<users::UsrPrjDatDlg>() || WindowDriver::messageBox() || !w) return false;
            // The list starts with a row that is no real line; as long as that one is in front,
            // nothing has been generated yet.
            if (!w->liste.lines.front().isLine()) return false;
            std::string spans;
            // Day and times of the lines are strung together in list order, so the check at the
            // end covers their number and order too.
            for (const TimesheetLine& l : w->liste.lines) spans += " " + xb::dtos(l.date()) + " " + l.from + "-" + l.to;
            d->report("generated" + spans);
            shot(w, "timesheet_model_lines");
            return true;
        });
        d->add("save model lines", listKey(gui::xbeK_CTRL_S));
        d->add("model saved", answerBox("model saved"));
        d->add("model closed", windowClosed("model"));
        d->add("end", [] {
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    EXPECT_EQ(r.status, 0) << r.output;
    // Two lines for a day, added up: 2, 4, 6, 8 and 10.
    for (const char* day : {"monday rows 2", "tuesday rows 4", "wednesday rows 6", "thursday rows 8", "friday rows 10"})
        EXPECT_NE(r.output.find(day), std::string::npos) << day << "\n" << r.output;
    // The warning names the one line left of the ten.
    const size_t warning = r.output.find("warning ");
    ASSERT_NE(warning, std::string::npos) << r.output;
    // Cut down to the one reported line, so that the numbers looked for next cannot be found
    // elsewhere in the output.
    const std::string warned = r.output.substr(warning, r.output.find('\n', warning) - warning);
    EXPECT_NE(warned.find(" 1 "), std::string::npos) << warned;
    EXPECT_NE(warned.find(" (10) "), std::string::npos) << warned;
    EXPECT_NE(r.output.find("left 1 " + xb::dtos(wed) + " 12:30-16:30"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("corrected rows 1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("week closed"), std::string::npos) << r.output;
    const std::string nm = xb::dtos(nextMon);
    // The model's day of 08:00-16:30 without the break and without the booked 10:00-11:00 leaves
    // three spans. The newline at the end of the expected text makes sure that no fourth one
    // follows.
    EXPECT_NE(r.output.find("generated " + nm + " 08:00-10:00 " + nm + " 11:00-12:00 " + nm + " 12:30-16:30\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("model closed"), std::string::npos) << r.output;

    std::map<std::string, std::string> want;
    for (int k = 0; k < 5; ++k) {
        const xb::Date day = xb::addDays(mon, k);
        // The rate follows the day worked, not the day of entry: Monday and Tuesday get the old
        // one, Wednesday itself already the new one.
        const double rate = day < wed ? kRateBefore : kRateFrom;
        want.insert(booking(day, "08:00", "12:00", rate));
        // Wednesday ends at 14:00 as corrected. The five days give ten bookings, and the three of
        // the next Monday make thirteen.
        want.insert(booking(day, "12:30", day == wed ? "14:00" : "16:30", rate));
    }
    for (auto [from, to] : {std::pair{"08:00", "10:00"}, std::pair{"11:00", "12:00"}, std::pair{"12:30", "16:30"}})
        want.insert(booking(nextMon, from, to, kRateFrom));
    std::map<std::string, std::string> got = stored();
    // The two bookings that stood before, as they were written.
    ASSERT_EQ(got.count(xb::dtos(wed) + " 14:00"), 1u);
    ASSERT_EQ(got.count(xb::dtos(nextMon) + " 10:00"), 1u);
    // The seeded bookings were written without a rate given by the test, so they are checked for
    // their presence and taken out. What remains has to equal the expected map, so a missing
    // booking fails the test as well as an extra one.
    got.erase(xb::dtos(wed) + " 14:00");
    got.erase(xb::dtos(nextMon) + " 10:00");
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace pyx
