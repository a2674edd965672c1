// The common parameter dialog on the offscreen platform: which rows a
// parameter array asks for and where they stand, the dates within bounds or
// by the booking-date permission, the user row with and without the search,
// the check box of 19-element arrays, and the write-back on OK only.
#include "users/paramdlg.h"

#include "app/bookingdates.h"
#include "app/entries.h"
#include "dialog_env.h"
#include "platform/gui/handles.h"
#include "support/guitest.h"
#include "tables/period.h"
#include "ui/modalloop.h"
#include "users/register.h"
#include "users/usersearch.h"

namespace pyx::test {
namespace {

using users::UsrPrjDatDlg;

// Drives the parameter dialog through users::UPDDlg, or through its registered name, with a fixed
// today of 12 June 2024. A test builds a parameter array, and a modal hook queues steps that type,
// press buttons and note what the dialog shows while its modal loop runs. After the call returns,
// the test checks the result and the array, which the dialog changes in place on OK. The fixture
// supplies the period, the public variables, both tables and the owner window.
class FixedDay : public xb::Clock {
public:
    double secondsSinceMidnight() override { return 10 * 3600; }
    xb::Date today() override { return xb::makeDate(2024, 6, 12); }
    void sleepHundredths(int) override {}
};

xb::Date ymd(int y, int m, int d) { return xb::makeDate(y, m, d); }

// SetUp calls the base class first and TearDown calls it last, so the additions here live inside
// the base environment. The user table is opened by openUsers, the subject table is created for
// 2024 with two rows.
class ParamDialog : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        xb::setClock(&clock);
        xz_ARZR = 1;
        PeriName = "2024";
        PeriADat = ymd(2024, 1, 1);
        PeriEDat = ymd(2024, 12, 31);
        AktPeri = true;
        xb::declarePublic("xz_RAeTge", xb::Value(8));
        xb::declarePublic("xz_RAeTgeMo", xb::Value(0));
        xb::declarePublic("u_USuTyp", xb::Value(3));
        xb::declarePublic("u_USuInh", xb::Value(""));
        xb::declarePublic("u_USuIgnInakt", xb::Value(true));
        xb::declarePublic("u_ID", xb::Value("    "));
        writeGroups({{1, "Alle"}});
        ud = openUsers();
        int area = AREA_DEFAULT;
        ASSERT_GT(BZ_USE(true, {.cBase = "2024", .lCreate = true, .nArea = &area}), 0);
        bz = area;
        for (const char* name : {"Montage", "Wartung"}) {
            dbe::DBAPPEND();
            dbe::fieldPut("BEZ", xb::Value(name));
        }
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        owner = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 100},
                                                 gui::Size{640, 480});
        // The parameter arrays built here have an empty title element; the dialog then shows this
        // title instead.
        owner->setTitle("Besitzer");
        owner->create();
    }
    void TearDown() override {
        // The hooks go first because a test may leave one behind: the user search test sets a hook
        // that refers to its own local step queue and does not remove it.
        setModalHook<users::UsrPrjDatDlg>({});
        setModalHook<users::UDSuchDlg>({});
        owner.reset();
        // The clock is a member of the fixture and ends with it, so it must not stay installed.
        xb::setClock(nullptr);
        SelectionTest::TearDown();
    }
    // {user mode, text, crit, subject mode, text, crit, date mode, from, to, low, high, title, head, sub,
    //  cancel, ok} and, with a check box, {mode, caption, value}.
    static xb::Value params(int userMode, int subjectMode, int dateMode, xb::Date from, xb::Date to,
                            xb::Value low, xb::Value high, bool check = false) {
        xb::Array a = {xb::Value(userMode),    xb::Value("Maier Anna"),  xb::Value("ID=='ABCD'"),
                       xb::Value(subjectMode), xb::Value("*"),           xb::Value(".t."),
                       xb::Value(dateMode),    xb::Value(from),          xb::Value(to),
                       low,                    high,                     xb::Value(""),
                       xb::Value("Zeitraum"),  xb::Value(xb::T("Bitte den Zeitraum wählen")),
                       xb::Value(""),          xb::Value("")};
        if (check) {
            a.push_back(xb::Value(1));
            a.push_back(xb::Value("Feiertage buchen"));
            a.push_back(xb::Value(true));
        }
        return xb::Value::array(std::move(a));
    }
    // Opens the dialog, plays the script and returns the dialog's result. A Cancel press is queued
    // behind the script, so a dialog that refused OK, or whose script pressed nothing, still
    // closes and gives false.
    bool run(const xb::Value& a, std::function<void(UsrPrjDatDlg&, Steps&)> script, const xb::Value& texts = {},
             const xb::Value& picture = {}) {
        setModalHook<users::UsrPrjDatDlg>([&](UsrPrjDatDlg& d) {
            script(d, steps);
            steps.then([&d] { press(d.BtnCancel); });
            steps.start();
        });
        const bool r = users::UPDDlg(owner.get(), ud, bz, a, texts, false, false, picture);
        setModalHook<users::UsrPrjDatDlg>({});
        // After an accepted OK the Cancel step may still be waiting, and it holds a reference to a
        // dialog that has ended.
        steps.clear();
        gui::test::discard();
        return r;
    }
    // Sets the field by text instead of key strokes, in the form that dtoc writes.
    void typeDate(DTpSLE* f, xb::Date d) {
        f->setData(xb::Value(xb::dtoc(d)));
        f->getData();
    }
    // Type counts as well as value, so a date that came back as text is a change. Both values must
    // hold arrays.
    static bool sameArray(const xb::Value& a, const xb::Value& b) {
        if (a.arr()->size() != b.arr()->size()) return false;
        for (size_t i = 0; i < a.arr()->size(); ++i)
            if (!xb::valuesEqual((*a.arr())[i], (*b.arr())[i], true) || (*a.arr())[i].type() != (*b.arr())[i].type())
                return false;
        return true;
    }
    // Builds a separate array. Values that are merely copied share one array, and the dialog
    // writes into it even through a const reference, so a plain copy would change along with the
    // original.
    static xb::Value copy(const xb::Value& a) { return xb::Value::array(*a.arr()); }

    FixedDay clock;
    int ud = 0, bz = 0;
    std::unique_ptr<gui::XbpDialog> owner;
    Steps steps;
};

