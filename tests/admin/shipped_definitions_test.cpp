// The imports of a new data directory run on the definitions the set-up tool
// stores with it, chosen in the main menu as a user does; a definition the
// store lacks is named in the box.
#include <unistd.h>

#include <ctime>
#include <fstream>

#include "admin/imports.h"
#include "app/mainmenu.h"
#include "dialogs/filenames.h"
#include "dialogs/filequestion.h"
#include "options_env.h"
#include "platform/gui/menu.h"
#include "print/filestore.h"
#include "records/pack.h"
#include "tables/catalogue.h"
#include "tables/store.h"

namespace pyx::admintest {
namespace {

class ShippedDefinitions : public OptionsDialogTest {
protected:
    void SetUp() override {
        OptionsDialogTest::SetUp();
        common::registerFileFunctions();  // FELD, as the program's start registers it
        // The set-up tool made the tables of the year it ran in.
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        PeriName = std::to_string(1900 + tm.tm_year);
        vSysZR = rightsWith({62, 63, 71});
        vUserZR = rightsWith({62, 63, 71});
        ASSERT_EQ(::getcwd(cwd, sizeof cwd), cwd);
        ASSERT_EQ(::chdir(dir.c_str()), 0);  // the program runs in its data directory
        setFileQuestion([this](const FileQuestion& q) {
            questions.push_back(q.text);
            return 1;
        });
    }
    void TearDown() override {
        setFileQuestion({});
        (void)::chdir(cwd);
        OptionsDialogTest::TearDown();
    }
    // Runs the main menu's entry of that text key.
    void choose(const std::string& key) {
        gui::XbpMenuBar* bar = gui::menuBar(main.get());
        ASSERT_NE(bar, nullptr);
        app::Z_HPTMNU(bar);
        for (int m = 1; m <= bar->numItems(); ++m) {
            gui::XbpMenu* sub = bar->getItem(m)->submenu;
            for (int i = 1; sub && i <= sub->numItems(); ++i)
                if (const std::string& c = sub->getItem(i)->caption; c.substr(0, c.find('\t')) == llr(key)) {
                    ASSERT_TRUE(sub->isItemEnabled(i));
                    sub->getItem(i)->block(i, xb::Value(), sub);
                    serve(50);
                    return;
                }
        }
        FAIL() << "no menu entry " << key;
    }
    // The appointments as "user:first-last:subject".
    std::vector<std::string> appointments() {
        std::vector<std::string> out;
        int area = 0;
        if (SE_USE(true, {.lCreate = false, .nArea = &area}) < 1) return {"<no SE>"};
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            const std::string a = dbe::fieldGet("A").str(), b = dbe::fieldGet("B").str();
            out.push_back(std::to_string(Udec(a.substr(0, 3))) + ":" + xb::dtos(DDEC(b.substr(4, 4))) + "-" +
                          xb::dtos(DDEC(a.substr(3, 4))) + ":" + std::to_string(int(DECBEZNR(b.substr(0, 4)))));
        }
        dbe::DBCLOSEAREA();
        return out;
    }
    char cwd[4096] = {};
    std::vector<std::string> questions;  // the file questions asked
};

TEST_F(ShippedDefinitions, AppointmentsImportFromTheMenuWithTheDefinitionOfTheNewDirectory) {
    std::ofstream(dir + "TBU.TXT", std::ios::binary) << "1;20240310;20240314;4711\r\n";
    choose("ZE06MP03_I");
    EXPECT_EQ(questions, std::vector<std::string>{});
    ASSERT_FALSE(boxes.seen.empty());
    EXPECT_EQ(boxes.seen.back().text, " " + llr("ZEXFILE03") + ":1  " + llr("ZEXFILE04") + ":0  " + llr("ZEXFILE05") +
                                          " " + llr("ZEXFILE06"));
    EXPECT_EQ(appointments(), std::vector<std::string>{"1:20240310-20240314:4711"});
}

TEST_F(ShippedDefinitions, AMissingDefinitionIsNamedInTheBox) {
    int area = 0;
    ASSERT_GT(IN_USE(true, {.nArea = &area}), 0);
    ASSERT_TRUE(IN_DEL("TBU.IDD", area));
    dbe::DBCLOSEAREA();
    std::ofstream(dir + "TBU.TXT", std::ios::binary) << "1;20240310;20240314;4711\r\n";
    choose("ZE06MP03_I");
    EXPECT_EQ(questions, std::vector<std::string>{llr("ZEXFILE01") + " TBU.IDD " + llr("ZEXFILE02")});
    EXPECT_EQ(appointments(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pyx::admintest
