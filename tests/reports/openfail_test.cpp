// The week and month windows when a table of their set does not open: held
// exclusively by another process or damaged on disk.
#include <fstream>

#include "reports_env.h"

#include "platform/xbase/memvar.h"
#include "reports/monthwin.h"
#include "reports/weekwin.h"
#include "support/child_holder.h"
#include "tables/globals.h"

namespace pyx {
namespace {

using test::ymd;

// Makes one table of the report set unusable and checks that both report windows refuse to open,
// show one message and leave the caller's work area as it was. Each fault is combined with each
// window: the fault is set up, the window tried, the fault undone, and the same window tried
// again. That second, successful try shows that the fault alone caused the refusal.
class ReportOpenFails : public test::ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        clock.day = ymd(2024, 5, 15);
        xb::declarePublic("u_WoB_Pos", xb::Value::array({xb::Value(), xb::Value()}));
        xb::declarePublic("u_MoB_Pos", xb::Value::array({xb::Value(), xb::Value()}));
        book(7, ymd(2024, 5, 13), "08:00", "12:00", test::kProductive);
        // An exclusive open in another process fails while this one still has the file open, so no
        // area may stay behind.
        dbe::DBCLOSEALL();
    }
    // Aliases of the areas open now.
    static std::vector<std::string> openAliases() {
        std::vector<std::string> out;
        for (dbe::WorkArea* w : dbe::workspace().usedAreas()) out.push_back(w->alias());
        return out;
    }
};

TEST_F(ReportOpenFails, TheMessageShowsAndTheCallersAreaIsSelectedAgain) {
    // The file names carry the current period. Their existence is asserted first, since a fault on
    // a wrong name would leave the real table intact.
    const std::string se = dir + "QVB" + PeriName + ".DBF";
    const std::string ze = dir + "QVA" + PeriName + ".DBF";
    ASSERT_TRUE(std::filesystem::exists(se));
    ASSERT_TRUE(std::filesystem::exists(ze));
    struct Entry {
        const char* name;
        const char* title;
        std::function<bool()> open;  // true when a window came up
    };
    const std::vector<Entry> entries = {
        {"week", "WOBERICHT_FT",
         [] {
             reports::WOCHENBERICHT* w = reports::WochenBer("ANNA");
             // A window that came up is closed at once, so the entry leaves nothing on screen and
             // only reports whether it opened.
             if (w) w->close(xb::Value(), xb::Value(), w);
             return w != nullptr;
         }},
        {"month", "MOBERICHT_FT",
         [] {
             reports::MONATSBERICHT* w = reports::MonatsBer("ANNA");
             if (w) w->close(xb::Value(), xb::Value(), w);
             return w != nullptr;
         }},
    };
    struct Fault {
        const char* name;
        std::function<std::unique_ptr<test::ChildHolder>()> make;  // undone when the holder goes
    };
    const std::vector<Fault> faults = {
        {"appointments held exclusively by another process",
         [&] {
             auto h = std::make_unique<test::ChildHolder>([&] {
                 // The fifth argument turns sharing off, which makes this an exclusive open;
                 // NETERR tells whether it succeeded.
                 dbe::DBUSEAREA(true, "", se, "", false, false);
                 return !dbe::NETERR();
             });
             EXPECT_TRUE(h->ok());
             return h;
         }},
        {"bookings file damaged",
         [&] {
             // The good file is kept beside the damaged one and moved back after the try.
             std::filesystem::copy_file(ze, ze + ".keep", std::filesystem::copy_options::overwrite_existing);
             {
                 std::ofstream f(ze, std::ios::binary | std::ios::trunc);
                 f << "no table at all";
             }
             // No process has to hold anything for this fault, so the holder is null and the
             // repair is left to the loop.
             return std::unique_ptr<test::ChildHolder>();
         }},
    };
    for (const Fault& fault : faults) {
        for (const Entry& e : entries) {
            SCOPED_TRACE(std::string(e.name) + ", " + fault.name);
            // The caller works in an area of its own.
            ASSERT_GT(UD_USE(true), 0);
            // The number of the caller's area, which must be the selected one again after the
            // failed open.
            const int before = dbe::SELECT();
            ASSERT_EQ(dbe::ALIAS(), "UD");
            {
                // The holder lives only in this block; its end frees the table for the second try
                // below.
                auto holder = fault.make();
                test::Boxes boxes;
                EXPECT_FALSE(e.open()) << "no window over a table that did not open";
                ASSERT_EQ(boxes.seen.size(), 1u);
                EXPECT_EQ(boxes.seen[0].title.toStdString(), llr(e.title));
                // Only the start of the message is compared; the rest is left open.
                EXPECT_TRUE(boxes.seen[0].text.toStdString().starts_with("Die Datei konnte nicht"))
                    << boxes.seen[0].text.toStdString();
            }
            // Puts the good bookings file back over the damaged one. The exclusive fault makes no
            // such copy, so nothing happens then.
            if (std::filesystem::exists(ze + ".keep")) std::filesystem::rename(ze + ".keep", ze);
            EXPECT_EQ(dbe::SELECT(), before);
            // The full list is compared, so both a leftover report area and a lost UD would show.
            EXPECT_EQ(openAliases(), std::vector<std::string>{"UD"}) << "no area of the report set is left open";
            dbe::DBCLOSEALL();
            // Once the table is free again, the window opens.
            EXPECT_TRUE(e.open());
            gui::test::discard();
            dbe::DBCLOSEALL();
        }
    }
}

}  // namespace
}  // namespace pyx