TEST_F(ParamDialog, SixteenElementsShowNoCheckBoxNineteenDo) {
    const xb::Value a16 = params(1, 0, 2, ymd(2024, 6, 3), ymd(2024, 6, 7), xb::Value(ymd(2024, 1, 1)),
                                 xb::Value(ymd(2024, 12, 31)));
    // Starts as true so that a script that never ran fails the check instead of passing it.
    bool created = true;
    EXPECT_TRUE(run(a16, [&](UsrPrjDatDlg& d, Steps& s) {
        s.then([&] {
            created = d.ChkBox->widget() != nullptr;
            press(d.BtnOK);
        });
    }));
    EXPECT_FALSE(created);
    EXPECT_EQ(a16.arr()->size(), 16u);

    const xb::Value a19 = params(1, 0, 2, ymd(2024, 6, 3), ymd(2024, 6, 7), xb::Value(ymd(2024, 1, 1)),
                                 xb::Value(ymd(2024, 12, 31)), true);
    std::string caption;
    EXPECT_TRUE(run(a19, [&](UsrPrjDatDlg& d, Steps& s) {
        s.then([&] {
            caption = d.ChkBox->caption.str();
            EXPECT_TRUE(d.ChkBox->isChecked());
            // The point near the left edge aims at the box itself; without it QTest clicks the
            // middle of the widget, which can lie beyond the part that reacts.
            QTest::mouseClick(d.ChkBox->widget(), Qt::LeftButton, {}, QPoint(6, 11));
        }).then([&] { press(d.BtnOK); });
    }));
    EXPECT_EQ(caption, "Feiertage buchen");
    // The value went in as true, one click turned it off, and OK wrote it to the last of the 19
    // elements.
    EXPECT_FALSE((*a19.arr())[18].logical());
}

