#pragma once
// Fixture of the administration tests: the program-state fixture (a fresh
// data directory, a quick clock, scripted boxes) with the language texts
// loaded, and helpers that fill the program's own tables.
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <string>
#include <vector>

#include "common/texts.h"
#include "platform/lang/lang.h"
#include "records/sysparam.h"
#include "tables/state_env.h"

namespace pyx::admintest {

// Answers every message box that comes up while it lives with its default
// (or first) button, and keeps the texts shown.
class BoxAnswerer {
public:
    BoxAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {

            for (QWidget* w : QApplication::allWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible() || box->property("pyxAnswered").toBool()) continue;
                box->setProperty("pyxAnswered", true);
                texts.push_back(box->text().toStdString());
                if (std::getenv("PYX_BOXDEBUG")) std::fprintf(stderr, "BOX %s\n", texts.back().c_str());
                QAbstractButton* b = box->defaultButton();
                if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
                if (b) b->click();
            }
        });
        timer_.start();
    }
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

using namespace pyx::sttest;
using Row = std::map<std::string, xb::Value>;
using OpenFn = std::function<int(bool, const OpenArgs&)>;

class AdminTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        resetSysParamDefaults();
        lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
    }
    void TearDown() override {
        resetSysParamDefaults();
        lang::unloadAll();
        lang::setLanguageDir({});
        StateTest::TearDown();
    }

    // Creates the table through its open function, appends the rows and
    // marks those whose position (from 1) is in del as deleted.
    void fill(const OpenFn& use, std::optional<std::string> base, const std::vector<Row>& rows,
              const std::vector<int>& del = {}) {
        int area = 0;
        OpenArgs a;
        a.cBase = base;
        a.lCreate = true;
        a.nArea = &area;
        a.lExclusive = true;
        ASSERT_GT(use(true, a), 0);
        int n = 0;
        for (const Row& r : rows) {
            ++n;
            dbe::DBAPPEND();
            for (const auto& [f, v] : r) dbe::fieldPut(f, v);
            for (int d : del)
                if (d == n) dbe::DBDELETE();
        }
        dbe::DBCOMMIT();
        OpenArgs c;
        c.nArea = area;
        use(false, c);
    }
};

}  // namespace pyx::admintest