// The first case touches both bounds and the second is a single day; both pass. The refused ones
// each break one rule: from below the lower bound, to above the upper bound, and from later than
// to.
TEST_F(ParamDialog, BoundsAreInclusiveAndAWrongPeriodKeepsTheDialogOpen) {
    const xb::Value low(ymd(2024, 1, 1)), high(ymd(2024, 12, 31));
    struct Case {
        xb::Date from, to;
        bool accepted;
    } cases[] = {
        {ymd(2024, 1, 1), ymd(2024, 12, 31), true},
        {ymd(2024, 5, 5), ymd(2024, 5, 5), true},
        {ymd(2023, 12, 31), ymd(2024, 1, 5), false},
        {ymd(2024, 12, 1), ymd(2025, 1, 1), false},
        {ymd(2024, 6, 7), ymd(2024, 6, 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xb::dtoc(c.from) + " - " + xb::dtoc(c.to));
        // Each case gets a new array, because an accepted period is written into it.
        const xb::Value a = params(1, 0, 2, ymd(2024, 6, 3), ymd(2024, 6, 7), low, high);
        const xb::Value before = copy(a);
        // Declared inside the loop, so messages from an earlier case do not count for this one.
        Boxes boxes;
        // Set in a separate step after the OK press. With a refused period that step finds the
        // dialog still visible, and the Cancel queued by run then ends it.
        bool stillOpen = false;
        const bool r = run(a, [&](UsrPrjDatDlg& d, Steps& s) {
            s.then([&] {
                typeDate(d.vDt, c.from);
                typeDate(d.bDt, c.to);
                press(d.BtnOK);
            }).then([&] { stillOpen = d.isVisible(); });
        });
        EXPECT_EQ(r, c.accepted);
        if (c.accepted) {
            EXPECT_EQ((*a.arr())[7].date(), c.from);
            EXPECT_EQ((*a.arr())[8].date(), c.to);
            EXPECT_TRUE(boxes.texts.empty());
        } else {
            EXPECT_TRUE(stillOpen);
            EXPECT_TRUE(sameArray(a, before));  // cancelled afterwards: untouched
            ASSERT_FALSE(boxes.texts.empty());
            EXPECT_EQ(boxes.texts.back(), llr("DATUNKORR_I"));
        }
    }
}

// With two empty dates as bounds the limits no longer decide. Of the three days only 12 June, the
// fixed today, passes; the day before and the day after are both refused.
TEST_F(ParamDialog, WithoutBoundsTheBookingDatePermissionDecides) {
    seeOnlyEmployerTwo();  // right 11 at level 0: no day before today
    onUser("ABCD");
    for (auto [day, ok] : {std::pair{ymd(2024, 6, 12), true}, std::pair{ymd(2024, 6, 11), false},
                           std::pair{ymd(2024, 6, 13), false}}) {
        SCOPED_TRACE(xb::dtoc(day));
        const xb::Value a = params(1, 0, 1, ymd(2024, 6, 12), {}, xb::Value(xb::Date{}), xb::Value(xb::Date{}));
        Boxes boxes;
        const bool r = run(a, [&](UsrPrjDatDlg& d, Steps& s) {
            s.then([&] {
                typeDate(d.vDt, day);
                press(d.BtnOK);
            });
        });
        EXPECT_EQ(r, ok);
        if (!ok) {
            ASSERT_GE(boxes.texts.size(), 2u);  // the permission's own message, then the dialog's
            EXPECT_EQ(boxes.texts.back(), llr("DATUNKORR_I"));
        }
    }
}

// Opens the dialog once with all rows and once with only the dates, and compares positions.
// Neither script presses a button, so the Cancel queued by run closes both and the results are not
// looked at.
TEST_F(ParamDialog, RowsArePackedUnderTheTitleBand) {
    const xb::Value full = params(2, 1, 2, ymd(2024, 6, 3), ymd(2024, 6, 7), xb::Value(ymd(2024, 1, 1)),
                                  xb::Value(ymd(2024, 12, 31)), true);
    const xb::Value texts = xb::Value::array({xb::Value("Mitarbeiter"), xb::Value("Betreff"), xb::Value("Zeitraum"),
                                              xb::Value("Mitarbeiterauswahl"), xb::Value("Betreff suchen")});
    Boxes boxes;
    int userY = 0, fullDateY = 0, dateOnlyY = 0, top = 0;
    gui::Point ok, cancel;
    gui::Size fullSize, dateSize;
    run(
        full,
        [&](UsrPrjDatDlg& d, Steps& s) {
            s.then([&] {
                userY = d.UsrFn->currentPos().y;
                fullDateY = d.DatFN->currentPos().y;
                top = d.free().second;
                ok = d.BtnOK->currentPos();
                cancel = d.BtnCancel->currentPos();
                fullSize = d.currentSize();
                // The dialog adds the colon to the caption passed in.
                EXPECT_EQ(d.UsrFn->caption.str(), "Mitarbeiter:");
                EXPECT_EQ(d.getTitle(), "Besitzer");
                shoot(&d, "users_param_dialog_full");
            });
        },
        texts, xb::Value(130));
    const xb::Value dates = params(0, 0, 2, ymd(2024, 6, 3), ymd(2024, 6, 7), xb::Value(ymd(2024, 1, 1)),
                                   xb::Value(ymd(2024, 12, 31)));
    // Both start as true, so the later checks for false also prove that the script ran.
    bool userMade = true, subjectMade = true;
    run(
        dates,
        [&](UsrPrjDatDlg& d, Steps& s) {
            s.then([&] {
                dateOnlyY = d.DatFN->currentPos().y;
                userMade = d.UsrFn->widget() != nullptr;
                subjectMade = d.PrjFN->widget() != nullptr;
                dateSize = d.currentSize();
                shoot(&d, "users_param_dialog_dates");
            });
        },
        {}, xb::Value(135));
    // Positions count upwards from the bottom edge, so a lower row has a smaller y. With top at
    // 300 the user row stands at 270 and the date row at 218 below user and subject; alone, the
    // date row moves up 44 to 262.
    EXPECT_EQ(userY, top - 30);
    EXPECT_EQ(fullDateY, userY - 52);
    EXPECT_EQ(dateOnlyY, userY - 8);
    EXPECT_FALSE(userMade);
    EXPECT_FALSE(subjectMade);
    EXPECT_LT(ok.x, cancel.x);  // OK left of Cancel
    // The window keeps its size whatever rows it shows, which is why the top measured in the first
    // dialog also serves for the second.
    EXPECT_EQ(fullSize, dateSize);
}

TEST_F(ParamDialog, CancelLeavesTheArrayOKWritesItBack) {
    const xb::Value a = params(1, 0, 1, ymd(2024, 6, 3), ymd(2024, 6, 7), xb::Value(ymd(2024, 1, 1)),
                               xb::Value(ymd(2024, 12, 31)));
    const xb::Value before = copy(a);
    bool noSearch = false;
    EXPECT_FALSE(run(a, [&](UsrPrjDatDlg& d, Steps& s) {
        s.then([&] {
            noSearch = d.UsrBtn->widget() == nullptr;  // mode 1: the user cannot be changed
            typeDate(d.vDt, ymd(2024, 2, 2));
            // Escape has to act like Cancel: the date typed just before must not reach the array.
            postKey(d.vDt, gui::xbeK_ESC);
        });
    }));
    EXPECT_TRUE(noSearch);
    EXPECT_TRUE(sameArray(a, before));
    // The same array goes in again, so this run starts from the values the cancelled one left
    // alone.
    EXPECT_TRUE(run(a, [&](UsrPrjDatDlg& d, Steps& s) {
        s.then([&] {
            typeDate(d.vDt, ymd(2024, 2, 2));
            press(d.BtnOK);
        });
    }));
    EXPECT_EQ((*a.arr())[0].num(), 1);
    EXPECT_EQ((*a.arr())[7].date(), ymd(2024, 2, 2));
    EXPECT_EQ((*a.arr())[8].date(), ymd(2024, 6, 7));  // one date: the to date unchanged
    EXPECT_EQ((*a.arr())[2].str(), "ID=='ABCD'");
}

// User mode 2 offers the search button. The array starts with all employees, whose criterion .t.
// is true for each record, and the search narrows it to one user.
TEST_F(ParamDialog, TheUserSearchSetsTheUserElements) {
    xb::Value a = params(2, 0, 0, {}, {}, xb::Value(ymd(2024, 1, 1)), xb::Value(ymd(2024, 12, 31)));
    (*a.arr())[1] = xb::Value(llr("IC_ALLEMA"));
    (*a.arr())[2] = xb::Value(".t.");
    // The search dialog opens on top of the first one while that one's steps are only partly done,
    // so it needs its own queue.
    Steps search;
    setModalHook<users::UDSuchDlg>([&](users::UDSuchDlg& sd) {
        search.then([&sd] {
            // Emptied first, so that the letters typed are not added to a text already in the
            // field.
            sd.SLESuchbegr->setData(xb::Value(""));
            QTest::keyClicks(sd.SLESuchbegr->widget(), "mai");
        })
            .then([&sd] { press(sd.BtnSuch); })
            .then([&sd] { press(sd.BtnOK); });
        search.start();
    });
    std::string shown;
    EXPECT_TRUE(run(a, [&](UsrPrjDatDlg& d, Steps& s) {
        s.then([&] { press(d.UsrBtn); }).then([&] {
            shown = d.UsrTxt->caption.str();
            press(d.BtnOK);
        });
    }));
    // Choosing one user turns mode 2 into 1 and fills criterion and text. The text has the form
    // name, number; the label on the dialog puts a blank before it, the array does not.
    EXPECT_EQ((*a.arr())[0].num(), 1);
    EXPECT_EQ((*a.arr())[2].str(), "ID == \"ABCD\"");
    EXPECT_EQ((*a.arr())[1].str(), "Maier Anna, 101");
    EXPECT_EQ(shown, " Maier Anna, 101");
}

TEST_F(ParamDialog, ThePeriodChangeReachesTheDialogByName) {
    // The defaults are registered first, so that the folder's own entries are the ones that stand
    // afterwards.
    app::registerDefaultEntries();
    users::registerFolder();
    common::registerLanguageFunctions();  // the period's texts are read by name
    xb::Value params = periodChangeParams(ymd(2024, 3, 1));
    std::string picture, dateLabel;
    bool userRow = true;
    // The hook is set by hand because run calls UPDDlg directly. No Cancel is queued here, so OK
    // must be accepted for the call to return.
    setModalHook<users::UsrPrjDatDlg>([&](UsrPrjDatDlg& d) {
        steps.then([&d, &picture, &dateLabel, &userRow, this] {
            picture = xb::toText(d.Bild->caption);
            dateLabel = d.DatFN->caption.str();
            userRow = d.UsrFn->widget() != nullptr;
            // This day lies outside the open period of 2024 and must still be accepted, since a
            // period change may lead into another year.
            typeDate(d.vDt, ymd(2023, 5, 2));
            press(d.BtnOK);
        });
        steps.start();
    });
    // The arguments keep the order of users::UPDDlg, here with 0 as the subject area and 135 as
    // the picture. The call holds a copy of params, but both share one array, so the new date can
    // be read from params afterwards.
    app::EntryCall c{{gui::windowValue(owner.get()), xb::Value(ud), xb::Value(0), params, periodChangeCaptions(),
                      xb::Value(true), xb::Value(), xb::Value(135)},
                     owner.get(),
                     nullptr};
    EXPECT_TRUE(app::callEntry("UPDDlg", c).logical());
    setModalHook<users::UsrPrjDatDlg>({});
    steps.clear();
    gui::test::discard();
    EXPECT_EQ((*params.arr())[7].date(), ymd(2023, 5, 2));
    EXPECT_EQ(picture, "135");
    EXPECT_EQ(dateLabel, llr("IC_DATUM") + ":");
    EXPECT_FALSE(userRow);
}

}  // namespace
}  // namespace pyx::test
